/*
 * Serves small blocks from per-class free lists and, when a list is empty, carves them from linked
 * pages of the main heap. Links are arena offsets with 0 as the end, and both the free lists and
 * the pages exist in two sets, of which current_ picks the one that allocation, freeing and
 * release work on. Freed blocks go to the head of their class's list and are not merged. Since
 * blocks have no header, ReleasePages works out which pages are empty from the free lists. One
 * mutex per heap guards these changes, and the static allocator at the end wraps a single heap for
 * the program.
 */
#include "core/SmallBlockAllocator.h"

#include <algorithm>

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "platform/Arena.h"
#include "platform/Kernel.h"

// Page header; links and the carve cursor are arena offsets. The page's
// blocks follow it.
struct SmallBlockHeap::Page {
    uint32_t next;
    uint32_t prev;
    uint32_t remaining;  // bytes not yet carved
    uint32_t cursor;     // first byte not yet carved
};

// A free block's first word is the next free block of its class, its second
// the block's rounded size (ReleasePages reads it).

namespace {

constexpr uint32_t kUnitBytes = 8;
// 256 units, one map byte each in ReleasePagesLocked.
constexpr uint32_t kUnitsPerPage = SmallBlockHeap::kPageBytes / kUnitBytes;
// A page that cannot serve a request keeps a rest of this size or more for
// smaller requests; a smaller rest becomes a free block at once.
constexpr uint32_t kKeepRest = 64;

HEAP_INTERNAL inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    __builtin_memcpy(&v, p, 4);
    return v;
}

HEAP_INTERNAL inline void Store32(uint8_t* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }

// 13 becomes 16, 16 stays 16, and 0 takes the smallest class.
HEAP_INTERNAL inline uint32_t RoundToClass(unsigned int size) { return size == 0 ? kUnitBytes : (size + 7u) & ~7u; }

// 8 bytes is class 0 and 128 bytes class 15.
HEAP_INTERNAL inline uint32_t ClassOf(uint32_t rounded) { return rounded / kUnitBytes - 1; }

}  // namespace

HEAP_INTERNAL SmallBlockHeap::Page* SmallBlockHeap::P(uint32_t offset) const {
    // Block offsets are computed with kPageHeaderBytes, so the struct must have exactly that size.
    static_assert(sizeof(Page) == kPageHeaderBytes);
    return reinterpret_cast<Page*>(arenaBase_ + offset);
}

SmallBlockHeap::~SmallBlockHeap() {
    for (PageList& list : pages_) {
        for (uint32_t o = list.first; o != 0;) {
            // next is the header's first word, and it must be read before the page is freed.
            const uint32_t next = Load32(arenaBase_ + o);
            UnpoisonHeapBytes(arenaBase_ + o, kPageHeaderBytes + kPageBytes);
            ::Free(arenaBase_ + o);
            o = next;
        }
        list = PageList{};
    }
}

// ---------------------------------------------------------------------------
// Allocation

HEAP_INTERNAL void SmallBlockHeap::Push(uint32_t block, uint32_t rounded) {
    // The link and the size fill 8 bytes, which is why no block may be smaller. They are written
    // before the block is poisoned.
    uint32_t& head = heads_[current_][ClassOf(rounded)];
    Store32(arenaBase_ + block, head);
    Store32(arenaBase_ + block + 4, rounded);
    head = block;
    PoisonHeapBytes(arenaBase_ + block, rounded);
}

HEAP_INTERNAL uint32_t SmallBlockHeap::CarvePage(Page* page, uint32_t rounded) {
    // Blocks of 16 bytes or more start on a 16-byte boundary. With the cursor 8 past one, a
    // 32-byte request needs 40 bytes, and the 8 skipped become a free block of class 0.
    const uint32_t alignment = rounded >= 16 ? 16 : 8;
    const uint32_t c = page->cursor;
    const uint32_t a = (c + alignment - 1) & ~(alignment - 1);
    const uint32_t need = rounded + (a - c);
    // The page cannot serve the request. A rest of 40 bytes is pushed as a class 4 block and the
    // page is finished; a rest of 64 or more stays for smaller requests. The rest is a multiple of
    // 8 because each carve takes one.
    if (need > page->remaining) {
        if (page->remaining != 0 && page->remaining < kKeepRest) {
            Push(c, page->remaining);
            page->cursor = c + page->remaining;
            page->remaining = 0;
        }
        // 0 can mean failure because a block lies behind its page's header and so has a nonzero
        // offset.
        return 0;
    }
    page->remaining -= need;
    page->cursor += need;
    if (a != c) Push(c, a - c);
    return a;
}

