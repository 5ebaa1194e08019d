/*
 * Plays a frame-stamped script into eight pad slots and answers pad-library calls from that state.
 * StartFrame settles mode requests and then applies due events, while the qob functions read the
 * slots, queue one mode request per pad and pass motor values on. They share the single PadHost
 * from GetPadHost, so a mode asked for in one frame shows only after the next StartFrame. A slot
 * must be opened, plugged and reachable before it can be read or driven.
 */
#include "platform/Pad.h"

#include <cstring>
#include <utility>

#include "platform/UsbKeyboard.h"

namespace platform {

// Entry n holds bit 1 << n, from L2 at bit 0 to LEFT at bit 15.
const PadButtonName kPadButtonNames[16] = {
    {"L2", 0x0001},     {"R2", 0x0002},    {"L1", 0x0004},     {"R1", 0x0008},
    {"TRIANGLE", 0x0010}, {"CIRCLE", 0x0020}, {"CROSS", 0x0040}, {"SQUARE", 0x0080},
    {"SELECT", 0x0100}, {"L3", 0x0200},    {"R3", 0x0400},     {"START", 0x0800},
    {"UP", 0x1000},     {"RIGHT", 0x2000}, {"DOWN", 0x4000},   {"LEFT", 0x8000},
};

// The match is case-sensitive. No entry has the bit 0, so 0 can stand for an unknown name.
uint16_t PadButtonBit(const char* name) {
    for (const PadButtonName& b : kPadButtonNames) {
        if (std::strcmp(b.name, name) == 0) return b.bit;
    }
    return 0;
}

// Expects a single bit: a mask of several buttons matches nothing and gives -1, as SELECT, START,
// L3 and R3 do. CROSS (0x40) gives 6, which is byte 8 + 6 = 14 of a read.
int PadPressureIndex(uint16_t bit) {
    // Pressure bytes follow the pad's order: right, left, up, down, triangle,
    // circle, cross, square, L1, R1, L2, R2.
    static const uint16_t kOrder[12] = {0x2000, 0x8000, 0x1000, 0x4000, 0x10, 0x20,
                                        0x40,   0x80,   0x4,    0x8,    0x1,  0x2};
    for (int i = 0; i < 12; ++i) {
        if (kOrder[i] == bit) return i;
    }
    return -1;
}

namespace {

bool ValidSlot(int port, int slot) {
    return port >= 0 && port < kPadPorts && slot >= 0 && slot < kPadSlotsPerPort;
}

// The low nibble steers qobPadRead: 0x73 means 3 words, bytes 2 to 7, and 0x79 means 9 words,
// bytes 2 to 19. A pad that can do analogue still reports 0x41 until its mode is switched.
uint8_t ModeByte(const PadHost::Pad& pad) {
    if (!pad.analogueMode) return 0x41;
    return pad.kind == HostPadKind::Pressure ? 0x79 : 0x73;
}

// The pad the library may talk to, or null.
PadHost::Pad* OpenPad(int port, int slot) {
    // This check has to come first, because GetPad and Reachable index their arrays unchecked.
    if (!ValidSlot(port, slot)) return nullptr;
    PadHost& host = GetPadHost();
    PadHost::Pad& pad = host.GetPad(port, slot);
    if (!pad.opened || !host.Reachable(port, slot)) return nullptr;
    return &pad;
}

bool HasMotors(const PadHost::Pad& pad) { return pad.kind != HostPadKind::Digital; }

}  // namespace

// Clears the opened flags too, so slots must be opened again afterwards. The constructor also runs
// this.
void PadHost::Reset() {
    for (Pad& pad : m_pads) pad = Pad{};
    m_pads[0].plugged = true;
    m_pads[0].kind = HostPadKind::Analogue;
    m_multitap[0] = m_multitap[1] = false;
    m_script = PadScript{};
    m_next = 0;
    m_frame = 0;
    m_started = false;
    m_motorLog.clear();
    GetHostKeyboard().Reset();
}

void PadHost::SetScript(PadScript script) {
    m_script = std::move(script);
    m_next = 0;
    // Events stamped before the current frame play at the next StartFrame.
}

bool PadHost::LoadScriptFile(const char* path, std::string* error) {
    PadScript script;
    if (!LoadPadScriptFile(path, &script, error)) return false;
    SetScript(std::move(script));
    return true;
}

bool PadHost::LoadScriptText(const char* text, const char* name, std::string* error) {
    PadScript script;
    if (!ParsePadScript(text, name, &script, error)) return false;
    SetScript(std::move(script));
    return true;
}

bool PadHost::Reachable(int port, int slot) const {
    const Pad& pad = GetPad(port, slot);
    return pad.plugged && (slot == 0 || m_multitap[port]);
}

void PadHost::StartFrame(uint32_t frame) {
    // A frame number that goes back is raised to the current one: StartFrame(5) after frame 9 runs
    // as frame 9.
    if (m_started && frame < m_frame) frame = m_frame;
    m_started = true;
    m_frame = frame;
    // Mode requests settle before the script runs, so an unplug stamped with this frame no longer
    // fails a request made in the previous one.
    for (Pad& pad : m_pads) {
        if (pad.pendingMode < 0) continue;
        if (pad.pendingMode == kPadMainModeAnalogue && pad.kind == HostPadKind::Digital) {
            pad.reqState = kPadReqFailed;
        } else {
            pad.analogueMode = pad.pendingMode == kPadMainModeAnalogue;
            pad.reqState = kPadReqComplete;
        }
        pad.pendingMode = -1;
    }
    // Relies on the events being sorted by frame. Skipped frames are caught up: going from 10 to
    // 20 applies the events of 11 to 20 in one call.
    while (m_next < m_script.events.size() && m_script.events[m_next].frame <= frame) {
        Apply(m_script.events[m_next++]);
    }
}

void PadHost::Apply(const PadScriptEvent& e) {
    // This switch takes the events that do not name a pad; for Multitap the target is a port. The
    // remaining events use the target as an index into m_pads, so it must be 0 to 7.
    switch (e.op) {
    case PadScriptEvent::Multitap:
        m_multitap[e.target] = e.on;
        return;
    case PadScriptEvent::KeyboardPlug:
    case PadScriptEvent::KeyboardUnplug:
        GetHostKeyboard().SetPlugged(e.op == PadScriptEvent::KeyboardPlug);
        return;
    case PadScriptEvent::KeyType:
        GetHostKeyboard().TypeText(e.text);
        return;
    case PadScriptEvent::KeyPress:
        GetHostKeyboard().PressKey(e.usage, e.modifiers);
        return;
    default:
        break;
    }
    Pad& pad = m_pads[e.target];
    switch (e.op) {
    case PadScriptEvent::Plug: {
        // A new pad: digital mode, nothing held, motors unbound. The library
        // keeps the slot open across the swap.
        bool opened = pad.opened;
        pad = Pad{};
        pad.opened = opened;
        pad.plugged = true;
        pad.kind = e.kind;
        break;
    }
    case PadScriptEvent::Unplug: {
        bool opened = pad.opened;
        // Has to be read before the pad is cleared: a request cut off by the unplug ends as failed
        // instead of staying busy.
        bool pending = pad.pendingMode >= 0;
        pad = Pad{};
        pad.opened = opened;
        if (pending) pad.reqState = kPadReqFailed;
        break;
    }
    case PadScriptEvent::Press:
        pad.held |= e.buttons;
        // A pressed button gets full pressure where it has a pressure byte; a later PressureSet
        // can lower it without changing the held bit.
        for (const PadButtonName& b : kPadButtonNames) {
            int i = PadPressureIndex(b.bit);
            if ((e.buttons & b.bit) && i >= 0) pad.pressure[i] = 255;
        }
        break;
    case PadScriptEvent::Release:
        pad.held &= static_cast<uint16_t>(~e.buttons);
        for (const PadButtonName& b : kPadButtonNames) {
            int i = PadPressureIndex(b.bit);
            if ((e.buttons & b.bit) && i >= 0) pad.pressure[i] = 0;
        }
        break;
    // Stick 1, the left one, fills bytes 2 and 3; stick 0 fills bytes 0 and 1.
    case PadScriptEvent::Stick:
        // Wire order: right X, right Y, left X, left Y.
        pad.sticks[e.stick * 2] = e.x;
        pad.sticks[e.stick * 2 + 1] = e.y;
        break;
    case PadScriptEvent::PressureSet:
        // The button must have a pressure byte, since an index of -1 would write outside the
        // array. The script parser refuses other buttons.
        pad.pressure[PadPressureIndex(e.buttons)] = e.value;
        break;
    default:
        break;
    }
}

// Counts each send but logs only changes, so repeating the same values adds no record. The logged
// pad number is port * 4 + slot, so port 1, slot 2 is pad 6.
void PadHost::RecordMotors(int port, int slot, uint8_t small, uint8_t large) {
    Pad& pad = GetPad(port, slot);
    ++pad.motorSends;
    if (pad.motors[0] == small && pad.motors[1] == large) return;
    pad.motors[0] = small;
    pad.motors[1] = large;
    m_motorLog.push_back({m_frame, static_cast<uint8_t>(port * kPadSlotsPerPort + slot), small, large});
}

PadHost& GetPadHost() {
    static PadHost host;
    return host;
}

}  // namespace platform

