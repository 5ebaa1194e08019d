/*
 * Checks how CameraShotChooser scores the shots that registered cameras offer and picks one.
 * DistanceTerm and RandomTerm are tested alone first, then whole choices are made: Choose scores
 * every offered shot, applies the best through CameraControl and remembers it. The fake control
 * records what was applied, and small cameras built from lists of points make the expected winner
 * predictable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/CameraControl.h"
#include "camera/CameraShotChooser.h"
#include "camera/GameCamera.h"
#include "core/MathUtil.h"
#include "tests/common/CompiledDocument.h"

namespace camera_shot_chooser_test {

// Records the shots applied.
class Control : public CameraControl {
public:
    Control() { CameraControl::Set(this); }
    ~Control() override { CameraControl::Set(nullptr); }
    void SelectCamera(int32_t) override {}
    void ApplyShot(const CameraShotKey& key) override { applied.push_back(key); }
    void ResetCameras(bool) override {}
    // No camera is ever found, so the cases judge the applied key and not a current camera.
    GameCamera* FindCamera(int32_t) const override { return nullptr; }
    GameCamera* GetCurrentCamera() const override { return nullptr; }
    std::vector<CameraShotKey> applied;
};

// A camera offering one shot per listed point (x along the pitch).
std::unique_ptr<GameCamera> PointsCamera(int id, const std::vector<float>& xs) {
    // The order of the list is the order of the shots, so a key's position is the index into xs.
    std::string list;
    for (float x : xs) list += "<P><X>" + std::to_string(x) + "</X><Y>500</Y><Z>0</Z></P>";
    test::Document doc("<Camera name=\"" + std::to_string(id) + "\"><Dynamics><Crane><FixedPosList>" + list +
                       "</FixedPosList></Crane></Dynamics></Camera>");
    return GameCamera::Read(CameraContext(), *doc.Root(), "test.xml");
}

ShotCriteria StateCriteria() {
    ShotCriteria c;
    // The distance rule with both its near and far limits; cases add or drop flags from here.
    c.flags = ShotCriteria::kDistance | ShotCriteria::kTooClose | ShotCriteria::kTooFar;
    return c;
}

TEST(CameraShotChooser, TheDistanceRule) {
    const ShotCriteria c = StateCriteria();
    // The term rises from 0 at 200 to 1 at 400, stays there to 4000 and falls back to 0 at 8000.
    // So 300 gives (300 - 200) / 200 = 0.5, and 6000 gives (8000 - 6000) / 4000 = 0.5.
    const struct {
        float s, d;
    } kCases[] = {{0.0f, 0.0f}, {200.0f, 0.0f}, {300.0f, 0.5f}, {400.0f, 1.0f}, {4000.0f, 1.0f},
                  {6000.0f, 0.5f}, {8000.0f, 0.0f}, {9000.0f, 0.0f}};
    for (const auto& k : kCases) EXPECT_FLOAT_EQ(CameraShotChooser::DistanceTerm(c, k.s), k.d) << k.s;
    ShotCriteria off;
    off.flags = 0;
    EXPECT_FLOAT_EQ(CameraShotChooser::DistanceTerm(off, 100.0f), 1.0f);
    // Without the near limit a shot at 100 keeps the full 1, where StateCriteria would give 0.
    ShotCriteria farOnly;
    farOnly.flags = ShotCriteria::kDistance | ShotCriteria::kTooFar;
    EXPECT_FLOAT_EQ(CameraShotChooser::DistanceTerm(farOnly, 100.0f), 1.0f);
}

TEST(CameraShotChooser, TheRandomTermStepsTheSharedGenerator) {
    MathUtil::SeedIntFastRand(12345u);
    const ShotCriteria c = StateCriteria();
    uint32_t last = MathUtil::gLastSeed;
    for (int i = 0; i < 20; ++i) {
        const float r = CameraShotChooser::RandomTerm(c);
        EXPECT_GE(r, 0.25f);
        EXPECT_LT(r, 0.75f);
        // Exactly one step per call. An extra draw would shift every later user of the shared
        // generator.
        EXPECT_EQ(MathUtil::gLastSeed, MathUtil::NextSeed(last));
        EXPECT_NE(MathUtil::gLastSeed & 1u, last & 1u);  // the low bit alternates
        last = MathUtil::gLastSeed;
    }
}

TEST(CameraShotChooser, TheBestShotIsAppliedAndRemembered) {
    Control control;
    CameraShotChooser chooser;
    // 200 scores d = 0, 2000 d = 1: the random share (under 0.5 apart) never
    // overturns a whole point of distance.
    auto near = PointsCamera(3, {200.0f});
    // The winner is deliberately the second point: 9000 lies beyond the far limit and scores 0 for
    // distance, so picking position 1 shows that shots within a camera are compared too.
    auto good = PointsCamera(5, {9000.0f, 2000.0f});
    chooser.Register(near->GetDynamics());
    chooser.Register(good->GetDynamics());
    CameraFrameRecord record;
    CameraShotKey key;
    ASSERT_TRUE(chooser.Choose(StateCriteria(), record, &key));
    EXPECT_EQ(key.cameraId, 5u);
    EXPECT_EQ(key.position, 1);
    ASSERT_EQ(control.applied.size(), 1u);
    EXPECT_EQ(control.applied[0].cameraId, 5u);
    EXPECT_EQ(chooser.GetHistory().size(), 1u);
    // One score per offered shot, not per camera: one from the first and two from the second.
    EXPECT_EQ(chooser.GetLastScores().size(), 3u);
}

TEST(CameraShotChooser, EveryShotUsedScoresZeroAndTheFirstWins) {
    Control control;
    CameraShotChooser chooser;
    auto a = PointsCamera(1, {2000.0f, 3000.0f});
    chooser.Register(a->GetDynamics());
    ShotCriteria c = StateCriteria();
    // Needed for this case: without it the same shot could win again and the second choice would
    // prove nothing.
    c.flags |= ShotCriteria::kAvoidRepeats;
    CameraFrameRecord record;
    CameraShotKey first, second, third;
    ASSERT_TRUE(chooser.Choose(c, record, &first));
    ASSERT_TRUE(chooser.Choose(c, record, &second));
    EXPECT_NE(first.position, second.position);  // no shot used twice
    ASSERT_TRUE(chooser.Choose(c, record, &third));
    // With both shots in the history, the repeat rule brings the whole score to exactly 0, random
    // share included. The tie then goes to the shot offered first, position 0.
    for (float s : chooser.GetLastScores()) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(third.position, 0);
    chooser.ForgetHistory();
    EXPECT_TRUE(chooser.GetHistory().empty());
}

TEST(CameraShotChooser, NothingOfferedChangesNothing) {
    Control control;
    CameraShotChooser chooser;
    CameraFrameRecord record;
    // The key argument is optional. With no camera registered the call reports false, and neither
    // the control nor the history may change.
    EXPECT_FALSE(chooser.Choose(StateCriteria(), record));
    EXPECT_FALSE(chooser.ChooseOverTwoFrames(StateCriteria(), record, record));
    EXPECT_TRUE(control.applied.empty());
    EXPECT_TRUE(chooser.GetHistory().empty());
}

TEST(CameraShotChooser, OverTwoFramesTheShotThatKeepsItsHeadingWins) {
    Control control;
    CameraShotChooser chooser;
    auto a = PointsCamera(2, {-3000.0f, -12000.0f});
    chooser.Register(a->GetDynamics());
    CameraFrameRecord first, second;
    // The look point moves from z = -2000 to 2000 while the cameras stand at z = 0. From x = -3000
    // each half is atan(2000 / 3000), about 33.7 degrees, or 67 in all; from x = -12000 it is
    // about 9.5, or 19 in all.
    first.lookPoint = Vector3(0.0f, 0.0f, -2000.0f, 1.0f);
    second.lookPoint = Vector3(0.0f, 0.0f, 2000.0f, 1.0f);
    // The play crosses in front of both; the near camera turns 67 degrees
    // (more than 60: no heading share), the far one 19.
    ShotCriteria c;
    // The distance rule is off because the better shot stands 12000 away, beyond the far limit,
    // and would lose its distance share.
    c.flags = 0;
    CameraShotKey key;
    ASSERT_TRUE(chooser.ChooseOverTwoFrames(c, first, second, &key));
    EXPECT_EQ(key.position, 1);
    // Each shot gets one score covering both frames, so two shots give two scores.
    EXPECT_EQ(chooser.GetLastScores().size(), 2u);
}

}  // namespace camera_shot_chooser_test
