// mkcurves: face and hand curve files (".fcv3") from readable descriptions.
//   mkcurves CURVES.fcv3.txt OUT.fcv3   (tools/mkcurves/CurveText.h)
//   mkcurves --dump FILE.fcv3           prints the file as a description
#include <cstdio>
#include <string>
#include <vector>

#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/mkcurves/CurveText.h"

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkcurves CURVES.fcv3.txt OUT.fcv3\n"
        "       mkcurves --dump FILE.fcv3\n"
        "       mkcurves JOB --then JOB ...   several of the jobs above in one run\n"
        "       mkcurves --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    const bool dump = std::string(argv[1]) == "--dump";
    const char* in = argv[dump ? 2 : 1];
    std::string text, error;
    if (!tools::ReadWhole(in, &text)) {
        std::fprintf(stderr, "mkcurves: cannot read \"%s\"\n", in);
        return 1;
    }
    mkcurves::CurveDesc desc, back;
    if (dump) {
        if (!mkcurves::ReadCurves(std::vector<uint8_t>(text.begin(), text.end()), &desc, &error)) {
            std::fprintf(stderr, "mkcurves: %s: %s\n", in, error.c_str());
            return 1;
        }
        std::fputs(mkcurves::WriteCurveText(desc).c_str(), stdout);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (!mkcurves::ParseCurveText(text, in, &desc, &error) || !mkcurves::BuildCurves(desc, &bytes, &error)) {
        std::fprintf(stderr, "mkcurves: %s\n", error.c_str());
        return 1;
    }
    // Read back, so a file the game would refuse never reaches the disc.
    if (!mkcurves::ReadCurves(bytes, &back, &error)) {
        std::fprintf(stderr, "mkcurves: %s: written but unreadable: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (!tools::WriteWhole(argv[2], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "mkcurves: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    size_t keys = 0;
    for (const auto& c : back.channels) keys += c.keys.size();
    std::printf("mkcurves: %s: %zu channels, %zu keys, %zu bytes\n", argv[2], back.channels.size(), keys, bytes.size());
    return 0;
}

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
