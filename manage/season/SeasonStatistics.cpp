/*
 * Keeps a season's player, match and management figures in fixed arrays, with counts marking how
 * much of each is in use. A player has a compact entry, and a tracked player also has full
 * records, kept sorted by player id because insertion relies on it. Match records flow into one or
 * the other, while results, trophies and transfer fees go both to the profiles of the controlling
 * users and to the season's own management records. Rankings walk the squads of a chosen set of
 * teams and read a full record where there is one, otherwise the compact entry. Much of this reads
 * gpSeason, which must point to the current season before those methods are called.
 */
#include "manage/season/SeasonStatistics.h"

#include <algorithm>

#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/rewards/RewardHandler.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SquadSlots.h"

SeasonStatistics gSeasonStatistics;

namespace {

// The order that the binary searches by player id depend on; arrays searched that way must be
// sorted with it.
bool PlayerBefore(const PlayerMatchStats& a, const PlayerMatchStats& b) { return a.GetPlayerId() < b.GetPlayerId(); }

}  // namespace

SeasonStatistics::SeasonStatistics() { Clear(); }

// ---- Compact entries and player records ----

BasicPlayerMatchStats* SeasonStatistics::GetBasicPlayerMatchStats(int16_t player) {
    // Null for a negative id or one beyond the table. The other methods use this as their test for
    // a valid player.
    return player >= 0 && player < kNumCompactEntries ? &m_compact[player] : nullptr;
}

const BasicPlayerMatchStats* SeasonStatistics::GetBasicPlayerMatchStats(int16_t player) const {
    return player >= 0 && player < kNumCompactEntries ? &m_compact[player] : nullptr;
}

bool SeasonStatistics::IsTracked(int16_t player) const {
    const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    return basic && basic->IsTracked();
}

void SeasonStatistics::SetTracked(int16_t player, bool tracked) {
    if (BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player)) basic->SetTracked(tracked);
}

PlayerMatchStats* SeasonStatistics::GetPlayerMatchStatsPtr(int16_t player, uint16_t team) {
    // Runs the const search and casts the result back, which is allowed because this object is not
    // const here.
    return const_cast<PlayerMatchStats*>(static_cast<const SeasonStatistics*>(this)->GetPlayerMatchStatsPtr(player, team));
}

// Team 0xFFFF matches any team and gives the player's first record. The array can hold a player
// more than once, under different teams.
const PlayerMatchStats* SeasonStatistics::GetPlayerMatchStatsPtr(int16_t player, uint16_t team) const {
    for (int i = 0; i < m_numPlayerRecords; ++i) {
        const PlayerMatchStats& r = m_playerRecords[i];
        if (r.GetPlayerId() == player && (team == 0xFFFF || r.GetTeamId() == team)) return &r;
    }
    return nullptr;
}

// Returns a copy from the best source there is: the full record, then one built from the compact
// entry, then a blank one for an id outside the table.
PlayerMatchStats SeasonStatistics::GetPlayerMatchStats(int16_t player, uint16_t team) const {
    if (const PlayerMatchStats* record = GetPlayerMatchStatsPtr(player, team)) return *record;
    const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (!basic) return PlayerMatchStats(player);
    return PlayerMatchStats(*basic, player);
}

// The match goes to one place only. A tracked player's full record takes it and his compact entry
// is left as it was; for an untracked player just minutes and cards are added to the compact
// entry.
void SeasonStatistics::AddMatchStats(const PlayerMatchStats& record) {
    const int16_t player = record.GetPlayerId();
    BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (!basic) return;
    if (basic->IsTracked()) {
        // A tracked player without a record for this team gains nothing.
        if (PlayerMatchStats* mine = GetPlayerMatchStatsPtr(player, uint16_t(record.GetTeamId()))) mine->Add(record);
        return;
    }
    // Each sum is held at a ceiling: 16383 minutes, 15 red cards, 63 yellow cards. For example,
    // 16350 minutes plus 90 is stored as 16383, not 16440.
    basic->SetMinutes(std::min<uint32_t>(basic->GetMinutes() + record.GetStat(PlayerMatchStats::kMinutes), 0x3FFF));
    basic->SetRedCardCount(std::min<uint32_t>(basic->GetRedCardCount() + record.GetRedCards(), 15));
    basic->SetYellowCardCount(std::min<uint32_t>(basic->GetYellowCardCount() + record.GetYellowCards(), 63));
}

