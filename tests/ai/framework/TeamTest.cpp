/*
 * Checks how a team looks after its players, roles, tactics and controllers during a match. A
 * harness starts a match, then a test state is activated whose team roles hand every player a
 * simple test role, so that what a test sees comes from the team and not from real behaviour.
 * Tests call the team directly and run frames where the effect appears only in an update, as with
 * roles handed over or players skipped. Match settings are global, so a test that changes the
 * match option or the bookings setting puts the old value back.
 */
#include <gtest/gtest.h>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/TeamFormation.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "manage/match/MatchManager.h"
#include "screens/MatchNotices.h"
#include "tests/ai/framework/TestBehaviours.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;
using test::TestRole;
using test::TestState;
using test::TestTeamRole;

// The default player roles the test team roles hand out, made by class id.
Ai::Object* MakeDefaultRole(void* owner) {
    // The maker gets its owner as an untyped pointer, so the cast is right only when the class id
    // is created for a player.
    return new TestRole(static_cast<Ai::Player*>(owner), Ai::CLASS_PRDEFAULT, "default");
}
Ai::Object* MakeKeeperRole(void* owner) {
    return new TestRole(static_cast<Ai::Player*>(owner), Ai::CLASS_PRKEEPER, "keeper");
}
// These records tie the two player role ids to the makers above. They are namespace-scope objects,
// so they last for the whole run and serve all the tests here.
Ai::ClassRecord gDefaultRoleRecord(Ai::CLASS_PRDEFAULT, &MakeDefaultRole);
Ai::ClassRecord gKeeperRoleRecord(Ai::CLASS_PRKEEPER, &MakeKeeperRole);

// A state whose team roles give every player the default role and whose key
// player is the home side's player 5.
class RoleState : public TestState {
public:
    RoleState(Ai::Game* game, int32_t id) : TestState(game, id) {}
    Ai::TeamRole* CreateTeamRole(Ai::Team* team) override { return new TestTeamRole(team, Ai::CLASS_PRDEFAULT); }
    Ai::Player* GetKeyPlayer() override { return GetOwner()->GetTeam(0)->GetPlayer(5); }
};

// Each test gets a new match in which side 0 is home and side 1 is away.
class TeamTest : public testing::Test {
protected:
    // The log is reached through a function and outlives a single test, so it is cleared first.
    // The match starts without a state so that RoleState is the one that supplies the team roles,
    // and it can be activated only once the game exists.
    void SetUp() override {
        test::BehaviourLog().clear();
        m_match.StartMatchWithoutState();
        (new RoleState(&Game(), Ai::CLASS_GSNORMALPLAY))->Activate();
    }
    Ai::Game& Game() { return m_match.GameRef(); }
    Ai::Team& Home() { return *Game().GetTeam(0); }
    Ai::Team& Away() { return *Game().GetTeam(1); }

    MatchHarness m_match;
};

TEST_F(TeamTest, InitGivesElevenPlayersKeeperFirstAndTheStartingSideTheBall) {
    for (Ai::Team* team : {&Home(), &Away()}) {
        // Stops here on a wrong count, because the lines below index players up to 7.
        ASSERT_EQ(team->GetPlayerCount(), 11);
        EXPECT_EQ(team->GetKeeper(), team->GetPlayer(0));
        EXPECT_EQ(team->GetPlayer(1)->GetDefaultRoleId(), Ai::CLASS_PRDEFAULT);
        EXPECT_EQ(team->GetRoleCount(), 1);
        EXPECT_EQ(team->GetPlayer(4)->GetTeamRole(), team->GetFrontRole());
        EXPECT_EQ(team->GetPlayer(4)->GetCurrentRoleId(), Ai::CLASS_PRDEFAULT);
        EXPECT_EQ(team->GetFrontRole()->GetPlayerCount(), 11);
        EXPECT_EQ(team->FindPlayerById(team->GetPlayer(7)->GetPlayerId(), 0), team->GetPlayer(7));
        // Every outfield player has his place in his own half.
        const Ai::FormationPosition* place = team->GetPlayer(6)->GetFormationPos();
        ASSERT_NE(place, nullptr);
        // Multiplying by the defending sign lets one check serve both teams: the product is
        // negative in a team's own half, whichever end it defends.
        EXPECT_LT(place->GetTarget().x * team->GetDefendingSign(), 0.0f);
    }
    EXPECT_EQ(Home().GetPossessionState(), Ai::Team::kInPossession);
    EXPECT_EQ(Away().GetPossessionState(), Ai::Team::kDefending);
    EXPECT_NE(Home().GetPitchEnd(), Away().GetPitchEnd());
}

