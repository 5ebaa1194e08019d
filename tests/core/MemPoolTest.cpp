/*
 * Exercises a pooled heap that keeps a 32-byte header before each block and sorts free blocks into
 * bins by size. The global heap serves Malloc, Free and operator new; the fixture sets up a small
 * pool inside one global block, where byte counts can be foreseen. Allocation splits a free block
 * when enough is left over, release merges it with free neighbours, and a block marked for
 * deferral waits until gFrameNum has moved far enough. Statistics taken before and after show that
 * nothing is lost, and death tests cover exhaustion and bad releases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/FrameCount.h"
#include "core/MemPool.h"
#include "platform/Arena.h"

namespace mem_pool_test {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Keeps the compiler from eliding a new and delete pair.
template <class T>
T* Kept(T* p) {
    // The pointer itself is volatile, so the store and the reload must both happen and the
    // compiler can no longer tie the result to the new that made it.
    static T* volatile sink;
    sink = p;
    return sink;
}

// Made by a static initialiser, before main and in no particular order with
// the heap's own translation unit.
const std::string* const gEarly = new std::string(100, 'e');

TEST(GlobalHeap, ServesStaticInitialisersAndReportsFreeMemory) {
    EXPECT_TRUE(platform::InArena(gEarly));
    EXPECT_TRUE(platform::InArena(gEarly->data()));
    EXPECT_GE(CMemPoolGlobal::globalHeap.BlockSize(gEarly), static_cast<int>(sizeof(std::string)));
    const uint32_t free = CMemPoolGlobal::GetFreeMem();
    EXPECT_GT(free, 0u);
    const CMemPool::Stats s = CMemPoolGlobal::globalHeap.GetStats();
    EXPECT_EQ(s.freeBytes, free);
    // One alignment unit of the arena lies outside the pool's accounts; free and used bytes make
    // up the rest.
    EXPECT_EQ(s.freeBytes + s.usedBytes, platform::ArenaSize() - platform::kArenaAlignment);
}

// A small pool of its own over a block of the global heap, so that the
// arithmetic is not disturbed by whatever else the program holds.
class SmallPool : public testing::Test {
protected:
    static constexpr uint32_t kBytes = 64 * 1024;

    // pool_ is declared after region_, but the body runs when both exist, so Init finds a
    // constructed pool. The region is one block of the global heap and goes back whole, whatever
    // the pool still has allocated.
    SmallPool() : region_(MallocAligned(64, kBytes)) { pool_.Init(region_, kBytes); }
    ~SmallPool() override { Free(region_); }

    // Every byte of the region is a header, a sentinel, or payload of a free
    // or allocated block.
    void ExpectAccounted() {
        CMemPool::Stats s = pool_.GetStats();
        EXPECT_EQ(s.freeBytes + s.usedBytes, kBytes);
    }
    uint32_t FreeBytes() { return pool_.GetStats().freeBytes; }

    void* region_;
    CMemPool pool_{"Test Heap"};
};

TEST_F(SmallPool, SetUpMakesTwelveBinsAndOneFreeBlock) {
    CMemPool::Stats s = pool_.GetStats();
    EXPECT_EQ(s.binCount, 12u);  // 65536 lies in the last bin
    EXPECT_EQ(s.freeBlocks, 1u);
    // Twelve bin sentinels, the end sentinel and the free block's header.
    EXPECT_EQ(s.usedBytes, 14u * 32u);
    // The sentinels and the header take 448 bytes, so 65088 of the 65536 are free payload.
    ExpectAccounted();
}

TEST_F(SmallPool, RequestsAreRoundedToTheGranularityAndAligned) {
    const struct {
        int request;
        int block;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {100, 112}};
    // Sizes round up to a multiple of 16, so 17 takes 32 and 100 takes 112; a request for 0 still
    // gets a block of 16.
    for (const auto& c : cases) {
        void* p = pool_.Allocate(c.request);
        EXPECT_EQ(Addr(p) % 16, 0u) << c.request;
        EXPECT_EQ(pool_.BlockSize(p), c.block) << c.request;
        pool_.Deallocate(p);
    }
    EXPECT_EQ(pool_.GetStats().freeBlocks, 1u);
    ExpectAccounted();
}

TEST_F(SmallPool, AlignedAllocationSplitsTheFrontAndMergesBack) {
    const uint32_t initialFree = FreeBytes();
    for (unsigned int alignment : {32u, 64u, 128u, 4096u}) {
        void* before = pool_.Allocate(40);  // leaves the next header off any large alignment
        void* p = pool_.AllocateAligned(alignment, 24);
        EXPECT_EQ(Addr(p) % alignment, 0u) << alignment;
        EXPECT_EQ(pool_.GetBaseAlignment(), 16u);
        ExpectAccounted();
        pool_.Deallocate(p);
        pool_.Deallocate(before);
        // The piece cut off in front of the aligned block has to join it again on release; if it
        // stayed apart there would be more than one free block here.
        EXPECT_EQ(pool_.GetStats().freeBlocks, 1u) << alignment;
        EXPECT_EQ(FreeBytes(), initialFree) << alignment;
    }
}

TEST(GlobalHeap, MallocAlignedRestoresTheBaseAlignment) {
    CMemPoolGlobal& heap = CMemPoolGlobal::globalHeap;
    const unsigned int before = heap.GetBaseAlignment();
    void* p = MallocAligned(64, 200);
    EXPECT_EQ(Addr(p) % 64, 0u);
    EXPECT_EQ(heap.GetBaseAlignment(), before);
    Free(p);
    void* q = Malloc(1);
    EXPECT_EQ(Addr(q) % 16, 0u);
    Free(q);
}

TEST_F(SmallPool, RemainderOfMoreThan48BytesIsSplitOff) {
    pool_.SetSizeGranularity(1);  // at 16 every remainder would be a multiple of 16
    const uint32_t whole = FreeBytes();
    const struct {
        uint32_t remainder;
        bool split;
    } cases[] = {{48, false}, {49, true}};
    for (const auto& c : cases) {
        // whole is 65088. Asking for 65040 leaves 48, too little to split, so the caller gets the
        // whole block and 48 counts as slack; asking for 65039 leaves 49, of which 32 become a
        // header and 17 free payload.
        void* p = pool_.Allocate(static_cast<int>(whole - c.remainder));
        CMemPool::Stats s = pool_.GetStats();
        if (c.split) {
            EXPECT_EQ(pool_.BlockSize(p), static_cast<int>(whole - c.remainder));
            EXPECT_EQ(s.freeBlocks, 1u);
            EXPECT_EQ(s.freeBytes, c.remainder - 32);  // the rest keeps a header of its own
            EXPECT_EQ(s.slackBytes, 0u);
        } else {
            EXPECT_EQ(pool_.BlockSize(p), static_cast<int>(whole));
            EXPECT_EQ(s.freeBlocks, 0u);
            EXPECT_EQ(s.slackBytes, c.remainder);
        }
        ExpectAccounted();
        pool_.Deallocate(p);
        EXPECT_EQ(FreeBytes(), whole);
        EXPECT_EQ(pool_.GetStats().slackBytes, 0u);
    }
}

TEST_F(SmallPool, NeighboursMergeInEitherOrder) {
    const uint32_t initialFree = FreeBytes();
    const struct {
        const char* name;
        int order[3];  // indexes into a, b, c; -1 ends
        uint32_t freeBlocksAfter;
    } cases[] = {
        {"lower first", {0, 1, -1}, 2},   // a+b merged, the rest
        {"upper first", {1, 0, -1}, 2},
        {"middle last", {0, 2, 1}, 1},    // merges below and above, then with the rest
    };
    for (const auto& c : cases) {
        // Braced initialisers run left to right, so the three blocks are taken in the order a, b,
        // c and lie side by side, with c against the remaining free space.
        void* blocks[3] = {pool_.Allocate(64), pool_.Allocate(64), pool_.Allocate(64)};
        for (int i : c.order)
            if (i >= 0) pool_.Deallocate(blocks[i]);
        EXPECT_EQ(pool_.GetStats().freeBlocks, c.freeBlocksAfter) << c.name;
        ExpectAccounted();
        if (c.freeBlocksAfter == 2) {
            // One block of 64 + 64 + 32 where the two were: the smallest bin
            // that fits serves it.
            void* merged = pool_.Allocate(64 + 64 + 32);
            EXPECT_EQ(merged, blocks[0]) << c.name;
            EXPECT_EQ(pool_.BlockSize(merged), 160) << c.name;
            pool_.Deallocate(merged);
            pool_.Deallocate(blocks[2]);
        }
        EXPECT_EQ(FreeBytes(), initialFree) << c.name;
    }
}

// Sets the global frame counter for one scope and puts the old value back at its end, so that a
// test's frames do not leak into the next.
class FrameNumber {
public:
    explicit FrameNumber(uint32_t frame) : saved_(gFrameNum) { gFrameNum = frame; }
    ~FrameNumber() { gFrameNum = saved_; }

private:
    uint32_t saved_;
};

TEST_F(SmallPool, DeferredReleaseWaitsTheGivenFrames) {
    // From 0xFFFFFFFF a wait of 2 frames ends at frame 1. A plain comparison with that due frame
    // would call the block due at once, since 0xFFFFFFFF is already greater than 1; elapsed frames
    // taken modulo 2^32 give the right answer.
    for (uint32_t start : {100u, 0xFFFFFFFFu}) {  // also across the counter's wrap
        FrameNumber frame(start);
        void* p = pool_.Allocate(100);
        pool_.SetDeferredFree(p, 2);
        pool_.Deallocate(p);
        EXPECT_EQ(pool_.GetStats().deferredBlocks, 1u);

        for (uint32_t later : {0u, 1u}) {
            gFrameNum = start + later;
            // No flush is asked for: an ordinary allocation and release are what give the pool the
            // chance to look through its deferred blocks.
            pool_.Deallocate(pool_.Allocate(16));
            EXPECT_EQ(pool_.GetStats().deferredBlocks, 1u) << start << "+" << later;
            EXPECT_EQ(pool_.GetStats().liveBlocks, 1u);
        }
        gFrameNum = start + 2;
        pool_.Deallocate(pool_.Allocate(16));
        EXPECT_EQ(pool_.GetStats().deferredBlocks, 0u) << start;
        EXPECT_EQ(pool_.GetStats().liveBlocks, 0u);
        EXPECT_EQ(pool_.GetStats().freeBlocks, 1u);
    }
}

TEST_F(SmallPool, ForcedFlushAndDeferralOffReleaseAtOnce) {
    FrameNumber frame(7);
    void* a = pool_.Allocate(100);
    void* b = pool_.Allocate(100);
    pool_.SetDeferredFree(a, 5);
    pool_.SetDeferredFree(b, 1);
    pool_.Deallocate(a);
    pool_.Deallocate(b);
    // Frame 7 is too early for both: a is due at 12 and b at 8.
    pool_.FlushDeferredFrees(false);
    EXPECT_EQ(pool_.GetStats().deferredBlocks, 2u);
    gFrameNum = 8;  // b is due, a is not: a stays listed
    pool_.FlushDeferredFrees(false);
    EXPECT_EQ(pool_.GetStats().deferredBlocks, 1u);
    pool_.FlushDeferredFrees(true);
    EXPECT_EQ(pool_.GetStats().deferredBlocks, 0u);
    EXPECT_EQ(pool_.GetStats().liveBlocks, 0u);

    pool_.SetDeferralEnabled(false);
    void* c = pool_.Allocate(100);
    pool_.SetDeferredFree(c, 3);
    pool_.Deallocate(c);
    EXPECT_EQ(pool_.GetStats().liveBlocks, 0u);
    ExpectAccounted();
}

TEST(GlobalHeap, EveryOperatorNewFormTakesFromTheArena) {
    // Alignment above the default for operator new makes the compiler choose the overloads that
    // take an alignment, for both new and delete.
    struct alignas(128) Wide {
        char bytes[128];
    };
    const std::function<void()> forms[] = {
        [] { delete Kept(new int(1)); },
        [] { delete[] Kept(new int[4]); },
        [] { delete Kept(new (std::nothrow) int(2)); },
        [] { delete[] Kept(new (std::nothrow) int[3]); },
        [] {
            Wide* w = Kept(new Wide);
            EXPECT_EQ(Addr(w) % 128, 0u);
            delete w;
        },
        [] {
            Wide* w = Kept(new Wide[2]);
            EXPECT_EQ(Addr(w) % 128, 0u);
            delete[] w;
        },
        [] {
            Wide* w = Kept(new (std::nothrow) Wide);
            EXPECT_EQ(Addr(w) % 128, 0u);
            delete w;
        },
        [] {
            char* c = Kept(new (256u) char[10]);
            EXPECT_EQ(Addr(c) % 256, 0u);
            delete[] c;
        },
        [] {
            std::string s(300, 'x');
            EXPECT_TRUE(platform::InArena(s.data()));
        },
    };
    CMemPoolGlobal& heap = CMemPoolGlobal::globalHeap;
    for (size_t i = 0; i < std::size(forms); ++i) {
        const CMemPool::Stats before = heap.GetStats();
        // The probe adds one allocation and one release to each round, so with the form's own the
        // count rises by at least 2.
        int* probe = Kept(new int(0));
        EXPECT_TRUE(platform::InArena(probe));
        delete probe;
        forms[i]();
        const CMemPool::Stats after = heap.GetStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << i;
        EXPECT_EQ(after.allocCount - before.allocCount, after.releaseCount - before.releaseCount) << i;
        EXPECT_GE(after.allocCount - before.allocCount, 2u) << i;
    }
}

TEST(GlobalHeap, ThreadsAllocateUnderTheLock) {
    CMemPoolGlobal& heap = CMemPoolGlobal::globalHeap;
    const uint32_t liveBefore = heap.GetStats().liveBlocks;
    {
    // The enclosing braces end the vector before the last count: its storage comes from the same
    // heap and would show up as a live block.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<void*> held;
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 16 to 715. Every third round frees the oldest block, so each
                // thread mixes releases with requests and still holds 1334 of its 2000 blocks when
                // the loop ends.
                held.push_back(Malloc(static_cast<unsigned int>(16 + (i * 37 + t) % 700)));
                if (i % 3 == 2) {
                    Free(held.front());
                    held.erase(held.begin());
                }
            }
            for (void* p : held) Free(p);
        });
    }
    for (std::thread& t : threads) t.join();
    }
    EXPECT_EQ(heap.GetStats().liveBlocks, liveBefore);
}

using MemPoolDeathTest = SmallPool;

TEST_F(MemPoolDeathTest, ExhaustionStopsWithOutOfMemory) {
    // Standard error names the pool, the request and what was left; the
    // screen's message follows.
    struct Case {
        std::function<void()> request;
        std::string named;
    };
    const std::string left = " bytes \\([0-9]+ bytes free in [0-9]+ blocks, [0-9]+ in use in [0-9]+ blocks\\)\nOut of memory!\n$";
    // The request is reported as a 64-bit size: -1 widens to 2^64 - 1, while Malloc's unsigned
    // argument stays 4294967295. The aligned request equals the region's 65536 bytes, more than
    // the 65088 left after headers and sentinels.
    const Case cases[] = {
        {[this] { pool_.Allocate(static_cast<int>(FreeBytes()) + 1); },
         "^Test Heap: no room for " + std::to_string(FreeBytes() + 1)},
        {[this] { pool_.Allocate(-1); }, "^Test Heap: no room for 18446744073709551615"},
        {[this] { pool_.AllocateAligned(64, kBytes); }, "^Test Heap: no room for 65536"},
        {[] { Malloc(0xFFFFFFFFu); }, "^Global Heap: no room for 4294967295"},
        {[] { delete[] Kept(new char[size_t{1} << 40]); }, "^Global Heap: no room for 1099511627776"},
    };
    // The statement runs in a child process, which is the one that exits; this process and its
    // pool go on to the next case.
    for (const Case& c : cases) EXPECT_EXIT(c.request(), testing::ExitedWithCode(1), c.named + left);
}

TEST_F(MemPoolDeathTest, BadReleasesStopWithTheReason) {
    // Static, so the lambdas can use it without a capture; its address was not handed out by a
    // heap.
    static int onStack;
    const struct {
        std::function<void()> release;
        const char* message;
    } cases[] = {
        {[] {
             void* p = Malloc(64);
             Free(p);
             Free(p);
         },
         "^Global Heap: Free of 0x[0-9a-f]+, a block already released\n$"},
        {[this] {
             // Merged into its lower neighbour: the stale header still says free.
             void* a = pool_.Allocate(64);
             void* b = pool_.Allocate(64);
             // Stays allocated between b and the rest, so b merges only downwards and its old
             // header ends up inside a's payload.
             pool_.Allocate(64);
             pool_.Deallocate(a);
             pool_.Deallocate(b);
             pool_.Deallocate(b);
         },
         "^Test Heap: Free of 0x[0-9a-f]+, a block already released\n$"},
        {[] {
             void* p = Malloc(64);
             // A block waiting on the deferred list already counts as released by its caller, so a
             // second Free stops as well.
             CMemPoolGlobal::globalHeap.SetDeferredFree(p, 2);
             Free(p);
             Free(p);
         },
         "a block already released"},
        {[] { Free(&onStack); }, "^Global Heap: Free of 0x[0-9a-f]+, which is not a block of this heap\n$"},
        {[] {
             void* p = std::malloc(64);
             Free(p);
         },
         "which is not a block of this heap"},
        {[] { Free(static_cast<char*>(Malloc(256)) + 64); }, "which is not a block of this heap"},
        {[this] { Free(pool_.Allocate(32)); }, "which is not a block of this heap"},
        {[this] { pool_.Deallocate(Malloc(32)); }, "^Test Heap: Free of 0x[0-9a-f]+, which is not a block"},
    };
    for (const auto& c : cases) EXPECT_EXIT(c.release(), testing::ExitedWithCode(1), c.message);
}

#if defined(FOOTBALL_SANITIZE) && FOOTBALL_SANITIZE
// Free blocks, headers and slack are poisoned: a stray access is reported.
TEST(GlobalHeapDeathTest, StrayAccessesAreCaughtBySanitizer) {
    const std::function<void()> strays[] = {
        [] {
            volatile char* p = static_cast<char*>(Malloc(64));
            Free(const_cast<char*>(p));
            p[0] = 1;  // after release
        },
        [] {
            volatile char* p = static_cast<char*>(Malloc(20));
            // 20 bytes round up to a block of 32, so index 20 is the first of 12 slack bytes.
            p[20] = 1;  // into the slack
            Free(const_cast<char*>(p));
        },
        [] {
            volatile char* p = static_cast<char*>(Malloc(64));
            p[-1] = 1;  // into the header
            Free(const_cast<char*>(p));
        },
    };
    for (const auto& stray : strays) EXPECT_DEATH(stray(), "use-after-poison");
}
#endif

}  // namespace mem_pool_test
