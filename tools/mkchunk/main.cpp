// mkchunk: builds a chunk-file pair from a manifest.
//
//   mkchunk MANIFEST OUT      writes OUT.cft and OUT.cnk
//
// The manifest is text, one entry a line: TAG NAME FILE, separated by
// spaces or tabs; FILE is relative to the manifest's folder. Blank lines and
// lines starting with '#' are ignored. Tags are up to four characters, such
// as "mxml" or ".hsm".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/ChunkFileWriter.h"
#include "tools/ToolArgs.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(o);
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkchunk MANIFEST OUT\n"
        "       mkchunk --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    fs::path manifest(argv[1]);
    std::ifstream in(manifest);
    if (!in) {
        std::fprintf(stderr, "mkchunk: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<ChunkSourceEntry> entries;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        ChunkSourceEntry e;
        std::string file, extra;
        if (!(words >> e.tag) || e.tag[0] == '#') continue;
        if (!(words >> e.name >> file) || (words >> extra)) {
            std::fprintf(stderr, "mkchunk: %s:%d: expected TAG NAME FILE\n", argv[1], number);
            return 1;
        }
        fs::path source = manifest.parent_path() / file;
        std::ifstream data(source, std::ios::binary);
        if (!data) {
            std::fprintf(stderr, "mkchunk: %s:%d: cannot read %s\n", argv[1], number, source.c_str());
            return 1;
        }
        e.data.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
        entries.push_back(std::move(e));
    }
    std::vector<uint8_t> table, data;
    std::string error;
    if (!BuildChunkFile(entries, &table, &data, &error)) {
        std::fprintf(stderr, "mkchunk: %s\n", error.c_str());
        return 1;
    }
    std::string out = argv[2];
    if (!WriteFile(out + ".cft", table) || !WriteFile(out + ".cnk", data)) {
        std::fprintf(stderr, "mkchunk: cannot write %s.cft / .cnk\n", out.c_str());
        return 1;
    }
    return 0;
}
