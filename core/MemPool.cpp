#include "core/MemPool.h"

#include <cstdio>
#include <new>

#include "core/CrashScreen.h"
#include "core/FrameCount.h"
#include "platform/Arena.h"

// The header's fields take 28 bytes; its last word is where the pointer's
// back word lands when the payload starts right after the header. Links are
// arena offsets so that the header keeps the size its arithmetic assumes.
// Headers may sit at any byte when the size granularity is lowered, hence
// packed.
struct __attribute__((packed)) CMemPool::Header {
    uint32_t physPrev;  // block at the next lower address
    uint32_t physNext;  // block at the next higher address
    uint32_t freePrev;  // bin links; while a release is deferred: the due frame
    uint32_t freeNext;  // ... and the deferred list's link
    int32_t size;       // payload bytes; > 0 free, negated while allocated, -1 sentinel
    uint16_t slack;     // block size minus rounded request, while allocated
    uint8_t headerSize; // 32 for a block, 0 for a sentinel
    uint8_t deferFrames;
    uint32_t name;      // pool tag and kind (below), not a pointer
    uint32_t backWord;
};

struct CMemPool::FitResult {
    uint64_t d;  // end of the header
    uint64_t a;  // the aligned pointer
    bool fits;
    bool tailSplit;
    bool frontSplit;
};

namespace {

// A header's name word: the owning pool's tag (its region's start, a
// multiple of 64) plus one of these kinds. The tag tells a block of a pool
// nested inside this one from a block of this pool.
enum : uint32_t {
    kNameBlock = 0,
    kNameSentinel = 1,  // "Sentinel"
    kNameDeferred = 2,  // released, waiting on the deferred list
    kNameKindMask = 63,
};

// Remainders of up to this many bytes stay in the block as slack.
constexpr int64_t kSplitThreshold = 48;
constexpr uint32_t kMaxBins = 12;

HEAP_INTERNAL inline uint32_t BinOf(uint64_t size) {
    if (size < 32) return 0;
    uint32_t log2 = 63u - static_cast<uint32_t>(__builtin_clzll(size));
    return (log2 > 15 ? 15 : log2) - 4;
}

HEAP_INTERNAL inline uint64_t AlignUp(uint64_t x, uint64_t alignment) {
    if ((alignment & (alignment - 1)) == 0) return (x + alignment - 1) & ~(alignment - 1);
    return (x + alignment - 1) / alignment * alignment;
}

HEAP_INTERNAL inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    __builtin_memcpy(&v, p, 4);
    return v;
}

HEAP_INTERNAL inline void Store32(uint8_t* p, uint32_t v) { __builtin_memcpy(p, &v, 4); }

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

CMemPool::~CMemPool() { name_ = ""; }

void CMemPool::EnsureSetUp() {
    std::lock_guard<std::mutex> g(lock_);
    if (binTable_ == 0) SetUpOnFirstUse();
}

void CMemPool::SetUpOnFirstUse() { FatalErrorf("%s: used before Init", name_); }

HEAP_INTERNAL void CMemPool::Init(void* region, size_t bytes) {
    std::lock_guard<std::mutex> g(lock_);
    SetUp(region, bytes);
}

