#pragma once
// A resource path in normal form: '/' separators, no empty, "." or ".."
// components (".." folds with the component before it), no leading or
// trailing '/', letters in upper case. Two spellings of one file give the
// same text, which is what the resource registries compare.
//
// A path is not valid when it holds '?', '"', '<', '>' or '|', a '*' anywhere
// but at its start, a ':' after its first separator, more than kMaxLength
// characters, or a ".." with nothing before it to fold (a path must not
// leave its root). An invalid path has the empty text.
#include <cstddef>
#include <cstdint>

class PathStringBase {
public:
    static constexpr size_t kMaxLength = 1024;

    explicit PathStringBase(const char* path);

    bool IsValid() const { return m_valid; }
    const char* c_str() const { return m_text; }
    size_t Length() const { return m_length; }
    bool operator==(const PathStringBase& other) const;

private:
    char m_text[kMaxLength + 1];
    uint16_t m_length = 0;
    bool m_valid = false;
};

// The same normal form with the letters as given, into out; false, with the
// empty text, when the path is not valid or does not fit outSize bytes.
bool NormalisePath(const char* path, char* out, size_t outSize);

template <int N>
class PathString : public PathStringBase {
public:
    explicit PathString(const char* path) : PathStringBase(path) {}
};
