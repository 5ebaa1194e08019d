/*
 * Drives the pad code from a scripted pad host and checks what arrives in the global controllers.
 * The plain tests call the conversion and lookup functions directly; the fixture tests load a
 * script, then run frames in which the host moves on and UpdateInputDevices carries the pad state
 * into gController. Those controllers and the pad devices outlive a test, so the fixture resets
 * them before and after each one. An analogue or pressure pad takes two frames to show its real
 * mode: the first finds it digital and requests the change, the second has the answer.
 */
#include <gtest/gtest.h>

#include "tests/common/TestPaths.h"

#include <cstdlib>
#include <string>

#include "core/Controller.h"
#include "core/InputDevice.h"
#include "core/Keyboard.h"
#include "core/PadDevice.h"
#include "core/PadInputMap.h"
#include "platform/Pad.h"
#include "tests/core/PadFixture.h"

namespace {

using platform::GetPadHost;

// Runs the real pad devices over the host pads, one frame per Step.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPadsForTest(); }
    void TearDown() override { ReleasePadsAfterTest(); }

    // ASSERT_TRUE leaves only the function it stands in, so after a failed load the calling test
    // still runs on. Each script line starts with the frame in which it takes effect.
    void Play(const char* text) {
        std::string error;
        ASSERT_TRUE(GetPadHost().LoadScriptText(text, "test.pads", &error)) << error;
    }
    // The host has to enter the frame before the devices are updated, because they read the pad
    // state it holds for that frame. Afterwards m_frame is the next frame to run, so the frame
    // just run is m_frame - 1.
    void Step() {
        GetPadHost().StartFrame(m_frame++);
        UpdateInputDevices();
    }
    // Runs up to and including the given frame, and does nothing if that frame has already run.
    // StepTo(1) at the start of a test runs frames 0 and 1.
    void StepTo(uint32_t frame) {
        while (m_frame <= frame) Step();
    }

    uint32_t m_frame = 0;
};

TEST(PadInputMap, AxisValues) {
    struct Case {
        uint8_t byte;
        float value;
    };
    // Sticks: full range with the dead zone -20..19 around 128.
    const Case sticks[] = {{0, -1.0f}, {128, 0.0f}, {255, 1.0f}, {100, 100.0f / 108.0f - 1.0f},
                           {140, 0.0f}, {108, 0.0f}, {147, 0.0f}, {148, 1.0f / 108.0f}};
    // The byte becomes an offset from 128 and is scaled from the edge of the dead zone, not from
    // the centre. 100 gives -28, then (-28 + 20) / 108 = -0.074; 148 gives 20, then (20 - 19) /
    // 108. The value therefore grows from 0 at the edge instead of jumping.
    for (const Case& c : sticks) {
        EXPECT_FLOAT_EQ(SignedAxisValue(c.byte, -128, -20, 19, 127), c.value) << int(c.byte);
    }
    EXPECT_NEAR(SignedAxisValue(100, -128, -20, 19, 127), -0.074f, 0.0005f);
    // Pressures have no sign and no dead zone: 51 / 255 = 0.2.
    const Case pressures[] = {{0, 0.0f}, {51, 0.2f}, {255, 1.0f}};
    for (const Case& c : pressures) EXPECT_FLOAT_EQ(UnsignedAxisValue(c.byte, 0, 255), c.value) << int(c.byte);
}

TEST(PadInputMap, KindFromModeByte) {
    // 0x73 against 0x71 and 0x79 shows that the upper hex digit alone does not decide the kind.
    const struct {
        uint8_t mode;
        int kind;
    } cases[] = {{0x41, kPadKindDigital}, {0x73, kPadKindAnalogue}, {0x79, kPadKindPressure},
                 {0x71, kPadKindPressure}, {0x23, kPadKindType2}, {0x53, kPadKindType5},
                 {0x12, kPadKindNone},     {0xF3, kPadKindNone}};
    for (const auto& c : cases) EXPECT_EQ(PadKindFromModeByte(c.mode), c.kind) << std::hex << int(c.mode);
}

