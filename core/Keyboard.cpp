#include "core/Keyboard.h"

namespace {

constexpr int kLayoutEntryBytes = 10;

const void* gLayoutTable = nullptr;
int gLayoutEntries = 0;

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
    if (layout >= 1 && layout <= 13) return kFiles[layout - 1];
    return "keyboard/American.kbdt";
}

void LoadKeyboardLayoutFile(void* buffer, const char*, int size) {
    gLayoutTable = buffer;
    gLayoutEntries = size > 0 ? size / kLayoutEntryBytes : 0;
}

const void* KeyboardLayoutTable() { return gLayoutTable; }
int KeyboardLayoutEntryCount() { return gLayoutEntries; }

USBKeyboard::USBKeyboard() { ms_instance = this; }

USBKeyboard::~USBKeyboard() {
    if (ms_instance == this) ms_instance = nullptr;
}

int USBKeyboard::AddListener(KeyboardListener listener) {
    USBKeyboard* k = ms_instance;
    if (k == nullptr || listener == nullptr) return -1;
    for (int i = 0; i < kListenerSlots; ++i)
        if (k->m_listeners[i] == listener) return i;
    for (int i = 0; i < kListenerSlots; ++i) {
        if (k->m_listeners[i] == nullptr) {
            k->m_listeners[i] = listener;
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
            return i;
        }
    }
    return -1;
}
