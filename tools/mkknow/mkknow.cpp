// mkknow: writes the action chooser's knowledge map from a readable list.
//   mkknow <AcKnowledgeMap.txt> <AcKnowledgeMap.bin>
// Each line "TEAM NUMBER" gives a team of the stats database (0-65535) the
// knowledge file of NUMBER (0-0xFFFF, read as "ackn%04X.ack2"); numbers may
// be decimal or 0x-hexadecimal, '#' starts a comment. The map holds one
// little-endian word per line in list order: the team in bits 16-31, the
// number in bits 0-15.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"
#include "tools/ToolArgs.h"

namespace {

bool ParseNumber(const std::string& text, long max, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return *end == '\0' && out >= 0 && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkknow <AcKnowledgeMap.txt> <AcKnowledgeMap.bin>\n"
        "       mkknow --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkknow: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string team, file, extra;
        if (!(words >> team)) continue;
        long teamId = 0, fileNumber = 0;
        if (!(words >> file) || (words >> extra) || !ParseNumber(team, 0xFFFF, teamId) ||
            !ParseNumber(file, 0xFFFF, fileNumber)) {
            std::fprintf(stderr, "mkknow: %s line %d: expected \"TEAM NUMBER\" (each 0 to 65535)\n", argv[1], number);
            return 1;
        }
        uint8_t word[4];
        platform::WriteU32LE(word, (static_cast<uint32_t>(teamId) << 16) | static_cast<uint32_t>(fileNumber));
        bytes.insert(bytes.end(), word, word + 4);
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "mkknow: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    std::printf("mkknow: %s: %zu teams\n", argv[2], bytes.size() / 4);
    return 0;
}
