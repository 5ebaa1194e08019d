#pragma once
// The AI heap: one buffer handed over by the match set-up, carved into blocks
// of 16-byte units by first fit with splitting and merging, and thrown away
// in one piece when the match ends. The block headers live in a fixed table
// outside the buffer, so every byte of the buffer is payload; a 1 KiB page
// index leads a release to its header without walking the whole block list.
#include <cstddef>
#include <cstdint>

namespace Ai {

// What the AI heap held on the console, where pointers were 4 bytes.
constexpr uint32_t kConsoleAiHeapBytes = 204800;

// Host objects are larger (8-byte pointers and virtual-table pointers, wider
// padding), so the host heap is the console size times this factor. It must
// stay below 2.56: a block's size is a 15-bit count of 16-byte units, so no
// block, and therefore no heap, can exceed 32767 units (524,272 bytes).
constexpr double kHostAiHeapScale = 2.5;

class MemMngr {
public:
    static constexpr uint32_t kUnitBytes = 16;
    static constexpr int32_t kHeaderCount = 768;
    static constexpr uint32_t kMaxBlockUnits = 0x7FFF;
    static constexpr uint32_t kMaxHeapBytes = kMaxBlockUnits * kUnitBytes;
    static constexpr uint32_t kPageBytes = 1024;
    static constexpr uint16_t kNoBlock = 0xFFFF;

    // The size the match set-up asks for.
    static constexpr uint32_t GetHeapSize() { return uint32_t(kConsoleAiHeapBytes * kHostAiHeapScale); }

    // Makes the one manager over the buffer (size in bytes, at most
    // kMaxHeapBytes; a null buffer makes an empty heap) and stores it in
    // m_pInstance.
    static void Create(void* buffer, uint32_t size);
    // Gives every header back and deletes the manager. The buffer is the
    // caller's.
    static void Destroy();

    static MemMngr* m_pInstance;

    // At least bytes bytes, 16-byte aligned relative to the base. Never
    // null: a heap that cannot serve the request stops the program with
    // "Out of AI Memory".
    void* Allocate(uint32_t bytes);
    // Releases a block obtained from Allocate; null is ignored.
    void Free(void* p);
    // Forgets every block and nulls the base, without touching the buffer.
    void ReleaseAll();

    // Inspection, for diagnostics and tests.
    struct BlockInfo {
        uint32_t offset;  // bytes from the base
        uint32_t bytes;
        bool allocated;
    };
    // Writes up to max blocks in address order; returns how many blocks
    // exist.
    int32_t GetBlocks(BlockInfo* out, int32_t max) const;
    // Headers still available for new blocks.
    int32_t GetFreeHeaderCount() const { return m_freeTop; }
    // Offset in bytes of the lowest free block, or -1 when none is free.
    int32_t GetFirstFreeOffset() const;
    uint8_t* GetBase() const { return m_base; }
    // Bytes in allocated blocks now and at most since the heap was made, and
    // the number of allocated blocks.
    uint32_t GetUsedBytes() const { return m_usedBytes; }
    uint32_t GetHighWaterBytes() const { return m_highWaterBytes; }
    int32_t GetLiveBlockCount() const { return m_liveBlocks; }
    // The most blocks allocated at once since the heap was made.
    int32_t GetHighWaterBlocks() const { return m_highWaterBlocks; }
    uint32_t GetSize() const { return m_size; }

private:
    struct BlockHeader {
        uint16_t next = kNoBlock;
        uint16_t previous = kNoBlock;
        uint16_t start = 0;          // units from the base
        uint16_t sizeAndState = 0;   // bit 15 allocated, bits 0-14 units
    };
    struct PageEntry {
        uint16_t block = kNoBlock;   // a block that starts in the page
        uint16_t offset = 0;         // its start within the page, in bytes
    };
    static constexpr uint16_t kAllocatedBit = 0x8000;

    MemMngr(void* buffer, uint32_t size);
    ~MemMngr();

    uint16_t TakeHeader();
    void NoteInPageIndex(uint16_t block);
    void Split(uint16_t block, uint32_t needUnits);
    void MergeWithNext(uint16_t lower, uint16_t upper);
    uint16_t FindBlock(uint32_t offset) const;
    static uint32_t Units(const BlockHeader& header) { return header.sizeAndState & kMaxBlockUnits; }
    static bool IsAllocated(const BlockHeader& header) { return header.sizeAndState & kAllocatedBit; }

    uint8_t* m_base = nullptr;
    uint32_t m_size = 0;
    uint16_t m_firstBlock = kNoBlock;
    uint16_t m_firstFree = kNoBlock;
    int32_t m_freeTop = kHeaderCount - 1;
    uint32_t m_usedBytes = 0;
    uint32_t m_highWaterBytes = 0;
    int32_t m_liveBlocks = 0;
    int32_t m_highWaterBlocks = 0;
    PageEntry* m_pages = nullptr;
    uint32_t m_pageCount = 0;
    BlockHeader m_headers[kHeaderCount];
    uint16_t m_freeStack[kHeaderCount];
};

// The allocation of every AI class that lives on the AI heap: stops the
// program when there is no heap or it is exhausted.
void* AllocateOnAiHeap(size_t bytes);
// Releases such a block; null is ignored.
void FreeOnAiHeap(void* p);

// A stack of the equal-sized slots of a caller's array.
class MemPoolBase {
public:
    MemPoolBase() = default;
    ~MemPoolBase() { Clear(); }
    MemPoolBase(const MemPoolBase&) = delete;
    MemPoolBase& operator=(const MemPoolBase&) = delete;

    // capacity slots of slotSize bytes from base; the lowest slots are
    // handed out first.
    void Create(int32_t capacity, int32_t slotSize, void* base);
    // A free slot. With every slot in use the program stops: handing out a
    // slot again would give two owners the same memory.
    void* Pop();
    // Returns a slot. Returning more slots than the pool holds stops the
    // program.
    void Push(void* slot);
    void Clear();

    int32_t GetCapacity() const { return m_capacity; }
    int32_t GetFreeCount() const { return m_freeCount; }

private:
    int32_t m_capacity = 0;
    int32_t m_freeCount = 0;
    void** m_freeStack = nullptr;
};

}  // namespace Ai
