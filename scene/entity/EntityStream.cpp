#include "scene/entity/EntityStream.h"

#include <cstring>

#include "core/Xml.h"
#include "scene/GoalNetEntity.h"
#include "scene/SceneGraph.h"
#include "scene/StaticBoxEntity.h"
#include "scene/VertAnimEntity.h"
#include "scene/crowd/CrowdSectionEntity.h"
#include "scene/stadium/AdvertsEntity.h"
#include "scene/stadium/ShadowMap.h"
#include "scene/stadium/StadiumSection.h"
#include "scene/ParticleEntity.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/BreathEntity.h"
#include "scene/stadium/CloudShadowEntity.h"
#include "scene/stadium/FlashEntity.h"
#include "scene/stadium/FogEntity.h"
#include "platform/Print.h"
#include "scene/entity/ZelEntity.h"

namespace {

const EntityStream::TypeName kTypeNames[] = {
    {"STADIUM_SECTION", 11}, {"PITCH", 4},           {"MARKINGS", 5},         {"PITCH_WEAR", 6},
    {"CROWD_SECTION", 17},   {"GOAL_NET", 18},       {"GOAL", 11},            {"FLASH", 15},
    {"BALL", 20},            {"BALL_SHADOW", 21},    {"HELD_MODEL", 22},      {"BREATH", 24},
    {"ANIM_TEST", 19},       {"TOILET_ROLL", 28},    {"THROWN_OBJECT", 29},   {"LIGHT_SET", 25},
    {"PARTICLE_SYSTEM", 26}, {"VERT_ANIM", 27},      {"STADIUM_GROUND", 10},  {"STADIUM_SHADOW", 12},
    {"ENTITY_RESOURCE", 32}, {"ADVERTS", 33},        {"FOG", 34},             {"STADIUM_SCREEN", 35},
    {"CLOUD_SHADOW", 36},    {"GFXTEST", 3},         {nullptr, 0},
};

// A resource rather than an entity, or an entity that does not exist yet:
// nothing.
ZelEntity* CreateNothing(EntityStream&, const XmlNode*) { return nullptr; }

bool NamesMesh(const XmlNode* element) {
    return element->SelectSingleNode("RESOURCES") != nullptr || element->SelectSingleNode("MESH") != nullptr;
}

// A section (or goal) that names a mesh of the stadium's resources draws it
// by its variant; the rest is drawn as a lit box.
ZelEntity* CreateSection(EntityStream& stream, const XmlNode* element) {
    if (NamesMesh(element)) return new StadiumSection(element, stream.Stream().Name());
    return new StaticBoxEntity(element, stream.Stream().Name());
}

ZelEntity* CreateGround(EntityStream& stream, const XmlNode* element) {
    if (NamesMesh(element)) return new StadiumGroundEntity(element, stream.Stream().Name());
    return new StaticBoxEntity(element, stream.Stream().Name());
}

ZelEntity* CreateAdverts(EntityStream&, const XmlNode*) { return AdvertsEntity::Create(); }

// The stadium's one shadow-casting mesh; a second is not made.
ZelEntity* CreateShadow(EntityStream& stream, const XmlNode* element) {
    if (StadiumShadowEntity::m_pInstance != nullptr) {
        platform::Printf("%s: a second STADIUM_SHADOW is not made\n", stream.Stream().Name());
        return nullptr;
    }
    return new StadiumShadowEntity(element, stream.Stream().Name());
}

// The nets of the element's mesh, one per end, kept for the match that
// owns and feeds them (they are not scene-graph entities).
ZelEntity* CreateGoalNets(EntityStream& stream, const XmlNode* element) {
    GoalNetEntity::KeepStreamNets(GoalNetEntity::BuildFromElement(element, stream.Stream().Name()));
    return nullptr;
}

ZelEntity* CreateVertAnim(EntityStream& stream, const XmlNode* element) {
    return new VertAnimEntity(element, stream.Stream().Name());
}

ZelEntity* CreateCrowdSection(EntityStream& stream, const XmlNode* element) {
    return new CrowdSectionEntity(element, stream.Stream().Name());
}

// The match's one ball; a second is not made.
ZelEntity* CreateBall(EntityStream& stream, const XmlNode*) {
    if (BallEntity::m_instance != nullptr) {
        platform::Printf("%s: a second BALL is not made\n", stream.Stream().Name());
        return nullptr;
    }
    return new BallEntity;
}

// The crowd's camera flashes over the crowd sections loaded so far (none:
// no flash entity; the match's event props make it once the sections are
// in).
ZelEntity* CreateFlash(EntityStream&, const XmlNode*) {
    return FlashEntity::Create(FlashEntity::PointsOverCrowdSections());
}

ZelEntity* CreateFog(EntityStream&, const XmlNode* element) { return new FogEntity(element); }
ZelEntity* CreateBreath(EntityStream&, const XmlNode*) { return new BreathEntity; }
ZelEntity* CreateCloudShadow(EntityStream& stream, const XmlNode* element) {
    CloudShadowEntity::Init();
    return new CloudShadowEntity(element, stream.Stream().Name());
}
ZelEntity* CreateParticles(EntityStream& stream, const XmlNode* element) {
    return new ParticleEntity(element, stream.Stream().Name());
}

constexpr References::ReferenceType kEntity = References::REF_ENTITY;

const EntityStream::FactoryRow kFactory[] = {
    {11, kEntity, CreateSection},  // stadium section (and goal)
    {4, kEntity, CreateNothing},   // pitch (the ground's mesh draws it and its grass)
    {5, kEntity, CreateNothing},   // markings
    {6, kEntity, CreateNothing},   // pitch wear
    {17, kEntity, CreateCrowdSection},  // crowd section
    {18, kEntity, CreateGoalNets},  // goal net
    {15, kEntity, CreateFlash},    // flash
    {20, kEntity, CreateBall},     // ball
    {21, kEntity, nullptr},        // ball shadow
    {22, kEntity, CreateNothing},  // held model
    {24, kEntity, CreateBreath},   // breath
    {28, kEntity, nullptr},        // toilet roll
    {29, kEntity, nullptr},        // thrown object
    {26, kEntity, CreateParticles}, // particle system
    {27, kEntity, CreateVertAnim}, // vertex animation
    {10, kEntity, CreateGround},   // stadium ground
    {12, kEntity, CreateShadow},   // stadium shadow
    {32, kEntity, CreateNothing},  // entity resource
    {33, kEntity, CreateAdverts},  // adverts
    {34, kEntity, CreateFog},      // fog
    {35, kEntity, CreateNothing},  // stadium screen
    {36, kEntity, CreateCloudShadow}, // cloud shadow
    {3, kEntity, nullptr},         // graphics test
};

}  // namespace

