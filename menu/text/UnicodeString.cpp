/*
 * Implements a string of 16-bit characters that either owns its buffer or borrows someone else's
 * text. Owned buffers come from the small-block allocator and end with a 0 that the capacity does
 * not count. Methods that change text in place first make sure the string owns its buffer, so
 * borrowed text is not written. When a buffer is too small, the new one is filled before the old
 * one is freed, because the source may lie in the old one. The free functions at the end work on
 * bare 0-ended text and supply the comparing and case rules.
 */
#include "menu/text/UnicodeString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/CrashScreen.h"
#include "core/SmallBlockAllocator.h"

namespace {

// The extra character is the terminator: a capacity of 10 takes 22 bytes.
uint16_t* AllocChars(uint32_t capacity) {
    return static_cast<uint16_t*>(SmallBlockAllocator::Alloc((capacity + 1) * 2));
}

// The allocator is told the block's size on freeing, so m_capacity must stay the value the buffer
// was allocated with.
void FreeChars(uint16_t* buffer, uint32_t capacity) { SmallBlockAllocator::OutlineFree(buffer, (capacity + 1) * 2); }

// A string never passes the 15-bit capacity: truncating the capacity would
// leave a buffer smaller than its length.
void CheckLength(uint32_t length) {
    if (length > kUnicodeStringMaxChars)
        FatalErrorf("UnicodeString: %u characters, more than %u", length, kUnicodeStringMaxChars);
}

std::vector<uint16_t> Widen(const char* text) {
    std::vector<uint16_t> wide;
    // Going through unsigned char keeps codes 128 to 255 as they are; a signed char would turn
    // 0xE9 into 0xFFE9.
    for (; *text != 0; ++text) wide.push_back(static_cast<unsigned char>(*text));
    return wide;
}

}  // namespace

UnicodeString::UnicodeString(int capacity) : m_owner(1), m_capacity(0) {
    // A negative capacity counts as 0, which still allocates a buffer for the terminator.
    if (capacity < 0) capacity = 0;
    CheckLength(static_cast<uint32_t>(capacity));
    m_buffer = AllocChars(static_cast<uint32_t>(capacity));
    m_buffer[0] = 0;
    m_capacity = static_cast<uint16_t>(capacity);
}

// A copy of a borrowed string owns its characters; UpperCase, LowerCase and StripSpaces rely on
// this to get a buffer they may write. The copy is sized to the length, not to the source's
// capacity.
UnicodeString::UnicodeString(const UnicodeString& other) : m_owner(1), m_capacity(0) { Append(other); }

// The ownership flag moves with the buffer, so a borrowed string stays borrowed. The source is
// left without a buffer, and its destructor has nothing to free.
UnicodeString::UnicodeString(UnicodeString&& other) noexcept
    : m_buffer(other.m_buffer), m_length(other.m_length), m_owner(other.m_owner), m_capacity(other.m_capacity) {
    other.m_buffer = nullptr;
    other.m_length = 0;
    other.m_owner = 1;
    other.m_capacity = 0;
}

UnicodeString& UnicodeString::operator=(const UnicodeString& other) {
    if (this == &other) return *this;
    // Assigning a string without a buffer gives up this string's buffer as well.
    if (other.m_buffer == nullptr) {
        Erase(true);
        return *this;
    }
    // Keeps an owned buffer, so AppendChars can reuse it when its capacity is enough.
    Erase(false);
    if (!IsOwner()) {
        m_buffer = nullptr;
        m_owner = 1;
        m_capacity = 0;
    }
    AppendChars(other.m_buffer, other.m_length);
    return *this;
}

UnicodeString& UnicodeString::operator=(UnicodeString&& other) noexcept {
    // Without this test a self-move would free the buffer and then lose the text.
    if (this == &other) return *this;
    FreeOwned();
    m_buffer = other.m_buffer;
    m_length = other.m_length;
    m_owner = other.m_owner;
    m_capacity = other.m_capacity;
    other.m_buffer = nullptr;
    other.m_length = 0;
    other.m_owner = 1;
    other.m_capacity = 0;
    return *this;
}

UnicodeString::~UnicodeString() { FreeOwned(); }

