// mkprim: PRIM meshes and their textures from readable descriptions.
//   mkprim MESH.txt OUT.prim     (tools/mkprim/MeshText.h)
//   mkprim --texture TEX.txt OUT.pim   (tools/mkprim/TextureText.h)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ToolArgs.h"
#include "tools/mkprim/MeshText.h"
#include "tools/mkprim/TextureText.h"

namespace {

// Binary mode hands the bytes over unchanged. *text is not touched when the file does not open.
bool ReadText(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// Gives the job's exit status, 0 or 1, not a bool.
int Write(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed and the write then does nothing, so this one test
    // also reports a path that did not open.
    if (!out) {
        std::fprintf(stderr, "mkprim: cannot write \"%s\"\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkprim MESH.txt OUT.prim\n"
        "       mkprim --texture TEXTURE.txt OUT.pim\n"
        "       mkprim JOB --then JOB ...   several of the jobs above in one run\n"
        "       mkprim --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    const bool texture = argc == 4 && std::string(argv[1]) == "--texture";
    if (argc != 3 && !texture) return tools::BadUsage(kUsage, 2);
    // Counted from the end, so both forms find their paths: argv[1] and argv[2] for a mesh,
    // argv[2] and argv[3] after --texture.
    const char* in = argv[argc - 2];
    const char* out = argv[argc - 1];
    std::string text, error;
    if (!ReadText(in, &text)) {
        std::fprintf(stderr, "mkprim: cannot read \"%s\"\n", in);
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (texture) {
        if (!mkprim::PaintTexture(text, in, &bytes, &error)) {
            std::fprintf(stderr, "mkprim: %s\n", error.c_str());
            return 1;
        }
        return Write(out, bytes);
    }
    mkprim::MeshDesc desc;
    // WritePrim runs only after a good parse, and both leave their reason in the same `error`.
    if (!mkprim::ParseMeshText(text, in, &desc, &error) || !mkprim::WritePrim(desc, &bytes, &error)) {
        std::fprintf(stderr, "mkprim: %s\n", error.c_str());
        return 1;
    }
    // Read back through the engine's walk, so a bad file never reaches the
    // disc.
    mkprim::PrimSummary summary;
    // The bytes are still only in memory here, so a failure leaves an output file of an earlier
    // run as it was.
    if (!mkprim::ReadPrim(bytes, &summary, &error)) {
        std::fprintf(stderr, "mkprim: %s: written but unreadable: %s\n", out, error.c_str());
        return 1;
    }
    uint32_t batches = 0, vertices = 0;
    // Summed from what was read back, not from `desc`, so the printed totals describe the file
    // itself.
    for (const auto& t : summary.tics) batches += t.batches, vertices += t.vertices;
    // The totals are printed only once Write has reported success.
    if (const int status = Write(out, bytes)) return status;
    std::printf("mkprim: %s: %zu sub-meshes, %u batches, %u vertices, %zu bytes\n", out, summary.tics.size(), batches,
                vertices, bytes.size());
    return 0;
}

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
