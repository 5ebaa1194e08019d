/*
 * Turns the state of one pad into the axis values and special flags of each mapping. Read compiles
 * a settings element into button bits, analogue indexes and a list of distinct modifiers, and
 * Update evaluates those tables against the pad without touching names or XML again. Both steps
 * use -1 for a name that was not recognised, and the helpers treat it as a button that is never
 * held. The pad source is file-level state shared by every mapping, so changing it redirects them
 * all at their next Update.
 */
#include "camera/camera/ManualInput.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "camera/camera/CameraXml.h"
#include "core/Controller.h"
#include "core/Xml.h"

namespace {

// Starts as none, so mappings read zero until one of the setters below picks a pad.
CameraInputSource gSource = kCameraInputNone;
int32_t gExplicitPad = 0;
int32_t gDefaultPad = 0;

struct NamedValue {
    const char* name;
    int32_t value;
};

constexpr NamedValue kButtons[] = {
    {"Triangle", 0x10}, {"Circle", 0x20},  {"Cross", 0x40},     {"Square", 0x80},
    {"DPadUp", 0x1000}, {"DPadLeft", 0x8000}, {"DPadRight", 0x2000}, {"DPadDown", 0x4000},
    {"L1", 0x4},        {"L2", 0x1},       {"R1", 0x8},         {"R2", 0x2},
    {"L3", 0x200},      {"R3", 0x400},     {"Start", 0x800},    {"Select", 0x100},
};

// Indexes 0 to 3 are stick directions and have no entry in kButtons, so a stick name used where a
// button is expected gives -1.
constexpr NamedValue kAnalogues[] = {
    {"Triangle", 8},    {"Circle", 9},       {"Cross", 10},       {"Square", 11},
    {"DPadUp", 6},      {"DPadLeft", 5},     {"DPadRight", 4},    {"DPadDown", 7},
    {"L1", 12},         {"R1", 13},          {"L2", 14},          {"R2", 15},
    {"LeftStickUD", 3}, {"LeftStickLR", 2},  {"RightStickUD", 1}, {"RightStickLR", 0},
};

// The match is exact, including case, while AxisNamed ignores case. No entry has the value -1, so
// it can stand for "not found".
template <size_t N>
int32_t Lookup(const NamedValue (&table)[N], const char* name) {
    if (name == nullptr) return -1;
    for (const NamedValue& v : table)
        if (std::strcmp(v.name, name) == 0) return v.value;
    return -1;
}

// The button named by the child's text; -1 when it is missing or unknown.
int32_t ChildButton(const XmlNode& e, const char* child) {
    const XmlNode* c = CameraXml::Child(e, child);
    return c ? ManualInput::ButtonNamed(c->NodeValue()) : -1;
}
// Gives an index for Controller::Analogue, not a bit: L1 is 12 here but 0x4 from ChildButton. It
// has to pass through ButtonIndexToMask before it can be given to Held.
int32_t ChildAnalogue(const XmlNode& e, const char* child) {
    const XmlNode* c = CameraXml::Child(e, child);
    return c ? ManualInput::AnalogueNamed(c->NodeValue()) : -1;
}
// A modifier: 0 when none is named; an unknown name is kept as -1, which is
// never held.
int32_t ChildModifier(const XmlNode& e) {
    return CameraXml::Child(e, "Modifier") ? ChildButton(e, "Modifier") : 0;
}

// The bit > 0 test matters for 0: without it an empty mask would compare equal to itself and count
// as held.
bool Held(uint16_t held, int32_t bit) { return bit > 0 && (held & uint32_t(bit)) == uint32_t(bit); }

// Pressing both buttons cancels out to 0, as does pressing neither. A side that is -1 counts as
// released, so a pair with one known button can still push in that direction.
float DigitalPair(uint16_t held, int32_t pos, int32_t neg) {
    const bool p = Held(held, pos), n = Held(held, neg);
    return p == n ? 0.0f : p ? 1.0f : -1.0f;
}

}  // namespace

// The index found is cast to Axis, so the names must stay in the enum's order. A null name skips
// the loop and gets the same result as an unknown one.
ManualInput::Axis ManualInput::AxisNamed(const char* name) {
    static const char* const kNames[kAxisCount] = {"HorizontalStrafe", "VerticalStrafe", "ForwardMovement", "Pitch",
                                                   "Yaw", "Roll", "Zoom"};
    for (int i = 0; name && i < kAxisCount; ++i)
        if (strcasecmp(name, kNames[i]) == 0) return Axis(i);
    return kHorizontalStrafe;
}

