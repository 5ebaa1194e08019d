// mkfont: rasterises a font description into a ".fnt" font file.
//   mkfont <NAME.font> <OUT.fnt>
// Exit status 1 for a bad description or face, 2 for a bad command line.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/ToolArgs.h"
#include "tools/mkfont/MkFont.h"

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkfont <NAME.font> <OUT.fnt>\n"
        "       mkfont --help\n";
    // Help is tested first, since a lone --help would fail the argument count.
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkfont: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::ostringstream content;
    content << in.rdbuf();
    mkfont::Description description;
    std::vector<mkfont::Glyph> glyphs;
    std::string error;
    // Rasterising runs only if parsing succeeded, and both leave their message in the same string.
    // The path is passed as the name so that parse errors point to the file and line.
    if (!mkfont::ParseDescription(content.str(), argv[1], description, error) ||
        !mkfont::Rasterise(description, glyphs, error)) {
        std::fprintf(stderr, "mkfont: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes =
        mkfont::BuildFontFile(glyphs, 256, 0, description.kerning, description.pairs);
    // The output is opened only once all bytes are ready, so a bad description or face leaves an
    // existing font file untouched. Binary mode keeps bytes equal to a newline from being
    // translated on Windows.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "mkfont: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    return 0;
}