// Leaves m_length untouched, so a caller must set it afterwards. A borrowed buffer is only
// forgotten.
void UnicodeString::FreeOwned() {
    if (m_owner && m_buffer != nullptr) FreeChars(m_buffer, m_capacity);
    m_buffer = nullptr;
    m_capacity = 0;
    m_owner = 1;
}

uint16_t* UnicodeString::Grow(uint32_t newLength) {
    CheckLength(newLength);
    // Allocates exactly what is needed, with no spare room; the caller copies the characters and
    // frees the old buffer.
    return AllocChars(newLength);
}

void UnicodeString::BuildFromZelString(const uint16_t* text) {
    if (text == nullptr) {
        Erase(false);
        return;
    }
    const uint32_t length = unilen(text);
    CheckLength(length);
    // Only an owned buffer that is large enough is reused. A borrowed one is replaced, whatever
    // its length.
    if (!(m_owner && m_buffer != nullptr && m_capacity >= length)) {
        FreeOwned();
        m_buffer = AllocChars(length);
        m_capacity = static_cast<uint16_t>(length);
        m_owner = 1;
    }
    // The text may lie inside this string's own buffer, so the ranges can overlap. The count
    // includes the terminator.
    std::memmove(m_buffer, text, (length + 1) * 2);
    m_length = static_cast<uint16_t>(length);
}

void UnicodeString::BuildFromAsciiString(const char* text) {
    if (text == nullptr) {
        Erase(false);
        return;
    }
    const size_t length = std::strlen(text);
    // Clamped before the cast, so a length above 32 bits cannot wrap to a small number and pass
    // the check.
    CheckLength(static_cast<uint32_t>(std::min<size_t>(length, 0xFFFFFFFFu)));
    if (!(m_owner && m_buffer != nullptr && m_capacity >= length)) {
        FreeOwned();
        m_buffer = AllocChars(static_cast<uint32_t>(length));
        m_capacity = static_cast<uint16_t>(length);
        m_owner = 1;
    }
    for (size_t i = 0; i < length; ++i) m_buffer[i] = static_cast<unsigned char>(text[i]);
    m_buffer[length] = 0;
    m_length = static_cast<uint16_t>(length);
}

void UnicodeString::BuildFromNumber(int value) {
    Erase(false);
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Append(text);
}

void UnicodeString::CreateFromCharPtr(const uint16_t* text) {
    FreeOwned();
    // Borrowed: never written through, never freed.
    m_buffer = const_cast<uint16_t*>(text);
    m_length = text == nullptr ? 0 : unilen(text);
    // With no ownership and a capacity of 0, AppendChars and ReplaceChars take their copying
    // branch at the first change.
    m_owner = 0;
    m_capacity = 0;
}

void UnicodeString::SetSize(uint16_t capacity) {
    CheckLength(capacity);
    // A large enough owned buffer is kept with its greater capacity, but the old text is dropped
    // either way.
    if (!m_owner || m_buffer == nullptr || m_capacity < capacity) {
        FreeOwned();
        m_buffer = AllocChars(capacity);
        m_capacity = capacity;
        m_owner = 1;
    }
    m_buffer[0] = 0;
    m_length = 0;
}

void UnicodeString::GetAsciiString(char* out) const {
    // `out` needs room for the length plus a terminator. Only the low byte survives, so 0x20AC
    // becomes 0xAC, where ToAscii would give '?'.
    for (uint16_t i = 0; i < m_length; ++i) out[i] = static_cast<char>(m_buffer[i] & 0xFF);
    out[m_buffer == nullptr ? 0 : m_length] = 0;
}

void UnicodeString::GetWholeString(uint16_t* out) const {
    // Handled apart because a string without a buffer has no terminator to copy.
    if (m_buffer == nullptr || m_length == 0) {
        out[0] = 0;
        return;
    }
    std::memcpy(out, m_buffer, (m_length + 1u) * 2);
}

UnicodeString UnicodeString::Left(uint16_t n) const {
    UnicodeString out;
    if (m_buffer == nullptr) return out;
    // A count past the end is cut to the length, so the result is then the whole string.
    out.AppendChars(m_buffer, n < m_length ? n : m_length);
    return out;
}

