#pragma once
// Input devices: objects updated once a frame that feed a Controller (the
// pads) or their own consumers. They sit in a 16-slot table.
#include <cstdint>

class Controller;

constexpr int kInputDeviceSlots = 16;

class InputDevice {
public:
    // Registers the device in the first free table slot; with a full table it
    // stays unregistered (and is never updated).
    InputDevice();
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    virtual void Update() = 0;

    Controller* AttachedController() const { return m_pController; }
    void SetAttachedController(Controller* controller) { m_pController = controller; }
    uint32_t Value() const { return m_value; }
    void SetValue(uint32_t value) { m_value = value; }

private:
    Controller* m_pController = nullptr;
    uint32_t m_value = 0;
};

// The table slot taken, or -1 when all 16 are in use.
int RegisterInputDevice(InputDevice* device);
void UnregisterInputDevice(InputDevice* device);
InputDevice* GetInputDevice(int slot);

// Once a frame, slot by slot: the attached controller's BeginFrame, the
// device's Update, the controller's EndFrame.
void UpdateInputDevices();
