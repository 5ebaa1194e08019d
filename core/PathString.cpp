/*
 * Brings resource paths to one spelling so that they can be compared as text. PathStringBase and
 * NormalisePath both check the length and then call Normalise, which rejects forbidden characters
 * before it rebuilds the path component by component. The class upper-cases the letters;
 * NormalisePath keeps them as given.
 */
#include "core/PathString.h"

#include <cstring>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// "C:/x" passes, but "a/b:c" does not, and a leading separator counts too, so "/c:" fails.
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

// The normal form of the first `length` characters into out (room for
// length + 1); letters upper-cased when asked. -1 when the path is not valid.
int Normalise(const char* path, size_t length, char* out, bool upper) {
    out[0] = '\0';
    if (!HasValidCharacters(path, length)) return -1;
    // The output is never longer than the input, so it fits the buffer.
    size_t written = 0;
    size_t i = 0;
    while (i < length) {
        while (i < length && IsSeparator(path[i])) ++i;
        size_t begin = i;
        while (i < length && !IsSeparator(path[i])) ++i;
        size_t n = i - begin;
        if (n == 0 || (n == 1 && path[begin] == '.')) continue;
        if (n == 2 && path[begin] == '.' && path[begin + 1] == '.') {
            if (written == 0) {
                out[0] = '\0';
                return -1;
            }
            while (written > 0 && out[written - 1] != '/') --written;
            if (written > 0) --written;  // the separator before the folded component
            continue;
        }
        if (written > 0) out[written++] = '/';
        for (size_t k = 0; k < n; ++k) out[written++] = upper ? Upper(path[begin + k]) : path[begin + k];
    }
    out[written] = '\0';
    return static_cast<int>(written);
}

}  // namespace

PathStringBase::PathStringBase(const char* path) {
    m_text[0] = '\0';
    if (path == nullptr) return;
    // The scan stops one character past the limit, enough to tell that a path is too long.
    size_t length = strnlen(path, kMaxLength + 1);
    if (length > kMaxLength) return;
    const int out = Normalise(path, length, m_text, true);
    if (out < 0) return;
    m_length = static_cast<uint16_t>(out);
    m_valid = true;
}

// The limit applies to the path as given, even if its normal form would be shorter. out must not
// overlap path, because it is emptied before path is read.
bool NormalisePath(const char* path, char* out, size_t outSize) {
    if (outSize == 0) return false;
    out[0] = '\0';
    if (path == nullptr) return false;
    const size_t length = std::strlen(path);
    if (length > PathStringBase::kMaxLength) return false;
    char text[PathStringBase::kMaxLength + 1];
    const int n = Normalise(path, length, text, false);
    if (n < 0 || static_cast<size_t>(n) >= outSize) return false;
    std::memcpy(out, text, static_cast<size_t>(n) + 1);
    return true;
}

// Two invalid paths compare equal, but an invalid path differs from a valid empty one.
bool PathStringBase::operator==(const PathStringBase& other) const {
    return m_valid == other.m_valid && m_length == other.m_length && std::memcmp(m_text, other.m_text, m_length) == 0;
}