UnicodeString UnicodeString::Right(uint16_t n) const {
    UnicodeString out;
    if (m_buffer == nullptr) return out;
    const uint16_t count = n < m_length ? n : m_length;
    // For "Hello" and 2, the copy starts at 5 - 2 = 3 and gives "lo".
    out.AppendChars(m_buffer + (m_length - count), count);
    return out;
}

bool UnicodeString::Find(const UnicodeString& what, uint16_t& position) const {
    return FindChars(what.m_buffer, what.m_length, position);
}

// `position` is both the place to start from and the place found; when nothing is found it keeps
// its value. An empty token is found at once where the search starts.
bool UnicodeString::FindChars(const uint16_t* chars, uint16_t count, uint16_t& position) const {
    if (m_length < count) return false;
    if (count == 0 || chars == nullptr) return true;
    if (m_buffer == nullptr) return false;
    uint32_t p = position;
    while (p + count <= m_length) {
        if (unicmp(m_buffer + p, chars, count, false) == 0) {
            position = static_cast<uint16_t>(p);
            return true;
        }
        ++p;
    }
    return false;
}

bool UnicodeString::FindNewLineOrCarriageReturn(uint16_t& position) const {
    // The search begins at 0 whatever the caller passed in. When there is no line break,
    // `position` ends up equal to the length.
    position = 0;
    for (; position < m_length; ++position)
        if (m_buffer[position] == 10 || m_buffer[position] == 13) return true;
    return false;
}

// With `freeBuffer` false, an owned buffer is kept for the next text and merely emptied; with
// true, it is given back.
void UnicodeString::Erase(bool freeBuffer) {
    if (freeBuffer) {
        FreeOwned();
        m_length = 0;
        return;
    }
    m_length = 0;
    if (m_buffer == nullptr) return;
    if (!m_owner) {
        // A borrowed buffer is never written: forget it instead.
        m_buffer = nullptr;
        m_owner = 1;
        m_capacity = 0;
        return;
    }
    m_buffer[0] = 0;
}

void UnicodeString::Append(const UnicodeString& other) {
    if (other.m_buffer == nullptr) return;
    if (&other == this) {
        const UnicodeString copy(other);
        AppendChars(copy.m_buffer, copy.m_length);
        return;
    }
    AppendChars(other.m_buffer, other.m_length);
}

void UnicodeString::Append(const char* text) {
    if (text == nullptr) return;
    const std::vector<uint16_t> wide = Widen(text);
    AppendChars(wide.data(), static_cast<uint32_t>(wide.size() & 0xFFFF));
}

// `chars` needs no terminator, as one is written after the new end.
void UnicodeString::AppendChars(const uint16_t* chars, uint32_t count) {
    const uint32_t newLength = m_length + count;
    CheckLength(newLength);
    if (m_owner && m_buffer != nullptr && m_capacity >= newLength) {
        std::memmove(m_buffer + m_length, chars, count * 2);
    } else {
        // Appending 3 characters to a full string of 5 allocates a capacity of 8. Both parts are
        // copied before FreeOwned, since `chars` may point into the old buffer.
        uint16_t* fresh = Grow(newLength);
        if (m_buffer != nullptr) std::memcpy(fresh, m_buffer, m_length * 2u);
        std::memcpy(fresh + m_length, chars, count * 2);
        FreeOwned();
        m_buffer = fresh;
        m_owner = 1;
        m_capacity = static_cast<uint16_t>(newLength);
    }
    m_length = static_cast<uint16_t>(newLength);
    m_buffer[m_length] = 0;
}

void UnicodeString::Truncate(uint16_t n) {
    if (m_buffer == nullptr || n >= m_length) return;
    // Cutting in place would write a 0 into borrowed text, so the string takes an owned copy of
    // its head instead.
    if (!m_owner) {
        const UnicodeString head = Left(n);
        *this = head;
        return;
    }
    m_length = n;
    m_buffer[n] = 0;
}

