// mkpss: makes a ".pss" program stream (tools/mkpss/MkPss.h) from a movie
// description (tools/mkmovie/MkMovie.h), with our intra encoder and, with a
// "tone" line, its sound.
//   mkpss in.movie out.pss
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/ToolArgs.h"
#include "tools/mkmovie/MkMovie.h"
#include "tools/mkpss/MkPss.h"

namespace {

const char kUsage[] =
    "usage: mkpss in.movie out.pss\n"
    "       mkpss --help\n"
    "  in.movie   the description: size W H, pictures N, pattern waves|stripes|ball or png FILE lines,\n"
    "             quantiser Q (1 to 31, default 2), rate N (pictures a second, default 25),\n"
    "             tone HZ (a sine tone under the pictures; none: no sound)\n";

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // A leading dash is refused, so a mistyped option is not taken for a file name.
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return tools::BadUsage(kUsage, 2);
    const std::string in = argv[1], out = argv[2];
    MovieDescription d;
    std::vector<std::vector<uint8_t>> pictures;
    std::string error;
    if (!LoadMovie(in, d, pictures, error)) {
        std::fprintf(stderr, "mkpss: %s\n", error.c_str());
        return 1;
    }
    // Tested before anything is encoded or opened for writing, so a movie that is too large leaves
    // an existing output alone.
    if (d.width > 720 || d.height > 512) {
        std::fprintf(stderr, "mkpss: %s: %d x %d is larger than the player's 720 x 512\n", in.c_str(), d.width,
                     d.height);
        return 1;
    }
    ProgramStreamMovie movie;
    movie.width = d.width;
    movie.height = d.height;
    movie.rate = d.rate;
    // The movie borrows these pointers: `pictures` must stay alive and unchanged until
    // MakeProgramStream has returned.
    for (const auto& p : pictures) movie.pictures.push_back(p.data());
    // As much sound as the pictures last: 50 pictures at 25 a second give 96000 pairs, 384000
    // bytes. The product is taken in 64 bits, as 32 would overflow from 89479 pictures on. Without
    // a tone pcm stays empty, which leaves the audio stream out.
    if (d.toneHz) movie.pcm = TonePcm(d.toneHz, uint32_t(uint64_t(d.pictures) * 48000 / uint64_t(d.rate)));
    platform::ipu::EncoderSettings settings;
    settings.quantiserScaleCode = d.quantiser;
    const std::vector<uint8_t> bytes = MakeProgramStream(movie, settings);
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Also catches a path that did not open, since the stream is then already in its failed state.
    if (!o) {
        std::fprintf(stderr, "mkpss: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("mkpss: %s: %d x %d, %d pictures at %d a second, %s, %zu bytes\n", out.c_str(), d.width, d.height,
                d.pictures, d.rate, d.toneHz ? "a tone" : "silent", bytes.size());
    return 0;
}
