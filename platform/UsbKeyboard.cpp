/*
 * Models one keyboard that is typed on by the host and read by the kbd functions at the end.
 * PressKey and TypeText queue strokes as key usages with modifiers; Translate turns them into
 * characters only when they are read. A keyboard must be plugged before it can be opened or typed
 * on, and opened before it can be read. TypeText searches the layout backwards, from character to
 * key, and Translate forwards, so both go through Table.
 */
#include "platform/UsbKeyboard.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"

namespace platform {

namespace {

// Code page 1252's characters 0x80 to 0x9F by their Unicode code point.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Answers 0 for a character the code page lacks. U+2019 sits at index 18 of the table and so
// becomes 0x92.
uint16_t ToCodePage1252(uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint < 0x100)) return uint16_t(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == codePoint) return uint16_t(0x80 + i);
    return 0;
}

// The next character of UTF-8 text; a byte that starts no valid sequence is
// taken as the code page's own character.
uint32_t NextCodePoint(const std::string& s, size_t& at) {
    const auto b = static_cast<unsigned char>(s[at]);
    const int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    if (extra > 0 && at + size_t(extra) < s.size()) {
        // The mask keeps the lead byte's payload bits. For E2 82 AC it leaves 2, and the two
        // continuation bytes bring that to 0x82 and then 0x20AC.
        uint32_t cp = b & (0x3Fu >> extra);
        bool ok = true;
        for (int i = 1; ok && i <= extra; ++i) {
            const auto c = static_cast<unsigned char>(s[at + size_t(i)]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (ok) {
            at += size_t(extra) + 1;
            return cp;
        }
    }
    // Only one byte is consumed, so the bytes after a broken sequence are tried afresh and the
    // caller's loop still moves on.
    ++at;
    return b;
}

struct KeyName {
    const char* name;
    uint8_t usage;
};
constexpr KeyName kKeyNames[] = {
    {"Enter", kKbdUsageEnter}, {"Escape", kKbdUsageEscape}, {"Backspace", kKbdUsageBackspace},
    {"Tab", kKbdUsageTab},     {"Space", kKbdUsageSpace},   {"Right", kKbdUsageRight},
    {"Left", kKbdUsageLeft},   {"Down", kKbdUsageDown},     {"Up", kKbdUsageUp},
};

// The alt-graph columns stay 0 from the initialiser.
void AddEntry(std::vector<uint8_t>& t, uint16_t usage, uint16_t plain, uint16_t shift) {
    uint8_t e[kKbdLayoutEntryBytes] = {};
    WriteU16LE(e, usage);
    WriteU16LE(e + 2, plain);
    WriteU16LE(e + 4, shift);
    t.insert(t.end(), e, e + kKbdLayoutEntryBytes);
}

}  // namespace

// Built on first use and kept until the process exits, so Table may hand out its data pointer. It
// has no entries for Enter, Tab or Backspace; Translate supplies their codes.
const std::vector<uint8_t>& AmericanKeyboardLayout() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t;
        for (int i = 0; i < 26; ++i) AddEntry(t, uint16_t(0x04 + i), uint16_t('a' + i), uint16_t('A' + i));
        const char* digits = "1234567890";
        const char* shifted = "!@#$%^&*()";
        // The 0 comes last because its key's usage, 0x27, follows that of 9.
        for (int i = 0; i < 10; ++i) AddEntry(t, uint16_t(0x1E + i), uint16_t(digits[i]), uint16_t(shifted[i]));
        AddEntry(t, kKbdUsageSpace, ' ', ' ');
        const char* plain = "-=[]\\";
        const char* shift = "_+{}|";
        for (int i = 0; i < 5; ++i) AddEntry(t, uint16_t(0x2D + i), uint16_t(plain[i]), uint16_t(shift[i]));
        const char* plain2 = ";'`,./";
        const char* shift2 = ":\"~<>?";
        for (int i = 0; i < 6; ++i) AddEntry(t, uint16_t(0x33 + i), uint16_t(plain2[i]), uint16_t(shift2[i]));
        return t;
    }();
    return table;
}

uint8_t KeyboardUsageByName(const char* name) {
    for (const KeyName& k : kKeyNames)
        if (std::strcmp(k.name, name) == 0) return k.usage;
    return 0;
}

// The layout table is left in place.
void HostKeyboard::Reset() {
    m_plugged = false;
    m_opened = false;
    m_textTarget = false;
    m_queue.clear();
    m_read = 0;
}

// Plugging in again does not reopen the keyboard; Open must be called once more.
void HostKeyboard::SetPlugged(bool plugged) {
    m_plugged = plugged;
    if (!plugged) {
        // Pulling the keyboard loses what it had not handed over.
        m_opened = false;
        m_queue.clear();
        m_read = 0;
    }
}

void HostKeyboard::PressKey(uint8_t usage, uint8_t modifiers) {
    if (!m_plugged) return;
    m_queue.push_back({usage, modifiers});
}

