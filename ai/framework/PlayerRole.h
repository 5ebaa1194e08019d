#pragma once
// What a player does over a stretch of play (defending, supporting, taking a
// set piece). The concrete roles build on this base.
#include <cstdint>

#include "ai/framework/PlayerBehaviour.h"
#include "core/Vector3.h"

namespace Ai {

class TeamRole;

class PlayerRole : public PlayerBehaviour {
public:
    // Tackle-brain modes.
    enum : int32_t { kNoTackleBrain = -1, kComputerOnlyBrain = 2 };

    explicit PlayerRole(Player* player) : PlayerBehaviour(player) {}

    // Resets the player's per-role record, tells his defensive cover and sets
    // his tackle brain up for the role's mode.
    void Enter() override;
    int32_t UpdateUserControlled() override { return 1; }
    void Update() override {}

    virtual void InheritFrom(PlayerRole* old);
    virtual void OnActionStarted() { m_actionRunning = 1; }
    virtual void OnActionFinished() { m_actionRunning = 0; }
    // The point the role holds the player to: his formation place.
    virtual Vector3 GetHoldPoint() const;
    // The player's team role changed: non-zero when the role handles it.
    virtual int32_t OnTeamRoleChange(TeamRole* teamRole) = 0;
    virtual int32_t RequestSprint();
    // Binds "SPRINT" and "SWITCHPLAYER".
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnSprintInput(InputTrigger* trigger);
    int32_t OnSwitchPlayerInput(InputTrigger* trigger);

    // Makes the role the player's current role.
    void Assign();
    // A human controller of the team attaches to the player when he has none.
    void ClaimController();
    int32_t GetAvoidancePriority() const;

    bool IsActionRunning() const { return m_actionRunning != 0; }
    int32_t GetTackleBrainMode() const { return m_tackleBrainMode; }
    void SetTackleBrainMode(int32_t mode) { m_tackleBrainMode = mode; }
    // The motion id the player's actions put in their plans for him (-1 for
    // none).
    int32_t GetRoleMotionId() const { return m_roleMotionId; }
    void SetRoleMotionId(int32_t id) { m_roleMotionId = id; }
    // The role a player still on the move takes after this one (0 none).
    int32_t GetSuggestedRoleId() const { return m_suggestedRoleId; }
    void SetSuggestedRoleId(int32_t id) { m_suggestedRoleId = id; }
    void SetAvoidancePriority(int32_t priority) { m_avoidancePriority = priority; }
    // What the role is worth to the player rotation (team play's support
    // planner asks the best first); 0 unless the role sets it.
    float GetRotationValue() const { return m_rotationValue; }
    void SetRotationValue(float value) { m_rotationValue = value; }

    // Roles retired while control was inside them wait here to be freed.
    PlayerRole* m_pNextRetired = nullptr;

private:
    int32_t m_actionRunning = 0;
    int32_t m_word = 0;
    int32_t m_roleMotionId = -1;
    int32_t m_tackleBrainMode = kNoTackleBrain;
    int32_t m_suggestedRoleId = 0;
    int32_t m_avoidancePriority = 0;
    float m_rotationValue = 0.0f;
    void* m_pExtra = nullptr;
};

}  // namespace Ai
