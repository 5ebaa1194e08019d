// The management's competition documents: the input's first byte picks the
// reader, the rest is a compiled document read as the season reads it, then
// used: a competition description (every round, its team counts and the
// season of each year's cycle), the custom league's and custom cup's
// descriptions built for a few team counts, the front end's table of
// competitions looked up, or a fixture file loaded into the sample disc's
// cup and every fixture's day read back. A document that does not hold
// together is refused naming it; a sanitizer report or a hang is a fault.
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/CompetitionInfo.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonAdmin.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

enum Reader : uint8_t { kDescription, kCustomLeague, kCustomCup, kCompetitionTable, kFixtures, kReaders };

constexpr const char* kNames[kReaders] = {"Competitions/FuzzDesc.xml", "Competitions/CustomLeagueDesc.xml",
                                          "menus/demo/CustomCupDesc.xml", "Competitions/AllCompetitions.xml",
                                          "Competitions/FuzzFix.xml"};
constexpr const char* kCupDesc = "Competitions/NorthernCupDesc.cml";

volatile unsigned gSink;

void Use(unsigned v) { gSink = gSink + v; }

void UseDesc(const CompDesc& desc) {
    Use(desc.GetNumRounds() + desc.GetNumNotHiddenRounds() + desc.GetMaxNumTeams());
    Use(desc.IsFinalisedByCombinedRound() ? 1u : 0u);
    for (unsigned year = 2000; year < 2012; ++year) Use(desc.GetCycleSeason(year));
    for (unsigned i = 0; i < desc.GetNumRounds(); ++i)
        if (RoundDesc* round = desc.GetRound(i)) {
            Use(round->GetNumTeams());
            for (unsigned count = 0; count < 40; ++count) Use(round->AcceptsTeamCount(count) ? 1u : 0u);
        }
}

// A document of the sample disc, attached for as long as it lives.
struct DiscDocument {
    explicit DiscDocument(const char* path) : bytes(fuzz::ReadDiscFile(path)), copy(bytes.data(), bytes.size()) {
        file.Attach(copy.data(), copy.size(), path);
    }
    std::vector<uint8_t> bytes;
    fuzz::HeapCopy copy;
    XmlFile file;
};

void LoadFixtures(const XmlNode* root) {
    static DiscDocument cup(kCupDesc);
    if (cup.file.RootNode() == nullptr) return;
    gAllMatches.Clear();
    gSeason.SetCalendarKind(1);
    gSeason.SetYear(2004);
    CompHuman comp;
    comp.Load(cup.file.RootNode(), kCupDesc);
    fuzz::Run([&] {
        comp.LoadFixturesFromDocument(root, kNames[kFixtures]);
        std::vector<uint16_t> all;
        comp.GetAllMatches(all);
        for (uint16_t f : all) Use(gAllMatches[f].GetDay());
    });
    comp.DeleteDescription();
    gAllMatches.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".cml")) {
        if (path.rfind("Competitions/", 0) != 0) continue;
        Reader reader = kDescription;
        if (path.find("CustomLeagueDesc") != std::string::npos)
            reader = kCustomLeague;
        else if (path.find("AllCompetitions") != std::string::npos)
            reader = kCompetitionTable;
        else if (path.find("Fix.") != std::string::npos)
            reader = kFixtures;
        else if (path.find("Teams.") != std::string::npos)
            continue;
        std::vector<uint8_t> seed = {reader};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(path);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({path, seed});
    }
    const std::vector<uint8_t> cup = fuzz::ReadDiscFile("menus/demo/CustomCupDesc.cml");
    if (!cup.empty()) {
        std::vector<uint8_t> seed = {kCustomCup};
        seed.insert(seed.end(), cup.begin(), cup.end());
        seeds.push_back({"menus/demo/CustomCupDesc.cml", seed});
    }
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const Reader reader = static_cast<Reader>(data[0] % kReaders);
    fuzz::HeapCopy copy(data + 1, size - 1);
    XmlFile file;
    if (!fuzz::Run([&] { file.Attach(copy.data(), copy.size(), kNames[reader]); }) || file.RootNode() == nullptr)
        return 0;
    const XmlNode* root = file.RootNode();
    switch (reader) {
        case kDescription: {
            // One description, or a document of several.
            const bool one = root->SelectSingleNode("COMPID") != nullptr;
            for (const XmlNode* node = one ? root : root->FirstChild(); node != nullptr;
                 node = one ? nullptr : node->NextSibling()) {
                CompDesc desc;
                if (fuzz::Run([&] { desc.ReadXml(node, kNames[reader]); })) UseDesc(desc);
            }
            break;
        }
        case kCustomLeague:
        case kCustomCup:
            for (unsigned teams : {2u, 8u, 20u}) {
                fuzz::Run([&] {
                    std::unique_ptr<CompDesc> desc(reader == kCustomLeague
                                                       ? BuildCustomLeagueDesc(root, kNames[reader], teams)
                                                       : BuildCustomCupDesc(root, kNames[reader], teams));
                    if (desc) UseDesc(*desc);
                });
            }
            break;
        case kCompetitionTable:
            CompetitionInfo::Clear();
            if (fuzz::Run([&] { CompetitionInfo::LoadFromDocument(root, kNames[reader]); }))
                for (int i = 0; i < CompetitionInfo::Count(); ++i)
                    if (const CompetitionInfo* info = CompetitionInfo::At(i))
                        Use(CompetitionInfo::GetCompetition(info->GetId()) != nullptr ? 1u : 0u);
            CompetitionInfo::Clear();
            break;
        case kFixtures: LoadFixtures(root); break;
        default: break;
    }
    return 0;
}
