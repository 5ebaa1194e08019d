#pragma once
// A manual camera input: one numbered mapping of "/camera/inputs.xml" that
// turns a pad into seven camera axes and eight special buttons. Axis values
// come from the mapping's controls (button pairs, pressure pairs, sticks),
// each allowed only while its modifier button is held, or while none of the
// mapping's modifiers is when it has none. The camera manager reads the
// mappings at a match start and updates them once a frame; the components
// read the axes and specials.
//
// Which pad every mapping reads is one setting for all of them: the default
// pad (the menu's), an explicit pad (a set piece's human taker) or none.
#include <cstdint>

class Controller;
class XmlNode;

struct ManualInput {
    enum Axis { kHorizontalStrafe, kVerticalStrafe, kForwardMovement, kPitch, kYaw, kRoll, kZoom, kAxisCount };
    enum ControlType : int32_t { kNone, kDigiButton, kDigiButtonPair, kAnaButtonPair, kAnaStick };
    static constexpr int kSpecials = 8;
    static constexpr int kMaxControls = 4;
    static constexpr int kMaxModifiers = kAxisCount * kMaxControls + kSpecials;
    // Below this pressure a pressure button counts as released.
    static constexpr float kPressureThreshold = 0.2f;
    static constexpr float kStickDeadZone = 0.15f;

    // One control of an axis. For button pairs `first`/`second` are the
    // positive and negative buttons (bits or pressure indexes); for a stick
    // `first` is its analogue index and `second` 1 when reversed. `modifier`
    // is a button bit, 0 for none.
    struct Control {
        int32_t type = kNone, first = -1, second = -1, modifier = 0;
    };
    struct SpecialButton {
        bool toggle = true, defined = false;
        int32_t button = -1, modifier = 0;
    };

    int32_t name = 0;
    float axes[kAxisCount] = {};
    uint8_t specials[kSpecials] = {};
    int32_t modifiers[kMaxModifiers] = {};
    int32_t modifierCount = 0;
    int32_t controlCount[kAxisCount] = {};
    Control controls[kAxisCount][kMaxControls];
    SpecialButton specialButtons[kSpecials];

    float Value(Axis axis) const { return axes[axis]; }
    bool Special(int i) const { return i >= 0 && i < kSpecials && specials[i] != 0; }

    // Fills the mapping from a ManualInput element (specials cleared first)
    // and lists its modifiers, each button once.
    void Read(const XmlNode& element);
    // Once a frame from the pad the pad source names: with no pad, or one not
    // connected, every axis and special is 0.
    void Update();
    void Update(const Controller* pad);

    // The axis of that name ("HorizontalStrafe" ... "Zoom"); an unknown name
    // selects HorizontalStrafe.
    static Axis AxisNamed(const char* name);
    // A button's bit, and its pressure / stick index; -1 for an unknown name.
    static int32_t ButtonNamed(const char* name);
    static int32_t AnalogueNamed(const char* name);

    // The mapping of that name, the first when none has it; the all-zero
    // input while no mappings are published.
    static const ManualInput* Find(int32_t name);
    // The camera manager publishes its mappings (null: none).
    static void SetMappings(ManualInput* mappings, int32_t count);
    static ManualInput* GetMappings() { return ms_mappings; }
    static int32_t GetMappingCount() { return ms_mappingCount; }

private:
    bool ControlApplies(int32_t modifier, const bool* held) const;

    static inline ManualInput* ms_mappings = nullptr;
    static inline int32_t ms_mappingCount = 0;
};

// The pad source of every mapping: 0 the default pad, 1 an explicit pad,
// 2 none (the start).
enum CameraInputSource : int32_t { kCameraInputDefault = 0, kCameraInputPad = 1, kCameraInputNone = 2 };
void SetCameraInputPad(int32_t pad);
void SetCameraInputNone();
void SetCameraInputDefault();
// The pad the mappings read: the default pad, the explicit pad, or 0 with
// no pad.
int32_t GetCameraInputPad();
CameraInputSource GetCameraInputSource();
// The default pad (the one the in-game menu and the instant replay keep);
// -1 for none. The in-game program keeps it current.
void SetCameraInputDefaultPad(int32_t pad);
