#pragma once
// The main heap: a segregated-fit allocator over one region of the arena.
// Free blocks wait in twelve size bins, each sorted by size; every block has
// a 32-byte header; neighbouring free blocks merge at once; a block may ask
// for its release to wait some frames, so memory that DMA or the graphics
// chip still reads is not handed out again too early.
//
// The global heap, CMemPoolGlobal::globalHeap, takes the arena a page above
// its base on first use; Malloc, MallocAligned, Free and every form of the
// global operator new and delete end there. The C library's malloc is left
// alone for host libraries.
#include <cstddef>
#include <cstdint>
#include <mutex>

class CMemPool {
public:
    struct Stats {
        uint32_t freeBytes = 0;     // payload bytes of free blocks
        uint32_t usedBytes = 0;     // payload of allocated blocks, every header and sentinel
        uint32_t slackBytes = 0;    // over allocated blocks: block size minus requested size
        uint32_t liveBlocks = 0;
        uint32_t freeBlocks = 0;
        uint32_t allocCount = 0;    // Malloc, MallocAligned, operator new
        uint32_t releaseCount = 0;  // Free, operator delete
        uint32_t deferredBlocks = 0;
        uint32_t binCount = 0;
    };

    static constexpr uint32_t kHeaderBytes = 32;

    constexpr explicit CMemPool(const char* name) : name_(name) {}
    virtual ~CMemPool();
    CMemPool(const CMemPool&) = delete;
    CMemPool& operator=(const CMemPool&) = delete;

    // Sets the pool up over [region, region + bytes), which must lie in the
    // arena (headers link by arena offset). The start is rounded up to 64.
    void Init(void* region, size_t bytes);

    // A block of at least size bytes at the base alignment. Never null: an
    // exhausted pool stops the program with "Out of memory!".
    void* Allocate(int size);
    // The same with this alignment for this one block.
    void* AllocateAligned(unsigned int alignment, int size);
    // Releases a block; null is ignored. The pointer is checked: one that did
    // not come from this pool, or a block already released, stops the program.
    void Deallocate(const void* p);

    // The block's later release waits that many frames (of gFrameNum).
    void SetDeferredFree(void* p, unsigned char frames);
    // Deferral off makes every release immediate (the phase change turns it
    // off while it tears down and builds).
    void SetDeferralEnabled(bool enabled);
    // Releases the deferred blocks that are due, or all of them when forced.
    void FlushDeferredFrees(bool force);

    // Both return the previous value. Alignment 0 is taken as 1.
    unsigned int SetBaseAlignment(unsigned int alignment);
    unsigned int SetSizeGranularity(unsigned int granularity);
    unsigned int GetBaseAlignment() const { return baseAlignment_; }
    unsigned int GetSizeGranularity() const { return sizeGranularity_; }

    const char* GetName() const { return name_; }
    Stats GetStats();
    // Payload size of the live block behind p (checked like a release).
    int BlockSize(const void* p);

    // The counted forms behind Malloc, MallocAligned, Free and the operator
    // new and delete forms. Alignment 0 means the base alignment.
    void* AllocateCounted(size_t size, unsigned int alignment);
    void DeallocateCounted(const void* p);

protected:
    // Called (under the lock) when the pool is used before Init; the global
    // heap sets itself up here, a plain pool stops.
    virtual void SetUpOnFirstUse();
    // Init without taking the lock.
    void SetUp(void* region, size_t bytes);
    // Runs SetUpOnFirstUse when the pool has no region yet.
    void EnsureSetUp();

private:
    struct Header;
    struct FitResult;
    void* AllocateLocked(uint64_t size, uint32_t alignment);
    Header* LiveHeaderOf(std::unique_lock<std::mutex>& lock, const void* p, const char* operation);
    void DeallocateLocked(std::unique_lock<std::mutex>& lock, const void* p);
    [[noreturn]] void Fail(std::unique_lock<std::mutex>& lock, uint64_t size);
    void FlushLocked(bool force);
    void Release(Header* h);
    Header* H(uint32_t offset) const;
    uint32_t Off(const Header* h) const;
    Header* Bin(uint32_t bin) const;
    bool InRegion(uint32_t header) const;
    void Insert(Header* h);
    void Unlink(Header* h);
    Header* FindPlace(Header* sentinel, int32_t size) const;
    FitResult Fit(const Header* h, uint32_t n, uint32_t alignment) const;
    void* Take(Header* h, uint32_t n, uint32_t alignment, uint64_t requested);

    const char* name_;
    uint8_t* arenaBase_ = nullptr;
    uint32_t regionStart_ = 0;  // arena offsets of the region's ends
    uint32_t regionEnd_ = 0;
    uint32_t binTable_ = 0;     // offset of bin 0's sentinel; 0 until set up
    uint32_t firstBlock_ = 0;
    uint32_t deferredHead_ = 0;
    uint32_t deferredCount_ = 0;
    uint32_t lastSweepFrame_ = 0;
    uint32_t baseAlignment_ = 16;
    uint32_t sizeGranularity_ = 16;
    uint32_t binCount_ = 0;
    uint32_t freeBytes_ = 0;
    uint32_t usedBytes_ = 0;
    uint32_t slackBytes_ = 0;
    uint32_t liveBlocks_ = 0;
    uint32_t freeBlocks_ = 0;
    uint32_t allocCount_ = 0;
    uint32_t releaseCount_ = 0;
    bool deferralEnabled_ = true;
    // The console's heap belonged to the main thread; here host threads
    // allocate too.
    std::mutex lock_;
};

class CMemPoolGlobal : public CMemPool {
public:
    constexpr CMemPoolGlobal() : CMemPool("Global Heap") {}
    ~CMemPoolGlobal() override;

    // Lives from the first allocation (possibly during static
    // initialisation) to the end of the process; it is never destroyed.
    static CMemPoolGlobal& globalHeap;

    static uint32_t GetFreeMem();

protected:
    void SetUpOnFirstUse() override;
};

void* Malloc(unsigned int size);
void* MallocAligned(unsigned int alignment, unsigned int size);
void Free(void* p);

// Placement forms taking (size, alignment), like MallocAligned.
void* operator new(std::size_t size, unsigned int alignment);
void* operator new[](std::size_t size, unsigned int alignment);
void operator delete(void* p, unsigned int alignment) noexcept;
void operator delete[](void* p, unsigned int alignment) noexcept;

// Heap code reads its own headers and free-list words, which stay poisoned;
// functions that do so are left out of the sanitizer's instrumentation.
#define HEAP_INTERNAL __attribute__((no_sanitize_address))

// AddressSanitizer's manual poisoning of heap memory that no caller may touch
// (headers, free blocks, slack). No-ops unless the build has the sanitizer.
#if defined(FOOTBALL_SANITIZE) && FOOTBALL_SANITIZE
#include <sanitizer/asan_interface.h>
HEAP_INTERNAL inline void PoisonHeapBytes(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
HEAP_INTERNAL inline void UnpoisonHeapBytes(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
inline void PoisonHeapBytes(const void*, size_t) {}
inline void UnpoisonHeapBytes(const void*, size_t) {}
#endif
