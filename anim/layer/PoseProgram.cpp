#include "anim/layer/PoseProgram.h"

#include <array>
#include <bit>
#include <cstring>

#include "anim/layer/PoseLanes.h"
#include "anim/layer/PoseMath.h"
#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "core/VuProgramManager.h"
#include "platform/Arena.h"
#include "platform/ByteOrder.h"
#include "platform/DmaAddress.h"
#include "platform/Vu.h"

namespace {

// Instruction indexes of the skeleton program's routines.
enum Routine : uint32_t {
    kDecode = 1,      // vi1, vi2 key words, vf1.x fraction: push the interpolated rotation
    kBlend = 2,       // vf1.x weight: pop B, A; push slerp(A, B)
    kAdd = 3,         // pop Q2, Q1; push Q2 x Q1
    kReflect = 4,     // top (x, -y, -z, w)
    kJointTable = 5,  // vf1 Euler angles: push the rotation of the negated angles
    kFinish = 6,      // vi1 joint, vf2 scale, vf3 translation: pop q; vf4-vf7 = animated x bind
    kCapture = 7,     // vf1 = the top rotation
    kReplay = 8,      // push vf1
    kRoutineCount = 9,
};
constexpr uint32_t kImageInstructions = 16;
const char* const kRoutineNames[kRoutineCount] = {"",       "decode", "blend",   "add",   "reflect",
                                                  "joint table", "finish", "capture", "replay"};

constexpr uint32_t kStackLowest = 202;  // one more would write quadword 201

// A quadword of the units' memories (little-endian, as the host is) moves as
// one 16-byte copy: a value pushed is read back at once, and a load that
// spans several smaller stores is slow.
static_assert(std::endian::native == std::endian::little, "the vector units' memories are little-endian");
static_assert(sizeof(Vector3) == 16);
Vector3 LoadQuadAt(const uint8_t* p) {
    Vector3 v;
    std::memcpy(&v, p, 16);
    return v;
}

void StoreQuadAt(uint8_t* p, const Vector3& v) { std::memcpy(p, &v, 16); }

Vector3 LoadQuad(const platform::VuUnit& vu, uint32_t qw) { return LoadQuadAt(vu.DataQuad(qw)); }
void StoreQuad(platform::VuUnit& vu, uint32_t qw, const Vector3& v) { StoreQuadAt(vu.DataQuad(qw), v); }

// Registers move as whole quadwords too, for the same reason.
static_assert(sizeof(platform::VuUnit::vf[0]) == 16);
Vector3 Reg(const platform::VuUnit& vu, int r) { return LoadQuadAt(reinterpret_cast<const uint8_t*>(vu.vf[r])); }
void SetReg(platform::VuUnit& vu, int r, const Vector3& v) { StoreQuadAt(reinterpret_cast<uint8_t*>(vu.vf[r]), v); }

void PushRotation(platform::VuUnit& vu, const Vector3& q) {
    if (vu.vi[14] <= kStackLowest)
        FatalErrorf("pose program: more than %u rotations on vector unit 0's stack", 256 - kStackLowest);
    StoreQuad(vu, --vu.vi[14], q);
}

// An empty stack gives the identity rather than what lies above it.
Vector3 PopRotation(platform::VuUnit& vu) {
    if (vu.vi[14] >= kVu0SkeletonStackTop) return {0.0f, 0.0f, 0.0f, 1.0f};
    return LoadQuad(vu, vu.vi[14]++);
}

Vector3 TopRotation(const platform::VuUnit& vu) {
    if (vu.vi[14] >= kVu0SkeletonStackTop) return {0.0f, 0.0f, 0.0f, 1.0f};
    return LoadQuad(vu, vu.vi[14]);
}

// The routines' arithmetic on values: the routines take them from the unit's
// registers and stack, the program's own loop (RunPoseProgram) from its own.
Vector3 DecodeRotation(uint32_t keyA, uint32_t keyB, float h) { return PoseMath::InterpolatePackedKeys(keyA, keyB, h); }
Vector3 BlendRotations(const Vector3& a, const Vector3& b, float w) { return PoseMath::BlendSlerp(a, b, w, 0.999f); }
Vector3 ReflectRotation(const Vector3& q) { return Vector3(q.x, -q.y, -q.z, q.w); }
Vector3 JointTableRotation(float x, float y, float z) {
    Vector3 q;
    MathUtil::EulerToQuaternion(&q, -x, -y, -z);
    return q;
}

typedef float Row4 __attribute__((vector_size(16)));

// animated x bind, row by row: the animated matrix's rows are the rotation
// rows scaled (w 0) and the translation (w 1). The bind matrix's rows are
// whole quadwords of the unit's memory (the address wraps as the unit's
// does).
void FinishRows(const platform::VuUnit& vu, uint32_t joint, const Vector3& q, const Vector3& s, const Vector3& t,
                Row4 out[4]) {
    Vector3 rows[3];
    MathUtil::QuaternionToRows(rows, q);
    Row4 b[4];
    for (uint32_t r = 0; r < 4; ++r) std::memcpy(&b[r], vu.DataQuad(4 * joint + r), 16);
    for (int i = 0; i < 3; ++i) out[i] = (rows[i].x * s.x) * b[0] + (rows[i].y * s.y) * b[1] + (rows[i].z * s.z) * b[2];
    out[3] = t.x * b[0] + t.y * b[1] + t.z * b[2] + b[3];
}

void RoutineDecode(platform::VuContext& c) {
    PushRotation(c.unit, DecodeRotation(c.unit.vi[1], c.unit.vi[2], c.unit.vf[1][0]));
}

void RoutineBlend(platform::VuContext& c) {
    const Vector3 b = PopRotation(c.unit);
    const Vector3 a = PopRotation(c.unit);
    PushRotation(c.unit, BlendRotations(a, b, c.unit.vf[1][0]));
}

void RoutineAdd(platform::VuContext& c) {
    const Vector3 q2 = PopRotation(c.unit);
    const Vector3 q1 = PopRotation(c.unit);
    PushRotation(c.unit, MathUtil::QuaternionMultiply(q2, q1));
}

void RoutineReflect(platform::VuContext& c) { PushRotation(c.unit, ReflectRotation(PopRotation(c.unit))); }

void RoutineJointTable(platform::VuContext& c) {
    PushRotation(c.unit, JointTableRotation(c.unit.vf[1][0], c.unit.vf[1][1], c.unit.vf[1][2]));
}

void RoutineFinish(platform::VuContext& c) {
    platform::VuUnit& vu = c.unit;
    const Vector3 q = PopRotation(vu);
    Row4 rows[4];
    FinishRows(vu, vu.vi[1], q, Reg(vu, 2), Reg(vu, 3), rows);
    for (int i = 0; i < 4; ++i) std::memcpy(vu.vf[4 + i], &rows[i], 16);
}

void RoutineCapture(platform::VuContext& c) { SetReg(c.unit, 1, TopRotation(c.unit)); }
void RoutineReplay(platform::VuContext& c) { PushRotation(c.unit, Reg(c.unit, 1)); }

const platform::VuRoutine kRoutines[kRoutineCount] = {nullptr,           RoutineDecode, RoutineBlend,
                                                      RoutineAdd,        RoutineReflect, RoutineJointTable,
                                                      RoutineFinish,     RoutineCapture, RoutineReplay};

// Checks that VU0's micro memory holds the skeleton program's routines, as a
// call into it would find them. A pose program runs for every skeleton every
// frame, so the look-up is kept while the routines' instructions and the
// routine table stay as they were when it was made.
void CheckResolvedRoutines() {
    struct Resolution {
        uint8_t instructions[kRoutineCount * platform::kVuInstructionBytes] = {};
        uint32_t generation = 0;
        bool valid = false;
    };
    static Resolution last;
    platform::VuUnit& vu0 = platform::Vu0();
    const uint32_t generation = platform::VuRoutineTableGeneration();
    if (last.valid && last.generation == generation &&
        std::memcmp(last.instructions, vu0.micro, sizeof last.instructions) == 0)
        return;
    last.valid = false;
    for (uint32_t i = 1; i < kRoutineCount; ++i) {
        uint16_t image = 0;
        uint32_t index = 0;
        platform::VuRoutine at = nullptr;
        if (!platform::ReadVuHostInstruction(vu0.micro + i * platform::kVuInstructionBytes, &image, &index) ||
            (at = platform::FindVuRoutine(image, index)) == nullptr || at != kRoutines[i])
            FatalErrorf("VU0: the skeleton program's %s routine is not at 0x%03X in micro memory",
                        kRoutineNames[i], i);
    }
    std::memcpy(last.instructions, vu0.micro, sizeof last.instructions);
    last.generation = generation;
    last.valid = true;
}

// Memory behind a DMA-form address, checked.
uint8_t* Mem(uint32_t address, size_t bytes, const char* what) {
    uint8_t* p = platform::DmaMemory(address, bytes);
    if (p == nullptr) FatalErrorf("pose program: %s at 0x%08X (%zu bytes) lies outside its memory", what, address, bytes);
    return p;
}

Vector3 ReadTriple(const uint8_t* p, float w) {
    return {platform::ReadF32LE(p), platform::ReadF32LE(p + 4), platform::ReadF32LE(p + 8), w};
}


// A sample record's header and the key arrays it points at, resolved and
// checked once per evaluation: the command stream is walked once per joint,
// and every walk meets the same records.
// (Plain fields: the cache's slots are filled only as records are met.)
struct SampleRecordView {
    uint32_t address;
    uint32_t masks[3];  // rotations, translations, scales (joints 0-31)
    const uint8_t* rotations[2];
    const uint8_t* translations[2];
    const uint8_t* scales[2];
    uint32_t next;
};

// Bytes a key array needs for the highest joint of mask below jointCount.
size_t KeyBytes(uint32_t mask, int jointCount, size_t slot) {
    const uint32_t below = jointCount >= 32 ? mask : (mask & ((1u << jointCount) - 1u));
    return below == 0 ? 0 : slot * (32u - static_cast<uint32_t>(std::countl_zero(below)));
}

SampleRecordView ResolveSampleRecord(uint32_t cursor, int jointCount) {
    SampleRecordView v{};
    v.address = cursor;
    const uint8_t* rec = Mem(cursor, SampleRecord::kKeyARotations, "a sample record");
    v.masks[0] = platform::ReadU32LE(rec + SampleRecord::kRotationMask);
    v.masks[1] = platform::ReadU32LE(rec + SampleRecord::kTranslationMask);
    v.masks[2] = platform::ReadU32LE(rec + SampleRecord::kScaleMask);
    v.next = platform::ReadU32LE(rec + SampleRecord::kNextRecord);
    if (const size_t n = KeyBytes(v.masks[0], jointCount, 4)) {
        v.rotations[0] = Mem(cursor + SampleRecord::kKeyARotations, n, "key A's rotations");
        v.rotations[1] = Mem(platform::ReadU32LE(rec + SampleRecord::kKeyBRotations), n, "key B's rotations");
    }
    if (const size_t n = KeyBytes(v.masks[1], jointCount, 12)) {
        v.translations[0] = Mem(platform::ReadU32LE(rec + SampleRecord::kKeyATranslations), n, "key A's translations");
        v.translations[1] = Mem(platform::ReadU32LE(rec + SampleRecord::kKeyBTranslations), n, "key B's translations");
    }
    if (const size_t n = KeyBytes(v.masks[2], jointCount, 12)) {
        v.scales[0] = Mem(platform::ReadU32LE(rec + SampleRecord::kKeyAScales), n, "key A's scales");
        v.scales[1] = Mem(platform::ReadU32LE(rec + SampleRecord::kKeyBScales), n, "key B's scales");
    }
    return v;
}

// The records met so far in one evaluation.
class SampleRecordCache {
public:
    explicit SampleRecordCache(int jointCount) : m_jointCount(jointCount) {}
    const SampleRecordView& Find(uint32_t cursor) {
        for (int i = 0; i < m_count; ++i)
            if (m_views[i].address == cursor) return m_views[i];
        SampleRecordView& slot = m_count < kViews ? m_views[m_count++] : m_spare;
        slot = ResolveSampleRecord(cursor, m_jointCount);
        return slot;
    }

private:
    static constexpr int kViews = 32;
    SampleRecordView m_views[kViews];
    SampleRecordView m_spare;  // beyond the cache: resolved afresh each time
    int m_count = 0;
    int m_jointCount;
};

float WordFloat(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

Vector3 Lerp3(const Vector3& a, const Vector3& b, float h) {
    return {a.x * (1.0f - h) + b.x * h, a.y * (1.0f - h) + b.y * h, a.z * (1.0f - h) + b.z * h, 1.0f};
}

constexpr int kRotationDepth = static_cast<int>(kVu0SkeletonStackTop - kStackLowest);

// The command stream read once an evaluation: its steps with their
// arguments, the sample records they read resolved and checked, and the
// stacks' depths checked, in the order a joint meets them. Every joint walks
// the same stream, so only what depends on the joint is left to each walk:
// the mirror, the pose records' slots, and the records after a joint-table
// step, which moves the data cursor by the joint.
struct PoseStep {
    uint32_t op;
    uint32_t word;   // a sample's fraction or a blend's weight (bits), or an arena offset
    int32_t record;  // a sample's record in the resolved list, or -1: found from the cursor;
                     // a blend's series in its list
};

class PoseSteps {
public:
    void Read(const uint32_t* stream, uint32_t dataAddress, SampleRecordCache& records) {
        uint32_t pc = 0;
        auto next = [&]() -> uint32_t {
            if (pc >= kPoseStreamWords)
                FatalErrorf("pose program: the command stream runs past %u words without its end", kPoseStreamWords);
            return stream[pc++];
        };
        // The cursor is known until a joint-table step.
        bool cursorKnown = true;
        uint32_t cursor = dataAddress;
        int rotations = 0, values = 0;
        auto pushRotation = [&] {
            if (rotations >= kRotationDepth)
                FatalErrorf("pose program: more than %d rotations on vector unit 0's stack", kRotationDepth);
            ++rotations;
        };
        auto popRotation = [&] { rotations -= rotations > 0; };
        auto pushValues = [&] {
            if (values >= kPoseValueStackEntries)
                FatalErrorf("pose program: more than %d translations on the stack", kPoseValueStackEntries);
            ++values;
        };
        auto popValues = [&] { values -= values > 0; };
        for (uint32_t op = next(); op != kPoseEnd; op = next()) {
            PoseStep step{op, 0, -1};
            switch (op) {
            case kPoseSample:
                step.word = next();
                if (cursorKnown) {
                    step.record = m_recordCount;
                    const SampleRecordView& view = records.Find(cursor);
                    m_records[m_recordCount++] = view;
                    m_keyed |= view.masks[0] | view.masks[1] | view.masks[2];
                    cursor = view.next;
                } else {
                    m_sameForUnkeyed = false;
                }
                pushRotation();
                pushValues();
                break;
            case kPoseBlend:
                step.word = next();
                step.record = m_blendCount;
                m_blends[m_blendCount++] = PoseLanes::MakeBlendSeries(WordFloat(step.word));
                [[fallthrough]];
            case kPoseAdd:
                popRotation();
                popRotation();
                pushRotation();
                popValues();
                break;
            case kPoseEndMirror:
                m_sameForUnkeyed = false;
                popRotation();
                pushRotation();
                break;
            case kPoseJointTable:
                m_sameForUnkeyed = false;
                cursorKnown = false;
                pushValues();
                pushRotation();
                break;
            case kPoseCapture:
                step.word = next();
                m_captures = true;
                m_sameForUnkeyed = false;
                break;
            case kPoseReplay:
                m_sameForUnkeyed = false;
                step.word = next();
                pushValues();
                pushRotation();
                break;
            case kPoseFinish:
                popValues();
                popRotation();
                break;
            case kPoseBeginMirror:
                m_sameForUnkeyed = false;
                break;
            default:
                continue;  // 2, 6 and anything above 11 do nothing
            }
            m_steps[m_count++] = step;
        }
    }

    int Count() const { return m_count; }
    // Whether a step writes joints' pose records (which a replay may read
    // under another joint's slot).
    bool HasCaptures() const { return m_captures; }
    // Whether every joint that no sample record keys (`KeyedJoints`) comes
    // out of the steps with the same rotation, translation and scale: only
    // the records' keys tell one joint from another (no mirror, joint table,
    // capture or replay reads the joint).
    bool SameForUnkeyed() const { return m_sameForUnkeyed; }
    uint32_t KeyedJoints() const { return m_keyed; }
    const PoseStep& Step(int i) const { return m_steps[i]; }
    const SampleRecordView& Record(int i) const { return m_records[i]; }
    const PoseLanes::BlendSeries& Blend(int i) const { return m_blends[i]; }

private:
    // (Plain arrays: only what Read writes is read.)
    PoseStep m_steps[kPoseStreamWords];
    SampleRecordView m_records[kPoseStreamWords / 2];
    PoseLanes::BlendSeries m_blends[kPoseStreamWords / 2];
    int m_count = 0;
    int m_recordCount = 0;
    int m_blendCount = 0;
    bool m_captures = false;
    bool m_sameForUnkeyed = true;
    uint32_t m_keyed = 0;
};

// Up to four joints walk the steps side by side, one a lane (PoseLanes.h).
// Their stacks are the program's own, in the host's memory rather than in
// the unit's (rotations) and the scratchpad (translations, scales): no one
// reads them after the joints, and their depths were checked when the stream
// was read. Translations and scales always have the same depth.
// (Made once an evaluation; plain vectors, so not cleared.)
constexpr int kLanes = 4;

struct LaneStacks {
    PoseLanes::Quat4 rotations[kRotationDepth];
    PoseLanes::Quat4 translations[kPoseValueStackEntries];
    PoseLanes::Quat4 scales[kPoseValueStackEntries];
    int rotationDepth;
    int valueDepth;
};

constexpr Vector3 kIdentity(0.0f, 0.0f, 0.0f, 1.0f), kNoTranslation(0.0f, 0.0f, 0.0f, 1.0f),
    kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);
// The same in every lane, built once: the steps run for every walk of every
// skeleton.
const PoseLanes::Quat4 kIdentity4 = PoseLanes::Splat(kIdentity), kNoTranslation4 = PoseLanes::Splat(kNoTranslation),
                       kUnitScale4 = PoseLanes::Splat(kUnitScale);

// A sample step of the lanes' joints k from one record: the rotation keys
// interpolated, the translations and scales lerped (Lerp3), the identity,
// no translation and unit scale in a lane whose joint the record lacks.
void SampleLanes(const SampleRecordView& rec, const uint32_t k[kLanes], const uint32_t bit[kLanes], uint32_t bits,
                 float h, PoseLanes::Quat4& q, PoseLanes::Quat4& t, PoseLanes::Quat4& s) {
    using namespace PoseLanes;
    auto present = [&bit](uint32_t m) {
        return I4{-int32_t((m & bit[0]) != 0), -int32_t((m & bit[1]) != 0), -int32_t((m & bit[2]) != 0),
                  -int32_t((m & bit[3]) != 0)};
    };
    // The rotations lane by lane (the key tables are read per lane anyway),
    // packed from registers: four floats stored one by one and read back as
    // one vector wait for every store to land.
    auto rotation = [&](int l) {
        return (rec.masks[0] & bit[l]) != 0 ? DecodeRotation(platform::ReadU32LE(rec.rotations[0] + 4 * k[l]),
                                                             platform::ReadU32LE(rec.rotations[1] + 4 * k[l]), h)
                                            : kIdentity;
    };
    q = Transpose(rotation(0), rotation(1), rotation(2), rotation(3));
    // The lanes' triples a towards b by h (Lerp3), `absent` in a lane whose
    // joint the record lacks.
    auto triples = [&](uint32_t m, const uint8_t* const keys[2], const Quat4& absent) {
        if ((m & bits) == 0) return absent;
        const I4 has = present(m);
        Quat4 ends[2];
        for (int key = 0; key < 2; ++key) {
            float v[3][kLanes] = {};
            for (int l = 0; l < kLanes; ++l)
                if (has[l]) {
                    const uint8_t* p = keys[key] + 12 * k[l];
                    v[0][l] = platform::ReadF32LE(p);
                    v[1][l] = platform::ReadF32LE(p + 4);
                    v[2][l] = platform::ReadF32LE(p + 8);
                }
            ends[key] = {F4{v[0][0], v[0][1], v[0][2], v[0][3]}, F4{v[1][0], v[1][1], v[1][2], v[1][3]},
                         F4{v[2][0], v[2][1], v[2][2], v[2][3]}, Splat(1.0f)};
        }
        const Quat4 r = Lerp3(ends[0], ends[1], h);
        return Quat4{Select(has, r.x, absent.x), Select(has, r.y, absent.y), Select(has, r.z, absent.z), Splat(1.0f)};
    };
    t = triples(rec.masks[1], rec.translations, kNoTranslation4);
    s = triples(rec.masks[2], rec.scales, kUnitScale4);
}

// One walk of the steps: up to four joints, one a lane, with their own
// stacks. `joints` holds `count` (1 to 4) joints; the lanes past them repeat
// the first and change nothing.
struct LaneWalk {
    LaneStacks st;
    uint32_t k[kLanes];
    uint32_t bit[kLanes];  // each lane's joint as a bit of the records' masks (none past joint 31)
    uint32_t bits;         // the lanes' bits together
    uint32_t cursor[kLanes];
    const int* joints;
    int count;
    // Joints finished from lane `sharedLane` as well (their steps would
    // give them that lane's values).
    const int* shared;
    int sharedCount;
    int sharedLane;
};

// The masks' bits follow the joints, worked out when they change (a walk's
// start and its mirrors) rather than at every sample.
void SetLaneBits(LaneWalk& w) {
    w.bits = 0;
    for (int l = 0; l < kLanes; ++l) w.bits |= w.bit[l] = w.k[l] < 32 ? 1u << w.k[l] : 0u;
}

void StartWalk(LaneWalk& w, const int* joints, int count, uint32_t dataAddress) {
    w.st.rotationDepth = w.st.valueDepth = 0;
    w.joints = joints;
    w.count = count;
    w.sharedCount = 0;
    for (int l = 0; l < kLanes; ++l) {
        w.k[l] = static_cast<uint32_t>(joints[l < count ? l : 0]);
        w.cursor[l] = dataAddress;
    }
    SetLaneBits(w);
}

// One step of a walk; a finish leaves each joint's local matrix in the work
// area.
void WalkStep(const PoseStep& step, const PoseSteps& steps, SampleRecordCache& records, LaneWalk& w,
              const platform::VuUnit& vu, const uint8_t* mirrorTable, float translationScale, Matrix44* workArea) {
    using namespace PoseLanes;
    LaneStacks& st = w.st;
    uint32_t* const k = w.k;
    uint32_t* const cursor = w.cursor;
    const int* const joints = w.joints;
    const int count = w.count;
    auto popRotation = [&]() { return st.rotationDepth > 0 ? st.rotations[--st.rotationDepth] : kIdentity4; };
    switch (step.op) {
    case kPoseSample: {
        const float h = WordFloat(step.word);
        Quat4& q = st.rotations[st.rotationDepth++];
        Quat4& t = st.translations[st.valueDepth];
        Quat4& s = st.scales[st.valueDepth];
        ++st.valueDepth;
        if (step.record >= 0) {
            // Every lane reads the one record the stream named.
            const SampleRecordView& rec = steps.Record(step.record);
            SampleLanes(rec, k, w.bit, w.bits, h, q, t, s);
            for (int l = 0; l < kLanes; ++l) cursor[l] = rec.next;
            break;
        }
        for (int l = 0; l < kLanes; ++l) {
            const SampleRecordView& rec = step.record >= 0 ? steps.Record(step.record) : records.Find(cursor[l]);
            const uint32_t kl = k[l];
            const bool inMask = kl < 32;
            SetLane(q, l,
                    inMask && ((rec.masks[0] >> kl) & 1u)
                        ? DecodeRotation(platform::ReadU32LE(rec.rotations[0] + 4 * kl),
                                         platform::ReadU32LE(rec.rotations[1] + 4 * kl), h)
                        : kIdentity);
            SetLane(t, l,
                    inMask && ((rec.masks[1] >> kl) & 1u)
                        ? ::Lerp3(ReadTriple(rec.translations[0] + 12 * kl, 1.0f),
                                  ReadTriple(rec.translations[1] + 12 * kl, 1.0f), h)
                        : kNoTranslation);
            SetLane(s, l,
                    inMask && ((rec.masks[2] >> kl) & 1u)
                        ? ::Lerp3(ReadTriple(rec.scales[0] + 12 * kl, 1.0f), ReadTriple(rec.scales[1] + 12 * kl, 1.0f), h)
                        : kUnitScale);
            cursor[l] = rec.next;
        }
        break;
    }
    case kPoseBeginMirror:
        for (int l = 0; l < kLanes; ++l) k[l] = mirrorTable[k[l]];
        SetLaneBits(w);
        break;
    case kPoseEndMirror: {
        Quat4 q = popRotation();
        q.y = -q.y;
        q.z = -q.z;
        st.rotations[st.rotationDepth++] = q;
        if (st.valueDepth > 0) st.translations[st.valueDepth - 1].x = -st.translations[st.valueDepth - 1].x;
        for (int l = 0; l < kLanes; ++l) k[l] = mirrorTable[k[l]];
        SetLaneBits(w);
        break;
    }
    case kPoseBlend: {
        const float w = WordFloat(step.word);
        const PoseLanes::BlendSeries& series = steps.Blend(step.record);
        if (st.rotationDepth >= 2) {
            // Both in place: the blend replaces the lower.
            Quat4& a = st.rotations[st.rotationDepth - 2];
            a = PoseLanes::BlendSlerp(a, st.rotations[st.rotationDepth - 1], series, 0.999f);
            --st.rotationDepth;
        } else {
            const Quat4 b = popRotation();
            const Quat4 a = popRotation();
            st.rotations[st.rotationDepth++] = PoseLanes::BlendSlerp(a, b, series, 0.999f);
        }
        if (st.valueDepth > 1) {
            const int below = st.valueDepth - 2;
            st.translations[below] = PoseLanes::Lerp3(st.translations[below], st.translations[below + 1], w);
            st.scales[below] = PoseLanes::Lerp3(st.scales[below], st.scales[below + 1], w);
        }
        st.valueDepth -= st.valueDepth > 0;
        break;
    }
    case kPoseAdd: {
        const Quat4 q2 = popRotation();
        const Quat4 q1 = popRotation();
        st.rotations[st.rotationDepth++] = Multiply(q2, q1);
        st.valueDepth -= st.valueDepth > 0;
        break;
    }
    case kPoseJointTable: {
        Quat4& q = st.rotations[st.rotationDepth++];
        Quat4& t = st.translations[st.valueDepth];
        Quat4& s = st.scales[st.valueDepth];
        ++st.valueDepth;
        for (int l = 0; l < kLanes; ++l) {
            if (k[l] == 0) {
                SetLane(t, l, kNoTranslation);
                SetLane(s, l, kUnitScale);
                SetLane(q, l, kIdentity);
                continue;
            }
            cursor[l] += (k[l] - 1) * 64;
            const uint8_t* e = Mem(cursor[l], 48, "the joint table");
            SetLane(t, l, ReadTriple(e, 1.0f));
            SetLane(s, l, ReadTriple(e + 32, 1.0f));
            SetLane(q, l, JointTableRotation(platform::ReadF32LE(e + 16), platform::ReadF32LE(e + 20),
                                             platform::ReadF32LE(e + 24)));
            cursor[l] += 64;
        }
        break;
    }
    case kPoseCapture:
    case kPoseReplay: {
        const uint32_t offset = step.word;
        const bool replay = step.op == kPoseReplay;
        Quat4* q = nullptr;
        Quat4* t = nullptr;
        Quat4* s = nullptr;
        if (replay) {
            q = &st.rotations[st.rotationDepth++];
            t = &st.translations[st.valueDepth];
            s = &st.scales[st.valueDepth];
            ++st.valueDepth;
        }
        for (int l = 0; l < kLanes; ++l) {
            // A lane past the joints reads its first joint's slot again
            // but writes nothing.
            if (!replay && l >= count) break;
            const uint32_t kl = k[l];
            if (offset == 0 || !platform::InArena(platform::ArenaPtr(offset), size_t(kl + 1) * 64))
                FatalErrorf("pose program: pose record array at arena offset 0x%08X does not hold joint %u", offset, kl);
            uint8_t* r = static_cast<uint8_t*>(platform::ArenaPtr(offset)) + size_t(kl) * 64;
            if (!replay) {
                const Vector3 ql = st.rotationDepth > 0 ? Lane(st.rotations[st.rotationDepth - 1], l) : kIdentity;
                const Vector3 tl = st.valueDepth > 0 ? Lane(st.translations[st.valueDepth - 1], l) : kNoTranslation;
                const Vector3 sl = st.valueDepth > 0 ? Lane(st.scales[st.valueDepth - 1], l) : kUnitScale;
                const float words[12] = {ql.x, ql.y, ql.z, ql.w, tl.x, tl.y, tl.z, tl.w, sl.x, sl.y, sl.z, sl.w};
                std::memcpy(r, words, sizeof words);
                uint32_t flags;
                std::memcpy(&flags, r + 48, 4);
                flags |= 0xD;
                std::memcpy(r + 48, &flags, 4);
            } else {
                float words[12];
                std::memcpy(words, r, sizeof words);
                SetLane(*t, l, Vector3(words[4], words[5], words[6], 1.0f));
                SetLane(*s, l, Vector3(words[8], words[9], words[10], 1.0f));
                SetLane(*q, l, Vector3(words[0], words[1], words[2], words[3]));
            }
        }
        break;
    }
    case kPoseFinish: {
        const Quat4 s = st.valueDepth > 0 ? st.scales[st.valueDepth - 1] : kUnitScale4;
        const Quat4 t = st.valueDepth > 0 ? st.translations[st.valueDepth - 1] : kNoTranslation4;
        st.valueDepth -= st.valueDepth > 0;
        const Quat4 q = popRotation();
        // FinishRows lane by lane: the rotation rows scaled are worked
        // out four wide, then each joint's rows meet its bind rows.
        F4 rot[3][3];
        QuaternionToRows(q, rot);
        const F4 scale[3] = {s.x, s.y, s.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) rot[i][j] = rot[i][j] * scale[j];
        const Row4 placing = Row4{translationScale, translationScale, translationScale, 1.0f};
        auto finish = [&](uint32_t joint, int l) {
            Row4 b[4];
            for (uint32_t r = 0; r < 4; ++r) std::memcpy(&b[r], vu.DataQuad(4 * joint + r), 16);
            Matrix44& out = workArea[joint];
            for (int i = 0; i < 3; ++i) {
                const Row4 row = rot[i][0][l] * b[0] + rot[i][1][l] * b[1] + rot[i][2][l] * b[2];
                std::memcpy(out.m[i], &row, 16);
            }
            const Row4 last = (t.x[l] * b[0] + t.y[l] * b[1] + t.z[l] * b[2] + b[3]) * placing;
            std::memcpy(out.m[3], &last, 16);
        };
        for (int l = 0; l < count; ++l) finish(static_cast<uint32_t>(joints[l]), l);
        for (int i = 0; i < w.sharedCount; ++i) finish(static_cast<uint32_t>(w.shared[i]), w.sharedLane);
        break;
    }
    default:
        break;
    }
}

// The steps walked by up to three walks side by side: each step of one walk
// is followed by the same step of the others. A blend's arc cosine and sines
// are a long chain of dependent operations that leaves the processor idle
// while it waits; the other walk's chain fills that time. (A stream that
// captures pose records is walked one walk after the other, as the records
// are written and read in joint order.)
void RunWalks(const PoseSteps& steps, SampleRecordCache& records, LaneWalk* walks, int walkCount,
              const platform::VuUnit& vu, const uint8_t* mirrorTable, float translationScale, Matrix44* workArea) {
    for (int i = 0; i < steps.Count(); ++i)
        for (int g = 0; g < walkCount; ++g)
            WalkStep(steps.Step(i), steps, records, walks[g], vu, mirrorTable, translationScale, workArea);
}

}  // namespace

