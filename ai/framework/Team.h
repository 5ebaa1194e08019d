#pragma once
// One side of the match AI: its players, the queue of team roles the game
// states give it, its possession state, the human controllers attached to it
// and the per-team objects of team play. The game makes two at start-up
// (0 home, 1 away) and drives them every frame.
#include <cstddef>
#include <cstdint>

#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/TimedActivity.h"
#include "ai/teamplay/TeamTactics.h"

class PlayerEntity;

namespace Ai {

class AbilityRotation;
class Controller;
class Game;
class Player;
class PlayerSwitcher;
class SupportPlanner;
class TeamFormation;
class TeamMarking;
class TeamRole;
class PitchGoal;
class PitchPenaltyArea;
class PitchGoalArea;

class Team : public ChosenActionSide {
public:
    // Possession states.
    enum : int32_t { kUnset = -1, kInPossession = 0, kDefending = 1, kContested = 2 };
    static constexpr int32_t kMaxPlayers = 11;
    static constexpr int32_t kMaxControllers = 8;
    static constexpr int32_t kEntitySlots = 5;
    static constexpr float kUnsetTime = -9e20f;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    Team(Game* game, int32_t index);
    ~Team() override;
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    // Match start: players, team-play objects, possession and pitch end.
    void Init(int32_t playerCount);
    void PreUpdate();
    void Update();
    void PostUpdate();
    // Gives back what the team holds for the match.
    void Release();
    void Pause();
    void Resume();
    // Installs the new state's team role; the support planner starts afresh.
    void OnStateChanged();
    // The team's current role (normal play, dead ball, cut-scene) updates the
    // support planner, normal play advancing the player rotation by one.
    void UpdateSupport(const TeamRole* role, bool advanceRotation);
    // At most once per AI time.
    // The chosen-action record hears the player (null: a touch it cannot
    // credit); the players' activities hear the toucher.
    void OnBallTouched(Player* player, Player* toucher = nullptr);
    // A character took control of the ball.
    void OnBallControl(Player* player);

    // ---- Team roles ----
    void SetTeamRole(TeamRole* role);
    TeamRole* GetFrontRole() const;
    TeamRole* GetOldestRole() const;
    int32_t GetRoleCount() const;
    // The role of the class in the queue, null when none.
    TeamRole* FindTeamRole(int32_t classId) const;
    int32_t GetLastRemovedRoleId() const { return m_lastRemovedRoleId; }
    TeamRole* GetRole() const { return GetFrontRole(); }

    // ---- Possession ----
    int32_t GetPossessionState() const { return m_possessionState; }
    int32_t GetPreviousPossessionState() const { return m_previousPossessionState; }
    // A change keeps the old value as the previous state and, with reroling,
    // gives the team the current state's role again.
    void SetPossessionState(int32_t state, bool rerole = true);
    int32_t GetReroleCount() const { return m_reroles; }

    // ---- Controllers ----
    void AddController(Controller* controller);
    void RemoveController(Controller* controller);
    Controller* PickControllerFor(Player* player, int32_t farthest, Player* exclude, int32_t any);
    Controller* PickSetPieceController(int32_t secondTurn);
    void AttachControllerToSelectedPlayer(Controller* controller, int32_t preference, float directionX,
                                          float directionZ);
    void RefreshChosenActionRecord();
    int32_t GetControllerCount() const { return m_controllerCount; }
    Controller* GetController(int32_t index) const { return m_pControllers[index]; }
    bool HasHumanControllers() const { return m_controllerCount > 0; }

    // ---- Line-up ----
    void RefreshLineUp();
    void RefreshFormation();
    // Removes every player sent or taken off (discipline 2 or 3).
    void RemoveDismissedPlayers();
    // Keeps the player aside until the next line-up refresh.
    void TakeOffPlayer(Player* player);
    void StopPlayerTimers();
    void TogglePitchEnd() { m_pitchEnd ^= 1; }
    void UpdateBallPlayer();
    void MarkPlayerHurt(Player* player);

