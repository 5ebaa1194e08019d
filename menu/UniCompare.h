#pragma once
// Comparing 16-bit texts as the menus sort them.
#include <cstddef>
#include <cstdint>

// The difference at the first differing character of a and b within count
// characters (a text ends at its 0), 0 when none differs. With ignoreCase
// the characters compare by their alphabetical key (case and the accents
// of Latin-1 letters ignored), else by their codes.
int UniCompareAlphabetical(const uint16_t* a, const uint16_t* b, size_t count, bool ignoreCase);
// The alphabetical key of one character.
uint16_t UniAlphabeticalKey(uint16_t c);
