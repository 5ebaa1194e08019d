#include "menu/UniCompare.h"

uint16_t UniAlphabeticalKey(uint16_t c) {
    // Latin-1 letters 0xC0-0xFF by their base letter (0 keeps the code).
    static const char kBase[64 + 1] =
        "AAAAAAACEEEEIIII"  // C0-CF
        "DNOOOOO\0OUUUUY\0S"  // D0-DF (multiplication sign, thorn kept)
        "AAAAAAACEEEEIIII"  // E0-EF
        "DNOOOOO\0OUUUUY\0Y";  // F0-FF (division sign, thorn kept)
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 'a' + 'A');
    if (c >= 0xC0 && c <= 0xFF && kBase[c - 0xC0] != 0) return static_cast<uint16_t>(kBase[c - 0xC0]);
    return c;
}

int UniCompareAlphabetical(const uint16_t* a, const uint16_t* b, size_t count, bool ignoreCase) {
    for (size_t i = 0; i < count; ++i) {
        const uint16_t ca = ignoreCase ? UniAlphabeticalKey(a[i]) : a[i];
        const uint16_t cb = ignoreCase ? UniAlphabeticalKey(b[i]) : b[i];
        if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
        if (a[i] == 0) break;
    }
    return 0;
}
