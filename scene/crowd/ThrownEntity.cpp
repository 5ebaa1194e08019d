/*
 * Flies a fixed set of thrown objects and draws each through render instances that point at its
 * own world matrix. A throw fills an object's position and velocity in centimetres; Update then
 * moves it, tests it for rest and rebuilds its matrix in metres. Landed objects count down a
 * timer, and CullTest retires those whose time is up and whose box is out of view. The toilet
 * rolls add a cloth streamer per object, held by the same matrix and started only after the base
 * throw has set the position.
 */
#include "scene/crowd/ThrownEntity.h"

#include <cmath>

#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "render/ClothMesh.h"
#include "render/References.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "scene/crowd/CrowdSectionEntity.h"

namespace {

// Centimetres of flight to the scene's metres.
constexpr float kToMetres = 0.01f;
// An object without a mesh is culled as a 20 cm cube.
constexpr float kDefaultReach = 0.1f;

// Accepts a null element, so a missing document and a missing child both end in the fallback.
float Key(const XmlNode* element, const char* name, float fallback) {
    const XmlNode* n = element ? element->SelectSingleNode(name) : nullptr;
    return n ? n->NodeFloatValue() : fallback;
}

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

}  // namespace

// The instances keep the addresses of this entity and of m_world[i], so neither may move while
// they exist. If the node or the mesh group does not resolve, no instances are made, but the
// objects still fly and land.
ThrownEntity::ThrownEntity(const char* label, const XmlNode* physics)
    : ZelEntity(kUpdateEveryFrame | kListFirst | kDynamic) {
    m_node = static_cast<RenderGraphNode*>(References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    const auto* group = static_cast<const MeshGroup*>(References::ResolvePossiblyNullReference(label, References::kMeshGroup));
    for (int i = 0; i < kObjects; ++i) {
        if (group != nullptr && m_node != nullptr)
            for (int m = 0; m < group->Count(); ++m)
                if (auto* mesh = dynamic_cast<RigidMesh*>(group->Mesh(m)))
                    for (Renderer* r : mesh->Renderers())
                        m_instances[i].push_back(std::make_unique<RenderInstance>(this, m_node, r, &m_world[i]));
        for (auto& instance : m_instances[i]) instance->UpdateCachedValues();
    }
    // The bits of c choose the signs: c = 5 (binary 101) gives +x, -y, +z.
    for (int c = 0; c < ::Box::kCorners; ++c)
        m_box.Corner(c) = Vector3(c & 4 ? kDefaultReach : -kDefaultReach, c & 2 ? kDefaultReach : -kDefaultReach,
                                  c & 1 ? kDefaultReach : -kDefaultReach, 1.0f);
    // Defaults first, then what the document gives.
    m_mass = Key(physics, "MASS", 30.0f);
    m_restitution = Key(physics, "RESTITUTION", 0.3f);
    m_maxVelocity = Key(physics, "MAX_VEL", 600.0f);
    // The fallback is the shared value itself, so a document without this key leaves whatever an
    // earlier entity set.
    ms_velocityDeviation = Key(physics, "VELOCITY_DEV", ms_velocityDeviation);
    ms_bounceCoefficient = Key(physics, "BOUNCE_COEF", ms_bounceCoefficient);
    // The mass scales the fall: the default 30 gives -294.3 cm/s gained per second, or about -5.9
    // in a 0.02 s frame.
    m_gravityStep = Vector3(0.0f, -9.81f * m_mass, 0.0f, 0.0f);
}

// Clears the shared pointer only when it names this entity, since one made directly by its
// constructor was not entered there.
ThrownEntity::~ThrownEntity() {
    if (m_pInstance == this) m_pInstance = nullptr;
}

// Advances the shared seed and scales it by 2^-31, so the full 32-bit range maps to 0 to 2 and the
// mean is about 1, not 0.
float ThrownEntity::NextDeviation() {
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    return float(MathUtil::gLastSeed) * (1.0f / 2147483648.0f);
}

// An index out of range or a missing boundary point leaves the object as it was. There is no check
// of the state: an object still flying or lying is simply thrown again.
bool ThrownEntity::ThrowObject(int32_t i) {
    if (i < 0 || i >= kObjects) return false;
    Vector3 point;
    if (!CrowdSectionEntity::RandomBoundaryPoint(&point)) return false;
    // The point is homogeneous; a w of 0 is taken as 1 to avoid dividing by zero. Dividing by
    // kToMetres then makes centimetres, so 12 m becomes 1200.
    const float w = point.w != 0.0f ? point.w : 1.0f;
    ThrowFrom(i, Vector3(point.x / w / kToMetres, point.y / w / kToMetres, point.z / w / kToMetres, 1.0f),
              NextDeviation());
    return true;
}

// Does not check i; the caller must.
void ThrownEntity::ThrowFrom(int32_t i, const Vector3& start, float u) {
    Object& o = m_objects[i];
    o.state = kFlying;
    o.position = Vector3(start.x, start.y, start.z, 1.0f);
    // Aims at the centre horizontally but upwards by 1.2 times the start height: from (3000, 500,
    // 4000) the direction is (-3000, 600, -4000) before it is normalised. A start at the origin
    // has no direction and goes straight up.
    Vector3 d(-start.x, 1.2f * start.y, -start.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = length > 0.0f ? Vector3(d.x / length, d.y / length, d.z / length, 0.0f) : Vector3(0.0f, 1.0f, 0.0f, 0.0f);
    // The draw only adds speed: with the defaults, u from 0 to 2 gives 600 to 840 cm/s.
    const float speed = m_maxVelocity * (1.0f + ms_velocityDeviation * u);
    o.velocity = Vector3(d.x * speed, d.y * speed, d.z * speed, 0.0f);
    Orient(i);
}

// Turns the object's y axis along its velocity and writes its position in metres to the last row.
// At zero velocity the identity set first remains as the rotation.
void ThrownEntity::Orient(int32_t i) {
    const Object& o = m_objects[i];
    const Vector3 up(0.0f, 1.0f, 0.0f, 0.0f);
    const float length = std::sqrt(o.velocity.x * o.velocity.x + o.velocity.y * o.velocity.y + o.velocity.z * o.velocity.z);
    Matrix44& m = m_world[i];
    m.SetIdentity();
    if (length > 0.0f) {
        const Vector3 v(o.velocity.x / length, o.velocity.y / length, o.velocity.z / length, 0.0f);
        const Vector3 k = Cross(up, v);
        const float c = v.y;
        // The shortest turn taking up onto v (half a turn about x when v is
        // straight down); each row the image of an axis.
        const Vector3 axes[3] = {Vector3(1, 0, 0, 0), Vector3(0, 1, 0, 0), Vector3(0, 0, 1, 0)};
        for (int r = 0; r < 3; ++r) {
            const Vector3& e = axes[r];
            Vector3 out;
            // Near straight down, 1 + c approaches zero and the division below would blow up, so
            // the half turn is written out directly.
            if (c < -0.9999f) {
                out = Vector3(e.x, -e.y, -e.z, 0.0f);
            } else {
                const Vector3 kxe = Cross(k, e);
                const Vector3 kxkxe = Cross(k, kxe);
                const float f = 1.0f / (1.0f + c);
                // Rodrigues' formula without angles, as k's length is the sine and c the cosine.
                // For v = (1, 0, 0), k is (0, 0, -1), and the y axis becomes (0, 1, 0) + (1, 0, 0)
                // + (0, -1, 0) = v.
                out = Vector3(e.x + kxe.x + kxkxe.x * f, e.y + kxe.y + kxkxe.y * f, e.z + kxe.z + kxkxe.z * f, 0.0f);
            }
            m.SetRow(r, {out.x, out.y, out.z, 0.0f});
        }
    }
    m.SetRow(3, {o.position.x * kToMetres, o.position.y * kToMetres, o.position.z * kToMetres, 1.0f});
}

void ThrownEntity::Update() {
    const float dt = ms_secondsPerFrame;
    for (int i = 0; i < kObjects; ++i) {
        Object& o = m_objects[i];
        switch (o.state) {
        case kFlying: {
            m_visible[i] = 1;
            // Tests where the last frame ended, and lifts the object to the ground before it moves
            // again. Both factors act on the vertical speed: with the defaults, -500 becomes 500 *
            // 1.4 * 0.3 = 210, while a horizontal 400 becomes 120.
            if (o.position.y < 0.0f) {
                o.position.y = 0.0f;
                o.velocity.y = -o.velocity.y * ms_bounceCoefficient;
                o.velocity = Vector3(o.velocity.x * m_restitution, o.velocity.y * m_restitution,
                                     o.velocity.z * m_restitution, 0.0f);
            }
            // The step uses the velocity from before this frame's gravity, and the rest test below
            // measures this same step. At 0.02 s, 0.04 cm means a speed under 2 cm/s.
            const Vector3 step(o.velocity.x * dt, o.velocity.y * dt, o.velocity.z * dt, 0.0f);
            o.position = Vector3(o.position.x + step.x, o.position.y + step.y, o.position.z + step.z, 1.0f);
            o.velocity = Vector3(o.velocity.x + m_gravityStep.x * dt, o.velocity.y + m_gravityStep.y * dt,
                                 o.velocity.z + m_gravityStep.z * dt, 0.0f);
            if (std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z) < kRestStep) OnObjectLanded(i);
            Orient(i);
            break;
        }
        // Orient is not called here, so a landed object keeps the matrix of its last flying frame.
        case kLanded:
            m_visible[i] = 1;
            UpdateLandedObject(i);
            break;
        default:
            m_visible[i] = 0;
            break;
        }
    }
}

// The state check keeps a second call from restarting the timer. Six seconds at 50 frames are 300
// counts, the first taken in the next Update.
void ThrownEntity::OnObjectLanded(int32_t i) {
    if (m_objects[i].state != kFlying) return;
    m_objects[i].state = kLanded;
    m_timers[i] = int16_t(6 * ms_framesPerSecond);
}

void ThrownEntity::UpdateLandedObject(int32_t i) { --m_timers[i]; }

// A box that is only partly inside still counts as in view.
bool ThrownEntity::InView(int32_t i) const { return m_box.CullTest(&m_world[i]) != Volume::kCulled; }

// The entity as a whole is not culled; the pass is used to retire objects. m_visible stays set
// until the next Update.
int ThrownEntity::CullTest(ViewPort&, CameraGraphics&) {
    for (int i = 0; i < kObjects; ++i)
        if (m_objects[i].state == kLanded && m_timers[i] <= 0 && !InView(i)) RemoveObject(i);
    return kVisibleNeedsUpdate;
}

void ThrownEntity::SubmitRenderInstances() {
    for (int i = 0; i < kObjects; ++i)
        if (m_visible[i] != 0)
            for (auto& instance : m_instances[i]) instance->AddToRenderGraph();
}

void ThrownEntity::UpdateCachedValues() {
    for (auto& list : m_instances)
        for (auto& instance : list) instance->UpdateCachedValues();
}

// ---- toilet rolls ----

ToiletRollEntity* ToiletRollEntity::Construct() {
    // The physics node belongs to the local document, so the constructor has to read its values
    // before this method returns.
    if (m_pInstance != nullptr) return nullptr;
    XmlFile doc;
    const XmlNode* physics = nullptr;
    if (FileSystem::FileExists(kPhysicsPath)) {
        doc.Load(kPhysicsPath);
        physics = doc.RootNode() ? doc.RootNode()->SelectSingleNode(kLabel) : nullptr;
    }
    auto* entity = new ToiletRollEntity(physics);
    m_pInstance = entity;
    return entity;
}

ToiletRollEntity::ToiletRollEntity(const XmlNode* physics) : ThrownEntity(kLabel, physics) {
    const float uRange[2] = {0.0f, 0.001f};
    const bool physicsOnDisc = FileSystem::FileExists("Physics/ToiletRollPhysics.xml");
    for (int i = 0; i < kObjects; ++i) {
        m_streamers[i] = std::make_unique<ClothStreamer>("toilet_roll.pim", "\\resources\\global\\TOILET_ROLL\\", 2, 15,
                                                         uRange, nullptr, 12.0f, 16.0f);
        if (physicsOnDisc) m_streamers[i]->LoadPhysics("ToiletRollPhysics.xml");
        for (uint16_t row = 0; row < 2; ++row) m_streamers[i]->PinNode(row, 0);
        // The streamer is given the address of the object's matrix, which Orient rewrites in
        // place.
        m_streamers[i]->SetHolder(&GetWorldMatrix(i));
        m_streamers[i]->enabled = true;
        m_streamers[i]->paused = true;
        if (Node() != nullptr) {
            Instances(i).push_back(std::make_unique<RenderInstance>(this, Node(), m_streamers[i].get(), nullptr));
            // The base constructor has already refreshed its own instances; this one is added
            // later and needs its own call.
            Instances(i).back()->UpdateCachedValues();
        }
    }
}

// m_streamers belongs to this class and the instance lists to the base, so without this loop the
// streamers would be destroyed before the instances drawing them.
ToiletRollEntity::~ToiletRollEntity() {
    // The instances name the streamers: they go first.
    for (int i = 0; i < kObjects; ++i) Instances(i).clear();
}

// The base throw must succeed first, because StartStreamer reads the new position.
bool ToiletRollEntity::ThrowObject(int32_t i) {
    if (!ThrownEntity::ThrowObject(i)) return false;
    StartStreamer(i);
    return true;
}

void ToiletRollEntity::StartStreamer(int32_t i) {
    ClothStreamer& s = *m_streamers[i];
    s.paused = false;
    // The nodes are laid out afresh first and then moved to the throw's start in metres; the other
    // order would lose the move.
    s.LayOutNodes(true, false);
    Matrix44 at;
    at.SetIdentity();
    const Object& o = GetObject(i);
    at.SetRow(3, {o.position.x * kToMetres, o.position.y * kToMetres, o.position.z * kToMetres, 1.0f});
    s.TransformNodes(at);
}

void ToiletRollEntity::UpdateLandedObject(int32_t i) {
    ThrownEntity::UpdateLandedObject(i);
    // The paper lies still for the last three seconds.
    if (GetLandingTimer(i) < 3 * ms_framesPerSecond) m_streamers[i]->paused = true;
}