// The away side starts out defending, so the first call is a real change. The second repeats the
// same state and must not build another role, which is why the count rises by one and not two.
TEST_F(TeamTest, OneReroleForEachPossessionChange) {
    const int32_t before = Away().GetReroleCount();
    Away().SetPossessionState(Ai::Team::kInPossession);
    Away().SetPossessionState(Ai::Team::kInPossession);
    EXPECT_EQ(Away().GetReroleCount(), before + 1);
    // The new role joins the queue; the players move over at the next update.
    EXPECT_EQ(Away().GetRoleCount(), 1);  // same class: the new role took the old one's players
    EXPECT_EQ(Away().GetFrontRole()->GetPlayerCount(), 11);
}

// The first two calls come at the same AI time and count as one touch. Running a frame moves the
// time on, so the third call is counted and the total becomes 2.
TEST_F(TeamTest, TwoTouchesInOneAiTimeReachThePlayersOnce) {
    Home().OnBallTouched(nullptr);
    Home().OnBallTouched(nullptr);
    EXPECT_EQ(Home().GetOneTwoTracker().GetTouchCount(), 1);
    m_match.Run(1);
    Home().OnBallTouched(nullptr);
    EXPECT_EQ(Home().GetOneTwoTracker().GetTouchCount(), 2);
}

TEST_F(TeamTest, OffFramesHomeOddAwayEvenTheTakerNeverSkipped) {
    (new RoleState(&Game(), Ai::CLASS_GSFREEKICK))->Activate();
    // Four frames cover both odd and even frame counts twice.
    for (int frame = 0; frame < 4; ++frame) {
        // The frame about to run.
        const bool odd = (Ai::Clock::m_pInstance->GetFrameCount() & 1) != 0;
        // With an even count, say 6, the home side updates and the away side is off; with 7 it is
        // the other way round. This must be read before the frame runs, because running it moves
        // the count on.
        EXPECT_EQ(Home().IsOffFrame(), odd);
        EXPECT_EQ(Away().IsOffFrame(), !odd);
        // Roles may be skipped, so the frame's update shows who ran.
        m_match.Run(1);
        EXPECT_EQ(Home().GetPlayer(3)->WasUpdatedThisFrame(), !odd) << frame;
        EXPECT_EQ(Away().GetPlayer(3)->WasUpdatedThisFrame(), odd) << frame;
        // Player 5 is the key player named by RoleState, so he is updated even on frames where the
        // rest of the home side may be skipped.
        EXPECT_TRUE(Home().GetPlayer(5)->WasUpdatedThisFrame()) << frame;
    }
}

// A team role of another class than the test states' own.
class AttackRole : public TestTeamRole {
public:
    // Hands out the same player role as the usual test role and differs only in its class record.
    // That is enough for the team to queue it behind the old role instead of letting it take over
    // the players at once.
    explicit AttackRole(Ai::Team* team) : TestTeamRole(team, Ai::CLASS_PRDEFAULT) {
        SetClassRecord(*Ai::GetClassRecord(Ai::CLASS_TRNORMALPLAYATT));
    }
};

TEST_F(TeamTest, ARefusingPlayerStaysWhileTheHandOverTimeGrows) {
    // The loose ball in normal play would start a reception, whose receiver
    // leaves his team role for the reception's; only the hand-over is
    // followed here.
    Ai::GameServices::BallPlay().SetReceptionSuspension(Ai::GetAiTime() + 1000.0f);
    Ai::TeamRole* old = Home().GetFrontRole();
    // Makes player 2 refuse to leave. The cast holds because the state's team roles give the
    // players a TestRole.
    static_cast<TestRole*>(Home().GetPlayer(2)->GetCurrentRole())->m_mayLeave = 0;
    Home().SetTeamRole(new AttackRole(&Home()));
    EXPECT_EQ(Home().GetRoleCount(), 2);
    EXPECT_EQ(old->GetPlayerCount(), 11);  // the players move over in the update
    m_match.Run(1);
    // The other ten have moved over in a single frame, and only the refusing player keeps the old
    // role alive.
    ASSERT_EQ(old->GetPlayerCount(), 1);
    EXPECT_EQ(old->GetPlayer(0), Home().GetPlayer(2));
    const float early = old->GetHandOverTime();
    m_match.Run(5);
    // The time keeps growing for as long as the old role still has a player.
    EXPECT_GT(old->GetHandOverTime(), early);
    EXPECT_EQ(Home().GetRoleCount(), 2);
    // Once he may leave, the old role empties and goes.
    static_cast<TestRole*>(Home().GetPlayer(2)->GetCurrentRole())->m_mayLeave = 1;
    // The old role is removed during this frame, so the pointer to it must not be used from here
    // on.
    m_match.Run(1);
    EXPECT_EQ(Home().GetRoleCount(), 1);
    // Tells which of the two roles went: the old one carries this id, while AttackRole carries
    // CLASS_TRNORMALPLAYATT.
    EXPECT_EQ(Home().GetLastRemovedRoleId(), Ai::CLASS_TEAMROLE);
    EXPECT_EQ(Home().GetFrontRole()->GetPlayerCount(), 11);
    EXPECT_EQ(Home().GetPlayer(2)->GetTeamRole(), Home().GetFrontRole());
}

