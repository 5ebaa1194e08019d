// Serving the receivers' requests with contact actions and the decisions
// about a ball that leaves the pitch, in a harness match: which requests are
// served, the contact kinds tried, the hurried flag and the approach, the
// plain first touch after failures, and who lets a ball run out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ball/BallLaunch.h"
#include "tests/ai/ballplay/ReceptionFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::Receiver;
using Ai::ReceiverCore;
using Ai::ReceiverPrivateCore;
using Ai::ReceiverRequest;
using test::MatchHarness;

// Every test of this fixture starts from seed 5 and one frame of normal play, so the tests that
// draw random numbers repeat from run to run. The last argument leaves out the Stop before SetUp
// calls Start on the reception.
class Serving : public test::ReceptionFixture {
protected:
    Serving() : ReceptionFixture(5, 1, false) {}
};

// ---- Which requests are served ------------------------------------------------------

TEST_F(Serving, RequestAllowedByKindMarkAndAttempts) {
    Receiver* entry = AddEntry(0, P(0, 6), 1.0f);
    struct Case {
        const char* what;
        bool dive, blocked;
        int32_t attempts;
        int8_t ground;
        bool allowed;
    };
    const Case cases[] = {
        {"plain", false, false, 0, 1, true},
        {"five attempts", false, false, 5, 1, true},
        {"more than five", false, false, 6, 1, false},
        {"dive", true, false, 0, 1, false},
        {"blocked entry", false, true, 0, 1, false},
        {"air request on the ground", false, false, 0, 0, true},
    };
    // Set a ground reception before any request is judged, because it decides what an allowed
    // request becomes. The last case goes in with m_ground 0 and comes out with 1.
    Core().SetReception(ReceiverCore::kGroundReception, -1.0f, -1.0f, -1.0f);
    for (const Case& c : cases) {
        // IsRequestAllowed takes the request by reference and may rewrite m_ground, so each case
        // needs a new one.
        ReceiverRequest request;
        request.m_dive = c.dive;
        request.m_attempts = uint8_t(c.attempts);
        request.m_ground = c.ground;
        // The entry is shared by all the cases, so the mark is written both ways. If it were only
        // ever set, the blocked case would also refuse the air request that follows it.
        entry->SetFlag(Receiver::kMark22, c.blocked);
        EXPECT_EQ(Core().IsRequestAllowed(entry, request, nullptr), c.allowed) << c.what;
        // In a ground reception every request allowed is a ground request.
        if (c.allowed) {
            EXPECT_EQ(request.m_ground, 1) << c.what;
        }
    }
}

TEST_F(Serving, HumanAirRequestWaitsForAnEarlierAirPass) {
    Ai::Player& player = P(0, 6);
    Receiver* entry = AddEntry(0, player, 1.0f);
    Core().SetReception(ReceiverCore::kAirReception, 0.0f, 1.0f, 2.0f);
    // Which answer is right depends on who controls the side. With the earlier pass at timing 0.6
    // and the shot at 0.4, a human side's shot is refused while a computer side's is allowed. At
    // 0.7, after the pass, both are allowed.
    const bool human = entry->IsHumanSide();
    ReceiverRequest previous;
    previous.m_pass = 1;
    previous.m_timingFraction = 0.6f;
    ReceiverRequest request;
    request.m_shot = 1;
    request.m_timingFraction = 0.4f;
    EXPECT_EQ(Core().IsRequestAllowed(entry, request, &previous), !human);
    request.m_timingFraction = 0.7f;
    EXPECT_TRUE(Core().IsRequestAllowed(entry, request, &previous));
    // A movement request and an earlier ground pass never wait.
    request.m_timingFraction = 0.4f;
    request.m_movement = 1;
    EXPECT_TRUE(Core().IsRequestAllowed(entry, request, &previous));
    // Clear the movement mark before the last check. Left set, it would let the request through by
    // itself, and the check would show nothing about the earlier pass being on the ground.
    request.m_movement = 0;
    previous.m_ground = 1;
    EXPECT_TRUE(Core().IsRequestAllowed(entry, request, &previous));
}