using platform::GetPadHost;
using platform::PadHost;

int qobPadInit() { return 1; }

// An empty slot can be opened as well; a pad plugged in later is then readable at once.
int qobPadPortOpen(int port, int slot) {
    if (!platform::ValidSlot(port, slot)) return 0;
    GetPadHost().GetPad(port, slot).opened = true;
    return 1;
}

int qobPadPortClose(int port, int slot) {
    if (!platform::ValidSlot(port, slot)) return 0;
    GetPadHost().GetPad(port, slot).opened = false;
    return 1;
}

int qobPadGetState(int port, int slot) {
    PadHost::Pad* pad = platform::OpenPad(port, slot);
    if (!pad) return kPadStateDisconnected;
    return pad->pendingMode >= 0 ? kPadStateExecCmd : kPadStateStable;
}

int qobPadGetReqState(int port, int slot) {
    // Checks only the slot numbers, so the outcome of a request can still be read after the pad is
    // unplugged.
    if (!platform::ValidSlot(port, slot)) return kPadReqFailed;
    const PadHost::Pad& pad = GetPadHost().GetPad(port, slot);
    return pad.pendingMode >= 0 ? kPadReqBusy : pad.reqState;
}

int qobPadRead(int port, int slot, uint8_t data[kPadDataBytes]) {
    // The buffer is cleared even when no pad answers. Buttons are active low, so zeros would look
    // like all held: check the result before using the data.
    std::memset(data, 0, kPadDataBytes);
    PadHost::Pad* pad = platform::OpenPad(port, slot);
    if (!pad) return 0;
    ++pad->reads;
    uint8_t mode = platform::ModeByte(*pad);
    data[1] = mode;
    // With START and CROSS held (0x0840), byte 2 becomes 0xF7 and byte 3 becomes 0xBF.
    data[2] = static_cast<uint8_t>(~(pad->held >> 8));
    data[3] = static_cast<uint8_t>(~pad->held);
    int words = mode & 0x0F;
    if (words >= 3) std::memcpy(data + 4, pad->sticks, 4);
    if (words >= 9) std::memcpy(data + 8, pad->pressure, 12);
    return kPadDataBytes;
}

