/*
 * Checks how camera controls described in XML turn the state of a pad into movement values. The
 * control tests build a ManualInput through ReadInput, set buttons or analogues on a private Pad,
 * call Update and then read Value or Special. Update has to run after a pad change, because the
 * readings are worked out there and kept in the input. The last test covers shared state instead:
 * the camera's choice of pad and the published mappings.
 */
#include <gtest/gtest.h>

#include <string>

#include "camera/camera/ManualInput.h"
#include "core/Controller.h"
#include "tests/common/CompiledDocument.h"

namespace manual_input_test {

// The root's name of 7 becomes the input's number. The document is destroyed on return while the
// tests go on using the input, so nothing Read leaves in it may point into the document.
ManualInput ReadInput(const std::string& body) {
    test::Document doc("<ManualInput name=\"7\">" + body + "</ManualInput>");
    ManualInput input;
    input.Read(*doc.Root());
    return input;
}

// A pad of its own, not one of the game's eight.
struct Pad {
    explicit Pad(int32_t mode = kControllerModePressure) { pad.SetMode(mode); }
    Controller pad;
};

// Button names give bit masks and analogue names give indexes. Index 0 is a real analogue, so an
// unknown name is told by -1 and not by zero.
TEST(ManualInput, NamesOfButtonsAndAnalogues) {
    EXPECT_EQ(ManualInput::ButtonNamed("Triangle"), 0x10);
    EXPECT_EQ(ManualInput::ButtonNamed("DPadLeft"), 0x8000);
    EXPECT_EQ(ManualInput::ButtonNamed("L2"), 0x1);
    EXPECT_EQ(ManualInput::ButtonNamed("L4"), -1);
    EXPECT_EQ(ManualInput::AnalogueNamed("RightStickLR"), 0);
    EXPECT_EQ(ManualInput::AnalogueNamed("R2"), 15);
    EXPECT_EQ(ManualInput::AnalogueNamed("L4"), -1);
}

TEST(ManualInput, ADigitalPairBesideANoneControlGivesHalf) {
    ManualInput in = ReadInput("<Zoom><DigiButtonPair><Pos>R1</Pos><Neg>L1</Neg></DigiButtonPair><None/></Zoom>");
    EXPECT_EQ(in.name, 7);
    // The None element takes a place in the count although it gives nothing, so R1 alone reads (1
    // + 0) / 2 = 0.5.
    EXPECT_EQ(in.controlCount[ManualInput::kZoom], 2);
    Pad p;
    const struct {
        uint16_t held;
        float zoom;
    } kCases[] = {{kPadR1, 0.5f}, {kPadL1, -0.5f}, {kPadR1 | kPadL1, 0.0f}, {0, 0.0f}};
    for (const auto& c : kCases) {
        p.pad.SetHeld(c.held);
        in.Update(&p.pad);
        EXPECT_FLOAT_EQ(in.Value(ManualInput::kZoom), c.zoom) << c.held;
    }
}

TEST(ManualInput, SticksHaveADeadZoneAndMayBeReversed) {
    ManualInput in = ReadInput(
        "<Yaw><AnaStick><Stick>RightStickLR</Stick></AnaStick></Yaw>"
        "<Pitch><AnaStick><Stick>RightStickLR</Stick><Reversed/></AnaStick></Pitch>");
    Pad p;
    // The first 0.15 of deflection is taken off and the rest is not rescaled: -0.5 gives 0.35 and
    // a full -1 gives 0.85. A plain stick also changes sign, which Reversed undoes.
    const struct {
        float stick, yaw;
    } kCases[] = {{0.1f, 0.0f}, {-0.1f, 0.0f}, {-0.5f, 0.35f}, {0.5f, -0.35f}, {-1.0f, 0.85f}};
    for (const auto& c : kCases) {
        p.pad.SetAnalogue(kAnalogueRightX, c.stick);
        in.Update(&p.pad);
        EXPECT_NEAR(in.Value(ManualInput::kYaw), c.yaw, 1e-6f) << c.stick;
        EXPECT_NEAR(in.Value(ManualInput::kPitch), -c.yaw, 1e-6f) << c.stick;
    }
}

TEST(ManualInput, PressurePairsReadAsButtonsWithoutPressureMode) {
    ManualInput in = ReadInput("<ForwardMovement><AnaButtonPair><Pos>Cross</Pos><Neg>Square</Neg></AnaButtonPair></ForwardMovement>");
    Pad pressure;
    pressure.pad.SetAnalogue(10, 0.7f);
    in.Update(&pressure.pad);
    EXPECT_NEAR(in.Value(ManualInput::kForwardMovement), 0.5f, 1e-6f);
    pressure.pad.SetAnalogue(10, 0.1f);
    // Cross, still at 0.1, lies inside its own dead zone of 0.2 and counts as 0, so the result is
    // 0 - (0.6 - 0.2) = -0.4. Taking the dead zone off the difference instead would give -0.3.
    pressure.pad.SetAnalogue(11, 0.6f);
    in.Update(&pressure.pad);
    EXPECT_NEAR(in.Value(ManualInput::kForwardMovement), -0.4f, 1e-6f);

    Pad digital(kControllerModeDigital);
    digital.pad.SetHeld(kPadCross);
    in.Update(&digital.pad);
    // The held bit counts as a full press, with no dead zone taken off.
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kForwardMovement), 1.0f);
}

