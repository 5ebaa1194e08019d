/*
 * Lights and flags that belong to the stadium as a whole are built once, in the constructor, from
 * two locators, and handed to the render graph each time the scene asks for submission. A missing
 * locator or render node just leaves that part out. Culling comes before submission: the cloths
 * are culled first, then submission picks a wind for each one and queues its instance. The view
 * callbacks can hold back the whole submission, and m_shown tells afterwards which way it went.
 */
#include "scene/stadium/StadiumEntity.h"

#include <algorithm>
#include <cstdio>

#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "render/ClothMesh.h"
#include "render/LensFlare.h"
#include "render/Locator.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "scene/MatchWeather.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/StadiumSection.h"

namespace {

constexpr int32_t kStadiumPriority = 25;

RenderGraphNode* EntityNode() {
    return static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
}

// A record word left unset reads as the given value.
float Word(const uint32_t* record, int i, float unset) {
    // The raw word is compared before it is read as a float, because kUnset is a bit pattern and
    // not a number.
    return record[i] == Locator::kUnset ? unset : Locator::AsFloat(record[i]);
}

}  // namespace

StadiumEntity::StadiumEntity() : ZelEntity(kDynamic) {
    const auto* locator = static_cast<const Locator*>(
        References::ResolvePossiblyNullReference("STADIUM_FLOODLIGHT", References::kLocator));
    if (locator != nullptr) CreateLensFlares(*locator, &m_flares);
    // Without a render node the flares exist but get no instance, so they are never queued.
    if (RenderGraphNode* node = EntityNode())
        for (LensFlare* f : m_flares) m_instances.push_back(std::make_unique<RenderInstance>(this, node, f, nullptr));
    if (const auto* flags =
            static_cast<const Locator*>(References::ResolvePossiblyNullReference("ROOF_FLAGS", References::kLocator)))
        MakeRoofFlags(*flags);
    if (SceneGraph* graph = SceneGraph::m_pInstance) {
        graph->AddEntity(this, kStadiumPriority);
        m_inGraph = true;
    }
}

StadiumEntity::~StadiumEntity() {
    // The graph may be gone before this entity is, so both the own flag and the graph pointer are
    // tested.
    if (m_inGraph && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(this);
}

void StadiumEntity::MakeRoofFlags(const Locator& locator) {
    ClothMesh::PrepareShader(kFlagTexture, kFlagDirectory);
    char physics[64];
    std::snprintf(physics, sizeof physics, "Physics/%s", kFlagPhysics);
    // Looked up once for all the flags; without the file each cloth keeps the physics it was built
    // with.
    const bool tuned = FileSystem::FileExists(physics);
    RenderGraphNode* node = EntityNode();
    for (uint32_t i = 0; i < locator.RecordCount(); ++i) {
        const uint32_t* record = locator.Record(i);
        const float side = Word(record, 5, 0.0f) * kFlagSizeScale;
        // Written as a negated test so that a NaN is skipped along with zero and negative sizes.
        if (!(side > 0.0f)) continue;  // a flag of no size shows nothing
        // Four nodes along a side leave three gaps: a size word of 0.5 gives a side of 11 metres
        // and nodes about 3.67 apart.
        const float spacing = side / float(kFlagNodes - 1);
        Flag flag;
        flag.cloth = std::make_unique<ClothStreamer>(kFlagTexture, kFlagDirectory, kFlagNodes, kFlagNodes, nullptr,
                                                     nullptr, spacing, spacing);
        if (tuned) flag.cloth->LoadPhysics(kFlagPhysics);
        // The pole's edge (the first row, upright once laid out) holds.
        for (uint16_t c = 0; c < kFlagNodes; ++c) flag.cloth->PinNode(0, c);
        flag.cloth->LayOutNodes(true, false);
        // The matrix lives on the heap because the cloth is given its address: moving the Flag
        // into the vector, or the vector growing, must not move it. The place is raised by one and
        // a half sides, 16.5 for a side of 11.
        flag.place = std::make_unique<Matrix44>();
        flag.place->m[3][0] = Word(record, 0, 0.0f);
        flag.place->m[3][1] = Word(record, 1, 0.0f);
        flag.place->m[3][2] = Word(record, 2, 0.0f) + 3.0f * side * 0.5f;
        flag.cloth->SetHolder(flag.place.get());
        // The record's w is the flag's brightness.
        const float bright = std::clamp(Word(record, 3, 1.0f), 0.0f, 1.0f);
        const uint8_t v = uint8_t(bright * 255.0f);
        flag.cloth->SetBaseColour(v, v, v);
        if (node != nullptr)
            flag.instance = std::make_unique<RenderInstance>(this, node, flag.cloth.get(), nullptr);
        m_flags.push_back(std::move(flag));
    }
}

// The flares cull themselves as they are drawn; the flags by their nodes'
// bounds.
int StadiumEntity::CullTest(ViewPort&, CameraGraphics&) {
    if (m_instances.empty()) return kCulled;
    for (Flag& flag : m_flags) flag.cloth->Cull();
    return kVisibleNeedsUpdate;
}

void StadiumEntity::SubmitRenderInstances() {
    const StadiumView& view = StadiumSection::View();
    // Cleared first, so that each early return below reports nothing shown.
    m_shown = false;
    if ((view.overheadCamera != nullptr && view.overheadCamera()) || (view.openPlay != nullptr && view.openPlay()))
        return;
    if (m_instances.empty()) return;
    const MatchWeather& weather = MatchWeather::Instance();
    const Vector3 direction = weather.GetWindDirection().Normalised();
    for (Flag& flag : m_flags) {
        // The first draw decides whether there is a gust, the second its sign. With draws of 0 or
        // 1, a wind strength of 2.0 becomes 1.7, 2.0 or 2.3, separately for each flag.
        float gust = float(MathUtil::IntFastRand(2)) * kGust;
        if (MathUtil::IntFastRand(2) == 0) gust = -gust;
        flag.cloth->SetWind(direction * (weather.GetWindStrength() + gust));
        if (flag.instance != nullptr) flag.instance->AddToRenderGraph();
    }
    for (auto& instance : m_instances) instance->AddToRenderGraph();
    m_shown = true;
}

void StadiumEntity::UpdateCachedValues() {
    for (auto& instance : m_instances) instance->UpdateCachedValues();
    for (Flag& flag : m_flags)
        if (flag.instance != nullptr) flag.instance->UpdateCachedValues();
}
