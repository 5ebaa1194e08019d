// The season's days: rounds start and end, the day's fixtures are played or
// simulated, the home clubs take their gates, and in a career the clubs whose
// matches nobody records get their day of the low-detail simulation.
#include <algorithm>
#include <cmath>

#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/FormStats.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/TeamMover.h"
#include "manage/transfers/TransfersManager.h"
#include "manage/transfers/TransfersMarket.h"

// Moves the season's date forward and settles what happens on the way. The advance methods loop
// over days: human fixtures are left for the player or simulated, the other fixtures are
// simulated, then AdvanceOneDay closes ending rounds, steps the date and opens starting ones.
// Simulated fixtures share gMatchAdmin and gMatchData, so form must be read from them before the
// next fixture is set up. The simulations also count matches per team; ProcessEndOfDay passes
// these counts to the career day, which covers the remaining clubs and then drops them. With
// gSeasonStressTest set, an advance also simulates the human fixtures.
int32_t gSeasonStressTest = 0;

namespace {

constexpr uint16_t kNoFixtureIndex = MatchAdmin::kFriendlyFixture;

// While the state is anything but 0, simulated fixtures still get results, but their form update,
// their gate money and the career clubs' random income are left out.
bool MarketInactive() { return TransfersMarket::m_transfersMarketState == 0; }

// A day outside 0 to kDays - 1 gives an empty list, so callers can loop without a range check. The
// result is a reference, and playing a fixture may add to the day, so code that simulates while
// looping works on a copy.
const std::vector<uint16_t>& Today(const SeasonAdmin& season) {
    static const std::vector<uint16_t> kNone;
    const int day = season.GetCurrentDayIndex();
    return day >= 0 && day < SeasonAdmin::kDays ? season.DayFixtures(day) : kNone;
}

// One side's 16 match-squad entries for the form model, from the match
// records of the fixture just simulated.
void FillFormTeam(FormMatchTeam& team, int32_t side) {
    TeamManager& manager = gMatchManager.GetTeamManager(side);
    team.score = gStatsDatabase.GetTeamRating(int16_t(side == 0 ? gMatchAdmin.m_homeTeamId : gMatchAdmin.m_awayTeamId));
    StaticTeamData& data = gMatchData.Team(side);
    for (int32_t i = 0; i < kMatchSquadEntries; ++i) {
        FormMatchEntry& entry = team.entries[i];
        const int16_t id = manager.GetPlayer(i);
        entry = FormMatchEntry{};
        entry.player = id;
        if (id < 0) continue;
        const StaticPlayerData* player = manager.GetPlayerById(id);
        // The lookup may find nobody or a player with a different id; the abilities then come from
        // the same squad slot in the match data.
        entry.abilities = player != nullptr && player->playerId == id ? player->ability : data.players[i].ability;
        const PlayerMatchStats* r = gMatchAdmin.FindPlayerMatchStats(id, side);
        // A squad member without minutes keeps his id and abilities but gets no statistics.
        if (r == nullptr || r->GetStat(PlayerMatchStats::kMinutes) == 0) continue;
        using S = PlayerMatchStats;
        const auto v = [r](int32_t stat) { return int32_t(r->GetStat(stat)); };
        const int32_t conceded = v(S::kGoalsConceded);
        entry.hasStatistics = true;
        // The form model receives a bare array, so the order is what gives a value its meaning.
        // Counting from 0, entries 6 and 7 are 1 for a match without a yellow or red card, while
        // 17 and 18 carry the cards themselves: one yellow and no red gives 0 and 1 there, then 1
        // and 0.
        const int32_t values[kNumFormStatistics] = {
            v(S::kGoodPasses), v(S::kTacklesWon), v(S::kGoodDribbles), v(S::kShotsOnTarget), v(S::kAssists),
            v(S::kGoals), v(S::kYellows) == 0 ? 1 : 0, r->GetRedCards() == 0 ? 1 : 0, v(S::kCleanSheets),
            v(S::kSaves), v(S::kSaves), v(S::kCrossesCaught), v(S::kBadPasses), v(S::kTacklesLost),
            v(S::kBadDribbles), v(S::kShotsOffTarget), 0, v(S::kYellows), r->GetRedCards() != 0 ? 1 : 0, conceded,
            v(S::kBadCrosses),
        };
        std::copy(values, values + kNumFormStatistics, entry.statistics);
    }
}

void UpdateFormAfterMatch() {
    FormStats* form = gStatsDatabase.Form();
    if (form == nullptr || !form->IsLoaded()) return;
    FormMatchTeam home, away;
    FillFormTeam(home, 0);
    FillFormTeam(away, 1);
    form->UpdateAfterMatch(home, away, gMatchAdmin.m_homeGoals, gMatchAdmin.m_awayGoals, true);
}

// Simulates the fixture gMatchAdmin was set up for, counting both teams.
void SimulateSetUpFixture(SeasonAdmin& season, uint16_t fixture) {
    // The team ids and competition used below belong to the current fixture of gMatchAdmin, so
    // this has to come first.
    gMatchAdmin.Initialise(fixture);
    std::map<int16_t, uint8_t>& played = season.CreateTeamsThatPlayed();
    for (uint16_t team : {gMatchAdmin.m_homeTeamId, gMatchAdmin.m_awayTeamId}) {
        uint8_t& count = played[int16_t(team)];
        // The count is a byte and stops at 255; wrapping to 0 would make ProcessCareerDay take the
        // team for one that has not played.
        if (count < 255) ++count;
    }
    const Competition* competition = season.GetCompetition(gAllMatches[fixture].GetCompId());
    gMatchData.squadSize = competition->GetDescription()->squadSize;
    gMatchData.numSubstitutions = competition->GetDescription()->subsAvailable;
    season.SetPadSideForSimulation();
    SimulationRequest request;
    request.detailLevel = 1;
    // Only the match is run here. Callers still have to update form and income where they apply,
    // and then call ProcessMatchResult.
    SimulateMatch(request);
}

}  // namespace

