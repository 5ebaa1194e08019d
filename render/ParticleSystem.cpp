/*
 * Builds particle systems from an XML document, moves them frame by frame and writes the display
 * lists and vector-unit programs that draw them. Particles live in fixed arrays: a free list hands
 * out entries, the w of a position holds its age from 0 to 1, and the w of a velocity holds the
 * ageing rate. Update sets the step time and runs Step, which emits, integrates, kills and may
 * spawn into another pool. Draw then references the same arrays by DMA, and DrawBatch skips
 * entries by age. Systems, templates and the open document sit in one module state, released
 * together by UnloadParticleResources.
 */
#include "render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"
#include "render/InstanceIds.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "render/VuHostDraw.h"
#include "render/View.h"
#include "render/XmlValues.h"

using platform::ReadF32LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;
using platform::WriteU64LE;

namespace {

constexpr float kPi = 3.14159265f;
// STCYCL with 1,1 makes an UNPACK fill consecutive quadwords. The UNPACK code takes its quad count
// from bit 16 upwards and its destination address from the low bits, which is how Draw composes
// it.
constexpr uint32_t kVifNop = 0, kVifStcycl11 = 0x01000101u, kVifMscal = 0x14000000u;
constexpr uint32_t kVifUnpackV4_32 = 0x6c000000u;
constexpr uint64_t kGifEop = 1ull << 15, kGifPre = 1ull << 46;
constexpr uint32_t kPrimLine = 1, kPrimSprite = 6, kPrimTme = 1u << 4, kPrimAbe = 1u << 6;

// The module's state: the registered systems, the templates, the open
// document, the replay clock and the flicker timer all systems share.
struct Module {
    // Owning pointers: UnloadParticleResources deletes what is registered here.
    std::vector<ParticleSystem*> systems;
    // A template keeps a pointer to its element inside the document below, so the two have to be
    // released together.
    std::vector<ParticleSysTemplate*> templates;
    XmlFile* document = nullptr;
    std::string documentName;
    // Null means normal speed; Update then uses a scale of 1.
    ParticleTimeScale timeScale = nullptr;
    float flickerTimer = 0.1f;
};
// The function-local static is built on first use, so callers do not depend on the order in which
// globals are initialised.
Module& M() {
    static Module module;
    return module;
}

// The vector unit's random register: 23 bits of mantissa.
uint32_t& RandomRegister() {
    // Zero is a fixed point of the shift in particle_random::Next, so the register gives nothing
    // but zeros until Seed has put a set bit in it. AllocatePool does that.
    static uint32_t r = 0;
    return r;
}

// Advances the seed shared with the rest of MathUtil, so the number and order of these calls
// decide what later callers draw.
float Uniform() {
    MathUtil::gLastSeed = MathUtil::NextSeed(MathUtil::gLastSeed);
    return MathUtil::UniformFromSeed(MathUtil::gLastSeed);
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

int FramesPerSecond() { return View::FramesPerSecond(); }
float SecondsPerFrame() { return 1.0f / float(FramesPerSecond()); }

// "a, b" as two floats; both needed.
bool ReadPair(const XmlNode* n, float* a, float* b) {
    // If just the first number parses, a has already been overwritten when this returns false;
    // callers treat false as a fatal error and do not use the half-read pair.
    if (n == nullptr) return false;
    return std::sscanf(n->NodeValue(), " %f , %f", a, b) == 2;
}

// A missing element leaves the caller's values as they were, so defaults come from the fields
// themselves. An element that is present but malformed stops with an error naming the document.
// NeedFloat and NeedVector follow the same rule.
void NeedPair(const XmlNode* parent, const char* key, float* a, float* b, const char* document) {
    const XmlNode* n = parent->SelectSingleNode(key);
    if (n != nullptr && !ReadPair(n, a, b)) FatalErrorf("%s: %s \"%s\" is not two numbers", document, key, n->NodeValue());
}

void NeedFloat(const XmlNode* parent, const char* key, float* out, const char* document) {
    const XmlNode* n = parent->SelectSingleNode(key);
    if (n != nullptr && std::sscanf(n->NodeValue(), " %f", out) != 1)
        FatalErrorf("%s: %s \"%s\" is not a number", document, key, n->NodeValue());
}

// The result's w is forced to 0, which suits directions; a caller reading a point sets w to 1
// afterwards, as ParticleEmitter::Read does for POSITION.
void NeedVector(const XmlNode* parent, const char* key, Vector3* out, const char* document) {
    const XmlNode* n = parent->SelectSingleNode(key);
    if (n == nullptr) return;
    Vector3 v;
    if (CountXmlFloats(n) < 3 || !ReadXmlVector3(n, &v))
        FatalErrorf("%s: %s \"%s\" is not three numbers", document, key, n->NodeValue());
    *out = Vector3(v.x, v.y, v.z, 0.0f);
}

// A missing node compares as false, so the chains of ?: that use this fall through to their last
// choice when the element is absent or its text is not known.
bool NameIs(const XmlNode* n, const char* text) { return n != nullptr && std::strcmp(n->NodeValue(), text) == 0; }

// A point on a cone about d: d cos e + a1 sin e sin a + a2 sin e cos a.
Vector3 Cone(const Vector3& d, const Vector3& a1, const Vector3& a2, float e, float a) {
    // With three perpendicular unit vectors the result is again a unit vector, at angle e from d
    // and turned by a about it. For e = 0 it is d itself; for e = pi/2 and a = 0 it is a2.
    return d * std::cos(e) + a1 * (std::sin(e) * std::sin(a)) + a2 * (std::sin(e) * std::cos(a));
}

// Picks a shader in one of three ways: when ReadShaderRef returns true, by name with the textures
// and group it read; when it returns false, by name alone; and with no reference element, the
// fixed name ParticleSprite. nameOut may be null, as it is for the glow.
Shader* ReadShader(const XmlNode* ref, const char* folder, const char* document, std::string* nameOut) {
    std::string name;
    std::vector<std::string> textures;
    int group = 0;
    Shader* shader = nullptr;
    if (ref != nullptr) {
        shader = ShaderManager::ReadShaderRef(ref, "particle.pim", &name, &textures, &group, document)
                     ? ShaderManager::ObtainShader(name.c_str(), folder, textures, group)
                     : ShaderManager::ResolveShaderRef(name.c_str());
    } else {
        name = "ParticleSprite";
        shader = ShaderManager::ResolveShaderRef(name.c_str());
    }
    if (nameOut != nullptr) *nameOut = name;
    return shader;
}

const ShaderPass* FirstPassOf(Shader* shader) {
    if (shader == nullptr) return nullptr;
    // CurrentStage depends on currentPass, so it is reset first. Draw asks for CurrentStage again
    // at its end and relies on this reset.
    shader->currentPass = 0;
    const ShaderStage* stage = shader->CurrentStage();
    return stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
}

void AppendMatrix(DrawList& list, const Matrix44& m) {
    // Sixteen floats of 4 bytes make four quadwords, which the quad count in Draw's constants
    // block takes into account.
    uint8_t* p = list.Reserve(64);
    for (int i = 0; i < 16; ++i) WriteF32LE(p + 4 * i, m.m[i / 4][i % 4]);
}

void AppendVector(DrawList& list, const Vector3& v) { list.AppendQuad(Bits(v.x), Bits(v.y), Bits(v.z), Bits(v.w)); }

}  // namespace

// ---------------------------------------------------------------- random

namespace particle_random {
// Keeps the 23 bits that fit a float's mantissa. The bits must not all be zero, or Next repeats 0
// for good.
void Seed(uint32_t bits) { RandomRegister() = bits & 0x7FFFFFu; }
float Next() {
    uint32_t& r = RandomRegister();
    // A shift register with feedback from bits 4 and 22. Seeded with the bits of pi the register
    // is 0x490FDB; both taps are 1, so the new bit is 0 and the register becomes 0x121FB6.
    const uint32_t bit = ((r >> 4) ^ (r >> 22)) & 1u;
    r = ((r << 1) | bit) & 0x7FFFFFu;
    float f;
    // Placing the 23 bits under the exponent of 1.0 gives a float from 1 up to but not including
    // 2; subtracting 1 moves it to 0 up to 1. The register 0x121FB6 yields about 0.14159.
    const uint32_t word = 0x3F800000u | r;
    std::memcpy(&f, &word, 4);
    return f - 1.0f;
}
}  // namespace particle_random

void DeriveParticleAxes(const Vector3& d, Vector3* first, Vector3* second) {
    // Both candidates are perpendicular to d. Choosing by the larger of x and y avoids a zero
    // vector: for d = (0, 1, 0) the first form would be all zeros, while the second gives (0, 0,
    // 1). With x and y both zero the second form still has -d.z to work with. The cross product
    // that follows is a unit vector only if d is one.
    const Vector3 a = d.x * d.x > d.y * d.y ? Vector3(-d.z, 0.0f, d.x) : Vector3(0.0f, -d.z, d.y);
    *first = a.Normalised();
    *second = first->Cross(d);
}

// ---------------------------------------------------------------- emitter

void ParticleEmitter::Read(const XmlNode* e, const char* document) {
    const XmlNode* type = e->SelectSingleNode("TYPE");
    // The kind has to be known before SetDirection runs below, because a rectangle keeps its own
    // axes instead of having them derived.
    kind = NameIs(type, "Point") ? kPoint : NameIs(type, "Sphere") ? kSphere : NameIs(type, "Disc") ? kDisc
         : NameIs(type, "Rectangle") ? kRectangle : kNone;
    // Starting from the present direction means that an emitter without DIRECTION still gets that
    // default normalised and its axes derived.
    Vector3 d = direction;
    NeedVector(e, "DIRECTION", &d, document);
    NeedPair(e, "SPEED_RANGE", &speedMean, &speedDeviation, document);
    NeedFloat(e, "RATE", &rate, document);
    NeedVector(e, "POSITION", &position, document);
    position.w = 1.0f;
    NeedFloat(e, "ANG_DEV", &angularDeviation, document);
    NeedFloat(e, "RADIUS", &radius, document);
    SetDirection(d);
    // The axis lengths become half extents and the axes themselves unit vectors, so RADIUS is
    // replaced for a rectangle. An AXIS1 of (4, 0, 0) gives radius 4, and SamplePosition then
    // covers -4 to +4 along it.
    if (kind == kRectangle) {
        Vector3 a1(1.0f, 0.0f, 0.0f), a2(0.0f, 0.0f, 1.0f);
        NeedVector(e, "AXIS1", &a1, document);
        NeedVector(e, "AXIS2", &a2, document);
        radius = a1.Length();
        length2 = a2.Length();
        axis1 = a1.Normalised();
        axis2 = a2.Normalised();
    }
}

// Used while loading and by ParticlePool::SetDirection at run time. The axes follow the new
// direction, except for a rectangle, whose plane stays as the document gave it.
void ParticleEmitter::SetDirection(const Vector3& d) {
    direction = Vector3(d.x, d.y, d.z, 0.0f).Normalised();
    if (kind != kRectangle) DeriveParticleAxes(direction, &axis1, &axis2);
}

// Draws one birth place from the emitter's shape. The random kinds use up numbers from the shared
// seed, so even EmitterBounds, which calls this for its box, moves that sequence on.
Vector3 ParticleEmitter::SamplePosition() const {
    switch (kind) {
    case kPoint:
        return position;
    case kSphere: {
        // The turn a covers the full circle and the tilt b runs from the direction to its
        // opposite, so the points lie on the sphere's surface, not inside it.
        const float a = 2.0f * kPi * Uniform();
        const float b = kPi * Uniform();
        return position + Cone(direction, axis1, axis2, b, a) * radius;
    }
    case kDisc: {
        // The disc lies in the plane of axis1 and axis2, perpendicular to the direction.
        float x = 0.0f, y = 0.0f;
        MathUtil::RandomInUnitDisc(&x, &y);
        return position + axis1 * (x * radius) + axis2 * (y * radius);
    }
    case kRectangle: {
        const float s = 2.0f * Uniform() - 1.0f;
        const float t = 2.0f * Uniform() - 1.0f;
        return position + axis1 * (s * radius) + axis2 * (t * length2);
    }
    default:
        // An emitter of unknown TYPE gives the origin and does not look at its position.
        return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    }
}

Vector3 ParticleEmitter::SampleVelocity() const {
    const float a = 2.0f * kPi * Uniform();
    const float e = MathUtil::FastGaussRand(0.0f, angularDeviation);
    // Clamped at 0, since a negative speed would send the particle out of the back of the cone.
    const float speed = std::max(0.0f, MathUtil::FastGaussRand(speedMean, e));
    return baseVelocity + Cone(direction, axis1, axis2, e, a) * speed;
}

// ---------------------------------------------------------------- spawn

void ParticleSpawn::Read(const XmlNode* e, const char* document) {
    const XmlNode* s = e->SelectSingleNode("STATE");
    state = NameIs(s, "Off") ? kOff : NameIs(s, "On") ? kOn : NameIs(s, "InheritVelocity") ? kInheritVelocity
          : NameIs(s, "ScatterOffVelocity") ? kScatterOffVelocity : NameIs(s, "ExplodeOffVelocity") ? kExplodeOffVelocity
          : kNone;
    // The target is looked up at once, and a system is registered only after its constructor
    // returns. The named system must therefore already be registered, which within one document
    // means standing earlier in it. Otherwise target is null and DeathSpawn does nothing.
    if (const XmlNode* system = e->SelectSingleNode("SYSTEM")) target = FindParticleSystem(system->NodeValue());
    NeedFloat(e, "PROB", &probability, document);
    if (const XmlNode* n = e->SelectSingleNode("NUM")) number = n->NodeIntValue();
    NeedVector(e, "DIRECTION", &direction, document);
    // Normalised before the axes are derived, because DeriveParticleAxes gives a unit second axis
    // only for a unit direction.
    direction = direction.Normalised();
    DeriveParticleAxes(direction, &axis1, &axis2);
    NeedFloat(e, "ANG_DEV", &angularDeviation, document);
    NeedPair(e, "SPEED_RANGE", &speedMean, &speedDeviation, document);
}

// ---------------------------------------------------------------- glow

ParticleGlow::ParticleGlow(const XmlNode* e, const char* document, int framesPerSecond) {
    shader = ReadShader(e->SelectSingleNode("SHADER_REF"), "", document, nullptr);
    NeedFloat(e, "SCALE", &scale, document);
    if (const XmlNode* n = e->SelectSingleNode("SCALECOL")) {
        if (CountXmlFloats(n) < 4 || !ReadXmlVector4(n, &colourScale))
            FatalErrorf("%s: SCALECOL \"%s\" is not four numbers", document, n->NodeValue());
    }
    if (const XmlNode* n = e->SelectSingleNode("SAMPLE")) samples = n->NodeIntValue();
    // The ring covers a tenth of a second: 6 entries at 60 frames per second, 5 at 50. At least
    // one entry is kept, since Flicker takes a remainder by the size.
    history.assign(std::max<size_t>(1, size_t(float(framesPerSecond) * 0.1f)), 0.0f);
}

// A delayed feedback loop: the newest value is pulled by the oldest one in the ring and pushed by
// a random target, so the brightness swings instead of jumping. With t = 0 the new value equals
// the old one, so a paused game holds the glow still.
void ParticleGlow::Flicker(float t) {
    timer -= t;
    // A new target falls due every 0.02 s. A step longer than that draws several and keeps the
    // last; adding 0.02 instead of resetting carries the remainder over.
    while (timer < 0.0f) {
        timer += 0.02f;
        target = Uniform() - 0.5f;
    }
    // c is the newest entry. Moving the cursor on lands on the oldest, which is read as the
    // delayed value and then overwritten. Starting from zeros with target 0.4 and t = 1/60, the
    // first value is about 5 x 0.4 / 60 = 0.033.
    const float c = history[cursor];
    cursor = (cursor + 1) % uint32_t(history.size());
    const float next = c - 10.0f * history[cursor] * t + 4.9999995f * target * t;
    // The clamp bounds the loop, which could otherwise grow without limit at long steps.
    history[cursor] = std::clamp(next, -0.5f, 0.5f);
}

// ---------------------------------------------------------------- pool

ParticlePool::ParticlePool() : stepTime(SecondsPerFrame()) {}

ParticlePool::~ParticlePool() {
    if (positions != nullptr) Free(positions);
    if (velocities != nullptr) Free(velocities);
    if (alive != nullptr) Free(alive);
}

// Runs once, after capacity is known: it overwrites the array pointers without freeing earlier
// ones. Position and velocity arrays are aligned because Draw hands their addresses to the DMA
// controller, which reads whole quadwords.
void ParticlePool::AllocatePool() {
    positions = static_cast<Vector3*>(MallocAligned(64, capacity * sizeof(Vector3)));
    velocities = static_cast<Vector3*>(MallocAligned(64, capacity * sizeof(Vector3)));
    alive = static_cast<uint8_t*>(MallocAligned(16, capacity));
    for (uint32_t i = 0; i < capacity; ++i) {
        positions[i] = Vector3(0.0f, 0.0f, 0.0f, kFree);
        velocities[i] = Vector3();
    }
    std::memset(alive, 0, capacity);
    freeList.clear();
    freeList.reserve(capacity);
    // Filled from the top down, so that the first Allocate, which takes from the back, returns
    // entry 0. Indices fit 16 bits because the constructor limits NUMBER to 65536.
    for (uint32_t i = capacity; i-- > 0;) freeList.push_back(uint16_t(i));
    stepBatches = (capacity + kStepBatch - 1) / kStepBatch;
    // The random register is shared, so creating a pool restarts the sequence for the other pools
    // too.
    particle_random::Seed(Bits(kPi));
}

void ParticlePool::SetBox(const Vector3& lo, const Vector3& hi) {
    // Index 0 stands for the high side and 1 for the low side: corner 0 is (hi, hi, hi) and corner
    // 6 is (lo, lo, lo).
    const float xs[2] = {hi.x, lo.x}, ys[2] = {hi.y, lo.y}, zs[2] = {hi.z, lo.z};
    // Corners as Volume::Create orders them.
    const int order[8][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    for (int i = 0; i < 8; ++i) box.Corner(i) = Vector3(xs[order[i][0]], ys[order[i][1]], zs[order[i][2]], 1.0f);
}

void ParticlePool::EmitterBounds() {
    if (emitters.empty()) {
        emitterMin = emitterMax = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        // The bounds are built from one sampled point per emitter and then widened by 1 on each
        // side. A single Point emitter at (10, 0, 0) gives 9 to 11 in x and -1 to 1 in y and z.
        emitterMin = emitterMax = emitters[0].SamplePosition();
        for (size_t i = 1; i < emitters.size(); ++i) {
            const Vector3 p = emitters[i].SamplePosition();
            emitterMin = Vector3(std::min(emitterMin.x, p.x), std::min(emitterMin.y, p.y), std::min(emitterMin.z, p.z));
            emitterMax = Vector3(std::max(emitterMax.x, p.x), std::max(emitterMax.y, p.y), std::max(emitterMax.z, p.z));
        }
    }
    emitterMin = emitterMin - Vector3(1.0f, 1.0f, 1.0f);
    emitterMax = emitterMax + Vector3(1.0f, 1.0f, 1.0f);
    SetBox(emitterMin, emitterMax);
}

// Moves the emitters to one common point; particles already in flight stay where they are. The
// cull box keeps its old corners until Step next calls SetBox.
void ParticlePool::SetPosition(const Vector3& p) {
    for (ParticleEmitter& e : emitters) e.position = Vector3(p.x, p.y, p.z, 1.0f);
    emitterMin = Vector3(p.x, p.y, p.z, 1.0f);
    emitterMax = emitterMin;
}

void ParticlePool::SetDirection(const Vector3& d) {
    for (ParticleEmitter& e : emitters) e.SetDirection(d);
}

void ParticlePool::SetBaseVelocity(const Vector3& v) {
    // Taken up by SampleVelocity, so it affects particles born from now on and not those already
    // moving.
    for (ParticleEmitter& e : emitters) e.baseVelocity = Vector3(v.x, v.y, v.z, 0.0f);
}

Vector3 ParticlePool::AverageDirection() const {
    Vector3 sum;
    for (const ParticleEmitter& e : emitters) sum += e.direction;
    // The mean is not normalised again: emitters that point apart give a shorter vector, and
    // opposite ones cancel out.
    return emitters.empty() ? sum : sum * (1.0f / float(emitters.size()));
}

float ParticlePool::AverageRate() const {
    float sum = 0.0f;
    for (const ParticleEmitter& e : emitters) sum += e.rate;
    return emitters.empty() ? 0.0f : sum / float(emitters.size());
}

void ParticlePool::SetCollisionPlane(const Vector3& p) {
    // xyz is the plane's normal and w its offset. Step kills live particles on the negative side,
    // so a plane of (0, 1, 0, 0) kills those that fall below y = 0. Without a call to this there
    // is no plane test.
    plane = p;
    hasPlane = true;
}

// Empties the pool at once: any entry with a nonzero alive flag goes back to the free list. Unlike
// Kill it does not count deaths, and no DeathSpawn follows.
void ParticlePool::FreeMarkedParticles() {
    for (uint32_t i = 0; i < capacity; ++i)
        if (alive[i] != 0) {
            alive[i] = 0;
            positions[i].w = kFree;
            freeList.push_back(uint16_t(i));
        }
}

int ParticlePool::Cull() {
    // With culling off the result is the fixed value 2, the same that the ParticleSystem
    // constructor stores for NEVERCULL.
    visibility = culling ? box.CullTest() : 2;
    return visibility;
}

// Thins the pool out at about the rate the emitters would fill it. Rates adding up to 90 at a step
// of 1/60 s give 1.5, rounded up to 2 particles, taken from the lowest live indices. These are not
// counted as deaths and spawn nothing.
void ParticlePool::FadeStep() {
    float total = 0.0f;
    for (const ParticleEmitter& e : emitters) total += std::trunc(e.rate);
    uint32_t retire = uint32_t(std::ceil(total * stepTime));
    for (uint32_t i = 0; i < capacity && retire > 0; ++i)
        if (alive[i] != 0) {
            alive[i] = 0;
            positions[i].w = kFree;
            freeList.push_back(uint16_t(i));
            --retire;
        }
}

// Returns -1 when the pool is full. The entry is off the free list but not yet live: the caller
// must write position, velocity and the alive flag, as Emit and DeathSpawn do. The wider return
// type leaves room for both index 65535 and -1.
int32_t ParticlePool::Allocate() {
    if (freeList.empty()) return -1;
    const uint16_t i = freeList.back();
    freeList.pop_back();
    return i;
}

void ParticlePool::Emit() {
    float total = 0.0f;
    for (const ParticleEmitter& e : emitters) total += std::trunc(e.rate);
    const float want = total * stepTime;
    const float freeCount = float(freeList.size());
    // When the emitters want more than is free, they all shrink by the same factor, so no early
    // emitter starves a later one by its full rate. Wanting 40 with 10 free gives k = 0.25. The
    // division is reached only when want is above freeCount, hence above 0.
    const float k = want > freeCount ? freeCount / want : 1.0f;
    const float fps = float(FramesPerSecond());
    for (const ParticleEmitter& e : emitters) {
        // Rounded up, so that a slow emitter still emits every step; a count
        // that is whole but for the float's last bits stays whole.
        const int n = std::max(0, int(std::ceil(e.rate * k * stepTime - 1e-5f)));
        for (int j = 0; j < n; ++j) {
            const int32_t i = Allocate();
            // The rounding up can ask for more than the scaled share, so the free list may still
            // run out here.
            if (i < 0) return;
            Vector3 p = e.SamplePosition();
            // Age 0 marks a new particle; SamplePosition leaves 1 or an unspecified value in w.
            p.w = 0.0f;
            Vector3 v = e.SampleVelocity();
            float life = MathUtil::FastGaussRand(lifeMean, lifeDeviation) * fps;
            // A life drawn at or below 0 would never end (or divide by 0).
            if (life <= 0.0f) life = lifeMean * fps;
            // The share of its life that a particle ages per frame. A life of 2 s at 60 frames per
            // second is 120 frames, so w is 1/120.
            v.w = 1.0f / life;
            positions[i] = p;
            velocities[i] = v;
            alive[i] = 1;
        }
    }
}

// The entry must be live when this is called: a second call would put its index on the free list
// twice and hand one entry to two particles.
void ParticlePool::Kill(uint32_t i) {
    alive[i] = 0;
    positions[i].w = kFree;
    freeList.push_back(uint16_t(i));
    ++deaths;
}

// Makes the children of a particle that has just died at p with velocity v. One draw against the
// probability decides for the whole group. The children go into the target's arrays and take their
// life and step time from there, not from this pool.
void ParticlePool::DeathSpawn(const Vector3& p, const Vector3& v) {
    const ParticleSpawn& s = spawn;
    if (s.state == ParticleSpawn::kOff || s.state == ParticleSpawn::kNone || s.target == nullptr) return;
    if (Uniform() >= s.probability) return;
    ParticlePool& t = *s.target;
    for (int32_t n = 0; n < s.number; ++n) {
        const int32_t i = t.Allocate();
        // A full target drops the rest of the group.
        if (i < 0) return;
        Vector3 velocity;
        switch (s.state) {
        case ParticleSpawn::kOn: {
            const float e = MathUtil::FastGaussRand(0.0f, s.angularDeviation);
            const float a = 2.0f * kPi * Uniform();
            const float speed = std::max(0.0f, MathUtil::FastGaussRand(s.speedMean, e));
            velocity = Cone(s.direction, s.axis1, s.axis2, e, a) * speed;
            break;
        }
        case ParticleSpawn::kInheritVelocity:
            // This copies the parent's ageing rate in w as well; the assignment after the switch
            // replaces it.
            velocity = v;
            break;
        case ParticleSpawn::kScatterOffVelocity: {
            const float length = v.Length();
            velocity = v;
            // A particle at rest has no direction to scatter about.
            if (length > 0.0f) {
                // q is perpendicular to v and not normalised, and r is built with the same length
                // as q. The sideways push therefore grows with the parent's speed. For v = (0, 10,
                // 0), q is (0, 0, 10) and r is also 10 long.
                const Vector3 q = v.x * v.x > v.y * v.y ? Vector3(-v.z, 0.0f, v.x) : Vector3(0.0f, -v.z, v.y);
                const Vector3 r = q.Cross(v) * (1.0f / length);
                const float e = MathUtil::FastGaussRand(0.0f, s.angularDeviation);
                const float a = 2.0f * kPi * Uniform();
                velocity = v + q * (std::sin(e) * std::sin(a)) + r * (std::sin(e) * std::cos(a));
            }
            break;
        }
        default: {
            // ExplodeOffVelocity: the child keeps the parent's velocity and adds a push whose
            // direction may point anywhere on the sphere.
            const float a = 2.0f * kPi * Uniform();
            const float b = kPi * Uniform();
            velocity = v + Cone(s.direction, s.axis1, s.axis2, b, a) * MathUtil::FastGaussRand(s.speedMean, s.speedDeviation);
            break;
        }
        }
        float life = MathUtil::FastGaussRand(t.lifeMean, t.lifeDeviation);
        if (life <= 0.0f) life = t.lifeMean;
        // The share of life used up per step of the target: 2 s at a step of 1/60 s gives 1/120.
        velocity.w = t.stepTime / life;
        t.positions[i] = Vector3(p.x, p.y, p.z, 0.0f);
        t.velocities[i] = velocity;
        t.alive[i] = 1;
    }
}

// Advances the pool by stepTime: emit, integrate, then kill and collect bounds. Emission comes
// first, so a newborn particle already moves and ages in the step that creates it.
void ParticlePool::Step() {
    // An idle, empty pool does no work, but its box goes back to the emitters so that later cull
    // tests do not use the place of its last particles.
    if (emitting == 0 && LiveCount() == 0) {
        SetBox(emitterMin, emitterMax);
        return;
    }
    if (emitting != 0 && !freeList.empty()) Emit();
    const float t = stepTime;
    // A mean mass of 0 switches the global force off instead of dividing by it; gravity acts
    // regardless of mass.
    const float inverseMass = massMean != 0.0f ? 1.0f / massMean : 0.0f;
    const Vector3 dv = globalForce * (inverseMass * t) + gravity * t;
    // Next gives 0 to 1, so subtracting one half and multiplying by push changes x and z by up to
    // randomForce either way per step. y is left alone.
    const float push = 2.0f * randomForce;
    const bool random = randomForce > 0.0f;
    // Starting far inside out makes the first live particle replace both ends. If none is found,
    // any stays false and these values are not used.
    Vector3 lo = emitterMin + Vector3(1e7f, 1e7f, 1e7f), hi = emitterMax - Vector3(1e7f, 1e7f, 1e7f);
    bool any = false;
    for (uint32_t first = 0; first < capacity; first += kStepBatch) {
        const uint32_t end = std::min(capacity, first + kStepBatch);
        // The vector unit's part: every entry of the batch, free ones too.
        for (uint32_t i = first; i < end; ++i) {
            Vector3& p = positions[i];
            Vector3& v = velocities[i];
            // The age is worked out before the position changes and written back at the end, since
            // the vector arithmetic on p does not preserve w as an age. With t = 1/60 the factor t
            // x 60 is 1, so w grows by v.w.
            const float age = p.w + v.w * t * 60.0f;
            // The position moves with the old velocity and the change dv applies from the next
            // step on; swapping the two lines would alter the paths.
            p = p + v * t;
            v = v + dv;
            if (random) {
                // Free entries draw numbers too, so the sequence advances by two per entry
                // whatever the number of live particles.
                v.x += (particle_random::Next() - 0.5f) * push;
                v.z += (particle_random::Next() - 0.5f) * push;
            }
            p.w = age;
        }
        // The main processor's part.
        for (uint32_t i = first; i < end; ++i) {
            Vector3& p = positions[i];
            // Marks the particle as free so that the age test on the next line catches it. That
            // relies on kFree being 1 or more.
            if (hasPlane && alive[i] != 0 && plane.Dot(p) + plane.w < 0.0f) p.w = kFree;
            // Free entries keep ageing in the loop above, so the alive flag is what stops an entry
            // from being killed twice.
            if (p.w >= 1.0f && alive[i] != 0) {
                // Copied first, because Kill releases the entry and a spawn may then reuse it.
                const Vector3 at = p, v = velocities[i];
                Kill(i);
                DeathSpawn(at, v);
                continue;
            }
            if (culling && alive[i] != 0) {
                any = true;
                lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
        }
    }
    // The last particle may have died in this very step; the box then returns to the emitters as
    // in the early exit.
    if (LiveCount() == 0) SetBox(emitterMin, emitterMax);
    else if (culling && any) {
        boundsMin = lo;
        boundsMax = hi;
        SetBox(lo, hi);
    }
}

// ---------------------------------------------------------------- system

ParticleSystem::ParticleSystem(const XmlNode* e, const char* folder, const char* document)
    : m_instanceId(NextRendererInstanceId()) {
    if (const XmlNode* n = e->SelectSingleNode("PLABEL")) {
        std::strncpy(name, n->NodeValue(), sizeof name - 1);
        // strncpy writes no terminator when the label fills the array. A longer label is cut, and
        // FindParticleSystem compares against the cut form.
        name[sizeof name - 1] = '\0';
    }
    const XmlNode* start = e->SelectSingleNode("START_COL");
    const XmlNode* end = e->SelectSingleNode("END_COL");
    const XmlNode* radii = e->SelectSingleNode("RADIUS");
    if (start == nullptr || end == nullptr || radii == nullptr)
        FatalErrorf("%s: particle system %s needs START_COL, END_COL and RADIUS", document, name);
    Vector3 s, f;
    if (!ReadXmlColour(start, &s) || !ReadXmlColour(end, &f))
        FatalErrorf("%s: particle system %s: a colour is not three or four numbers", document, name);
    // Three numbers: alpha 128.
    if (CountXmlFloats(start) == 3) s.w = 128.0f;
    if (CountXmlFloats(end) == 3) f.w = 128.0f;
    SetColours(s, f);
    if (!ReadPair(radii, &radius[0], &radius[1]))
        FatalErrorf("%s: particle system %s: RADIUS \"%s\" is not two numbers", document, name, radii->NodeValue());
    if (const XmlNode* g = e->SelectSingleNode("GRAVITY")) {
        float value = 0.0f;
        if (std::sscanf(g->NodeValue(), " %f", &value) != 1)
            FatalErrorf("%s: particle system %s: GRAVITY is not a number", document, name);
        // A positive GRAVITY pulls down, in units a hundred times smaller than the document's: 9.8
        // becomes -980 in y.
        gravity = Vector3(0.0f, -100.0f * value, 0.0f);
    }
    if (const XmlNode* n = e->SelectSingleNode("NUMBER")) {
        const int wanted = n->NodeIntValue();
        if (wanted < 1 || wanted > 65536)
            FatalErrorf("%s: particle system %s: NUMBER %d is out of range", document, name, wanted);
        // Rounded up to a multiple of 16: 100 becomes 112. The flicker counters travel as 16
        // one-byte values per quadword, so the last draw batch too is made of whole quadwords.
        capacity = (uint32_t(wanted) + 15u) & ~15u;
    }
    NeedPair(e, "MASS_RANGE", &massMean, &massDeviation, document);
    NeedPair(e, "LIFE_RANGE", &lifeMean, &lifeDeviation, document);
    for (const XmlNode* c = e->FirstChild(); c != nullptr; c = c->NextSibling())
        if (std::strcmp(c->NodeName(), "EMITTER") == 0) {
            emitters.emplace_back();
            emitters.back().Read(c, document);
        }
    if (const XmlNode* n = e->SelectSingleNode("SPAWN")) spawn.Read(n, document);
    if (const XmlNode* n = e->SelectSingleNode("COLLISIONPLANE")) {
        Vector3 p;
        if (CountXmlFloats(n) < 4 || !ReadXmlVector4(n, &p))
            FatalErrorf("%s: particle system %s: COLLISIONPLANE is not four numbers", document, name);
        SetCollisionPlane(p);
    }
    if (const XmlNode* n = e->SelectSingleNode("FLICK")) {
        const int frames = n->NodeIntValue();
        // DrawBatch reads at most 16 rows, and counters of up to twice this number must fit a
        // byte.
        if (frames < 1 || frames > 16) FatalErrorf("%s: particle system %s: FLICK %d is not 1 to 16", document, name, frames);
        flickerFrames = uint32_t(frames);
        flicker = true;
    }
    NeedFloat(e, "RANDOM_FORCE", &randomForce, document);
    // The presence of NEVERCULL decides; its text is not read.
    culling = e->SelectSingleNode("NEVERCULL") == nullptr;
    visibility = culling ? 0 : 2;
    if (const XmlNode* n = e->SelectSingleNode("GLOW")) glow = std::make_unique<ParticleGlow>(n, document, FramesPerSecond());
    shader = ReadShader(e->SelectSingleNode("SHADER_REF"), folder, document, &shaderName);
    const XmlNode* type = e->SelectSingleNode("TYPE");
    drawKind = NameIs(type, "Line") ? kLine : NameIs(type, "Tile") ? kTile : NameIs(type, "BackgroundTile") ? kBackgroundTile
             : kSprite;

    // Needs the capacity and the emitters read above: AllocatePool sizes the arrays and
    // EmitterBounds samples the emitters.
    AllocatePool();
    EmitterBounds();
    flickerCounters = static_cast<uint8_t*>(MallocAligned(16, capacity));
    std::memset(flickerCounters, 0, capacity);
    if (flicker)
        for (uint32_t i = 0; i < capacity; ++i) flickerCounters[i] = uint8_t(2 * MathUtil::IntFastRand(flickerFrames));
    // One pair of rows per frame, the left and right texture edge of a strip of frames. With 4
    // frames, frame 0 spans 0 to 0.25 and frame 3 spans 0.75 to 1.
    for (uint32_t i = 0; i < flickerFrames; ++i) {
        flickerRows[0].emplace_back(float(i) / float(flickerFrames), 0.0f, 1.0f, 0.0f);
        flickerRows[1].emplace_back(float(i + 1) / float(flickerFrames), 1.0f, 1.0f, 0.0f);
    }
}

ParticleSystem::~ParticleSystem() {
    if (flickerCounters != nullptr) Free(flickerCounters);
}

void ParticleSystem::SetPosition(const Vector3& p) {
    ParticlePool::SetPosition(p);
    if (glow) {
        glow->position = Vector3(p.x, p.y, p.z, 1.0f);
        // Bit 0 records that the glow has been given a position, and bit 1, set in SetDirection, a
        // direction.
        glow->flags |= 1;
    }
}

void ParticleSystem::SetDirection(const Vector3& d) {
    ParticlePool::SetDirection(d);
    if (glow) {
        glow->direction = d;
        glow->flags |= 2;
    }
}

// Draw uploads the start and the difference, and DrawBatch computes start + difference x age. A
// change therefore shows at once on particles already alive.
void ParticleSystem::SetColours(const Vector3& start, const Vector3& end) {
    startColour = start;
    endColour = end;
    colourDifference = Vector3(end.x - start.x, end.y - start.y, end.z - start.z, end.w - start.w);
}

void ParticleSystem::AdvanceFlicker() {
    float& timer = M().flickerTimer;
    timer -= stepTime;
    if (timer > 0.0f) return;
    // Adding the period instead of resetting keeps the time by which the step overshot.
    timer += 0.1f;
    // Modulo 2n, which the mask gives only when n is a power of two.
    const uint32_t wrap = 2 * flickerFrames;
    // Steps of 2 move on by one whole frame. With 3 frames the values run 0, 2, 4, 0; a mask of 5
    // would turn 2 into 0 and lose the other frames.
    for (uint32_t i = 0; i < capacity; ++i) flickerCounters[i] = uint8_t((flickerCounters[i] + 2u) % wrap);
}

// The flicker runs before stepTime is renewed and so uses the length of the previous step. Step
// and the glow use the new one.
void ParticleSystem::Update() {
    if (flicker) AdvanceFlicker();
    // The absolute value lets a replay running backwards still move the particles forwards; a
    // scale of 0 makes the step time 0.
    const float scale = M().timeScale != nullptr ? std::fabs(M().timeScale()) : 1.0f;
    stepTime = SecondsPerFrame() * scale;
    Step();
    if (glow) glow->Flicker(stepTime);
}

int16_t ParticleSystem::GetShaderId() const { return shader != nullptr ? shader->sortId : 0; }
// A system without a shader counts for the first pass and not the second; a shader with both low
// bits set takes part in both.
bool ParticleSystem::IsFirstPass() const { return shader == nullptr || (shader->translucency & 1) != 0; }
bool ParticleSystem::IsSecondPass() const { return shader != nullptr && (shader->translucency & 2) != 0; }

void ParticleSystem::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    // A glow is drawn while the system emits, even before or between particles, so an empty pool
    // alone is not reason enough to leave.
    if (LiveCount() == 0 && !(glow && emitting)) return;
    // The order is a priority: a line stays a streak even with FLICK, and a flickering background
    // tile uses the flicker program. Tile has no program of its own and draws as a sprite.
    const uint32_t entry = drawKind == kLine ? particle_vu::kStreak
                         : flicker ? particle_vu::kFlicker
                         : drawKind == kBackgroundTile ? particle_vu::kBackground : particle_vu::kSprite;
    const Matrix44& toWorld = camera.CameraToWorld();
    const Vector3 right(toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]);
    const Vector3 up(toWorld.m[1][0], toWorld.m[1][1], toWorld.m[1][2]);
    // Background tiles keep their world size on the camera's unit axes.
    const float screenFactor = right.Cross(up).Length();

    auto constants = [&](const Vector3& start, const Vector3& diff, float r0, float r1, float extra, uint32_t rows,
                         const ShaderPass* pass, bool own) {
        // The system's own texture counts only for its own particles; the glow passes own = false
        // and goes by its pass alone.
        const uint32_t textured = (own && texture != nullptr) || (pass != nullptr && pass->texture != nullptr) ? 1u : 0u;
        // The count must equal the quads appended below: 8 for the two matrices, 4 vectors and 2
        // of scalars make 14, plus two per flicker row. DrawBatch reads them back at the same
        // offsets, so both sides have to change together.
        list.AppendQuad(kDmaTagCnt | (14 + 2 * rows), 0, kVifStcycl11,
                        kVifUnpackV4_32 | ((14 + 2 * rows) << 16) | particle_vu::kConstants);
        AppendMatrix(list, camera.matrices[CameraGraphics::kWorldToScreen]);
        AppendMatrix(list, camera.matrices[CameraGraphics::kClipTest]);
        AppendVector(list, right);
        AppendVector(list, up);
        AppendVector(list, start);
        AppendVector(list, diff);
        list.AppendQuad(Bits(r0), Bits(r1), Bits(127.0f), 0);
        list.AppendQuad(Bits(extra), rows, textured, 0);
        for (uint32_t i = 0; i < rows; ++i) AppendVector(list, flickerRows[0][i]);
        for (uint32_t i = 0; i < rows; ++i) AppendVector(list, flickerRows[1][i]);
    };
    auto call = [&](uint32_t program, const ShaderPass* pass) {
        // A missing program is uploaded through this same list, so this has to come before the
        // MSCAL that starts it. The address is asked for after queueing.
        if (!gVu1MicroCode->IsEntryResident(program)) gVu1MicroCode->QueueEntry(program, list);
        const uint32_t address = gVu1MicroCode->EntryAddress(program);
        (void)pass;
        return address;
    };

    // The glow first, a single sprite at the glow's place.
    if (glow && emitting) {
        if (const ShaderPass* pass = FirstPassOf(glow->shader)) {
            AddShaderTestState(*pass, list);
            if (pass->texture != nullptr) pass->texture->Draw(list, 0);
            Vector3 colour = startColour;
            colour.w *= 0.5f + glow->Current();
            constants(Vector3(colour.x * glow->colourScale.x, colour.y * glow->colourScale.y,
                              colour.z * glow->colourScale.z, colour.w * glow->colourScale.w),
                      Vector3(), 100.0f * glow->scale, 0.0f, 0.0f, 1, pass, false);
            const uint32_t address = call(particle_vu::kSprite, pass);
            list.AppendQuad(kDmaTagCnt | 2, 0, kVifStcycl11, kVifUnpackV4_32 | (2u << 16) | particle_vu::kBatch);
            list.AppendQuad(1, 0, 0, 0);
            // The 0 in w is an age, which makes DrawBatch accept the glow like a newborn particle.
            AppendVector(list, Vector3(glow->position.x, glow->position.y, glow->position.z, 0.0f));
            // A tag with no quads of its own: it carries the MSCAL that runs the program on the
            // data just unpacked.
            list.AppendQuad(kDmaTagCnt, 0, kVifNop, kVifMscal | address);
            AddShaderFogState(*pass, list);
        }
    }
    if (LiveCount() == 0) return;
    const ShaderPass* pass = FirstPassOf(shader);
    if (pass == nullptr) return;
    AddShaderTestState(*pass, list);
    // A texture set on the system takes precedence over the one in the shader's pass.
    if (Texture* t = texture != nullptr ? texture : pass->texture) t->Draw(list, 0);
    const float extra = drawKind == kLine ? 0.0167f : drawKind == kBackgroundTile ? screenFactor : 0.0f;
    // Radius[1] is the growth over a lifetime, not the final size. With RADIUS 2, 3 a particle is
    // 2 at birth, 3.5 halfway and close to 5 at the end.
    constants(startColour, colourDifference, radius[0], radius[1], extra, drawKind == kLine ? 0u : flickerFrames, pass,
              true);
    const uint32_t address = call(entry, pass);
    // Batches of 32: a header, the positions, then the velocities (streaks)
    // or the flicker counters, and the program's run.
    for (uint32_t first = 0; first < capacity; first += kDrawBatch) {
        const uint32_t n = std::min(kDrawBatch, capacity - first);
        list.AppendQuad(kDmaTagCnt | 1, 0, kVifStcycl11, kVifUnpackV4_32 | (1u << 16) | particle_vu::kBatch);
        list.AppendQuad(n, first, 0, 0);
        // A ref tag makes the DMA controller fetch the positions from the pool's own memory, so
        // the arrays must stay allocated until the list has been consumed.
        list.AppendQuad(kDmaTagRef | n, DmaAddress(positions + first), kVifNop,
                        kVifUnpackV4_32 | (n << 16) | (particle_vu::kBatch + 1));
        // The layout after the header is fixed at full batch size: positions at +1, velocities at
        // +33, counters at +65. A short last batch leaves a gap instead of shifting the rest. 32
        // counters fill 2 quads.
        if (drawKind == kLine)
            list.AppendQuad(kDmaTagRef | n, DmaAddress(velocities + first), kVifNop,
                            kVifUnpackV4_32 | (n << 16) | (particle_vu::kBatch + 1 + kDrawBatch));
        else if (flicker)
            list.AppendQuad(kDmaTagRef | (n / 16), DmaAddress(flickerCounters + first), kVifNop,
                            kVifUnpackV4_32 | ((n / 16) << 16) | (particle_vu::kBatch + 1 + 2 * kDrawBatch));
        list.AppendQuad(kDmaTagCnt, 0, kVifNop, kVifMscal | address);
    }
    AddShaderFogState(*pass, list);
    // The shader's stage may name a pass whose registers are to be put back once the particles are
    // drawn.
    const ShaderStage* stage = shader->CurrentStage();
    if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
}

// ---------------------------------------------------------------- programs

namespace {

using namespace vu_host;

void PutColour(uint8_t* q, const Vector3& c) {
    const float v[4] = {c.x, c.y, c.z, c.w};
    // Clamped before the conversion to unsigned, then rounded to nearest: 127.5 becomes 128, and
    // 255 stays 255.
    for (int k = 0; k < 4; ++k) WriteU32LE(q + 4 * k, uint32_t(std::clamp(v[k], 0.0f, 255.0f) + 0.5f));
}

enum class Program { kSprite, kStreak, kFlicker, kBackground };

// Every particle of age below 1 in the batch: a camera-facing square of
// radius r0 + r1 x age (times the screen factor for background tiles),
// coloured start + difference x age, each channel at least 0; a square with
// a corner outside the clip volume is left out. Streaks are lines from the
// particle back along its velocity over 0.0167 s.
template <Program kProgram>
void DrawBatch(platform::VuContext& ctx) {
    // Host version of the four vector-unit programs. It reads the constants and the batch from the
    // unit's memory at the offsets Draw used, builds one GIF packet at kOutput and kicks it. The
    // template argument picks the variant at compile time.
    platform::VuUnit& u = ctx.unit;
    using namespace particle_vu;
    Transform screen, clip;
    screen.Load(u, kConstants);
    clip.Load(u, kConstants + 4);
    const Vector3 right = Quad(u, kConstants + 8), up = Quad(u, kConstants + 9);
    const Vector3 start = Quad(u, kConstants + 10), diff = Quad(u, kConstants + 11);
    const float r0 = Fv(u, kConstants + 12, 0), r1 = Fv(u, kConstants + 12, 1);
    const float extra = Fv(u, kConstants + 13, 0);
    // Rows and the particle count come from memory, so both are limited to what the layout has
    // room for.
    const uint32_t rows = std::min<uint32_t>(ReadU32LE(u.DataQuad(kConstants + 13) + 4), 16);
    const bool sampled = ReadU32LE(u.DataQuad(kConstants + 13) + 8) != 0;
    const uint32_t n = std::min<uint32_t>(ReadU32LE(u.DataQuad(kBatch)), ParticleSystem::kDrawBatch);
    const bool textured = kProgram != Program::kStreak;
    // A sprite takes five quads: texture coordinate, colour, corner, texture coordinate, corner. A
    // line takes three: colour and two ends.
    const uint32_t perItem = textured ? 5 : 3;
    // Output starts one quad late, leaving room for the tag, which can be written only when the
    // count is known.
    uint32_t out = kOutput + 1, count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Vector3 p = Quad(u, kBatch + 1 + i);
        const float age = p.w;
        // Written as a negated comparison so that an age that is not a number is skipped as well
        // as one of 1 or more.
        if (!(age < 1.0f) || age < 0.0f) continue;
        Vector3 colour = start + diff * age;
        colour.w = start.w + diff.w * age;
        colour = Vector3(std::max(colour.x, 0.0f), std::max(colour.y, 0.0f), std::max(colour.z, 0.0f),
                         std::max(colour.w, 0.0f));
        if (kProgram == Program::kStreak) {
            const Vector3 v = Quad(u, kBatch + 1 + ParticleSystem::kDrawBatch + i);
            // The tail is where the particle would have been extra seconds ago at its present
            // velocity, so faster particles leave longer lines.
            const Vector3 tail = p - v * extra;
            float c0[4], c1[4], s0[4], s1[4];
            clip.Apply(p, c0);
            clip.Apply(tail, c1);
            // The whole line is dropped when either end is outside; nothing is cut at the edge.
            if (!Inside(c0) || !Inside(c1)) continue;
            screen.Apply(p, s0);
            screen.Apply(tail, s1);
            PutColour(u.DataQuad(out), colour);
            PutXyz(u.DataQuad(out + 1), s0);
            PutXyz(u.DataQuad(out + 2), s1);
        } else {
            float r = r0 + r1 * age;
            if (kProgram == Program::kBackground) r *= extra;
            // A sprite primitive needs two opposite corners, here upper left and lower right on
            // the camera's axes.
            const Vector3 a = p - right * r + up * r, b = p + right * r - up * r;
            float ca[4], cb[4], sa[4], sb[4];
            clip.Apply(a, ca);
            clip.Apply(b, cb);
            if (!Inside(ca) || !Inside(cb)) continue;
            screen.Apply(a, sa);
            screen.Apply(b, sb);
            float s0 = 0.0f, s1 = 1.0f;
            if (kProgram == Program::kFlicker && rows > 0) {
                // Counters are packed 16 to a quad, so particle 20 is byte 4 of the second one.
                // Halving gives the frame, held to the last row, and the right edges follow after
                // all the left ones.
                const uint8_t counter = u.DataQuad(kBatch + 1 + 2 * ParticleSystem::kDrawBatch + i / 16)[i % 16];
                const uint32_t frame = std::min<uint32_t>(counter / 2u, rows - 1);
                s0 = Fv(u, kConstants + 14 + frame, 0);
                s1 = Fv(u, kConstants + 14 + rows + frame, 0);
            }
            PutSt(u.DataQuad(out), s0, 0.0f);
            PutColour(u.DataQuad(out + 1), colour);
            PutXyz(u.DataQuad(out + 2), sa);
            PutSt(u.DataQuad(out + 3), s1, 1.0f);
            PutXyz(u.DataQuad(out + 4), sb);
        }
        out += perItem;
        ++count;
    }
    // With nothing visible there is no packet to send, so no kick.
    if (count == 0) return;
    const uint64_t prim = textured ? (kPrimSprite | (sampled ? kPrimTme : 0u) | kPrimAbe) : (kPrimLine | kPrimAbe);
    // Register descriptors, one per nibble from the lowest up. They must match the order and
    // number of the quads written per particle above, and perItem must equal their count.
    const uint64_t regs = textured ? 0x42412ull : 0x441ull;
    // The count goes in the low bits of the tag, the primitive at bit 47 and the registers per
    // item at bit 60.
    WriteU64LE(u.DataQuad(kOutput), uint64_t(count) | kGifEop | kGifPre | prim << 47 | uint64_t(perItem) << 60);
    WriteU64LE(u.DataQuad(kOutput) + 8, regs);
    ctx.Kick(kOutput);
}

}  // namespace