// Moves current to the next page with bytes left, or to 0 when there is none. From 0 it starts
// again at the first page, which is how a newly appended page is found.
HEAP_INTERNAL void SmallBlockHeap::MoveCurrentForward(PageList& list) {
    if (list.current == 0) list.current = list.first;
    while (list.current != 0 && P(list.current)->remaining == 0) list.current = P(list.current)->next;
}

// Appends a page to the list. It sets current only for an empty list, so a caller whose current
// was 0 must follow with MoveCurrentForward. arenaBase_ must already be set, since P depends on
// it.
HEAP_INTERNAL SmallBlockHeap::Page* SmallBlockHeap::NewPage(PageList& list) {
    // The 16-byte alignment and 16-byte header put the first block on a 16-byte boundary too.
    uint8_t* block = static_cast<uint8_t*>(MallocAligned(16, kPageHeaderBytes + kPageBytes));
    const uint32_t o = platform::ArenaOffset(block);
    Page* page = P(o);
    page->next = 0;
    page->prev = list.last;
    page->remaining = kPageBytes;
    page->cursor = o + kPageHeaderBytes;
    if (list.last != 0)
        P(list.last)->next = o;
    else
        list.first = list.current = o;
    list.last = o;
    PoisonHeapBytes(block, kPageHeaderBytes + kPageBytes);
    return page;
}

// Takes the first page from current onward that fits the request, and a new page if none does.
// Pages with a usable rest are not skipped for good: current moves on just past finished ones.
HEAP_INTERNAL uint32_t SmallBlockHeap::Carve(uint32_t rounded) {
    PageList& list = pages_[current_];
    bool passedExhausted = false;
    for (uint32_t o = list.current; o != 0; o = P(o)->next) {
        Page* page = P(o);
        if (page->remaining == 0) {
            passedExhausted = true;
            continue;
        }
        if (uint32_t a = CarvePage(page, rounded); a != 0) {
            if (passedExhausted) MoveCurrentForward(list);
            return a;
        }
        // CarvePage may have just turned the page's rest into a free block.
        if (page->remaining == 0) passedExhausted = true;
    }
    // Read before NewPage, which can set current itself.
    const bool hadCurrent = list.current != 0;
    Page* page = NewPage(list);
    if (passedExhausted || !hadCurrent) MoveCurrentForward(list);
    // This cannot fail: a fresh page has 2048 bytes from an aligned start, and a request is at
    // most 128.
    return CarvePage(page, rounded);
}

HEAP_INTERNAL void* SmallBlockHeap::AllocLocked(unsigned int size) {
    // The constant-initialised heap has no base yet, so the first call that needs it fetches it.
    if (arenaBase_ == nullptr) arenaBase_ = platform::ArenaBase();
    const uint32_t rounded = RoundToClass(size);
    uint32_t& head = heads_[current_][ClassOf(rounded)];
    uint32_t block = head;
    if (block != 0)
        head = Load32(arenaBase_ + block);
    else
        block = Carve(rounded);
    // Opens the requested bytes, not the rounded block: of a 13-byte request's 16 bytes, the last
    // 3 stay poisoned.
    UnpoisonHeapBytes(arenaBase_ + block, size);
    return arenaBase_ + block;
}

void* SmallBlockHeap::Alloc(unsigned int size) {
    if (size > kMaxBlock) return Malloc(size);
    std::lock_guard<std::mutex> g(lock_);
    return AllocLocked(size);
}

// The size alone selects the class and the heap. A block allocated with 97 may be freed with any
// size from 97 to 104, but a block of 128 must not be freed as 129.
void SmallBlockHeap::Free(void* p, unsigned int size) {
    if (p == nullptr) return;
    if (size > kMaxBlock) {
        ::Free(p);
        return;
    }
    const uint32_t o = platform::ArenaOffset(p);  // stops on a pointer from outside the arena
    std::lock_guard<std::mutex> g(lock_);
    if (arenaBase_ == nullptr) arenaBase_ = platform::ArenaBase();
    // The block joins the current set's list even if it was carved from the other set's page, so a
    // list can hold blocks foreign to its own pages.
    Push(o, RoundToClass(size));
}

// ---------------------------------------------------------------------------
// Pages

