// mkmovie: makes a huge-movie file (gfx/IPUHugeMovie.h) from a movie
// description (tools/mkmovie/MkMovie.h), with our intra encoder.
//   mkmovie in.movie out.ipm
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/IPUHugeMovieFile.h"
#include "tools/ToolArgs.h"
#include "tools/mkmovie/MkMovie.h"

namespace {

const char kUsage[] =
    "usage: mkmovie in.movie out.ipm\n"
    "       mkmovie --help\n"
    "  in.movie   the description: size W H, pictures N, pattern waves|stripes|ball or png FILE lines,\n"
    "             quantiser Q (1 to 31, default 2)\n";

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // Both names are positional. One that starts with '-' is taken for a mistyped option and
    // refused, so such a file has to be given as "./-name".
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return tools::BadUsage(kUsage, 2);
    const std::string in = argv[1], out = argv[2];
    MovieDescription d;
    std::vector<std::vector<uint8_t>> pictures;
    std::string error;
    if (!LoadMovie(in, d, pictures, error)) {
        std::fprintf(stderr, "mkmovie: %s\n", error.c_str());
        return 1;
    }
    // The encoder is handed bare pointers into pictures, in playing order, so pictures has to
    // outlive the MakeHugeMovieFile call; resizing one of its buffers after this loop would leave
    // a dangling pointer.
    std::vector<const uint8_t*> ptrs;
    for (const auto& p : pictures) ptrs.push_back(p.data());
    platform::ipu::EncoderSettings settings;
    settings.quantiserScaleCode = d.quantiser;
    const std::vector<uint8_t> bytes = MakeHugeMovieFile(d.width, d.height, ptrs, settings);
    // Opened after loading and encoding, because opening empties an existing file: a description
    // that cannot be loaded leaves the old movie as it was.
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!o) {
        std::fprintf(stderr, "mkmovie: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("mkmovie: %s: %d x %d, %d pictures, %zu bytes\n", out.c_str(), d.width, d.height, d.pictures,
                bytes.size());
    return 0;
}
