#pragma once
// Memory beside the main heap, all bump-allocated:
// - the packet heap and the temporary heap, double-buffered per frame: the
//   frame writes one half while DMA may still read the half of the frame
//   before, and the halves swap once a frame;
// - LinearPool, a bump allocator over one or two main-heap blocks whose
//   contents die together;
// - SlotRing, equal-sized slots of one block for objects that come and go.
#include <cstdint>

// Packet heap. Users write from gPHeap up to the end of the current half and
// then advance gPHeap by what they used (AdvancePHeap, which DmaStream::Close
// calls); the advance stops the program when they went past the half.
extern uint8_t* gPHeap1;
extern uint8_t* gPHeap2;
extern uint8_t* gPHeap;
extern int gPHeapBuffer;  // the half the current frame writes: 0 or 1
extern uint32_t gPHeapSize;  // bytes per half

constexpr uint32_t kGamePHeapHalf = 0x100000;
constexpr uint32_t kMenuPHeapHalf = 0x6E000;

// Both halves in one 64-byte-aligned block.
void CreatePHeap(uint32_t halfSize);
void CreateGamePHeap();
void CreateMenuPHeap();
void FreePHeap();
// Once a frame: the other half becomes current and is written from its start.
void SwapPHeap();
// The end of the half the current frame writes (null without a packet heap).
uint8_t* PHeapHalfEnd();
// Moves gPHeap on by the bytes used and returns it. Bytes that run past the
// end of the current half have overwritten what lies behind it: the program
// stops, naming the overrun, before anything sends them.
uint8_t* AdvancePHeap(uint32_t bytesUsed);

// The temporary heap: scratch data the CPU reads back within the frame.
class THeap {
public:
    static constexpr uint32_t kFrontEndHalf = 0x20000;
    static constexpr uint32_t kMatchHalf = 0x30000;

    // Front-end sizes when set, match sizes when clear.
    static void Create(bool frontEnd);
    static void Free();
    static void Swap();
    // The end of the half the current frame writes (null without a heap).
    static uint8_t* HalfEnd();
    // The temporary heap's advance, as AdvancePHeap.
    static uint8_t* Advance(uint32_t bytesUsed);

    static uint8_t* gTHeap1;
    static uint8_t* gTHeap2;
    static uint8_t* gTHeap;
    static int gTHeapBuffer;
    static uint32_t gTHeapSize;
};

// Six 32-bit words; the blocks and positions are arena offsets.
class LinearPool {
public:
    LinearPool() = default;

    // Takes the block (and a second one when double-buffered) from the main
    // heap; base and cursor stay clear until the owner calls Use.
    void Create(uint32_t size, bool doubleBuffered, uint32_t alignment);
    // Releases both blocks; the pool is empty afterwards.
    void Destroy();
    // Points base and cursor at the start of block 0 or 1.
    void Use(int block);

    // Both stop the program when the pool has no block or the bytes do not
    // fit in it.
    void* Alloc(uint32_t n);
    void* AllocAligned(uint32_t alignment, uint32_t n);

    uint32_t Size() const { return size_; }
    bool IsDoubleBuffered() const { return doubleBuffered_ != 0; }
    void* Block(int block) const;
    void* Base() const;
    void* Cursor() const;

private:
    void* Advance(uint64_t start, uint32_t n);

    uint32_t size_ = 0;
    uint32_t doubleBuffered_ = 1;
    uint32_t block_[2] = {0, 0};
    uint32_t base_ = 0;
    uint32_t cursor_ = 0;
};

class SlotRing {
public:
    SlotRing() = default;

    // `count` slots of `slotSize` bytes in `block` (from the main heap; the
    // ring owns it from now on). The first slot is handed out first.
    void Init(uint32_t slotSize, uint32_t count, void* block);
    // Takes the top free slot; with none free the program stops.
    void* Next();
    // Gives a slot back; it is the next one taken. Giving back more than was
    // taken stops the program.
    void Release(void* slot);
    // Releases the block and the stack; the counts become 0.
    void Destroy();

    uint32_t SlotSize() const { return slotSize_; }
    uint32_t Count() const { return count_; }
    uint32_t FreeCount() const { return free_; }

private:
    uint32_t slotSize_ = 0;
    uint32_t count_ = 0;
    uint32_t free_ = 0;
    void* block_ = nullptr;
    void** stack_ = nullptr;
};