int32_t ManualInput::ButtonNamed(const char* name) { return Lookup(kButtons, name); }
int32_t ManualInput::AnalogueNamed(const char* name) { return Lookup(kAnalogues, name); }

// Resetting the whole object first means a second Read replaces the controls and modifiers instead
// of adding to them.
void ManualInput::Read(const XmlNode& element) {
    *this = ManualInput();
    name = CameraXml::IntAttribute(element, "name", 0);
    // Gathers each modifier once, so Update tests it once per frame. There is room for one from
    // every control and every special, 7 x 4 + 8 = 36, so the capacity test cannot drop one.
    auto addModifier = [this](int32_t m) {
        if (m == 0) return;
        for (int i = 0; i < modifierCount; ++i)
            if (modifiers[i] == m) return;
        if (modifierCount < kMaxModifiers) modifiers[modifierCount++] = m;
    };
    static const char* const kAxes[kAxisCount] = {"HorizontalStrafe", "VerticalStrafe", "ForwardMovement", "Pitch",
                                                  "Yaw", "Roll", "Zoom"};
    // The position in this list is stored as the control's type, so it must match ControlType:
    // "AnaStick" is found at 4, which is kAnaStick.
    static const char* const kTypes[] = {"None", "DigiButton", "DigiButtonPair", "AnaButtonPair", "AnaStick"};
    for (int a = 0; a < kAxisCount; ++a) {
        const XmlNode* axis = CameraXml::Child(element, kAxes[a]);
        if (axis == nullptr) continue;
        // Children with other names are skipped without using a slot. Once four controls have been
        // accepted, the rest of the axis is ignored.
        for (const XmlNode* c = axis->FirstChild(); c != nullptr && controlCount[a] < kMaxControls; c = c->NextSibling()) {
            int32_t type = -1;
            for (int t = 0; t < 5; ++t)
                if (std::strcmp(c->NodeName(), kTypes[t]) == 0) type = t;
            if (type < 0) continue;
            Control& control = controls[a][controlCount[a]++];
            control.type = type;
            switch (type) {
                case kDigiButtonPair:
                    control.first = ChildButton(*c, "Pos");
                    control.second = ChildButton(*c, "Neg");
                    break;
                case kAnaButtonPair:
                    control.first = ChildAnalogue(*c, "Pos");
                    control.second = ChildAnalogue(*c, "Neg");
                    break;
                case kAnaStick:
                    control.first = ChildAnalogue(*c, "Stick");
                    control.second = CameraXml::Has(*c, "Reversed") ? 1 : 0;
                    break;
                default: break;
            }
            // The types below a button pair keep modifier 0, and Update lets them through without
            // asking ControlApplies.
            if (type >= kDigiButtonPair) {
                control.modifier = ChildModifier(*c);
                addModifier(control.modifier);
            }
        }
    }
    if (const XmlNode* specialsNode = CameraXml::Child(element, "Specials"))
        for (int s = 0; s < kSpecials; ++s) {
            char tag[8];
            std::snprintf(tag, sizeof tag, "Sp%d", s);
            const XmlNode* sp = CameraXml::Child(*specialsNode, tag);
            if (sp == nullptr) continue;
            SpecialButton& b = specialButtons[s];
            b.defined = true;
            b.toggle = !CameraXml::Has(*sp, "NoToggle");
            b.button = ChildButton(*sp, "DigiButton");
            b.modifier = ChildModifier(*sp);
            addModifier(b.modifier);
        }
}

// `held` runs parallel to `modifiers`. With L1 and R1 listed and only R1 held, a control on R1
// applies, while one on L1 and one with no modifier do not. With both held, the L1 and R1 controls
// both apply.
bool ManualInput::ControlApplies(int32_t modifier, const bool* held) const {
    bool anyHeld = false;
    for (int i = 0; i < modifierCount; ++i) {
        if (held[i] && modifiers[i] == modifier && modifier != 0) return true;
        anyHeld = anyHeld || held[i];
    }
    return modifier == 0 && !anyHeld;
}

// The pad is looked up on each call, so a new source takes effect at the next update without
// rereading the mappings.
void ManualInput::Update() {
    const Controller* pad = gSource == kCameraInputNone ? nullptr : GetController(GetCameraInputPad());
    Update(pad);
}

