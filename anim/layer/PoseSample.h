#pragma once
// The sample record of one animation at one frame position, as the pose
// program's opcode 1 reads it: the channel masks, the channel counts with the
// keys' table flags, pointers (DMA form) to each key's slots, and the slots
// themselves, indexed by joint. The quaternion card writes one per frame.
#include <cstdint>

class IAL0_Animation;

struct AnimationKeys {
    uint32_t entryA = 0;  // frame-table indexes
    uint32_t entryB = 0;
    float h = 0.0f;       // fraction from key A to key B
};

// Keys A and B around frame position p: entry c | 1 with bit 15 set means
// keys one frame apart (c, c + 1); otherwise two apart around the even frame.
AnimationKeys FindAnimationKeys(const IAL0_Animation& animation, float framePosition);

// Writes the record at `data` (16-byte aligned) for the keys; with `expand`
// the keys' slots of joints 0-31 follow. Returns the next record's start (the
// end rounded up to 16 bytes). Writing past `limit` stops the program.
uint8_t* WriteSampleRecord(uint8_t* data, const IAL0_Animation& animation, const AnimationKeys& keys, bool expand,
                           const uint8_t* limit);
