// One-twos started by a computer side's own passes in a harness match: the
// test a pass to a team-mate must pass to ask for one, and a possessor with
// room whose pass to a close team-mate comes back to him on his run.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PossessorRoles.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/OneTwoChance.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::OneTwoChance;

// Normal play; the home side attacks towards m_s * x. The away side stands
// on its own goal line unless a test brings some of it forward.
class OneTwoPlay : private test::AnimationLayerUp, public testing::Test {
protected:
    OneTwoPlay() : test::AnimationLayerUp(1.0f / 30.0f) {}
    void SetUp() override {
        m_match = std::make_unique<test::MatchHarness>(1.0f / 30.0f);
        m_match->StartMatchWithoutState();
        static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
        m_s = Home().GetDefendingSign();
        m_halfLength = Ai::Pitch::m_pInstance->GetLength() * 0.5f;
        m_passer = Home().GetPlayer(7);
        m_mate = Home().GetPlayer(9);
        Park();
        Place(m_passer, 0.0f, 0.0f);
        Place(m_mate, 4.0f, 9.0f);
        GiveBall(m_passer);
        m_match->Run(2);
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& Home() { return *Game().GetTeam(0); }
    Ai::Team& Away() { return *Game().GetTeam(1); }
    // forward: metres along the home attack from the halfway line.
    void Place(Ai::Player* player, float forward, float z) {
        player->PlaceWithMotion(Vector3(m_s * forward, 0.0f, z, 1.0f), player->GetOrientation(), 0);
    }
    void Park() {
        for (int32_t i = 1; i < Away().GetPlayerCount(); ++i)
            Place(Away().GetPlayer(i), m_halfLength - 1.0f, -25.0f + 5.0f * float(i));
    }
    void GiveBall(Ai::Player* player) {
        Ai::Ball& ball = Game().GetBall();
        ball.PlaceAt(player->GetPosition() + Vector3(m_s * 0.4f, 0.11f, 0.0f, 0.0f));
        ball.SetHolder(player);
        if (player->GetCurrentRoleId() != Ai::CLASS_PRPOSSESSOR) player->ChangeRole(Ai::CLASS_PRPOSSESSOR);
    }

    // The passer, in possession, starts a full-power ground pass to the
    // team-mate: whether it started.
    bool PassToMate() {
        auto* possessor = static_cast<Ai::PrPossessor*>(m_passer->GetCurrentRole());
        auto* pass = static_cast<Ai::PaPass*>(Ai::CreateById(Ai::CLASS_PAGROUNDPASS, m_passer));
        Ai::BallUseRequest request;
        request.m_classId = Ai::CLASS_PAGROUNDPASS;
        request.m_pTargetPlayer = m_mate;
        request.m_power = 1.0f;
        return possessor->StartPass(pass, request);
    }

    std::unique_ptr<test::MatchHarness> m_match;
    Ai::Player* m_passer = nullptr;
    Ai::Player* m_mate = nullptr;
    float m_s = 1.0f;
    float m_halfLength = 50.0f;
};

TEST_F(OneTwoPlay, APassAsksForAOneTwoOnlyToACloseMateWithRoomAhead) {
    ASSERT_EQ(OneTwoChance::Judge(m_passer, m_mate, Ai::CLASS_PAGROUNDPASS), OneTwoChance::kOpen);
    struct Case {
        const char* what;
        float passerForward, mateForward, mateZ;
        // An opponent brought to (forward, z) from the goal line; none when
        // forward is above 100.
        float opponentForward, opponentZ;
        int32_t passClass;
        int32_t mateIndex;
        OneTwoChance::Verdict verdict;
    };
    const Case cases[] = {
        {"open", 0.0f, 4.0f, 9.0f, 200.0f, 0.0f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kOpen},
        {"a through pass", 0.0f, 4.0f, 9.0f, 200.0f, 0.0f, Ai::CLASS_PATHROUGHGROUNDPASS, 9, OneTwoChance::kOpen},
        {"an air pass", 0.0f, 4.0f, 9.0f, 200.0f, 0.0f, Ai::CLASS_PAAIRPASS, 9, OneTwoChance::kNotGroundPass},
        {"too near", 0.0f, 1.0f, 4.0f, 200.0f, 0.0f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kDistance},
        {"too far", 0.0f, 4.0f, 16.0f, 200.0f, 0.0f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kDistance},
        {"the keeper", 0.0f, 4.0f, 9.0f, 200.0f, 0.0f, Ai::CLASS_PAGROUNDPASS, 0, OneTwoChance::kNotTeamMate},
        {"own third", -30.0f, -26.0f, 9.0f, 200.0f, 0.0f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kOwnThird},
        // Just beyond the lane's clearance he counts as no obstacle.
        {"opponent in the lane", 0.0f, 4.0f, 9.0f, 8.0f, 2.0f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kNoRoom},
        {"opponent beside the lane", 0.0f, 4.0f, 9.0f, 8.0f, -2.6f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kOpen},
        {"opponent behind him", 0.0f, 4.0f, 9.0f, -2.0f, 0.0f, Ai::CLASS_PAGROUNDPASS, 9, OneTwoChance::kOpen},
    };
    for (const Case& c : cases) {
        Park();
        if (c.opponentForward < 100.0f) Place(Away().GetPlayer(5), c.opponentForward, c.opponentZ);
        Ai::Player* mate = Home().GetPlayer(c.mateIndex);
        Place(m_passer, c.passerForward, 0.0f);
        Place(mate, c.mateForward, c.mateZ);
        GiveBall(m_passer);
        EXPECT_EQ(OneTwoChance::Judge(m_passer, mate, c.passClass), c.verdict) << c.what;
        Place(Home().GetPlayer(9), 4.0f, 9.0f);
    }
}

TEST_F(OneTwoPlay, NoOneTwoWhileAPairRunsForADefenderOrNearTheOffsideLine) {
    Ai::OneTwoTracker& tracker = Home().GetOneTwoTracker();
    tracker.Start(Ai::OneTwoTracker::kThroughGroundPass, Home().GetPlayer(5), Home().GetPlayer(6));
    EXPECT_EQ(OneTwoChance::Judge(m_passer, m_mate, Ai::CLASS_PAGROUNDPASS), OneTwoChance::kTrackerBusy);
    tracker.Stop(1);
    EXPECT_EQ(OneTwoChance::Judge(m_passer, m_mate, Ai::CLASS_PAGROUNDPASS), OneTwoChance::kOpen);

    Ai::Player* defender = Home().GetPlayer(2);
    Place(defender, 0.0f, -9.0f);
    GiveBall(defender);
    EXPECT_EQ(OneTwoChance::Judge(defender, m_passer, Ai::CLASS_PAGROUNDPASS), OneTwoChance::kNoRun);

    // The opponents' outfield players in a line 8 m into their half set the
    // offside line there (it is rated once a second); the passer stands
    // beyond it.
    for (int32_t i = 1; i < Away().GetPlayerCount(); ++i)
        Place(Away().GetPlayer(i), 8.0f, -25.0f + 5.0f * float(i));
    m_match->Run(40);
    Place(m_passer, 10.0f, 0.0f);
    Place(m_mate, 10.0f, 9.0f);
    GiveBall(m_passer);
    EXPECT_EQ(OneTwoChance::Judge(m_passer, m_mate, Ai::CLASS_PAGROUNDPASS), OneTwoChance::kOffside);
}

// The possessor's pass to a close team-mate (as the tactics or the action
// chooser start it) asks for the one-two: the pair starts with him as the
// runner, he is given the one-two run and runs on towards the goal, and the
// team-mate who gets the ball is to play it back as a through ground pass.
// Some passes are lost on the way (a reception is not sure), so a few tries
// from different places are made.
TEST_F(OneTwoPlay, AComputerPossessorWithRoomStartsOneTwosAndRunsOn) {
    Ai::OneTwoTracker& tracker = Home().GetOneTwoTracker();
    const struct {
        float forward, z;
    } mates[] = {{4.0f, 9.0f}, {2.0f, -8.0f}, {6.0f, 10.0f}, {0.0f, 11.0f}, {5.0f, -12.0f}, {-2.0f, 9.0f}};
    int32_t starts = 0, runs = 0, forward = 0, returns = 0, completions = 0;
    for (const auto& at : mates) {
        // A try whose ball went out leaves a restart under way: each try
        // starts from open play.
        if (Game().GetStateId() != Ai::CLASS_GSNORMALPLAY) {
            static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
            m_match->Run(1);
        }
        Park();
        Place(m_passer, 0.0f, 0.0f);
        Place(m_mate, at.forward, at.z);
        GiveBall(m_passer);
        ASSERT_EQ(m_passer->GetCurrentRoleId(), Ai::CLASS_PRPOSSESSOR);
        if (!PassToMate() || !tracker.IsActive()) continue;
        ++starts;
        EXPECT_EQ(tracker.GetRunner(), m_passer);
        EXPECT_EQ(tracker.GetReturnPasser(), m_mate);
        const float from = m_s * m_passer->GetPosition().x;
        bool ran = false, returned = false;
        for (int32_t frame = 0; frame < 6 * 30 && tracker.IsActive(); ++frame) {
            Park();
            m_match->Run(1);
            ran = ran || m_passer->GetCurrentRoleId() == Ai::CLASS_PRONETWOSUPPORT;
            // The return: a through ground pass of the team-mate's to him.
            const Ai::BallTouchList& touches = Game().GetBall().GetLastTouchers();
            const Ai::PlayerAction* newest = touches.GetCount() > 0 ? touches.GetAt(0) : nullptr;
            if (tracker.GetState() == Ai::OneTwoTracker::kReturnPasserHasBall && newest &&
                newest->IsA(Ai::CLASS_PATHROUGHGROUNDPASS) && newest->GetPlayer() == m_mate)
                returned = returned ||
                           static_cast<const Ai::PaPass*>(newest)->GetReceiver() == m_passer;
        }
        runs += ran ? 1 : 0;
        forward += m_s * m_passer->GetPosition().x > from + 2.0f ? 1 : 0;
        returns += returned ? 1 : 0;
        completions += tracker.GetState() == Ai::OneTwoTracker::kCompleted ? 1 : 0;
        tracker.Stop(1);
        // The next try starts a fresh repeat count.
        m_match->Run(6 * 30);
    }
    std::printf("one-twos: %d started, %d runs given, %d ran on, %d returned, %d completed\n", starts, runs, forward,
                returns, completions);
    EXPECT_GE(starts, 4);
    // A pair whose first pass is cut out at once ends before the planner
    // gives the run.
    EXPECT_GE(runs, starts - 1);
    EXPECT_GE(forward, starts / 2);
    // Whether the team-mate gets the ball and plays it back depends on the
    // receptions (see the README's "Not yet"); a return that is played is
    // led to where the runner, going on at his own pace, meets it, though a
    // defender may still cut one out.
    EXPECT_GE(completions, 1);
    EXPECT_LE(completions, returns);
}

// The team-mate the pass reaches close to the goal, where his own choice
// would be a first-time shot, is the reception's winner and the one to play
// the ball back: he takes it with a touch turned to the runner and returns
// it, and the runner receives it. A first-time action that waits for its
// contact let the ball run past him, and the other side won it.
TEST_F(OneTwoPlay, TheReturnPasserWinsThePassAndPlaysItBackToTheRunner) {
    Ai::OneTwoTracker& tracker = Home().GetOneTwoTracker();
    // The opponents, their keeper too, wait on their goal line out wide, so
    // that none of them cuts a pass out.
    const auto ParkWide = [this] {
        for (int32_t i = 0; i < Away().GetPlayerCount(); ++i)
            Place(Away().GetPlayer(i), m_halfLength - 1.0f, (i % 2 ? 1.0f : -1.0f) * (20.0f + 1.5f * float(i)));
    };
    const struct {
        float passerZ, mateForward, mateZ;
    } tries[] = {{0.0f, 8.0f, 5.0f}, {-3.0f, 9.0f, -6.0f}, {3.0f, 7.0f, 7.0f}, {0.0f, 10.0f, -4.0f}};
    // Frames in which his entry holds a shot while the pair waits for him.
    int32_t starts = 0, won = 0, completions = 0, shots = 0;
    for (const auto& at : tries) {
        if (Game().GetStateId() != Ai::CLASS_GSNORMALPLAY) {
            static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
            m_match->Run(1);
        }
        // A foul in the last try's play may still wait for the referee's
        // whistle (he watches whether the fouled side keeps an advantage),
        // and the break in play would end this try's pair in its first
        // frame: each try starts with nothing pending.
        Ai::DecisionList::m_pInstance->Reset();
        ParkWide();
        Place(m_passer, m_halfLength - 20.0f, at.passerZ);
        Place(m_mate, m_halfLength - at.mateForward, at.mateZ);
        GiveBall(m_passer);
        // A role that is just ending may hand the ball on at once: a frame
        // later he takes it afresh.
        for (int32_t again = 0; again < 3 && m_passer->GetCurrentRoleId() != Ai::CLASS_PRPOSSESSOR; ++again) {
            m_match->Run(1);
            Place(m_passer, m_halfLength - 20.0f, at.passerZ);
            GiveBall(m_passer);
        }
        if (m_passer->GetCurrentRoleId() != Ai::CLASS_PRPOSSESSOR) continue;
        if (!PassToMate() || !tracker.IsActive()) continue;
        ++starts;
        bool winner = false;
        for (int32_t frame = 0; frame < 6 * 30 && tracker.IsActive(); ++frame) {
            ParkWide();
            m_match->Run(1);
            auto* core = static_cast<Ai::ReceiverPrivateCore*>(Ai::ReceiverCore::Instance());
            if (!core || tracker.GetState() != Ai::OneTwoTracker::kStarted) continue;
            winner = winner || core->GetWinner() == m_mate;
            const Ai::Receiver* entry = core->GetReceiver(m_mate);
            const Ai::PaOneTime* waiting = entry ? entry->GetControlAction() : nullptr;
            if (waiting && waiting->IsA(Ai::CLASS_PASHOT)) ++shots;
        }
        won += winner ? 1 : 0;
        completions += tracker.GetState() == Ai::OneTwoTracker::kCompleted ? 1 : 0;
        tracker.Stop(1);
        m_match->Run(6 * 30);
    }
    std::printf("one-twos near the goal: %d started, %d won by the return passer, %d completed\n", starts, won,
                completions);
    // Run on its own, the fixture's first frames leave the passer in his
    // default role for two of the four tries, which then start nothing.
    EXPECT_GE(starts, 2);
    EXPECT_EQ(shots, 0);
    EXPECT_EQ(won, starts);
    EXPECT_GE(completions, starts - 1);
}

}  // namespace
