#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/motion/KeepAway.h"
#include "tests/anim/MotionStateFixture.h"

using namespace MotionUnit;

namespace {

float Distance(const Ground& p, const Ground& o) { return std::hypot(p.a - o.a, p.b - o.b); }

TEST(KeepAwayTest, CircleRuleStopsOnTheCircleAndPushesOut) {
    const Ground o{0.0f, 0.0f};
    struct Case {
        Ground p0, p;
        bool pushOut;
        float distance;  // from the centre afterwards; < 0: position unchanged
    };
    const Case cases[] = {
        {{-1.0f, 0.0f}, {-0.7f, 0.0f}, false, 0.8f},   // 0.3 m straight at him: cut to 0.2
        {{-0.5f, 0.0f}, {-0.5f, 0.0f}, true, 0.6f},    // push-out: at most 0.1 m a frame
        {{-0.75f, 0.0f}, {-0.75f, 0.0f}, true, 0.8f},  // less than 0.1 inside: onto the circle
        {{-0.5f, 0.0f}, {-0.5f, 0.0f}, false, -1.0f},  // no push-out: left inside
        {{-1.0f, 0.0f}, {0.0f, 0.8f}, false, -1.0f},   // 0.8 m sideways: passes
        {{-0.7f, 0.0f}, {-0.9f, 0.0f}, false, -1.0f},  // moving away
    };
    for (const Case& c : cases) {
        const Ground p = KeepOutOfCircle(c.p0, c.p, o, 0.8f, c.pushOut);
        if (c.distance < 0.0f) {
            EXPECT_FLOAT_EQ(p.a, c.p.a);
            EXPECT_FLOAT_EQ(p.b, c.p.b);
        } else {
            EXPECT_NEAR(Distance(p, o), c.distance, 1e-5f) << c.p0.a;
        }
    }
    // The sideways part of a step is kept while the radial part is cut.
    const Ground p = KeepOutOfCircle({-1.0f, 0.0f}, {-0.7f, 0.1f}, o, 0.8f, false);
    EXPECT_NEAR(p.b, 0.1f, 1e-6f);
    EXPECT_NEAR(Distance(p, o), 0.8f, 1e-5f);
}

TEST(KeepAwayTest, EdgesSlideAndFindTheNearOne) {
    // A 10 x 10 rectangle, x and z from 0 to 10.
    const float corners[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 10, 1}, {0, 0, 10, 1}};
    SKeepOutEdge edges[4];
    MakeKeepOutEdges(corners, edges);
    EXPECT_FLOAT_EQ(edges[1].length, 10.0f);
    EXPECT_FLOAT_EQ(edges[1].dirZ, 1.0f);
    EXPECT_TRUE(IsInsideKeepOutRect(corners, {5.0f, 5.0f}));
    EXPECT_FALSE(IsInsideKeepOutRect(corners, {5.0f, 10.0f}));  // on the edge: not strictly inside
    // Near the x = 10 edge (edge 1), at z = 4.
    const Ground p0{4.0f, 9.8f};
    EXPECT_EQ(FindNearEdge(edges, p0, 2.0f * 0.13f), 1);
    EXPECT_EQ(FindNearEdge(edges, {4.0f, 5.0f}, 2.0f * 0.13f), -1);  // out of reach
    // A step of 0.5 m at 45 degrees towards the edge and up z keeps the part
    // along the edge with the length |S| - r.
    const float h = 0.5f / std::sqrt(2.0f);
    const Ground p = SlideAlongEdge(edges[1], p0, {p0.a + h, p0.b + h});
    EXPECT_NEAR(p.b, 9.8f, 1e-6f);
    EXPECT_NEAR(p.a, 4.0f + 0.5f - h, 1e-5f);
    // Stepping away from the edge is left alone.
    const Ground away = SlideAlongEdge(edges[1], p0, {p0.a, p0.b - 0.3f});
    EXPECT_FLOAT_EQ(away.b, 9.5f);
}