// A request refused for what it is differs from one whose action could not be set up. It stays the
// role's current request and its attempt count does not move, whereas the failed set-ups in
// RefusedPassFallsBackToAPlainTouchAfterTwoFailures add one each.
TEST_F(Serving, DiveAndExhaustedRequestsAreNeverServed) {
    // Kick stops and restarts the reception, so it has to come before the entry is put into it.
    Kick(Vector3(0.0f, 0.108f, 12.0f, 1.0f), Vector3(3.0f, 0.0f, 1.0f, 0.0f));
    Receiver* entry = AddServedEntry(0, P(1, 7), 1.0f);
    auto* role = entry->GetRole();
    for (int32_t kind = 0; kind < 2; ++kind) {
        // The first pass leaves its refused request current, so this call also has to put the new
        // one in its place. The comparison with &request below relies on that.
        ReceiverRequest& request = role->NewRequest();
        request.m_movement = 1;
        request.m_ground = 1;
        if (kind == 0)
            request.m_dive = 1;
        else
            request.m_attempts = 6;
        EXPECT_FALSE(Core().ServeRequest(entry, true, -1.0f)) << kind;
        EXPECT_EQ(entry->GetControlAction(), nullptr);
        EXPECT_EQ(role->GetCurrentRequest(), &request);
        EXPECT_EQ(request.m_attempts, kind == 0 ? 0 : 6);
    }
}

// ---- Contact kinds --------------------------------------------------------------------

TEST_F(Serving, ContactKindsOfPassAndGroundRequests) {
    Receiver* entry = AddEntry(0, P(0, 6), 1.0f);
    // The paired entry is 0.02 s behind the first, inside the 0.06 s that counts as opposed.
    // Linking or unlinking it is therefore enough to switch opposition on and off.
    Receiver* paired = AddEntry(1, P(1, 6), 1.02f);
    struct Case {
        const char* what;
        bool pass, shotButton, groundMark, opposed;
        int32_t classId;
        int32_t count;
        // The order matters, as the kinds are compared place by place. Values past the count are
        // padding and are not compared.
        int32_t kinds[2];
    };
    // Opposition puts kind 0 in front of a clearance's kind 3, but the entry's ground mark takes
    // it away again. A knock-down and an air pass with the same marks differ by class alone: the
    // first lists 0 then 1, the second just 1. A ground pass with the ground mark lists nothing.
    const Case cases[] = {
        {"clearance unopposed", true, true, false, false, Ai::CLASS_PAAIRPASS, 1, {3, 0}},
        {"clearance opposed", true, true, false, true, Ai::CLASS_PAAIRPASS, 2, {0, 3}},
        {"clearance on the ground", true, true, true, true, Ai::CLASS_PAAIRPASS, 1, {3, 0}},
        {"pass on the ground", true, false, true, true, Ai::CLASS_PAGROUNDPASS, 0, {0, 0}},
        {"knock-down", true, false, false, true, Ai::CLASS_PAKNOCKDOWN, 2, {0, 1}},
        {"air pass", true, false, false, true, Ai::CLASS_PAAIRPASS, 1, {1, 0}},
        {"shot on the ground", false, false, true, true, Ai::CLASS_PASHOT, 1, {1, 0}},
    };
    for (const Case& c : cases) {
        ReceiverRequest request;
        request.m_pass = c.pass;
        request.m_shotButton = c.shotButton;
        request.m_classId = c.classId;
        entry->SetFlag(Receiver::kGround, c.groundMark);
        // Opposed: a paired entry no more than 0.06 s later.
        entry->SetPairedEntry(c.opposed ? paired : nullptr);
        // Filled with -1, which is no kind in the table, so a place that was counted but not
        // written shows up as a mismatch.
        int32_t kinds[4] = {-1, -1, -1, -1};
        const int32_t n = entry->ListContactKinds(request, kinds);
        // This has to stop the test on a wrong count, because the loop below indexes c.kinds,
        // which holds two values.
        ASSERT_EQ(n, c.count) << c.what;
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(kinds[i], c.kinds[i]) << c.what << " " << i;
    }
    // A paired entry more than 0.06 s later does not oppose.
    ReceiverRequest clearance;
    clearance.m_pass = 1;
    clearance.m_shotButton = 1;
    entry->SetFlag(Receiver::kGround, false);
    entry->SetPairedEntry(paired);
    // Move the pair from 0.02 s to 0.07 s behind. The clearance is otherwise the opposed one of
    // the table, so its count falls from 2 to 1 through the time gap alone.
    paired->m_interceptTime = entry->m_interceptTime + 0.07f;
    int32_t kinds[4];
    EXPECT_EQ(entry->ListContactKinds(clearance, kinds), 1);
}

