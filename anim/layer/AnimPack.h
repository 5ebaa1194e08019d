#pragma once
// Animation packs (".taf"): loaded whole into one buffer and used in place.
// The chunks are walked, the sorted name directory searched, and an
// IAL0_Animation filled with pointers into the buffer. A pack is checked
// whole when it is loaded or wrapped (AnimPackFormat::Check), so the walkers
// below never leave it; a bad pack stops the program naming it.
#include <cstddef>
#include <cstdint>

#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/ObjectPool.h"

class AnimPack;

// The per-clip record the cards play. Pointers go into the pack's buffer.
class IAL0_Animation : public AL0_Pooled<IAL0_Animation> {
public:
    static constexpr const char* kPoolName = "IAL0_Animation";
    static constexpr uint32_t kPoolRequest = 150;

    uint32_t channelCounts = 0;  // rotations | translations << 8 | scales << 16
    const uint8_t* channelData = nullptr;
    const uint8_t* chunk = nullptr;
    const uint8_t* header = nullptr;
    uint32_t loopFlag = 0;
    float framesPerSecond = 0.0f;
    uint32_t frameCount = 0;

    static IAL0_Animation* Allocate();
    // n consecutive records, each with its pointers and loop flag cleared.
    static IAL0_Animation* AllocateArray(uint32_t n);
    static void Free(IAL0_Animation* animation);
    // Fills the record from an animation chunk of a checked pack.
    static bool Read(IAL0_Animation* animation, const uint8_t* chunk);

    // The channel data's masks and frame table.
    const uint8_t* RotationMask() const { return channelData; }
    const uint8_t* TranslationMask() const { return channelData + 12; }
    const uint8_t* ScaleMask() const { return channelData + 24; }
    // Inline: every sample of every card reads it.
    uint16_t FrameEntry(uint32_t index) const {
        const uint8_t* p = channelData + AnimPackFormat::kFrameTable + 2 * index;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    // Duration in milliseconds: (frames - 1) / (frames per second x 0.001).
    float DurationMs() const;
};

// Chunk walking over a checked pack.
struct AnimChunkIterator {
    const uint8_t* chunk = nullptr;
    int64_t remaining = 0;
};

class AnimChunk {
public:
    static uint16_t Tag(const uint8_t* chunk);
    static uint32_t Id(const uint8_t* chunk);
    static uint16_t Count(const uint8_t* chunk);
    static uint32_t Size(const uint8_t* chunk);
    static bool IsContainer(const uint8_t* chunk);
    static const uint8_t* Data(const uint8_t* chunk) { return chunk + 8; }
    static uint64_t Length(const uint8_t* chunk);

    static const uint8_t* FindTopLevel(const AnimPack& pack, uint32_t id);
    static const uint8_t* Begin(const AnimPack& pack, AnimChunkIterator* it);
    static const uint8_t* FindChild(const uint8_t* container, uint32_t id);
    static const uint8_t* FirstChild(const uint8_t* container, AnimChunkIterator* it);
    static const uint8_t* NextChild(AnimChunkIterator* it);
};

class AnimPack {
public:
    AnimPack() = default;
    ~AnimPack();
    AnimPack(const AnimPack&) = delete;
    AnimPack& operator=(const AnimPack&) = delete;

    // Loads the whole file; a missing or bad pack stops the program naming it.
    bool Load(const char* path);
    // Wraps a buffer (not owned), checked the same way.
    void SetBuffer(const uint8_t* buffer, uint32_t size, const char* name = "animation pack buffer");

    static bool GetAnimationDirectory(const AnimPack& pack, const uint8_t** out);
    static bool GetSkeletonDirectory(const AnimPack& pack, const uint8_t** out);
    // The motion database's tables (children 12, 13 and 27).
    static bool GetDirectoryChild(const AnimPack& pack, uint32_t id, const uint8_t** out);
    static bool DirectoryBegin(const uint8_t* directory, int* index);
    static bool DirectoryNext(const uint8_t* directory, int* index);
    static const char* EntryName(const uint8_t* directory, int index);
    static bool LoadAnimationByName(const AnimPack& pack, IAL0_Animation* animation, const char* name);
    static bool ReadAnimationAt(const AnimPack& pack, IAL0_Animation* animation, const uint8_t* directory, int index);
    static bool GetEntryAddress(const AnimPack& pack, const uint8_t** out, const uint8_t* directory, int index);

    const uint8_t* buffer = nullptr;
    uint32_t size = 0;
    int32_t owned = 0;
};

bool LoadAnimPack(AnimPack* pack, const char* path);
void WrapAnimPack(AnimPack* pack, const uint8_t* buffer, uint32_t size);

// The ball's animations: the skeleton "BALL_SKEL"'s chunk 10, read into one
// record or an array (children in order, from the array's last element
// backwards). Null when the pack has none; the count goes to `count`.
IAL0_Animation* LoadBallAnimations(const AnimPack& pack, int* count);
// The name of the ball animation that an animation chunk names (its child
// 132), or null.
const char* BallAnimationName(const uint8_t* animationChunk);