// ---- Money ----

void ApplyMatchIncome(const Match& fixture, uint32_t* total) {
    const Competition* competition = gpSeason->GetCompetition(fixture.GetCompId());
    // The competition handed back is compared by id before its rounds are trusted; on a mismatch
    // the fixture brings no income.
    if (competition == nullptr || competition->GetCompId() != fixture.GetCompId()) return;
    const CompDesc& desc = *competition->GetDescription();
    FixtureFinances finances;
    finances.competitionId = int16_t(fixture.GetCompId());
    finances.competitionKind = desc.competitionType;
    if (fixture.GetRound() < desc.GetNumRounds()) {
        finances.roundKind = desc.GetRound(fixture.GetRound())->roundPhase;
        finances.roundValue = desc.GetRound(fixture.GetRound())->importance;
    }
    finances.homeTeam = int16_t(fixture.GetHomeTeam());
    finances.awayTeam = int16_t(fixture.GetAwayTeam());
    // Positions count from 0 in the human club's main competition.
    if (Competition* main = gpSeason->GetHumansMainCompetition(); main != nullptr && main->HasFixtures()) {
        // HasFixtures() is the condition for this cast to CompHuman, here as in
        // CheckRoundStartDates.
        auto& league = static_cast<CompHuman&>(*main);
        TeamIdSet teams;
        league.GetAllTeams(teams);
        teams.erase(kNoTeam);
        finances.leagueTeams = int(teams.size());
        const int16_t human = TransfersMarket::GetPlayer1TeamId();
        // A position is asked for only when the club is in this league. An away side from another
        // division, as in a cup tie, leaves awayPosition at its default.
        if (human >= 0 && teams.count(uint16_t(human)))
            finances.humanPosition = int(league.GetLeaguePosition(uint16_t(human)));
        if (teams.count(fixture.GetAwayTeam())) finances.awayPosition = int(league.GetLeaguePosition(fixture.GetAwayTeam()));
    }
    // The finances are processed even when the caller passes null; only the sum is thrown away
    // then.
    uint32_t discarded = 0;
    CurrencyLogic::ProcessFixtureFinances(gStatsDatabase, finances, total != nullptr ? total : &discarded);
}

