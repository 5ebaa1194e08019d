/*
 * Places still figures round the pitch and on the benches and picks, at each cull test, the model
 * each one is drawn with. SetUp reads the document into groups, one for each child element whose
 * locator is found; the constructor then puts a figure at each of the locator's frames or points
 * and dresses the bench figures for their team. Locators, render nodes, the light set and the
 * match data must be ready before SetUp. Only the manager is added to the scene graph here: it
 * owns the figures and culls and submits them itself.
 */
#include "scene/stadium/WalkOnManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "camera/camera/CameraGraphics.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/Print.h"
#include "render/Locator.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/ResourceFiles.h"
#include "render/RigidMesh.h"
#include "render/Shader.h"
#include "render/ShaderPass.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/WalkOnEntity.h"

namespace {

// Pairs the texture name a mesh was made with and the picture that replaces it for each team. Null
// leaves the choice to ApplyTextures, which fills in the face or the shoes.
struct TextureRow {
    const char* mesh;
    const char* team0;
    const char* team1;
};

constexpr TextureRow kManagerRows[] = {
    {"+MANAGER_TOP", "_manager_top0.pim", "_manager_top1.pim"},
    {"+MANAGER_BOTTOM", "_manager_bottom0.pim", "_manager_bottom1.pim"},
    {"+MANAGERSHOES", nullptr, nullptr},  // by the outfit
    {"+MANAGERFACE", "RED_MANAGER_FACE_HOME.pim", "RED_MANAGER_FACE_AWAY.pim"},
    {"+MANAGER_SKIN", "RED_MANAGER_FACE_HOME.pim", "RED_MANAGER_FACE_AWAY.pim"},
};
constexpr TextureRow kAssistantRows[] = {
    {"+ASSISTANT_TOP", "TRACKSUIT_TOP0.pim", "TRACKSUIT_TOP1.pim"},
    {"+ASSISTANT_BOTTOM", "TRACKSUIT_BOTTOMS0.pim", "TRACKSUIT_BOTTOMS1.pim"},
    {"+ASSISTANTSHOES", "BOOT_BLACK.pim", "BOOT_BLACK.pim"},
    {"+ASSISTANTFACE", "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim"},
    {"+ASSISTANT_SKIN", "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim"},
};
constexpr TextureRow kPhysioRows[] = {
    {"+PHYSIO_TOP", "TRACKSUIT_TOP0.pim", "TRACKSUIT_TOP1.pim"},
    {"+PHYSIO_BOTTOM", "TRACKSUIT_BOTTOMS0.pim", "TRACKSUIT_BOTTOMS1.pim"},
    {"+PHYSIOSHOES", "BOOT_BLACK.pim", "BOOT_BLACK.pim"},
    {"+PHYSIOFACE", "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim"},
    {"+PHYSIO_SKIN", "RED_ASSISTANT_FACE_HOME.pim", "RED_ASSISTANT_FACE_AWAY.pim"},
};
// The substitutes' columns are the other way round: team 0 wears the
// second team's shorts and socks pictures. Kept as the sample data has it.
constexpr TextureRow kSubstituteRows[] = {
    {"+SUB_TOP", "SUB_TOP.pim", "SUB_TOP.pim"},
    {"+SUB_SHORTS", "_kit2_shirt.pim", "_kit0_shirt.pim"},
    {"+SUBSHOES", "BOOT_BLACK.pim", "BOOT_BLACK.pim"},
    {"+SUBFACE", nullptr, nullptr},  // by race
    {"+SUB_SKIN", nullptr, nullptr},
    {"+SUB_SOCKS", "_kit2_socks.pim", "_kit0_socks.pim"},
};

constexpr const char* kFaces[9] = {"SUB_FACE_WHITE",   "SUB_FACE_MED",      "SUB_FACE_BLACK",
                                   "SUB_FACE_DBLACK",  "SUB_FACE_MIDEAST",  "SUB_FACE_ORIENTAL",
                                   "SUB_FACE_JAPANESE", "SUB_FACE_ASIAN",   "SUB_FACE_SAMERICAN"};

// Indexed by the manager's outfit. BenchModelName's result serves as directory, label prefix and
// mesh label, so these must match the resources letter for letter.
constexpr const char* kManagerNames[6] = {"MANGER_SUIT", "MANAGER_LSHIRT", "MANAGER_SSHIRT",
                                          "MANAGER_POLO", "MANAGER_TRACKSUIT", "MANAGER_PUFFER"};

// Accepts a null element, so SelectSingleNode's result can be passed straight in.
const char* Text(const XmlNode* element, const char* attribute) {
    const XmlNode* a = element ? element->GetAttribute(attribute) : nullptr;
    return a ? a->AttributeValue() : nullptr;
}

// A missing attribute reads as 0, which ChooseLevel takes as a level without a distance.
float Number(const XmlNode* element, const char* attribute) {
    const XmlNode* a = element ? element->GetAttribute(attribute) : nullptr;
    return a ? a->AttributeFloatValue() : 0.0f;
}

// The texture name a renderer's mesh was made with: its shader's first
// pass's texture, else the shader's name.
const char* MeshTextureName(Renderer* renderer) {
    auto* rsm = dynamic_cast<Rsm*>(renderer);
    const Shader* shader = rsm ? rsm->GetShader() : nullptr;
    // A renderer without a name is passed over by ApplyTextures and keeps its own texture.
    if (shader == nullptr) return nullptr;
    if (const ShaderPass* pass = shader->FirstPass())
        if (pass->texture != nullptr) return pass->texture->Name();
    return shader->name.c_str();
}

}  // namespace

