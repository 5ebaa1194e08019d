// mkbmp: makes a BMP picture (4 or 8 bits a pixel, run-length coded by
// default) from a PNG, its colours reduced by the octree quantiser, or with
// --indexed its red channel taken as the colour index.
//   mkbmp [--bits 4|8] [--plain] [--indexed N] in.png out.bmp
//   mkbmp [options] --list FILE
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/Png.h"
#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/mkbmp/MkBmp.h"

namespace {

const char kUsage[] =
    "usage: mkbmp [--bits 4|8] [--plain] [--indexed N [--palette STRIP.png]] in.png out.bmp\n"
    "       mkbmp [--bits 4|8] [--plain] [--indexed N] --list FILE\n"
    "       mkbmp --help\n"
    "  --bits N      4 (16 colours, RLE4) or 8 (256 colours, RLE8; the default)\n"
    "  --plain       no run-length coding\n"
    "  --indexed N   each pixel's red value is its index, below N (1-256); a grey\n"
    "                ramp of N entries for the picture's palette, or with\n"
    "  --palette P   the swatches of the strip P (rows top down, N of them)\n"
    "  --list FILE   one \"in.png out.bmp [STRIP.png]\" a line, relative to FILE's folder\n";

// An indexed value of 0 means that the colours are quantised; otherwise it is the number of valid
// indices.
struct Options {
    int bits = 8;
    bool plain = false;
    int indexed = 0;
};

// Makes one picture from start to end: read, index or reduce, encode, write. Each failure prints
// its own message to stderr, so callers need only turn false into an exit status. The output is
// not touched until the whole BMP has been built in memory.
bool Convert(const Options& o, const std::string& in, const std::string& out, const std::string& palette) {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    if (!platform::ReadPngRgba(in.c_str(), rgba, w, h, &error)) {
        std::fprintf(stderr, "mkbmp: %s\n", error.c_str());
        return false;
    }
    IndexedPicture picture;
    if (o.indexed > 0) {
        // The grey ramp made here also serves as the measure for a strip's length further down.
        if (!IndexRgba(rgba, int(w), int(h), o.indexed, &picture, &error)) {
            std::fprintf(stderr, "mkbmp: %s: %s\n", in.c_str(), error.c_str());
            return false;
        }
        if (!palette.empty()) {
            std::vector<uint8_t> strip;
            IndexedPicture swatches;
            // This reuses w and h for the strip's size, which is harmless because the picture
            // already keeps its own width and height.
            if (!platform::ReadPngRgba(palette.c_str(), strip, w, h, &error) ||
                !StripRgba(strip, int(w), int(h), &swatches, &error)) {
                std::fprintf(stderr, "mkbmp: %s: %s\n", palette.c_str(), error.c_str());
                return false;
            }
            // Both palettes are triplets, so equal sizes mean one swatch for each index. With
            // --indexed 16, a strip of 15 or 17 swatches is refused.
            if (swatches.palette.size() != picture.palette.size()) {
                std::fprintf(stderr, "mkbmp: %s: %d swatches for %d indices\n", palette.c_str(),
                             int(swatches.palette.size() / 3), o.indexed);
                return false;
            }
            picture.palette = swatches.palette;
        }
    } else {
        // The colour limit follows the pixel depth, so that every index fits in its 4 or 8 bits.
        picture = ReduceRgba(rgba, int(w), int(h), o.bits == 4 ? 16 : 256);
    }
    // Compression must match the depth: 2 goes with 4 bits, 1 with 8, and 0 is plain for either.
    const std::vector<uint8_t> bytes = WriteBmp(picture, o.bits, o.plain ? 0 : o.bits == 4 ? 2 : 1);
    if (!tools::WriteWhole(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkbmp: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    Options o;
    const char* list = nullptr;
    std::string palette;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option with its value missing, or --bits with a value other than 4 or 8, matches none
        // of its own branches and falls through to the leading dash test, which reports bad usage.
        if (a == "--plain") o.plain = true;
        else if (a == "--bits" && i + 1 < argc && (std::string(argv[i + 1]) == "4" || std::string(argv[i + 1]) == "8"))
            o.bits = std::stoi(argv[++i]);
        else if (a == "--indexed" && i + 1 < argc) {
            const std::string n = argv[++i];
            // At most three characters, all digits, means that std::stoi can neither throw nor
            // overflow; 0 and 257 to 999 are turned away by the range test after it.
            if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos)
                return tools::BadUsage(kUsage, 2);
            o.indexed = std::stoi(n);
            if (o.indexed < 1 || o.indexed > 256) return tools::BadUsage(kUsage, 2);
        } else if (a == "--palette" && i + 1 < argc) palette = argv[++i];
        else if (a == "--list" && i + 1 < argc) list = argv[++i];
        else if (!a.empty() && a[0] == '-') return tools::BadUsage(kUsage, 2);
        else files.push_back(argv[i]);
    }
    // These checks wait until all arguments are read because options may come in any order:
    // --indexed 200 is fine until a later --bits 4 lowers the limit to 16. A single --palette
    // needs --indexed and is refused with --list, where each line can name its own strip.
    if (o.indexed > (o.bits == 4 ? 16 : 256) || (!palette.empty() && (o.indexed == 0 || list != nullptr)))
        return tools::BadUsage(kUsage, 2);
    if (list != nullptr) {
        if (!files.empty()) return tools::BadUsage(kUsage, 2);
        std::vector<Conversion> conversions;
        std::string error;
        // The whole list is parsed before the first conversion, so a malformed line stops the run
        // with no picture written.
        if (!ReadConversionList(list, &conversions, &error)) {
            std::fprintf(stderr, "mkbmp: %s\n", error.c_str());
            return 1;
        }
        for (const Conversion& c : conversions) {
            if (!c.palette.empty() && o.indexed == 0) return tools::BadUsage(kUsage, 2);
            // The first failed conversion ends the run; pictures written for earlier lines stay on
            // disk.
            if (!Convert(o, c.in, c.out, c.palette)) return 1;
        }
        return 0;
    }
    // Without a list, exactly one input and one output must remain, in that order.
    if (files.size() != 2) return tools::BadUsage(kUsage, 2);
    return Convert(o, files[0], files[1], palette) ? 0 : 1;
}
