#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/MotionUnit.h"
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
            Ai::Player& player = *game.GetTeam(0)->GetPlayer(3);
            if (speedClass > 1) {
                player.RequestMovement(1.0f, 0, 0, 0);
                player.GetMotionHandle()->SetRunningSpeed(speedClass == 2 ? 0.3f * player.GetMaxSpeed() : 0.0f);
            }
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
