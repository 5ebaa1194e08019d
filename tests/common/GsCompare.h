#pragma once
// Comparing a frame the host chip drew with the reference's picture of the
// same packets (tests/common/ReferenceGs.h): both read back as RGBA8, then
// the mean and largest channel difference and the pixels that differ by
// more than a tolerance.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "platform/DmaRecording.h"
#include "platform/Png.h"
#include "tests/common/ReferenceGs.h"

namespace test {

struct ImageDifference {
    bool sameSize = true;
    uint64_t pixels = 0;          // pixels compared
    double meanChannel = 0;       // mean absolute difference over the compared channels
    int maxChannel = 0;           // largest absolute difference of one channel
    uint64_t overTolerance = 0;   // pixels with a channel differing by more than the tolerance
    // The first such pixel, for a failure message (-1 when none).
    int64_t firstX = -1, firstY = -1;
};

// Compares R, G and B (and A when withAlpha) of two images of one size.
inline ImageDifference CompareRgba(const platform::RgbaImage& a, const platform::RgbaImage& b, int tolerance,
                                   bool withAlpha = false) {
    ImageDifference d;
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
        d.sameSize = false;
        return d;
    }
    const int channels = withAlpha ? 4 : 3;
    uint64_t sum = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const size_t at = (size_t(y) * a.width + x) * 4;
            int worst = 0;
            for (int c = 0; c < channels; ++c) {
                const int diff = std::abs(int(a.pixels[at + c]) - int(b.pixels[at + c]));
                sum += uint64_t(diff);
                worst = std::max(worst, diff);
            }
            d.maxChannel = std::max(d.maxChannel, worst);
            if (worst > tolerance) {
                if (d.overTolerance == 0) {
                    d.firstX = x;
                    d.firstY = y;
                }
                ++d.overTolerance;
            }
        }
    d.pixels = uint64_t(a.width) * a.height;
    d.meanChannel = d.pixels ? double(sum) / double(d.pixels * channels) : 0.0;
    return d;
}

// A one-line account for test failure messages.
inline std::string DescribeDifference(const ImageDifference& d) {
    if (!d.sameSize) return "images differ in size";
    char text[160];
    std::snprintf(text, sizeof text, "mean %.3f, max %d, %llu of %llu pixels over tolerance (first at %lld,%lld)",
                  d.meanChannel, d.maxChannel, (unsigned long long)d.overTolerance, (unsigned long long)d.pixels,
                  (long long)d.firstX, (long long)d.firstY);
    return text;
}

// A frame-buffer rectangle of the host chip's memory as RGBA8, converted as
// ReferenceGs::ReadRgba converts (alpha as the chip means it: 24-bit 0x80,
// 16-bit 0x80 or 0). fbp is in pages, fbw in units of 64 pixels.
inline platform::RgbaImage ReadChipRgba(const platform::GsMemory& memory, uint32_t fbp, uint32_t fbw, uint8_t psm,
                                        uint32_t x0, uint32_t y0, uint32_t width, uint32_t height) {
    platform::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * height * 4);
    const bool narrow = platform::GsTransferBits(psm) == 16;
    const bool noAlpha = psm == platform::kPsmCt24 || psm == platform::kPsmZ24;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = memory.ReadPixel(psm, fbp * 32, fbw, x0 + x, y0 + y);
            uint8_t* out = &image.pixels[(size_t(y) * width + x) * 4];
            if (narrow) {
                out[0] = uint8_t((v & 0x1F) << 3);
                out[1] = uint8_t(((v >> 5) & 0x1F) << 3);
                out[2] = uint8_t(((v >> 10) & 0x1F) << 3);
                out[3] = (v & 0x8000) ? 0x80 : 0;
            } else {
                out[0] = uint8_t(v);
                out[1] = uint8_t(v >> 8);
                out[2] = uint8_t(v >> 16);
                out[3] = noAlpha ? 0x80 : uint8_t(v >> 24);
            }
        }
    return image;
}

// The same, from the buffer the chip's FRAME_1 (context 0) or FRAME_2 names.
inline platform::RgbaImage ReadChipFrame(const platform::GsChip& chip, int context, uint32_t x, uint32_t y,
                                         uint32_t width, uint32_t height) {
    const uint64_t frame = chip.Register(uint8_t(0x4C + (context ? 1 : 0)));
    return ReadChipRgba(chip.Memory(), uint32_t(frame & 0x1FF), uint32_t((frame >> 16) & 0x3F),
                        uint8_t((frame >> 24) & 0x3F), x, y, width, height);
}

// One recording drawn by a fresh host chip and a fresh reference, the frame
// of the given context read back from both and compared.
struct ChipAgainstReference {
    platform::RgbaImage chip, reference;
    ImageDifference difference;
};
inline ChipAgainstReference DrawBothAndCompare(const platform::DmaRecording& recording, int context, uint32_t x,
                                               uint32_t y, uint32_t width, uint32_t height, int tolerance,
                                               bool withAlpha = false) {
    ChipAgainstReference out;
    auto chip = std::make_unique<platform::GsChip>();
    platform::GsDmaSink sink(*chip);
    platform::ReplayDmaRecording(recording, sink);
    auto ref = std::make_unique<ReferenceGs>();
    ReplayIntoReference(recording, *ref);
    out.chip = ReadChipFrame(*chip, context, x, y, width, height);
    out.reference = ref->ReadFrame(context, x, y, width, height);
    out.difference = CompareRgba(out.chip, out.reference, tolerance, withAlpha);
    return out;
}

// Writes the two images and their difference (scaled by 8) side by side,
// alpha made opaque, for looking at a failure.
inline bool WriteComparisonPng(const char* path, const platform::RgbaImage& a, const platform::RgbaImage& b,
                               std::string* error) {
    if (a.width != b.width || a.height != b.height) {
        if (error) *error = "images differ in size";
        return false;
    }
    const uint32_t w = a.width * 3, h = a.height;
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            const size_t src = (size_t(y) * a.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                out[(size_t(y) * w + x) * 4 + c] = a.pixels[src + c];
                out[(size_t(y) * w + a.width + x) * 4 + c] = b.pixels[src + c];
                const int diff = std::abs(int(a.pixels[src + c]) - int(b.pixels[src + c])) * 8;
                out[(size_t(y) * w + 2 * a.width + x) * 4 + c] = uint8_t(std::min(diff, 255));
            }
            for (uint32_t k = 0; k < 3; ++k) out[(size_t(y) * w + k * a.width + x) * 4 + 3] = 255;
        }
    return platform::WritePngRgba(path, out.data(), w, h, error);
}

}  // namespace test
