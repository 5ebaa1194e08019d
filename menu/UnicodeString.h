#pragma once
// 16-bit texts with their length. Only what the settings, languages and
// management texts use until the menu framework brings the rest.
#include <cstddef>
#include <cstdint>
#include <string>

class UnicodeString {
public:
    UnicodeString() = default;

    // Copies a stored text up to (not including) its 0 character.
    void BuildFromZelString(const uint16_t* text);
    // Widens each byte of an 8-bit text.
    void BuildFromAsciiString(const char* text);
    void Erase() { m_text.clear(); }
    void Assign(const std::u16string& text) { m_text = text; }
    void Append(const UnicodeString& other) { m_text += other.m_text; }
    void Append(const char* text);
    void BuildFromNumber(int value);
    // Replaces the first occurrence of an 8-bit token; nothing when absent.
    void Replace(const char* token, const UnicodeString& value);
    // The text with characters above 127 as '?', for logs and tools.
    std::string ToAscii() const;
    // The text for a terminal, in UTF-8; the font's code 0x80 is the euro
    // sign (the other currency codes are their own characters).
    std::string ToTerminalText() const;
    const std::u16string& Text() const { return m_text; }

    size_t Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    uint16_t At(size_t i) const { return i < m_text.size() ? static_cast<uint16_t>(m_text[i]) : 0; }
    bool operator==(const UnicodeString& other) const { return m_text == other.m_text; }

private:
    std::u16string m_text;
};

// Length of a stored 16-bit text in characters.
size_t unilen(const uint16_t* text);
