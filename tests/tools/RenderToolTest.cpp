#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolRun.h"
#include "platform/DmaRecording.h"
#include "platform/Png.h"
#include "tests/common/GsCompare.h"
#include "tests/common/TestPaths.h"

namespace {

// A scene recorded by the tool and drawn again by a fresh host chip and by
// the reference; returns both pictures and their difference. `option` picks
// the recording: the scene's DMA chain ("--record"), or for scenes that call
// vector unit programs the GIF packets the chip received ("--record-gif").
// The tool's printed lines go to *out when given.
test::ChipAgainstReference RunRecordedScene(const std::string& scene, int tolerance, bool withAlpha = false,
                                            const char* option = "--record", std::string* out = nullptr) {
    const std::string png = TempPath(scene + ".png"), dmar = TempPath(scene + ".dmar");
    const std::string outPath = TempPath(scene + ".out");
    std::string err;
    EXPECT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " " + option + " " + dmar +
                          " " + scene + " " + png + " >" + outPath,
                      err),
              0)
        << err;
    if (out != nullptr) *out = ReadFile(outPath);
    const std::string bytes = ReadFile(dmar);
    platform::DmaRecording recording;
    std::string error;
    EXPECT_TRUE(platform::ReadDmaRecording(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &recording,
                                           &error))
        << error;
    test::ChipAgainstReference both = test::DrawBothAndCompare(recording, 0, 0, 0, 640, 448, tolerance, withAlpha);
    std::printf("%s, chip against reference: %s\n", scene.c_str(), test::DescribeDifference(both.difference).c_str());
    return both;
}

uint32_t Rgb(const test::ChipAgainstReference& both, uint32_t x, uint32_t y) {
    const uint8_t* px = &both.chip.pixels[(size_t(y) * 640 + x) * 4];
    return px[0] | px[1] << 8 | px[2] << 16;
}

// The mesh scenes against the reference: textured, filtered triangles by the
// thousand, where the chip's description leaves edge and rounding choices.
// Most of the pixels over the tolerance are where the roofs' two faces (one
// seen from below, one from above) lie in one plane and the two chips round
// their depths apart: about 0.4 % of the stadium's picture.
constexpr int kMeshSceneTolerance = 24;

void ExpectMeshSceneMatches(const test::ChipAgainstReference& both, const std::string& scene) {
    const test::ImageDifference& d = both.difference;
    ASSERT_TRUE(d.sameSize) << scene;
    EXPECT_LT(d.meanChannel, 1.0) << scene << ": " << test::DescribeDifference(d);
    EXPECT_LT(d.overTolerance, d.pixels / 200) << scene << ": " << test::DescribeDifference(d);
    if (::testing::Test::HasFailure()) {
        std::string why;
        test::WriteComparisonPng(TempPath(scene + "-compare.png").c_str(), both.chip, both.reference, &why);
    }
}

}  // namespace

// The primitives scene's chain, recorded by the tool, drawn again by a fresh
// host chip and by the independent reference: the two pictures agree but
// for a few edge pixels where the chip's public description leaves a choice.
TEST(RenderTool, PrimitivesSceneMatchesTheReference) {
    const test::ChipAgainstReference both = RunRecordedScene("primitives", 8);
    const test::ImageDifference& d = both.difference;
    ASSERT_TRUE(d.sameSize);
    EXPECT_LT(d.meanChannel, 0.5) << test::DescribeDifference(d);
    EXPECT_LT(d.overTolerance, d.pixels / 200) << test::DescribeDifference(d);
    if (HasFailure()) {
        std::string why;
        test::WriteComparisonPng(TempPath("primitives-compare.png").c_str(), both.chip, both.reference, &why);
    }
}

