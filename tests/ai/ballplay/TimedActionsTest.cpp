/*
 * Checks actions on the ball, from their plain figures up to a running match. The strike kind, the
 * clearance and the ring of records come first, driven by hand-made settings, seeded random
 * numbers or a null player, though the ring needs a match for its clock. The fixture then starts a
 * fresh match for each test and works on one of its players, whose own abilities go into the
 * expected values. Where a pass is launched, its contact kind is set first, then its ranges, then
 * the launch, because the launch distance is held within ranges that must already be there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ballplay/PossessorRoles.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Tricks.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/MathUtil.h"
#include "ai/setpieces/KeeperPossession.h"
#include "ai/setpieces/KeeperReceiving.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::DistanceRange;

// ---- The strike kind ----------------------------------------------------------

struct StrikeCase {
    // In radians from the way the player faces: 0 is straight ahead and kPi straight behind.
    // Values run on past kPi, as 3.5 does.
    float angle;
    bool foot;
    float finishing;
    // For a pass straight ahead with the foot flag set, 0 gives kind 11 and 1 gives kind 10.
    float otherFoot;
    // Limits the heel only in shots: 3.9 still gives a heel strike and 4.0 does not, while a pass
    // straight behind uses the heel even at 10.
    float distance;
    // 0 for a pass, 1 for a shot.
    int32_t mode;
    // The expected result: 8 and 9 are the heel strikes, without and with the foot flag; 10 and 11
    // are the strikes that do not use the heel.
    int32_t kind;
};

// The rows sit on both sides of each limit. The angles 2.8 and 3.5 lie 0.342 and 0.358 rad from
// kPi and must not give a heel strike, so the heel arc has to end nearer to kPi than that on
// either side.
TEST(StrikeKind, HeelSideAndFootByTheTable) {
    const StrikeCase cases[] = {
        // Straight behind, passing: a heel strike by the foot flag alone.
        {Ai::kPi, false, 0.0f, 0.0f, 10.0f, 0, 8},
        {Ai::kPi, true, 0.0f, 1.0f, 10.0f, 0, 9},
        {Ai::kPi, false, 1.0f, 1.0f, 1.0f, 0, 8},
        // Shooting: only a finisher above 0.86 close in strikes with the heel.
        {Ai::kPi, false, 0.86f, 1.0f, 1.0f, 1, 11},
        {Ai::kPi, true, 0.86f, 0.0f, 1.0f, 1, 11},
        {Ai::kPi, false, 0.9f, 0.0f, 3.9f, 1, 8},
        {Ai::kPi, true, 0.9f, 0.0f, 3.9f, 1, 9},
        {Ai::kPi, false, 0.9f, 1.0f, 4.0f, 1, 11},
        // Straight ahead (side value -1): the other foot's weakness decides.
        {0.0f, true, 0.0f, 0.0f, 10.0f, 0, 11},
        {0.0f, false, 0.0f, 0.0f, 10.0f, 0, 10},
        {0.0f, true, 0.0f, 1.0f, 10.0f, 0, 10},
        // Shots weigh the weak foot less: ahead with the flag set stays 10.
        {0.0f, true, 0.0f, 0.0f, 10.0f, 1, 10},
        // Just outside the heel arc on either side.
        {2.8f, true, 0.0f, 1.0f, 10.0f, 0, 10},
        {3.5f, false, 0.0f, 1.0f, 10.0f, 0, 11},
    };
    for (const StrikeCase& c : cases)
        EXPECT_EQ(Ai::StrikeKindFor(c.angle, c.foot, c.finishing, c.otherFoot, c.distance, c.mode), c.kind)
            << "angle " << c.angle << " foot " << c.foot << " mode " << c.mode;
}

// ---- The clearance ------------------------------------------------------------

float Heading(const Vector3& from, const Vector3& to) {
    // Height is ignored: only the direction on the ground counts, with 0 along +x and a quarter
    // turn along +z.
    float a = MathUtil::Atan2f(to.z - from.z, to.x - from.x);
    // Atan2f gives -pi to pi. The shift brings the angle into one full turn from 0, so a point
    // towards -z reads 1.5 pi instead of -0.5 pi.
    if (a < 0.0f) a += Ai::kTwoPi;
    return a;
}

// A player who defends the negative x end and faces straight upfield along +x. An x of -40 is
// therefore deep in his own half, and z of 34 or -34 puts him on a touchline.
Ai::ClearanceSetting Setting(float x, float z, DistanceRange range) {
    Ai::ClearanceSetting setting;
    // The origin is half a metre up, so a clearance point at height 0 shows that the point is put
    // on the ground and does not inherit the origin's height.
    setting.origin = Vector3(x, 0.5f, z, 1.0f);
    setting.facing = 0.0f;
    setting.defendsPositiveEnd = false;
    setting.halfWidth = 34.0f;
    setting.range = range;
    return setting;
}

// Draws many clearances from a touchline and keeps the widest. The upper bound shows how narrow
// the spread has become there, and the lower bound shows that it has not collapsed to zero, as it
// does 2 m further out.
TEST(DefensiveClearance, DeviationShrinksTowardsTheTouchline) {
    Ai::Random random;
    random.Seed(7);
    float largest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const Ai::ClearanceSetting setting = Setting(-40.0f, -34.0f, {40.0f, 60.0f});
        const Vector3 out = Ai::ChooseClearancePoint(setting, random);
        // Origin x times z is positive here: the deviation turns clockwise.
        const float deviation = Ai::WrapAngleDiff(0.0f, Heading(setting.origin, out));
        EXPECT_GE(deviation, 0.0f);
        largest = std::fmax(largest, deviation);
        EXPECT_EQ(out.y, 0.0f);
    }
    // 0.0334 rad is about 1.9 degrees.
    EXPECT_LT(largest, 0.0334f);
    EXPECT_GT(largest, 0.02f);
    // From 2 m beyond the touchline the clearance goes straight upfield.
    const Ai::ClearanceSetting beyond = Setting(-40.0f, 36.0f, {40.0f, 60.0f});
    const Vector3 out = Ai::ChooseClearancePoint(beyond, random);
    // The origin's own z comes back unchanged, so there is no sideways part at all.
    EXPECT_FLOAT_EQ(out.z, 36.0f);
}

TEST(DefensiveClearance, LengthLimitAndFacing) {
    Ai::Random random;
    random.Seed(3);
    for (int i = 0; i < 200; ++i) {
        // Kind 0's range, far from the limit line: 11 m give or take 5%.
        const Ai::ClearanceSetting near = Setting(-40.0f, 34.0f, {5.0f, 17.0f});
        Vector3 run = Ai::ChooseClearancePoint(near, random) - near.origin;
        // The origin is 0.5 m up and the point on the ground; without this the drop would count
        // towards the length.
        run.y = 0.0f;
        // 11 is the middle of the range 5 to 17, so the length must lie between 10.45 and 11.55.
        EXPECT_GE(run.Length(), 11.0f * 0.95f - 0.001f);
        EXPECT_LE(run.Length(), 11.0f * 1.05f + 0.001f);
        // Stops short of the line 20 m into the opponents' half.
        const Ai::ClearanceSetting limited = Setting(15.0f, 34.0f, {40.0f, 60.0f});
        const Vector3 out = Ai::ChooseClearancePoint(limited, random);
        // From 15 the line at 20 leaves 5 m. The 5% spread still applies to that shortened length,
        // so the point may land at up to 20.25, plus a small tolerance.
        EXPECT_LE(out.x, 15.0f + 5.0f * 1.05f + 0.01f);
        // The factor 0.99 leaves room for the sideways deviation, which takes a little off the x
        // part of the run.
        EXPECT_GE(out.x, 15.0f + 5.0f * 0.95f * 0.99f);
        // Already beyond that line: not sent backwards.
        const Ai::ClearanceSetting beyond = Setting(25.0f, 34.0f, {40.0f, 60.0f});
        // The range's middle is 50 m, and 5% less is 47.5 m, so from 25 the point lands well past
        // 65.
        EXPECT_GT(Ai::ChooseClearancePoint(beyond, random).x, 25.0f + 40.0f);
    }
    // Facing his own goal, the player clears no wider than 120 degrees off it.
    Ai::ClearanceSetting backwards = Setting(-40.0f, 0.0f, {40.0f, 60.0f});
    backwards.facing = Ai::kPi;
    const float heading = Heading(backwards.origin, Ai::ChooseClearancePoint(backwards, random));
    // Upfield is 180 degrees from his facing, so the limit takes over and the heading ends 60
    // degrees to one side of upfield. The absolute value accepts either side.
    EXPECT_NEAR(std::fabs(Ai::WrapAngleDiff(heading, Ai::kPi)), 2.0943952f, 1e-3f);
}

TEST(DefensiveClearance, RangesAndLaunchByContactKind) {
    // No player is needed: the ranges, event kind and launch checked here come from the contact
    // kind.
    Ai::PaDefensiveClearance clearance(nullptr);
    clearance.SetContactKind(0);
    // Must follow SetContactKind, which decides between the short range of 5 to 17 and the long
    // one of 40 to 60.
    clearance.SetRanges();
    EXPECT_EQ(clearance.GetRange(0).min, 5.0f);
    EXPECT_EQ(clearance.GetRange(1).max, 17.0f);
    EXPECT_EQ(clearance.GetEventKind(), 14);
    Ai::PaDefensiveClearance kicked(nullptr);
    kicked.SetContactKind(4);
    kicked.SetRanges();
    EXPECT_EQ(kicked.GetRange(0).min, 40.0f);
    EXPECT_EQ(kicked.GetRange(1).max, 60.0f);
    // The clearance's own kicked kind: the long range leaves it.
    EXPECT_EQ(kicked.GetEventKind(), 13);
    EXPECT_FLOAT_EQ(kicked.SetUpLaunch(10.0f), 1.44f);
    EXPECT_EQ(kicked.GetLaunchKind(), 0);
}

// ---- The ring of timed records --------------------------------------------------

TEST(TimedRecordRing, KeepsTheLastTwelveAndTheFirstTime) {
    // The ring stamps its start from the AI clock, so a match has to be running to supply the
    // time.
    test::MatchHarness match;
    match.StartMatch();
    Ai::TimedRecordRing ring;
    EXPECT_EQ(ring.GetRecent(0), nullptr);
    float firstTime = -1.0f;
    for (int32_t i = 1; i <= 13; ++i) {
        if (i == 1) firstTime = Ai::GetAiTime();
        Ai::TimedRecordRing::Record record;
        record.kind = i;
        ring.Push(record);
        // Moves the clock on between pushes. Otherwise all records would share one time and the
        // start time check could not tell the first push from a later one.
        match.Run(1);
    }
    EXPECT_EQ(ring.GetCount(), 12);
    // Twelve slots were filled and the thirteenth record went into slot 0, so slot 1 is written
    // next.
    EXPECT_EQ(ring.GetNext(), 1);
    // The start time outlives its record: kind 1 has been overwritten, yet the time of that first
    // push stays.
    EXPECT_EQ(ring.GetStartTime(), firstTime);
    ASSERT_NE(ring.GetRecent(0), nullptr);
    EXPECT_EQ(ring.GetRecent(0)->kind, 13);
    // Counts back from the newest, so 11 steps before kind 13 is kind 2, the oldest one left.
    EXPECT_EQ(ring.GetRecent(11)->kind, 2);
    // Beyond the count: no record rather than an unwritten slot.
    EXPECT_EQ(ring.GetRecent(12), nullptr);
    EXPECT_EQ(ring.GetRecent(-1), nullptr);
}

// ---- Inside a match --------------------------------------------------------------

class BallPlayInMatch : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        m_player = m_match.GameRef().GetTeam(0)->GetPlayer(5);
    }
    // Read from the player himself, so the expected values follow his data and not fixed numbers.
    float Ability(int32_t id) const { return Ai::GetBaseAbility(*m_player->GetAbilities(), id); }

    test::MatchHarness m_match;
    // Borrowed from m_match, so it is not deleted here.
    Ai::Player* m_player = nullptr;
};

TEST_F(BallPlayInMatch, StrikeKindFromThePlayer) {
    m_player->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    // He faces +z and the target lies at -z, straight behind him. The foot flag alone then
    // separates 8 from 9.
    m_player->SetOrientation(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    m_player->SetFootFlag(false);
    EXPECT_EQ(Ai::ChooseStrikeKind(m_player, Vector3(0.0f, 0.0f, -10.0f, 1.0f), 0), 8);
    m_player->SetFootFlag(true);
    EXPECT_EQ(Ai::ChooseStrikeKind(m_player, Vector3(0.0f, 0.0f, -10.0f, 1.0f), 0), 9);
}

TEST_F(BallPlayInMatch, AirPassLaunchByContactKind) {
    Ai::PaAirPass header(m_player);
    header.SetRanges();
    header.SetContactKind(3);
    header.SetRanges();
    header.SetTargetPoint(Vector3(10.0f, 2.0f, 0.0f, 1.0f));
    // 100 is beyond the range, so the distance is cut to the range's top. The kick below asks for
    // 1 and is raised to the range's low end.
    header.SetUpLaunch(100.0f);
    EXPECT_EQ(header.GetLaunchKind(), 1);
    EXPECT_FLOAT_EQ(header.GetLaunchSkill(), (Ability(Ai::kHeadingJump) + Ability(Ai::kHeadingAccuracy)) * 0.5f);
    EXPECT_EQ(header.GetLaunchDistance(), header.GetRange(0).max);
    // The height of 2 given with the target does not last; the pass aims at 0.108.
    EXPECT_FLOAT_EQ(header.GetTarget().y, 0.108f);

    m_player->SetPositionCode(3);
    Ai::PaAirPass kick(m_player);
    kick.SetContactKind(2);
    kick.SetRanges();
    kick.SetUpLaunch(1.0f);
    EXPECT_EQ(kick.GetLaunchKind(), 2);
    // With both passing abilities at 0.8 this is 0.5 + 0.2 + 0.2 = 0.9. Position code 5 starts
    // from 0.25 and would give 0.65.
    EXPECT_FLOAT_EQ(kick.GetLaunchSkill(),
                    0.5f + 0.25f * Ability(Ai::kPassingAccuracy) + 0.25f * Ability(Ai::kPassingVision));
    EXPECT_EQ(kick.GetLaunchDistance(), kick.GetRange(0).min);
    m_player->SetPositionCode(5);
    // The position code is read again on each launch, so the same action gives a new skill without
    // being rebuilt.
    kick.SetUpLaunch(20.0f);
    EXPECT_FLOAT_EQ(kick.GetLaunchSkill(),
                    0.25f + 0.25f * Ability(Ai::kPassingAccuracy) + 0.25f * Ability(Ai::kPassingVision));
}

TEST_F(BallPlayInMatch, LoftShortAndRangesOfThePasses) {
    Ai::PaAirPass pass(m_player);
    pass.SetOrigin(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    pass.SetTargetPoint(Vector3(30.0f, 0.0f, 0.0f, 1.0f));
    // The limit belongs to the lofted side: exactly 30 m gives kind 2, and 29.9 m gives 0.
    EXPECT_EQ(pass.GetLoftKind(), 2);
    pass.SetTargetPoint(Vector3(29.9f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pass.GetLoftKind(), 0);
    EXPECT_EQ(pass.AimsShortOfReceiver(), 0);
    EXPECT_EQ(pass.GetKnockDownFlag(), 0);
    Ai::PaKnockDown knockDown(m_player);
    EXPECT_EQ(knockDown.AimsShortOfReceiver(), 0);
    // The first pair becomes the speed range; the second must not leak into it.
    knockDown.SetRanges({5.0f, 17.0f}, {1.0f, 2.0f});
    EXPECT_EQ(knockDown.GetSpeedRange().min, 5.0f);
    EXPECT_EQ(knockDown.GetSpeedRange().max, 17.0f);
    EXPECT_EQ(pass.GetReceiver(), nullptr);
    pass.SetReceiver(m_player);
    EXPECT_EQ(pass.GetReceiver(), m_player);
}

TEST_F(BallPlayInMatch, TimedActionFlagsAndMoves) {
    Ai::PaShimmy shimmy(m_player);
    Ai::PaSpinFeint spin(m_player);
    Ai::PaStepOver step(m_player);
    Ai::PaKnockAhead knock(m_player);
    // The calls go through the base type, so each class has to answer for itself. The order here
    // fixes the numbers: 48 for the shimmy up to 51 for the knock-ahead.
    const Ai::PaSpecialPass* moves[] = {&shimmy, &spin, &step, &knock};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(moves[i]->GetMoveNumber(), 48 + i);
        EXPECT_EQ(moves[i]->KeepsBall(), 1);
    }
    EXPECT_TRUE(shimmy.IsA(Ai::CLASS_PASPECIALPASS));

    Ai::PaControl control(m_player);
    EXPECT_EQ(control.IsPostContactFrame(), 0);
    control.SetTargetCharacter(m_player);
    control.Interrupt(1);
    EXPECT_TRUE(control.IsInterrupted());
    // The contact target stays; the interruption stops the motion instead
    // (the stop plan starts in the plan manager's next update).
    EXPECT_EQ(control.GetTargetCharacter(), m_player);
    m_match.Run(1);
    EXPECT_TRUE(m_player->IsPlayingMotion(0));
    for (int32_t kind : {-1, 2, 7, 9}) {
        // A new action for each kind keeps one kind's answer from carrying over to the next.
        Ai::PaControl other(m_player);
        EXPECT_EQ(other.SetContactKind(kind), 1) << kind;
        EXPECT_TRUE(other.MayRequestContact()) << kind;
    }
    EXPECT_EQ(control.SetContactKind(3), Ai::PaOneTime::kNoContactRequest);
    EXPECT_FALSE(control.MayRequestContact());

    Ai::PaShot shot(m_player);
    shot.SetTarget(Vector3(52.5f, 1.0f, 0.0f, 1.0f), 0.8f);
    // Setting the target already chose the strike kind, and did so as a shot, mode 1.
    EXPECT_EQ(shot.GetStrikeKind(), Ai::ChooseStrikeKind(m_player, Vector3(52.5f, 1.0f, 0.0f, 1.0f), 1));
}

TEST_F(BallPlayInMatch, BallUserRolesInheritAndServeEntries) {
    Ai::PrPossessor possessor(m_player);
    Ai::PrReceiver receiver(m_player);
    Ai::PrKeeperPossessor keeper(m_player);
    Ai::PrKeeperRcv keeperReceiver(m_player);
    EXPECT_EQ(possessor.WantsToInheritFrom(&receiver), 1);
    EXPECT_EQ(receiver.WantsToInheritFrom(&keeperReceiver), 1);
    EXPECT_EQ(receiver.WantsToInheritFrom(&keeper), 0);
    EXPECT_EQ(keeper.WantsToInheritFrom(nullptr), 0);
    EXPECT_EQ(possessor.GetReceptionEntry(), nullptr);
    // Serves only as a distinct address to compare; nothing reads through it as an entry.
    auto* entry = reinterpret_cast<Ai::ReceiverEntry*>(&possessor);
    receiver.SetReceptionEntry(entry);
    EXPECT_EQ(receiver.GetReceptionEntry(), entry);
    // A receiver remembers its actions; a knock-ahead among the recent ones
    // counts.
    EXPECT_EQ(receiver.HistoryHasNoKnockAhead(), 1);
    Ai::TimedRecordRing::Record knockAhead;
    knockAhead.kind = Ai::PrReceiver::kHistoryKnockAhead;
    receiver.GetHistory().Push(knockAhead);
    // Covers the knock-ahead with a newer record, so a check of the latest record alone would miss
    // it.
    receiver.GetHistory().Push(Ai::TimedRecordRing::Record());
    EXPECT_EQ(receiver.HistoryHasNoKnockAhead(), 0);
}

TEST_F(BallPlayInMatch, VisionSeesEveryOtherPlayer) {
    Ai::CpuBallUserTactics tactics(m_player);
    tactics.Refresh();
    const Ai::BallUserVision& vision = tactics.GetVision();
    const float skill = Ability(Ai::kPassingVision);
    // 40 m at skill 0 up to 50 m at skill 1.
    EXPECT_NEAR(vision.GetRange(), 40.0f + 10.0f * skill, 1e-4f);
    // The full field is 180 to 340 degrees. The factor turns degrees into radians, and the half
    // makes it the angle to either side.
    EXPECT_NEAR(vision.GetHalfFieldOfView(), (180.0f + 160.0f * skill) * 0.017453292f * 0.5f, 1e-4f);
    EXPECT_NEAR(vision.GetNearRadius(), 4.0f + 6.0f * skill, 1e-4f);

    float distance = 0.0f, angle = 0.0f;
    // The point is 100 m away, far beyond the range above, and still counts as seen. The call also
    // fills in distance and angle.
    EXPECT_EQ(vision.CanSee(distance, angle, Vector3(0, 0, 0, 1), Vector3(0, 0, -100.0f, 1)), 1);
    EXPECT_FLOAT_EQ(distance, 100.0f);
    EXPECT_NEAR(angle, 1.5f * Ai::kPi, 1e-5f);

    m_player->SetOrientation(Vector3(0.0f, 0.0f, -1.0f, 0.0f));
    tactics.Evaluate();
    EXPECT_NEAR(tactics.GetFacing(), 1.5f * Ai::kPi, 1e-5f);
    int32_t seen = 0;
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < 11; ++i) seen += tactics.GetSight(side, i).seen;
    // Two teams of 11 less the player himself, whose own record stays unseen.
    EXPECT_EQ(seen, 21);
    EXPECT_EQ(tactics.GetSight(0, 5).seen, 0);
    // The sight records are the memory's: every seen player is remembered.
    int32_t valid = 0;
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < 11; ++i) valid += tactics.GetMemory().GetRecord(side, i).valid;
    EXPECT_EQ(valid, 21);
}

TEST_F(BallPlayInMatch, RegistryFactoriesMakeTheirClasses) {
    for (int32_t id : {Ai::CLASS_PAGROUNDPASS, Ai::CLASS_PATHROUGHGROUNDPASS, Ai::CLASS_PAKNOCKDOWN,
                       Ai::CLASS_PAAIRPASS, Ai::CLASS_PADEFENSIVECLEARANCE, Ai::CLASS_PAKEEPERAIRPASS,
                       Ai::CLASS_PACROSS, Ai::CLASS_PAKNOCKAHEAD, Ai::CLASS_PASPINFEINT, Ai::CLASS_PASTEPOVER,
                       Ai::CLASS_PASHIMMY, Ai::CLASS_PASHOT, Ai::CLASS_PRPOSSESSOR, Ai::CLASS_PRKEEPERPOSSESSOR,
                       Ai::CLASS_PRRECEIVER, Ai::CLASS_PRKEEPERRCV, Ai::CLASS_PAKEEPERGROUNDPASS}) {
        Ai::Object* made = Ai::CreateById(id, m_player);
        ASSERT_NE(made, nullptr) << id;
        // Catches a factory registered under another class's id.
        EXPECT_EQ(made->GetClassRecord().GetId(), id);
        // The object was made without a reference being added, so it is deleted directly.
        delete made;
    }
    // The set-piece kicks follow the registry's parents.
    Ai::PaGoalKick goalKick(m_player);
    EXPECT_TRUE(goalKick.IsA(Ai::CLASS_PAAIRPASS));
    EXPECT_FALSE(goalKick.IsA(Ai::CLASS_PASETPIECEAIRPASS));
    // The registry's parents and the C++ base classes are separate records of descent, and here
    // both must name the air pass.
    EXPECT_NE(dynamic_cast<Ai::PaAirPass*>(&goalKick), nullptr);
    // The abstract and directly built classes have no factory.
    for (int32_t id : {Ai::CLASS_PAONETIME, Ai::CLASS_PAPASS, Ai::CLASS_PACONTROL, Ai::CLASS_PRBALLUSER})
        EXPECT_EQ(Ai::CreateById(id, m_player), nullptr) << id;
}

}  // namespace
