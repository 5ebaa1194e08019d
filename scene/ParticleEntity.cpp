/*
 * Runs a set of particle systems as one scene entity, gathered from a template or a scene element,
 * with a render instance for each. InitEmission starts the clock, Update counts it down and steps
 * the systems, CullTest decides whether they are in sight, and SubmitRenderInstances files those
 * with live particles. The systems are held by plain pointer and may be shared, so a setting
 * written through one entity shows wherever the same system is used.
 */
#include "scene/ParticleEntity.h"

#include <cstring>

#include "camera/GameCamera.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/ParticleSystem.h"
#include "render/XmlValues.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/View.h"

// Leaves the emission off: the maker starts it with InitEmission.
ParticleEntity::ParticleEntity(const ParticleSysTemplate& recipe)
    : ZelEntity(kUpdateEveryFrame | kListFirst | kDynamic) {
    AddSystemsOf(recipe);
    MakeInstances();
}

void ParticleEntity::AddSystemsOf(const ParticleSysTemplate& recipe) {
    const std::string document = recipe.folder + recipe.label;
    for (const XmlNode* e = recipe.element->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "PARTICLE_SYSTEM") != 0) continue;
        auto* system = new ParticleSystem(e, recipe.folder.c_str(), document.c_str());
        system->texture = recipe.texture;
        RegisterParticleSystem(system);
        m_systems.push_back(system);
    }
}

ParticleEntity::ParticleEntity(const XmlNode* element, const char* document)
    : ZelEntity(kUpdateEveryFrame | kListFirst | kDynamic) {
    for (const XmlNode* e = element->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "RESOURCES") != 0) continue;
        const char* name = e->NodeValue();
        // A registered system wins over a template of the same name and is shared, not copied; a
        // template may add several systems at once.
        if (ParticleSystem* shared = FindParticleSystem(name)) {
            m_systems.push_back(shared);
        } else if (const ParticleSysTemplate* recipe = FindParticleSysTemplate(name)) {
            AddSystemsOf(*recipe);
        } else {
            FatalErrorf("%s: PARTICLE_SYSTEM: RESOURCES %s is neither a particle system nor a template", document, name);
        }
    }
    // Returns false when the element is absent, and the systems then keep the value they have.
    auto vector = [&](const char* key, int count, Vector3* out) {
        const XmlNode* n = element->SelectSingleNode(key);
        if (n == nullptr) return false;
        if (CountXmlFloats(n) < count || !(count == 4 ? ReadXmlVector4(n, out) : ReadXmlVector3(n, out)))
            FatalErrorf("%s: PARTICLE_SYSTEM: %s \"%s\" is not %d numbers", document, key, n->NodeValue(), count);
        return true;
    };
    Vector3 v;
    // The fourth component is given outright, 1 for a point and 0 for a direction or force,
    // because v is reused and the plane fills all four.
    if (vector("TRANSLATION", 3, &v)) SetEmitterPosition(Vector3(v.x, v.y, v.z, 1.0f));
    if (vector("COLLISIONPLANE", 4, &v)) SetCollisionPlane(v);
    if (vector("DIRECTION", 3, &v)) SetEmitterDirection(Vector3(v.x, v.y, v.z, 0.0f));
    if (vector("GLOBAL_FORCE", 3, &v))
        for (ParticleSystem* s : m_systems) s->globalForce = Vector3(v.x, v.y, v.z, 0.0f);
    MakeInstances();
    InitEmission(kForever, nullptr);
}

// Needs m_systems complete: instance i draws system i, and SubmitRenderInstances relies on it.
// Without the node there are no instances, so nothing is submitted.
void ParticleEntity::MakeInstances() {
    m_node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("ParticleNode", References::kRenderGraphNode));
    m_instances.clear();
    if (m_node != nullptr)
        for (ParticleSystem* s : m_systems) m_instances.push_back(std::make_unique<RenderInstance>(this, m_node, s, nullptr));
}

// The render instances go with the entity; the systems stay with the particle module.
ParticleEntity::~ParticleEntity() = default;

