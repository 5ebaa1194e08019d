/*
 * Plays a career with simulated matches and prints each season's tables, awards, transfers,
 * finances and line-up counts. While PlaySeason runs, two callbacks collect what cannot be read
 * back later: the line-ups as each match is prepared and the transfers as they happen. The printed
 * text goes through one function that also updates a shared MD5 digest, and the final matches,
 * balances and squads are added at the end. One digest line therefore stands for the whole run,
 * and equal settings can be compared by it.
 */
#include "SimulatedCareer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/MathUtil.h"
#include "core/Md5.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/LeagueTable.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/SeasonDriver.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"

namespace {

std::string TeamName(uint16_t team) {
    if (team == kNoTeam) return "-";
    return gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(team)).Ascii();
}


// Every printed line also feeds the digest.
Md5Digest gDigest;

// Text beyond 1023 characters is cut by vsnprintf, and the screen and the digest both get the cut
// line. The digest must be initialised before the first call and not yet finalised at the last.
void Out(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    gDigest.Update(line, static_cast<uint32_t>(std::strlen(line)));
}

std::string PlayerName(int16_t player) {
    if (player < 0) return "-";
    return gStatsDatabase.GetPlayerSurname(player).Ascii();
}

// Builds the score in the order it was decided: a 1-1 draw after extra time, won 4-3 on penalties,
// reads "1-1 aet (4-3 pens)".
std::string ResultText(const Match& m) {
    char text[64];
    std::snprintf(text, sizeof text, "%u-%u", m.GetHomeGoals(), m.GetAwayGoals());
    std::string out = text;
    if (m.IsExtraTime()) out += " aet";
    if (m.IsShootout()) {
        std::snprintf(text, sizeof text, " (%u-%u pens)", m.GetHomeShootoutGoals(), m.GetAwayShootoutGoals());
        out += text;
    }
    return out;
}

void PrintLeague(CompHuman& league) {
    const CompDesc& desc = *league.GetDescription();
    for (unsigned r = 0; r < league.GetNumRounds(); ++r) {
        if (!desc.GetRound(r)->IsLeague()) continue;
        std::vector<TableTeam> rows;
        league.GetLeagueTable(rows, r);
        Out("  table (round %u):   P  W  D  L   F   A Pts\n", r);
        unsigned position = 1;
        for (const TableTeam& row : rows) {
            // The table keeps wins in normal time, after extra time and on penalties apart. They
            // are summed so that the columns add up: 10, 1 and 2 make 13 wins, and with 4 draws
            // and 3 losses P shows 20.
            const unsigned wins = row.wins + row.winsAfterExtraTime + row.winsOnPenalties;
            Out("  %2u %-24s %2u %2u %2u %2u %3u %3u %3u\n", position++, TeamName(row.teamId).c_str(),
                wins + row.draws + row.losses, wins, row.draws, row.losses, row.goalsFor, row.goalsAgainst, row.points);
        }
    }
}

void PrintCup(CompHuman& cup) {
    const CompDesc& desc = *cup.GetDescription();
    for (unsigned r = 0; r < cup.GetNumRounds(); ++r) {
        if (desc.GetRound(r)->IsLeague()) continue;
        Out("  round %u:\n", r);
        for (uint16_t f : cup.GetRound(r).Fixtures()) {
            const Match& m = gAllMatches[f];
            // Leg 0 means a single match, and only then is the replay flag looked at.
            const char* leg = m.GetLeg() ? (m.GetLeg() == 1 ? " (leg 1)" : " (leg 2)") : m.IsReplay() ? " (replay)" : "";
            if (m.IsPlayed())
                Out("    %s %s %s%s\n", TeamName(m.GetHomeTeam()).c_str(), ResultText(m).c_str(),
                    TeamName(m.GetAwayTeam()).c_str(), leg);
            else
                Out("    %s v %s%s: not played\n", TeamName(m.GetHomeTeam()).c_str(), TeamName(m.GetAwayTeam()).c_str(), leg);
        }
    }
    TeamIdList winners;
    // The round count is tested first because the index of the last round is the count minus one,
    // which has no valid value when there are no rounds.
    if (cup.GetNumRounds() > 0) cup.GetRoundWinners(winners, cup.GetNumRounds() - 1);
    Out("  winner: %s\n", winners.empty() ? "-" : TeamName(winners.front()).c_str());
}

