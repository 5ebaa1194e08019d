// mktext: compiles readable text sources into the game's text files.
//   mktext <LANGUAGE.txt> <english.txt> <OUT.dat>   a language's text file:
//          2650 texts, those the language lacks taken from English
//   mktext --comp <SOURCE.txt> <OUT.dat>            competition texts: ids 0
//          to the last without gaps, no fixed count
// Prints per language how many texts are its own and the ids taken from
// English or left empty. Exit status 1 for a bad source (file and line
// named), 2 for a bad command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "menu/text/TextTable.h"
#include "tools/ToolArgs.h"
#include "tools/mktext/MkText.h"

namespace {

bool ReadSource(const char* path, int maxId, mktext::Texts& texts) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mktext: cannot read \"%s\"\n", path);
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    std::string error;
    if (!mktext::ParseSource(content.str(), path, maxId, texts, error)) {
        std::fprintf(stderr, "mktext: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool Write(const char* path, const std::vector<std::u16string>& texts) {
    const std::vector<uint8_t> bytes = TextTable::WriteFile(texts);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "mktext: cannot write \"%s\"\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mktext <LANGUAGE.txt> <english.txt> <OUT.dat>\n"
        "       mktext --comp <SOURCE.txt> <OUT.dat>\n"
        "       mktext --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 4) return tools::BadUsage(kUsage, 2);
    if (std::strcmp(argv[1], "--comp") == 0) {
        mktext::Texts texts;
        if (!ReadSource(argv[2], 0x7FFF, texts)) return 1;
        std::vector<std::u16string> list;
        std::string error;
        if (!mktext::Contiguous(texts, argv[2], list, error)) {
            std::fprintf(stderr, "mktext: %s\n", error.c_str());
            return 1;
        }
        return Write(argv[3], list) ? 0 : 1;
    }
    mktext::Texts own, english;
    if (!ReadSource(argv[1], kTextCount - 1, own) || !ReadSource(argv[2], kTextCount - 1, english)) return 1;
    mktext::Coverage coverage;
    const std::vector<std::u16string> texts = mktext::Merge(own, english, kTextCount, coverage);
    if (!Write(argv[3], texts)) return 1;
    std::printf("mktext %s: %zu texts its own, %zu from English, %zu empty\n", argv[3], coverage.own.size(),
                coverage.fromEnglish.size(), coverage.empty.size());
    if (std::strcmp(argv[1], argv[2]) != 0 && !coverage.fromEnglish.empty())
        std::printf("  from English: %s\n", mktext::Ranges(coverage.fromEnglish).c_str());
    if (!coverage.empty.empty()) std::printf("  empty: %s\n", mktext::Ranges(coverage.empty).c_str());
    return 0;
}
