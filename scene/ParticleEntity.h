#pragma once
// A particle entity: places one or more particle systems
// (render/ParticleSystem.h) in the scene, culls them, files their render
// instances in "ParticleNode" and runs their emission for a given time. The
// crowd's flares, the skid mud and the players' breath are particle
// entities made from templates; a stadium's "PARTICLE_SYSTEM" element makes
// one from registered systems (shared) or templates, emitting for ever:
//   "RESOURCES"       (one or more) a registered system's name, else a
//                     template's
//   "TRANSLATION"     3 floats: every system placed there
//   "COLLISIONPLANE"  4 floats: the systems' kill plane
//   "DIRECTION"       3 floats: the emitters' direction
//   "GLOBAL_FORCE"    3 floats: the systems' global force
// A name that is neither, or a malformed value, stops the program naming
// the document. An entity out of sight that has stopped emitting still lets
// its particles age, and retires some of them each frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector3.h"
#include "render/Renderer.h"
#include "scene/entity/ZelEntity.h"

class ParticleSystem;
struct ParticleSysTemplate;
class RenderGraphNode;
class XmlNode;

class ParticleEntity : public ZelEntity {
public:
    // One new system for every PARTICLE_SYSTEM child of the template's
    // element, each registered with the particle module, which owns it.
    explicit ParticleEntity(const ParticleSysTemplate& recipe);
    // A "PARTICLE_SYSTEM" element of a scene; document for messages.
    ParticleEntity(const XmlNode* element, const char* document);
    ~ParticleEntity() override;

    // The remaining emission time a stream entity starts with (for ever).
    static constexpr float kForever = 1000000.0f;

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
    float GetRemaining() const { return m_remaining; }
    // Frames the systems were stepped out of sight without drawing.
    int32_t GetUnseenSteps() const { return m_unseenSteps; }

    void VisibleUpdate() override {}
    // 2 when any system is in sight; otherwise 0, and a silent entity's
    // live particles are retired as they would fade.
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;
    // The emission clock and one step of every system.
    void Update() override;

protected:
    void AddSystemsOf(const ParticleSysTemplate& recipe);
    void MakeInstances();

private:
    int32_t m_unseenSteps = 0;
    int32_t m_emitting = 0;
    int32_t m_alive = 0;
    float m_remaining = 0.0f;
    uint8_t* m_doneFlag = nullptr;
    std::vector<ParticleSystem*> m_systems;
    RenderGraphNode* m_node = nullptr;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
};

// A particle entity that moves with the camera (rain and snow round the
// viewer): each visible update first puts every system's emitter at the
// current camera's position plus the offset (metres).
class FollowEntity : public ParticleEntity {
public:
    FollowEntity(const ParticleSysTemplate& recipe, const Vector3& offset);
    // A "PARTICLE_SYSTEM" element, as a particle entity reads it.
    FollowEntity(const XmlNode* element, const char* document, const Vector3& offset);
    void VisibleUpdate() override;
    const Vector3& GetOffset() const { return m_offset; }

private:
    Vector3 m_offset;
};
