/*
 * Hands out memory by moving a position through a block, or from a stack of equal slots. The
 * packet and temporary heaps live in two sets of globals, and DoubleBuffer binds to either set so
 * that both share one create, swap and free. Their users write first and report the bytes
 * afterwards, so an overrun is found only after the fact. LinearPool instead checks the room
 * before it returns an address. SlotRing keeps its free slots on a stack. Running out stops the
 * program in all of them.
 */
#include "core/FrameHeaps.h"

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "platform/Arena.h"

namespace {

// DMA packets may start at the beginning of any half or pool.
constexpr uint32_t kHalfAlignment = 64;

// Holds only references, so a temporary one can be built for each call and its changes land in the
// globals.
struct DoubleBuffer {
    uint8_t*& first;
    uint8_t*& second;
    uint8_t*& position;
    int& buffer;
    uint32_t& size;

    void Create(uint32_t halfSize) {
        // One allocation holds both halves, so freeing first releases both. The second half is
        // 64-byte aligned only if halfSize is a multiple of 64.
        first = static_cast<uint8_t*>(MallocAligned(kHalfAlignment, 2 * halfSize));
        second = first + halfSize;
        position = first;
        buffer = 0;
        size = halfSize;
    }
    void Destroy() {
        ::Free(first);
        first = second = position = nullptr;
        buffer = 0;
        size = 0;
    }
    void Swap() {
        const int old = buffer;
        buffer = 1 - old;
        // The new half is written from its start, so what it held two frames ago is given up here.
        position = old == 1 ? first : second;
    }
};

// The order must match the member order of DoubleBuffer; swapping two pointers would still
// compile.
DoubleBuffer PacketHeap() { return {gPHeap1, gPHeap2, gPHeap, gPHeapBuffer, gPHeapSize}; }
DoubleBuffer TempHeap() {
    return {THeap::gTHeap1, THeap::gTHeap2, THeap::gTHeap, THeap::gTHeapBuffer, THeap::gTHeapSize};
}

}  // namespace

// ---------------------------------------------------------------------------
// Packet and temporary heaps

uint8_t* gPHeap1 = nullptr;
uint8_t* gPHeap2 = nullptr;
uint8_t* gPHeap = nullptr;
int gPHeapBuffer = 0;
uint32_t gPHeapSize = 0;

void CreatePHeap(uint32_t halfSize) { PacketHeap().Create(halfSize); }
void CreateGamePHeap() { CreatePHeap(kGamePHeapHalf); }
void CreateMenuPHeap() { CreatePHeap(kMenuPHeapHalf); }
void FreePHeap() { PacketHeap().Destroy(); }
void SwapPHeap() { PacketHeap().Swap(); }

uint8_t* PHeapHalfEnd() {
    if (gPHeap1 == nullptr) return nullptr;
    return (gPHeapBuffer == 0 ? gPHeap1 : gPHeap2) + gPHeapSize;
}

uint8_t* AdvancePHeap(uint32_t bytesUsed) {
    uint8_t* end = PHeapHalfEnd();
    if (end == nullptr) FatalErrorScreen("Packet heap: advanced with no packet heap");
    const uint64_t left = static_cast<uint64_t>(end - gPHeap);
    // Filling the half exactly is allowed. With 16 bytes left, using 20 stops the program and
    // reports 4 bytes too many.
    if (bytesUsed > left)
        FatalErrorf("Packet heap: %u bytes written past the end of the current half (%u bytes)",
                    static_cast<uint32_t>(bytesUsed - left), gPHeapSize);
    gPHeap += bytesUsed;
    return gPHeap;
}

uint8_t* THeap::HalfEnd() {
    if (gTHeap1 == nullptr) return nullptr;
    return (gTHeapBuffer ? gTHeap2 : gTHeap1) + gTHeapSize;
}

uint8_t* THeap::Advance(uint32_t bytesUsed) {
    uint8_t* end = HalfEnd();
    if (end == nullptr) FatalErrorScreen("Temporary heap: advanced with no temporary heap");
    const uint64_t left = static_cast<uint64_t>(end - gTHeap);
    if (bytesUsed > left)
        FatalErrorf("Temporary heap: %u bytes written past the end of the current half (%u bytes)",
                    static_cast<uint32_t>(bytesUsed - left), gTHeapSize);
    gTHeap += bytesUsed;
    return gTHeap;
}

