/*
 * Drives the cut-scene state and the dead-ball state through a running match and checks what they
 * do frame by frame. The usual path is to start the match without a state, activate a plain one
 * for a frame, then activate the state under test with its successor attached and run until the
 * game's state id changes. Casting, the key player and the replay decision are instead asked of
 * states on the stack that are never activated. Many checks read shared managers and globals, so
 * several tests set these before the match starts or compare against a count taken earlier.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/teamplay/TeamFormation.h"
#include "anim/motion/PlanManager.h"
#include "tests/common/RunningPlan.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "tests/ai/framework/TestStates.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;
using test::TestState;

// The presentation roles come with the match-flow states: the test's
// presentation holds its players in dead-ball roles, which every player
// takes.
class TestCutsceneRole : public Ai::TrCutscene {
public:
    using TrCutscene::TrCutscene;
    int32_t GetDefaultPlayerRoleId() override { return Ai::CLASS_PRDEADBALL; }
};

class TestCutscene : public Ai::GsCutscene {
public:
    // The type is fixed per object. The casting test passes -1, since it only picks actors and
    // never activates the state.
    TestCutscene(Ai::Game* owner, int32_t type) : GsCutscene(owner), m_type(type) {
        SetStateClass(*Ai::GetClassRecord(Ai::CLASS_GSCUTSCENE));
    }
    int32_t GetCutsceneType() override { return m_type; }
    void OnFinished() override { ++m_finished; }
    // The skip test casts the team's front role to TrCutscene, which works because this role
    // derives from it.
    Ai::TeamRole* CreateTeamRole(Ai::Team* team) override { return new TestCutsceneRole(team); }
    int32_t GetFeaturedTeamIndex() override { return m_featured; }

    int32_t m_type;
    // Side 0, the home team, is featured unless a test changes it; the casting test relies on this
    // when it expects the home captain first.
    int32_t m_featured = 0;
    int m_finished = 0;
};

// Collects the kinds of cut-scene events in order of arrival. The connection holds a pointer to
// this object, so the destructor has to remove it before the log goes out of scope.
struct CutsceneEventLog {
    CutsceneEventLog() { EventManager::ms_instance.Connect(this, &CutsceneEventLog::On); }
    ~CutsceneEventLog() { EventManager::ms_instance.Disconnect(this, &CutsceneEventLog::On); }
    void On(const CutsceneEvent& e) { kinds.push_back(e.kind); }
    std::vector<int32_t> kinds;
};

// The match under open play, then the presentation with normal play behind it.
TestCutscene* EnterCutscene(MatchHarness& match, int32_t type) {
    // The successor is attached before activation, so the cut-scene has somewhere to go when it
    // ends. The returned pointer belongs to the game and must not be used once the state has
    // changed, because a replaced state is destroyed at the end of the AI update.
    Ai::Game& game = match.GameRef();
    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    match.Run(1);
    TestCutscene* cutscene = new TestCutscene(&game, type);
    cutscene->AttachNextState(new TestState(&game, Ai::CLASS_GSNORMALPLAY));
    cutscene->Activate();
    return cutscene;
}

// Counts from 1, so a change during the first frame run gives 1. Running out of frames gives -1,
// which is why callers also check a lower bound: an upper bound alone would accept a state that
// never moved on.
int FramesUntilStateChange(MatchHarness& match, int32_t from, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
        match.Run(1);
        if (match.GameRef().GetStateId() != from) return frame;
    }
    return -1;
}

TEST(CutsceneState, FewerThanElevenRequestsNoCutsceneAndFinishesAfterOneAndAHalfSeconds) {
    MatchHarness match;
    // The player count has to be set before the match starts, as the teams are made from it.
    Ai::MatchStartOptions::m_pInstance->SetPlayerCount(1, 10);
    match.StartMatchWithoutState();
    CutsceneEventLog events;
    EnterCutscene(match, 9);
    EXPECT_EQ(CutsceneManager::Instance().GetRequestCount(), 0);
    const int frames = FramesUntilStateChange(match, Ai::CLASS_GSCUTSCENE, 200);
    // More than 1.5 s at 60 frames a second: the 91st frame moves on.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 93);
    EXPECT_EQ(match.GameRef().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    // The end is announced exactly once even though no cut-scene was requested, so listeners need
    // not tell the two cases apart.
    EXPECT_EQ(events.kinds, std::vector<int32_t>{CutsceneEvent::kOver});
}

TEST(CutsceneState, PlaysAfterTheLeadInAndSkipWhilePlayingStopsIt) {
    MatchHarness match;
    match.StartMatchWithoutState();
    CutsceneEventLog events;
    TestCutscene* cutscene = EnterCutscene(match, 9);
    CutsceneManager& manager = CutsceneManager::Instance();
    EXPECT_EQ(manager.GetRequestCount(), 1);
    EXPECT_TRUE(Ai::GsCutscene::IsCutsceneRequested());
    EXPECT_TRUE(cutscene->IsHeld());
    // Frame 170 must still be waiting and frame 185 must be playing, so the lead-in has to end
    // between about 2.8 and 3.1 seconds at 60 frames a second.
    match.Run(170);
    EXPECT_EQ(manager.GetState(), CutsceneManager::kLoaded);
    match.Run(15);
    ASSERT_EQ(manager.GetState(), CutsceneManager::kPlaying);
    // Ten more frames in the same state show that the change seen later comes from the skip and
    // not from the cut-scene running out.
    match.Run(10);
    EXPECT_EQ(match.GameRef().GetStateId(), Ai::CLASS_GSCUTSCENE);
    // The pad's "SKIP" reaches the state through the team's role.
    auto* role = static_cast<Ai::TrCutscene*>(match.GameRef().GetTeam(1)->GetFrontRole());
    ASSERT_TRUE(role && role->IsA(Ai::CLASS_TRCUTSCENE));
    role->OnSkipInput(nullptr);
    // The input only records the request. The state acts on it in its own update, so the change is
    // looked for in the frames that follow.
    EXPECT_TRUE(cutscene->IsSkipRequested());
    const int frames = FramesUntilStateChange(match, Ai::CLASS_GSCUTSCENE, 30);
    EXPECT_EQ(manager.GetStopCount(), 1);
    // Rules out the -1 of a state that never changed, which the upper bound below would let
    // through.
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 2);
    EXPECT_FALSE(Ai::GsCutscene::IsCutsceneRequested());
    EXPECT_EQ(events.kinds, std::vector<int32_t>{CutsceneEvent::kOver});
}

TEST(CutsceneState, UnskippedCutsceneMovesOnWhenItIsOver) {
    MatchHarness match;
    match.StartMatchWithoutState();
    EnterCutscene(match, 9);
    const int frames = FramesUntilStateChange(match, Ai::CLASS_GSCUTSCENE, 600);
    // The lead-in, then the cut-scene's own few seconds.
    EXPECT_NEAR(frames, 60.0f * (Ai::GsCutscene::kLeadIn + CutsceneManager::kPlaySeconds), 4.0f);
    // No stop was asked for, which separates a natural end from a skipped one.
    EXPECT_EQ(CutsceneManager::Instance().GetStopCount(), 0);
}

// Casting: the same seeds give the same cast; captains, keepers and the
// used-actor table as the actor types ask.
TEST(CutsceneState, CastingByActorType) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    Ai::Team& home = *game.GetTeam(0);
    Ai::Team& away = *game.GetTeam(1);
    // Captains are set by player id, at index 4 for home and 7 for away, before any casting,
    // because the expectations below name those two players.
    home.SetCaptainId(home.GetPlayer(4)->GetPlayerId());
    away.SetCaptainId(away.GetPlayer(7)->GetPlayerId());
    // The order matters, because each pick marks its actor as used and so changes what later picks
    // can return. That is why types 0 and 2 appear twice: the second request finds its first
    // choice taken. Entry i of the cast answers entry i here.
    const int32_t types[] = {91, 92, 0, 0, 7, 2, 2, 9, 1, 8, 15, 23, 80, 81, 99};
    auto cast = [&](uint32_t seed) {
        // Both generators are shared by the whole program, so both are reseeded; otherwise earlier
        // draws would change the cast. The state is new on each call, so its table of used actors
        // starts empty.
        Ai::Random::IntGenerator().Seed(seed);
        Ai::Random::FloatGenerator().Seed(seed);
        TestCutscene state(&game, -1);
        std::vector<const Ai::Player*> actors;
        for (int32_t type : types) actors.push_back(state.SelectActor(type));
        return actors;
    };
    const std::vector<const Ai::Player*> first = cast(5);
    EXPECT_EQ(cast(5), first);
    // Types 91 and 92 give the last player in the home and the away list.
    EXPECT_EQ(first[0], home.GetPlayer(home.GetPlayerCount() - 1));
    EXPECT_EQ(first[1], away.GetPlayer(away.GetPlayerCount() - 1));
    EXPECT_EQ(first[2], home.GetPlayer(4));  // the featured captain
    EXPECT_NE(first[3], home.GetPlayer(4));  // used: a random team-mate
    ASSERT_NE(first[3], nullptr);
    EXPECT_EQ(first[3]->GetTeam(), &home);
    EXPECT_GT(first[3]->GetIndex(), 0);
    EXPECT_EQ(first[4], away.GetPlayer(7));
    EXPECT_EQ(first[5], home.GetKeeper());
    ASSERT_NE(first[6], nullptr);  // the keeper is used: a random outfielder
    EXPECT_NE(first[6], home.GetKeeper());
    EXPECT_EQ(first[7], away.GetKeeper());
    // Entries 8 to 13 hold types 1, 8, 15, 23, 80 and 81, arranged so that even positions expect a
    // home player and odd ones an away player.
    for (size_t i = 8; i < 14; ++i) {
        ASSERT_NE(first[i], nullptr) << i;
        EXPECT_EQ(first[i]->GetTeam(), i % 2 == 0 ? &home : &away) << i;
    }
    // Type 99 has no actor, and the answer is null rather than some substitute.
    EXPECT_EQ(first.back(), nullptr);
    // Nobody is cast twice.
    for (size_t i = 0; i < first.size(); ++i)
        for (size_t j = i + 1; j < first.size(); ++j) EXPECT_TRUE(!first[i] || first[i] != first[j]) << i << " " << j;
    // Random casting never takes the captain, and runs dry.
    TestCutscene state(&game, -1);
    int castCount = 0;
    // Each call uses up one more player until null ends the loop. The assertion inside stops the
    // test if the supply never runs dry.
    while (const Ai::Player* actor = state.SelectActor(1)) {
        EXPECT_NE(actor, home.GetPlayer(4));
        EXPECT_NE(actor, home.GetKeeper());
        ASSERT_LT(++castCount, 11);
    }
    // The captain and the keeper are left out, so a side of eleven gives nine actors.
    EXPECT_EQ(castCount, home.GetPlayerCount() - 2);
}

// ---- Dead ball ------------------------------------------------------------------

Ai::GsDeadBall* EnterDeadBall(MatchHarness& match, int32_t restartId, int32_t awardedSide,
                              int32_t beforeId = Ai::CLASS_GSNORMALPLAY) {
    // Puts the match into a dead ball that leads to the given restart, awarded to the given side.
    // The restart's id must belong to a set-piece class with a factory, since the result is cast
    // and used unchecked. beforeId is the state the dead ball follows, which matters between
    // shootout kicks.
    Ai::Game& game = match.GameRef();
    (new TestState(&game, beforeId))->Activate();
    match.Run(1);
    // The ball going out of play ends any reception in flight; entering the
    // dead ball by hand must end it too, or the receiver still holds his role.
    Ai::GameServices::BallPlay().ResetReceiverCore();
    auto* restart = static_cast<Ai::GsSetPiece*>(Ai::CreateById(restartId, &game));
    // The awarded side is set before activation, because the dead ball looks ahead to its restart
    // when it places the players.
    restart->SetIncident(game.GetTeam(awardedSide));
    auto* deadBall = static_cast<Ai::GsDeadBall*>(Ai::CreateById(Ai::CLASS_GSDEADBALL, &game));
    deadBall->AttachNextState(restart);
    deadBall->Activate();
    return deadBall;
}

// Gives null both for a player without a role and for one in another kind of role, so callers
// assert on the result before reading it. The kind is tested before the cast because the cast
// itself checks nothing.
const Ai::PrDeadBall* RoleOf(const Ai::Player* player) {
    const Ai::PlayerRole* role = player->GetCurrentRole();
    return role && role->IsA(Ai::CLASS_PRDEADBALL) ? static_cast<const Ai::PrDeadBall*>(role) : nullptr;
}

// The formation position is dereferenced unchecked, so the player must have one.
int32_t Third(const Ai::Player* player) { return Ai::FormationPosition::GetDefaultThird(*player->GetFormationPos()); }

// Compares x and z to within a millimetre and ignores height, as targets are places on the ground.
bool SameGround(const Vector3& a, const Vector3& b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.z - b.z) < 1e-3f; }

// The home side's corner taker for the spot (role 2 on one side of the
// pitch, 3 on the other).
int16_t CornerTaker(MatchHarness& match, const Vector3& spot) {
    // The sides swap with the end the team defends. At end 0 a spot with negative z gives role 2
    // and one with positive z role 3; at the other end it is the reverse. Team 0 is fixed, so this
    // holds only for corners awarded to home.
    const bool endZero = match.GameRef().GetTeam(0)->GetPitchEnd() == 0;
    const int32_t role = (spot.z < 0.0f) == endZero ? 2 : 3;
    return Ai::GameServices::Management().GetSetPieceTaker(0, role);
}

TEST(DeadBallState, CornerKeepersFaceTheSpotAndTheThirdsKeepTheirTargets) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::GsDeadBall* deadBall = EnterDeadBall(match, Ai::CLASS_GSCORNER, 0);
    // Players may skip every other frame.
    match.Run(2);
    const Vector3 spot = static_cast<Ai::GsSetPiece*>(deadBall->GetNextState())->GetRestartPoint();
    // The bounds on x further down assume this end, so the test stops here if the corner lies at
    // the other one.
    ASSERT_GT(spot.x, 0.0f);  // home defends the negative-x end
    for (int32_t side = 0; side < 2; ++side) {
        const Ai::Team& team = *match.GameRef().GetTeam(side);
        for (int32_t i = 0; i < team.GetPlayerCount(); ++i) {
            const Ai::Player* player = team.GetPlayer(i);
            const Ai::PrDeadBall* role = RoleOf(player);
            ASSERT_NE(role, nullptr) << side << " " << i;
            EXPECT_TRUE(SameGround(role->GetFocusPoint(), spot));
            // The order of the branches matters: keepers come first, and the corner taker is
            // picked out before the thirds are looked at, since his own third would otherwise
            // decide his target.
            if (player->IsKeeper()) {
                ASSERT_TRUE(role->HasLookAt());
                EXPECT_TRUE(SameGround(role->GetLookAt(), spot));
                EXPECT_EQ(role->GetStartDelay(), 0.0f);
                // His first facing request turns him towards the spot.
                const MotionUnit::CServerSidePlan* plan = player->GetMotionHandle();
                ASSERT_TRUE(plan && plan->IsParamPresent(MotionUnit::kParamFacingMode)) << side;
                Vector3 toSpot = spot - player->GetPosition();
                // Height is dropped so that only the direction along the ground counts.
                toSpot.y = 0.0f;
                // For unit vectors a dot product of 0.99 is an angle of about 8 degrees, so he
                // must face the spot closely but not exactly.
                EXPECT_GT(player->GetPlannedOrientation().Dot(toSpot.Normalised()), 0.99f) << side;
            } else if (side == 0 && player->GetPlayerId() == CornerTaker(match, spot)) {
                // The team manager's corner taker goes to the spot.
                EXPECT_TRUE(SameGround(role->GetWalkTarget(), spot)) << i;
            } else if ((side == 0 && Third(player) == 0) || (side == 1 && Third(player) == 2)) {
                EXPECT_TRUE(SameGround(role->GetWalkTarget(), player->GetFormationPos()->GetTarget())) << side << i;
            } else {
                // Into the defending team's penalty area at the corner's end.
                EXPECT_GT(role->GetWalkTarget().x, 30.0f) << side << " " << i;
                // A penalty area is about 40.3 m wide, or some 20.2 m to each side of the middle,
                // which fits just under this bound.
                EXPECT_LT(std::fabs(role->GetWalkTarget().z), 21.0f) << side << " " << i;
            }
        }
    }
}

TEST(DeadBallState, BetweenShootoutKicksNobodyMoves) {
    MatchHarness match;
    match.StartMatchWithoutState();
    std::vector<Vector3> targets;
    Ai::Game& game = match.GameRef();
    // The shootout is both the state before and the restart to come, and this pairing is what
    // marks a pause between two kicks.
    EnterDeadBall(match, Ai::CLASS_GSPENALTYSHOOTOUT, 0, Ai::CLASS_GSPENALTYSHOOTOUT);
    // Targets are stored side by side and player by player; the check below walks the teams in the
    // same order, so one running index matches them up.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < game.GetTeam(side)->GetPlayerCount(); ++i)
            targets.push_back(game.GetTeam(side)->GetPlayer(i)->GetTargetPosition());
    for (int frame = 0; frame < 110; ++frame) {
        match.Run(1);
        size_t k = 0;
        for (int32_t side = 0; side < 2; ++side)
            for (int32_t i = 0; i < game.GetTeam(side)->GetPlayerCount(); ++i) {
                const Ai::Player* player = game.GetTeam(side)->GetPlayer(i);
                const Ai::PrDeadBall* role = RoleOf(player);
                ASSERT_NE(role, nullptr);
                EXPECT_FALSE(role->IsArmed());
                // A role left unarmed must also start no walk, so the plan type is checked on
                // every frame as well as the target.
                EXPECT_NE(player->GetPlanType(), MotionUnit::kPlanMovement);
                EXPECT_TRUE(SameGround(player->GetTargetPosition(), targets[k++]));
            }
    }
}

// A player who keeps moving at another speed than his pace, near the focus
// point, is never armed: he turns once and no more.
TEST(DeadBallState, OffThePaceNearTheFocusNeverArmsAndTurnsOnce) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    Ai::GsDeadBall* deadBall = EnterDeadBall(match, Ai::CLASS_GSCORNER, 1);
    auto* setPiece = static_cast<Ai::GsSetPiece*>(deadBall->GetNextState());
    // The ball goes to the corner spot first, and the player is then placed relative to that same
    // point.
    setPiece->PlaceBallAtSpot();
    Ai::Player* player = game.GetTeam(0)->GetPlayer(5);
    // Eight metres off along both axes puts him about 11.3 m from the spot.
    player->SetPosition(setPiece->GetRestartPoint() + Vector3(-8.0f, 0.0f, -8.0f, 0.0f));
    int turns = 0;
    for (int frame = 0; frame < 110; ++frame) {
        // A new movement every frame takes over from whatever ran before.
        MotionUnit::CPlanManager::m_pInstance->CancelPlansOf(player);
        // Three is the speed he is held at, and the plan is started before the frame runs so that
        // the role sees him already moving.
        test::RunningPlan run(player, 3.0f);
        run.Run();
        match.Run(1);
        // Plans are cancelled at the start of each pass, so a turn is seen on one frame only and
        // the count is of turns, not of frames spent turning.
        if (player->GetPlanType() == MotionUnit::kPlanOneOffMotion) ++turns;
        const Ai::PrDeadBall* role = RoleOf(player);
        ASSERT_NE(role, nullptr);
        EXPECT_FALSE(role->IsArmed()) << frame;
    }
    EXPECT_EQ(turns, 1);
    EXPECT_TRUE(RoleOf(player)->HasTurned());
}

TEST(DeadBallState, WipesThenActivatesTheRestart) {
    MatchHarness match;
    match.StartMatchWithoutState();
    // The wipe counter carries on from earlier tests, so only the difference is checked.
    const int32_t wipes = ScreenWipe::Instance().GetStartCount();
    EnterDeadBall(match, Ai::CLASS_GSTHROWIN, 1);
    const int frames = FramesUntilStateChange(match, Ai::CLASS_GSDEADBALL, 400);
    // At 60 frames a second this is at least two seconds of dead ball, and it also fails on the -1
    // of a state that never moved on.
    EXPECT_GE(frames, 120);
    EXPECT_EQ(match.GameRef().GetStateId(), Ai::CLASS_GSTHROWIN);
    EXPECT_EQ(ScreenWipe::Instance().GetStartCount(), wipes + 1);
    EXPECT_EQ(ScreenWipe::Instance().GetCurrentWipe(), 1);
}

}  // namespace

namespace {

// The dead ball's key player without officials, by the restart it leads to.
TEST(DeadBallState, KeyPlayerByRestart) {
    MatchHarness match;
    gMatchData.lastSwitch = 0;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    Ai::Team& home = *game.GetTeam(0);
    Ai::Team& away = *game.GetTeam(1);
    Ai::Player* holder = away.GetPlayer(6);
    // Taking the ball and losing it again leaves nobody in possession but the player remembered as
    // last holder, which the throw-in and penalty cases expect as their answer.
    game.GetBall().SetHolder(holder);
    game.GetBall().SetHolder(nullptr);
    ASSERT_EQ(game.GetBall().GetLastHolder(), holder);
    struct Case {
        int32_t restart;
        int32_t awarded;
        const Ai::Player* expected;
    };
    const Case cases[] = {
        {Ai::CLASS_GSCORNER, 0, away.GetKeeper()},   // the defending keeper
        {Ai::CLASS_GSGOALKICK, 1, away.GetKeeper()},  // no shot: the awarded keeper
        {Ai::CLASS_GSTHROWIN, 0, holder},
        {Ai::CLASS_GSPENALTY, 0, holder},
        {Ai::CLASS_GSKICKOFF, 0, nullptr},
    };
    for (const Case& c : cases) {
        auto* restart = static_cast<Ai::GsSetPiece*>(Ai::CreateById(c.restart, &game));
        restart->SetIncident(game.GetTeam(c.awarded));
        // This state lives on the stack and is never activated. It owns the attached restart, so
        // both go at the end of each pass.
        Ai::GsDeadBall deadBall(&game);
        deadBall.AttachNextState(restart);
        EXPECT_EQ(deadBall.GetKeyPlayer(), c.expected) << c.restart;
        // The first-restart flag outweighs the kind of restart: even the kick-off, which had no
        // key player a moment ago, now gives the home side's first player.
        deadBall.SetFirstRestart(true);
        EXPECT_EQ(deadBall.GetKeyPlayer(), home.GetPlayer(0)) << c.restart;
    }
}

}  // namespace

namespace {

// A player standing still is armed, then walks to his target every tenth
// frame at his pace.
TEST(DeadBallState, StandingPlayerIsArmedAndWalksToHisTarget) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    EnterDeadBall(match, Ai::CLASS_GSGOALKICK, 0);
    Ai::Player* keeper = game.GetTeam(0)->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    // He is set down standing still, which is what lets the role arm him, and far enough from his
    // target that he has to walk.
    keeper->PlaceWithMotion(Vector3(-40.0f, 0.0f, 10.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
    int movements = 0;
    for (int frame = 0; frame < 100; ++frame) {
        match.Run(1);
        // Counts the frames spent in a movement plan; the test needs only one to show that the
        // walk really started.
        if (keeper->GetPlanType() == MotionUnit::kPlanMovement) ++movements;
    }
    const Ai::PrDeadBall* role = RoleOf(keeper);
    ASSERT_NE(role, nullptr);
    EXPECT_TRUE(role->IsArmed());
    EXPECT_TRUE(role->IsWalking());
    // The goal kick's keeper heads for his spot on the goal area's line.
    EXPECT_NEAR(std::fabs(role->GetWalkTarget().z), 5.4864f, 1e-3f);
    // He was placed at x = -40, so a target beyond -45 lies further back, towards the goal his
    // side defends.
    EXPECT_LT(role->GetWalkTarget().x, -45.0f);
    // The role's target must also have reached the player himself, not just be stored in the role.
    EXPECT_TRUE(SameGround(keeper->GetTargetPosition(), role->GetWalkTarget()));
    EXPECT_GT(movements, 0);
}

}  // namespace

namespace {

// A corner or goal kick after a save or a shot from within 40 m of the goal
// line is replayed, with replays on; the replay goes in front of the restart.
TEST(DeadBallState, ReplayAfterASaveOrANearShotAtACornerOrGoalKick) {
    MatchHarness match;
    match.StartMatchWithoutState();
    Ai::Game& game = match.GameRef();
    Ai::Ball& ball = game.GetBall();
    Ai::Player* shooter = game.GetTeam(0)->GetPlayer(9);  // attacks the positive-x goal
    Ai::Player* keeper = game.GetTeam(1)->GetKeeper();
    // The replay setting is a global in the user profile, so its value is kept here and put back
    // on the last line.
    const int32_t savedReplays = gUserProfile.autoReplays;
    struct Case {
        int32_t restart;
        int32_t touch;
        Ai::Player* toucher;
        float shooterX;
        int32_t replays;
        bool wanted;
    };
    // On a pitch of the usual 105 m the goal line is at x = 52.5, so a shot from x = 30 is 22.5 m
    // away and one from the centre 52.5 m. The saves leave the shooter at the centre to show that
    // distance does not count for them. The last two rows repeat the first with only the restart
    // or the replay setting changed.
    const Case cases[] = {
        {Ai::CLASS_GSCORNER, Ai::CLASS_PAKEEPERSAVE, keeper, 0.0f, 1, true},
        {Ai::CLASS_GSGOALKICK, Ai::CLASS_PASHOT, shooter, 30.0f, 1, true},
        {Ai::CLASS_GSCORNER, Ai::CLASS_PASHOT, shooter, 0.0f, 1, false},  // beyond 40 m
        {Ai::CLASS_GSCORNER, Ai::CLASS_PAPASS, shooter, 30.0f, 1, false},
        {Ai::CLASS_GSTHROWIN, Ai::CLASS_PAKEEPERSAVE, keeper, 0.0f, 1, false},
        {Ai::CLASS_GSCORNER, Ai::CLASS_PAKEEPERSAVE, keeper, 0.0f, 0, false},  // replays off
    };
    for (const Case& c : cases) {
        // Old touches are cleared so that each case is judged by its own touch alone.
        ball.ClearTouches();
        shooter->SetPosition(Vector3(c.shooterX, 0.0f, 0.0f, 1.0f));
        ball.AddTouch(Ai::GetClassRecord(c.touch), c.toucher);
        gUserProfile.autoReplays = c.replays;
        Ai::GsDeadBall deadBall(&game);
        deadBall.AttachNextState(static_cast<Ai::GameState*>(Ai::CreateById(c.restart, &game)));
        EXPECT_EQ(deadBall.WantsReplay(), c.wanted) << c.restart << " " << c.touch << " " << c.replays;
    }
    // From here the same decision is followed through a real state change, starting with a save
    // and replays switched on.
    ball.ClearTouches();
    ball.AddTouch(Ai::GetClassRecord(Ai::CLASS_PAKEEPERSAVE), keeper);
    gUserProfile.autoReplays = 1;
    (new TestState(&game, Ai::CLASS_GSNORMALPLAY))->Activate();
    match.Run(1);
    auto* corner = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSCORNER, &game));
    corner->SetIncident(game.GetTeam(0));
    auto* deadBall = static_cast<Ai::GsDeadBall*>(Ai::CreateById(Ai::CLASS_GSDEADBALL, &game));
    deadBall->AttachNextState(corner);
    deadBall->Activate();
    // The answer is read from the activated state here, whereas the cases above ask for it afresh.
    EXPECT_TRUE(deadBall->IsReplayWanted());
    const int frames = FramesUntilStateChange(match, Ai::CLASS_GSDEADBALL, 400);
    EXPECT_GT(frames, 0);
    EXPECT_EQ(game.GetStateId(), Ai::CLASS_GSAUTOREPLAY);
    ASSERT_NE(game.GetCurrentState(), nullptr);
    // The replay was put between the dead ball and the corner, so the corner is not lost but now
    // follows the replay.
    EXPECT_EQ(game.GetCurrentState()->GetNextStateId(), Ai::CLASS_GSCORNER);
    gUserProfile.autoReplays = savedReplays;
}

}  // namespace
