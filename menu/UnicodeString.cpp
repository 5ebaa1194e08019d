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
    for (; *text != 0; ++text) m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
}
