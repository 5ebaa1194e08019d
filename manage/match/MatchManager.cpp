/*
 * Keeps each side's squad order, line-up, role holders and substitutions, before a match and while
 * it is played. Out of game the order of the players in the team data is the line-up; once a
 * match's lists are built, an on-pitch array and a squad-order list take over, and the two may
 * differ until a waiting line-up change is applied. A side is prepared by a reset, then a team,
 * then one of the set-up calls, in that order. A substitution is requested into a slot, started in
 * the scene and then completed, and only completion exchanges the players in the lists. Computer
 * teams share one rating and search routine for choosing line-ups, replacing lost players and
 * making late tactical changes.
 */
#include "manage/match/MatchManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "ai/framework/MatchEvents.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/PlayerLogName.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchAdmin.h"
#include "manage/competitions/Match.h"
#include "manage/season/News.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersMarket.h"
#include "menu/Menu.h"
#include "platform/Print.h"
#include "scene/SquadSceneCalls.h"

// SetTeam works out a manager's side by comparing its address with the two held in this object, so
// a TeamManager living anywhere else gets side -1.
MatchManager gMatchManager;
// Its callbacks are optional and tested before each call. Without them the match minute reads 0,
// each player's condition reads 100 and no line-up refresh is sent.
SquadAiLink gSquadAiLink;

namespace {

// Ability indices of the role ratings.
constexpr int32_t kStamina = 0, kKickPower = 6, kPassingAccuracy = 7, kPassingVision = 8, kShootingAccuracy = 9,
                  kWorkRate = 14;

// Where each role's holder sits in the role array: captain, role 0,
// penalty taker (1), role 3, role 2.
constexpr int32_t kRoleSlot[5] = {1, 2, 4, 3, 0};

// kRoleSlot has five entries, and GetRoleHolder indexes it in game without a test of its own, so
// roles coming from outside are checked here first.
bool ValidRole(int32_t role) { return role >= 0 && role <= 4; }

// The codes used below are 0 for a keeper, 1 and 2 for defenders, 3 and 4 for midfielders and 5
// for a forward. A missing player gives -1, which belongs to none of them.
int32_t Code(const StaticPlayerData* player) { return player ? player->ability.position : -1; }
bool IsDefender(int32_t code) { return code == 1 || code == 2; }
bool IsMidfielder(int32_t code) { return code == 3 || code == 4; }

// The positional filter's factor for a player of `code` in a place of
// `kind`; 0 excludes him.
float PositionFactor(int32_t kind, int32_t code) {
    // A keeper passes for kind 0 alone. A neighbouring position is accepted at a discount: for
    // kind 1 a code 1 player keeps his full rating, a code 2 player gets 0.9 of it and anybody
    // else is out. A code 4 midfielder can fill a forward kind at 0.75, but a forward is not
    // accepted for kinds 5 to 8.
    switch (kind) {
        case 0: return code == 0 ? 1.0f : 0.0f;
        case 1:
        case 4: return code == 1 ? 1.0f : code == 2 ? 0.9f : 0.0f;
        case 2:
        case 3: return code == 2 ? 1.0f : code == 1 ? 0.9f : 0.0f;
        case 5:
        case 6:
        case 7: return code == 4 ? 1.0f : code == 3 ? 0.9f : 0.0f;
        case 8: return code == 3 ? 1.0f : code == 4 ? 0.9f : 0.0f;
        case 9: return code == 5 || code == 3 ? 1.0f : code == 4 ? 0.75f : 0.0f;
        case 10:
        case 11: return code == 5 ? 1.0f : code == 4 ? 0.75f : 0.0f;
        default: return 0.0f;
    }
}

int32_t MatchMinute() { return gSquadAiLink.matchMinute ? gSquadAiLink.matchMinute() : 0; }

// While the market runs outside the season's end, a computer team keeps the
// line-up stored with its record (a sale moves the seller's order) rather
// than choosing afresh.
bool KeepsStoredLineups() {
    // Without a season the mode counts as 0, so it does not stand in the way and the market state
    // and match type decide alone.
    const uint32_t mode = gpSeason ? gpSeason->GetMode() : 0;
    return TransfersMarket::m_transfersMarketState != 0 && gMatchData.matchType != 1 && mode != 3 && mode != 4;
}

}  // namespace

// ---- Set-up ----

TeamManager::TeamManager(int32_t side) : m_side(side), m_formation(this) { Reset(false); }

// This test chooses where state is read and written. In game the on-pitch array, m_list, m_roles
// and m_strategy count; out of game the team data does.
bool TeamManager::InGame() const { return !Menu::m_IsOutGame; }

// The lower bound keeps place 0, the goalkeeper's, in existence, and the upper one keeps loops
// over the starters inside the on-pitch array.
int32_t TeamManager::GetStartersCount() { return std::clamp<int32_t>(gMatchData.startingPlayers, 1, kOnPitch); }

// With substitutions switched off the answer is 0, which makes every request fail. The clamp keeps
// loops up to this count inside m_slots.
int32_t TeamManager::GetSubstitutionsAllowed() {
    return gMatchData.substitutionsAllowed ? std::clamp<int32_t>(gMatchData.numSubstitutions, 0, kMaxSubstitutionSlots)
                                           : 0;
}

// An assigned team comes first, then the match data of side 0 or 1. A manager with neither gets
// null, which callers have to test for.
StaticTeamData* TeamManager::GetTeamData() const {
    if (m_team) return m_team;
    return m_side == 0 || m_side == 1 ? &gMatchData.Team(m_side) : nullptr;
}

// With buildLists false the team pointer is dropped and a SetTeam has to follow; with true the
// team stays and the lists are rebuilt from its present order. m_matchSquadSize is left alone
// either way, so a size worked out by InitTeam still holds for the rebuild.
void TeamManager::Reset(bool buildLists) {
    m_nextHumanMatch = 0;
    m_transferView = 0;
    m_lineupChanged = 0;
    m_pending = m_made = m_started = 0;
    m_lostGoalkeeper = -1;
    m_sendingOffs = 0;
    for (SubstitutionSlot& slot : m_slots) {
        // The reason is the one field that outlives the clearing; the others go back to their
        // defaults.
        const int32_t reason = slot.reason;
        slot = SubstitutionSlot();
        slot.reason = reason;
    }
    for (SquadEntry& entry : m_list) entry = SquadEntry();
    for (StaticPlayerData*& player : m_onPitch) player = nullptr;
    if (!buildLists) {
        m_team = nullptr;
        m_teamRating = 0;
        return;
    }
    InitialiseCurrentPlayerList(false);
}

void TeamManager::SetTeam(StaticTeamData* team) {
    // The reset drops the team pointer and both view flags, so it has to come before the new team
    // is stored, and SetFlags has to come after this method.
    Reset(false);
    m_team = team;
    m_formation.UpdateSettings();
    // A side of -1 has no match records, and its goal difference is always 0.
    m_side = this == &gMatchManager.GetTeamManager(0) ? 0 : this == &gMatchManager.GetTeamManager(1) ? 1 : -1;
}

// Fills both lists from the team data's order. They hold pointers into the team's player array,
// not copies, so that array must not be reordered while the lists are in use, or every entry would
// show a different player from its id.
void TeamManager::InitialiseCurrentPlayerList(bool) {
    StaticTeamData* team = m_side == 0 || m_side == 1 ? &gMatchData.Team(m_side) : GetTeamData();
    if (!team) return;
    // A size that is already set stays, because InitTeam may have cut it to the number of players
    // able to play.
    if (m_matchSquadSize <= 0) m_matchSquadSize = std::min<int32_t>(gMatchData.squadSize, kMaxSlots);
    const int32_t starters = GetStartersCount();
    for (int32_t i = 0; i < m_matchSquadSize; ++i) {
        StaticPlayerData* player = &team->players[i];
        PlayerMatchStats* stats = nullptr;
        // A restarted match keeps one record a player.
        if (player->playerId >= 0 && (m_side == 0 || m_side == 1)) {
            stats = gMatchAdmin.FindPlayerMatchStats(player->playerId, m_side);
            if (!stats) stats = gMatchAdmin.AddPlayerMatchStats(player->playerId, m_side);
        }
        m_list[i] = SquadEntry{player->playerId, player, stats};
        if (i < starters) m_onPitch[i] = player;
    }
    // The on-pitch array and the list were just filled from the same order, so no change can be
    // waiting.
    m_lineupChanged = 0;
    for (int32_t role = 0; role < 5; ++role) {
        // The team data stores a role as a squad index, which names somebody else once players
        // move; during the match the id is kept instead. An index past the squad or one pointing
        // at an empty slot becomes kNoTaker. kRoleSlot reorders the result, so role 1 lands in
        // m_roles[2] and the captain, role 4, in m_roles[0].
        const uint8_t index = *StoredRole(role);
        m_roles[kRoleSlot[role]] = index < kMaxSlots && team->players[index].playerId >= 0 ? team->players[index].playerId
                                                                                        : kNoTaker;
    }
    m_strategy = team->strategy;
}

