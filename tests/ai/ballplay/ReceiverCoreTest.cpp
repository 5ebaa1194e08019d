// The receiver core's arbitration in a harness match: the comparison of two
// entries, the reaction time of new entries, the choice between a team's two
// candidates, the end of a reception after a first-time strike, and releases
// that re-enter through the entry's own action.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ballplay/PaBallCollision.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ball/BallLaunch.h"
#include "platform/Trace.h"
#include "tests/ai/ballplay/ReceptionFixture.h"
#include "tests/common/MatchHarness.h"
#include "tests/common/RunningPlan.h"

namespace {

using Ai::Receiver;
using Ai::ReceiverCore;
using Ai::ReceiverPrivateCore;
using test::MatchHarness;

// A contact action that does nothing of its own; with `releaseOnExit` its
// end gives the entry back through the core, as a finishing action does.
class EntryAction : public Ai::PaOneTime {
public:
    EntryAction(Ai::Player* player, bool releaseOnExit, int32_t classId = Ai::CLASS_PACONTROL)
        : PaOneTime(player), m_releaseOnExit(releaseOnExit) {
        UseClass(classId);
    }
    void Exit() override {
        PaOneTime::Exit();
        if (m_releaseOnExit && ReceiverCore::m_pInstance) ReceiverCore::m_pInstance->ReleaseReceiver(GetPlayer(), true);
    }

private:
    bool m_releaseOnExit;
};

class CoreInMatch : public test::ReceptionFixture {
protected:
    CoreInMatch() : ReceptionFixture(5, 30, true) {}