// ---------------------------------------------------------------- choices

int32_t WalkOnManager::ChooseLevel(const float distances[3], float d, float s) {
    // The distances run none, low, high, so the index is also the level, and the farthest limit is
    // tried first. With {100, 30, 5} and s = 10, d = 120 gives 110 and level 0, d = 50 gives 40
    // and level 1, d = 20 gives 10 and level 2.
    for (int32_t level = 0; level < 3; ++level)
        if (distances[level] != 0.0f && distances[level] <= d - s) return level;
    // Reached when no limit is met. This test uses d without s: with a high distance of 5, d = 8
    // still gets the high model and d = 4 gets nothing. Three zero distances always end at level
    // 2.
    return d < distances[2] ? 0 : 2;
}

// Walks through the squad's substitutes in turn, one per call, with the caller's counter as the
// position. A squad of 16 has n = 5, so calls read players 11 to 15 and then start again at 11.
// With 11 or fewer it returns 0 and leaves the counter alone.
int32_t WalkOnManager::NextSubstituteRace(int32_t team, int32_t& counter) {
    // Team 1 reads the first team and team 0 the second, as the kit columns.
    const StaticTeamData& squad = gMatchData.Team(team == 0 ? 1 : 0);
    int32_t size = 0;
    for (const StaticPlayerData& p : squad.players) size += p.playerId >= 0 ? 1 : 0;
    const int32_t n = size - 11;
    if (n <= 0) return 0;
    if (counter >= n) counter = 0;
    // The low four bits can hold 0 to 15; values above 8 have no face and become 0 below.
    const int32_t race = squad.players[11 + counter].likeness.bytes[1] & 0x0F;
    ++counter;
    return race > 8 ? 0 : race;
}

const char* WalkOnManager::SubstituteFace(int32_t race) { return kFaces[race >= 0 && race <= 8 ? race : 0]; }

// Outfit 4 of team 0 gives "MANAGER_TRACKSUIT_A", and substitute 3 of team 1 gives "SUBB_3". An
// outfit outside 0 to 5 falls back to the last name; the other roles ignore it.
std::string WalkOnManager::BenchModelName(int32_t kind, int32_t team, int32_t outfit, int32_t index) {
    const char* side = team == 0 ? "A" : "B";
    char name[48];
    switch (kind) {
        case kManager:
            std::snprintf(name, sizeof name, "%s_%s", kManagerNames[outfit < 0 || outfit > 5 ? 5 : outfit], side);
            break;
        case kAssistant: std::snprintf(name, sizeof name, "ASSISTANT_%s", side); break;
        case kPhysio: std::snprintf(name, sizeof name, "PHYSIO_%s", side); break;
        default: std::snprintf(name, sizeof name, "SUB%s_%d", side, int(index)); break;
    }
    return name;
}

