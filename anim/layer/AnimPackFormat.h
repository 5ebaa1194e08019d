#pragma once
// The animation pack (".taf") as bytes: chunk headers, the ids the readers
// look for, and the check that a whole pack is sound before anything walks it.
// Standalone (byte-order helpers only), so the animation tool and the fuzz
// target share it.
#include <cstddef>
#include <cstdint>

namespace AnimPackFormat {

constexpr uint32_t kHeaderBytes = 8;
// Chunk ids.
constexpr uint32_t kAnimationChunk = 1;  // the tool's id for an animation container
constexpr uint32_t kHeader = 2;
constexpr uint32_t kDirectories = 6;
constexpr uint32_t kAnimationDirectory = 7;
constexpr uint32_t kSkeletonChunk = 9;   // the tool's id for a skeleton container
constexpr uint32_t kSkeletonAnimations = 10;
constexpr uint32_t kSkeletonDirectory = 11;
// The motion database's group pack: the group directory (offset, name; -2
// for a group without a chunk), chunk 12 and the parameter definitions.
constexpr uint32_t kGroupDirectoryExtra = 12;
constexpr uint32_t kGroupDirectory = 13;
constexpr uint32_t kParamDefinitions = 27;
// Its children: definitions (key 16 bits, 2 bytes unused, kind 32 bits, the
// name and its end), alone or first of a holder.
constexpr uint32_t kParamDefinitionHolder = 28;
constexpr uint32_t kParamDefinition = 29;
constexpr uint32_t kParamDefinitionName = 8;
constexpr int32_t kEmptyEntry = -2;
constexpr uint32_t kChannelData = 33;
constexpr uint32_t kFrameCount = 101;
constexpr uint32_t kLoopFlag = 102;
constexpr uint32_t kFramesPerSecond = 103;
constexpr uint32_t kBallAnimationName = 132;
// Frame events the match reads (event chunks in the header, one record per
// event, the frame word first): 128 ball contacts, 20-byte records of the
// frame, three floats (0 until ball play gives them meaning) and the type at
// offset 16 (0 contact or catch, 1 strike, 2 and 4 release, 3 and 5 ignored
// by the AI); 126 and 127 a slide's start and end and 131 the ball passing
// between a keeper's hands, the frame alone (4-byte records).
constexpr uint32_t kContactEvents = 128;
constexpr uint32_t kSlideStartEvent = 126;
constexpr uint32_t kSlideEndEvent = 127;
constexpr uint32_t kHandSwitchEvent = 131;
constexpr uint32_t kContactTypeOffset = 16;
// Channel data: three 96-bit masks, then the frame table.
constexpr uint32_t kMaskBytes = 12;
constexpr uint32_t kFrameTable = 36;
constexpr uint32_t kFrameOffsetMask = 0x3FFF;  // words from the channel data's start
constexpr uint32_t kOddKeyFlag = 0x8000;
// The frame rates a pack may give a clip.
constexpr float kMinFramesPerSecond = 0.001f;
constexpr float kMaxFramesPerSecond = 1000.0f;

inline uint32_t TagId(uint16_t tag) { return (tag >> 1) & 0x7FFFu; }
inline bool TagIsContainer(uint16_t tag) { return (tag & 1u) != 0; }
inline uint16_t MakeTag(uint32_t id, bool container) { return static_cast<uint16_t>(id << 1 | (container ? 1u : 0u)); }

// The length of a chunk as its next sibling is reached: `size` for a
// container, (count x size + 8) rounded up to 8 for a leaf.
uint64_t ChunkLength(const uint8_t* chunk);

// Bits set in a 96-bit mask.
uint32_t MaskBits(const uint8_t* mask);

// Checks a whole pack: every chunk inside its parent and the buffer, every
// container at least a header long, every directory entry's name terminated
// and its offset on a chunk inside the pack, and every animation chunk that a
// directory or a skeleton reaches: header values of 4 bytes (the first of
// each is the one read), a frame rate from 0.001 to 1000, events of at least their frame word, channel data with
// frame count + 2 table entries whose key blocks lie inside it; every
// parameter definition a leaf with its name's end inside it. Null when
// sound, else a description of the first fault (static text).
const char* Check(const uint8_t* pack, size_t size);
// The same for one animation chunk at `chunk` (already inside the pack).
const char* CheckAnimation(const uint8_t* chunk, const uint8_t* end);

}  // namespace AnimPackFormat
