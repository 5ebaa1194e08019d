#pragma once
// What a team does while a game state is current (normal play in attack or
// defence, a set piece, a cut-scene, a dead ball, a swap, a replay); each
// state makes the role the teams install. The base keeps the players under
// the role in on-pitch order, chooses each one's player role, offers players
// to human controllers and binds the team-wide "CHANGESTRATEGY" input. The
// team keeps its roles in a queue and hands players from older roles to
// newer ones.
#include <cstdint>

#include "ai/framework/InputHandler.h"
#include "ai/framework/Object.h"

namespace Ai {

class Controller;
class InputSet;
class InputTrigger;
class Player;
class Team;

class TeamRole : public Object {
public:
    static constexpr int32_t kMaxPlayers = 11;
    static constexpr int32_t kStrategyCount = 6;

    explicit TeamRole(Team* team) : m_inputHandler(this), m_pTeam(team) {}
    ~TeamRole() override = default;

    // Starts the team's player-switch timers and enables the inputs.
    void Enter() override;
    void Exit() override;
    virtual void Update() {}
    // The player role the player should play: the default one in the base.
    virtual int32_t SelectPlayerRole(Player* player);
    virtual int32_t GetDefaultPlayerRoleId() = 0;
    // A player for the controller: the first of the attackingness ranking
    // with no controller who is not the keeper (any first entry for a side
    // without human controllers).
    virtual Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                          float directionZ);
    // Normal play's rule: the team's player switcher chooses, and the base
    // rule above when it finds nobody.
    Player* SelectThroughSwitcher(Controller* controller, int32_t preference, float directionX, float directionZ);
    // 1: installing the role deletes all older roles, and players it receives
    // lose their controllers.
    virtual int32_t ReplacesImmediately() { return 0; }
    // A set-piece role's depths of the defence, midfield and attack lines
    // from its play data; false (nothing written) when it has none.
    virtual bool GetSetPieceLineDepths(float depths[3]) const {
        (void)depths;
        return false;
    }

    // The owning team installs the role.
    void Install();
    // Hands every player that may leave over to the newer role; the hand-over
    // time grows by the frame time.
    void TransferPlayers(TeamRole* newer);
    void AddPlayer(Player* player);
    void RemovePlayer(Player* player);
    // A controller joined or left the team.
    void RebindInputs(bool controllerJoined);
    // Ends the running actions of the newer roles first, then of this role's
    // players.
    void FinishRunningActions(TeamRole* newer);

    // The input event "CHANGESTRATEGY" with its direction: the strategy steps
    // for a mostly sideways push, the formation otherwise. Always answers 0.
    int32_t OnChangeStrategy(float directionX, float directionZ);
    // Binds "CHANGESTRATEGY" in one of the handler's sets.
    virtual void RegisterInputHandlers(InputSet& set);
    virtual void UnregisterInputHandlers(InputSet& set) { (void)set; }
    // The input "CHANGESTRATEGY": the trigger's direction to OnChangeStrategy.
    int32_t OnChangeStrategyInput(InputTrigger* trigger);
    // The strategy one step up or down, wrapping within 0 to 5.
    static int32_t StepStrategy(int32_t strategy, bool up);

    Team* GetTeam() const { return m_pTeam; }
    int32_t GetPlayerCount() const { return m_playerCount; }
    Player* GetPlayer(int32_t index) const { return m_pPlayers[index]; }
    bool HasPlayer(const Player* player) const;
    float GetHandOverTime() const { return m_handOverTime; }
    // The AI time before which the role's players avoid nobody (a role that
    // lines its players up close together may hold avoidance off).
    float GetAvoidanceStartTime() const { return m_avoidanceStartTime; }
    void SetAvoidanceStartTime(float time) { m_avoidanceStartTime = time; }
    InputHandler& GetInputHandler() { return m_inputHandler; }

    // Roles released while control may be inside them wait here.
    TeamRole* m_pNextReleased = nullptr;

private:
    InputHandler m_inputHandler;
    float m_handOverTime = 0.0f;
    float m_avoidanceStartTime = -9e20f;
    Team* m_pTeam;
    Player* m_pPlayers[kMaxPlayers] = {};
    int32_t m_playerCount = 0;
};

}  // namespace Ai