void RegisterParticlePrograms() {
    // The program library must exist before this is called, and this must run before Draw asks for
    // the entries.
    if (gVu1MicroCode == nullptr) FatalErrorScreen("Particle programs: the vector-unit-1 library does not exist yet");
    gVu1MicroCode->RegisterRoutine(particle_vu::kSprite, DrawBatch<Program::kSprite>);
    gVu1MicroCode->RegisterRoutine(particle_vu::kStreak, DrawBatch<Program::kStreak>);
    gVu1MicroCode->RegisterRoutine(particle_vu::kFlicker, DrawBatch<Program::kFlicker>);
    gVu1MicroCode->RegisterRoutine(particle_vu::kBackground, DrawBatch<Program::kBackground>);
}

// ---------------------------------------------------------------- module

void SetParticleTimeScale(ParticleTimeScale scale) { M().timeScale = scale; }
// Hands out the module's own timer by reference, so a write here changes when AdvanceFlicker next
// moves the counters.
float& ParticleFlickerTimer() { return M().flickerTimer; }

// Opens the document and builds its systems and templates in document order. The document stays
// open because templates point into it. Release the earlier load first, as the document pointer is
// overwritten here.
void LoadParticleResources(const char* fileName, const char* folder) {
    Module& m = M();
    // No separator is added, so folder has to end in one.
    std::string path = std::string(folder) + fileName;
    for (char& c : path)
        if (c == '\\') c = '/';
    m.documentName = path;
    m.document = new XmlFile(path.c_str());
    m.flickerTimer = 0.1f;
    const XmlNode* root = m.document->RootNode();
    for (const XmlNode* e = root != nullptr ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "PARTICLE_SYSTEM") == 0) {
            // Registered one by one, so that a later system's SPAWN can find the earlier ones by
            // name.
            RegisterParticleSystem(new ParticleSystem(e, folder, path.c_str()));
        } else if (std::strcmp(e->NodeName(), "TEMPLATE") == 0) {
            auto* t = new ParticleSysTemplate;
            t->folder = folder;
            const XmlNode* label = e->SelectSingleNode("LABEL");
            if (label == nullptr) FatalErrorf("%s: a TEMPLATE has no LABEL", path.c_str());
            // Labels keep 32 characters. FindParticleSysTemplate compares in full, so a longer
            // label is found by its first 32 characters alone.
            t->label = std::string(label->NodeValue()).substr(0, 32);
            t->element = e;
            m.templates.push_back(t);
        }
    }
}

