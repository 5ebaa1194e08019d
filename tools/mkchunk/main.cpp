// mkchunk: builds a chunk-file pair from a manifest.
//
//   mkchunk MANIFEST OUT      writes OUT.cft and OUT.cnk
//
// The manifest is text, one entry a line: TAG NAME FILE, separated by
// spaces or tabs; FILE is relative to the manifest's folder. Blank lines and
// lines starting with '#' are ignored. Tags are up to four characters, such
// as "mxml" or ".hsm".
//
// Sources are compiled on the way in: a ".xml" FILE is packed as its
// compiled document (as xmlc writes it), a ".sym" FILE as its vector movie
// (as mksym writes it); any other file as it is. Every entry starts on a
// 16-byte boundary of the data, as the loaders read pictures and documents
// in place: the gap before it is an entry of the tag "pad", which no loader
// takes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/ChunkFileWriter.h"
#include "tools/ToolArgs.h"
#include "tools/mksym/SymbolText.h"
#include "tools/xmlc/XmlCompiler.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream o(path, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(o);
}

// The entry's bytes: compiled for a document or a symbol, else the file's.
bool ReadEntry(const fs::path& source, std::vector<uint8_t>* bytes, std::string* error) {
    std::ifstream data(source, std::ios::binary);
    if (!data) {
        *error = "cannot read " + source.string();
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    const std::string ext = source.extension().string();
    if (ext == ".xml") return xmlc::CompileFile(source.string(), *bytes, *error);
    if (ext == ".sym") return mksym::CompileSymbol(text, source.string(), bytes, error);
    bytes->assign(text.begin(), text.end());
    return true;
}

constexpr size_t kEntryAlignment = 16;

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
        std::string error;
        if (!ReadEntry(source, &e.data, &error)) {
            std::fprintf(stderr, "mkchunk: %s:%d: %s\n", argv[1], number, error.c_str());
            return 1;
        }
        size_t at = 0;
        for (const ChunkSourceEntry& before : entries) at += before.data.size();
        if (at % kEntryAlignment != 0) {
            ChunkSourceEntry pad;
            pad.tag = "pad";
            pad.name = "pad";
            pad.data.assign(kEntryAlignment - at % kEntryAlignment, 0);
            entries.push_back(std::move(pad));
        }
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
