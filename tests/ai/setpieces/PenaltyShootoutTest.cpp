#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/PenaltyKeeper.h"
#include "ai/setpieces/PenaltyShootout.h"
#include "anim/motion/ServerSidePlan.h"
#include "camera/CutsceneManager.h"
#include "scene/GoalNetEntity.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "tests/ai/ballplay/AnimationLayerUp.h"
#include "tests/common/MatchHarness.h"

namespace penalty_shootout_test {

using Ai::GsPenaltyShootout;
using Ai::PrPenaltyKeeper;
using Ai::PrPenaltyShootout;
using Ai::TrPenaltyShootout;
using test::MatchHarness;

constexpr float kFrame = 0.1f;

TEST(ShootoutTakers, ThePositionWrapsAfterTheLastNameOrTheOpponentsCount) {
    struct Case {
        int32_t length, opposing, round, want;
    };
    const Case cases[] = {
        {11, 10, 9, 9},  {11, 10, 10, 0}, {11, 10, 11, 1},  // eleven against ten: the eleventh kick is the first's
        {11, 11, 10, 10}, {11, 11, 11, 0},                  // eleven a side: everybody once
        {5, 11, 4, 4},   {5, 11, 5, 0},   {5, 11, 6, 1},    // five names
        {1, 11, 3, 0},   {0, 11, 0, -1},  {0, 11, 4, -1},   // one name; none
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrPenaltyShootout::TakerPosition(c.length, c.opposing, c.round), c.want)
            << c.length << " names, " << c.opposing << " opponents, round " << c.round;
}

TEST(ShootoutTakers, TheOrderRanksByFlairAndLeavesOutTheInjuredAndTheUnwilling) {
    struct Case {
        float flair[5];
        bool injured[5];
        int32_t want[5];
        int32_t length;
    };
    const Case cases[] = {
        {{0.2f, 0.9f, 0.5f, 0.7f, 0.1f}, {}, {1, 3, 2, 0, 4}, 5},
        // Equal flair: the earlier player first.
        {{0.5f, 0.5f, 0.9f, 0.5f, 0.0f}, {}, {2, 0, 1, 3, 4}, 5},
        // The injured are never listed, however good.
        {{0.2f, 0.99f, 0.5f, 0.7f, 0.1f}, {false, true, false, false, true}, {3, 2, 0}, 3},
        // The order ends at a flair below 0.
        {{0.2f, -0.1f, 0.5f, -0.5f, 0.1f}, {}, {2, 0, 4}, 3},
        {{0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, {true, true, true, true, true}, {}, 0},
    };
    for (const Case& c : cases) {
        int32_t order[5] = {-1, -1, -1, -1, -1};
        ASSERT_EQ(TrPenaltyShootout::BuildTakerOrder(c.flair, c.injured, 5, order), c.length);
        for (int32_t i = 0; i < c.length; ++i) EXPECT_EQ(order[i], c.want[i]) << "entry " << i;
    }
}

TEST(ShootoutWaitingPlaces, TwoGroupsInTheCentreCircleOnEitherSide) {
    struct Case {
        int32_t index, team;
        float ballX, u1, u2;
        float x, z;
    };
    const Case cases[] = {
        // Kicks at the low end: index 1 stands 7.144 to 6.144 m on the
        // kicks' side, 1 to 3.5 m from the long axis (team 1 at +z).
        {1, 1, -40.0f, 0.0f, 0.0f, -7.144f, 1.0f},
        {1, 1, -40.0f, 2.4999f, 0.9999f, -6.1441f, 3.4999f},
        {1, 0, -40.0f, 0.0f, 0.0f, -7.144f, -1.0f},
        // An even index stands 6 - u out.
        {2, 1, -40.0f, 0.5f, 0.5f, -4.644f, 5.5f},
        {10, 0, -40.0f, 0.0f, 0.0f, 2.856f, -6.0f},
        // Kicks at the high end: both mirrored.
        {1, 1, 40.0f, 0.0f, 0.0f, 7.144f, -1.0f},
    };
    for (const Case& c : cases) {
        const Vector3 place = PrPenaltyShootout::OutfieldPlace(c.index, c.team, c.ballX, c.u1, c.u2);
        EXPECT_NEAR(place.x, c.x, 1e-4f) << c.index << " " << c.team << " " << c.ballX;
        EXPECT_NEAR(place.z, c.z, 1e-4f) << c.index << " " << c.team << " " << c.ballX;
    }
}

// A harness match with no state of its own, a fresh shoot-out tally and no
// officials (short dead balls).
class Shootout : public testing::Test {
protected:
    explicit Shootout(float frame = kFrame) : m_frame(frame) {}
    void SetUp() override {
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 0;
        m_match = std::make_unique<MatchHarness>(m_frame);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(5);
        Ai::Random::IntGenerator().Seed(5);
        gMatchAdmin.m_shootoutGoals[0] = gMatchAdmin.m_shootoutGoals[1] = 0;
        gMatchAdmin.m_shootoutFirstSide = 0;
        gMatchAdmin.m_kickingSide = 1;
        gMatchAdmin.m_shootoutRound = -1;
    }
    void TearDown() override {
        m_match.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& T(int32_t side) { return *Game().GetTeam(side); }
    Ai::DecisionList& List() { return *Ai::DecisionList::m_pInstance; }
    GsPenaltyShootout* Enter() {
        auto* state = static_cast<GsPenaltyShootout*>(Ai::CreateById(Ai::CLASS_GSPENALTYSHOOTOUT, &Game()));
        state->Activate();
        return state;
    }
    // Nobody of the side may take a kick.
    void HurtAll(int32_t side) {
        for (int32_t i = 0; i < T(side).GetPlayerCount(); ++i) T(side).GetPlayer(i)->SetHurt(true);
    }
    // The kick starts with a touch of the ball, as the taker's strike would.
    void Touch(GsPenaltyShootout* state) { state->OnBallTouched(Ai::BallTouch{}); }
    // Runs while the kick's state is current (a resolved kick without a
    // winner hands over to the dead ball at once, and the state is gone).
    void RunWhileCurrent(const Ai::GameState* state) {
        for (int i = 0; i < 200 && Game().GetCurrentState() == state; ++i) m_match->Run(1);
    }

    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedLastSwitch = 1;
    float m_frame = kFrame;
};

// The state takes its turn from the tally and puts the ball on the low
// end's penalty spot; the kicking team's taker is the best of its order.
TEST_F(Shootout, EntryTakesTheTurnAndPlacesTheBallAtTheLowEnd) {
    GsPenaltyShootout* state = Enter();
    EXPECT_EQ(state->GetKickingSide(), 0);
    EXPECT_EQ(state->GetRound(), 0);
    EXPECT_EQ(gMatchAdmin.m_shootoutRound, 0);
    const BallVec ball = Game().GetBall().GetPhysics().GetPosition();
    EXPECT_NEAR(ball.x, -std::fabs(Ai::Pitch::m_pInstance->GetPenaltyArea(0).GetPenaltySpotX()), 1e-4f);
    EXPECT_NEAR(ball.z, 0.0f, 1e-4f);
    m_match->Run(1);
    auto* role = static_cast<TrPenaltyShootout*>(T(0).GetFrontRole());
    ASSERT_TRUE(role && role->IsA(Ai::CLASS_TRPENALTYSHOOTOUT));
    Ai::Player* taker = role->GetSetPieceTaker();
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(taker, role->PickTaker(0, 0));
    // Nobody but taker and keeper may stand in the kicks' half.
    Vector3 inside(-5.0f, 0.0f, 3.0f, 1.0f), outside(5.0f, 0.0f, 3.0f, 1.0f), off(60.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(role->KeepOnPitch(inside, true));
    EXPECT_GE(inside.x, 0.0f);
    EXPECT_LT(inside.x, TrPenaltyShootout::kScatter);
    EXPECT_LE(inside.z, 0.0f);  // team 0 on the negative side
    EXPECT_TRUE(role->KeepOnPitch(outside, true));
    EXPECT_FLOAT_EQ(outside.x, 5.0f);
    EXPECT_FALSE(role->KeepOnPitch(off, false));
}

// An injured player is never named, whatever his flair; the order of the
// others is kept round after round.
TEST_F(Shootout, AnInjuredPlayerNeverTakesAKick) {
    Enter();
    m_match->Run(1);
    auto* role = static_cast<TrPenaltyShootout*>(T(0).GetFrontRole());
    Ai::Player* best = role->PickTaker(0, 0);
    ASSERT_NE(best, nullptr);
    best->SetHurt(true);
    for (int32_t round = 0; round < 12; ++round) {
        Ai::Player* taker = role->PickTaker(0, round);
        ASSERT_NE(taker, nullptr) << round;
        EXPECT_NE(taker, best) << round;
    }
    HurtAll(0);
    EXPECT_EQ(role->PickTaker(0, 0), nullptr);
}

// A started kick with no goal and no ball out of play (a held save) counts
// as not scored 1.5 s after it started; a kick nobody may take counts as not
// scored 1.5 s after the state began instead of waiting for ever.
TEST_F(Shootout, AnUnresolvedKickCountsAsNotScoredAfterOneAndAHalfSeconds) {
    struct Case {
        int32_t touchAfterFrames;  // -1: the kick never starts
        float wantMin, wantMax;
    };
    const Case cases[] = {{5, 0.5f + 1.5f, 0.5f + 1.5f + 3 * kFrame}, {-1, 1.5f, 1.5f + 2 * kFrame}};
    for (const Case& c : cases) {
        HurtAll(0);
        HurtAll(1);
        GsPenaltyShootout* state = Enter();
        const float start = Ai::GetAiTime();
        if (c.touchAfterFrames >= 0) {
            m_match->Run(c.touchAfterFrames);
            Touch(state);
        }
        RunWhileCurrent(state);
        const float took = Ai::GetAiTime() - start;
        EXPECT_GE(took, c.wantMin - 1e-3f) << c.touchAfterFrames;
        EXPECT_LE(took, c.wantMax + 1e-3f) << c.touchAfterFrames;
        // No winner after one kick: the next kick behind a dead ball.
        EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL);
        EXPECT_EQ(Game().GetCurrentState()->GetNextStateId(), Ai::CLASS_GSPENALTYSHOOTOUT);
        EXPECT_EQ(gMatchAdmin.m_shootoutGoals[0] + gMatchAdmin.m_shootoutGoals[1], 0);
    }
}

// A taker whose kick never comes does not hold the match: the kick counts as
// not scored at the set pieces' no-kick time.
TEST_F(Shootout, AKickNeverTakenCountsAsNotScoredAtTheNoKickTime) {
    GsPenaltyShootout* state = Enter();
    m_match->Run(1);
    Ai::Player* taker = static_cast<TrPenaltyShootout*>(T(0).GetFrontRole())->GetSetPieceTaker();
    ASSERT_NE(taker, nullptr);
    taker->ChangeRole(Ai::CLASS_PRPENALTYSHOOTOUT);
    const float start = state->GetStartTime();
    m_match->Run(int(Ai::GsSetPiece::kNoKickAfter / kFrame) - 3);
    EXPECT_EQ(Game().GetCurrentState(), state);
    RunWhileCurrent(state);
    EXPECT_GE(Ai::GetAiTime() - start, Ai::GsSetPiece::kNoKickAfter);
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL);
}

// A goal after the kick started scores; the same goal decision does not
// count for the next kick, which began after it.
TEST_F(Shootout, OnlyAGoalDecisionOfTheKicksOwnStateCounts) {
    HurtAll(0);
    HurtAll(1);
    GsPenaltyShootout* first = Enter();
    m_match->Run(3);
    Touch(first);
    Ai::RefereeDecision::Make(new Ai::GoalDecision(T(0).GetPlayer(9)));
    const float touched = Ai::GetAiTime();
    RunWhileCurrent(first);
    EXPECT_LT(Ai::GetAiTime() - touched, GsPenaltyShootout::kResolveAfter) << "a goal resolves the kick at once";
    EXPECT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL);
    EXPECT_EQ(gMatchAdmin.m_shootoutGoals[0], 1);
    // The dead ball, then the next kick by the other team.
    for (int i = 0; i < 300 && Game().GetStateId() != Ai::CLASS_GSPENALTYSHOOTOUT; ++i) m_match->Run(1);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSPENALTYSHOOTOUT);
    auto* second = static_cast<GsPenaltyShootout*>(Game().GetCurrentState());
    EXPECT_EQ(second->GetKickingSide(), 1);
    m_match->Run(1);
    Touch(second);
    const float start = Ai::GetAiTime();
    m_match->Run(int(GsPenaltyShootout::kResolveAfter / kFrame) - 1);
    EXPECT_EQ(Game().GetCurrentState(), second) << "the earlier goal decided this kick";
    EXPECT_FALSE(second->IsResolved());
    RunWhileCurrent(second);
    EXPECT_GE(Ai::GetAiTime() - start, GsPenaltyShootout::kResolveAfter);
    EXPECT_EQ(gMatchAdmin.m_shootoutGoals[1], 0);
}