// Match types 2 and 3 prepare the squad with injuries and bans in mind; type 1 shortens the match
// squad to those able to play and fills the bench; other types set only the rating and the squad
// size. In types 2 and 3 a human's order is left as it is, except that unavailable players are
// replaced when allowRestore is set and neither view flag is on.
void TeamManager::InitTeam(bool allowRestore) {
    StaticTeamData* team = GetTeamData();
    if (!team) return;
    m_teamRating = gStatsDatabase.IsLoaded() ? gStatsDatabase.GetTeamRating(team->teamId) : team->teamRating;
    m_matchSquadSize = std::min<int32_t>(gMatchData.squadSize, kMaxSlots);
    const int32_t gameType = gMatchData.matchType;
    if (gameType == 2 || gameType == 3) {
        // A team short of players has injuries healed and bans lifted first.
        if (!m_nextHumanMatch) CheckSeasonSquad();
        if (IsComputerTeam()) {
            if (KeepsStoredLineups()) {
                // Replacing comes first because the restore then sees who had to go out, and
                // declines a move that would bring him back into the match squad.
                ReplaceUnavailablePlayers();
                RestoreStoredLineup();
            } else {
                AutoSelect(kMaxSlots);
            }
            ChooseStrategy();
        } else if (!m_nextHumanMatch && !m_transferView && allowRestore) {
            ReplaceUnavailablePlayers();
        }
    } else if (gameType == 1) {
        // The whole squad is counted, not only its front part. With a squad size of 18 and 15
        // players available, the match squad becomes 15.
        int32_t available = 0;
        for (int32_t i = 0; i < kMaxSlots; ++i)
            if (team->players[i].playerId >= 0 && IsAvailable(team->players[i].playerId)) ++available;
        if (available < m_matchSquadSize) m_matchSquadSize = available;
        if (IsComputerTeam()) ReplaceUnavailablePlayers();
        PickBenchPlayers();
    }
}

// Leaves out the fresh selection and the choice of strategy that InitTeam can make. The present
// order is repaired, and a computer team goes back to its stored line-up when stored line-ups are
// being kept.
void TeamManager::InitTeamForSimulation() {
    StaticTeamData* team = GetTeamData();
    if (!team) return;
    m_teamRating = gStatsDatabase.IsLoaded() ? gStatsDatabase.GetTeamRating(team->teamId) : team->teamRating;
    m_matchSquadSize = std::min<int32_t>(gMatchData.squadSize, kMaxSlots);
    CheckSeasonSquad();
    ReplaceUnavailablePlayers();
    if (IsComputerTeam()) RestoreStoredLineup();
}

void TeamManager::InitTeamForTransfers() {
    StaticTeamData* team = GetTeamData();
    if (!team) return;
    m_teamRating = gStatsDatabase.IsLoaded() ? gStatsDatabase.GetTeamRating(team->teamId) : team->teamRating;
    m_matchSquadSize = std::min<int32_t>(gMatchData.squadSize, kMaxSlots);
    // In the transfer view suspensions are ignored and FindBestPlayer stops asking whether a
    // player is available. Reset clears the flag, so it has to be set after SetTeam.
    m_transferView = 1;
}

// ---- Access ----

StaticPlayerData* TeamManager::GetPlayer(int32_t index, bool squadOrder) const {
    if (index < 0 || index >= kMaxSlots) return nullptr;
    // Out of game, or before the lists exist, there is a single order and squadOrder makes no
    // difference. An empty slot of the team data still gives a valid pointer to a player whose id
    // is below 0, so callers check both the pointer and the id.
    if (!InGame() || !ListsBuilt()) {
        StaticTeamData* team = GetTeamData();
        return team ? &team->players[index] : nullptr;
    }
    // Only the starters have two orders. From the bench on, the squad-order list answers for both.
    if (index < GetStartersCount() && !squadOrder) return m_onPitch[index];
    return m_list[index].player;
}

int16_t TeamManager::GetPlayer(int32_t slot) const {
    const StaticPlayerData* player = GetPlayer(slot, true);
    return player ? player->playerId : int16_t(-1);
}

StaticPlayerData* TeamManager::GetPlayerById(int16_t id) const {
    StaticTeamData* team = GetTeamData();
    if (!team) return nullptr;
    for (StaticPlayerData& player : team->players)
        if (player.playerId == id) return &player;
    // An id that is not in the team gets the first player instead of null, so a result here does
    // not prove that the player belongs to the squad. FindPlayerByAbsoluteId answers -1 in that
    // case.
    return &team->players[0];
}

// The index returned belongs to the order asked for, and must be used with that same order. In
// game only the match squad is searched, so a player left out of it gives -1. Negative ids are
// turned away first, or they would match the empty slots.
int32_t TeamManager::FindPlayerByAbsoluteId(int32_t id, bool squadOrder) const {
    if (id < 0) return -1;
    const int32_t count = InGame() && ListsBuilt() ? m_matchSquadSize : kMaxSlots;
    for (int32_t i = 0; i < count; ++i) {
        const StaticPlayerData* player = GetPlayer(i, squadOrder);
        if (player && player->playerId == id) return i;
    }
    return -1;
}

const PlayerMatchStats* TeamManager::FindPlayerMatchStats(int16_t playerId) const {
    if (playerId < 0 || (m_side != 0 && m_side != 1)) return nullptr;
    return gMatchAdmin.FindPlayerMatchStats(playerId, m_side);
}

PlayerMatchStats* TeamManager::GetPlayerMatchStats(int16_t playerId) {
    if (playerId < 0 || (m_side != 0 && m_side != 1)) return nullptr;
    // The records live in the match administration by player id, so they
    // follow a player through every exchange of the lists.
    if (PlayerMatchStats* record = gMatchAdmin.FindPlayerMatchStats(playerId, m_side)) return record;
    const StaticTeamData* team = GetTeamData();
    if (!team) return nullptr;
    // A record is created on first use, but only for a player in this team's data. Any other id
    // gets null and adds nothing to the match administration.
    for (const StaticPlayerData& player : team->players)
        if (player.playerId == playerId) return gMatchAdmin.AddPlayerMatchStats(playerId, m_side);
    return nullptr;
}

// A player who was sent off is still found here. GetOnPitchPlayerId and the MatchManager method of
// the same name leave him out.
int32_t TeamManager::GetOnPitchIndex(int16_t id) const {
    if (id < 0) return -1;
    for (int32_t i = 0; i < GetStartersCount(); ++i) {
        const StaticPlayerData* player = GetPlayer(i, false);
        if (player && player->playerId == id) return i;
    }
    return -1;
}

int16_t TeamManager::GetOnPitchPlayerId(int32_t index) const {
    if (index < 0 || index >= GetStartersCount()) return -1;
    const StaticPlayerData* player = GetPlayer(index, false);
    if (!player || player->playerId < 0) return -1;
    // A player sent off leaves the line-up for good, wherever he stood. The
    // place answers for its own player: while a line-up change waits, the
    // squad-order list's entry at the same index can be somebody else, and
    // his red card must not take this player off the pitch.
    return IsSentOff(player->playerId) ? int16_t(-1) : player->playerId;
}

bool TeamManager::IsSentOff(int16_t playerId) const {
    if (playerId < 0) return false;
    // m_sendingOffs goes on counting after the array is full, so the loop is bounded by both. The
    // red cards of the match record are the second source, for a player who is not in this array.
    for (int32_t i = 0; i < m_sendingOffs && i < kMaxSlots; ++i)
        if (m_sentOff[i] == playerId) return true;
    const PlayerMatchStats* record = FindPlayerMatchStats(playerId);
    return record && record->GetRedCards() > 0;
}

bool TeamManager::IsPlayerSentOff(int32_t listIndex) const {
    const StaticPlayerData* player = GetPlayer(listIndex, true);
    return player && IsSentOff(player->playerId);
}

bool TeamManager::IsInStartingLineup(int16_t id) const {
    const int32_t index = FindPlayerByAbsoluteId(id, true);
    return index >= 0 && index < GetStartersCount();
}

// An empty starting place does not make the line-up invalid; only a present player who is
// unavailable does.
bool TeamManager::IsStartingLineupValid() const {
    if (InGame()) return true;
    for (int32_t slot = 0; slot < GetStartersCount(); ++slot) {
        const int16_t id = GetPlayer(slot);
        if (id >= 0 && !IsAvailable(id)) return false;
    }
    return true;
}

bool TeamManager::IsPlayerInjured(int16_t id) const {
    // The two sources do not mix: in game the match record, written by RegisterInjury, is the only
    // one asked, and out of game only the season's statistics are.
    if (!InGame()) return gSeasonStatistics.IsPlayerInjured(id);
    const PlayerMatchStats* record = FindPlayerMatchStats(id);
    return record && record->GetStat(PlayerMatchStats::kInjury) != 0;
}