// Inserts a blank record at its sorted place and marks the player as tracked.
void SeasonStatistics::AddPlayerStatsRecord(int16_t player, uint16_t team) {
    if (!GetBasicPlayerMatchStats(player)) return;
    if (m_numPlayerRecords >= kMaxPlayerRecords) {
        // The last record (highest player id) makes room.
        const int16_t dropped = m_playerRecords[--m_numPlayerRecords].GetPlayerId();
        // The flag is cleared only if no other record of that player is left. A player still
        // marked as tracked without a record would have his later matches dropped by
        // AddMatchStats.
        if (GetPlayerMatchStatsPtr(dropped, 0xFFFF) == nullptr) SetTracked(dropped, false);
    }
    PlayerMatchStats* end = m_playerRecords + m_numPlayerRecords;
    // lower_bound puts the new record ahead of those the player already has. Adding 9 to 5, 9, 9,
    // 12 inserts it at index 1, so a search for any team finds the newest one first.
    PlayerMatchStats* at = std::lower_bound(m_playerRecords, end, player,
                                            [](const PlayerMatchStats& r, int16_t id) { return r.GetPlayerId() < id; });
    // Shifts the tail up by one, from the back so that nothing is overwritten. The check for a
    // full array above guarantees the free element at the end.
    std::move_backward(at, end, end + 1);
    *at = PlayerMatchStats(player);
    at->SetTeamId(team);
    ++m_numPlayerRecords;
    SetTracked(player, true);
}

void SeasonStatistics::RemovePlayerStatsRecords(int16_t player) {
    PlayerMatchStats* end = m_playerRecords + m_numPlayerRecords;
    // remove_if keeps the order of the records that stay, so no new sort is needed. All of the
    // player's records go, whatever their team, so the tracked flag can be cleared as well.
    PlayerMatchStats* kept =
        std::remove_if(m_playerRecords, end, [&](const PlayerMatchStats& r) { return r.GetPlayerId() == player; });
    m_numPlayerRecords = int(kept - m_playerRecords);
    SetTracked(player, false);
}

// Gives the squads of the chosen teams full records: those of all competitions in mode 2,
// otherwise those of the humans' main competition. Records are added to what is already there, so
// the count must have been reset for a fresh season.
void SeasonStatistics::InitialisePlayerMatchStats() {
    std::set<uint16_t> teams;
    if (gpSeason->GetMode() == 2) teams = GetTeamSet(kAllCompetitions);
    else teams = GetTeamSet(kHumansMainCompetition);
    for (uint16_t team : teams) {
        // Records carry the id from TeamRecordId, not the squad's id. GetRankedValue makes the
        // same conversion before it looks a record up.
        const int16_t teamId = SquadSlots::TeamRecordId(team);
        for (int slot = 0; slot < kSquadSlots; ++slot) {
            const int16_t player = SquadSlots::Player(team, slot);
            // Once the array is full, the remaining players are passed over and stay untracked, so
            // their matches go to the compact entries.
            if (player < 0 || !GetBasicPlayerMatchStats(player) || m_numPlayerRecords >= kMaxPlayerRecords) continue;
            PlayerMatchStats& r = m_playerRecords[m_numPlayerRecords++];
            r = PlayerMatchStats(player);
            r.SetTeamId(uint16_t(teamId));
            SetTracked(player, true);
        }
    }
    // The records were appended squad by squad, so the order by player id is restored once at the
    // end.
    std::stable_sort(m_playerRecords, m_playerRecords + m_numPlayerRecords, PlayerBefore);
}

// ---- Latest match ----

void SeasonStatistics::StoreLastMatchStats(uint16_t team, const PlayerMatchStats* records) {
    // A team has one entry, and its new match overwrites the previous one.
    LastMatchTeamStats* entry = nullptr;
    for (int i = 0; i < m_numLastMatches && !entry; ++i)
        if (uint16_t(m_lastMatches[i].team) == team) entry = &m_lastMatches[i];
    // The number of records read depends on whether the team already has an entry. The caller's
    // array must be long enough for either case.
    int considered = kRecordsPerSide;
    if (!entry) {
        // Every record in use: the new team's match is not kept.
        if (m_numLastMatches >= kLastMatchTeams) return;
        entry = &m_lastMatches[m_numLastMatches++];
        entry->team = int16_t(team);
        considered = kNewTeamRecords;
    }
    // Only 14 slots: the first 14 players with minutes, in squad order.
    int used = 0;
    for (int i = 0; i < considered && used < kLastMatchSlots; ++i)
        if (records[i].GetStat(PlayerMatchStats::kMinutes) != 0) entry->slots[used++] = records[i];
    // Clears the slots this match did not fill; otherwise players of the team's previous match
    // would still be found.
    for (int i = used; i < kLastMatchSlots; ++i) {
        entry->slots[i] = PlayerMatchStats();
        entry->slots[i].Reset();
    }
    // FindPlayerLastMatchStats searches the whole slot array by halves, blank slots included, so
    // all of it has to be in order.
    std::stable_sort(entry->slots, entry->slots + kLastMatchSlots, PlayerBefore);
}

