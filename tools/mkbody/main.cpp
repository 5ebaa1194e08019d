// mkbody: the players' and officials' modular body meshes.
//   mkbody WORKDIR STAGEDIR PLAYER01_SKEL.skel.txt
// writes the description of every mesh the body tables can choose
// (tools/mkbody/BodyMeshes.h) into WORKDIR/meshes/, the lists that mkssm and
// mkhsm build them by into STAGEDIR (WORKDIR/soft.list, hard.list: one
// "DESCRIPTION SKELETON OUT" a line) and the list of their disc paths
// (WORKDIR/meshes.list) for the pack.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/mkbody/BodyMeshes.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkbody WORKDIR STAGEDIR PLAYER01_SKEL.skel.txt\n");
        return 2;
    }
    const fs::path work = argv[1], stage = argv[2];
    const std::string skeleton = argv[3];
    std::error_code ec;
    fs::create_directories(work / "meshes", ec);
    if (ec) {
        std::fprintf(stderr, "mkbody: cannot make \"%s\": %s\n", (work / "meshes").string().c_str(), ec.message().c_str());
        return 1;
    }
    std::ofstream soft(work / "soft.list"), hard(work / "hard.list"), disc(work / "meshes.list");
    int softCount = 0, hardCount = 0;
    for (const std::string& path : body::AllMeshPaths()) {
        const std::string text = body::MeshText(path);
        if (text.empty()) {
            std::fprintf(stderr, "mkbody: the tables name %s, which has no boxes\n", path.c_str());
            return 1;
        }
        const fs::path description = work / "meshes" / (fs::path(path).filename().string() + ".txt");
        std::ofstream out(description);
        out << text;
        if (!out) {
            std::fprintf(stderr, "mkbody: cannot write \"%s\"\n", description.string().c_str());
            return 1;
        }
        const fs::path target = stage / path;
        fs::create_directories(target.parent_path(), ec);
        const bool isSoft = body::IsSoft(path);
        (isSoft ? soft : hard) << description.string() << " " << skeleton << " " << target.string() << "\n";
        disc << path << "\n";
        ++(isSoft ? softCount : hardCount);
    }
    if (!soft || !hard || !disc) {
        std::fprintf(stderr, "mkbody: cannot write the lists in \"%s\"\n", work.string().c_str());
        return 1;
    }
    std::printf("mkbody: %d soft and %d hard body meshes described\n", softCount, hardCount);
    return 0;
}