// A ball that crosses the line late in the kick's time scores: the time-out
// waits while the referee is still deciding the goal.
TEST_F(Shootout, ALateGoalStillBeingDecidedAtTheTimeOutScores) {
    HurtAll(0);
    HurtAll(1);
    GsPenaltyShootout* state = Enter();
    m_match->Run(1);
    Touch(state);
    // The ball over the line a frame before the time-out.
    m_match->Run(int(GsPenaltyShootout::kResolveAfter / kFrame) - 1);
    ASSERT_EQ(Game().GetCurrentState(), state);
    Ai::RefereeDecision::Make(new Ai::GoalDecision(T(0).GetPlayer(9)));
    RunWhileCurrent(state);
    EXPECT_EQ(gMatchAdmin.m_shootoutGoals[0], 1);
}

// The kick that decides the shoot-out ends the period: the goal is the
// kicking team's whoever touched the ball last, the celebrant is the taker,
// and while its decision waits no second one is raised.
TEST_F(Shootout, TheDecidingKickRaisesOneEndOfPeriodDecision) {
    // 3-3 after four rounds and team 0's fifth kick: team 1 kicks last.
    gMatchAdmin.m_shootoutGoals[0] = gMatchAdmin.m_shootoutGoals[1] = 3;
    gMatchAdmin.m_kickingSide = 0;
    gMatchAdmin.m_shootoutRound = 4;
    GsPenaltyShootout* state = Enter();
    ASSERT_EQ(state->GetKickingSide(), 1);
    m_match->Run(2);
    Touch(state);
    // The keeper fumbles the ball over his line: the kicking team scores.
    Ai::RefereeDecision::Make(new Ai::GoalDecision(T(0).GetKeeper()));
    for (int i = 0; i < 14 && !state->IsEnded(); ++i) m_match->Run(1);
    ASSERT_TRUE(state->IsEnded());
    EXPECT_EQ(gMatchAdmin.GetShootoutWinner(), 1);
    auto* role = static_cast<TrPenaltyShootout*>(T(1).GetFrontRole());
    ASSERT_NE(role->GetSetPieceTaker(), nullptr);
    EXPECT_EQ(state->GetCelebrant(), role->GetSetPieceTaker());
    for (int i = 0; i < 20 && Game().GetCurrentState() == state; ++i) {
        EXPECT_LE(List().GetCount(), 1) << "frame " << i;
        m_match->Run(1);
    }
    EXPECT_NE(Game().GetCurrentState(), state);
}

