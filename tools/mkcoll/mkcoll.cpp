// mkcoll: compiles a stadium's readable collision description into the
// binary collision set the ball reads.
//   mkcoll <collisions.txt> <collisions.bin>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ball/CollisionSet.h"
#include "tools/ToolArgs.h"

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkcoll <collisions.txt> <collisions.bin>\n"
        "       mkcoll --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkcoll: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    CollisionSetDesc desc = ParseCollisionText(text.str(), argv[1]);
    std::vector<uint8_t> bytes = WriteCollisionSet(desc);
    // Read back what we wrote, so a bad file never reaches the disc.
    CollisionSet check = CollisionSet::FromBytes(bytes.data(), bytes.size(), argv[2]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "mkcoll: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    std::printf("mkcoll: %s: %zu regions, %zu faces, %zu bytes\n", argv[2], check.Regions().size(), check.FaceCount(),
                bytes.size());
    return 0;
}
