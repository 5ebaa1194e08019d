// dmatrace: prints recorded DMA transfers readably.
//   dmatrace FILE.dmar...
// Each recording is replayed through a chain walker of its own (its memory is
// the recording's segments, its vector units fresh) into the trace sink.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/DmaRecording.h"
#include "tools/ToolArgs.h"

namespace {

bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: dmatrace FILE.dmar...   prints each recording's DMA sends\n"
        "       dmatrace --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc < 2) return tools::BadUsage(kUsage, 2);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(argv[i], &bytes)) {
            std::fprintf(stderr, "dmatrace: cannot read \"%s\"\n", argv[i]);
            status = 1;
            continue;
        }
        platform::DmaRecording recording;
        std::string error;
        if (!platform::ReadDmaRecording(bytes.data(), bytes.size(), &recording, &error)) {
            std::fprintf(stderr, "dmatrace: \"%s\": %s\n", argv[i], error.c_str());
            status = 1;
            continue;
        }
        if (argc > 2) std::printf("# %s\n", argv[i]);
        platform::TraceDmaSink trace;
        platform::ReplayDmaRecording(recording, trace);
        std::fputs(trace.Text().c_str(), stdout);
    }
    return status;
}