uint8_t* THeap::gTHeap1 = nullptr;
uint8_t* THeap::gTHeap2 = nullptr;
uint8_t* THeap::gTHeap = nullptr;
int THeap::gTHeapBuffer = 0;
uint32_t THeap::gTHeapSize = 0;

void THeap::Create(bool frontEnd) { TempHeap().Create(frontEnd ? kFrontEndHalf : kMatchHalf); }
void THeap::Free() { TempHeap().Destroy(); }
void THeap::Swap() { TempHeap().Swap(); }

// ---------------------------------------------------------------------------
// LinearPool

void LinearPool::Create(uint32_t size, bool doubleBuffered, uint32_t alignment) {
    size_ = size;
    doubleBuffered_ = doubleBuffered ? 1 : 0;
    block_[0] = platform::ArenaOffset(MallocAligned(alignment, size));
    block_[1] = doubleBuffered ? platform::ArenaOffset(MallocAligned(alignment, size)) : 0;
    // Offset 0 stands for "no block chosen", which Advance refuses.
    base_ = 0;
    cursor_ = 0;
}

void LinearPool::Destroy() {
    ::Free(platform::ArenaPtr(block_[0]));
    ::Free(platform::ArenaPtr(block_[1]));
    size_ = 0;
    block_[0] = block_[1] = 0;
    base_ = 0;
    cursor_ = 0;
}

// Also rewinds: calling it again for the same block makes its whole space available anew, and
// earlier allocations will be overwritten. Choosing block 1 of a single-buffered pool leaves the
// offsets 0, so the next allocation stops.
void LinearPool::Use(int block) { base_ = cursor_ = block_[block == 0 ? 0 : 1]; }

void* LinearPool::Block(int block) const { return platform::ArenaPtr(block_[block == 0 ? 0 : 1]); }
void* LinearPool::Base() const { return platform::ArenaPtr(base_); }
void* LinearPool::Cursor() const { return platform::ArenaPtr(cursor_); }

void* LinearPool::Advance(uint64_t start, uint32_t n) {
    if (size_ == 0 || cursor_ == 0 || base_ == 0)
        FatalErrorf("LinearPool: allocation of %u bytes from a pool without a block", n);
    // The sum is 64 bits wide, so a huge n cannot wrap round and pass. Padding counts as used:
    // with size 256, base 4096 and cursor 4196, an allocation aligned to 64 starts at 4224, so 128
    // bytes just fit and 129 stop.
    if (start + n - base_ > size_)
        FatalErrorf("LinearPool: allocation of %u bytes overflows the pool (%llu of %u bytes used)", n,
                    static_cast<unsigned long long>(cursor_ - base_), size_);
    cursor_ = static_cast<uint32_t>(start + n);
    return platform::ArenaPtr(static_cast<uint32_t>(start));
}

// Starts right at the cursor, so its alignment depends on the sizes allocated before.
void* LinearPool::Alloc(uint32_t n) { return Advance(cursor_, n); }

void* LinearPool::AllocAligned(uint32_t alignment, uint32_t n) {
    if (alignment == 0) alignment = 1;
    // Arena offsets share the alignment of addresses: the arena is page-aligned.
    const uint64_t start = (uint64_t{cursor_} + alignment - 1) / alignment * alignment;
    return Advance(cursor_ == 0 ? 0 : start, n);
}

// ---------------------------------------------------------------------------
// SlotRing

void SlotRing::Init(uint32_t slotSize, uint32_t count, void* block) {
    slotSize_ = slotSize;
    count_ = count;
    block_ = block;
    stack_ = static_cast<void**>(Malloc(count * static_cast<uint32_t>(sizeof(void*))));
    // The top of the stack is taken first: the first slot goes on top.
    for (uint32_t i = 0; i < count; ++i) stack_[i] = static_cast<uint8_t*>(block) + size_t{count - 1 - i} * slotSize;
    free_ = count;
}

void* SlotRing::Next() {
    if (free_ == 0) FatalErrorf("SlotRing: all %u slots are taken", count_);
    return stack_[--free_];
}

void SlotRing::Release(void* slot) {
    // Only the number of free slots is checked, so the caller must give each taken slot back just
    // once.
    if (free_ >= count_) FatalErrorf("SlotRing: slot %p given back while all %u slots are free", slot, count_);
    stack_[free_++] = slot;
}

// Frees the slots' own memory too, so no slot may be in use any more.
void SlotRing::Destroy() {
    ::Free(block_);
    ::Free(stack_);
    block_ = nullptr;
    stack_ = nullptr;
    slotSize_ = count_ = free_ = 0;
}
