// rsc INPUT OUTPUT: compresses a file into a run stream.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/RunStream.h"
#include "tools/ToolArgs.h"

// Reads the whole input into memory and encodes it before the output is opened, so an unreadable
// or oversized input leaves an existing output file untouched. Exit status is 0 on success, 1 for
// a file or size failure and 2 for a bad command line.
int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: rsc INPUT OUTPUT\n"
        "       rsc --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> stream;
    if (!RunStreamEncode(data.data(), data.size(), stream)) {
        std::fprintf(stderr, "%s: %zu bytes is more than a run stream holds (%u)\n", argv[1], data.size(),
                     kRunStreamMaxSize);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // A failed open leaves the stream in a failed state, so this test after the write covers the
    // open too.
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