const PlayerMatchStats* SeasonStatistics::FindPlayerLastMatchStats(int16_t player, uint16_t team) const {
    for (int i = 0; i < m_numLastMatches; ++i) {
        const LastMatchTeamStats& entry = m_lastMatches[i];
        // With 0xFFFF all teams are searched, and the first entry that holds the player is used.
        if (team != 0xFFFF && uint16_t(entry.team) != team) continue;
        const PlayerMatchStats* end = entry.slots + kLastMatchSlots;
        const PlayerMatchStats* at = std::lower_bound(
            entry.slots, end, player, [](const PlayerMatchStats& r, int16_t id) { return r.GetPlayerId() < id; });
        if (at != end && at->GetPlayerId() == player) return at;
    }
    return nullptr;
}

// A player not found gets a blank record carrying his id, so callers need no null test.
PlayerMatchStats SeasonStatistics::GetPlayerLastMatchStats(int16_t player, uint16_t team) const {
    if (const PlayerMatchStats* found = FindPlayerLastMatchStats(player, team)) return *found;
    return PlayerMatchStats(player);
}

// ---- Controlling users and management records ----

int SeasonStatistics::GetNumControllingUsers(uint16_t team) const {
    // The -1 for a team no human runs makes the callers' loops from 1 to this count run zero
    // times.
    if (!gpSeason->IsHumanTeam(team)) return -1;
    // Controller sides are 0 for the home team and 2 for the away team; -1 here means the team is
    // not in the current match.
    int side = -1;
    if (uint16_t(gMatchData.HomeTeam().teamId) == team) side = 0;
    else if (uint16_t(gMatchData.AwayTeam().teamId) == team) side = 2;
    // A human team outside the current match counts as having one user, the one GetControllingUser
    // takes from the first controller.
    if (side < 0) return 1;
    int count = 0;
    // Controllers without a user do not count. With two on the home side whose users are 1 and 0,
    // the home team has one user.
    for (int pad = 0; pad < MatchData::kNumControllers; ++pad)
        if (gMatchData.GetControllerSide(pad) == side && gMatchData.GetControllerUser(pad) != 0) ++count;
    return count;
}

// n counts from 1, while the result counts from 0: the controller stores the user plus one, and 0
// means nobody. If the home controllers hold users 3 and 1, n = 1 gives 2 and n = 2 gives 0.
int SeasonStatistics::GetControllingUser(uint16_t team, int n) const {
    if (!gpSeason->IsHumanTeam(team)) return -1;
    int side = -1;
    if (uint16_t(gMatchData.HomeTeam().teamId) == team) side = 0;
    else if (uint16_t(gMatchData.AwayTeam().teamId) == team) side = 2;
    // n plays no part here. If the first controller has no user, the result is -1, which callers
    // skip.
    if (side < 0) return gMatchData.GetControllerUser(0) - 1;
    int seen = 0;
    for (int pad = 0; pad < MatchData::kNumControllers; ++pad) {
        if (gMatchData.GetControllerSide(pad) != side || gMatchData.GetControllerUser(pad) == 0) continue;
        if (++seen == n) return gMatchData.GetControllerUser(pad) - 1;
    }
    return -1;
}

// Returns the team's record, starting one if there is a free place. The result can be null, so
// callers test it before adding anything.
ManagementStat* SeasonStatistics::FindOrAddSeasonManagementStat(uint16_t team) {
    for (int i = 0; i < m_numManagementStats; ++i)
        if (uint16_t(m_managementStats[i].GetTeamId()) == team) return &m_managementStats[i];
    // Every record in use: the new team gets none.
    if (m_numManagementStats >= kMaxManagementStats) return nullptr;
    ManagementStat* stat = &m_managementStats[m_numManagementStats++];
    stat->Start(int16_t(team));
    return stat;
}

