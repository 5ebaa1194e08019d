// mkworld WORLD.txt DISC_DIR: writes every stats file of the described world
// under DISC_DIR (stats/...). The sample disc has one world: it is written
// under every data-set code the game's version and language can choose, and
// its names under the Japanese versions' name files too, so every edition and
// language finds its files (the pack stores identical files once).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/mkworld/World.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkworld WORLD.txt DISC_DIR\n"
        "       mkworld --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkworld: %s: cannot be read\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    WorldDescription world;
    WorldFiles files;
    std::string error;
    if (!ParseWorld(text.str(), world, error) || !GenerateWorld(world, files, error)) {
        std::fprintf(stderr, "mkworld: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The team data set names the teams, players and likenesses files; the
    // name data set the two team-name files.
    static const char* const kCodes[] = {"fre", "spa", "ger", "ita", "dut", "por", "aus",
                                         "bel", "usa", "jap", "kor", "nor"};
    static const char* const kPerCode[] = {"teams", "players", "likenesses", "team_names_full", "team_names_short"};
    for (const char* code : kCodes)
        for (const char* kind : kPerCode) {
            const std::string from = std::string("stats/") + kind + "_eng.dat";
            files[std::string("stats/") + kind + "_" + code + ".dat"] = files.at(from);
        }
    for (const char* kind : {"first_names", "surnames"})
        files[std::string("stats/") + kind + "_jap.dat"] = files.at(std::string("stats/") + kind + "_ascii.dat");
    for (const auto& [path, bytes] : files) {
        const std::filesystem::path out = std::filesystem::path(argv[2]) / path;
        std::filesystem::create_directories(out.parent_path());
        std::ofstream file(out, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "mkworld: %s: cannot be written\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
