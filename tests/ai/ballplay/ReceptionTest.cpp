// Reception planning in a harness match: the reception mode and window, the
// restart clear time, the claim chances, the receiver entries' pressure,
// reaction factor and timing window, the goalkeeper entry, and the team
// plans' candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PaShot.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperReceiving.h"
#include "ball/BallLaunch.h"
#include "data/MatchData.h"
#include "tests/common/BallPlayScene.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/ai/ballplay/ReceptionFixture.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/TestPaths.h"

namespace {

using Ai::Receiver;
using Ai::ReceiverCore;
using Ai::ReceiverPrivateCore;
using test::MatchHarness;

// An action of a given class that does nothing: a touch of the history.
class TouchAction : public Ai::PlayerAction {
public:
    TouchAction(Ai::Player* player, int32_t classId) : PlayerAction(player) {
        SetClassRecord(*Ai::GetClassRecord(classId));
    }
};

// A timed action of a chosen class (a control waiting for its contact, a
// tackle) whose contact and flags the test sets.
class FixtureAction : public Ai::PaOneTime {
public:
    FixtureAction(Ai::Player* player, int32_t classId) : PaOneTime(player) { UseClass(classId); }
    void WaitForContact() {
        if (!m_pRequest) m_pRequest = CreateRequest();
        m_bContactMotionPending = 1;
    }
};

// The keeper's receiving role with a fixed answer on going as a field player.
class FixtureKeeperRole : public Ai::PrKeeperRcv {
public:
    FixtureKeeperRole(Ai::Player* player, bool claim) : PrKeeperRcv(player), m_claim(claim) {}
    bool ShouldClaimLooseBall() override { return m_claim; }

private:
    bool m_claim;
};

class Reception : public test::ReceptionFixture {
protected:
    Reception() : ReceptionFixture(11, 1, false) {}

    void LoadScene(const char* name) {
        ASSERT_TRUE(m_scene.Load((test::SourceDir() + "/tests/ai/scenes/" + name).c_str())) << m_scene.error;
        m_scene.Apply(Game());
        m_scene.PlaceWithMotion(Game());
        m_match->Run(1);
        m_scene.Apply(Game());
        Core().Stop();
        m_scene.ApplyKick(Game());
        Core().Start();
    }

    test::BallPlayScene m_scene;
};

// ---- Mode ----------------------------------------------------------------------

TEST_F(Reception, ModeFromTheFlightsHighestPoint) {
    struct Case {
        float vx, vy;
        int32_t classId;  // the kicking action, 0 none
        int32_t mode;
    };
    // Apex 0.108 + vy^2 / 19.62: 0.22 m and 0.31 m stay on the ground, 3.4 m
    // goes up; a lofted ground pass is received on the ground all the same.
    const Case cases[] = {{10.0f, 1.5f, 0, ReceiverCore::kGroundReception},
                          {10.0f, 2.0f, 0, ReceiverCore::kGroundReception},
                          {10.0f, 8.0f, 0, ReceiverCore::kAirReception},
                          {10.0f, 8.0f, Ai::CLASS_PAGROUNDPASS, ReceiverCore::kGroundReception},
                          {10.0f, 0.0f, 0, ReceiverCore::kGroundReception}};
    for (const Case& c : cases) {
        Ai::PlayerAction* action =
            c.classId ? static_cast<Ai::PlayerAction*>(Ai::CreateById(c.classId, &P(0, 6))) : nullptr;
        Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(c.vx, c.vy, 0.0f, 0.0f), action);
        Core().Start();
        Core().UpdateMode();
        EXPECT_EQ(Core().GetMode(), c.mode) << c.vy << " " << c.classId;
        EXPECT_EQ(Core().GetFirstMode(), c.mode);
        // A request made now is a ground request exactly in a ground reception.
        EXPECT_EQ(Ai::ReceiverRequest::CalculateIsGroundRequest(), c.mode == ReceiverCore::kGroundReception);
        Core().Stop();
    }
}