// The viewports scene: each viewport's clear fills its rectangle, its
// scissors cut the sprites queued on it, and the masked clear changes green
// alone; the reference draws the same chain to the pixel.
TEST(RenderTool, ViewportsSceneClearsAndCutsEachViewport) {
    const test::ChipAgainstReference both = RunRecordedScene("viewports", 0, true);
    EXPECT_EQ(both.difference.overTolerance, 0u) << test::DescribeDifference(both.difference);
    struct Probe {
        uint32_t x, y, rgba;  // R in the low byte
    } probes[] = {
        {5, 5, 0x80201810},     {320, 200, 0x80201810}, {639, 447, 0x80201810},  // between and around: the screen's clear
        {24, 24, 0x80206020},   {311, 423, 0x80206020},                          // the left viewport's corners
        {300, 30, 0x8030D0F0},  {24, 330, 0x80F0F0F0},                           // its sprites, cut at its edges
        {328, 24, 0x80803020},  {367, 100, 0x80803020}, {368, 64, 0x803030E0},   // the right one; the sub-rectangle
        {488, 144, 0x803030E0}, {489, 144, 0x80803020}, {488, 145, 0x80803020},  // ends one past its size
        {470, 423, 0x80F030F0},                                                  // white with green cleared
    };
    for (const Probe& p : probes) {
        const uint8_t* px = &both.chip.pixels[(size_t(p.y) * 640 + p.x) * 4];
        const uint32_t rgba = px[0] | px[1] << 8 | px[2] << 16 | uint32_t(px[3]) << 24;
        EXPECT_EQ(rgba, p.rgba) << p.x << ", " << p.y;
    }
}

// The depth-copy scene: the sprites meet under the depth test, and the
// copy lands each pixel's depth (its middle byte) in the alpha byte, which
// the read back brings to main memory and the picture shows as grey.
TEST(RenderTool, DepthCopySceneShowsTheDepthReadBack) {
    const std::string png = TempPath("depthcopy.png");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " depthcopy " + png, err), 0)
        << err;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, width, height, &error)) << error;
    ASSERT_EQ(width, 640u);
    struct Probe {
        uint32_t x, y;
        uint8_t grey;
    } probes[] = {
        {10, 10, 0},      // the margin above the read back
        {10, 100, 0},     // cleared: depth 0
        {180, 140, 0x60}, // the far sprite alone
        {350, 250, 0xC0}, // the near one over both others
        {600, 400, 0xB0}, // the middle one alone
    };
    for (const Probe& p : probes) {
        const uint8_t* px = &rgba[(size_t(p.y) * width + p.x) * 4];
        EXPECT_EQ(px[0], p.grey) << p.x << ", " << p.y;
        EXPECT_EQ(px[2], p.grey) << p.x << ", " << p.y;
    }
}

// 120 streamed textures through one ring: every sprite shows its own
// texture although the ring's halves were left and refilled on the way, and
// the first row drawn again at the foot matches the first row.
TEST(RenderTool, StreamedSceneShowsEveryTextureAfterEvictions) {
    const test::ChipAgainstReference both = RunRecordedScene("streamed", 8);
    EXPECT_LT(both.difference.overTolerance, both.difference.pixels / 200) << test::DescribeDifference(both.difference);
    for (int i = 0; i < 120; ++i) {
        const uint32_t x = 8 + (i % 12) * 52 + 30, y = 8 + (i / 12) * 40 + 8;  // off the diagonal stripe
        const uint32_t texel = both.chip.pixels.empty() ? 0 : Rgb(both, x, y);
        const uint32_t r = texel & 0xFF, g = (texel >> 8) & 0xFF;
        EXPECT_NEAR(r, 40 + (i % 12) * 18, 4) << i;
        EXPECT_NEAR(g, 40 + (i / 12) * 20, 4) << i;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Rgb(both, 8 + i * 52 + 30, 410 + 7), Rgb(both, 8 + i * 52 + 30, 8 + 8)) << i;
}