void SmallBlockHeap::SelectSet(int set) {
    std::lock_guard<std::mutex> g(lock_);
    // Blocks and pages stay where they are; just the set used by later calls changes.
    current_ = set;
}

void SmallBlockHeap::AddPages(unsigned int bytes) {
    std::lock_guard<std::mutex> g(lock_);
    if (arenaBase_ == nullptr) arenaBase_ = platform::ArenaBase();
    // Rounds up to whole pages: 5000 bytes add three.
    for (unsigned int i = 0, n = (bytes + kPageBytes - 1) / kPageBytes; i < n; ++i) NewPage(pages_[1]);
    // If the earlier pages were finished, current is 0 and has to be led to the new ones.
    MoveCurrentForward(pages_[1]);
}

void SmallBlockHeap::ReleasePages(bool keep) {
    std::lock_guard<std::mutex> g(lock_);
    ReleasePagesLocked(keep);
}

// The list index of the page whose carved range holds the block, or -1;
// `start` receives the page's first block. `order` holds the pages sorted by
// address (offset in the high half, list index in the low).
HEAP_INTERNAL int64_t SmallBlockHeap::PageOf(const uint64_t* order, uint32_t count, uint32_t block,
                                             uint32_t& start) const {
    uint32_t lo = 0, hi = count;  // finds the first page above the block
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if ((order[mid] >> 32) <= block)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0) return -1;
    // The last page starting at or below the block is the one that could hold it. The range check
    // then rejects blocks from other pages or memory.
    const uint32_t o = static_cast<uint32_t>(order[lo - 1] >> 32);
    start = o + kPageHeaderBytes;
    if (block < start || block >= P(o)->cursor) return -1;
    return static_cast<int64_t>(order[lo - 1] & 0xFFFFFFFFu);
}

// Marks each carved unit as used, then clears the units covered by the current set's free blocks.
// A page left with no mark is wholly free, as is one never carved. A block freed into the other
// set's lists still counts as used here, and its page stays.
HEAP_INTERNAL void SmallBlockHeap::ReleasePagesLocked(bool keep) {
    PageList& list = pages_[current_];
    uint32_t count = 0;
    for (uint32_t o = list.first; o != 0; o = P(o)->next) ++count;
    if (count == 0) return;

    // Pages sorted by address, so that each free block finds its page by
    // binary search; one map unit per 8 bytes of a page's blocks, 1 while
    // used.
    uint64_t* order = static_cast<uint64_t*>(Malloc(count * sizeof(uint64_t)));
    uint8_t* maps = static_cast<uint8_t*>(Malloc(count * kUnitsPerPage));
    uint8_t* inUse = static_cast<uint8_t*>(Malloc(count));
    uint32_t i = 0;
    for (uint32_t o = list.first; o != 0; o = P(o)->next, ++i) {
        // The offset in the high half makes the sort go by address; the low half keeps the list
        // index, by which maps and inUse are addressed.
        order[i] = (uint64_t{o} << 32) | i;
        const uint32_t carvedUnits = (P(o)->cursor - (o + kPageHeaderBytes)) / kUnitBytes;
        uint8_t* map = maps + size_t{i} * kUnitsPerPage;
        for (uint32_t u = 0; u < kUnitsPerPage; ++u) map[u] = u < carvedUnits ? 1 : 0;
    }
    std::sort(order, order + count);

    uint32_t* heads = heads_[current_];
    for (uint32_t k = 0; k < kClassCount; ++k) {
        for (uint32_t b = heads[k]; b != 0; b = Load32(arenaBase_ + b)) {
            uint32_t start = 0;
            const int64_t page = PageOf(order, count, b, start);
            // A block from outside this set's pages says nothing about them.
            if (page < 0) continue;
            uint8_t* map = maps + static_cast<size_t>(page) * kUnitsPerPage;
            const uint32_t from = (b - start) / kUnitBytes;
            // The second word gives the block's size, as Push stored it.
            const uint32_t units = Load32(arenaBase_ + b + 4) / kUnitBytes;
            for (uint32_t u = from; u < from + units && u < kUnitsPerPage; ++u) map[u] = 0;
        }
    }
    for (i = 0; i < count; ++i) {
        const uint8_t* map = maps + size_t{i} * kUnitsPerPage;
        inUse[i] = 0;
        for (uint32_t u = 0; u < kUnitsPerPage; ++u) inUse[i] |= map[u];
    }

    if (!keep) {
        // Drop the free blocks that lie in the pages about to go, then the
        // pages. Blocks from elsewhere (the other set's pages) stay listed.
        for (uint32_t k = 0; k < kClassCount; ++k) {
            uint32_t kept = 0;  // last block kept in this list
            for (uint32_t b = heads[k]; b != 0;) {
                // The links live inside the blocks, so the lists must be cleaned while the pages
                // still exist.
                const uint32_t next = Load32(arenaBase_ + b);
                uint32_t start = 0;
                const int64_t page = PageOf(order, count, b, start);
                if (page >= 0 && !inUse[page]) {
                    if (kept == 0)
                        heads[k] = next;
                    else
                        Store32(arenaBase_ + kept, next);
                } else {
                    kept = b;
                }
                b = next;
            }
        }
        // The page list has not changed since the maps were built, so counting along it again
        // gives matching indices.
        i = 0;
        for (uint32_t o = list.first; o != 0; ++i) {
            Page* page = P(o);
            const uint32_t next = page->next;
            if (!inUse[i]) {
                if (page->prev != 0)
                    P(page->prev)->next = page->next;
                else
                    list.first = page->next;
                if (page->next != 0)
                    P(page->next)->prev = page->prev;
                else
                    list.last = page->prev;
                // The next page may be finished or absent; MoveCurrentForward settles that after
                // the loop.
                if (list.current == o) list.current = page->next;
                UnpoisonHeapBytes(page, kPageHeaderBytes + kPageBytes);
                ::Free(page);
            }
            o = next;
        }
        MoveCurrentForward(list);
    }
    ::Free(inUse);
    ::Free(maps);
    ::Free(order);
}