HEAP_INTERNAL void CMemPool::SetUp(void* region, size_t bytes) {
    static_assert(sizeof(Header) == kHeaderBytes);
    uint8_t* base = platform::ArenaBase();
    uint8_t* start = static_cast<uint8_t*>(region);
    uint8_t* end = start + bytes;
    start = base + AlignUp(static_cast<uint64_t>(start - base), 64);
    if (!platform::InArena(region, bytes) || start >= end ||
        static_cast<size_t>(end - start) < (kMaxBins + 3) * kHeaderBytes)
        FatalErrorf("%s: cannot be set up over %zu bytes at %p", name_, bytes, region);
    arenaBase_ = base;
    regionStart_ = static_cast<uint32_t>(start - base);
    regionEnd_ = static_cast<uint32_t>(end - base);
    const uint32_t size = regionEnd_ - regionStart_;
    binCount_ = BinOf(size) + 1;
    binTable_ = regionStart_;

    for (int b = static_cast<int>(binCount_) - 1; b >= 0; --b) {
        Header* s = Bin(static_cast<uint32_t>(b));
        *s = Header{};
        s->size = -1;
        s->name = regionStart_ | kNameSentinel;
        s->freePrev = s->freeNext = Off(s);
    }
    Header* endSentinel = H(regionEnd_ - kHeaderBytes);
    *endSentinel = Header{};
    endSentinel->size = -1;
    endSentinel->name = regionStart_ | kNameSentinel;

    Header* lastBin = Bin(binCount_ - 1);
    firstBlock_ = binTable_ + binCount_ * kHeaderBytes;
    Header* first = H(firstBlock_);
    *first = Header{};
    first->headerSize = kHeaderBytes;
    first->name = regionStart_ | kNameBlock;
    first->size = static_cast<int32_t>(size - (binCount_ + 2) * kHeaderBytes);
    first->physPrev = Off(lastBin);
    first->physNext = Off(endSentinel);
    lastBin->physNext = firstBlock_;
    endSentinel->physPrev = firstBlock_;

    usedBytes_ = (binCount_ + 2) * kHeaderBytes;
    freeBytes_ = size - usedBytes_;
    slackBytes_ = 0;
    liveBlocks_ = 0;
    freeBlocks_ = 1;
    deferredHead_ = 0;
    deferredCount_ = 0;
    lastSweepFrame_ = gFrameNum;
    Insert(first);
    // Only the headers: poisoning the whole region would write a shadow of an
    // eighth of the arena. Memory never handed out stays addressable; a block
    // is poisoned whole once released.
    PoisonHeapBytes(start, (binCount_ + 1) * kHeaderBytes);
    PoisonHeapBytes(endSentinel, kHeaderBytes);
}

// ---------------------------------------------------------------------------
// Links and bins

HEAP_INTERNAL inline CMemPool::Header* CMemPool::H(uint32_t offset) const {
    return reinterpret_cast<Header*>(arenaBase_ + offset);
}

HEAP_INTERNAL inline uint32_t CMemPool::Off(const Header* h) const {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(h) - arenaBase_);
}

HEAP_INTERNAL inline bool CMemPool::InRegion(uint32_t header) const {
    return header >= regionStart_ && header <= regionEnd_ - kHeaderBytes;
}

HEAP_INTERNAL inline CMemPool::Header* CMemPool::Bin(uint32_t bin) const { return H(binTable_ + bin * kHeaderBytes); }

// The first block of the bin at least `size` large, or the sentinel when none
// is. Walks from both ends at once.
HEAP_INTERNAL CMemPool::Header* CMemPool::FindPlace(Header* sentinel, int32_t size) const {
    Header* lo = H(sentinel->freeNext);
    Header* hi = H(sentinel->freePrev);
    for (;;) {
        if (lo == sentinel || lo->size >= size) return lo;
        if (hi->size < size) return H(hi->freeNext);
        lo = H(lo->freeNext);
        hi = H(hi->freePrev);
    }
}

// Before the first block at least as large, so equal sizes are used last in,
// first out.
HEAP_INTERNAL void CMemPool::Insert(Header* h) {
    Header* place = FindPlace(Bin(BinOf(static_cast<uint32_t>(h->size))), h->size);
    Header* before = H(place->freePrev);
    h->freeNext = Off(place);
    h->freePrev = Off(before);
    before->freeNext = Off(h);
    place->freePrev = Off(h);
}

HEAP_INTERNAL void CMemPool::Unlink(Header* h) {
    H(h->freePrev)->freeNext = h->freeNext;
    H(h->freeNext)->freePrev = h->freePrev;
}

// ---------------------------------------------------------------------------
// Allocation

HEAP_INTERNAL CMemPool::FitResult CMemPool::Fit(const Header* h, uint32_t n, uint32_t alignment) const {
    FitResult f;
    const uint64_t base = reinterpret_cast<uintptr_t>(arenaBase_);
    f.d = Off(h) + uint64_t{kHeaderBytes};
    f.a = AlignUp(base + f.d, alignment) - base;
    const int64_t tail = static_cast<int64_t>(f.d + static_cast<uint64_t>(h->size)) - static_cast<int64_t>(f.a + n);
    f.fits = h->size >= 0 && tail >= 0;
    f.tailSplit = tail > kSplitThreshold;
    f.frontSplit = static_cast<int64_t>(f.a - f.d) > kSplitThreshold;
    return f;
}