// A character for the track's keep-away step.
class Person : public CMotionCharacter {
public:
    int32_t GetCollisionFlag() const override { return collision; }
    int32_t GetAiClassId() const override { return classId; }
    int32_t GetCollisionPriorityCategory() override { return priority; }
    uint32_t GetActivityFlags() const override { return activityFlags; }
    Vector3 GetAiPosition() const override { return aiPosition; }
    float GetReachRadiusSq() const override { return 0.5f; }
    SMotionRecord* GetMotionRecord() override { return record; }
    void OnKeepAway() override { ++keepAways; }
    void OnKeepOutEdge(int32_t one, const SKeepOutEdge*, int32_t four, int32_t k) override {
        EXPECT_EQ(one, 1);
        EXPECT_EQ(four, 4);
        kinds.push_back(k);
    }
    void OnContactPlaced(const float*, float) override {}

    int32_t collision = 1, classId = 6, priority = 0;
    uint32_t activityFlags = 1u << 24;
    Vector3 aiPosition;
    SMotionRecord* record = nullptr;
    int32_t keepAways = 0;
    std::vector<int32_t> kinds;
};

class KeepAwayTrackTest : public testing::Test {
protected:
    KeepAwayTrackTest() {
        rig.record.owner = &me;
        me.record = &rig.record;
        other.record = &otherRecord;
        otherRecord.position = MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The frame's move from (a0, b0) to (a, b), then the keep-away step.
    Ground Move(float a0, float b0, float a, float b) {
        rig.track.previousPosition = MotionVector(a0, b0, kUnsetFloat, kUnsetFloat);
        rig.record.position = MotionVector(a, b, kUnsetFloat, kUnsetFloat);
        me.aiPosition = Vector3(b0, 0.0f, a0, 1.0f);  // the AI holds last frame's position
        rig.track.Constrain();
        return Ground{rig.record.position.x, rig.record.position.y};
    }
    test::MotionUnitUp up;
    test::TrackRig rig;
    Person me, other;
    SMotionRecord otherRecord;
};

TEST_F(KeepAwayTrackTest, ContactCharacterCircleAndPushOutRules) {
    rig.track.SetContactCharacter(&other);
    other.aiPosition = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(Distance(Move(-1.0f, 0.0f, -0.7f, 0.0f), {0, 0}), 0.8f, 1e-5f);
    EXPECT_EQ(me.keepAways, 0);  // he was 1 m away
    EXPECT_NEAR(Distance(Move(-0.5f, 0.0f, -0.5f, 0.0f), {0, 0}), 0.6f, 1e-5f);
    EXPECT_EQ(me.keepAways, 1);
    // Push-out needs a player of another priority with flag 24 or 30.
    struct Case {
        int32_t classId, priority;
        uint32_t flags;
    };
    for (const Case& c : {Case{5, 0, 1u << 24}, Case{6, 1, 1u << 24}, Case{6, 0, 1u << 3}}) {
        me.classId = c.classId, me.priority = c.priority, me.activityFlags = c.flags;
        EXPECT_NEAR(Distance(Move(-0.5f, 0.0f, -0.5f, 0.0f), {0, 0}), 0.5f, 1e-5f) << c.classId << c.priority;
    }
    me.classId = 6, me.priority = 0, me.activityFlags = 1u << 30;
    EXPECT_NEAR(Distance(Move(-0.75f, 0.0f, -0.75f, 0.0f), {0, 0}), 0.8f, 1e-5f);
}

TEST_F(KeepAwayTrackTest, BallExclusionKeepsToTheStoredBall) {
    Vector3 ball(5.0f, 0.1f, 0.0f, 1.0f);  // x = 5: ground (0, 5)
    rig.track.SetBallExclusion(ball, 9.144f);
    ball = Vector3(50.0f, 0.1f, 50.0f, 1.0f);  // the ball moves on; the exclusion stays
    // 10 m from the stored ball, stepping 1 m straight at it.
    const Ground p = Move(0.0f, 15.0f, 0.0f, 14.0f);
    EXPECT_NEAR(Distance(p, {0.0f, 5.0f}), 9.544f, 1e-4f);
}

TEST_F(KeepAwayTrackTest, CollisionFlagZeroStillSetsThePlainStep) {
    test::ClipEntry e(nullptr, 1.0f, 1.0f, true);
    auto* request = new CParamIdList;
    rig.Play(e.plain, request);
    rig.track.SetContactCharacter(&other);
    me.collision = 0;
    const Ground p = Move(-1.0f, 0.0f, -0.7f, 0.0f);
    EXPECT_FLOAT_EQ(p.a, -0.7f);
    EXPECT_EQ(me.keepAways, 0);
    EXPECT_EQ(request->contactMode, CParamIdList::kContactPlain);
}

TEST_F(KeepAwayTrackTest, KeepOutRectangleHoldsTheCharacterInside) {
    const float corners[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 10, 1}, {0, 0, 10, 1}};
    EXPECT_EQ(rig.track.AddKeepOutRect(corners, 7), 0);
    // Inside, walking out across x = 10: stopped at the edge's line, sliding.
    const float h = 0.5f / std::sqrt(2.0f);
    Ground p = Move(4.0f, 9.8f, 4.0f + h, 9.8f + h);
    EXPECT_NEAR(p.b, 9.8f, 1e-5f);
    EXPECT_EQ(me.kinds, std::vector<int32_t>{7});
    EXPECT_EQ(me.keepAways, 0);
    // Already outside: not handled, but told he is on the wrong side.
    p = Move(4.0f, 11.0f, 4.0f, 11.5f);
    EXPECT_FLOAT_EQ(p.b, 11.5f);
    EXPECT_EQ(me.keepAways, 1);
    rig.track.ClearKeepOutRects();
    Move(4.0f, 11.0f, 4.0f, 11.5f);
    EXPECT_EQ(me.keepAways, 1);
}

