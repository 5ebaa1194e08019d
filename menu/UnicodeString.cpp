/*
 * Fills 16-bit strings from zero-terminated sources and converts them back to 8-bit text. The
 * Build methods discard the old content, while Append adds to it. Source pointers must not be
 * null, since they are read straight away.
 */
#include "menu/UnicodeString.h"

size_t unilen(const uint16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

void UnicodeString::BuildFromZelString(const uint16_t* text) {
    m_text.clear();
    for (; *text != 0; ++text) m_text.push_back(static_cast<char16_t>(*text));
}

void UnicodeString::BuildFromAsciiString(const char* text) {
    m_text.clear();
    // Going through unsigned char stops sign extension: where char is signed, byte 0xE9 would
    // otherwise become 0xFFE9.
    for (; *text != 0; ++text) m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
}

void UnicodeString::Append(const char* text) {
    for (; *text != 0; ++text) m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
}

void UnicodeString::BuildFromNumber(int value) {
    m_text.clear();
    Append(std::to_string(value).c_str());
}

void UnicodeString::Replace(const char* token, const UnicodeString& value) {
    std::u16string wide;
    for (; *token != 0; ++token) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*token)));
    // An empty token would be found at position 0 and the value inserted at the front.
    if (wide.empty()) return;
    const size_t at = m_text.find(wide);
    if (at != std::u16string::npos) m_text.replace(at, wide.size(), value.m_text);
}

std::string UnicodeString::ToAscii() const {
    std::string out;
    // One output byte per 16-bit character, so positions stay the same.
    for (char16_t c : m_text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

std::string UnicodeString::ToTerminalText() const {
    std::string out;
    for (char16_t c : m_text) {
        // The euro code 0x80 becomes 0x20AC and leaves through the three-byte branch as E2 82 AC.
        const uint32_t code = c == 0x80 ? 0x20AC : static_cast<uint32_t>(c);
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}
