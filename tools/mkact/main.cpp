// mkact: makes an ".act" palette (r, g, b triplets) from a PNG: its colours,
// reduced by the octree quantiser to at most 256 (or 16), or with --strip its
// pixels in order.
//   mkact [--colours 16|256] [--strip] in.png out.act
//   mkact [options] --list FILE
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
    "usage: mkact [--colours 16|256] [--strip] in.png out.act\n"
    "       mkact [--colours 16|256] [--strip] --list FILE\n"
    "       mkact --help\n"
    "  --colours N   at most 16 or 256 colours (the default)\n"
    "  --strip       the picture's pixels, rows top down, are the palette's entries\n"
    "                (at most 256), so that entry i is the i-th swatch\n"
    "  --list FILE   one \"in.png out.act\" pair a line, relative to FILE's folder\n";

// Converts one picture and prints its own message on failure, so callers only turn false into an
// exit status. The output is written last, after reading and reducing have succeeded.
bool Convert(int colours, bool strip, const std::string& in, const std::string& out) {
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    if (!platform::ReadPngRgba(in.c_str(), rgba, w, h, &error)) {
        std::fprintf(stderr, "mkact: %s\n", error.c_str());
        return false;
    }
    IndexedPicture picture;
    if (strip) {
        // Here colours plays no part: --strip keeps the pixels as they come, and a picture it
        // cannot take is reported under the input's name.
        if (!StripRgba(rgba, int(w), int(h), &picture, &error)) {
            std::fprintf(stderr, "mkact: %s: %s\n", in.c_str(), error.c_str());
            return false;
        }
    } else {
        picture = ReduceRgba(rgba, int(w), int(h), colours);
    }
    const std::vector<uint8_t> bytes = WriteAct(picture);
    if (!tools::WriteWhole(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkact: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // These defaults hold for a single pair and for a whole list alike; the options are read
    // completely before any conversion starts.
    int colours = 256;
    bool strip = false;
    // Null means no list was given, which selects the mode below.
    const char* list = nullptr;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The value is compared as text first, so stoi only ever sees "16" or "256". Anything
        // else, such as "--colours 32" or a missing value, falls through to the leading dash test
        // and ends as bad usage.
        if (a == "--colours" && i + 1 < argc && (std::string(argv[i + 1]) == "16" || std::string(argv[i + 1]) == "256"))
            colours = std::stoi(argv[++i]);
        else if (a == "--strip") strip = true;
        else if (a == "--list" && i + 1 < argc) list = argv[++i];
        else if (!a.empty() && a[0] == '-') return tools::BadUsage(kUsage, 2);
        else files.push_back(argv[i]);
    }
    if (list != nullptr) {
        // A list and file names on the command line exclude each other.
        if (!files.empty()) return tools::BadUsage(kUsage, 2);
        std::vector<Conversion> conversions;
        std::string error;
        // The whole list is read before the first picture is converted, so a list that fails to
        // read produces no output.
        if (!ReadConversionList(list, &conversions, &error)) {
            std::fprintf(stderr, "mkact: %s\n", error.c_str());
            return 1;
        }
        for (const Conversion& c : conversions) {
            // A list entry can carry a third file, which is refused here. The test runs entry by
            // entry, so palettes from earlier lines are already written.
            if (!c.palette.empty()) {
                std::fprintf(stderr, "mkact: %s: a palette takes no third file\n", list);
                return 1;
            }
            // The first failure ends the run; outputs made before it stay on disk.
            if (!Convert(colours, strip, c.in, c.out)) return 1;
        }
        return 0;
    }
    if (files.size() != 2) return tools::BadUsage(kUsage, 2);
    return Convert(colours, strip, files[0], files[1]) ? 0 : 1;
}