bool TeamManager::IsPlayerSuspended(int16_t id) const {
    // Suspensions are ignored in game and in the transfer view.
    if (m_transferView || InGame()) return false;
    // For the next human match the ban is looked up in that fixture's competition rather than the
    // current one, since a player may be banned in one and free in another.
    if (m_nextHumanMatch) {
        if (NewsStory::HasSeasonEnded()) return false;
        const int fixture = gpSeason->GetNextHumanMatchId();
        // The id is converted to unsigned to index the fixtures, so a negative one would become a
        // huge index.
        if (fixture < 0) return false;
        return gSeasonStatistics.IsPlayerSuspended(id, gAllMatches[unsigned(fixture)].GetCompId());
    }
    if (gMatchData.matchType == 4) return false;
    return gSeasonStatistics.IsPlayerSuspended(id, gMatchAdmin.m_compId);
}

void TeamManager::CheckSeasonSquad() {
    const StaticTeamData* team = GetTeamData();
    if (!team) return;
    // Reserves count too, because ReplaceUnavailablePlayers can draw them into the match squad.
    int32_t available = 0;
    for (int32_t i = 0; i < kMaxSlots; ++i)
        if (team->players[i].playerId >= 0 && IsAvailable(team->players[i].playerId)) ++available;
    gSeasonStatistics.MakePlayersAvailable(uint16_t(team->teamId), gMatchAdmin.m_compId, available);
}

bool TeamManager::IsSquadAvailable() const {
    if (InGame()) return true;
    // The match squad size has to be set by now; at 0 the loop looks at nobody and the answer is
    // true.
    for (int32_t i = 0; i < m_matchSquadSize; ++i) {
        const StaticPlayerData* player = GetPlayer(i, true);
        if (player && player->playerId >= 0 && !IsAvailable(player->playerId)) return false;
    }
    return true;
}

// exceptId lets a player be checked against the others without his own present number counting as
// taken.
bool TeamManager::IsShirtNumberFree(int32_t number, int16_t exceptId) const {
    const StaticTeamData* team = GetTeamData();
    if (!team) return true;
    for (const StaticPlayerData& player : team->players)
        if (player.playerId >= 0 && player.playerId != exceptId && player.shirtNumber == number) return false;
    return true;
}

// Before a season match the list of human teams decides. In game, and in the other cases, a side
// belongs to the computer when no controller is assigned to it, and any side but 1 is looked up as
// home.
bool TeamManager::IsComputerTeam() const {
    const StaticTeamData* team = GetTeamData();
    if (!InGame() && gMatchAdmin.m_roundType != 0 && gMatchData.matchType != 1 && gpSeason && team) {
        for (uint16_t human : gpSeason->GetHumanTeamIds())
            if (int16_t(human) == team->teamId) return false;
        return true;
    }
    const int32_t wanted = m_side == 1 ? MatchData::kSideAway : MatchData::kSideHome;
    for (int32_t c = 0; c < MatchData::kNumControllers; ++c)
        if (gMatchData.GetControllerSide(c) == wanted) return false;
    return true;
}

// Keepers and ids that are not found fall into no group, so the three counts can add up to less
// than the number of ids. A full eleven playing 4-4-2 gives 4, 4 and 2.
TeamManager::GroupCounts TeamManager::CountPositionGroups(const std::vector<int16_t>& ids) const {
    GroupCounts counts;
    for (int16_t id : ids) {
        const int32_t index = FindPlayerByAbsoluteId(id, true);
        const int32_t code = index >= 0 ? Code(GetPlayer(index, true)) : -1;
        if (IsDefender(code)) ++counts.defenders;
        else if (IsMidfielder(code)) ++counts.midfielders;
        else if (code == 5) ++counts.forwards;
    }
    return counts;
}

TeamManager::GroupCounts TeamManager::CountStarterGroups() const {
    std::vector<int16_t> ids;
    for (int32_t i = 0; i < GetStartersCount(); ++i)
        if (const StaticPlayerData* player = GetPlayer(i, false); player && player->playerId >= 0)
            ids.push_back(player->playerId);
    return CountPositionGroups(ids);
}

// Injured and sent-off players keep their place in the on-pitch array, so they have to be filtered
// out here to learn how many of each group can still play.
TeamManager::GroupCounts TeamManager::CountAvailableStarterGroups() const {
    std::vector<int16_t> ids;
    for (int32_t i = 0; i < GetStartersCount(); ++i)
        if (const StaticPlayerData* player = GetPlayer(i, false);
            player && player->playerId >= 0 && !IsPlayerInjured(player->playerId) && !IsSentOff(player->playerId))
            ids.push_back(player->playerId);
    return CountPositionGroups(ids);
}

// The starters are read from the team data, whose order in-game exchanges do not touch, so these
// are the players who began the match. Both players of each completed substitution are added,
// which means that a starter who came off is listed twice.
std::vector<int16_t> TeamManager::GetPlayersWhoPlayed() const {
    std::vector<int16_t> ids;
    if (const StaticTeamData* team = GetTeamData())
        for (int32_t i = 0; i < GetStartersCount(); ++i)
            if (team->players[i].playerId >= 0) ids.push_back(team->players[i].playerId);
    for (const SubstitutionSlot& slot : m_slots)
        if (slot.requested && !slot.ready) ids.push_back(slot.playerOff), ids.push_back(slot.playerOn);
    return ids;
}

int32_t TeamManager::GetStrategy() const {
    if (InGame()) return m_strategy;
    const StaticTeamData* team = GetTeamData();
    return team ? team->strategy : 0;
}

void TeamManager::SetStrategy(int32_t strategy) {
    if (InGame()) {
        // A change made in game stays with this match. The team data keeps its own strategy, and
        // the next building of the lists copies that one again.
        m_strategy = uint8_t(strategy);
        return;
    }
    if (StaticTeamData* team = GetTeamData()) team->strategy = uint8_t(strategy);
}

uint8_t* TeamManager::StoredRole(int32_t role) const {
    StaticTeamData* team = GetTeamData();
    // Stands in for the field when there is no team. The id search then finds nobody, so
    // SetRoleHolder writes 0xFF back and the value goes on meaning no holder.
    static uint8_t none = 0xFF;
    if (!team) return &none;
    switch (role) {
        case kSetPieceRole: return &team->setPieceTaker0;
        case kPenaltyRole: return &team->penaltyTaker;
        case kFootOneRole: return &team->setPieceTaker2;
        case kFootZeroRole: return &team->setPieceTaker3;
        default: return &team->captain;
    }
}

// The role must be between 0 and 4. In game the id is held directly, while out of game it is found
// through the stored index, so a plain move within the team data would hand the role to another
// player.
int16_t TeamManager::GetRoleHolder(int32_t role) const {
    if (InGame()) return m_roles[kRoleSlot[role]];
    const StaticTeamData* team = GetTeamData();
    const uint8_t index = *StoredRole(role);
    return team && index < kMaxSlots ? team->players[index].playerId : kNoTaker;
}

void TeamManager::SetRoleHolder(int32_t role, int16_t id) {
    if (!ValidRole(role)) return;
    if (InGame()) {
        m_roles[kRoleSlot[role]] = id;
        return;
    }
    // The store takes the squad index the player has at this moment, so a role has to be set again
    // whenever its holder moves.
    const int32_t index = FindPlayerByAbsoluteId(id, true);
    *StoredRole(role) = index >= 0 ? uint8_t(index) : uint8_t(0xFF);
}

int16_t TeamManager::GetSetPieceTaker(int32_t role) const { return ValidRole(role) ? GetRoleHolder(role) : kNoTaker; }

// Only a starter is accepted; otherwise the present holder stays and the answer is false.
bool TeamManager::SetSetPieceTaker(int32_t role, int16_t id) {
    if (!ValidRole(role) || !IsInStartingLineup(id)) return false;
    SetRoleHolder(role, id);
    return true;
}

int16_t TeamManager::FindBestSetPieceTaker(int32_t role) const {
    if (!ValidRole(role)) return kNoTaker;
    int32_t best = 0;
    int16_t holder = kNoTaker;
    // The goalkeeper at place 0 is considered for captain but not for the other roles.
    for (int32_t i = role == kCaptainRole ? 0 : 1; i < GetStartersCount(); ++i) {
        const StaticPlayerData* player = GetPlayer(i, true);
        if (!player || player->playerId < 0) continue;
        if (InGame() && (IsPlayerInjured(player->playerId) || IsSentOff(player->playerId))) continue;
        const uint8_t* a = player->ability.abilities;
        int32_t rating = 0;
        switch (role) {
            case kSetPieceRole:
            case kPenaltyRole: rating = a[kKickPower] + a[kShootingAccuracy]; break;
            case kFootOneRole:
            case kFootZeroRole: {
                rating = a[kPassingAccuracy] + a[kPassingVision] + a[kKickPower];
                const int32_t wanted = role == kFootOneRole ? 1 : 0;
                // The wrong foot halves the rating instead of ruling the player out. Abilities of
                // 70, 80 and 75 add up to 225, or 112 for the other foot, so he can still win
                // against weak rivals.
                if ((player->playerFlag & 1) != wanted) rating /= 2;
                break;
            }
            default: rating = a[kStamina] + a[kWorkRate]; break;
        }
        // The comparison is strict, so on equal ratings the earlier place wins, and if nobody
        // rates above 0 the role goes to kNoTaker.
        if (rating > best) best = rating, holder = player->playerId;
    }
    return holder;
}

