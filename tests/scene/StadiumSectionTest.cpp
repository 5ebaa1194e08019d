#include <gtest/gtest.h>

#include <vector>

#include "core/FrameHeaps.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/FrameBuffer.h"
#include "render/View.h"
#include "scene/StadiumLayout.h"
#include "scene/stadium/ShadowMap.h"
#include "scene/stadium/StadiumSection.h"

namespace stadium_section_test {

using Section = StadiumSection;

// Which sections draw: by the scene's section class, the glow switch, the
// overhead camera and the weather.
TEST(StadiumSectionShows, ByClassVariantCameraAndWeather) {
    struct Case {
        int32_t sectionClass, variant;
        bool glow;
        int32_t sceneType;
        bool glowOn, overhead;
        int32_t weather;
        bool shows;
    };
    const Case cases[] = {
        {Section::kStadium, Section::kPlain, false, Section::kStadium, true, true, 0, true},
        {Section::kStadium, Section::kRoof, false, Section::kStadium, true, false, 0, true},
        {Section::kStadium, Section::kRoof, false, Section::kStadium, true, true, 0, false},
        {Section::kStadium, Section::kScreen, false, Section::kStadium, true, true, 0, false},
        {Section::kStadium, Section::kScreen, false, Section::kStadium, true, false, 2, true},
        // A dry day shows the open roof, not the overcast one; snow the reverse.
        {Section::kStadium, Section::kOpenRoof, false, Section::kStadium, true, false, 0, true},
        {Section::kStadium, Section::kOvercastRoof, false, Section::kStadium, true, false, 0, false},
        {Section::kStadium, Section::kOpenRoof, false, Section::kStadium, true, false, 3, false},
        {Section::kStadium, Section::kOvercastRoof, false, Section::kStadium, true, false, 3, true},
        {Section::kStadium, Section::kOvercastRoof, false, Section::kStadium, true, true, 2, false},
        {Section::kStadium, Section::kOpenRoof, false, Section::kStadium, true, false, 1, true},
        // Another class than the scene's, and a glowing section with the switch off.
        {Section::kTunnel, Section::kPlain, false, Section::kStadium, true, false, 0, false},
        {Section::kTunnel, Section::kPlain, false, Section::kTunnel, true, false, 0, true},
        {Section::kStadium, Section::kPlain, true, Section::kStadium, false, false, 0, false},
        {Section::kStadium, Section::kPlain, true, Section::kStadium, true, false, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Section::Shows(c.sectionClass, c.variant, c.glow, c.sceneType, c.glowOn, c.overhead, c.weather),
                  c.shows)
            << "class " << c.sectionClass << " variant " << c.variant << " glow " << c.glow << " overhead "
            << c.overhead << " weather " << c.weather;
}

// A synthetic map over (-10, -5)-(10, 5) m: each column's light is its
// index, each row adds nothing.
class ShadowMapTest : public testing::Test {
protected:
    void SetUp() override {
        map.SetupGeneration(-10.0f, -5.0f, 10.0f, 5.0f);
        std::vector<uint8_t> bytes(size_t(ShadowMap2D::kWidth) * ShadowMap2D::kHeight);
        for (int v = 0; v < ShadowMap2D::kHeight; ++v)
            for (int u = 0; u < ShadowMap2D::kWidth; ++u) bytes[size_t(v) * ShadowMap2D::kWidth + size_t(u)] = uint8_t(u);
        map.SetMap(bytes);
    }
    ShadowMap2D map{ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight};
};

TEST_F(ShadowMapTest, SamplesNearestAndBilinear) {
    EXPECT_FALSE(map.NeedsGeneration());
    EXPECT_EQ(map.Darkest(), 0);
    // The maximum x samples column 255, not 256.
    EXPECT_FLOAT_EQ(map.SampleLight(10.0f, 0.0f, false), 1.0f);
    // Bilinear there: u - 0.5 = 254.5, half of columns 254 and 255.
    EXPECT_NEAR(map.SampleLight(10.0f, 5.0f, true), 254.5f / 255.0f, 1e-5f);
    // Outside the map: full light.
    EXPECT_FLOAT_EQ(map.SampleLight(-10.5f, 0.0f, false), 1.0f);
    EXPECT_FLOAT_EQ(map.SampleLight(0.0f, 5.5f, true), 1.0f);
    // u = 0.2 (x = -10 + 0.2 x 20 / 256): bilinear raises u - 0.5 to 0, the
    // first column.
    const float x02 = -10.0f + 0.2f * 20.0f / 256.0f;
    EXPECT_FLOAT_EQ(map.SampleLight(x02, 0.0f, true), 0.0f);
    // Column 100's middle (u = 100.5): nearest and bilinear both give 100.
    const float mid = -10.0f + 100.5f * 20.0f / 256.0f;
    EXPECT_NEAR(map.SampleLight(mid, 0.0f, false), 100.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(map.SampleLight(mid, 0.0f, true), 100.0f / 255.0f, 1e-4f);
    // Between columns 100 and 101 (u = 101.0): halfway.
    const float between = -10.0f + 101.0f * 20.0f / 256.0f;
    EXPECT_NEAR(map.SampleLight(between, 0.0f, true), 100.5f / 255.0f, 1e-3f);
}

// A map that was never drawn is full light everywhere.
TEST(ShadowMapFullLight, UntilDrawn) {
    ShadowMap2D map(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
    map.SetupGeneration(-60.0f, -40.0f, 60.0f, 40.0f);
    EXPECT_TRUE(map.NeedsGeneration());
    map.Generate(nullptr);
    EXPECT_FALSE(map.NeedsGeneration());
    EXPECT_EQ(map.Darkest(), 255);
    EXPECT_FLOAT_EQ(map.SampleLight(0.0f, 0.0f, true), 1.0f);
    EXPECT_EQ(ShadowMap2D::m_pInstance, &map);
}

// The host chip draws the shadow mesh's triangles, each in its light, into
// the frame buffer and the map is read back from it: the left half of a map
// over (-10, -5)-(10, 5) m in light 64, the right half full light. A chip
// that draws nothing leaves the whole map full light.
TEST(ShadowMapDrawn, ByTheHostChipAndReadBack) {
    View::ms_doubleBufferIndex = 0;
    CreatePHeap(0x10000);
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, false, false);
    for (bool draws : {true, false}) {
        platform::SetDmaSink(draws ? &platform::GsSink() : nullptr);
        platform::Gs().Reset();
        ShadowMap2D map(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
        map.SetupGeneration(-10.0f, -5.0f, 10.0f, 5.0f);
        map.AddTriangle({-10.0f, 0.0f, -10.0f}, {-5.0f, -5.0f, 5.0f}, 64);
        map.AddTriangle({0.0f, 0.0f, -10.0f}, {-5.0f, 5.0f, 5.0f}, 64);
        map.Generate(&screen);
        EXPECT_FALSE(map.NeedsGeneration());
        const float shade = draws ? 64.0f / 255.0f : 1.0f;
        EXPECT_EQ(map.Darkest(), draws ? 64 : 255);
        for (bool bilinear : {false, true}) {
            EXPECT_NEAR(map.SampleLight(-5.0f, 0.0f, bilinear), shade, 1e-6f) << draws;
            EXPECT_NEAR(map.SampleLight(-9.9f, 4.9f, bilinear), shade, 1e-6f) << draws;
            EXPECT_NEAR(map.SampleLight(5.0f, 0.0f, bilinear), 1.0f, 1e-6f) << draws;
        }
        // The edge between columns 127 and 128.
        EXPECT_NEAR(map.SampleLight(-0.2f, 0.0f, false), shade, 1e-6f);
        EXPECT_NEAR(map.SampleLight(0.2f, 0.0f, false), 1.0f, 1e-6f);
    }
    platform::SetDmaSink(nullptr);
    FreePHeap();
}

// The players leave where the tunnel is: a corner's (and an unknown
// position) behind the positive-x end line, the near stand's beside the
// near touch line, the far stand's beside the far one.
TEST(StadiumLayout, TheTunnelPlacesTheExit) {
    const struct {
        int32_t tunnel, code;
    } cases[] = {{0, 0}, {1, 2}, {2, 3}, {-1, 0}, {7, 0}};
    for (const auto& c : cases) EXPECT_EQ(StadiumLayoutCodeForTunnel(c.tunnel), c.code) << c.tunnel;
}

}  // namespace stadium_section_test
