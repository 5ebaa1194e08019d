// A league table query over a played 20-club double round robin (380
// fixtures, tie-break codes [1, 2, 5]) against a plain reference in the same
// run: rows summed from the same fixtures and a stable sort by points, goal
// difference and goals. Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/FixtureScheduler.h"
#include "manage/competitions/Match.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

// Builds one league from the competition text below, gives every fixture a result from a fixed
// number sequence and times two ways of ranking the teams. The League constructor depends on its
// order: compile, attach, load, place the teams, generate fixtures, start the round, then score.
// Results are kept in the global gAllMatches, which the plain reference reaches through the
// round's fixture indices. Both benchmarks share the one league and leave its results unchanged
// between iterations.
const char* kLeague = R"(<COMPETITION><COMPID>100</COMPID><COMPNAMEID>1</COMPNAMEID><COMPETITIONTYPE>1</COMPETITIONTYPE>
  <NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
  <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>300</ENDDAYNUM>
    <NUMTEAMS>20</NUMTEAMS><LEAGUE><TEAMSPERGROUP>20</TEAMSPERGROUP><PLAYOWNGROUP>2</PLAYOWNGROUP>
    <POSITIONRULE>1</POSITIONRULE><POSITIONRULE>2</POSITIONRULE><POSITIONRULE>5</POSITIONRULE></LEAGUE></ROUND>
</COMPETITION>)";

struct League {
    XmlFile document;
    uint8_t* buffer = nullptr;
    CompHuman competition;

    League() {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!xmlc::CompileText(kLeague, "league.xml", ".", bytes, error)) std::abort();
        // The document stays attached to this buffer after the constructor ends, so the local
        // vector can't serve as its storage.
        buffer = static_cast<uint8_t*>(Malloc(static_cast<unsigned>(bytes.size())));
        std::memcpy(buffer, bytes.data(), bytes.size());
        document.Attach(buffer, static_cast<uint32_t>(bytes.size()), "league.xml");
        competition.Load(document.RootNode(), "league.xml");
        TeamIdList teams;
        // Teams get the ids 100 to 119; BM_PlainTable subtracts the same 100 to find a row, so the
        // two must change together.
        for (uint16_t t = 0; t < 20; ++t) teams.push_back(static_cast<uint16_t>(100 + t));
        competition.PlaceTeams(teams, 0, 0);
        FixtureScheduler::GenerateLeagueGroup(competition, 0, 0, 20);
        competition.StartFirstRound();
        uint32_t seed = 12345;
        for (uint16_t index : competition.GetRound(0).Fixtures()) {
            // The multiplication wraps at 32 bits, which is well defined for unsigned values. With
            // a fixed start the same results come out in every run.
            seed = seed * 1103515245u + 12345u;
            Match& match = gAllMatches[index];
            // Home goals range from 0 to 4 and away goals from 0 to 3. The first step gives the
            // seed 3554416254, whose upper 16 bits are 54236 and upper 8 bits 211, so the first
            // fixture ends 1 to 3.
            match.SetHomeGoals(static_cast<uint8_t>((seed >> 16) % 5));
            match.SetAwayGoals(static_cast<uint8_t>((seed >> 24) % 4));
            // The plain reference skips any match that isn't marked as played.
            match.SetPlayed(true);
        }
    }
};

League& TheLeague() {
    // Created on first use and never deleted, so references to it stay valid to the end of the
    // run.
    static League* league = new League();
    return *league;
}

void BM_GetLeagueTable(benchmark::State& state) {
    CompHuman& competition = TheLeague().competition;
    std::vector<TableTeam> rows;
    for (auto _ : state) {
        competition.GetLeagueTable(rows, 0);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_GetLeagueTable);

struct PlainRow {
    uint16_t team;
    int points, goalsFor, goalsAgainst;
};

void BM_PlainTable(benchmark::State& state) {
    const League& league = TheLeague();
    const CompRoundBase& round = league.competition.GetRound(0);
    std::vector<PlainRow> rows;
    for (auto _ : state) {
        // Clearing keeps the vector's storage, so later iterations needn't allocate the rows
        // again.
        rows.clear();
        // Rows follow slot order, and the lookup by team id below is right only if slot s holds
        // team 100 + s.
        for (unsigned s = 0; s < round.NumSlots(); ++s) rows.push_back({round.Slot(s), 0, 0, 0});
        for (uint16_t index : round.Fixtures()) {
            const Match& match = gAllMatches[index];
            if (!match.IsPlayed()) continue;
            // Team 107 uses row 7. There is no range check, so an id outside 100 to 119 would
            // reach past the rows.
            PlainRow& home = rows[match.GetHomeTeam() - 100];
            PlainRow& away = rows[match.GetAwayTeam() - 100];
            home.goalsFor += match.GetHomeGoals();
            home.goalsAgainst += match.GetAwayGoals();
            away.goalsFor += match.GetAwayGoals();
            away.goalsAgainst += match.GetHomeGoals();
            if (match.GetHomeGoals() > match.GetAwayGoals()) home.points += 3;
            else if (match.GetHomeGoals() < match.GetAwayGoals()) away.points += 3;
            else ++home.points, ++away.points;
        }
        // With equal points, goals of 50 to 30 rank above 45 to 30 by difference, and 55 to 35
        // ranks above 50 to 30 by goals scored. Teams equal in all three keep their slot order,
        // because the sort is stable.
        std::stable_sort(rows.begin(), rows.end(), [](const PlainRow& a, const PlainRow& b) {
            if (a.points != b.points) return a.points > b.points;
            const int da = a.goalsFor - a.goalsAgainst, db = b.goalsFor - b.goalsAgainst;
            if (da != db) return da > db;
            return a.goalsFor > b.goalsFor;
        });
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_PlainTable);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double table = reporter.Time("BM_GetLeagueTable");
    const double plain = reporter.Time("BM_PlainTable");
    // Both times must be positive, which also keeps the ratio's divisor from being zero.
    if (table > 0 && plain > 0)
        std::printf("GetLeagueTable %.0f ns, plain table %.0f ns, ratio %.2f (goal: at most 3)\n", table, plain,
                    table / plain);
    benchmark::Shutdown();
    return 0;
}