void TeamManager::ReassignSetPieceRoles(int16_t id) {
    // One player can hold several roles, so the loop does not stop at the first match.
    for (int32_t role = 0; role < 5; ++role)
        if (GetRoleHolder(role) == id) ChooseSetPieceTaker(role);
}

// ---- Line-up ----

int32_t TeamManager::RatePlayerForSlotKind(int32_t kind, const StaticPlayerData* player) const {
    if (!player || player->playerId < 0) return 0;
    // The rating is the sum of the abilities, each times its weight for this kind of slot. Without
    // a weighting set each ability counts once. Abilities of 60 and 80 with weights 2 and 1 would
    // bring 200.
    const StatsWeightingSet* set = StatsWeightings::Find(StatsWeightingSet::kRole, kind);
    int32_t sum = 0;
    for (int32_t i = 0; i < kNumAbilities; ++i) sum += player->ability.abilities[i] * (set ? set->GetWeight(i) : 1);
    return sum;
}

// Adds the place's demands to the plain rating of its slot kind. On side 0 a player whose foot bit
// is 1, and on side 2 one whose bit is 0, has the rating scaled by the slot's weight: 1000 at a
// weight of 0.5 becomes 500. The goalkeeper's place is kept out of this, and its kind is fixed at
// 0.
int32_t TeamManager::RatePlayerForPlace(int32_t index, const StaticPlayerData* player, bool rawOnly) const {
    const int32_t kind = index == 0 ? 0 : m_formation.GetSlotKind(index);
    const int32_t r = RatePlayerForSlotKind(kind, player);
    if (index == 0 || rawOnly || !player) return r;
    const float weight = m_formation.GetSlotWeight(index);
    const int32_t side = m_formation.GetSlotSide(index);
    const int32_t foot = player->playerFlag & 1;
    if ((side == 0 && foot == 1) || (side == 2 && foot == 0)) return int32_t(float(r) * weight);
    return r;
}

int32_t TeamManager::WantedKind(int32_t place, int32_t end) const {
    const int32_t starters = GetStartersCount();
    if (place < kOnPitch) return place == 0 ? 0 : m_formation.GetSlotKind(place);
    if (place < m_matchSquadSize) {
        if (place == kOnPitch) return 0;
        // The first bench place wants a keeper and the rest are shared between defenders,
        // midfielders and forwards, the remainder going to the forwards. With 11 starters and a
        // squad of 18, n is 2: places 12 and 13 want kind 1, 14 and 15 kind 7, 16 and 17 kind 10.
        // An uneven split such as 20 gives 3, 3 and 2.
        const int32_t n = (m_matchSquadSize - starters) / 3;
        const int32_t k = place - starters - 1;
        return k < n ? 1 : k < 2 * n ? 7 : 10;
    }
    (void)end;
    return -1;
}

// Searches the squad-order entries from start up to, but not including, end for the player who
// suits a place best, and answers his squad-order index or -1. The range also chooses the rule of
// who may be picked, so the same place searched over another range can follow another rule.
// outScore is written only when the rated search finds somebody, not when a reserve place is
// filled by group.
int32_t TeamManager::FindBestPlayer(int32_t start, int32_t end, int32_t place, int32_t* outScore,
                                    bool positional) const {
    // An empty range has nobody to offer: answering `end` would name an
    // entry outside it.
    if (start >= end) return -1;
    start = std::max(start, 0);
    end = std::min(end, kMaxSlots);
    const int32_t starters = GetStartersCount();
    int32_t kind = WantedKind(place, end);
    if (place >= m_matchSquadSize && place >= kOnPitch) {
        // A reserve place takes the first keeper, else defender, else
        // midfielder, else forward of the rest of the list.
        static const int32_t kGroups[4][2] = {{0, 0}, {1, 2}, {3, 4}, {5, 5}};
        for (const auto& group : kGroups)
            for (int32_t i = std::max(place, start); i < end; ++i) {
                const int32_t code = Code(GetPlayer(i, true));
                if (GetPlayer(i, true) && GetPlayer(i, true)->playerId >= 0 && (code == group[0] || code == group[1]))
                    return i;
            }
        kind = -1;
    }
    // Runs at most twice. If the positional filter leaves nobody, the filter is switched off and
    // the range is searched again with each position allowed.
    for (;;) {
        // The starting value lies below 0 so that a player scoring 0 can still be chosen when
        // there is nobody better.
        int32_t best = -10, bestIndex = -1;
        for (int32_t i = start; i < end; ++i) {
            const StaticPlayerData* player = GetPlayer(i, true);
            if (!player || player->playerId < 0) continue;
            const int32_t code = Code(player);
            float factor = 1.0f;
            if (positional) {
                factor = kind < 0 || kind > 11 ? 0.0f : PositionFactor(kind, code);
                if (factor == 0.0f) continue;
            }
            // The foot and the slot's weight count only for candidates already among the starters.
            // Bench players and reserves are compared by the kind of slot alone.
            int32_t score = i < starters ? RatePlayerForPlace(place, player, false) : RatePlayerForSlotKind(kind, player);
            score = int32_t(float(score) * factor);
            // Keeps a keeper out of an outfield place as long as any eligible player scores above
            // 0.
            if (kind != 0 && code == 0) score = 0;
            const int16_t id = player->playerId;
            bool eligible;
            // A search of the bench alone is a search for a substitute, so players tied up in a
            // waiting or completed substitution are out. A search ending at the last starter only
            // rearranges the eleven, and the one bar is that a sent-off player cannot go in goal
            // during the match. Wider ranges ask for availability, except for reserve places and
            // in the transfer view.
            if (start >= starters && end <= m_matchSquadSize)
                eligible = !IsInPendingSubstitution(id) && !IsSubstituted(id);
            else if (end == starters)
                eligible = !(place == 0 && InGame() && IsSentOff(id));
            else
                eligible = place >= m_matchSquadSize || m_transferView || IsAvailable(id);
            if (!eligible) continue;
            if (score > best) best = score, bestIndex = i;
        }
        if (bestIndex < 0 && positional) {
            positional = false;
            continue;
        }
        if (outScore && bestIndex >= 0) *outScore = best;
        return bestIndex;
    }
}

void TeamManager::AutoSelect(int32_t end) {
    const int32_t limit = InGame() ? kOnPitch : m_matchSquadSize;
    // Fills the places from the front, each with the best of the players from that place on, so a
    // place already filled is not disturbed again. In game only the eleven is arranged, since a
    // swap with the bench would ask for a substitution.
    for (int32_t i = 0; i < limit; ++i) {
        const int32_t best = FindBestPlayer(i, end, i, nullptr, true);
        if (best >= 0) SwapPlayers(i, best);
    }
    if (InGame()) return;
    // A bench place may still hold a player who cannot play; he is exchanged for somebody from
    // outside the match squad, if there is one.
    for (int32_t i = GetStartersCount(); i < m_matchSquadSize; ++i) {
        const StaticPlayerData* player = GetPlayer(i, true);
        if (!player || player->playerId < 0 || IsAvailable(player->playerId)) continue;
        const int32_t best = FindBestPlayer(m_matchSquadSize, end, i, nullptr, true);
        if (best >= 0) SwapPlayers(i, best);
    }
    // Inner defenders in the inner places, outer ones outside.
    const int32_t defenders = m_formation.GetLineCount(0);
    for (int32_t i = 1; i <= defenders; ++i) {
        const int32_t kind = m_formation.GetSlotKind(i);
        const int32_t have = Code(GetPlayer(i, true));
        int32_t want = -1;
        if ((kind == 1 || kind == 4) && have == 2) want = 1;
        else if ((kind == 2 || kind == 3) && have == 1) want = 2;
        if (want < 0) continue;
        // Only later places are searched, so earlier ones stay as they were settled. A place of
        // kind 1 held by a code 2 player takes a code 1 player from further along the line.
        for (int32_t j = i + 1; j <= defenders; ++j)
            if (Code(GetPlayer(j, true)) == want) SwapPlayers(i, j);
    }
}

void TeamManager::ReplaceUnavailablePlayers() {
    for (int32_t i = 0; i < m_matchSquadSize; ++i) {
        const StaticPlayerData* player = GetPlayer(i, true);
        if (!player || player->playerId < 0 || IsAvailable(player->playerId)) continue;
        // A starter's replacement may come from the bench or from the reserves. If he came from
        // the bench, the unavailable player now stands there, and the loop reaches that place
        // later and exchanges him for somebody outside the match squad.
        const int32_t from = i < GetStartersCount() ? GetStartersCount() : m_matchSquadSize;
        const int32_t best = FindBestPlayer(from, kMaxSlots, i, nullptr, true);
        if (best >= 0) SwapPlayersById(player->playerId, GetPlayer(best, true)->playerId);
    }
}

