#include <gtest/gtest.h>

#include <vector>

#include "ai/framework/MotionHistory.h"

namespace {

// A character walking along x at 3 m/s, facing where it goes.
class Walker : public Ai::MotionOwner {
public:
    Vector3 GetPosition() const override { return position; }
    Vector3 GetDirection() const override { return Vector3(1, 0, 0); }
    Vector3 GetOrientation() const override { return orientation; }
    float GetSpeed() const override { return speed; }

    Vector3 position;
    Vector3 orientation{1, 0, 0};
    float speed = 3.0f;
};

constexpr float kFrame = 1.0f / 60.0f;

class AiMotionHistoryTest : public testing::Test {
protected:
    // Advances the AI time by one frame, moves the walker and updates the
    // history; answers whether a sample was taken.
    bool Frame() {
        aiTime += kFrame;
        walker.position.x += walker.speed * kFrame;
        const float before = history.GetLastSampleTime();
        const int32_t count = history.GetCount();
        history.Update(aiTime);
        return history.GetCount() != count || history.GetLastSampleTime() != before;
    }

    Walker walker;
    Ai::MotionHistory history{&walker};
    float aiTime = 0.0f;
};

TEST_F(AiMotionHistoryTest, At60FramesASecondEveryFifthFrameIsSampled) {
    std::vector<int> sampled;
    for (int frame = 0; frame < 26; ++frame)
        if (Frame()) sampled.push_back(frame);
    EXPECT_EQ(sampled, (std::vector<int>{0, 5, 10, 15, 20, 25}));
    EXPECT_NEAR(history.GetInterval(), 5 * kFrame, 1e-5f);
    // The ring holds 8 at most.
    for (int frame = 0; frame < 40; ++frame) Frame();
    EXPECT_EQ(history.GetCount(), Ai::MotionHistory::kSampleCount);
}

TEST_F(AiMotionHistoryTest, SamplesAgoRunFromNewestToOldest) {
    EXPECT_EQ(history.GetSampleAgo(0.0f, aiTime), -1);
    walker.position = Vector3(7, 0, 7);
    EXPECT_EQ(history.GetPositionAgo(0.3f, aiTime).x, 7.0f);  // none yet: where it is now

    walker.position = Vector3();
    for (int frame = 0; frame < 21; ++frame) Frame();  // samples at frames 0, 5, 10, 15, 20
    const float newestX = 21 * 3.0f * kFrame;
    struct Case {
        float seconds;
        int32_t stepsBack;
    };
    const Case cases[] = {
        // Anything up to 0.08 s before the newest sample is one step back,
        // up to 0.16 s two, and so on.
        {0.0f, 0},
        {0.05f, 1},
        {0.1f, 2},
        {0.17f, 3},
        {5.0f, 4},  // longer than the history: the oldest
        {-1.0f, 0},
    };
    for (const Case& c : cases) {
        const int32_t expected = (history.GetNewest() - c.stepsBack + 8) % 8;
        EXPECT_EQ(history.GetSampleAgo(c.seconds, aiTime), expected) << c.seconds;
        EXPECT_NEAR(history.GetPositionAgo(c.seconds, aiTime).x, newestX - c.stepsBack * 15.0f * kFrame, 1e-4f)
            << c.seconds;
    }
    // Less time than has passed since the newest sample: still the newest.
    Frame();
    Frame();
    EXPECT_EQ(history.GetSampleAgo(0.02f, aiTime), history.GetNewest());
    EXPECT_EQ(history.GetSampleAgo(0.04f, aiTime), (history.GetNewest() + 7) % 8);
}

TEST_F(AiMotionHistoryTest, VelocitiesAreCachedForTheFrame) {
    walker.speed = 2.0f;
    EXPECT_FLOAT_EQ(history.GetLatestVelocity().x, 2.0f);  // no samples: the present velocity
    EXPECT_FLOAT_EQ(history.GetAverageVelocity().x, 2.0f);
    Frame();
    walker.speed = 4.0f;
    for (int frame = 0; frame < 5; ++frame) Frame();
    ASSERT_EQ(history.GetCount(), 2);
    // Moved 2/60 then 4 x 5/60 between the two samples 5 frames apart.
    EXPECT_NEAR(history.GetLatestVelocity().x, 4.0f, 1e-3f);
    EXPECT_NEAR(history.GetLatestSpeedValue(), 4.0f, 1e-3f);
    EXPECT_NEAR(history.GetAverageVelocity().x, 3.0f, 1e-5f);
    // Within the frame the values do not change; the next update recomputes.
    walker.speed = 10.0f;
    EXPECT_NEAR(history.GetAverageVelocity().x, 3.0f, 1e-5f);
    for (int frame = 0; frame < 5; ++frame) Frame();
    EXPECT_NEAR(history.GetAverageVelocity().x, (2.0f + 4.0f + 10.0f) / 3.0f, 1e-5f);
    EXPECT_NEAR(history.GetLatestSpeedValue(), 10.0f, 1e-3f);
}

}  // namespace
