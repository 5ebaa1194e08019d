#pragma once
// The console's pad and multi-tap libraries, as far as the game uses them,
// over a host pad source. The host source plays a pad script (platform/PADS.md):
// plugged pads, multi-taps, buttons, sticks and pressures stamped with frames.
//
// Pads are addressed by port (0 or 1) and slot (0 to 3; slots 1 to 3 only
// through a multi-tap). The data a read returns is what the pad sends:
//   byte 0      0 (transfer status)
//   byte 1      mode byte: high nibble the pad type, low nibble the data length
//               in 16-bit words (0x41 digital, 0x73 analogue, 0x79 analogue with
//               pressure-sensitive buttons)
//   bytes 2-3   buttons, active low (bit clear = held); byte 2 holds
//               SELECT L3 R3 START UP RIGHT DOWN LEFT from bit 0, byte 3
//               L2 R2 L1 R1 TRIANGLE CIRCLE CROSS SQUARE
//   bytes 4-7   sticks: right X, right Y, left X, left Y (0..255, 128 centred)
//   bytes 8-19  pressures: right, left, up, down, triangle, circle, cross,
//               square, L1, R1, L2, R2 (0..255)
// Bytes beyond the pad's data length read 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kPadPorts = 2;
constexpr int kPadSlotsPerPort = 4;
constexpr int kPadDataBytes = 32;
constexpr int kPadActuatorBytes = 6;

// Pad states (qobPadGetState).
constexpr int kPadStateDisconnected = 0;
constexpr int kPadStateFindPad = 1;
constexpr int kPadStateFindCtp1 = 2;  // found, identification pending: data readable
constexpr int kPadStateExecCmd = 5;   // a mode or actuator command is running
constexpr int kPadStateStable = 6;
constexpr int kPadStateError = 7;

// Request states (qobPadGetReqState) of the last mode command.
constexpr int kPadReqComplete = 0;
constexpr int kPadReqFailed = 1;
constexpr int kPadReqBusy = 2;

// qobPadSetMainMode arguments.
constexpr int kPadMainModeDigital = 0;
constexpr int kPadMainModeAnalogue = 1;
constexpr int kPadModeUnlocked = 2;
constexpr int kPadModeLocked = 3;

int qobPadInit();
// Opens a pad slot for reading; 1 on success, 0 for a bad port or slot.
int qobPadPortOpen(int port, int slot);
int qobPadPortClose(int port, int slot);
int qobPadGetState(int port, int slot);
int qobPadGetReqState(int port, int slot);
// Copies the pad's data (layout above) into `data`; answers the bytes copied,
// 0 when no pad can be read there.
int qobPadRead(int port, int slot, uint8_t data[kPadDataBytes]);
// Asks the pad to change its main mode; 1 when the request was taken (its
// outcome then shows in the request state from the next frame), 0 otherwise.
int qobPadSetMainMode(int port, int slot, int mode, int lock);
// With actuator -1: the number of actuators (0 for a pad without motors or no
// pad). With 0 or 1: 1 when that actuator exists.
int qobPadInfoAct(int port, int slot, int actuator, int term);
// Binds the pad's actuators to the bytes of later qobPadSetActDirect calls
// (0xFF = unused). 1 when accepted: the pad is stable and has motors.
int qobPadSetActAlign(int port, int slot, const uint8_t align[kPadActuatorBytes]);
// Motor values in the aligned byte order; 1 when the pad took them.
int qobPadSetActDirect(int port, int slot, const uint8_t values[kPadActuatorBytes]);

int qobMtapInit();
int qobMtapPortOpen(int port);
int qobMtapPortClose(int port);
// 1 when a multi-tap sits in the port, 0 otherwise.
int qobMtapGetConnection(int port);