void TeamManager::RestoreStoredLineup() {
    const StaticTeamData* team = GetTeamData();
    if (!team || !KeepsStoredLineups() || !gStatsDatabase.IsLoaded()) return;
    const TeamStats stored = gStatsDatabase.GetTeamStats(team->teamId);
    for (int32_t i = 0; i < m_matchSquadSize; ++i) {
        const int16_t id = stored.squad[i];
        const int32_t at = FindPlayerByAbsoluteId(id, true);
        // A stored player who has left the team or cannot play leaves the place to whoever stands
        // there now.
        if (id < 0 || at < 0 || at == i || !IsAvailable(id)) continue;
        // The player standing in his place moves to where he stood: not into
        // the match squad when he cannot play, so a replacement is not undone.
        const int16_t displaced = GetPlayer(i);
        if (displaced >= 0 && at < m_matchSquadSize && !IsAvailable(displaced)) continue;
        SwapPlayers(i, at);
    }
}

void TeamManager::ChooseStrategy() {
    static const struct {
        int8_t d, m, a;
        uint8_t strategy;
    } kTable[] = {{3, 5, 2, 1}, {4, 2, 4, 1}, {5, 4, 1, 3}, {4, 5, 1, 3},
                  {3, 4, 3, 2}, {4, 3, 3, 2}, {5, 3, 2, 0}, {4, 4, 2, 0}};
    // The first row that matches decides, so 4-4-2 gives strategy 0 and 4-3-3 gives 2. A formation
    // outside the table leaves the strategy unchanged.
    for (const auto& row : kTable)
        if (m_formation.HasFormation(row.d, row.m, row.a)) {
            SetStrategy(row.strategy);
            return;
        }
}

// Callers use this count as the index just past the last player, which holds as long as the empty
// slots stay at the back of the squad.
int32_t TeamManager::PresentCount() const {
    const StaticTeamData* team = GetTeamData();
    int32_t count = 0;
    if (team)
        for (const StaticPlayerData& player : team->players) count += player.playerId >= 0;
    return count;
}

void TeamManager::PickBenchPlayers() {
    const int32_t count = PresentCount();
    // The places from the bench to the last player are filled in order: those inside the match
    // squad by the kind WantedKind gives, the ones behind it by group from keepers to forwards.
    for (int32_t k = kOnPitch; k < count; ++k) {
        const int32_t best = FindBestPlayer(k, count, k, nullptr, true);
        if (best >= 0) SwapPlayers(k, best);
    }
}

void TeamManager::ExchangeOutOfGame(int32_t a, int32_t b) {
    StaticTeamData* team = GetTeamData();
    if (!team) return;
    int16_t holders[5];
    // The holders are read as ids before the exchange. Afterwards the stored indices would already
    // name the other player, and it could no longer be told whose role it was.
    for (int32_t role = 0; role < 5; ++role) holders[role] = GetRoleHolder(role);
    const int16_t idA = team->players[a].playerId, idB = team->players[b].playerId;
    std::swap(team->players[a], team->players[b]);
    // Roles follow their players; a holder who left the line-up gives his up.
    for (int32_t role = 0; role < 5; ++role) {
        const int16_t holder = holders[role];
        if (holder == kNoTaker || (holder != idA && holder != idB)) continue;
        if (IsInStartingLineup(holder)) SetRoleHolder(role, holder);
        else ChooseSetPieceTaker(role);
    }
}

// Indices below the starter count mean on-pitch places, the others squad-order entries. Two
// starters change places at once, a starter and a bench player turn into a substitution request,
// and two bench players are refused. True therefore means accepted, not that both players have
// already moved.
bool TeamManager::ExchangeInGame(int32_t a, int32_t b) {
    const int32_t starters = GetStartersCount();
    StaticPlayerData* playerA = GetPlayer(a, false);
    StaticPlayerData* playerB = GetPlayer(b, false);
    if (!playerA || !playerB) return false;
    const int16_t idA = playerA->playerId, idB = playerB->playerId;
    const bool sentOffA = IsSentOff(idA), sentOffB = IsSentOff(idB);
    if (sentOffA && sentOffB) return false;
    const bool inA = a < starters, inB = b < starters;
    if (inA && inB) {
        // Nobody unfit goes in goal.
        if (a == 0 && (sentOffB || IsPlayerInjured(idB))) return false;
        if (b == 0 && (sentOffA || IsPlayerInjured(idA))) return false;
        // Only the on-pitch array changes here. The squad-order list follows in ApplyLineupChange,
        // and the flag marks that the two differ until then.
        std::swap(m_onPitch[a], m_onPitch[b]);
        m_lineupChanged = 1;
        return true;
    }
    if (!inA && !inB) return false;
    const int16_t off = inA ? idA : idB, on = inA ? idB : idA;
    // The player coming on must not have taken part in a completed substitution, and neither
    // player may be waiting in another one.
    if (IsSentOff(off) || IsSubstituted(on) || IsInPendingSubstitution(on) || IsInPendingSubstitution(off)) return false;
    if (m_made + m_pending >= GetSubstitutionsAllowed()) return false;
    return RequestSubstitution(off, on, 4);
}

bool TeamManager::SwapPlayers(int32_t indexA, int32_t indexB) {
    if (indexA == indexB || indexA < 0 || indexB < 0 || indexA >= kMaxSlots || indexB >= kMaxSlots) return false;
    if (InGame() && ListsBuilt()) return ExchangeInGame(indexA, indexB);
    ExchangeOutOfGame(indexA, indexB);
    return true;
}

bool TeamManager::SwapPlayersById(int16_t a, int16_t b) {
    // The ids are looked up in on-pitch order, because that is how SwapPlayers reads indices among
    // the starters. An id that is not found gives -1, and the swap is refused.
    return SwapPlayers(FindPlayerByAbsoluteId(a, false), FindPlayerByAbsoluteId(b, false));
}

// Moves a player to the back of the squad in steps, so that each gap he leaves is filled by a
// suitable player from the next group. With 11 starters, a match squad of 18 and 25 players, a
// club's starter changes with the best from index 11 on, then with the best from 18 on, and at
// last with index 24. Other teams exchange him directly with the last player.
void TeamManager::MovePlayerOut(int16_t id) {
    StaticTeamData* team = GetTeamData();
    if (!team || InGame()) return;
    const int32_t present = PresentCount();
    const bool club = gStatsDatabase.IsLoaded() && gStatsDatabase.IsClubTeam(team->teamId);
    int32_t index = FindPlayerByAbsoluteId(id, true);
    while (index >= 0 && index < present - 1) {
        int32_t target = present - 1;
        if (club) target = index < GetStartersCount() ? kOnPitch : index < m_matchSquadSize ? m_matchSquadSize : present - 1;
        // Starting no earlier than index + 1 makes every step go further back, which is what ends
        // the loop.
        const int32_t candidate = FindBestPlayer(std::max(target, index + 1), present, index, nullptr, true);
        if (candidate < 0 || !SwapPlayers(index, candidate)) break;
        index = candidate;
    }
    // The order is the team's from now on: the sale empties his slot at the
    // back, and every later load sees the eleven without him.
    if (gStatsDatabase.IsLoaded()) team->SaveLineupToCustomisationBuffer();
}

// ---- Substitutions ----

bool TeamManager::RequestSubstitution(int16_t playerOff, int16_t playerOn, int32_t reason) {
    // Waiting substitutions count against the limit as well as completed ones, so a request
    // accepted here cannot go over the number allowed when it is carried out.
    const int32_t allowed = GetSubstitutionsAllowed();
    if (playerOff < 0 || playerOn < 0 || m_made + m_pending >= allowed) return false;
    if (IsSentOff(playerOff) || IsInPendingSubstitution(playerOff) || IsSubstituted(playerOn)) return false;
    for (int32_t i = 0; i < allowed; ++i) {
        SubstitutionSlot& slot = m_slots[i];
        if (slot.requested) continue;
        // Both flags set means waiting, requested alone means completed, and neither means free. A
        // completed substitution keeps requested, so its slot is not given out again.
        slot.requested = slot.ready = 1;
        slot.playerOff = playerOff;
        slot.playerOn = playerOn;
        slot.reason = reason;
        slot.minuteRequested = MatchMinute();
        slot.minutePerformed = -1;
        ++m_pending;
        return true;
    }
    return false;
}

void TeamManager::CancelSubstitution(int32_t index) {
    if (index < 0 || index >= GetSubstitutionsAllowed()) return;
    SubstitutionSlot& slot = m_slots[index];
    // Only a waiting substitution can be withdrawn. A completed one stays, since IsSubstituted
    // relies on it to keep its players from coming on again.
    if (!slot.requested || !slot.ready) return;
    slot.playerOff = slot.playerOn = kNoTaker;
    slot.minuteRequested = slot.minutePerformed = -1;
    slot.requested = slot.ready = 0;
    if (m_pending > 0) --m_pending;
}

int32_t TeamManager::ConditionPercent(int16_t id) const {
    return gSquadAiLink.conditionPercent ? gSquadAiLink.conditionPercent(m_side, id) : 100;
}