TEST(PadInputMap, TruncatedDataStopsTheWalk) {
    Controller c;
    // Buttons (CROSS held) and right X = 255; the right Y byte is missing.
    const uint8_t data[3] = {0xFF, 0xBF, 0xFF};
    // A button bit is 0 while the button is held: 0xBF has only bit 6 clear, which is CROSS. The
    // size of 3 ends the walk before right Y, so that axis keeps the new controller's 0; reading a
    // byte of 0 in its place would give -1.
    ApplyInputMap(kPadInputMaps[kPadKindAnalogue], data, sizeof data, &c);
    EXPECT_EQ(c.Held(), kPadCross);
    EXPECT_FLOAT_EQ(c.Analogue(kAnalogueRightX), 1.0f);
    EXPECT_FLOAT_EQ(c.Analogue(kAnalogueRightY), 0.0f);
}

TEST(Controller, NamesIndicesAndLookups) {
    EXPECT_EQ(Controller::ButtonFromName("L3"), 0x200);
    EXPECT_EQ(Controller::ButtonFromName("START"), 0x800);
    EXPECT_EQ(Controller::ButtonFromName("l3"), 0x40);  // exact match only; unknown is CROSS
    EXPECT_EQ(ButtonIndexToMask(4), 0x2000);
    EXPECT_EQ(ButtonIndexToMask(11), 0x80);
    EXPECT_EQ(ButtonIndexToMask(15), 0x2);
    // 4 and 15 above still map to a button; their outer neighbours 3 and 16 must give -1, not a
    // mask.
    EXPECT_EQ(ButtonIndexToMask(3), -1);
    EXPECT_EQ(ButtonIndexToMask(16), -1);
    EXPECT_EQ(GetController(7), gController[7]);
    // The index counts modulo 256, so 259 finds controller 3, while 8 is simply past the last
    // controller.
    EXPECT_EQ(GetController(256 + 3), gController[3]);
    EXPECT_EQ(GetController(8), nullptr);
}

TEST_F(PadTest, HeldPressedAndHoldCounters) {
    Play("2 press 0 CROSS\n5 release 0 CROSS\n5 press 0 CIRCLE\n");
    Controller* c = gController[0];
    StepTo(1);
    EXPECT_EQ(c->Mode(), kControllerModeAnalogue);
    // The rows are frames 2 to 5. Pressed() holds a button only in the frame it goes down, and the
    // hold count includes that frame, so it starts at 1. In frame 5 CROSS is released and CIRCLE
    // pressed together, which sets the CROSS count back to 0.
    const struct {
        uint16_t held, pressed;
        int crossCount;
    } frames[] = {{kPadCross, kPadCross, 1}, {kPadCross, 0, 2}, {kPadCross, 0, 3}, {kPadCircle, kPadCircle, 0}};
    for (const auto& f : frames) {
        Step();
        EXPECT_EQ(c->Held(), f.held) << m_frame - 1;
        EXPECT_EQ(c->Pressed(), f.pressed) << m_frame - 1;
        EXPECT_EQ(c->HoldCount(kPadCross), f.crossCount) << m_frame - 1;
    }
    EXPECT_EQ(c->PreviousHeld(), kPadCross);
    EXPECT_EQ(c->HoldCount(kPadCircle), 1);
}

TEST_F(PadTest, SticksAndPressuresReachTheirIndices) {
    // L2 has no pressure line and must read as fully pressed, 1.0, while SQUARE gets 51 / 255 =
    // 0.2. Left Y at 140 lies in the dead zone and must read 0.
    Play("0 plug 0 pressure\n0 stick 0 left 100 140\n0 stick 0 right 255 0\n0 press 0 SQUARE L2\n"
         "0 pressure 0 SQUARE 51\n");
    Controller* c = gController[0];
    Step();
    // The first frame finds a digital pad and asks for analogue mode: nothing read.
    EXPECT_EQ(c->Mode(), kControllerModeDigital);
    EXPECT_EQ(c->Held(), 0);
    EXPECT_TRUE(GetPadDevice(0)->ModeChangeUnderWay());
    Step();
    EXPECT_EQ(c->Mode(), kControllerModePressure);
    EXPECT_EQ(c->Held(), kPadSquare | kPadL2);
    EXPECT_NEAR(c->Analogue(kAnalogueLeftX), -0.074f, 0.0005f);
    EXPECT_FLOAT_EQ(c->Analogue(kAnalogueLeftY), 0.0f);
    EXPECT_FLOAT_EQ(c->Analogue(kAnalogueRightX), 1.0f);
    EXPECT_FLOAT_EQ(c->Analogue(kAnalogueRightY), -1.0f);
    // Walks the whole pressure range, so a pressure that lands on a wrong index fails too:
    // everything but SQUARE and L2 has to be 0.
    for (int i = kAnalogueFirstPressure; i < kControllerAnalogueCount; ++i) {
        float expected = ButtonIndexToMask(i) == kPadSquare ? 0.2f : ButtonIndexToMask(i) == kPadL2 ? 1.0f : 0.0f;
        EXPECT_FLOAT_EQ(c->Analogue(i), expected) << i;
    }
    Step();
    EXPECT_FLOAT_EQ(c->PreviousAnalogue(kAnalogueRightX), 1.0f);
}