// Only looks: a team without a record gives null and none is started, unlike
// FindOrAddSeasonManagementStat.
const ManagementStat* SeasonStatistics::GetGameManagementStat(uint16_t team) const {
    for (int i = 0; i < m_numManagementStats; ++i)
        if (uint16_t(m_managementStats[i].GetTeamId()) == team) return &m_managementStats[i];
    return nullptr;
}

// Changes one user's stored totals for a team in three steps: load into a working ManagementStat,
// let apply alter it, store it back. The context is handed on untouched, so its type must be the
// one the apply function expects. A user without a record is left alone.
ManagementStat* SeasonStatistics::ApplyToUserRecord(int user, uint16_t team, void (*apply)(ManagementStat&, const void*),
                                                    const void* context) {
    UserRecord* record = gUserProfile.GetUserRecord(user);
    if (!record) return nullptr;
    ManagementStatRecord* stored = nullptr;
    for (ManagementStatRecord* r = record->GetTotalManagementStatsBegin(); r != record->GetTotalManagementStatsEnd(); ++r)
        if (uint16_t(r->TeamId()) == team) {
            stored = r;
            break;
        }
    ManagementStat stat;
    if (stored) {
        stat.Load(*stored);
    } else {
        // The working copy is begun with Start instead of being loaded, so nothing already in the
        // place handed out gets into the new team's totals.
        stored = record->AddTotalManagementStat(&ManagementStat::IsOlderThan);
        stat.Start(int16_t(team));
    }
    apply(stat, context);
    stat.Store(*stored);
    return nullptr;
}

namespace {

// Bundles the arguments of AddResult, since an apply function receives just one untyped pointer.
struct ResultArgs {
    unsigned goalsFor, goalsAgainst;
    int result;
    unsigned yellowCards, sendingsOff;
};

void ApplyResult(ManagementStat& stat, const void* context) {
    const ResultArgs& a = *static_cast<const ResultArgs*>(context);
    stat.AddResult(a.goalsFor, a.goalsAgainst, a.result, a.yellowCards, a.sendingsOff);
}

// Ignores its context, which is why AddTrophyCount can pass null.
void ApplyTrophy(ManagementStat& stat, const void*) { stat.AddTrophy(); }
// The context of both fee functions is a pointer to the int64_t fee.
void ApplyFeePaid(ManagementStat& stat, const void* context) { stat.AddFeePaid(*static_cast<const int64_t*>(context)); }
void ApplyFeeReceived(ManagementStat& stat, const void* context) {
    stat.AddFeeReceived(*static_cast<const int64_t*>(context));
}

}  // namespace

// Adds a result to the profile of each user controlling the team and then to the season's record.
// The team is also set as the one these users manage.
void SeasonStatistics::RecordResult(uint16_t team, unsigned goalsFor, unsigned goalsAgainst, int result,
                                    unsigned yellowCards, unsigned sendingsOff) {
    const ResultArgs args{goalsFor, goalsAgainst, result, yellowCards, sendingsOff};
    const int users = GetNumControllingUsers(team);
    for (int n = 1; n <= users; ++n) {
        const int user = GetControllingUser(team, n);
        if (user < 0) continue;
        ApplyToUserRecord(user, team, &ApplyResult, &args);
    }
    for (int n = 1; n <= users; ++n) {
        const int user = GetControllingUser(team, n);
        if (UserRecord* record = gUserProfile.GetUserRecord(user)) record->SetManagedTeam(int16_t(team));
    }
    // In mode 0 the result goes to the users' profiles only.
    if (gpSeason->GetMode() != 0)
        if (ManagementStat* stat = FindOrAddSeasonManagementStat(team)) ApplyResult(*stat, &args);
}

