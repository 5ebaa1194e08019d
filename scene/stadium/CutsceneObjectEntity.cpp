/*
 * Builds the cut-scene props, one entity per kind, and draws each through its mesh or, without
 * one, as a coloured box. CreateCutsceneObjects keeps ownership in a file-wide array, while the
 * constructor also enters the object in the public table m_apobInstances, through which other code
 * can reach it. SetPlace only stores centimetres and angles; Update turns them into the world
 * matrix or box and the cull volume in metres, which culling and drawing then use. A new place
 * therefore takes effect at the next Update.
 */
#include "scene/stadium/CutsceneObjectEntity.h"

#include <cstdio>
#include <memory>

#include "render/References.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "scene/SceneGraph.h"

CutsceneObjectEntity* CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kTypes] = {};

namespace {

// The instance id of a prop in its node: its kind past a fixed tag.
constexpr uint32_t kInstanceTag = 0xC5A0B700u;

// Each kind's box (centimetres: width along x, height, depth along z), its
// colour, and whether it stands on its place (else it is centred on it).
struct Look {
    float size[3];
    uint8_t colour[3];
    bool standing;
};
constexpr Look kLooks[CutsceneObjectEntity::kTypes] = {
    {{7.0f, 10.0f, 1.0f}, {200, 20, 20}, false},     // red card
    {{7.0f, 10.0f, 1.0f}, {230, 210, 30}, false},    // yellow card
    {{60.0f, 40.0f, 4.0f}, {30, 30, 30}, false},     // substitution board
    {{25.0f, 60.0f, 25.0f}, {210, 170, 60}, false},  // trophy
    {{7.0f, 24.0f, 7.0f}, {150, 190, 230}, false},   // bottles
    {{7.0f, 24.0f, 7.0f}, {150, 190, 230}, false},
    {{7.0f, 24.0f, 7.0f}, {150, 190, 230}, false},
    {{7.0f, 24.0f, 7.0f}, {150, 190, 230}, false},
    {{400.0f, 40.0f, 150.0f}, {120, 120, 130}, true},  // podium
    {{22.0f, 22.0f, 22.0f}, {235, 235, 235}, false},   // ball
    {{200.0f, 12.0f, 60.0f}, {220, 120, 30}, false},   // stretcher
    {{40.0f, 25.0f, 20.0f}, {20, 20, 20}, false},      // physio's bag
    {{4.0f, 150.0f, 4.0f}, {220, 200, 40}, true},      // corner post
};

// Indexed by kind, like kLooks, so both tables must keep the enum's order. The trophy's entry is
// null because CreateCutsceneObjects takes that name from its caller.
constexpr const char* kLabels[CutsceneObjectEntity::kTypes] = {
    "REDCARDPRIM", "YELLOWCARDPRIM", "SUB_BOARD", nullptr,    "BOTTLE",     "BOTTLE",    "BOTTLE",
    "BOTTLE",      "PODIUM",         "BALL",      "STRETCHER", "PHYSIO_BAG", "POST_high"};

std::unique_ptr<CutsceneObjectEntity> gObjects[CutsceneObjectEntity::kTypes];
bool gInGraph = false;

}  // namespace

const char* CutsceneObjectEntity::MeshLabel(int32_t type) {
    return type >= 0 && type < kTypes ? kLabels[type] : nullptr;
}

// Looks the mesh up once, at construction. A null or empty label skips the lookup, and a resource
// that is not a RigidMesh becomes null through the dynamic_cast, so the prop falls back to its
// box.
CutsceneObjectEntity::CutsceneObjectEntity(const char* meshLabel, CSOEType type)
    : CutsceneObjectEntity(meshLabel, type,
                           meshLabel && meshLabel[0] ? dynamic_cast<RigidMesh*>(GetRigidMesh(meshLabel)) : nullptr) {}

CutsceneObjectEntity::CutsceneObjectEntity(const char* meshLabel, CSOEType type, RigidMesh* mesh)
    : ZelEntity(kUpdateEveryFrame),
      m_type(type),
      m_renderer(nullptr, kInstanceTag + uint32_t(type & 0xFF)),
      m_instance(this,
                 static_cast<RenderGraphNode*>(
                     References::ResolvePossiblyNullReference("EntityNode", References::REF_RENDER_NODE)),
                 &m_renderer, &m_box) {
    // Keeps at most 31 characters plus the terminator; a null label is stored as an empty one.
    std::snprintf(m_label, sizeof m_label, "%s", meshLabel ? meshLabel : "");
    const Look& look = kLooks[type];
    for (int c = 0; c < 3; ++c) m_box.colour[c] = look.colour[c];
    m_box.lights = static_cast<const LightSet*>(
        References::ResolvePossiblyNullReference("DefaultLightSet", References::REF_LIGHT_SET));
    m_mesh = mesh;
    // A mesh whose bounds cannot be had is dropped in the else branch, since Update needs them for
    // the cull volume. From there on m_mesh alone decides between mesh and box.
    if (m_mesh != nullptr && m_mesh->GetBounds(m_meshLow, m_meshHigh)) {
        // The props are stored in the mesh's own units (centimetres for a
        // SCALE of 100).
        const Vector3& s = m_mesh->Rescale();
        m_rescale.m[0][0] = s.x;
        m_rescale.m[1][1] = s.y;
        m_rescale.m[2][2] = s.z;
        m_meshData.owner = this;
        // The instances made below share this one record, and it points at m_world, so Update
        // moves every part of the mesh by rewriting that matrix.
        m_meshData.world = &m_world;
        m_meshData.lights = m_box.lights;
        if (m_instance.Node() != nullptr)
            for (Renderer* r : m_mesh->Renderers())
                m_meshInstances.push_back(std::make_unique<RenderInstance>(this, m_instance.Node(), r, &m_meshData));
    } else {
        m_mesh = nullptr;
    }
    // Has to follow the choice of mesh or box. It gives the box or matrix and the volume their
    // first values, at the origin.
    Update();
    if (type >= 0 && type < kTypes) m_apobInstances[type] = this;
}