int EntityStream::TypeIdOf(const char* elementName) {
    if (elementName == nullptr) return 0;
    for (const TypeName* t = kTypeNames; t->name != nullptr; ++t)
        if (std::strcmp(t->name, elementName) == 0) return t->typeId;
    return 0;
}

const EntityStream::FactoryRow* EntityStream::FindFactoryRow(int typeId) {
    for (const FactoryRow& row : kFactory)
        if (row.typeId == typeId) return &row;
    return nullptr;
}

void EntityStream::ProcessStream() {
    if (m_stream.Node() == nullptr) return;
    for (const XmlNode* child = m_stream.Node()->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const int typeId = TypeIdOf(child->NodeName());
        if (typeId == kLightSetType) continue;
        const FactoryRow* row = FindFactoryRow(typeId);
        if (row == nullptr || row->create == nullptr) continue;
        ZelEntity* entity = row->create(*this, child);
        if (entity == nullptr) continue;
        if (const XmlNode* label = child->SelectSingleNode("LABEL"))
            References::AddLabel(label->NodeValue(), row->referenceType, entity);
        m_current = child;
        OnEntityCreated(entity, typeId);
        m_current = nullptr;
    }
}

void EntityStream::OnEntityCreated(ZelEntity* entity, int typeId) {
    if (entity->HasFlag(ZelEntity::kDynamic) && SceneGraph::m_pInstance != nullptr)
        SceneGraph::m_pInstance->AddEntity(entity, uint32_t(typeId));
}
