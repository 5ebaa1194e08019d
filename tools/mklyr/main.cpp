// mklyr: makes a ".lyr2" layer template from a text description (layout
// in tools/mklyr/MkLyr.h; shading and masks may come from PNG pictures).
//   mklyr in.txt out.lyr2
#include <cstdio>
#include <string>

#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/mklyr/MkLyr.h"

namespace {

const char kUsage[] =
    "usage: mklyr in.txt out.lyr2\n"
    "       mklyr --help\n"
    "  Makes a kit, flag or clothing layer template: its shading and, per\n"
    "  design, the masks of its layers (see tools/README.md).\n";

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::string text;
    if (!tools::ReadWhole(argv[1], &text)) {
        std::fprintf(stderr, "mklyr: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string in = argv[1];
    const size_t slash = in.find_last_of('/');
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