// ---- Rounds and days ----

bool SeasonAdmin::IsLastDayOfSeason() const {
    // 364, or 365 when the twelve months up to today hold a 29 February.
    return GetCurrentDayIndex() == (m_currentDate.HasLeapDayInYearBefore() ? 365 : 364);
}

void SeasonAdmin::CheckRoundStartDates() {
    const int today = GetCurrentDayIndex();
    const auto range = GetRoundStarts().equal_range(uint16_t(today));
    // The rounds are copied out of the map first, so starting one cannot disturb the iteration,
    // whatever it does to the round dates.
    std::vector<RoundRef> rounds;
    for (auto it = range.first; it != range.second; ++it) rounds.push_back(it->second);
    for (const RoundRef& ref : rounds) {
        Competition* k = GetCompetition(ref.compId);
        if (k == nullptr || k->GetCompId() != ref.compId) continue;
        const CompDesc& desc = *k->GetDescription();
        // Only an opening round with m_yearOffset 0 can reach StartFirstRound. In mode 1, type 2
        // takes it and type 6 does not; a year later both go through StartRound.
        if (m_yearOffset != 0 || ref.roundIndex != 0) {
            k->StartRound(ref.roundIndex);
        } else {
            const int32_t type = desc.competitionType;
            const bool first = (m_mode == 1 && (type == 1 || type == 2 || type == 8 || type == 11)) || m_mode == 2;
            if (first) k->StartFirstRound();
            else k->StartRound(0);
        }
        // What follows is only the news of a draw. The round index is checked here because the
        // description is read with it below.
        if (!k->HasFixtures() || m_mode == 7 || ref.roundIndex >= desc.GetNumRounds()) continue;
        auto& human = static_cast<CompHuman&>(*k);
        const CompRoundBase& round = human.GetRound(ref.roundIndex);
        const RoundDesc& rd = *desc.GetRound(ref.roundIndex);
        if (!round.HasHumanTeam()) continue;
        if (desc.IsLeagueKind() && rd.roundType == RoundDesc::kLeague) continue;
        if (rd.isHidden || round.Fixtures().empty() || rd.roundPhase == 10) continue;
        NewsManager::Post<TeamAndCompNewsStory>(
            [&](NewsStory& story) { story.SetRoundDrawText(ref.compId, rd.roundPhase); });
    }
}

void SeasonAdmin::ProcessRoundEnds() {
    const auto range = GetRoundEnds().equal_range(uint16_t(GetCurrentDayIndex()));
    std::vector<RoundRef> rounds;
    for (auto it = range.first; it != range.second; ++it) rounds.push_back(it->second);
    for (const RoundRef& ref : rounds) {
        Competition* competition = GetCompetition(ref.compId);
        if (competition == nullptr || competition->GetCompId() != ref.compId) continue;
        GetTeamMover().ProcessRoundEnd(*competition, ref.roundIndex);
    }
}

bool SeasonAdmin::AdvanceOneDay() {
    // Round ends come before the last-day test, so rounds that close on the final day are
    // processed although the date no longer moves.
    ProcessRoundEnds();
    if (IsLastDayOfSeason()) return false;
    m_currentDate = Date(uint16_t(m_currentDate + 1));
    // This covers only the day just reached. The opening day is never reached this way, which is
    // why AdvanceToFirstHumanMatch checks it itself.
    CheckRoundStartDates();
    return true;
}

bool SeasonAdmin::HasUnplayedHumanMatchToday() const {
    for (uint16_t f : Today(*this))
        if (!gAllMatches[f].IsPlayed() && gAllMatches[f].HasHumanTeam()) return true;
    return false;
}

bool SeasonAdmin::HasUnplayedHumanMatchTodayNotIn(const std::set<uint16_t>& fixtures) const {
    for (uint16_t f : Today(*this))
        if (!gAllMatches[f].IsPlayed() && gAllMatches[f].HasHumanTeam() && fixtures.count(f) == 0) return true;
    return false;
}