    // A new reception with one entry, on side 1, that follows the player's
    // own action's motion (`first`, made current here).
    Receiver* EntryFollowingOwnAction(Ai::Player& player, test::RunningPlan& first) {
        Core().Stop();
        Core().Start();
        player.StartAction(new EntryAction(&player, false));
        first.Run();
        Receiver* entry = AddEntry(1, player, 1.0f);
        entry->TakeMotionPlan();
        entry->CheckMotionPlan();
        return entry;
    }
};

// Within one frame on the ground the primary entry wins, else the current
// winner keeps the ball; more than a frame apart the earlier one wins.
TEST_F(CoreInMatch, GroundComparisonByTimeThenPrimaryThenCurrentWinner) {
    const float frame = 1.0f / 60.0f;
    struct Case {
        float second;      // entry 1's time after entry 0's
        bool primary0, primary1;
        int32_t winner;    // the current winner
        int32_t expected;
    };
    const Case cases[] = {
        {0.5f * frame, false, true, 0, 1},   {0.5f * frame, true, false, 1, 0},
        {0.5f * frame, false, false, 1, 1},  {0.5f * frame, false, false, 0, 0},
        {2.0f * frame, false, true, 1, 0},   {-2.0f * frame, true, false, 0, 1},
    };
    Core().SetReception(ReceiverCore::kGroundReception, -1.0f, -1.0f, -1.0f);
    for (const Case& c : cases) {
        Receiver* a = AddEntry(0, P(0, 5), 1.0f);
        Receiver* b = AddEntry(1, P(1, 5), 1.0f + c.second);
        a->SetFlag(Receiver::kPrimary, c.primary0);
        b->SetFlag(Receiver::kPrimary, c.primary1);
        Core().SetWinner(c.winner);
        EXPECT_EQ(Core().CompareEntries(0, 1), c.expected) << c.second << " " << c.primary0 << c.primary1;
        EXPECT_EQ(Core().CompareEntries(1, 0), c.expected);
    }
}

// A goalkeeper entry without a contact action loses even when he is there
// first; a leaving entry loses; a claimed ball wins.
TEST_F(CoreInMatch, KeeperWithoutActionLeavingAndClaimedEntries) {
    Receiver* keeper = AddEntry(2, P(1, 0), 0.2f);
    keeper->SetFlag(Receiver::kKeeperEntry);
    AddEntry(0, P(0, 9), 2.0f);
    for (int32_t mode : {int32_t(ReceiverCore::kGroundReception), int32_t(ReceiverCore::kAirReception)}) {
        Core().SetReception(mode, -1.0f, -1.0f, -1.0f);
        EXPECT_EQ(Core().CompareEntries(0, 2), 0) << mode;
        EXPECT_EQ(Core().CompareEntries(2, 0), 0) << mode;
    }
    Receiver* late = AddEntry(1, P(1, 9), 3.0f);
    Core().GetEntry(0)->m_releaseTime = Now() + 0.1f;
    EXPECT_EQ(Core().CompareEntries(0, 1), 1);
    Core().GetEntry(0)->m_releaseTime = Receiver::kNever;
    late->SetFlag(Receiver::kClaimed);
    EXPECT_EQ(Core().CompareEntries(0, 1), 1);
    EXPECT_EQ(Core().CompareEntries(-1, -1), -1);
    EXPECT_EQ(Core().CompareEntries(0, -1), 0);
}

// New entries react after 0.5 s to an opponent's touch, 0.3 s to a
// team-mate's, 0.1 s after the goal frame, with the quick mark, or when
// nobody has touched the ball.
TEST_F(CoreInMatch, ReactionTimeOfNewEntries) {
    Ai::Ball& ball = Game().GetBall();
    Receiver entry;
    entry.SetPlayer(&P(0, 6));
    ball.SetLastPlayedBy(nullptr);
    EXPECT_FLOAT_EQ(Core().ComputeReactionTime(entry), 0.1f);
    ball.SetLastPlayedBy(&P(1, 6));
    EXPECT_FLOAT_EQ(Core().ComputeReactionTime(entry), 0.5f);
    ball.SetLastPlayedBy(&P(0, 7));
    EXPECT_FLOAT_EQ(Core().ComputeReactionTime(entry), 0.3f);
    entry.SetFlag(Receiver::kQuick);
    EXPECT_FLOAT_EQ(Core().ComputeReactionTime(entry), 0.1f);
    entry.SetFlag(Receiver::kQuick, false);
    ball.OnGoalFrameContact(0);
    if (ball.GetReleaseKind() == Ai::Ball::kReleaseGoalFrame) {
        EXPECT_FLOAT_EQ(Core().ComputeReactionTime(entry), 0.1f);
    }
}

// Without an opposing entry: a primary chosen candidate stays, one without a
// plan gives way to the goalkeeper's; with only one candidate, that one.
TEST_F(CoreInMatch, ChoiceBetweenATeamsTwoCandidates) {
    Ai::ReceptionCandidate chosen, extra;
    chosen.SetPlayer(&P(0, 4));
    extra.SetPlayer(&P(0, 0));
    EXPECT_EQ(Core().ChooseTeamCandidate(&chosen, nullptr, nullptr), &chosen);
    EXPECT_EQ(Core().ChooseTeamCandidate(nullptr, &extra, nullptr), &extra);
    EXPECT_EQ(Core().ChooseTeamCandidate(&chosen, &extra, nullptr), &extra);
    chosen.SetFlag(Receiver::kPrimary);
    EXPECT_EQ(Core().ChooseTeamCandidate(&chosen, &extra, nullptr), &chosen);
    // Against an opponent who gets there first, neither plan beats him: the
    // chosen candidate.
    Receiver* opponent = AddEntry(1, P(1, 4), 0.5f);
    EXPECT_EQ(Core().ChooseTeamCandidate(&chosen, &extra, opponent), &chosen);
}

// After a first-time strike a locked reception ends five seconds after the
// lock; an unlocked one at its next update.
TEST_F(CoreInMatch, AStrikeEndsTheReceptionAtTheLockTimeout) {
    for (bool locked : {true, false}) {
        Core().Stop();
        Core().Start();
        AddEntry(0, P(0, 8), 1.0f);
        Core().SetWinner(0);
        if (locked) Core().LockWinner();
        const int32_t stops = Core().GetStopCount();
        Core().OnBallPlayed(&P(0, 8), true);
        EXPECT_TRUE(Core().IsActive());
        EXPECT_EQ(Core().CountEntries(), 0);
        Core().Update();
        if (!locked) {
            EXPECT_EQ(Core().GetStopCount(), stops + 1);
            continue;
        }
        EXPECT_EQ(Core().GetStopCount(), stops);
        // The first stop comes with the timeout (later ones are new
        // receptions of the loose ball).
        const float lockedAt = Now();
        float stoppedAt = -1.0f;
        for (int i = 0; i < 6 * 60 && stoppedAt < 0.0f; ++i) {
            m_match->Run(1);
            if (Core().GetStopCount() != stops) stoppedAt = Now();
        }
        EXPECT_NEAR(stoppedAt - lockedAt, 5.0f, 2.5f / 60.0f);
    }
}

// A locked winner whose action still waits (a timed wait, which the lock
// does not start): a ball that has gone by him starts the race again within
// a few frames rather than after the lock's 1.5 s of idling; a ball still on
// its way to him keeps the lock, and so does one he chases from behind to
// meet it ahead of him (gone by him, not by his contact: such locks were
// started again the frame after, a third of a full match's restarts).
TEST_F(CoreInMatch, ABallGoneByAWaitingLockedWinnerStartsTheRaceAgain) {
    struct Case {
        const char* name;
        float from;   // m from him along x
        float speed;  // m/s along x
        float meet;   // m from him along x where he meets it
        bool restarts;
    };
    const Case cases[] = {
        {"running away from him", 2.0f, 8.0f, 0.0f, true},
        {"still coming to him", 8.0f, -8.0f, 0.0f, false},
        {"chased from behind", 2.0f, 3.0f, 4.5f, false},
    };
    Ai::Player& player = P(0, 8);
    // Out on the wing, nobody else near the ball's way.
    const Vector3 at(-20.0f, 0.0f, 30.0f, 1.0f);
    player.SetPosition(at);
    for (const Case& c : cases) {
        Kick(Vector3(at.x + c.from, 0.11f, at.z, 1.0f), Vector3(c.speed, 0.0f, 0.0f, 0.0f));
        Receiver* entry = AddEntry(0, player, 0.1f);
        auto* action = new EntryAction(&player, false);
        action->AddReference();
        action->SetTimedMode(true);
        action->SetContactPoint(Vector3(at.x + c.meet, 0.11f, at.z, 1.0f));
        entry->SetControlAction(action);
        Core().SetWinner(0);
        Core().LockWinner();
        const int32_t stops = Core().GetStopCount();
        for (int i = 0; i < 10; ++i) m_match->Run(1);
        EXPECT_EQ(Core().GetStopCount() != stops, c.restarts) << c.name;
        Core().Stop();
        action->ReleaseReference();
    }
}

// The lock is a served touch's contact phase: the touch, waiting for its
// contact until then, starts with the entry's next update and the entry is
// done (nothing started it before, and a locked winner only watched the
// ball come until the reception was started again). A pass keeps its own
// timing.
TEST_F(CoreInMatch, ALockedWinnersWaitingTouchStarts) {
    const struct {
        int32_t classId;
        bool starts;
    } cases[] = {{Ai::CLASS_PACONTROL, true}, {Ai::CLASS_PAGROUNDPASS, false}};
    Ai::Player& player = P(0, 8);
    for (const auto& c : cases) {
        player.SetPosition(Vector3(-20.0f, 0.0f, 30.0f, 1.0f));
        Kick(Vector3(-12.0f, 0.11f, 30.0f, 1.0f), Vector3(-8.0f, 0.0f, 0.0f, 0.0f));
        Receiver* entry = AddEntry(0, player, 1.0f);
        auto* action = new EntryAction(&player, false, c.classId);
        action->AddReference();
        entry->SetControlAction(action);
        Core().SetWinner(0);
        Core().LockWinner();
        EXPECT_NE(player.GetCurrentAction(), action) << c.classId;
        m_match->Run(1);
        EXPECT_EQ(player.GetCurrentAction() == action, c.starts) << c.classId;
        if (c.starts) {
            ASSERT_EQ(Core().GetEntry(0), entry);
            EXPECT_TRUE(entry->HasFlag(Receiver::kDone));
        }
        Core().Stop();
        while (player.GetCurrentAction()) player.FinishAction();
        action->ReleaseReference();
    }
}

// A first-time pass struck by the reception's winner: the reception that
// ends under its strike leaves the pass whole, so it is struck to the
// team-mate it was set up for and tells him (the release finished it inside
// its own strike, and every such pass went to nobody).
TEST_F(CoreInMatch, AWinnersFirstTimePassKeepsItsReceiverThroughItsStrike) {
    Ai::Player& passer = P(0, 8);
    Ai::Player& mate = P(0, 9);
    passer.SetPosition(Vector3(-20.0f, 0.0f, 20.0f, 1.0f));
    mate.SetPosition(Vector3(-5.0f, 0.0f, 10.0f, 1.0f));
    Kick(Vector3(-19.6f, 0.11f, 20.0f, 1.0f), Vector3(-0.5f, 0.0f, 0.0f, 0.0f));
    Receiver* entry = AddEntry(0, passer, 0.1f);
    auto* pass = new Ai::PaGroundPass(&passer);
    pass->AddReference();
    ASSERT_TRUE(pass->PassTo(&mate));
    entry->SetControlAction(pass);
    Core().SetWinner(0);
    passer.StartAction(pass);
    ASSERT_EQ(passer.GetCurrentAction(), pass);
    ASSERT_EQ(pass->GetReceiver(), &mate);
    // The pass kicks the ball as its strike does.
    BallLaunch launch;
    launch.SetupFromVelocity(BallRef().GetPhysics(), BallVec(6.0f, 0.0f, -4.0f, 0.0f), BallVec());
    BallRef().Kick(pass, launch);
    EXPECT_EQ(pass->GetReceiver(), &mate);
    EXPECT_EQ(Core().GetEntry(0), nullptr);
    EXPECT_EQ(passer.GetCurrentAction(), pass);
    while (passer.GetCurrentAction()) passer.FinishAction();
    pass->ReleaseReference();
}

// A keeper's save planned for a moving ball never comes to his hands once
// the ball has stopped (against a body that met it, out of his reach): the
// keeper, the reception's winner, gives the save up and goes for the ball,
// or nobody would play it again.
TEST_F(CoreInMatch, AKeeperGivesUpHisSaveForABallComeToRest) {
    Ai::Player& keeper = P(0, 0);
    const float goalX = keeper.GetTeam()->GetOwnGoal()->GetGoalLineX();
    const float out = goalX > 0.0f ? -1.0f : 1.0f;
    keeper.SetPosition(Vector3(goalX + 7.0f * out, 0.0f, 1.0f, 1.0f));
    Kick(Vector3(goalX + 22.0f * out, 0.5f, 0.0f, 1.0f), Vector3(-16.0f * out, 1.5f, 0.3f, 0.0f));
    m_match->Run(1);
    auto* save = new Ai::PaKeeperSave(&keeper);
    save->AddReference();
    save->SetUp(Ai::PaKeeperSave::kParry, false, 60.0f, 9e20f);
    ASSERT_TRUE(save->IsFeasible());
    save->Start();
    ASSERT_EQ(keeper.GetCurrentAction(), save);
    BallRef().PlaceAt(Vector3(goalX + 13.0f * out, 0.11f, -4.6f, 1.0f));
    ASSERT_EQ(BallRef().GetPhysics().m_state, kBallAtRest);
    AddEntry(2, keeper, 1.0f);
    Core().SetWinner(2);
    Core().SetBallRested(1);
    for (int i = 0; i < 5 && keeper.GetCurrentAction() == save; ++i) m_match->Run(1);
    EXPECT_NE(keeper.GetCurrentAction(), save);
    Core().Stop();
    save->ReleaseReference();
}

// The winner's entry gone (he was released as the ball dropped off a body
// beside him), the one entry left waits on a timed action: he wins as he is
// and goes for the ball once it has come to rest. Nobody had won, since a
// timed action takes the ball only from a winner once it runs, and at rest
// the ball lay untouched to half time.
TEST_F(CoreInMatch, AnEntryLeftWithATimedActionWinsAndFetchesTheBallAtRest) {
    Ai::Player& player = P(0, 8);
    const Vector3 at(-20.0f, 0.0f, 30.0f, 1.0f);
    player.SetPosition(at);
    while (player.GetCurrentAction()) player.FinishAction();
    const Vector3 ball(at.x + 4.0f, 0.11f, at.z - 1.0f, 1.0f);
    BallRef().PlaceAt(ball);
    ASSERT_EQ(BallRef().GetPhysics().m_state, kBallAtRest);
    Receiver* entry = AddEntry(0, player, 0.5f);
    auto* action = new EntryAction(&player, false);
    action->AddReference();
    action->SetTimedMode(true);
    entry->SetControlAction(action);
    ASSERT_LT(Core().GetWinnerIndex(), 0);
    Core().SetBallRested(1);
    // The reception's frame as the match runs it, without the planning that
    // would bring in other players.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(Core().ArbitrateWinner());
        ASSERT_TRUE(Core().IsActive());
    }
    EXPECT_EQ(Core().GetWinnerIndex(), 0);
    // He runs to the ball, through it: not waiting where his action was timed.
    const Vector3 target = player.GetTargetPosition();
    const Vector3 toBall = Ai::reception::Ground(ball - at);
    const Vector3 toTarget = Ai::reception::Ground(target - at);
    EXPECT_GT(toTarget.Length(), toBall.Length()) << "target (" << target.x << ", " << target.z << ")";
    EXPECT_GT(toTarget.Dot(toBall), 0.95f * toTarget.Length() * toBall.Length())
        << "target (" << target.x << ", " << target.z << ")";
    Core().Stop();
    action->ReleaseReference();
}

