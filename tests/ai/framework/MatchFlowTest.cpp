// The match-flow, booking, substitution and replay states run in the match
// harness: which states follow which, the phase events they send, the
// cut-scenes they ask for and the line-up changes they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchFlowStates.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/ReplayStates.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/teamplay/TeamMarking.h"
#include "anim/motion/ServerSidePlan.h"
#include "camera/CutsceneManager.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "manage/match/MatchManager.h"
#include "manage/match/MatchServices.h"
#include "scene/PlayerEntity.h"
#include "scene/character/CutsceneEntity.h"
#include "tests/common/MatchHarness.h"

namespace match_flow_test {

using test::MatchHarness;
using namespace Ai;

// Long frames keep a whole match short.
constexpr float kFrame = 0.1f;

class MatchFlow : public testing::Test {
protected:
    void SetUp() override {
        m_savedHalfMinutes = gMatchData.halfMinutes;
        m_savedLastSwitch = gMatchData.lastSwitch;
        m_savedReplays = gUserProfile.autoReplays;
        m_savedMatchOption = gMatchData.matchOption;
        gMatchData.halfMinutes = 1;
        gMatchData.lastSwitch = 0;
        // A draw stands after normal time.
        gMatchData.matchOption = 1;
        gUserProfile.autoReplays = 1;
        for (int32_t side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).ResetMatchStats();
        m_match = std::make_unique<MatchHarness>(kFrame);
        Random::FloatGenerator().Seed(11);
        Random::IntGenerator().Seed(11);
    }
    void TearDown() override {
        m_match.reset();
        for (int32_t side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).ResetMatchStats();
        gMatchData.halfMinutes = m_savedHalfMinutes;
        gMatchData.lastSwitch = m_savedLastSwitch;
        gMatchData.matchOption = m_savedMatchOption;
        gUserProfile.autoReplays = m_savedReplays;
    }