// Returns the first unplayed human fixture in the day's order, or kNoFixtureIndex. Before it
// returns the last human one, it simulates the day's other fixtures. With human fixtures A and B,
// asking for A simulates nothing, and once A is played, asking for B runs the others; a single
// human fixture runs them at once. The fixture returned is left for the caller to play.
uint16_t SeasonAdmin::PrepareAndGetNextHumanMatchId() {
    std::vector<uint16_t> human, other;
    for (uint16_t f : Today(*this)) (gAllMatches[f].HasHumanTeam() ? human : other).push_back(f);
    for (size_t i = 0; i < human.size(); ++i) {
        if (gAllMatches[human[i]].IsPlayed()) continue;
        if (i + 1 == human.size()) SimulateFixtureList(other);
        return human[i];
    }
    return kNoFixtureIndex;
}

void SeasonAdmin::SetPadSideForSimulation() const {
    // When both sides are human the home side gets the pad; when neither is, the side set before
    // stays in place.
    if (IsHumanTeam(gMatchAdmin.m_homeTeamId)) gMatchData.SetControllerSide(0, MatchData::kSideHome);
    else if (IsHumanTeam(gMatchAdmin.m_awayTeamId)) gMatchData.SetControllerSide(0, MatchData::kSideAway);
}

// ---- Simulating fixtures ----

void SeasonAdmin::SimulateFixture(uint16_t fixture, uint32_t& income) {
    if (fixture >= AllMatches::kCapacity || gAllMatches[fixture].IsPlayed()) return;
    SimulateSetUpFixture(*this, fixture);
    if (MarketInactive()) {
        UpdateFormAfterMatch();
        ApplyMatchIncome(gAllMatches[fixture], &income);
    }
    // The counter stops at 3, so it can only tell none, one, two, and three or more apart.
    if (simulatedCount < 3) ++simulatedCount;
    gMatchAdmin.ProcessMatchResult();
}

void SeasonAdmin::SimulateTodaysOtherFixtures() {
    const int today = GetCurrentDayIndex();
    if (today < 0 || today >= kDays) return;
    size_t seen = 0;
    for (;;) {
        // A pass works through the fixtures present when it starts.
        const std::vector<uint16_t> pass = DayFixtures(today);
        // Results can add fixtures to the day, so passes repeat until the list is as long after a
        // pass as before it. If 8 fixtures become 9, the second pass skips the 8 played ones,
        // plays the new one and ends the loop at 9.
        for (uint16_t f : pass) {
            if (gAllMatches[f].IsPlayed() || gAllMatches[f].HasHumanTeam()) continue;
            SimulateSetUpFixture(*this, f);
            if (MarketInactive()) {
                ApplyMatchIncome(gAllMatches[f], nullptr);
                UpdateFormAfterMatch();
            }
            gMatchAdmin.ProcessMatchResult();
        }
        seen = pass.size();
        if (DayFixtures(today).size() == seen) break;
    }
}

// Updates form but books no match income, so fixtures run through PrepareAndGetNextHumanMatchId
// pay no gate, unlike those of SimulateTodaysOtherFixtures.
void SeasonAdmin::SimulateFixtureList(const std::vector<uint16_t>& fixtures) {
    for (uint16_t f : fixtures) {
        if (f >= AllMatches::kCapacity || gAllMatches[f].IsPlayed()) continue;
        SimulateSetUpFixture(*this, f);
        if (MarketInactive()) UpdateFormAfterMatch();
        gMatchAdmin.ProcessMatchResult();
    }
}

// ---- Advancing ----

bool SeasonAdmin::AdvanceToNextHumanMatch() {
    for (;;) {
        // Tested before anything is simulated, so a call on a day with an unplayed human match
        // returns true at once and changes nothing. False means the season ran out.
        if (HasUnplayedHumanMatchToday()) return true;
        SimulateTodaysOtherFixtures();
        if (!AdvanceOneDay()) return false;
    }
}

