// football-season [--disc DIR] [--season NAME] [--year Y] [--human TEAM]...
// [--seed N] --setup-only: sets a career season up from the disc's season
// documents and prints every competition (id, name, played out or ranked,
// entrants), its rounds and its fixtures by day. With --bid PLAYER CLUB
// AMOUNT [--listed] it judges that bid instead (AMOUNT may be "150%" of the
// player's value). With --scripted-career SEASONS it runs a career through
// the season driver with scripted results and prints each season's end and
// the next season's entrants.
//
// With --seasons N [--days] it plays a career of N seasons through the
// season driver, every fixture simulated, and prints each season's final
// tables, cup results and winners, top scorers, awards, report lines,
// promoted and relegated clubs and the human clubs' money; --days adds a
// line a day. The last line is "Digest: " and an MD5 of the printed lines
// and the final state (fixtures, bank balances, squads).
//
// With --career-card DIR DAYS it goes on with the career saved on the
// memory card DIR (or starts one), leaves DAYS days to the computer and
// saves it again, printing the state's digest at the restore and the save.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Device.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/Career.h"
#include "manage/season/CareerCard.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonLink.h"
#include "manage/transfers/BidReport.h"
#include "manage/transfers/SeasonTransferQueries.h"
#include "manage/transfers/TransfersManager.h"
#include "menu/text/TextTable.h"
#include "ScriptedCareer.h"
#include "platform/Disc.h"
#include "SimulatedCareer.h"
#include "core/Utils.h"
#include "tools/ToolArgs.h"

namespace {

const char kUsage[] =
    "usage: football-season [--disc DIR] [--season NAME] [--year Y] [--human TEAM]... [--seed N] --setup-only\n"
    "       football-season [...] --bid PLAYER CLUB AMOUNT[%] [--listed]\n"
    "       football-season [...] --scripted-career SEASONS\n"
    "       football-season [...] --seasons N [--days]\n"
    "       football-season [...] --career-card DIR DAYS\n"
    "       football-season --help\n"
    "  --disc DIR                the disc (default build/disc)\n"
    "  --season NAME             the season documents' name (default Valdoria)\n"
    "  --year Y                  the first season's year, 1901 to 2069 (default 2004)\n"
    "  --human TEAM              a human club, by team id; repeatable (default 4 and 14)\n"
    "  --seed N                  the season's random seed, 0 to 2147483647 (default 1)\n"
    "  --setup-only              set the first season up and print its competitions and fixtures\n"
    "  --bid PLAYER CLUB AMOUNT  judge a bid for PLAYER by CLUB (AMOUNT, or N% of his value, rounded up)\n"
    "  --listed                  ... as if the player were on the transfer list\n"
    "  --scripted-career SEASONS run a career of 1 to 200 seasons with scripted results\n"
    "  --seasons N               play a career of N (1 to 200) seasons, every fixture simulated\n"
    "  --days                    ... with a line a day\n"
    "  --career-card DIR DAYS    go on with the career saved on the memory card DIR (a new one without a save),\n"
    "                            leave DAYS (1 to 400) days to the computer and save it there again\n";

int Usage() { return tools::BadUsage(kUsage, 64); }

// An option's number, read whole within its range; false after saying what
// was wrong with it: "12abc", "" or a number past the range is refused,
// never read as part of itself or as a wrapped value.
bool ReadNumber(const char* option, const char* text, long long low, long long high, long long* out) {
    if (Utils::ParseWholeNumber(text, low, high, out)) return true;
    std::fprintf(stderr, "football-season: %s %s: not a whole number from %lld to %lld\n", option, text, low, high);
    return false;
}

std::string TeamName(uint16_t team) {
    if (team == kNoTeam) return "-";
    return gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(team)).Ascii();
}

