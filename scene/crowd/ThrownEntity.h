#pragma once
// Objects the crowd throws onto the pitch: fifteen of them sharing one mesh
// and one set of physics values ("Physics/ThrownObPhysics.xml", the element
// named by the mesh's label: MASS, RESTITUTION, MAX_VEL, VELOCITY_DEV,
// BOUNCE_COEF). A throw starts at a random boundary point of the crowd
// sections and flies towards the centre spot under gravity, bounces off the
// ground, comes to rest once a frame's step is shorter than 0.04, lies six
// seconds and goes the first time after that it is out of view. The toilet
// rolls (ToiletRollEntity) trail a paper streamer each that freezes for the
// last three seconds. Only one thrown-object entity exists at a time.
//
// The objects move in centimetres (the boundary points' metres x 100: the
// physics values are the crowd's in those units) and are placed and culled
// in the scene's metres. Nothing starts a throw in a match yet
// (`StartThrowing` does nothing); without a boundary point nothing is thrown.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"
#include "render/Renderer.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

class ClothStreamer;
class RenderGraphNode;

class ThrownEntity : public ZelEntity {
public:
    static constexpr int kObjects = 15;
    static constexpr float kRestStep = 0.04f;
    enum State : int32_t { kFlying = 0, kLanded = 1, kInactive = 2 };
    struct Object {
        Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
        Vector3 velocity{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t state = kInactive;
    };

    static inline ThrownEntity* m_pInstance = nullptr;
    // Shared by every thrown-object entity; the document may change them.
    static inline float ms_velocityDeviation = 0.2f;
    static inline float ms_bounceCoefficient = 1.4f;
    // The game's frame: seconds and frames a second.
    static inline float ms_secondsPerFrame = 0.02f;
    static inline int32_t ms_framesPerSecond = 50;

    // The mesh by its label (none: the objects draw nothing of their own);
    // the physics from the document's element of that label when there is
    // one (null: the defaults).
    ThrownEntity(const char* label, const XmlNode* physics = nullptr);
    ~ThrownEntity() override;

    // The crowd's request for `count` objects: it throws nothing.
    static void StartThrowing(int32_t) {}

    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;
    void Update() override;

    // Starts object i from a random boundary point towards the centre; false
    // (nothing thrown) without a boundary point.
    virtual bool ThrowObject(int32_t i);
    // From a start point (cm) and a draw u in [0, 2).
    void ThrowFrom(int32_t i, const Vector3& start, float u);
    virtual void OnObjectLanded(int32_t i);
    virtual void UpdateLandedObject(int32_t i);
    void RemoveObject(int32_t i) { m_objects[i].state = kInactive; }

    // The next draw of the program's generator, 0 to 2.
    static float NextDeviation();

    const Object& GetObject(int32_t i) const { return m_objects[i]; }
    Object& EditObject(int32_t i) { return m_objects[i]; }
    int16_t GetLandingTimer(int32_t i) const { return m_timers[i]; }
    bool IsShown(int32_t i) const { return m_visible[i] != 0; }
    const Matrix44& GetWorldMatrix(int32_t i) const { return m_world[i]; }
    float GetMass() const { return m_mass; }
    float GetRestitution() const { return m_restitution; }
    float GetMaxVelocity() const { return m_maxVelocity; }
    const Vector3& GetGravityStep() const { return m_gravityStep; }

protected:
    // Whether object i, at rest, may still be seen (the mesh's box through
    // the camera's planes).
    virtual bool InView(int32_t i) const;
    std::vector<std::unique_ptr<RenderInstance>>& Instances(int32_t i) { return m_instances[i]; }
    RenderGraphNode* Node() const { return m_node; }

private:
    void Orient(int32_t i);

    int16_t m_timers[kObjects] = {};
    Object m_objects[kObjects];
    uint32_t m_visible[kObjects] = {};
    float m_maxVelocity = 600.0f;
    float m_mass = 30.0f;
    float m_restitution = 0.3f;
    Vector3 m_gravityStep;
    std::vector<std::unique_ptr<RenderInstance>> m_instances[kObjects];
    RenderGraphNode* m_node = nullptr;
    Matrix44 m_world[kObjects];
    ::Box m_box;
};

class ToiletRollEntity : public ThrownEntity {
public:
    static constexpr const char* kLabel = "toiletroll";
    static constexpr const char* kPhysicsPath = "Physics/ThrownObPhysics.xml";
    // The one entity, or null while one exists.
    static ToiletRollEntity* Construct();
    // With the physics element given (a test's).
    explicit ToiletRollEntity(const XmlNode* physics);
    ~ToiletRollEntity() override;

    bool ThrowObject(int32_t i) override;
    void UpdateLandedObject(int32_t i) override;
    const ClothStreamer* GetStreamer(int32_t i) const { return m_streamers[i].get(); }

private:
    void StartStreamer(int32_t i);

    std::unique_ptr<ClothStreamer> m_streamers[kObjects];
};