// A kick somebody took and that leaves the shoot-out open is presented after
// the officials' pause: the taker is featured, as a score or as a save, and
// the next kick follows the presentation.
TEST_F(Shootout, ATakenKickIsPresentedBeforeTheNextKick) {
    struct Case {
        bool goal;
        int32_t variant, cutscene;
    };
    const Case cases[] = {{true, 1, 33}, {false, 0, 34}};
    for (const Case& c : cases) {
        GsPenaltyShootout* state = Enter();
        const int32_t side = state->GetKickingSide();
        m_match->Run(1);
        Ai::Player* taker = static_cast<TrPenaltyShootout*>(T(side).GetFrontRole())->GetSetPieceTaker();
        ASSERT_NE(taker, nullptr);
        Touch(state);
        if (c.goal) Ai::RefereeDecision::Make(new Ai::GoalDecision(taker));
        RunWhileCurrent(state);
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSDEADBALL) << c.goal;
        Ai::GameState* next = Game().GetCurrentState()->GetNextState();
        ASSERT_TRUE(next && next->IsA(Ai::CLASS_GSPENALTYSHOOTOUTCS)) << c.goal;
        const auto* cs = static_cast<const Ai::GsPenaltyShootoutCs*>(next);
        EXPECT_EQ(cs->GetFeatured(), taker);
        EXPECT_EQ(cs->GetVariant(), c.variant);
        EXPECT_EQ(const_cast<Ai::GsPenaltyShootoutCs*>(cs)->GetCutsceneType(), c.cutscene);
        EXPECT_EQ(cs->GetNextStateId(), Ai::CLASS_GSPENALTYSHOOTOUT);
        bool presented = false;
        for (int i = 0; i < 600 && Game().GetStateId() != Ai::CLASS_GSPENALTYSHOOTOUT; ++i) {
            m_match->Run(1);
            presented = presented || Game().GetStateId() == Ai::CLASS_GSPENALTYSHOOTOUTCS;
        }
        EXPECT_TRUE(presented) << c.goal;
        ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSPENALTYSHOOTOUT) << c.goal;
        EXPECT_EQ(static_cast<GsPenaltyShootout*>(Game().GetCurrentState())->GetKickingSide(), 1 - side);
    }
}