// The six strategies form a ring from 0 to 5, so a step up from 5 gives 0 and a step down from 0
// gives 5.
TEST(TeamRoleStrategy, StepsWrapWithinSix) {
    EXPECT_EQ(Ai::TeamRole::StepStrategy(5, true), 0);
    EXPECT_EQ(Ai::TeamRole::StepStrategy(0, false), 5);
    EXPECT_EQ(Ai::TeamRole::StepStrategy(2, true), 3);
}

TEST_F(TeamTest, ChangeStrategyInputSidewaysStrategyOtherwiseFormation) {
    // The option is global and is restored at the end. The checks in between are all of the kind
    // that carries on after a failure; one that returned early would skip the restore.
    const int32_t savedOption = gMatchData.matchOption;
    gMatchData.matchOption = 5;
    Ai::TeamRole* role = Home().GetFrontRole();
    Ai::ManagementServices& admin = Ai::GameServices::Management();
    admin.SetStrategy(0, 5);
    // The notice counters keep running, so the checks compare with the values read here.
    const int32_t strategyNotices = GetStrategyNoticeCount();
    const int32_t formationNotices = GetFormationNoticeCount();
    // An input of 1.0 across and 0.5 along still counts as sideways. It steps the strategy up from
    // 5, which wraps to 0, and the opposite input below brings it back to 5.
    EXPECT_EQ(role->OnChangeStrategy(1.0f, 0.5f), 0);
    EXPECT_EQ(admin.GetStrategy(0), 0);
    role->OnChangeStrategy(-1.0f, 0.0f);
    EXPECT_EQ(admin.GetStrategy(0), 5);
    EXPECT_EQ(GetStrategyNoticeCount(), strategyNotices + 2);
    // A diagonal steps the formation, here from 4-4-2 to 4-3-3.
    int32_t lines[3];
    StaticTeamData& team = gMatchData.Team(0);
    team.numDefenders = 4, team.numMidfielders = 4, team.numForwards = 2;
    role->OnChangeStrategy(0.7f, 0.7f);
    admin.GetFormation(0, lines);
    // The lines run from defence to attack, so index 1 is the midfield, down from 4 to 3.
    EXPECT_EQ(lines[1], 3);
    EXPECT_EQ(GetFormationNoticeCount(), formationNotices + 1);
    EXPECT_EQ(admin.GetStrategy(0), 5);
    // The change must also reach the team's own formation, whose last line now has three forwards.
    EXPECT_EQ(Home().GetFormation()->GetLine(2).GetManagementCount(), 3);
    // In the fixed-tactics match mode nothing changes.
    gMatchData.matchOption = 4;
    role->OnChangeStrategy(1.0f, 0.0f);
    EXPECT_EQ(admin.GetStrategy(0), 5);
    gMatchData.matchOption = savedOption;
}

TEST_F(TeamTest, HurtPlayersAreMarkedWithASquadChange) {
    // The listener is a local object connected by address, so it has to be disconnected before the
    // test returns.
    struct Listener {
        void On(const SquadChangeEvent& e) { events.push_back(e); }
        std::vector<SquadChangeEvent> events;
    } listener;
    EventManager::ms_instance.Connect(&listener, &Listener::On);
    const int32_t savedBookings = gMatchData.settings.bookings;
    // With bookings switched off the call must leave the player unmarked; the same call with the
    // setting on marks him.
    gMatchData.settings.bookings = 0;
    Away().MarkPlayerHurt(Away().GetPlayer(6));
    EXPECT_FALSE(Away().GetPlayer(6)->IsHurt());
    gMatchData.settings.bookings = 1;
    Away().MarkPlayerHurt(Away().GetPlayer(6));
    gMatchData.settings.bookings = savedBookings;
    EventManager::ms_instance.Disconnect(&listener, &Listener::On);
    EXPECT_TRUE(Away().GetPlayer(6)->IsHurt());
    EXPECT_EQ(Away().GetHurtCount(), 1);
    EXPECT_FLOAT_EQ(Away().GetPlayer(6)->GetHurtTackleFactor(), 0.15f);
    // Both calls were made while the listener was connected, so a single event shows that the
    // ignored one sent nothing. Stopping here also protects the index below, and the setting has
    // already been restored.
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].playerId, Away().GetPlayer(6)->GetPlayerId());
    EXPECT_EQ(listener.events[0].side, 1);
    EXPECT_EQ(listener.events[0].flag, 1);
}

