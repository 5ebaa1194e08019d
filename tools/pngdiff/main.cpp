// pngdiff A B [--max M] [--png OUT]: B scaled to A's size (bilinear, as the
// window scales the frame) and compared channel by channel (red, green,
// blue; alpha ignored). Prints the mean channel difference and the share of
// pixels whose channels are all within 8 of each other. Exit status 0 when
// the mean is at most M (default 8), 1 above it, 2 for a file that cannot
// be read, 64 for a bad command line.
//
// Either picture may be an X window dump (xwd's format, named *.xwd): its
// pixels are read through the dump's colour masks, never its colour map (a
// virtual X server's default visual is DirectColor with a colour map that is
// not the identity, so converters that apply it change every colour).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/Png.h"
#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"

namespace {

const char kUsage[] =
    "usage: pngdiff A B [--max M] [--png OUT]\n"
    "  A and B are PNG files or X window dumps (*.xwd, as xwd writes them)\n"
    "  scales B to the size of A and prints the mean difference of their red, green and\n"
    "  blue channels (0 to 255) and the share of pixels within 8 on every channel;\n"
    "  exit 0 when the mean is at most M (default 8), 1 above it, 2 when a file\n"
    "  cannot be read\n"
    "  --png OUT  also writes A as a PNG file\n";

struct Picture {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
};

// A colour of a dump's pixel through one mask, as 0 to 255.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t top = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
}

// An X window dump of 24 or 32 bits a pixel (the only kinds a true-colour
// screen gives); false with the reason for anything else.
bool ReadXwd(const char* path, Picture& p, std::string* error) {
    std::string bytes;
    if (!tools::ReadWhole(path, &bytes)) {
        *error = "cannot be read";
        return false;
    }
    constexpr size_t kHeaderWords = 25;
    if (bytes.size() < kHeaderWords * 4) {
        *error = "too short for a window dump";
        return false;
    }
    uint32_t h[kHeaderWords];
    for (size_t i = 0; i < kHeaderWords; ++i) h[i] = platform::ReadU32BE(&bytes[i * 4]);
    const uint32_t headerSize = h[0], version = h[1], format = h[2], width = h[4], height = h[5];
    const uint32_t byteOrder = h[7], bitsPerPixel = h[11], bytesPerLine = h[12];
    const uint32_t masks[3] = {h[14], h[15], h[16]};
    const uint32_t colours = h[19];
    if (version != 7 || format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 ||
        width > 16384 || height > 16384) {
        *error = "not a 24- or 32-bit true-colour window dump";
        return false;
    }
    const uint64_t start = uint64_t(headerSize) + uint64_t(colours) * 12;
    const uint32_t pixelBytes = bitsPerPixel / 8;
    if (bytesPerLine < uint64_t(width) * pixelBytes || start + uint64_t(bytesPerLine) * height > bytes.size()) {
        *error = "the dump's pixels run past its end";
        return false;
    }
    p.width = width;
    p.height = height;
    p.rgba.assign(size_t(width) * height * 4, 255);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(bytes.data()) + start + size_t(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* q = row + size_t(x) * pixelBytes;
            uint32_t pixel = 0;
            for (uint32_t b = 0; b < pixelBytes; ++b)
                pixel |= uint32_t(q[b]) << (byteOrder == 0 ? 8 * b : 8 * (pixelBytes - 1 - b));
            uint8_t* out = &p.rgba[(size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = MaskedChannel(pixel, masks[c]);
        }
    }
    return true;
}

bool EndsWith(const char* text, const char* tail) {
    const size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

bool Load(const char* path, Picture& p) {
    std::string error;
    if (EndsWith(path, ".xwd")) {
        if (ReadXwd(path, p, &error)) return true;
    } else if (platform::ReadPngRgba(path, p.rgba, p.width, p.height, &error) && p.width > 0 && p.height > 0) return true;
    std::fprintf(stderr, "pngdiff: %s: %s\n", path, error.empty() ? "no picture" : error.c_str());
    return false;
}

// Channel c of the picture at (x, y) in its own pixels, bilinear between
// the four nearest pixel centres.
double Sample(const Picture& p, double x, double y, int c) {
    x = std::fmin(std::fmax(x - 0.5, 0.0), p.width - 1.0);
    y = std::fmin(std::fmax(y - 0.5, 0.0), p.height - 1.0);
    const uint32_t x0 = static_cast<uint32_t>(x), y0 = static_cast<uint32_t>(y);
    const uint32_t x1 = x0 + 1 < p.width ? x0 + 1 : x0, y1 = y0 + 1 < p.height ? y0 + 1 : y0;
    const double fx = x - x0, fy = y - y0;
    auto at = [&](uint32_t px, uint32_t py) { return double(p.rgba[(size_t(py) * p.width + px) * 4 + c]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    const char* paths[2] = {};
    int count = 0;
    double limit = 8;
    const char* pngOut = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            pngOut = argv[++i];
            continue;
        }
        if (std::strcmp(argv[i], "--max") == 0 && i + 1 < argc) {
            char* end = nullptr;
            limit = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(limit >= 0)) return tools::BadUsage(kUsage, 64);
        } else if (count < 2) {
            paths[count++] = argv[i];
        } else {
            return tools::BadUsage(kUsage, 64);
        }
    }
    if (count != 2) return tools::BadUsage(kUsage, 64);
    Picture a, b;
    if (!Load(paths[0], a) || !Load(paths[1], b)) return 2;
    if (pngOut != nullptr) {
        std::string error;
        if (!platform::WritePngRgba(pngOut, a.rgba.data(), a.width, a.height, &error)) {
            std::fprintf(stderr, "pngdiff: %s: %s\n", pngOut, error.c_str());
            return 2;
        }
    }
    const double sx = double(b.width) / a.width, sy = double(b.height) / a.height;
    double total = 0;
    size_t close = 0;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            bool within = true;
            for (int c = 0; c < 3; ++c) {
                const double d = std::fabs(a.rgba[(size_t(y) * a.width + x) * 4 + c] - Sample(b, (x + 0.5) * sx, (y + 0.5) * sy, c));
                total += d;
                within = within && d <= 8;
            }
            close += within;
        }
    }
    const double pixels = double(a.width) * a.height;
    const double mean = total / (pixels * 3);
    std::printf("pngdiff: %s (%ux%u) against %s (%ux%u): mean difference %.2f, %.2f %% of pixels within 8\n",
                paths[0], a.width, a.height, paths[1], b.width, b.height, mean, 100.0 * close / pixels);
    return mean <= limit ? 0 : 1;
}