HEAP_INTERNAL void* CMemPool::Take(Header* h, uint32_t n, uint32_t alignment, uint64_t requested) {
    const FitResult fit = Fit(h, n, alignment);
    Unlink(h);
    if (fit.tailSplit) {
        const uint32_t t = static_cast<uint32_t>(fit.a + n);
        const uint32_t oldEnd = static_cast<uint32_t>(fit.d) + static_cast<uint32_t>(h->size);
        Header* tail = H(t);
        *tail = Header{};
        tail->headerSize = kHeaderBytes;
        tail->name = regionStart_ | kNameBlock;
        tail->size = static_cast<int32_t>(oldEnd - t - kHeaderBytes);
        tail->physPrev = Off(h);
        tail->physNext = h->physNext;
        H(h->physNext)->physPrev = t;
        h->physNext = t;
        h->size = static_cast<int32_t>(t - fit.d);
        usedBytes_ += kHeaderBytes;
        freeBytes_ -= kHeaderBytes;
        ++freeBlocks_;
        Insert(tail);
        PoisonHeapBytes(tail, kHeaderBytes);
    }
    Header* block = h;
    if (fit.frontSplit) {
        const uint32_t f = static_cast<uint32_t>(fit.a - kHeaderBytes);
        Header* front = H(f);
        *front = Header{};
        front->headerSize = kHeaderBytes;
        front->name = regionStart_ | kNameBlock;
        front->size = static_cast<int32_t>(fit.d + static_cast<uint32_t>(h->size) - fit.a);
        front->physPrev = Off(h);
        front->physNext = h->physNext;
        H(h->physNext)->physPrev = f;
        h->physNext = f;
        h->size = static_cast<int32_t>(f - fit.d);
        usedBytes_ += kHeaderBytes;
        freeBytes_ -= kHeaderBytes;
        ++freeBlocks_;
        Insert(h);
        block = front;
    }
    const uint32_t size = static_cast<uint32_t>(block->size);
    block->slack = static_cast<uint16_t>(size - n);
    slackBytes_ += block->slack;
    freeBytes_ -= size;
    usedBytes_ += size;
    ++liveBlocks_;
    --freeBlocks_;
    block->size = -block->size;
    block->deferFrames = 0;
    block->name = regionStart_ | kNameBlock;
    uint8_t* p = arenaBase_ + fit.a;
    Store32(p - 4, Off(block));
    // The header (with the back word) and the slack stay out of bounds.
    PoisonHeapBytes(block, static_cast<size_t>(p - reinterpret_cast<uint8_t*>(block)));
    UnpoisonHeapBytes(p, requested);
    uint8_t* end = reinterpret_cast<uint8_t*>(block) + kHeaderBytes + size;
    PoisonHeapBytes(p + requested, static_cast<size_t>(end - (p + requested)));
    return p;
}

HEAP_INTERNAL void* CMemPool::AllocateLocked(uint64_t size, uint32_t alignment) {
    if (binTable_ == 0) SetUpOnFirstUse();
    if (deferredHead_ != 0 && lastSweepFrame_ != gFrameNum) FlushLocked(false);
    if (size == 0) size = 1;  // a zero-sized block would look free
    const uint64_t regionBytes = regionEnd_ - regionStart_;
    if (size > regionBytes) return nullptr;
    const uint64_t rounded = AlignUp(size, sizeGranularity_);
    if (rounded > regionBytes) return nullptr;
    const uint32_t n = static_cast<uint32_t>(rounded);
    if (alignment == 0) alignment = baseAlignment_;
    for (uint32_t b = BinOf(n); b < binCount_; ++b) {
        Header* sentinel = Bin(b);
        if (sentinel->freeNext == Off(sentinel)) continue;
        if (!Fit(H(sentinel->freePrev), n, alignment).fits) continue;
        Header* h = FindPlace(sentinel, static_cast<int32_t>(n));
        while (!Fit(h, n, alignment).fits) h = H(h->freeNext);
        return Take(h, n, alignment, size);
    }
    return nullptr;
}