// The rendered texture's content at full size, and its two mip levels (each
// a scaled copy of the top) sampled through K.
TEST(RenderTool, RenderedSceneSamplesTheContentAndItsMipChain) {
    const test::ChipAgainstReference both = RunRecordedScene("rendered", 8);
    EXPECT_LT(both.difference.overTolerance, both.difference.pixels / 100) << test::DescribeDifference(both.difference);
    for (uint32_t left : {32u, 192u, 352u}) {
        EXPECT_EQ(Rgb(both, left + 16, 32 + 16), 0x3030E0u) << left;   // red quadrant (R low)
        EXPECT_EQ(Rgb(both, left + 112, 32 + 16), 0x30E030u) << left;  // green
        EXPECT_EQ(Rgb(both, left + 16, 32 + 112), 0xE03030u) << left;  // blue
        EXPECT_EQ(Rgb(both, left + 64, 32 + 64), 0xF0F0F0u) << left;   // white centre
    }
}

// The particle scenes: sprites, streaks, glows and smoke tiles drawn by the
// particle programs over the night sky, brighter where the effect stands
// and the sky untouched in the corners. (The chain calls micro programs, so
// it cannot be replayed into the reference.)
TEST(RenderTool, EffectScenesDrawTheirParticles) {
    struct Case {
        const char* scene;
        const char* line;
    };
    for (const Case& c : {Case{"sparks", "2 particle systems, 40 particles"},
                          Case{"flares", "2 particle systems, 80 particles"}}) {
        const std::string png = TempPath(std::string(c.scene) + ".png"), outPath = TempPath(std::string(c.scene) + ".out");
        std::string err;
        ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " " + c.scene + " " + png +
                              " >" + outPath,
                          err),
                  0)
            << err;
        EXPECT_NE(ReadFile(outPath).find(c.line), std::string::npos) << ReadFile(outPath);
        std::vector<uint8_t> rgba;
        uint32_t w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, w, h, &error)) << error;
        auto red = [&](uint32_t x, uint32_t y) { return int(rgba[(size_t(y) * w + x) * 4]); };
        int lit = 0;
        for (uint32_t y = 150; y < 300; ++y)
            for (uint32_t x = 220; x < 420; ++x) lit += red(x, y) > 0x40 ? 1 : 0;
        EXPECT_GT(lit, 200) << c.scene;
        EXPECT_EQ(red(5, 5), 0x08) << c.scene;
        EXPECT_EQ(red(634, 442), 0x08) << c.scene;
    }
}

// The effect scenes' GIF packets (the particle, lens-flare and cloth
// programs' output as the chip received it) drawn again by the reference:
// the sprites, streaks, glows and the flag's strips agree with our chip
// within the mesh scenes' tolerance.
TEST(RenderTool, EffectScenesMatchTheReference) {
    for (const char* scene : {"sparks", "flares", "lensflare", "flag", "flashfog"}) {
        const test::ChipAgainstReference both = RunRecordedScene(scene, kMeshSceneTolerance, false, "--record-gif");
        ExpectMeshSceneMatches(both, scene);
        // Something was drawn over the night sky.
        int lit = 0;
        for (uint32_t y = 0; y < 448; y += 2)
            for (uint32_t x = 0; x < 640; x += 2) lit += Rgb(both, x, y) != Rgb(both, 5, 5);
        EXPECT_GT(lit, 100) << scene;
    }
}

// Each band of the floor shows the level that the bias picks.
TEST(RenderTool, MipFloorBandsFollowTheLodBias) {
    const test::ChipAgainstReference both = RunRecordedScene("mipfloor", 8);
    EXPECT_LT(both.difference.overTolerance, both.difference.pixels / 100) << test::DescribeDifference(both.difference);
    const uint32_t levelColour[5] = {0x30A030, 0x30A030, 0x30C0E0, 0xE06030, 0xA040E0};
    for (int band = 0; band < 5; ++band) {
        // The brighter squares of the chequer keep the level's colour.
        auto sum = [](uint32_t c) { return (c & 0xFF) + ((c >> 8) & 0xFF) + (c >> 16); };
        uint32_t brightest = 0;
        for (uint32_t y = 16 + uint32_t(band) * 84; y < 16 + uint32_t(band) * 84 + 76; ++y)
            for (uint32_t x = 16; x < 624; x += 7)
                if (sum(Rgb(both, x, y)) > sum(brightest)) brightest = Rgb(both, x, y);
        EXPECT_EQ(brightest, levelColour[band]) << band;
    }
}

