/*
 * Builds camera components from short XML snippets and checks the position, rotation and focal
 * length they compute. A factory table turns the snippet into a component; Compute then reads a
 * frame record and updates a CameraOutput. That output is also an input: focal lengths depend on
 * the position already in it, and pans on its mirror flags, so a position has to be filled in
 * before the parts that use it. Lists, orbits and dampers keep state between calls, so the number
 * and order of calls matter in their tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/GameCamera.h"
#include "camera/camera/CameraComponent.h"
#include "camera/camera/CameraWorld.h"
#include "tests/common/CompiledDocument.h"

namespace camera_component_test {

// Returns null when no child of the channel is named in the table. The document is destroyed on
// return, so the component works later from what it took while being made. With an owner given,
// the factory also adds the row's flags to its mask.
std::unique_ptr<CameraComponent> Make(const ComponentFactoryRow<CameraComponent>* table, const std::string& text,
                                      GameCamera* owner = nullptr) {
    test::Document doc("<Channel>" + text + "</Channel>");
    return std::unique_ptr<CameraComponent>(ComponentFactory::Create(table, doc.Root(), owner));
}

// Writes a vector as a named element with X, Y and Z children, the form the snippets use for
// points, angles and speeds.
std::string Vec(const char* name, float x, float y, float z) {
    return "<" + std::string(name) + "><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y><Z>" +
           std::to_string(z) + "</Z></" + name + ">";
}

// Takes the output by value, so a caller can preset a position or flags and keep its own copy
// unchanged. Each call is one frame to a component that keeps state.
CameraOutput Computed(CameraComponent& c, const CameraFrameRecord& record, CameraOutput out = CameraOutput()) {
    c.Compute(record, &out);
    return out;
}

// Names match without regard to case; the first matching child makes the
// part; an unknown name makes none; the row's flags join the owner's mask.
TEST(CameraComponents, TheFactoryMatchesNamesWithoutCase) {
    GameCamera owner;
    // The unknown element comes first to show that it is passed over and does not end the search.
    auto focal = Make(ComponentFactory::kFixedFocal, "<Unknown/><focal><FocalMin>2</FocalMin></focal>", &owner);
    ASSERT_NE(focal, nullptr);
    EXPECT_EQ(owner.GetComponentMask(), ComponentFactory::kFollowsTarget);
    EXPECT_NE(Make(ComponentFactory::kFixedPan, "<MANUALPAN/>"), nullptr);
    EXPECT_NE(Make(ComponentFactory::kFixedPan, "<manualpan/>"), nullptr);
    // Focal is a valid name in the focal table only. Tables are searched separately, so the pan
    // table finds nothing here.
    EXPECT_EQ(Make(ComponentFactory::kFixedPan, "<Focal/><EOL/>"), nullptr);
    GameCamera anim;
    // The component is dropped at once; only the flag it left in the owner's mask is of interest.
    // Since flags accumulate there, each check uses a new camera.
    Make(ComponentFactory::kFixedPan, "<AnimPanList/>", &anim);
    EXPECT_EQ(anim.GetComponentMask(), ComponentFactory::kAnimList);
    GameCamera orbit;
    Make(ComponentFactory::kHeightDollyPos, "<TargetedOrbital/>", &orbit);
    EXPECT_EQ(orbit.GetComponentMask(), ComponentFactory::kFollowsTarget | ComponentFactory::kChosenTarget);
}

TEST(CameraComponents, FocalLengths) {
    CameraFrameRecord record;
    record.lookPoint = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    auto focal = Make(ComponentFactory::kFixedFocal,
                      "<Focal><Near>1000</Near><Far>3000</Far><FocalMin>2</FocalMin><FocalMax>6</FocalMax></Focal>");
    struct Case {
        float distance, focal;
    };
    // Focal length runs linearly from 2 at distance 1000 to 6 at 3000: 2000 is halfway and gives
    // 4, and distances outside the range take the nearer end.
    for (const Case& c : {Case{2000.0f, 4.0f}, Case{500.0f, 2.0f}, Case{5000.0f, 6.0f}}) {
        CameraOutput out;
        // The distance is measured from the position already in the output to the look point, so
        // it has to be set before Compute.
        out.position = Vector3(0.0f, 0.0f, c.distance, 1.0f);
        out = Computed(*focal, record, out);
        EXPECT_FLOAT_EQ(out.focalLength, c.focal) << c.distance;
        EXPECT_TRUE(out.Has(CameraOutput::kFocal));
    }

    // Framing boxes: a small box far away zooms past FocalMax but never below
    // MinFrame; a point on the camera's axis is skipped.
    auto framing = Make(ComponentFactory::kFixedFocal,
                        "<Focal><FocalMin>2</FocalMin><MinFrame>3</MinFrame><FocalMax>6</FocalMax></Focal>");
    CameraFrameRecord boxes;
    // The camera at the origin looks along -z at rotation 0.
    boxes.AddBox(Vector3(-10.0f, -10.0f, -5010.0f), Vector3(10.0f, 10.0f, -4990.0f));
    const CameraOutput far = Computed(*framing, boxes);
    // A box 20 wide and 5000 away needs a longer focal length than 6 to fill the frame, so
    // FocalMax does not limit framing.
    EXPECT_GT(far.focalLength, 6.0f);
    CameraFrameRecord wide;
    wide.AddBox(Vector3(-5000.0f, -5000.0f, -110.0f), Vector3(5000.0f, 5000.0f, -90.0f));
    // The box reaches 5000 to each side at a distance of only about 100, which asks for a very
    // short focal length. The result stops at MinFrame, 3, not at FocalMin, 2.
    EXPECT_FLOAT_EQ(Computed(*framing, wide).focalLength, 3.0f);
    CameraFrameRecord axis;
    // A box of no size straight ahead has no offset from the axis, so a focal length derived from
    // that offset would divide by zero. Only a finite result is required.
    axis.AddBox(Vector3(0.0f, 0.0f, -100.0f), Vector3(0.0f, 0.0f, -100.0f));
    axis.flags |= CameraFrameRecord::kCorners;
    const float onAxis = Computed(*framing, axis).focalLength;
    EXPECT_TRUE(std::isfinite(onAxis));

    // A list of three holds its last entry.
    auto list = Make(ComponentFactory::kFixedFocal,
                     "<AnimFocalList><FOCALLIST><F>3</F><F>4</F><F>5</F></FOCALLIST><FRAMERATE>25</FRAMERATE></AnimFocalList>");
    float seen[5];
    // Each Compute moves the list on by one entry, so five calls pass the end of three entries.
    // Reset returns to the first.
    for (float& f : seen) f = Computed(*list, record).focalLength;
    EXPECT_EQ(seen[0], 3.0f);
    EXPECT_EQ(seen[2], 5.0f);
    EXPECT_EQ(seen[4], 5.0f);
    list->Reset();
    EXPECT_EQ(Computed(*list, record).focalLength, 3.0f);
}

TEST(CameraComponents, Rotations) {
    CameraFrameRecord record;
    auto pan = Make(ComponentFactory::kFixedPan, "<FixedPan>" + Vec("Ang", 10.0f, 30.0f, 0.0f) + "<Flip/></FixedPan>");
    struct Case {
        uint32_t flags;
        float yaw;
    };
    // Mirroring in X turns yaw 30 into 360 - 30 = 330, and in Z into 180 - 30 = 150. With both, X
    // goes first: 180 - 330 = -150. The result is not wrapped to 210, and the comparison depends
    // on that. Mirror flags without kFixedPosition have no effect.
    const Case cases[] = {
        {0, 30.0f},
        {CameraOutput::kFixedPosition, 30.0f},
        {CameraOutput::kFixedPosition | CameraOutput::kMirrorX, 330.0f},
        {CameraOutput::kFixedPosition | CameraOutput::kMirrorZ, 150.0f},
        {CameraOutput::kFixedPosition | CameraOutput::kMirrorX | CameraOutput::kMirrorZ, -150.0f},
        {CameraOutput::kMirrorX, 30.0f},
    };
    for (const Case& c : cases) {
        CameraOutput out;
        out.flags = c.flags;
        EXPECT_FLOAT_EQ(Computed(*pan, record, out).rotation.y, c.yaw) << c.flags;
    }

    // TargetPan aims at the look point; without PanX the pitch stays 0.
    record.lookPoint = Vector3(-1000.0f, -1000.0f, 0.0f, 1.0f);
    // The camera is at the origin and yaw 0 looks along -z, so a target towards -x is at yaw 90.
    auto yawOnly = Make(ComponentFactory::kFixedPan, "<TargetPan><PanY/></TargetPan>");
    const CameraOutput a = Computed(*yawOnly, record);
    EXPECT_NEAR(a.rotation.y, 90.0f, 1e-3f);
    EXPECT_EQ(a.rotation.x, 0.0f);
    // Unlimited, the aim would be pitch -45, as the target is as far down as it is sideways, and
    // yaw 90. The limits hold them at -30 and 45.
    auto both = Make(ComponentFactory::kFixedPan, "<TargetPan><PanX><Min>-30</Min></PanX><PanY><Max>45</Max></PanY></TargetPan>");
    const CameraOutput b = Computed(*both, record);
    EXPECT_NEAR(b.rotation.x, -30.0f, 1e-3f);
    EXPECT_NEAR(b.rotation.y, 45.0f, 1e-3f);
}

TEST(CameraComponents, Dampers) {
    ScalarDamper scalar(0.5f);
    // The first value after construction or Reset passes unchanged, as there is nothing to blend
    // with. The next goes halfway: from 10 towards 20 gives 15.
    EXPECT_EQ(scalar.Damp(10.0f), 10.0f);
    EXPECT_EQ(scalar.Damp(20.0f), 15.0f);
    scalar.Reset();
    EXPECT_EQ(scalar.Damp(40.0f), 40.0f);

    AngleDamper::Settings s;
    s.coefficient = Vector3(0.5f, 0.5f, 0.5f);
    AngleDamper angle(s);
    CameraFrameRecord record;
    CameraOutput out;
    out.rotation = Vector3(0.0f, 170.0f, 0.0f);
    angle.Damp(record, &out);
    // From 170 to -170 is 20 degrees across the wrap, so half the way is 180. Averaging the plain
    // numbers would give 0 and swing the camera right round.
    out.rotation = Vector3(0.0f, -170.0f, 0.0f);
    angle.Damp(record, &out);
    EXPECT_FLOAT_EQ(out.rotation.y, 180.0f);

    VelocityVectorDamp velocity(Vector3(10.0f, 10.0f, 10.0f), Vector3(1.0f, 1.0f, 1.0f));
    // The first input only sets the starting point; without it the jump to 1000 would be taken as
    // the start and no velocity would build up.
    velocity.Damp(Vector3());
    float last = 0.0f;
    for (int i = 1; i <= 20; ++i) {
        velocity.Damp(Vector3(1000.0f, 0.0f, 0.0f));
        // Velocity grows by 0.8 a call up to the limit of 10: call 12 gives 9.6, and call 13 would
        // give 10.4 and is capped. Axes are damped separately, so y stays at 0.
        const float expected = std::min(0.8f * float(i), 10.0f);
        EXPECT_NEAR(velocity.GetVelocity().x, expected, 1e-4f) << i;
        EXPECT_EQ(velocity.GetVelocity().y, 0.0f);
        last = velocity.GetVelocity().x;
    }
    EXPECT_EQ(last, 10.0f);
    // It brakes to stop on a near input rather than overshooting far.
    VelocityVectorDamp stop(Vector3(10.0f, 10.0f, 10.0f), Vector3(1.0f, 1.0f, 1.0f));
    stop.Damp(Vector3());
    Vector3 p;
    // Enough calls for the motion to settle, so this checks where it comes to rest and not the
    // path there.
    for (int i = 0; i < 400; ++i) p = stop.Damp(Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_NEAR(p.x, 100.0f, 1.0f);

    // The upper bound comes first and the lower second; swapping them would still compile.
    VectorBound bound{Vector3(10.0f, 10.0f, 10.0f), Vector3(-10.0f, 0.0f, -10.0f)};
    const Vector3 c = bound.Clamp(Vector3(20.0f, -5.0f, 3.0f));
    EXPECT_EQ(c.x, 10.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 3.0f);
}

TEST(CameraPositions, FixedPointsAndTheirMirrors) {
    CameraFrameRecord record;
    auto both = Make(ComponentFactory::kHeightDollyPos, "<FixedPos>" + Vec("Pos", 100.0f, 50.0f, 200.0f) + "<FlipX/><FlipZ/></FixedPos>");
    auto one = Make(ComponentFactory::kHeightDollyPos, "<FixedPos>" + Vec("Pos", 100.0f, 50.0f, 200.0f) + "<FlipX/></FixedPos>");
    // Each flip doubles the choice of positions, so two flips give four variants and one gives
    // two.
    EXPECT_EQ(both->VariantCount(record), 4);
    EXPECT_EQ(one->VariantCount(record), 2);
    CameraOutput out;
    // Variant 2 is the mirror in X alone: x changes sign, z is kept, and the output's flags record
    // which mirror was used.
    both->SelectVariant(record, 2, &out);
    EXPECT_EQ(out.position.x, -100.0f);
    EXPECT_EQ(out.position.z, 200.0f);
    EXPECT_TRUE(out.Has(CameraOutput::kFixedPosition));
    EXPECT_TRUE(out.Has(CameraOutput::kMirrorX));
    EXPECT_FALSE(out.Has(CameraOutput::kMirrorZ));
    // The mirrored point turns a flipped pan with it.
    auto pan = Make(ComponentFactory::kFixedPan, "<FixedPan>" + Vec("Ang", 0.0f, 30.0f, 0.0f) + "<Flip/></FixedPan>");
    // Uses the output just filled by SelectVariant. Its kFixedPosition and kMirrorX flags are what
    // turn yaw 30 into 330.
    pan->Compute(record, &out);
    EXPECT_FLOAT_EQ(out.rotation.y, 330.0f);
}

TEST(CameraPositions, HeightDollyRailAndVolumeMap) {
    auto dolly = Make(ComponentFactory::kHeightDollyPos,
                      "<HeightDollyPos><MinTargetHeight>0</MinTargetHeight><MaxTargetHeight>200</MaxTargetHeight>" +
                          Vec("MaxDolly", 0.0f, 100.0f, 0.0f) + "</HeightDollyPos>");
    CameraFrameRecord record;
    struct Case {
        float height, y;
    };
    // The look point's height sets the share of MaxDolly, between 0 and 200: 100 gives half, so y
    // = 50, while heights outside the range are held at 0 or the full 100.
    for (const Case& c : {Case{100.0f, 50.0f}, Case{400.0f, 100.0f}, Case{-50.0f, 0.0f}}) {
        record.lookPoint = Vector3(0.0f, c.height, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(Computed(*dolly, record).position.y, c.y) << c.height;
    }

    auto rail = Make(ComponentFactory::kHeightDollyPos,
                     "<RailPos>" + Vec("StartPos", -1000.0f, 500.0f, -3000.0f) + Vec("EndPos", 1000.0f, 500.0f, -3000.0f) +
                         "</RailPos>");
    struct RailCase {
        float x, expected;
    };
    // The rail runs along x, so the camera follows the look point's x and stops at the ends.
    for (const RailCase& c : {RailCase{5000.0f, 1000.0f}, RailCase{-5000.0f, -1000.0f}, RailCase{250.0f, 250.0f}}) {
        record.lookPoint = Vector3(c.x, 0.0f, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(Computed(*rail, record).position.x, c.expected) << c.x;
    }
    // A rail whose ends coincide stands at its start.
    auto point = Make(ComponentFactory::kHeightDollyPos,
                      "<RailPos>" + Vec("StartPos", 5.0f, 6.0f, 7.0f) + Vec("EndPos", 5.0f, 6.0f, 7.0f) + "</RailPos>");
    // Coinciding ends leave a rail of length zero, where projecting the look point onto it would
    // divide by zero.
    EXPECT_EQ(Computed(*point, record).position.x, 5.0f);

    // Corners are numbered with z changing fastest, not round the outline, and both volumes must
    // use the same numbering: a look point at target corner 3 puts the camera at camera corner 3.
    const std::string target = "<TargetVol>" + Vec("Num0", -100.0f, 0.0f, -100.0f) + Vec("Num1", -100.0f, 0.0f, 100.0f) +
                               Vec("Num2", 100.0f, 0.0f, -100.0f) + Vec("Num3", 100.0f, 0.0f, 100.0f) + "</TargetVol>";
    const std::string camera = "<CameraVol>" + Vec("Num0", 0.0f, 10.0f, 0.0f) + Vec("Num1", 0.0f, 20.0f, 50.0f) +
                               Vec("Num2", 80.0f, 30.0f, 0.0f) + Vec("Num3", 70.0f, 40.0f, 60.0f) + "</CameraVol>";
    auto map = Make(ComponentFactory::kHeightDollyPos, "<VolumeMap>" + target + camera + "</VolumeMap>");
    struct MapCase {
        Vector3 look, expected;
    };
    const MapCase maps[] = {
        {{100.0f, 0.0f, 100.0f, 1.0f}, {70.0f, 40.0f, 60.0f}},   // target corner 3
        {{-100.0f, 0.0f, -100.0f, 1.0f}, {0.0f, 10.0f, 0.0f}},  // corner 0
        {{-100.0f, 0.0f, 100.0f, 1.0f}, {0.0f, 20.0f, 50.0f}},  // corner 1
        {{500.0f, 0.0f, 500.0f, 1.0f}, {70.0f, 40.0f, 60.0f}},  // outside: clamped
    };
    for (const MapCase& c : maps) {
        record.lookPoint = c.look;
        const Vector3 p = Computed(*map, record).position;
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.look.x << "," << c.look.z;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
    }
    // Parallel sides give a point, not a division by zero.
    const std::string flat = "<TargetVol>" + Vec("Num0", 0.0f, 0.0f, 0.0f) + Vec("Num1", 0.0f, 0.0f, 0.0f) +
                             Vec("Num2", 0.0f, 0.0f, 0.0f) + Vec("Num3", 0.0f, 0.0f, 0.0f) + "</TargetVol>";
    auto degenerate = Make(ComponentFactory::kHeightDollyPos, "<VolumeMap>" + flat + camera + "</VolumeMap>");
    const Vector3 d = Computed(*degenerate, record).position;
    // The target area is a single point, so no position in it can be singled out; the test asks
    // only for finite coordinates.
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
}

// A still input keeps a manual orbit inside its limits; an automatic one
// circles the look point at its distance.
TEST(CameraPositions, Orbitals) {
    CameraFrameRecord record;
    record.lookPoint = Vector3(100.0f, 0.0f, 0.0f, 1.0f);
    auto manual = Make(ComponentFactory::kHeightDollyPos,
                       "<ManualOrbital><MaxDist>300</MaxDist><MinDist>100</MinDist><MinX>10</MinX><MaxX>20</MaxX>" +
                           Vec("Speed", 5.0f, 5.0f, 50.0f) + "</ManualOrbital>");
    for (int i = 0; i < 10; ++i) {
        const Vector3 p = Computed(*manual, record).position;
        const Vector3 d = p - record.lookPoint;
        // The distance rests at 200, midway between MinDist and MaxDist. Repeating the frame shows
        // that a still input lets neither distance nor pitch drift.
        EXPECT_NEAR(d.Length(), 200.0f, 1e-2f);
        const float pitch = std::asin(d.y / d.Length()) * 57.29578f;
        EXPECT_GE(pitch, 10.0f - 1e-3f);
        EXPECT_LE(pitch, 20.0f + 1e-3f);
    }
    auto spin = Make(ComponentFactory::kHeightDollyPos,
                     "<AutoOrbital><MaxDist>100</MaxDist><MinDist>100</MinDist><SpinSpeed>90</SpinSpeed>" +
                         Vec("Offset", 0.0f, 50.0f, 0.0f) + "</AutoOrbital>");
    const Vector3 first = Computed(*spin, record).position;
    // The circle has radius 100 around the look point at x = 100, and Offset lifts it by 50. It
    // starts straight behind in z, and the next Compute turns it by SpinSpeed, 90 degrees, to x =
    // 0.
    EXPECT_NEAR(first.x, 100.0f, 1e-3f);
    EXPECT_NEAR(first.z, 100.0f, 1e-3f);
    EXPECT_NEAR(first.y, 50.0f, 1e-3f);
    const Vector3 second = Computed(*spin, record).position;
    EXPECT_NEAR(second.x, 0.0f, 1e-3f);
    // Without an anchor the targeted orbital offers no shot.
    auto targeted = Make(ComponentFactory::kHeightDollyPos, "<TargetedOrbital><MaxDist>100</MaxDist></TargetedOrbital>");
    // A variant count of 0 is how a position says it cannot be used this frame; setting the anchor
    // flag alone raises it to 1.
    EXPECT_EQ(targeted->VariantCount(record), 0);
    record.flags |= CameraFrameRecord::kAnchor;
    EXPECT_EQ(targeted->VariantCount(record), 1);
}

TEST(CameraPositions, BlendPosWeighsOrAddsTwoPositions) {
    CameraFrameRecord record;
    // The primary lies only on x and the secondary only on y, so each result coordinate shows one
    // part's share.
    const std::string parts = "<Primary><FixedPos>" + Vec("Pos", 100.0f, 0.0f, 0.0f) +
                              "</FixedPos></Primary><Secondary><FixedPos>" + Vec("Pos", 0.0f, 200.0f, 0.0f) +
                              "</FixedPos></Secondary>";
    auto blend = Make(ComponentFactory::kBlendPos, "<BlendPos><PrimaryWeight>0.25</PrimaryWeight>" + parts + "</BlendPos>");
    // The secondary gets the rest of the weight: 0.25 * 100 = 25 and 0.75 * 200 = 150.
    const Vector3 p = Computed(*blend, record).position;
    EXPECT_FLOAT_EQ(p.x, 25.0f);
    EXPECT_FLOAT_EQ(p.y, 150.0f);
    auto sum = Make(ComponentFactory::kBlendPos, "<BlendPos><Additive/>" + parts + "</BlendPos>");
    // Additive sums both positions at full size, with no weights applied.
    const Vector3 q = Computed(*sum, record).position;
    EXPECT_FLOAT_EQ(q.x, 100.0f);
    EXPECT_FLOAT_EQ(q.y, 200.0f);
}

}  // namespace camera_component_test