void SeasonStatistics::RecordTrophy(uint16_t competition, uint16_t team) {
    // The new number is used for everything after this, both for finding the competition and for
    // the reward.
    if (competition == 91) competition = 92;
    else if (competition == 89) competition = 90;
    if (Competition* c = gpSeason->GetCompetition(competition); c && c->HasFixtures()) {
        std::vector<uint16_t> fixtures;
        static_cast<CompHuman*>(c)->GetAllMatches(fixtures);
        // A fixture number beyond the match table counts as not simulated, so it does not block
        // the trophy. all_of is true for an empty list, hence the separate test below that there
        // are fixtures at all.
        const bool allSimulated = std::all_of(fixtures.begin(), fixtures.end(), [](uint16_t f) {
            return f < unsigned(AllMatches::kCapacity) && gAllMatches[f].IsSimulated();
        });
        // A competition the humans never played a match of earns nothing.
        if (!fixtures.empty() && allSimulated) return;
    }
    const int users = GetNumControllingUsers(team);
    for (int n = 1; n <= users; ++n) {
        const int user = GetControllingUser(team, n);
        if (user < 0) continue;
        gRewardHandler.AwardTrophy(gUserProfile, user, competition, int(gpSeason->difficulty), int16_t(team));
    }
    // The reward and the count are separate: the loop above only hands out rewards, and this adds
    // to the totals.
    AddTrophyCount(team);
}

void SeasonStatistics::AddTrophyCount(uint16_t team) {
    const int users = GetNumControllingUsers(team);
    for (int n = 1; n <= users; ++n) {
        const int user = GetControllingUser(team, n);
        if (user >= 0) ApplyToUserRecord(user, team, &ApplyTrophy, nullptr);
    }
    // The season's record counts the trophy even for a team without a human manager, for which the
    // loop above does nothing.
    if (ManagementStat* stat = FindOrAddSeasonManagementStat(team)) stat->AddTrophy();
}

void SeasonStatistics::UpdateWithTransfer(int16_t player, uint16_t from, uint16_t to, int64_t fee) {
    BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    if (!basic) return;
    // Only an untracked player joining the humans' division gets a full record. A tracked player
    // keeps the records he has, under the teams they were made for.
    if (!basic->IsTracked()) {
        TeamIdSet division;
        gpSeason->GetHumansLeagueDivisionTeamIds(division);
        if (division.count(to)) AddPlayerStatsRecord(player, to);
    }
    basic->SetTransferred(true);
    const std::set<uint16_t> type2 = GetTeamSet(kType2Competitions);
    // Set when a player with minutes comes into the type 2 competitions from outside.
    // GetTopPlayers then leaves him out of its league rankings, unless his team is human.
    if (type2.count(to) && !type2.count(from) && basic->GetMinutes() != 0) basic->SetJoinedType2League(true);
    if (gpSeason->IsHumanTeam(from)) {
        // Fees are entered for user 0 whoever holds the controllers, and then in the season's
        // record for the team.
        ApplyToUserRecord(0, from, &ApplyFeeReceived, &fee);
        if (ManagementStat* stat = FindOrAddSeasonManagementStat(from)) stat->AddFeeReceived(fee);
    }
    if (gpSeason->IsHumanTeam(to)) {
        ApplyToUserRecord(0, to, &ApplyFeePaid, &fee);
        if (ManagementStat* stat = FindOrAddSeasonManagementStat(to)) stat->AddFeePaid(fee);
        // The total is unsigned, so the test also keeps a negative fee from turning into a huge
        // number.
        if (fee > 0) m_seasonOutgoings += uint64_t(fee);
    }
}

// ---- Set-up ----

void SeasonStatistics::Clear() {
    // Most arrays are emptied by setting their count to zero. The management records are not
    // touched here; ClearGameManagementStats empties them.
    for (BasicPlayerMatchStats& basic : m_compact) basic.ClearForSeason();
    m_numPlayerRecords = 0;
    for (LastMatchTeamStats& entry : m_lastMatches) entry.team = -1;
    m_numLastMatches = 0;
    for (PlayerNotice& notice : m_notices) notice = PlayerNotice();
    m_numNotices = 0;
    m_numSuspensions[0] = m_numSuspensions[1] = 0;
    m_numInjuries = 0;
    m_numCupCards = 0;
    m_honours.Clear();
    m_seasonIncomings = 0;
    m_seasonOutgoings = 0;
    m_openingBalance = 0;
}

void SeasonStatistics::ClearGameManagementStats() {
    for (ManagementStat& stat : m_managementStats) stat.Clear();
    m_numManagementStats = 0;
}

void SeasonStatistics::ResetIncomingsAndOutgoings() {
    m_seasonOutgoings = 0;
    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    // The balance is that of the first human team, or 0 if there is none or the database is not
    // loaded.
    m_openingBalance = humans.empty() || !gStatsDatabase.IsLoaded() ? 0 : gStatsDatabase.GetTeamBankBalance(int16_t(humans.front()));
}