void ManualInput::Update(const Controller* pad) {
    if (pad == nullptr || pad->Mode() == kControllerModeNone) {
        for (float& a : axes) a = 0.0f;
        for (uint8_t& s : specials) s = 0;
        return;
    }
    const uint16_t held = pad->Held();
    // Worked out once and shared by the axes and the specials, so both judge the same pad state.
    bool modifierHeld[kMaxModifiers] = {};
    for (int i = 0; i < modifierCount; ++i) modifierHeld[i] = Held(held, modifiers[i]);
    const bool pressure = pad->Mode() == kControllerModePressure;
    for (int a = 0; a < kAxisCount; ++a) {
        float sum = 0.0f;
        int used = 0;
        for (int i = 0; i < controlCount[a]; ++i) {
            const Control& c = controls[a][i];
            if (c.type >= kDigiButtonPair && !ControlApplies(c.modifier, modifierHeld)) continue;
            // Counts a control that applies even when it is at rest, so it still takes part in the
            // average.
            ++used;
            switch (c.type) {
                case kDigiButtonPair: sum += DigitalPair(held, c.first, c.second); break;
                case kAnaButtonPair:
                    // Without pressure readings the indexes are turned back into button bits and
                    // the pair acts as a digital one.
                    if (!pressure) {
                        sum += DigitalPair(held, ButtonIndexToMask(c.first), ButtonIndexToMask(c.second));
                    } else {
                        const float p = c.first >= 0 ? pad->Analogue(c.first) : 0.0f;
                        const float n = c.second >= 0 ? pad->Analogue(c.second) : 0.0f;
                        // The threshold is subtracted so the value grows from 0 instead of
                        // jumping: 0.7 gives 0.5. When both are pressed the positive side wins,
                        // unlike a digital pair.
                        sum += p > kPressureThreshold   ? p - kPressureThreshold
                               : n > kPressureThreshold ? -(n - kPressureThreshold)
                                                        : 0.0f;
                    }
                    break;
                case kAnaStick: {
                    // The reading is negated, then the dead zone is taken off: a reading of -0.65
                    // becomes 0.65 and gives 0.5, and readings within 0.15 of centre give 0.
                    const float x = c.first >= 0 ? -pad->Analogue(c.first) : 0.0f;
                    float v = x > kStickDeadZone ? x - kStickDeadZone : x < -kStickDeadZone ? x + kStickDeadZone : 0.0f;
                    if (c.second) v = -v;
                    sum += v;
                    break;
                }
                default: break;
            }
        }
        // The mean of the controls that applied: a stick at 0.8 beside an idle button pair gives
        // 0.4.
        axes[a] = used > 0 ? sum / float(used) : sum;
    }
    const uint16_t pressed = pad->Pressed();
    for (int s = 0; s < kSpecials; ++s) {
        const SpecialButton& b = specialButtons[s];
        if (!b.defined || b.button < 0) continue;
        bool applies = ControlApplies(b.modifier, modifierHeld);
        if (!applies && b.modifier == 0)
            // A special on a modifier button still answers while it is held.
            for (int i = 0; i < modifierCount; ++i)
                if (modifierHeld[i] && modifiers[i] == b.button) applies = true;
        if (!applies) continue;
        // A toggle special is set only on the update that sees the press, while one marked
        // NoToggle stays set as long as the button is down.
        specials[s] = b.toggle ? Held(pressed, b.button) : Held(held, b.button);
    }
}

// Never returns null, so callers use the result unchecked. Camera components keep the pointer, so
// the published array must outlive them.
const ManualInput* ManualInput::Find(int32_t wanted) {
    static const ManualInput kStill;
    if (ms_mappings == nullptr || ms_mappingCount <= 0) return &kStill;
    for (int32_t i = 0; i < ms_mappingCount; ++i)
        if (ms_mappings[i].name == wanted) return &ms_mappings[i];
    return &ms_mappings[0];
}

// Stores the pointer without taking ownership. A null array forces the count to 0 whatever was
// passed.
void ManualInput::SetMappings(ManualInput* mappings, int32_t count) {
    ms_mappings = mappings;
    ms_mappingCount = mappings ? count : 0;
}

void SetCameraInputPad(int32_t pad) {
    gSource = kCameraInputPad;
    gExplicitPad = pad;
}
void SetCameraInputNone() { gSource = kCameraInputNone; }
void SetCameraInputDefault() { gSource = kCameraInputDefault; }
CameraInputSource GetCameraInputSource() { return gSource; }
// Changes the stored pad only. It matters to the mappings while the source is the default one.
void SetCameraInputDefaultPad(int32_t pad) { gDefaultPad = pad; }

// The 0 returned for no source is not a marker for "no pad", which is why Update tests the source
// before it looks up a controller.
int32_t GetCameraInputPad() {
    switch (gSource) {
        case kCameraInputDefault: return gDefaultPad;
        case kCameraInputPad: return gExplicitPad;
        default: return 0;
    }
}
