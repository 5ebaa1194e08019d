#pragma once
// A skeleton's evaluation set up by hand for the pose program: the skeleton
// program selected on vector unit 0, bind matrices uploaded, and a work area
// in the scratchpad (joint matrices, mirror table, the cards' data, stacks).
// Channel data is built from key blocks written word by word.
#include <cstring>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/PoseSample.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/DmaAddress.h"

namespace test {

// Channel data: masks (joints 0-31), a frame table and key blocks. Each key
// block holds rotation words, then translation triples (metres), then scale
// triples, for the set bits in joint order.
struct ChannelBuilder {
    uint32_t rotMask = 0, transMask = 0, scaleMask = 0;
    std::vector<std::vector<uint32_t>> blocks;  // raw words
    std::vector<uint16_t> table;                // block index | flags (bits 14-15)

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out(36 + 2 * table.size());
        out.resize((out.size() + 3) & ~size_t(3));
        platform::WriteU32LE(&out[0], rotMask);
        platform::WriteU32LE(&out[12], transMask);
        platform::WriteU32LE(&out[24], scaleMask);
        std::vector<uint32_t> offsets;
        for (const auto& b : blocks) {
            offsets.push_back(static_cast<uint32_t>(out.size() / 4));
            for (uint32_t w : b) {
                out.resize(out.size() + 4);
                platform::WriteU32LE(&out[out.size() - 4], w);
            }
        }
        for (size_t i = 0; i < table.size(); ++i)
            platform::WriteU16LE(&out[36 + 2 * i], static_cast<uint16_t>(offsets[table[i] & 0x3FFF] | (table[i] & 0xC000)));
        return out;
    }
};

inline uint32_t FloatWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

class PoseBench {
public:
    static constexpr int kJoints = 27;

    explicit PoseBench(int joints = kJoints) : jointCount(joints) {
        gVu0SinglePrograms[0] = SkeletonVuProgram();
        SelectVuMicroProgram(1);
        SetupVu0ForSkeletons();
        binds.assign(jointCount, Matrix44());
        flags.assign(jointCount, 0x80);
        skeleton.jointCount = jointCount;
        skeleton.jointFlags = flags.data();
        uint8_t* base = platform::ScratchpadBase();
        work = reinterpret_cast<Matrix44*>(base);
        mirror = base + 64 * jointCount;
        data = mirror + WriteMirrorTable(mirror, jointCount);
        cursor = data;
    }

    void Upload() { UploadBindPose(binds.data(), jointCount, this); }

    // Appends a sample record of the animation at the frame position.
    float AddSample(const IAL0_Animation& a, float framePosition) {
        const AnimationKeys k = FindAnimationKeys(a, framePosition);
        cursor = WriteSampleRecord(cursor, a, k, true, platform::ScratchpadBase() + platform::kScratchpadBytes);
        return k.h;
    }

    void Run(const std::vector<uint32_t>& words) {
        stream.Clear();
        for (uint32_t w : words) stream.Append(w);
        RunPoseProgram(skeleton, data, mirror, work, cursor, stream.Words(), current.data());
    }

    int jointCount;
    std::vector<Matrix44> binds;
    std::vector<uint16_t> flags;
    std::vector<Matrix44> current = std::vector<Matrix44>(64);
    PoseSkeleton skeleton;
    Matrix44* work;
    uint8_t* mirror;
    uint8_t* data;
    uint8_t* cursor;
    PoseCommandStream stream;
};

// An animation record over channel data the caller keeps.
inline IAL0_Animation MakeAnimation(const std::vector<uint8_t>& channels, uint32_t frames, float fps = 30.0f) {
    IAL0_Animation a;
    a.channelData = channels.data();
    a.frameCount = frames;
    a.framesPerSecond = fps;
    a.channelCounts = static_cast<uint32_t>(__builtin_popcount(platform::ReadU32LE(&channels[0]))) |
                      static_cast<uint32_t>(__builtin_popcount(platform::ReadU32LE(&channels[12]))) << 8 |
                      static_cast<uint32_t>(__builtin_popcount(platform::ReadU32LE(&channels[24]))) << 16;
    return a;
}

}  // namespace test