CutsceneObjectEntity::~CutsceneObjectEntity() {
    // Clears the entry only while it still names this object, so a newer prop of the same kind
    // keeps its place in the table.
    if (m_type >= 0 && m_type < kTypes && m_apobInstances[m_type] == this) m_apobInstances[m_type] = nullptr;
}

void CutsceneObjectEntity::SetPlace(const Vector3& position, const Vector3& angles) {
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    m_angles = angles;
}

void CutsceneObjectEntity::Update() {
    if (m_mesh != nullptr) {
        // Rescaled, turned about x, then y, then z, then placed in metres.
        Matrix44 place = Matrix44::FromEuler(m_angles.x, m_angles.y, m_angles.z);
        place.SetRow(3, Vector3(m_position.x / 100.0f, m_position.y / 100.0f, m_position.z / 100.0f, 1.0f));
        // Vectors are rows here, with the translation in row 3, so the left factor acts first: a
        // mesh point is rescaled before it is turned and moved.
        m_world = m_rescale * place;
        for (int i = 0; i < ::Box::kCorners; ++i) {
            const Vector3 local(((i >> 2) & 1) ? m_meshHigh[0] : m_meshLow[0], ((i >> 1) & 1) ? m_meshHigh[1] : m_meshLow[1],
                                (i & 1) ? m_meshHigh[2] : m_meshLow[2], 1.0f);
            // Each corner is transformed by itself, so the volume turns with the prop instead of
            // staying aligned to the axes.
            m_volume.Corner(i) = m_world.TransformPoint(local);
        }
        return;
    }
    // The box in metres about the place.
    const Look& look = kLooks[m_type];
    const float x = m_position.x / 100.0f, y = m_position.y / 100.0f, z = m_position.z / 100.0f;
    const float hx = look.size[0] / 200.0f, hy = look.size[1] / 200.0f, hz = look.size[2] / 200.0f;
    // The podium, 40 cm high and standing at y = 0, spans 0 to 0.4 m; a 10 cm card centred there
    // spans -0.05 to 0.05 m.
    const float low = look.standing ? y : y - hy, high = look.standing ? y + 2.0f * hy : y + hy;
    m_box.low = Vector3(x - hx, low, z - hz);
    m_box.high = Vector3(x + hx, high, z + hz);
    const float corners[2][3] = {{m_box.low.x, m_box.low.y, m_box.low.z}, {m_box.high.x, m_box.high.y, m_box.high.z}};
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
}

int CutsceneObjectEntity::CullTest(ViewPort&, CameraGraphics&) {
    if (m_shown == 0) return kCulled;
    return m_volume.CullTest() != Volume::kCulled ? kVisible : kCulled;
}

void CutsceneObjectEntity::SubmitRenderInstances() {
    if (m_shown == 0 || m_instance.Node() == nullptr) return;
    if (m_mesh != nullptr)
        for (const auto& instance : m_meshInstances) instance->AddToRenderGraph();
    else
        m_instance.AddToRenderGraph();
    // Counts the prop once per call, however many renderers its mesh has.
    ++m_submissions;
}

void CutsceneObjectEntity::UpdateCachedValues() {
    m_instance.UpdateCachedValues();
    for (const auto& instance : m_meshInstances) instance->UpdateCachedValues();
}

int CreateCutsceneObjects(const char* trophyName) {
    DestroyCutsceneObjects();
    const bool trophy = trophyName != nullptr && trophyName[0] != 0;
    SceneGraph* graph = SceneGraph::m_pInstance;
    int made = 0;
    for (int32_t type = 0; type < CutsceneObjectEntity::kTypes; ++type) {
        const bool ceremony = type == CutsceneObjectEntity::kTrophy || type == CutsceneObjectEntity::kPodium;
        // Without a trophy name the trophy and podium are left out, which makes 11 props of the 13
        // kinds.
        if (ceremony && !trophy) continue;
        const char* label = type == CutsceneObjectEntity::kTrophy ? trophyName : CutsceneObjectEntity::MeshLabel(type);
        gObjects[type] =
            std::make_unique<CutsceneObjectEntity>(label, static_cast<CutsceneObjectEntity::CSOEType>(type));
        if (graph != nullptr) graph->AddEntity(gObjects[type].get(), CutsceneObjectEntity::kPriority);
        ++made;
    }
    gInGraph = graph != nullptr;
    return made;
}

void DestroyCutsceneObjects() {
    SceneGraph* graph = SceneGraph::m_pInstance;
    for (auto& object : gObjects) {
        if (object && gInGraph && graph != nullptr) graph->RemoveEntity(object.get());
        // Freeing the object runs its destructor, which also empties its entry in m_apobInstances.
        object.reset();
    }
    gInGraph = false;
}
