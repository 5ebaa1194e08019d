// football-stats DISC_DIR [DIVISION]: the teams of a division of the invented
// world with their squads, ratings, values and form. Every file is read
// through the disc's pack, as the game reads it; without a division number
// the divisions are listed.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/Utils.h"
#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "platform/Disc.h"
#include "platform/Print.h"
#include "tools/ToolArgs.h"

namespace {

const char* const kPositions[6] = {"GK", "CD", "WD", "WM", "CM", "ST"};

struct Division {
    std::string name;
    std::vector<int> teams;
};

const char kDivisionsPath[] = "stats/divisions.txt";

// "NAME | TEAM TEAM ...", a division a line.
std::vector<Division> ReadDivisions(const std::string& text) {
    std::vector<Division> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        Division d;
        d.name = line.substr(0, bar);
        while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
        std::istringstream ids(line.substr(bar + 1));
        int t;
        while (ids >> t) d.teams.push_back(t);
        out.push_back(std::move(d));
    }
    return out;
}

// An amount as the game shows it; the currency's symbol is a font code, so
// the listing names the currency by its number instead.
std::string Money(uint32_t amount) {
    std::string text = CurrencyLogic::GetDisplayValue(amount, false);
    std::string digits;
    for (char c : text)
        if ((c >= '0' && c <= '9') || c == ',') digits += c;
    return digits + " c" + std::to_string(CurrencyLogic::m_GameCurrency);
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: football-stats DISC_DIR              lists the divisions\n"
        "       football-stats DISC_DIR DIVISION     a division's teams and squads\n"
        "       football-stats --help\n"
        "DISC_DIR is a disc (such as build/disc); its files are read through its pack.\n";
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    if (argc < 2 || argc > 3 || argv[1][0] == '-') return tools::BadUsage(kUsage, 2);
    long long which = -1;
    if (argc == 3 && !Utils::ParseWholeNumber(argv[2], 0, 999, &which)) {
        std::fprintf(stderr, "football-stats: DIVISION is a division's number, not %s\n", argv[2]);
        return tools::BadUsage(kUsage, 2);
    }

    // The game's own way in: the devices, the pack mounted, the file layer.
    // A disc without its pack stops naming it. The devices' start-up lines
    // are not the listing's.
    platform::SetPrintEnabled(false);
    platform::SetDiscDirectory(argv[1]);
    DeviceStartUpParams params;
    params.iopPack = nullptr;
    DeviceStartUp(params);
    FileSystem::InitRequestList();
    FileLayerSource files;
    std::vector<uint8_t> bytes;
    if (!files.Read(kDivisionsPath, bytes)) {
        std::fprintf(stderr, "football-stats: %s: the pack holds no \"%s\"\n", argv[1], kDivisionsPath);
        return 1;
    }
    const std::vector<Division> divisions = ReadDivisions(std::string(bytes.begin(), bytes.end()));
    if (divisions.empty()) {
        std::fprintf(stderr, "football-stats: %s: \"%s\" lists no division\n", argv[1], kDivisionsPath);
        return 1;
    }
    if (argc == 2) {
        for (size_t i = 0; i < divisions.size(); ++i)
            std::printf("%zu  %s (%zu teams)\n", i, divisions[i].name.c_str(), divisions[i].teams.size());
        return 0;
    }
    if (static_cast<size_t>(which) >= divisions.size()) {
        std::fprintf(stderr, "football-stats: no division %lld (the disc has 0 to %zu)\n", which,
                     divisions.size() - 1);
        return 1;
    }

    StatsDatabase& db = gStatsDatabase;
    db.SetFileSource(&files);
    StatsWeightings::Load(files);
    db.SelectDataSet(0, 1);
    db.LoadAgeingStats();
    db.LoadDataForOutgame();
    // Balances by the ratings just computed, as at the start of a season.
    db.ClearTeamBankBalances();
    const ManagementLink& link = db.Link();
    std::printf("%s\n", divisions[which].name.c_str());
    for (int t : divisions[which].teams) {
        if (t < 0 || t >= db.NumTeams()) continue;
        const int16_t team = static_cast<int16_t>(t);
        const TeamStats stats = db.GetTeamStats(team);
        std::printf("\n%4d  %-28s %-4s rating %3d  balance %s\n", t, db.GetTeamTeamName(team).Ascii().c_str(),
                    db.GetTeamShortTeamName(team).Ascii().c_str(), db.GetTeamRating(team),
                    Money(db.GetTeamBankBalance(team)).c_str());
        for (int slot = 0; slot < kNumSquadSlots; ++slot) {
            const int16_t id = stats.squad[slot];
            if (id < 0) continue;
            const PlayerStats p = db.GetPlayerStats(id);
            const AbilityStats a = db.GetAbilityStats(p.abilityId);
            const std::string name =
                db.GetFirstName(p.firstNameId).Ascii() + " " + db.GetSurname(p.surnameId).Ascii();
            std::printf("   %2d  #%-2d %-2s %-26s age %2d  nat %3d  rating %5u  value %14s  form %+3d\n", slot,
                        stats.GetShirtNumber(slot), kPositions[a.position % 6], name.c_str(),
                        p.GetAge(link.CurrentDay()), db.GetLikenessStats(p.likenessId).Nationality(), a.rating,
                        Money(db.GetPlayerValue(id)).c_str(), link.GetPlayerForm(id));
        }
    }
    return 0;
}