TEST_F(Serving, SpecialKindsOnlyForFinishersOfFiftyOneOrMore) {
    Ai::Player& player = P(0, 9);
    Receiver* entry = AddEntry(0, player, 1.0f);
    // In front of the opponents' goal, running at it.
    const float end = player.GetTeam()->GetOpponent()->GetOwnGoal()->GetGoalLineX() > 0.0f ? 1.0f : -1.0f;
    player.SetPosition(Vector3(35.0f * end, 0.0f, 0.0f, 1.0f));
    // AddEntry took the intercept point from where the player stood at that moment, so it is set
    // again after the move. It lies 5 m nearer the goal than he is and 1 m above the ground.
    entry->m_interceptPoint = Vector3(40.0f * end, 1.0f, 0.0f, 1.0f);
    // The rating is written straight into the player's own attribute bytes, so the old value is
    // kept and put back at the end.
    auto* raw = const_cast<uint8_t*>(player.GetRawAttributes());
    ASSERT_NE(raw, nullptr);
    const uint8_t kept = raw[Ai::kFinishing];
    ReceiverRequest shot;
    shot.m_shot = 1;
    shot.m_classId = Ai::CLASS_PASHOT;
    for (int32_t finishing : {0, 50, 51, 100}) {
        raw[Ai::kFinishing] = uint8_t(finishing);
        int32_t specials = 0;
        // A special kind comes up by a random draw, so a single call could show neither that it is
        // ruled out nor that it is possible. 200 calls are made for each rating, with 50 and 51 on
        // the two sides of the limit.
        for (int32_t draw = 0; draw < 200; ++draw) {
            int32_t kinds[4];
            const int32_t n = entry->ListContactKinds(shot, kinds);
            // The checks below read kinds[n - 2], which needs at least two kinds.
            ASSERT_GE(n, 2);
            // A header inside the area, then the kicked kind, always.
            EXPECT_EQ(kinds[n - 1], 1);
            EXPECT_EQ(kinds[n - 2], 0);
            // A special kind is an extra one at the front of the list: 5, 0, 1 counts as one,
            // while the usual 0, 1 does not.
            specials += n == 3 && (kinds[0] == 5 || kinds[0] == 6);
        }
        if (finishing < 51)
            EXPECT_EQ(specials, 0) << finishing;
        else
            EXPECT_GT(specials, 0) << finishing;
    }
    raw[Ai::kFinishing] = kept;
}

// ---- The action's window and approach ------------------------------------------------------

TEST_F(Serving, GroundMovementRequestUnderPressureIsHurried) {
    Ai::Player& player = P(0, 6);
    Receiver* entry = AddEntry(0, player, 1.0f);
    struct Case {
        bool movement;
        float pressure;
        bool hurried;
    };
    // A movement request is hurried from 0.8 on; any other from above 0.9
    // (0.2 plus a draw below 0.7) whatever the draw; none without pressure.
    const Case cases[] = {{true, 0.8f, true},   {true, 1.0f, true},  {true, 0.79f, false},
                          {true, 0.0f, false},  {false, 0.91f, true}, {false, 0.0f, false}};
    for (const Case& c : cases) {
        // The limit for a request that is not a movement lies anywhere from 0.2 to 0.9, depending
        // on the draw. The table therefore uses 0.91 and 0, which no draw can turn, and repeats
        // each case to show it.
        for (int32_t draw = 0; draw < 20; ++draw) {
            ReceiverRequest request;
            request.m_movement = c.movement;
            request.m_ground = 1;
            entry->m_pressure = c.pressure;
            Ai::PaControl control(&player);
            Core().FillActionWindow(entry, request, &control);
            EXPECT_EQ(control.IsHurried(), c.hurried) << c.movement << " " << c.pressure;
            // The ground mark alone gives kind 3, with or without the movement mark. An air
            // movement request gives 2, as the next test shows.
            EXPECT_EQ(control.GetRequestKind(), 3);
        }
    }
}