// Shoot-out kicks through the real states (takers walk up and strike,
// keepers react on their own), the tally kept level so that no winner ends
// them. `watch` is called every frame of a kick with the keeper facing it
// in his penalty role.
template <typename Watch>
int32_t PlayKicks(MatchHarness& match, int32_t count, Watch watch) {
    int32_t kicks = 0, kicking = -1;
    for (int frame = 0; frame < 1000 * count && kicks <= count; ++frame) {
        if (auto* state = GsPenaltyShootout::Current(); state && kicking < 0) {
            kicking = state->GetKickingSide();
            gMatchAdmin.m_shootoutRound = 0;
            gMatchAdmin.m_shootoutGoals[0] = gMatchAdmin.m_shootoutGoals[1] = 0;
            ++kicks;
        }
        match.Run(1);
        auto* state = GsPenaltyShootout::Current();
        if (!state) {
            kicking = -1;
            continue;
        }
        if (kicking < 0) continue;
        Ai::Player* keeper = match.GameRef().GetTeam(1 - kicking)->GetKeeper();
        Ai::PlayerRole* role = keeper ? keeper->GetCurrentRole() : nullptr;
        if (role && role->IsA(Ai::CLASS_PRPENALTYKEEPER))
            watch(1 - kicking, *keeper, *static_cast<const PrPenaltyKeeper*>(role));
    }
    return kicks - 1;
}

