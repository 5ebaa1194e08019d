// mkvam: vertex-animated meshes from readable descriptions.
//   mkvam MESH.vam.txt OUT.vam   (tools/mkvam/VamText.h)
//   mkvam --dump FILE.vam        prints what the file holds
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ToolArgs.h"
#include "tools/mkvam/VamText.h"

namespace {

// Binary mode keeps the bytes as they are, which --dump depends on. An empty file yields an empty
// string and still counts as read.
bool ReadBytes(const char* path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

// Takes its counts from the first frame, so the summary must hold at least one.
void Describe(const char* name, const mkvam::VamSummary& s, size_t bytes) {
    size_t vertices = 0;
    // Each vertex has three coordinates in the flat list, hence the division.
    for (const auto& sub : s.positions[0]) vertices += sub.size() / 3;
    std::printf("mkvam: %s: %u frames over %u s, scale %g, %zu sub-meshes, %u strips, %zu vertices a frame, %zu bytes\n",
                name, s.frames, s.duration, double(s.scale), s.positions[0].size(), s.strips, vertices, bytes);
}

}  // namespace

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkvam MESH.vam.txt OUT.vam\n"
        "       mkvam --dump FILE.vam\n"
        "       mkvam JOB --then JOB ...   several of the jobs above in one run\n"
        "       mkvam --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    // Both forms have exactly two arguments, so the first one alone decides which is meant, and
    // the input path is the second argument for a dump and the first otherwise.
    const bool dump = std::string(argv[1]) == "--dump";
    const char* in = argv[dump ? 2 : 1];
    std::string text, error;
    if (!ReadBytes(in, &text)) {
        std::fprintf(stderr, "mkvam: cannot read \"%s\"\n", in);
        return 1;
    }
    mkvam::VamSummary summary;
    if (dump) {
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        if (!mkvam::ReadVam(bytes, &summary, &error)) {
            std::fprintf(stderr, "mkvam: %s: %s\n", in, error.c_str());
            return 1;
        }
        Describe(in, summary, bytes.size());
        return 0;
    }
    mkvam::VamDesc desc;
    std::vector<uint8_t> bytes;
    // BuildVam runs only if the parse succeeded, and whichever step fails has filled in the
    // message.
    if (!mkvam::ParseVamText(text, in, &desc, &error) || !mkvam::BuildVam(desc, &bytes, &error)) {
        std::fprintf(stderr, "mkvam: %s\n", error.c_str());
        return 1;
    }
    // Read back through the engine's walk, so a bad file never reaches the disc.
    if (!mkvam::ReadVam(bytes, &summary, &error)) {
        std::fprintf(stderr, "mkvam: %s: written but unreadable: %s\n", argv[2], error.c_str());
        return 1;
    }
    // Opened only after the read-back has succeeded, so a failed build leaves an existing output
    // file as it was.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, because the stream is then already in a failed
    // state.
    if (!out) {
        std::fprintf(stderr, "mkvam: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    Describe(argv[2], summary, bytes.size());
    return 0;
}

// RunJob handles one job's arguments at a time; RunJobs deals with the "--then" form.
int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