// ---------------------------------------------------------------------------
// Inspection

HEAP_INTERNAL unsigned int SmallBlockHeap::PageCount(int set) const {
    unsigned int n = 0;
    for (uint32_t o = pages_[set].first; o != 0; o = P(o)->next) ++n;
    return n;
}

HEAP_INTERNAL unsigned int SmallBlockHeap::FreeBlockCount(unsigned int size) const {
    unsigned int n = 0;
    for (uint32_t b = heads_[current_][ClassOf(RoundToClass(size))]; b != 0; b = Load32(arenaBase_ + b)) ++n;
    return n;
}

// The block that the next Alloc of this class would return, or null when the list is empty. The
// size must not exceed kMaxBlock, because its class indexes heads_.
void* SmallBlockHeap::FreeListHead(unsigned int size) const {
    const uint32_t b = heads_[current_][ClassOf(RoundToClass(size))];
    return b == 0 ? nullptr : arenaBase_ + b;
}

// ---------------------------------------------------------------------------
// The program's allocator

namespace {

// Constant-initialised and never destroyed, like the main heap: strings may
// be made before main and released after it.
union SmallBlockStorage {
    constexpr SmallBlockStorage() : heap() {}
    // A union does not destroy its members by itself, so this empty body leaves the heap usable
    // during static destruction.
    ~SmallBlockStorage() {}
    SmallBlockHeap heap;
};
// constinit demands initialisation at compile time, so use from another file's static constructors
// does not depend on their order.
constinit SmallBlockStorage gSmallBlocks;

// Creates the semaphore on first use. The static local makes that happen once even with several
// threads, and the id is also published in m_nSemaphore.
int Semaphore() {
    static const int id = [] {
        SemaParam param;
        param.initCount = 1;
        param.maxCount = 10;
        const int created = CreateSema(&param);
        SmallBlockAllocator::m_nSemaphore = created;
        return created;
    }();
    return id;
}

}  // namespace

std::atomic<int> SmallBlockAllocator::m_bUseSemaphore{0};
int SmallBlockAllocator::m_nSemaphore = 0;

SmallBlockHeap& SmallBlockAllocator::Heap() { return gSmallBlocks.heap; }

void* SmallBlockAllocator::Alloc(unsigned int size) {
    void* p = gSmallBlocks.heap.Alloc(size);
    // Small requests do not signal. The signal follows the allocation, and the first one creates
    // the semaphore.
    if (size > SmallBlockHeap::kMaxBlock && m_bUseSemaphore.load(std::memory_order_relaxed) != 0) {
        SignalSema(Semaphore());
    }
    return p;
}

void SmallBlockAllocator::OutlineFree(void* p, unsigned int size) { gSmallBlocks.heap.Free(p, size); }

void SmallBlockRequestTooLarge() { FatalErrorScreen("Out of memory!"); }
