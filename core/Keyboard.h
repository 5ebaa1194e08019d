#pragma once
// The USB keyboard: its layout table and the reader that tells its
// listeners when keys were typed. The listeners (the text-entry popup) then
// read the keys themselves with the keyboard library's kbdTranslate
// (platform/UsbKeyboard.h).
#include <cstdint>

#include "core/InputDevice.h"

// The layout file of a user-profile layout number ("keyboard/American.kbdt"
// for any number without one of its own).
const char* KeyboardLayoutFileName(int layout);

// Completion of a ".kbdt" read: keeps the buffer as the current layout and
// hands the keyboard library its table of 10-byte entries (size / 10; a
// remainder is ignored).
void LoadKeyboardLayoutFile(void* buffer, const char* path, int size);

// What the keyboard library was given last: the table and its entry count.
const void* KeyboardLayoutTable();
int KeyboardLayoutEntryCount();

// Called with the number of keys waiting (and 0).
using KeyboardListener = void (*)(int keyCode, int character);

// An input device: once a frame it opens a keyboard newly plugged in (the
// handle in ms_deviceHandle), forgets one pulled out (-1), and calls every
// listener when keys are waiting.
class USBKeyboard : public InputDevice {
public:
    static constexpr int kListenerSlots = 4;

    USBKeyboard();
    ~USBKeyboard() override;
    void Update() override;
    USBKeyboard(const USBKeyboard&) = delete;
    USBKeyboard& operator=(const USBKeyboard&) = delete;

    // The instance, or null while none exists.
    static USBKeyboard* Instance() { return ms_instance; }

    // The slot already holding the listener, else the first empty slot it
    // now fills; -1 when all are taken or no keyboard exists.
    static int AddListener(KeyboardListener listener);
    // The slot cleared, or -1.
    static int RemoveListener(KeyboardListener listener);
    KeyboardListener Listener(int slot) const { return m_listeners[slot]; }

    static int ms_deviceHandle;

private:
    static USBKeyboard* ms_instance;
    KeyboardListener m_listeners[kListenerSlots] = {};
};
