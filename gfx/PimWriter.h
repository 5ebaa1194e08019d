#pragma once
// Writes ".pim" images (the layout is described in gfx/BitMap.h).
#include <cstdint>
#include <vector>

struct PimImage {
    uint8_t formatCode = 0;      // 0 PSMCT32, 1 PSMCT24, 2 PSMCT16, 3 PSMT8, 4 PSMT4
    uint8_t clutFormatCode = 0;  // 0 32-bit entries, 1 16-bit entries
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t translucency = 1;
    uint8_t mipLevels = 0;
    uint8_t alphaFlags = 2;
    uint8_t ta0 = 128;
    uint8_t ta1 = 28;
    uint8_t clutCount = 1;
    std::vector<uint8_t> clut;                // in linear order; every CLUT in a row
    std::vector<std::vector<uint8_t>> levels;  // texels of the top level, then each mip level
};

// Bytes of the file: the header, the CLUT(s), then each level padded to a
// whole quadword.
std::vector<uint8_t> WritePim(const PimImage& image);
