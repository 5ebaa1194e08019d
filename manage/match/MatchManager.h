#pragma once
// The two squads of a match. A team manager binds one team of the match data
// and keeps everything about its players for one match or one visit to a
// squad screen: squad order (line-up, bench, reserves), formation settings,
// set-piece roles, strategy, availability and substitutions. Out of game
// (Menu::m_IsOutGame) every change is a change of the stored team; in game
// the manager answers from its own current player list, built at kick-off.
#include <cstdint>
#include <vector>

#include "manage/match/FormationSettings.h"
#include "manage/match/PlayerMatchStats.h"

struct SquadChangeEvent;
struct RefereeIncidentEvent;
struct StaticPlayerData;
struct StaticTeamData;

class TeamManager {
public:
    static constexpr int32_t kMaxSlots = 26;
    static constexpr int32_t kOnPitch = 11;
    static constexpr int32_t kMaxSubstitutionSlots = 5;
    static constexpr int16_t kNoTaker = 32767;
    // Role numbers: 0 set pieces, 1 penalties, 2 set pieces with foot flag
    // 1, 3 with foot flag 0, 4 captain.
    enum Role : int32_t { kSetPieceRole = 0, kPenaltyRole = 1, kFootOneRole = 2, kFootZeroRole = 3, kCaptainRole = 4 };

    struct SquadEntry {
        int32_t id = -1;
        StaticPlayerData* player = nullptr;
        PlayerMatchStats* stats = nullptr;
    };
    struct SubstitutionSlot {
        int16_t playerOff = kNoTaker;
        int16_t playerOn = kNoTaker;
        int32_t minuteRequested = -1;
        int32_t minutePerformed = -1;
        int32_t requested = 0;
        int32_t ready = 0;
        int32_t reason = 4;
    };

    explicit TeamManager(int32_t side = -1);

    // ---- Set-up ----
    void Reset(bool buildLists);
    void SetTeam(StaticTeamData* team);
    void InitTeam(bool allowRestore);
    void InitTeamForSimulation();
    void InitTeamForTransfers();
    void InitialiseCurrentPlayerList(bool unused = false);
    void SetFlags(bool nextHumanMatch, bool transferView) {
        m_nextHumanMatch = nextHumanMatch;
        m_transferView = transferView;
    }
    StaticTeamData* GetTeamData() const;
    FormationSettings& GetFormationSettings() { return m_formation; }
    const FormationSettings& GetFormationSettings() const { return m_formation; }
    int32_t GetSide() const { return m_side; }
    int32_t GetTeamRating() const { return m_teamRating; }
    int32_t GetMatchSquadSize() const { return m_matchSquadSize; }
    static int32_t GetStartersCount();
    static int32_t GetSubstitutionsAllowed();

    // ---- Access ----
    // The player at a squad index: out of game the team data's; in game the
    // on-pitch order's for a starter unless squadOrder, else the current
    // list's. Null for an empty or invalid index.
    StaticPlayerData* GetPlayer(int32_t index, bool squadOrder) const;
    // The id at a squad index (current order), -1 for none.
    int16_t GetPlayer(int32_t slot) const;
    // The team data's player with the id; the player at index 0 when absent.
    StaticPlayerData* GetPlayerById(int16_t id) const;
    int32_t FindPlayerByAbsoluteId(int32_t id, bool squadOrder) const;
    // The player's record in the match administration, added on first use;
    // null when the player is not in this squad.
    PlayerMatchStats* GetPlayerMatchStats(int16_t playerId);
    const PlayerMatchStats* FindPlayerMatchStats(int16_t playerId) const;
    PlayerMatchStats* GetKeeperMatchStats() { return GetPlayerMatchStats(GetPlayer(0)); }
    int32_t GetOnPitchIndex(int16_t id) const;
    // The id of the player at an on-pitch index, -1 for none or one sent off.
    int16_t GetOnPitchPlayerId(int32_t index) const;
    bool IsPlayerSentOff(int32_t listIndex) const;
    bool IsSentOff(int16_t playerId) const;
    bool IsInStartingLineup(int16_t id) const;
    bool IsPlayerInjured(int16_t id) const;
    bool IsPlayerSuspended(int16_t id) const;
    bool IsAvailable(int16_t id) const { return !IsPlayerInjured(id) && !IsPlayerSuspended(id); }
    // Whether the starting line-up can play: out of a match no starter may
    // be injured or suspended; in a match it always can.
    bool IsStartingLineupValid() const;
    // The season's squad check: the count of available squad players goes
    // to the season statistics, which heal injuries and lift bans until the
    // team can name a match squad.
    void CheckSeasonSquad();
    bool IsSquadAvailable() const;
    bool IsShirtNumberFree(int32_t number, int16_t exceptId) const;
    bool IsComputerTeam() const;
    struct GroupCounts {
        int32_t defenders = 0, midfielders = 0, forwards = 0;
    };
    GroupCounts CountPositionGroups(const std::vector<int16_t>& ids) const;
    GroupCounts CountStarterGroups() const;
    GroupCounts CountAvailableStarterGroups() const;
    std::vector<int16_t> GetPlayersWhoPlayed() const;

