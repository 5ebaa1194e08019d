/*
 * Packs an image into one zero-filled buffer: a 16-byte header, the CLUT bytes, then the levels.
 * Header bytes 0 to 3 stay zero.
 */
#include "gfx/PimWriter.h"

#include <cstring>

#include "platform/ByteOrder.h"

std::vector<uint8_t> WritePim(const PimImage& image) {
    // The whole size first, then copies into place: each level starts on a
    // 16-byte boundary.
    size_t total = 16 + image.clut.size();
    // With a 1024-byte CLUT and one 100-byte level, 16 + 1024 + 100 = 1140 rounds up to 1152. The
    // copy loop below must round the same way.
    for (const std::vector<uint8_t>& level : image.levels) total = (total + level.size() + 15) & ~size_t(15);
    std::vector<uint8_t> out(total, 0);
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
    size_t at = 16;
    if (!image.clut.empty()) std::memcpy(out.data() + at, image.clut.data(), image.clut.size());
    at += image.clut.size();
    for (const std::vector<uint8_t>& level : image.levels) {
        if (!level.empty()) std::memcpy(out.data() + at, level.data(), level.size());
        at = (at + level.size() + 15) & ~size_t(15);
    }
    return out;
}
