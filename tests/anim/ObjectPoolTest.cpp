/*
 * Exercises the slot pool behind new and delete of a pooled class, with Counted recording its
 * destructions, and then the animation layer's own pools. A pool keeps a two-bit state for each
 * slot, searches from a cursor, serves runs of neighbouring slots and chains another pool when it
 * has no room. It hangs on a static pointer of the class, so it must be created before the first
 * allocation and destroyed before the next test creates its own.
 */
#include <gtest/gtest.h>

#include "anim/layer/AnimationLayer.h"
#include "anim/layer/AnimPack.h"
#include "anim/layer/ObjectPool.h"

namespace {

// A pooled class that counts its destructions.
struct Counted : AL0_Pooled<Counted> {
    static constexpr const char* kPoolName = "Counted";
    static inline int destroyed = 0;
    static inline int lastDestroyed = -1;
    int id = 0;
    virtual ~Counted() {
        ++destroyed;
        lastDestroyed = id;
    }
};

class ObjectPoolTest : public testing::Test {
protected:
    void SetUp() override {
        Counted::destroyed = 0;
        Counted::CreatePool(15);  // capacity 16
    }
    void TearDown() override { Counted::DestroyPool(); }
};

// The result is the next multiple of 16 strictly above the request: 15 gives 16, but 16 gives 32.
TEST(ObjectPoolCapacity, RoundsUpToTheNextSixteen) {
    EXPECT_EQ(AL0_Pool::CapacityFor(150), 160u);
    EXPECT_EQ(AL0_Pool::CapacityFor(320), 336u);
    EXPECT_EQ(AL0_Pool::CapacityFor(15), 16u);
    EXPECT_EQ(AL0_Pool::CapacityFor(16), 32u);
}

TEST_F(ObjectPoolTest, SixteenCapacityHandsOutFifteenThenChainsThirtyTwo) {
    AL0_Pool* pool = Counted::g_Pool;
    ASSERT_EQ(pool->capacity(), 16u);
    for (int i = 0; i < 15; ++i) {
        Counted* c = new Counted();
        EXPECT_TRUE(pool->Holds(c));
    }
    EXPECT_EQ(pool->used(), 15u);
    EXPECT_EQ(pool->nextPool(), nullptr);
    // With 15 of its 16 slots used the pool gives no more, so this object comes from the chained
    // one, and its delete must find the way back there.
    Counted* sixteenth = new Counted();
    ASSERT_NE(pool->nextPool(), nullptr);
    EXPECT_EQ(pool->nextPool()->capacity(), 32u);
    EXPECT_TRUE(pool->nextPool()->Holds(sixteenth));
    delete sixteenth;
    EXPECT_EQ(pool->nextPool()->used(), 0u);
}

TEST(ObjectPoolRuns, RunCrossesTheWordBoundaryAndFreesOnlyItsTail) {
    Counted::CreatePool(31);  // capacity 32: two words
    Counted::destroyed = 0;
    AL0_Pool* pool = Counted::g_Pool;
    Counted* first[14];
    for (Counted*& c : first) c = new Counted();
    Counted* run = Counted::PoolAllocate(3);
    // The 14 single objects fill slots 0 to 13, so the run takes 14, 15 and 16. A word covers 16
    // slots, which puts the last of them in word 1.
    EXPECT_EQ(run, reinterpret_cast<Counted*>(pool->ElementAt(14)));
    // State 3 marks a slot whose run goes on in the next one, 1 the last slot of a run, and 0 a
    // free slot.
    EXPECT_EQ(pool->SlotState(14), 3u);
    EXPECT_EQ(pool->SlotState(15), 3u);
    EXPECT_EQ(pool->SlotState(16), 1u);
    EXPECT_EQ(pool->cursorWord(), 1u);
    // Two bits per slot: slot 17, the one after the run, is the second in word 1, hence the shift
    // by 2.
    EXPECT_EQ(pool->cursorMask(), 3u << 2);
    // PoolAllocate runs no constructors, so the elements are built in place before the run is
    // deleted.
    for (int i = 0; i < 3; ++i) {
        ::new (&run[i]) Counted();
        run[i].id = 100 + i;
    }
    EXPECT_EQ(pool->used(), 17u);
    // Freeing the run through its first element: that one's destructor runs
    // by the delete; elements 2 and 3 are destroyed by the pool, once each.
    delete run;
    EXPECT_EQ(Counted::destroyed, 3);
    EXPECT_EQ(Counted::lastDestroyed, 102);
    EXPECT_EQ(pool->used(), 14u);
    for (uint32_t i = 14; i < 17; ++i) EXPECT_EQ(pool->SlotState(i), 0u);
    EXPECT_EQ(Counted::g_bFirstArrayElement, 1);
    // The cursor stays where the allocation left it.
    EXPECT_EQ(pool->cursorWord(), 1u);
    Counted::DestroyPool();
}

TEST_F(ObjectPoolTest, FreeingAnAddressNoPoolHoldsOrTwiceDoesNothing) {
    AL0_Pool* pool = Counted::g_Pool;
    Counted* c = new Counted();
    int outside = 0;
    pool->Free(&outside);
    EXPECT_EQ(pool->used(), 1u);
    pool->Free(c);
    pool->Free(c);
    EXPECT_EQ(pool->used(), 0u);
}

TEST(ObjectPoolRuns, ARunThatWouldPassTheEndIsSoughtFromWordZero) {
    Counted::CreatePool(31);  // capacity 32
    AL0_Pool* pool = Counted::g_Pool;
    Counted* c[30];
    for (Counted*& p : c) p = new Counted();
    for (int i = 3; i < 6; ++i) delete c[i];
    // From the cursor (slot 30) three slots would pass the end: runs do not
    // wrap, so the search starts again at word 0 and finds slots 3 to 5.
    Counted* run = Counted::PoolAllocate(3);
    // 27 objects remain, so the run brings the pool to 30 of 32 slots without chaining another.
    EXPECT_EQ(run, reinterpret_cast<Counted*>(pool->ElementAt(3)));
    EXPECT_EQ(pool->nextPool(), nullptr);
    Counted::DestroyPool();
}

TEST(AnimationLayerPools, InitMakesAndShutdownFreesThem) {
    EXPECT_FALSE(IsAnimationLayerUp());
    InitAnimationLayer(1.0f / 50.0f);
    EXPECT_TRUE(IsAnimationLayerUp());
    EXPECT_EQ(IAL0_Animation::g_Pool->capacity(), 160u);
    EXPECT_EQ(g_bAnimEventsEnabled, 1);
    EXPECT_FLOAT_EQ(g_fAnimFrameTimeMs, 20.0f);
    // The elements come constructed, with channelData null, and one Free on the first returns all
    // three slots.
    IAL0_Animation* a = IAL0_Animation::AllocateArray(3);
    EXPECT_EQ(a[2].channelData, nullptr);
    IAL0_Animation::Free(a);
    EXPECT_EQ(IAL0_Animation::g_Pool->used(), 0u);
    ShutdownAnimationLayer();
    EXPECT_FALSE(IsAnimationLayerUp());
}

// The death check runs in a child process and matches the text on stderr. It relies on the layer
// being down when it starts.
TEST(AnimationLayerPoolsDeathTest, AllocatingBeforeInitStops) {
    EXPECT_DEATH(IAL0_Animation::Allocate(), "IAL0_Animation: no object pool");
}

}  // namespace
