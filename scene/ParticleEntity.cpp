#include "scene/ParticleEntity.h"

#include <cstring>

#include "core/Xml.h"
#include "render/ParticleSystem.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/View.h"

ParticleEntity::ParticleEntity(const ParticleSysTemplate& recipe)
    : ZelEntity(kUpdateEveryFrame | kListFirst | kDynamic) {
    const std::string document = recipe.folder + recipe.label;
    for (const XmlNode* e = recipe.element->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "PARTICLE_SYSTEM") != 0) continue;
        auto* system = new ParticleSystem(e, recipe.folder.c_str(), document.c_str());
        RegisterParticleSystem(system);
        m_systems.push_back(system);
    }
    m_node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("ParticleNode", References::kRenderGraphNode));
    if (m_node != nullptr)
        for (ParticleSystem* s : m_systems) m_instances.push_back(std::make_unique<RenderInstance>(this, m_node, s, nullptr));
}

ParticleEntity::~ParticleEntity() = default;

void ParticleEntity::InitEmission(float seconds, uint8_t* doneFlag) {
    m_emitting = 1;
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
    m_remaining -= 1.0f / float(View::FramesPerSecond());
    m_emitting = m_remaining > 0.0f ? 1 : 0;
    int32_t alive = 0;
    for (ParticleSystem* s : m_systems) {
        if (m_remaining <= 0.0f) s->emitting = 0;
        s->Update();
        if (s->LiveCount() > 0) alive = 1;
    }
    m_alive = alive;
    if (m_alive == 0 && m_doneFlag != nullptr && *m_doneFlag == 1) {
        *m_doneFlag = 0;
        m_doneFlag = nullptr;
    }
}