// Answers false only when every allowed substitution has been completed. When the rest are all
// waiting, one of them is withdrawn: with 3 allowed, 1 completed and 2 waiting, a single place
// becomes free. The caller should request soon after, as the withdrawn change is not restored.
bool TeamManager::MakeRoomForSubstitution() {
    const int32_t allowed = GetSubstitutionsAllowed();
    if (m_made >= allowed) return false;
    if (m_made + m_pending < allowed) return true;
    int32_t lowest = 0, chosen = -1;
    for (int32_t i = 0; i < allowed; ++i) {
        const SubstitutionSlot& slot = m_slots[i];
        if (!slot.requested || !slot.ready) continue;
        const int32_t condition = ConditionPercent(slot.playerOff);
        if (chosen < 0 || condition < lowest) lowest = condition, chosen = i;
    }
    if (chosen >= 0) CancelSubstitution(chosen);
    return true;
}

void TeamManager::CancelPendingSubstitutions() {
    for (int32_t i = 0; i < kMaxSubstitutionSlots; ++i) CancelSubstitution(i);
}

std::vector<const TeamManager::SubstitutionSlot*> TeamManager::GetRequestedSubstitutions() const {
    std::vector<const SubstitutionSlot*> slots;
    for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i)
        if (m_slots[i].requested) slots.push_back(&m_slots[i]);
    return slots;
}

std::vector<const TeamManager::SubstitutionSlot*> TeamManager::GetReadySubstitutions() const {
    std::vector<const SubstitutionSlot*> slots;
    for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i)
        if (m_slots[i].requested && m_slots[i].ready) slots.push_back(&m_slots[i]);
    return slots;
}

// Without readyOnly a completed substitution is found too. The pointer leads into m_slots, so what
// it shows changes once the substitution is completed or withdrawn.
const TeamManager::SubstitutionSlot* TeamManager::FindSubstitution(int16_t id, bool readyOnly) const {
    for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i) {
        const SubstitutionSlot& slot = m_slots[i];
        if (slot.playerOff != id && slot.playerOn != id) continue;
        if (!readyOnly || slot.ready) return &slot;
    }
    return nullptr;
}

bool TeamManager::IsInPendingSubstitution(int16_t id) const {
    for (const SubstitutionSlot& slot : m_slots)
        if (slot.requested && slot.ready && (slot.playerOff == id || slot.playerOn == id)) return true;
    return false;
}

// True for both the player who left and the one who came on, which also keeps
// ChoosePlayerToReplace from taking a substitute off again. The first slot that names the player
// decides.
bool TeamManager::IsSubstituted(int16_t id) const {
    for (const SubstitutionSlot& slot : m_slots)
        if (slot.playerOff == id || slot.playerOn == id) return slot.requested && !slot.ready;
    return false;
}

// Starts the waiting substitutions in the scene and nothing more: the slots stay ready and the
// lists unchanged until CompleteSubstitutions. A second call before that would start the same ones
// again.
void TeamManager::PerformSubstitutions() {
    int32_t number = 0;
    for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i) {
        const SubstitutionSlot& slot = m_slots[i];
        if (!slot.requested || !slot.ready) continue;
        // Reason 6 is set when HandleLostPlayer brings on a keeper for an outfield player. That
        // player may not stand at index 0 of the squad order, so the index alone would miss the
        // case.
        const bool keeper = FindPlayerByAbsoluteId(slot.playerOff, true) == 0 || slot.reason == 6;
        // The leaving player's entity leaves the cameras and the scene; the
        // scene brings the incoming player on.
        SquadScene::RemoveCameraTarget(m_side, slot.playerOff);
        SquadScene::RemoveEntity(m_side, slot.playerOff);
        SquadScene::RequestSub(m_side, slot.playerOff, slot.playerOn, number++, keeper);
        ++m_started;
    }
}

void TeamManager::CompleteSubstitutions() {
    // Kept because it is the number of entities to release below, where the batches are numbered
    // from 0 as PerformSubstitutions numbered them.
    const int32_t pending = m_pending;
    for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i) {
        SubstitutionSlot& slot = m_slots[i];
        if (!slot.requested || !slot.ready) continue;
        const int32_t off = FindPlayerByAbsoluteId(slot.playerOff, true);
        const int32_t on = FindPlayerByAbsoluteId(slot.playerOn, true);
        if (off >= 0 && on >= 0) {
            // The leaving player's place is looked up separately, since his on-pitch place and his
            // squad-order index can differ while a line-up change waits. The incoming player's
            // pointer has to be taken before the entries are exchanged, as m_list[on] holds the
            // leaving player afterwards.
            const int32_t place = GetOnPitchIndex(slot.playerOff);
            if (place >= 0) m_onPitch[place] = m_list[on].player;
            SwapSquadEntries(off, on);
        }
        // Roles are chosen again only after the exchange, so that the choice sees the new line-up.
        ReassignSetPieceRoles(slot.playerOff);
        ReassignSetPieceRoles(slot.playerOn);
        // Counted as used even when one of the two was not found and no exchange took place.
        ++m_made;
        slot.ready = 0;
        slot.minutePerformed = MatchMinute();
    }
    if (pending > 0) {
        for (int32_t batch = 0; batch < pending; ++batch) SquadScene::ReleaseComingOffEntity(m_side, batch);
        SquadScene::ResetReplayTape();
        SquadScene::AllocateReplayBuffers();
        SquadScene::ResetCaptain(m_side);
        m_pending = 0;
    }
    if (gSquadAiLink.refreshLineUp) gSquadAiLink.refreshLineUp(m_side);
}

void TeamManager::SwapSquadEntries(int32_t a, int32_t b) {
    if (a < 0 || b < 0 || a >= kMaxSlots || b >= kMaxSlots || a == b) return;
    const int32_t starters = GetStartersCount();
    const bool bench = a >= starters || b >= starters;
    const bool inSquad = a < m_matchSquadSize || b < m_matchSquadSize;
    // The event carries flag 0, which OnPlayerInjured counts as a squad change without registering
    // another injury.
    if (bench && inSquad && (IsPlayerInjured(int16_t(m_list[a].id)) || IsPlayerInjured(int16_t(m_list[b].id))))
        EventManager::ms_instance.Emit(SquadChangeEvent{int16_t(m_list[a].id), m_side, 0});
    // Whole entries change places, so each player's match record moves along with him.
    std::swap(m_list[a], m_list[b]);
}

// Brings the starters of the squad-order list into the on-pitch order. With A B C in the list and
// C A B on the pitch, the first step gives C B A and the second C A B. Both must hold the same
// starters; one who is missing from the list is passed over.
void TeamManager::ApplyLineupChange() {
    const int32_t starters = GetStartersCount();
    for (int32_t i = 0; i < starters; ++i) {
        if (m_onPitch[i] == m_list[i].player) continue;
        for (int32_t j = i + 1; j < starters; ++j)
            if (m_list[j].player == m_onPitch[i]) {
                std::swap(m_list[i], m_list[j]);
                break;
            }
    }
    m_lineupChanged = 0;
}

// ---- Injuries and lost players ----

void TeamManager::RegisterInjury(int16_t id) {
    // A count other than 0 marks the player as injured for the rest of the code, so it is written
    // to the record before a computer team looks for a replacement. A human's injured player stays
    // on until he is replaced by request.
    if (PlayerMatchStats* record = GetPlayerMatchStats(id))
        record->SetStat(PlayerMatchStats::kInjury, (record->GetStat(PlayerMatchStats::kInjury) + 1) & 0xF);
    if (IsComputerTeam()) ReplaceInjuredPlayer(id);
}

// Does nothing when the player is already due to come off, when the substitutions are used up, or
// when he or a suitable bench player cannot be found.
void TeamManager::ReplaceInjuredPlayer(int16_t id) {
    for (const SubstitutionSlot& slot : m_slots)
        if (slot.playerOff == id && slot.ready) return;
    // Room is made before the bench is searched, so that a bench player freed by a withdrawn
    // substitution can be chosen for this one.
    if (m_made >= GetSubstitutionsAllowed() || !MakeRoomForSubstitution()) return;
    const int32_t place = FindPlayerByAbsoluteId(id, true);
    if (place < 0) return;
    const int32_t best = FindBestPlayer(GetStartersCount(), m_matchSquadSize, place, nullptr, true);
    if (best >= 0) RequestSubstitution(id, int16_t(m_list[best].id), 5);
}