int HostKeyboard::TypeText(const std::string& utf8) {
    int missing = 0;
    for (size_t at = 0; at < utf8.size();) {
        const uint16_t c = ToCodePage1252(NextCodePoint(utf8, at));
        HostKeyStroke stroke{};
        if (c != 0 && StrokeOf(c, &stroke)) {
            PressKey(stroke.usage, stroke.modifiers);
        } else {
            ++missing;
        }
    }
    return missing;
}

int HostKeyboard::Open() {
    if (!m_plugged) return -1;
    m_opened = true;
    return 0;
}

const uint8_t* HostKeyboard::Table(int* entries) const {
    if (m_table != nullptr && m_entries > 0) {
        *entries = m_entries;
        return m_table;
    }
    const std::vector<uint8_t>& american = AmericanKeyboardLayout();
    *entries = int(american.size() / kKbdLayoutEntryBytes);
    return american.data();
}

uint16_t HostKeyboard::CharacterOf(HostKeyStroke stroke) const {
    int entries = 0;
    const uint8_t* table = Table(&entries);
    // Shift with alt-graph gives column 3, bytes 8 and 9 of the entry.
    const int column = ((stroke.modifiers & kKeyShift) ? 1 : 0) + ((stroke.modifiers & kKeyAltGraph) ? 2 : 0);
    for (int i = 0; i < entries; ++i) {
        const uint8_t* e = table + size_t(i) * kKbdLayoutEntryBytes;
        if (ReadU16LE(e) == stroke.usage) return ReadU16LE(e + 2 + 2 * column);
    }
    return 0;
}

bool HostKeyboard::StrokeOf(uint16_t character, HostKeyStroke* out) const {
    int entries = 0;
    const uint8_t* table = Table(&entries);
    // The plainest way first: no modifier, then shift, alt-graph, both.
    static constexpr uint8_t kColumnModifiers[4] = {0, kKeyShift, kKeyAltGraph, kKeyShift | kKeyAltGraph};
    // Columns form the outer loop so that an unmodified key beats a shifted one: space is found
    // without shift although both columns hold it. Character 0 would match an empty column, so
    // callers must exclude it, as TypeText does.
    for (int column = 0; column < 4; ++column) {
        for (int i = 0; i < entries; ++i) {
            const uint8_t* e = table + size_t(i) * kKbdLayoutEntryBytes;
            const uint16_t usage = ReadU16LE(e);
            if (usage > 0xFF || ReadU16LE(e + 2 + 2 * column) != character) continue;
            *out = {uint8_t(usage), kColumnModifiers[column]};
            return true;
        }
    }
    return false;
}

int HostKeyboard::Translate(uint8_t* buffer) {
    if (!m_opened) return -1;
    const size_t count = std::min<size_t>(Pending(), kKbdMaxKeysPerRead);
    WriteU16LE(buffer, uint16_t(count));
    for (size_t i = 0; i < count; ++i) {
        const HostKeyStroke stroke = m_queue[m_read + i];
        uint32_t code = CharacterOf(stroke);
        // The layout's own character wins; these codes apply only where it gives none. Escape,
        // absent from the American table, becomes 0x80000029.
        if (code == 0) {
            switch (stroke.usage) {
            case kKbdUsageEnter: code = 10; break;
            case kKbdUsageBackspace: code = 8; break;
            case kKbdUsageTab: code = 9; break;
            default: code = kKbdUsageCode | stroke.usage; break;
            }
        }
        WriteU32LE(buffer + 2 + 4 * i, code);
    }
    m_read += count;
    // The queue is emptied only once fully read; until then m_read marks the front. Of 100 waiting
    // strokes the first call takes 64 and the next 36.
    if (m_read == m_queue.size()) {
        m_queue.clear();
        m_read = 0;
    }
    return int(count);
}

HostKeyboard& GetHostKeyboard() {
    static HostKeyboard keyboard;
    return keyboard;
}

}  // namespace platform

int kbdOpen() { return platform::GetHostKeyboard().Open(); }

// Closing leaves queued strokes waiting, so a later kbdOpen can still read them if the keyboard
// stayed plugged.
void kbdClose(int handle) {
    if (handle == 0) platform::GetHostKeyboard().Close();
}

int kbdTranslate(int handle, uint8_t* buffer) {
    if (handle != 0 || buffer == nullptr) return -1;
    return platform::GetHostKeyboard().Translate(buffer);
}

int kbdGetKeyCount(int handle) {
    const platform::HostKeyboard& k = platform::GetHostKeyboard();
    if (handle != 0 || !k.Opened()) return -1;
    return int(k.Pending());
}

// Strokes already queued are read through the new table too, since they hold usages and not
// characters.
void kbdSetLayout(const void* table, int entries) { platform::GetHostKeyboard().SetLayout(table, entries); }