// ---------------------------------------------------------------- reading

WalkOnManager* WalkOnManager::SetUp() {
    // The old manager goes first, so that its figures and its scene graph entry do not linger
    // beside the new one's, even when the document turns out to be missing.
    Destroy();
    char compiled[64];
    XmlCompiledName(kDocument, compiled, sizeof compiled);
    if (!FileSystem::FileExists(compiled)) {
        platform::Printf("Walk-ons: %s is not on the disc\n", kDocument);
        return nullptr;
    }
    XmlFile document(kDocument);
    ms_WalkOnManager = new WalkOnManager(document.RootNode());
    return ms_WalkOnManager;
}

void WalkOnManager::Destroy() {
    delete ms_WalkOnManager;
    ms_WalkOnManager = nullptr;
}

RigidMesh* WalkOnManager::LoadModel(const std::string& directory, const char* prefix, const std::string& label) {
    // Groups may name the same model; a mesh already registered under the label is reused and its
    // file is not loaded again.
    if (auto* mesh = dynamic_cast<RigidMesh*>(GetRigidMesh(label.c_str()))) return mesh;
    const std::string path = std::string(kDirectory) + directory + "/";
    // The test is for the compiled file, while the loader below is given the XML name.
    if (!FileSystem::FileExists((path + "Resource.cml").c_str())) {
        platform::Printf("Walk-ons: %sResource.xml is not on the disc\n", path.c_str());
        return nullptr;
    }
    LoadResourceFile("Resource.xml", path.c_str(), "InGame", false, prefix);
    auto* mesh = dynamic_cast<RigidMesh*>(GetRigidMesh(label.c_str()));
    if (mesh == nullptr) platform::Printf("Walk-ons: %s has no mesh %s\n", path.c_str(), label.c_str());
    return mesh;
}

void WalkOnManager::ReadGroup(const XmlNode* element) {
    Group group;
    const char* label = Text(element->SelectSingleNode("LOCATOR"), "label");
    const auto* locator =
        label ? static_cast<const Locator*>(References::ResolvePossiblyNullReference(label, References::kLocator))
              : nullptr;
    // The constructor resolves this label again and uses the result unchecked, so a group without
    // a locator must not enter m_groups.
    if (locator == nullptr) {
        platform::Printf("Walk-ons: group %s: no locator %s, skipped\n", element->NodeName(), label ? label : "(none)");
        return;
    }
    group.locator = label;
    if (const XmlNode* special = element->SelectSingleNode("SPECIAL")) {
        const char* type = Text(special, "type");
        group.team = Number(special, "team") != 0.0f ? 1 : 0;
        static constexpr const char* kKinds[4] = {"manager", "assistant", "physio", "sub"};
        // The table's order must follow the kind values, which start at 1 for the manager.
        for (int32_t k = 0; k < 4; ++k)
            if (type && strcasecmp(type, kKinds[k]) == 0) group.kind = k + 1;
        // An unknown role makes a generic group (of no models).
        if (group.kind == kManager || group.kind == kAssistant || group.kind == kPhysio) {
            const std::string name =
                BenchModelName(group.kind, group.team, gMatchData.Team(group.team).managerLooks45[0], 0);
            if (RigidMesh* mesh = LoadModel(name, name.c_str(), name + "0")) group.models.push_back(mesh);
        } else if (group.kind == kSubstitutes) {
            for (int32_t i = 1; i <= kSubstituteModels; ++i) {
                // Both teams load from the same directory, such as SUB_3, but under prefixes of
                // their own, SUBA_3 and SUBB_3, so the labels looked up are SUBA_30 and SUBB_30.
                const std::string prefix = BenchModelName(kSubstitutes, group.team, 0, i);
                if (RigidMesh* mesh = LoadModel("SUB_" + std::to_string(i), prefix.c_str(), prefix + "0"))
                    group.models.push_back(mesh);
            }
        }
    } else {
        XmlNodeList meshes;
        element->SelectNodes("HIGH_MESH", meshes);
        while (const XmlNode* m = meshes.NextNode())
            if (const char* mesh = Text(m, "label"))
                if (RigidMesh* model = LoadModel(mesh, nullptr, mesh)) group.models.push_back(model);
        if (const char* low = Text(element->SelectSingleNode("LOW_MESH"), "label")) group.low = LoadModel(low, nullptr, low);
    }
    if (const XmlNode* lod = element->SelectSingleNode("LOD_DIST")) {
        // The slots are indexed by level, as ChooseLevel expects: nothing, low, high.
        group.distances[0] = Number(lod, "none");
        group.distances[1] = Number(lod, "low");
        group.distances[2] = Number(lod, "high");
    }
    m_groups.push_back(std::move(group));
}

