/*
 * Drives the scripted pad host through the qobPad and qobMtap calls, and tests the pad script
 * parser on its own. The fixture's tests share one global host: Play loads script text into it,
 * StartFrame brings the events of that frame into force, and the calls then read back the result.
 * A mode change also waits for the next StartFrame, while motor values land at once. The parser
 * tests use no host and compare the event list or the error text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/Pad.h"

namespace {

using platform::GetPadHost;
using platform::PadScript;

class PadHostTest : public ::testing::Test {
protected:
    // The host outlives each test, so Reset must come first to drop the previous test's script and
    // pads. Opening every port and slot lets a test query a slot whether or not a pad is plugged
    // there.
    void SetUp() override {
        GetPadHost().Reset();
        for (int p = 0; p < kPadPorts; ++p)
            for (int s = 0; s < kPadSlotsPerPort; ++s) qobPadPortOpen(p, s);
    }
    // A failed ASSERT here returns from Play only; the calling test runs on with no usable script.
    void Play(const char* text) {
        std::string error;
        ASSERT_TRUE(GetPadHost().LoadScriptText(text, "test.pads", &error)) << error;
    }
};

// Script pad numbers run across the ports, four to a port: pad 1 is port 0, slot 1, which is why
// the multitap on port 0 must be on.
TEST_F(PadHostTest, ReadGivesThePadsWireBytes) {
    Play(
        "0 plug 1 pressure\n"
        "0 multitap 0 on\n"
        "0 press 1 CROSS START\n"
        "0 stick 1 left 10 20\n"
        "0 stick 1 right 30 40\n"
        "0 pressure 1 CROSS 51\n");
    GetPadHost().StartFrame(0);
    uint8_t data[kPadDataBytes];
    // Digital mode until the game asks for analogue: two button bytes only.
    ASSERT_EQ(qobPadRead(0, 1, data), kPadDataBytes);
    // Buttons are active low, high byte first: START (0x0800) clears a bit of 0xFF to give 0xF7,
    // CROSS (0x0040) gives 0xBF. The two zeros show that the scripted stick positions stay out of
    // a digital report.
    const uint8_t digital[6] = {0x00, 0x41, 0xF7, 0xBF, 0, 0};
    EXPECT_EQ(0, memcmp(data, digital, sizeof digital));

    // The return of 1 means only that the request was accepted; it stays busy until the next
    // StartFrame settles it.
    ASSERT_EQ(qobPadSetMainMode(0, 1, kPadMainModeAnalogue, kPadModeLocked), 1);
    EXPECT_EQ(qobPadGetState(0, 1), kPadStateExecCmd);
    EXPECT_EQ(qobPadGetReqState(0, 1), kPadReqBusy);
    GetPadHost().StartFrame(1);
    EXPECT_EQ(qobPadGetReqState(0, 1), kPadReqComplete);
    EXPECT_EQ(qobPadGetState(0, 1), kPadStateStable);
    ASSERT_EQ(qobPadRead(0, 1, data), kPadDataBytes);
    // Sticks right X, right Y, left X, left Y; pressures right, left, up,
    // down, triangle, circle, cross (51), square, L1, R1, L2, R2.
    const uint8_t pressure[20] = {0x00, 0x79, 0xF7, 0xBF, 30, 40, 10, 20, 0, 0, 0, 0, 0, 0, 51, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(data, pressure, sizeof pressure));
}

TEST_F(PadHostTest, SlotsBeyondTheFirstNeedAMultitap) {
    // Pad 5 is port 1, slot 1 (5 = 1 x 4 + 1). It is plugged from frame 0 but stays unreachable
    // until the multitap arrives at frame 10.
    Play("0 plug 5 analogue\n10 multitap 1 on\n20 unplug 5\n");
    GetPadHost().StartFrame(0);
    uint8_t data[kPadDataBytes];
    EXPECT_EQ(qobPadGetState(1, 1), kPadStateDisconnected);
    EXPECT_EQ(qobPadRead(1, 1, data), 0);
    EXPECT_EQ(qobMtapGetConnection(1), 0);
    GetPadHost().StartFrame(10);
    EXPECT_EQ(qobMtapGetConnection(1), 1);
    EXPECT_EQ(qobPadGetState(1, 1), kPadStateStable);
    GetPadHost().StartFrame(20);
    EXPECT_EQ(qobPadGetState(1, 1), kPadStateDisconnected);
    // The default pad in controller 0 stays.
    EXPECT_EQ(qobPadGetState(0, 0), kPadStateStable);
}

TEST_F(PadHostTest, DigitalPadRefusesAnalogueModeAndHasNoMotors) {
    Play("0 plug 0 digital\n");
    GetPadHost().StartFrame(0);
    // Even a digital pad accepts the request; the refusal shows one frame later as kPadReqFailed,
    // with the mode byte still 0x41.
    ASSERT_EQ(qobPadSetMainMode(0, 0, kPadMainModeAnalogue, kPadModeLocked), 1);
    GetPadHost().StartFrame(1);
    EXPECT_EQ(qobPadGetReqState(0, 0), kPadReqFailed);
    uint8_t data[kPadDataBytes];
    qobPadRead(0, 0, data);
    EXPECT_EQ(data[1], 0x41);
    // Actuator -1 asks for the number of motors: 0 here, 2 for the default pad in the motor test.
    EXPECT_EQ(qobPadInfoAct(0, 0, -1, 0), 0);
    const uint8_t align[6] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(qobPadSetActAlign(0, 0, align), 0);
}

TEST_F(PadHostTest, MotorsFollowTheAlignmentAndChangesAreLogged) {
    // No script is played, so this is the default pad. Frame 3 is what the motor log entry must
    // carry.
    GetPadHost().StartFrame(3);
    const uint8_t values[6] = {1, 200, 0, 0, 0, 0};
    EXPECT_EQ(qobPadSetActDirect(0, 0, values), 0);  // not aligned yet
    EXPECT_EQ(qobPadInfoAct(0, 0, -1, 0), 2);
    // Each position is a byte of the values and each entry the motor it drives, 0xFF for none. So
    // values[0] = 1 reaches motor 1 and values[1] = 200 reaches motor 0.
    const uint8_t swapped[6] = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // byte 0 drives the large motor
    ASSERT_EQ(qobPadSetActAlign(0, 0, swapped), 1);
    EXPECT_EQ(qobPadSetActDirect(0, 0, values), 1);
    EXPECT_EQ(qobPadSetActDirect(0, 0, values), 1);
    const platform::PadHost::Pad& pad = GetPadHost().GetPad(0, 0);
    EXPECT_EQ(pad.motors[0], 200);
    EXPECT_EQ(pad.motors[1], 1);
    // Counts accepted sends, repeats included; the one refused before alignment is left out.
    EXPECT_EQ(pad.motorSends, 2u);
    ASSERT_EQ(GetPadHost().MotorLog().size(), 1u);  // the repeat changed nothing
    EXPECT_EQ(GetPadHost().MotorLog()[0].frame, 3u);
}

TEST(PadScript, RelativeFramesOrderAndReleaseAll) {
    PadScript script;
    std::string error;
    // An offset counts from the line before it in the file, not from the sorted order: 5 + 3 = 8,
    // 8 + 0 = 8, then the absolute 2 steps back and 2 + 6 = 8.
    ASSERT_TRUE(platform::ParsePadScript("# comment\n\n5 press 0 UP L1  # trailing\n+3 release 0 all\n"
                                         "+0 stick 0 right 0 255\n2 press 1 CROSS\n+6 release 1 CROSS\n",
                                         "s", &script, &error))
        << error;
    // Sorted by frame; lines of one frame keep the file's order.
    const struct {
        uint32_t frame;
        platform::PadScriptEvent::Op op;
        uint8_t target;
        // The button bits combined: UP 0x1000 with L1 0x0004 gives 0x1004, "all" gives 0xFFFF, and
        // a stick event carries 0.
        uint16_t buttons;
    } expected[] = {{2, platform::PadScriptEvent::Press, 1, 0x40},
                    {5, platform::PadScriptEvent::Press, 0, 0x1004},
                    {8, platform::PadScriptEvent::Release, 0, 0xFFFF},
                    {8, platform::PadScriptEvent::Stick, 0, 0},
                    {8, platform::PadScriptEvent::Release, 1, 0x40}};
    // Must stop the test on a wrong count, since the loop below indexes five events.
    ASSERT_EQ(script.events.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(script.events[i].frame, expected[i].frame) << i;
        EXPECT_EQ(script.events[i].op, expected[i].op) << i;
        EXPECT_EQ(script.events[i].target, expected[i].target) << i;
        EXPECT_EQ(script.events[i].buttons, expected[i].buttons) << i;
    }
}

TEST(PadScript, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Button names are case-sensitive. In the last case the first line already sits at the largest
    // 32-bit frame, so the only offset that does not overflow is 0.
    const Case cases[] = {
        {"0 jump 0\n", "x.pads:1: unknown command 'jump'"},
        {"0 press 0 CROSS\nten press 0 CROSS\n", "x.pads:2: bad frame 'ten'"},
        {"0 press 0 cross\n", "x.pads:1: unknown button 'cross'"},
        {"0 press 8 CROSS\n", "x.pads:1: pad '8' out of range 0..7"},
        {"0 stick 0 left 256 0\n", "x.pads:1: stick X '256' out of range 0..255"},
        {"0 multitap 2 on\n", "x.pads:1: port '2' out of range 0..1"},
        {"0 multitap 0 yes\n", "x.pads:1: multitap wants 'on' or 'off'"},
        {"0 plug 0 wheel\n", "x.pads:1: unknown pad kind 'wheel'"},
        {"0 pressure 0 START 9\n", "x.pads:1: button 'START' has no pressure"},
        {"0\n", "x.pads:1: expected a command and its target after the frame"},
        {"4294967295 press 0 UP\n+1 release 0 UP\n", "x.pads:2: frame offset '1' out of range 0..0"},
    };
    for (const Case& c : cases) {
        PadScript script;
        std::string error;
        EXPECT_FALSE(platform::ParsePadScript(c.text, "x.pads", &script, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PadScript, MissingOrBinaryFileIsAnErrorNamingIt) {
    PadScript script;
    std::string error;
    EXPECT_FALSE(platform::LoadPadScriptFile("/nonexistent/demo.pads", &script, &error));
    // rfind with position 0 matches only at the start, so the text after the prefix is left free.
    EXPECT_EQ(error.rfind("/nonexistent/demo.pads: cannot open pad script", 0), 0u) << error;

    std::string path = ::testing::TempDir() + "binary.pads";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The 13 bytes before the NUL are a valid command, so a parser that stopped at the NUL would
    // wrongly succeed. Sixteen bytes also take in the literal's own terminator.
    fwrite("0 press 0 UP\n\0\n", 1, 16, f);
    fclose(f);
    EXPECT_FALSE(platform::LoadPadScriptFile(path.c_str(), &script, &error));
    EXPECT_EQ(error, path + ": pad script holds a NUL byte: not a text file");
    remove(path.c_str());
}

}  // namespace