// Every kick is taken at one end, so only one keeper faces it at his own:
// both save the kicks on target that they read, and both read some. (The
// harness plays no motions: the save is set up, whether it meets the ball
// is the motions' business.)
TEST_F(Shootout, EitherKeeperSavesTheKicksHeReads) {
    struct Tally {
        int32_t faced = 0, read = 0, saved = 0;
    };
    Tally tally[2];
    const PrPenaltyKeeper* counted[2] = {nullptr, nullptr};
    Enter();
    constexpr int32_t kKicks = 40;
    const int32_t kicks = PlayKicks(*m_match, kKicks, [&](int32_t side, Ai::Player&, const PrPenaltyKeeper& duel) {
        if (duel.GetOutcome() == 0 || counted[side] == &duel) return;
        counted[side] = &duel;
        Tally& t = tally[side];
        ++t.faced;
        if (!duel.HasRead() || duel.GetKickMiss()) return;
        ++t.read;
        t.saved += duel.GetOutcome() == PrPenaltyKeeper::kSave;
    });
    EXPECT_GE(kicks, kKicks);
    for (int32_t side = 0; side < 2; ++side) {
        const Tally& t = tally[side];
        EXPECT_GE(t.faced, kKicks / 2 - 2) << "keeper of team " << side;
        EXPECT_GT(t.read, 0) << "keeper of team " << side;
        EXPECT_EQ(t.saved, t.read) << "keeper of team " << side << ": a kick on target he reads is saved";
    }
}