WalkOnManager::WalkOnManager(const XmlNode* root) : ZelEntity(0) {
    if (root != nullptr)
        for (const XmlNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) ReadGroup(child);
    auto* lights =
        static_cast<const LightSet*>(References::ResolvePossiblyNullReference("DefaultLightSet", References::kLightSet));
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    // Each figure stores its group's index, so the order of m_groups must stay fixed from here on.
    for (size_t g = 0; g < m_groups.size(); ++g) {
        Group& group = m_groups[g];
        const auto* locator =
            static_cast<const Locator*>(References::ResolvePossiblyNullReference(group.locator.c_str(), References::kLocator));
        const bool frames = locator->FrameCount() > 0;
        const uint32_t count = frames ? locator->FrameCount() : locator->PointCount();
        for (uint32_t i = 0; i < count; ++i) {
            Matrix44 world;
            if (frames) {
                // Three axis rows, then the position.
                const uint32_t* w = locator->Frame(i);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 3; ++c) world.m[r][c] = Locator::AsFloat(w[4 * r + c]);
            } else {
                // A point holds a position only; the axes keep the matrix's initial values.
                const uint32_t* w = locator->Point(i);
                for (int c = 0; c < 3; ++c) world.m[3][c] = Locator::AsFloat(w[c]);
            }
            // The high model is drawn at random for each figure, so neighbours in a group can
            // differ. A group without models still gets its figures, with no high instances to
            // draw.
            auto* walkOn = new WalkOnEntity(world, int32_t(g), RandomModel(int32_t(g)), group.low, node, lights);
            m_entities.push_back(walkOn);
            ++group.placed;
            if (group.kind != kGeneric) ApplyTextures(*walkOn, group);
        }
    }
    // Without a scene graph the manager still exists but is not registered; m_inGraph makes the
    // destructor remove only what was added.
    if (SceneGraph* graph = SceneGraph::m_pInstance) {
        graph->AddEntity(this, kScenePriority);
        m_inGraph = true;
    }
    int32_t bench = 0;
    for (const WalkOnEntity* w : m_entities) bench += m_groups[size_t(w->GetGroup())].kind != kGeneric ? 1 : 0;
    platform::Printf("Walk-ons: %d groups, %d walk-ons (%d on the benches)\n", int(m_groups.size()),
                     int(m_entities.size()), int(bench));
}

WalkOnManager::~WalkOnManager() {
    if (m_inGraph && SceneGraph::m_pInstance != nullptr) SceneGraph::m_pInstance->RemoveEntity(this);
    for (WalkOnEntity* w : m_entities) delete w;
}

RigidMesh* WalkOnManager::RandomModel(int32_t group) const {
    const Group& g = m_groups[size_t(group)];
    // The check comes first because an empty list has no valid index to draw.
    if (g.models.empty()) return nullptr;
    return g.models[MathUtil::IntFastRand(uint32_t(g.models.size()))];
}

