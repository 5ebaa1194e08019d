#pragma once
// The roles that move a team-mate of the ball holder into a supporting place
// and keep him there while it makes sense. The base (PRSUPPORTINFO) holds
// what they share: the planner entry the player occupies, the holder the
// support was planned around, a throttled re-decision, the small movement
// machine (face the ball, walk, run) and the common reasons to give up. The
// support planner hands out the attacking ones (PRATTACKINGSUPPORTINFO):
// close support near the holder, running support to just beyond the
// opponents' offside line and the one-two run towards goal. A player whose
// support or marking ends while he is still running carries on a few metres
// in the transitionary support role and looks for a new place.
// Times are the match time unless said otherwise.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

class Player;
class SupportSlot;
struct SupportSpot;

// A random offset that drifts a step at a time within an amplitude.
class Wander {
public:
    // The amplitude is the root of the squared amplitude; the step is the
    // factor times the frame time; both offsets start uniform in
    // [0, amplitude).
    Wander(float squaredAmplitude, float stepFactor);
    // One random step of each offset.
    void Step();
    Vector3 GetOffset() const { return Vector3(m_x, 0.0f, m_z, 0.0f); }
    float GetAmplitude() const { return m_amplitude; }
    float GetStepLength() const { return m_step; }
    float GetX() const { return m_x; }
    float GetZ() const { return m_z; }

private:
    float m_amplitude;
    float m_step;
    float m_x;
    float m_z;
};

class PrSupportInfo : public PlayerRole {
public:
    // Movement states.
    enum : int32_t { kMoveUnset = -1, kFaceBall = 0, kWalking = 1, kRunning = 2 };
    static constexpr float kUnset = -9e20f;
    static constexpr int32_t kIdleMotion = 8;
    static constexpr float kWalkSpeed = 0.75f;
    static constexpr float kRunSpeed = 1.0f;
    // Walk within this distance of the target (the second while running).
    static constexpr float kWalkRadius = 5.0f;
    static constexpr float kWalkRadiusRunning = 4.0f;
    // A walking or running request is repeated at most this often.
    static constexpr float kRepeatInterval = 0.35f;
    // The idle turn waits this long after the last request, and is not made
    // while already facing the ball within the cosine.
    static constexpr float kIdleTurnWait = 0.25f;
    static constexpr float kFacingCosine = 0.85f;
    // Squared metres the stored target must move by to count as changed.
    static constexpr float kTargetTolerance = 4.0f;

    // ---- Slots 39 to 45 ----
    // Asked by the planner before the role is assigned.
    virtual bool CanStart() { return true; }
    // True when the role has been replaced.
    virtual bool Reconsider() { return false; }
    // The motion played while facing the ball.
    virtual int32_t GetIdleMotion() const { return kIdleMotion; }
    virtual void Walk();
    virtual void Run();
    // Seconds after which the movement state is chosen again.
    virtual float GetReconsiderInterval() const = 0;
    // Walk near the target, otherwise run.
    virtual int32_t ChooseMoveState(const Vector3& target) const;

    // ---- Role operations ----
    // Occupies the planner entry and remembers the planner's holder.
    void Enter() override;
    void Exit() override;
    // A human controls the player: he takes his team role's default role
    // once this frame's role update ends.
    int32_t UpdateUserControlled() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    // Kept only into the attacking normal-play team role.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;

    // Given by the planner before the role is asked whether it can start.
    void Bind(SupportSlot* slot, int32_t entry);
    // The planner's binder: binds a made support role and answers its
    // CanStart; false for any other role.
    static bool BindToEntry(PlayerRole* role, SupportSlot* slot, int32_t entry);

    // Re-decides at most every strategy delay; true when the role was
    // replaced.
    bool ThrottledReconsider();
    // The seconds between re-decisions at a strategy level (0 to 5).
    static float GetReconsiderDelay(int32_t strategy);
    // The x of the line offset metres beyond the opponents' offside line in
    // the team's attacking direction.
    float GetLineX(float offset) const;
    // The team's attacking sign along x: -1 for a team whose own goal lies
    // at positive x.
    float GetAttackingSign() const;
    // Whether x lies beyond the line x in the attacking direction.
    bool IsBeyond(float x, float lineX) const { return x * GetAttackingSign() > lineX * GetAttackingSign(); }
    // The run the role asked for has come to an end (the player's motion
    // is no longer a movement).
    bool HasStoppedRunning() const;
    // The ball's controller is no longer the planned holder.
    bool HasPossessionChanged() const;
    // The newest touch is an opponent's pass, special pass, shot or control.
    bool IsOpponentPlaying() const;
    // The movement machine towards the target.
    void UpdateMovement(const Vector3& target);
    void RequestWalk();
    void RequestRun();
    void FaceBall();

