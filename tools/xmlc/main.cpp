// xmlc SOURCE.xml OUTPUT.cml: compiles a source XML document.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/xmlc/XmlCompiler.h"
#include "tools/ToolArgs.h"

// One job of the command line (tools::RunJobs).
static int RunJob(int argc, char** argv) {
    static const char kUsage[] =
        "usage: xmlc SOURCE.xml OUTPUT.cml\n"
        "       xmlc JOB --then JOB ...   several of the jobs above in one run\n"
        "       xmlc --help\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc != 3) return tools::BadUsage(kUsage, 2);
    std::vector<uint8_t> out;
    std::string error;
    if (!xmlc::CompileFile(argv[1], out, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::filesystem::path target(argv[2]);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // Written aside and renamed, so a failed run never leaves half a file.
    std::filesystem::path temp = target;
    temp += ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (f != nullptr) ok = (std::fclose(f) == 0) && ok;
    if (ok) std::filesystem::rename(temp, target, ec);
    if (!ok || ec) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        std::filesystem::remove(temp, ec);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) { return tools::RunJobs(argc, argv, RunJob); }