TEST_F(Reception, BounceSegmentChangeDropsOverdueEntriesWithoutAction) {
    Kick(Vector3(0.0f, 0.108f, 30.0f, 1.0f), Vector3(8.0f, 9.0f, 0.0f, 0.0f), nullptr);
    Core().Start();
    Core().UpdateMode();
    ASSERT_EQ(Core().GetMode(), ReceiverCore::kAirReception);
    ASSERT_EQ(Core().GetBounceSegment(), 0);
    Core().SetFirstFrame(0);
    // The ball flies on alone (the AI's frame would end the reception at a
    // touch); the AI time stands, so an overdue entry is one whose intercept
    // time has already passed.
    Receiver* overdue = AddEntry(0, P(0, 6), -0.1f);
    Receiver* late = AddEntry(1, P(1, 6), 30.0f);
    BallPhysics& physics = BallRef().GetPhysics();
    physics.Update(false, BallVec(0.0f, 0.0f, 0.0f, 1.0f));
    Core().UpdateMode();
    ASSERT_EQ(Core().GetEntry(0), overdue);  // no change of segment yet
    const int32_t firstBounce = physics.BounceList()[0];
    for (int i = 0; i < 400 && physics.CurrentSample() < firstBounce; ++i)
        physics.Update(false, BallVec(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_GE(physics.CurrentSample(), firstBounce);
    Core().UpdateMode();
    EXPECT_EQ(Core().GetEntry(0), nullptr);
    EXPECT_EQ(Core().GetEntry(1), late);
    EXPECT_EQ(Core().CountEntries(), 1);
}

TEST_F(Reception, EqualPlayersOfComputerSidesClaimFortyToFortyEightPercent) {
    Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(8.0f, 9.0f, 0.0f, 0.0f), nullptr);
    // One player twice: two equally able players, both sides alike.
    Receiver* a = AddEntry(0, P(0, 6), 1.0f);
    Receiver* b = AddEntry(1, P(0, 6), 1.0f);
    int32_t low = 100, high = 0;
    Ai::Random::FloatGenerator().Seed(3);
    for (int draw = 0; draw < 400; ++draw) {
        Core().ComputeClaimChances();
        EXPECT_EQ(a->m_claimChance + b->m_claimChance, 100);
        low = a->m_claimChance < low ? a->m_claimChance : low;
        high = a->m_claimChance > high ? a->m_claimChance : high;
    }
    EXPECT_GE(low, 40);
    EXPECT_LE(high, 48);
    EXPECT_LE(low, 41);
    EXPECT_GE(high, 47);
}

// ---- Window ----------------------------------------------------------------------

TEST_F(Reception, AirWindowForLandingSamples) {
    Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(8.0f, 9.0f, 0.0f, 0.0f), nullptr);
    const BallPhysics& physics = BallRef().GetPhysics();
    for (int32_t sample : {40, 90, 110}) {
        Core().ComputeAirWindow(sample);
        const float now = Now();
        const float base = physics.GetTimeOfSample(physics.CurrentSample());
        const float half = physics.GetTimeOfSample(sample / 2) - base;
        const float full = physics.GetTimeOfSample(sample) - base;
        const float b = now + half + (full - half) * 0.25f;
        const float limit = now + half + (full - half) * 0.75f;
        EXPECT_NEAR(Core().GetWindowMiddle(), b, 1e-4f) << sample;
        EXPECT_NEAR(Core().GetWindowStart(), std::fmax(b - 0.8f, now), 1e-4f);
        EXPECT_NEAR(Core().GetWindowEnd(), std::fmin(b + 0.8f, limit), 1e-4f);
        EXPECT_NEAR(Core().GetLandingTime(), now + full - 0.06f, 1e-4f);
        EXPECT_LE(Core().GetWindowStart(), Core().GetWindowMiddle());
        EXPECT_LE(Core().GetWindowMiddle(), Core().GetWindowEnd());
    }
}

TEST_F(Reception, RestartClearTimeAfterAKickOffPass) {
    Ai::Player& taker = P(0, 9);
    Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(-6.0f, 0.0f, 2.0f, 0.0f), new Ai::PaPass(&taker, Ai::CLASS_PAKICKOFFPASS));
    EXPECT_FLOAT_EQ(Core().ComputeRestartClearTime(-1.0f), 0.4f);
    EXPECT_FLOAT_EQ(Core().GetRestartClearTime(), 0.4f);
    // After any other touch the fallback is answered and the time stays unset.
    Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(-6.0f, 0.0f, 2.0f, 0.0f), new TouchAction(&taker, Ai::CLASS_PASHOT));
    EXPECT_FLOAT_EQ(Core().ComputeRestartClearTime(0.7f), 0.7f);
    EXPECT_FLOAT_EQ(Core().GetRestartClearTime(), -1.0f);
}

TEST_F(Reception, RestartClearTimeAfterAGoalKick) {
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSGOALKICK, &Game()))->Activate();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
    ASSERT_EQ(Game().GetPreviousStateId(), Ai::CLASS_GSGOALKICK);
    Ai::Player& taker = P(0, 0);
    ASSERT_TRUE(taker.ChangeRole(Ai::CLASS_PRGOALKICKTAKER));
    ASSERT_EQ(taker.GetCurrentRoleId(), Ai::CLASS_PRGOALKICKTAKER);
    Kick(Vector3(-46.0f, 0.108f, 5.0f, 1.0f), Vector3(14.0f, 6.0f, 0.0f, 0.0f),
         new Ai::PaPass(&taker, Ai::CLASS_PASETPIECEAIRPASS));
    const float clear = Core().ComputeRestartClearTime(0.0f);
    EXPECT_FLOAT_EQ(Core().GetRestartClearTime(), clear);
    // The first sample out of the area grown by 1 m.
    const BallPhysics& physics = BallRef().GetPhysics();
    const Ai::PitchPenaltyArea& area = Ai::Pitch::m_pInstance->GetPenaltyArea(0);
    const int32_t sample = physics.GetSampleAtTime(clear);
    auto inside = [&](int32_t i) {
        const BallVec& p = physics.Samples()[i];
        return area.Contains(Vector3(p.x, p.y, p.z, 1.0f), -1.0f, true);
    };
    EXPECT_FALSE(inside(sample));
    EXPECT_TRUE(inside(sample - 1));
    EXPECT_GT(clear, 0.5f);
    EXPECT_LT(clear, 1.5f);
    // A later fallback wins.
    EXPECT_FLOAT_EQ(Core().ComputeRestartClearTime(3.0f), 3.0f);
}

// ---- Entries ----------------------------------------------------------------------

