#pragma once
// Particle systems: the point-sprite effects of the match (smoke, sparks,
// mud, ticker tape, the crowd's flares). A system owns a fixed pool of
// particles, its emitters, an optional glow, an optional rule that spawns
// particles into another system when one dies, and a prebuilt chain that
// sends its particles to a vector-unit-1 draw program.
//
// The step runs on the host in batches of 60 particles, free slots included,
// as the vector-unit-0 step would: an explicit Euler step (position with the
// old velocity, then the velocity, then the age), the random-force variant
// adding a push in x and z from the unit's own 23-bit generator, which is
// seeded with the bits of pi whenever a pool is built. The main processor's
// part follows per batch: the kill plane, deaths, death spawns and the
// bounds of the live particles.
//
// Systems come from "particleresources.xml" in "resources\": named
// PARTICLE_SYSTEM elements (complete systems) and TEMPLATE elements (the
// recipes particle entities build their own systems from). Uniform draws,
// Gaussian draws and whole-number draws come from the game's shared
// generator (core/MathUtil.h), so emission is part of a run's determinism.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector3.h"
#include "render/Renderer.h"
#include "render/Volume.h"

class Shader;
class Texture;
class XmlFile;
class XmlNode;
class ParticleSystem;

// The step's random force: the vector unit's own generator, a 23-bit
// register giving floats in [0, 1).
namespace particle_random {
void Seed(uint32_t bits);
float Next();
}  // namespace particle_random

// The first axis (-dz, 0, dx) when dx^2 > dy^2, else (0, -dz, dy),
// normalised; the second the cross product of the first and d.
void DeriveParticleAxes(const Vector3& d, Vector3* first, Vector3* second);

struct ParticleEmitter {
    enum Kind : uint8_t { kPoint = 0, kSphere = 1, kDisc = 2, kRectangle = 3, kNone = 4 };

    // An "EMITTER" element; malformed numbers stop the program naming the
    // document.
    void Read(const XmlNode* element, const char* document);
    // Normalised, with the axes derived (the rectangle keeps its own axes).
    void SetDirection(const Vector3& d);
    Vector3 SamplePosition() const;
    Vector3 SampleVelocity() const;

    Kind kind = kNone;
    Vector3 position;
    Vector3 direction{0.0f, 1.0f, 0.0f};
    Vector3 baseVelocity;
    Vector3 axis1, axis2;
    float angularDeviation = 0.1f;
    float speedMean = 5.0f, speedDeviation = 1.0f;
    float rate = 61.0f;
    float radius = 0.0f;  // a rectangle's first half-length
    float length2 = 0.0f;
};

struct ParticleSpawn {
    enum State : uint8_t { kOff = 0, kOn = 1, kInheritVelocity = 2, kScatterOffVelocity = 3, kExplodeOffVelocity = 4,
                           kNone = 5 };
    void Read(const XmlNode* element, const char* document);

    State state = kOff;
    ParticleSystem* target = nullptr;
    float probability = 1.0f;
    int32_t number = 1;
    Vector3 direction{0.0f, 1.0f, 0.0f};
    Vector3 axis1, axis2;
    float angularDeviation = 0.1f;
    float speedMean = 5.0f, speedDeviation = 1.0f;
};

// The glow sprite of a system: a camera-facing quad whose brightness
// flickers by a damped random walk.
struct ParticleGlow {
    ParticleGlow(const XmlNode* element, const char* document, int framesPerSecond);
    // One update of step time t.
    void Flicker(float t);
    // The flicker value at the cursor, in [-0.5, 0.5].
    float Current() const { return history[cursor]; }

    uint8_t flags = 3;  // bit 0 position set, bit 1 direction set
    Vector3 position;
    Vector3 direction{0.0f, 1.0f, 0.0f};
    Shader* shader = nullptr;
    Vector3 colourScale{1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 1.0f;
    int32_t samples = 1;
    std::vector<float> history;
    uint32_t cursor = 0;
    float target = 0.0f;
    float timer = 0.02f;
};

class ParticlePool {
public:
    static constexpr uint32_t kStepBatch = 60;
    static constexpr float kFree = 2.0f;

    virtual ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    // Every emitter's position; the emitter bounds collapse to the point.
    virtual void SetPosition(const Vector3& p);
    // Every emitter's direction and axes.
    virtual void SetDirection(const Vector3& d);
    void SetBaseVelocity(const Vector3& v);
    Vector3 AverageDirection() const;
    float AverageRate() const;
    // The kill plane (normal, offset = -normal . point on it).
    void SetCollisionPlane(const Vector3& plane);
    // Every live particle freed at once.
    void FreeMarkedParticles();
    bool IsActive() const { return emitting != 0 || LiveCount() > 0; }
    uint32_t LiveCount() const { return capacity - static_cast<uint32_t>(freeList.size()); }
    // Box test when culling is on (Volume::kVisible / kCulled), else 2.
    int Cull();
    // Retires up to the particles the emitters would emit in one step, in
    // slot order, for an entity that stopped emitting.
    void FadeStep();