TEST_F(PadTest, DigitalPadStaysDigitalAndIsReadAfterTheRefusal) {
    Play("0 plug 0 digital\n0 press 0 UP\n");
    Controller* c = gController[0];
    Step();
    EXPECT_EQ(c->Held(), 0);
    Step();
    // The refusal ends the request within the second frame, and the buttons are read in that same
    // frame. The countdown then shows its full value.
    EXPECT_FALSE(GetPadDevice(0)->ModeChangeUnderWay());
    EXPECT_EQ(GetPadDevice(0)->Countdown(), kPadModeChangeFrames);
    EXPECT_EQ(c->Mode(), kControllerModeDigital);
    EXPECT_EQ(c->Held(), kPadUp);
    EXPECT_FLOAT_EQ(c->Analogue(kAnalogueLeftX), 0.0f);
}

TEST_F(PadTest, ModeChangeThatNeverAnswersIsAbandoned) {
    Play("0 plug 0 digital\n0 press 0 UP\n");
    // Step is not used here because it would also move the host on, and the host would then answer
    // the request. The first update opens the request, kPadModeChangeFrames - 1 more leave it
    // pending, and one further update gives it up.
    GetPadHost().StartFrame(0);
    UpdateInputDevices();
    // Without further host frames the request stays pending.
    for (int i = 0; i < kPadModeChangeFrames - 1; ++i) UpdateInputDevices();
    EXPECT_TRUE(GetPadDevice(0)->ModeChangeUnderWay());
    EXPECT_EQ(gController[0]->Held(), 0);
    UpdateInputDevices();
    EXPECT_FALSE(GetPadDevice(0)->ModeChangeUnderWay());
}

TEST_F(PadTest, UnpluggedPadDetachesAndReleasesItsButtons) {
    Play("3 press 0 CROSS R2\n6 unplug 0\n9 plug 0 analogue\n");
    Controller* c = gController[0];
    StepTo(5);
    ASSERT_EQ(c->Held(), kPadCross | kPadR2);
    EXPECT_EQ(c->Device(), GetPadDevice(0));
    Step();  // frame 6: pulled out
    EXPECT_EQ(c->Mode(), kControllerModeNone);
    EXPECT_EQ(c->Device(), nullptr);
    EXPECT_EQ(GetPadDevice(0)->AttachedController(), nullptr);
    // With the device detached nothing is left to report a release, so detaching itself has to
    // clear the buttons; otherwise CROSS and R2 would stay held.
    EXPECT_EQ(c->Held(), 0);
    EXPECT_EQ(c->Pressed(), 0);
    EXPECT_EQ(c->HoldCount(kPadCross), 0);
    StepTo(8);
    EXPECT_EQ(c->Held(), 0);
    Step();  // frame 9: a fresh pad in digital mode
    EXPECT_EQ(c->Mode(), kControllerModeDigital);
    EXPECT_EQ(c->Device(), GetPadDevice(0));
    // The mode request starts afresh for the new pad, although the one before it had already
    // reached analogue mode.
    Step();
    EXPECT_EQ(c->Mode(), kControllerModeAnalogue);
}

TEST_F(PadTest, MultitapSlotsComeAndGoWithTheTap) {
    Play("0 plug 5 analogue\n0 plug 1 analogue\n4 multitap 1 on\n8 multitap 1 off\n");
    StepTo(3);
    EXPECT_EQ(gController[5]->Mode(), kControllerModeNone);
    EXPECT_EQ(gController[1]->Mode(), kControllerModeNone);  // port 0 has no tap either
    EXPECT_FALSE(IsMultitapConnected(1));
    // Pad 5 has been plugged since frame 0 but is reachable only through the tap on port 1. The
    // tap comes in frame 4, the pad is found digital then, and frame 5 shows it in analogue mode.
    StepTo(5);
    EXPECT_EQ(gController[5]->Mode(), kControllerModeAnalogue);
    EXPECT_EQ(gController[5]->Device(), GetPadDevice(5));
    EXPECT_TRUE(IsMultitapConnected(1));
    Step();
    Step();
    Step();  // frame 8
    EXPECT_EQ(gController[5]->Mode(), kControllerModeNone);
    EXPECT_FALSE(IsMultitapConnected(1));
    // Controller 0 does not depend on the tap of port 1 and must keep its mode when that tap goes.
    EXPECT_EQ(gController[0]->Mode(), kControllerModeAnalogue);
}