// The shoot-out on the disc's motions.
class AnimatedShootout : private test::AnimationLayerUp, public Shootout {};

// At the kick the keeper stands in a motion his dive may leave at once, not
// in a stand of fixed length that the dive would have to wait out.
TEST_F(AnimatedShootout, TheKeeperWaitsForTheKickReadyToDive) {
    Enter();
    int32_t watched = 0, fixed = 0;
    PlayKicks(*m_match, 4, [&](int32_t, Ai::Player& keeper, const PrPenaltyKeeper& duel) {
        const Ai::TrSetPiece* role = duel.GetSetPieceRole();
        if (!duel.IsDivePending() || !role || role->GetPhase() < 2) return;
        ++watched;
        fixed += keeper.GetPlanType() == MotionUnit::kPlanOneOffMotion;
    });
    EXPECT_GT(watched, 0);
    EXPECT_EQ(fixed, 0) << "of " << watched << " frames";
}

// The shoot-out on the disc's motions at the game's own frame rate.
class RealTimeShootout : private test::AnimationLayerUp, public Shootout {
protected:
    RealTimeShootout() : Shootout(1.0f / 60.0f) {}
};

// The keeper who reads a kick on target dives to meet it and keeps it out:
// his save's contact lies in the goal he defends (at either end) and his dive
// plays its contact frame, so the ball meets his hands rather than passing
// him by.
TEST_F(RealTimeShootout, TheKeeperSavesTheKicksHeReads) {
    struct Kick {
        const PrPenaltyKeeper* duel = nullptr;
        bool read = false, touched = false;
    };
    std::vector<Kick> kicks;
    Enter();
    constexpr int32_t kKicks = 24;
    PlayKicks(*m_match, kKicks, [&](int32_t, Ai::Player& keeper, const PrPenaltyKeeper& duel) {
        if (kicks.empty() || kicks.back().duel != &duel) kicks.push_back(Kick{&duel});
        Kick& k = kicks.back();
        k.read = k.read || (duel.GetOutcome() == PrPenaltyKeeper::kSave && !duel.GetKickMiss());
        k.touched = k.touched || Game().GetBall().GetLastPlayedBy() == &keeper;
    });
    int32_t read = 0, saved = 0;
    for (const Kick& k : kicks) {
        read += k.read;
        saved += k.read && k.touched;
    }
    EXPECT_GT(read, 0);
    EXPECT_GE(saved * 4, read * 3) << saved << " of " << read << " kicks read met the keeper";
}

