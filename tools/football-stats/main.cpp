// football-stats DIR [DIVISION]: the teams of a division of the invented
// world with their squads, ratings, values and form. DIR is the disc root or its stats
// folder; without a division number the divisions are listed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"

namespace {

const char* const kPositions[6] = {"GK", "CD", "WD", "WM", "CM", "ST"};

struct Division {
    std::string name;
    std::vector<int> teams;
};

std::vector<Division> ReadDivisions(const std::filesystem::path& file) {
    std::vector<Division> out;
    std::ifstream in(file);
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
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: football-stats DISC_OR_STATS_DIR [DIVISION]\n");
        return 2;
    }
    std::filesystem::path root(argv[1]);
    if (!std::filesystem::exists(root / "stats" / "stats.xml") && std::filesystem::exists(root / "stats.xml"))
        root = root.parent_path().empty() ? std::filesystem::path(".") : root.parent_path();
    if (root.filename().empty()) root = root.parent_path();

    const std::vector<Division> divisions = ReadDivisions(root / "stats" / "divisions.txt");
    if (argc == 2) {
        for (size_t i = 0; i < divisions.size(); ++i)
            std::printf("%zu  %s (%zu teams)\n", i, divisions[i].name.c_str(), divisions[i].teams.size());
        return 0;
    }
    const int which = std::atoi(argv[2]);
    if (which < 0 || static_cast<size_t>(which) >= divisions.size()) {
        std::fprintf(stderr, "football-stats: no division %s\n", argv[2]);
        return 1;
    }

    DirectoryFileSource files(root.string());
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
