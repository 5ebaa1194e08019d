// mkworld WORLD.txt DISC_DIR: writes every stats file of the described world
// under DISC_DIR (stats/...).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/mkworld/World.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkworld WORLD.txt DISC_DIR\n");
        return 2;
    }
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