TEST_F(Reception, PressureFromAnEarlierPairOrADueTackle) {
    Ai::Player& player = P(0, 6);
    Ai::Player& opponent = P(1, 6);
    player.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    opponent.SetPosition(Vector3(1.5f, 0.0f, 0.0f, 1.0f));
    Receiver* entry = AddEntry(0, player, 1.0f);
    Receiver* paired = AddEntry(1, P(1, 9), 2.0f);
    entry->SetPairedEntry(paired);
    auto* control = new FixtureAction(&player, Ai::CLASS_PACONTROL);
    control->WaitForContact();
    entry->SetControlAction(control);
    entry->m_interceptTime = Now() + 1.0f;

    // Without a control waiting for its contact there is no pressure.
    paired->m_interceptTime = Now() + 0.5f;
    entry->UpdatePressure();
    EXPECT_FLOAT_EQ(entry->m_pressure, 1.0f);
    EXPECT_FLOAT_EQ(entry->m_pairedPressure, 1.0f);

    paired->m_interceptTime = Now() + 2.0f;
    auto* tackle = new FixtureAction(&opponent, Ai::CLASS_PATACKLE);
    tackle->AddReference();
    tackle->SetTargetCharacter(&player);
    opponent.StartAction(tackle);
    ASSERT_EQ(opponent.GetCurrentAction(), tackle);
    struct Case {
        float contactOffset;
        bool full;
    };
    const Case cases[] = {{-0.3f, false}, {-0.2f, true}, {0.0f, true}, {0.1f, true}, {0.2f, false}};
    for (const Case& c : cases) {
        tackle->SetContactTime(entry->m_interceptTime + c.contactOffset);
        entry->UpdatePressure();
        if (c.full)
            EXPECT_FLOAT_EQ(entry->m_pressure, 1.0f) << c.contactOffset;
        else
            EXPECT_LT(entry->m_pressure, 1.0f) << c.contactOffset;
        EXPECT_FLOAT_EQ(entry->m_pairedPressure, 0.0f);
    }
    opponent.FinishAction();
    tackle->ReleaseReference();
}

TEST(ReceiverReaction, FactorByOptionMatchKindAndLead) {
    struct Case {
        int32_t option, kind, lead;
        float factor;
    };
    const Case cases[] = {
        {1, 7, 0, 0.1f},               // option 1 takes nothing from the table
        {2, 0, 0, 0.3f},  {2, 4, 0, 0.45f}, {3, 10, 0, 0.6f},
        {2, 0, 4, 0.3f * 0.96f},       // leading by 4
        {2, 0, -4, 0.3f * 0.94f},      // trailing by 4
        {2, 0, -2, 0.3f * 1.1f},       // trailing by 2
        {2, 0, 1, 0.3f * 1.05f},  {2, 0, -1, 0.3f * 1.05f},
        {4, 13, 0, 0.8f},              // an index past the table reads its last value
        {4, -3, 0, 0.4f},              // a negative one its first
        {0, 10, -2, 0.44f},            // no option: the table alone
        {4, 10, -2, 0.88f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ai::ReactionFactorFor(c.option, c.kind, c.lead), c.factor, 1e-5f)
            << c.option << " " << c.kind << " " << c.lead;
    EXPECT_FLOAT_EQ(Ai::ReactionFactorFor(4, 10, -3), 0.8f * 0.97f);
    EXPECT_FLOAT_EQ(Ai::ReactionFactorFor(4, 10, -40), 0.0f);
}

TEST_F(Reception, TimingWindowBounds) {
    struct Case {
        float start, end, spread, clear;
        float wantStart, wantEnd;
    };
    const Case cases[] = {
        {0.5f, 0.2f, 0.0f, -1.0f, 0.5f, 0.31f},    // ends no earlier than 0.31 s
        {0.1f, 1.0f, 0.0f, -1.0f, 0.2f, 1.0f},     // starts no earlier than 0.2 s
        {-9e20f, 9e20f, 0.0f, -1.0f, 0.2f, 9e20f}, // an open window
        {1.0f, 1.0f, 0.25f, -1.0f, 0.775f, 1.275f},
        {0.3f, 0.35f, 0.0f, 0.4f, 0.4f, 0.6f},     // after a kick-off pass
    };
    for (const Case& c : cases) {
        if (c.clear > 0.0f) {
            Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(-6.0f, 0.0f, 2.0f, 0.0f),
                 new Ai::PaPass(&P(0, 9), Ai::CLASS_PAKICKOFFPASS));
            Core().ComputeRestartClearTime(-1.0f);
        }
        Receiver* entry = AddEntry(0, P(0, 6), 1.0f);
        entry->SetTimingWindow(2, c.start, c.end, c.spread);
        EXPECT_NEAR(entry->m_windowStart, c.wantStart, 1e-5f) << c.start << " " << c.end;
        EXPECT_NEAR(entry->m_windowEnd, c.wantEnd, c.wantEnd * 1e-6f + 1e-5f) << c.start << " " << c.end;
        EXPECT_EQ(entry->m_reactionStage, 2);
    }
}

TEST_F(Reception, KeeperEntryBecomesAFieldEntryWhenHisRoleSaysSo) {
    for (bool claim : {true, false}) {
        Ai::Player* keeper = Game().GetTeam(0)->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        auto* role = new FixtureKeeperRole(keeper, claim);
        keeper->SetRole(role);
        Receiver* entry = AddEntry(2, *keeper, 1.0f);
        entry->SetFlag(Receiver::kKeeperEntry);
        entry->SetRole(role);
        role->SetReceptionEntry(entry);
        Core().RefreshEntry(entry);
        EXPECT_EQ(entry->HasFlag(Receiver::kKeeperEntry), !claim);
        if (claim) {
            EXPECT_TRUE(entry->HasFlag(Receiver::kAttached));
            ASSERT_NE(entry->GetRole(), nullptr);
            EXPECT_EQ(entry->GetRole()->GetClassRecord().GetId(), Ai::CLASS_PRRECEIVER);
            EXPECT_EQ(entry->GetRole()->GetReceptionEntry(), entry);
            EXPECT_EQ(keeper->GetCurrentRole(), entry->GetRole());
        } else {
            EXPECT_EQ(entry->GetRole(), role);
        }
        Core().ReleaseEntry(2, 0, false);
    }
}