void ParticleEntity::InitEmission(float seconds, uint8_t* doneFlag) {
    m_emitting = 1;
    // Set before a particle exists, so that IsAlive holds until the first Update looks at the live
    // counts.
    m_alive = 1;
    m_remaining = seconds;
    m_doneFlag = doneFlag;
    for (ParticleSystem* s : m_systems) {
        s->FreeMarkedParticles();
        s->emitting = 1;
    }
}

void ParticleEntity::EndEmission(bool restart) {
    m_emitting = 0;
    // Update works m_emitting out from the time left, so without this the next step would set it
    // to 1 again.
    m_remaining = 0.0f;
    for (ParticleSystem* s : m_systems) {
        s->emitting = 0;
        if (restart) s->FreeMarkedParticles();
    }
}

void ParticleEntity::SetCollisionPlane(const Vector3& plane) {
    for (ParticleSystem* s : m_systems) s->SetCollisionPlane(plane);
}
void ParticleEntity::SetEmitterPosition(const Vector3& p) {
    for (ParticleSystem* s : m_systems) s->SetPosition(p);
}
void ParticleEntity::SetEmitterDirection(const Vector3& d) {
    for (ParticleSystem* s : m_systems) s->SetDirection(d);
}
void ParticleEntity::SetEmitterVelocity(const Vector3& v) {
    for (ParticleSystem* s : m_systems) s->SetBaseVelocity(v);
}
void ParticleEntity::SetGravity(const Vector3& g) {
    for (ParticleSystem* s : m_systems) s->gravity = g;
}

ParticleSystem* ParticleEntity::GetParticleSystem(uint8_t index) const {
    return index < m_systems.size() ? m_systems[index] : nullptr;
}

int ParticleEntity::CullTest(ViewPort&, CameraGraphics&) {
    int result = kCulled;
    for (ParticleSystem* s : m_systems)
        if (s->LiveCount() > 0 && s->Cull() != 0) result = kVisibleNeedsUpdate;
    // Out of sight and silent: the particles still go as they would fade.
    if (result == kCulled && m_emitting == 0 && m_alive != 0) {
        // The test thus changes the particles: each call that ends here takes another fade step.
        for (ParticleSystem* s : m_systems) s->FadeStep();
        ++m_unseenSteps;
    }
    return result;
}

void ParticleEntity::SubmitRenderInstances() {
    for (size_t i = 0; i < m_instances.size(); ++i)
        if (m_systems[i]->LiveCount() > 0) m_instances[i]->AddToRenderGraph();
}

void ParticleEntity::UpdateCachedValues() {
    for (auto& instance : m_instances) instance->UpdateCachedValues();
}

void ParticleEntity::Update() {
    // At 50 frames a second, 0.05 seconds leave 0.03, 0.01 and then -0.01, so the systems are
    // switched off ahead of their third step.
    m_remaining -= 1.0f / float(View::FramesPerSecond());
    m_emitting = m_remaining > 0.0f ? 1 : 0;
    int32_t alive = 0;
    for (ParticleSystem* s : m_systems) {
        if (m_remaining <= 0.0f) s->emitting = 0;
        s->Update();
        if (s->LiveCount() > 0) alive = 1;
    }
    m_alive = alive;
    // Cleared at most once for each InitEmission, and only while it holds 1; the flag's owner must
    // keep it in being until then.
    if (m_alive == 0 && m_doneFlag != nullptr && *m_doneFlag == 1) {
        *m_doneFlag = 0;
        m_doneFlag = nullptr;
    }
}

// ---- FollowEntity ----

FollowEntity::FollowEntity(const ParticleSysTemplate& recipe, const Vector3& offset)
    : ParticleEntity(recipe), m_offset(offset) {}

FollowEntity::FollowEntity(const XmlNode* element, const char* document, const Vector3& offset)
    : ParticleEntity(element, document), m_offset(offset) {}

// The offset is added along the world's axes, not turned with the camera: a camera at (10, 2, 5)
// and an offset of (0, 3, 0) put the emitters at (10, 5, 5). Without a current camera they stay
// where they were.
void FollowEntity::VisibleUpdate() {
    if (const GameCamera* camera = GameCamera::GetCurrent()) {
        const Vector3& p = camera->GetPosition();
        SetEmitterPosition(Vector3(p.x + m_offset.x, p.y + m_offset.y, p.z + m_offset.z, 1.0f));
    }
    ParticleEntity::VisibleUpdate();
}