// Every shader of the match's document drawn as a strip over a striped
// backdrop: the host chip draws what the reference draws.
// (The chip and the reference part by up to 14 on a few bilinear texels
// under the "Highlight" texture function: hence 16.)
TEST(RenderTool, ShaderSceneMatchesTheReference) {
    const test::ChipAgainstReference both = RunRecordedScene("shaders", 16);
    EXPECT_EQ(both.difference.overTolerance, 0u) << test::DescribeDifference(both.difference);
    // The first strip (an untextured shader, flat grey) where its alpha is
    // 0x80, and the backdrop showing between the strips.
    EXPECT_EQ(Rgb(both, 500, 20), 0x808080u);
    EXPECT_EQ(Rgb(both, 8, 4), 0x205010u);
}

// The sample stadium culled into the match's render graphs and drawn as lit
// boxes in both passes: the chip draws what the reference draws; the pitch
// fills the foreground, the east stand shows its seats' blue, the clear
// colour is left above the roofs, and the white translucent panel blends
// over the pitch behind it in the depth-masked pass.
TEST(RenderTool, GraphSceneDrawsTheStadiumThroughTheGraphs) {
    const test::ChipAgainstReference both = RunRecordedScene("graph", 8);
    EXPECT_LT(both.difference.overTolerance, both.difference.pixels / 500) << test::DescribeDifference(both.difference);
    if (both.chip.pixels.empty()) return;
    auto channel = [](uint32_t c, int k) { return (c >> (8 * k)) & 0xFF; };
    const uint32_t pitch = Rgb(both, 320, 300);
    EXPECT_GT(channel(pitch, 1), channel(pitch, 0) + 30) << std::hex << pitch;
    EXPECT_GT(channel(pitch, 1), channel(pitch, 2) + 30) << std::hex << pitch;
    EXPECT_EQ(Rgb(both, 320, 2), 0x603820u);
    const uint32_t stand = Rgb(both, 500, 150);
    EXPECT_GT(channel(stand, 2), channel(stand, 0) + 40) << std::hex << stand;
    const uint32_t panel = Rgb(both, 255, 190);
    EXPECT_GT(channel(panel, 0), channel(pitch, 0) + 30) << std::hex << panel;
    EXPECT_LT(channel(panel, 0), 160u) << std::hex << panel;
}

// A player posed on the player skeleton in the disc's character meshes,
// through the skinned batches: his red shirt, his pale socks and his
// skin-coloured head (one material: the face texture carries the hair) stand
// on the green backdrop, and the main light lays his dark shadow on the
// pitch beside him.
TEST(RenderTool, PlayerSceneShowsTheKitTheHeadAndTheShadow) {
    const std::string png = TempPath("player.png");
    std::string err;
    const std::string outPath = TempPath("player.out");
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " player " + png + " >" + outPath,
                      err),
              0)
        << err;
    const std::string out = ReadFile(outPath);
    EXPECT_NE(out.find("4 hard materials, 1 soft materials, 1 shadow casters"), std::string::npos) << out;
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, w, h, &error)) << error;
    auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    auto channel = [](uint32_t c, int k) { return int((c >> (8 * k)) & 0xFF); };
    EXPECT_EQ(at(50, 50), 0x307030u);
    const uint32_t shirt = at(320, 180), head = at(320, 120), sock = at(300, 330), shadow = at(440, 345);
    EXPECT_GT(channel(shirt, 0), channel(shirt, 1) + 40) << std::hex << shirt;
    EXPECT_GT(channel(head, 0), channel(head, 2)) << std::hex << head;
    EXPECT_NE(head, 0x307030u) << std::hex << head;
    EXPECT_GT(channel(sock, 2), 100) << std::hex << sock;
    EXPECT_LT(channel(shadow, 1), 0x50) << std::hex << shadow;
}