// A rectangle that holds characters out: one stepping at it from outside
// stops on its edge and slides, through a corner too (where no edge's foot
// point lies within its edge); one already inside walks as he likes.
TEST_F(KeepAwayTrackTest, KeepOutRectangleHoldsTheCharacterOutside) {
    const float corners[4][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 10, 1}, {0, 0, 10, 1}};
    EXPECT_EQ(rig.track.AddKeepOutRect(corners, 3, SKeepOutRect::kKeepsOut), 0);
    const float h = 0.5f / std::sqrt(2.0f);
    struct Case {
        Ground p0, p, want;
        bool told;  // the edge's kind reaches the character
    };
    const Case cases[] = {
        // From x = 10.2, stepping 45 degrees in across x = 10: on along it.
        {{4.0f, 10.2f}, {4.0f + h, 10.2f - h}, {4.0f + 0.5f - h, 10.2f}, true},
        // Past the corner (10, 10), straight at it: stopped on a line through it.
        {{10.1f, 10.1f}, {9.9f, 9.95f}, {9.9f, 10.0f}, false},
        {{10.1f, 10.1f}, {9.95f, 9.9f}, {10.0f, 9.9f}, false},
        // Stepping away, or along outside: kept.
        {{4.0f, 10.2f}, {4.0f, 10.5f}, {4.0f, 10.5f}, true},
        {{12.0f, 12.0f}, {11.8f, 11.8f}, {11.8f, 11.8f}, false},
        // Inside: not held.
        {{5.0f, 9.9f}, {5.0f, 10.3f}, {5.0f, 10.3f}, false},
        {{5.0f, 5.0f}, {5.3f, 5.0f}, {5.3f, 5.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.p0.a << ", " << c.p0.b << " to " << c.p.a << ", " << c.p.b);
        me.kinds.clear();
        const Ground p = Move(c.p0.a, c.p0.b, c.p.a, c.p.b);
        EXPECT_NEAR(p.a, c.want.a, 1e-5f);
        EXPECT_NEAR(p.b, c.want.b, 1e-5f);
        EXPECT_FALSE(IsInsideKeepOutRect(corners, p) && !IsInsideKeepOutRect(corners, c.p0));
        EXPECT_EQ(me.kinds, c.told ? std::vector<int32_t>{3} : std::vector<int32_t>{});
    }
    // Standing inside he is on the wrong side and told so.
    const int32_t before = me.keepAways;
    Move(5.0f, 5.0f, 5.0f, 5.0f);
    EXPECT_EQ(me.keepAways, before + 1);
}

}  // namespace
