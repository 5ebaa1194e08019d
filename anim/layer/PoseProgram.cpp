#include "anim/layer/PoseProgram.h"

#include <array>
#include <bit>
#include <cstring>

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

void RoutineDecode(platform::VuContext& c) {
    PushRotation(c.unit, PoseMath::InterpolatePackedKeys(c.unit.vi[1], c.unit.vi[2], c.unit.vf[1][0]));
}

void RoutineBlend(platform::VuContext& c) {
    const Vector3 b = PopRotation(c.unit);
    const Vector3 a = PopRotation(c.unit);
    PushRotation(c.unit, PoseMath::Slerp(a, b, c.unit.vf[1][0], 0.999f));
}

void RoutineAdd(platform::VuContext& c) {
    const Vector3 q2 = PopRotation(c.unit);
    const Vector3 q1 = PopRotation(c.unit);
    PushRotation(c.unit, MathUtil::QuaternionMultiply(q2, q1));
}

void RoutineReflect(platform::VuContext& c) {
    const Vector3 q = PopRotation(c.unit);
    PushRotation(c.unit, Vector3(q.x, -q.y, -q.z, q.w));
}

void RoutineJointTable(platform::VuContext& c) {
    Vector3 q;
    MathUtil::EulerToQuaternion(&q, -c.unit.vf[1][0], -c.unit.vf[1][1], -c.unit.vf[1][2]);
    PushRotation(c.unit, q);
}

