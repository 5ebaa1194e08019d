#pragma once
// The USB keyboard's layout table and listener slots. The keyboard device
// and its key events come with the input devices; this is what the file
// layer and the menus need of it.
#include <cstdint>

// The layout file of a user-profile layout number ("keyboard/American.kbdt"
// for any number without one of its own).
const char* KeyboardLayoutFileName(int layout);

// Completion of a ".kbdt" read: keeps the buffer as the current layout and
// hands the keyboard library its table of 10-byte entries (size / 10; a
// remainder is ignored).
void LoadKeyboardLayoutFile(void* buffer, const char* path, int size);

// What the keyboard library was given last: the table and its entry count.
// TODO(pads): handed to the host keyboard library once it is in.
const void* KeyboardLayoutTable();
int KeyboardLayoutEntryCount();

using KeyboardListener = void (*)(int keyCode, int character);

class USBKeyboard {
public:
    static constexpr int kListenerSlots = 4;

    USBKeyboard();
    ~USBKeyboard();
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