TEST(ManualInput, ModifiersChooseTheControlsAndSpecials) {
    ManualInput in = ReadInput(
        "<Yaw><DigiButtonPair><Pos>DPadRight</Pos><Neg>DPadLeft</Neg></DigiButtonPair>"
        "<DigiButtonPair><Pos>DPadUp</Pos><Neg>DPadDown</Neg><Modifier>R2</Modifier></DigiButtonPair>"
        "<DigiButtonPair><Pos>Circle</Pos><Neg>Square</Neg><Modifier>L4</Modifier></DigiButtonPair></Yaw>"
        "<Specials><Sp0><DigiButton>Cross</DigiButton></Sp0>"
        "<Sp1><DigiButton>Triangle</DigiButton><NoToggle/><Modifier>R2</Modifier></Sp1>"
        "<Sp2><DigiButton>R2</DigiButton><NoToggle/></Sp2></Specials>");
    EXPECT_EQ(in.modifierCount, 2);  // R2 once, and the unknown L4
    Pad p;
    // No modifier held: only the plain pair answers.
    p.pad.SetHeld(kPadRight | kPadUp);
    in.Update(&p.pad);
    // Pairs whose modifier is not held drop out of the average as well as the sum, so one press
    // gives 1 and not 1/3.
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kYaw), 1.0f);
    // R2 held: only its pair.
    p.pad.SetHeld(kPadRight | kPadDown | kPadR2 | kPadTriangle);
    in.Update(&p.pad);
    // Right is still held, but the plain pair stands aside while R2 is down.
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kYaw), -1.0f);
    EXPECT_TRUE(in.Special(1));
    EXPECT_TRUE(in.Special(2));  // its own button is the held modifier
    // An unknown modifier never holds: its pair never answers.
    p.pad.SetHeld(kPadCircle);
    in.Update(&p.pad);
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kYaw), 0.0f);
    EXPECT_TRUE(in.Special(1));  // its modifier is not held: kept
    EXPECT_FALSE(in.Special(2));
}

TEST(ManualInput, NoPadOrADisconnectedPadReadsZero) {
    ManualInput in = ReadInput("<Zoom><DigiButtonPair><Pos>R1</Pos><Neg>L1</Neg></DigiButtonPair></Zoom>");
    Pad p;
    p.pad.SetHeld(kPadR1);
    in.Update(&p.pad);
    // A reading other than zero comes first, so the zeros below show that Update clears old
    // values.
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kZoom), 1.0f);
    Pad unplugged(kControllerModeNone);
    in.Update(&unplugged.pad);
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kZoom), 0.0f);
    in.Update(nullptr);
    EXPECT_FLOAT_EQ(in.Value(ManualInput::kZoom), 0.0f);
}

TEST(ManualInput, PadSourceAndMappingLookUp) {
    SetCameraInputDefaultPad(3);
    SetCameraInputNone();
    EXPECT_EQ(GetCameraInputPad(), 0);
    SetCameraInputPad(5);
    EXPECT_EQ(GetCameraInputPad(), 5);
    SetCameraInputDefault();
    EXPECT_EQ(GetCameraInputPad(), 3);
    SetCameraInputNone();
    SetCameraInputDefaultPad(0);

    // Even then Find returns an object to read from, not null.
    EXPECT_EQ(ManualInput::Find(7)->Value(ManualInput::kZoom), 0.0f);  // none published
    ManualInput maps[2];
    maps[0].name = 7;
    maps[1].name = 8;
    ManualInput::SetMappings(maps, 2);
    EXPECT_EQ(ManualInput::Find(8), &maps[1]);
    EXPECT_EQ(ManualInput::Find(99), &maps[0]);
    // The mappings are kept by address and maps is a local array, so it is withdrawn before it
    // goes out of scope.
    ManualInput::SetMappings(nullptr, 0);
}

}  // namespace manual_input_test