bool SeasonAdmin::AdvanceToEndOfDay(uint16_t day, const std::set<uint16_t>& toSimulate) {
    MoneyByTeam gate, bonus;
    // One total per human club for the whole advance, not per day; ProcessEndOfDay turns them into
    // news after the loop.
    for (uint16_t team : m_humanTeams) gate[team] = bonus[team] = 0;
    bool result = true;
    for (;;) {
        // 2. The day starts.
        if (MarketInactive()) {
            CheckRetirementDay(GetCurrentDayIndex());
            // A driven season is its own front end: every fourth day is a
            // transfer day with the computer clubs' purchases.
            if (gSeasonStressTest && GetCurrentDayIndex() % 4 == 0 && TransfersMarket::m_manager != nullptr)
                TransfersMarket::m_manager->LookForTransfers(true);
        }
        // 3. The player must play a fixture of today first.
        if (!gSeasonStressTest && HasUnplayedHumanMatchTodayNotIn(toSimulate)) {
            result = false;
            break;
        }
        // 4. The human fixtures left to the computer.
        while (HasUnplayedHumanMatchToday()) {
            // For the last human fixture this call also simulates the day's other fixtures, so
            // SimulateTodaysOtherFixtures below often finds only those added since.
            const uint16_t f = PrepareAndGetNextHumanMatchId();
            if (f == kNoFixtureIndex) break;
            const uint16_t home = gAllMatches[f].GetHomeTeam();
            if (IsHumanTeam(home)) {
                SimulateFixture(f, gate[home]);
                // A human home club gets a bonus when the draw is 0. The bank balance grows for
                // whichever human club it is, but the news total and the financial info are kept
                // only for player 1's team.
                if (MathUtil::IntFastRand(10) == 0) {
                    const uint32_t amount = CurrencyLogic::ConvertToGameCurrency(150000, true);
                    gStatsDatabase.AddToTeamBankBalance(int16_t(home), amount);
                    if (int16_t(home) == TransfersMarket::GetPlayer1TeamId()) {
                        bonus[home] += amount;
                        FinancialInfo& info = TransfersManager::m_financialInfo;
                        info.fields[FinancialInfo::kLatestBonus] = amount;
                        info.fields[FinancialInfo::kSeasonBonus] += amount;
                        info.fields[FinancialInfo::kIncomeTotal] += amount;
                    }
                }
            } else {
                uint32_t discarded = 0;
                SimulateFixture(f, discarded);
            }
            // Asked again after a simulated fixture, since the day may have changed. This leaves
            // the method directly, so ProcessEndOfDay does not run on this path.
            if (!gSeasonStressTest && HasUnplayedHumanMatchTodayNotIn(toSimulate)) return false;
        }
        // 5. The rest of the day.
        SimulateTodaysOtherFixtures();
        if (HasUnplayedHumanMatchToday()) {
            result = false;
            break;
        }
        // 6. The next day, or the end.
        if (GetCurrentDayIndex() < int(day)) {
            // A season that ends before the wanted day still counts as a completed advance, so the
            // result is true.
            if (AdvanceOneDay()) continue;
            result = true;
            break;
        }
        result = true;
        break;
    }
    ProcessEndOfDay(m_humanTeams, gate, bonus);
    return result;
}

bool SeasonAdmin::AdvanceToEndOfDay(uint16_t day) {
    // The flag switches off the stops for the player's own matches, so the empty set passed here
    // never halts the advance, and the inner result can be ignored.
    gSeasonStressTest = 1;
    AdvanceToEndOfDay(day, {});
    gSeasonStressTest = 0;
    return true;
}

bool SeasonAdmin::AdvanceToEndOfDayAndNextHumanMatch(uint16_t day, const std::set<uint16_t>& toSimulate) {
    // The result can be dropped: if the advance stopped at a match the player must play, that
    // match is still unplayed today and the next call returns true at once.
    AdvanceToEndOfDay(day, toSimulate);
    return AdvanceToNextHumanMatch();
}

bool SeasonAdmin::AdvanceToFirstHumanMatch() {
    SetCurrentDayIndex(0);
    CheckRoundStartDates();
    return AdvanceToNextHumanMatch();
}