    // Emission, the step and the deaths of one step of `stepTime`.
    void Step();
    // Pops a free index, or -1.
    int32_t Allocate();

    char name[32] = "Unnamed System";
    uint8_t active = 1;
    uint8_t emitting = 0;
    Vector3* positions = nullptr;   // w: age over the life (2 free)
    Vector3* velocities = nullptr;  // w: age increment a step
    float massMean = 1.0f, massDeviation = 0.0f;
    uint8_t* alive = nullptr;
    float lifeMean = 5.0f, lifeDeviation = 1.0f;
    float stepTime;
    uint32_t capacity = 496;
    std::vector<uint16_t> freeList;
    std::vector<ParticleEmitter> emitters;
    Vector3 globalForce{50.0f, 0.0f, 0.0f};
    Vector3 gravity{0.0f, -98.1f, 0.0f};
    float randomForce = 0.0f;
    uint32_t stepBatches = 0;
    ParticleSpawn spawn;
    std::unique_ptr<ParticleGlow> glow;
    bool hasPlane = false;
    Vector3 plane;
    ::Box box;
    Vector3 boundsMin, boundsMax;
    Vector3 emitterMin, emitterMax;
    int visibility = 2;
    bool culling = true;
    // Particles killed by the plane and dead of age, for counts.
    uint32_t deaths = 0;

protected:
    ParticlePool();
    // Pool memory, free list and step batches for the capacity.
    void AllocatePool();
    void SetBox(const Vector3& lo, const Vector3& hi);
    void EmitterBounds();

private:
    void Emit();
    void Kill(uint32_t i);
    void DeathSpawn(const Vector3& p, const Vector3& v);
};

class ParticleSystem : public Renderer, public ParticlePool {
public:
    enum DrawKind : uint8_t { kLine = 0, kTile = 1, kBackgroundTile = 2, kSprite = 3 };
    static constexpr uint32_t kDrawBatch = 32;

    // A PARTICLE_SYSTEM or TEMPLATE child element's system; the folder for
    // its textures, the document for messages. A missing START_COL, END_COL
    // or RADIUS, or a malformed value, stops the program naming both.
    ParticleSystem(const XmlNode* element, const char* folder, const char* document);
    ~ParticleSystem() override;

    void SetPosition(const Vector3& p) override;
    void SetDirection(const Vector3& d) override;

    // One frame: the shared flicker timer, the step time (the running
    // replay's speed while one plays), the pool step, the glow's flicker.
    void Update();
    void SetColours(const Vector3& start, const Vector3& end);

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return m_instanceId; }
    bool IsFirstPass() const override;
    bool IsSecondPass() const override;

    Vector3 startColour, endColour, colourDifference;
    float radius[4] = {0.0f, 0.0f, 127.0f, 0.0f};
    Shader* shader = nullptr;
    DrawKind drawKind = kSprite;
    bool flicker = false;
    uint32_t flickerFrames = 1;
    uint8_t* flickerCounters = nullptr;
    std::vector<Vector3> flickerRows[2];
    uint8_t* drawChain = nullptr;
    uint32_t drawChainQwords = 0;
    std::string shaderName;
    // Drawn in place of the shader's texture (null: the shader's).
    Texture* texture = nullptr;

private:
    void AdvanceFlicker();
    void BuildDrawChain();

    uint32_t m_instanceId;
};

struct ParticleSysTemplate {
    std::string folder;
    std::string label;
    const XmlNode* element = nullptr;
    uint16_t count = 1;
    // The texture the systems made from it draw with (null: their shader's).
    Texture* texture = nullptr;
};

// How fast a replay runs (the time scale's magnitude while one plays, else
// 1); installed by the match program, 1 without one.
using ParticleTimeScale = float (*)();
void SetParticleTimeScale(ParticleTimeScale scale);

// The resources of the match: the document, its systems (registered) and
// templates. The document stays open until the templates are released.
void LoadParticleResources(const char* fileName, const char* folder);
void ReleaseParticleTemplates();
// Every registered system and remaining template, and the document.
void UnloadParticleResources();
ParticleSystem* FindParticleSystem(const char* name);
ParticleSysTemplate* FindParticleSysTemplate(const char* name);
void RegisterParticleSystem(ParticleSystem* system);
int32_t ParticleSystemCount();
int32_t ParticleTemplateCount();
// which 0: the three flare smokes, 1 home, 2 away, 3 neutral smoke; 4 to 6
// "TICKERTAPE"; above 6 nothing. Returns how many systems changed.
int32_t SetParticleSystemColours(int32_t which, const Vector3& start, const Vector3& end);
// The shared flicker timer (0.1 s at load).
float& ParticleFlickerTimer();

// Vector-unit-1 entries of the particle draw programs.
namespace particle_vu {
constexpr uint32_t kSprite = 37, kStreak = 38, kFlicker = 39, kBackground = 40;
// Data memory: the constants from kConstants, each batch at kBatch.
constexpr uint32_t kConstants = 0, kBatch = 40;
constexpr uint32_t kOutput = 200;
}  // namespace particle_vu
// Registers the four programs with vector unit 1's library.
void RegisterParticlePrograms();
