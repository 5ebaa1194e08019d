#pragma once
// The pad device of one pad slot: reads the pad through the pad library once
// a frame, works out its kind, keeps its Controller attached while a readable
// pad sits in the slot, and switches digital pads to analogue mode.
#include <cstdint>

#include "core/InputDevice.h"
#include "core/PadInputMap.h"
#include "platform/Pad.h"

class PadDevice;

// Frames a mode change may stay pending before it is abandoned.
constexpr int kPadModeChangeFrames = 512;

// How a pad device reaches its Controller (installed by InitInput).
struct PadInputCallbacks {
    // Gives the controller of the device's slot the device and the pad kind as
    // its mode; returns it.
    Controller* (*attach)(PadDevice* device);
    // Mode none, device cleared.
    void (*detach)(PadDevice* device);
    // Mode from the pad kind (kinds 4 and 5 leave it).
    void (*modeChange)(PadDevice* device);
};

extern const PadInputCallbacks kControllerCallbacks;

// Installs the per-kind input maps and the attachment callbacks.
void InitInput(const InputMapRecord* const maps[kPadKindCount], const PadInputCallbacks& callbacks);

class PadDevice : public InputDevice {
public:
    // Opens the pad slot; port 0..1, slot 0..3.
    PadDevice(int port, int slot);
    ~PadDevice() override;

    void Update() override;

    int Kind() const { return m_kind; }
    int Port() const { return m_port; }
    int Slot() const { return m_slot; }
    bool ModeChangeUnderWay() const { return m_modeChange != 0; }
    int Countdown() const { return m_countdown; }

private:
    void FollowModeChange();
    void UpdateAttachment();

    int m_kind = kPadKindNone;
    int m_port;
    int m_slot;
    int m_modeChange = 0;
    int m_countdown = kPadModeChangeFrames;
    uint8_t m_data[kPadDataBytes] = {};
};

// Asks both ports for a multi-tap and records changes.
void PollMultitaps();
// The last recorded multi-tap connection of a port.
bool IsMultitapConnected(int port);

// Start-up of the pads: the pad and multi-tap libraries, both multi-tap ports,
// the input maps and callbacks, and the eight pad devices (port-major).
void InitPads();
// Deletes the eight pad devices and detaches their controllers.
void ShutdownPads();
// The pad device of controller n (0..7), or null before InitPads.
PadDevice* GetPadDevice(int index);