// Reception with the players' motions: they run to the ball.
class AnimatedReception : private test::AnimationLayerUp, public Reception {
protected:
    // Team 0's goal with everybody else 30 m up the pitch from it and its
    // keeper 4 m out at `across`, facing out: the line's x and the sign
    // from the pitch's middle to that goal.
    struct OwnGoalEnd {
        float line = 0.0f, end = 1.0f;
        Ai::Player* keeper = nullptr;
    };
    OwnGoalEnd ClearOwnGoalEnd(float across) {
        OwnGoalEnd g;
        Ai::Team* team = Game().GetTeam(0);
        g.line = team->GetOwnGoal()->GetGoalLineX();
        g.end = g.line > 0.0f ? 1.0f : -1.0f;
        g.keeper = team->GetKeeper();
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < 11; ++i)
                P(side, i).SetPosition(Vector3(-g.end * 30.0f, 0.0f, -25.0f + 5.0f * i, 1.0f));
        if (g.keeper) {
            g.keeper->SetPosition(Vector3(g.line - g.end * 4.0f, 0.0f, across, 1.0f));
            g.keeper->SetOrientation(Vector3(-g.end, 0.0f, 0.0f, 0.0f));
        }
        return g;
    }
    // A shot by `shooter` struck from `from` with `velocity`, and the end of
    // its case: the reception stopped, the keeper's action over, the ball
    // loose again.
    Ai::PaShot* Shoot(Ai::Player& shooter, const Vector3& from, const Vector3& velocity) {
        auto* strike = new Ai::PaShot(&shooter);
        strike->AddReference();
        Kick(from, velocity, strike);
        return strike;
    }
    // Frames, at most `frames`, until somebody other than `passer` has
    // played the ball: the winner locked first, the toucher, and the
    // reception's starts before the touch.
    struct FirstTouch {
        const Ai::Player* locked = nullptr;
        const Ai::Character* toucher = nullptr;
        int32_t startsBefore = 0;
    };
    FirstTouch RunToFirstTouch(int32_t frames, const Ai::Character* passer) {
        FirstTouch t;
        const int32_t starts = Core().GetStartCount();
        for (int32_t frame = 0; frame < frames && (!t.toucher || t.toucher == passer); ++frame) {
            m_match->Run(1);
            if (!t.locked && Core().IsWinnerLocked()) {
                const Receiver* winner = Core().GetEntry(Core().GetWinnerIndex());
                t.locked = winner ? winner->GetPlayer() : nullptr;
            }
            t.toucher = BallRef().GetLastPlayedBy();
            t.startsBefore = Core().GetStartCount() - starts;
        }
        return t;
    }
    // A case over: the reception stopped, every action ended, the ball loose.
    void EndCase() {
        Core().Stop();
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < 11; ++i) P(side, i).FinishAction();
        BallRef().SetHolder(nullptr);
        m_match->Run(1);
    }
    void EndShot(Ai::PaShot* strike, Ai::Player* keeper) {
        strike->ReleaseReference();
        Core().Stop();
        keeper->FinishAction();
        BallRef().SetHolder(nullptr);
        m_match->Run(1);
    }
};

// A team-mate's soft pass back towards his own goal, which the keeper may
// not take in his hands: the keeper still goes for it and plays it with his
// feet, whether the pass was meant for him or for a defender who cannot
// reach it.
TEST_F(AnimatedReception, TheKeeperMeetsASoftBackPassHeMayNotHandle) {
    struct Case {
        const char* what;
        bool toKeeper;
    };
    const Case cases[] = {{"meant for the keeper", true}, {"meant for a defender out of reach", false}};
    for (const Case& c : cases) {
        const OwnGoalEnd g = ClearOwnGoalEnd(3.5f);
        const float line = g.line, end = g.end;
        Ai::Player* keeper = g.keeper;
        ASSERT_NE(keeper, nullptr);
        Ai::Player& passer = P(0, 4);
        Ai::Player& defender = P(0, 3);
        passer.SetPosition(Vector3(line - end * 16.0f, 0.0f, 0.0f, 1.0f));
        // The defender it was meant for stands where he cannot reach it.
        defender.SetPosition(Vector3(line - end * 30.0f, 0.0f, -25.0f, 1.0f));
        auto* pass = new Ai::PaGroundPass(&passer);
        pass->AddReference();
        pass->SetReceiver(c.toKeeper ? keeper : &defender);
        // A ball from the feet, rolling towards the middle of the goal.
        const Vector3 from = passer.GetPosition() + Vector3(end * 0.5f, 0.108f, 0.0f, 0.0f);
        Kick(from, Vector3(end * 15.0f, 0.0f, 0.0f, 0.0f), pass);
        ASSERT_FALSE(Ai::PrKeeperRcv::MayHandleBall(keeper)) << c.what;
        // Left alone it rolls in.
        ASSERT_TRUE(BallRef().WillGoOut()) << c.what;
        ASSERT_LT(std::fabs(BallRef().GetPredictedExitPoint().z), 1.0f) << c.what;
        bool touched = false, inGoal = false;
        for (int32_t frame = 0; frame < 6 * 60 && !touched && !inGoal; ++frame) {
            m_match->Run(1);
            const BallVec at = BallRef().GetPhysics().GetPosition();
            inGoal = at.x * end > line * end && std::fabs(at.z) < 3.66f;
            touched = BallRef().GetLastPlayedBy() == keeper;
        }
        EXPECT_FALSE(inGoal) << c.what;
        EXPECT_TRUE(touched) << c.what;
        pass->ReleaseReference();
        Core().Stop();
    }
}