// An entry that follows its player's own action keeps it while that action
// plans its motion again (a block tackle or a tackled reaction does so every
// frame); another action's motion ends it. Taken as ended, the entry of a
// player blocking beside the winner at the ball was released and made again
// every frame.
TEST_F(CoreInMatch, AnEntryFollowsItsActionAcrossItsNewPlans) {
    Ai::Player& player = P(1, 8);
    for (bool sameAction : {true, false}) {
        test::RunningPlan first(&player, 2.0f);
        Receiver* entry = EntryFollowingOwnAction(player, first);
        ASSERT_TRUE(entry->HasFlag(Receiver::kOwnMotion));
        if (!sameAction) player.StartAction(new EntryAction(&player, false));
        test::RunningPlan second(&player, 2.0f);
        second.Run();
        Core().ReleaseDueEntries();
        EXPECT_EQ(Core().GetEntry(1) == entry, sameAction) << sameAction;
        if (sameAction) {
            EXPECT_EQ(entry->GetKeptPlan(), &second);
        }
        Core().Stop();
        while (player.GetCurrentAction()) player.FinishAction();
    }
}

// The only entry, following its player's own action, released when another
// action's motion takes over: the reception goes on without it (its team is
// planned again in the same update) rather than stopping and starting anew.
// (Stopped for want of entries, it was started again in the same frame: in
// a scramble of tackles and bodies, one more start in a run of them.)
TEST_F(CoreInMatch, ALoneEntryWhoseActionEndsLeavesTheReceptionGoing) {
    Ai::Player& player = P(1, 8);
    test::RunningPlan first(&player, 2.0f);
    Receiver* entry = EntryFollowingOwnAction(player, first);
    ASSERT_TRUE(entry->HasFlag(Receiver::kOwnMotion));
    player.StartAction(new EntryAction(&player, false));
    test::RunningPlan second(&player, 2.0f);
    second.Run();
    const int32_t starts = Core().GetStartCount(), stops = Core().GetStopCount();
    Core().ReleaseDueEntries();
    EXPECT_EQ(Core().GetEntry(1), nullptr);
    EXPECT_TRUE(Core().IsActive());
    EXPECT_EQ(Core().GetStopCount(), stops);
    EXPECT_EQ(Core().GetStartCount(), starts);
    Core().Stop();
    while (player.GetCurrentAction()) player.FinishAction();
}