bool UnicodeString::ReplaceChars(const uint16_t* token, uint16_t count, const UnicodeString& replacement,
                                 uint16_t& position) {
    if (!FindChars(token, count, position)) return false;
    // Held aside: the replacement may be this string itself.
    const std::vector<uint16_t> inserted(replacement.m_buffer, replacement.m_buffer + replacement.m_length);
    const uint32_t added = static_cast<uint32_t>(inserted.size());
    // Traced for "Hi %s!" with "%s" replaced by "Bob": found at 3, the new length is 6 + 3 - 2 =
    // 7, and the tail from 5 is the "!" with its terminator, 2 characters.
    const uint32_t newLength = m_length + added - count;
    CheckLength(newLength);
    if (m_buffer == nullptr) {
        // Only an empty token is found in a string without buffer.
        AppendChars(inserted.data(), added);
        return true;
    }
    const uint32_t tailFrom = position + count;
    const uint32_t tailLength = m_length - tailFrom + 1;  // with the terminator
    if (m_owner && m_capacity >= newLength) {
        // The tail moves first, because a replacement longer than the token would overwrite its
        // start. Old and new place can overlap, hence memmove.
        std::memmove(m_buffer + position + added, m_buffer + tailFrom, tailLength * 2);
        if (added != 0) std::memcpy(m_buffer + position, inserted.data(), added * 2);
    } else {
        // A borrowed string also comes here, so the borrowed text keeps its token.
        uint16_t* fresh = Grow(newLength);
        std::memcpy(fresh, m_buffer, position * 2u);
        if (added != 0) std::memcpy(fresh + position, inserted.data(), added * 2);
        std::memcpy(fresh + position + added, m_buffer + tailFrom, tailLength * 2);
        FreeOwned();
        m_buffer = fresh;
        m_owner = 1;
        m_capacity = static_cast<uint16_t>(newLength);
    }
    m_length = static_cast<uint16_t>(newLength);
    return true;
}

// Changes the first instance only. A null token counts as an empty one, which is found at 0, so
// the replacement goes in front.
bool UnicodeString::Replace(const char* token, const UnicodeString& replacement) {
    const std::vector<uint16_t> wide = Widen(token == nullptr ? "" : token);
    uint16_t position = 0;
    return ReplaceChars(wide.data(), static_cast<uint16_t>(wide.size()), replacement, position);
}

void UnicodeString::ReplaceAllInstances(const char* token, const UnicodeString& replacement) {
    const std::vector<uint16_t> wide = Widen(token == nullptr ? "" : token);
    uint16_t position = 0;
    while (ReplaceChars(wide.data(), static_cast<uint16_t>(wide.size()), replacement, position)) {
    }
}

void UnicodeString::UpperCase() {
    if (m_buffer == nullptr) return;
    // The letters are changed in place, so a borrowed string is first exchanged for an owned copy
    // of itself.
    if (!m_owner) *this = UnicodeString(*this);
    for (uint16_t i = 0; i < m_length; ++i)
        if (m_buffer[i] < 256) m_buffer[i] = UniToUpper(m_buffer[i]);
}

void UnicodeString::LowerCase() {
    if (m_buffer == nullptr) return;
    if (!m_owner) *this = UnicodeString(*this);
    for (uint16_t i = 0; i < m_length; ++i)
        if (m_buffer[i] < 256) m_buffer[i] = UniToLower(m_buffer[i]);
}

// Removes spaces at the end only: two spaces after "ab" go and the result is true. A text of
// nothing but spaces keeps its first one and returns false.
bool UnicodeString::StripSpaces() {
    if (m_buffer == nullptr || m_length == 0) return true;
    if (!m_owner) *this = UnicodeString(*this);
    int i = m_length - 1;
    while (m_buffer[i] == 32) {
        if (i == 0) return false;
        m_buffer[i] = 0;
        --m_length;
        --i;
    }
    return true;
}

bool UnicodeString::operator==(const UnicodeString& other) const {
    // The length test lets two empty strings compare equal, with or without buffers, and keeps
    // memcmp away from a null pointer. Case and accents count.
    return m_length == other.m_length && (m_length == 0 || std::memcmp(m_buffer, other.m_buffer, m_length * 2u) == 0);
}

std::string UnicodeString::ToAscii() const {
    std::string out;
    for (uint16_t i = 0; i < m_length; ++i) out.push_back(m_buffer[i] < 128 ? static_cast<char>(m_buffer[i]) : '?');
    return out;
}