// An opponent's slow shot bouncing in just inside a post, at a keeper off
// his line: the save he decides on is played and the ball never goes in,
// whether or not a team-mate stands near its path.
TEST_F(AnimatedReception, TheKeeperKeepsToHisSaveOfASlowShotIntoHisGoal) {
    struct Case {
        const char* what;
        bool mateNear;
    };
    const Case cases[] = {{"alone", false}, {"with a team-mate near its path", true}};
    for (const Case& c : cases) {
        const OwnGoalEnd g = ClearOwnGoalEnd(0.0f);
        const float line = g.line, end = g.end;
        Ai::Player* keeper = g.keeper;
        ASSERT_NE(keeper, nullptr);
        Ai::Player& shooter = P(1, 9);
        Ai::Player& mate = P(0, 3);
        const Vector3 from(line - end * 11.0f, 0.108f, -4.0f, 1.0f);
        shooter.SetPosition(from - Vector3(end * 0.5f, 0.108f, 0.0f, 0.0f));
        if (c.mateNear) mate.SetPosition(Vector3(line - end * 6.0f, 0.0f, -4.5f, 1.0f));
        // Towards a point 1.6 m inside the far post at 14 m/s along the grass.
        const Vector3 aim(line, 0.108f, 2.1f, 1.0f);
        const float dx = aim.x - from.x, dz = aim.z - from.z, run = std::hypot(dx, dz);
        Ai::PaShot* strike = Shoot(shooter, from, Vector3(14.0f * dx / run, 2.5f, 14.0f * dz / run, 0.0f));
        ASSERT_TRUE(BallRef().WillGoOut()) << c.what;
        ASSERT_LT(std::fabs(BallRef().GetPredictedExitPoint().z), 3.0f) << c.what;
        bool touched = false, inGoal = false;
        for (int32_t frame = 0; frame < 4 * 60 && !touched && !inGoal; ++frame) {
            m_match->Run(1);
            const BallVec at = BallRef().GetPhysics().GetPosition();
            inGoal = at.x * end > line * end && std::fabs(at.z) < 3.66f;
            touched = BallRef().GetLastPlayedBy() == keeper || BallRef().GetHolder() == keeper;
        }
        EXPECT_FALSE(inGoal) << c.what;
        EXPECT_TRUE(touched) << c.what;
        EndShot(strike, keeper);
    }
}

// A loose ball rolling at 1 m/s between two opponents, each 2.5 m from its
// way (or past one alone): one of them plays it (a winner locked before the
// touch is the one), and the reception is not started again before that
// touch (in full matches such a ball went
// untaken for seconds while its entries were released and remade every
// frame or two).
TEST_F(AnimatedReception, ALooseBallRollingSlowlyHasOneWinnerWhoPlaysIt) {
    struct Case {
        const char* what;
        bool opponent;
    };
    const Case cases[] = {{"alone", false}, {"against an opponent", true}};
    for (const Case& c : cases) {
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < 11; ++i)
                P(side, i).SetPosition(Vector3(-40.0f + 3.0f * float(i), 0.0f, 30.0f + float(side), 1.0f));
        Ai::Player& mate = P(0, 7);
        Ai::Player& rival = P(1, 7);
        mate.SetPosition(Vector3(2.0f, 0.0f, -2.5f, 1.0f));
        if (c.opponent) rival.SetPosition(Vector3(2.0f, 0.0f, 2.5f, 1.0f));
        m_match->Run(1);
        Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f));
        const FirstTouch t = RunToFirstTouch(5 * 60, nullptr);
        const Ai::Player* locked = t.locked;
        const Ai::Character* toucher = t.toucher;
        const int32_t startsBeforeTouch = t.startsBefore;
        ASSERT_NE(toucher, nullptr) << c.what;
        EXPECT_TRUE(toucher == &mate || toucher == &rival) << c.what;
        if (locked) {
            EXPECT_EQ(toucher, locked) << c.what;
        }
        // The start in the touch's own frame aside.
        EXPECT_LE(startsBeforeTouch, 1) << c.what;
        EndCase();
    }
}

