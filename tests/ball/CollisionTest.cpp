/*
 * Checks the ball's collision primitives on small shapes whose contact times can be worked out by
 * hand. A ray or swept sphere carries its start, its whole movement and a result t, the fraction
 * of that movement at first contact, which the intersect call writes back into the same object.
 * The face and swept-sphere tests reject contacts beyond the end of the movement, while the sphere
 * and capsule ray tests accept t above 1. The tables build a fresh ray or sphere for each case, so
 * no result carries over.
 */
#include <gtest/gtest.h>

#include "ball/BallCollision.h"

namespace {

TEST(CollisionFaceTest, FacesWithoutThreeDistinctPointsAreNeverHit) {
    const BallVec a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        const char* name;
        std::vector<BallVec> points;
    } cases[] = {
        {"empty", {}},
        {"one point", {a}},
        {"two points", {a, b}},
        {"three with a repeat", {a, b, a}},
        {"four with two distinct", {a, b, b, a}},
    };
    for (const Case& k : cases) {
        CollisionFace face(k.points);
        // A zero normal is what marks a face that spans no plane.
        EXPECT_EQ(LengthSq(face.Normal()), 0.0f) << k.name;
        // The ray crosses z = 0 at (0.2, 0.2), inside the triangle a, b, c, so a miss can only
        // come from the missing points.
        BallRay ray{BallVec(0.2f, 0.2f, -1), BallVec(0, 0, 2), 0.0f};
        EXPECT_FALSE(IntersectSegmentFace(ray, face)) << k.name;
    }
    // A repeated first point still finds the first three distinct ones.
    CollisionFace repeated({a, a, b, c});
    BallRay ray{BallVec(0.2f, 0.2f, -1), BallVec(0, 0, 2), 0.0f};
    EXPECT_TRUE(IntersectSegmentFace(ray, repeated));
    EXPECT_FLOAT_EQ(ray.t, 0.5f);
}

TEST(CollisionFaceTest, SegmentAgainstQuadHitsInsideOnlyWithinTheMovement) {
    CollisionFace quad({BallVec(0, 0, 0), BallVec(2, 0, 0), BallVec(2, 2, 0), BallVec(0, 2, 0)});
    struct Case {
        BallVec start, move;
        bool hit;
        float t;
    } cases[] = {
        {{1.5f, 1.5f, -1}, {0, 0, 4}, true, 0.25f},  // second fan triangle
        {{0.5f, 0.1f, 1}, {0, 0, -2}, true, 0.5f},   // first triangle, from behind
        {{3, 1, -1}, {0, 0, 4}, false, 0},           // beside the face
        {{1, 1, -1}, {0, 0, 0.5f}, false, 0},        // stops short
        {{1, 1, -1}, {1, 0, 0}, false, 0},           // parallel to the plane
    };
    // t is compared only on a hit. From z = -1 a movement of 4 reaches the plane after 1/4, while
    // a movement of 0.5 ends at z = -0.5 and misses.
    for (const Case& k : cases) {
        BallRay ray{k.start, k.move, 0.0f};
        EXPECT_EQ(IntersectSegmentFace(ray, quad), k.hit) << k.start.x << "," << k.start.y;
        if (k.hit) {
            EXPECT_FLOAT_EQ(ray.t, k.t);
        }
    }
}

TEST(SweptSphereTest, FirstContactWithCapsuleSideAndEnd) {
    // Contact comes when the centre is 0.108 + 0.07 = 0.178 from the axis, so a start one metre
    // away moving 2 gives t = 0.411.
    Capsule post(BallVec(0, 0, 0), BallVec(0, 2, 0), 0.07f);
    struct Case {
        BallVec start, move;
        bool hit;
        float t;
    } cases[] = {
        {{-1, 1, 0}, {2, 0, 0}, true, (1.0f - 0.178f) / 2.0f},  // square on to the side
        {{0, 3, 0}, {0, -2, 0}, true, (1.0f - 0.178f) / 2.0f},  // down onto the rounded top
        {{-1, 1, 0.5f}, {2, 0, 0}, false, 0},                   // passes beside
        {{-1, 1, 0}, {0.5f, 0, 0}, false, 0},                   // stops short
        {{0.1f, 1, 0}, {1, 0, 0}, true, 0.0f},                  // starts touching
    };
    for (const Case& k : cases) {
        SweptSphere sphere(k.start, k.move, 0.108f);
        // A copy per case keeps anything the call might write to the capsule out of the next case.
        Capsule c = post;
        ASSERT_EQ(IntersectSweptSphereCapsule(sphere, c), k.hit) << k.start.x << "," << k.start.y;
        if (k.hit) {
            EXPECT_NEAR(sphere.t, k.t, 1e-5f);
        }
    }
}

