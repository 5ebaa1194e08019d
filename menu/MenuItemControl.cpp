/*
 * Reduces a pad's held buttons to the 16-bit key mask that menu items test in a frame. The base
 * control and the slider's start from new presses, found by comparing this frame's buttons with
 * the previous frame's. MenuControl and its fast-scroll variant go the other way: they start from
 * everything held and strike out the frames on which a button should stay silent, following a
 * table of delays and rates. Callers test the mask against the named keys, so changing a key's
 * button needs no change in the controls.
 */
#include "menu/MenuItemControl.h"

#include "core/Controller.h"

uint32_t MenuItemControl::MenuKeyUp = kPadUp;
uint32_t MenuItemControl::MenuKeyDown = kPadDown;
uint32_t MenuItemControl::MenuKeyLeft = kPadLeft;
uint32_t MenuItemControl::MenuKeyRight = kPadRight;
// Select, go-to-next-menu and accept start on the same button, so one press satisfies a test for
// any of them. They are separate variables: reassigning one leaves the other two where they were.
uint32_t MenuItemControl::MenuKeySelect = kPadCross;
uint32_t MenuItemControl::MenuKeyGotoNextMenu = kPadCross;
uint32_t MenuItemControl::MenuKeyBack = kPadTriangle;
uint32_t MenuItemControl::MenuKeySpecialFunction = kPadCircle;
uint32_t MenuItemControl::MenuKeySpecialFunction2 = kPadSquare;
uint32_t MenuItemControl::MenuKeySliderIncrement = kPadRight;
uint32_t MenuItemControl::MenuKeySliderDecrement = kPadLeft;
uint32_t MenuItemControl::MenuKeyStart = kPadStart;
uint32_t MenuItemControl::MenuKeyRotateModelLeft = kPadL1;
uint32_t MenuItemControl::MenuKeyRotateModelRight = kPadR1;
uint32_t MenuItemControl::MenuKeyCycleAlphabet = kPadL1;
uint32_t MenuItemControl::MenuKeyCycleName = kPadR1;
uint32_t MenuItemControl::MenuKeyCursorLeft = kPadL2;
uint32_t MenuItemControl::MenuKeyCursorRight = kPadR2;
uint32_t MenuItemControl::MenuKeySwitchChatWindow = kPadSelect;
uint32_t MenuItemControl::MenuKeyScrollChatUp = kPadR1;
uint32_t MenuItemControl::MenuKeyScrollChatDown = kPadR2;
uint32_t MenuItemControl::MenuKeyPageSearchUp = kPadR1;
uint32_t MenuItemControl::MenuKeyPageSearchDown = kPadR2;
uint32_t MenuItemControl::MenuKeyNextPalette = kPadR2;
uint32_t MenuItemControl::MenuKeyPrevPalette = kPadL2;
uint32_t MenuItemControl::MenuKeySwitchSubjectMessage = kPadR1;
uint32_t MenuItemControl::MenuKeyFontManager = kPadR1;
uint32_t MenuItemControl::MenuKeyAccept = kPadCross;

bool IsControllerConnected(const Controller* controller) {
    return controller != nullptr && controller->Mode() != kControllerModeNone;
}

uint16_t MenuItemControl::ProcessKeys(Controller* controller) {
    if (!IsControllerConnected(controller)) return 0;
    // Held 0x0011 after a previous 0x0010 gives 0x0001: the button that was already down is
    // dropped.
    return static_cast<uint16_t>(controller->Held() & ~controller->PreviousHeld());
}

