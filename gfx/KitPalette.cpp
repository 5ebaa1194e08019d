/*
 * Finds the commonest palette index in a block of texels, and shifts a whole palette by the
 * difference between two reference colours.
 */
#include "gfx/KitPalette.h"

#include <cstring>

#include "platform/ByteOrder.h"

int ObtainModa(const uint8_t* texels, uint32_t rowWidth, uint32_t, uint32_t x, uint32_t y, uint32_t columns,
               uint32_t rows) {
    if (texels == nullptr || columns == 0 || rows == 0) return -1;
    uint32_t counts[256] = {};
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) ++counts[texels[(y + r) * rowWidth + x + c]];
    uint32_t best = 0;
    for (uint32_t v = 1; v < 256; ++v)
        if (counts[v] > counts[best]) best = v;
    // Counting uses the texel values as they are; only the result is converted, so 8 gives 16 and
    // 17 gives 9.
    return static_cast<int>(Csm1Index(best));
}

void ProcessClut(const uint32_t* source, int sourceIndex, uint32_t* target, int targetIndex, bool darker) {
    if (source == nullptr || target == nullptr || sourceIndex < 0 || sourceIndex > 255 || targetIndex < 0 ||
        targetIndex > 255)
        return;
    uint8_t src[4], ref[4];
    std::memcpy(src, source + sourceIndex, 4);
    std::memcpy(ref, target + targetIndex, 4);
    int delta[3];
    // Worked out before the loop, which also rewrites the target's reference entry. From 60 to 100
    // the shift is 40, or 15 when darker; an entry of 250 then stops at 255. Alpha is left alone.
    for (int c = 0; c < 3; ++c) delta[c] = int(src[c]) - int(ref[c]) - (darker ? 25 : 0);
    for (int i = 0; i < 256; ++i) {
        uint8_t e[4];
        std::memcpy(e, target + i, 4);
        for (int c = 0; c < 3; ++c) {
            const int v = int(e[c]) + delta[c];
            e[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        std::memcpy(target + i, e, 4);
    }
}