void PrintCompetitions() {
    for (Competition* competition : gSeason.GetCompetitions()) {
        const CompDesc& desc = *competition->GetDescription();
        Out("Competition %u: %s\n", competition->GetCompId(), desc.GetName().ToAscii().c_str());
        if (!competition->HasFixtures()) {
            // No human club entered it: its order is a ranking by rating,
            // with no matches behind it.
            TeamIdList order;
            competition->GetLeagueOrder(order);
            Out("  ranked, not played:\n");
            unsigned position = 1;
            // Empty places are skipped without using up a position, so the numbering has no gaps.
            for (uint16_t team : order)
                if (team != kNoTeam) Out("  %2u %s\n", position++, TeamName(team).c_str());
            continue;
        }
        // This downcast is unchecked and rests on the HasFixtures test above, which has already
        // sent the ranked competitions on to the next pass.
        auto& human = static_cast<CompHuman&>(*competition);
        if (desc.IsLeagueKind()) PrintLeague(human);
        else PrintCup(human);
    }
}

void PrintScorersAndAwards() {
    Out("Top scorers:\n");
    const auto top = gSeasonStatistics.GetTopPlayers(5, SeasonStatistics::kRankGoals, SeasonStatistics::kAllCompetitions,
                                                     kNoTeam);
    for (const auto& entry : top)
        Out("  %-16s %-24s %u\n", PlayerName(entry.player).c_str(), TeamName(entry.team).c_str(), entry.value);
    // Names are indexed by award type, so their order must follow the type constants. A type added
    // without a name here would leave a null pointer for the %s below.
    static const char* const kAwards[SeasonStatistics::kNumAwardTypes] = {
        "most goals", "most assists", "best goalkeeper", "most tackles won", "best rating", "most card points"};
    Out("Awards:\n");
    for (int type = 0; type < SeasonStatistics::kNumAwardTypes; ++type) {
        // Takes the first entry of the type; team 0xFFFF marks an award nobody won. The surname is
        // looked up by the award's own surname id, not through a player id.
        const EndOfSeasonAward& award = gSeasonStatistics.GetEndOfSeasonAwards(type)[0];
        if (award.team == 0xFFFF) Out("  %s: -\n", kAwards[type]);
        else Out("  %s: %s (%s) %u\n", kAwards[type], gStatsDatabase.GetSurname(award.surname).Ascii().c_str(),
                 TeamName(award.team).c_str(), award.value);
    }
}

// Each league's teams by competition id.
std::map<unsigned, TeamIdSet> LeagueMembership() {
    std::map<unsigned, TeamIdSet> leagues;
    for (Competition* competition : gSeason.GetCompetitions()) {
        if (!competition->GetDescription()->IsLeagueKind()) continue;
        // Indexing the map creates the empty set that GetAllTeams then fills, so a league appears
        // in the result even if it has no teams.
        competition->GetAllTeams(leagues[competition->GetCompId()]);
        leagues[competition->GetCompId()].erase(kNoTeam);
    }
    return leagues;
}

// Compares where a team is now with where it was: one found in competition 2 before and 1 after
// has from 2 > id 1 and prints as promoted. Teams that stayed put, or were in none of the earlier
// leagues, print nothing.
void PrintMoves(const std::map<unsigned, TeamIdSet>& before, const std::map<unsigned, TeamIdSet>& after) {
    // A lower competition id is a higher division.
    for (const auto& [id, teams] : after)
        for (uint16_t team : teams)
            for (const auto& [from, old] : before)
                if (from != id && old.count(team))
                    Out("  %s: %s (from competition %u to %u)\n", from > id ? "promoted" : "relegated",
                        TeamName(team).c_str(), from, id);
}

// A transfer as the day made it; names are taken then, since a retired
// player's id passes to a new player at the season's end.
struct TransferLine {
    int day;
    std::string player, from, to;
    uint32_t fee;
};

