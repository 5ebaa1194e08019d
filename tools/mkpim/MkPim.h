#pragma once
// PNG pixels to a ".pim" image (gfx/BitMap.h has the layout).
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/PimWriter.h"

struct MkPimOptions {
    uint8_t formatCode = 0;   // 0 PSMCT32, 1 PSMCT24, 2 PSMCT16, 3 PSMT8, 4 PSMT4
    bool clut16 = false;      // 16-bit CLUT entries for the indexed formats
    uint8_t mipLevels = 0;
    uint8_t ta0 = 128;
    uint8_t ta1 = 28;
};

// Names accepted by --format: "ct32", "ct24", "ct16", "t8", "t4"; -1 for others.
int PimFormatCode(const std::string& name);

// Converts width x height RGBA pixels (PNG alpha 255 becomes the chip's 128).
// Indexed formats take the picture's own colours in order of first use and
// refuse a picture with more colours than the table holds. False with the
// reason in error.
bool MakePim(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, const MkPimOptions& options,
             PimImage& out, std::string& error);
