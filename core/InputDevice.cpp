/*
 * Keeps a fixed table that devices join on construction and leave on destruction, without
 * compaction so that slot numbers stay put, and walks it in slot order once a frame to update
 * them.
 */
#include "core/InputDevice.h"

#include "core/Controller.h"

namespace {
InputDevice* gInputDevices[kInputDeviceSlots];
}  // namespace

InputDevice::InputDevice() { RegisterInputDevice(this); }

InputDevice::~InputDevice() { UnregisterInputDevice(this); }

int RegisterInputDevice(InputDevice* device) {
    for (int i = 0; i < kInputDeviceSlots; ++i) {
        if (gInputDevices[i] == nullptr) {
            gInputDevices[i] = device;
            return i;
        }
    }
    return -1;
}

void UnregisterInputDevice(InputDevice* device) {
    // The loop variable is a reference so that the null lands in the table itself; a device that
    // never got a slot matches nothing.
    for (InputDevice*& slot : gInputDevices) {
        if (slot == device) slot = nullptr;
    }
}

InputDevice* GetInputDevice(int slot) {
    return slot >= 0 && slot < kInputDeviceSlots ? gInputDevices[slot] : nullptr;
}

void UpdateInputDevices() {
    for (InputDevice* device : gInputDevices) {
        if (device == nullptr) continue;
        Controller* before = device->AttachedController();
        if (before) before->BeginFrame();
        device->Update();
        // A controller detached during the update still closes its frame, so
        // its edges and hold counters settle instead of keeping stale values.
        Controller* after = device->AttachedController();
        if (after == nullptr) after = before;
        if (after) after->EndFrame();
    }
}