// Adding a controller gives it an outfield player at once, without a frame being run. The test
// creates the controllers and deletes them itself, after the team has let go of them.
TEST_F(TeamTest, ControllersAttachAndSetPieceTurnsRotate) {
    Ai::Controller* pads[3] = {new Ai::Controller(0), new Ai::Controller(1), new Ai::Controller(2)};
    for (Ai::Controller* pad : pads) Home().AddController(pad);
    ASSERT_EQ(Home().GetControllerCount(), 3);
    for (Ai::Controller* pad : pads) {
        ASSERT_NE(pad->GetPlayer(), nullptr);
        EXPECT_FALSE(pad->GetPlayer()->IsKeeper());
        EXPECT_EQ(pad->GetPlayer()->GetController(), pad);
    }
    EXPECT_NE(pads[0]->GetPlayer(), pads[1]->GetPlayer());
    // Each argument value has its own turn that moves on with every pick. With three controllers,
    // 0 starts at the first, while 1 starts at 3 / 2 = 1, goes on to 2 and wraps to 0.
    EXPECT_EQ(Home().PickSetPieceController(0), pads[0]);
    EXPECT_EQ(Home().PickSetPieceController(0), pads[1]);
    EXPECT_EQ(Home().PickSetPieceController(1), pads[1]);  // count / 2
    EXPECT_EQ(Home().PickSetPieceController(1), pads[2]);
    EXPECT_EQ(Home().PickSetPieceController(1), pads[0]);
    // A controller without a player is picked at once.
    Ai::Player* driven = pads[2]->GetPlayer();
    driven->DetachController();
    EXPECT_EQ(Home().PickControllerFor(Home().GetPlayer(9), 0, nullptr, 0), pads[2]);
    m_match.Run(2);  // the team gives it a player again
    EXPECT_NE(pads[2]->GetPlayer(), nullptr);
    for (Ai::Controller* pad : pads) {
        // Removal must clear the link to the player before the controller is deleted.
        Home().RemoveController(pad);
        EXPECT_EQ(pad->GetPlayer(), nullptr);
        delete pad;
    }
    EXPECT_FALSE(Home().HasHumanControllers());
}

TEST_F(TeamTest, PlayersSentOffLeaveAndTheRestAreRenumbered) {
    Ai::Player* third = Away().GetPlayer(3);
    // Read before the removal, because the players behind the dismissed one move up a place and
    // index 4 then means someone else.
    const int16_t nextId = Away().GetPlayer(4)->GetPlayerId();
    third->SetDisciplineStatus(Ai::Player::kSentOffSecondBooking);
    Away().RemoveDismissedPlayers();
    EXPECT_EQ(Away().GetPlayerCount(), 10);
    // The former player 4 now stands at index 3 with his id unchanged, so an index kept across a
    // removal can point to another player, while an id cannot.
    EXPECT_EQ(Away().GetPlayer(3)->GetPlayerId(), nextId);
    EXPECT_EQ(Away().GetPlayer(3)->GetIndex(), 3);
    EXPECT_EQ(Away().GetFrontRole()->GetPlayerCount(), 10);
    Ai::Player* taken = Away().GetPlayer(8);
    Away().TakeOffPlayer(taken);
    EXPECT_EQ(Away().GetPlayerCount(), 9);
    EXPECT_EQ(Away().GetTakenOffPlayer(), taken);
    // A player taken off is left out of the count but stays reachable: the search finds him when
    // its second argument is 1 and not when it is 0.
    EXPECT_EQ(Away().FindPlayerById(taken->GetPlayerId(), 1), taken);
    EXPECT_EQ(Away().FindPlayerById(taken->GetPlayerId(), 0), nullptr);
    // No check follows; the frames only have to run through with nine players left.
    m_match.Run(3);
}

TEST_F(TeamTest, PitchEndTogglesAndRolesGoAtRelease) {
    const int32_t end = Home().GetPitchEnd();
    Home().TogglePitchEnd();
    // The end is 0 or 1, so 1 minus the old value is the other end.
    EXPECT_EQ(Home().GetPitchEnd(), 1 - end);
    // Release drops the team roles and the players' current roles, but the players themselves can
    // still be asked for afterwards.
    Home().Release();
    EXPECT_EQ(Home().GetRoleCount(), 0);
    EXPECT_EQ(Home().GetPlayer(3)->GetCurrentRole(), nullptr);
}

}  // namespace
