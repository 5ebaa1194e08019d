/*
 * Checks a heap that carves blocks of up to 128 bytes from 2048-byte pages and passes larger
 * requests to the main heap. Freed blocks go on a list for their size class and are handed out
 * again before new ones are carved. Free is told the size, which picks the class, so it must match
 * the size requested. There are two sets of pages, and ReleasePages returns wholly free pages of
 * the second set only.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/MemPool.h"
#include "core/SmallBlockAllocator.h"
#include "platform/Arena.h"

namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
char* Bytes(void* p) { return static_cast<char*>(p); }

// A fresh allocator with no pages, so carving starts at a known place.
class SmallBlocks : public testing::Test {
protected:
    SmallBlockHeap heap_;
};

TEST_F(SmallBlocks, RequestsRoundToEightByteClasses) {
    const struct {
        unsigned int request;
        unsigned int rounded;
        unsigned int alignment;
    } cases[] = {{0, 8, 8}, {1, 8, 8}, {8, 8, 8}, {9, 16, 16}, {24, 24, 16}, {121, 128, 16}, {128, 128, 16}};
    for (const auto& c : cases) {
        // Sizes round up to a multiple of 8, with 0 counted as 1: 9 becomes 16 and 121 becomes
        // 128. The freed block must then head the list of the rounded size, and a request for that
        // size gets it back.
        void* p = heap_.Alloc(c.request);
        EXPECT_EQ(Addr(p) % c.alignment, 0u) << c.request;
        heap_.Free(p, c.request);
        EXPECT_EQ(heap_.FreeListHead(c.rounded), p) << c.request;
        EXPECT_EQ(heap_.Alloc(c.rounded), p) << c.request;  // same class, same block
        heap_.Free(p, c.rounded);
    }
}

TEST_F(SmallBlocks, LargerRequestsGoToTheMainHeap) {
    CMemPoolGlobal& main = CMemPoolGlobal::globalHeap;
    const uint32_t live = main.GetStats().liveBlocks;
    // 129 is the first size past the small classes. It takes no page, and the main heap rounds it
    // to 9 * 16 = 144.
    void* p = heap_.Alloc(129);
    EXPECT_GE(main.BlockSize(p), 144);  // a main-heap block (16-byte granularity)
    EXPECT_EQ(heap_.PageCount(0), 0u);
    heap_.Free(p, 129);
    EXPECT_EQ(main.GetStats().liveBlocks, live);
}

TEST_F(SmallBlocks, AlignmentGapBecomesAnEightByteBlock) {
    char* first = Bytes(heap_.Alloc(8));
    EXPECT_EQ(Addr(first) % 16, 0u);  // a new page's first block
    // The first block ends at offset 8, but a 16-byte block needs a multiple of 16. Offsets 8 to
    // 15 are skipped and go on the 8-byte list instead of being lost.
    char* second = Bytes(heap_.Alloc(16));
    EXPECT_EQ(second, first + 16);
    EXPECT_EQ(heap_.FreeListHead(8), first + 8);
    EXPECT_EQ(heap_.Alloc(8), first + 8);
    EXPECT_EQ(heap_.PageCount(0), 1u);
}

TEST_F(SmallBlocks, ShortRestOfAPageBecomesAFreeBlock) {
    const struct {
        unsigned int fill;  // after fifteen 128-byte blocks, 128 bytes are left
        unsigned int left;
        bool restIsFreed;
    } cases[] = {{88, 40, true}, {64, 64, false}};
    for (const auto& c : cases) {
        SmallBlockHeap heap;
        // Fifteen blocks use 1920 of the 2048 bytes. A fill of 88 leaves 40, and the request for
        // 48 then opens a second page and turns the 40 into a free block. A fill of 64 leaves 64,
        // which stays open for carving when 72 does not fit.
        for (int i = 0; i < 15; ++i) heap.Alloc(128);
        char* fill = Bytes(heap.Alloc(c.fill));
        char* rest = fill + c.fill;
        char* bigger = Bytes(heap.Alloc(c.left + 8));  // does not fit: a new page
        EXPECT_EQ(heap.PageCount(0), 2u) << c.left;
        EXPECT_NE(bigger, rest);
        if (c.restIsFreed) {
            EXPECT_EQ(heap.FreeListHead(c.left), rest);
            EXPECT_EQ(heap.Alloc(c.left), rest);
            EXPECT_NE(heap.Alloc(8), rest + 8);  // the page is skipped from now on
        } else {
            EXPECT_EQ(heap.FreeBlockCount(c.left), 0u);
            EXPECT_EQ(heap.Alloc(c.left), rest);  // the page kept its rest
        }
    }
}

TEST_F(SmallBlocks, ReleasePagesGivesBackWhollyFreePages) {
    heap_.SwitchToSecondFreeLists();
    heap_.AddPages(3 * SmallBlockHeap::kPageBytes);
    EXPECT_EQ(heap_.PageCount(1), 3u);
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i) blocks.push_back(heap_.Alloc(128));  // 16 fill page 1, 4 go to page 2
    CMemPoolGlobal& main = CMemPoolGlobal::globalHeap;
    const uint32_t live = main.GetStats().liveBlocks;

    // This frees all 16 blocks of page 1 and three of the four in page 2; blocks[19] stays live.
    // Page 3 was never carved and counts as wholly free.
    for (int i = 0; i < 19; ++i) heap_.Free(blocks[i], 128);
    heap_.ReleasePages(true);  // inspects only
    EXPECT_EQ(heap_.PageCount(1), 3u);

    heap_.ReleasePages(false);  // page 2 holds a live block; pages 1 and 3 go
    EXPECT_EQ(heap_.PageCount(1), 1u);
    // Page 1's 16 blocks must leave the free list along with their page, or a later Alloc would
    // hand out memory that went back to the main heap.
    EXPECT_EQ(heap_.FreeBlockCount(128), 3u);  // page 2's other blocks
    EXPECT_EQ(main.GetStats().liveBlocks, live - 2);
    EXPECT_EQ(heap_.Alloc(8), Bytes(blocks[19]) + 128);  // carving goes on in page 2

    heap_.Free(Bytes(blocks[19]) + 128, 8);
    heap_.Free(blocks[19], 128);
    heap_.ReleasePages(false);
    EXPECT_EQ(heap_.PageCount(1), 0u);
    EXPECT_EQ(heap_.FreeBlockCount(128), 0u);
    EXPECT_EQ(heap_.FreeBlockCount(8), 0u);

    // 0xC0000 / 2048 = 384 pages, added after every earlier page has gone.
    heap_.AddPages(0xC0000);
    EXPECT_EQ(heap_.PageCount(1), 384u);
}

TEST_F(SmallBlocks, BlocksOfTheFirstSetSurviveTheSecondSetsRelease) {
    void* startUp = heap_.Alloc(32);  // a page of the first set
    heap_.SwitchToSecondFreeLists();
    heap_.AddPages(SmallBlockHeap::kPageBytes);
    heap_.Free(startUp, 32);  // joins the second set's list
    heap_.ReleasePages(false);
    EXPECT_EQ(heap_.PageCount(1), 0u);
    EXPECT_EQ(heap_.PageCount(0), 1u);
    // The release must drop list entries only for pages it gives back. This block's page belongs
    // to the first set and stays, so its entry has to stay too.
    EXPECT_EQ(heap_.Alloc(32), startUp);
}

TEST(SmallBlockContainers, StringsAndVectorsLiveInTheArena) {
    SmallBlockString text(100, 'a');
    // The 150 characters no longer fit in a 128-byte block, so the string outgrows the small
    // classes, as does the vector with its 1000 ints. Both must still lie in the arena.
    text += SmallBlockString(50, 'b');
    EXPECT_TRUE(platform::InArena(text.data()));
    SmallBlockVector<int> numbers;
    for (int i = 0; i < 1000; ++i) numbers.push_back(i);
    EXPECT_TRUE(platform::InArena(numbers.data()));
    EXPECT_EQ(numbers[999], 999);
    EXPECT_EQ(text.size(), 150u);
}

#if defined(FOOTBALL_SANITIZE) && FOOTBALL_SANITIZE
TEST(SmallBlockDeathTest, StrayAccessesAreCaughtBySanitizer) {
    EXPECT_DEATH(
        {
            volatile char* p = static_cast<char*>(SmallBlockAllocator::Alloc(24));
            SmallBlockAllocator::OutlineFree(const_cast<char*>(p), 24);
            p[0] = 1;
        },
        "use-after-poison");
    // 20 bytes round up to a 24-byte block, so p[20] is inside the block but past the request. It
    // is caught because the unused tail is poisoned as well.
    EXPECT_DEATH(
        {
            volatile char* p = static_cast<char*>(SmallBlockAllocator::Alloc(20));
            p[20] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
