// The display's render-side pieces without a match: where the radar lies
// and where a point of the pitch falls on it, when it shows, the arrows at
// the picture's edge toward players out of view, and the markers' sprite
// choices.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "screens/OsdMarkers.h"
#include "screens/OsdRadar.h"
#include "screens/OsdResources.h"

namespace osd_markers_test {

TEST(OsdRadar, LiesAtTheFootOfTheScreenAndHoldsThePitch) {
    // A pitch 103.8 m along x and 72.3 m across z, in centimetres.
    const float pitchX = 10380.0f, pitchZ = 7227.0f;
    struct Case {
        bool upright;
        uint32_t height;
        float centreY, width, pictureHeight;
    };
    const Case cases[] = {
        {false, 512, 194.0f, 128.0f, 99.0f},
        {true, 512, 174.0f, 99.0f, 128.0f},
        {false, 448, -224.0f + 450.0f * 0.875f, 128.0f, 99.0f * 0.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "upright " << c.upright << " height " << c.height);
        const OsdRadar::Placement place = OsdRadar::Place(c.upright, 640, 640, c.height);
        EXPECT_FLOAT_EQ(place.centreX, 0.0f);
        EXPECT_FLOAT_EQ(place.centreY, c.centreY);
        EXPECT_FLOAT_EQ(place.width, c.width);
        EXPECT_FLOAT_EQ(place.height, c.pictureHeight);
        // The bottom of the picture stays on the screen.
        EXPECT_LE(place.centreY + place.height / 2, float(c.height) / 2);
        // Every corner of the pitch falls inside the picture.
        for (float sx : {-0.5f, 0.5f})
            for (float sz : {-0.5f, 0.5f}) {
                float x = 0.0f, y = 0.0f;
                OsdRadar::PitchPoint(place, sx * pitchX, sz * pitchZ, pitchX, pitchZ, &x, &y);
                EXPECT_LT(std::fabs(x - place.centreX), place.width / 2);
                EXPECT_LT(std::fabs(y - place.centreY), place.height / 2);
            }
    }
    // Upright, the far touch line lies left and the goal at -x at the foot.
    const OsdRadar::Placement upright = OsdRadar::Place(true, 640, 640, 512);
    float x = 0.0f, y = 0.0f;
    OsdRadar::PitchPoint(upright, 0.0f, -3000.0f, pitchX, pitchZ, &x, &y);
    EXPECT_LT(x, upright.centreX);
    OsdRadar::PitchPoint(upright, -5000.0f, 0.0f, pitchX, pitchZ, &x, &y);
    EXPECT_GT(y, upright.centreY);
    // The frame wider than the display moves the radar right by the half
    // difference.
    EXPECT_FLOAT_EQ(OsdRadar::Place(false, 704, 640, 512).centreX, 32.0f);
}

TEST(OsdRadar, ShowsInOpenPlayOnlyWithNoPanelUp) {
    struct Case {
        int32_t state;
        bool playCamera;
        int32_t setting;
        bool shows;
    } const cases[] = {
        {12, true, 1, true}, {11, true, 1, false}, {12, false, 1, false}, {12, true, 0, false}, {12, true, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsdRadar::Shows(c.state, c.playCamera, c.setting, 0), c.shows) << c.state << " " << c.setting;
    // Two panels up and one gone: still hidden until the second goes.
    OsdPanelCount(true, true);
    OsdPanelCount(false, false);
    OsdPanelCount(false, false);
    OsdPanelCount(true, false);
    EXPECT_FALSE(OsdRadar::Shows(12, true, 1, OsdPanelsOnScreen()));
    OsdPanelCount(true, false);
    EXPECT_TRUE(OsdRadar::Shows(12, true, 1, OsdPanelsOnScreen()));
    OsdPanelCount(true, false);  // lowering at 0 keeps 0
    EXPECT_EQ(OsdPanelsOnScreen(), 0);
}

// A camera 100 m behind the origin looking along z: a ground point at
// (x, z) is seen at 2048 + 500 x / (z + 100) pixels across.
CameraGraphics StraightCamera() {
    CameraGraphics camera;
    Matrix44& m = camera.matrices[CameraGraphics::kWorldToScreen];
    m = Matrix44();
    m.m[0][0] = 500.0f;
    m.m[1][1] = -500.0f;
    m.m[2][0] = 2048.0f, m.m[2][1] = 2048.0f, m.m[2][2] = 0.0f, m.m[2][3] = 1.0f;
    m.m[3][0] = 2048.0f * 100.0f, m.m[3][1] = 2048.0f * 100.0f, m.m[3][2] = 1.0f, m.m[3][3] = 100.0f;
    return camera;
}

TEST(OsdIndicators, EachEdgeTakesItsLimitOfArrows) {
    const CameraGraphics camera = StraightCamera();
    ASSERT_TRUE(OsdIndicators::Begin(camera, Vector3(0.0f, 0.0f, 0.0f, 1.0f)));
    // In view: nothing.
    EXPECT_FALSE(OsdIndicators::Draw(nullptr, camera, Vector3(20.0f, 0.0f, 0.0f, 1.0f), 255, 0, 0, false));
    OsdIndicators::ResetFour();
    int32_t drawn = 0;
    for (int i = 0; i < 5; ++i) {
        int32_t edge = -1;
        OverlaySprite sprite;
        const bool ok = OsdIndicators::Draw(nullptr, camera, Vector3(150.0f, 0.0f, float(i * 5), 1.0f), 255, 128,
                                            0, false, &edge, &sprite);
        if (!ok) continue;
        ++drawn;
        EXPECT_EQ(edge, OsdIndicators::kRight);
        // On the right, inside the picture's edge, pointing right, its
        // colour halved and opaque (far beyond the edge).
        EXPECT_GT(sprite.x, 2048.0f + 280.0f);
        EXPECT_LT(sprite.x, 2048.0f + 320.0f);
        EXPECT_NEAR(sprite.rotation, 0.0f, 5.0f);
        EXPECT_EQ(sprite.colour, OsdMarkers::Colour(127, 64, 0, 128));
    }
    EXPECT_EQ(drawn, 4);
    EXPECT_EQ(OsdIndicators::EdgeCount(OsdIndicators::kRight), 4);
    // Another edge has its own count; a target just past the edge is faint.
    OverlaySprite left;
    EXPECT_TRUE(OsdIndicators::Draw(nullptr, camera, Vector3(-62.5f, 0.0f, 0.0f, 1.0f), 0, 0, 255, false, nullptr,
                                    &left));
    EXPECT_LT(left.colour >> 24, 128u);
    EXPECT_NEAR(std::fabs(left.rotation), 180.0f, 5.0f);
    OsdIndicators::ResetEight();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(OsdIndicators::Draw(nullptr, camera, Vector3(150.0f, 0.0f, float(i), 1.0f), 255, 0, 0, true));
    EXPECT_FALSE(OsdIndicators::Draw(nullptr, camera, Vector3(150.0f, 0.0f, 9.0f, 1.0f), 255, 0, 0, true));
    // A point looked at from under 1.5 m makes no frame, and no arrows.
    ASSERT_FALSE(OsdIndicators::Begin(camera, Vector3(0.0f, 0.0f, -99.0f, 1.0f)));
    EXPECT_FALSE(OsdIndicators::Draw(nullptr, camera, Vector3(150.0f, 0.0f, 0.0f, 1.0f), 255, 0, 0, false));
}

TEST(OsdMarkers, SpritesTakeTheirSlotsAndSizes) {
    const Vector3 at(1.0f, 0.0f, 2.0f, 1.0f);
    // Rings: plain, on the ball, small; turning 3 degrees a frame.
    EXPECT_EQ(OsdMarkers::RingSprite(at, 1, 2, 3, false, false, 0).slot, 1);
    EXPECT_EQ(OsdMarkers::RingSprite(at, 1, 2, 3, true, false, 0).slot, 0);
    EXPECT_EQ(OsdMarkers::RingSprite(at, 1, 2, 3, true, true, 0).slot, 2);
    EXPECT_FLOAT_EQ(OsdMarkers::RingSprite(at, 1, 2, 3, false, false, 121).rotation, 3.0f);
    EXPECT_FLOAT_EQ(OsdMarkers::RingSprite(at, 1, 2, 3, false, false, 0).x, 100.0f);
    // Zones by type and size code.
    struct AreaCase {
        int32_t type, sizeCode;
        uint8_t slot;
        float size;
    } const areas[] = {{1, 26, 20, 250.0f}, {2, 25, 19, 300.0f}, {3, 0, 18, 200.0f}, {7, 24, 17, 200.0f}};
    for (const AreaCase& c : areas) {
        OverlaySprite s[2];
        OsdMarkers::AreaSprites(at, c.type, c.sizeCode, s);
        EXPECT_EQ(s[0].slot, 21);
        EXPECT_EQ(s[0].colour, OsdMarkers::Colour(32, 32, 32, 48));
        EXPECT_EQ(s[1].slot, c.slot) << c.type;
        EXPECT_FLOAT_EQ(s[1].halfWidth, c.size) << c.sizeCode;
    }
    // The buttons' icons over a head: cross, circle, square, triangle.
    const uint8_t icons[4] = {3, 6, 5, 4};
    for (int32_t icon = 0; icon < 4; ++icon) {
        OverlaySprite s[2];
        OsdMarkers::HeadIconSprites(icon, at, 0.0f, 1.0f, s);
        EXPECT_EQ(s[0].slot, 7);
        EXPECT_EQ(s[1].slot, icons[icon]);
        EXPECT_FLOAT_EQ(s[1].y, 140.0f);
        EXPECT_EQ(s[1].mode, OverlaySprite::kCameraFacing);
    }
    // The gauge's columns: sixteen segments from -height / 2, the ends'
    // texture rows whole.
    const OverlaySprite first = OsdMarkers::GaugeSegment(0, -40.0f, 1.6f, 0);
    const OverlaySprite top = OsdMarkers::GaugeSegment(1, 40.0f, 1.6f, 15);
    EXPECT_FLOAT_EQ(first.y - first.halfHeight, 2048.0f - 80.0f);
    EXPECT_FLOAT_EQ(top.y + top.halfHeight, 2048.0f + 80.0f);
    EXPECT_FLOAT_EQ(first.t0, 0.0f);
    EXPECT_FLOAT_EQ(first.t1, 0.95f);
    EXPECT_FLOAT_EQ(top.t0, 0.05f);
    EXPECT_FLOAT_EQ(top.t1, 1.0f);
    EXPECT_EQ(first.colour, OsdMarkers::Colour(127, 0, 0, 127));
    EXPECT_EQ(top.colour, OsdMarkers::Colour(0, 0, 127, 127));
}

}  // namespace osd_markers_test