    // ---- Queries ----
    int32_t GetIndex() const { return m_index; }
    Game* GetGame() const { return m_pGame; }
    int32_t GetPlayerCount() const override { return m_playerCount; }
    int32_t GetStartingPlayerCount() const { return m_startingPlayerCount; }
    Player* GetPlayer(int32_t index) const override { return m_pPlayers[index]; }
    Team* GetOpponent() const;
    Player* FindPlayerById(int32_t id, int32_t includeTakenOff) const;
    Player* GetKeeper() const;
    const PitchGoal* GetOwnGoal() const;
    const PitchPenaltyArea* GetOwnPenaltyArea() const;
    const PitchGoalArea* GetOwnGoalArea() const;
    int32_t GetPitchEnd() const { return m_pitchEnd; }
    // +1 when the team defends the negative-x end.
    float GetDefendingSign() const { return m_pitchEnd == 0 ? 1.0f : -1.0f; }
    bool IsPaused() const { return m_paused; }
    bool IsStartingSide() const { return m_startingSide != 0; }
    int32_t GetHurtCount() const { return m_hurtCount; }
    int32_t GetStrategy() const { return m_strategy; }
    float GetStrategyTime() const { return m_strategyTime; }
    float GetFactor() const { return m_factor; }
    int16_t GetCaptainId() const { return m_captainId; }
    void SetCaptainId(int16_t id) { m_captainId = id; }
    Player* GetLastControllingPlayer() const { return m_pLastControl; }
    Player* GetBallPlayer() const { return m_pBallPlayer; }
    Player* GetTakenOffPlayer() const { return m_pTakenOff; }
    // Whether the team's players may skip their update this frame.
    bool IsOffFrame() const;
    TeamAttackingness& GetAttackingness();
    // The table when it exists, without making it.
    const TeamAttackingness* FindAttackingness() const { return m_pAttackingness; }
    TeamFormation* GetFormation() const { return m_pFormation; }
    TeamMarking* GetMarking() const { return m_pMarking; }
    // The players registered by their tackle brains, with the anger assessment.
    TeamTacklingAnger& GetTacklingAnger() { return m_tacklingAnger; }
    SupportPlanner* GetSupportPlanner() const { return m_pSupport; }
    AbilityRotation* GetRotation() const { return m_pRotation; }
    OneTwoTracker& GetOneTwoTracker() { return m_oneTwo; }
    PlayerSwitcher* GetPlayerSwitcher() const { return m_pSwitcher; }
    TimedActivity& GetPowerBar(int32_t index) {
        return index == 0 ? static_cast<TimedActivity&>(m_powerBar) : m_secondPowerBar;
    }
    // The action chooser's view of the side.
    ChosenActionRecord* GetChosenActionRecord() const override { return m_pChosenAction; }
    bool HasHumanController() const override { return m_controllerCount > 0; }
    // In possession, or ball play has a receiver for the side.
    bool WantsChosenAction() const override;
    bool OwnsCharacter(const Character* character) const override;

    // The side's forced first touches: how far each met the ball from the
    // point its user had planned (sum, count, mean). Kept, not read yet.
    struct ForcedTouchFigures {
        float sum = 0.0f;
        int32_t count = 0;
        float mean = 0.0f;
    };
    ForcedTouchFigures& GetForcedTouchFigures() { return m_forcedTouches; }

private:
    struct RoleNode {
        RoleNode* next;
        RoleNode* previous;
        TeamRole* role;
    };

    void CreatePlayer(int32_t index, bool computer);
    void UnlinkRole(RoleNode* node);
    // Exits and deletes the role (after the walk when one runs).
    void DeleteRole(TeamRole* role, bool exit);
    void DeleteAllRoles();
    void FreeReleasedRoles();
    RoleNode* FindNode(const TeamRole* role) const;
    // Unhooks a player leaving the pitch from everything that points at him.
    void DetachLeavingPlayer(Player* player);
    void RemovePlayerAt(int32_t index);
    void RenumberPlayers();
    void RebuildFormationData();

    int32_t m_index;
    Game* m_pGame;
    int32_t m_startingPlayerCount = 0;
    Player* m_pPlayers[kMaxPlayers] = {};
    int32_t m_playerCount = 0;
    RoleNode m_roles;
    int32_t m_lastRemovedRoleId = 0;
    int32_t m_possessionState = kUnset;
    int32_t m_previousPossessionState = kUnset;
    int32_t m_strategy = 0;
    float m_strategyTime = 0.0f;
    float m_factor = 0.0f;
    float m_lastTouchTime = kUnsetTime;
    int32_t m_pitchEnd = 0;
    Player* m_pLastControl = nullptr;
    TeamAttackingness* m_pAttackingness = nullptr;
    Controller* m_pControllers[kMaxControllers] = {};
    int32_t m_controllerCount = 0;
    OneTwoTracker m_oneTwo;
    TeamFormation* m_pFormation = nullptr;
    SupportPlanner* m_pSupport = nullptr;
    AbilityRotation* m_pRotation = nullptr;
    TeamMarking* m_pMarking = nullptr;
    PlayerSwitcher* m_pSwitcher = nullptr;
    int32_t m_startingSide = 0;
    uint8_t m_hurtCount = 0;
    PowerBar m_powerBar;
    SecondPowerBar m_secondPowerBar;
    PlayerEntity* m_pEntitySlots[kEntitySlots] = {};
    Player* m_pTakenOff = nullptr;
    TeamTacklingAnger m_tacklingAnger;
    int16_t m_captainId = -1;
    ForcedTouchFigures m_forcedTouches;
    Controller* m_pSetPieceChoice[2] = {nullptr, nullptr};
    int32_t* m_pHeapWord = nullptr;
    Player* m_pBallPlayer = nullptr;
    ChosenActionRecord* m_pChosenAction = nullptr;
    bool m_paused = false;
    int32_t m_reroles = 0;
    // Roles deleted while the role walk runs wait here.
    TeamRole* m_pReleasedRoles = nullptr;
    int32_t m_walkDepth = 0;
};

}  // namespace Ai