    int32_t GetStrategy() const;
    void SetStrategy(int32_t strategy);
    int16_t GetSetPieceTaker(int32_t role) const;
    bool SetSetPieceTaker(int32_t role, int16_t id);
    int16_t GetCaptain() const { return GetSetPieceTaker(kCaptainRole); }
    int16_t GetPenaltyTaker() const { return GetSetPieceTaker(kPenaltyRole); }
    bool SetCaptain(int16_t id) { return SetSetPieceTaker(kCaptainRole, id); }
    bool SetPenaltyTaker(int16_t id) { return SetSetPieceTaker(kPenaltyRole, id); }
    int16_t FindBestSetPieceTaker(int32_t role) const;
    void ChooseSetPieceTaker(int32_t role) { SetRoleHolder(role, FindBestSetPieceTaker(role)); }
    void ReassignSetPieceRoles(int16_t id);

    // ---- Line-up ----
    int32_t RatePlayerForSlotKind(int32_t kind, const StaticPlayerData* player) const;
    int32_t RatePlayerForPlace(int32_t index, const StaticPlayerData* player, bool rawOnly) const;
    // The squad index in [start, end) that best fills the place, or -1.
    int32_t FindBestPlayer(int32_t start, int32_t end, int32_t place, int32_t* outScore, bool positional) const;
    // The slot kind a squad place wants (bench places by their order), -1
    // for none.
    int32_t GetPlaceSlotKind(int32_t place) const { return WantedKind(place, 0); }
    void AutoSelect(int32_t end);
    void ReplaceUnavailablePlayers();
    void RestoreStoredLineup();
    void ChooseStrategy();
    void PickBenchPlayers();
    bool SwapPlayers(int32_t indexA, int32_t indexB);
    bool SwapPlayersById(int16_t a, int16_t b);
    void MovePlayerOut(int16_t id);

    // ---- Substitutions, injuries and lost players ----
    bool RequestSubstitution(int16_t playerOff, int16_t playerOn, int32_t reason = 4);
    bool MakeRoomForSubstitution();
    void CancelSubstitution(int32_t slot);
    void CancelPendingSubstitutions();
    std::vector<const SubstitutionSlot*> GetRequestedSubstitutions() const;
    std::vector<const SubstitutionSlot*> GetReadySubstitutions() const;
    void PerformSubstitutions();
    void CompleteSubstitutions();
    const SubstitutionSlot* FindSubstitution(int16_t id, bool readyOnly) const;
    bool IsInPendingSubstitution(int16_t id) const;
    bool IsSubstituted(int16_t id) const;
    bool CanMakeSubstitution() const { return m_made + m_pending != GetSubstitutionsAllowed(); }
    bool HasPendingSubstitutions() const { return m_pending > 0; }
    void SwapSquadEntries(int32_t a, int32_t b);
    void ApplyLineupChange();
    void RegisterInjury(int16_t id);
    void ReplaceInjuredPlayer(int16_t id);
    void HandleLostPlayer(int16_t id);
    int32_t ChooseReplacementForLoss(int32_t kind) const;
    int32_t ChoosePlayerToReplace(int32_t start, int32_t end) const;
    void RebalanceAfterLoss();
    // A computer side's change late in the match: a formation step and the
    // substitute it calls for. The slot asked for, null when none.
    const SubstitutionSlot* MakeTacticalChange();
    const SubstitutionSlot& GetSlot(int32_t i) const { return m_slots[i]; }
    StaticPlayerData** SquadSlot(int32_t index) { return &m_list[index].player; }
    int32_t GetPendingCount() const { return m_pending; }
    int32_t GetMadeCount() const { return m_made; }
    int32_t GetStartedCount() const { return m_started; }
    bool HasLineupChange() const { return m_lineupChanged; }
    int16_t GetLostGoalkeeper() const { return m_lostGoalkeeper; }

