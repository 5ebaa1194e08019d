// mkbmp: makes a BMP picture (4 or 8 bits a pixel, run-length coded by
// default) from a PNG, its colours reduced by the octree quantiser.
//   mkbmp [--bits 4|8] [--plain] in.png out.bmp
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/mkbmp/MkBmp.h"

namespace {

const char kUsage[] =
    "usage: mkbmp [--bits 4|8] [--plain] in.png out.bmp\n"
    "       mkbmp --help\n"
    "  --bits N   4 (16 colours, RLE4) or 8 (256 colours, RLE8; the default)\n"
    "  --plain    no run-length coding\n";

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    int bits = 8;
    bool plain = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--plain") plain = true;
        else if (a == "--bits" && i + 1 < argc && (std::string(argv[i + 1]) == "4" || std::string(argv[i + 1]) == "8"))
            bits = std::stoi(argv[++i]);
        else if (!a.empty() && a[0] == '-') return tools::BadUsage(kUsage, 2);
        else files.push_back(argv[i]);
    }
    if (files.size() != 2) return tools::BadUsage(kUsage, 2);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    if (!platform::ReadPngRgba(files[0], rgba, w, h, &error)) {
        std::fprintf(stderr, "mkbmp: %s\n", error.c_str());
        return 1;
    }
    const IndexedPicture picture = ReduceRgba(rgba, int(w), int(h), bits == 4 ? 16 : 256);
    const std::vector<uint8_t> bytes = WriteBmp(picture, bits, plain ? 0 : bits == 4 ? 2 : 1);
    if (!tools::WriteWhole(files[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkbmp: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
