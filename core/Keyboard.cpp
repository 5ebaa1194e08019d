/*
 * Polls the USB keyboard and tells registered callbacks how many keys are waiting, without passing
 * the keys themselves. The current instance and the device handle are static: a newer keyboard
 * replaces an older one, whose Update then does nothing. Adding or removing a listener also tells
 * the host keyboard whether anyone is reading text. The layout table is separate state that needs
 * no keyboard instance.
 */
#include "core/Keyboard.h"

#include "platform/UsbKeyboard.h"

namespace {

constexpr int kLayoutEntryBytes = 10;

const void* gLayoutTable = nullptr;
int gLayoutEntries = 0;

// The host's real keyboard (a window) types into the game only while a
// listener is there to read it; otherwise its keys drive the pads.
void TellHostOfListeners(const KeyboardListener* listeners, int slots) {
    bool any = false;
    for (int i = 0; i < slots; ++i) any = any || listeners[i] != nullptr;
    platform::GetHostKeyboard().SetTextTarget(any);
}

}  // namespace

USBKeyboard* USBKeyboard::ms_instance = nullptr;
int USBKeyboard::ms_deviceHandle = -1;

const char* KeyboardLayoutFileName(int layout) {
    static const char* const kFiles[] = {
        "keyboard/Belgian.kbdt",   "keyboard/Danish.kbdt",     "keyboard/Dutch.kbdt",
        "keyboard/British.kbdt",   "keyboard/Finnish.kbdt",    "keyboard/French.kbdt",
        "keyboard/German.kbdt",    "keyboard/Italian.kbdt",    "keyboard/Italian142.kbdt",
        "keyboard/Norwegian.kbdt", "keyboard/Portuguese.kbdt", "keyboard/Spanish.kbdt",
        "keyboard/Swedish.kbdt",
    };
    // Numbers start at 1, so 1 picks index 0 (Belgian) and 13 the last entry; 0, 14 or a negative
    // number falls through to American.
    if (layout >= 1 && layout <= 13) return kFiles[layout - 1];
    return "keyboard/American.kbdt";
}

void LoadKeyboardLayoutFile(void* buffer, const char*, int size) {
    gLayoutTable = buffer;
    gLayoutEntries = size > 0 ? size / kLayoutEntryBytes : 0;
    // Just the pointer is kept, so the buffer must outlive its use as the layout. Fewer than 10
    // bytes make no entry, and the library is then given null.
    kbdSetLayout(gLayoutEntries > 0 ? gLayoutTable : nullptr, gLayoutEntries);
}

const void* KeyboardLayoutTable() { return gLayoutTable; }
int KeyboardLayoutEntryCount() { return gLayoutEntries; }

USBKeyboard::USBKeyboard() { ms_instance = this; }

USBKeyboard::~USBKeyboard() {
    // A keyboard constructed later has taken over the static handle, so an older one must not
    // close it.
    if (ms_instance != this) return;
    ms_instance = nullptr;
    platform::GetHostKeyboard().SetTextTarget(false);
    if (ms_deviceHandle >= 0) kbdClose(ms_deviceHandle);
    ms_deviceHandle = -1;
}

void USBKeyboard::Update() {
    if (ms_instance != this) return;
    if (ms_deviceHandle < 0) ms_deviceHandle = kbdOpen();
    if (ms_deviceHandle < 0) return;
    const int waiting = kbdGetKeyCount(ms_deviceHandle);
    if (waiting < 0) {
        // Pulled out.
        ms_deviceHandle = -1;
        return;
    }
    if (waiting == 0) return;
    for (KeyboardListener listener : m_listeners)
        if (listener != nullptr) listener(waiting, 0);
    // Keys no listener took are dropped, so that typing with no text field
    // open does not fill the next one.
    uint8_t scratch[kKbdTranslateBufferBytes];
    while (kbdGetKeyCount(ms_deviceHandle) > 0) kbdTranslate(ms_deviceHandle, scratch);
}

int USBKeyboard::AddListener(KeyboardListener listener) {
    USBKeyboard* k = ms_instance;
    if (k == nullptr || listener == nullptr) return -1;
    // The whole table is searched for a match before a free slot is considered; otherwise a
    // listener in slot 2 would be added again once slot 0 emptied.
    for (int i = 0; i < kListenerSlots; ++i)
        if (k->m_listeners[i] == listener) return i;
    for (int i = 0; i < kListenerSlots; ++i) {
        if (k->m_listeners[i] == nullptr) {
            k->m_listeners[i] = listener;
            TellHostOfListeners(k->m_listeners, kListenerSlots);
            return i;
        }
    }
    return -1;
}

int USBKeyboard::RemoveListener(KeyboardListener listener) {
    USBKeyboard* k = ms_instance;
    if (k == nullptr || listener == nullptr) return -1;
    for (int i = 0; i < kListenerSlots; ++i) {
        if (k->m_listeners[i] == listener) {
            k->m_listeners[i] = nullptr;
            TellHostOfListeners(k->m_listeners, kListenerSlots);
            return i;
        }
    }
    return -1;
}
