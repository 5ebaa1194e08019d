#include "tools/mkhsm/SkinTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "render/HardSkinned.h"
#include "render/SoftSkinned.h"
#include "tools/ToolArgs.h"
#include "tools/mkhsm/SkinMeshText.h"

namespace skintext {

namespace {

bool ReadText(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

}  // namespace

int RunTool(int argc, char** argv, bool soft) {
    const char* tool = soft ? "mkssm" : "mkhsm";
    const std::string usage = std::string("usage: ") + tool + " MESH.txt SKELETON.skel.txt OUT." +
                              (soft ? "ssm" : "hsm2") + "\n       " + tool + " --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(usage.c_str());
    if (argc != 4) return tools::BadUsage(usage.c_str(), 2);
    std::string text, skeletonText, error;
    for (const auto& [path, into] : {std::pair{argv[1], &text}, std::pair{argv[2], &skeletonText}})
        if (!ReadText(path, into)) {
            std::fprintf(stderr, "%s: cannot read \"%s\"\n", tool, path);
            return 1;
        }
    Skeleton skeleton;
    std::vector<uint8_t> bytes;
    if (!ParseSkeleton(skeletonText, argv[2], &skeleton, &error) ||
        !(soft ? BuildSsm(text, argv[1], skeleton, &bytes, &error) : BuildHsm2(text, argv[1], skeleton, &bytes, &error))) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 1;
    }
    // Read back through the engine's loader, so a bad file never reaches
    // the disc (the loader stops naming it).
    auto* image = static_cast<uint8_t*>(MallocAligned(64, uint32_t(bytes.size())));
    std::memcpy(image, bytes.data(), bytes.size());
    uint32_t parts = 0, vertices = 0;
    if (soft) {
        const SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(image, argv[3], int(bytes.size()), true);
        for (const SoftSkinnedMeshPart& p : mesh->parts) vertices += p.vertices;
        parts = uint32_t(mesh->parts.size());
    } else {
        const HardSkinnedMesh* mesh = HardSkinnedManager::ConstructMesh(image, argv[3], int(bytes.size()), true);
        for (const HardSkinnedMeshPart* p : mesh->parts) vertices += p->vertices;
        parts = uint32_t(mesh->parts.size());
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write \"%s\"\n", tool, argv[3]);
        return 1;
    }
    std::printf("%s: %s: %u parts, %u vertices, %zu bytes\n", tool, argv[3], parts, vertices, bytes.size());
    return 0;
}

}  // namespace skintext
