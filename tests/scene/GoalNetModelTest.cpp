#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "scene/GoalNetModel.h"

namespace goal_net_model_test {

// A goal of centimetres with its mouth on x = 0 (posts at z = +-366, bar at
// 244) and its back 200 behind: the outline's nine corners as nodes 0 to 8,
// joined along the outline's edges (at most five a node), and a tenth node
// alone in the middle of the back.
constexpr float kCorners[9][3] = {{0, 0, 366},      {0, 244, 366},     {0, 244, -366},   {0, 0, -366},
                                  {-200, 0, 366},   {-200, 244, 366},  {-200, 244, 0},   {-200, 244, -366},
                                  {-200, 0, -366}};

std::unique_ptr<GoalNetModel> MakeGoal() {
    auto net = std::make_unique<GoalNetModel>(10, "test net");
    for (uint16_t i = 0; i < 9; ++i) net->AddNode(i, Vector3(kCorners[i][0], kCorners[i][1], kCorners[i][2]));
    net->AddNode(9, Vector3(-200, 122, 0));
    for (uint16_t i = 0; i < 9; ++i) {
        uint16_t n[5];
        float rest[5];
        uint8_t count = 0;
        for (const auto& e : GoalNetModel::kEdges) {
            const int other = e[0] == i ? e[1] : e[1] == i ? e[0] : -1;
            if (other < 0 || count == 5) continue;
            n[count] = uint16_t(other);
            rest[count] = (Vector3(kCorners[i][0], kCorners[i][1], kCorners[i][2]) -
                           Vector3(kCorners[other][0], kCorners[other][1], kCorners[other][2]))
                              .Length();
            ++count;
        }
        net->SetNeighbours(i, n, rest, count);
    }
    net->BuildOutline({0, 1, 2, 3, 4, 5, 6, 7, 8});
    return net;
}

TEST(GoalNetModel, ContactsHoldTheNodeAndLimitItsVelocity) {
    auto net = MakeGoal();
    const Vector3 limit(3, 0, 0);
    net->ApplyContact(9, Vector3(-10, 0, 0), &limit);
    EXPECT_TRUE(net->IsHeld(9));
    EXPECT_FLOAT_EQ(net->Current(9).x, -210.0f);
    EXPECT_FLOAT_EQ(net->Previous(9).x, -207.0f);  // the implied velocity is |limit|
    // Without a limit the node keeps the velocity it had.
    net->ApplyContact(6, Vector3(0, 5, 0), nullptr);
    EXPECT_FLOAT_EQ(net->Previous(6).y, 244.0f);
    net->ClearContactMarks();
    EXPECT_FALSE(net->IsHeld(9));
    EXPECT_FALSE(net->IsHeld(6));
}

TEST(GoalNetModel, OutlineFrameAndExtendedVertices) {
    auto net = MakeGoal();
    EXPECT_FLOAT_EQ(net->MouthHeight(), 244.0f);
    EXPECT_FLOAT_EQ(net->HalfMouthWidth(), 366.0f);
    EXPECT_EQ(net->Reference().y, 0.0f);
    EXPECT_NEAR(net->Reference().x, -100.0f / 11.0f, 1e-3f);  // (10 M + C) / 11
    GoalNetModel::Tuning& t = net->GetTuning();
    t.extendedMinAddLength = t.extendedMaxAddLength = 30.0f;
    t.insideOutsideExtendRatio = 1.0f;
    net->ApplyContact(5, Vector3(0, 40, 0), nullptr);
    for (int i = 0; i < 4; ++i) {
        const Vector3 p = net->OutlineVertexPosition(i, 1);  // the mouth stands at rest in mode 1
        EXPECT_EQ(p.y, kCorners[i][1]);
        EXPECT_EQ(p.z, kCorners[i][2]);
    }
    EXPECT_FLOAT_EQ(net->OutlineVertexPosition(5, 0).y, 284.0f);  // mode 0: the node as it is
    // Ball outside, ratio 1: a positive extra length pulls towards R.
    const Vector3 r = net->Reference();
    const Vector3 rest(kCorners[6][0], kCorners[6][1], kCorners[6][2]);
    const float before = (rest - r).Length();
    EXPECT_NEAR((net->OutlineVertexPosition(6, 1) - r).Length(), before - 30.0f, 1e-2f);
    net->BallInside() = 1;
    EXPECT_GT((net->OutlineVertexPosition(6, 1) - net->MouthCentre()).Length(), (rest - net->MouthCentre()).Length());
    // Ball queries: the goal's middle is inside, a point in front is not.
    net->BallInside() = 0;
    EXPECT_TRUE(net->IsInside(Vector3(-100, 100, 0), 0));
    EXPECT_FALSE(net->IsInside(Vector3(100, 100, 0), 0));
    EXPECT_TRUE(net->MouthCrossing(Vector3(50, 100, 0), Vector3(-100, 0, 0)));
    EXPECT_EQ(net->BallInside(), 1);
    EXPECT_EQ(net->NearestNode(Vector3(-195, 120, 5), 50.0f), 9);
    EXPECT_EQ(net->NearestNode(Vector3(500, 0, 0), 50.0f), -1);
}

TEST(GoalNetModel, AStoppedBallPushesNodesOutButNotUnderground) {
    auto net = MakeGoal();
    // A ball of radius 11 rolling slowly into the back's bottom corner.
    const Vector3 start(-190, 11, 356), move(-0.2f, 0, 0);
    EXPECT_GT(net->CollideBall(start, move, 11.0f), 0);
    const Vector3 end = start + move;
    const Vector3 c = net->Current(4);
    // Pushed 31 away along the line from the ball, then lifted to the
    // ground: never below it.
    EXPECT_EQ(c.y, 0.0f);
    const Vector3 flat(c.x - end.x, 0, c.z - end.z);
    const Vector3 from = Vector3(-200, 0, 366) - end;
    EXPECT_NEAR(flat.Length(), 31.0f * Vector3(from.x, 0, from.z).Length() / from.Length(), 1e-2f);
    // Its implied speed is the ball's.
    EXPECT_NEAR((c - net->Previous(4)).Length(), 0.2f, 1e-4f);
    // Far away the ball touches nothing.
    EXPECT_EQ(net->CollideBall(Vector3(3000, 11, 0), move, 11.0f), 0);
}

TEST(GoalNetModel, NetsSettleOnceAndZeroLengthsMoveNothing) {
    auto net = MakeGoal();
    net->ApplyContact(9, Vector3(-30, 0, 0), nullptr);
    int frames = 0;
    while (net->Simulate() && frames < 500) ++frames;
    EXPECT_LT(frames, 500);
    EXPECT_FALSE(net->IsSimulating());
    EXPECT_TRUE(net->RestSaved());
    const float rest = net->Rest(9).x;
    EXPECT_NE(rest, -200.0f);  // the dent is the new rest shape
    net->ApplyContact(9, Vector3(-30, 0, 0), nullptr);
    while (net->Simulate()) {
    }
    EXPECT_EQ(net->Rest(9).x, rest);  // saved the first time only
    net->ResetToRest();
    EXPECT_EQ(net->Current(9).x, rest);

    // Two nodes in one place: the constraint has no direction and leaves them.
    GoalNetModel pair(2, "pair");
    pair.AddNode(0, Vector3(1, 2, 3));
    pair.AddNode(1, Vector3(1, 2, 3));
    const uint16_t other = 1;
    const float length = 10.0f;
    pair.SetNeighbours(0, &other, &length, 1);
    pair.Relax();
    EXPECT_EQ(pair.Current(0).x, 1.0f);
    EXPECT_FALSE(std::isnan(pair.Current(1).x));
}

TEST(GoalNetModelDeathTest, NetsTooBigForTheQueuesAreRefused) {
    EXPECT_DEATH(GoalNetModel(354, "big net"), "big net");
}

}  // namespace goal_net_model_test