TEST_F(Serving, AirRequestWindowAndEntryHints) {
    Ai::Player& player = P(0, 6);
    Receiver* entry = AddEntry(0, player, 1.0f);
    Receiver* paired = AddEntry(1, P(1, 6), 1.5f);
    entry->SetPairedEntry(paired);
    entry->m_pressure = 0.4f;
    // With the entry starting now, the delay hint checked below comes out as the whole reaction
    // time of 0.3 s.
    entry->m_startTime = Now();
    entry->m_reactionTime = 0.3f;
    entry->SetFlag(Receiver::kRunDirection);
    ReceiverRequest request;
    request.m_movement = 1;
    Ai::PaControl control(&player);
    Core().FillActionWindow(entry, request, &control);
    EXPECT_EQ(control.GetRequestKind(), 2);
    EXPECT_FLOAT_EQ(control.GetWindowStart(), 0.2f);
    EXPECT_FLOAT_EQ(control.GetWindowEnd(), 7.0f);
    const Ai::PaOneTime::ReceptionHints& hints = control.GetReceptionHints();
    EXPECT_EQ(hints.air, 1);
    EXPECT_EQ(hints.runDirection, 1);
    EXPECT_FLOAT_EQ(hints.pressure, 0.4f);
    // The opponent in the hints is the paired entry's player, so the pairing has to be made before
    // the window is filled.
    EXPECT_EQ(hints.opponent, &P(1, 6));
    EXPECT_NEAR(hints.delay, 0.3f, 1e-5f);
    EXPECT_EQ(hints.hasTowards, 1);
    // Nobody touched the ball: approach value 6.
    EXPECT_EQ(control.GetApproachSpeedId(), 6);
    // A pass request without a movement mark searches in contact mode 1.
    ReceiverRequest pass;
    pass.m_pass = 1;
    // A second action is used so that its request kind cannot be left over from the movement
    // request, which gave 2.
    Ai::PaControl second(&player);
    Core().FillActionWindow(entry, pass, &second);
    EXPECT_EQ(second.GetRequestKind(), 1);
}

