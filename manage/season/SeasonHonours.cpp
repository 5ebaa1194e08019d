// The honours list turned into the end-of-season report: the outcomes by
// competition (most important first), the human club's league position, its
// players' awards and, while the transfer market allows, its money.
#include <algorithm>
#include <cstdio>

#include "data/Currency.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/season/EndOfSeasonAwards.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersMarket.h"
#include "menu/text/TextTable.h"

namespace {

// The competition's id is tried first and its type only afterwards, so 61 gives 20 whatever its
// type is. An id without a competition counts as type 0 and gets 1. Sort puts larger numbers
// earlier, so entries with kNoCompetition, at 90, head the report.
int16_t Priority(uint16_t competition) {
    switch (competition) {
    case 18: return 1;
    case 13: return 15;
    case 9: return 17;
    case 14: return 5;
    case 16: return 10;
    case 61:
    case 79: return 20;
    case 90:
    case 92: return 30;
    case kNoCompetition: return 90;
    default: break;
    }
    const Competition* c = gpSeason->GetCompetition(competition);
    switch (c != nullptr ? c->GetDescription()->competitionType : 0) {
    case 1: return 40;
    case 2:
    case 8: return 30;
    case 3: return 50;
    case 10: return 60;
    case 11: return 45;
    case 12: return 70;
    default: return 1;
    }
}

// -1 marks a priority not yet worked out. Priority returns only positive numbers, so each entry is
// looked up once and keeps that value even if gpSeason later points elsewhere.
int16_t CachedPriority(SeasonHonours::Entry& entry) {
    if (entry.priority == -1) entry.priority = Priority(entry.competition);
    return entry.priority;
}

// "2004/5" (or "2004" with calendar kind 2) for the season starting in the
// year.
UnicodeString SeasonName(unsigned year) {
    char text[32];
    // The second part is the following year counted from 2000 without padding: 2004 gives "2004/5"
    // and 2009 gives "2009/10".
    if (gpSeason->GetCalendarKind() == 2) std::snprintf(text, sizeof text, "%u", year);
    else std::snprintf(text, sizeof text, "%u/%u", year, year - 1999);
    UnicodeString name;
    name.BuildFromAsciiString(text);
    return name;
}

UnicodeString TeamName(int16_t team) {
    UnicodeString name;
    name.BuildFromZelString(gStatsDatabase.GetTeamTeamName(team).c_str());
    return name;
}

// Between further team names: ", ", or two spaces in game versions 10 and
// 11.
const char* NameSeparator() { return CurrencyLogic::m_GameVersion == 10 || CurrencyLogic::m_GameVersion == 11 ? "  " : ", "; }

// A kind outside 1 to 7 takes the text of kind 7, so the table is never read past its end and its
// entry 0 is never used.
UnicodeString LineText(const SeasonHonours::Entry& entry) {
    static constexpr int32_t kTexts[8] = {0, 832, 836, 829, 830, 828, 831, 827};
    UnicodeString text = GetText(kTexts[entry.kind >= 1 && entry.kind <= 7 ? entry.kind : 7]);
    const unsigned year = gpSeason->GetSeasonStartYear();
    // Kind 1 names the season being finished and kind 2 the one after it: with a start year of
    // 2004 they read "2004/5" and "2005/6".
    if (entry.kind == 1 || entry.kind == 2) {
        text.Append(" ");
        text.Append(SeasonName(entry.kind == 1 ? year : year + 1));
    }
    if (entry.kind != 7) {
        const Competition* c = gpSeason->GetCompetition(entry.competition);
        if (entry.competition != kNoCompetition && c != nullptr) {
            const CompDesc& desc = *c->GetDescription();
            // Only the kind 1 lines of competitions 66 and 87 use the description's own name;
            // other lines use the overall name.
            const bool ownName = entry.kind == 1 && (entry.competition == 66 || entry.competition == 87);
            text.Replace("%comp", ownName ? desc.GetName() : desc.GetOverallName());
        }
    }
    return text;
}

// A null text makes an empty line, which the report uses as a gap between its parts. The new item
// is handed to the manager and must not be deleted here.
void AddLine(const UnicodeString* text) {
    auto* item = new EndOfSeasonReportItem();
    if (text != nullptr) item->SetText(*text);
    else item->SetEmptyText();
    EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(item);
}

}  // namespace

