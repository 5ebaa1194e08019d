// mkpim: makes a ".pim" image from a PNG picture.
//   mkpim [--format ct32|ct24|ct16|t8|t4] [--clut16] [--mips N] [--ta0 N] [--ta1 N] in.png out.pim
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "platform/Png.h"
#include "tools/ToolArgs.h"
#include "tools/mkpim/MkPim.h"

namespace {

const char kUsage[] =
    "usage: mkpim [--format ct32|ct24|ct16|t8|t4] [--clut16] [--mips N] [--ta0 N] [--ta1 N] in.png out.pim\n"
    "       mkpim JOB --then JOB ...   several of the jobs above in one run\n"
    "       mkpim --help\n"
    "  --format F   the pixel format (default ct32)\n"
    "  --clut16     a 16-bit colour table for t8 and t4\n"
    "  --mips N     mipmap levels, 0 to 6\n"
    "  --ta0 N      the image's TA0 alpha, 0 to 255 (default 128)\n"
    "  --ta1 N      the image's TA1 alpha, 0 to 255 (default 28)\n";

int Usage() { return tools::BadUsage(kUsage, 2); }

// Accepts 0 to limit inclusive and leaves value alone when it refuses the text.
bool Number(const char* text, int limit, int& value) {
    long long v = 0;
    if (!Utils::ParseWholeNumber(text, 0, limit, &v)) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    // Made afresh on every call, so no setting carries over from one --then job to the next.
    MkPimOptions options;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int v = 0;
        if (a == "--clut16") options.clut16 = true;
        else if (a == "--format" && i + 1 < argc) {
            v = PimFormatCode(argv[++i]);
            // Tested before the cast, which would turn -1 into 255 and hide the unknown name.
            if (v < 0) return Usage();
            options.formatCode = static_cast<uint8_t>(v);
        } else if ((a == "--mips" || a == "--ta0" || a == "--ta1") && i + 1 < argc) {
            // The limits also keep the casts below from losing bits. An option given last without
            // its value skips this branch and ends in Usage.
            if (!Number(argv[++i], a == "--mips" ? 6 : 255, v)) return Usage();
            if (a == "--mips") options.mipLevels = static_cast<uint8_t>(v);
            else if (a == "--ta0") options.ta0 = static_cast<uint8_t>(v);
            else options.ta1 = static_cast<uint8_t>(v);
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            // File names may stand before, between or after the options; their order alone tells
            // input from output.
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) return Usage();
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    std::string error;
    if (!platform::ReadPngRgba(files[0], rgba, w, h, &error)) {
        std::fprintf(stderr, "mkpim: %s\n", error.c_str());
        return 1;
    }
    PimImage image;
    if (!MakePim(rgba, w, h, options, image, error)) {
        // MakePim knows nothing of files, so the input's name is added here.
        std::fprintf(stderr, "mkpim: %s: %s\n", files[0], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = WritePim(image);
    // Opened after the conversion has succeeded, so a picture that is refused does not empty an
    // existing output file.
    FILE* f = std::fopen(files[1], "wb");
    // The order matters: fwrite needs an open file, and fclose comes last because it writes out
    // what is still buffered, so a full disk may show up only there.
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "mkpim: cannot write %s\n", files[1]);
        return 1;
    }
    return 0;
}

// RunJobs calls RunJob for the jobs of the command line; the result becomes the exit code.
int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
