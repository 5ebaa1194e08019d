/*
 * Answers the transfer market's questions about the season by reading gSeason afresh on each call,
 * with nothing cached. LeagueOf is the base of the league answers: the table position and the
 * human club's main competition both start from the id it finds. Missing data gives -1 for an id,
 * 0 for a position or size, and false for a span.
 */
#include "manage/transfers/SeasonTransferQueries.h"

#include <algorithm>
#include <vector>

#include "manage/competitions/Competition.h"
#include "manage/competitions/LeagueTable.h"
#include "manage/season/SeasonAdmin.h"

namespace {

// The sign test comes first because -1 cast to uint16_t would become 65535, a different team id.
bool Plays(Competition& competition, int16_t club) {
    return club >= 0 && competition.HoldsTeam(static_cast<uint16_t>(club));
}

}  // namespace

int SeasonTransferQueries::TodayIndex() const { return gSeason.GetCurrentDayIndex(); }

// Joins the club's competitions into one span: days 10 to 300 and 40 to 320 give 10 to 320.
// Without a competition, first and last are left unwritten.
bool SeasonTransferQueries::CompetitionSpan(int16_t club, int& first, int& last) const {
    bool any = false;
    for (Competition* competition : gSeason.GetCompetitions()) {
        const CompDesc* desc = competition->GetDescription();
        if (desc == nullptr || desc->GetNumRounds() == 0 || !Plays(*competition, club)) continue;
        const int start = static_cast<int>(desc->GetRound(0)->startDay);
        const int end = static_cast<int>(desc->GetRound(desc->GetNumRounds() - 1)->endDay);
        first = any ? std::min(first, start) : start;
        last = any ? std::max(last, end) : end;
        any = true;
    }
    return any;
}

int SeasonTransferQueries::LeagueOf(int16_t club) const {
    for (Competition* competition : gSeason.GetCompetitions()) {
        const CompDesc* desc = competition->GetDescription();
        if (desc && desc->IsLeagueKind() && competition->HasFixtures() && Plays(*competition, club))
            return competition->GetCompId();
    }
    return -1;
}

// The position counts from 0 for the top row, and 0 is also the answer without a league, table or
// row.
int SeasonTransferQueries::LeaguePosition(int16_t club) const {
    const int league = LeagueOf(club);
    if (league < 0) return 0;
    std::vector<TableTeam> rows;
    auto* competition = static_cast<CompHuman*>(gSeason.GetCompetition(static_cast<unsigned>(league)));
    if (competition == nullptr || !competition->GetLeagueTable(rows, 0)) return 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].teamId == static_cast<uint16_t>(club)) return static_cast<int>(i);
    return 0;
}

int SeasonTransferQueries::LeagueTeams(int league) const {
    const Competition* competition = league >= 0 ? gSeason.GetCompetition(static_cast<unsigned>(league)) : nullptr;
    const CompDesc* desc = competition ? competition->GetDescription() : nullptr;
    return desc && desc->GetNumRounds() ? static_cast<int>(desc->GetRound(0)->numTeams) : 0;
}

int SeasonTransferQueries::HumanMainCompetition() const { return LeagueOf(HumanClub()); }

int16_t SeasonTransferQueries::HumanClub() const {
    const TeamIdList& humans = gSeason.GetHumanTeamIds();
    if (humans.empty()) return -1;
    // The smallest id wins: 31, 7 and 12 give 7.
    return static_cast<int16_t>(*std::min_element(humans.begin(), humans.end()));
}