    Game& TheGame() { return m_match->GameRef(); }
    Team& T(int32_t side) { return *TheGame().GetTeam(side); }
    Player& P(int32_t side, int32_t index) { return *T(side).GetPlayer(index); }
    // The match starts as the program starts it: the opening cut-scene plays.
    void StartMatch() {
        m_match->StartMatch();
        CutsceneManager::Instance().Play();
    }
    template <class State>
    State* Make(int32_t id) {
        return static_cast<State*>(CreateById(id, &TheGame()));
    }
    GsSetPiece* KickOff(int32_t side) {
        auto* kickOff = Make<GsSetPiece>(CLASS_GSKICKOFF);
        kickOff->SetIncident(&T(side));
        return kickOff;
    }
    // Runs until the state is current (or a limit); true when it is.
    bool RunUntil(int32_t id, int frames = 600) {
        for (int i = 0; i < frames && TheGame().GetStateId() != id; ++i) m_match->Run(1);
        return TheGame().GetStateId() == id;
    }
    // The states entered since the given event index.
    std::vector<int32_t> StatesFrom(size_t first) const {
        std::vector<int32_t> states = m_match->States();
        return std::vector<int32_t>(states.begin() + int(std::min(first, states.size())), states.end());
    }
    // The on-pitch player at the index and the squad's first substitute.
    int16_t OnPitchId(int32_t side, int32_t index) const { return gMatchData.Team(side).players[index].playerId; }
    int16_t BenchId(int32_t side) const { return gMatchData.Team(side).players[gMatchData.startingPlayers].playerId; }
    // One change asked on each side (home's sixth and away's eighth player
    // for the first on the bench), then whether the line-ups made them.
    struct Changes {
        int16_t off[2], on[2];
    };
    Changes AskOneChangeEachSide() const {
        const Changes changes{{OnPitchId(0, 5), OnPitchId(1, 7)}, {BenchId(0), BenchId(1)}};
        for (int32_t side = 0; side < 2; ++side)
            EXPECT_TRUE(gMatchManager.GetTeamManager(side).RequestSubstitution(changes.off[side], changes.on[side]));
        return changes;
    }
    void ExpectChangesMade(const Changes& changes) {
        for (int32_t side = 0; side < 2; ++side) {
            EXPECT_NE(T(side).FindPlayerById(changes.on[side], 0), nullptr) << side;
            EXPECT_EQ(T(side).FindPlayerById(changes.off[side], 0), nullptr) << side;
        }
    }

    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedHalfMinutes = 3;
    int32_t m_savedLastSwitch = 1;
    int32_t m_savedReplays = 1;
    int32_t m_savedMatchOption = 5;
};

// The sample's match: its opening, two halves with the change of ends, and
// its end, which hands the match over once.
TEST_F(MatchFlow, AWholeMatchRunsThroughItsPeriodsAndHandsOverOnce) {
    StartMatch();
    for (int i = 0; i < 4000 && m_match->MenuRequests() == 0; ++i) m_match->Run(1);
    EXPECT_EQ(m_match->States(),
              (std::vector<int32_t>{CLASS_GSSTARTOFMATCH, CLASS_GSKICKOFF, CLASS_GSNORMALPLAY, CLASS_GSENDOFPERIOD,
                                    CLASS_GSSTARTOFPERIOD, CLASS_GSKICKOFF, CLASS_GSNORMALPLAY, CLASS_GSENDOFMATCH}));
    EXPECT_EQ(m_match->Phases(), (std::vector<int32_t>{0, 12, 1, 10, 11, 2, 12, 14, 10, 11}));
    EXPECT_EQ(T(0).GetPitchEnd(), 1);
    EXPECT_EQ(T(1).GetPitchEnd(), 0);
    m_match->Run(200);
    EXPECT_EQ(m_match->MenuRequests(), 1);
    EXPECT_EQ(TheGame().GetStateId(), CLASS_GSENDOFMATCH);
    EXPECT_TRUE(m_match->MenuSets().empty());
    ASSERT_NE(Interface::m_pInstance, nullptr);
    EXPECT_EQ(Interface::m_pInstance->IsEndOfMatch(), 1);
}

// A restart released while plans wait to start for the players: once the
// ball is clear of both goal areas every waiting plan goes but the ball
// holder's; the first touch that is no contested control then drops every
// waiting plan, the holder's too. A contested control only restarts the
// reception.
TEST_F(MatchFlow, NormalPlayDropsWaitingMotionWhenARestartIsReleased) {
    m_match->StartMatchWithoutState();
    auto* play = Make<GsNormalPlay>(CLASS_GSNORMALPLAY);
    play->Activate();
    ASSERT_TRUE(TheGame().IsRestartReleased());
    ASSERT_TRUE(TheGame().IsReleaseAllPending());
    Player* holder = &P(0, 9);
    Player* players[] = {holder, &P(0, 4), &P(1, 6)};
    MotionUnit::CServerSidePlan* plans[3] = {};
    // Each plan is held here as well, to be looked at after it was dropped.
    auto wait = [&](int i) {
        if (plans[i]) plans[i]->Release();
        plans[i] = MotionUnit::CreateServerSidePlan(players[i]);
        plans[i]->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanMovement);
        plans[i]->AddReference();
        plans[i]->Submit();
    };
    auto pending = [&] {
        std::vector<int32_t> out;
        for (MotionUnit::CServerSidePlan* plan : plans) out.push_back(plan->pending);
        return out;
    };
    Ball& ball = TheGame().GetBall();
    const float clear = 0.5f * Pitch::m_pInstance->GetLength() - Pitch::m_pInstance->GetGoalArea(0).GetDepth();
    ball.PlaceAt(Vector3(clear + 0.5f, 0.108f, 0.0f, 1.0f));
    ball.SetHolder(holder);
    ASSERT_EQ(ball.GetHolder(), holder);
    for (int i = 0; i < 3; ++i) wait(i);
    play->Update();
    EXPECT_EQ(pending(), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_TRUE(TheGame().IsRestartReleased());
    ball.GetPhysics().SetPosition(BallVec(-(clear - 0.5f), 0.108f, 0.0f, 1.0f));
    play->Update();
    EXPECT_EQ(pending(), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_FALSE(TheGame().IsRestartReleased());
    wait(1);
    struct Contested : BallPlayServices {
        bool IsContestedControl(const PlayerAction* action) override { return action == nullptr; }
        void ResetReceiverCore() override { ++resets; }
        int resets = 0;
    } contested;
    BallPlayServices* saved = &GameServices::BallPlay();
    GameServices::Register(&contested);
    play->OnBallTouched(BallTouch{nullptr, players[1]});
    GameServices::Register(saved);
    EXPECT_EQ(contested.resets, 1);
    EXPECT_EQ(pending(), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_TRUE(TheGame().IsReleaseAllPending());
    play->OnBallTouched(BallTouch{nullptr, players[1]});
    EXPECT_EQ(pending(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_FALSE(TheGame().IsReleaseAllPending());
    // Released once: later touches leave waiting plans alone.
    wait(2);
    play->OnBallTouched(BallTouch{nullptr, players[1]});
    play->Update();
    EXPECT_EQ(plans[2]->pending, 1);
    for (MotionUnit::CServerSidePlan* plan : plans) plan->Release();
}

// While play is stopped, in a dead ball or a presentation, both sides'
// marking runs in its set-piece mode: it follows the opponents (an opponent
// put 20 m away is measured from there on the next frame) and hands out no
// marker's role, so the walk roles keep their players.
TEST_F(MatchFlow, TheMarkingFollowsTheOpponentsWhilePlayIsStopped) {
    StartMatch();
    ASSERT_TRUE(RunUntil(CLASS_GSNORMALPLAY));
    m_match->Run(20);
    struct Break {
        const char* name;
        int32_t state;
    };
    for (const Break& b : {Break{"dead ball", CLASS_GSDEADBALL}, Break{"end of period", CLASS_GSENDOFPERIOD}}) {
        SCOPED_TRACE(b.name);
        if (b.state == CLASS_GSDEADBALL) {
            Ball& ball = TheGame().GetBall();
            ball.AddTouch(GetClassRecord(CLASS_PACONTROL), &P(0, 7));
            ball.SetLastPlayedBy(&P(0, 7));
            ball.GetPhysics().SetPosition(BallVec(10.0f, 0.2f, 0.5f * Pitch::m_pInstance->GetWidth() + 1.0f, 1.0f));
            RefereeDecision::Make(new OutOfPlayDecision);
        } else {
            Make<GameState>(CLASS_GSENDOFPERIOD)->Activate();
        }
        ASSERT_TRUE(RunUntil(b.state, 100));
        m_match->Run(5);
        for (int32_t side = 0; side < 2; ++side) {
            TeamMarking* marking = T(side).GetMarking();
            ASSERT_NE(marking, nullptr);
            EXPECT_TRUE(marking->IsStarted()) << side;
            EXPECT_TRUE(marking->IsSetPiece()) << side;
            Player& opponent = P(1 - side, 5);
            const Vector3 moved = opponent.GetPosition() + Vector3(side == 0 ? 20.0f : -20.0f, 0.0f, 0.0f, 0.0f);
            opponent.SetPosition(moved);
            m_match->Run(1);
            ASSERT_EQ(TheGame().GetStateId(), b.state);
            const float goalX = T(side).GetOwnGoal()->GetGoalLineX();
            const float dx = goalX - moved.x, dz = moved.z;
            EXPECT_NEAR(marking->GetGoalDistance(&opponent), std::sqrt(dx * dx + dz * dz), 1e-3f) << side;
            for (int32_t i = 0; i < T(side).GetPlayerCount(); ++i) {
                const int32_t role = P(side, i).GetCurrentRoleId();
                EXPECT_NE(role, CLASS_PRMARKER) << side << " " << i;
                EXPECT_NE(role, CLASS_PRPWBMARKER) << side << " " << i;
            }
        }
    }
}

// Before the shoot-out the period starts without a kick-off and nobody
// changes ends.
TEST_F(MatchFlow, TheStartOfThePeriodBeforeTheShootoutMakesNoKickOff) {
    class ShootoutNext : public ManagementServices {
        MatchPeriodFacts GetPeriodFacts() override {
            MatchPeriodFacts facts;
            facts.periodCode = 9;
            return facts;
        }
    } shootout;
    m_match->StartMatch();
    GameServices::Register(&shootout);
    Make<GsStartOfPeriod>(CLASS_GSSTARTOFPERIOD)->Activate();
    RegisterManagementLink();
    EXPECT_EQ(TheGame().GetCurrentState()->GetNextState(), nullptr);
    EXPECT_EQ(T(0).GetPitchEnd(), 0);
    EXPECT_EQ(m_match->Phases().back(), 10);
}

// A period's start with a person on a side holds the state (START reaches
// the skip, not the pause menu) and, when nobody skips, waits longer than
// for two computer sides but starts the period by itself.
TEST_F(MatchFlow, APeriodStartWaitingForAPersonHoldsAndStartsByItself) {
    m_match->StartMatch();
    Ai::Controller pad(0);
    T(0).AddController(&pad);
    Make<GsStartOfPeriod>(CLASS_GSSTARTOFPERIOD)->Activate();
    EXPECT_TRUE(TheGame().IsStateFlagSet(0));
    m_match->Run(int((GsStartOfPeriod::kComputerSidesWait + 1.0f) / kFrame));
    EXPECT_EQ(TheGame().GetStateId(), CLASS_GSSTARTOFPERIOD);
    for (int i = 0; i < int(20.0f / kFrame) && TheGame().GetStateId() == CLASS_GSSTARTOFPERIOD; ++i) m_match->Run(1);
    EXPECT_EQ(TheGame().GetStateId(), CLASS_GSKICKOFF);
    T(0).RemoveController(&pad);
}

// The goal's cut-scene by who is credited.
TEST_F(MatchFlow, GoalCutscenes) {
    m_match->StartMatch();
    auto* goal = Make<GsGoalScored>(CLASS_GSGOALSCORED);
    const struct {
        Player* scorer;
        bool own;
        int32_t type;
    } cases[] = {{&P(1, 9), false, 32}, {&P(0, 4), true, 35}, {T(0).GetKeeper(), true, 36}};
    for (const auto& c : cases) {
        goal->SetScorer(c.scorer, c.own);
        EXPECT_EQ(goal->GetCutsceneType(), c.type) << c.scorer->GetIndex();
    }
    delete goal;
}

// A goal: its replay, then the pending substitutions of both teams in one
// state featuring the home team, then the kick-off with the new line-ups.
TEST_F(MatchFlow, SubstitutionsPendingAtAGoalGoAfterTheReplayBeforeTheKickOff) {
    m_match->StartMatch();
    const Changes changes = AskOneChangeEachSide();
    const PlayerEntity* leaving[2] = {T(0).FindPlayerById(changes.off[0], 0)->GetEntity(),
                                      T(1).FindPlayerById(changes.off[1], 0)->GetEntity()};
    auto* goal = Make<GsGoalScored>(CLASS_GSGOALSCORED);
    goal->SetScorer(&P(1, 9), false);
    goal->AttachNextState(KickOff(0));
    const size_t before = m_match->States().size();
    goal->Activate();
    GsSubstitution* substitution = nullptr;
    for (int i = 0; i < 600 && TheGame().GetStateId() != CLASS_GSKICKOFF; ++i) {
        m_match->Run(1);
        if (TheGame().GetStateId() == CLASS_GSSUBSTITUTION)
            substitution = static_cast<GsSubstitution*>(TheGame().GetCurrentState());
        if (substitution && TheGame().GetStateId() == CLASS_GSSUBSTITUTION) {
            EXPECT_EQ(substitution->GetFeaturedTeamIndex(), 0);
            EXPECT_EQ(substitution->GetCutsceneType(), GsSubstitution::kPlainCutscene);
        }
    }
    EXPECT_EQ(StatesFrom(before), (std::vector<int32_t>{CLASS_GSGOALSCORED, CLASS_GSAUTOREPLAY, CLASS_GSSUBSTITUTION,
                                                         CLASS_GSKICKOFF}));
    EXPECT_EQ(m_match->ModeRequests(), (std::vector<int32_t>{GsAutoReplay::kReplayMode}));
    ExpectChangesMade(changes);
    EXPECT_FALSE(gMatchManager.HasPendingSubstitutions());
    // Each substitute comes on in the player entity the cut-scene people's
    // load queue built for him, and nothing of his is left queued.
    for (int32_t side = 0; side < 2; ++side) {
        const int16_t on = changes.on[side];
        const Player* player = T(side).FindPlayerById(on, 0);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->GetEntity(), nullptr) << side;
        EXPECT_EQ(player->GetEntity()->GetPlayerId(), on) << side;
        EXPECT_NE(player->GetEntity(), leaving[side]) << "not the leaving player's entity taken over";
        EXPECT_FALSE(CutsceneEntity::IsSubstituteQueued(side, on)) << side;
    }
}

// A goal scored while a foul's booking waited (advantage played): the
// goal's replay, the substitutions pending, then the booking. The booking's
// presentation waits for every player of both line-ups in its team role, so
// the substitutes must be in it, or the match never goes on to the kick-off.
TEST_F(MatchFlow, ABookingAfterTheSubstitutionsAtAGoalGoesOnToTheKickOff) {
    m_match->StartMatch();
    const Changes changes = AskOneChangeEachSide();
    auto* goal = Make<GsGoalScored>(CLASS_GSGOALSCORED);
    goal->SetScorer(&P(1, 9), false);
    auto* booking = Make<GsBooking>(CLASS_GSBOOKING);
    booking->SetBooking(&P(1, 4), &P(0, 8), RefereeDecision::kTackle, false);
    P(1, 4).SetDisciplineStatus(IncidentDecision::kBooked);
    goal->AttachNextState(booking);
    booking->AttachNextState(KickOff(0));
    const size_t before = m_match->States().size();
    goal->Activate();
    ASSERT_TRUE(RunUntil(CLASS_GSKICKOFF)) << "stuck in state " << TheGame().GetStateId();
    EXPECT_EQ(StatesFrom(before),
              (std::vector<int32_t>{CLASS_GSGOALSCORED, CLASS_GSAUTOREPLAY, CLASS_GSSUBSTITUTION, CLASS_GSBOOKING,
                                    CLASS_GSAUTOREPLAY, CLASS_GSKICKOFF}));
    ExpectChangesMade(changes);
}

// A goal's automatic replay with people on both sides: only the pads of the
// side it features may skip it; outside the replay every pad may.
TEST_F(MatchFlow, OnlyTheFeaturedSidesPadsMaySkipAGoalReplay) {
    m_match->StartMatch();
    // The pads go back to their teams' lists and sides however the test ends.
    struct People {
        Team &home, &away;
        Ai::Controller homePad{0}, awayPad{1};
        int32_t saved[2] = {gMatchData.GetControllerSide(0), gMatchData.GetControllerSide(1)};
        People(Team& h, Team& a) : home(h), away(a) {
            home.AddController(&homePad);
            away.AddController(&awayPad);
            gMatchData.SetControllerSide(0, MatchData::kSideHome);
            gMatchData.SetControllerSide(1, MatchData::kSideAway);
        }
        ~People() {
            home.RemoveController(&homePad);
            away.RemoveController(&awayPad);
            for (int32_t pad = 0; pad < 2; ++pad) gMatchData.SetControllerSide(pad, saved[pad]);
        }
    } people(T(0), T(1));
    ASSERT_NE(Interface::m_pInstance, nullptr);
    const Interface& ai = *Interface::m_pInstance;
    Make<GsNormalPlay>(CLASS_GSNORMALPLAY)->Activate();
    m_match->Run(1);
    EXPECT_EQ(ai.CanSkipAutoReplay(0), 1);
    RefereeDecision::Make(new GoalDecision(&P(1, 9)));
    ASSERT_TRUE(RunUntil(CLASS_GSAUTOREPLAY));
    // The side credited with the goal (pad 0 plays home, pad 1 away).
    const int32_t featured = static_cast<GsAutoReplay*>(TheGame().GetCurrentState())->GetFeaturedSide();
    ASSERT_TRUE(featured == 0 || featured == 1) << featured;
    EXPECT_EQ(ai.CanSkipAutoReplay(featured), 1);
    EXPECT_EQ(ai.CanSkipAutoReplay(1 - featured), 0);
    EXPECT_EQ(ai.CanSkipAutoReplay(2), 0) << "a pad playing for neither side";
}

// A sending-off's booking puts no substitution in front of its restart.
TEST_F(MatchFlow, NoSubstitutionAfterASendingOff) {
    m_match->StartMatch();
    ASSERT_TRUE(gMatchManager.GetTeamManager(1).RequestSubstitution(OnPitchId(1, 3), BenchId(1)));
    Player& booked = P(1, 4);
    booked.SetDisciplineStatus(IncidentDecision::kSentOff);
    auto* booking = Make<GsBooking>(CLASS_GSBOOKING);
    booking->SetBooking(&booked, &P(0, 8), RefereeDecision::kTackle, false);
    auto* freeKick = Make<GsSetPiece>(CLASS_GSFREEKICK);
    freeKick->SetIncident(&T(0));
    booking->AttachNextState(freeKick);
    const size_t before = m_match->States().size();
    booking->Activate();
    EXPECT_EQ(booking->GetCutsceneType(), 19);
    ASSERT_TRUE(RunUntil(CLASS_GSFREEKICK));
    EXPECT_EQ(StatesFrom(before), (std::vector<int32_t>{CLASS_GSBOOKING, CLASS_GSAUTOREPLAY, CLASS_GSFREEKICK}));
    EXPECT_TRUE(gMatchManager.HasPendingSubstitutions());
}

// The card cut-scene by the decision and the booked player's discipline.
TEST(BookingCutscenes, ByDecisionAndDiscipline) {
    using K = RefereeDecision;
    const struct {
        int32_t kind;
        bool fromDive, diveKind;
        int32_t expected[3];
    } rows[] = {
        {K::kTackle, false, false, {20, 21, 19}},
        {K::kTackle, true, false, {27, 28, 19}},
        {K::kDive, false, false, {22, 24, -1}},
        {K::kDive, false, true, {23, 25, -1}},
        {K::kBallTouchOffence, false, false, {29, 30, -1}},
        {K::kKeeperDistributionOffence, false, false, {29, 30, -1}},
        {K::kOffside, false, false, {-1, -1, -1}},
    };
    for (const auto& row : rows)
        for (int32_t discipline = 1; discipline <= 3; ++discipline)
            EXPECT_EQ(GsBooking::CardCutscene(row.kind, row.fromDive, row.diveKind, discipline),
                      row.expected[discipline - 1])
                << row.kind << " " << row.fromDive << row.diveKind << " " << discipline;
    EXPECT_EQ(GsBooking::CardCutscene(K::kTackle, false, false, 0), -1);
}

// A leaver who was sent off shows the plain substitution, never the injury
// one, even beside a hurt leaver; a hurt leaver alone shows the injury.
TEST_F(MatchFlow, ASentOffLeaverNeverShowsTheInjuryCutscene) {
    m_match->StartMatch();
    P(0, 2).SetHurt(true);
    ASSERT_TRUE(gMatchManager.GetTeamManager(0).RequestSubstitution(P(0, 2).GetPlayerId(), BenchId(0)));
    auto* hurt = Make<GsSubstitution>(CLASS_GSSUBSTITUTION);
    hurt->AttachNextState(KickOff(0));
    hurt->Activate();
    EXPECT_EQ(hurt->GetCutsceneType(), GsSubstitution::kInjuryCutscene);
    EXPECT_EQ(hurt->GetFeaturedPlayer(), &P(0, 2));

    P(1, 6).SetHurt(true);
    P(1, 6).SetDisciplineStatus(IncidentDecision::kSentOff);
    ASSERT_TRUE(gMatchManager.GetTeamManager(1).RequestSubstitution(P(1, 6).GetPlayerId(), BenchId(1)));
    auto* both = Make<GsSubstitution>(CLASS_GSSUBSTITUTION);
    both->Activate();
    EXPECT_EQ(both->GetCutsceneType(), GsSubstitution::kPlainCutscene);
    EXPECT_FALSE(both->HasInjury());
}

// With replays off the replay passes on at its first update, and the
// line-up changes still happen: the sent-off player goes, the injured one
// leaves.
TEST_F(MatchFlow, WithReplaysOffTheReplayPassesOnAndTheLineUpsChange) {
    gUserProfile.autoReplays = 0;
    m_match->StartMatch();
    Player& sentOff = P(1, 3);
    const int16_t sentOffId = sentOff.GetPlayerId();
    sentOff.SetDisciplineStatus(IncidentDecision::kSentOff);
    GameServices::Management().OnSendingOff(SendingOff{sentOffId, 1, 5});
    Player& victim = P(0, 6);
    victim.SetHurt(true);
    auto* replay = new GsAutoReplay(&TheGame());
    replay->SetFeaturedPlayer(&victim);
    replay->AttachNextState(KickOff(0));
    replay->Activate();
    EXPECT_EQ(replay->GetReplayKind(), -1);
    m_match->Run(1);
    EXPECT_EQ(TheGame().GetStateId(), CLASS_GSKICKOFF);
    EXPECT_TRUE(m_match->ModeRequests().empty());
    EXPECT_EQ(T(1).GetPlayerCount(), 10);
    EXPECT_EQ(T(1).FindPlayerById(sentOffId, 1), nullptr);
    // The injured player left the pitch: whoever plays under his id now is
    // not the hurt one.
    Player* now = T(0).FindPlayerById(P(0, 6).GetPlayerId(), 1);
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->IsHurt());
}

// An injured victim shown by a booking is the replay's featured player and
// leaves after the replay.
TEST_F(MatchFlow, AnInjuredVictimLeavesAfterTheBookingsReplay) {
    m_match->StartMatch();
    Player& victim = P(0, 8);
    const int16_t victimId = victim.GetPlayerId();
    victim.SetHurt(true);
    auto* booking = Make<GsBooking>(CLASS_GSBOOKING);
    P(1, 4).SetDisciplineStatus(IncidentDecision::kBooked);
    booking->SetBooking(&P(1, 4), &victim, RefereeDecision::kTackle, false);
    auto* freeKick = Make<GsSetPiece>(CLASS_GSFREEKICK);
    freeKick->SetIncident(&T(0));
    booking->AttachNextState(freeKick);
    booking->Activate();
    EXPECT_TRUE(booking->IsInjuryShown());
    EXPECT_EQ(CutsceneManager::Instance().GetFollowUp(), GsBooking::kInjuryFollowUp);
    ASSERT_EQ(booking->GetNextStateId(), CLASS_GSAUTOREPLAY);
    EXPECT_EQ(static_cast<GsAutoReplay*>(booking->GetNextState())->GetFeaturedPlayer(), &victim);
    ASSERT_TRUE(RunUntil(CLASS_GSAUTOREPLAY));
    EXPECT_TRUE(T(0).FindPlayerById(victimId, 0)->IsHurt());
    ASSERT_TRUE(RunUntil(CLASS_GSFREEKICK));
    EXPECT_FALSE(T(0).FindPlayerById(victimId, 1)->IsHurt());
}

}  // namespace match_flow_test