HEAP_INTERNAL void CMemPool::Fail(std::unique_lock<std::mutex>& lock, uint64_t size) {
    // The fatal stop may draw, and drawing may allocate. What was asked and
    // what was left goes to standard error first: the screen's message is
    // the same for every pool.
    lock.unlock();
    const Stats s = GetStats();
    std::fprintf(stderr, "%s: no room for %llu bytes (%u bytes free in %u blocks, %u in use in %u blocks)\n", name_,
                 static_cast<unsigned long long>(size), s.freeBytes, s.freeBlocks, s.usedBytes, s.liveBlocks);
    FatalErrorScreen("Out of memory!");
}

HEAP_INTERNAL void* CMemPool::Allocate(int size) {
    std::unique_lock<std::mutex> g(lock_);
    void* p = AllocateLocked(size < 0 ? UINT64_MAX : static_cast<uint64_t>(size), 0);
    if (p == nullptr) Fail(g, size < 0 ? UINT64_MAX : static_cast<uint64_t>(size));
    return p;
}

HEAP_INTERNAL void* CMemPool::AllocateAligned(unsigned int alignment, int size) {
    std::unique_lock<std::mutex> g(lock_);
    void* p = AllocateLocked(size < 0 ? UINT64_MAX : static_cast<uint64_t>(size), alignment ? alignment : 1);
    if (p == nullptr) Fail(g, size < 0 ? UINT64_MAX : static_cast<uint64_t>(size));
    return p;
}

HEAP_INTERNAL void* CMemPool::AllocateCounted(size_t size, unsigned int alignment) {
    std::unique_lock<std::mutex> g(lock_);
    ++allocCount_;
    void* p = AllocateLocked(size, alignment);
    if (p == nullptr) Fail(g, size);
    return p;
}

// ---------------------------------------------------------------------------
// Release

// The header behind p when p is a live block of this pool. The back word
// must lead, within the region, to a block header (size byte 32, this pool's
// tag) at most the split threshold below p, whose block holds p and whose
// physical neighbours point back at it. A header that passes all but the last
// test and says free is a block released earlier (perhaps absorbed by a merge
// since).
HEAP_INTERNAL CMemPool::Header* CMemPool::LiveHeaderOf(std::unique_lock<std::mutex>& lock, const void* p,
                                                       const char* operation) {
    const uintptr_t u = reinterpret_cast<uintptr_t>(p);
    const uintptr_t base = reinterpret_cast<uintptr_t>(arenaBase_);
    bool released = false;
    if (binTable_ != 0 && u >= base + firstBlock_ + kHeaderBytes && u < base + regionEnd_) {
        const uint32_t off = static_cast<uint32_t>(u - base);
        const uint32_t o = Load32(arenaBase_ + off - 4);
        if (o >= firstBlock_ && o <= off - kHeaderBytes && off - kHeaderBytes - o <= kSplitThreshold) {
            Header* h = H(o);
            const uint32_t kind = h->name & kNameKindMask;
            const uint64_t payload = h->size < 0 ? -static_cast<int64_t>(h->size) : h->size;
            if (h->headerSize == kHeaderBytes && (h->name & ~kNameKindMask) == regionStart_ && h->size != 0 &&
                off - (o + kHeaderBytes) <= payload) {
                const bool linked = InRegion(h->physPrev) && InRegion(h->physNext) &&
                                    H(h->physPrev)->physNext == o && H(h->physNext)->physPrev == o;
                if (linked && h->size < 0 && kind == kNameBlock) return h;
                released = h->size > 0 || kind == kNameDeferred;
            }
        }
    }
    lock.unlock();
    if (released) FatalErrorf("%s: %s of %p, a block already released", name_, operation, p);
    FatalErrorf("%s: %s of %p, which is not a block of this heap", name_, operation, p);
}