// Releasing an entry whose own action gives the entry back again while it
// finishes: the inner release completes, the outer one stops, nothing is
// used after its deletion (the sanitizer run sees it). A missing entry's
// release does nothing; a stop releases every slot.
TEST_F(CoreInMatch, ReentrantReleasesAreSafe) {
    Ai::Player& player = P(0, 3);
    Receiver* entry = AddEntry(0, player, 1.0f);
    AddEntry(1, P(1, 3), 1.2f);
    auto* action = new EntryAction(&player, true);
    entry->SetControlAction(action);
    player.StartAction(action);
    ASSERT_EQ(player.GetCurrentAction(), action);
    Core().ReleaseReceiver(&player, true);
    EXPECT_EQ(Core().GetEntry(0), nullptr);
    EXPECT_EQ(Core().CountEntries(), 1);
    Core().ReleaseReceiver(&player, true);
    Core().ReleaseEntry(0, 0, true);
    EXPECT_TRUE(Core().IsActive());
    // The last entry's release ends the reception.
    Core().ReleaseEntry(1, 0, true);
    EXPECT_FALSE(Core().IsActive());
}

// A reception of a ground pass: the update plans entries for both teams,
// names a winner and forecasts his team's possession.
TEST_F(CoreInMatch, AGroundPassGetsEntriesAndAWinner) {
    Core().Stop();
    Ai::Ball& ball = Game().GetBall();
    Ai::Player& passer = P(0, 6);
    ball.PlaceAt(Vector3(-5.0f, 0.11f, 0.0f, 1.0f));
    auto* touch = new Ai::PaPass(&passer, Ai::CLASS_PAGROUNDPASS);
    touch->AddReference();
    BallLaunch launch;
    launch.SetupFromVelocity(ball.GetPhysics(), BallVec(8.0f, 0.0f, 2.0f, 0.0f), BallVec());
    ball.Kick(touch, launch);
    ball.SetLastPlayedBy(&passer);
    ball.EnsurePrediction();
    Core().Start();
    ASSERT_TRUE(Core().IsActive());
    bool winner = false;
    for (int i = 0; i < 20 && Core().IsActive(); ++i) {
        m_match->Run(1);
        winner = winner || Core().GetWinner() != nullptr;
    }
    EXPECT_TRUE(winner);
    EXPECT_GE(Core().GetStartCount(), 1);
    touch->ReleaseReference();
}

