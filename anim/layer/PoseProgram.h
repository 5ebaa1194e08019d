#pragma once
// The pose program: a card tree appends opcodes to a command stream and data
// to a data area in the scratchpad; the program runs the stream once per
// joint and leaves the joint's local matrix in the work area. The arithmetic
// runs as routines of the skeleton program on vector unit 0 (VU0 single
// program 1), which keeps a stack of quaternions in its data memory; the
// translation and scale stacks live in the scratchpad after the cards' data.
//
// Host form: the skeleton program is a host code image whose instructions
// name its routines. RunPoseProgram checks once per run that VU0's micro
// memory holds them (absent code stops the program, as a call into it
// would), then does their arithmetic itself: it reads the stream once,
// resolving the sample records and checking the stacks' depths, and walks
// the steps for four joints at a time, one a lane of the host's vector
// registers, with the stacks in its own memory. Each lane's arithmetic is the
// routines' own, operation for operation, so the poses are the same bits.
#include <cstdint>

#include "core/Matrix44.h"

class VuMicroProgram;

enum PoseOpcode : uint32_t {
    kPoseEnd = 0,
    kPoseSample = 1,      // float fraction: the next sample record
    kPoseNop2 = 2,
    kPoseEndMirror = 3,   // reflect the top rotation and translation, joint back
    kPoseBeginMirror = 4, // joint index to its mirror
    kPoseBlend = 5,       // float weight: blend the two top values
    kPoseNop6 = 6,
    kPoseFinish = 7,      // build the joint's matrix
    kPoseAdd = 8,         // top rotation onto the one below
    kPoseJointTable = 9,  // the joint's entry of a per-joint table
    kPoseCapture = 10,    // arena offset of a pose record array
    kPoseReplay = 11,     // arena offset of a pose record array
};

// The sample record that opcode 1 reads (offsets from the record). Its
// pointer words hold DMA-form addresses. Key slots are indexed by joint:
// 4 bytes a rotation word, 12 bytes a translation (already in skeleton units)
// or a scale.
namespace SampleRecord {
constexpr uint32_t kRotationMask = 0x00;     // 3 words and a 0 word
constexpr uint32_t kTranslationMask = 0x10;
constexpr uint32_t kScaleMask = 0x20;
constexpr uint32_t kChannelCounts = 0x30;
constexpr uint32_t kKeyATranslations = 0x34;
constexpr uint32_t kKeyAScales = 0x38;
constexpr uint32_t kKeyBRotations = 0x40;
constexpr uint32_t kKeyBTranslations = 0x44;
constexpr uint32_t kKeyBScales = 0x48;
constexpr uint32_t kNextRecord = 0x4C;
constexpr uint32_t kKeyARotations = 0x50;   // the slots themselves start here
}  // namespace SampleRecord

constexpr uint32_t kPoseStreamWords = 200;
constexpr int kPoseValueStackEntries = 20;          // translations, and scales
constexpr uint32_t kPoseValueStackBytes = 2 * 320;  // both stacks
constexpr int kPoseMaxJoints = 50;                  // the bind matrices VU0 holds
constexpr uint32_t kJointHasOverride = 0x200;

// A skeleton's command stream: 200 words; one more stops the program.
class PoseCommandStream {
public:
    void Clear() { m_count = 0; }
    void Append(uint32_t word);
    void AppendFloat(float value);
    uint32_t Count() const { return m_count; }
    const uint32_t* Words() const { return m_words; }

private:
    uint32_t m_words[kPoseStreamWords] = {};
    uint32_t m_count = 0;
};

// Joint j's mirror joint: 7-12 swap with 13-18 and 19-22 with 23-26, joints
// 0-6 map to themselves and every joint beyond 26 to 0.
uint8_t MirrorJoint(int joint);
// Writes the mirror table of the joints, rounded up to 16 bytes (zeros).
// Returns the bytes written.
uint32_t WriteMirrorTable(uint8_t* out, int jointCount);

// What the pose program reads of a skeleton.
struct PoseSkeleton {
    int jointCount = 0;
    uint16_t* jointFlags = nullptr;  // bit 9: take the override matrix
    float translationScale = 1.0f;
    // The caller puts joint 0's matrix in the work area itself (the root
    // from the cards): the program leaves it alone unless the stream
    // captures pose records, which hold every joint.
    bool rootGiven = false;
};

// Runs the stream for every joint: the stream's data starts at `dataStart`;
// `stackBase` is the end of the cards' data (the value stacks follow it);
// `currentBuffer` holds the override matrices. Data, stacks and records are
// addressed in DMA form and checked: a read outside the scratchpad or the
// arena, a stack past its depth or a stream without its end stops the
// program with a message.
void RunPoseProgram(const PoseSkeleton& skeleton, uint8_t* dataStart, const uint8_t* mirrorTable,
                    Matrix44* workArea, uint8_t* stackBase, const uint32_t* commandStream,
                    const Matrix44* currentBuffer);

// The skeleton program's host image with its routines registered, for
// gVu0SinglePrograms[0]. The image lives in the arena; the program is made
// once.
VuMicroProgram* SkeletonVuProgram();