void TeamManager::HandleLostPlayer(int16_t id) {
    for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i)
        if (m_slots[i].playerOff == id || m_slots[i].playerOn == id) {
            // A waiting substitution cannot go ahead without him, and withdrawing it also frees
            // the other player and the slot.
            if (m_slots[i].ready) CancelSubstitution(i);
            break;
        }
    const int32_t index = FindPlayerByAbsoluteId(id, true);
    if (index < 0) return;
    // While a line-up change waits he may stand in another on-pitch place than his squad-order
    // index. He is moved back to that place first, so that the index means the same in both orders
    // from here on.
    if (m_lineupChanged && index < GetStartersCount() && m_onPitch[index] && m_onPitch[index]->playerId != id) {
        const int32_t place = GetOnPitchIndex(id);
        if (place >= 0) std::swap(m_onPitch[place], m_onPitch[index]);
    }
    if (index == 0) {
        m_lostGoalkeeper = int16_t(m_list[0].id);
        const int32_t starters = GetStartersCount();
        if (!IsComputerTeam()) {
            // For a human team an outfield player simply takes over in goal; choosing a substitute
            // is left to the user.
            const int32_t replacement = ChooseReplacementForLoss(6);
            if (replacement >= 0) SwapPlayers(0, replacement);
        } else if (m_made >= GetSubstitutionsAllowed()) {
            // With no substitution left, the best suited of the outfield starters has to go in
            // goal.
            const int32_t best = FindBestPlayer(1, starters, 0, nullptr, true);
            if (best >= 0) SwapPlayers(0, best);
        } else {
            MakeRoomForSubstitution();
            const int32_t sacrificed = ChooseReplacementForLoss(6);
            // The search runs without the positional filter and may answer with an outfield
            // player, so the code is checked before he counts as a keeper. Without a keeper on the
            // bench, a starter goes in goal.
            const int32_t keeper = FindBestPlayer(starters, m_matchSquadSize, 0, nullptr, false);
            if (keeper < 0 || Code(m_list[keeper].player) != 0) {
                const int32_t best = FindBestPlayer(1, starters, 0, nullptr, false);
                if (best >= 0) SwapPlayers(0, best);
            } else if (sacrificed >= 0) {
                // The id is read before the exchange, since the index names the lost keeper
                // afterwards. The outfield player is moved into goal first and then replaced, so
                // the incoming keeper takes over place 0 when the substitution is completed.
                const int16_t sacrificedId = GetPlayer(sacrificed, false)->playerId;
                SwapPlayers(0, sacrificed);
                RequestSubstitution(sacrificedId, int16_t(m_list[keeper].id), 6);
            }
        }
    }
    ReassignSetPieceRoles(id);
    if (IsComputerTeam() && gMatchData.matchType != 4) RebalanceAfterLoss();
}

// After a step of the formation a player may stand outside his own line. Kind 1 looks for a
// forward left in midfield or defence, kind 3 for a defender left in front of the defence; in a
// 4-4-2 they search places 8 down to 1 and 5 up to 10. The other kinds take the least valuable
// outfield starter, and -1 means nobody fits.
int32_t TeamManager::ChooseReplacementForLoss(int32_t kind) const {
    const int32_t d = m_formation.GetLineCount(0), m = m_formation.GetLineCount(1);
    switch (kind) {
        case 1:
            for (int32_t i = d + m; i >= 1; --i)
                if (Code(GetPlayer(i, false)) == 5) return i;
            return -1;
        case 3:
            for (int32_t i = d + 1; i <= 10; ++i)
                if (IsDefender(Code(GetPlayer(i, false)))) return i;
            return -1;
        case 2:
        case 4:
        case 5:
        case 6: return ChoosePlayerToReplace(1, GetStartersCount());
        default: return -1;
    }
}

int32_t TeamManager::ChoosePlayerToReplace(int32_t start, int32_t end) const {
    float lowest = 100000000.0f;
    int32_t chosen = -1;
    for (int32_t i = std::max(start, 0); i < end && i < kMaxSlots; ++i) {
        const StaticPlayerData* player = GetPlayer(i, false);
        if (!player || player->playerId < 0) continue;
        const int16_t id = player->playerId;
        if (IsInPendingSubstitution(id) || IsSubstituted(id)) continue;
        // An injured player is chosen at once, ahead of any comparison.
        if (IsPlayerInjured(id)) return i;
        if (IsPlayerSuspended(id) || IsSentOff(id)) continue;
        // The logarithm makes tiredness count mildly at first: a rating of 1000 is worth about
        // 4605 at a condition of 100 and about 3912 at 50. The lowest value is the one given up,
        // so a good but tired player can still outlast a weak, fresh one.
        float v = float(RatePlayerForPlace(i, player, false)) * std::log(float(ConditionPercent(id)));
        const PlayerMatchStats* record = FindPlayerMatchStats(id);
        if (record && record->GetStat(PlayerMatchStats::kYellows) == 1) v *= 1.05f;
        v = MathUtil::FastGaussRand(v, 1.0f);
        if (v < lowest) lowest = v, chosen = i;
    }
    return chosen;
}

// Repairs a defence or attack that has become too thin by moving a midfielder into the sent-off
// player's place and then asking for a suitable bench player to replace him. In a 3-5-2 that loses
// a defender, two are left, so places 1 to 3 are searched and the donor comes from places 4 to 8.
// If midfield is short as well, nothing is done.
void TeamManager::RebalanceAfterLoss() {
    const GroupCounts available = CountAvailableStarterGroups();
    const int32_t d = m_formation.GetLineCount(0), m = m_formation.GetLineCount(1), a = m_formation.GetLineCount(2);
    const bool shortDefence = available.defenders < 3;
    const bool shortMidfield = (m >= 3 && available.midfielders < 3) || (m == 2 && available.midfielders < 2);
    const bool shortAttack =
        (a == 2 && available.forwards < 2 && available.midfielders == 5) || (a == 1 && available.forwards == 0);
    int32_t first, last;
    if (shortDefence && !shortMidfield) first = 1, last = d;
    else if (shortAttack && !shortMidfield) first = d + m + 1, last = 10;
    else return;
    for (int32_t place = first; place <= last; ++place) {
        if (!IsPlayerSentOff(place)) continue;
        const int32_t donor = ChoosePlayerToReplace(d + 1, d + m + 1);
        if (donor < 0) continue;
        // Read before the exchange, because the donor's index then belongs to the sent-off player.
        const int16_t donorId = GetPlayer(donor, false)->playerId;
        SwapPlayers(place, donor);
        const int32_t bench = FindBestPlayer(kOnPitch, m_matchSquadSize, place, nullptr, true);
        if (bench >= 0) RequestSubstitution(donorId, int16_t(m_list[bench].id), 2);
        // One place is repaired for each loss, even if no substitution came of it.
        return;
    }
}

// Late in a match a computer team moves its formation one step, forward when level or behind and
// back when leading, and brings on a player who fits. The answer is the slot just requested, or
// null when nothing is to change.
const TeamManager::SubstitutionSlot* TeamManager::MakeTacticalChange() {
    if (!IsComputerTeam() || gMatchData.matchType == 4) return nullptr;
    const int32_t d = gMatchManager.GetGoalDifference(m_side);
    const int32_t situation = d <= -2 ? 3 : d == -1 ? 2 : d == 0 ? 1 : d == 1 ? 4 : 5;
    const int32_t minute = MatchMinute();
    const int32_t used = m_made + m_pending;
    // The first change falls between minutes 70 and 90. The second comes between 91 and 104, or
    // between 71 and 90 when there is no extra time to wait for. Once two are made or waiting, no
    // further tactical change is due.
    const bool due = (used == 0 && minute >= 70 && minute <= 90) ||
                     (used == 1 && ((minute >= 91 && minute <= 104) ||
                                    (!gMatchAdmin.HasExtraTimeRule() && minute >= 71 && minute <= 90)));
    // With no substitution left to make the formation step would come alone,
    // and again each time the change is weighed: nothing changes.
    if (!due || used >= GetSubstitutionsAllowed()) return nullptr;
    int32_t kind = situation <= 3 ? 3 : 1;
    // Kept so that the step can be taken back if no substitution comes of it.
    const FormationDetail* before = m_formation.GetFormation();
    if (!m_formation.ShiftFormation(kind == 3)) return nullptr;
    // The eleven is fitted to the new formation first; the player who then stands outside his line
    // is the one the next search looks for.
    AutoSelect(kOnPitch);
    int32_t place = ChooseReplacementForLoss(kind);
    // If nobody is out of his line, the least valuable starter goes instead, and the reason
    // recorded with the substitution changes to 2.
    if (place < 0) {
        place = ChooseReplacementForLoss(2);
        kind = 2;
    }
    const int32_t bench = place < 0 ? -1 : FindBestPlayer(kOnPitch, m_matchSquadSize, place, nullptr, true);
    const int16_t off = place < 0 ? int16_t(-1) : GetPlayer(place, false)->playerId;
    if (bench >= 0 && RequestSubstitution(off, int16_t(m_list[bench].id), kind))
        for (int32_t i = 0; i < GetSubstitutionsAllowed(); ++i)
            if (m_slots[i].ready && m_slots[i].playerOff == off) return &m_slots[i];
    // Nobody to bring on: the step goes back, so the next look does not move
    // the side another step with nobody changed.
    m_formation.SetFormation(before);
    return nullptr;
}

// ---- Match administration ----

int32_t TeamManager::GetScore() const { return m_side == 0 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals; }

uint32_t TeamManager::GetStatTotal(int32_t type) const { return gMatchAdmin.GetTeamStatTotal(m_side, type); }

// Clears what the match has brought so far, but unlike Reset it keeps the team, the lists and the
// view flags.
void TeamManager::ResetMatchStats() {
    m_pending = m_made = m_started = 0;
    m_sendingOffs = 0;
    m_lineupChanged = 0;
    m_lostGoalkeeper = -1;
    for (SubstitutionSlot& slot : m_slots) {
        const int32_t reason = slot.reason;
        slot = SubstitutionSlot();
        slot.reason = reason;
    }
}