    // ---- Match administration ----
    int32_t GetScore() const;
    uint32_t GetStatTotal(int32_t type) const;
    // A new match: no substitutions, nobody sent off; the lists stay.
    void ResetMatchStats();
    void ClearCompletedSubstitutions() {}
    void OnSendingOff(int16_t playerId);
    int32_t GetSendingOffCount() const { return m_sendingOffs; }
    // The formation's three line counts (defenders, midfielders, forwards).
    void GetFormation(int32_t lines[3]) const;
    // Steps to the next (forward) or previous formation of the catalogue.
    bool StepFormation(bool forward, int32_t lines[3]);

private:
    bool InGame() const;
    bool ListsBuilt() const { return m_list[0].id >= 0 || m_onPitch[0] != nullptr; }
    int32_t PresentCount() const;
    int32_t WantedKind(int32_t place, int32_t end) const;
    void SetRoleHolder(int32_t role, int16_t id);
    int16_t GetRoleHolder(int32_t role) const;
    uint8_t* StoredRole(int32_t role) const;
    bool ExchangeInGame(int32_t a, int32_t b);
    void ExchangeOutOfGame(int32_t a, int32_t b);
    int32_t ConditionPercent(int16_t id) const;

    int32_t m_nextHumanMatch = 0;
    int32_t m_transferView = 0;
    int32_t m_side;
    StaticTeamData* m_team = nullptr;
    int32_t m_teamRating = 0;
    FormationSettings m_formation;
    SquadEntry m_list[kMaxSlots];
    StaticPlayerData* m_onPitch[kOnPitch] = {};
    int32_t m_lineupChanged = 0;
    uint8_t m_pending = 0;
    uint8_t m_made = 0;
    uint8_t m_started = 0;
    int32_t m_matchSquadSize = 0;
    SubstitutionSlot m_slots[kMaxSubstitutionSlots];
    // Captain (role 4), role 0, penalty taker (role 1), role 3, role 2.
    int16_t m_roles[5] = {kNoTaker, kNoTaker, kNoTaker, kNoTaker, kNoTaker};
    uint8_t m_strategy = 0;
    int16_t m_lostGoalkeeper = -1;
    int32_t m_sendingOffs = 0;
    int16_t m_sentOff[kMaxSlots] = {};
};

class MatchManager {
public:
    MatchManager() : m_teams{TeamManager(0), TeamManager(1)} {}

    void InitTeams(int32_t homeTeamId, int32_t awayTeamId);
    void InitTeamsForSimulation(int32_t homeTeamId, int32_t awayTeamId);
    void InitHomeTeamForTransfers(int32_t teamId, bool, bool);
    void InitHomeTeam(bool nextHumanMatch, bool transferView);
    void InitHomeTeam(int32_t teamId, bool nextHumanMatch, bool transferView);
    void ReinitTeams();
    void ResetMatch(bool restart);
    bool HasLineupChange() const { return m_teams[0].HasLineupChange() || m_teams[1].HasLineupChange(); }
    // Whether either side's line-up changed; the AI takes the new order over.
    bool TakeLineupChange();
    bool HasPendingSubstitutions() const {
        return m_teams[0].HasPendingSubstitutions() || m_teams[1].HasPendingSubstitutions();
    }
    int32_t GetGoalDifference(int32_t side) const;
    StaticPlayerData** GetSquadSlot(bool secondTeam, int32_t index);
    int32_t GetOnPitchIndex(bool secondTeam, int16_t playerId) const;
    int16_t GetOnPitchPlayerId(bool secondTeam, int32_t index) const;
    int16_t GetPenaltyTaker(bool secondTeam) const { return m_teams[secondTeam ? 1 : 0].GetPenaltyTaker(); }

    // Connects (false) or disconnects (true) the player-injured handler.
    void ConnectEvents(bool disconnect);
    bool IsConnected() const { return m_connected; }
    void OnPlayerInjured(const SquadChangeEvent& event);
    void OnRefereeIncident(const RefereeIncidentEvent& event);
    // The player-injured events seen (with either flag).
    int32_t GetSquadChangeCount() const { return m_squadChanges; }

    TeamManager& GetTeamManager(int32_t side) { return m_teams[side ? 1 : 0]; }
    const TeamManager& GetTeamManager(int32_t side) const { return m_teams[side ? 1 : 0]; }
    // Logs both line-ups: formation, eleven, bench, captain, penalty taker.
    void LogLineups() const;

private:
    TeamManager m_teams[2];
    bool m_connected = false;
    int32_t m_squadChanges = 0;
};

extern MatchManager gMatchManager;

// What the squads ask of the match AI while it runs (installed with the
// AI's management services; without them: minute 0, full condition, no
// line-up to refresh).
struct SquadAiLink {
    int32_t (*matchMinute)() = nullptr;
    // A player's condition in percent.
    int32_t (*conditionPercent)(int32_t side, int16_t playerId) = nullptr;
    void (*refreshLineUp)(int32_t side) = nullptr;
};
extern SquadAiLink gSquadAiLink;
