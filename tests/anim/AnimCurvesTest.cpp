#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/curves/AnimCurveFile.h"
#include "anim/curves/AnimCurvePlayer.h"
#include "anim/curves/AnimCurveScript.h"
#include "tests/common/TestPaths.h"
#include "tools/ToolFiles.h"
#include "tools/mkcurves/CurveText.h"

namespace anim_curves_test {

// Two channels written by hand: joint 1 expression 1 scale x, one key of 3
// at 2 s (time byte 51); joint 2 expression 2 rotation y negated, keys 0.5
// at 0 s and -6 at 10 s.
const std::vector<uint8_t> kFixture = {
    'F', 'C', '3', 0, 2, 0, 0, 0, 0, 0, 0, 0,                          // magic, 2 channels
    0x07, 1, 1, 0, 1, 0, 0, 0,                                         // scale x, expr 1, joint 1, 1 key from 0
    0x1A, 2, 2, 0, 2, 0, 1, 0,                                         // rotation y negated, expr 2, joint 2, 2 from 1
    0x00, 0x60, 0xF3, 51,                                              // 24576 x 2^-13 = 3 at 2 s
    0x00, 0x40, 0xF1, 0,                                               // 16384 x 2^-15 = 0.5 at 0 s
    0x00, 0xA0, 0xF4, 255,                                             // -24576 x 2^-12 = -6 at 10 s
};
const char kFixtureText[] =
    "# the same two channels\n"
    "channel 2 2 rotation y negate\n"
    "  0 0.5\n"
    "  10 -6\n"
    "channel 1 1 scale x   # written first: channels go by joint\n"
    "  2 3\n";

// Keys are mantissa x 2^exponent, exactly, for every exponent a byte holds.
TEST(AnimCurveFileTest, KeyValuesAreExactForEveryExponent) {
    const struct {
        int16_t mantissa;
        int8_t exponent;
        float value;
    } cases[] = {{3, 0, 3.0f}, {16384, -15, 0.5f}, {-3, 1, -6.0f}, {1, 100, std::ldexp(1.0f, 100)},
                 {1, -128, std::ldexp(1.0f, -128)}, {-32768, 127, std::ldexp(-32768.0f, 127)}, {0, 5, 0.0f}};
    for (const auto& c : cases) EXPECT_EQ(AnimCurveFile::KeyValue(c.mantissa, c.exponent), c.value) << c.mantissa << " " << int(c.exponent);
}

// The curve starts from 1 (scale) or 0, runs linearly to each key, holds
// the last key, and takes times clamped to 0-10 s.
TEST(AnimCurveFileTest, EvaluatesTheFixture) {
    AnimCurveFile file;
    file.Load(kFixture.data(), kFixture.size(), "fixture.fcv3");
    EXPECT_EQ(file.GetChannelCount(), 2);
    EXPECT_EQ(file.GetJointTableSize(), 2);
    EXPECT_EQ(file.FindJoint(2), 1);
    EXPECT_EQ(file.FindJoint(1), 0);
    EXPECT_EQ(file.FindJoint(0), -1);
    EXPECT_EQ(file.FindJoint(3), -1);
    const struct {
        int32_t record;
        float time, value;
    } cases[] = {{0, 0.0f, 1.0f}, {0, 1.0f, 2.0f}, {0, 2.0f, 3.0f}, {0, 7.0f, 3.0f}, {1, 0.0f, -0.5f},
                 {1, 5.0f, 2.75f}, {1, 10.0f, 6.0f}, {1, 12.0f, 6.0f}, {1, -3.0f, -0.5f}, {5, 1.0f, 0.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(file.EvaluateChannel(c.record, c.time), c.value) << c.record << " " << c.time;
}

// A file that does not hold what it says stops the program naming it.
TEST(AnimCurveFileDeathTest, BadFilesStopNamingTheFile) {
    std::vector<uint8_t> manyChannels = kFixture, keysPastTheEnd = kFixture, wrongMagic = kFixture;
    manyChannels[4] = 200;
    keysPastTheEnd[12 + 8 + 4] = 3;  // the second channel reads keys 1 to 4 of 3
    wrongMagic[2] = '2';
    const struct {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {{std::vector<uint8_t>(kFixture.begin(), kFixture.begin() + 8), "Curves: bad.fcv3 is not a curve file"},
                 {wrongMagic, "Curves: bad.fcv3 is not a curve file"},
                 {manyChannels, "Curves: bad.fcv3 has 200 channels, more than its 40 bytes hold"},
                 {keysPastTheEnd, "Curves: bad.fcv3 channel 1 reads keys 1 to 4 of 3"}};
    for (const auto& c : cases) {
        AnimCurveFile file;
        EXPECT_DEATH(file.Load(c.bytes.data(), c.bytes.size(), "bad.fcv3"), c.message);
    }
    AnimCurvePlayer player;
    EXPECT_DEATH(player.Init(3, 0, kFixture.data(), kFixture.size(), "small.fcv3", 2),
                 "Curves: small.fcv3 animates joint 2 of a skeleton of 2 joints");
}

// The player sums the expressions whose time is above 0 per joint; an
// expression at 0 adds nothing even where its curves are not 0.
TEST(AnimCurvePlayerTest, ExpressionsAddToTheirJoints) {
    AnimCurvePlayer player;
    player.Init(3, 0, kFixture.data(), kFixture.size(), "fixture.fcv3", 4);
    EXPECT_EQ(player.GetJointMask(0), 0u);
    EXPECT_EQ(player.GetJointMask(1), 1u << 1);
    EXPECT_EQ(player.GetJointMask(2), 1u << 2);
    player.SetTime(2, 5.0f);
    player.Play();
    EXPECT_EQ(player.GetJoint(1).scale.x, 1.0f);  // expression 1 at 0 s
    EXPECT_FLOAT_EQ(player.GetJoint(2).rotation.y, 2.75f);
    player.SetTime(1, 1.0f);
    player.Play();
    EXPECT_FLOAT_EQ(player.GetJoint(1).scale.x, 2.0f);
    EXPECT_EQ(player.GetJoint(1).scale.y, 1.0f);
    EXPECT_FLOAT_EQ(player.GetJoint(2).rotation.y, 2.75f);
    player.ClearTimes();
    player.Play();
    EXPECT_EQ(player.GetJoint(2).rotation.y, 0.0f);
}

// Script words: header, no extra words, points {track, script time, curve time}.
std::vector<uint32_t> Script(const std::vector<std::vector<float>>& points) {
    std::vector<uint32_t> words{0, 0, uint32_t(points.size()), 0};
    for (const auto& p : points) {
        uint32_t t, c;
        std::memcpy(&t, &p[1], 4);
        std::memcpy(&c, &p[2], 4);
        words.insert(words.end(), {uint32_t(p[0]), t, c});
    }
    return words;
}

// A one-point track holds its curve time, a track without points gives 0,
// and a jump past several points catches up one point a frame.
TEST(AnimCurveScriptTest, TracksDriveTheExpressionTimes) {
    AnimCurvePlayer player;
    player.Init(3, 0, kFixture.data(), kFixture.size(), "fixture.fcv3", 4);
    AnimCurveScript script;
    script.Init(3, 0.02f);
    const std::vector<uint32_t> words =
        Script({{0, 0.0f, 4.0f}, {2, 0.0f, 0.0f}, {2, 0.01f, 1.0f}, {2, 0.02f, 2.0f}, {2, 0.03f, 3.0f}, {2, 1.0f, 3.0f}});
    ASSERT_TRUE(script.SetScript(words.data(), words.size()));
    const float expected[3][3] = {{4.0f, 0.0f, 2.0f}, {4.0f, 0.0f, 4.0f}, {4.0f, 0.0f, 3.0f}};
    for (const auto& frame : expected) {
        player.SetTime(1, 9.0f);  // overwritten: the empty track gives 0
        script.Play(player);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(player.GetTime(i), frame[i], 1e-4f) << script.GetElapsed() << " " << i;
    }
    std::vector<uint32_t> cut = words;
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(script.SetScript(cut.data(), cut.size()));
    script.Play(player);
    EXPECT_EQ(player.GetTime(0), 0.0f);
}

// mkcurves writes the hand-made fixture from its description, reads it
// back to the same description, and refuses what the game cannot hold.
TEST(MkcurvesTest, WritesTheFixtureAndRoundTrips) {
    mkcurves::CurveDesc desc, back, again;
    std::string error;
    ASSERT_TRUE(mkcurves::ParseCurveText(kFixtureText, "fixture.txt", &desc, &error)) << error;
    std::vector<uint8_t> bytes, rebuilt;
    ASSERT_TRUE(mkcurves::BuildCurves(desc, &bytes, &error)) << error;
    EXPECT_EQ(bytes, kFixture);
    ASSERT_TRUE(mkcurves::ReadCurves(bytes, &back, &error)) << error;
    ASSERT_TRUE(mkcurves::ParseCurveText(mkcurves::WriteCurveText(back), "back.txt", &again, &error)) << error;
    ASSERT_TRUE(mkcurves::BuildCurves(again, &rebuilt, &error)) << error;
    EXPECT_EQ(rebuilt, kFixture);

    const struct {
        const char* text;
        const char* error;
    } bad[] = {{"channel 1 1 shear x\n", "t:1: unknown component or axis \"shear x\""},
               {"  1 2\n", "t:1: a key before any channel"},
               {"channel 1 1 scale x\n 2 1\n 1 1\n", "t:3: key times lie in 0-10 s in increasing order"},
               {"channel 1 1 scale x\n 11 1\n", "t:2: key times lie in 0-10 s in increasing order"},
               {"channel 1 300 scale x\n", "t:1: joint 0-65535 and expression 0-255"},
               {"channel 1 1 scale x twice\n", "t:1: unexpected \"twice\""}};
    for (const auto& c : bad) {
        EXPECT_FALSE(mkcurves::ParseCurveText(c.text, "t", &desc, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(mkcurves::ReadCurves(std::vector<uint8_t>(kFixture.begin(), kFixture.begin() + 30), &back, &error));
}

// The sample disc's curves: a face of 17 expressions whose first is a blink
// (the eyelids, curve joints 5 and 6 past the three the head part copies
// from the body, close and open within 0.2 s), hands of 12 and 4.
TEST(AnimCurvePlayerTest, TheSampleCurves) {
    const struct {
        const char* file;
        int32_t expressions;
    } cases[] = {{"FACE", 17}, {"HAND_HIGH", 12}, {"HAND_MID", 4}};
    for (const auto& c : cases) {
        std::string bytes;
        const std::string path = test::BuildDir() + "/disc-stage/characters/curves/" + c.file + ".fcv3";
        ASSERT_TRUE(tools::ReadWhole(path, &bytes)) << path;
        AnimCurvePlayer player;
        player.Init(c.expressions, 0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c.file, 16);
        for (int32_t e = 0; e < c.expressions; ++e) EXPECT_NE(player.GetJointMask(e), 0u) << c.file << " " << e;
        if (c.expressions != 17) continue;
        EXPECT_EQ(player.GetJointMask(0), (1u << 5) | (1u << 6));
        // Key times are stored in 1/25.5 s: 0.1 s is byte 3, 0.2 s byte 5.
        const float closed[][2] = {{3 / 25.5f, 0.9f}, {1.5f / 25.5f, 0.45f}, {5 / 25.5f, 0.0f}};
        for (const auto& [time, angle] : closed) {
            player.SetTime(0, time);
            player.Play();
            EXPECT_NEAR(player.GetJoint(5).rotation.x, angle, 1e-3f) << time;
            EXPECT_NEAR(player.GetJoint(6).rotation.x, angle, 1e-3f) << time;
        }
    }
}

}  // namespace anim_curves_test