TEST(PrimitiveTest, RayPlaneSphereAndCapsuleEntryExit) {
    BallSurface ground{{0, 1, 0, 1}, 0.108f};
    // Contact is where the centre is 0.108 above the plane: 1.108 - 2t = 0.108 gives t = 0.5.
    BallRay down{BallVec(0, 1.108f, 0), BallVec(0, -2, 0), 0.0f};
    ASSERT_TRUE(IntersectRayPlane(down, ground));
    EXPECT_FLOAT_EQ(down.t, 0.5f);
    BallRay along{BallVec(0, 1, 0), BallVec(1, 0, 0), 0.0f};
    EXPECT_FALSE(IntersectRayPlane(along, ground));

    BallRay toward{BallVec(-5, 0, 0), BallVec(1, 0, 0), 0.0f};
    ASSERT_TRUE(IntersectRaySphere(toward, BallVec(), 1.0f));
    EXPECT_FLOAT_EQ(toward.t, 4.0f);
    BallRay away{BallVec(5, 0, 0), BallVec(1, 0, 0), 0.0f};
    EXPECT_FALSE(IntersectRaySphere(away, BallVec(), 1.0f));

    // The second argument is the axis vector from the start, not an end point; it matters for the
    // crossing capsule below, which runs from x = -1 to x = 1.
    Capsule bar(BallVec(0, 0, 0), BallVec(0, 0, 4), 0.5f);
    float first = -1, second = -1;
    BallRay through{BallVec(-2, 0, 2), BallVec(1, 0, 0), 0.0f};
    ASSERT_TRUE(IntersectRayCapsule(through, bar, &first, &second));
    EXPECT_FLOAT_EQ(first, 1.5f);
    EXPECT_FLOAT_EQ(second, 2.5f);
    BallRay alongAxis{BallVec(0, 0, -3), BallVec(0, 0, 1), 0.0f};
    ASSERT_TRUE(IntersectRayCapsule(alongAxis, bar, &first, &second));
    EXPECT_FLOAT_EQ(first, 2.5f);   // the sphere at the start
    EXPECT_FLOAT_EQ(second, 7.5f);  // the sphere at the end

    EXPECT_TRUE(PointInCapsule(BallVec(0.55f, 0, 1), bar, 0.1f));
    EXPECT_FALSE(PointInCapsule(BallVec(0.7f, 0, 1), bar, 0.1f));

    Capsule crossing(BallVec(-1, 0.3f, 2), BallVec(2, 0, 0), 0.3f);
    BallVec n;
    EXPECT_TRUE(IntersectCapsules(crossing, bar, &n));
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);
}

TEST(PrimitiveTest, FootprintInWholeCentimetres) {
    // Corners are x, z pairs in centimetres, the point is in metres, and the count is in corners,
    // not numbers. The far point at 655.41 m is about 65541 cm, which 16 bits would turn into
    // about 5, inside the square.
    const int16_t square[] = {0, 0, 1000, 0, 1000, 1000, 0, 1000};
    EXPECT_TRUE(PointInFootprint(square, 4, BallVec(5, 0, 5)));
    EXPECT_TRUE(PointInFootprint(square, 4, BallVec(10.009f, 0, 5)));  // truncated to 1000 cm: on the edge
    EXPECT_FALSE(PointInFootprint(square, 4, BallVec(10.02f, 0, 5)));
    // Far off the pitch never wraps around 16 bits into the footprint.
    EXPECT_FALSE(PointInFootprint(square, 4, BallVec(655.41f, 0, 5)));
}

}  // namespace
