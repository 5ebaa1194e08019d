#include "core/PathString.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool HasValidCharacters(const char* path, size_t length) {
    bool afterSeparator = false;
    for (size_t i = 0; i < length; ++i) {
        char c = path[i];
        if (c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
        if (c == '*' && i != 0) return false;
        if (c == ':' && afterSeparator) return false;
        if (IsSeparator(c)) afterSeparator = true;
    }
    return true;
}

}  // namespace

PathStringBase::PathStringBase(const char* path) {
    m_text[0] = '\0';
    if (path == nullptr) return;
    size_t length = strnlen(path, kMaxLength + 1);
    if (length > kMaxLength || !HasValidCharacters(path, length)) return;

    // The output is never longer than the input, so it fits the buffer.
    size_t out = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && IsSeparator(path[i])) ++i;
        size_t begin = i;
        while (i < length && !IsSeparator(path[i])) ++i;
        size_t n = i - begin;
        if (n == 0 || (n == 1 && path[begin] == '.')) continue;
        if (n == 2 && path[begin] == '.' && path[begin + 1] == '.') {
            if (out == 0) {
                m_text[0] = '\0';
                return;
            }
            while (out > 0 && m_text[out - 1] != '/') --out;
            if (out > 0) --out;  // the separator before the folded component
            continue;
        }
        if (out > 0) m_text[out++] = '/';
        for (size_t k = 0; k < n; ++k) m_text[out++] = Upper(path[begin + k]);
    }
    m_text[out] = '\0';
    m_length = static_cast<uint16_t>(out);
    m_valid = true;
}

bool PathStringBase::operator==(const PathStringBase& other) const {
    return m_valid == other.m_valid && m_length == other.m_length && std::memcmp(m_text, other.m_text, m_length) == 0;
}
