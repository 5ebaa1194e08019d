#include <gtest/gtest.h>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "anim/motion/PlanManager.h"
#include "core/MemPool.h"
#include "tests/common/SampleDisc.h"

namespace {

// A match start reads the sample disc's tuning sections into the AI, and a
// shut-down gives back everything on the AI heap, so a restart on the same
// heap works again.
TEST(AiGame, StartMatchReadsTheTuningAndShutDownEmptiesTheHeap) {
    test::SampleDisc::Mount();
    const uint32_t size = Ai::MemMngr::GetHeapSize();
    void* heap = MallocAligned(128, size);
    Ai::MemMngr::Create(heap, size);
    // The players take their places through the motion unit, which the
    // program always has running before the AI starts.
    auto* planManager = new MotionUnit::CPlanManager;

    for (int match = 0; match < 2; ++match) {
        SCOPED_TRACE(match);
        Ai::StartUp();
        EXPECT_TRUE(Ai::IsStarted());
        ASSERT_NE(Ai::Game::m_pInstance, nullptr);
        ASSERT_NE(Ai::Pitch::m_pInstance, nullptr);
        Ai::StartMatch(*Ai::Game::m_pInstance);
        EXPECT_GE(Ai::GetDerivedAbilityRecipe(Ai::kFirstDerivedAbility).count, 2);
        Ai::EndMatch(*Ai::Game::m_pInstance, 0);
        Ai::ShutDown();
        EXPECT_FALSE(Ai::IsStarted());
        EXPECT_EQ(Ai::Game::m_pInstance, nullptr);
        EXPECT_EQ(Ai::Pitch::m_pInstance, nullptr);
        EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), 0);
    }

    delete planManager;
    Ai::MemMngr::Destroy();
    Free(heap);
}

}  // namespace
