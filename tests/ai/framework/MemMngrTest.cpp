/*
 * Checks the AI heap allocator and the fixed-slot pool through their public calls, down to the
 * exact layout they produce. Most tests allocate and free on the fixture's heap, then read the
 * outcome back as offsets, header counts or the list of blocks. The expected figures rest on
 * 16-byte units and on one header per block, so a change to either shifts many of them together.
 * Misuse and exhaustion end the process with exit code 1 and a message, which is why those cases
 * are death tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/framework/MemMngr.h"
#include "ai/framework/Object.h"
#include "AiHeapFixture.h"

namespace {

using Block = Ai::MemMngr::BlockInfo;

// The vector starts with kHeaderCount entries and is then cut to the number GetBlocks reports, so
// size() is the block count the tests compare.
std::vector<Block> Blocks(const Ai::MemMngr& heap) {
    std::vector<Block> blocks(Ai::MemMngr::kHeaderCount);
    blocks.resize(size_t(heap.GetBlocks(blocks.data(), int32_t(blocks.size()))));
    return blocks;
}

// The blocks tile the buffer in address order and no two free blocks touch.
void ExpectTiled(const Ai::MemMngr& heap) {
    // Sum of the sizes so far, which is where the next block must start. Blocks of 32 and 112
    // bytes must be listed at 0 and 32, and the one after them at 144.
    uint32_t next = 0;
    bool previousFree = false;
    for (const Block& block : Blocks(heap)) {
        ASSERT_EQ(block.offset, next);
        ASSERT_GT(block.bytes, 0u);
        ASSERT_FALSE(previousFree && !block.allocated) << "free blocks side by side at " << block.offset;
        previousFree = !block.allocated;
        next += block.bytes;
    }
    // Catches a list that stops short of the heap's end, which the loop cannot notice.
    ASSERT_EQ(next, heap.GetSize());
}

// A block's size is kept in units, so the whole heap as one free block must not exceed the largest
// count: 512000 / 16 = 32000 units.
TEST(AiHeapSizeTest, HostHeapFitsTheBlockSizeField) {
    EXPECT_EQ(Ai::MemMngr::GetHeapSize(), 512000u);
    EXPECT_LE(Ai::MemMngr::GetHeapSize() / Ai::MemMngr::kUnitBytes, Ai::MemMngr::kMaxBlockUnits);
}

// A request for 0 bytes still takes a whole unit and gets its own address. Each of the three
// requests splits the free block and so uses up one header.
TEST_F(AiHeapTest, RequestsRoundUpToWholeUnits) {
    const int32_t freshHeaders = Heap().GetFreeHeaderCount();
    void* one = Heap().Allocate(1);
    void* sixteen = Heap().Allocate(16);
    void* none = Heap().Allocate(0);
    EXPECT_EQ(Offset(one), 0u);
    EXPECT_EQ(Offset(sixteen), 16u);
    EXPECT_EQ(Offset(none), 32u);
    EXPECT_EQ(Heap().GetFirstFreeOffset(), 48);
    EXPECT_EQ(Heap().GetFreeHeaderCount(), freshHeaders - 3);
}

// The use counts follow whole units, and the high-water mark keeps the peak.
TEST_F(AiHeapTest, UseCountsAndHighWaterMark) {
    // 20 bytes round up to 32 and 100 to 112, so the peak is 144.
    void* a = Heap().Allocate(20);
    void* b = Heap().Allocate(100);
    EXPECT_EQ(Heap().GetUsedBytes(), 32u + 112u);
    EXPECT_EQ(Heap().GetLiveBlockCount(), 2);
    Heap().Free(a);
    // Use goes from 112 to 128 bytes here, below the peak of 144, so the high-water mark must not
    // move.
    void* c = Heap().Allocate(1);
    EXPECT_EQ(Heap().GetUsedBytes(), 112u + 16u);
    EXPECT_EQ(Heap().GetHighWaterBytes(), 144u);
    Heap().Free(b);
    Heap().Free(c);
    EXPECT_EQ(Heap().GetUsedBytes(), 0u);
    EXPECT_EQ(Heap().GetLiveBlockCount(), 0);
    EXPECT_EQ(Heap().GetHighWaterBytes(), 144u);
}

TEST_F(AiHeapTest, WholeHeapIsTakenWithoutASplit) {
    const int32_t freshHeaders = Heap().GetFreeHeaderCount();
    // On an exact fit the free block itself becomes the allocated one, so no header is spent. An
    // offset of -1 then means that nothing is free.
    EXPECT_EQ(Heap().Allocate(kHeapBytes), m_buffer);
    EXPECT_EQ(Heap().GetFreeHeaderCount(), freshHeaders);
    EXPECT_EQ(Heap().GetFirstFreeOffset(), -1);
    const std::vector<Block> blocks = Blocks(Heap());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0].allocated);
}

TEST_F(AiHeapTest, ReleasesMergeWithBothNeighbours) {
    const int32_t freshHeaders = Heap().GetFreeHeaderCount();
    void* a = Heap().Allocate(16);
    void* b = Heap().Allocate(32);
    void* c = Heap().Allocate(48);

    // B at 16 to 48 has used blocks on both sides and stays alone. Freeing A then joins the two
    // into 48 bytes at 0, leaving that block, C and the free rest.
    Heap().Free(b);
    EXPECT_EQ(Heap().GetFirstFreeOffset(), 16);
    Heap().Free(a);
    std::vector<Block> blocks = Blocks(Heap());
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].offset, 0u);
    EXPECT_EQ(blocks[0].bytes, 48u);
    EXPECT_FALSE(blocks[0].allocated);
    EXPECT_EQ(Heap().GetFirstFreeOffset(), 0);

    // C lies between two free blocks: three blocks become one.
    const int32_t headersBefore = Heap().GetFreeHeaderCount();
    // One of the three headers goes on describing the merged block, so two come back.
    Heap().Free(c);
    EXPECT_EQ(Heap().GetFreeHeaderCount(), headersBefore + 2);
    blocks = Blocks(Heap());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bytes, kHeapBytes);
    EXPECT_FALSE(blocks[0].allocated);
    EXPECT_EQ(Heap().GetFreeHeaderCount(), freshHeaders);
}

// Mixed sizes across many 1 KiB pages, released in a scrambled order: every
// release must find its block through the page index, and the contents of
// the blocks still in use must survive.
TEST_F(AiHeapTest, ScrambledTrafficKeepsTheHeapTiled) {
    // What the test expects of a block in use. The size is the one requested, not the rounded one.
    struct Live {
        uint8_t* p;
        uint32_t bytes;
        uint8_t fill;
    };
    std::vector<Live> live;
    uint32_t seed = 12345;
    // The fixed seed makes a failing step repeatable. The low 8 bits are dropped because they
    // repeat after few steps in a generator of this kind.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int step = 0; step < 4000; ++step) {
        // Allocates about two times in three until 200 blocks are held, then must release. That
        // bounds the demand at 200 x 1008 = 201600 bytes.
        const bool allocate = live.empty() || (live.size() < 200 && next() % 3 != 0);
        if (allocate) {
            const uint32_t bytes = 1 + next() % 1000;
            auto* p = static_cast<uint8_t*>(Heap().Allocate(bytes));
            const uint8_t fill = uint8_t(step);
            std::memset(p, fill, bytes);
            live.push_back({p, bytes, fill});
        } else {
            const size_t victim = next() % live.size();
            // Refers into the vector, so every use of it has to come before the erase below.
            const Live& block = live[victim];
            for (uint32_t i = 0; i < block.bytes; ++i) ASSERT_EQ(block.p[i], block.fill) << "step " << step;
            Heap().Free(block.p);
            live.erase(live.begin() + long(victim));
        }
        // An ASSERT inside ExpectTiled only leaves that function; this wrapper is what stops the
        // test at the first bad step.
        ASSERT_NO_FATAL_FAILURE(ExpectTiled(Heap())) << "step " << step;
    }
    for (const Live& block : live) Heap().Free(block.p);
    EXPECT_EQ(Blocks(Heap()).size(), 1u);
}

TEST_F(AiHeapTest, AiObjectsLiveOnTheAiHeap) {
    struct Probe : Ai::Object {
        void Enter() override {}
        void Exit() override {}
        char payload[40];
    };
    Ai::Object* object = new Probe;
    EXPECT_EQ(Offset(object), 0u);
    // The block is the object's size rounded up to whole units: 50 bytes would take 64.
    EXPECT_EQ(Blocks(Heap())[0].bytes, (sizeof(Probe) + 15) / 16 * 16);
    // A start time of -1 means not started, and the elapsed time is then -1 too, not 10 - (-1) =
    // 11.
    EXPECT_EQ(object->GetStartTime(), -1.0f);
    EXPECT_EQ(object->GetElapsedTime(10.0f), -1.0f);
    object->SetStartTime(2.5f);
    EXPECT_EQ(object->GetElapsedTime(10.0f), 7.5f);
    delete object;
    EXPECT_EQ(Blocks(Heap()).size(), 1u);
}

using AiHeapDeathTest = AiHeapTest;

TEST_F(AiHeapDeathTest, SplitWithoutAHeaderIsFatal) {
    // 766 blocks in use and the free remainder use 767 headers, all there are.
    for (int i = 0; i < 766; ++i) Heap().Allocate(16);
    EXPECT_EQ(Heap().GetFreeHeaderCount(), 0);
    // The fatal call runs in a child process, so this heap still has its remainder for the check
    // that follows.
    EXPECT_EXIT(Heap().Allocate(16), testing::ExitedWithCode(1), "^Out of AI Memory\n$");
    // Taking the remainder whole needs no header.
    EXPECT_EQ(Offset(Heap().Allocate(kHeapBytes - 766 * 16)), 766u * 16);
}

TEST_F(AiHeapDeathTest, NoBlockLargeEnoughIsFatal) {
    Heap().Allocate(16);
    // 16 bytes are taken, so the full size no longer fits. In the next request, adding 15 to round
    // up would wrap in 32 bits and look tiny; it must be refused all the same.
    EXPECT_EXIT(Heap().Allocate(kHeapBytes), testing::ExitedWithCode(1), "^Out of AI Memory\n$");
    EXPECT_EXIT(Heap().Allocate(0xFFFFFFFFu), testing::ExitedWithCode(1), "^Out of AI Memory\n$");
}

TEST_F(AiHeapDeathTest, ReleasingWhatWasNotHandedOutIsFatal) {
    auto* a = static_cast<uint8_t*>(Heap().Allocate(64));
    Heap().Allocate(64);
    // Offset 16 is on a unit boundary but inside the 64-byte block, so alignment alone does not
    // make an address releasable.
    EXPECT_EXIT(Heap().Free(a + 16), testing::ExitedWithCode(1),
                "^AI heap: release at offset 16, where no allocated block starts\n$");
    Heap().Free(a);
    EXPECT_EXIT(Heap().Free(a), testing::ExitedWithCode(1),
                "^AI heap: release at offset 0, where no allocated block starts\n$");
}

TEST(AiHeapLimitDeathTest, HeapLargerThanABlockIsRefused) {
    static uint8_t buffer[16];
    // The limit of 524272 bytes is 32767 units of 16, and one more unit gives the 524288 in the
    // message.
    EXPECT_EXIT(Ai::MemMngr::Create(buffer, Ai::MemMngr::kMaxHeapBytes + 16), testing::ExitedWithCode(1),
                "^AI heap of 524288 bytes is larger than a block can be \\(524272 bytes\\)\n$");
}

TEST(AiMemPoolTest, HandsOutTheLowestSlotsFirst) {
    alignas(8) static uint8_t slots[4 * 24];
    Ai::MemPoolBase pool;
    pool.Create(4, 24, slots);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Pop(), slots + i * 24);
    // With the other three slots still out, the returned one is the only one that can come back.
    pool.Push(slots + 48);
    EXPECT_EQ(pool.Pop(), slots + 48);
    pool.Clear();
    EXPECT_EQ(pool.GetCapacity(), 0);
}

TEST(AiMemPoolDeathTest, EmptyPoolRefusesInsteadOfReusingSlots) {
    alignas(8) static uint8_t slots[4 * 24];
    Ai::MemPoolBase pool;
    pool.Create(4, 24, slots);
    for (int i = 0; i < 4; ++i) pool.Pop();
    EXPECT_EXIT(pool.Pop(), testing::ExitedWithCode(1), "^AI memory pool exhausted: all 4 slots are in use\n$");
    for (int i = 0; i < 4; ++i) pool.Push(slots + i * 24);
    // All four slots are back, so a fifth return is fatal even though the address is one of the
    // pool's own.
    EXPECT_EXIT(pool.Push(slots), testing::ExitedWithCode(1),
                "^AI memory pool overflow: more slots returned than its 4\n$");
}

}  // namespace
