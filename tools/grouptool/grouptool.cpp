// grouptool: builds the motion database's group pack from its description
// and prints a built pack as the database sees it.
//   grouptool build DESCRIPTION ANIM-PACK.taf OUT.taf [PLAYER-SKELETON.hir]
//   grouptool dump GROUP-PACK.taf ANIM-PACK.taf
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "tools/grouptool/GroupSource.h"
#include "tools/ToolArgs.h"

namespace {

const char kUsage[] =
    "usage: grouptool build DESCRIPTION ANIM-PACK.taf OUT.taf [PLAYER-SKELETON.hir]\n"
    "       grouptool dump GROUP-PACK.taf ANIM-PACK.taf\n"
    "       grouptool --help\n";

// Returns whatever BadUsage returns for status 2, so main can pass it straight on as the exit
// status.
int Usage() { return tools::BadUsage(kUsage, 2); }

// False means only that the file could not be opened. An empty file gives true and an empty
// vector, so callers that need content also test empty().
bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Returns 1 so that a caller can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "grouptool: %s\n", message.c_str());
    return 1;
}

// Writes nothing until the description has been parsed, checked and measured, so a rejected one
// leaves an existing output file as it was.
int Build(const std::string& descriptionPath, const std::string& animPath, const std::string& outPath,
          std::string hirPath) {
    // The player skeleton beside the pack unless named.
    if (hirPath.empty()) {
        // "data/ANIM.taf" gives "data/PLAYER01_SKEL.hir"; a path without a slash gives the bare
        // file name, looked up in the current directory.
        const size_t slash = animPath.find_last_of('/');
        hirPath = (slash == std::string::npos ? std::string() : animPath.substr(0, slash + 1)) + "PLAYER01_SKEL.hir";
    }
    std::vector<uint8_t> text, anim, hir;
    // A missing or empty skeleton is no error here, even one named on the command line:
    // MeasureDescription gets a null pointer instead.
    const bool haveHir = ReadFile(hirPath, &hir) && !hir.empty();
    if (!ReadFile(descriptionPath, &text)) return Fail(descriptionPath + ": cannot be read");
    if (!ReadFile(animPath, &anim) || anim.empty()) return Fail(animPath + ": cannot be read");
    AnimPack animations;
    // The pack is handed a pointer into anim, which stays alive and unresized until the function
    // returns.
    animations.SetBuffer(anim.data(), uint32_t(anim.size()), animPath.c_str());
    grouptool::Description d;
    std::string error;
    // The order matters: || stops at the first failure, so each step sees only what the previous
    // one accepted, and error holds that step's reason.
    if (!grouptool::ParseDescription(std::string(text.begin(), text.end()), descriptionPath, &d, &error) ||
        !grouptool::CheckDescription(d, animations, &error) || !grouptool::MeasureDescription(&d, animations, haveHir ? &hir : nullptr, &error))
        return Fail(error);
    const std::vector<uint8_t> bytes = grouptool::WriteGroupPack(d);
    // Opening empties an existing file, hence so late. A failed open leaves the stream failed, so
    // the test after the write reports it too.
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return Fail(outPath + ": cannot be written");
    size_t entries = 0;
    for (const auto& g : d.groups) entries += g.entries.size();
    std::printf("grouptool: %s: %zu groups, %zu entries, %zu bytes\n", outPath.c_str(), d.groups.size(), entries,
                bytes.size());
    return 0;
}

int Dump(const std::string& groupPath, const std::string& animPath) {
    std::vector<uint8_t> groups, anim;
    if (!ReadFile(groupPath, &groups) || groups.empty()) return Fail(groupPath + ": cannot be read");
    if (!ReadFile(animPath, &anim) || anim.empty()) return Fail(animPath + ": cannot be read");
    // Printed with fputs, so a percent sign in the dump is not taken as a format.
    std::fputs(grouptool::DumpGroupPack(groups.data(), uint32_t(groups.size()), anim.data(), uint32_t(anim.size()))
                   .c_str(),
               stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The command word counts: 4 is "build" and three paths, 5 adds the skeleton. An empty string
    // makes Build derive that path.
    if ((args.size() == 4 || args.size() == 5) && args[0] == "build")
        return Build(args[1], args[2], args[3], args.size() == 5 ? args[4] : std::string());
    if (args.size() == 3 && args[0] == "dump") return Dump(args[1], args[2]);
    return Usage();
}
