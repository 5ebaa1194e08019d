#pragma once
// The console's USB keyboard library, as far as the game uses it, over a host
// keyboard. The host keyboard is plugged, unplugged and typed on by pad-script
// lines (platform/PADS.md); what it typed waits in a queue of key strokes
// (a key's usage number and the shift and alt-graph modifiers) until the game
// reads it with kbdTranslate, which turns each stroke into a character through
// the current layout table.
//
// A layout table is a run of 10-byte little-endian entries: the key's usage
// number (16 bits), then four 16-bit characters: plain, shift, alt-graph,
// shift with alt-graph; 0 where the key gives none. Without a table handed in
// (kbdSetLayout) an American table built in is used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kKbdLayoutEntryBytes = 10;
// The most key codes one kbdTranslate call returns; more wait for the next.
constexpr int kKbdMaxKeysPerRead = 64;
// A kbdTranslate buffer: the 16-bit count, then one 32-bit code per key.
constexpr int kKbdTranslateBufferBytes = 2 + 4 * kKbdMaxKeysPerRead;
// A code with this bit carries a key usage number in its low byte: a key
// without a character (Escape, the arrows).
constexpr uint32_t kKbdUsageCode = 0x80000000u;

// Key usage numbers the game and the scripts name.
constexpr uint8_t kKbdUsageEnter = 0x28;
constexpr uint8_t kKbdUsageEscape = 0x29;
constexpr uint8_t kKbdUsageBackspace = 0x2A;
constexpr uint8_t kKbdUsageTab = 0x2B;
constexpr uint8_t kKbdUsageSpace = 0x2C;
constexpr uint8_t kKbdUsageRight = 0x4F;
constexpr uint8_t kKbdUsageLeft = 0x50;
constexpr uint8_t kKbdUsageDown = 0x51;
constexpr uint8_t kKbdUsageUp = 0x52;

// Opens the plugged keyboard: its handle (0), or -1 when none is plugged.
int kbdOpen();
void kbdClose(int handle);
// The strokes typed since the last call (at most kKbdMaxKeysPerRead):
// writes the count as 16 bits, then one 32-bit code per stroke, all little
// endian, into a buffer of kKbdTranslateBufferBytes. Answers the count; -1
// for a handle that is not the open keyboard's (nothing written then).
int kbdTranslate(int handle, uint8_t* buffer);
// The strokes waiting to be read; -1 when the handle is not the open
// keyboard's (it was pulled out).
int kbdGetKeyCount(int handle);
// The layout table the strokes are read through (null: the built-in
// American one). The table is not copied and must outlive its use.
void kbdSetLayout(const void* table, int entries);

namespace platform {

enum KeyModifier : uint8_t { kKeyShift = 1, kKeyAltGraph = 2 };

struct HostKeyStroke {
    uint8_t usage;
    uint8_t modifiers;
};

// The one host keyboard behind the library.
class HostKeyboard {
public:
    void Reset();
    void SetPlugged(bool plugged);
    bool Plugged() const { return m_plugged; }
    bool Opened() const { return m_opened; }
    // A stroke of a key by usage number; ignored while unplugged.
    void PressKey(uint8_t usage, uint8_t modifiers);
    // Each character (UTF-8; code page 1252 below 256 as the game reads it)
    // as the stroke that gives it in the current layout. A character no key
    // gives is left out; answers how many were left out.
    int TypeText(const std::string& utf8);
    size_t Pending() const { return m_queue.size() - m_read; }
    // Whether the game has a text field listening to the keyboard: a real
    // keyboard's typing then goes here instead of into the pad map.
    void SetTextTarget(bool listening) { m_textTarget = listening; }
    bool HasTextTarget() const { return m_textTarget; }

    // The library's side.
    int Open();
    void Close() { m_opened = false; }
    int Translate(uint8_t* buffer);
    void SetLayout(const void* table, int entries) { m_table = static_cast<const uint8_t*>(table), m_entries = entries; }

    // The character of a stroke in the current layout, or 0.
    uint16_t CharacterOf(HostKeyStroke stroke) const;
    // The stroke giving the character in the current layout; false when no
    // key gives it.
    bool StrokeOf(uint16_t character, HostKeyStroke* out) const;

private:
    const uint8_t* Table(int* entries) const;

    bool m_plugged = false;
    bool m_opened = false;
    bool m_textTarget = false;
    std::vector<HostKeyStroke> m_queue;
    size_t m_read = 0;
    const uint8_t* m_table = nullptr;
    int m_entries = 0;
};

HostKeyboard& GetHostKeyboard();

// The usage number of a key name of the pad scripts ("Escape", "Enter",
// "Backspace", "Tab", "Space", "Left", "Right", "Up", "Down"); 0 for none.
uint8_t KeyboardUsageByName(const char* name);

// The built-in American layout, as a table of 10-byte entries.
const std::vector<uint8_t>& AmericanKeyboardLayout();

}  // namespace platform
