/*
 * Hands out memory from one caller-supplied buffer by first fit, and keeps a separate stack of
 * free slots for fixed-size pools. Blocks are described by headers kept outside the buffer and
 * linked by index in address order. A release finds its header through a per-page index and joins
 * free neighbours at once, so two free blocks never stay side by side. AllocateOnAiHeap and
 * FreeOnAiHeap pass requests to the single instance, which has to be created first.
 */
#include "ai/framework/MemMngr.h"

#include <cstddef>

#include "core/CrashScreen.h"

namespace Ai {

static_assert(MemMngr::GetHeapSize() <= MemMngr::kMaxHeapBytes, "the AI heap must fit the 15-bit block size");
static_assert(MemMngr::GetHeapSize() % MemMngr::kUnitBytes == 0, "the AI heap is whole units");

namespace {
constexpr const char* kOutOfMemory = "Out of AI Memory";
}

MemMngr* MemMngr::m_pInstance = nullptr;

void MemMngr::Create(void* buffer, uint32_t size) { m_pInstance = new MemMngr(buffer, size); }

void MemMngr::Destroy() {
    if (!m_pInstance) return;
    m_pInstance->ReleaseAll();
    delete m_pInstance;
    m_pInstance = nullptr;
}

// A null buffer counts as size 0: the heap then has one block of no units, and the first
// allocation ends as out of memory.
MemMngr::MemMngr(void* buffer, uint32_t size) : m_base(static_cast<uint8_t*>(buffer)), m_size(buffer ? size : 0) {
    if (m_size > kMaxHeapBytes)
        FatalErrorf("AI heap of %u bytes is larger than a block can be (%u bytes)", m_size, kMaxHeapBytes);
    // Header 0 lies at the bottom of the stack, where TakeHeader stops short of it.
    for (int32_t i = 0; i < kHeaderCount; ++i) m_freeStack[i] = uint16_t(i);
    // The extra entry covers a last partial page, and gives an empty heap the one entry its first
    // block needs.
    m_pageCount = m_size / kPageBytes + 1;
    m_pages = new PageEntry[m_pageCount];

    const uint16_t first = TakeHeader();
    m_headers[first].sizeAndState = uint16_t(m_size / kUnitBytes);
    m_firstBlock = first;
    m_firstFree = first;
    NoteInPageIndex(first);
}

// Only the page index is released; the buffer stays with whoever passed it to Create.
MemMngr::~MemMngr() { delete[] m_pages; }

// Forgets the blocks without running destructors of objects still in them. With no block listed
// and no base, a later Allocate or a Free of a non-null pointer stops the program.
void MemMngr::ReleaseAll() {
    for (int32_t i = 0; i < kHeaderCount; ++i) {
        m_headers[i] = BlockHeader();
        m_freeStack[i] = uint16_t(i);
    }
    m_freeTop = kHeaderCount - 1;
    m_firstBlock = kNoBlock;
    m_firstFree = kNoBlock;
    m_base = nullptr;
    m_usedBytes = 0;
    m_liveBlocks = 0;
}

// Header 0 is never handed out: a header is taken only while the top is 1 or
// more, which caps the heap at 767 blocks.
uint16_t MemMngr::TakeHeader() {
    if (m_freeTop < 1) FatalErrorScreen(kOutOfMemory);
    return m_freeStack[m_freeTop--];
}

// The entry names the lowest-starting block of its page that allocation has
// seen; a release uses it as the starting point of a short walk.
void MemMngr::NoteInPageIndex(uint16_t block) {
    const uint32_t offset = uint32_t(m_headers[block].start) * kUnitBytes;
    PageEntry& entry = m_pages[offset / kPageBytes];
    const uint16_t inPage = uint16_t(offset % kPageBytes);
    if (entry.block == kNoBlock || inPage < entry.offset) {
        entry.block = block;
        entry.offset = inPage;
    }
}

// Needs needUnits below the block's size, so the rest is never empty. Splitting 10 units at start
// 20 for a need of 4 leaves the front at 20 with 4 units and a new free block at 24 with 6.
void MemMngr::Split(uint16_t block, uint32_t needUnits) {
    const uint16_t rest = TakeHeader();
    BlockHeader& front = m_headers[block];
    BlockHeader& back = m_headers[rest];
    back.sizeAndState = uint16_t(Units(front) - needUnits);
    back.start = uint16_t(front.start + needUnits);
    back.next = front.next;
    back.previous = block;
    if (front.next != kNoBlock) m_headers[front.next].previous = rest;
    front.next = rest;
    front.sizeAndState = uint16_t((front.sizeAndState & kAllocatedBit) | needUnits);
    // The front is about to be allocated, so the lowest free block is now the rest.
    if (m_firstFree == block) m_firstFree = rest;
}

void* MemMngr::Allocate(uint32_t bytes) {
    // A zero-byte request still gets a unit of its own: two live objects
    // must never share an address.
    const uint64_t need = bytes == 0 ? kUnitBytes : (uint64_t(bytes) + kUnitBytes - 1) & ~uint64_t(kUnitBytes - 1);
    // The sum is done in 64 bits because rounding up a request near the 32-bit limit would
    // otherwise wrap to a tiny one.
    const uint64_t needUnits = need / kUnitBytes;

    // m_firstFree is the lowest free block, so nothing before it can serve the request.
    uint16_t block = m_firstFree;
    while (block != kNoBlock && (IsAllocated(m_headers[block]) || needUnits > Units(m_headers[block])))
        block = m_headers[block].next;
    if (block == kNoBlock) FatalErrorScreen(kOutOfMemory);

    // An exact fit is taken whole and costs no header.
    if (needUnits < Units(m_headers[block])) Split(block, uint32_t(needUnits));
    m_headers[block].sizeAndState |= kAllocatedBit;
    NoteInPageIndex(block);
    m_usedBytes += Units(m_headers[block]) * kUnitBytes;
    if (m_usedBytes > m_highWaterBytes) m_highWaterBytes = m_usedBytes;
    ++m_liveBlocks;
    if (m_liveBlocks > m_highWaterBlocks) m_highWaterBlocks = m_liveBlocks;
    while (m_firstFree != kNoBlock && IsAllocated(m_headers[m_firstFree])) m_firstFree = m_headers[m_firstFree].next;
    return m_base + uint32_t(m_headers[block].start) * kUnitBytes;
}

// The block that starts at offset, found from the page index. Anything but
// the start of an allocated block is a caller's error that would corrupt the
// heap, so it stops the program instead.
uint16_t MemMngr::FindBlock(uint32_t offset) const {
    // Free has already checked the range, so the page number lies within the index.
    const PageEntry& entry = m_pages[offset / kPageBytes];
    uint16_t block = entry.block;
    if (block != kNoBlock) {
        if (offset % kPageBytes < entry.offset) {
            block = m_headers[block].previous;
        } else {
            // Address order lets the walk stop at the first block that does not start below
            // offset.
            while (block != kNoBlock && uint32_t(m_headers[block].start) * kUnitBytes < offset)
                block = m_headers[block].next;
        }
    }
    if (block == kNoBlock || uint32_t(m_headers[block].start) * kUnitBytes != offset ||
        !IsAllocated(m_headers[block]))
        FatalErrorf("AI heap: release at offset %u, where no allocated block starts", offset);
    return block;
}

void MemMngr::Free(void* p) {
    if (!p) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    if (!m_base || bytes < m_base || bytes >= m_base + m_size)
        FatalErrorScreen("AI heap: release of memory that does not belong to it");
    const uint16_t block = FindBlock(uint32_t(bytes - m_base));

    BlockHeader& header = m_headers[block];
    // The counters change before any merge, because merging alters or clears this header's size.
    m_usedBytes -= Units(header) * kUnitBytes;
    --m_liveBlocks;
    header.sizeAndState &= uint16_t(~kAllocatedBit);
    if (m_firstFree == kNoBlock || header.start < m_headers[m_firstFree].start) m_firstFree = block;
    // The next block is joined first, since joining the previous one gives this header back.
    // Releasing 4 units between free blocks of 3 and 5 makes 9, then 12 under the first block's
    // header.
    if (header.next != kNoBlock && !IsAllocated(m_headers[header.next])) MergeWithNext(block, header.next);
    if (header.previous != kNoBlock && !IsAllocated(m_headers[header.previous]))
        MergeWithNext(header.previous, block);
}

// Upper must directly follow lower and both must be free; lower keeps its start and takes over
// upper's units.
void MemMngr::MergeWithNext(uint16_t lower, uint16_t upper) {
    BlockHeader& a = m_headers[lower];
    BlockHeader& b = m_headers[upper];
    if (m_firstFree == upper) m_firstFree = lower;

    // The page entry must not go on naming a header that returns to the
    // stack: hand it to a neighbour that starts in the same page.
    const uint32_t offset = uint32_t(b.start) * kUnitBytes;
    PageEntry& entry = m_pages[offset / kPageBytes];
    if (entry.block == upper) {
        auto samePage = [&](uint16_t other) {
            return other != kNoBlock && uint32_t(m_headers[other].start) * kUnitBytes / kPageBytes == offset / kPageBytes;
        };
        if (samePage(b.next)) {
            entry.block = b.next;
            entry.offset = uint16_t(uint32_t(m_headers[b.next].start) * kUnitBytes % kPageBytes);
        } else if (samePage(b.previous)) {
            entry.block = b.previous;
            entry.offset = uint16_t(uint32_t(m_headers[b.previous].start) * kUnitBytes % kPageBytes);
        } else {
            // Blocks are in address order, so if neither neighbour starts in this page, no other
            // block does.
            entry.block = kNoBlock;
        }
    }

    a.sizeAndState = uint16_t((a.sizeAndState & kAllocatedBit) | (Units(a) + Units(b)));
    a.next = b.next;
    if (b.next != kNoBlock) m_headers[b.next].previous = lower;
    b = BlockHeader();
    m_freeStack[++m_freeTop] = upper;
}

// Returns the full number of blocks even when out is too small: with 5 blocks and max 3, three are
// filled in and 5 comes back.
int32_t MemMngr::GetBlocks(BlockInfo* out, int32_t max) const {
    int32_t count = 0;
    for (uint16_t block = m_firstBlock; block != kNoBlock; block = m_headers[block].next, ++count) {
        if (count < max)
            out[count] = {uint32_t(m_headers[block].start) * kUnitBytes, Units(m_headers[block]) * kUnitBytes,
                          IsAllocated(m_headers[block])};
    }
    return count;
}

int32_t MemMngr::GetFirstFreeOffset() const {
    return m_firstFree == kNoBlock ? -1 : int32_t(m_headers[m_firstFree].start) * int32_t(kUnitBytes);
}

void* AllocateOnAiHeap(size_t bytes) {
    // Outside a match there is no AI heap, and no AI object may exist.
    if (!MemMngr::m_pInstance) FatalErrorScreen("AI object made with no AI heap");
    // Tested before the cast, which could cut a huge size down to a small one.
    if (bytes > MemMngr::kMaxHeapBytes) FatalErrorScreen(kOutOfMemory);
    return MemMngr::m_pInstance->Allocate(uint32_t(bytes));
}

void FreeOnAiHeap(void* p) {
    // Null is accepted even while no heap exists.
    if (!p) return;
    if (!MemMngr::m_pInstance) FatalErrorScreen("AI object released with no AI heap");
    MemMngr::m_pInstance->Free(p);
}

// The pool does not own the slots: base must provide capacity times slotSize bytes. The stack is
// filled from the highest slot down, so the lowest comes out first; three slots of 16 bytes are
// stacked as offsets 32, 16, 0 and Pop returns 0.
void MemPoolBase::Create(int32_t capacity, int32_t slotSize, void* base) {
    Clear();
    m_capacity = capacity;
    m_freeCount = capacity;
    m_freeStack = new void*[capacity > 0 ? capacity : 1];
    uint8_t* slots = static_cast<uint8_t*>(base);
    for (int32_t i = 0; i < capacity; ++i) m_freeStack[i] = slots + std::size_t(capacity - 1 - i) * std::size_t(slotSize);
}

void* MemPoolBase::Pop() {
    if (m_freeCount <= 0) FatalErrorf("AI memory pool exhausted: all %d slots are in use", m_capacity);
    return m_freeStack[--m_freeCount];
}

// The slot returned last is the next one Pop hands out.
void MemPoolBase::Push(void* slot) {
    if (m_freeCount >= m_capacity)
        FatalErrorf("AI memory pool overflow: more slots returned than its %d", m_capacity);
    m_freeStack[m_freeCount++] = slot;
}

// Frees only the stack; slots still in use are forgotten and their memory is left alone.
void MemPoolBase::Clear() {
    m_capacity = 0;
    m_freeCount = 0;
    delete[] m_freeStack;
    m_freeStack = nullptr;
}

}  // namespace Ai
