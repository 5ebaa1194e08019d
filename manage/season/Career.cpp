/*
 * Plays a manager career step by step and keeps a journal of those steps, each with the random
 * state it began from. A save holds the starting world and the journal, not the resulting state; a
 * restore loads that world and replays the steps, then compares a digest. Live calls and the
 * replay go through the same Run functions, so whatever a step changes has to happen inside them.
 * The pending fixture and the season-over flag decide which step may come next: a begun human day
 * accepts just its result, and a finished season just its end.
 */
#include "manage/season/Career.h"

#include <algorithm>
#include <cstdio>

#include "core/Clock.h"
#include "core/MathUtil.h"
#include "core/Md5.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersManager.h"
#include "platform/ByteOrder.h"

Career gCareer;

namespace {

// The honours' kind of a competition's winners.
constexpr int32_t kWinnersHonour = 1;

// Bytes are written in a fixed little-endian order, so the digest does not depend on the machine's
// own byte order.
void DigestU32(Md5Digest& md5, uint32_t value) {
    uint8_t bytes[4];
    platform::WriteU32LE(bytes, value);
    md5.Update(bytes, 4);
}

// The length goes in ahead of the text, so "ab" followed by "c" does not digest like "a" followed
// by "bc".
void DigestText(Md5Digest& md5, const std::string& text) {
    DigestU32(md5, static_cast<uint32_t>(text.size()));
    md5.Update(text.data(), static_cast<uint32_t>(text.size()));
}

// The overlay as saved, its trailing zeros left off.
std::vector<uint8_t> TrimmedOverlay(const std::vector<uint8_t>& overlay) {
    // Bytes 5 0 7 0 0 are kept as 5 0 7; the zero inside stays. An overlay of zeros alone becomes
    // empty. The full length has to be stored beside the result, as Start does in overlaySize, or
    // Restore could not pad it back.
    size_t end = overlay.size();
    while (end > 0 && overlay[end - 1] == 0) --end;
    return {overlay.begin(), overlay.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace

// ---- Random states ----------------------------------------------------------------

CareerRandomState Career::CaptureRandom() {
    // Three separate sources feed the draws: the season's generator, the shared seed and the frame
    // count. Leaving one out would let a replayed step draw differently from the live one.
    return {SeasonRandState(), MathUtil::gLastSeed, Clock::m_Instance.GetFrameCount()};
}

// The clock's frame count seeds the market's and retirements' draws; the
// program's own count is given back after the step (see Run).
void Career::SetRandom(const CareerRandomState& random) {
    SetSeasonRandState(random.season);
    MathUtil::gLastSeed = random.shared;
    Clock::m_Instance.SetFrameCount(random.clock);
}

// Call this before the step does its work: the random state and the day recorded are those the
// step starts from, and Run puts that state back before replaying it.
CareerEntry Career::NewEntry(CareerStep step) const {
    CareerEntry entry;
    entry.step = step;
    entry.random = CaptureRandom();
    entry.day = static_cast<uint16_t>(gSeason.GetCurrentDayIndex());
    return entry;
}

// ---- Starting and stopping --------------------------------------------------------

// The tables age their players, apply form and value them by the season's
// date as they load: a career starts from the tables loaded on its first
// day, whatever day the season showed before, so that a restore starts
// from the same world.
bool Career::LoadWorldOnStartDay(const CareerStart& start, const std::vector<uint8_t>& overlay) {
    // A refused overlay returns here, before the season, the statistics or the market are touched.
    if (!gStatsDatabase.DeserialiseCustomisations(overlay.data(), overlay.size())) return false;
    // Nothing of a career before this one carries over: the new market's
    // listings read the statistics before the season clears them.
    gSeason.careerIncomeTurn = true;
    gSeasonStatistics.Clear();
    gSeasonStatistics.ClearGameManagementStats();
    NewsManager::DeleteAllNewsStories();
    // The market's manager keeps what it last did (repeated bids, the last
    // short-listed player acted on): a new one.
    if (TransfersMarket::IsCreated()) TransfersMarket::DestroyManager();
    TransfersMarket::CreateManager();
    // Without loaded tables there is nothing to reload, and this still counts as success; the
    // season's mode, calendar and year are then left as they were.
    if (!gStatsDatabase.IsLoaded()) return true;
    // Closed, as a career keeps it between transfer days: the load then
    // prepares ages, form and values.
    TransfersMarket::m_transfersMarketState = 0;
    gSeason.Clear();
    gSeason.SetMode(1);
    gSeason.SetCalendarKind(1);
    gSeason.SetYear(start.year);
    gStatsDatabase.LoadDataForOutgame();
    // The new market's listings weigh each club's funds before it sets the
    // balances: a club's funds are its starting balance, not the last
    // career's.
    gStatsDatabase.ClearTeamBankBalances();
    return true;
}

void Career::Start(const SeasonDriver::CareerSettings& settings) {
    m_journal = CareerJournal();
    m_journal.start.year = static_cast<uint16_t>(settings.year);
    m_journal.start.seed = settings.seed;
    m_journal.start.seasonName = settings.seasonName;
    m_journal.start.humans = settings.humans;
    // Taken before the world is loaded, so the journal holds the same overlay the load below is
    // given.
    const std::vector<uint8_t> overlay = gStatsDatabase.SerialiseCustomisations();
    m_journal.overlaySize = static_cast<uint32_t>(overlay.size());
    m_journal.overlay = TrimmedOverlay(overlay);
    // The same way into the career's first day as a restore takes.
    LoadWorldOnStartDay(m_journal.start, overlay);
    // Captured between the load and StartCareer, the very point at which Restore sets it again.
    // Moving either call would make the replayed career start from other draws.
    m_journal.start.random = CaptureRandom();
    SeasonDriver::StartCareer(settings);
    m_running = true;
    m_seasonOver = false;
    m_pendingFixture = -1;
    m_medals = Medals();
}

void Career::Stop() {
    m_running = false;
    m_seasonOver = false;
    m_pendingFixture = -1;
    m_journal = CareerJournal();
    m_medals = Medals();
}

// ---- Days -------------------------------------------------------------------------

bool Career::SimulateDay() {
    // A begun human day blocks this call until its result is recorded, since RunDay would
    // otherwise give that fixture to the computer.
    if (!m_running || m_seasonOver || m_pendingFixture >= 0) return false;
    CareerEntry entry = NewEntry(CareerStep::Day);
    m_journal.entries.push_back(entry);
    RunDay();
    return true;
}

void Career::RunDay() {
    // Every fixture of the day to the computer, the human ones too; a
    // transfer day's business comes first.
    gSeason.AdvanceToEndOfDay(static_cast<uint16_t>(gSeason.GetCurrentDayIndex()));
    // AdvanceOneDay returns false when the season has no further day. No day can then be simulated
    // or begun until RunSeasonEnd moves on to a next season.
    m_seasonOver = !gSeason.AdvanceOneDay();
}

bool Career::HasHumanFixtureToday() const {
    return m_running && !m_seasonOver && gSeason.HasUnplayedHumanMatchToday();
}

int Career::BeginHumanDay() {
    // Asking again while a fixture is pending returns the same one and journals nothing, so the
    // day's opening business runs once.
    if (m_pendingFixture >= 0) return m_pendingFixture;
    if (!HasHumanFixtureToday()) return -1;
    // The entry is made first because the opening business may draw random numbers; the fixture is
    // filled in once it is known.
    CareerEntry entry = NewEntry(CareerStep::HumanDay);
    const int fixture = RunHumanDayStart();
    entry.fixture = static_cast<uint16_t>(fixture);
    m_journal.entries.push_back(entry);
    return fixture;
}

int Career::RunHumanDayStart() {
    const int day = gSeason.GetCurrentDayIndex();
    // Retirements and transfers come before the fixture is prepared, so the match is set up from
    // squads that already reflect them. The replay depends on this same order.
    gSeason.CheckRetirementDay(day);
    if (HumanManagerMarket::IsTransferDay(day) && TransfersMarket::m_manager != nullptr)
        TransfersMarket::m_manager->LookForTransfers(true);
    const uint16_t fixture = gSeason.PrepareAndGetNextHumanMatchId();
    m_pendingFixture = fixture == MatchAdmin::kFriendlyFixture ? -1 : fixture;
    // Kept for Snapshot: while the fixture is pending, a save is checked against the state at this
    // point, which is also where replaying the HumanDay entry stops.
    if (m_pendingFixture >= 0) m_humanDayDigest = StateDigest();
    return m_pendingFixture;
}

CareerResult Career::ResultOf(MatchAdmin& admin) {
    CareerResult result;
    result.fixture = static_cast<uint16_t>(admin.m_fixture);
    result.shootoutGoals[0] = admin.m_shootoutGoals[0];
    result.shootoutGoals[1] = admin.m_shootoutGoals[1];
    const int goals[2] = {admin.m_homeGoals, admin.m_awayGoals};
    const uint32_t* records[2] = {admin.m_homeGoalRecords, admin.m_awayGoalRecords};
    for (int side = 0; side < 2; ++side) {
        // The score may be larger than the record array, so the copy is limited to kMaxGoalRecords
        // for each side.
        const int n = std::min<int>(goals[side], MatchAdmin::kMaxGoalRecords);
        result.goals[side].assign(records[side], records[side] + n);
        for (int i = 0; i < admin.GetNumPlayerRecords(side); ++i) {
            CareerResult::PlayerRecord bytes;
            // Records are stored in encoded form, and RunResult decodes the same bytes, so the
            // live game and the replay apply identical statistics.
            admin.GetPlayerRecords(side)[i].Encode(bytes.data());
            result.players[side].push_back(bytes);
        }
    }
    return result;
}

bool Career::RecordPlayedResult(MatchAdmin& admin) {
    // Accepts a result for the begun fixture alone. A second call for the same match is refused,
    // because RunResult has cleared the pending fixture by then.
    if (!m_running || m_pendingFixture < 0 || admin.m_fixture != static_cast<unsigned>(m_pendingFixture)) return false;
    CareerEntry entry = NewEntry(CareerStep::Result);
    // The result has to be copied out before RunResult, which initialises gMatchAdmin again; admin
    // may be that very object.
    entry.result = ResultOf(admin);
    m_journal.entries.push_back(entry);
    RunResult(entry.result);
    return true;
}

// Rebuilds the match in gMatchAdmin from the recorded result, processes it and finishes the day.
// The played match goes through here too, so nothing that is absent from CareerResult can
// influence the career.
void Career::RunResult(const CareerResult& result) {
    gMatchAdmin.Initialise(result.fixture);
    for (int side = 0; side < 2; ++side) {
        for (uint32_t record : result.goals[side]) {
            const int16_t scorer = static_cast<int16_t>(MatchAdmin::GoalScorer(record));
            const int32_t minute = MatchAdmin::GoalMinute(record);
            if (side == 0) gMatchAdmin.AddHomeGoal(scorer, minute, MatchAdmin::IsOwnGoal(record), MatchAdmin::IsPenaltyGoal(record));
            else gMatchAdmin.AddAwayGoal(scorer, minute, MatchAdmin::IsOwnGoal(record), MatchAdmin::IsPenaltyGoal(record));
        }
        for (const CareerResult::PlayerRecord& bytes : result.players[side]) {
            PlayerMatchStats stats;
            stats.Decode(bytes.data());
            // When no record is handed back for the player, his statistics are skipped; otherwise
            // the decoded record replaces the new one whole.
            if (PlayerMatchStats* record = gMatchAdmin.AddPlayerMatchStats(stats.GetPlayerId(), side)) *record = stats;
        }
        gMatchAdmin.m_shootoutGoals[side] = result.shootoutGoals[side];
    }
    // Goals, player records and shoot-out have to be in place, and the match marked as over,
    // before the result is processed.
    gMatchAdmin.m_periodCode = kPeriodMatchOver;
    gMatchAdmin.ProcessMatchResult();
    // The rest of the day as a day left to the computer ends: its other
    // fixtures (a second human team's too), the day's money and the career
    // day, then the next day.
    SeasonAdmin::MoneyByTeam gate, bonus;
    // Each human team gets an entry of zero, so a team without income today still appears in both
    // maps.
    for (uint16_t team : gSeason.GetHumanTeamIds()) gate[team] = bonus[team] = 0;
    const Match& played = gAllMatches[result.fixture];
    // Gate money goes to the home side: a human club playing away keeps its zero here.
    if (gSeason.IsHumanTeam(played.GetHomeTeam())) ApplyMatchIncome(played, &gate[played.GetHomeTeam()]);
    while (gSeason.HasUnplayedHumanMatchToday()) {
        const uint16_t f = gSeason.PrepareAndGetNextHumanMatchId();
        // The friendly's id stands for no fixture to play, as in RunHumanDayStart, so it ends the
        // loop and is not simulated.
        if (f == MatchAdmin::kFriendlyFixture) break;
        // What SimulateFixture writes here is dropped, so gate keeps just the income of the match
        // that was played.
        uint32_t discarded = 0;
        gSeason.SimulateFixture(f, discarded);
    }
    gSeason.SimulateTodaysOtherFixtures();
    gSeason.ProcessEndOfDay(gSeason.GetHumanTeamIds(), gate, bonus);
    m_pendingFixture = -1;
    m_seasonOver = !gSeason.AdvanceOneDay();
}

// ---- The market -------------------------------------------------------------------

HumanManagerMarket::Answer Career::RunMarket(const CareerMarketMove& move) {
    // Used by both TakeMarketMove and Run. An action outside the switch ends as NoMarket, which a
    // live move does not journal and a replay reports as a failure.
    switch (move.action) {
    case CareerMarketAction::Bid: return HumanManagerMarket::PlaceBid(move.player, move.amount);
    case CareerMarketAction::AnswerBid: return HumanManagerMarket::AnswerBid(move.player, move.club, move.flag != 0);
    case CareerMarketAction::ShortList: return HumanManagerMarket::SetShortListed(move.player, move.flag != 0);
    case CareerMarketAction::List: return HumanManagerMarket::SetListed(move.player, move.flag != 0);
    }
    return HumanManagerMarket::Answer::NoMarket;
}

namespace {

// Fields an action has no use for get fixed values from the callers, club -1 and amount 0, so
// equal moves give equal journal entries.
CareerMarketMove Move(CareerMarketAction action, int16_t player, int16_t club, uint32_t amount, bool flag) {
    CareerMarketMove move;
    move.action = action;
    move.player = player;
    move.club = club;
    move.amount = amount;
    move.flag = flag ? 1 : 0;
    return move;
}

}  // namespace

HumanManagerMarket::Answer Career::TakeMarketMove(const CareerMarketMove& move) {
    // A begun fixture's day is saved as it began: a move then would be
    // journaled after the digest it could not be checked against.
    if (!m_running || m_pendingFixture >= 0) return HumanManagerMarket::Answer::NoMarket;
    // Made before the market acts, so that the recorded random state is the one the move's own
    // draws start from.
    CareerEntry entry = NewEntry(CareerStep::Market);
    entry.move = move;
    const HumanManagerMarket::Answer answer = RunMarket(entry.move);
    // A refused move changed nothing: it is not journaled.
    if (answer == HumanManagerMarket::Answer::Done) m_journal.entries.push_back(entry);
    return answer;
}

HumanManagerMarket::Answer Career::PlaceBid(int16_t player, uint32_t amount) {
    return TakeMarketMove(Move(CareerMarketAction::Bid, player, -1, amount, false));
}

HumanManagerMarket::Answer Career::AnswerBid(int16_t player, int16_t biddingClub, bool accept) {
    return TakeMarketMove(Move(CareerMarketAction::AnswerBid, player, biddingClub, 0, accept));
}

HumanManagerMarket::Answer Career::SetShortListed(int16_t player, bool shortListed) {
    return TakeMarketMove(Move(CareerMarketAction::ShortList, player, -1, 0, shortListed));
}

HumanManagerMarket::Answer Career::SetListed(int16_t player, bool listed) {
    return TakeMarketMove(Move(CareerMarketAction::List, player, -1, 0, listed));
}

// ---- Seasons ----------------------------------------------------------------------

SeasonDriver::EndOfSeasonOutcome Career::EndSeason() {
    // Outside a finished season this returns a default outcome and journals nothing.
    if (!m_running || !m_seasonOver) return {};
    m_journal.entries.push_back(NewEntry(CareerStep::SeasonEnd));
    SeasonDriver::EndOfSeasonOutcome outcome = RunSeasonEnd(true);
    if (!outcome.hasNextSeason) m_running = false;
    return outcome;
}

// Gives a zero-based place, or -1 without a division or club, or when the club is not in the
// order. A division with fixtures is asked directly; for one without, the place is looked up in
// its order: with clubs 12, 7, 30 in that order, club 7 gets 1, which RunSeasonEnd counts as
// silver.
int Career::HumanLeaguePosition() {
    const int16_t club = HumanManagerMarket::Club();
    Competition* division = gSeason.GetHumansLeagueDivision();
    if (division == nullptr || club < 0) return -1;
    // The cast relies on a division that has fixtures being a CompHuman; the other kind must take
    // the route below.
    if (division->HasFixtures()) return int(static_cast<CompHuman*>(division)->GetLeaguePosition(uint16_t(club)));
    TeamIdList order;
    division->GetLeagueOrder(order);
    const auto at = std::find(order.begin(), order.end(), uint16_t(club));
    return at == order.end() ? -1 : int(at - order.begin());
}

SeasonDriver::EndOfSeasonOutcome Career::RunSeasonEnd(bool keepReport) {
    // The division's table is final once the last day is played; the
    // season's end clears what it is read from.
    const int position = HumanLeaguePosition();
    const Competition* division = gSeason.GetHumansLeagueDivision();
    const int divisionId = division != nullptr ? int(division->GetCompId()) : -1;
    SeasonDriver::EndOfSeasonOutcome outcome = SeasonDriver::EndSeason(keepReport);
    // Medals are not written to the journal. Restore starts them at zero, and each replayed season
    // end counts them again.
    if (position == 0) ++m_medals.gold;
    if (position == 1) ++m_medals.silver;
    if (position == 2) ++m_medals.bronze;
    // The other competitions' winners, as the season's honours name them
    // (the division's own title is its first place).
    const int16_t club = HumanManagerMarket::Club();
    const SeasonHonours& honours = gSeasonStatistics.GetSeasonHonours();
    for (int i = 0; i < honours.GetCount(); ++i) {
        const SeasonHonours::Entry& entry = honours.GetEntry(i);
        // Skipping the division avoids counting its title twice. A club that wins division 4 and
        // competition 9 gets one gold from its place above and one here for 9; the entry for 4 is
        // passed over.
        if (entry.kind == kWinnersHonour && entry.team == club && int(entry.competition) != divisionId) ++m_medals.gold;
    }
    // With no next season the flag stays set, so no further day can be played.
    if (outcome.hasNextSeason) {
        SeasonDriver::ChangeSeason();
        m_seasonOver = false;
    }
    return outcome;
}

// ---- Saving and restoring ---------------------------------------------------------

std::array<uint8_t, 16> Career::StateDigest() {
    // Hashes the state a replay must reproduce. Restore compares the result with a stored digest,
    // so changing the fields, their order or their encoding makes careers saved earlier fail the
    // check.
    Md5Digest md5;
    md5.Init();
    DigestU32(md5, gSeason.GetSeasonStartYear());
    DigestU32(md5, static_cast<uint32_t>(gSeason.GetCurrentDayIndex()));
    DigestU32(md5, static_cast<uint32_t>(gAllMatches.used));
    for (int i = 0; i < gAllMatches.used; ++i) {
        uint8_t bytes[Match::kSize];
        gAllMatches[static_cast<unsigned>(i)].Encode(bytes);
        md5.Update(bytes, sizeof bytes);
    }
    DigestU32(md5, static_cast<uint32_t>(gSeasonStatistics.GetNumPlayerRecords()));
    for (int i = 0; i < gSeasonStatistics.GetNumPlayerRecords(); ++i) {
        uint8_t bytes[PlayerMatchStats::kSize];
        gSeasonStatistics.GetPlayerRecord(i).Encode(bytes);
        md5.Update(bytes, sizeof bytes);
    }
    DigestU32(md5, static_cast<uint32_t>(gSeasonStatistics.GetNumInjuries()));
    for (const NewsManager::StoryList* list :
         {&NewsManager::GetTeamAndCompNews(), &NewsManager::GetFinancialNews(), &NewsManager::GetCompetitionBigNews()}) {
        DigestU32(md5, static_cast<uint32_t>(list->size()));
        for (const NewsStory* story : *list) DigestText(md5, story->GetText().ToTerminalText());
    }
    // Without a market manager this part adds nothing to the digest.
    if (const TransfersManager* market = TransfersMarket::m_manager) {
        for (const PlayerTransferInfo& info : market->PlayerTransferInfos()) {
            // Packs three values into one word: player 300, status 2 and humanBids 1 give
            // 0x0102012C. The cast to 16 bits stops a negative player id from filling the upper
            // half with ones; -1 takes up just 0xFFFF.
            DigestU32(md5, static_cast<uint16_t>(info.player) | uint32_t(info.status) << 16 | uint32_t(info.humanBids) << 24);
            DigestU32(md5, info.shortListed);
        }
        for (const auto& bid : market->Bids()) {
            DigestU32(md5, static_cast<uint16_t>(bid->player) | uint32_t(static_cast<uint16_t>(bid->biddingClub)) << 16);
            DigestU32(md5, bid->amount);
        }
        for (const auto& message : market->TransferNews()) {
            DigestU32(md5, static_cast<uint32_t>(message->kind));
            DigestU32(md5, static_cast<uint16_t>(message->player));
        }
        for (const TransferHistoryItem& item : market->TransferHistory()) {
            DigestU32(md5, static_cast<uint16_t>(item.player));
            DigestU32(md5, item.fee);
        }
    }
    for (uint32_t field : TransfersManager::m_financialInfo.fields) DigestU32(md5, field);
    for (int16_t team = 0; team < gStatsDatabase.NumTeams(); ++team) {
        DigestU32(md5, gStatsDatabase.GetTeamBankBalance(team));
        // Squad order counts, not just membership: players 5, 9 and players 9, 5 give different
        // digests.
        for (int16_t player : gStatsDatabase.GetTeamStats(team).squad) DigestU32(md5, static_cast<uint16_t>(player));
    }
    // The overlay goes in at full length here, trailing zeros included, unlike the trimmed copy in
    // the journal.
    const std::vector<uint8_t> overlay = gStatsDatabase.SerialiseCustomisations();
    md5.Update(overlay.data(), static_cast<uint32_t>(overlay.size()));
    md5.Final();
    std::array<uint8_t, 16> digest;
    std::copy(md5.digest, md5.digest + 16, digest.begin());
    return digest;
}

CareerJournal Career::Snapshot() const {
    CareerJournal journal = m_journal;
    journal.digestDay = static_cast<uint16_t>(gSeason.GetCurrentDayIndex());
    // Tells Restore after how many replayed entries the digest has to match.
    journal.digestSteps = static_cast<uint32_t>(journal.entries.size());
    // During a begun human day the digest kept at its start is used, because the match under way
    // may already have altered the state.
    journal.digest = m_pendingFixture >= 0 ? m_humanDayDigest : StateDigest();
    return journal;
}

bool Career::Run(const CareerEntry& entry, std::string* error) {
    char text[128];
    const auto fail = [&](const char* what) {
        if (error) *error = what;
        return false;
    };
    // The day is compared for Day and HumanDay steps. The other kinds have their own test below:
    // the pending fixture, the market's answer or the season-over flag.
    if (entry.step != CareerStep::Market && entry.step != CareerStep::SeasonEnd && entry.day != gSeason.GetCurrentDayIndex() &&
        entry.step != CareerStep::Result) {
        std::snprintf(text, sizeof text, "a step of day %u replayed on day %d", entry.day, gSeason.GetCurrentDayIndex());
        return fail(text);
    }
    SetRandom(entry.random);
    switch (entry.step) {
    case CareerStep::Day:
        if (m_seasonOver || m_pendingFixture >= 0) return fail("a day left to the computer while none could be");
        RunDay();
        break;
    case CareerStep::HumanDay:
        // RunHumanDayStart is the replayed step itself, not just a test. It runs after the check
        // on its left has passed, and the fixture it prepares must be the recorded one.
        if (!HasHumanFixtureToday() || RunHumanDayStart() != entry.fixture) {
            std::snprintf(text, sizeof text, "day %u does not begin with fixture %u", entry.day, entry.fixture);
            return fail(text);
        }
        break;
    case CareerStep::Result:
        if (m_pendingFixture != entry.result.fixture) {
            std::snprintf(text, sizeof text, "a result for fixture %u, which is not being played", entry.result.fixture);
            return fail(text);
        }
        RunResult(entry.result);
        break;
    case CareerStep::Market:
        if (RunMarket(entry.move) != HumanManagerMarket::Answer::Done) return fail("a market move the market refuses");
        break;
    case CareerStep::SeasonEnd:
        if (!m_seasonOver) return fail("a season's end before its last day");
        m_lastOutcome = RunSeasonEnd(false);
        if (!m_lastOutcome.hasNextSeason) return fail("a step after the career's end");
        break;
    }
    return true;
}

bool Career::Restore(const CareerJournal& journal, std::string* error) {
    // This empties m_journal before the argument is read, so journal has to be a separate object,
    // such as the copy Snapshot returns.
    Stop();
    std::vector<uint8_t> overlay = journal.overlay;
    // Puts back the trimmed zeros: 3 stored bytes with an overlaySize of 5 become 5 bytes again.
    overlay.resize(journal.overlaySize, 0);
    // The tables again from the disc under the career's starting overlay:
    // transfers the database made since are undone, then replayed.
    if (!LoadWorldOnStartDay(journal.start, overlay)) {
        if (error) *error = "the career's customisation overlay is refused";
        return false;
    }
    // Each replayed step overwrites the clock's frame count, so the program's own is held here
    // until the end.
    const uint32_t frames = Clock::m_Instance.GetFrameCount();
    SetRandom(journal.start.random);
    SeasonDriver::CareerSettings settings;
    settings.seasonName = journal.start.seasonName;
    settings.year = journal.start.year;
    settings.humans = journal.start.humans;
    settings.seed = journal.start.seed;
    SeasonDriver::StartCareer(settings);
    m_running = true;
    m_journal.start = journal.start;
    m_journal.overlaySize = journal.overlaySize;
    m_journal.overlay = journal.overlay;
    bool ok = true;
    for (size_t i = 0; i < journal.entries.size() && ok; ++i) {
        // Covers a journal with entries beyond the digest. With 10 entries and digestSteps 8, the
        // state is compared once entries 0 to 7 have run and before entry 8; the last two are then
        // replayed under Run's own checks.
        if (i == journal.digestSteps && StateDigest() != journal.digest) {
            if (error) *error = "the career replays to another state than it was saved in";
            ok = false;
            break;
        }
        std::string why;
        if (!Run(journal.entries[i], &why)) {
            if (error) *error = "step " + std::to_string(i) + ": " + why;
            ok = false;
            break;
        }
        // The journal is rebuilt as the steps succeed, so the restored career can go on recording
        // and be saved again.
        m_journal.entries.push_back(journal.entries[i]);
    }
    // When the digest covers the whole journal, the loop ends before its own comparison is
    // reached, so it is made here. An empty journal with digestSteps 0 has its starting state
    // checked this way.
    if (ok && journal.digestSteps == journal.entries.size() && StateDigest() != journal.digest) {
        if (error) *error = "the career replays to another state than it was saved in";
        ok = false;
    }
    Clock::m_Instance.SetFrameCount(frames);
    // After a failure no career is left running. Stop resets the career's own fields; the season
    // and the tables keep what the replay had done so far.
    if (!ok) Stop();
    return ok;
}