HEAP_INTERNAL void CMemPool::Release(Header* h) {
    const uint32_t size = static_cast<uint32_t>(-h->size);
    slackBytes_ -= h->slack;
    freeBytes_ += size;
    usedBytes_ -= size;
    ++freeBlocks_;
    --liveBlocks_;
    h->size = static_cast<int32_t>(size);
    h->slack = 0;
    h->deferFrames = 0;
    h->name = regionStart_ | kNameBlock;
    PoisonHeapBytes(h, kHeaderBytes + size);

    Header* next = H(h->physNext);
    if (next->size > 0) {
        Unlink(next);
        h->size += static_cast<int32_t>(kHeaderBytes) + next->size;
        h->physNext = next->physNext;
        H(next->physNext)->physPrev = Off(h);
        usedBytes_ -= kHeaderBytes;
        freeBytes_ += kHeaderBytes;
        --freeBlocks_;
    }
    Header* prev = H(h->physPrev);
    if (prev->size > 0) {
        Unlink(prev);
        prev->size += static_cast<int32_t>(kHeaderBytes) + h->size;
        prev->physNext = h->physNext;
        H(h->physNext)->physPrev = Off(prev);
        usedBytes_ -= kHeaderBytes;
        freeBytes_ += kHeaderBytes;
        --freeBlocks_;
        h = prev;
    }
    Insert(h);
}

HEAP_INTERNAL void CMemPool::DeallocateLocked(std::unique_lock<std::mutex>& lock, const void* p) {
    Header* h = LiveHeaderOf(lock, p, "Free");
    if (h->deferFrames != 0 && deferralEnabled_) {
        // Stays allocated until a sweep finds it due: DMA may still read it.
        h->freePrev = gFrameNum + h->deferFrames;
        h->freeNext = deferredHead_;
        h->deferFrames = 0;
        h->name = regionStart_ | kNameDeferred;
        deferredHead_ = Off(h);
        ++deferredCount_;
        return;
    }
    Release(h);
}

HEAP_INTERNAL void CMemPool::Deallocate(const void* p) {
    if (p == nullptr) return;
    std::unique_lock<std::mutex> g(lock_);
    DeallocateLocked(g, p);
}

HEAP_INTERNAL void CMemPool::DeallocateCounted(const void* p) {
    if (p == nullptr) return;
    std::unique_lock<std::mutex> g(lock_);
    ++releaseCount_;
    DeallocateLocked(g, p);
}

HEAP_INTERNAL void CMemPool::FlushLocked(bool force) {
    lastSweepFrame_ = gFrameNum;
    uint32_t kept = 0;  // the last block left waiting
    for (uint32_t o = deferredHead_; o != 0;) {
        Header* h = H(o);
        o = h->freeNext;
        if (force || static_cast<int32_t>(gFrameNum - h->freePrev) >= 0) {
            if (kept == 0)
                deferredHead_ = o;
            else
                H(kept)->freeNext = o;
            --deferredCount_;
            Release(h);
        } else {
            kept = Off(h);
        }
    }
}

HEAP_INTERNAL void CMemPool::FlushDeferredFrees(bool force) {
    std::lock_guard<std::mutex> g(lock_);
    if (binTable_ != 0) FlushLocked(force);
}

HEAP_INTERNAL void CMemPool::SetDeferredFree(void* p, unsigned char frames) {
    std::unique_lock<std::mutex> g(lock_);
    LiveHeaderOf(g, p, "SetDeferredFree")->deferFrames = frames;
}

HEAP_INTERNAL int CMemPool::BlockSize(const void* p) {
    std::unique_lock<std::mutex> g(lock_);
    return -LiveHeaderOf(g, p, "BlockSize")->size;
}

// ---------------------------------------------------------------------------
// Settings and statistics

void CMemPool::SetDeferralEnabled(bool enabled) {
    std::lock_guard<std::mutex> g(lock_);
    deferralEnabled_ = enabled;
}

unsigned int CMemPool::SetBaseAlignment(unsigned int alignment) {
    std::lock_guard<std::mutex> g(lock_);
    const unsigned int old = baseAlignment_;
    baseAlignment_ = alignment ? alignment : 1;
    return old;
}

unsigned int CMemPool::SetSizeGranularity(unsigned int granularity) {
    std::lock_guard<std::mutex> g(lock_);
    const unsigned int old = sizeGranularity_;
    sizeGranularity_ = granularity ? granularity : 1;
    return old;
}