void PrintTransfers(const std::vector<TransferLine>& transfers) {
    // Fees are 32-bit and a season can hold many, so the sum is kept in 64 bits to avoid wrapping.
    uint64_t total = 0;
    Out("Transfers:\n");
    for (const TransferLine& t : transfers) {
        Out("  day %3d: %-16s %-24s -> %-24s %u\n", t.day, t.player.c_str(), t.from.c_str(), t.to.c_str(), t.fee);
        total += t.fee;
    }
    Out("  %zu transfers, %llu in fees\n", transfers.size(), static_cast<unsigned long long>(total));
    const TransfersManager* market = TransfersMarket::m_manager;
    Out("Listed players: %d\n", market ? market->GetNumListedPlayers() : 0);
    const int16_t human = TransfersMarket::GetPlayer1TeamId();
    // A negative id means there is no human club whose finances could be shown.
    if (human < 0) return;
    const uint32_t* f = TransfersManager::m_financialInfo.fields;
    using F = FinancialInfo;
    Out("Finances of %s: gates %u, bonuses %u, prizes %u, wages %u, transfer income %u, transfer spending %u, "
        "income %u, expenditure %u\n",
        TeamName(uint16_t(human)).c_str(), f[F::kSeasonGateIncome], f[F::kSeasonBonus], f[F::kSeasonPrizeMoney],
        f[F::kSeasonWages], f[F::kSeasonTransferIncome], f[F::kSeasonTransferSpending], f[F::kIncomeTotal],
        f[F::kExpenditureTotal]);
}

// The starting elevens the simulation fields: a slot left empty, or a
// player injured or banned from the fixture's competition, is a fault.
struct LineupCheck {
    // Totals build up over all matches prepared since the last reset; each match adds two to
    // sides.
    unsigned sides = 0, empty = 0, unavailable = 0;

    void Check(const MatchSimulator& simulator) {
        for (int32_t side = 0; side < 2; ++side) {
            ++sides;
            for (int32_t slot = 0; slot < TeamManager::kOnPitch; ++slot) {
                const int16_t id = simulator.GetSlotId(side, slot);
                // A negative id is an empty slot and must be caught before the injury and ban
                // lookups, which need a real player. The ban is tested against the competition
                // held in gMatchAdmin, so this has to run while the checked match is the current
                // one.
                if (id < 0) ++empty;
                else if (gSeasonStatistics.IsPlayerInjured(id) || gSeasonStatistics.IsPlayerSuspended(id, gMatchAdmin.m_compId))
                    ++unavailable;
            }
        }
    }
};

// Adds state that the printed text may not show, so two runs with the same output but different
// squads still get different digests. Matches go in encoded form, while balances and player ids go
// in as raw memory, which makes the digest depend on the host's byte order. The order of players
// within a squad counts too.
void DigestState() {
    for (int i = 0; i < gAllMatches.used; ++i) {
        uint8_t bytes[Match::kSize];
        gAllMatches[static_cast<unsigned>(i)].Encode(bytes);
        gDigest.Update(bytes, sizeof bytes);
    }
    for (int16_t team = 0; team < gStatsDatabase.NumTeams(); ++team) {
        const uint32_t balance = gStatsDatabase.GetTeamBankBalance(team);
        gDigest.Update(&balance, sizeof balance);
        const TeamStats stats = gStatsDatabase.GetTeamStats(team);
        for (int16_t player : stats.squad) gDigest.Update(&player, sizeof player);
    }
}

}  // namespace

