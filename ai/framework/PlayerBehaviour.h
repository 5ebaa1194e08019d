#pragma once
// What a player is doing: a role over a stretch of play or a one-off action.
// Both share this base: the player forwards his frame events and callbacks to
// his current activity through these operations, and the embedded input
// handler carries the human controller's events. Roles and actions are made
// by class id from the AI heap with their player as owner.
#include <cstdint>

#include "ai/framework/InputHandler.h"
#include "ai/framework/Object.h"
#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class Character;
class InputSet;
class InputTrigger;
class Player;
class PlayerRole;

class PlayerBehaviour : public Object {
public:
    explicit PlayerBehaviour(Player* player);
    ~PlayerBehaviour() override;

    // Enables the input handler (a behaviour without a player stops the
    // program here).
    void Enter() override;
    void Exit() override;
    // Answers 0 when the computer's update should run as well.
    virtual int32_t UpdateUserControlled() = 0;
    virtual void Update() = 0;
    virtual void OnControllerAttached();
    virtual void OnControllerDetached();
    // A collision with another character: 1 handled, 2 give way, else the
    // other gives way.
    virtual int32_t OnCharacterCollision(Character* other);
    // 0: the player stands and faces the ball.
    virtual int32_t OnMotionEnded() { return 0; }
    virtual void OnPossessionChanged(bool gained);
    virtual void OnBallUseContextRebuilt() {}
    // The pads were paused.
    virtual void OnInputReset() { m_inputHandler.ResetInputs(); }
    // Binds the behaviour's input events in one of its handler's sets; told
    // when a set is removed.
    virtual void RegisterInputHandlers(InputSet& set) { (void)set; }
    virtual void UnregisterInputHandlers(InputSet& set) { (void)set; }
    virtual void OnInputResume() { m_inputHandler.Resume(); }
    virtual void OnMotionCharacterCollision() {}
    // The ball was touched; the toucher when known, else null.
    virtual void OnBallTouched(Character* toucher) { (void)toucher; }
    virtual int32_t OnMotionSecondCollision() { return 0; }
    // The ball struck the player's body while the activity runs: 1 when it
    // replaced the outgoing velocity (the keeper's block decides his
    // rebound).
    virtual int32_t OnBodyDeflection(const Vector3& point, Vector3& outgoing) {
        (void)point, (void)outgoing;
        return 0;
    }
    // Moves a human-controlled player from the stick.
    virtual void ApplyUserControl();
    virtual int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) {
        (void)classId, (void)handOverTime;
        return 1;
    }
    virtual int32_t CanChangeRole(int32_t roleId) {
        (void)roleId;
        return 1;
    }
    // May a fast ball knock the player over (contact kinds 0, 2 and 4).
    virtual int32_t MayFastBallKnockOver() { return 1; }
    // Does a contact of kind 1 or 9 count as an offence.
    virtual int32_t CountsAsOffence() { return 1; }
    // Does the activity let the ball be touched off its holder.
    virtual int32_t AllowsBallTouches() { return 1; }
    virtual void OnForwardedNotice() {}
    // The player's ball-user role made a new on-ball request (a first touch
    // under way may chain into it).
    virtual void OnBallUseRequestArrived() {}
    virtual void OnBallReleaseFrame() {}
    virtual int32_t OnBallStrikeFrame(float first, float second) {
        (void)first, (void)second;
        return 0;
    }
    virtual int32_t WantsToInheritFrom(PlayerRole* old) {
        (void)old;
        return 0;
    }
    virtual int32_t ShouldHoldBall() { return 1; }
    virtual void OnContactFrameWithoutHold() {}
    // The movement hook: 1 leaves the movement to the plan; 0 with a
    // distance to move ahead of the target.
    virtual int32_t GetMovementFactor(float& distance) {
        distance = 1.0f;
        return 1;
    }
    virtual void OnMovementPlan(MotionUnit::CServerSidePlan& plan) { (void)plan; }
    virtual int32_t CheckMovementPlan(const MotionUnit::CServerSidePlan& plan) {
        (void)plan;
        return 1;
    }

    // The per-frame step: the user's update, and the computer's unless the
    // user's answered 1.
    void DoUpdate();

    Player* GetPlayer() const { return m_pPlayer; }
    InputHandler& GetInputHandler() { return m_inputHandler; }

    bool IsUserControlEnabled() const { return m_userControl != 0; }
    void SetUserControlEnabled(bool on) { m_userControl = on ? 1 : 0; }
    bool GetSecondFlag() const { return m_secondFlag != 0; }
    void SetSecondFlag(bool on) { m_secondFlag = on ? 1 : 0; }
    bool IsSwitchable() const { return m_switchable != 0; }
    void SetSwitchable(bool on) { m_switchable = on ? 1 : 0; }
    bool GetFourthFlag() const { return m_fourthFlag != 0; }
    void SetFourthFlag(bool on) { m_fourthFlag = on ? 1 : 0; }
    // May the player's update be skipped on the team's off-frame.
    bool IsHalfRate() const { return m_halfRate != 0; }
    void SetHalfRate(bool on) { m_halfRate = on ? 1 : 0; }

    // The stick's speed factor: 0.65 of its length, at most 0.65; 1 when
    // sprinting.
    static float GetStickSpeedFactor(float x, float z, bool sprint);

private:
    InputHandler m_inputHandler;
    Player* m_pPlayer;
    uint8_t m_userControl = 1;
    uint8_t m_secondFlag = 0;
    uint8_t m_switchable = 1;
    uint8_t m_fourthFlag = 0;
    int32_t m_halfRate = 1;
};

}  // namespace Ai
