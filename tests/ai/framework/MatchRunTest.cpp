#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/PlanManager.h"
#include "tests/common/RunningPlan.h"
#include "data/MatchData.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;
using test::TestState;

// A whole match of 22 players under open play: the AI heap stays within its
// limits and is empty after shut-down.
TEST(AiMatchRun, TwentyTwoPlayersForAMatchLengthLeaveTheHeapEmpty) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    ASSERT_EQ(game.GetTeam(0)->GetPlayerCount() + game.GetTeam(1)->GetPlayerCount(), 22);
    const int frames = gMatchData.halfMinutes * 60 * 60 * 2;
    match.Run(frames);
    const Ai::MemMngr& heap = *Ai::MemMngr::m_pInstance;
    std::printf("AI heap after %d frames: high-water %u of %u bytes, %d blocks live\n", frames,
                heap.GetHighWaterBytes(), Ai::MemMngr::GetHeapSize(), heap.GetLiveBlockCount());
    EXPECT_LT(heap.GetHighWaterBytes(), Ai::MemMngr::GetHeapSize() / 2);
    EXPECT_LT(heap.GetLiveBlockCount(), 767 / 2);
    Ai::EndMatch(game, 0);
    Ai::ShutDown();
    EXPECT_EQ(Ai::MemMngr::m_pInstance->GetLiveBlockCount(), 0);
}

// The teams' share of the AI frame, against the same frames without them.
TEST(AiMatchRun, TeamUpdateCost) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    constexpr int kFrames = 10000;
    auto timeFrames = [&](bool skipTeams) {
        game.SetTeamUpdatesSkipped(skipTeams);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            Ai::Update(game);
            Ai::PostUpdate(game);
        }
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / kFrames;
    };
    const double with = timeFrames(false);
    const double without = timeFrames(true);
    game.SetTeamUpdatesSkipped(false);
    std::printf("AI frame with 22 players: %.2f us (%.0f x real time at 60 Hz); without the teams: %.2f us\n", with,
                (1e6 / 60.0) / with, without);
    EXPECT_GT(with, 0.0);
}

// Fatigue over a half: standing keeps the energy full, running and sprinting
// tire (sprinting more), a stronger stamina tires less, and the speed stays
// within 0.9-1.0 of top throughout.
// The plan manager's frame for the match's 25 characters, standing (the
// harness has no motion database: the stand has no clip), against the AI's
// update in the same run.
TEST(AiMatchRun, PlanManagerFrameAgainstTheAiUpdate) {
    auto match = std::make_unique<MatchHarness>();
    match->StartMatch();
    match->Run(60);  // everybody placed and standing
    Ai::Game& game = match->GameRef();
    MotionUnit::CPlanManager& manager = *MotionUnit::CPlanManager::m_pInstance;
    EXPECT_EQ(manager.GetCharacterTable().count, 25);
    constexpr int kFrames = 300;
    double ai = 0.0, plans = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Ai::Update(game);
        const auto middle = std::chrono::steady_clock::now();
        manager.Update();
        const auto end = std::chrono::steady_clock::now();
        Ai::PostUpdate(game);
        ai += std::chrono::duration<double, std::micro>(middle - start).count();
        plans += std::chrono::duration<double, std::micro>(end - middle).count();
    }
    std::printf("Plan manager frame, 25 characters: %.2f us; AI update %.2f us; ratio %.2f\n", plans / kFrames,
                ai / kFrames, ai > 0.0 ? plans / ai : 0.0);
    EXPECT_GT(plans, 0.0);
}

TEST(AiMatchRun, FatigueOverAHalfBySpeedClassAndStamina) {
    const int32_t savedHalf = gMatchData.halfMinutes;
    float energy[2][3] = {};
    for (int32_t s = 0; s < 2; ++s) {
        for (int32_t speedClass = 1; speedClass <= 3; ++speedClass) {
            MatchHarness match;
            gMatchData.halfMinutes = 1;
            gMatchData.HomeTeam().players[3].ability.abilities[Ai::kStamina] = s == 0 ? 20 : 95;
            match.StartMatchWithoutState();
            Ai::Game& game = match.GameRef();
            (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
            // Nobody chases the loose ball: the runner keeps his own pace.
            Ai::GameServices::BallPlay().SetReceptionSuspension(1e9f);
            Ai::Player& player = *game.GetTeam(0)->GetPlayer(3);
            test::RunningPlan run(&player, speedClass == 2 ? 0.3f * player.GetMaxSpeed() : 0.0f);
            if (speedClass > 1) run.Run();
            const int frames = 60 * 60;
            for (int i = 0; i < frames; ++i) {
                if (speedClass == 3) player.SetSprint();
                match.Run(1);
                // Running empties the energy well within a half: compare early.
                if (i == 300) energy[s][speedClass - 1] = player.GetEnergy();
            }
            EXPECT_EQ(player.GetSpeedClass(), speedClass);
            const float sp = Ai::GetBaseAbility(*player.GetAbilities(), Ai::kSpeed);
            const float top = 5.7f + 0.3f * sp;
            EXPECT_GE(player.GetTopSpeed(), 0.9f * top - 1e-4f);
            EXPECT_LE(player.GetTopSpeed(), top + 1e-4f);
            EXPECT_NEAR(player.GetSprintAddition(), 0.5384616f * player.GetTopSpeed(), 1e-4f);
            if (speedClass == 1) {
                EXPECT_FLOAT_EQ(player.GetEnergy(), 1.0f);
                EXPECT_FLOAT_EQ(player.GetTiredness(), 0.0f);
            }
        }
    }
    gMatchData.halfMinutes = savedHalf;
    for (int32_t s = 0; s < 2; ++s) {
        EXPECT_LT(energy[s][1], 1.0f);
        EXPECT_LT(energy[s][2], energy[s][1]);
    }
    EXPECT_LT(energy[0][1], energy[1][1]);
    EXPECT_LT(energy[0][2], energy[1][2]);
}

}  // namespace