// What a restart does on entry: a kick-off emits the kick-off event, a
// shoot-out kick that and then the presentation event of a set piece being
// prepared, any other set piece the presentation event alone; every one
// records itself as the game's last set piece and puts the goal nets back at
// rest; the set pieces but the shoot-out drop the reactions still waiting to
// start (a shoot-out kick's celebration plays on while the next taker walks
// up).
TEST_F(Shootout, EntryEmitsItsEventsRecordsItselfAndResetsTheNets) {
    struct EventLog {
        EventLog() {
            EventManager::ms_instance.Connect(this, &EventLog::OnKickOff);
            EventManager::ms_instance.Connect(this, &EventLog::OnCutscene);
        }
        ~EventLog() {
            EventManager::ms_instance.Disconnect(this, &EventLog::OnKickOff);
            EventManager::ms_instance.Disconnect(this, &EventLog::OnCutscene);
        }
        // -1 a kick-off event, else a cut-scene event's kind and players.
        void OnKickOff(const KickOffEvent&) { seen.push_back({-1, 0, 0}); }
        void OnCutscene(const CutsceneEvent& e) { seen.push_back({e.kind, e.firstPlayer, e.secondPlayer}); }
        std::vector<std::array<int32_t, 3>> seen;
    };
    using Seen = std::vector<std::array<int32_t, 3>>;
    struct Case {
        int32_t state;
        Seen want;
        bool dropsWaitingReactions;
    };
    const Seen prepared = {{CutsceneEvent::kSetPiecePrepared, -1, -1}};
    const Case cases[] = {
        {Ai::CLASS_GSKICKOFF, {{-1, 0, 0}}, false},
        {Ai::CLASS_GSPENALTYSHOOTOUT, {{-1, 0, 0}, {CutsceneEvent::kSetPiecePrepared, -1, -1}}, false},
        {Ai::CLASS_GSFREEKICK, prepared, true},
        {Ai::CLASS_GSTHROWIN, prepared, true},
    };
    GoalNetEntity nets[2];
    for (const Case& c : cases) {
        EventLog log;
        for (GoalNetEntity& net : nets) net.Disturb();
        Ai::ClearIncidentalReactions();
        Ai::AddIncidentalReaction(Ai::MakeNearMiss(T(0).GetPlayer(9)));
        Game().RecordSetPiece(-1, -1.0f);
        auto* state = static_cast<Ai::GsSetPiece*>(Ai::CreateById(c.state, &Game()));
        if (c.state != Ai::CLASS_GSKICKOFF && c.state != Ai::CLASS_GSPENALTYSHOOTOUT) state->SetTakingTeam(&T(1));
        state->Activate();
        EXPECT_EQ(log.seen, c.want) << c.state;
        for (const GoalNetEntity& net : nets) EXPECT_TRUE(net.IsAtRest()) << c.state;
        ASSERT_NE(state->GetTakingTeam(), nullptr) << c.state;
        EXPECT_EQ(Game().GetLastSetPieceTeam(), state->GetTakingTeam()->GetIndex()) << c.state;
        EXPECT_EQ(Game().GetLastSetPieceTime(), Ai::GetAiTime()) << c.state;
        EXPECT_EQ(Ai::GetIncidentalCount(), c.dropsWaitingReactions ? 0 : 1) << c.state;
    }
    Ai::ClearIncidentalReactions();
}

TEST_F(Shootout, ThePresentationCastsTheFeaturedPlayerAndHisOpponentsKeeper) {
    auto* cs = static_cast<Ai::GsPenaltyShootoutCs*>(Ai::CreateById(Ai::CLASS_GSPENALTYSHOOTOUTCS, &Game()));
    ASSERT_NE(cs, nullptr);
    Ai::Player* featured = T(1).GetPlayer(8);
    struct Case {
        int32_t variant, actor, cutscene;
        Ai::Player* want;
    };
    const Case cases[] = {{1, 51, 33, featured}, {0, 52, 34, T(0).GetKeeper()}};
    for (const Case& c : cases) {
        cs->SetFeatured(featured, c.variant);
        EXPECT_EQ(cs->SelectActor(c.actor), c.want) << c.actor;
        EXPECT_EQ(cs->GetCutsceneType(), c.cutscene);
        EXPECT_EQ(cs->GetKeyPlayer(), featured);
        EXPECT_EQ(cs->GetFeaturedTeamIndex(), 1);
        EXPECT_EQ(cs->IsFeaturedTeam(1), 0);
    }
    delete cs;
}

}  // namespace penalty_shootout_test
