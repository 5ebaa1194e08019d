// The action chooser's heuristic on evaluations made by hand: what a pass
// that nobody meets hands the opponents.
#include <gtest/gtest.h>

#include <cmath>

#include "app/modules/ac/AcHeuristic.h"

namespace {

using Eval = Ai::BallPlayEvaluation;
using Info = ZELACHighLevelActionInfo;

// A side attacking +x on a 104 m pitch, its user in his own half.
Eval OwnHalf(float x, float z) {
    Eval e;
    e.side = 0;
    e.userIndex = 5;
    e.possessor = 1;
    e.x = x;
    e.z = z;
    e.attackSign = 1.0f;
    e.halfLength = 52.0f;
    e.halfWidth = 34.0f;
    e.halfGoalWidth = 3.66f;
    e.penaltySpotX = 41.0f;
    e.playerCount = 11;
    e.nearestOpponent = 4.0f;
    e.nearestOpponentX = x + 4.0f;
    e.nearestOpponentZ = z;
    return e;
}

void OfferGroundPass(Eval& e, int mate, float x, float z) {
    Ai::BallPlayPassOption& o = e.passes[mate][Eval::kGround];
    o.valid = 1;
    o.x = x;
    o.z = z;
    o.margin = 3.0f;
    o.flightTime = 0.9f;
    o.lead = 1.0f;
}

// Our side in its own half with a pass back and wide to 3 and one up the
// pitch to 7 on offer.
Eval TwoGroundPassesOnOffer() {
    Eval e = OwnHalf(-10.0f, 0.0f);
    OfferGroundPass(e, 3, -4.0f, 8.0f);
    OfferGroundPass(e, 7, 12.0f, -6.0f);
    return e;
}

// The chooser's pick between them, a ground pass either way: true for 7.
bool ChoosesThePassUpThePitch(const Eval& e, const ac::Weights& w, const char* name) {
    ac::State state;
    Info info{};
    ac::Choose(e, w, state, info);
    EXPECT_EQ(info.Word(Info::kKind), ac::kGroundPass) << name;
    return (info.Word(Info::kTarget) & 0xF) == 7;
}

TEST(AcHeuristic, APassLineMeetsHisOwnGoalOnlyBetweenThePostsAndGoingBack) {
    struct Case {
        const char* name;
        float fromX, fromZ, toX, toZ;
        bool meets;
    } cases[] = {
        {"straight back to the keeper", -24.0f, 3.5f, -44.0f, 3.9f, true},
        {"back to beside the post, within the margin", -24.0f, 0.0f, -44.0f, 2.8f, true},
        {"back towards the corner flag", -24.0f, 0.0f, -44.0f, 12.0f, false},
        {"forward, the goal behind the passer", -24.0f, 0.0f, -10.0f, 0.0f, false},
        {"square across his own area", -44.0f, -10.0f, -44.0f, 10.0f, false},
    };
    for (const Case& c : cases) {
        Eval e = OwnHalf(c.fromX, c.fromZ);
        EXPECT_EQ(ac::PassLineMeetsOwnGoal(e, c.toX, c.toZ), c.meets) << c.name;
    }
    // The other side's own goal is at +x.
    Eval away = OwnHalf(24.0f, 0.0f);
    away.attackSign = -1.0f;
    EXPECT_TRUE(ac::PassLineMeetsOwnGoal(away, 44.0f, 1.0f));
    EXPECT_FALSE(ac::PassLineMeetsOwnGoal(away, 10.0f, 1.0f));
}

// A sure pass back to the keeper in line with the goal still runs into it
// when he misses it: the chooser weighs that, and plays the same pass to a
// keeper standing off the line of the goal.
TEST(AcHeuristic, ABackPassInLineWithHisOwnGoalIsNotPlayed) {
    ac::Weights w;
    w.goalValue = 5.0;
    struct Case {
        const char* name;
        float keeperZ;
        bool passedToKeeper;
    } cases[] = {
        {"keeper in line with the goal", 3.9f, false},
        {"keeper off the goal's line", -14.0f, true},
    };
    for (const Case& c : cases) {
        Eval e = OwnHalf(-24.0f, 3.5f);
        OfferGroundPass(e, 0, -44.0f, c.keeperZ);
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        const bool toKeeper = info.Word(Info::kKind) == ac::kGroundPass && (info.Word(Info::kTarget) & 0xF) == 0;
        EXPECT_EQ(toKeeper, c.passedToKeeper) << c.name << ": kind " << info.Word(Info::kKind);
    }
}

// A pass into space ahead of a team-mate who must sprint from where he
// stands to meet it runs on past him; the same pass to a team-mate already
// beside its target is played. Without the receiver's pace weighed the far
// pass, higher up the pitch, wins.
TEST(AcHeuristic, APassTheReceiverCannotRunOntoIsNotPlayed) {
    struct Case {
        const char* name;
        double runPace;
        float reach;  // m from the far pass's receiver to its target
        bool farPass;
    } cases[] = {
        {"receiver beside the far target", 3.0, 1.0f, true},
        {"receiver 9 m from the far target", 3.0, 9.0f, false},
        {"pace not weighed", 0.0, 9.0f, true},
    };
    for (const Case& c : cases) {
        ac::Weights w;
        w.runPace = c.runPace;
        Eval e = TwoGroundPassesOnOffer();
        e.passes[3][Eval::kGround].reach = 0.5f;
        e.passes[7][Eval::kGround].reach = c.reach;
        EXPECT_EQ(ChoosesThePassUpThePitch(e, w, c.name), c.farPass) << c.name;
    }
}

// A pass's lead: none with an opponent at the ball's way first, a share
// from leadEdge just after him up to the whole at leadFull (in proportion
// without an edge), the whole when the lead is not weighed.
TEST(AcHeuristic, ThePassLeadLeavesItsShareOfTheChance) {
    struct Case {
        double leadFull, leadEdge, lead, share;
    } cases[] = {
        {0.9, 0.65, -0.1, 0.0},  {0.9, 0.65, 0.0, 0.0},  {0.9, 0.65, 0.01, 0.6539},
        {0.9, 0.65, 0.45, 0.825}, {0.9, 0.65, 0.9, 1.0},  {0.9, 0.65, 2.0, 1.0},
        {0.25, 0.0, 0.1, 0.4},    {0.25, 0.0, 0.3, 1.0},  {0.0, 0.65, -1.0, 1.0},
    };
    for (const Case& c : cases) {
        ac::Weights w;
        w.leadFull = c.leadFull;
        w.leadEdge = c.leadEdge;
        EXPECT_NEAR(ac::LeadShare(w, c.lead), c.share, 1e-3)
            << "full " << c.leadFull << " edge " << c.leadEdge << " lead " << c.lead;
    }
}

// Passes that an opponent only just fails to reach are cut out one time in
// four (a match's passes ahead of every opponent by a quarter to half a
// second reached a team-mate three times in four, those by three quarters of
// a second nineteen times in twenty): a sideways pass well clear of everyone
// is played rather than one up the pitch only just ahead of an opponent,
// which is played once it too is clear. Weighed sure from a quarter of a
// second, the pass up the pitch won whatever its lead.
TEST(AcHeuristic, APassOnlyJustAheadOfAnOpponentGivesWayToAClearOne) {
    struct Case {
        const char* name;
        double leadFull, leadEdge;
        float forwardLead;
        bool forward;
    } cases[] = {
        {"forward pass only just ahead", 0.9, 0.65, 0.3f, false},
        {"forward pass clear too", 0.9, 0.65, 0.9f, true},
        {"sure from a quarter of a second", 0.25, 0.0, 0.3f, true},
    };
    for (const Case& c : cases) {
        ac::Weights w;
        w.leadFull = c.leadFull;
        w.leadEdge = c.leadEdge;
        Eval e = TwoGroundPassesOnOffer();
        e.passes[3][Eval::kGround].lead = 0.9f;
        e.passes[7][Eval::kGround].lead = c.forwardLead;
        EXPECT_EQ(ChoosesThePassUpThePitch(e, w, c.name), c.forward) << c.name;
    }
}

// A wide player in the last 30 m with team-mates in the area crosses, not
// only one in the pitch's crossing zone by the goal line; farther out or in
// the middle he passes.
TEST(AcHeuristic, AWidePlayerInTheLastThirdCrosses) {
    struct Case {
        const char* name;
        double crossFrom;
        float x, z;
        bool crosses;
    } cases[] = {
        {"wide, 25 m out", 30.0, 27.0f, 25.0f, true},
        {"wide, 25 m out, only the zone by the line", 0.0, 27.0f, 25.0f, false},
        {"wide, 35 m out", 30.0, 17.0f, 25.0f, false},
        {"central, 25 m out", 30.0, 27.0f, 8.0f, false},
    };
    for (const Case& c : cases) {
        ac::Weights w;
        w.crossPerMate = 0.5;
        w.crossFrom = c.crossFrom;
        w.crossWide = 14.0;
        Eval e = OwnHalf(c.x, c.z);
        e.matesInArea = 2;
        OfferGroundPass(e, 6, c.x - 7.0f, c.z * 0.5f);
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        EXPECT_EQ(info.Word(Info::kKind) == ac::kCross, c.crosses) << c.name << ": kind " << info.Word(Info::kKind);
    }
}

// A cross goes to the team-mate in the area whom a ball reaches with the
// most room, not to the penalty spot whoever stands there; a man outside
// the area or clearly offside is no target, and with nobody to aim at it
// goes to the spot.
TEST(AcHeuristic, ACrossIsAimedAtTheTeamMateInTheAreaWithTheMostRoom) {
    struct Air {
        int mate;
        float x, z, margin, offsideBy;
    };
    struct Case {
        const char* name;
        Air options[3];
        int count;
        float aimX, aimZ;
    } cases[] = {
        {"near post and far post, the far one freer", {{8, 46.0f, 4.0f, 3.0f, 0.0f}, {9, 44.0f, -6.0f, 7.0f, 0.0f}}, 2,
         44.0f, -6.0f},
        {"the freer man outside the area", {{8, 46.0f, 4.0f, 3.0f, 0.0f}, {9, 30.0f, -6.0f, 9.0f, 0.0f}}, 2, 46.0f, 4.0f},
        {"the freer man clearly offside", {{8, 46.0f, 4.0f, 3.0f, 0.0f}, {9, 47.0f, -2.0f, 9.0f, 8.0f}}, 2, 46.0f, 4.0f},
        {"no air ball into the area", {{9, 30.0f, -6.0f, 9.0f, 0.0f}}, 1, 41.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ac::Weights w;
        w.crossPerMate = 0.9;
        w.offsideSeen = 5.0;
        Eval e = OwnHalf(42.0f, 28.0f);
        e.inCrossingZone = 1;
        e.matesInArea = 2;
        for (int i = 0; i < c.count; ++i) {
            Ai::BallPlayPassOption& o = e.passes[c.options[i].mate][Eval::kAir];
            o.valid = 1;
            o.x = c.options[i].x;
            o.z = c.options[i].z;
            o.margin = c.options[i].margin;
            o.flightTime = 60.0f;  // no air pass of its own wins over the cross
            o.offsideBy = c.options[i].offsideBy;
        }
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        ASSERT_EQ(info.Word(Info::kKind), ac::kCross) << c.name;
        // The target word packs x and -z in eighths of a metre.
        const uint32_t word = uint32_t(info.Word(Info::kTarget));
        const int32_t px = int32_t((word >> 4) & 0x3FFF) << 18 >> 18, pz = int32_t((word >> 18) & 0x3FFF) << 18 >> 18;
        EXPECT_NEAR(px / 8.0, c.aimX, 0.2) << c.name;
        EXPECT_NEAR(-pz / 8.0, c.aimZ, 0.2) << c.name;
    }
    // Nobody in the area yet: a runner a through ball meets there counts,
    // and the cross goes to where it meets him; with no such runner the
    // wide man does not cross.
    for (const bool runner : {true, false}) {
        ac::Weights w;
        w.crossPerMate = 0.9;
        Eval e = OwnHalf(42.0f, 28.0f);
        e.inCrossingZone = 1;
        e.matesInArea = 0;
        Ai::BallPlayPassOption& o = e.passes[9][Eval::kThrough];
        o.valid = 1;
        o.x = runner ? 45.0f : 33.0f;
        o.z = 6.0f;
        o.margin = 0.2f;
        o.flightTime = 60.0f;
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        ASSERT_EQ(info.Word(Info::kKind) == ac::kCross, runner) << "runner " << runner;
        if (!runner) continue;
        const uint32_t word = uint32_t(info.Word(Info::kTarget));
        EXPECT_NEAR((int32_t((word >> 4) & 0x3FFF) << 18 >> 18) / 8.0, 45.0, 0.2);
        EXPECT_NEAR(-(int32_t((word >> 18) & 0x3FFF) << 18 >> 18) / 8.0, 6.0, 0.2);
    }
}

// A holding keeper throws the best pass within his long throw: a better one
// beyond it made him punt the ball away, passing up the nearer one.
TEST(AcHeuristic, AHoldingKeeperThrowsTheBestPassWithinHisReach) {
    struct Case {
        const char* name;
        float farX;  // the far pass's target; the near one is 18 m out
        int32_t kind, target;
    } cases[] = {
        {"a better pass 45 m away", 2.0f, ac::kKeeperThrow, 2},
        {"the better pass within the long throw", -26.0f, ac::kKeeperLongThrow, 7},
    };
    for (const Case& c : cases) {
        ac::Weights w;
        Eval e = OwnHalf(-47.0f, 0.0f);
        e.keeperHolding = 1;
        e.nearestOpponent = 30.0f;
        OfferGroundPass(e, 2, -29.0f, 5.0f);
        OfferGroundPass(e, 7, c.farX, -5.0f);
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        EXPECT_EQ(info.Word(Info::kKind), c.kind) << c.name;
        EXPECT_EQ(info.Word(Info::kTarget) & 0xF, c.target) << c.name;
    }
}

// A holding keeper with nobody near and no pass drops the ball to play it
// on, but not on his own goal line: there a ball dropped at his feet went
// into his net.
TEST(AcHeuristic, AKeeperOnHisGoalLinePuntsRatherThanDrops) {
    const struct {
        const char* name;
        float x;
        double fromLine;
        int32_t kind;
    } cases[] = {
        {"on his line", -51.5f, 4.0, ac::kKeeperPunt},
        {"at the six-yard line", -46.5f, 4.0, ac::kKeeperDrop},
        {"on his line, no limit", -51.5f, 0.0, ac::kKeeperDrop},
    };
    for (const auto& c : cases) {
        ac::Weights w;
        w.dropFromLine = c.fromLine;
        Eval e = OwnHalf(c.x, 0.0f);
        e.keeperHolding = 1;
        e.nearestOpponent = 30.0f;
        e.clearanceX = 10.0f;
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        EXPECT_EQ(info.Word(Info::kKind), c.kind) << c.name;
    }
}

// The knowledge file's frames between decisions, whole and within reason:
// a huge number was cast to an integer as it stood.
TEST(AcHeuristic, DecideFramesAreWholeAndBounded) {
    const struct {
        double value;
        int32_t frames;
    } cases[] = {{10.0, 10}, {10.7, 10}, {0.0, 1}, {-4.0, 1}, {1e300, ac::kMaxDecideFrames}};
    for (const auto& c : cases) {
        ac::Weights w;
        w.decideFrames = c.value;
        EXPECT_EQ(ac::DecideFrames(w), c.frames) << c.value;
    }
}

// A shot is struck at the knowledge's power, or at less where the
// evaluation finds that power would carry it over the bar: however it is
// struck (lift 0), when struck cleanly (lift 1), only when struck without
// error (lift 2), or a share between.
TEST(AcHeuristic, AShotIsStruckNoHarderThanBringsItUnderTheBar) {
    const struct {
        float underBar, clean, top;
        double lift, power;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 0.0, 0.6},   {0.6f, 0.6f, 0.6f, 0.0, 0.6},   {0.35f, 0.35f, 0.35f, 0.0, 0.35},
        {0.3f, 0.5f, 0.5f, 0.0, 0.3},   {0.3f, 0.5f, 0.5f, 1.0, 0.5},   {0.3f, 0.5f, 0.5f, 0.5, 0.4},
        {0.3f, 0.9f, 0.9f, 1.0, 0.6},   {0.3f, 0.5f, 0.5f, -1.0, 0.3},
        // Past 1 on toward the power only an error-free strike brings under
        // the bar, at most all the way.
        {0.3f, 0.5f, 0.58f, 1.5, 0.54}, {0.3f, 0.5f, 0.58f, 2.0, 0.58}, {0.3f, 0.5f, 0.58f, 3.0, 0.58},
        // An evaluation whose clean power is unset or below the sure one,
        // and one whose top power lies below the clean one.
        {0.4f, 0.2f, 0.2f, 1.0, 0.4},   {0.3f, 0.5f, 0.4f, 2.0, 0.5},
    };
    for (const auto& c : cases) {
        ac::Weights w;
        w.shotStrength = 0.6;
        w.shotLift = c.lift;
        Eval e = OwnHalf(36.0f, 0.0f);
        e.nearestOpponent = 5.0f;
        e.shotOpenShare = e.shotClearShare = 1.0f;
        e.shotDistance = 16.0f;
        e.shotDistanceFactor = e.shotPressureFactor = 0.0f;
        e.shotPower = c.underBar;
        e.shotPowerClean = c.clean;
        e.shotPowerTop = c.top;
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        ASSERT_EQ(info.Word(Info::kKind), ac::kShot) << c.underBar << " " << c.lift;
        EXPECT_NEAR(info.Word(Info::kStrength) / 4096.0, c.power, 1.0 / 4096.0) << c.underBar << " " << c.lift;
    }
}

// From near the goal any opening is worth a shot; from distance only a lane
// the outfield players leave clear, and never from beyond the range.
TEST(AcHeuristic, AShotFromDistanceNeedsAClearLane) {
    const struct {
        const char* what;
        float distance, clear;
        bool shot;
    } cases[] = {
        {"near, crowded", 14.0f, 0.3f, true},     {"far, lane clear", 22.0f, 0.8f, true},
        {"far, lane crowded", 22.0f, 0.4f, false}, {"far, lane just open", 22.0f, 0.6f, true},
        {"beyond the range", 27.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        ac::Weights w;
        w.goalValue = 5.0;
        w.keeperShare = 0.5;
        w.shotRange = 24.0;
        w.shotFarFrom = 17.0;
        w.shotFarOpen = 0.6;
        Eval e = OwnHalf(52.0f - c.distance, 0.0f);
        e.nearestOpponent = 5.0f;
        e.shotOpenShare = c.clear * 0.5f;
        e.shotClearShare = c.clear;
        e.shotDistance = c.distance;
        e.shotDistanceFactor = c.distance / 52.0f;
        e.shotPressureFactor = 0.0f;
        e.shotPower = 0.6f;
        // A sure pass square to a team-mate: what he plays instead.
        OfferGroundPass(e, 7, e.x, 10.0f);
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        EXPECT_EQ(info.Word(Info::kKind) == ac::kShot, c.shot) << c.what;
    }
}

}  // namespace

namespace ac_heuristic_aim {

// Where the strike puts a computer's shot across the goal line for the
// chooser's target word: the target's turn from the goal's centre, a
// radian of it the evaluation's spread across.
double StruckAcross(const Eval& e, const Info& info) {
    const uint32_t word = uint32_t(info.Word(Info::kTarget));
    auto field = [](uint32_t v) { return double(int32_t(v << 18) >> 18) / 8.0; };
    const double x = field((word >> 4) & 0x3FFF), z = -field((word >> 18) & 0x3FFF);
    const double goalX = e.attackSign * e.halfLength;
    const double turn = std::remainder(std::atan2(z - e.z, x - e.x) - std::atan2(-e.z, goalX - e.x), 2.0 * M_PI);
    return e.attackSign * turn * e.shotAimSpread;
}

// A shot goes to the side of the goal the keeper leaves open as the
// shooter sees him, the far post's side when he covers the middle, from
// either end; without the weight it goes at the centre.
TEST(AcHeuristic, AShotAimsAtTheSideTheKeeperLeavesOpen) {
    const struct {
        const char* what;
        float attackSign, ballZ, keeperZ;
        double shotAim;
        double across;  // in half goal widths
    } cases[] = {
        {"keeper to the left", 1.0f, 0.0f, 1.0f, 0.5, -0.5},
        {"keeper to the right", 1.0f, 0.0f, -1.0f, 0.5, 0.5},
        // From 12 m out and 6 m across, a keeper 2 m off his line in the
        // middle of the goal stands on the line to 1.2 m beyond the centre:
        // the near side is open; one on the line to the centre leaves the
        // far post.
        {"keeper central, shooter right", 1.0f, 6.0f, 0.0f, 0.5, 0.5},
        {"keeper on the line to the centre", 1.0f, 6.0f, 1.0f, 0.5, -0.5},
        {"keeper on the near post's line", 1.0f, 6.0f, 1.5f, 0.6, -0.6},
        {"the other end", -1.0f, 0.0f, 1.0f, 0.5, -0.5},
        {"the other end, shooter across", -1.0f, -6.0f, 0.0f, 0.5, -0.5},
        {"no aim", 1.0f, 0.0f, 1.0f, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        ac::Weights w;
        w.shotAim = c.shotAim;
        Eval e = OwnHalf(c.attackSign * 40.0f, c.ballZ);
        e.attackSign = c.attackSign;
        e.nearestOpponent = 5.0f;
        e.nearestOpponentX = e.x + c.attackSign * 4.0f;
        e.shotOpenShare = e.shotClearShare = 1.0f;
        e.shotDistance = 12.0f;
        e.shotDistanceFactor = e.shotPressureFactor = 0.0f;
        e.hasKeeper = 1;
        e.keeperX = c.attackSign * 50.0f;
        e.keeperZ = c.keeperZ;
        e.shotAimSpread = 2.8f;
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        ASSERT_EQ(info.Word(Info::kKind), ac::kShot) << c.what;
        EXPECT_NEAR(ac::ShotAimAcross(e, w), c.across * 3.66, 1e-4) << c.what;
        // The struck aim lands there (to the target word's eighth of a metre).
        EXPECT_NEAR(StruckAcross(e, info), c.across * 3.66, 0.1) << c.what;
    }
}

}  // namespace ac_heuristic_aim

namespace {

// A dribble's heading within a free arc: its middle while that keeps the
// ball on the pitch; a middle over a line gives, with the edge weight, the
// heading nearest straight up the pitch that keeps the edge's angle from
// the opponents at the arc's ends and its end on the pitch, and nothing
// when no heading does (or without the weight).
TEST(AcHeuristic, ADribbleTakesTheHeadingNearestUpThePitchWithinItsFreeArc) {
    constexpr double kDeg = 3.14159265358979 / 180.0;
    struct Case {
        const char* name;
        float x, z, attackSign;
        double middle, width, edge;  // degrees
        bool found;
        double heading;  // degrees, within 2
    } cases[] = {
        {"no edge: the arc's middle", 0.0f, 0.0f, 1.0f, 170.0, 300.0, 0.0, true, 170.0},
        {"middle on the pitch: the middle whatever the edge", 0.0f, 0.0f, 1.0f, 170.0, 300.0, 30.0, true, 170.0},
        {"middle over the touchline: forward along it", 0.0f, 31.0f, 1.0f, 90.0, 200.0, 30.0, true, 20.0},
        {"the same attacking -x", 0.0f, 31.0f, -1.0f, 90.0, 200.0, 30.0, true, 160.0},
        {"only back free: back along the line, not over it", 0.0f, 31.0f, 1.0f, 150.0, 160.0, 10.0, true, 161.7},
        {"arc narrower than twice the edge: nothing", 0.0f, 31.0f, 1.0f, 90.0, 40.0, 30.0, false, 0.0},
        {"only over the touchline free: nothing", 0.0f, 32.0f, 1.0f, 90.0, 40.0, 10.0, false, 0.0},
        {"no edge, its middle off the pitch: nothing", 0.0f, 31.0f, 1.0f, 90.0, 200.0, 0.0, false, 0.0},
    };
    for (const Case& c : cases) {
        Eval e = OwnHalf(c.x, c.z);
        e.attackSign = c.attackSign;
        ac::Weights w;
        w.dribbleEdge = c.edge;
        double heading = 0.0;
        ASSERT_EQ(ac::DribbleHeading(e, w, c.middle * kDeg, c.width * kDeg, heading), c.found) << c.name;
        if (!c.found) continue;
        const double difference = std::remainder(heading - c.heading * kDeg, 2.0 * 3.14159265358979);
        EXPECT_NEAR(difference / kDeg, 0.0, 2.0) << c.name << ": " << heading / kDeg;
        EXPECT_LE(std::fabs(e.z + w.dribbleLength * std::sin(heading)), e.halfWidth - 1.0) << c.name;
    }
}

// A wide man 4 m from the touchline, an opponent 5 m away ahead of him on
// the inside and the one team-mate on offer marked in the middle: the free
// arc runs from beside the opponent round behind him to down the line, its
// middle over the touchline. Without the edge weight he has no dribble and
// gives the marked man the ball; with it he carries it down the line.
TEST(AcHeuristic, AWideManWithAnOpenTouchlineCarriesDownTheLine) {
    constexpr double kDeg = 3.14159265358979 / 180.0;
    struct Case {
        const char* name;
        double edge;
        bool carries;
    } cases[] = {
        {"no edge", 0.0, false},
        {"30 degrees inside its edges", 30.0, true},
    };
    for (const Case& c : cases) {
        Eval e = OwnHalf(0.0f, 30.0f);
        e.nearestOpponent = 5.0f;
        e.nearestOpponentX = 3.0f;
        e.nearestOpponentZ = 26.0f;
        // The opponent blocks -93 to -13 degrees; the rest is free.
        e.arcCount = 1;
        e.arcHeading[0] = float(127.0 * kDeg);
        e.arcWidth[0] = float(280.0 * kDeg);
        OfferGroundPass(e, 9, 10.0f, 2.0f);
        e.passes[9][Eval::kGround].margin = 0.6f;
        ac::Weights w;
        w.dribbleEdge = c.edge;
        // As the sample teams: no clearance with the opponent 5 m off.
        w.clearanceNear = 3.0;
        ac::State state;
        Info info{};
        ac::Choose(e, w, state, info);
        if (!c.carries) {
            EXPECT_EQ(info.Word(Info::kKind), ac::kGroundPass) << c.name;
            EXPECT_EQ(info.Word(Info::kTarget) & 0xF, 9) << c.name;
            continue;
        }
        ASSERT_EQ(info.Word(Info::kKind), ac::kRun) << c.name;
        // The record's direction, its z negated: up the pitch, at most 20
        // degrees towards the line, and never infield into the opponent.
        const double dx = info.Word(Info::kDirectionX) / 4096.0, dz = -info.Word(Info::kDirectionZ) / 4096.0;
        const double angle = std::atan2(dz, dx) / kDeg;
        EXPECT_GE(angle, 0.0) << c.name;
        EXPECT_LE(angle, 20.0) << c.name;
    }
}

}  // namespace