uint16_t MenuControl::ProcessKeys(Controller* controller) {
    if (!IsControllerConnected(controller)) return 0;
    // Up and down step through lists, so they repeat faster than the rest.
    // L3 and R3 are not filtered: they pass on every frame they are held.
    static const Repeat kRepeats[] = {
        {kPadUp, 8, 3},     {kPadDown, 8, 3},   {kPadLeft, 8, 8},     {kPadRight, 8, 8}, {kPadCross, 8, 8},
        {kPadSquare, 8, 8}, {kPadCircle, 8, 8}, {kPadTriangle, 8, 8}, {kPadStart, 8, 8}, {kPadSelect, 8, 8},
        {kPadR1, 8, 8},     {kPadR2, 8, 8},     {kPadL1, 8, 8},       {kPadL2, 8, 8},
    };
    return HeldWithRepeats(controller, kRepeats, int(sizeof kRepeats / sizeof kRepeats[0]));
}

// Starts from all held buttons and lets each table row clear its own, so a button without a row
// passes through unfiltered. RemoveRepeats is virtual, so a derived control can change the rule
// and keep the loop.
uint16_t MenuControl::HeldWithRepeats(Controller* controller, const Repeat* repeats, int count) {
    uint16_t keys = controller->Held();
    for (int i = 0; i < count; ++i)
        RemoveRepeats(controller, keys, repeats[i].button, repeats[i].delay, repeats[i].rate);
    return keys;
}

void MenuControl::RemoveRepeats(Controller* controller, uint16_t& keys, uint32_t button, uint32_t delay,
                                uint32_t rate) {
    if ((keys & button) == 0) return;
    const int32_t held = controller->HoldCount(static_cast<uint16_t>(button));
    const uint32_t n = held > 0 ? static_cast<uint32_t>(held) : 0;
    // With delay 8 and rate 3 the key passes on frames 1, 9, 12 and 15; with delay 8 and rate 8 on
    // 1, 16 and 24, since 8 itself is not past the delay. A rate of 0 passes the first frame only,
    // and the test for it keeps the modulo from dividing by zero. A count of zero or less never
    // passes.
    const bool pass = n == 1 || (n > delay && rate != 0 && n % rate == 0);
    if (!pass) keys = static_cast<uint16_t>(keys & ~button);
}

// Delay 4 and rate 2 let left and right through on frames 1, 6, 8 and 10; frame 4 is even but not
// past the delay.
uint16_t FastScrollMenuControl::ProcessKeys(Controller* controller) {
    if (controller == nullptr) return 0;
    static const Repeat kRepeats[] = {
        {kPadUp, 8, 8},     {kPadDown, 8, 8},   {kPadLeft, 4, 2},     {kPadRight, 4, 2}, {kPadCross, 8, 8},
        {kPadSquare, 8, 8}, {kPadCircle, 8, 8}, {kPadTriangle, 8, 8}, {kPadStart, 8, 8}, {kPadSelect, 8, 8},
        {kPadR1, 8, 8},     {kPadR2, 8, 8},     {kPadL1, 8, 8},       {kPadL2, 8, 8},
    };
    return HeldWithRepeats(controller, kRepeats, int(sizeof kRepeats / sizeof kRepeats[0]));
}

uint16_t SliderKeyControl::ProcessKeys(Controller* controller) {
    if (!IsControllerConnected(controller)) return 0;
    ++m_framesHeld;
    ++m_framesSinceRepeat;
    uint16_t keys = static_cast<uint16_t>(controller->Held() & ~controller->PreviousHeld());
    const bool up = (controller->Held() & MenuKeySliderIncrement) != 0;
    const bool down = (controller->Held() & MenuKeySliderDecrement) != 0;
    // With delay 10 and interval 3, a held direction passes on frame 1 as a new press, then
    // repeats on frames 10, 13 and 16. Going straight from one direction to the other keeps this
    // condition true, so the counts carry over and the new direction does not wait out the delay
    // again.
    if (up != down) {
        if (m_framesHeld >= m_delay && m_framesSinceRepeat >= m_interval) {
            keys = static_cast<uint16_t>(keys | (up ? MenuKeySliderIncrement : MenuKeySliderDecrement));
            m_framesSinceRepeat = 0;
        }
    } else {
        m_framesHeld = 0;
        m_framesSinceRepeat = 0;
    }
    return keys;
}
