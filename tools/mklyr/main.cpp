// mklyr: makes a ".lyr2" layer template from a text description (layout
// in tools/mklyr/MkLyr.h; shading and masks may come from PNG pictures).
//   mklyr in.txt out.lyr2
//   mklyr --kit template.lyr2 PART SIDE SHIRT SHORTS TRIM SLEEVES SOCKS out.pim
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "gfx/PimWriter.h"
#include "tools/mklyr/MkLyr.h"

namespace {

const char kUsage[] =
    "usage: mklyr in.txt out.lyr2\n"
    "       mklyr --kit template.lyr2 PART SIDE SHIRT SHORTS TRIM SLEEVES SOCKS out.pim\n"
    "       mklyr --help\n"
    "  Makes a kit, flag or clothing layer template: its shading and, per\n"
    "  design, the masks of its layers (see tools/README.md). --kit composes\n"
    "  a kit part (PART 0 shirt and shorts, 1 sleeves and socks) on a template\n"
    "  in plain colours (RRGGBB each) into an 8-bit SIDE x SIDE \".pim\".\n";

bool ReadColour(const char* text, uint8_t out[3]) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 16);
    // The length is fixed at six digits so that a short form such as "FFF" is refused instead of
    // being read as 000FFF.
    if (end == text || *end != '\0' || std::strlen(text) != 6) return false;
    // The narrowing casts keep the low byte of each shift: FF8000 gives 255, 128, 0.
    out[0] = uint8_t(v >> 16), out[1] = uint8_t(v >> 8), out[2] = uint8_t(v);
    return true;
}

// Expects the full eleven arguments, which main has counted: the template at 2, part and side at 3
// and 4, five colours from 5 to 9 and the output at 10.
int ComposeKit(char** argv) {
    std::string bytes;
    if (!tools::ReadWhole(argv[2], &bytes)) {
        std::fprintf(stderr, "mklyr: cannot read %s\n", argv[2]);
        return 1;
    }
    const int part = std::atoi(argv[3]), side = std::atoi(argv[4]);
    uint8_t groups[5][3];
    // The last term lets only powers of two through: 64 & 63 is 0, but 96 & 95 is 64.
    bool good = (part == 0 || part == 1) && side >= 8 && side <= 256 && (side & (side - 1)) == 0;
    // Stops at the first bad colour, leaving the later groups unset; the return below keeps them
    // from being used.
    for (int g = 0; g < 5 && good; ++g) good = ReadColour(argv[5 + g], groups[g]);
    if (!good) return tools::BadUsage(kUsage, 2);
    // The template is read from an aligned copy, as the game reads it.
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    // The buffer is rounded up to whole words, so 10 bytes take three words and the last two bytes
    // stay zero. The reader is still given the true size.
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    const LayerTemplate templ = LayerTemplate::Read(aligned.data(), uint32_t(bytes.size()), argv[2]);
    const PimImage pim = ComposeKitPicture(templ, part, groups, side);
    const std::vector<uint8_t> out = WritePim(pim);
    // The levels are tested first, so a part that couldn't be composed leaves the output file
    // untouched and is reported with the same message.
    if (pim.levels.empty() || !tools::WriteWhole(argv[10], out.data(), out.size())) {
        std::fprintf(stderr, "mklyr: cannot write %s\n", argv[10]);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // Has to come before the count test below, which would refuse the longer command line.
    if (argc == 11 && std::string(argv[1]) == "--kit") return ComposeKit(argv);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::string text;
    if (!tools::ReadWhole(argv[1], &text)) {
        std::fprintf(stderr, "mklyr: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string in = argv[1];
    const size_t slash = in.find_last_of('/');
    // Picture names are resolved against this folder: for kits/home.txt it is "kits", so a.png is
    // read as kits/a.png. With no slash it stays empty and names are used as written.
    const std::string directory = slash == std::string::npos ? "" : in.substr(0, slash);
    LayerTemplateSource source;
    std::string error;
    if (!ParseLayerDescription(text, directory, argv[1], &source, &error)) {
        std::fprintf(stderr, "mklyr: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WriteLayerTemplate(source);
    if (!tools::WriteWhole(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mklyr: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