// Drops the templates together with the document their elements belong to. Registered systems
// stay, and the function may be called again, since the list is empty and the pointer null
// afterwards.
void ReleaseParticleTemplates() {
    Module& m = M();
    for (ParticleSysTemplate* t : m.templates) delete t;
    m.templates.clear();
    delete m.document;
    m.document = nullptr;
}

// Deletes the systems registered from outside this loader too. Pointers from FindParticleSystem
// are invalid after this.
void UnloadParticleResources() {
    Module& m = M();
    for (ParticleSystem* s : m.systems) delete s;
    m.systems.clear();
    ReleaseParticleTemplates();
}

// Exact, case-sensitive match. If two systems share a name, the one registered first is returned.
ParticleSystem* FindParticleSystem(const char* name) {
    for (ParticleSystem* s : M().systems)
        if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

ParticleSysTemplate* FindParticleSysTemplate(const char* name) {
    for (ParticleSysTemplate* t : M().templates)
        if (t->label == name) return t;
    return nullptr;
}

// The module takes ownership and UnloadParticleResources deletes the system, so it has to come
// from new and be registered once.
void RegisterParticleSystem(ParticleSystem* system) { M().systems.push_back(system); }
int32_t ParticleSystemCount() { return int32_t(M().systems.size()); }
int32_t ParticleTemplateCount() { return int32_t(M().templates.size()); }

// Recolours systems by fixed name and returns how many were changed. which = 0 picks the three
// flare names, 1 to 3 one of them, 4 to 6 TICKERTAPE; other values change nothing and return 0.
// Systems that share a name are all changed and counted.
int32_t SetParticleSystemColours(int32_t which, const Vector3& start, const Vector3& end) {
    static const char* const kNames[4] = {"HOMEFLARESMOKE", "AWAYFLARESMOKE", "NEUTRALFLARESMOKE", "TICKERTAPE"};
    bool pick[4] = {which == 0 || which == 1, which == 0 || which == 2, which == 0 || which == 3,
                    which >= 4 && which <= 6};
    int32_t changed = 0;
    for (ParticleSystem* s : M().systems)
        for (int k = 0; k < 4; ++k)
            if (pick[k] && std::strcmp(s->name, kNames[k]) == 0) {
                s->SetColours(start, end);
                ++changed;
            }
    return changed;
}