void PoseCommandStream::Append(uint32_t word) {
    if (m_count >= kPoseStreamWords)
        FatalErrorf("pose program: the card tree's command stream needs more than %u words", kPoseStreamWords);
    m_words[m_count++] = word;
}

void PoseCommandStream::AppendFloat(float value) {
    uint32_t w;
    std::memcpy(&w, &value, 4);
    Append(w);
}

uint8_t MirrorJoint(int joint) {
    if (joint >= 7 && joint <= 12) return static_cast<uint8_t>(joint + 6);
    if (joint >= 13 && joint <= 18) return static_cast<uint8_t>(joint - 6);
    if (joint >= 19 && joint <= 22) return static_cast<uint8_t>(joint + 4);
    if (joint >= 23 && joint <= 26) return static_cast<uint8_t>(joint - 4);
    if (joint >= 0 && joint <= 6) return static_cast<uint8_t>(joint);
    return 0;
}

uint32_t WriteMirrorTable(uint8_t* out, int jointCount) {
    const uint32_t bytes = (static_cast<uint32_t>(jointCount) + 15u) & ~15u;
    // Every skeleton writes it every evaluation: the joints' mirrors are
    // worked out once.
    static const auto kMirrors = [] {
        std::array<uint8_t, kPoseMaxJoints> table{};
        for (int j = 0; j < kPoseMaxJoints; ++j) table[j] = MirrorJoint(j);
        return table;
    }();
    if (jointCount >= 0 && jointCount <= kPoseMaxJoints) {
        std::memcpy(out, kMirrors.data(), static_cast<size_t>(jointCount));
        std::memset(out + jointCount, 0, bytes - static_cast<uint32_t>(jointCount));
        return bytes;
    }
    for (uint32_t j = 0; j < bytes; ++j) out[j] = static_cast<int>(j) < jointCount ? MirrorJoint(static_cast<int>(j)) : 0;
    return bytes;
}