// A front-end 3D player: his target "menuplayer1" is cleared in the menus'
// standard colour 9 and holds the figure in his red home kit, which the
// screen shows through the soft picture.
TEST(RenderTool, MenuPlayerSceneRendersTheFigureIntoItsTarget) {
    const std::string png = TempPath("menuplayer.png"), target = TempPath("menuplayer-target.png");
    std::string err;
    const std::string outPath = TempPath("menuplayer.out");
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " menuplayer " + png + " >" +
                          outPath,
                      err),
              0)
        << err;
    const std::string out = ReadFile(outPath);
    EXPECT_NE(out.find("menu player in slot 0, initialised, 4 hard and 1 soft materials"), std::string::npos) << out;
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(target.c_str(), rgba, w, h, &error)) << error;
    ASSERT_EQ(w, 256u);
    ASSERT_EQ(h, 256u);
    auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    };
    EXPECT_EQ(at(5, 5), 0x482818u);  // (24, 40, 72) at five bits a channel
    EXPECT_EQ(at(250, 250), 0x482818u);
    int red = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = at(x, y);
            if (int(c & 0xFF) > int((c >> 8) & 0xFF) + 40 && int(c & 0xFF) > int((c >> 16) & 0xFF) + 40) ++red;
        }
    EXPECT_GT(red, 300);  // the shirt and shorts
}

// Two players in the match's composed kit textures (the sample world's first
// two teams, 8-bit at 128 x 128, through the body mesh's kit parts) at full
// ambient light: each shirt's pixels are its own team's colour, shaded by
// the template's cloth (Portmere Athletic's red with white stripes and its
// sponsor on the left, Greyhaven City's sky blue on the right), and neither
// shows the other's.
TEST(RenderTool, KitPlayersWearTheirTeamsComposedKits) {
    const std::string png = TempPath("kitplayers.png");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " kitplayers " + png, err), 0)
        << err;
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, w, h, &error)) << error;
    // Whether a pixel is the colour scaled by a shade of 0.4-1.3, within 24.
    auto shadeOf = [](const uint8_t* p, const double c[3]) {
        const double s = (p[0] * c[0] + p[1] * c[1] + p[2] * c[2]) / (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (s < 0.4 || s > 1.3) return false;
        for (int k = 0; k < 3; ++k)
            if (std::abs(p[k] - s * c[k]) > 24) return false;
        return true;
    };
    const double red[3] = {200, 30, 40}, skyBlue[3] = {120, 180, 230};
    struct Shirt {
        uint32_t x0, x1;
        double minOwn;
        const double* own;
        const double* other;
    };
    for (const Shirt& shirt : {Shirt{185, 245, 0.35, red, skyBlue}, Shirt{390, 460, 0.7, skyBlue, red}}) {
        int own = 0, other = 0, all = 0;
        for (uint32_t y = 140; y < 230 && y < h; ++y)
            for (uint32_t x = shirt.x0; x < shirt.x1 && x < w; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
                own += shadeOf(p, shirt.own);
                other += shadeOf(p, shirt.other);
                ++all;
            }
        EXPECT_GT(own, shirt.minOwn * all) << shirt.x0;
        EXPECT_LT(other, all / 50) << shirt.x0;
    }
}

// A player seen from behind wears his name and number: light text on the
// red shirt's back, the number's two digits side by side in the plate.
TEST(RenderTool, ShirtBackShowsNameAndNumber) {
    const std::string png = TempPath("shirtback.png");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " shirtback " + png, err), 0)
        << err;
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, w, h, &error)) << error;
    // Light pixels across the shirt's back, counted by column halves.
    int left = 0, right = 0;
    for (uint32_t y = 135; y < 185 && y < h; ++y)
        for (uint32_t x = 285; x < 355 && x < w; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            if (p[0] > 150 && p[1] > 150 && p[2] > 150) (x < 320 ? left : right)++;
        }
    EXPECT_GT(left, 8);
    EXPECT_GT(right, 8);
}

