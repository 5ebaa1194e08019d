// mkkbd: compiles a readable keyboard map into a USB keyboard layout file.
//   mkkbd <MAP.kbdmap> <OUT.kbdt>
// Exit status 1 for a bad map (file and line named) or an unwritable output,
// 2 for a bad command line.
#include <cstdio>
#include <fstream>

#include "tools/ToolArgs.h"
#include "tools/mkkbd/MkKbd.h"

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkkbd <MAP.kbdmap> <OUT.kbdt>\n"
        "       mkkbd --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    mkkbd::Layout layout;
    std::string error;
    if (!mkkbd::ReadMapFile(argv[1], layout, error)) {
        std::fprintf(stderr, "mkkbd: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = mkkbd::Write(layout);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "mkkbd: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    std::printf("mkkbd %s: %zu keys\n", argv[2], layout.size());
    return 0;
}
