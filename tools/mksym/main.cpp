// mksym: menu symbols from readable descriptions.
//   mksym SYMBOL.sym OUT.swf   (tools/mksym/SymbolText.h)
//   mksym dump MOVIE.swf       the movie's shape-node tree as the menus read it
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "menu/graphics/CInputScript.h"
#include "menu/graphics/MenuGraphicList.h"
#include "tools/ToolArgs.h"
#include "tools/mksym/SymbolText.h"

namespace {

bool ReadBytes(const char* path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return bool(in) || in.eof();
}

// Reads the movie through the menus' own reader (which stops the program
// naming the movie on anything it refuses) and gives its tree's text.
std::string ReadBack(const std::vector<uint8_t>& movie, const char* name, int* graphics) {
    MenuGraphicList list;
    CInputScript reader;
    // The symbol is named by its file's stem, as the menus load it: a
    // bitmap takes that name.
    std::string symbol = name;
    if (const size_t slash = symbol.find_last_of("/\\"); slash != std::string::npos) symbol.erase(0, slash + 1);
    if (const size_t dot = symbol.find('.'); dot != std::string::npos) symbol.erase(dot);
    if (!reader.ParseBuffer(movie.data(), uint32_t(movie.size()), list, name, symbol.c_str())) return {};
    std::string text;
    reader.Tree().Write(text);
    *graphics = list.Count();
    return text;
}

}  // namespace

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mksym SYMBOL.sym OUT.swf\n"
        "       mksym dump MOVIE.swf\n"
        "       mksym JOB --then JOB ...   several of the jobs above in one run\n"
        "       mksym --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::string input;
    const bool dump = std::string(argv[1]) == "dump";
    const char* in = dump ? argv[2] : argv[1];
    if (!ReadBytes(in, &input)) {
        std::fprintf(stderr, "mksym: cannot read \"%s\"\n", in);
        return 1;
    }
    int graphics = 0;
    if (dump) {
        const std::vector<uint8_t> movie(input.begin(), input.end());
        const std::string text = ReadBack(movie, in, &graphics);
        if (text.empty()) {
            std::fprintf(stderr, "mksym: \"%s\" is no vector movie\n", in);
            return 1;
        }
        std::fputs(text.c_str(), stdout);
        std::printf("%d graphics placed\n", graphics);
        return 0;
    }
    std::vector<uint8_t> movie;
    std::string error;
    if (!mksym::CompileSymbol(input, in, &movie, &error)) {
        std::fprintf(stderr, "mksym: %s\n", error.c_str());
        return 1;
    }
    // Read back before writing, so a movie the menus refuse never reaches
    // the disc.
    if (ReadBack(movie, in, &graphics).empty()) {
        std::fprintf(stderr, "mksym: %s: written but unreadable\n", in);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
    if (!out) {
        std::fprintf(stderr, "mksym: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