// The sample stadium's meshes (the track, the pitch's grass and markings,
// the stands and the goals) drawn by the mesh renderers through vector
// unit 1's programs from the broadcast camera: the pitch fills the
// foreground with a marking crossing it, the far stand shows its blue seats,
// the sky is left above the stands, and the west goal's net stands pale in
// front of the stand behind it. The GIF packets the programs sent, drawn by
// the reference, give the same picture within a few edge and bilinear
// pixels. (The programs' own pixels are checked by hand in
// tests/render/RsmTest.cpp.)
TEST(RenderTool, StadiumSceneShowsThePitchStandsAndGoal) {
    std::string out;
    const test::ChipAgainstReference both = RunRecordedScene("stadium", kMeshSceneTolerance, false, "--record-gif", &out);
    ExpectMeshSceneMatches(both, "stadium");
    // The pitch's track, grass and markings, the stands, their roofs and the
    // goals with their close-knit nets (the boards' adverts are pictures the
    // match names at run time: not drawn here).
    EXPECT_NE(out.find("6 meshes, 8 renderers, 574 batches"), std::string::npos) << out;
    ASSERT_EQ(both.chip.width, 640u);
    auto at = [&](uint32_t x, uint32_t y) { return Rgb(both, x, y); };
    auto channel = [](uint32_t c, int k) { return int((c >> (8 * k)) & 0xFF); };
    for (uint32_t y : {300u, 400u}) {
        const uint32_t pitch = at(320, y);
        EXPECT_GT(channel(pitch, 1), channel(pitch, 0) + 30) << std::hex << pitch;
        EXPECT_GT(channel(pitch, 1), channel(pitch, 2) + 30) << std::hex << pitch;
    }
    EXPECT_EQ(at(450, 30), 0xE0B070u);
    const uint32_t stand = at(100, 100);
    EXPECT_GT(channel(stand, 2), channel(stand, 0) + 40) << std::hex << stand;
    // The net is a mesh of threads: its brightest pixel near the goal's
    // middle is white, wherever the threads fall at this framing.
    int netRed = 0;
    for (uint32_t y = 198; y <= 212; ++y)
        for (uint32_t x = 490; x <= 510; ++x) netRed = std::max(netRed, channel(at(x, y), 0));
    EXPECT_GT(netRed, 150);
}

// The stadium with the pitch's grass layers: the pitch stays green, its
// pixels are not the plain stadium's, and the stands above are untouched.
// The banner scene: the stadium's banner three times, each in its colours,
// the later ones' outlines moved on by the wave. The grass and banner scenes'
// GIF packets drawn by the reference agree with the chip.
TEST(RenderTool, GrassLayersAndBannerScenes) {
    auto render = [](const char* scene, std::vector<uint8_t>* rgba, std::string* out) {
        if (std::string(scene) != "stadium") {
            const test::ChipAgainstReference both =
                RunRecordedScene(scene, kMeshSceneTolerance, false, "--record-gif", out);
            ExpectMeshSceneMatches(both, scene);
            ASSERT_EQ(both.chip.width, 640u);
            ASSERT_EQ(both.chip.height, 448u);
            rgba->assign(both.chip.pixels.begin(), both.chip.pixels.end());
            return;
        }
        const std::string png = TempPath(std::string(scene) + ".png");
        const std::string outPath = TempPath(std::string(scene) + ".out");
        std::string err;
        ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " " + scene + " " + png +
                              " >" + outPath,
                          err),
                  0)
            << err;
        *out = ReadFile(outPath);
        uint32_t w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), *rgba, w, h, &error)) << error;
        ASSERT_EQ(w, 640u);
        ASSERT_EQ(h, 448u);
    };
    std::vector<uint8_t> plain, grass, banner;
    std::string out;
    render("stadium", &plain, &out);
    render("grass", &grass, &out);
    EXPECT_NE(out.find("grass: 4 layers over 20 strips"), std::string::npos) << out;
    auto px = [](const std::vector<uint8_t>& img, uint32_t x, uint32_t y, int k) { return int(img[(y * 640 + x) * 4 + k]); };
    int changed = 0;
    for (uint32_t y = 250; y < 448; y += 2)
        for (uint32_t x = 0; x < 640; x += 2) changed += px(plain, x, y, 1) != px(grass, x, y, 1);
    EXPECT_GT(changed, 10000);
    for (uint32_t y : {300u, 400u}) EXPECT_GT(px(grass, 320, y, 1), px(grass, 320, y, 0) + 30) << y;
    EXPECT_EQ(px(grass, 100, 100, 2), px(plain, 100, 100, 2));

    render("banner", &banner, &out);
    EXPECT_NE(out.find("banner of 8 frames"), std::string::npos) << out;
    const int sky[3] = {px(banner, 5, 5, 0), px(banner, 5, 5, 1), px(banner, 5, 5, 2)};
    auto isBanner = [&](uint32_t x, uint32_t y) {
        return std::abs(px(banner, x, y, 0) - sky[0]) + std::abs(px(banner, x, y, 1) - sky[1]) +
                   std::abs(px(banner, x, y, 2) - sky[2]) > 60;
    };
    // Each third of the picture holds one banner: its red, and its top row.
    uint32_t tops[3] = {0, 0, 0};
    for (uint32_t band = 0; band < 3; ++band) {
        int red = 0;
        bool found = false;
        for (uint32_t y = band * 149; y < band * 149 + 149; ++y)
            for (uint32_t x = 0; x < 640; ++x) {
                if (!found && isBanner(x, y)) tops[band] = y, found = true;
                red += px(banner, x, y, 0) > 150 && px(banner, x, y, 1) < 100;
            }
        EXPECT_TRUE(found) << band;
        EXPECT_GT(red, 1000) << band;
    }
    int moved = 0;
    for (uint32_t y = 0; y < 130; ++y)
        for (uint32_t x = 0; x < 640; ++x) moved += isBanner(x, tops[0] + y) != isBanner(x, tops[1] + y);
    EXPECT_GT(moved, 200);
}