    SupportSlot* GetSlot() const { return m_pSlot; }
    int32_t GetEntry() const { return m_nEntry; }
    Player* GetHolder() const { return m_pHolder; }
    void SetHolder(Player* holder) { m_pHolder = holder; }
    int32_t GetMoveState() const { return m_nMoveState; }
    int32_t GetMoveOption() const { return m_nMoveOption; }
    float GetNextReconsiderTime() const { return m_fNextReconsiderTime; }
    float GetLastMoveRequestTime() const { return m_fLastMoveRequestTime; }

protected:
    PrSupportInfo(Player* player, int32_t classId);
    // The spot of the occupied entry, none without one.
    const SupportSpot* GetEntrySpot() const;
    // Refreshes the player's role (the role ends).
    void GiveUp(const char* why);

    SupportSlot* m_pSlot = nullptr;
    int8_t m_nEntry = 0;
    Player* m_pHolder = nullptr;
    float m_fNextReconsiderTime = kUnset;
    float m_fLastStateTime = kUnset;
    float m_fLastMoveRequestTime = kUnset;
    int32_t m_nMoveState = kMoveUnset;
    int32_t m_nMoveOption = 2;
};

// Stays near the holder at the entry's distance and angle.
class PrCloseSupport : public PrSupportInfo {
public:
    static constexpr float kGiveUpTime = 4.0f;
    static constexpr float kGiveUpSpotFactor = 1.5f;
    static constexpr float kMaxFromFormation = 30.0f;

    explicit PrCloseSupport(Player* player);
    void Enter() override;
    void Update() override;
    bool Reconsider() override;
    float GetReconsiderInterval() const override { return 1.0f; }

    // The spot's world point: where the holder was 0.1 s ago plus
    // (s d cos a, 0, s d sin a).
    static Vector3 SpotPoint(const Player& holder, float distance, float angle, float sign);
    // The first reason to give the role up, null when none.
    const char* FindStopReason(const Vector3& target) const;
    const Wander& GetWander() const { return m_Wander; }
    Wander& GetWander() { return m_Wander; }
    const Vector3& GetTarget() const { return m_vTarget; }

private:
    Wander m_Wander;
    const SupportSpot* m_pSpot = nullptr;
    Vector3 m_vTarget;
};

// Runs to just beyond the opponents' offside line, wide or inside as the
// entry's lateral fraction says.
class PrRunningSupport : public PrSupportInfo {
public:
    enum : int32_t { kRunStateRunning = 1, kRunStateFinished = 3 };
    // The player must stand farther than this from his run line along x.
    static constexpr float kMinLineDistance = 5.0f;

    explicit PrRunningSupport(Player* player);
    bool CanStart() override;
    void Enter() override;
    void Update() override;
    float GetReconsiderInterval() const override { return 1.0f; }

    // The run's lateral coordinate for a line width and the drawn fraction.
    static float LateralFor(float lineWidth, float lateral, float attackingSign);
    // The width of the line the player occupies in the shape he follows;
    // his default line when he is not seated in one.
    float GetLineWidth() const;
    bool IsRunOver() const;
    Vector3 GetRunTarget() const;
    int32_t GetRunState() const { return m_nRunState; }
    float GetLateral() const { return m_fLateral; }
    float GetRunOffset() const { return m_fRunOffset; }

private:
    int32_t m_nRunState = kRunStateRunning;
    float m_fRunOffset = 1.0f;
    const SupportSpot* m_pSpot = nullptr;
    float m_fLateral = kUnset;
};

// The first passer's run of a one-two: straight towards the opponents' goal.
class PrOneTwoSupport : public PrSupportInfo {
public:
    static constexpr float kRunLength = 20.0f;
    static constexpr float kArrivalRadius = 1.0f;
    static constexpr float kMinLineDistance = 2.5f;

    explicit PrOneTwoSupport(Player* player);
    bool CanStart() override;
    void Enter() override;
    void Update() override;
    float GetReconsiderInterval() const override { return 1.0f; }

    const char* FindStopReason() const;
    const Vector3& GetTarget() const { return m_vTarget; }

private:
    Vector3 m_vTarget = Vector3(kUnset, kUnset, kUnset, 1.0f);
};

// A player whose support or marking ended while he was running: he carries
// on 3 m the way he was going and looks for a new support place.
class PrTransitionarySupport : public PrSupportInfo {
public:
    static constexpr float kCarryOn = 3.0f;
    static constexpr float kMinSpeed = 0.15f;

    explicit PrTransitionarySupport(Player* player);
    // Does not occupy a planner entry nor remember a holder.
    void Enter() override;
    void Update() override;
    bool Reconsider() override;
    int32_t GetIdleMotion() const override { return m_nMotionId; }
    void Walk() override;
    void Run() override { Walk(); }
    float GetReconsiderInterval() const override { return 0.05f; }
    int32_t ChooseMoveState(const Vector3& target) const override {
        (void)target;
        return kWalking;
    }

    // The walking speed factor for a speed in m/s.
    static float WalkSpeedFor(float speed);
    const Vector3& GetTarget() const { return m_vTarget; }
    int32_t GetMotionId() const { return m_nMotionId; }

private:
    Vector3 m_vTarget;
    int32_t m_nMotionId = 0;
};

}  // namespace Ai
