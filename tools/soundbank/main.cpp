// soundbank: synthesises a bank from a readable description and fills the
// sound documents' sample references from the banks' maps
// (tools/soundbank/SoundBankTool.h).
//   soundbank build IN.bank OUT.bnk OUT.map
//   soundbank fill --packs MiniPaks.xml [--map FILE ...] IN.xml OUT.xml
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/soundbank/SoundBankTool.h"

namespace {

const char kUsage[] =
    "usage: soundbank build IN.bank OUT.bnk OUT.map [--force]\n"
    "       soundbank fill --packs PACKS.xml [--map FILE ...] IN.xml OUT.xml\n"
    "       soundbank --help\n"
    "  build    synthesises the bank and writes its sample map; a stamp beside the bank\n"
    "           (OUT.bnk.stamp) keys both by the description, so an unchanged one is not\n"
    "           synthesised again (--force does)\n"
    "  fill     replaces each Ref=\"BANK/NAME\" by MiniPak, Offset, Size and Pitch, and gives\n"
    "           each MiniPak element of a mapped bank its Size\n";

using tools::ReadWhole;
using tools::WriteWhole;

int Fail(const std::string& message) {
    std::fprintf(stderr, "soundbank: %s\n", message.c_str());
    return 1;
}

// Returns early when the stamp matches and both outputs can be read. Otherwise it parses and
// synthesises in memory first, so a bad description ends the run with the old bank, map and stamp
// still in place.
int Build(const std::string& in, const std::string& bankPath, const std::string& mapPath, bool force) {
    std::string text, error;
    if (!ReadWhole(in, &text)) return Fail("cannot read " + in);
    const std::string bankName = std::filesystem::path(bankPath).filename().string();
    // The stamp covers the bank's file name as well as the text, because BuildBank is given that
    // name too.
    const std::string stamp = soundbank::StampOf(text, bankName), stampPath = bankPath + ".stamp";
    std::string old, unused;
    // Only the stamp's content is compared. The bank and the map are read just to see that they
    // are there, so deleting either one brings a rebuild.
    if (!force && ReadWhole(stampPath, &old) && old == stamp && ReadWhole(bankPath, &unused) &&
        ReadWhole(mapPath, &unused)) {
        // Up to date: newer than the tool that was rebuilt, so the build
        // does not ask again.
        std::error_code ignored;
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(bankPath, now, ignored);
        std::filesystem::last_write_time(mapPath, now, ignored);
        return 0;
    }
    soundbank::Description d;
    if (!soundbank::ParseDescription(text, &d, &error)) return Fail(in + ":" + error);
    std::vector<uint8_t> bank;
    std::string map;
    if (!soundbank::BuildBank(d, bankName, &bank, &map, &error)) return Fail(in + ":" + error);
    // The stamp goes first and comes back last. If a write fails or the run stops in between, no
    // old stamp vouches for a half-written pair and the next run builds again.
    std::remove(stampPath.c_str());
    if (!WriteWhole(bankPath, bank.data(), bank.size())) return Fail("cannot write " + bankPath);
    if (!WriteWhole(mapPath, map.data(), map.size())) return Fail("cannot write " + mapPath);
    if (!WriteWhole(stampPath, stamp.data(), stamp.size())) return Fail("cannot write " + stampPath);
    return 0;
}

int Fill(int argc, char** argv) {
    std::string packs, in, out, error;
    std::vector<soundbank::SampleMap> maps;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // An option in last place has no value, fails this test and ends in the usage message,
        // since the later branches refuse a leading dash. Each --map adds a map; a repeated
        // --packs replaces the earlier path.
        if ((a == "--packs" || a == "--map") && i + 1 < argc) {
            const std::string path = argv[++i];
            if (a == "--packs") {
                packs = path;
                continue;
            }
            std::string text;
            soundbank::SampleMap map;
            if (!ReadWhole(path, &text)) return Fail("cannot read " + path);
            if (!soundbank::ParseMap(text, &map, &error)) return Fail(path + ":" + error);
            maps.push_back(std::move(map));
        } else if (!a.empty() && a[0] != '-' && in.empty()) {
            in = a;
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            return tools::BadUsage(kUsage, 2);
        }
    }
    // out is filled only after in, so a non-empty out proves that both are given. Maps may be
    // absent, the packs file may not.
    if (packs.empty() || out.empty()) return tools::BadUsage(kUsage, 2);
    std::string text, packsText, filled;
    if (!ReadWhole(in, &text)) return Fail("cannot read " + in);
    if (!ReadWhole(packs, &packsText)) return Fail("cannot read " + packs);
    if (!soundbank::FillDocument(text, packsText, maps, &filled, &error)) return Fail(in + ": " + error);
    // A bare file name has an empty parent path, which may give an error here. It is ignored
    // because a folder that cannot be used shows up when the file is written.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path(), ignored);
    if (!WriteWhole(out, filled.data(), filled.size())) return Fail("cannot write " + out);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc < 2) return tools::BadUsage(kUsage, 2);
    const std::string command = argv[1];
    // argc counts the program and the command: three paths make 5, and --force, accepted only
    // after them, makes 6.
    if (command == "build" && (argc == 5 || (argc == 6 && std::string(argv[5]) == "--force")))
        return Build(argv[2], argv[3], argv[4], argc == 6);
    if (command == "fill") return Fill(argc, argv);
    return tools::BadUsage(kUsage, 2);
}