void RunPoseProgram(const PoseSkeleton& skeleton, uint8_t* dataStart, const uint8_t* mirrorTable, Matrix44* workArea,
                    uint8_t* stackBase, const uint32_t* stream, const Matrix44* currentBuffer) {
    if (skeleton.jointCount > kPoseMaxJoints)
        FatalErrorf("pose program: %d joints; vector unit 0 holds the bind matrices of at most %d",
                    skeleton.jointCount, kPoseMaxJoints);
    CheckResolvedRoutines();
    const platform::VuUnit& vu = platform::Vu0();
    const uint32_t dataAddress = platform::DmaAddressOf(dataStart);
    Mem(platform::DmaAddressOf(stackBase), kPoseValueStackBytes, "the value stacks");
    SampleRecordCache records(skeleton.jointCount);
    int joints[kPoseMaxJoints];
    int count = 0;
    for (int j = 0; j < skeleton.jointCount; ++j) {
        if (skeleton.jointFlags[j] & kJointHasOverride)
            workArea[j] = currentBuffer[j];
        else
            joints[count++] = j;
    }
    // A skeleton whose joints all take their override runs nothing.
    if (count == 0) return;
    PoseSteps steps;
    steps.Read(stream, dataAddress, records);
    // (Joint 0 is first in the list when the program computes it.)
    const int* walked = joints;
    if (skeleton.rootGiven && !steps.HasCaptures() && joints[0] == 0) {
        ++walked;
        if (--count == 0) return;
    }
    // The joints no record keys all come out alike (about 11 of a player's
    // 27 in the generated clips): one of them is walked, the rest take its
    // lane at the finish.
    int order[kPoseMaxJoints];
    const int* unkeyedRest = nullptr;
    int unkeyedRestCount = 0, representative = -1;
    if (steps.SameForUnkeyed()) {
        const uint32_t keyed = steps.KeyedJoints();
        int keyedCount = 0, unkeyedCount = 0;
        int unkeyed[kPoseMaxJoints];
        for (int i = 0; i < count; ++i) {
            const int j = walked[i];
            if (j < 32 && ((keyed >> j) & 1u))
                order[keyedCount++] = j;
            else
                unkeyed[unkeyedCount++] = j;
        }
        if (unkeyedCount >= 2) {
            representative = keyedCount;
            for (int i = 0; i < unkeyedCount; ++i) order[keyedCount + i] = unkeyed[i];
            unkeyedRest = order + keyedCount + 1;
            unkeyedRestCount = unkeyedCount - 1;
            walked = order;
            count = keyedCount + 1;
        }
    }
    // Walks go two side by side; an odd walk left at the end joins the last
    // pair rather than going alone, where nothing would fill its waits.
    LaneWalk walks[3];
    const int groups = (count + kLanes - 1) / kLanes;
    for (int group = 0; group < groups;) {
        const int left = groups - group;
        const int side = steps.HasCaptures() ? 1 : left == 3 ? 3 : left < 2 ? left : 2;
        for (int g = 0; g < side; ++g) {
            const int at = (group + g) * kLanes;
            StartWalk(walks[g], walked + at, count - at < kLanes ? count - at : kLanes, dataAddress);
            if (representative >= at && representative < at + kLanes) {
                walks[g].shared = unkeyedRest;
                walks[g].sharedCount = unkeyedRestCount;
                walks[g].sharedLane = representative - at;
            }
        }
        RunWalks(steps, records, walks, side, vu, mirrorTable, skeleton.translationScale, workArea);
        group += side;
    }
}

VuMicroProgram* SkeletonVuProgram() {
    static VuMicroProgram* program = [] {
        const uint16_t image = platform::NewVuImageId();
        auto* code = static_cast<uint8_t*>(MallocAligned(16, kImageInstructions * platform::kVuInstructionBytes));
        platform::WriteVuHostImage(code, image, kImageInstructions);
        for (uint32_t i = 1; i < kRoutineCount; ++i) platform::RegisterVuRoutine(image, i, kRoutines[i]);
        return new VuMicroProgram(code, code + kImageInstructions * platform::kVuInstructionBytes,
                                  VuMicroProgram::kAlwaysResident);
    }();
    return program;
}
