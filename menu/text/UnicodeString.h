#pragma once
// The one string type of every displayed text: 16-bit characters (codes
// below 256 follow code page 1252), a 16-bit length, an owner bit and a
// 15-bit capacity. A string either owns its buffer, exactly capacity + 1
// characters from the small-block allocator, or borrows stored text (the
// loaded text file) that it never writes or frees; changing a borrowed
// string first gives it a buffer of its own. Growth allocates exactly what
// is needed, so small-block pages stay dense.
#include <cstddef>
#include <cstdint>
#include <string>

class BitMap;
class DrawList;

// The longest string: the capacity has 15 bits.
constexpr uint32_t kUnicodeStringMaxChars = 0x7FFF;

class UnicodeString {
public:
    // Empty, no buffer, owner, capacity 0.
    UnicodeString() : m_owner(1), m_capacity(0) {}
    // Empty with an owned buffer of `capacity` characters.
    explicit UnicodeString(int capacity);
    UnicodeString(const UnicodeString& other);
    UnicodeString(UnicodeString&& other) noexcept;
    UnicodeString& operator=(const UnicodeString& other);
    UnicodeString& operator=(UnicodeString&& other) noexcept;
    ~UnicodeString();

    // Building. Null text empties the string.
    void BuildFromAsciiString(const char* text);
    void BuildFromZelString(const uint16_t* text);
    void BuildFromNumber(int value);
    // Borrows stored text: no copy; never written or freed by this string.
    void CreateFromCharPtr(const uint16_t* text);
    // Empty with room for at least `capacity` characters.
    void SetSize(uint16_t capacity);

    // Reading. A string without buffer reads as empty.
    void GetAsciiString(char* out) const;
    void GetWholeString(uint16_t* out) const;
    UnicodeString Left(uint16_t n) const;
    UnicodeString Right(uint16_t n) const;
    bool Find(const UnicodeString& what, uint16_t& position) const;
    bool FindChars(const uint16_t* chars, uint16_t count, uint16_t& position) const;
    bool FindNewLineOrCarriageReturn(uint16_t& position) const;

    // Changing.
    void Erase(bool freeBuffer = false);
    void Append(const UnicodeString& other);
    void Append(const char* text);
    void AppendChars(const uint16_t* chars, uint32_t count);
    void Truncate(uint16_t n);
    bool Replace(const char* token, const UnicodeString& replacement);
    // The token must be non-empty and absent from the replacement.
    void ReplaceAllInstances(const char* token, const UnicodeString& replacement);
    bool ReplaceChars(const uint16_t* token, uint16_t count, const UnicodeString& replacement, uint16_t& position);
    void UpperCase();
    void LowerCase();
    bool StripSpaces();

    // Measuring and drawing in a font slot (menu/text/Fonts.h).
    void GetDimensions(unsigned slot, float scaleX, float scaleY, int* width, int* top) const;
    void GetBitMapDimensions(unsigned slot, int letterSpacing, int* width, int* ascent, int* descent, bool palScale,
                             float scaleX, float scaleY) const;
    void DrawToBitMap(uint8_t* pixels, int width, int height, unsigned slot, int x, int baseline,
                      int letterSpacing) const;
    // Writes the sprites of the string's single-byte glyphs at `out`; gives
    // the 16-byte units written and the pen's end x (1/16 pixel, around the
    // drawing offset). Double-byte glyphs are deferred to the flush.
    uint32_t DrawToPacket(uint64_t* out, unsigned slot, int penX, int penY, uint32_t colour, float scaleX,
                          float scaleY, int* endX = nullptr) const;
    // The same turned a quarter turn: clockwise (text running down) or not.
    uint32_t DrawRotatedToPacket(uint64_t* out, unsigned slot, int penX, int penY, uint32_t colour, float scaleX,
                                 float scaleY, bool clockwise, int* endY = nullptr) const;
    // Draws the deferred double-byte glyphs (their font textures first)
    // into the draw list and empties both lists; nothing when both are empty.
    static void FlushDeferredGlyphs(DrawList& list);
    static size_t DeferredGlyphCount();

    // Inspection.
    const uint16_t* GetBuffer() const { return m_buffer; }
    uint16_t GetLength() const { return m_length; }
    uint16_t GetCapacity() const { return m_capacity; }
    bool IsOwner() const { return m_owner != 0; }
    bool IsEmpty() const { return m_length == 0; }
    size_t Length() const { return m_length; }
    uint16_t At(size_t i) const { return i < m_length ? m_buffer[i] : 0; }
    bool operator==(const UnicodeString& other) const;
    // The text with characters above 127 as '?', for logs and tools.
    std::string ToAscii() const;
    // The text for a terminal, in UTF-8 (code 0x80 is the euro sign).
    std::string ToTerminalText() const;

private:
    // A new owned buffer of exactly `newLength` characters and the terminator.
    uint16_t* Grow(uint32_t newLength);
    void FreeOwned();

    uint16_t* m_buffer = nullptr;
    uint16_t m_length = 0;
    uint16_t m_owner : 1;
    uint16_t m_capacity : 15;
};

// Zero-terminated 16-bit arrays.
uint16_t unilen(const uint16_t* text);
void unicpy(uint16_t* to, const uint16_t* from);
// Exactly `count` characters, not stopping at a terminator; with `unaccent`
// through GetUnaccentedLetter. The difference of the first differing pair.
int unicmp(const uint16_t* a, const uint16_t* b, uint16_t count, bool unaccent);
// As unicmp; with `ignoreCase` characters below 256 compare by their
// unaccented capital, others unaccented.
int UniCompareAlphabetical(const uint16_t* a, const uint16_t* b, size_t count, bool ignoreCase);
bool UniIsSingleByte(const uint16_t* text);
uint16_t UniToUpper(uint16_t c);
uint16_t UniToLower(uint16_t c);
uint16_t GetUnaccentedLetter(uint16_t c);