// Shots the keeper lets go, claiming the ball for the miss he decides on
// (one over the bar, one into the far corner beyond his reach): the
// reception is not started again and again while the ball flies on. (His
// claim gave his entry up, the reception stopped with no entry left and
// started anew the next frame with the same keeper as its only entry, who
// claimed it again or followed his miss's motion until it was replaced: a
// start every frame or two until the ball was out.) Also so when his miss
// ends on its first update, before the ball has gone (its motion refused,
// or its contact later than the ball: here the test ends it): made a
// candidate again, he decided the same, claimed again and the reception
// started anew every few frames until the ball was in the net or out.
TEST_F(AnimatedReception, AKeeperWhoLetsAShotGoIsNotMadeItsEntryAgainAndAgain) {
    struct Case {
        const char* what;
        float from, side;       // the shot: metres out, across the pitch
        float across, elevation, speed;  // its aim across the line, its elevation (degrees) and m/s
        float keeperOut;        // the keeper's metres out, in the middle of his goal
        bool shortMiss;         // each miss of his ends as it starts
    };
    const Case cases[] = {{"over the bar", 22.0f, 0.0f, 1.9f, 15.0f, 32.0f, 4.2f, false},
                          {"into the far corner", 8.7f, -7.6f, -3.0f, 12.2f, 28.0f, 1.9f, false},
                          {"over the bar, a short miss", 22.0f, 0.0f, 1.9f, 15.0f, 32.0f, 4.2f, true},
                          {"into the far corner, a short miss", 8.7f, -7.6f, -3.0f, 12.2f, 28.0f, 1.9f, true}};
    for (const Case& c : cases) {
        const OwnGoalEnd g = ClearOwnGoalEnd(0.0f);
        const float line = g.line, end = g.end;
        Ai::Player* keeper = g.keeper;
        ASSERT_NE(keeper, nullptr);
        keeper->SetPosition(Vector3(line - end * c.keeperOut, 0.0f, 0.0f, 1.0f));
        Ai::Player& shooter = P(1, 9);
        const Vector3 from(line - end * c.from, 0.108f, c.side, 1.0f);
        shooter.SetPosition(from - Vector3(end * 0.5f, 0.108f, 0.0f, 0.0f));
        m_match->Run(1);
        const Vector3 aim(line, 0.108f, c.across, 1.0f);
        const float dx = aim.x - from.x, dz = aim.z - from.z, run = std::hypot(dx, dz);
        const float up = std::sin(c.elevation * 0.01745329f), along = std::cos(c.elevation * 0.01745329f);
        Ai::PaShot* strike =
            Shoot(shooter, from, Vector3(c.speed * along * dx / run, c.speed * up, c.speed * along * dz / run, 0.0f));
        ASSERT_TRUE(BallRef().WillGoOut()) << c.what;
        const int32_t starts = Core().GetStartCount();
        int32_t misses = 0;
        for (int32_t frame = 0; frame < 3 * 60 && !BallRef().IsOutOfPlay(); ++frame) {
            m_match->Run(1);
            const Ai::PlayerAction* action = keeper->GetCurrentAction();
            if (action && action->IsA(Ai::CLASS_PAKEEPERMISS)) {
                ++misses;
                if (c.shortMiss) keeper->FinishAction();
            }
            if (BallRef().GetLastPlayedBy() != &shooter) break;
        }
        // One miss for a short one, not one a claim.
        if (c.shortMiss) {
            EXPECT_EQ(misses, 1) << c.what;
        } else {
            EXPECT_GE(misses, 1) << c.what;
        }
        // The start his claim gives (and one for a ball off the frame) at most.
        EXPECT_LE(Core().GetStartCount() - starts, 2) << c.what;
        EndShot(strike, keeper);
    }
}

// A team-mate's pass at 16 m/s, hopping a little off the foot, to a player
// 11 m away, straight at him or passing 2 m wide of him with nobody else
// near: he is the locked winner and plays it with a kick of his own, not
// his body, and the race for it is not started again before. (A touch the
// lock started had come after the ball met the body of a one-two's return
// passer standing where it was to meet the ball, and nobody played it: the
// one-twos' tests show that case.)
TEST_F(AnimatedReception, ALockedWinnerPlaysAPassWithHisOwnTouch) {
    struct Case {
        const char* what;
        float wide;
    };
    const Case cases[] = {{"straight at him", 0.0f}, {"2 m wide of him", 2.0f}};
    for (const Case& c : cases) {
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < 11; ++i)
                P(side, i).SetPosition(Vector3(-40.0f + 3.0f * float(i), 0.0f, 30.0f + float(side), 1.0f));
        Ai::Player& passer = P(0, 6);
        Ai::Player& mate = P(0, 7);
        passer.SetPosition(Vector3(-0.5f, 0.0f, 0.0f, 1.0f));
        mate.SetPosition(Vector3(11.0f, 0.0f, c.wide, 1.0f));
        mate.SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
        m_match->Run(1);
        auto* pass = new Ai::PaGroundPass(&passer);
        pass->AddReference();
        pass->SetReceiver(&mate);
        Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(16.0f, 1.5f, 0.0f, 0.0f), pass);
        const FirstTouch t = RunToFirstTouch(3 * 60, &passer);
        const Ai::Player* locked = t.locked;
        const Ai::Character* toucher = t.toucher;
        const int32_t startsBeforeTouch = t.startsBefore;
        EXPECT_EQ(locked, &mate) << c.what;
        EXPECT_EQ(toucher, &mate) << c.what;
        // A kick of his, not his body.
        EXPECT_EQ(BallRef().GetReleaseKind(), Ai::Ball::kReleaseKicked) << c.what;
        // The start in the touch's own frame aside.
        EXPECT_LE(startsBeforeTouch, 1) << c.what;
        pass->ReleaseReference();
        EndCase();
    }
}

// ---- Plans ------------------------------------------------------------------------

TEST_F(Reception, AShotGoingWideNearTheGoalGivesNoCandidates) {
    LoadScene("cross.txt");
    const float end = Game().GetTeam(0)->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    Kick(Vector3(30.0f * end, 0.108f, 0.0f, 1.0f), Vector3(30.0f * end, 2.0f, 4.0f, 0.0f),
         new TouchAction(&P(0, 9), Ai::CLASS_PASHOT));
    ASSERT_TRUE(BallRef().WillGoOut());
    Ai::ReceptionPlan* plan = Core().EnsurePlan();
    Core().UpdateMode();
    plan->SetTrajectories(Core().GetAirTrajectory(), Core().GetGroundTrajectory());
    plan->Plan(true);
    for (int32_t side = 0; side < 2; ++side) EXPECT_EQ(plan->GetTeamPlan(side).GetCandidateCount(), 0) << side;
    // The same shot on the way in from the halfway line is a loose ball.
    Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(15.0f * end, 0.0f, 1.0f, 0.0f),
         new TouchAction(&P(0, 9), Ai::CLASS_PASHOT));
    Core().UpdateMode();
    plan = Core().EnsurePlan();
    plan->SetTrajectories(Core().GetAirTrajectory(), Core().GetGroundTrajectory());
    plan->Plan(true);
    EXPECT_GT(plan->GetTeamPlan(1).GetCandidateCount(), 0);
}

