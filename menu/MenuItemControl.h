#pragma once
// The key controls: which of a pad's buttons reach a menu in a frame. The
// base passes first presses only; MenuControl passes first presses plus an
// auto-repeat while a button is held; SliderKeyControl repeats the slider's
// direction. The named key statics map every menu action to a pad button;
// the game settings reassign select, back and the special function for the
// game version.
#include <cstdint>

class Controller;

class MenuItemControl {
public:
    virtual ~MenuItemControl() = default;

    // This frame's keys: the buttons pressed this frame; 0 for a pad that is
    // not connected.
    virtual uint16_t ProcessKeys(Controller* controller);
    virtual void Reset() {}

    static uint32_t MenuKeyUp;
    static uint32_t MenuKeyDown;
    static uint32_t MenuKeyLeft;
    static uint32_t MenuKeyRight;
    static uint32_t MenuKeySelect;
    static uint32_t MenuKeyGotoNextMenu;
    static uint32_t MenuKeyBack;
    static uint32_t MenuKeySpecialFunction;
    static uint32_t MenuKeySpecialFunction2;
    static uint32_t MenuKeySliderIncrement;
    static uint32_t MenuKeySliderDecrement;
    static uint32_t MenuKeyStart;
    static uint32_t MenuKeyRotateModelLeft;
    static uint32_t MenuKeyRotateModelRight;
    static uint32_t MenuKeyCycleAlphabet;
    static uint32_t MenuKeyCycleName;
    static uint32_t MenuKeyCursorLeft;
    static uint32_t MenuKeyCursorRight;
    static uint32_t MenuKeySwitchChatWindow;
    static uint32_t MenuKeyScrollChatUp;
    static uint32_t MenuKeyScrollChatDown;
    static uint32_t MenuKeyPageSearchUp;
    static uint32_t MenuKeyPageSearchDown;
    static uint32_t MenuKeyNextPalette;
    static uint32_t MenuKeyPrevPalette;
    static uint32_t MenuKeySwitchSubjectMessage;
    // The key the menus report to the font manager (R1).
    static uint32_t MenuKeyFontManager;
    // Set together with the select key.
    static uint32_t MenuKeyAccept;
};

// True when a pad is plugged into the controller's slot.
bool IsControllerConnected(const Controller* controller);

// The standard control of menus and items: the held buttons, each passed on
// its press and then repeated. Up and down repeat every third frame after
// eight, the others every eighth.
class MenuControl : public MenuItemControl {
public:
    uint16_t ProcessKeys(Controller* controller) override;
    // Clears the button from keys unless its hold count is 1, or is past the
    // delay and a multiple of the rate.
    virtual void RemoveRepeats(Controller* controller, uint16_t& keys, uint32_t button, uint32_t delay, uint32_t rate);

protected:
    struct Repeat {
        uint32_t button, delay, rate;
    };
    // The held buttons with each listed one's repeats filtered out.
    uint16_t HeldWithRepeats(Controller* controller, const Repeat* repeats, int count);
};

// The quick scroll of a value: left and right repeat from the sixth frame of
// a hold every second frame; up, down and the rest on the first frame and
// then every eighth from the sixteenth. An unplugged pad holds nothing, so
// it gives no keys without a test of its own.
class FastScrollMenuControl : public MenuControl {
public:
    uint16_t ProcessKeys(Controller* controller) override;
    // The one instance the menus share.
    static FastScrollMenuControl ms_instance;
};

// The slider's control: new presses, plus the one held direction (increment
// or decrement) once it has been held `delay` frames, at most once every
// `interval` frames. Both or neither held starts the count again.
class SliderKeyControl : public MenuItemControl {
public:
    SliderKeyControl(uint64_t delay, uint64_t interval) : m_delay(delay), m_interval(interval) {}
    uint16_t ProcessKeys(Controller* controller) override;

    uint64_t m_framesHeld = 0;
    uint64_t m_delay;
    uint64_t m_framesSinceRepeat = 0;
    uint64_t m_interval;
};