// A body that only stops or nudges the ball leaves the reception under way
// with its entries, the locked winner's too; a ball it sends on fast starts
// a new one. Each body contact had restarted it, and a ball held against a
// player through a run of body collisions was started again every few
// frames with nobody ever playing it.
TEST_F(CoreInMatch, ABodyThatStopsTheBallKeepsTheReception) {
    const struct {
        float speed;
        bool kept;
    } cases[] = {{1.0f, true}, {3.5f, true}, {9.0f, false}};
    Ai::Player& winner = P(0, 8);
    Ai::Player& body = P(1, 6);
    for (const auto& c : cases) {
        winner.SetPosition(Vector3(-6.0f, 0.0f, 20.0f, 1.0f));
        Kick(Vector3(-2.0f, 0.11f, 20.0f, 1.0f), Vector3(-c.speed, 0.0f, 0.0f, 0.0f));
        Receiver* entry = AddEntry(0, winner, 1.0f);
        Core().SetWinner(0);
        Core().LockWinner();
        const int32_t stops = Core().GetStopCount();
        auto* collision = static_cast<Ai::PaBallCollision*>(Ai::CreateById(Ai::CLASS_PABALLCOLLISION, &body));
        collision->AddReference();
        BallRef().OnPlayerCollision(collision, true);
        collision->ReleaseReference();
        EXPECT_EQ(Core().GetStopCount() == stops, c.kept) << c.speed;
        EXPECT_EQ(Core().GetEntry(0) == entry, c.kept) << c.speed;
        Core().Stop();
    }
}

