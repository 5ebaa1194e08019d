// mkcommentary: speaks a language's phrase list into its commentary bank and
// writes the speech director's document (tools/mkcommentary/CommentaryMaker.h).
//   mkcommentary [--tones] [--force] [--stats DISC_DIR] LANGUAGE IN.txt OUT.bnk OUT.xml
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/StatsFiles.h"
#include "tools/ToolArgs.h"
#include "tools/ToolFiles.h"
#include "tools/mkcommentary/CommentaryMaker.h"

namespace {

const char kUsage[] =
    "usage: mkcommentary [--tones] [--force] [--stats DISC_DIR] LANGUAGE IN.txt OUT.bnk OUT.xml\n"
    "       mkcommentary --help\n"
    "  speaks every phrase of IN.txt with espeak-ng (run as its own program) into the\n"
    "  bank OUT.bnk, one sample block a phrase at pitch 2048, and writes the director's\n"
    "  document OUT.xml for LANGUAGE (the language folder name, e.g. english)\n"
    "  --tones   tone patterns of the phrases' lengths instead of speech\n"
    "  --force   makes them again although the stamp (OUT.bnk.stamp: the text, the\n"
    "            tool and the synthesiser's version) says they are up to date\n"
    "  --stats   the disc tree whose stats files give the teams' and players' names\n"
    "            that IN.txt's names statements ask for\n";

using tools::ReadWhole;
using tools::WriteWhole;

int Fail(const std::string& message) {
    std::fprintf(stderr, "mkcommentary: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Works in three stages: check the command line and phrase text, compare a stamp of the inputs
// with the one the last run left, then speak and write if they differ. Bad usage goes through
// BadUsage with 2; other failures return 1 through Fail.
int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    bool tones = false, force = false;
    std::string args[4], stats;
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tones") {
            tones = true;
        } else if (a == "--force") {
            force = true;
        } else if (a == "--stats" && i + 1 < argc && stats.empty()) {
            // A second --stats, or one at the end with no directory after it, fails the condition
            // above and ends in the usage message, since the word starts with a dash.
            stats = argv[++i];
        } else if (!a.empty() && a[0] != '-' && given < 4) {
            args[given++] = a;
        } else {
            return tools::BadUsage(kUsage, 2);
        }
    }
    if (given != 4) return tools::BadUsage(kUsage, 2);
    const std::string &language = args[0], &in = args[1], &bankPath = args[2], &docPath = args[3];
    std::string text, error;
    if (!ReadWhole(in, &text)) return Fail("cannot read " + in);
    const std::string bankName = std::filesystem::path(bankPath).filename().string();
    mkcommentary::PhraseText phrases;
    if (!mkcommentary::ParsePhraseText(text, &phrases, &error)) return Fail(in + ":" + error);
    // The text names the language's own voice.
    mkcommentary::SynthesiserVoice speech(phrases.sayings.voice), nameSpeech(phrases.sayings.nameVoice);
    mkcommentary::ToneVoice toneVoice;
    mkcommentary::Voice& voice = tones ? static_cast<mkcommentary::Voice&>(toneVoice) : speech;
    mkcommentary::Voice* nameVoice = nullptr;
    // Stays null when the text sets no separate voice for names. With --tones both pointers lead
    // to the one toneVoice object.
    if (!phrases.sayings.nameVoice.empty()) nameVoice = tones ? static_cast<mkcommentary::Voice*>(&toneVoice) : &nameSpeech;
    // AddNamesFromStats is skipped when no directory was given, so without this test the named
    // teams would go on to the maker without their names from the database.
    if (!phrases.namedTeams.empty() && stats.empty()) return Fail(in + ": names statements want --stats DISC_DIR");
    DirectoryFileSource statsFiles(stats);
    if (!stats.empty() && !mkcommentary::AddNamesFromStats(statsFiles, &phrases, &error))
        return Fail(in + ": " + error);
    // The names read from the database are part of what is spoken.
    const std::string stamp =
        mkcommentary::StampOf(text + mkcommentary::NamesAsText(phrases), bankName + " " + language,
                              voice.Version() + (nameVoice != nullptr ? nameVoice->Version() : ""));
    // The stamp can be taken only after the names are added: the same phrase text with other names
    // in the stats files has to count as changed input.
    const std::string stampPath = bankPath + ".stamp";
    std::string old, unused;
    // A matching stamp is not enough: both outputs must also be readable, so deleting either one
    // brings a full remake. Their contents land in unused and are not compared.
    if (!force && ReadWhole(stampPath, &old) && old == stamp && ReadWhole(bankPath, &unused) &&
        ReadWhole(docPath, &unused)) {
        // Up to date: newer than a rebuilt tool, so the build does not ask again.
        std::error_code ignored;
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(bankPath, now, ignored);
        std::filesystem::last_write_time(docPath, now, ignored);
        return 0;
    }
    mkcommentary::Made made;
    // Everything is made in memory first, so a failure here leaves the earlier bank, document and
    // stamp as they were.
    if (!mkcommentary::MakeCommentary(phrases, language, bankName, voice, &made, &error, nameVoice))
        return Fail(in + ": " + error);
    std::error_code ignored;
    // A bare file name has an empty parent path, which may be reported as an error. It is ignored
    // because a directory that is really absent makes WriteWhole fail below.
    std::filesystem::create_directories(std::filesystem::path(bankPath).parent_path(), ignored);
    std::filesystem::create_directories(std::filesystem::path(docPath).parent_path(), ignored);
    // The old stamp goes before the first write and the new one comes after the last. A run that
    // stops in between leaves no stamp, so the next one makes both files again.
    std::remove(stampPath.c_str());
    if (!WriteWhole(bankPath, made.bank.data(), made.bank.size())) return Fail("cannot write " + bankPath);
    if (!WriteWhole(docPath, made.document.data(), made.document.size())) return Fail("cannot write " + docPath);
    if (!WriteWhole(stampPath, stamp.data(), stamp.size())) return Fail("cannot write " + stampPath);
    return 0;
}