int RunSimulatedCareer(const std::string& season, unsigned year, const TeamIdList& humans, int seed, int seasons,
                       bool days) {
    gDigest.Init();
    MatchSimulator::Create();
    LineupCheck lineups;
    // The callback holds a reference to the local counter, so the simulator must be destroyed
    // before this function returns.
    gpMatchSimulator->onPrepared = [&lineups](const MatchSimulator& simulator) { lineups.Check(simulator); };
    // Seeded before the career starts, so that random draws made during the start repeat as well.
    MathUtil::SeedIntFastRand(static_cast<uint32_t>(seed));
    SeasonDriver::CareerSettings settings;
    settings.seasonName = season;
    settings.year = year;
    settings.humans = humans;
    settings.seed = seed;
    SeasonDriver::StartCareer(settings);
    std::vector<TransferLine> transfers;
    // Installed after StartCareer, so transfers made while the career is being set up are not
    // listed. Like the line-up callback, it refers to a local object.
    TransfersMarket::m_manager->onTransfer = [&transfers](int16_t player, int16_t from, int16_t to, uint32_t fee) {
        transfers.push_back({gSeason.GetCurrentDayIndex(), PlayerName(player), TeamName(uint16_t(from)),
                             TeamName(uint16_t(to)), fee});
    };
    std::map<unsigned, TeamIdSet> previous;
    for (int n = 0; n < seasons; ++n) {
        // The second year is cut to two digits: a start in 1999 prints as 1999/00.
        Out("Season %u/%02u (%s), human teams:", gSeason.GetSeasonStartYear(), (gSeason.GetSeasonStartYear() + 1) % 100,
            season.c_str());
        for (uint16_t team : gSeason.GetHumanTeamIds()) Out(" %s;", TeamName(team).c_str());
        Out("\n");
        // Seed 2 gives a frame count of 81006 plus the date, so real time has no part in it. The
        // product is unsigned and simply wraps for large or negative seeds.
        const auto dayStarts = [seed](int) {
            // Retirement and transfer days seed from the clock: the seed
            // and the date make it.
            Clock::m_Instance.SetFrameCount(static_cast<uint32_t>(seed) * 40503u + gSeason.GetCurrentDate());
        };
        SeasonDriver::PlaySeason(dayStarts, [days](int day) {
            // The day lines go through Out as well, so a run with days on has a different digest
            // from the same career with it off. Compare runs that use the same setting.
            if (!days) return;
            unsigned played = 0;
            for (uint16_t f : gSeason.DayFixtures(day)) played += gAllMatches[f].IsPlayed() ? 1 : 0;
            if (played > 0) Out("  day %d: %u fixtures played\n", day, played);
        });
        // The leagues are full once their rounds have been played: the
        // moves into this season show against the last one's.
        const auto membership = LeagueMembership();
        // The first season has no earlier membership to compare with.
        if (n > 0) {
            Out("Moves into this season:\n");
            PrintMoves(previous, membership);
        }
        previous = membership;
        PrintCompetitions();
        const SeasonDriver::EndOfSeasonOutcome outcome = SeasonDriver::EndSeason();
        PrintScorersAndAwards();
        Out("Report:\n");
        for (const std::string& line : outcome.report) Out("  %s\n", line.c_str());
        Out("Money:");
        for (uint16_t team : gSeason.GetHumanTeamIds())
            Out(" %s %u;", TeamName(team).c_str(), gStatsDatabase.GetTeamBankBalance(static_cast<int16_t>(team)));
        Out("\n");
        PrintTransfers(transfers);
        // Cleared after printing, so each season lists its own. A transfer made during
        // ChangeSeason below would count towards the next season.
        transfers.clear();
        Out("Line-ups: %u fielded, %u empty starting slots, %u unavailable players fielded\n", lineups.sides,
            lineups.empty, lineups.unavailable);
        // Assigns fresh zeros to the same object, so the reference held by the callback stays
        // valid.
        lineups = LineupCheck();
        // Stops before ChangeSeason, so the digest below covers the matches and squads as the last
        // played season left them.
        if (n + 1 == seasons || !outcome.hasNextSeason) break;
        SeasonDriver::ChangeSeason();
    }
    DigestState();
    gDigest.Final();
    // Printed with printf because the digest is already final and can take no more input.
    std::printf("Digest: ");
    for (uint8_t byte : gDigest.digest) std::printf("%02x", byte);
    std::printf("\n");
    // The transfer manager is reached through a static pointer and is not destroyed here, so the
    // callback is removed before the list it refers to goes out of scope.
    TransfersMarket::m_manager->onTransfer = nullptr;
    MatchSimulator::Destroy();
    return 0;
}