void RoutineFinish(platform::VuContext& c) {
    typedef float Row4 __attribute__((vector_size(16)));
    platform::VuUnit& vu = c.unit;
    const Vector3 q = PopRotation(vu);
    Vector3 rows[3];
    MathUtil::QuaternionToRows(rows, q);
    const Vector3 s = Reg(vu, 2), t = Reg(vu, 3);
    // The bind matrix's rows are whole quadwords of the unit's memory (the
    // address wraps as the unit's does).
    const uint32_t j = vu.vi[1];
    Row4 b[4];
    for (uint32_t r = 0; r < 4; ++r) std::memcpy(&b[r], vu.DataQuad(4 * j + r), 16);
    // animated x bind, row by row: the animated matrix's rows are the
    // rotation rows scaled (w 0) and the translation (w 1).
    for (int i = 0; i < 3; ++i) {
        const Row4 row = (rows[i].x * s.x) * b[0] + (rows[i].y * s.y) * b[1] + (rows[i].z * s.z) * b[2];
        std::memcpy(vu.vf[4 + i], &row, 16);
    }
    const Row4 last = t.x * b[0] + t.y * b[1] + t.z * b[2] + b[3];
    std::memcpy(vu.vf[7], &last, 16);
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


// The translation and scale stacks in the scratchpad.
class ValueStack {
public:
    ValueStack(uint8_t* base, const char* name, float emptyValue) : m_base(base), m_name(name), m_empty(emptyValue) {}
    void Reset() { m_depth = 0; }
    void Push(const Vector3& v) {
        if (m_depth >= kPoseValueStackEntries)
            FatalErrorf("pose program: more than %d %s on the stack", kPoseValueStackEntries, m_name);
        Store(m_depth++, v);
    }
    Vector3 Pop() { return m_depth > 0 ? Load(--m_depth) : Empty(); }
    Vector3 Top() const { return m_depth > 0 ? Load(m_depth - 1) : Empty(); }
    Vector3 Below() const { return m_depth > 1 ? Load(m_depth - 2) : Empty(); }
    void SetBelow(const Vector3& v) {
        if (m_depth > 1) Store(m_depth - 2, v);
    }
    void SetTop(const Vector3& v) {
        if (m_depth > 0) Store(m_depth - 1, v);
    }

private:
    Vector3 Empty() const { return {m_empty, m_empty, m_empty, 1.0f}; }
    Vector3 Load(int i) const { return LoadQuadAt(m_base + 16 * i); }
    void Store(int i, const Vector3& v) { StoreQuadAt(m_base + 16 * i, v); }
    uint8_t* m_base;
    const char* m_name;
    float m_empty;
    int m_depth = 0;
};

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
    platform::VuUnit& vu = platform::Vu0();
    platform::VuContext ctx{vu, 0};
    // The routines found are the ones above, so they are called directly.
    auto call = [&](Routine r) {
        ctx.entry = r;
        switch (r) {
        case kDecode: RoutineDecode(ctx); break;
        case kBlend: RoutineBlend(ctx); break;
        case kAdd: RoutineAdd(ctx); break;
        case kReflect: RoutineReflect(ctx); break;
        case kJointTable: RoutineJointTable(ctx); break;
        case kFinish: RoutineFinish(ctx); break;
        case kCapture: RoutineCapture(ctx); break;
        case kReplay: RoutineReplay(ctx); break;
        default: break;
        }
    };
    const uint32_t dataAddress = platform::DmaAddressOf(dataStart);
    uint8_t* stacks = Mem(platform::DmaAddressOf(stackBase), kPoseValueStackBytes, "the value stacks");
    ValueStack translations(stacks, "translations", 0.0f);
    ValueStack scales(stacks + kPoseValueStackBytes / 2, "scales", 1.0f);
    SampleRecordCache records(skeleton.jointCount);

    for (int j = 0; j < skeleton.jointCount; ++j) {
        if (skeleton.jointFlags[j] & kJointHasOverride) {
            workArea[j] = currentBuffer[j];
            continue;
        }
        vu.vi[14] = kVu0SkeletonStackTop;
        translations.Reset();
        scales.Reset();
        uint32_t k = static_cast<uint32_t>(j);
        uint32_t cursor = dataAddress;
        uint32_t pc = 0;
        auto next = [&]() -> uint32_t {
            if (pc >= kPoseStreamWords)
                FatalErrorf("pose program: the command stream runs past %u words without its end", kPoseStreamWords);
            return stream[pc++];
        };
        for (uint32_t op = next(); op != kPoseEnd; op = next()) {
            switch (op) {
            case kPoseSample: {
                const float h = WordFloat(next());
                const SampleRecordView& rec = records.Find(cursor);
                const bool inMask = k < 32;
                if (inMask && ((rec.masks[0] >> k) & 1u)) {
                    vu.vi[1] = platform::ReadU32LE(rec.rotations[0] + 4 * k);
                    vu.vi[2] = platform::ReadU32LE(rec.rotations[1] + 4 * k);
                    vu.vf[1][0] = h;
                    call(kDecode);
                } else {
                    SetReg(vu, 1, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
                    call(kReplay);
                }
                if (inMask && ((rec.masks[1] >> k) & 1u)) {
                    const Vector3 a = ReadTriple(rec.translations[0] + 12 * k, 1.0f);
                    const Vector3 b = ReadTriple(rec.translations[1] + 12 * k, 1.0f);
                    translations.Push(Lerp3(a, b, h));
                } else {
                    translations.Push(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
                }
                if (inMask && ((rec.masks[2] >> k) & 1u)) {
                    const Vector3 a = ReadTriple(rec.scales[0] + 12 * k, 1.0f);
                    const Vector3 b = ReadTriple(rec.scales[1] + 12 * k, 1.0f);
                    scales.Push(Lerp3(a, b, h));
                } else {
                    scales.Push(Vector3(1.0f, 1.0f, 1.0f, 1.0f));
                }
                cursor = rec.next;
                break;
            }
            case kPoseBeginMirror:
                k = mirrorTable[k];
                break;
            case kPoseEndMirror: {
                call(kReflect);
                Vector3 t = translations.Top();
                t.x = -t.x;
                translations.SetTop(t);
                k = mirrorTable[k];
                break;
            }
            case kPoseBlend: {
                const float w = WordFloat(next());
                vu.vf[1][0] = w;
                call(kBlend);
                translations.SetBelow(Lerp3(translations.Below(), translations.Top(), w));
                translations.Pop();
                scales.SetBelow(Lerp3(scales.Below(), scales.Top(), w));
                scales.Pop();
                break;
            }
            case kPoseAdd:
                call(kAdd);
                translations.Pop();
                scales.Pop();
                break;
            case kPoseJointTable:
                if (k == 0) {
                    translations.Push(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
                    SetReg(vu, 1, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
                    call(kReplay);
                    scales.Push(Vector3(1.0f, 1.0f, 1.0f, 1.0f));
                } else {
                    cursor += (k - 1) * 64;
                    const uint8_t* e = Mem(cursor, 48, "the joint table");
                    translations.Push(ReadTriple(e, 1.0f));
                    SetReg(vu, 1, ReadTriple(e + 16, 0.0f));
                    call(kJointTable);
                    scales.Push(ReadTriple(e + 32, 1.0f));
                    cursor += 64;
                }
                break;
            case kPoseCapture:
            case kPoseReplay: {
                const uint32_t offset = next();
                if (offset == 0 || !platform::InArena(platform::ArenaPtr(offset), size_t(k + 1) * 64))
                    FatalErrorf("pose program: pose record array at arena offset 0x%08X does not hold joint %u", offset, k);
                uint8_t* r = static_cast<uint8_t*>(platform::ArenaPtr(offset)) + size_t(k) * 64;
                if (op == kPoseCapture) {
                    call(kCapture);
                    const Vector3 q = Reg(vu, 1), t = translations.Top(), s = scales.Top();
                    const float words[12] = {q.x, q.y, q.z, q.w, t.x, t.y, t.z, t.w, s.x, s.y, s.z, s.w};
                    std::memcpy(r, words, sizeof words);
                    uint32_t flags;
                    std::memcpy(&flags, r + 48, 4);
                    flags |= 0xD;
                    std::memcpy(r + 48, &flags, 4);
                } else {
                    float words[12];
                    std::memcpy(words, r, sizeof words);
                    translations.Push(Vector3(words[4], words[5], words[6], 1.0f));
                    scales.Push(Vector3(words[8], words[9], words[10], 1.0f));
                    SetReg(vu, 1, Vector3(words[0], words[1], words[2], words[3]));
                    call(kReplay);
                }
                break;
            }
            case kPoseFinish: {
                SetReg(vu, 2, scales.Pop());
                SetReg(vu, 3, translations.Pop());
                vu.vi[1] = static_cast<uint32_t>(j);
                call(kFinish);
                Matrix44& m = workArea[j];
                for (int r = 0; r < 3; ++r) StoreQuadAt(reinterpret_cast<uint8_t*>(m.m[r]), Reg(vu, 4 + r));
                const Vector3 t = Reg(vu, 7);
                const float ts = skeleton.translationScale;
                StoreQuadAt(reinterpret_cast<uint8_t*>(m.m[3]), Vector3(t.x * ts, t.y * ts, t.z * ts, t.w));
                break;
            }
            default:
                break;  // 2, 6 and anything above 11 do nothing
            }
        }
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
