/*
 * Runs the command line that mkssm and mkhsm share, with `soft` choosing between the two mesh
 * formats. Both forms, a single mesh and a list, fetch a parsed skeleton from a cache and hand it
 * to the same build step. That step makes the bytes, loads a copy of them through the engine's
 * mesh manager, and then writes the file. Messages go to stderr under the tool's name, and a
 * failed job gives exit code 1.
 */
#include "tools/mkhsm/SkinTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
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

// Binary, so the text arrives byte for byte. An empty file still counts as read; the parsers then
// refuse it for having no joints or boxes.
bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// The name a mesh is checked under: removed again at once, so that a
// batch of thousands keeps one mesh in the loader at a time.
constexpr const char* kCheckName = "skintool_check";

// Builds one mesh, reads it back through the engine's loader (so a bad file
// never reaches the disc: the loader stops naming it) and writes it.
bool BuildOne(const char* tool, bool soft, const std::string& meshPath, const std::string& skeletonPath,
              const Skeleton& skeleton, const std::string& outPath, bool quiet) {
    std::string text, error;
    if (!ReadText(meshPath, &text)) {
        std::fprintf(stderr, "%s: cannot read \"%s\"\n", tool, meshPath.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!(soft ? BuildSsm(text, meshPath, skeleton, &bytes, &error) : BuildHsm2(text, meshPath, skeleton, &bytes, &error))) {
        std::fprintf(stderr, "%s: %s (skeleton %s)\n", tool, error.c_str(), skeletonPath.c_str());
        return false;
    }
    // The loader gets a copy in aligned memory, while the file is written from `bytes`, so nothing
    // the loader does to its image reaches the output.
    auto* image = static_cast<uint8_t*>(MallocAligned(64, uint32_t(bytes.size())));
    std::memcpy(image, bytes.data(), bytes.size());
    uint32_t parts = 0, vertices = 0;
    if (soft) {
        const SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(image, kCheckName, int(bytes.size()), true);
        for (const SoftSkinnedMeshPart& p : mesh->parts) vertices += p.vertices;
        // Counted before the mesh is removed, as `mesh` is not to be used after that.
        parts = uint32_t(mesh->parts.size());
        SoftSkinnedManager::RemoveMesh(kCheckName);
    } else {
        const HardSkinnedMesh* mesh = HardSkinnedManager::ConstructMesh(image, kCheckName, int(bytes.size()), true);
        for (const HardSkinnedMeshPart* p : mesh->parts) vertices += p->vertices;
        parts = uint32_t(mesh->parts.size());
        HardSkinnedManager::RemoveMesh(kCheckName);
    }
    // Opened after the build and the check, so a description with an error leaves an earlier
    // output file as it was.
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write \"%s\"\n", tool, outPath.c_str());
        return false;
    }
    if (!quiet) std::printf("%s: %s: %u parts, %u vertices, %zu bytes\n", tool, outPath.c_str(), parts, vertices, bytes.size());
    return true;
}

// A skeleton source read and parsed once for a whole batch.
const Skeleton* SkeletonOf(const char* tool, const std::string& path, std::map<std::string, Skeleton>& cache) {
    auto it = cache.find(path);
    if (it != cache.end()) return &it->second;
    std::string text, error;
    Skeleton skeleton;
    if (!ReadText(path, &text)) {
        std::fprintf(stderr, "%s: cannot read \"%s\"\n", tool, path.c_str());
        return nullptr;
    }
    if (!ParseSkeleton(text, path, &skeleton, &error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return nullptr;
    }
    // A map's entries stay where they are as it grows, so the pointer holds as long as the cache
    // does. A skeleton that failed is not stored.
    return &cache.emplace(path, std::move(skeleton)).first->second;
}

// The list form: one "MESH.txt SKELETON.skel.txt OUT" a line.
int RunList(const char* tool, bool soft, const char* listPath) {
    std::ifstream list(listPath);
    if (!list) {
        std::fprintf(stderr, "%s: cannot read \"%s\"\n", tool, listPath);
        return 1;
    }
    std::map<std::string, Skeleton> skeletons;
    std::string line;
    int lineNumber = 0, built = 0;
    while (std::getline(list, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string mesh, skeletonPath, out, extra;
        if (!(words >> mesh)) continue;
        // Exactly three words are taken; since they are split at white space, a path with a space
        // in it is refused here.
        if (!(words >> skeletonPath >> out) || (words >> extra)) {
            std::fprintf(stderr, "%s: %s:%d: expected MESH SKELETON OUT\n", tool, listPath, lineNumber);
            return 1;
        }
        const Skeleton* skeleton = SkeletonOf(tool, skeletonPath, skeletons);
        // The first failure ends the list, and the meshes built before it stay on disc.
        if (skeleton == nullptr || !BuildOne(tool, soft, mesh, skeletonPath, *skeleton, out, true)) return 1;
        ++built;
    }
    std::printf("%s: %d meshes built from %s\n", tool, built, listPath);
    return 0;
}

}  // namespace

int RunTool(int argc, char** argv, bool soft) {
    const char* tool = soft ? "mkssm" : "mkhsm";
    const std::string usage = std::string("usage: ") + tool + " MESH.txt SKELETON.skel.txt OUT." +
                              (soft ? "ssm" : "hsm2") + "\n       " + tool +
                              " --list FILE   (one \"MESH.txt SKELETON.skel.txt OUT\" a line)\n       " + tool +
                              " JOB --then JOB ...   several of the jobs above in one run\n       " + tool +
                              " --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(usage.c_str());
    // The list form has two arguments and a single mesh three, so the count is enough to tell them
    // apart below.
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return RunList(tool, soft, argv[2]);
    if (argc != 4) return tools::BadUsage(usage.c_str(), 2);
    std::map<std::string, Skeleton> skeletons;
    const Skeleton* skeleton = SkeletonOf(tool, argv[2], skeletons);
    // The skeleton is tested first, so a missing one is never dereferenced; its message has been
    // printed by then.
    return skeleton != nullptr && BuildOne(tool, soft, argv[1], argv[2], *skeleton, argv[3], false) ? 0 : 1;
}

}  // namespace skintext