bool SeasonAdmin::AdvanceToFirstHumanMatchAfterMatch(uint16_t fixture, const std::set<uint16_t>& toSimulate) {
    if (fixture >= AllMatches::kCapacity) return false;
    const int d = gAllMatches[fixture].GetDay();
    if (GetCurrentDayIndex() < d) {
        // Runs up to the eve of the fixture's day, then one step opens the day itself. A stop at
        // one of the player's earlier matches ends the call with false.
        if (!AdvanceToEndOfDay(uint16_t(d - 1), toSimulate)) return false;
        AdvanceOneDay();
    }
    if (d < 0 || d >= kDays) return false;
    // A copy, because the fixtures simulated below may add to the day's list.
    const std::vector<uint16_t> list = DayFixtures(d);
    const auto at = std::find(list.begin(), list.end(), fixture);
    // A fixture that is last in its day, or not listed there, has nothing after it, so the whole
    // day is finished. With A, B, C listed and B given, A and B are simulated and C is left to the
    // advance below.
    if (at == list.end() || at + 1 == list.end()) return AdvanceToEndOfDayAndNextHumanMatch(uint16_t(d), toSimulate);
    for (auto it = list.begin(); it != at + 1; ++it) {
        uint32_t discarded = 0;
        SimulateFixture(*it, discarded);
    }
    if (!IsLastDayOfSeason() || HasUnplayedHumanMatchToday()) AdvanceToNextHumanMatch();
    return true;
}

// ---- The end of an advance ----

void SeasonAdmin::ProcessEndOfDay(const TeamIdList& humans, const MoneyByTeam& gate, const MoneyByTeam& bonus) {
    // Runs once per advance, so the match counts may cover several days.
    if (m_mode == 1) ProcessCareerDay();
    TeamIdList sorted = humans;
    // Sorting by team id makes the order of the news independent of the order of the human clubs.
    std::sort(sorted.begin(), sorted.end());
    for (uint16_t team : sorted) {
        const auto g = gate.find(team);
        // Without gate money there is no story at all, not even for a bonus.
        if (g == gate.end() || g->second == 0) continue;
        const auto b = bonus.find(team);
        const uint32_t bonusAmount = b == bonus.end() ? 0 : b->second;
        NewsManager::Post<FinancialNewsStory>([&](NewsStory& story) {
            if (bonusAmount != 0) story.SetGateAndBonusText(g->second, bonusAmount);
            else story.SetGateMoneyText(g->second);
        });
    }
}

// Looks up a correction to a league's average rating by competition id and game version, with 0
// for ids not listed. Competition 4 gives 4 for version 10 but -3 for version 9. The upper bound
// is lower for version 11, so id 91 stops here in that version.
int SeasonAdmin::CareerRatingAdjustment(unsigned id, int version) {
    if (id >= (version == 11 ? 90u : 92u)) return 0;
    // Columns: version 10, 11, 9, any other.
    const int column = version == 10 ? 0 : version == 11 ? 1 : version == 9 ? 2 : 3;
    struct Row {
        std::initializer_list<unsigned> ids;
        int change[4];
    };
    static const Row kRows[] = {
        {{0, 51}, {-2, -2, -2, -2}}, {{4}, {4, 4, -3, 10}},  {{6}, {-3, 0, 6, 10}},
        {{23}, {9, 9, 9, 9}},        {{26}, {2, 1, 1, 2}},   {{34, 43}, {3, 3, 3, 3}},
        {{38}, {-1, -1, -1, -1}},    {{46}, {3, 3, 3, 2}},   {{64}, {0, -3, 6, 10}},
        {{66, 68, 70, 87, 89}, {4, 4, 0, 10}},               {{91}, {-3, 0, 6, 10}},
    };
    for (const Row& row : kRows)
        for (unsigned listed : row.ids)
            if (listed == id) return row.change[column];
    return 0;
}