TEST_F(Serving, ApproachByMarksAndRequest) {
    Ai::Player& player = P(0, 6);
    Receiver* entry = AddServedEntry(0, player, 1.0f);
    struct Case {
        const char* what;
        int32_t flags[2];  // entry flags, -1 none
        bool movement;
        int8_t ground;
        float power;
        bool sprint;
        float scale;
        bool sprints;
    };
    // The request's power becomes the speed scale just in the two plain movement rows, 0.4 and
    // 0.3. The marked rows and the air request keep 1.0 whatever their power, and the knock-ahead
    // gets 1.03. The sprint mark does not decide alone either: an own action with movement asks
    // for a sprint and gets none, while a run direction gets one without asking.
    const Case cases[] = {
        {"knock-ahead move, none before", {Receiver::kSpecialMove, Receiver::kKnockAhead}, false, 1, 0.0f, false, 1.03f, true},
        {"special move", {Receiver::kSpecialMove, -1}, false, 1, 0.0f, false, 1.0f, true},
        {"ground mark", {Receiver::kGround, -1}, true, 1, 0.3f, false, 1.0f, true},
        {"own action, pass", {Receiver::kOwnAction, -1}, false, 1, 0.0f, false, 1.0f, true},
        {"own action, movement", {Receiver::kOwnAction, -1}, true, 1, 0.4f, true, 1.0f, false},
        {"run direction", {Receiver::kRunDirection, -1}, true, 1, 0.4f, false, 1.0f, true},
        {"air request", {-1, -1}, true, 0, 0.4f, false, 1.0f, true},
        {"movement", {-1, -1}, true, 1, 0.4f, true, 0.4f, true},
        {"slow movement", {-1, -1}, true, 1, 0.3f, false, 0.3f, false},
    };
    for (const Case& c : cases) {
        // Start every case with no marks. This also clears the primary and attached marks that
        // AddServedEntry set, so they play no part in the results.
        for (int32_t flag = 0; flag < 32; ++flag) entry->SetFlag(flag, false);
        for (int32_t flag : c.flags)
            if (flag >= 0) entry->SetFlag(flag);
        ReceiverRequest request;
        request.m_movement = c.movement;
        request.m_ground = c.ground;
        request.m_power = c.power;
        request.m_sprint = c.sprint;
        const ReceiverPrivateCore::Approach approach = Core().ComputeApproach(entry, request);
        EXPECT_NEAR(approach.speedScale, c.scale, 1e-5f) << c.what;
        EXPECT_EQ(approach.sprint, c.sprints) << c.what;
    }
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(Serving, RefusedPassFallsBackToAPlainTouchAfterTwoFailures) {
    // The ball rolls at an away midfielder who faces it.
    Ai::Player& player = P(1, 7);
    player.SetPosition(Vector3(6.0f, 0.0f, 12.0f, 1.0f));
    player.SetOrientation(Vector3(-1.0f, 0.0f, 0.0f, 0.0f));
    Kick(Vector3(0.0f, 0.108f, 12.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f, 0.0f));
    m_match->Run(1);
    // Set the mode after the frame has run, so that the request is served in a ground reception
    // whatever that frame decided.
    Core().SetReception(ReceiverCore::kGroundReception, -1.0f, -1.0f, -1.0f);
    Receiver* entry = AddServedEntry(1, player, 1.5f);
    Ai::PrReceiver* role = entry->GetRole();
    ReceiverRequest& pass = role->NewRequest();
    pass.m_pass = 1;
    pass.m_ground = 1;
    // The request names a timed action that cannot pass the ball (a first
    // touch), so every set-up is refused.
    pass.m_classId = Ai::CLASS_PACONTROL;
    pass.m_target = Vector3(20.0f, 0.0f, 0.0f, 1.0f);
    pass.m_power = 0.6f;
    // Each failed set-up keeps the same request current, adds one to its attempts and puts the
    // entry at reaction stage 1, leaving it without an action.
    for (int32_t attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_FALSE(Core().ServeRequest(entry, false, -1.0f)) << attempt;
        EXPECT_EQ(entry->GetControlAction(), nullptr);
        ASSERT_EQ(role->GetCurrentRequest(), &pass);
        EXPECT_EQ(pass.m_attempts, attempt);
        EXPECT_EQ(entry->m_reactionStage, 1);
    }
    // The third failure gives the player a plain first touch.
    EXPECT_TRUE(Core().ServeRequest(entry, false, -1.0f));
    Ai::PaOneTime* action = entry->GetControlAction();
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsA(Ai::CLASS_PACONTROL));
    EXPECT_TRUE(action->IsContactMotionPending());
    EXPECT_EQ(role->GetCurrentRequest(), nullptr);
    // Serving a request moves it from current to previous. What is found there is the plain touch,
    // with its movement mark set and its pass mark clear, and not the refused pass.
    const ReceiverRequest* plain = role->GetPreviousRequest();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_movement, 1);
    EXPECT_EQ(plain->m_ground, 1);
    EXPECT_EQ(plain->m_pass, 0);
    // The entry meets the ball where the touch does, and a yield is asked.
    EXPECT_FLOAT_EQ(entry->m_interceptTime, action->GetContactTime());
    EXPECT_EQ(Core().GetStateWords().yieldRequested, 1);
    EXPECT_TRUE(entry->HasFlag(Receiver::kMark7));
}

// ---- Out of play ------------------------------------------------------------------------------