TEST_F(Reception, TheLastToucherNeedsMoreTime) {
    LoadScene("loose.txt");
    // Two team-mates side by side, away from everybody, the ball rolling
    // away from them; one of them touched it last.
    Ai::Player& toucher = P(0, 1);
    Ai::Player& mate = P(0, 5);
    for (Ai::Player* p : {&toucher, &mate}) {
        p->SetPosition(Vector3(-22.0f, 0.0f, p == &mate ? -29.7f : -30.0f, 1.0f));
        p->SetOrientation(Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    }
    Kick(Vector3(-20.0f, 0.108f, -30.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f, 0.0f),
         new Ai::PaControl(&toucher));
    Core().Start();
    Core().UpdateMode();
    Ai::TeamReceptionPlan team;
    team.Reset(Game().GetTeam(0));
    team.SetTrajectory(Core().GetGroundTrajectory());
    Ai::Player* found[Ai::TeamReceptionPlan::kSearchCandidates] = {};
    const int32_t n = team.FindCandidates(Game().GetTeam(0), found, false);
    float toucherTime = -1.0f, mateTime = -1.0f;
    for (int32_t i = 0; i < n; ++i) {
        if (found[i] == &toucher) toucherTime = team.GetSearchSlot(i).time;
        if (found[i] == &mate) mateTime = team.GetSearchSlot(i).time;
    }
    ASSERT_GT(mateTime, 0.0f);
    ASSERT_GT(toucherTime, 0.0f);
    EXPECT_GE(toucherTime - mateTime, 0.1f);
    EXPECT_LT(std::find(found, found + n, &mate) - found, std::find(found, found + n, &toucher) - found);
}

TEST_F(Reception, ConsecutiveStepsAlternateAirAndGround) {
    LoadScene("cross.txt");
    Core().UpdateMode();
    ASSERT_EQ(Core().GetMode(), ReceiverCore::kAirReception);
    ASSERT_NE(Core().GetAirTrajectory(), nullptr);
    ASSERT_NE(Core().GetGroundTrajectory(), nullptr);
    Ai::ReceptionPlan* plan = Core().EnsurePlan();
    plan->SetTrajectories(Core().GetAirTrajectory(), Core().GetGroundTrajectory());
    bool used[4];
    for (bool& air : used) {
        plan->Plan(false);
        air = plan->UsedAir();
        plan->Finish();
    }
    EXPECT_TRUE(used[0]);
    EXPECT_FALSE(used[1]);
    EXPECT_TRUE(used[2]);
    EXPECT_FALSE(used[3]);
    // A re-plan takes the air trajectory whatever the count.
    plan->m_replan = 1;
    plan->Plan(false);
    EXPECT_TRUE(plan->UsedAir());
    plan->Finish();
}

TEST_F(Reception, ALaterCandidateMustMeetTheBallEarlier) {
    LoadScene("loose.txt");
    Core().UpdateMode();
    Ai::ReceptionPlan* plan = Core().EnsurePlan();
    plan->SetTrajectories(Core().GetAirTrajectory(), Core().GetGroundTrajectory());
    plan->Plan(true);
    int32_t solved = 0;
    for (int32_t side = 0; side < 2; ++side) {
        Ai::TeamReceptionPlan& team = plan->GetTeamPlan(side);
        float earliest = 9e20f;
        for (int32_t i = 0; i < team.GetCandidateCount(); ++i) {
            const Ai::ReceptionCandidate& c = team.GetCandidate(i);
            if (!c.HasPlan()) continue;
            ++solved;
            EXPECT_LT(c.GetTimeToContact(), earliest + 1e-4f) << side << " " << i;
            earliest = c.GetTimeToContact();
        }
    }
    EXPECT_GT(solved, 0);
}

// A ball an attacker played into the defending side's area: the keeper is
// offered beside the defender the plan chose, and the one who meets the ball
// first takes it: the keeper when the defender is far behind, the defender
// when he stands on the ball's path well before the keeper.
TEST_F(Reception, AKeeperAndTheChosenDefenderAreWeighedByTheirContacts) {
    struct Case {
        const char* what;
        float defenderX, defenderZ;
        bool keeperExpected;
    };
    const Case cases[] = {
        {"defender far behind", 24.0f, 14.0f, true},
        {"defender on the path", 37.0f, 0.6f, false},
    };
    for (const Case& c : cases) {
        LoadScene("throughball.txt");
        Ai::Team* defending = Game().GetTeam(1);
        Ai::Player* keeper = defending->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        const float end = defending->GetOwnPenaltyArea()->GetFrontLineX() > 0.0f ? 1.0f : -1.0f;
        keeper->SetPosition(Vector3(48.5f * end, 0.0f, 0.0f, 1.0f));
        Ai::Player& defender = P(1, 2);
        defender.SetPosition(Vector3(c.defenderX * end, 0.0f, c.defenderZ, 1.0f));
        defender.SetOrientation(Vector3(-end, 0.0f, 0.0f, 0.0f));
        // Everybody else of both sides well away from the ball's path.
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 1; i < 11; ++i)
                if (&P(side, i) != &defender) P(side, i).SetPosition(Vector3(-20.0f * end, 0.0f, -25.0f + 5.0f * i, 1.0f));
        Kick(Vector3(28.0f * end, 0.108f, 0.0f, 1.0f), Vector3(11.0f * end, 0.0f, 0.0f, 0.0f), nullptr);
        BallRef().SetLastPlayedBy(&P(0, 6));
        Core().UpdateMode();
        Core().Plan();
        Ai::TeamReceptionPlan& plan = Core().GetPlan()->GetTeamPlan(1);
        ASSERT_TRUE(plan.IsExtraActive()) << c.what;
        ASSERT_NE(plan.GetChosen(), nullptr) << c.what;
        EXPECT_EQ(plan.GetChosen()->GetPlayer(), &defender) << c.what;
        const Ai::ReceptionCandidate& extra = plan.GetExtraCandidate();
        const Ai::ReceptionCandidate& chosen = *plan.GetChosen();
        ASSERT_TRUE(extra.HasPlan()) << c.what;
        ASSERT_TRUE(chosen.HasPlan()) << c.what;
        if (c.keeperExpected)
            ASSERT_LT(extra.GetTimeToContact(), chosen.GetTimeToContact()) << c.what;
        else
            ASSERT_LT(chosen.GetTimeToContact() + 0.5f, extra.GetTimeToContact()) << c.what;
        const Receiver* third = Core().GetEntry(2);
        const Receiver* mine = Core().GetEntry(1);
        EXPECT_EQ(third && third->GetPlayer() == keeper, c.keeperExpected) << c.what;
        EXPECT_EQ(mine && mine->GetPlayer() == &defender, !c.keeperExpected) << c.what;
    }
}

