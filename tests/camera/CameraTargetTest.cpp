/*
 * Drives a CameraTarget frame by frame against a hand-set match world, then checks the angle
 * helpers on plain numbers. A test that needs a match installs its World through Scoped, makes the
 * target, and moves the ball, the focus or the subject between updates before it reads back the
 * mode, the focus or a filled record. The focus filter remembers earlier frames, so the order of
 * the updates inside a test matters. The framing helpers and the angle functions work from their
 * arguments alone and need no world.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera/CameraAngles.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"

namespace camera_target_test {

// A match of our own: the ball where the test puts it, a point of interest,
// and characters standing where their fake entity's address says.
class World : public CameraWorld {
public:
    Vector3 ball{0.0f, 11.0f, 0.0f, 1.0f};
    // With kNoFocus in x the world offers no point of interest until a test writes one.
    Vector3 focus{kNoFocus, 0.0f, 0.0f, 1.0f};
    bool autoReplay = false;
    Subject subject;
    Vector3 BallPosition() const override { return ball; }
    Vector3 FocusPoint(int32_t) override { return focus; }
    bool IsAutoReplayPlaying() const override { return autoReplay; }
    // Gives the same subject for any entity that is not null, so different tokens stand in one
    // place. A null entity returns false and leaves out untouched.
    bool GetSubject(const AiAnimEntity* e, Subject* out) const override {
        if (e == nullptr) return false;
        *out = subject;
        return true;
    }
};

// Installs the world for one scope and puts null back at its end. Tests declare it after the
// World, so it is destroyed first and the global pointer is cleared while the world still exists.
struct Scoped {
    explicit Scoped(CameraWorld* w) { CameraWorld::Set(w); }
    ~Scoped() { CameraWorld::Set(nullptr); }
};

// Makes a distinct token that is not to be looked into: Entity(1) is 0x1000, Entity(2) is 0x2000.
// Entity(0) would be null, which GetSubject refuses, so the tests count from 1.
const AiAnimEntity* Entity(int i) { return reinterpret_cast<const AiAnimEntity*>(uintptr_t(0x1000 * i)); }

TEST(CameraTarget, SubjectsJoinAndTheModeFollows) {
    World world;
    Scoped scoped(&world);
    CameraTarget target;
    target.Clear();
    target.AddSubject(Entity(1));
    EXPECT_EQ(target.GetMode(), CameraTarget::kSubjectsAndBall);
    EXPECT_EQ(target.GetSubjectCount(), 1);
    EXPECT_EQ(target.GetFraming(), 8);

    // Entity(1) is already held, so setting him again must not count him twice: with Entity(2)
    // added the total is 2, not 3.
    target.SetSubject(Entity(1), CameraTarget::kSubject);
    target.AddSubject(Entity(2));
    EXPECT_EQ(target.GetMode(), CameraTarget::kSubjects);
    EXPECT_EQ(target.GetSubjectCount(), 2);
    EXPECT_TRUE(target.HasSubject(Entity(2), false));
    EXPECT_FALSE(target.HasSubject(Entity(3), false));
    // A mode outside 1 to 3 leaves the mode alone.
    target.SetSubject(Entity(3), CameraTarget::kGoal);
    EXPECT_EQ(target.GetMode(), CameraTarget::kSubjects);
    // A fifth subject finds no room.
    for (int i = 4; i < 9; ++i) target.AddSubject(Entity(i));
    // Entities 4 to 8 are five offers, enough to fill the list whatever it held before, and the
    // count stops at the limit.
    EXPECT_EQ(target.GetSubjectCount(), CameraTarget::kMaxSubjects);
}

// The play's point comes from the AI in metres; the unset value keeps the
// focus.
TEST(CameraTarget, ThePlaysPointAndItsUnsetValue) {
    World world;
    Scoped scoped(&world);
    CameraTarget target;
    target.FollowPlay();
    world.focus = Vector3(3.0f, 1.0f, -2.0f, 1.0f);
    target.Update();  // the filter's first frame keeps the raw focus
    // Metres become centimetres: 3 m is 300 and -2 m is -200.
    EXPECT_NEAR(target.GetFocus().x, 300.0f, 1e-3f);
    EXPECT_NEAR(target.GetFocus().z, -200.0f, 1e-3f);
    world.focus = Vector3(9e20f, 0.0f, 0.0f, 1.0f);
    // A value as large as 9e20 reads as unset, so this frame must not chase it. The wider
    // tolerance leaves room for a small step of the filter.
    target.Update();
    EXPECT_NEAR(target.GetFocus().x, 300.0f, 1.0f);
    // The play's point takes up one subject place although no entity was added.
    EXPECT_EQ(target.GetSubjectCount(), 1);
}

// At rest the filter returns x and z as they are and 0.9 of the height.
TEST(CameraTarget, TheFocusSettlesOnAStillBall) {
    World world;
    Scoped scoped(&world);
    CameraTarget target;
    target.Clear();
    world.ball = Vector3(2000.0f, 200.0f, -1500.0f, 1.0f);
    target.Update();
    EXPECT_EQ(target.GetFocus().x, 2000.0f);
    // The first update after Clear takes the ball as it is, so the height is the full 200. The
    // settled value further down is 0.9 * 200 = 180.
    EXPECT_EQ(target.GetFocus().y, 200.0f);
    for (int i = 0; i < 200; ++i) target.Update();
    EXPECT_NEAR(target.GetFocus().x, 2000.0f, 0.5f);
    EXPECT_NEAR(target.GetFocus().z, -1500.0f, 0.5f);
    EXPECT_NEAR(target.GetFocus().y, 180.0f, 0.05f);
    // A moved ball is reached over a few frames, not at once.
    world.ball = Vector3(-2000.0f, 11.0f, 0.0f, 1.0f);
    target.Update();
    EXPECT_GT(target.GetFocus().x, -2000.0f);
    EXPECT_LT(target.GetFocus().x, 2000.0f);
}

// An automatic replay holds the focus over the pitch (the facade's
// dimensions are already centimetres: 0.6 of 10500 is 6300).
TEST(CameraTarget, AnAutomaticReplayClampsTheFocusToThePitch) {
    World world;
    Scoped scoped(&world);
    CameraTarget target;
    target.Clear();
    world.ball = Vector3(9000.0f, 900.0f, -6000.0f, 1.0f);
    world.autoReplay = true;
    target.FrameUpdate();
    // The ball was put past the limit on each axis, so each clamp shows: 9000 comes back to 6300,
    // a height of 900 to 500, and z to -4080, which is 0.6 of 6800.
    EXPECT_FLOAT_EQ(target.GetFocus().x, 6300.0f);
    EXPECT_EQ(target.GetFocus().y, 500.0f);
    EXPECT_FLOAT_EQ(target.GetFocus().z, -4080.0f);
}

TEST(CameraTarget, SubjectPointsAndBoxesByFraming) {
    const Vector3 feet(100.0f, 0.0f, 0.0f, 1.0f), chest(100.0f, 130.0f, 0.0f, 1.0f);
    struct Case {
        int framing;
        float y;
    };
    // The feet are at 0 and the chest at 130, so the heights read as shares of the chest: framing
    // 4 is the chest itself, 5 is three quarters of it (97.5) and 7 is half (65). Framings -1 and
    // 9 both give 100.
    const Case points[] = {{-1, 100.0f}, {0, 140.0f}, {3, 134.0f}, {4, 130.0f}, {5, 97.5f}, {7, 65.0f}, {9, 100.0f}};
    for (const Case& c : points) EXPECT_FLOAT_EQ(CameraTarget::SubjectPoint(c.framing, feet, chest).y, c.y) << c.framing;

    Vector3 low, high;
    // Framing 5 cuts the 180 high box down to the band from 85 to 120. Framing 10 grows it
    // instead: low x goes from -50 to -300 and high y from 180 to 280.
    CameraTarget::SubjectBox(5, Vector3(-50.0f, 0.0f, -50.0f), Vector3(50.0f, 180.0f, 50.0f), &low, &high);
    EXPECT_EQ(low.y, 85.0f);
    EXPECT_EQ(high.y, 120.0f);
    CameraTarget::SubjectBox(10, Vector3(-50.0f, 0.0f, -50.0f), Vector3(50.0f, 180.0f, 50.0f), &low, &high);
    EXPECT_EQ(low.x, -300.0f);
    EXPECT_EQ(high.y, 280.0f);
    EXPECT_EQ(CameraTarget::BallBoxHalfSize(-1), 0.0f);
    EXPECT_EQ(CameraTarget::BallBoxHalfSize(5), 110.0f);
    EXPECT_EQ(CameraTarget::BallBoxHalfSize(10), 360.0f);
}

// The record: the ball's box and velocity in mode 0, a subject's box, his
// direction and velocity in mode 1, the explicit camera's rotation and anchor.
TEST(CameraTarget, FillsTheFrameRecord) {
    World world;
    Scoped scoped(&world);
    CameraTarget target;
    target.Clear();
    target.SetFraming(2);
    world.ball = Vector3(100.0f, 11.0f, 0.0f, 1.0f);
    target.Update();
    CameraFrameRecord record;
    target.Fill(&record);
    EXPECT_TRUE(record.Has(CameraFrameRecord::kCorners));
    EXPECT_TRUE(record.Has(CameraFrameRecord::kVelocity));
    ASSERT_EQ(record.cornerCount, 2);
    // The corner is the ball's x plus the half size of framing 2: 100 + 30 = 130. The w of a
    // corner is a tag for max or min, not a coordinate.
    EXPECT_EQ(record.corners[0].x, 130.0f);
    EXPECT_EQ(record.corners[0].w, CameraFrameRecord::kBoxMax);
    EXPECT_EQ(record.corners[1].w, CameraFrameRecord::kBoxMin);

    world.subject.position = Vector3(500.0f, 0.0f, 0.0f, 1.0f);
    world.subject.joints[0] = Vector3(500.0f, 130.0f, 0.0f, 1.0f);
    world.subject.direction = Vector3(1.0f, 0.0f, 0.0f);
    world.subject.speed = 10.0f;
    target.SetSubject(Entity(1), CameraTarget::kSubject);
    target.Update();
    // A new record, so no flag or corner left by the ball's fill can answer for the subject's.
    CameraFrameRecord one;
    target.Fill(&one);
    EXPECT_TRUE(one.Has(CameraFrameRecord::kDirection));
    // The velocity is the direction (1, 0, 0) times the speed of 10.
    EXPECT_EQ(one.velocity.x, 10.0f);
    EXPECT_EQ(one.cornerCount, 2);

    // The arguments are the look point, the rotation and the anchor. They reach the record without
    // an Update in between.
    target.SetExplicit(Vector3(1.0f, 2.0f, 3.0f, 1.0f), Vector3(0.0f, 45.0f, 0.0f), Vector3(4.0f, 5.0f, 6.0f, 1.0f));
    CameraFrameRecord fixed;
    target.Fill(&fixed);
    EXPECT_EQ(target.GetMode(), CameraTarget::kFixed);
    EXPECT_TRUE(fixed.Has(CameraFrameRecord::kExplicitRotation));
    EXPECT_TRUE(fixed.Has(CameraFrameRecord::kAnchor));
    EXPECT_EQ(fixed.lookPoint.y, 2.0f);
    EXPECT_EQ(fixed.anchor.z, 6.0f);
    // Save and restore bracket a change.
    target.Save();
    target.FixOnEnd(1);
    target.Update();
    EXPECT_EQ(target.GetMode(), CameraTarget::kGoal);
    target.Restore();
    EXPECT_EQ(target.GetMode(), CameraTarget::kFixed);
}

TEST(CameraAngles, WrapDifferenceLerpAndHeadings) {
    using namespace CameraAngles;
    // The difference is the short signed way from the first angle to the second: 350 to 10 is +20,
    // not -340.
    EXPECT_FLOAT_EQ(AngleDifference(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(AngleDifference(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(AbsAngleDifference(-170.0f, 170.0f), 20.0f);
    // Half of the short way, 170 + 20 / 2 = 180. A plain average of the two numbers would give 0,
    // the opposite heading.
    EXPECT_FLOAT_EQ(LerpAngle(170.0f, -170.0f, 0.5f), 180.0f);
    EXPECT_FLOAT_EQ(LerpAngle(10.0f, 30.0f, 0.5f), 20.0f);
    EXPECT_FLOAT_EQ(WrapAngle(540.0f), 180.0f);
    // Both ends of the circle come out as 180, so a heading has one form. A value that is not a
    // number becomes 0 instead of spreading.
    EXPECT_FLOAT_EQ(WrapAngle(-180.0f), 180.0f);
    EXPECT_EQ(WrapAngle(std::nanf("")), 0.0f);
    // Read as the way from the first point to the second, heading 0 is +z and 90 is +x.
    EXPECT_NEAR(HeadingBetween(Vector3(0.0f, 0.0f, 1.0f), Vector3()), 180.0f, 1e-3f);
    EXPECT_NEAR(HeadingBetween(Vector3(-1.0f, 0.0f, 0.0f), Vector3()), 90.0f, 1e-3f);
    // On the same reading this way climbs by 45 degrees and gives -45, so upward is negative.
    EXPECT_NEAR(ElevationBetween(Vector3(1.0f, -1.0f, 0.0f), Vector3()), -45.0f, 1e-2f);
    // Mirror variants.
    EXPECT_EQ(MirrorVariantCount(true, true), 4);
    EXPECT_EQ(MirrorVariantCount(true, false), 2);
    EXPECT_EQ(MirrorVariantIndex(true, false, true), 2);
    bool x = false, z = false;
    MirrorVariantSplit(3, true, &x, &z);
    EXPECT_TRUE(x && z);
    // z is still true from the call before, so the split has to write false and not just leave it
    // alone.
    MirrorVariantSplit(1, false, &x, &z);
    EXPECT_TRUE(x);
    EXPECT_FALSE(z);
}

}  // namespace camera_target_test