void PrintCompetition(Competition& competition) {
    const CompDesc& desc = *competition.GetDescription();
    TeamIdSet teams;
    competition.GetAllTeams(teams);
    teams.erase(kNoTeam);
    std::printf("Competition %u: %s, %s, %zu entrants\n", competition.GetCompId(), desc.GetName().ToAscii().c_str(),
                competition.HasFixtures() ? "played out" : "ranked", teams.size());
    std::printf("  entrants:");
    for (uint16_t team : teams) std::printf(" %u %s;", team, TeamName(team).c_str());
    std::printf("\n");
    for (unsigned r = 0; r < desc.GetNumRounds(); ++r) {
        const RoundDesc* round = desc.GetRound(r);
        std::printf("  round %u: %s, %u teams, days %u-%u\n", r, round->IsLeague() ? "league" : "knockout",
                    round->numTeams, round->startDay, round->endDay);
    }
    if (!competition.HasFixtures()) return;
    auto& human = static_cast<CompHuman&>(competition);
    std::vector<uint16_t> fixtures;
    human.GetAllMatches(fixtures);
    std::multimap<unsigned, uint16_t> byDay;
    for (uint16_t f : fixtures) byDay.emplace(gAllMatches[f].GetDay(), f);
    std::printf("  %zu fixtures\n", fixtures.size());
    unsigned lastDay = 0xFFFF;
    for (const auto& [day, f] : byDay) {
        if (day != lastDay) {
            unsigned y, m, d;
            gSeason.GetDateOfDay(static_cast<int>(day)).GetYmd(y, m, d);
            std::printf("  day %u (%04u-%02u-%02u):\n", day, y, m, d);
            lastDay = day;
        }
        const Match& match = gAllMatches[f];
        const char* leg = match.GetLeg() ? (match.GetLeg() == 1 ? " leg 1" : " leg 2") : "";
        // Only the first round has started: later rounds still name slots.
        if (match.GetRound() == 0)
            std::printf("    round 0%s: %s v %s\n", leg, TeamName(match.GetHomeTeam()).c_str(),
                        TeamName(match.GetAwayTeam()).c_str());
        else
            std::printf("    round %u%s: slot %u v slot %u\n", match.GetRound(), leg, match.GetHomeTeam(), match.GetAwayTeam());
    }
}

