#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/Locator.h"
#include "scene/CrowdFlags.h"

namespace crowd_flags_test {

constexpr float kPi = 3.14159265f;

uint32_t Word(float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

float Low() { return 0.0f; }
float High() { return 0.9999f; }

// No speed waves at 1; no phase draws one in [0.75, 1.25); given values
// stand.
TEST(CrowdFlags, SpeedAndPhaseDefaults) {
    EXPECT_FLOAT_EQ(crowd_flags::Speed(Locator::kUnset), 1.0f);
    EXPECT_FLOAT_EQ(crowd_flags::Speed(Word(0.0f)), 1.0f);
    EXPECT_FLOAT_EQ(crowd_flags::Speed(Word(1.5f)), 1.5f);
    for (uint32_t word : {Locator::kUnset, Word(0.0f)}) {
        EXPECT_FLOAT_EQ(crowd_flags::Phase(word, Low), 0.75f);
        EXPECT_NEAR(crowd_flags::Phase(word, High), 1.25f, 1e-4f);
    }
    EXPECT_FLOAT_EQ(crowd_flags::Phase(Word(0.9f), High), 0.9f);
}

// The neutral flags wave the home colours below a crowd value of 90.
TEST(CrowdFlags, NeutralFlagsFollowTheCrowdValue) {
    EXPECT_EQ(crowd_flags::NeutralSide(89), 0);
    EXPECT_EQ(crowd_flags::NeutralSide(90), 1);
}

// The pitch lies along x: 105 long, 68 wide.
TEST(CrowdFlags, FlagsTurnToFaceThePitch) {
    struct Case {
        Vector3 p;
        float heading;
    } cases[] = {
        {Vector3(-60, 5, 0), 0.0f},         // behind the end line at negative x
        {Vector3(60, 5, 10), kPi},          // behind the other end line
        {Vector3(0, 5, -40), kPi / 2},      // beyond the negative touchline
        {Vector3(10, 5, 40), -kPi / 2},     // beyond the positive touchline
        {Vector3(0, 5, 0), 0.0f},           // on the pitch
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(crowd_flags::Heading(c.p, 105.0f, 68.0f), c.heading) << c.p.x;
}

// The direction's length scales the flag and its lean tilts it; the place
// is the locator's.
TEST(CrowdFlags, PlacementScalesTiltsAndPlaces) {
    const Matrix44 upright = crowd_flags::Placement(Vector3(1, 2, 3), Vector3(0, 2, 0), 0.0f);
    EXPECT_FLOAT_EQ(upright.m[1][1], 2.0f);
    EXPECT_NEAR(upright.m[1][2], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(upright.m[3][2], 3.0f);
    // Leaning all the way over towards +z: the flag's up runs along z.
    const Matrix44 leaning = crowd_flags::Placement(Vector3(), Vector3(0, 0, 3), 0.0f);
    EXPECT_NEAR(leaning.m[1][1], 0.0f, 1e-5f);
    EXPECT_NEAR(leaning.m[1][2], 3.0f, 1e-5f);
    // Turned a quarter: its length (x) runs along -z.
    const Matrix44 turned = crowd_flags::Placement(Vector3(), Vector3(0, 1, 0), kPi / 2);
    EXPECT_NEAR(turned.m[0][2], -1.0f, 1e-6f);
}

}  // namespace crowd_flags_test
