/*
 * Checks how display environments turn their fields into the chip's privileged registers and how
 * their fade levels move from put to put. The tests set fields directly, call Put, FadePut or
 * Step, and read the registers back from the emulated chip or the level from the environment.
 * Levels are fixed point with 12 fractional bits, so 0x1000 is one step of the 8-bit ALP and
 * 0xff000 is 255. Constructors take sizes from the global display settings, so a test that changes
 * those must do so before it builds an environment.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Gs.h"
#include "render/DisplayEnv.h"
#include "render/DisplaySettings.h"

namespace display_env_test {

using platform::GsPriv;

uint64_t Reg(GsPriv r) { return platform::Gs().ReadPrivileged(r); }
// ALP is bits 8 to 15 of PMODE.
uint64_t PmodeAlp() { return (Reg(GsPriv::Pmode) >> 8) & 0xFF; }

// Puts until the ramp reports its end (or a limit), recording the ALP written
// by each put.
std::vector<uint32_t> RunRamp(DisplayEnv& env, int limit = 2000) {
    // The put that reports the end is recorded too, so a ramp over 256 levels gives 257 entries.
    // The limit keeps a ramp that fails to end from looping forever.
    std::vector<uint32_t> shown;
    for (int i = 0; i < limit; ++i) {
        const int running = env.Put();
        shown.push_back(static_cast<uint32_t>(PmodeAlp()));
        if (!running) break;
    }
    return shown;
}

class DisplayEnvTest : public testing::Test {
protected:
    // The chip and the display settings are global; both are reset here, and the settings again
    // afterwards, so one test's sizes do not reach the next.
    void SetUp() override {
        platform::Gs().Reset();
        SetDisplaySettings(DisplaySettings{});
    }
    void TearDown() override { SetDisplaySettings(DisplaySettings{}); }
};

TEST_F(DisplayEnvTest, ConstructorFitsTheDisplayWidthIntoALine) {
    struct Case {
        uint32_t width;
        uint64_t magh, dwMinus1;
    };
    // The magnification is the largest whole number of clocks a pixel that fits 2560, except that
    // 448 rounds up: 640 x 4 and 512 x 5 give 2560, 448 x 6 gives 2688. The registers hold one
    // less than the factor and one less than the width, hence 3 and 2559 for 640.
    for (const Case& c : {Case{640, 3, 2559}, Case{512, 4, 2559}, Case{448, 5, 2687}}) {
        DisplaySettings s;
        s.displayWidth = c.width;
        s.displayHeight = 448;
        SetDisplaySettings(s);
        UpDisplayEnv env;
        for (int circuit = 0; circuit < 2; ++circuit) {
            EXPECT_EQ(env.area[circuit].magh, c.magh) << c.width;
            EXPECT_EQ(env.area[circuit].dwMinus1, c.dwMinus1) << c.width;
            EXPECT_EQ(env.area[circuit].dhMinus1, 447u);
            EXPECT_EQ(env.fb[circuit].fbw, c.width >> 6);
        }
        EXPECT_EQ(env.PmodeWord(), 0xA7u);  // EN1, EN2, CRTMD 1, MMOD, SLBG; ALP 0
    }
}

TEST_F(DisplayEnvTest, RegisterWordsFollowTheChipsLayout) {
    UpDisplayEnv env;
    env.Set(0x1A0000, 0, 3, 225, 640, 265);
    env.SetOffset(10, 20);
    // The base is in units of 8192 bytes: 0x1A0000 / 0x2000 = 0xD0. The buffer width is in units
    // of 64 pixels, 640 / 64 = 10, and the start point 3, 225 goes into the upper word.
    EXPECT_EQ(env.DispfbWord(0), 0xD0u | (10u << 9) | (uint64_t(3) << 32) | (uint64_t(225) << 43));
    EXPECT_EQ(env.DisplayWord(0), 646u | (70u << 12) | (3u << 23) | (uint64_t(2559) << 32) | (uint64_t(264) << 44));
    // Formats the display cannot read leave the circuit's format alone.
    env.Set(0, 2, 0, 0, 512, 448);
    env.Set(0, 19, 0, 0, 512, 448);
    EXPECT_EQ(env.fb[0].psm, 2u);
    EXPECT_EQ(env.area[1].magh, 4u);
}

TEST_F(DisplayEnvTest, LevelIsClampedIntoAlp) {
    struct Case {
        int32_t current;
        uint32_t alp;
    };
    // The level is shifted right by 12 and held within 0 to 255: 0x80000 gives 128, while -1 gives
    // 0 and 0xff001 stays at 255.
    for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0x80000, 128}, Case{0xff000, 255}, Case{0xff001, 255},
                          Case{0x7fffffff, 255}}) {
        DownDisplayEnv env;  // SLBG 0 writes ALP even at full level
        env.slbg = 0;
        env.current = c.current;
        env.end = 0x7fffffff;  // finished at once: no step
        env.Put();
        EXPECT_EQ(PmodeAlp(), c.alp) << c.current;
    }
}

TEST_F(DisplayEnvTest, UpAndDownRampsShowEveryLevelThenEnd) {
    UpDisplayEnv up;
    up.slbg = 0;
    up.start = 0;
    up.step = 0x1000;
    up.end = 0xff000;
    up.Reset();
    // Put writes the level before stepping it. The level equal to the end still counts as running,
    // so the ramp steps on to 0x100000, and the 257th put shows that clamped to 255 and returns 0.
    std::vector<uint32_t> shown = RunRamp(up);
    ASSERT_EQ(shown.size(), 257u);  // 0 … 255 while running, then the finished put
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(shown[i], i);
    EXPECT_EQ(up.Put(), 0);  // stays finished

    DownDisplayEnv down;
    down.slbg = 0;
    down.start = 0xff000;
    down.step = -0x1000;
    down.end = 0;
    down.Reset();
    // The mirror case: the level passes 0 to -0x1000, which the last put clamps to 0.
    shown = RunRamp(down);
    ASSERT_EQ(shown.size(), 257u);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(shown[i], 255 - i);
    EXPECT_EQ(shown.back(), 0u);
}

TEST_F(DisplayEnvTest, PulseRisesTurnsAtThePeakAndEndsBelowZero) {
    PulseDisplayEnv pulse;
    pulse.slbg = 0;
    pulse.start = 0;
    pulse.peak = 0xff000;
    pulse.end = 0;
    pulse.step = -0x1000;  // Reset makes it positive
    pulse.Reset();
    EXPECT_EQ(pulse.step, 0x1000);
    int rising = 0;
    while (pulse.step > 0) {
        // An assertion rather than an expectation, since a pulse that finished without turning
        // would otherwise keep this loop going forever.
        ASSERT_EQ(pulse.Step(), 1);
        ++rising;
    }
    // 255 steps lead from 0 to 0xff000, and the step that reaches the peak also flips the sign.
    EXPECT_EQ(rising, 255);
    EXPECT_EQ(pulse.current, 0xff000);
    int falling = 0;
    while (pulse.Step() != 0) ++falling;
    EXPECT_EQ(falling, 256);  // 255 … 0 are stepped from, then the value is below 0
    EXPECT_EQ(pulse.current, -0x1000);
    EXPECT_EQ(pulse.Step(), 0);
}

TEST_F(DisplayEnvTest, BounceMovesOnlyWhileRunning) {
    BounceDisplayEnv bounce;
    bounce.start = bounce.current = 0;
    bounce.step = 0x1000;
    bounce.end = 0;
    bounce.high = 0x3000;
    EXPECT_EQ(bounce.Step(), 0);
    EXPECT_EQ(bounce.current, 0);
    bounce.running = 1;
    std::vector<int32_t> seen;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bounce.Step(), 1);
        seen.push_back(bounce.current >> 12);
    }
    // The direction turns on reaching 0x3000 or 0, so neither limit is shown twice in a row.
    // Unlike the ramps, a bounce has no end of its own and keeps returning 1 here.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST_F(DisplayEnvTest, PutAtFullLevelBlendsThePictureWithTheLineBelow) {
    UpDisplayEnv env;
    env.Set(0, 0, 0, 0, 640, 448);
    env.SetOffset(4, 8);
    env.current = 0xff000;
    env.end = 0xff000;
    env.step = 0x1000;
    EXPECT_EQ(env.Put(), 1);
    // SLBG is clear in 0x23, so circuit 1 is blended with circuit 2 instead of the background, at
    // the fixed ALP 0xA1.
    EXPECT_EQ(Reg(GsPriv::Pmode), 0xa123u);
    EXPECT_EQ(Reg(GsPriv::Dispfb2), Reg(GsPriv::Dispfb1));
    // DY starts at bit 12 of DISPLAY, so adding 1 << 12 moves the second circuit down one line.
    EXPECT_EQ(Reg(GsPriv::Display2), Reg(GsPriv::Display1) + (uint64_t(1) << 12));
    EXPECT_EQ(env.area[1].dy, 0u);  // the environment's own circuit 2 is untouched

    // Below full level: the picture over the background colour by ALP.
    env.current = 0x40000;
    env.Put();
    EXPECT_EQ(Reg(GsPriv::Pmode), 0xA7u | (64u << 8));
}

TEST_F(DisplayEnvTest, PutWithoutBackgroundWritesTheSecondCircuit) {
    UpDisplayEnv env;
    env.slbg = 0;
    // Values unlike circuit 1's, so the register checks can tell which circuit was written.
    env.fb[1].fbp = 70;
    env.area[1].dx = 12;
    env.current = 0xff000;
    env.end = 0;
    // The level is already past the end, so Put returns 0, yet it must still write the registers.
    EXPECT_EQ(env.Put(), 0);
    EXPECT_EQ(Reg(GsPriv::Dispfb2), env.DispfbWord(1));
    EXPECT_EQ(Reg(GsPriv::Display2), env.DisplayWord(1));
    EXPECT_EQ(Reg(GsPriv::Pmode), 0x27u | (255u << 8));
}

TEST_F(DisplayEnvTest, FadePutShowsTheRecordOverBackgroundOrSecondCircuit) {
    DisplaySettings s;
    s.defaultDisplayX = 656;
    s.defaultDisplayY = 60;
    SetDisplaySettings(s);
    DisplayEnvRecord r;
    r.smode2 = 1;
    r.bgcolor = 0x102030;
    r.dispfb = 0x1400;
    r.display = 700 | (80u << 12) | (3u << 23) | (uint64_t(2559) << 32);
    // Only the position differs from the record, 700, 80 becoming 680, 70; magnification and width
    // carry over.
    const uint64_t moved = 680 | (70u << 12) | (3u << 23) | (uint64_t(2559) << 32);

    UpDisplayEnv over;
    over.current = 0x10000;
    over.end = 0xff000;
    over.step = 0x1000;
    EXPECT_EQ(over.FadePut(r), 1);
    EXPECT_EQ(Reg(GsPriv::Smode2), 1u);
    EXPECT_EQ(Reg(GsPriv::Bgcolor), 0x102030u);
    EXPECT_EQ(Reg(GsPriv::Dispfb1), 0x1400u);
    EXPECT_EQ(Reg(GsPriv::Display1), moved);
    EXPECT_EQ(PmodeAlp(), 16u);

    UpDisplayEnv cross;
    cross.slbg = 0;
    cross.fb[1].fbp = 5;
    cross.current = 0x10000;
    cross.end = 0xff000;
    cross.FadePut(r);
    EXPECT_EQ(Reg(GsPriv::Dispfb1), cross.DispfbWord(1));
    EXPECT_EQ(Reg(GsPriv::Display1), cross.DisplayWord(1));
    EXPECT_EQ(Reg(GsPriv::Dispfb2), 0x1400u);
    EXPECT_EQ(Reg(GsPriv::Display2), moved);
    // ALP weighs circuit 1, which here holds the environment's own picture, with the record in
    // circuit 2. The level is the record's share, so 16 is written as 255 - 16 = 239.
    EXPECT_EQ(PmodeAlp(), 255u - 16u);
}

// These globals are shared by the whole program; the other tests build their own environments and
// leave these at their starting values.
TEST_F(DisplayEnvTest, StartUpEnvironmentsHoldTheirRamps) {
    EXPECT_EQ(gUpDisplayEnv.current, 0);
    EXPECT_EQ(gUpDisplayEnv.end, 0xff000);
    EXPECT_EQ(gDownDisplayEnv.start, 0xff000);
    EXPECT_EQ(gDownDisplayEnv.step, -0x1000);
    EXPECT_EQ(gPulseDisplayEnv.peak, 0xff000);
    EXPECT_EQ(gPulseDisplayEnv.step, 0x1000);
    EXPECT_EQ(gPulseDisplayEnv.current, 0);
}

}  // namespace display_env_test