TEST_F(PadTest, FullDeviceTableLeavesFurtherDevicesOut) {
    struct Counting : InputDevice {
        void Update() override { ++updates; }
        int updates = 0;
    };
    // The eight pads hold slots 0-7, the USB keyboard slot 8.
    EXPECT_EQ(GetInputDevice(8), USBKeyboard::Instance());
    // Constructing a device enters it in the table. Seven of these take slots 9 to 15; the eighth
    // finds no slot, so UpdateInputDevices never reaches it and its count stays 0.
    Counting extra[8];
    for (int i = 0; i < 7; ++i) EXPECT_EQ(GetInputDevice(9 + i), &extra[i]);
    UpdateInputDevices();
    EXPECT_EQ(extra[6].updates, 1);
    EXPECT_EQ(extra[7].updates, 0);
}

// The sample script drives controllers 0, 4 and 6; read them back frame by frame.
TEST_F(PadTest, DemoScriptDrivesTheControllers) {
    std::string path = test::SourceDir() + "/content/pads/demo.pads";
    std::string error;
    ASSERT_TRUE(GetPadHost().LoadScriptFile(path.c_str(), &error)) << error;

    Controller* c0 = gController[0];
    Controller* c4 = gController[4];
    Controller* c6 = gController[6];
    int crossPresses = 0, startPresses = 0, l1Frames = 0;
    for (uint32_t frame = 0; frame <= 130; ++frame) {
        Step();
        // Counting Pressed() counts presses, since the bit is set for one frame per press, while
        // counting Held() for L1 counts frames.
        crossPresses += (c0->Pressed() & kPadCross) != 0;
        startPresses += (c0->Pressed() & kPadStart) != 0;
        l1Frames += (c6->Held() & kPadL1) != 0;
        switch (frame) {
        case 1:
            EXPECT_EQ(c0->Mode(), kControllerModePressure);
            EXPECT_EQ(c4->Mode(), kControllerModeAnalogue);
            EXPECT_EQ(c6->Mode(), kControllerModeDigital);
            break;
        case 10:
            EXPECT_FLOAT_EQ(c0->Analogue(kAnalogueLeftY), -1.0f);
            break;
        case 25:
            EXPECT_FLOAT_EQ(c4->Analogue(kAnalogueRightX), 0.0f);  // inside the dead zone
            break;
        case 30:
            EXPECT_EQ(c0->Pressed(), kPadCross);
            EXPECT_FLOAT_EQ(c4->Analogue(kAnalogueRightX), 1.0f);
            break;
        case 45:
            EXPECT_EQ(c0->Held(), kPadSquare);
            // Index 11 belongs to mask 0x80, as NamesIndicesAndLookups checks.
            EXPECT_FLOAT_EQ(c0->Analogue(11), 0.2f);
            break;
        case 60:
            EXPECT_EQ(c0->Held(), 0);
            EXPECT_FLOAT_EQ(c0->Analogue(kAnalogueLeftY), 0.0f);
            break;
        case 69:
            // A count of 30 in frame 69 means L1 went down in frame 40. Together with the total of
            // 30 frames below, it is also up again from frame 70.
            EXPECT_EQ(c6->HoldCount(kPadL1), 30);
            break;
        case 89:
            EXPECT_EQ(c4->Held(), kPadR1);
            break;
        case 90:
            // R1 was still held in frame 89, so this checks that losing the pad releases it in the
            // same frame.
            EXPECT_EQ(c4->Mode(), kControllerModeNone);
            EXPECT_EQ(c4->Held(), 0);
            break;
        case 111:
            EXPECT_EQ(c4->Mode(), kControllerModeAnalogue);
            break;
        case 121:
            EXPECT_EQ(c0->HoldCount(kPadStart), 2);
            break;
        }
    }
    EXPECT_EQ(crossPresses, 1);
    EXPECT_EQ(startPresses, 1);
    EXPECT_EQ(l1Frames, 30);
}

}  // namespace
