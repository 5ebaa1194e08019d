#include "manage/season/SeasonDriver.h"

#include <memory>

#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/season/EndOfSeasonAwards.h"
#include "manage/season/News.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersManager.h"

namespace {

// While a next season is set up, the rest of the program reads it (its
// dates, its day lists, its round dates).
class ReadingSeason {
public:
    explicit ReadingSeason(SeasonAdmin& season) : m_previous(gpSeason) { gpSeason = &season; }
    ~ReadingSeason() { gpSeason = m_previous; }
    ReadingSeason(const ReadingSeason&) = delete;
    ReadingSeason& operator=(const ReadingSeason&) = delete;

private:
    SeasonAdmin* m_previous;
};

}  // namespace

void SeasonDriver::StartCareer(const CareerSettings& settings) {
    gSeason.Clear();
    gSeason.SetMode(1);
    gSeason.SetCalendarKind(1);
    gSeason.SetYear(settings.year);
    gSeason.SetSeasonName(settings.seasonName.c_str());
    SeedSeasonRand(settings.seed);
    gSeason.InitialiseSeason(settings.humans);
    gSeason.FinishInitialisingFirstSeason();
    // The front end keeps the market closed between transfer days. A new
    // career's market starts afresh: its listings, every club's starting
    // balance (the statistics' opening balance reads it) and the money
    // figures from nothing.
    if (!TransfersMarket::IsCreated()) TransfersMarket::CreateManager();
    TransfersMarket::m_transfersMarketState = 0;
    TransfersMarket::m_manager->ClearBidList();
    TransfersMarket::m_manager->ClearTransferNews();
    TransfersMarket::m_manager->ClearTransferHistory();
    TransfersManager::ClearPlayerPrevBidInfo();
    TransfersMarket::m_manager->InitialiseTransferMarket();
    BeginSeason(true);
}

void SeasonDriver::BeginSeason(bool newCareer) {
    gSeasonStatistics.Clear();
    if (newCareer) gSeasonStatistics.ClearGameManagementStats();
    gSeasonStatistics.InitialisePlayerMatchStats();
    gSeasonStatistics.ResetIncomingsAndOutgoings();
    NewsManager::DeleteAllNewsStories();
    StartTodaysRounds();
    // The fixtures of day 0's rounds now hold team ids.
    gSeason.ClearPlayersToRetire();
}

void SeasonDriver::StartTodaysRounds() { gSeason.CheckRoundStartDates(); }

void SeasonDriver::EndTodaysRounds() { gSeason.ProcessRoundEnds(); }

void SeasonDriver::SetUpNextSeason(SeasonAdmin& next) {
    next.SetSettings(gSeason);
    next.SetYear(gSeason.GetSeasonStartYear() + 1);
    const TeamIdList humans = gSeason.GetHumanTeamIds();
    ReadingSeason reading(next);
    next.InitialiseSeason(humans);
}

SeasonDriver::EndOfSeasonOutcome SeasonDriver::EndSeason(bool keepReport) {
    EndOfSeasonOutcome outcome;
    // Only this season's lines make its report.
    EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    outcome.hasNextSeason = gSeason.HasNextSeason();
    if (gSeason.GetSeasonStartYear() + 1 <= 2069) {
        // The deferred moves post their news, money and honours once, into a
        // season that is thrown away. Clear would empty the fixture records
        // the real promotion still reads: only the competitions go.
        auto dummy = std::make_unique<SeasonAdmin>();
        SetUpNextSeason(*dummy);
        gSeason.PromoteToNextSeasonDummy(*dummy);
        dummy->ClearNonStaticSeason();
    }
    gSeason.AwardFinalLeaguePositionMoney();
    gSeason.ProcessEndOfSeason();
    gSeason.RetirePlayers(&outcome.retired, -1);
    gStatsDatabase.RetirePlayers(&outcome.retired);

    for (EndOfSeasonReportItem* item : EndOfSeasonReportItemManager::GetEndOfSeasonReportItems())
        outcome.report.push_back(item->GetText().ToTerminalText());
    for (const NewsManager::StoryList* list :
         {&NewsManager::GetCompetitionBigNews(), &NewsManager::GetFinancialNews(), &NewsManager::GetTeamAndCompNews()})
        for (const NewsStory* story : *list) outcome.news.push_back(story->GetText().ToTerminalText());
    if (!keepReport) EndOfSeasonReportItemManager::DeleteAllEndOfSeasonReportItems();
    NewsManager::DeleteAllNewsStories();
    return outcome;
}

void SeasonDriver::ChangeSeason() {
    auto next = std::make_unique<SeasonAdmin>();
    SetUpNextSeason(*next);
    // The compaction only moves the fill pointer: the deferred rules still
    // read this season's fixtures, so nothing makes fixtures before they
    // have run.
    gSeason.PromoteToNextSeason(*next);
    {
        // Its round dates and fixture days are the next season's.
        ReadingSeason reading(*next);
        next->FinishInitialisingSeasonWithTeams({});
    }
    // The season's transfers are over: the records of players gone from the
    // human club, history more than four seasons old and the season's money
    // totals go before the new season's statistics start.
    if (TransfersManager* market = TransfersMarket::m_manager) market->ClearPlayersBidForAndTransferredThisSeason();
    gSeason = *next;
    // The copy shares the temporary's descriptions: the temporary goes
    // without Clear.
    next.reset();
    if (TransfersManager* market = TransfersMarket::m_manager) market->DeleteObsoleteTransferHistoryItems();
    TransfersManager::m_financialInfo.ClearFinancialInfo(true);
    BeginSeason(false);
}

void SeasonDriver::PlaySeason(const std::function<void(int)>& dayStarts, const std::function<void(int)>& dayPlayed) {
    for (;;) {
        const int day = gSeason.GetCurrentDayIndex();
        if (dayStarts) dayStarts(day);
        gSeason.AdvanceToEndOfDay(static_cast<uint16_t>(day));
        if (dayPlayed) dayPlayed(day);
        if (!gSeason.AdvanceOneDay()) break;
    }
}