void WalkOnManager::ApplyTextures(WalkOnEntity& walkOn, const Group& group) {
    const TextureRow* rows = nullptr;
    size_t count = 0;
    switch (group.kind) {
        case kManager: rows = kManagerRows, count = std::size(kManagerRows); break;
        case kAssistant: rows = kAssistantRows, count = std::size(kAssistantRows); break;
        case kPhysio: rows = kPhysioRows, count = std::size(kPhysioRows); break;
        default: rows = kSubstituteRows, count = std::size(kSubstituteRows); break;
    }
    const char* face = nullptr;
    char faceName[32];
    if (group.kind == kSubstitutes) {
        // Picked once per figure, before the renderers are walked, so that its face and skin get
        // the same picture and the team's counter moves on by one.
        std::snprintf(faceName, sizeof faceName, "%s.pim",
                      SubstituteFace(NextSubstituteRace(group.team, m_substituteCounters[group.team])));
        face = faceName;
    }
    // Outfit 4 is the tracksuit, which goes with boots; the other outfits get smart shoes.
    const char* shoes = gMatchData.Team(group.team).managerLooks45[0] == 4 ? "BOOT_BLACK.pim" : "SMART_SHOES.pim";
    for (const auto& instance : walkOn.Instances(WalkOnEntity::kHigh)) {
        const char* name = MeshTextureName(instance->GetRenderer());
        if (name == nullptr) continue;
        for (size_t r = 0; r < count; ++r) {
            if (strcasecmp(name, rows[r].mesh) != 0) continue;
            const char* texture = group.team == 0 ? rows[r].team0 : rows[r].team1;
            if (texture == nullptr) texture = group.kind == kSubstitutes ? face : shoes;
            // A picture that is not loaded leaves the mesh's own texture in place. The override is
            // set on the model's renderer, not on the instance, so figures that share a model
            // share it too.
            if (Texture* t = TexManager::GetNamedTexture(texture))
                if (auto* rsm = dynamic_cast<Rsm*>(instance->GetRenderer())) rsm->SetOverrideTexture(t);
        }
    }
}

// ---------------------------------------------------------------- the bench

void WalkOnManager::DisableBench() {
    // A repeated call does nothing, not even log. Hidden figures stay in the list and get level 0
    // at the next cull test.
    if (m_benchDisabled) return;
    for (WalkOnEntity* w : m_entities)
        if (m_groups[size_t(w->GetGroup())].kind != kGeneric) w->SetHidden(true);
    m_benchDisabled = 1;
    platform::Printf("Walk-ons: bench hidden\n");
}

void WalkOnManager::ReEnableBench() {
    if (!m_benchDisabled) return;
    for (WalkOnEntity* w : m_entities)
        if (m_groups[size_t(w->GetGroup())].kind != kGeneric) w->SetHidden(false);
    m_benchDisabled = 0;
    platform::Printf("Walk-ons: bench shown\n");
}

// ---------------------------------------------------------------- culling

int WalkOnManager::CullTest(ViewPort&, CameraGraphics& camera) {
    const Vector3& eye = camera.GetPosition();
    const float s = camera.FocalScale();
    // Reset before the switch is looked at, so the count reads 0 while figures are off.
    m_drawn = 0;
    if (!ms_bDrawFigures) return kCulled;
    WalkOnEntity* pending = nullptr;
    for (WalkOnEntity* w : m_entities) {
        int32_t level = WalkOnEntity::kNothing;
        if (!w->IsHidden()) {
            const Matrix44& world = w->World();
            const float dx = world.m[3][0] - eye.x, dy = world.m[3][1] - eye.y, dz = world.m[3][2] - eye.z;
            level = ChooseLevel(m_groups[size_t(w->GetGroup())].distances, std::sqrt(dx * dx + dy * dy + dz * dz), s);
        }
        // Must come before Bounds and SubmitRenderInstances, which both go by the current level.
        w->SetLevel(level);
        if (level == WalkOnEntity::kNothing) continue;
        // This walk-on is prepared while the previous one's test runs.
        if (pending != nullptr && ::Box::FinishCullTest() == Volume::kVisible) {
            pending->SubmitRenderInstances();
            ++m_drawn;
        }
        // One test is in flight at a time, and its result must be fetched before the next starts.
        // With figures A, B and C, A's result is read when B is ready, B's when C is, and C's
        // after the loop. Figures at level 0 leave the running test alone.
        w->Bounds().StartCullTest(::Box::TestEntry(false), nullptr);
        pending = w;
    }
    // The last figure started has no successor to collect its result, so it is finished here.
    if (pending != nullptr && ::Box::FinishCullTest() == Volume::kVisible) {
        pending->SubmitRenderInstances();
        ++m_drawn;
    }
    // The visible figures have already been submitted above, so the manager reports itself as
    // culled in every case.
    return kCulled;
}

void WalkOnManager::UpdateCachedValues() {
    // Covers hidden and distant figures as well, whatever their level.
    for (WalkOnEntity* w : m_entities) w->UpdateCachedValues();
}