// A yield answers the contact action made in that frame: once asked it is
// down again on a later frame of the same reception (it stayed up from the
// first action to the reception's end, and every loser yielded on every
// frame).
TEST_F(CoreInMatch, AYieldIsAskedOnlyInTheFrameAnActionIsMade) {
    // The ball rolls at a midfielder who faces it; his first touch is made
    // from his request (a receiver's dribble in open play asks a touch the
    // sample's motions mostly refuse, so one is served here).
    Ai::Player& player = P(1, 7);
    player.SetPosition(Vector3(6.0f, 0.0f, 12.0f, 1.0f));
    player.SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
    Kick(Vector3(0.0f, 0.108f, 12.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f, 0.0f));
    m_match->Run(1);
    Core().Stop();
    Core().Start();
    Core().SetReception(ReceiverCore::kGroundReception, -1.0f, -1.0f, -1.0f);
    Receiver* entry = AddServedEntry(1, player, 1.5f);
    Ai::PrReceiver* role = entry->GetRole();
    Ai::ReceiverRequest& touch = role->NewRequest();
    touch.m_movement = 1;
    touch.m_ground = 1;
    touch.m_power = 0.6f;
    touch.m_target = Vector3(-1.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(Core().ServeRequest(entry, false, -1.0f));
    ASSERT_NE(entry->GetControlAction(), nullptr);
    EXPECT_EQ(Core().GetStateWords().yieldRequested, 1);
    const int32_t reception = Core().GetStartCount();
    int32_t downAfter = 0;
    for (int i = 0; i < 10 && Core().IsActive() && Core().GetStartCount() == reception; ++i) {
        m_match->Run(1);
        if (!Core().GetStateWords().yieldRequested) ++downAfter;
    }
    EXPECT_GT(downAfter, 0);
}

// A touch leaves its player the ball's second holder while he plays it (the
// possessor chasing it); once he is back in another role with nothing to
// do, the ball is let go, so that a reception can start. A served first
// touch whose player went back to his default role kept the ball from
// everybody, and it lay untouched for the rest of the half.
TEST_F(CoreInMatch, ASecondHolderWhoNoLongerPlaysTheBallLetsItGo) {
    const struct {
        bool possessor;
        bool kept;
    } cases[] = {{true, true}, {false, false}};
    Ai::Player& player = P(0, 8);
    for (const auto& c : cases) {
        while (player.GetCurrentAction()) player.FinishAction();
        player.SetPosition(Vector3(-10.0f, 0.0f, 20.0f, 1.0f));
        if (c.possessor) {
            Ai::Object* made = Ai::CreateById(Ai::CLASS_PRPOSSESSOR, &player);
            ASSERT_NE(made, nullptr);
            player.SetRole(static_cast<Ai::PlayerRole*>(made));
        } else {
            player.RefreshRole();
        }
        m_match->Run(1);
        // A touch struck at his feet that he keeps on the ground.
        auto* touch = new Ai::PlayerAction(&player);
        touch->AddReference();
        Kick(Vector3(-9.6f, 0.11f, 20.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 0.0f));
        BallLaunch launch;
        launch.SetupFromVelocity(BallRef().GetPhysics(), BallVec(1.5f, 0.0f, 0.0f, 0.0f), BallVec());
        BallRef().Strike(touch, launch, false);
        ASSERT_EQ(BallRef().GetSecondHolder(), &player) << c.possessor;
        m_match->Run(2);
        EXPECT_EQ(BallRef().GetSecondHolder() == &player, c.kept) << c.possessor;
        touch->ReleaseReference();
        Core().Stop();
    }
}

// The reception's winner pushes aside a player he runs into once: while the
// two still touch, the push stands. Each collision used to push him anew,
// finishing the push under way, so it never played, and the other side's
// receiver he ran into had his entry released and made again every frame.
TEST_F(CoreInMatch, TheWinnerPushesAsideAPlayerHeRunsIntoOnce) {
    Ai::Player& winner = P(0, 8);
    Ai::Player& other = P(1, 8);
    for (Ai::Player* player : {&winner, &other})
        while (player->GetCurrentAction()) player->FinishAction();
    winner.SetPosition(Vector3(10.0f, 0.0f, 10.0f, 1.0f));
    other.SetPosition(Vector3(10.5f, 0.0f, 10.0f, 1.0f));
    Receiver* entry = AddEntry(0, winner, 1.0f);
    auto* role = new Ai::PrReceiver(&winner, Ai::CLASS_PRRECEIVER);
    winner.SetRole(role);
    entry->SetRole(role);
    role->SetReceiverEntry(entry);
    AddEntry(1, other, 1.2f);
    Core().SetWinner(0);
    Ai::PlayerBehaviour& activity = *role;
    activity.OnCharacterCollision(&other);
    const Ai::PlayerAction* push = other.GetCurrentAction();
    ASSERT_NE(push, nullptr);
    ASSERT_TRUE(push->IsA(Ai::CLASS_PAPUSHEDASIDE));
    EXPECT_EQ(Core().GetEntry(1), nullptr);
    const int32_t entries = Core().CountEntries();
    for (int i = 0; i < 3; ++i) {
        activity.OnCharacterCollision(&other);
        EXPECT_EQ(other.GetCurrentAction(), push) << i;
        EXPECT_EQ(Core().CountEntries(), entries) << i;
    }
    Core().Stop();
}

// An entry keeps its receiving role only while the player holds it (as his
// role or the one waiting for him): once he has left it (the old one is
// deleted) the entry
// answers none, where it used to hand out the freed role (a processor fault
// a few minutes into one full match in twenty).
TEST_F(CoreInMatch, AnEntryForgetsARoleItsPlayerHasLeft) {
    Ai::Player& player = P(0, 3);
    Receiver* entry = AddEntry(0, player, 1.0f);
    auto* role = new Ai::PrReceiver(&player, Ai::CLASS_PRRECEIVER);
    player.SetRole(role);
    entry->SetRole(role);
    EXPECT_EQ(entry->GetRole(), role);
    ASSERT_TRUE(player.ChangeRole(Ai::CLASS_PRPOSSESSOR));
    EXPECT_EQ(entry->GetRole(), nullptr);
    m_match->Run(2);
}

// The receiving role goes and the next role the player is given takes its
// place on the AI heap (after a goal, his celebration role did): the entry
// still answers none, and its release leaves the new role alone where it
// used to clear it as a receiving role (a processor fault after a goal in
// one full match in twenty; the sanitizers name the member call).
TEST_F(CoreInMatch, AnEntryNeverAnswersARoleMadeWhereItsOwnWas) {
    Ai::Player& player = P(0, 3);
    // Roles change at once only between his actions.
    while (player.GetCurrentAction()) player.FinishAction();
    Receiver* entry = AddEntry(0, player, 1.0f);
    auto* role = new Ai::PrReceiver(&player, Ai::CLASS_PRRECEIVER);
    player.SetRole(role);
    entry->SetRole(role);
    role->SetReceiverEntry(entry);
    Ai::MemMngr& heap = *Ai::MemMngr::m_pInstance;
    const void* place = role;
    const int32_t at = int32_t(static_cast<const uint8_t*>(place) - heap.GetBase());
    ASSERT_TRUE(player.ChangeRole(Ai::CLASS_PRGOALSCORED));
    ASSERT_EQ(Core().GetEntry(0), entry);
    // Every free block below the freed place, and its own hole's part
    // before it, is taken: the next block made starts there.
    std::vector<void*> fillers;
    std::vector<Ai::MemMngr::BlockInfo> blocks(Ai::MemMngr::kHeaderCount);
    for (int32_t first = heap.GetFirstFreeOffset(); first >= 0 && first < at; first = heap.GetFirstFreeOffset()) {
        const int32_t count = heap.GetBlocks(blocks.data(), int32_t(blocks.size()));
        uint32_t bytes = 0;
        for (int32_t i = 0; i < count; ++i)
            if (int32_t(blocks[i].offset) == first) bytes = blocks[i].bytes;
        if (first + int32_t(bytes) > at) bytes = uint32_t(at - first);
        ASSERT_GT(bytes, 0u);
        fillers.push_back(heap.Allocate(bytes));
    }
    ASSERT_TRUE(player.ChangeRole(Ai::CLASS_PRGOALSCORED));
    ASSERT_EQ(static_cast<const void*>(player.GetCurrentRole()), place);
    ASSERT_EQ(Core().GetEntry(0), entry);
    EXPECT_EQ(entry->GetRole(), nullptr);
    Core().ReleaseEntry(0, 0, true);
    EXPECT_EQ(player.GetCurrentRole()->GetClassRecord().GetId(), Ai::CLASS_PRGOALSCORED);
    for (void* filler : fillers) heap.Free(filler);
}

// A keeper's entry without an intercept is logged at -1 s as a new entry
// is, where the winner's and the lock's lines printed 9e20 less the time.
TEST_F(CoreInMatch, AWinnerWithoutAnInterceptIsLoggedAtMinusOne) {
    Receiver* keeper = AddEntry(2, *Game().GetTeam(1)->GetKeeper(), 1.0f);
    keeper->SetFlag(Receiver::kKeeperEntry);
    keeper->m_interceptTime = Receiver::kNever;
    platform::SetTraceTopics(1u << platform::kTraceReceptions);
    testing::internal::CaptureStdout();
    Core().ChooseWinner();
    Core().LockWinner();
    const std::string log = testing::internal::GetCapturedStdout();
    platform::SetTraceTopics(0);
    EXPECT_NE(log.find("winner player"), std::string::npos) << log;
    EXPECT_NE(log.find("), intercept in -1.00 s"), std::string::npos) << log;
    EXPECT_NE(log.find("locked (intercept in -1.00 s)"), std::string::npos) << log;
    EXPECT_EQ(log.find("e+"), std::string::npos) << log;
    EXPECT_EQ(log.find("99999"), std::string::npos) << log;
}

// A team-mate running along a receiving player's line gives him way only
// when his run reaches him: a receiver far ahead on the line, or behind the
// runner, keeps his entry (his reception was released and remade every
// frame or two while a team-mate ran along the ball's line).
TEST_F(CoreInMatch, ARunAlongTheLineReleasesATeamMatesEntryOnlyWhenItReachesHim) {
    struct Case {
        float ahead;  // the receiver's distance ahead of the runner along x
        float speed;  // the runner's speed along x
        bool released;
    };
    const Case cases[] = {
        {10.0f, 5.0f, false},  // far ahead on the line
        {-3.0f, 5.0f, false},  // behind the runner
        {0.8f, 1.0f, true},    // within the step ahead, beyond a walker's reach
        {0.5f, 5.0f, true},    // run into: pushed aside
    };
    Ai::Player& runner = P(0, 3);
    Ai::Player& receiver = P(0, 4);
    for (const Case& c : cases) {
        while (receiver.GetCurrentAction()) receiver.FinishAction();
        runner.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
        receiver.SetPosition(Vector3(c.ahead, 0.0f, 0.2f, 1.0f));
        // A new AI time, so that the speed is asked of the new plan.
        m_match->Run(1);
        Core().Stop();
        Core().Start();
        AddEntry(0, receiver, 1.0f);
        runner.SetTargetPosition(Vector3(20.0f, 0.0f, 0.0f, 1.0f), 0.0f);
        test::RunningPlan run(&runner, c.speed);
        run.Run();
        runner.SetDirection(Vector3(1.0f, 0.0f, 0.0f, 1.0f));
        Ai::Player::CheckRunIntoPlayer(&runner, &receiver);
        EXPECT_EQ(Core().GetEntry(0) == nullptr, c.released) << c.ahead;
    }
}

}  // namespace
