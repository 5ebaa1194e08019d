/*
 * Polls the pad slots and feeds their input to the controllers. InitPads opens the libraries
 * before it creates the devices; each device's Update then reads its slot, works out the pad kind,
 * attaches or detaches the slot's Controller when the kind changes, and runs the data through the
 * map of that kind. The devices share the maps, callbacks and multi-tap record in gInput, so
 * InitInput has to run before the first Update.
 */
#include "core/PadDevice.h"

#include "core/Controller.h"
#include "core/Keyboard.h"

namespace {

// maps is indexed by pad kind, and pads by port * kPadSlotsPerPort + slot, the same order as
// gController.
struct InputLayer {
    const InputMapRecord* maps[kPadKindCount] = {};
    PadInputCallbacks callbacks = {};
    bool multitap[kPadPorts] = {};
    PadDevice* pads[kControllerCount] = {};
};

InputLayer gInput;
USBKeyboard* gKeyboard = nullptr;

Controller* SlotController(const PadDevice* device) {
    return gController[device->Port() * kPadSlotsPerPort + device->Slot()];
}

Controller* AttachController(PadDevice* device) {
    Controller* c = SlotController(device);
    c->SetDevice(device);
    c->SetMode(device->Kind());
    return c;
}

void DetachController(PadDevice* device) {
    Controller* c = SlotController(device);
    c->SetMode(kControllerModeNone);
    c->SetDevice(nullptr);
}

void ControllerModeChange(PadDevice* device) {
    if (device->Kind() == kPadKindType2 || device->Kind() == kPadKindType5) return;
    SlotController(device)->SetMode(device->Kind());
}

void PollMultitap(int port) {
    bool connected = qobMtapGetConnection(port) == 1;
    // Connecting or losing a multi-tap needs nothing beyond the record: the
    // devices of its slots see their pads come and go.
    gInput.multitap[port] = connected;
}

}  // namespace

const PadInputCallbacks kControllerCallbacks = {AttachController, DetachController, ControllerModeChange};

void InitInput(const InputMapRecord* const maps[kPadKindCount], const PadInputCallbacks& callbacks) {
    for (int i = 0; i < kPadKindCount; ++i) gInput.maps[i] = maps[i];
    gInput.callbacks = callbacks;
}

PadDevice::PadDevice(int port, int slot) : m_port(port), m_slot(slot) { qobPadPortOpen(port, slot); }

PadDevice::~PadDevice() {
    if (Controller* c = AttachedController()) {
        c->Reset();
        if (gInput.callbacks.detach) gInput.callbacks.detach(this);
    }
    qobPadPortClose(m_port, m_slot);
}

void PadDevice::FollowModeChange() {
    // A completed request only clears the flag: the new kind shows up later through the mode byte
    // in Update. While the answer is neither complete nor failed the countdown runs, so after 512
    // such frames the pad is used as it is.
    switch (qobPadGetReqState(m_port, m_slot)) {
    case kPadReqComplete:
        m_modeChange = 0;
        break;
    case kPadReqFailed:
        m_modeChange = 0;
        m_countdown = kPadModeChangeFrames;
        break;
    default:
        if (--m_countdown <= 0) m_modeChange = 0;
        break;
    }
}

void PadDevice::Update() {
    if (m_modeChange != 0) FollowModeChange();

    int kind;
    int state = qobPadGetState(m_port, m_slot);
    if (state == kPadStateDisconnected) {
        kind = kPadKindNone;
    } else if (state == kPadStateStable || state == kPadStateFindCtp1) {
        // ApplyInputMap only adds to the held buttons, so last frame's have to be cleared first.
        // They stay cleared while a mode change is pending, because no map runs then.
        if (Controller* c = AttachedController()) c->SetHeld(0);
        // A read that returns no data counts as no pad, which detaches the controller below.
        kind = qobPadRead(m_port, m_slot, m_data) > 0 ? PadKindFromModeByte(m_data[1]) : kPadKindNone;
    } else {
        return;  // busy: try again next frame
    }

    if (kind != m_kind) {
        if (kind == kPadKindNone || m_kind == kPadKindNone) PollMultitap(m_port);
        // The request is sent only on a change to the digital kind, so a pad that refuses it stays
        // digital and is not asked again each frame.
        if (kind == kPadKindDigital &&
            qobPadSetMainMode(m_port, m_slot, kPadMainModeAnalogue, kPadModeLocked) == 1) {
            m_modeChange = 1;
        }
        // UpdateAttachment and the callbacks read m_kind, so the new kind must be stored before
        // they run.
        m_kind = kind;
        UpdateAttachment();
        m_countdown = kPadModeChangeFrames;
    }

    const InputMapRecord* map = gInput.maps[m_kind];
    Controller* c = AttachedController();
    if (map && c && m_modeChange == 0) ApplyInputMap(map, m_data + 2, sizeof m_data - 2, c);
}

void PadDevice::UpdateAttachment() {
    Controller* c = AttachedController();
    // A pad of a kind without a map, other than none, keeps a controller that is already attached
    // but gets no new one.
    if (gInput.maps[m_kind] != nullptr) {
        if (c == nullptr) {
            c = gInput.callbacks.attach(this);
            SetAttachedController(c);
        } else {
            gInput.callbacks.modeChange(this);
        }
        if (c) c->Reset();
    } else if (m_kind == kPadKindNone && c != nullptr) {
        // A pulled pad must not leave its buttons held: the controller reads
        // as released from this frame on.
        c->Reset();
        gInput.callbacks.detach(this);
        SetAttachedController(nullptr);
    }
}

void PollMultitaps() {
    for (int port = 0; port < kPadPorts; ++port) PollMultitap(port);
}

bool IsMultitapConnected(int port) { return port >= 0 && port < kPadPorts && gInput.multitap[port]; }

void InitPads() {
    qobPadInit();
    qobMtapInit();
    for (int port = 0; port < kPadPorts; ++port) qobMtapPortOpen(port);
    InitInput(kPadInputMaps, kControllerCallbacks);
    for (int i = 0; i < kControllerCount; ++i) {
        // Index 6 becomes port 1, slot 2. Devices that already exist are kept when this runs
        // again.
        if (gInput.pads[i] == nullptr) gInput.pads[i] = new PadDevice(i / kPadSlotsPerPort, i % kPadSlotsPerPort);
    }
    // The USB keyboard is read with the pads.
    if (USBKeyboard::Instance() == nullptr) gKeyboard = new USBKeyboard();
}

void ShutdownPads() {
    for (PadDevice*& pad : gInput.pads) {
        delete pad;
        // With the entry null, GetPadDevice reports no device and a later InitPads creates a new
        // one.
        pad = nullptr;
    }
    delete gKeyboard;
    gKeyboard = nullptr;
}

PadDevice* GetPadDevice(int index) {
    return index >= 0 && index < kControllerCount ? gInput.pads[index] : nullptr;
}