CMemPool::Stats CMemPool::GetStats() {
    std::lock_guard<std::mutex> g(lock_);
    Stats s;
    s.freeBytes = freeBytes_;
    s.usedBytes = usedBytes_;
    s.slackBytes = slackBytes_;
    s.liveBlocks = liveBlocks_;
    s.freeBlocks = freeBlocks_;
    s.allocCount = allocCount_;
    s.releaseCount = releaseCount_;
    s.deferredBlocks = deferredCount_;
    s.binCount = binCount_;
    return s;
}

// ---------------------------------------------------------------------------
// The global heap

namespace {

// Constant-initialised storage that is never destroyed: operator new may run
// in any translation unit's static initialiser, before this one's, and
// operator delete in static destructors after it.
union GlobalHeapStorage {
    constexpr GlobalHeapStorage() : heap() {}
    ~GlobalHeapStorage() {}
    CMemPoolGlobal heap;
};
constinit GlobalHeapStorage gGlobalHeapStorage;

inline CMemPoolGlobal& GlobalHeap() { return gGlobalHeapStorage.heap; }

}  // namespace

constinit CMemPoolGlobal& CMemPoolGlobal::globalHeap = gGlobalHeapStorage.heap;

// Nothing to give back: the arena belongs to the process.
CMemPoolGlobal::~CMemPoolGlobal() = default;

void CMemPoolGlobal::SetUpOnFirstUse() {
    // A page above the arena's base, so that no block has offset 0 (null).
    uint8_t* base = platform::ArenaBase();
    const size_t size = platform::ArenaSize();
    SetUp(base + platform::kArenaAlignment, size - platform::kArenaAlignment);
}

uint32_t CMemPoolGlobal::GetFreeMem() {
    CMemPoolGlobal& heap = GlobalHeap();
    heap.EnsureSetUp();
    return heap.GetStats().freeBytes;
}

void* Malloc(unsigned int size) { return GlobalHeap().AllocateCounted(size, 0); }

void* MallocAligned(unsigned int alignment, unsigned int size) {
    return GlobalHeap().AllocateCounted(size, alignment ? alignment : 1);
}

void Free(void* p) { GlobalHeap().DeallocateCounted(p); }

// ---------------------------------------------------------------------------
// Global operator new and delete

namespace {
inline unsigned int AlignmentOf(std::align_val_t alignment) {
    const size_t a = static_cast<size_t>(alignment);
    return a > (size_t{1} << 28) ? (1u << 28) : static_cast<unsigned int>(a);
}
}  // namespace

void* operator new(std::size_t size) { return GlobalHeap().AllocateCounted(size, 0); }
void* operator new[](std::size_t size) { return GlobalHeap().AllocateCounted(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return GlobalHeap().AllocateCounted(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return GlobalHeap().AllocateCounted(size, 0);
}
void* operator new(std::size_t size, std::align_val_t al) { return GlobalHeap().AllocateCounted(size, AlignmentOf(al)); }
void* operator new[](std::size_t size, std::align_val_t al) {
    return GlobalHeap().AllocateCounted(size, AlignmentOf(al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return GlobalHeap().AllocateCounted(size, AlignmentOf(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return GlobalHeap().AllocateCounted(size, AlignmentOf(al));
}
void* operator new(std::size_t size, unsigned int alignment) {
    return GlobalHeap().AllocateCounted(size, alignment ? alignment : 1);
}
void* operator new[](std::size_t size, unsigned int alignment) {
    return GlobalHeap().AllocateCounted(size, alignment ? alignment : 1);
}

void operator delete(void* p) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete(void* p, std::size_t) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p, std::size_t) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    GlobalHeap().DeallocateCounted(p);
}
void operator delete(void* p, unsigned int) noexcept { GlobalHeap().DeallocateCounted(p); }
void operator delete[](void* p, unsigned int) noexcept { GlobalHeap().DeallocateCounted(p); }

// Named by the core library's link options so that this file, and with it
// the operator new and delete above, is part of every program.
extern "C" void FootballMainHeapLink() {}
