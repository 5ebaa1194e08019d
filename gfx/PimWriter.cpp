#include "gfx/PimWriter.h"

#include "platform/ByteOrder.h"

std::vector<uint8_t> WritePim(const PimImage& image) {
    std::vector<uint8_t> out(16, 0);
    out[4] = image.formatCode;
    out[5] = image.clutFormatCode;
    platform::WriteU16LE(&out[6], image.width);
    platform::WriteU16LE(&out[8], image.height);
    out[10] = image.translucency;
    out[11] = image.mipLevels;
    out[12] = image.alphaFlags;
    out[13] = image.ta0;
    out[14] = image.ta1;
    out[15] = image.clutCount;
    out.insert(out.end(), image.clut.begin(), image.clut.end());
    for (const std::vector<uint8_t>& level : image.levels) {
        out.insert(out.end(), level.begin(), level.end());
        out.resize((out.size() + 15) & ~size_t(15), 0);
    }
    return out;
}
