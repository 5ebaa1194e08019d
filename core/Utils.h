#pragma once
// Number-to-text conversions, and the one reading of a whole number that
// command lines use.
#include <cstddef>
#include <cstdint>

namespace Utils {

// Decimal text of a signed integer, '-' first for negatives. The text lives
// in a static buffer that the next call overwrites.
const char* itoa(int value);

// The digits of `value` in `base` (2 or more), most significant first, each
// from `digit` (0 to base - 1), padded on the left with '0' to
// `minimumLength`, and terminated. Answers the text's length, or -1 (with
// the empty text when there is room for it) when the base is below 2 or the
// text and its terminator do not fit `destinationSize` bytes.
int FormatNumber(char* destination, size_t destinationSize, uint32_t value, int base, int minimumLength,
                 char (*digit)(int));

// Reads `text` whole as a decimal whole number (an optional sign, then
// digits only) within [low, high]. False, leaving `out` as it is, for empty
// text, any other character, or a value outside the range (however many
// digits it has).
bool ParseWholeNumber(const char* text, long long low, long long high, long long* out);

}  // namespace Utils

// Decimal text of `value` with `decimals` decimals (0 to 19), rounded; the
// empty text for any other count. A static buffer that the next call
// overwrites.
const char* FloatToString(float value, int decimals);
