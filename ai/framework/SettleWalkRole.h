#pragma once
// The engine the presentation and dead-ball roles share: after a start delay
// the player settles (turns once towards the look-at point) until he stands
// still or already walks at the role's pace far from the focus point; then
// the walk is armed, and after a further delay he walks to his target every
// few frames and at last turns to face the focus point.
#include <cstdint>

#include "ai/framework/AiMaths.h"
#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

class SettleWalkRole : public PlayerRole {
public:
    // What tells the cut-scene and the dead-ball roles apart.
    struct Tuning {
        int32_t walkEvery;      // frames between walk steps
        float armDelayBase;     // seconds after arming before the walk
        float armDelayRange;    // times a draw in [0, 0.5)
        float pitchMargin;      // metres around the pitch that count as on it
        bool targetFirst;       // each walk step first heads for the walk target
    };
    static constexpr float kSlowPace = 0.15f;
    static constexpr float kBriskPace = 0.4f;
    static constexpr float kTargetThreshold = 0.66f;
    static constexpr float kArmDistance = 20.0f;
    static constexpr float kStillSpeed = 0.1f;
    static constexpr float kArrivedDistance = 1.5f;
    static constexpr float kFacingTolerance = 0.7853982f;  // 45 degrees
    static constexpr float kNever = 9.0e20f;
    static constexpr int32_t kStandMotion = 0;

    SettleWalkRole(Player* player, const Tuning& tuning);

    // No pad input, no holding the ball.
    int32_t UpdateUserControlled() override { return 0; }
    int32_t ShouldHoldBall() override { return 0; }
    // Only while the player runs no action.
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;

    const Vector3& GetFocusPoint() const { return m_focus; }
    void SetFocusPoint(const Vector3& point) { m_focus = point; }
    float GetStartDelay() const { return m_startDelay; }
    void SetStartDelay(float seconds) { m_startDelay = seconds; }
    float GetPace() const { return m_pace; }
    void SetPace(float pace) { m_pace = pace; }
    int32_t GetStyle() const { return m_style; }
    void SetStyle(int32_t style) { m_style = style; }
    bool HasLookAt() const { return m_lookAt.x < kUnsetHigh; }
    const Vector3& GetLookAt() const { return m_lookAt; }
    void SetLookAt(const Vector3& point) { m_lookAt = point; }
    const Vector3& GetWalkTarget() const { return m_walkTarget; }
    void SetWalkTarget(const Vector3& target) { m_walkTarget = target; }
    bool IsArmed() const { return m_armed != 0; }
    bool IsWalking() const { return m_walking != 0; }
    bool HasTurned() const { return m_turned != 0; }
    // Arms the walk at once: the character's target becomes the walk target.
    void ArmNow();

    // The pace of a player who may walk briskly: 0.4 when a draw in [0, v)
    // of his attribute 18 exceeds the bar, else 0.15.
    static float DrawPace(Player* player, float bar);

protected:
    // The settle step and the walk step, by the armed flag.
    void RunEngine();
    // The walk step's last resort: the dead ball heads ahead on a first step
    // and to the target later; the cut-scene role has its follow-up.
    virtual void WalkFallback(bool firstStep) = 0;
    // Movement towards the character's target at the pace (option 3).
    void MoveAtPace();
    // The player turns in the stand motion to face the direction.
    void TurnTo(const Vector3& direction, int32_t option);
    // The role's elapsed time.
    float Elapsed() const;

private:
    void SettleStep();
    void WalkStep(bool firstStep);
    bool LookAtTestPasses() const;

    Tuning m_tuning;
    Vector3 m_focus{0.0f, 0.0f, 0.0f, 1.0f};
    float m_startDelay = 0.0f;
    float m_pace = kSlowPace;
    int32_t m_style = -1;
    Vector3 m_lookAt{kUnsetHigh, 0.0f, 0.0f, 1.0f};
    int32_t m_walking = 0;
    int32_t m_armed = 0;
    Vector3 m_walkTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_framePhase = 0;
    int32_t m_turned = 0;
};

}  // namespace Ai