namespace platform {

// Button bits of the 16-bit held word, in wire order: bit n of (byte 2 << 8 |
// byte 3) inverted. The game's button names are the names of these bits.
struct PadButtonName {
    const char* name;
    uint16_t bit;
};
extern const PadButtonName kPadButtonNames[16];
// The bit of a button name (exact match), or 0 for an unknown name.
uint16_t PadButtonBit(const char* name);
// The pressure byte index (0..11) of a button bit, or -1 for a button without one.
int PadPressureIndex(uint16_t bit);

enum class HostPadKind : uint8_t {
    Digital,   // buttons only; refuses analogue mode; no motors
    Analogue,  // starts digital, switches to analogue (0x73) on request; two motors
    Pressure,  // as Analogue, but its analogue mode also sends pressures (0x79)
};

// One line of a pad script, parsed.
struct PadScriptEvent {
    enum Op : uint8_t { Plug, Unplug, Multitap, Press, Release, Stick, PressureSet, KeyboardPlug, KeyboardUnplug, KeyType, KeyPress };
    uint32_t frame = 0;
    Op op = Plug;
    uint8_t target = 0;    // pad 0..7 (port = pad / 4, slot = pad % 4), or port for Multitap
    HostPadKind kind = HostPadKind::Analogue;  // Plug
    bool on = false;       // Multitap
    uint16_t buttons = 0;  // Press, Release; the one button of PressureSet
    uint8_t stick = 0;     // Stick: 0 right, 1 left
    uint8_t x = 128, y = 128;  // Stick bytes
    uint8_t value = 0;     // PressureSet
    uint8_t usage = 0;     // KeyPress: the key's usage number
    uint8_t modifiers = 0; // KeyPress: platform::KeyModifier bits
    std::string text;      // KeyType: UTF-8
};

struct PadScript {
    std::vector<PadScriptEvent> events;  // by frame; one frame's events in file order
};

// Parses a pad script. On failure answers false and sets `error` to
// "<name>:<line>: <what>".
bool ParsePadScript(const char* text, const char* name, PadScript* out, std::string* error);
// Reads and parses a script file; a missing file is an error naming it.
bool LoadPadScriptFile(const char* path, PadScript* out, std::string* error);

// What the game last told a pad's motors.
struct PadMotorRecord {
    uint32_t frame;
    uint8_t pad;
    uint8_t small;
    uint8_t large;
};

// The host's pads: state of the two ports and eight slots, advanced frame by
// frame by the script. The pad library functions above read and drive it.
class PadHost {
public:
    struct Pad {
        bool plugged = false;
        HostPadKind kind = HostPadKind::Analogue;
        bool analogueMode = false;
        bool opened = false;
        uint16_t held = 0;          // button bits, 1 = held
        uint8_t sticks[4] = {128, 128, 128, 128};
        uint8_t pressure[12] = {};
        int reqState = kPadReqComplete;
        int pendingMode = -1;       // a main mode asked this frame, applied at the next
        bool actuatorsAligned = false;
        uint8_t actAlign[kPadActuatorBytes] = {};  // the actuator each direct byte drives (0xFF none)
        uint8_t motors[2] = {};     // small, large
        uint32_t motorSends = 0;    // qobPadSetActDirect calls taken
        uint32_t reads = 0;         // qobPadRead calls answered
    };

    PadHost() { Reset(); }

    // Back to the state without a script: an analogue pad in slot 0 of port 0,
    // no multi-taps, no USB keyboard, no script, frame 0.
    void Reset();
    // Replaces the script; its events play from the next StartFrame on.
    void SetScript(PadScript script);
    // Parse and install a script (a file, or text named `name` in messages).
    // On an error the current script stays and `error` says what and where.
    bool LoadScriptFile(const char* path, std::string* error);
    bool LoadScriptText(const char* text, const char* name, std::string* error);
    // Enters `frame`: completes the mode requests of the previous frame, then
    // applies every script event stamped at or before it. Frames never go back.
    void StartFrame(uint32_t frame);
    uint32_t Frame() const { return m_frame; }

    Pad& GetPad(int port, int slot) { return m_pads[port * kPadSlotsPerPort + slot]; }
    const Pad& GetPad(int port, int slot) const { return m_pads[port * kPadSlotsPerPort + slot]; }
    bool HasMultitap(int port) const { return m_multitap[port]; }
    // A pad the library can talk to: plugged and reachable through the port.
    bool Reachable(int port, int slot) const;

    // Every change of a pad's motor values, in order.
    const std::vector<PadMotorRecord>& MotorLog() const { return m_motorLog; }
    void RecordMotors(int port, int slot, uint8_t small, uint8_t large);

    // A change from the host's own input (the window's keyboard), applied at
    // once, as a script line of the current frame would be.
    void ApplyHostEvent(const PadScriptEvent& e) { Apply(e); }

private:
    void Apply(const PadScriptEvent& e);

    Pad m_pads[kPadPorts * kPadSlotsPerPort];
    bool m_multitap[kPadPorts] = {};
    PadScript m_script;
    size_t m_next = 0;
    uint32_t m_frame = 0;
    bool m_started = false;
    std::vector<PadMotorRecord> m_motorLog;
};

// The one host pad source behind the pad library.
PadHost& GetPadHost();

}  // namespace platform