// ---- Team sets and rankings ----

std::set<uint16_t> SeasonStatistics::GetTeamSet(int32_t set) const {
    // Being a std::set, the result has no duplicates and runs in ascending id order, even where a
    // team plays in several competitions. A set number not listed gives an empty result.
    std::set<uint16_t> teams;
    switch (set) {
        case kHumanTeams: teams.insert(gpSeason->GetHumanTeamIds().begin(), gpSeason->GetHumanTeamIds().end()); break;
        case kHumansMainCompetition:
            if (Competition* c = gpSeason->GetHumansMainCompetition()) c->GetAllTeams(teams);
            break;
        case kType2Competitions: gpSeason->GetCompetitionTypeTeamIds({2}, teams); break;
        case kType2And8Competitions: gpSeason->GetCompetitionTypeTeamIds({2, 8}, teams); break;
        case kType8Competitions: gpSeason->GetCompetitionTypeTeamIds({8}, teams); break;
        case kAllCompetitions: gpSeason->GetAllTeamIds(teams); break;
        default: break;
    }
    // 0xFFFF stands for no team, and as a member it would be taken for a squad by the callers that
    // loop over the result.
    teams.erase(0xFFFF);
    return teams;
}

namespace {

// Which players a ranked statistic looks at: 0 outfield, 1 keepers, 2 all.
int PositionFilter(int32_t stat) {
    switch (stat) {
        case SeasonStatistics::kRankGoalsConceded:
        case SeasonStatistics::kRankShotsSaved:
        case SeasonStatistics::kRankCrossesCaught:
        case SeasonStatistics::kRankKeeperPassCompletion:
        case SeasonStatistics::kRankKeeperActions: return 1;
        case SeasonStatistics::kRankPerformance: return 2;
        default: return 0;
    }
}

uint32_t RecordValue(int32_t stat, const PlayerMatchStats& r) {
    switch (stat) {
        case SeasonStatistics::kRankGoals: return r.GetGoals();
        case SeasonStatistics::kRankAssists: return r.GetAssists();
        case SeasonStatistics::kRankShotsOnTarget: return r.GetShotsOnTarget();
        case SeasonStatistics::kRankPassCompletion: return r.GetPassCompletion();
        case SeasonStatistics::kRankDribbleSuccess: return r.GetDribbleSuccess();
        case SeasonStatistics::kRankTacklesMade: return r.GetTacklesMade();
        case SeasonStatistics::kRankTacklesWon: return r.GetTacklesWon();
        case SeasonStatistics::kRankFouls: return r.GetFouls();
        case SeasonStatistics::kRankYellowCards: return r.GetYellowCards();
        case SeasonStatistics::kRankRedCards: return r.GetRedCards();
        case SeasonStatistics::kRankCardPoints: return r.GetDisciplinaryPoints();
        case SeasonStatistics::kRankOffsides: return r.GetOffsides();
        case SeasonStatistics::kRankGoalsConceded: return r.GetGoalsConceded();
        case SeasonStatistics::kRankShotsSaved: return r.GetShotsSaved();
        case SeasonStatistics::kRankCrossesCaught: return r.GetCrossesCaught();
        case SeasonStatistics::kRankKeeperPassCompletion: return r.GetKeeperPassCompletion();
        case SeasonStatistics::kRankPerformance: return r.GetPerformanceScore();
        case SeasonStatistics::kRankKeeperActions: return r.GetKeeperActions();
        default: return 0;
    }
}

// The compact counterpart of RecordValue. The getters take the player's id as well as the entry.
uint32_t CompactValue(int32_t stat, const BasicPlayerMatchStats& b, int16_t p) {
    switch (stat) {
        case SeasonStatistics::kRankGoals: return b.GetGoals(p);
        case SeasonStatistics::kRankAssists: return b.GetAssists(p);
        case SeasonStatistics::kRankShotsOnTarget: return b.GetShotsOnTarget(p);
        case SeasonStatistics::kRankPassCompletion: return b.GetPassCompletion(p);
        case SeasonStatistics::kRankDribbleSuccess: return b.GetDribbleSuccess(p);
        case SeasonStatistics::kRankTacklesMade: return b.GetTacklesMade(p);
        case SeasonStatistics::kRankTacklesWon: return b.GetTacklesWon(p);
        case SeasonStatistics::kRankFouls: return b.GetFouls(p);
        case SeasonStatistics::kRankYellowCards: return b.GetYellowCards(p);
        case SeasonStatistics::kRankRedCards: return b.GetRedCards(p);
        case SeasonStatistics::kRankCardPoints: return b.GetDisciplinaryPoints(p);
        case SeasonStatistics::kRankOffsides: return b.GetOffsides(p);
        case SeasonStatistics::kRankGoalsConceded: return b.GetGoalsConceeded(p);
        case SeasonStatistics::kRankShotsSaved: return b.GetShotsSaved(p);
        case SeasonStatistics::kRankCrossesCaught: return b.GetCrossesCaught(p);
        case SeasonStatistics::kRankKeeperPassCompletion: return b.GetPassCompletion(p);
        case SeasonStatistics::kRankPerformance: return b.GetPerformanceScore(p);
        case SeasonStatistics::kRankKeeperActions: return b.GetPassCompletion(p);
        default: return 0;
    }
}

}  // namespace

