/*
 * Checks four kinds of fast memory: packet and temporary heaps with two halves that swap, a linear
 * pool that only moves a cursor, and a ring of equal slots. Both heaps keep their state in
 * globals, so a test frees one before it creates the next, while pools and rings are local
 * objects. The death tests overrun each kind except the temporary heap in a child process and
 * match the message it prints.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/FrameHeaps.h"
#include "core/MemPool.h"

namespace {

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

TEST(PacketHeap, HalvesAlternateOnEverySwap) {
    CreatePHeap(0x1000);
    EXPECT_EQ(Addr(gPHeap1) % 64, 0u);
    // The size passed to CreatePHeap is that of one half, so the second half starts 0x1000 bytes
    // after the first.
    EXPECT_EQ(gPHeap2, gPHeap1 + 0x1000);
    EXPECT_EQ(gPHeap, gPHeap1);
    EXPECT_EQ(gPHeapBuffer, 0);
    gPHeap += 256;  // what a frame wrote is abandoned by the swap
    const struct {
        uint8_t* position;
        int buffer;
    } afterSwap[] = {{gPHeap2, 1}, {gPHeap1, 0}, {gPHeap2, 1}};
    // Starting in the first half, three swaps lead to the second, the first and the second again.
    // Each must start at the beginning of its half, whatever was written before.
    for (const auto& expected : afterSwap) {
        SwapPHeap();
        EXPECT_EQ(gPHeap, expected.position);
        EXPECT_EQ(gPHeapBuffer, expected.buffer);
    }
    FreePHeap();
    EXPECT_EQ(gPHeap1, nullptr);
    EXPECT_EQ(gPHeap, nullptr);

    CreateGamePHeap();
    EXPECT_EQ(gPHeapSize, 0x100000u);
    FreePHeap();
    CreateMenuPHeap();
    EXPECT_EQ(gPHeapSize, 0x6E000u);
    FreePHeap();
}

TEST(PacketHeap, AdvanceMovesThroughTheCurrentHalfUpToItsEnd) {
    CreatePHeap(0x100);
    SwapPHeap();  // the second half, so its end is not the block's end
    EXPECT_EQ(PHeapHalfEnd(), gPHeap2 + 0x100);
    EXPECT_EQ(AdvancePHeap(0x40), gPHeap2 + 0x40);
    // 0x40 + 0xC0 = 0x100 fills the half to the last byte. Only going beyond that stops the
    // program, so an advance by 0 on a full half is accepted too.
    EXPECT_EQ(AdvancePHeap(0xC0), gPHeap2 + 0x100);  // exactly full is fine
    EXPECT_EQ(AdvancePHeap(0), PHeapHalfEnd());
    FreePHeap();
}

TEST(PacketHeapDeathTest, WritingPastTheHalfStops) {
    // 0xF0 + 0x20 = 0x110, which is 16 bytes more than the half's 0x100, or 256.
    EXPECT_EXIT(
        {
            CreatePHeap(0x100);
            AdvancePHeap(0xF0);
            AdvancePHeap(0x20);
        },
        testing::ExitedWithCode(1),
        "^Packet heap: 16 bytes written past the end of the current half \\(256 bytes\\)\n$");
    // The heap created above existed only in the child process, so there is none here.
    EXPECT_EXIT(AdvancePHeap(16), testing::ExitedWithCode(1), "^Packet heap: advanced with no packet heap\n$");
}

TEST(TemporaryHeap, SizesFollowThePhaseAndHalvesSwap) {
    for (bool frontEnd : {true, false}) {
        THeap::Create(frontEnd);
        EXPECT_EQ(THeap::gTHeapSize, frontEnd ? 0x20000u : 0x30000u);
        EXPECT_EQ(Addr(THeap::gTHeap1) % 64, 0u);
        EXPECT_EQ(THeap::gTHeap, THeap::gTHeap1);
        THeap::Swap();
        // As with the packet heap, gTHeapSize is the size of one half: 128 KB in the front end and
        // 192 KB otherwise.
        EXPECT_EQ(THeap::gTHeap, THeap::gTHeap1 + THeap::gTHeapSize);
        EXPECT_EQ(THeap::gTHeapBuffer, 1);
        THeap::Free();
        EXPECT_EQ(THeap::gTHeap1, nullptr);
    }
}

TEST(LinearPool, AllocatesUpToItsSizeAndAligns) {
    LinearPool pool;
    EXPECT_TRUE(pool.IsDoubleBuffered());
    pool.Create(128, false, 64);
    // Create does not select a block. Base stays null until Use names one.
    EXPECT_EQ(pool.Base(), nullptr);
    pool.Use(0);
    uint8_t* base = Bytes(pool.Base());
    EXPECT_EQ(Addr(base) % 64, 0u);
    EXPECT_EQ(pool.Alloc(20), base);
    // The cursor at 20 is rounded up to 64, and 10 more bytes bring it to 74. That leaves 128 - 74
    // = 54 bytes, which the last allocation takes.
    EXPECT_EQ(pool.AllocAligned(64, 10), base + 64);
    EXPECT_EQ(pool.Cursor(), base + 74);
    EXPECT_EQ(pool.Alloc(54), base + 74);  // exactly to the end
    pool.Destroy();
    EXPECT_EQ(pool.Size(), 0u);
    EXPECT_EQ(pool.Block(0), nullptr);

    // The same pool can be created again after Destroy. With double buffering on it has two
    // separate blocks, and Use picks the current one.
    pool.Create(256, true, 64);
    pool.Use(1);
    EXPECT_EQ(pool.Base(), pool.Block(1));
    EXPECT_NE(pool.Block(0), pool.Block(1));
    pool.Destroy();
}

TEST(LinearPoolDeathTest, OverflowAndMissingBlockStop) {
    // 16 + 48 = 64 uses up the pool, so a single byte more is refused.
    EXPECT_EXIT(
        {
            LinearPool pool;
            pool.Create(64, false, 64);
            pool.Use(0);
            pool.Alloc(16);
            pool.Alloc(48);
            pool.Alloc(1);
        },
        testing::ExitedWithCode(1), "^LinearPool: allocation of 1 bytes overflows the pool \\(64 of 64 bytes used\\)\n$");
    // The cursor at 1 would be rounded up to 64, where no byte is left. The message still says 1
    // used, so a refused request does not count its padding.
    EXPECT_EXIT(
        {
            LinearPool pool;
            pool.Create(64, false, 64);
            pool.Use(0);
            pool.AllocAligned(64, 1);
            pool.AllocAligned(64, 1);
        },
        testing::ExitedWithCode(1), "overflows the pool \\(1 of 64 bytes used\\)");
    EXPECT_EXIT(
        {
            LinearPool pool;
            pool.Alloc(1);
        },
        testing::ExitedWithCode(1), "^LinearPool: allocation of 1 bytes from a pool without a block\n$");
}

TEST(SlotRing, HandsOutSlotsInOrderAndReusesTheLastReturned) {
    SlotRing ring;
    uint8_t* block = Bytes(Malloc(3 * 48));
    ring.Init(48, 3, block);
    EXPECT_EQ(ring.Next(), block);
    EXPECT_EQ(ring.Next(), block + 48);
    // The returned slot goes out again before the third, untouched one. With slots at 0, 48 and 96
    // all taken, the free count is 0.
    ring.Release(block + 48);
    EXPECT_EQ(ring.Next(), block + 48);
    EXPECT_EQ(ring.Next(), block + 96);
    EXPECT_EQ(ring.FreeCount(), 0u);
    ring.Destroy();
    EXPECT_EQ(ring.Count(), 0u);
}

TEST(SlotRingDeathTest, TakingFromEmptyAndOverReleasingStop) {
    EXPECT_EXIT(
        {
            SlotRing ring;
            ring.Init(16, 1, Malloc(16));
            ring.Next();
            ring.Next();
        },
        testing::ExitedWithCode(1), "^SlotRing: all 1 slots are taken\n$");
    // Nothing was taken, so giving a slot back would leave more free slots than exist. The address
    // changes from run to run, hence the pattern for hexadecimal digits.
    EXPECT_EXIT(
        {
            SlotRing ring;
            void* block = Malloc(32);
            ring.Init(16, 2, block);
            ring.Release(block);
        },
        testing::ExitedWithCode(1), "^SlotRing: slot 0x[0-9a-f]+ given back while all 2 slots are free\n$");
}

}  // namespace
