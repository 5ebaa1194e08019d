// mkact: makes an ".act" palette (r, g, b triplets) from a PNG: its colours,
// reduced by the octree quantiser to at most 256 (or 16).
//   mkact [--colours 16|256] in.png out.act
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/mkbmp/MkBmp.h"

namespace {

const char kUsage[] =
    "usage: mkact [--colours 16|256] in.png out.act\n"
    "       mkact --help\n"
    "  --colours N   at most 16 or 256 colours (the default)\n";

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    int colours = 256;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--colours" && i + 1 < argc && (std::string(argv[i + 1]) == "16" || std::string(argv[i + 1]) == "256"))
            colours = std::stoi(argv[++i]);
        else if (!a.empty() && a[0] == '-') return tools::BadUsage(kUsage, 2);
        else files.push_back(argv[i]);
    }
    if (files.size() != 2) return tools::BadUsage(kUsage, 2);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    if (!platform::ReadPngRgba(files[0], rgba, w, h, &error)) {
        std::fprintf(stderr, "mkact: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WriteAct(ReduceRgba(rgba, int(w), int(h), colours));
    if (!tools::WriteWhole(files[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkact: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}
