#pragma once
// The default open-play roles: a player without a special job holds the
// attacking default role while his team has the ball and the defending one
// otherwise. Both move him to his formation target; the defending role first
// lets his defensive cover steer him and carries the human tackle inputs, the
// attacking role may hand him to the support planner.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class InputSet;
class InputTrigger;
class Player;

class PrDefault : public PlayerRole {
public:
    // Squared ground distances of the near-target hysteresis: set within
    // 3 m, kept within 6 m.
    static constexpr float kNearSetSq = 9.0f;
    static constexpr float kNearKeepSq = 36.0f;

    PrDefault(Player* player, int32_t classId);

    void Enter() override;
    // The movement throttle, then the way to the formation target.
    void Update() override;
    // In the contested possession state only while the game's state
    // carries one of its first two flags.
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    // Gives the movement plan the facing and sprint the request chose.
    void OnMovementPlan(MotionUnit::CServerSidePlan& plan) override;

    // Onto the pitch (half its length and width from the centre).
    static Vector3 ClampToPitch(const Vector3& point);
    // The speed towards a target: full behind the opponents' offside line,
    // else 0.4 up to 3 m from the target rising to 1.0 at 7 m.
    static float SpeedTowards(float distance, bool behindOffsideLine);

    // The throttle: true (stamped, movement due) when more than two frames
    // have passed since the ball's last change of holder and since the
    // previous request.
    bool GrantMovementRequest();
    // Steers the player to his formation target (movement due).
    void MoveToFormationTarget();
    // Asks for the movement to the target when it moved or the player has
    // just come near it.
    void RequestMovementTo(const Vector3& target, bool moved);

    bool IsMovementDue() const { return m_movementDue != 0; }
    bool IsNearTarget() const { return m_nearTarget != 0; }
    float GetLastRequestTime() const { return m_lastRequestTime; }
    // How many movement requests the role made (for the harness).
    int32_t GetRequestCount() const { return m_requestCount; }
    float GetLastRequestedSpeed() const { return m_lastSpeed; }

protected:
    // Whether the player should sprint to his target now.
    virtual bool WantsSprint() { return false; }

    int32_t m_movementDue = 0;

private:
    // The movement check of a standing player with an unmoved target.
    void CheckMovement();

    float m_lastRequestTime = -1.0f;
    float m_lastRestartTime = -9e20f;
    float m_nextRenewalTime = -9e20f;
    int32_t m_nearTarget = 1;
    // What the movement plan being made carries (-1: no facing mode).
    int32_t m_planFacingMode = -1;
    int32_t m_planSprint = 0;
    int32_t m_requestCount = 0;
    float m_lastSpeed = 0.0f;
};

class PrDefaultDef : public PrDefault {
public:
    explicit PrDefaultDef(Player* player);

    void Enter() override;
    // The defensive cover decides first; without its answer the base's
    // update.
    void Update() override;
    // Kept under the defending team role.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    // "BLOCKTACKLE", "SLIDETACKLE", "HOOKTACKLE" and "DELIBERATEFOUL"; an
    // injured player's "DEFENSE" group is switched off.
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnBlockTackleInput(InputTrigger* trigger);
    int32_t OnSlideTackleInput(InputTrigger* trigger);
    int32_t OnHookTackleInput(InputTrigger* trigger);
    int32_t OnDeliberateFoulInput(InputTrigger* trigger);

    // Decided at most once per AI time.
    bool WantsSprint() override;

private:
    // The human tackle of the class along the input's stick; 1 when it
    // started.
    int32_t RequestTackle(int32_t classId, InputTrigger* trigger);

    float m_sprintTime = -1.0f;
    int32_t m_sprint = 0;
    int32_t m_inputPriority = 2;
};

class PrDefaultAtt : public PrDefault {
public:
    explicit PrDefaultAtt(Player* player);

    void Enter() override;
    // A player fresh from taking the kick-off is first offered to the
    // support planner.
    void Update() override;
    // Kept under the attacking team role.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;

    bool IsSupportHandOverPending() const { return m_supportHandOver != 0; }

private:
    int32_t m_supportHandOver = 0;
};

}  // namespace Ai
