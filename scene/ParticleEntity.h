#pragma once
// A particle entity: places one or more particle systems
// (render/ParticleSystem.h) in the scene, culls them, files their render
// instances in "ParticleNode" and runs their emission for a given time. The
// crowd's flares are particle entities made from templates; the skid mud,
// breath and stadium-stream entities will be too.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector3.h"
#include "render/Renderer.h"
#include "scene/entity/ZelEntity.h"

class ParticleSystem;
struct ParticleSysTemplate;
class RenderGraphNode;

class ParticleEntity : public ZelEntity {
public:
    // One new system for every PARTICLE_SYSTEM child of the template's
    // element, each registered with the particle module, which owns it.
    explicit ParticleEntity(const ParticleSysTemplate& recipe);
    ~ParticleEntity() override;

    // Emits for `seconds`; the done flag (may be null) is cleared once the
    // emission has ended and the last particle has died.
    void InitEmission(float seconds, uint8_t* doneFlag);
    // Stops emitting; with restart the live particles go at once.
    void EndEmission(bool restart);
    int32_t GetEmission() const { return m_emitting; }
    bool IsAlive() const { return m_alive != 0; }

    void SetCollisionPlane(const Vector3& plane);
    void SetEmitterPosition(const Vector3& p);
    void SetEmitterDirection(const Vector3& d);
    void SetEmitterVelocity(const Vector3& v);
    void SetGravity(const Vector3& g);
    ParticleSystem* GetParticleSystem(uint8_t index) const;
    size_t SystemCount() const { return m_systems.size(); }

    void VisibleUpdate() override {}
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;
    // The emission clock and one step of every system.
    void Update() override;

private:
    int32_t m_emitting = 0;
    int32_t m_alive = 0;
    float m_remaining = 0.0f;
    uint8_t* m_doneFlag = nullptr;
    std::vector<ParticleSystem*> m_systems;
    RenderGraphNode* m_node = nullptr;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
};