void SeasonAdmin::ProcessCareerDay() {
    std::map<int16_t, uint8_t>& played = CreateTeamsThatPlayed();
    const int16_t first = TransfersMarket::GetPlayer1TeamId();
    const auto firstEntry = played.find(first);
    // Nothing happens until player 1's team has played. The counts are kept on this return, so
    // they go on adding up until a later advance.
    if (firstEntry == played.end() || firstEntry->second == 0) return;
    const int n = gStatsDatabase.NumTeams();
    std::vector<uint8_t> target(size_t(std::max(n, 0)));
    // The starting target, rating plus 7, remains for clubs found in no league below.
    for (int t = 0; t < n; ++t) target[size_t(t)] = uint8_t(gStatsDatabase.GetTeamRating(int16_t(t)) + 7);
    for (Competition* competition : m_competitions) {
        if (!competition->GetDescription()->IsLeagueKind()) continue;
        TeamIdSet teams;
        competition->GetAllTeams(teams);
        if (teams.empty()) continue;
        unsigned sum = 0;
        for (uint16_t t : teams)
            if (t != kNoTeam) sum += gStatsDatabase.GetTeamRating(int16_t(t));
        int a = int(sum / unsigned(teams.size()));
        a += CareerRatingAdjustment(competition->GetCompId(), CurrencyLogic::m_GameVersion);
        for (uint16_t t : teams) {
            if (t == kNoTeam || int(t) >= n) continue;
            // The gap to the league average is held to 15 either way, which keeps the factor
            // between 0.95 and 1.45. With an average of 70, a club rated 60 has a gap of 10 and
            // gets 95, and one rated 80 gets 72: clubs below the average are given the higher
            // targets.
            const int dt = std::clamp(a - int(gStatsDatabase.GetTeamRating(int16_t(t))), -15, 15);
            target[t] = uint8_t(int(float(a) * (float(dt) / 60.0f + 1.2f)));
        }
    }
    TeamIdSet division;
    GetHumansLeagueDivisionTeamIds(division);
    // The other clubs are simulated for as many matches as player 1's team played, which keeps
    // them level with it.
    const int matches = firstEntry->second;
    for (int t = 0; t < n; ++t) {
        const auto entry = played.find(int16_t(t));
        // Clubs of the human's division that played have real results already. A club from another
        // division is simulated here even if it played.
        if (entry != played.end() && entry->second > 0 && division.count(uint16_t(t))) continue;
        if (gpMatchSimulator != nullptr) gpMatchSimulator->SimulateTeamDay(int16_t(t), matches, target[size_t(t)]);
        if (!MarketInactive()) continue;
        if (FormStats* form = gStatsDatabase.Form()) form->DriftTeamForm(int16_t(t), true);
        // The flag flips with each club handled, so every second one gets money. It is a member,
        // so the alternation carries on into the next career day.
        if (careerIncomeTurn) {
            careerIncomeTurn = false;
            if (MathUtil::IntFastRand(10) == 0)
                gStatsDatabase.AddToTeamBankBalance(int16_t(t), CurrencyLogic::ConvertToGameCurrency(150000, true));
            // The sum scales with the club's rating: a draw of 1000 and a rating of 70 give 70000
            // before conversion.
            const uint32_t base = MathUtil::IntFastRand(1500) * gStatsDatabase.GetTeamRating(int16_t(t));
            gStatsDatabase.AddToTeamBankBalance(int16_t(t), CurrencyLogic::ConvertToGameCurrency(base, true));
        } else {
            careerIncomeTurn = true;
        }
    }
    // Dropping the counts stops the same matches from being used again next time.
    DeleteTeamsThatPlayed();
}

void SeasonAdmin::StoreTeamsThatPlayed() {
    std::map<int16_t, uint8_t>* played = TeamsThatPlayed();
    if (played == nullptr) {
        teamsThatPlayedList[0] = -1;
        return;
    }
    if (m_mode == 1) {
        // Player 1's team leads the list and can appear again among the teams from the map. Only
        // ids are stored, not match counts.
        teamsThatPlayedList[0] = TransfersMarket::GetPlayer1TeamId();
        int written = 1;
        for (const auto& [team, count] : *played) {
            if (written >= kTeamsPlayedListSize) break;
            teamsThatPlayedList[written++] = team;
        }
        // The end mark is written only if there is room, so a reader must stop at -1 or at
        // kTeamsPlayedListSize, whichever comes first.
        if (written < kTeamsPlayedListSize) teamsThatPlayedList[written] = -1;
    }
    DeleteTeamsThatPlayed();
}
