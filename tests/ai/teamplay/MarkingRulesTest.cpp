// The marking rules that need no match: the team's threshold and danger, the
// cover's ratings and speed, the marker's close and goal-side tests, and the
// side a marker shows.
#include <gtest/gtest.h>

#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/MarkerRoles.h"
#include "ai/teamplay/ShowASide.h"
#include "ai/teamplay/TeamMarking.h"

namespace {

using Ai::DefensiveCover;
using Ai::PrMarker;
using Ai::ShowASide;
using Ai::TeamMarking;

TEST(MarkingThreshold, FallsWithTimeWithoutTheBallAndDefensiveRating) {
    struct Case {
        float a, t, r, expected;
    } cases[] = {
        {1.0f, 40.0f, 0.0f, -0.05f},    // difficulty 3, 40 s without the ball
        {1.0f, 40.0f, 0.6f, -0.05f},    // whatever the rating
        {1.0f, 19.9f, 0.0f, 0.7f},      // not yet 20 s
        {0.0f, 0.0f, 1.0f, -0.05f},     // defensive rating 1
        {0.67f, 23.3f, 0.4f, 0.4f},     // a human side after 23.3 s: 0.7 - 0.75 R
        {0.67f, 35.0f, 0.0f, 0.3232f},  // halfway on
        {0.67f, 46.6f, 0.4f, -0.05f},   // and at the bottom after 46.6 s
        {0.0f, 1e20f, 0.0f, -0.05f},    // never had the ball
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TeamMarking::ComputeThreshold(c.a, c.t, c.r), c.expected, 2e-3f) << c.a << " " << c.t << " " << c.r;
}

TEST(MarkingDanger, WeighsGoalLineSkillAndKey) {
    struct Case {
        float goal, gap;
        bool beyond;
        float skill;
        bool key;
        float expected;
    } cases[] = {
        {20.0f, 0.0f, true, 1.0f, true, 1.0f},     // everything at its most
        {80.0f, 60.0f, false, 0.0f, false, 0.0f},  // nothing
        {47.5f, 27.5f, false, 0.5f, false, 0.35f},
        {70.0f, -3.0f, false, 0.0f, false, 0.4f},  // within 5 m of the line counts as on it
        {70.0f, 0.0f, false, 0.0f, true, 0.7f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TeamMarking::ComputeDanger(c.goal, c.gap, c.beyond, c.skill, c.key), c.expected, 1e-5f)
            << c.goal << " " << c.gap;
}

TEST(CoverRatings, InjuryAndContinuity) {
    const float fit = DefensiveCover::ComputeCoverRating(0.8f, 0.9f, 0.6f, 1.0f, 1.0f, 1.0f, false);
    EXPECT_NEAR(fit, (0.32f + 0.45f + 0.06f) * 0.9f + 0.1f, 1e-5f);
    EXPECT_NEAR(DefensiveCover::ComputeCoverRating(0.8f, 0.9f, 0.6f, 1.0f, 1.0f, 1.0f, true), fit * 0.33f, 1e-5f);
    // A poor match of thirds leaves only the continuity.
    EXPECT_NEAR(DefensiveCover::ComputeCoverRating(1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, false), 0.1f, 1e-5f);
    const float need = DefensiveCover::ComputeNeed(0.5f, 1.0f, 0.0f, 1.0f, false);
    EXPECT_NEAR(need, 0.65f, 1e-5f);
    EXPECT_NEAR(DefensiveCover::ComputeNeed(0.5f, 1.0f, 0.0f, 1.0f, true), need * 0.33f, 1e-5f);
}

TEST(CoverSpeed, FullOnTheWayBackSlowestStraightForward) {
    struct Case {
        float c1, c2, expected;
    } cases[] = {
        {1.0f, 1.0f, 1.0f},            // straight back
        {0.707107f, 0.5f, 1.0f},       // 45 degrees off the way back
        {0.2f, 0.9f, 1.0f},            // towards the own goal centre
        {-1.0f, -1.0f, 0.4f},          // straight forward
        {0.0f, -0.3f, 0.4f + 0.6f / 1.707107f},  // across
    };
    for (const Case& c : cases)
        EXPECT_NEAR(DefensiveCover::ComputeMarkingSpeed(c.c1, c.c2), c.expected, 1e-5f) << c.c1 << " " << c.c2;
}

TEST(CoverModes, RolesAndDistanceRanges) {
    EXPECT_EQ(DefensiveCover::GetRoleForMode(0, 52), Ai::CLASS_PRPWBMARKER);
    EXPECT_EQ(DefensiveCover::GetRoleForMode(1, 52), Ai::CLASS_PRMARKER);
    EXPECT_EQ(DefensiveCover::GetRoleForMode(2, 52), Ai::CLASS_PRMARKER);
    EXPECT_EQ(DefensiveCover::GetRoleForMode(3, 97), 97);
    EXPECT_EQ(DefensiveCover::GetRoleForMode(4, 52), Ai::CLASS_PRDEFENSIVEASSISTER);
    EXPECT_EQ(DefensiveCover::GetRoleForMode(-1, 52), Ai::CLASS_PRDEFAULTDEF);
    float n = 0.0f, f = 0.0f;
    DefensiveCover::GetDistanceRange(1, false, n, f);
    EXPECT_EQ(n, 2.5f);
    EXPECT_EQ(f, 5.5f);
    // A human side stands off the key attacker.
    DefensiveCover::GetDistanceRange(1, true, n, f);
    EXPECT_EQ(n, 6.0f);
    EXPECT_EQ(f, 10.0f);
}

TEST(MarkerTests, CloseOnlyWhileItAlreadyWas) {
    const Vector3 goalSide(0.0f, 0.0f, 0.0f, 1.0f);
    struct Case {
        float distance;
        bool wasClose, expected;
    } cases[] = {
        {17.0f, true, true}, {17.0f, false, false}, {14.9f, false, true}, {20.5f, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrMarker::TestClose(Vector3(c.distance, 0.0f, 0.0f, 1.0f), goalSide, c.wasClose), c.expected)
            << c.distance << " " << c.wasClose;
}

TEST(MarkerTests, GoalSideConeWidensOnceGoalSide) {
    const Vector3 opponent(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector3 point(5.0f, 0.0f, 0.0f, 1.0f);
    struct Case {
        Vector3 player;
        int32_t state;
        bool expected;
    } cases[] = {
        {Vector3(4.0f, 0.0f, 0.0f, 1.0f), PrMarker::kFollowing, true},
        {Vector3(4.0f, 0.0f, 1.8f, 1.0f), PrMarker::kFollowing, false},  // 1.8 m off the line
        {Vector3(4.0f, 0.0f, 1.8f, 1.0f), PrMarker::kGoalSide, true},    // within 2 m once goal-side
        {Vector3(4.0f, 0.0f, 1.7f, 1.0f), PrMarker::kUndecided, true},
        {Vector3(-1.0f, 0.0f, 0.0f, 1.0f), PrMarker::kGoalSide, false},  // behind his man
        {Vector3(1.0f, 0.0f, 1.0f, 1.0f), PrMarker::kGoalSide, true},     // 45 degrees, inside 50
        {Vector3(1.0f, 0.0f, 1.0f, 1.0f), PrMarker::kFollowing, false},   // outside 40
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrMarker::TestGoalSide(opponent, point, c.player, c.state), c.expected)
            << c.player.x << " " << c.player.z << " " << c.state;
}

class ShowASideRules : public testing::Test {
protected:
    void SetUp() override {
        m_tuning.widthFactorOfDeadZone = 0.2f;
        m_tuning.lengthFactorOfMidfieldZone = 0.3f;
        m_tuning.maxDeadZoneMoveFactor = 0.5f;
        // 105 x 68: dead zone 6.8 m either side, moving up to 13.6 m;
        // midfield 15.75 m either side of halfway.
        m_tuning.Derive(105.0f, 68.0f);
    }
    Ai::ShowASideTuning m_tuning;
};

TEST_F(ShowASideRules, DeadZoneKeepsTheSideAndFollowsPreference) {
    struct Case {
        float x, z, preference;
        bool flag;
        int32_t side, expected;
    } cases[] = {
        {0.0f, 10.0f, 0.0f, false, ShowASide::kUndecided, ShowASide::kSideLeft},   // beside the zone
        {0.0f, -10.0f, 0.0f, false, ShowASide::kUndecided, ShowASide::kSideRight},
        {0.0f, 3.0f, 0.0f, false, ShowASide::kSideRight, ShowASide::kSideRight},   // inside: kept
        {0.0f, 3.0f, 0.0f, false, ShowASide::kSideLeft, ShowASide::kSideLeft},
        {0.0f, 3.0f, 0.0f, true, ShowASide::kUndecided, ShowASide::kSideRight},    // first look: the flag
        {0.0f, 3.0f, 0.0f, false, ShowASide::kUndecided, ShowASide::kSideLeft},
        // Attacking zone: a full preference moves the zone 13.6 m over.
        {30.0f, 10.0f, 1.0f, true, ShowASide::kUndecided, ShowASide::kSideRight},
        {30.0f, -10.0f, -1.0f, false, ShowASide::kUndecided, ShowASide::kSideLeft},
        // Back zone: centred whatever the preference.
        {-30.0f, 10.0f, 1.0f, true, ShowASide::kUndecided, ShowASide::kSideLeft},
        {-30.0f, -10.0f, -1.0f, false, ShowASide::kUndecided, ShowASide::kSideRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowASide::DecideSide(m_tuning, c.x, c.z, c.preference, c.flag, c.side), c.expected)
            << c.x << " " << c.z << " " << c.preference;
}

TEST_F(ShowASideRules, OffsetGrowsWithDistanceFromGoal) {
    const float corner = std::sqrt(105.0f * 105.0f + 34.0f * 34.0f);
    EXPECT_NEAR(ShowASide::Magnitude(m_tuning, 0.0f, true), 1.0f, 1e-5f);
    EXPECT_NEAR(ShowASide::Magnitude(m_tuning, corner, true), 3.5f, 1e-4f);
    EXPECT_NEAR(ShowASide::Magnitude(m_tuning, 0.0f, false), 0.5f, 1e-5f);
    EXPECT_NEAR(ShowASide::Magnitude(m_tuning, corner, false), 1.5f, 1e-4f);
}

}  // namespace