// A primary entry without a contact plan meets the ball where its path
// comes nearest to him, but no sooner than he can run there: the ball's own
// time there made a team-mate 30 m off a ball rolling away from him due at
// once, and for such a winner his keeper gave up a back pass rolling into
// the goal. Beside the path ahead of the ball, the ball's time stands.
TEST_F(Reception, AnEntryWithoutAPlanMeetsTheBallNoSoonerThanHeCanRunThere) {
    struct Case {
        const char* what;
        Vector3 at;
        bool runBound;  // his run, not the ball, sets the time
    };
    const Case cases[] = {{"30 m behind the ball", Vector3(-30.0f, 0.0f, 0.0f, 1.0f), true},
                          {"1 m beside its path 4 m ahead", Vector3(4.0f, 0.0f, 1.0f, 1.0f), false}};
    Ai::Player& player = P(0, 5);
    for (const Case& c : cases) {
        player.SetPosition(c.at);
        Kick(Vector3(0.0f, 0.108f, 0.0f, 1.0f), Vector3(8.0f, 0.0f, 0.0f, 0.0f));
        Ai::ReceptionCandidate candidate;
        candidate.SetPlayer(&player);
        candidate.SetFlag(Receiver::kPrimary);
        ASSERT_FALSE(candidate.HasPlan());
        std::unique_ptr<Receiver> entry(Core().MakeEntry(candidate));
        ASSERT_NE(entry, nullptr);
        const float in = entry->m_interceptTime - Now();
        const float run = Ai::reception::GroundDistance(c.at, entry->m_interceptPoint) / (0.65f * player.GetMaxSpeed());
        if (c.runBound) {
            EXPECT_GT(run, 3.0f) << c.what;
            EXPECT_NEAR(in, run, 1e-3f) << c.what;
        } else {
            EXPECT_NEAR(entry->m_interceptPoint.x, 4.0f, 0.5f) << c.what;
            EXPECT_GT(in, run + 0.2f) << c.what;
        }
        Core().Stop();
    }
}

TEST_F(Reception, AfterABlockTackleTheBlockerIsTheOnlyCandidate) {
    Ai::Player& blocker = P(1, 4);
    auto* block = new FixtureAction(&blocker, Ai::CLASS_PABLOCKTACKLE);
    block->AddReference();
    blocker.StartAction(block);
    ASSERT_EQ(blocker.GetCurrentAction(), block);
    Kick(blocker.GetPosition() + Vector3(0.5f, 0.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 1.0f, 0.0f), nullptr);
    BallRef().SetLastPlayedBy(&blocker);
    ASSERT_EQ(BallRef().GetReleaseKind(), Ai::Ball::kReleaseBodyCollision);
    for (int32_t side = 0; side < 2; ++side) {
        Ai::TeamReceptionPlan team;
        team.Reset(Game().GetTeam(side));
        team.Build(true, true, nullptr, nullptr);
        if (side == 1) {
            ASSERT_EQ(team.GetCandidateCount(), 1);
            const Ai::ReceptionCandidate& c = team.GetCandidate(0);
            EXPECT_EQ(c.GetPlayer(), &blocker);
            EXPECT_TRUE(c.HasFlag(Receiver::kPrimary));
            EXPECT_TRUE(c.HasFlag(Receiver::kQuick));
            EXPECT_TRUE(c.HasFlag(Receiver::kFreeRequest));
        } else {
            for (int32_t i = 0; i < team.GetCandidateCount(); ++i) EXPECT_NE(team.GetCandidate(i).GetPlayer(), &blocker);
        }
    }
    blocker.FinishAction();
    block->ReleaseReference();
}

TEST(HeaderDuel, DefendersJoinByTheirMarkers) {
    struct Case {
        int32_t markers;
        float chance;
    };
    const Case cases[] = {{0, 0.1f}, {-2, 0.1f}, {7, 0.7f}, {9, 0.7f}, {3, 3.0f / 7.0f * 0.6f + 0.1f}};
    for (const Case& c : cases) EXPECT_NEAR(Ai::HeaderDuelSet::JoinChance(c.markers), c.chance, 1e-6f) << c.markers;
}

}  // namespace