// The net scene: after a shot into the west net's back the net's model has
// pushed the back out (the mesh's back lies 200 cm behind the goal line)
// and its nodes are written into the goals' mesh, which the mesh programs
// draw; the reference agrees with the chip. The frame and the net stand
// out pale against the sky and the grass.
TEST(RenderTool, NetSceneShowsTheNetBulgingAfterAShot) {
    std::string out;
    const test::ChipAgainstReference both = RunRecordedScene("net", kMeshSceneTolerance, false, "--record-gif", &out);
    ExpectMeshSceneMatches(both, "net");
    const size_t at = out.find("its back ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GT(std::atoi(out.c_str() + at + 9), 210) << out;
    EXPECT_NE(out.find("2 nets, the west net: "), std::string::npos) << out;
    int pale = 0;
    for (uint32_t y = 100; y < 350; y += 2)
        for (uint32_t x = 0; x < 640; x += 2) {
            const uint32_t c = Rgb(both, x, y);
            const int r = int(c & 0xFF), g = int(c >> 8 & 0xFF), b = int(c >> 16 & 0xFF);
            pale += r > 100 && std::abs(r - g) < 30 && std::abs(g - b) < 30;
        }
    EXPECT_GT(pale, 2000);
}

// The kit sheet: every team's shirt and socks, eight teams a row; the first
// two teams' shirts differ and the cells are not the template's grey.
TEST(RenderTool, KitSheetShowsEveryTeamsKit) {
    const std::string png = TempPath("kits.png");
    std::string err;
    ASSERT_EQ(RunTool(std::string(FOOTBALL_RENDER_PATH) + " --disc " + test::DiscDir() + " kits " + png, err), 0) << err;
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(platform::ReadPngRgba(png.c_str(), rgba, w, h, &error)) << error;
    EXPECT_EQ(w, 1024u);
    EXPECT_GE(h, 64u);
    // Team 0's shirt cell has colour; teams 0 and 1 do not look the same.
    int coloured = 0, differ = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint8_t* a = &rgba[(size_t(y) * w + x) * 4];
            const uint8_t* b = &rgba[(size_t(y) * w + 128 + x) * 4];
            coloured += !(a[0] == a[1] && a[1] == a[2]);
            differ += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    EXPECT_GT(coloured, 1000);
    EXPECT_GT(differ, 1000);
}