int qobPadSetMainMode(int port, int slot, int mode, int lock) {
    (void)lock;  // host pads never leave the mode they are put in
    PadHost::Pad* pad = platform::OpenPad(port, slot);
    // One request at a time. A digital pad asked for analogue is accepted here and fails at the
    // next StartFrame.
    if (!pad || pad->pendingMode >= 0) return 0;
    if (mode != kPadMainModeDigital && mode != kPadMainModeAnalogue) return 0;
    pad->pendingMode = mode;
    pad->reqState = kPadReqBusy;
    return 1;
}

int qobPadInfoAct(int port, int slot, int actuator, int term) {
    (void)term;
    PadHost::Pad* pad = platform::OpenPad(port, slot);
    if (!pad || !platform::HasMotors(*pad)) return 0;
    // Actuator -1 asks for the count, hence 2 rather than a yes or no.
    if (actuator < 0) return 2;
    return actuator < 2 ? 1 : 0;
}

int qobPadSetActAlign(int port, int slot, const uint8_t align[kPadActuatorBytes]) {
    PadHost::Pad* pad = platform::OpenPad(port, slot);
    if (!pad || !platform::HasMotors(*pad) || pad->pendingMode >= 0) return 0;
    std::memcpy(pad->actAlign, align, kPadActuatorBytes);
    // The binding lasts until the pad is swapped or unplugged or the host is reset; closing the
    // slot keeps it.
    pad->actuatorsAligned = true;
    return 1;
}

int qobPadSetActDirect(int port, int slot, const uint8_t values[kPadActuatorBytes]) {
    PadHost::Pad* pad = platform::OpenPad(port, slot);
    if (!pad || !pad->actuatorsAligned) return 0;
    uint8_t motor[2] = {};
    for (int i = 0; i < kPadActuatorBytes; ++i) {
        // Aligned as {0, 1, 0xFF, ...}, the values {1, 200, ...} give small 1 and large 200. A
        // motor that no entry names is sent 0, and if two entries name the same motor the later
        // one wins.
        if (pad->actAlign[i] < 2) motor[pad->actAlign[i]] = values[i];
    }
    GetPadHost().RecordMotors(port, slot, motor[0], motor[1]);
    return 1;
}

int qobMtapInit() { return 1; }
int qobMtapPortOpen(int port) { return port >= 0 && port < kPadPorts ? 1 : 0; }
int qobMtapPortClose(int port) { return port >= 0 && port < kPadPorts ? 1 : 0; }

int qobMtapGetConnection(int port) {
    // HasMultitap does not check the port itself.
    if (port < 0 || port >= kPadPorts) return 0;
    return GetPadHost().HasMultitap(port) ? 1 : 0;
}