// A tracked player is read from his record for this team. If he has none for it, or is not
// tracked, the compact entry answers; an invalid id gives 0.
uint32_t SeasonStatistics::GetRankedValue(int32_t stat, int16_t player, uint16_t team) const {
    if (IsTracked(player)) {
        const int16_t teamId = SquadSlots::TeamRecordId(team);
        if (const PlayerMatchStats* record = GetPlayerMatchStatsPtr(player, uint16_t(teamId)))
            return RecordValue(stat, *record);
    }
    const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
    return basic ? CompactValue(stat, *basic, player) : 0;
}

// Builds the ranking in one pass over the squads, holding at most maxCount entries, highest value
// first. Each candidate is either put in its place or dropped, so no final sort is needed.
std::vector<SeasonStatistics::TopPlayerEntry> SeasonStatistics::GetTopPlayers(int maxCount, int32_t stat, int32_t set,
                                                                              uint16_t team) const {
    std::vector<TopPlayerEntry> top;
    if (maxCount <= 0) return top;
    std::set<uint16_t> teams;
    // A team other than 0 narrows the human teams to that one; for the other sets the argument has
    // no effect.
    if (set == kHumanTeams && team != 0) teams.insert(team);
    else teams = GetTeamSet(set);
    const bool hidesLeagueJoiners = set == kType2Competitions || set == kType2And8Competitions || set == kType8Competitions;
    const int filter = PositionFilter(stat);
    top.reserve(size_t(maxCount));
    for (uint16_t t : teams) {
        const bool human = gpSeason->IsHumanTeam(t);
        for (int slot = 0; slot < kSquadSlots; ++slot) {
            const int16_t player = SquadSlots::Player(t, slot);
            const BasicPlayerMatchStats* basic = GetBasicPlayerMatchStats(player);
            if (player < 0 || !basic) continue;
            if (hidesLeagueJoiners && !human && basic->HasJoinedType2League()) continue;
            if (filter != 2) {
                const bool keeper = gStatsDatabase.GetPlayerAbilityStats(player).position == 0;
                // Position 0 is the keeper. With filter 1 an outfield player is skipped, and with
                // filter 0 a keeper is.
                if (keeper != (filter == 1)) continue;
            }
            const uint32_t value = GetRankedValue(stat, player, t);
            // The value is held at 65535 so that it fits the entry's 16 bits instead of wrapping
            // round to a small number.
            const TopPlayerEntry entry{player, uint16_t(std::min<uint32_t>(value, 0xFFFF)), t};
            if (int(top.size()) >= maxCount) {
                const uint16_t last = top.back().value;
                // In a full list a candidate must beat the last value, though a human team's
                // player may also equal it. With 9, 7, 5 a value of 8 leaves 9, 8, 7; a 5 replaces
                // the last entry only if it comes from a human team.
                if (!(entry.value > last || (human && entry.value == last))) continue;
                top.pop_back();
            }
            // The list runs downwards, so the comparison is reversed. The entry goes in behind
            // those of equal value, which leaves ties in the order in which teams and slots were
            // visited.
            auto at = std::upper_bound(top.begin(), top.end(), entry.value,
                                       [](uint16_t v, const TopPlayerEntry& e) { return v > e.value; });
            top.insert(at, entry);
        }
    }
    return top;
}