void SeasonHonours::Sort() {
    // The priorities are filled in before sorting because the comparison takes const entries and
    // only reads them.
    for (int i = 0; i < m_count; ++i) CachedPriority(m_entries[i]);
    // Higher priority comes first, then higher kind. Entries equal in both keep the order they
    // were recorded in, which a plain sort would not promise.
    std::stable_sort(m_entries, m_entries + m_count, [](const Entry& a, const Entry& b) {
        if (a.priority != b.priority) return a.priority > b.priority;
        return a.kind > b.kind;
    });
}

// The order in which items are added is the order of the report. The season, the statistics and
// the bank balance must still be those of the finished season when this runs.
void SeasonHonours::BuildEndOfSeasonReport() {
    Sort();
    uint16_t previous = kNoCompetition;
    for (int i = 0; i < m_count;) {
        const Entry& entry = m_entries[i];
        // A gap goes in wherever the competition changes, but not before the first line.
        if (i != 0 && entry.competition != previous) AddLine(nullptr);
        UnicodeString line = LineText(entry);
        line.Append(" - ");
        line.Append(TeamName(entry.team));
        int next = i + 1;
        // Neighbouring entries of the same kind and competition share one line: three of them give
        // the text, " - " and three team names. Setting i to next then skips the ones already
        // written.
        for (; next < m_count && m_entries[next].kind == entry.kind && m_entries[next].competition == entry.competition; ++next) {
            line.Append(NameSeparator());
            line.Append(TeamName(m_entries[next].team));
        }
        AddLine(&line);
        previous = entry.competition;
        i = next;
    }
    AddLine(nullptr);

    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    // With several human teams the lowest id speaks for them. Without one, -1 leaves out both the
    // league position and the awards below.
    const int16_t human = humans.empty() ? -1 : static_cast<int16_t>(*std::min_element(humans.begin(), humans.end()));
    if (Competition* division = gpSeason->GetHumansLeagueDivision(); division != nullptr && human >= 0) {
        const CompDesc& desc = *division->GetDescription();
        const int32_t lastPhase = desc.GetNumRounds() != 0 ? desc.GetRound(desc.GetNumRounds() - 1)->roundPhase : 0;
        const bool playOff = desc.leagueType == 3 || ((desc.competitionType == 8 || desc.competitionType == 2) && lastPhase == 16);
        UnicodeString text = desc.GetOverallName();
        text.Append(" - ");
        text.Append(GetText(playOff ? 866 : 833));
        unsigned position = 0;
        if (division->HasFixtures()) {
            // The cast is unchecked and relies on HasFixtures having been tested just before.
            position = static_cast<CompHuman*>(division)->GetLeaguePosition(static_cast<uint16_t>(human));
        } else {
            TeamIdList order;
            division->GetLeagueOrder(order);
            position = static_cast<unsigned>(std::find(order.begin(), order.end(), static_cast<uint16_t>(human)) - order.begin());
            if (position >= order.size()) position = 0;
        }
        auto* item = new EndOfSeasonReportItem();
        // Positions count from 0 here, so the leader's 0 is shown as 1.
        item->SetPositionText(text, static_cast<int32_t>(position) + 1);
        EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(item);
    }

    UnicodeString awards = GetText(509);
    awards.Append(" - ");
    int won = 0;
    for (int type = 0; type < SeasonStatistics::kNumAwardTypes; ++type) {
        const EndOfSeasonAward& latest = gSeasonStatistics.GetEndOfSeasonAwards(type)[0];
        // The test for a negative id has to come first: -1 turned into an unsigned id would be
        // 65535 and could match an award holding that number.
        if (human < 0 || latest.team != static_cast<uint16_t>(human)) continue;
        // The counter places a separator before the second and later awards, and afterwards tells
        // whether the line is needed at all.
        if (won++ != 0) awards.Append(NameSeparator());
        awards.Append(GetText(503 + type));
    }
    if (won != 0) {
        AddLine(nullptr);
        AddLine(&awards);
    }

    if (TransfersMarket::m_transfersMarketState == 0) {
        AddLine(nullptr);
        auto* incomings = new EndOfSeasonReportItem();
        incomings->AppendMoneyText(834, static_cast<uint32_t>(gSeasonStatistics.GetSeasonIncomings() & 0xFFFFFFFFu));
        EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(incomings);
        auto* money = new EndOfSeasonReportItem();
        const int16_t club = TransfersMarket::GetPlayer1TeamId();
        // Without a club the line shows 0 and no balance is looked up.
        money->AppendMoneyText(835, club >= 0 ? gStatsDatabase.GetTeamBankBalance(club) : 0);
        EndOfSeasonReportItemManager::AddEndOfSeasonReportItem(money);
    }
}