// A career carried from run to run on a memory card.
int RunCardCareer(const std::string& directory, const std::string& season, unsigned year, const TeamIdList& humans,
                  int seed, int days) {
    MatchSimulator::Create();
    CareerCard card(directory);
    switch (card.Restore(gCareer)) {
    case CareerCard::Load::Restored: break;
    case CareerCard::Load::Missing: {
        MathUtil::SeedIntFastRand(static_cast<uint32_t>(seed));
        SeasonDriver::CareerSettings settings{season, year, humans, seed};
        gCareer.Start(settings);
        std::printf("Career: a new one with %zu human club%s\n", humans.size(), humans.size() == 1 ? "" : "s");
        break;
    }
    case CareerCard::Load::Refused:
    case CareerCard::Load::Unreadable: return 1;
    }
    for (int day = 0; day < days && gCareer.IsRunning(); ++day) {
        // The clock stands in for the frames a front end would count.
        Clock::m_Instance.SetFrameCount(static_cast<uint32_t>(seed) * 40503u + gSeason.GetCurrentDate());
        if (gCareer.IsSeasonOver()) {
            std::printf("Career: the %u season ends\n", gSeason.GetSeasonStartYear());
            gCareer.EndSeason();
        } else {
            gCareer.SimulateDay();
        }
    }
    const bool saved = card.Save(gCareer);
    MatchSimulator::Destroy();
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (tools::AsksForHelp(argc, argv)) return tools::ShowHelp(kUsage);
    std::string disc = "build/disc", season = "Valdoria";
    unsigned year = 2004;
    int seed = 1;
    bool setupOnly = false;
    TeamIdSet humans;
    std::vector<std::string> humanArgs;
    int bidPlayer = -1, bidClub = -1;
    std::string bidAmount;
    uint32_t bidValue = 0;
    bool hasBid = false;
    bool listed = false;
    int scriptedSeasons = 0;
    int seasons = 0;
    bool days = false;
    std::string careerCard;
    int careerDays = 0;
    long long number = 0;
    bool percent = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--disc" && hasValue) disc = argv[++i];
        else if (arg == "--season" && hasValue) season = argv[++i];
        else if (arg == "--year" && hasValue) {
            if (!ReadNumber("--year", argv[++i], 1901, 2069, &number)) return Usage();
            year = static_cast<unsigned>(number);
        } else if (arg == "--human" && hasValue) humanArgs.push_back(argv[++i]);
        else if (arg == "--seed" && hasValue) {
            if (!ReadNumber("--seed", argv[++i], 0, INT32_MAX, &number)) return Usage();
            seed = static_cast<int>(number);
        } else if (arg == "--setup-only") setupOnly = true;
        else if (arg == "--bid" && i + 3 < argc) {
            if (!ReadNumber("--bid PLAYER", argv[++i], 0, 32766, &number)) return Usage();
            bidPlayer = static_cast<int>(number);
            if (!ReadNumber("--bid CLUB", argv[++i], 0, 934, &number)) return Usage();
            bidClub = static_cast<int>(number);
            bidAmount = argv[++i];
            percent = !bidAmount.empty() && bidAmount.back() == '%';
            if (percent) bidAmount.pop_back();
            if (!ReadNumber(percent ? "--bid AMOUNT%" : "--bid AMOUNT", bidAmount.c_str(), 0,
                            percent ? 100000 : UINT32_MAX, &number))
                return Usage();
            bidValue = static_cast<uint32_t>(number);
            hasBid = true;
        } else if (arg == "--listed") listed = true;
        else if (arg == "--scripted-career" && hasValue) {
            if (!ReadNumber("--scripted-career", argv[++i], 1, 200, &number)) return Usage();
            scriptedSeasons = static_cast<int>(number);
        } else if (arg == "--seasons" && hasValue) {
            if (!ReadNumber("--seasons", argv[++i], 1, 200, &number)) return Usage();
            seasons = static_cast<int>(number);
        } else if (arg == "--days") days = true;
        else if (arg == "--career-card" && i + 2 < argc) {
            careerCard = argv[++i];
            if (!ReadNumber("--career-card DAYS", argv[++i], 1, 400, &number)) return Usage();
            careerDays = static_cast<int>(number);
        } else return Usage();
    }
    const bool bid = hasBid;
    if (!(setupOnly || bid || scriptedSeasons > 0 || seasons > 0 || careerDays > 0) || year < 1901 || year > 2069) return Usage();

    platform::SetDiscDirectory(disc.c_str());
    DeviceStartUpParams params;
    params.iopPack = nullptr;
    DeviceStartUp(params);
    FileSystem::InitRequestList();
    StatsWeightings::Load();
    gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
    // The tool is the front end of a career: the market stays closed between
    // transfer days, so the load prepares ages, form and values.
    TransfersMarket::m_transfersMarketState = 0;
    gStatsDatabase.SelectDataSet(0, 1);
    gStatsDatabase.LoadAgeingStats();
    gStatsDatabase.LoadDataForOutgame();
    // Competition names and the news are English.
    TextTable::LoadFile("text/english.dat");
    // The match data would quietly put team 0 in an unknown club's place.
    for (const std::string& text : humanArgs) {
        long long team = -1;
        if (!Utils::ParseWholeNumber(text.c_str(), 0, gStatsDatabase.NumTeams() - 1, &team)) {
            std::fprintf(stderr, "football-season: --human %s: no such club (clubs 0-%d)\n", text.c_str(),
                         gStatsDatabase.NumTeams() - 1);
            return 64;
        }
        humans.insert(static_cast<uint16_t>(team));
    }
    // One club of each division by default, so both leagues are played out.
    if (humans.empty()) humans = {4, 14};

    if (scriptedSeasons > 0) return RunScriptedCareer(season, year, TeamIdList(humans.begin(), humans.end()), seed, scriptedSeasons);
    if (careerDays > 0) return RunCardCareer(careerCard, season, year, TeamIdList(humans.begin(), humans.end()), seed, careerDays);
    if (seasons > 0) return RunSimulatedCareer(season, year, TeamIdList(humans.begin(), humans.end()), seed, seasons, days);

    gSeason.Clear();
    gSeason.SetMode(1);
    gSeason.SetCalendarKind(1);
    gSeason.SetSeasonName(season.c_str());
    gSeason.SetYear(year);
    SeedSeasonRand(seed);
    gSeason.InitialiseSeason(TeamIdList(humans.begin(), humans.end()));
    gSeason.FinishInitialisingFirstSeason();
    // The first rounds start: the leagues keep their entry order, the cups
    // are drawn.
    for (Competition* competition : gSeason.GetCompetitions()) {
        if (!competition->HasFixtures()) continue;
        if (competition->GetDescription()->IsLeagueKind()) competition->StartFirstRound();
        else competition->StartRound(0);
    }
    unsigned y, m, d;
    gSeason.GetStartDate().GetYmd(y, m, d);
    std::printf("Season %s %u, starting %04u-%02u-%02u (day %u), human teams:", season.c_str(), year, y, m, d,
                static_cast<unsigned>(gSeason.GetStartDate()));
    for (uint16_t team : gSeason.GetHumanTeamIds()) std::printf(" %u %s;", team, TeamName(team).c_str());
    std::printf("\n");
    if (bid) {
        TransfersManager manager;
        SeasonTransferQueries queries;
        manager.SetSeasonQueries(&queries);
        return PrintBidJudgement(manager, static_cast<int16_t>(bidPlayer), static_cast<int16_t>(bidClub),
                                 percent ? 0 : bidValue, percent ? bidValue : 0, listed)
                   ? 0
                   : 1;
    }
    for (Competition* competition : gSeason.GetCompetitions()) PrintCompetition(*competition);
    return 0;
}
