/*
 * Drives a career through the season driver on made-up scores, so the rounds, tables and
 * end-of-season steps run with no match engine behind them. For each day it sets the day index,
 * starts the day's rounds, fills in the fixtures and ends the rounds, an order that matters
 * because the fixtures are looked up through the global season's current day. Results go straight
 * into the shared match table.
 */
#include "ScriptedCareer.h"

#include <cstdio>

#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonDriver.h"

namespace {

std::string Name(uint16_t team) { return gStatsDatabase.GetTeamTeamName(static_cast<int16_t>(team)).Ascii(); }

// A fixture already marked played keeps its score. With home id 12 and away id 7, homeWins is
// false and the score becomes 0-1.
void PlayToday() {
    for (uint16_t f : gSeason.DayFixtures(gSeason.GetCurrentDayIndex())) {
        Match& match = gAllMatches[f];
        if (match.IsPlayed()) continue;
        const bool homeWins = match.GetHomeTeam() < match.GetAwayTeam();
        match.SetHomeGoals(homeWins ? 1 : 0);
        match.SetAwayGoals(homeWins ? 0 : 1);
        match.SetPlayed(true);
        // The lower id has won both legs, so the tie goes to the away side just when the away team
        // of this second leg has the lower id.
        if (match.GetLeg() == 2) match.SetTieToAwaySide(!homeWins);
    }
}

void PrintEntrants() {
    for (Competition* competition : gSeason.GetCompetitions()) {
        TeamIdSet teams;
        competition->GetRoundTeams(teams, 0);
        // The no-team marker must go before the count is printed, or an unfilled place would count
        // as an entrant.
        teams.erase(kNoTeam);
        std::printf("  %s (%u), %zu entrants:", competition->GetDescription()->GetName().ToAscii().c_str(),
                    competition->GetCompId(), teams.size());
        for (uint16_t team : teams) std::printf(" %u", team);
        std::printf("\n");
    }
}

}  // namespace

int RunScriptedCareer(const std::string& seasonName, unsigned year, const TeamIdList& humans, int seed, int seasons) {
    SeasonDriver::CareerSettings settings;
    settings.seasonName = seasonName;
    settings.year = year;
    settings.humans = humans;
    settings.seed = seed;
    SeasonDriver::StartCareer(settings);
    for (int s = 0; s < seasons; ++s) {
        std::printf("Season %s %u\n", gSeason.GetSeasonName(), gSeason.GetSeasonStartYear());
        PrintEntrants();
        // The last day index is itself a day to play, hence the inclusive bound.
        for (int day = 0; day <= gSeason.GetLastDayIndex(); ++day) {
            gSeason.SetCurrentDayIndex(day);
            if (day != 0) SeasonDriver::StartTodaysRounds();
            PlayToday();
            SeasonDriver::EndTodaysRounds();
        }
        const SeasonDriver::EndOfSeasonOutcome outcome = SeasonDriver::EndSeason();
        std::printf("End of season %u: %s\n", gSeason.GetSeasonStartYear(),
                    outcome.hasNextSeason ? "a next season follows" : "the career ends");
        std::printf("Report:\n");
        for (const std::string& line : outcome.report) std::printf("  | %s\n", line.c_str());
        std::printf("News:\n");
        for (const std::string& line : outcome.news) std::printf("  * %s\n", line.c_str());
        // The whole database retires: the human clubs' players are named.
        std::printf("Retired: %zu players;", outcome.retired.size());
        for (const PlayerToRetire& retired : outcome.retired)
            if (gSeason.IsHumanTeam(retired.team))
                std::printf(" %d (%s);", retired.player, Name(static_cast<uint16_t>(retired.team)).c_str());
        std::printf("\n");
        if (!outcome.hasNextSeason) return 0;
        SeasonDriver::ChangeSeason();
    }
    // Reached when the career did not end early: the last ChangeSeason has already moved on, so
    // this lists the entrants of a season that is not played here.
    std::printf("Season %s %u\n", gSeason.GetSeasonName(), gSeason.GetSeasonStartYear());
    PrintEntrants();
    return 0;
}