void TeamManager::OnSendingOff(int16_t playerId) {
    if (m_sendingOffs < kMaxSlots) m_sentOff[m_sendingOffs] = playerId;
    ++m_sendingOffs;
}

// The chosen formation comes first, then the line counts stored with the team. 4-4-2 is used when
// there is no team or all three stored counts are 0, so the caller always gets usable lines.
void TeamManager::GetFormation(int32_t lines[3]) const {
    if (const FormationDetail* formation = m_formation.GetFormation()) {
        for (int32_t i = 0; i < 3; ++i) lines[i] = formation->lines[i];
        return;
    }
    const StaticTeamData* team = GetTeamData();
    if (!team || team->numDefenders + team->numMidfielders + team->numForwards == 0) {
        lines[0] = 4, lines[1] = 4, lines[2] = 2;
        return;
    }
    lines[0] = team->numDefenders, lines[1] = team->numMidfielders, lines[2] = team->numForwards;
}

// The lines are written only when there is a next formation; on false the caller's array is
// untouched.
bool TeamManager::StepFormation(bool forward, int32_t lines[3]) {
    const FormationDetail* next = gFormationCatalogue.CycleFormation(m_formation.GetFormation(), forward);
    if (!next) return false;
    m_formation.SetFormation(next);
    GetFormation(lines);
    return true;
}

// ---- The two squads ----

void MatchManager::InitTeams(int32_t homeTeamId, int32_t awayTeamId) {
    // The data has to be loaded before the managers are pointed at it, since setting up a team
    // rates and reorders the loaded players.
    gMatchData.LoadHomeTeamFullData(int16_t(homeTeamId));
    gMatchData.LoadAwayTeamFullData(int16_t(awayTeamId));
    for (int32_t side = 0; side < 2; ++side) {
        m_teams[side].Reset(false);
        m_teams[side].SetTeam(&gMatchData.Team(side));
        m_teams[side].InitTeam(false);
    }
}

// Works like InitTeams but with the teams' basic data, and without the steps that depend on the
// match type.
void MatchManager::InitTeamsForSimulation(int32_t homeTeamId, int32_t awayTeamId) {
    gMatchData.LoadHomeTeamBasicData(int16_t(homeTeamId));
    gMatchData.LoadAwayTeamBasicData(int16_t(awayTeamId));
    for (int32_t side = 0; side < 2; ++side) {
        m_teams[side].Reset(false);
        m_teams[side].SetTeam(&gMatchData.Team(side));
        m_teams[side].InitTeamForSimulation();
    }
}

// Uses the home side's manager only; the away side keeps whatever it held.
void MatchManager::InitHomeTeamForTransfers(int32_t teamId, bool, bool) {
    gMatchData.LoadHomeTeamBasicData(int16_t(teamId));
    m_teams[0].Reset(false);
    m_teams[0].SetTeam(&gMatchData.HomeTeam());
    m_teams[0].InitTeamForTransfers();
}

void MatchManager::InitHomeTeam(bool nextHumanMatch, bool transferView) {
    m_teams[0].Reset(false);
    m_teams[0].SetTeam(&gMatchData.HomeTeam());
    // The flags sit between the two calls for a reason: SetTeam clears them, and InitTeam reads
    // them to decide whether the squad is repaired.
    m_teams[0].SetFlags(nextHumanMatch, transferView);
    m_teams[0].InitTeam(false);
}

void MatchManager::InitHomeTeam(int32_t teamId, bool nextHumanMatch, bool transferView) {
    gMatchData.LoadHomeTeamFullData(int16_t(teamId));
    InitHomeTeam(nextHumanMatch, transferView);
}

void MatchManager::ReinitTeams() {
    for (int32_t side = 0; side < 2; ++side) {
        m_teams[side].Reset(false);
        m_teams[side].SetTeam(&gMatchData.Team(side));
        // Passing true allows unavailable players in a human team to be replaced too, which
        // InitTeams does not.
        m_teams[side].InitTeam(true);
    }
}

// A restart keeps both teams and rebuilds their lists. Without it the teams are dropped, and the
// set-up calls are needed before the managers can be used again.
void MatchManager::ResetMatch(bool restart) {
    if (restart) {
        // A season fixture keeps what earlier legs brought; only a friendly
        // starts from nothing.
        if (gMatchAdmin.m_fixture == MatchAdmin::kFriendlyFixture)
            gMatchAdmin.ResetMatchState();
        else
            gMatchAdmin.ResetPeriodState();
    }
    // This follows the reset of the match administration because building the lists looks up each
    // player's record there and adds the ones it lacks.
    for (TeamManager& team : m_teams) team.Reset(restart);
}

// Both sides are brought up to date even if only one has changed; for the other the two orders
// already agree and nothing moves. True tells the caller that there was something to take over.
bool MatchManager::TakeLineupChange() {
    if (!HasLineupChange()) return false;
    for (TeamManager& team : m_teams) team.ApplyLineupChange();
    return true;
}

int32_t MatchManager::GetGoalDifference(int32_t side) const {
    int32_t home = 0, away = 0, homeAway = 0, awayAway = 0;
    gMatchAdmin.GetAggregateScore(home, away, homeAway, awayAway);
    // Seen from the side asked for: an aggregate of 3 to 1 gives 2 for side 0 and -2 for side 1,
    // and any other side gets 0.
    return side == 0 ? home - away : side == 1 ? away - home : 0;
}

StaticPlayerData** MatchManager::GetSquadSlot(bool secondTeam, int32_t index) {
    return index >= 0 && index < TeamManager::kMaxSlots ? GetTeamManager(secondTeam).SquadSlot(index) : nullptr;
}

int32_t MatchManager::GetOnPitchIndex(bool secondTeam, int16_t playerId) const {
    const TeamManager& team = GetTeamManager(secondTeam);
    const int32_t index = team.GetOnPitchIndex(playerId);
    // His own red card, not the squad-order entry's at his on-pitch index
    // (the two lists differ while a line-up change waits).
    return index >= 0 && !team.IsSentOff(playerId) ? index : -1;
}

int16_t MatchManager::GetOnPitchPlayerId(bool secondTeam, int32_t index) const {
    return GetTeamManager(secondTeam).GetOnPitchPlayerId(index);
}

void MatchManager::ConnectEvents(bool disconnect) {
    // Connecting twice would deliver every injury twice.
    if (disconnect == !m_connected) return;
    if (disconnect)
        EventManager::ms_instance.Disconnect(this, &MatchManager::OnPlayerInjured);
    else
        EventManager::ms_instance.Connect(this, &MatchManager::OnPlayerInjured);
    // Kept in step with the event manager, so that a repeated request in either direction is
    // recognised above and ignored.
    m_connected = !disconnect;
}

void MatchManager::OnPlayerInjured(const SquadChangeEvent& event) {
    // Counted before the tests, so events with flag 0, such as those from SwapSquadEntries, still
    // show up as squad changes although no injury is registered.
    ++m_squadChanges;
    if (event.flag == 0 || (event.side != 0 && event.side != 1)) return;
    m_teams[event.side].RegisterInjury(event.playerId);
}

// Only these three outcomes cost the side its player. The sending-off should be on record before
// this runs, because RebalanceAfterLoss finds the gap by asking IsPlayerSentOff.
void MatchManager::OnRefereeIncident(const RefereeIncidentEvent& event) {
    if (event.side != 0 && event.side != 1) return;
    if (event.outcome == 4 || event.outcome == 5 || event.outcome == 9) m_teams[event.side].HandleLostPlayer(event.mainPlayer);
}

void MatchManager::LogLineups() const {
    for (int32_t side = 0; side < 2; ++side) {
        const TeamManager& team = m_teams[side];
        int32_t lines[3];
        team.GetFormation(lines);
        const StaticTeamData* data = team.GetTeamData();
        auto name = [data](int32_t player) { return PlayerLogName(data, int16_t(player)); };
        std::string eleven, bench;
        for (int32_t i = 0; i < TeamManager::GetStartersCount(); ++i) {
            // The squad order is logged, so a change of places that is still waiting does not
            // show, and an empty place is named through id -1.
            const StaticPlayerData* player = team.GetPlayer(i, true);
            if (i) eleven += ", ";
            eleven += name(player ? player->playerId : -1);
        }
        for (int32_t i = TeamManager::GetStartersCount(); i < team.GetMatchSquadSize(); ++i) {
            const StaticPlayerData* player = team.GetPlayer(i, true);
            if (!bench.empty()) bench += ", ";
            bench += name(player ? player->playerId : -1);
        }
        platform::Printf("Squad %s %s: %d-%d-%d; eleven %s; bench %s; captain %s; penalty taker %s\n",
                         side ? "away" : "home", TeamLogName(data, data ? data->teamId : -1).c_str(), lines[0], lines[1],
                         lines[2], eleven.c_str(), bench.empty() ? "none" : bench.c_str(),
                         name(team.GetCaptain()).c_str(), name(team.GetPenaltyTaker()).c_str());
    }
}