TEST(LetItRunOut, ThresholdBySpeedAndLateness) {
    struct Case {
        float lateness, leave, workRate, speed, threshold;
    };
    // Between 5 and 25 m/s the discount runs evenly: 15 m/s is halfway, so the factor is 0.75 and
    // 0.6 becomes 0.45. In the last row but one, 0.6 x 0.5 x 1.25 takes off 0.375 and leaves
    // 0.225.
    const Case cases[] = {
        {0.6f, 0.0f, 0.5f, 25.0f, 0.6f},   // no slowness discount from 25 m/s
        {0.6f, 0.0f, 0.5f, 40.0f, 0.6f},
        {0.6f, 0.0f, 0.5f, 5.0f, 0.3f},    // halved at 5 m/s or slower
        {0.6f, 0.0f, 0.5f, 1.0f, 0.3f},
        {0.6f, 0.0f, 0.5f, 15.0f, 0.45f},
        {0.01f, 0.0f, 0.5f, 25.0f, 0.09f}, // never below 0.09 s
        {3.0f, 0.0f, 0.5f, 25.0f, 0.7f},   // nor above 0.7 s
        {3.0f, 0.5f, 0.0f, 25.0f, 0.4f},   // a keen receiver's cap is lower
        {0.6f, 0.5f, 1.0f, 25.0f, 0.225f}, // 0.6 - 0.6 x 0.5 x 1.25
        {0.6f, 1.0f, 0.5f, 25.0f, 0.09f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ReceiverPrivateCore::ComputeLeaveThreshold(c.lateness, c.leave, c.workRate, c.speed), c.threshold,
                    1e-5f)
            << c.lateness << " " << c.leave << " " << c.speed;
}

TEST(LetItRunOut, OwnGoalLineExitWeighsSevenClamped) {
    struct Case {
        int32_t kind;
        float reaction, leave;
    };
    // For kind 4 a reaction of 0.1 gives 0.7, while 0.2 would give 1.4 and is held at 1. Kinds 6
    // and 0 return the reaction as it is.
    const Case cases[] = {{4, 0.1f, 0.7f}, {4, 0.2f, 1.0f}, {5, 0.1f, 0.5f}, {7, 0.2f, 0.5f},
                          {6, 0.2f, 0.2f}, {0, 0.3f, 0.3f}, {4, 0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(ReceiverPrivateCore::ComputeLeaveValue(c.kind, c.reaction), c.leave, 1e-5f) << c.kind;
    // Chasing for longer: the own goal line's exit lowers the give-up time
    // far below a throw-in's.
    const float throwIn = ReceiverPrivateCore::ComputeLeaveThreshold(0.5f, ReceiverPrivateCore::ComputeLeaveValue(6, 0.2f),
                                                                     0.5f, 25.0f);
    // Everything but the exit kind equals the throw-in's call. The same reaction of 0.2 gives a
    // leave value of 1 here and 0.2 there, so the difference in threshold comes from the kind.
    const float ownGoal = ReceiverPrivateCore::ComputeLeaveThreshold(0.5f, ReceiverPrivateCore::ComputeLeaveValue(4, 0.2f),
                                                                     0.5f, 25.0f);
    EXPECT_LT(ownGoal, throwIn);
}

TEST_F(Serving, KeeperNeverLetsItRunOutOverHisLineNearTheGoal) {
    struct Case {
        float z;
        bool keeperLeaves;
    };
    const float halfGoal = Ai::Pitch::m_pInstance->GetGoalMouth().GetHalfGoalWidth();
    const float end = 0.5f * Ai::Pitch::m_pInstance->GetLength();
    // The distance from the middle of the goal at which the keeper's answer changes lies between
    // 2.4 and 2.6 half goal widths.
    const Case cases[] = {{0.0f, false}, {2.4f * halfGoal, false}, {2.6f * halfGoal, true}};
    for (const Case& c : cases) {
        Kick(Vector3(end - 1.0f, 0.108f, c.z, 1.0f), Vector3(12.0f, 0.0f, 0.0f, 0.0f));
        ASSERT_TRUE(BallRef().WillGoOut()) << c.z;
        Core().SetFirstFrame(0);
        // Both players would reach the ball 2 s after it has left the pitch, so lateness gives
        // neither a reason to chase. What separates them is the keeper's mark and where the ball
        // crosses.
        const float late = BallRef().GetPredictedExitTime() - Now() + 2.0f;
        Receiver* field = AddEntry(0, P(0, 9), late);
        Receiver* keeper = AddEntry(2, P(1, 0), late);
        field->SetFlag(Receiver::kLost);
        keeper->SetFlag(Receiver::kKeeperEntry);
        Core().SetWinner(0);
        Core().DecideLetItRunOut();
        // A release time below kNever means the entry has been told to let go. The field player is
        // told so in every case.
        EXPECT_LT(field->m_releaseTime, Receiver::kNever) << c.z;
        EXPECT_EQ(keeper->m_releaseTime < Receiver::kNever, c.keeperLeaves) << c.z;
        // One player still after the ball is enough to hold this word at 0, so it follows the
        // keeper here.
        EXPECT_EQ(Core().GetStateWords().letRunOut, c.keeperLeaves ? 1 : 0) << c.z;
    }
}

TEST_F(Serving, ChasersWhoCannotCatchTheWinnerGiveUp) {
    Kick(Vector3(0.0f, 0.108f, 30.0f, 1.0f), Vector3(0.0f, 0.0f, 9.0f, 0.0f));
    ASSERT_TRUE(BallRef().WillGoOut());
    Core().SetReception(ReceiverCore::kGroundReception, -1.0f, -1.0f, -1.0f);
    Core().SetFirstFrame(0);
    Receiver* winner = AddEntry(0, P(0, 6), 0.2f);
    // An opponent 0.5 s behind gives up (f 1); a keeper's chase counts half.
    Receiver* chaser = AddEntry(1, P(1, 6), 0.7f);
    Core().SetWinner(0);
    Core().DecideLetItRunOut();
    // Giving up empties the slot, so chaser must not be read from here on.
    EXPECT_EQ(Core().GetEntry(1), nullptr);
    EXPECT_EQ(Core().GetEntry(0), winner);
    (void)chaser;
    // A primary opponent chases on.
    Receiver* primary = AddEntry(1, P(1, 6), 0.7f);
    primary->SetFlag(Receiver::kPrimary);
    Core().DecideLetItRunOut();
    EXPECT_EQ(Core().GetEntry(1), primary);
}

// A ball an opponent played running out over the goal line: the winner
// who would meet it only beyond the line lets it go (it was chased unless
// the winner's entry was lost); one who meets it before it leaves chases.
TEST_F(Serving, AWinnerWhoMeetsItBeyondTheLineLetsItRunOut) {
    struct Case {
        float after;  // s from the exit to his intercept
        bool letGo;
    };
    for (const Case& c : {Case{1.0f, true}, Case{-0.05f, false}}) {
        // About 0.15 s from the goal line, wide of the goal.
        const float end = 0.5f * Ai::Pitch::m_pInstance->GetLength();
        Kick(Vector3(end - 0.4f, 0.108f, 20.0f, 1.0f), Vector3(3.0f, 0.0f, 0.0f, 0.0f));
        BallRef().SetLastPlayedBy(&P(1, 7));
        ASSERT_TRUE(BallRef().WillGoOut());
        Core().SetReception(ReceiverCore::kGroundReception, -1.0f, -1.0f, -1.0f);
        Core().SetFirstFrame(0);
        // The time is counted from the predicted exit, so the case moves just his arrival: 1 s
        // after the ball has gone, or 0.05 s before. His entry carries no lost mark, unlike the
        // field player's in the keeper test.
        Receiver* winner = AddEntry(0, P(0, 6), BallRef().GetPredictedExitTime() - Now() + c.after);
        Core().SetWinner(0);
        Core().DecideLetItRunOut();
        EXPECT_EQ(winner->m_releaseTime < Receiver::kNever, c.letGo) << c.after;
        // He is the one entry in this reception, so the ball is let out exactly when he lets it
        // go.
        EXPECT_EQ(Core().GetStateWords().letRunOut, c.letGo ? 1 : 0) << c.after;
    }
}

}  // namespace
