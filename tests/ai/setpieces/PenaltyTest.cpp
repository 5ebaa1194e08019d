/*
 * Checks penalties in three layers: pure rules called as static functions with fixed numbers,
 * random choices checked by frequency under seeded generators, and whole penalties played frame by
 * frame in a harness match. Zone numbers link the parts: the stick or the computer picks a zone,
 * the target is built from that zone, and the keeper's dive is judged against it. The match tests
 * reach the penalty either through a refereed foul or by activating the state directly, then read
 * the two teams' penalty roles and the players' current roles and actions. The pitch, the match
 * data and the random generators are shared globals, so they must be set up before the code that
 * reads them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/Penalty.h"
#include "ai/setpieces/PenaltyKeeper.h"
#include "ai/setpieces/PenaltyTaker.h"
#include "data/MatchData.h"
#include "manage/match/MatchManager.h"
#include "ai/setpieces/RestartGeometry.h"
#include "tests/common/MatchHarness.h"

namespace {

using Ai::PrPenaltyKeeper;
using Ai::PrPenaltyTaker;
using test::MatchHarness;

using Ai::Restart::GroundDistance;

// ---- The spot and the encroachment rule ----

TEST(PenaltySpot, KeptWithinTheToleranceElseMovedOntoTheSpot) {
    struct Case {
        Vector3 spot;
        float x, z;
    };
    // Each axis is judged by itself against a tolerance of about 0.1 m. The last case shows it: x
    // -20 is far off and goes to -40.9375, while z 0.05 is close enough and stays.
    const float s = 40.9375f;
    for (const Case& c : {Case{{s + 0.1f, 0.0f, 0.0f, 1.0f}, s + 0.1f, 0.0f},
                          Case{{s - 0.2f, 0.0f, 0.0f, 1.0f}, s, 0.0f},
                          Case{{s, 0.0f, -0.1f, 1.0f}, s, -0.1f},
                          Case{{s, 0.0f, 0.2f, 1.0f}, s, 0.0f},
                          Case{{-s + 0.2f, 0.0f, 3.0f, 1.0f}, -s, 0.0f},
                          Case{{-20.0f, 0.0f, 0.05f, 1.0f}, -s, 0.05f}}) {
        // The sign of the ball's x chooses the end, so a ball at x -20 is corrected towards
        // -40.9375 and not towards the positive spot.
        const Vector3 out = Ai::GsPenalty::CorrectSpot(c.spot, c.spot.x < 0.0f ? -s : s);
        EXPECT_FLOAT_EQ(out.x, c.x) << c.spot.x << " " << c.spot.z;
        EXPECT_FLOAT_EQ(out.z, c.z) << c.spot.x << " " << c.spot.z;
        // The inputs all have y 0, so this height comes from CorrectSpot itself; it equals the
        // ball radius used in the target test below.
        EXPECT_FLOAT_EQ(out.y, 0.108f);
    }
}

// The areas belong to the global pitch instance, so it has to exist before a test asks for one,
// and it is destroyed afterwards so that the next test starts from a new one.
class PenaltyPitch : public testing::Test {
protected:
    void SetUp() override { Ai::Pitch::Create(1.0f); }
    void TearDown() override { Ai::Pitch::Destroy(); }
};

TEST_F(PenaltyPitch, PlayersAreKeptOutOfTheAreaAndItsArc) {
    const Ai::PitchPenaltyArea& area = Ai::Pitch::m_pInstance->GetPenaltyArea(1);
    const float spot = area.GetPenaltySpotX();
    // The end is read from the spot's sign and not assumed, so the explicit points below are
    // mirrored to whichever end this area lies at.
    const float sign = spot < 0.0f ? -1.0f : 1.0f;
    const float front = std::fabs(area.GetFrontLineX());
    const float side = area.GetHalfWidth();
    struct Case {
        float fromSpot;  // back along the pitch from the spot, 0 for the explicit point
        Vector3 point;
        bool unchanged;
        Vector3 expected;  // x 9e20: the arc's push-out distance from the spot
    };
    // A marker and not a position: any expected x above 1e20 means that the point must end at the
    // arc's push-out distance, whose exact x and z are not spelled out in the table.
    const Vector3 arc(9e20f, 0.0f, 0.0f, 1.0f);
    // Points are pushed 0.2 m clear of a line. At z 14, a point 0.5 m behind the front line ends
    // 0.2 m in front of it and is done. At z 1 the same move leaves it inside the arc, so a second
    // push follows. The first two cases put the arc's limit between 9.0 and 9.2 m from the spot.
    const Case cases[] = {
        {9.2f, {}, true, {}},
        {9.0f, {}, false, arc},
        // Inside, nearer the side line: out sideways.
        {0.0f, {sign * 44.0f, 0.0f, side - 1.0f, 1.0f}, false, {sign * 44.0f, 0.0f, side + 0.2f, 1.0f}},
        // Inside, nearer the front line: out in front and then out of the arc.
        {0.0f, {sign * (front + 0.5f), 0.0f, 14.0f, 1.0f}, false, {sign * (front - 0.2f), 0.0f, 14.0f, 1.0f}},
        {0.0f, {sign * (front + 0.5f), 0.0f, 1.0f, 1.0f}, false, arc},
        // Far away.
        {0.0f, {0.0f, 0.0f, 5.0f, 1.0f}, true, {0.0f, 0.0f, 5.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Vector3 p = c.fromSpot > 0.0f ? Vector3(spot - sign * c.fromSpot, 0.0f, 0.0f, 1.0f) : c.point;
        const Vector3 before = p;
        Vector3 asked = p;
        // With false the call is only a question: it returns whether the point is already allowed
        // and must leave it alone, which is why it gets its own copy. The call with true gives the
        // same answer but also moves the point.
        EXPECT_EQ(Ai::TrPenalty::KeepOutOfArea(asked, false, area, spot), c.unchanged) << before.x << " " << before.z;
        EXPECT_FLOAT_EQ(asked.x, before.x);
        EXPECT_EQ(Ai::TrPenalty::KeepOutOfArea(p, true, area, spot), c.unchanged);
        if (c.unchanged) {
            EXPECT_FLOAT_EQ(p.x, before.x);
            EXPECT_FLOAT_EQ(p.z, before.z);
        } else if (c.expected.x > 1e20f) {
            EXPECT_NEAR(GroundDistance(p, Vector3(spot, 0.0f, 0.0f, 1.0f)), Ai::TrPenalty::kArcPushOut, 1e-3f);
            EXPECT_FALSE(area.Contains(p, 0.0f, true));
        } else {
            EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << before.x << " " << before.z;
            EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << before.x << " " << before.z;
        }
    }
}

// ---- The taker's meter, zones and targets ----

TEST(PenaltyMeter, RateAccurateZoneAndQuality) {
    struct Rate {
        float composure;
        int32_t round;
        float rate;
    };
    // In the first round the rate falls from 5 to 2 as composure rises from 0 to 1, so 0.5 gives 5
    // - 3 x 0.5 = 3.5. Composure 2 still gives 2, so it is capped at 1. At full composure round 5
    // adds 3 x 5 / 9, about 1.67.
    for (const Rate& c : {Rate{1.0f, 0, 2.0f}, Rate{0.0f, 0, 5.0f}, Rate{0.5f, 0, 3.5f}, Rate{1.0f, 5, 2.0f + 3.0f * 5.0f / 9.0f},
                          Rate{2.0f, 0, 2.0f}})
        EXPECT_NEAR(PrPenaltyTaker::MeterRate(c.composure, c.round), c.rate, 1e-5f) << c.composure << " " << c.round;
    float low = 0.0f, high = 0.0f;
    // The zone is centred on 50 and its half-width grows with the argument: 12.5 at 1 (37.5 to
    // 62.5) and 3.5 at 0 (46.5 to 53.5).
    PrPenaltyTaker::AccurateZone(1.0f, low, high);
    EXPECT_FLOAT_EQ(low, 37.5f);
    EXPECT_FLOAT_EQ(high, 62.5f);
    PrPenaltyTaker::AccurateZone(0.0f, low, high);
    EXPECT_FLOAT_EQ(low, 46.5f);
    EXPECT_FLOAT_EQ(high, 53.5f);
    struct Shot {
        float value;
        float quality;
        int32_t miss;
    };
    // Inside the zone quality falls from 1 at the centre to 0 at the edges, which still count as
    // on target: 43.75 is 6.25 of 12.5 away, so 0.5. Outside, miss is 1 and the quality measures
    // how far out the meter stopped: 30 is 7.5 of the 37.5 below the zone, so 0.2.
    for (const Shot& c : {Shot{50.0f, 1.0f, 0}, Shot{37.5f, 0.0f, 0}, Shot{62.5f, 0.0f, 0}, Shot{43.75f, 0.5f, 0},
                          Shot{30.0f, 0.2f, 1}, Shot{0.0f, 1.0f, 1}, Shot{70.0f, 0.2f, 1}, Shot{100.0f, 1.0f, 1}}) {
        // Starts at a value that is neither result, so the test fails if ShotQuality leaves it
        // unwritten.
        int32_t miss = -1;
        EXPECT_NEAR(PrPenaltyTaker::ShotQuality(c.value, 37.5f, 62.5f, miss), c.quality, 1e-5f) << c.value;
        EXPECT_EQ(miss, c.miss) << c.value;
    }
    // The meter bounces at both ends.
    float value = 99.0f, direction = 1.0f;
    // One frame of 1/60 s moves the meter by the rate itself, here 5. From 99 that would be 104,
    // but the value stops at 100 instead of being reflected to 96. The direction flips and the
    // call returns true for that frame only.
    EXPECT_TRUE(PrPenaltyTaker::StepMeter(value, direction, 5.0f, 1.0f / 60.0f));
    EXPECT_FLOAT_EQ(value, 100.0f);
    EXPECT_FLOAT_EQ(direction, -1.0f);
    EXPECT_FALSE(PrPenaltyTaker::StepMeter(value, direction, 5.0f, 1.0f / 60.0f));
    EXPECT_FLOAT_EQ(value, 95.0f);
    // The direction is still -1 from the bounce above, so this step runs down: 1 - 2 is held at 0
    // and the direction turns back to 1.
    value = 1.0f;
    EXPECT_TRUE(PrPenaltyTaker::StepMeter(value, direction, 2.0f, 1.0f / 60.0f));
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(direction, 1.0f);
}

TEST(PenaltyStick, ZonesByAngleWithANeutralCentre) {
    struct Case {
        float x, y;
        int32_t zone;
    };
    auto at = [](float degrees) {
        const float a = degrees / 57.29578f;
        return Case{std::cos(a), std::sin(a), -1};
    };
    struct Angle {
        float degrees;
        int32_t zone;
    };
    EXPECT_EQ(PrPenaltyTaker::StickToZone(0.0f, 0.0f), 1);
    // The neutral area is a square, tested on each axis and not on the stick's length: (0.09,
    // -0.09) has length 0.127 and is still neutral, while (0.11, 0) is shorter and already picks a
    // zone.
    EXPECT_EQ(PrPenaltyTaker::StickToZone(0.09f, -0.09f), 1);
    EXPECT_EQ(PrPenaltyTaker::StickToZone(0.11f, 0.0f), 7);
    // The neighbouring angles pin the borders between sectors. The level sectors 7 and 4 are
    // lopsided: they reach more than 22 degrees to the upper side of level but less than 5 to the
    // lower, so 355 is already zone 6 and 185 already zone 3. Straight up and straight down both
    // mean the centre.
    for (const Angle& c : {Angle{0.0f, 7}, Angle{22.0f, 7}, Angle{23.0f, 8}, Angle{67.0f, 8}, Angle{90.0f, 1},
                           Angle{135.0f, 5}, Angle{157.0f, 5}, Angle{158.0f, 4}, Angle{184.0f, 4}, Angle{185.0f, 3},
                           Angle{247.0f, 3}, Angle{270.0f, 1}, Angle{293.0f, 6}, Angle{355.0f, 6}, Angle{356.0f, 7}}) {
        const Case s = at(c.degrees);
        EXPECT_EQ(PrPenaltyTaker::StickToZone(s.x, s.y), c.zone) << c.degrees;
    }
}

TEST(PenaltyZones, TheZonesAsSetDown) {
    // Zones 4 and 5, 7 and 8 aim alike; the low corner of one side is on
    // the ground.
    const auto& z = PrPenaltyTaker::kZones;
    // Only the near edge and the height are compared within each pair; the far edges are not
    // covered here.
    for (int32_t pair : {4, 7}) {
        EXPECT_FLOAT_EQ(z[pair].from, z[pair + 1].from);
        EXPECT_FLOAT_EQ(z[pair].height, z[pair + 1].height);
    }
    EXPECT_FLOAT_EQ(z[6].height, 0.0f);
    EXPECT_FLOAT_EQ(z[1].height, 1.11f);
    EXPECT_FLOAT_EQ(z[3].from, -2.0f);
    EXPECT_FLOAT_EQ(z[3].to, -2.5f);
}

TEST(PenaltyTarget, OnTargetInsideTheGoalAndMissesClearOfIt) {
    Ai::Random::FloatGenerator().Seed(5);
    const float half = 3.66f, bar = 2.44f, radius = 0.108f;
    for (float lineX : {52.5f, -52.5f})
        for (int32_t zone = 0; zone < PrPenaltyTaker::kZoneCount; ++zone)
            for (float quality : {-1.0f, 0.0f, 0.5f, 1.0f})
                for (int32_t miss : {0, 1})
                    for (int32_t draw = 0; draw < 4; ++draw) {
                        // Each combination is drawn four times because the target has a random
                        // part, and the checks must hold whatever is drawn. The fixed seed makes a
                        // failure repeatable.
                        const Vector3 t = PrPenaltyTaker::PenaltyTarget(zone, quality, miss, lineX, half, bar, 1.0f);
                        // In front of the line: 0.5 m for a low ball, 0.3 m else.
                        const float depth = std::fabs(lineX) - std::fabs(t.x);
                        EXPECT_NEAR(depth, t.y <= 0.4f ? 0.5f : 0.3f, 1e-4f) << zone;
                        // A product above zero means that the target lies at the same end as the
                        // goal line; the depth check alone works on absolute values and would
                        // accept the wrong end.
                        EXPECT_GT(t.x * lineX, 0.0f);
                        // The whole ball has to fit, so its centre must be within 3.66 - 0.108 =
                        // 3.552 m of the middle and below 2.44 - 0.108 = 2.332 m. A miss needs to
                        // break only one of the two limits, so over the bar counts as well as
                        // wide.
                        const bool inside = std::fabs(t.z) + radius < half && t.y + radius < bar;
                        EXPECT_EQ(inside, miss == 0) << "zone " << zone << " q " << quality << " z " << t.z
                                                     << " y " << t.y;
                        if (!miss) {
                            const auto& z = PrPenaltyTaker::kZones[zone];
                            // The other end mirrors the lateral.
                            const float lateral = lineX > 0.0f ? t.z : -t.z;
                            // Zones on the negative side run downwards, such as zone 3 from -2 to
                            // -2.5, so the two edges have to be sorted before they can serve as
                            // bounds.
                            EXPECT_GE(lateral, std::min(z.from, z.to) - 1e-4f) << zone;
                            EXPECT_LE(lateral, std::max(z.from, z.to) + 1e-4f) << zone;
                            EXPECT_FLOAT_EQ(t.y, z.height);
                        }
                    }
    // A perfect kick lies at the zone's far edge; none at its near edge.
    const Vector3 best = PrPenaltyTaker::PenaltyTarget(3, 1.0f, 0, 52.5f, half, bar, 1.0f);
    EXPECT_LT(best.z, -2.0f);
    const Vector3 worst = PrPenaltyTaker::PenaltyTarget(3, 0.0f, 0, 52.5f, half, bar, 1.0f);
    EXPECT_FLOAT_EQ(worst.z, -2.0f);
}

// The keeper's side factor scales where the kick is aimed across the goal,
// at either end, but a kick meant wide stays wide: the factor comes before
// the miss is placed.
TEST(PenaltyTarget, TheKeepersSideFactorScalesTheAimButNotAWideMiss) {
    const float half = 3.66f, bar = 2.44f;
    struct Case {
        int32_t zone;
        float quality;
        int32_t miss;
        float factor;
        bool wide;
    };
    const Case cases[] = {
        {3, 1.0f, 0, 0.5f, false}, {7, 0.5f, 0, -1.0f, false}, {1, -1.0f, 0, 0.5f, false},
        {0, 0.5f, 1, 0.5f, false},  // over the bar: still scaled
        {3, 0.5f, 1, 0.5f, true},   {6, 0.0f, 1, -1.0f, true}, {4, 1.0f, 1, 0.25f, true},
    };
    for (const Case& c : cases)
        for (float lineX : {52.5f, -52.5f}) {
            // The same seed before both calls gives them the same draws, so any difference between
            // the two targets comes from the factor alone.
            Ai::Random::FloatGenerator().Seed(7);
            const Vector3 plain = PrPenaltyTaker::PenaltyTarget(c.zone, c.quality, c.miss, lineX, half, bar, 1.0f);
            Ai::Random::FloatGenerator().Seed(7);
            const Vector3 t = PrPenaltyTaker::PenaltyTarget(c.zone, c.quality, c.miss, lineX, half, bar, c.factor);
            // A factor of 0.5 halves the distance from the middle and -1 mirrors the aim to the
            // other side. Height and depth must not change with it.
            EXPECT_NEAR(t.z, c.wide ? plain.z : c.factor * plain.z, 1e-5f) << c.zone << " " << c.factor << " " << lineX;
            EXPECT_FLOAT_EQ(t.y, plain.y) << c.zone;
            EXPECT_FLOAT_EQ(t.x, plain.x) << c.zone;
            if (c.wide) {
                EXPECT_GT(std::fabs(t.z), half) << c.zone;
            }
        }
}

TEST(PenaltyCpuKick, ZonesAndMissesFollowTheDraws) {
    Ai::Random::FloatGenerator().Seed(3);
    int32_t counts[9] = {}, misses = 0;
    for (int32_t i = 0; i < 2000; ++i) {
        int32_t zone = -1, miss = -1;
        // Zones 0 and 2 are not among the computer's choices, as the assertion below insists.
        PrPenaltyTaker::ChooseCpuKick(nullptr, zone, miss);
        ASSERT_TRUE(zone == 1 || (zone >= 3 && zone <= 8)) << zone;
        ++counts[zone];
        misses += miss;
    }
    // Without a player every skill counts half: the centre 7.5 %, a miss
    // only above 60 + 7.5 x 2 = 75 of 100.
    EXPECT_NEAR(counts[1] / 2000.0f, 0.075f, 0.03f);
    // Within the four zones 4, 5, 7 and 8, the second of each pair takes 70 % of the kicks.
    EXPECT_NEAR((counts[5] + counts[8]) / float(counts[4] + counts[7] + counts[5] + counts[8]), 0.7f, 0.06f);
    // The centre leaves 92.5 %, and zones 3 and 6 together get half of it: 0.925 / 2 = 0.4625. The
    // tolerances allow for the scatter of 2000 draws.
    EXPECT_NEAR((counts[3] + counts[6]) / 2000.0f, 0.4625f, 0.05f);
    EXPECT_NEAR(misses / 2000.0f, 0.25f, 0.04f);
}

// ---- The keeper ----

TEST(PenaltyKeeperRules, DivesMatchesAndWrongWays) {
    struct Match {
        int32_t stick, kick;
        bool matched;
        int32_t dive;
    };
    // Zones 3 and 6 must be matched exactly. The pairs 4 and 5, 7 and 8, and the centre group 0 to
    // 2 each count as one choice: a stick of 4 against a kick to 5 matches and the dive becomes 5,
    // while a match in the centre always dives as 1. Without a match the dive stays what the stick
    // asked for.
    for (const Match& c : {Match{3, 3, true, 3}, Match{3, 4, false, 3}, Match{6, 6, true, 6}, Match{6, 7, false, 6},
                           Match{4, 5, true, 5}, Match{5, 4, true, 4}, Match{7, 8, true, 8}, Match{8, 3, false, 8},
                           Match{1, 0, true, 1}, Match{0, 2, true, 1}, Match{2, 6, false, 2}}) {
        int32_t dive = -1;
        EXPECT_EQ(PrPenaltyKeeper::MatchStick(c.stick, c.kick, dive), c.matched) << c.stick << " " << c.kick;
        EXPECT_EQ(dive, c.dive) << c.stick << " " << c.kick;
    }
    struct Way {
        int32_t dive, kick, missed;
        bool wrong;
    };
    // Zones 3 to 5 are one side and 6 to 8 the other, and a dive across is wrong. Against a
    // central kick dives 5 and 7 pass but 3 does not. Staying in the centre for a central kick
    // becomes wrong once the kick missed, and -1, no dive, is not wrong.
    for (const Way& c : {Way{3, 3, 0, false}, Way{3, 4, 0, false}, Way{3, 1, 0, true}, Way{4, 6, 0, true},
                         Way{5, 1, 0, false}, Way{6, 7, 0, false}, Way{6, 3, 0, true}, Way{8, 4, 0, true},
                         Way{7, 1, 0, false}, Way{1, 1, 0, false}, Way{1, 1, 1, true}, Way{0, 5, 0, true},
                         Way{-1, 5, 0, false}})
        EXPECT_EQ(PrPenaltyKeeper::IsWrongWay(c.dive, c.kick, c.missed), c.wrong) << c.dive << " " << c.kick;
}

TEST(PenaltyKeeperRules, ComputerDivesByTheKicksSide) {
    Ai::Random::FloatGenerator().Seed(9);
    Ai::Random::IntGenerator().Seed(9);
    struct Case {
        int32_t kick;
        int32_t likely;
        int32_t others[2];
    };
    // The likely dive goes to the kick's own side but to a different zone from the kick, as 5 for
    // a kick to 3; it should come up in about 60 % of the draws. The remaining dives go to the
    // opposite side.
    for (const Case& c : {Case{3, 5, {8, 6}}, Case{4, 3, {8, 6}}, Case{5, 3, {8, 6}}, Case{6, 8, {5, 3}},
                          Case{7, 6, {5, 3}}, Case{8, 6, {5, 3}}}) {
        int32_t likely = 0;
        for (int32_t i = 0; i < 500; ++i) {
            const int32_t dive = PrPenaltyKeeper::ChooseCpuDive(c.kick);
            ASSERT_TRUE(dive == c.likely || dive == c.others[0] || dive == c.others[1]) << c.kick << " " << dive;
            likely += dive == c.likely;
        }
        EXPECT_NEAR(likely / 500.0f, 0.6f, 0.08f) << c.kick;
    }
    for (int32_t kick : {-1, 0, 1, 2})
        for (int32_t i = 0; i < 50; ++i) {
            const int32_t dive = PrPenaltyKeeper::ChooseCpuDive(kick);
            // With no known kick (-1) any of the nine zones may come up; for a central kick the
            // computer still has to pick a side, so 0 to 2 are excluded.
            EXPECT_TRUE(kick < 0 ? dive >= 0 && dive <= 8 : dive >= 3 && dive <= 8) << kick << " " << dive;
        }
}

TEST(PenaltyKeeperRules, OnlyAReadKickOnTargetIsSaved) {
    struct Case {
        bool read;
        int32_t miss, dive, kick;
        int32_t response;
    };
    using K = PrPenaltyKeeper;
    // A save needs both a read and a kick on target. Otherwise the dive decides: across the goal
    // is a wrong-way miss, the right side is a late dive, and staying central is a standing miss
    // if the kick missed but a late dive if it was on target.
    for (const Case& c : {Case{true, 0, 4, 4, K::kSave}, Case{true, 1, 4, 4, K::kLateDive},
                          Case{true, 1, 1, 1, K::kStandingMiss}, Case{true, 1, 6, 1, K::kWrongWayMiss},
                          Case{false, 0, 3, 6, K::kWrongWayMiss}, Case{false, 0, 3, 4, K::kLateDive},
                          Case{false, 1, 0, 2, K::kStandingMiss}, Case{false, 0, 1, 1, K::kLateDive}})
        EXPECT_EQ(K::ChooseResponse(c.read, c.miss, c.dive, c.kick), c.response)
            << c.read << " " << c.miss << " " << c.dive << " " << c.kick;
    EXPECT_FLOAT_EQ(K::ReactionDelay(false), 0.081f);
    EXPECT_FLOAT_EQ(K::ReactionDelay(true), 0.04f);
}

// ---- In a match ----

constexpr float kFrame = 0.05f;

class PenaltyMatch : public testing::Test {
protected:
    // The global settings are changed before the match is created so that it starts under them.
    // The generators are seeded last, so draws made while the match starts cannot shift the
    // sequence a test sees.
    void SetUp() override {
        m_savedLastSwitch = gMatchData.lastSwitch;
        m_savedSettings = gMatchData.settings;
        gMatchData.lastSwitch = 0;  // no officials: shorter dead balls
        gMatchData.settings.fouls = 1;
        gMatchData.settings.bookings = 0;
        m_match = std::make_unique<MatchHarness>(kFrame);
        m_match->StartMatchWithoutState();
        Ai::Random::FloatGenerator().Seed(21);
        Ai::Random::IntGenerator().Seed(21);
    }
    void TearDown() override {
        // The match goes first, so it is never alive under the restored settings.
        m_match.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
        gMatchData.settings = m_savedSettings;
    }

    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::Team& T(int32_t side) { return *Game().GetTeam(side); }
    Ai::Player& P(int32_t side, int32_t index) { return *T(side).GetPlayer(index); }
    Vector3 BallAt() {
        const BallVec b = Game().GetBall().GetPhysics().GetPosition();
        return Vector3(b.x, b.y, b.z, 1.0f);
    }
    // Activate enters the state, so the ball, the flag that keeps it where it lies and the taking
    // team all have to be in place before that call.
    Ai::GsSetPiece* EnterDirectly(int32_t side, float x, float z) {
        Game().GetBall().PlaceAt(Vector3(x, 0.108f, z, 1.0f));
        auto* state = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSPENALTY, &Game()));
        state->SetKeepBallPosition(true);
        state->SetIncident(&T(side));
        state->Activate();
        return state;
    }
    void Designate(int32_t side, int32_t index) {
        // The team manager stores takers by player id, so the squad index is translated first.
        gMatchManager.GetTeamManager(side).SetSetPieceTaker(1, P(side, index).GetPlayerId());
    }

    decltype(gMatchData.lastSwitch) m_savedLastSwitch{};
    decltype(gMatchData.settings) m_savedSettings{};
    std::unique_ptr<MatchHarness> m_match;
};

TEST_F(PenaltyMatch, TheDesignatedTakerElseTheHighestIndexedOutfieldPlayer) {
    struct Case {
        int32_t designated;
        int32_t hurtFrom;  // players hurtFrom..10 injured (11: none)
        bool designatedHurt;
        int32_t taker;  // -1 nobody
    };
    // The fallback walks down from player 10 past the injured: with 9 and 10 hurt as well as the
    // designated 5 it finds 8. It stops before the keeper, so with 1 to 10 hurt nobody takes it
    // although player 0 is fit. A keeper named as taker is accepted.
    for (const Case& c : {Case{5, 11, false, 5}, Case{5, 11, true, 10}, Case{5, 9, true, 8}, Case{5, 6, false, 5}, Case{5, 6, true, 4},
                          Case{5, 1, true, -1}, Case{0, 11, false, 0}}) {
        for (int32_t i = 0; i < 11; ++i) P(1, i).SetHurt(i >= c.hurtFrom || (c.designatedHurt && i == c.designated));
        Designate(1, c.designated);
        Ai::TrSetPiece* role = Ai::TrSetPiece::Make(&T(1), Ai::CLASS_TRPENALTY);
        ASSERT_TRUE(role->IsA(Ai::CLASS_TRPENALTY));
        Ai::Player* taker = role->ChooseTaker();
        delete role;
        EXPECT_EQ(taker, c.taker < 0 ? nullptr : &P(1, c.taker)) << c.designated << " " << c.hurtFrom;
    }
    for (int32_t i = 0; i < 11; ++i) P(1, i).SetHurt(false);
}

TEST_F(PenaltyMatch, AFoulInTheAreaGivesAPenaltyTakenAndThenNormalPlay) {
    Designate(1, 9);
    // Home defends the negative-x end: a home foul there gives away a penalty.
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &Game()))->Activate();
    m_match->Run(1);
    auto* foul = new Ai::TackleDecision(&P(1, 9), &P(0, 4), Vector3(-46.0f, 0.0f, 4.0f, 1.0f), -1, 1.0f, 1.0f, false);
    foul->SetRatingOverride(99.0f);
    foul->SetNoAdvantage();
    Ai::RefereeDecision::Make(foul);
    // Stepping one frame at a time stops in the frame the penalty begins, so the checks below see
    // the ball as it was just placed. The limit is 600 x 0.05 = 30 s of play.
    for (int i = 0; i < 600 && Game().GetStateId() != Ai::CLASS_GSPENALTY; ++i) m_match->Run(1);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSPENALTY);
    const float spotX = T(0).GetOwnPenaltyArea()->GetPenaltySpotX();
    EXPECT_NEAR(BallAt().x, spotX, 1e-4f);
    EXPECT_NEAR(BallAt().z, 0.0f, 1e-4f);
    auto* taking = Ai::PenaltyRoleOf(&T(1));
    auto* defending = Ai::PenaltyRoleOf(&T(0));
    ASSERT_NE(taking, nullptr);
    ASSERT_NE(defending, nullptr);
    EXPECT_EQ(taking->GetSetPieceTaker(), &P(1, 9));
    EXPECT_EQ(defending->GetSetPieceTaker(), nullptr);

    // The kick, the keeper's answer and normal play three frames after it.
    Ai::Player& keeper = *T(0).GetKeeper();
    // Roles and actions come and go during the kick, so what was seen in any frame is remembered
    // here and checked after the loop.
    bool shot = false, keeperRole = false, placed = false;
    int32_t zone = -1, outcome = 0;
    for (int i = 0; i < 400 && Game().GetStateId() == Ai::CLASS_GSPENALTY; ++i) {
        m_match->Run(1);
        Ai::PlayerAction* action = P(1, 9).GetCurrentAction();
        shot = shot || (action && action->IsA(Ai::CLASS_PASETPIECESHOT));
        if (auto* role = keeper.GetCurrentRole(); role && role->IsA(Ai::CLASS_PRPENALTYKEEPER)) {
            keeperRole = true;
            outcome = static_cast<PrPenaltyKeeper*>(role)->GetOutcome();
        }
        if (auto* role = P(1, 9).GetCurrentRole(); role && role->IsA(Ai::CLASS_PRPENALTYTAKER)) {
            zone = static_cast<PrPenaltyTaker*>(role)->GetChosenZone();
            // Everybody else stands out of the area and its arc by now.
            if (taking->GetElapsedTime(Ai::GetAiTime()) > 1.0f && !placed) {
                placed = true;
                for (int32_t side = 0; side < 2; ++side)
                    for (int32_t j = 0; j < T(side).GetPlayerCount(); ++j) {
                        Ai::Player& p = P(side, j);
                        if (&p == &keeper || &p == &P(1, 9) || p.IsKeeper()) continue;
                        Vector3 at = p.GetPosition();
                        EXPECT_TRUE(defending->KeepOnPitch(at, false)) << side << " " << j;
                    }
            }
        }
    }
    EXPECT_TRUE(placed);
    EXPECT_TRUE(keeperRole);
    EXPECT_TRUE(shot);
    EXPECT_GE(zone, 0);
    ASSERT_EQ(Game().GetStateId(), Ai::CLASS_GSNORMALPLAY);
    // Three frames are 0.15 s; the small allowance covers rounding in the summed clock.
    EXPECT_GE(Ai::GetAiTime() - Game().GetBall().GetReleaseTime(), 3 * kFrame - 1e-4f);
    // The keeper answers the kick once, after his reaction time.
    for (int i = 0; i < 40 && outcome == 0; ++i) {
        m_match->Run(1);
        if (auto* role = keeper.GetCurrentRole(); role && role->IsA(Ai::CLASS_PRPENALTYKEEPER))
            outcome = static_cast<PrPenaltyKeeper*>(role)->GetOutcome();
    }
    EXPECT_NE(outcome, 0);
}

TEST_F(PenaltyMatch, NoPlayFileEntriesLeaveEveryonePlain) {
    EnterDirectly(0, 40.0f, 0.0f);
    auto* taking = Ai::PenaltyRoleOf(&T(0));
    ASSERT_NE(taking, nullptr);
    // Entered directly, before any play file was read.
    EXPECT_EQ(taking->GetInvolvedCount(), 0);
    // Starts at 1 to leave out the keeper. Without play file entries each of the others gets the
    // plain penalty role and no spot to stand on.
    for (int32_t i = 1; i < 11; ++i) {
        if (&P(0, i) == taking->GetSetPieceTaker()) continue;
        EXPECT_EQ(taking->SelectPlayerRole(&P(0, i)), Ai::CLASS_PRPENALTY) << i;
        Vector3 spot;
        EXPECT_FALSE(taking->GetSpotPosition(&P(0, i), spot));
    }
    EXPECT_EQ(taking->SelectPlayerRole(taking->GetSetPieceTaker()), Ai::CLASS_PRPENALTYTAKER);
    auto* defending = Ai::PenaltyRoleOf(&T(1));
    ASSERT_NE(defending, nullptr);
    // The same keeper has two answers: the role selected for this penalty and his default role,
    // which stays the ordinary keeper's.
    EXPECT_EQ(defending->SelectPlayerRole(T(1).GetKeeper()), Ai::CLASS_PRPENALTYKEEPER);
    EXPECT_EQ(defending->GetDefaultPlayerRoleFor(T(1).GetKeeper()), Ai::CLASS_PRKEEPER);
    // The meter stand-in reads nothing without a human taker's meter.
    EXPECT_FLOAT_EQ(Ai::Interface::m_pInstance ? Ai::Interface::m_pInstance->GetPenaltyMeterValue() : 0.0f, 0.0f);
}

}  // namespace
