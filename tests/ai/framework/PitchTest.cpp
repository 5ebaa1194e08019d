/*
 * Checks the pitch geometry the AI works from: sizes, region membership, thirds, pulling points
 * inside and time to the boundary. Each test reads one shared pitch object that the fixture
 * creates beforehand and destroys afterwards. The origin is the centre spot, with x along the
 * length, y up and z across, and end 0 lies at negative x. Most tests run a table of cases through
 * one query, so the expected numbers follow from half the length, 51.90185, and half the width,
 * 36.1356.
 */
#include <gtest/gtest.h>

#include "ai/framework/Pitch.h"

namespace {

// P() dereferences the static instance, so it is valid only between SetUp and TearDown. References
// taken from it must not outlive the test body.
class AiPitchTest : public testing::Test {
protected:
    void SetUp() override { Ai::Pitch::Create(1.0f); }
    void TearDown() override { Ai::Pitch::Destroy(); }
    const Ai::Pitch& P() const { return *Ai::Pitch::m_pInstance; }
};

TEST_F(AiPitchTest, SizesAndEnds) {
    EXPECT_FLOAT_EQ(P().GetLength(), 103.8037f);
    EXPECT_FLOAT_EQ(P().GetWidth(), 72.2712f);
    EXPECT_FLOAT_EQ(P().GetInverseLength() * P().GetLength(), 1.0f);
    EXPECT_FLOAT_EQ(P().GetCentreCircleRadius(), 9.144f);
    // Half the length, 103.8037 / 2, with the sign of the end.
    EXPECT_FLOAT_EQ(P().GetGoal(0).GetGoalLineX(), -51.90185f);
    EXPECT_FLOAT_EQ(P().GetGoal(1).GetGoalLineX(), 51.90185f);
    EXPECT_EQ(P().GetGoal(1).GetNormal().x, -1.0f);
    // On the goal line the plane's distance is 0, in front of it positive.
    const Ai::PitchGoal& goal = P().GetGoal(0);
    EXPECT_FLOAT_EQ(goal.GetNormal().x * -51.90185f + goal.GetPlaneOffset(), 0.0f);
    // The normal points into the field: +x at end 0, so the offset is 51.90185 and x = -40 gives
    // 11.90185.
    EXPECT_GT(goal.GetNormal().x * -40.0f + goal.GetPlaneOffset(), 0.0f);
    EXPECT_FLOAT_EQ(P().GetPenaltyArea(0).GetFrontLineX(), -35.29245f);
    // The half width carries the sign of its end too, so it is negative at end 0.
    EXPECT_FLOAT_EQ(P().GetPenaltyArea(0).GetHalfWidth(), -19.8828f);
    EXPECT_FLOAT_EQ(P().GetPenaltyArea(1).GetPenaltySpotX(), 40.9375f);
    EXPECT_FLOAT_EQ(P().GetGoalArea(1).GetFrontLineX(), 46.40185f);
    EXPECT_FLOAT_EQ(P().GetGoalMouth().GetZoneLineX(), 27.52811f);
    EXPECT_EQ(P().GetPenaltyArc().GetSide(), 1);
}

TEST_F(AiPitchTest, RegionsHoldTheirPoints) {
    struct Case {
        const char* name;
        const Ai::PitchRegion& region;
        Vector3 point;
        float margin;
        bool inclusive, inside;
    };
    // A positive margin shrinks the region. For the pitch, a margin of 1 moves the side limit from
    // 36.1356 to 35.1356, which puts z = 36 outside. The inclusive flag only matters for a point
    // exactly on a limit.
    const Case cases[] = {
        {"in goal 1", P().GetGoal(1), Vector3(52.5f, 1.0f, 0.0f), 0.0f, true, true},
        {"not in goal 0", P().GetGoal(0), Vector3(52.5f, 1.0f, 0.0f), 0.0f, true, false},
        {"over the bar", P().GetGoal(1), Vector3(52.5f, 2.5f, 0.0f), 0.0f, true, false},
        {"beside the post", P().GetGoal(1), Vector3(52.5f, 1.0f, 3.7f), 0.0f, true, false},
        {"on the line, inclusive", P().GetGoal(1), Vector3(51.90185f, 1.0f, 0.0f), 0.0f, true, true},
        {"on the line, strict", P().GetGoal(1), Vector3(51.90185f, 1.0f, 0.0f), 0.0f, false, false},
        {"penalty area 0", P().GetPenaltyArea(0), Vector3(-40.0f, 0.0f, 10.0f), 0.0f, true, true},
        {"penalty area 0, margin 1", P().GetPenaltyArea(0), Vector3(-40.0f, 0.0f, 10.0f), 1.0f, true, true},
        {"in front of the area", P().GetPenaltyArea(0), Vector3(-35.0f, 0.0f, 0.0f), 0.0f, true, false},
        {"the other end's area", P().GetPenaltyArea(1), Vector3(-40.0f, 0.0f, 10.0f), 0.0f, true, false},
        {"goal area 1", P().GetGoalArea(1), Vector3(50.0f, 0.0f, -9.0f), 0.0f, true, true},
        {"wide of the goal area", P().GetGoalArea(1), Vector3(50.0f, 0.0f, -9.5f), 0.0f, true, false},
        {"goal mouth", P().GetGoalMouth(), Vector3(50.0f, 0.0f, 0.0f), 0.0f, true, false},
        {"penalty arc", P().GetPenaltyArc(), Vector3(33.0f, 0.0f, 0.0f), 0.0f, true, false},
        {"pitch", P(), Vector3(-51.0f, 0.0f, 36.0f), 0.0f, false, true},
        {"pitch, margin", P(), Vector3(-51.0f, 0.0f, 36.0f), 1.0f, true, false},
        {"touchline, strict", P(), Vector3(0.0f, 0.0f, 36.1356f), 0.0f, false, false},
        {"touchline, inclusive", P(), Vector3(0.0f, 0.0f, 36.1356f), 0.0f, true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.region.Contains(c.point, c.margin, c.inclusive), c.inside) << c.name;
}

TEST_F(AiPitchTest, ThirdsCountFromTheSidesOwnEnd) {
    struct Case {
        float x;
        int32_t side0, side1;
    };
    // The cuts lie at 0.3333 of the length, not a third: x = -17.3041 and
    // 17.2937 rather than +-17.3006.
    const Case cases[] = {{-50.0f, 0, 2}, {-17.31f, 0, 2}, {-17.302f, 1, 1},
                          {17.29f, 1, 1},  {17.296f, 2, 0}, {50.0f, 2, 0}};
    // The points -17.302 and 17.296 fall between the real cuts and exact thirds, so a cut at
    // +-17.3006 would fail here. Side 1 counts from the other end, which makes its answer 2 minus
    // side 0's.
    for (const Case& c : cases) {
        EXPECT_EQ(P().GetThird(Vector3(c.x, 0, 0), 0), c.side0) << c.x;
        EXPECT_EQ(P().GetThird(Vector3(c.x, 0, 0), 1), c.side1) << c.x;
    }
}

TEST_F(AiPitchTest, ClampAndPullBringPointsInside) {
    Vector3 clamped(60.0f, 2.0f, -40.0f);
    P().ClampInside(clamped, 1.0f);
    // The limits are 51.90185 - 1 and 36.1356 - 1; the height stays as it was.
    EXPECT_FLOAT_EQ(clamped.x, 50.90185f);
    EXPECT_FLOAT_EQ(clamped.z, -35.1356f);
    EXPECT_EQ(clamped.y, 2.0f);

    struct Case {
        Vector3 point;
        // The trigger decides whether a point moves, the inset where it lands. With side trigger
        // 2, z = 35 is beyond 34.1356 and goes to 36.1356 - 5 = 31.1356. With end trigger 3, x =
        // 48.5 is short of 48.90185 and stays, although it is beyond the inset line at 46.90185.
        float endInset, sideInset, endTrigger, sideTrigger;
        Vector3 expected;
    };
    const Case cases[] = {
        {Vector3(60, 0, 40), 3.5f, 3.5f, 0, 0, Vector3(48.40185f, 0, 32.6356f)},
        {Vector3(10, 0, 10), 3.5f, 3.5f, 0, 0, Vector3(10, 0, 10)},
        {Vector3(-60, 0, -40), 3.5f, 3.5f, 0, 0, Vector3(-48.40185f, 0, -32.6356f)},
        // Within the trigger margin of the touchline: pulled in to the inset.
        {Vector3(0, 0, 35), 2.0f, 5.0f, 1.0f, 2.0f, Vector3(0, 0, 31.1356f)},
        // Not yet beyond the end trigger.
        {Vector3(48.5f, 0, 0), 5.0f, 5.0f, 3.0f, 3.0f, Vector3(48.5f, 0, 0)},
    };
    for (const Case& c : cases) {
        // PullInside changes its argument in place, so it works on a copy of the const case.
        Vector3 p = c.point;
        P().PullInside(p, c.endInset, c.sideInset, c.endTrigger, c.sideTrigger);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.point.x << "," << c.point.z;
        EXPECT_FLOAT_EQ(p.z, c.expected.z) << c.point.x << "," << c.point.z;
    }
    // The one-inset form takes the side trigger first.
    Vector3 p(0, 0, 35);
    // Swapped triggers would show: with a side trigger of 0, z = 35 would not move.
    P().PullInside(p, 5.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 31.1356f);
}

TEST_F(AiPitchTest, TimeToTheBoundary) {
    struct Case {
        const char* name;
        Vector3 position, velocity;
        float margin, time;
        bool touchline;
    };
    const float never = Ai::Pitch::kNever;
    const Case cases[] = {
        {"at rest", Vector3(0, 0, 0), Vector3(0, 0, 0), 0, never, true},
        {"straight up", Vector3(0, 0, 0), Vector3(0, 5, 0), 0, never, true},
        {"across", Vector3(0, 0, 0), Vector3(0, 0, 10), 0, 3.61356f, true},
        {"back across", Vector3(0, 0, 30), Vector3(0, 0, -10), 0, 6.61356f, true},
        {"along", Vector3(0, 0, 0), Vector3(-10, 0, 1), 0, 5.190185f, false},
        {"with a margin", Vector3(0, 0, 0), Vector3(0, 0, 10), 1.1356f, 3.5f, true},
        {"outside the margin", Vector3(0, 0, 35.5f), Vector3(0, 0, -10), 1.0f, never, true},
    };
    for (const Case& c : cases) {
        // Starts as the wrong answer, so the check below passes only if the call writes the flag.
        bool touchline = !c.touchline;
        EXPECT_NEAR(P().GetTimeToBoundary(c.position, c.velocity, c.margin, &touchline), c.time, 1e-4f) << c.name;
        // Without a crossing the flag has no meaning, and the table's value is just a filler.
        if (c.time != never) {
            EXPECT_EQ(touchline, c.touchline) << c.name;
        }
    }
    // Leaving drops a margin the point already lies within.
    EXPECT_NEAR(P().GetTimeToLeave(Vector3(0, 0, 35.5f), Vector3(0, 0, 10), 1.0f), 0.06356f, 1e-4f);
    // From the centre the margin counts: (36.1356 - 1.1356) / 10 = 3.5. The point above, at 35.5,
    // is already past its margin line at 35.1356, so it is timed to the touchline itself: 0.6356 /
    // 10.
    EXPECT_NEAR(P().GetTimeToLeave(Vector3(0, 0, 0), Vector3(0, 0, 10), 1.1356f), 3.5f, 1e-4f);
    // A point beyond the touchline itself gets never, even when it is heading back in.
    EXPECT_EQ(P().GetTimeToLeave(Vector3(0, 0, 40), Vector3(0, 0, -10), 1.0f), never);
}

}  // namespace