std::string UnicodeString::ToTerminalText() const {
    std::string out;
    for (uint16_t i = 0; i < m_length; ++i) {
        // Code 0x80 stands for the euro sign here and is written as U+20AC, the UTF-8 bytes E2 82
        // AC. Other codes pass as they are: 0xE9 becomes C3 A9.
        const uint32_t code = m_buffer[i] == 0x80 ? 0x20AC : m_buffer[i];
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

// The text must not be null and must end with a 0; nothing else stops the count.
uint16_t unilen(const uint16_t* text) {
    uint16_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

void unicpy(uint16_t* to, const uint16_t* from) {
    // The test comes after the copy, so the terminator is copied too and `to` needs unilen(from) +
    // 1 characters.
    do {
        *to++ = *from;
    } while (*from++ != 0);
}

// A 0 does not stop the comparison, so both texts must have `count` readable characters. The sign
// of the result gives the order by code.
int unicmp(const uint16_t* a, const uint16_t* b, uint16_t count, bool unaccent) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t ca = unaccent ? GetUnaccentedLetter(a[i]) : a[i];
        const uint16_t cb = unaccent ? GetUnaccentedLetter(b[i]) : b[i];
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    }
    return 0;
}

int UniCompareAlphabetical(const uint16_t* a, const uint16_t* b, size_t count, bool ignoreCase) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t ca = a[i];
        uint16_t cb = b[i];
        if (ignoreCase) {
            // Upper case is applied only when both characters are below 256. Then 0xE9 becomes
            // 0xC9 and after that 'E', so it equals 'e'. Against a wider character, a plain letter
            // keeps its case.
            if (ca < 256 && cb < 256) {
                ca = GetUnaccentedLetter(UniToUpper(ca));
                cb = GetUnaccentedLetter(UniToUpper(cb));
            } else {
                ca = GetUnaccentedLetter(ca);
                cb = GetUnaccentedLetter(cb);
            }
        }
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    }
    return 0;
}

bool UniIsSingleByte(const uint16_t* text) {
    // An empty text passes as single-byte.
    for (; *text != 0; ++text)
        if ((*text & 0xFF00) != 0) return false;
    return true;
}

uint16_t UniToUpper(uint16_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 32);
    if (c == 0x9A || c == 0x9E) return static_cast<uint16_t>(c - 0x10);
    // The gaps leave 0xF0, 0xF7, 0xFE and 0xFF unchanged. 0xF7 is the division sign, and taking
    // 0x20 off it would give the multiplication sign.
    if ((c >= 0xE0 && c <= 0xEF) || (c >= 0xF1 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFD))
        return static_cast<uint16_t>(c - 0x20);
    return c;
}

uint16_t UniToLower(uint16_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(c + 32);
    // The gap at 0xD7 keeps the multiplication sign from turning into the division sign.
    if ((c >= 0xC0 && c <= 0xCF) || (c >= 0xD1 && c <= 0xD6) || (c >= 0xD9 && c <= 0xDD))
        return static_cast<uint16_t>(c + 0x20);
    return c;
}

// Accented small letters give the capital too: 0xE9 is entry 0x29, 'E'. A plain 'e' stays as it
// is, so a comparison that ignores case must apply UniToUpper first.
uint16_t GetUnaccentedLetter(uint16_t c) {
    if (c == 0x8A || c == 0x9A) return 'S';
    if (c == 0x8E || c == 0x9E) return 'Z';
    if (c < 0xC0 || c > 0xFD) return c;
    // 0xC0-0xFD by their base capital; 0 keeps the code.
    static const char kBase[0xFE - 0xC0 + 1] =
        "AAAAAAACEEEEIIII"  // C0-CF
        "\0NOOOOO\0OUUUU" "Y\0\0"  // D0-DF
        "AAAAAAACEEEEIIII"  // E0-EF
        "\0NOOOOO\0OUUUU" "Y";  // F0-FD
    const char base = kBase[c - 0xC0];
    return base != 0 ? static_cast<uint16_t>(static_cast<unsigned char>(base)) : c;
}
