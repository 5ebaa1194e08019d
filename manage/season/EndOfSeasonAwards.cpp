// The six end-of-season awards, their histories of fifty seasons, and the
// report items of a career season's report.
#include "manage/season/EndOfSeasonAwards.h"

#include "data/StatsDatabase.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "menu/text/TextTable.h"

EndOfSeasonReportItemManager::ItemList EndOfSeasonReportItemManager::ms_items;

void EndOfSeasonReportItem::SetText(const UnicodeString& text) { Text() = text; }

void EndOfSeasonReportItem::SetEmptyText() { Text().Erase(); }

// The template is copied in first, so the caller's text is never altered. Position 3, for example,
// looks up text 775.
void EndOfSeasonReportItem::SetPositionText(const UnicodeString& text, int32_t position) {
    Text() = text;
    Text().Replace("%position", ::GetText(GetPositionTextID(position)));
}

void EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(EndOfSeasonReportItem* item) {
    if (item != nullptr) ms_items.push_back(item);
}

void EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems() {
    // The list holds raw pointers, so the items must be deleted before the vector is emptied.
    // Pointers taken earlier from the begin and end getters are invalid afterwards.
    for (EndOfSeasonReportItem* item : ms_items) delete item;
    ItemList().swap(ms_items);
}

// Each call pushes one new entry into every award's history, so it must run once per season. A
// second call would record the same winners again and lose another old entry.
void SeasonStatistics::ProcessEndOfSeasonAwards() {
    struct Award {
        EndOfSeasonAwardType type;
        int32_t stat;
    };
    static constexpr Award kAwards[] = {
        {MostGoals, kRankGoals},         {MostAssists, kRankAssists},      {MostTacklesWon, kRankTacklesWon},
        {BestRating, kRankPerformance},  {BestGoalkeeper, kRankKeeperActions}, {MostCardPoints, kRankCardPoints},
    };
    const int32_t set = gpSeason->GetMode() == 2 ? kAllCompetitions : kHumansMainCompetition;
    for (const Award& award : kAwards) {
        const std::vector<TopPlayerEntry> top = GetTopPlayers(1, award.stat, set, 0);
        EndOfSeasonAward entry;
        // Nobody ranked: a slot of no team, which the report passes over.
        if (!top.empty() && top.front().player >= 0) {
            entry.surname = static_cast<int16_t>(gStatsDatabase.GetPlayerStats(top.front().player).surnameId);
            entry.team = top.front().team;
            entry.value = top.front().value;
        }
        EndOfSeasonAward* history = m_awards[award.type];
        // Runs from the oldest slot down so that each entry is copied before it is overwritten;
        // the entry in the last slot drops out.
        for (int i = kAwardHistoryLength - 1; i > 0; --i) history[i] = history[i - 1];
        history[0] = entry;
    }
    // Comes after the loop because the report reads the histories, whose slot 0 must already hold
    // this season's winners.
    if (gpSeason->GetMode() == 1) m_honours.BuildEndOfSeasonReport();
}
