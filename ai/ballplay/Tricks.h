#pragma once
// The special moves with the ball: a dribbler's trick that touches the ball
// once and sends it a short way in a new direction (the shimmy, the spin
// feint, the step-over) or well ahead into space (the knock-ahead). Each move
// chooses its direction away from the most threatening opponent (the
// knock-ahead straight ahead), asks the motion unit for the trick, and at the
// strike launches the ball, reports the special-move event and counts the
// move on the player's record, which makes repeated tricks heavier.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"
#include "ai/framework/Arc.h"

class BallLaunch;

namespace Ai {

class BallUseRequest;
class BallUserContext;

class PaSpecialPass : public PaOneTime {
public:
    // The threat: opponents within 10 m, both the ball and them at 9 m/s.
    static constexpr float kThreatRange = 10.0f;
    static constexpr float kThreatSpeed = 9.0f;
    static constexpr float kThreatDistance = 4.0f;
    // A candidate contact this soon (seconds, 0 included) is refused.
    static constexpr float kMinimumContactAhead = 0.15f;
    static constexpr int32_t kContactAccepted = 3;
    static constexpr int32_t kContactRefused = 0;

    PaSpecialPass(Player* player, int32_t classId, int32_t eventKind);
    // Deletes the launch and lets the ball-use context go.
    ~PaSpecialPass() override;

    // A spin feint request by a player whose raw BallControl and Dribbling
    // average below 70 becomes a step-over; any other id is unchanged.
    static int32_t AdjustMoveClass(const Player* player, int32_t classId);
    static int32_t AdjustMoveClassFor(int32_t ballControl, int32_t dribbling, int32_t classId);
    // How far the ball, moving from p along r at vb, travels before an
    // opponent at q running straight at vo can meet it; 9e20 for never.
    static float MeetDistance(const Vector3& p, const Vector3& q, const Vector3& r, float vb, float vo);
    // About 1 for an opponent who meets the ball within 1 m, 0 from 6 m on.
    static float ThreatScore(const Vector3& p, const Vector3& q, const Vector3& r, float L, float k);
    static float MeetDistanceEqualSpeed(const Vector3& p, const Vector3& q, const Vector3& r);
    // The ball's share of the distance with the player's recent moves: 1.0
    // to 1.25 for 0 to 4 moves within the window (9 s for the best, 20 s for
    // the weakest).
    static float RepeatFactor(int32_t recentMoves);
    static float RepeatWindow(float skill);
    static bool IsCandidateTimeAcceptable(float time) {
        return !(time >= 0.0f && time <= kMinimumContactAhead);
    }

    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    void OnPossessionChanged(bool gained) override { (void)gained; }
    // The held trajectory stays: the moves meet the ball at the player's
    // feet or where the contact request found it.
    void MakeTrajectory() override {}
    void Strike() override;
    // The contact interface: the plan primed for the trick, then each try.
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override { FinishContactPlan(plan); }
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;

    // Sets the move up towards the direction; false when refused.
    virtual bool SetUpTowards(const Vector3& direction);
    virtual int32_t GetMotionId() const = 0;
    virtual bool IsSharpTurn(float a, float b) const {
        (void)a, (void)b;
        return true;
    }
    virtual bool BuildRequestPlan();
    virtual float GetRollTime() const { return 1.5f; }
    virtual void ChooseDirection();
    virtual bool BuildStandingPlan();
    virtual bool ComputeLaunch();
    virtual float ChooseDistance(const DistanceRange& range);

    // What the trick's motion reports: the ball's displacement and the arc
    // of turns it can give (relative to the facing), the distance range and
    // release time of the ball, and the arc of directions it can send it.
    virtual void QueryTurn(float& displacement, Arc& turn) const;
    virtual void QueryLaunch(DistanceRange& range, float& releaseTime) const;
    virtual Arc QueryDirectionArc() const;

    int32_t FillContactPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt);
    int32_t FinishContactPlan(MotionUnit::CServerSidePlan& plan);
    // The launch target from the motion's range and arc.
    Vector3 ComputeTarget();

    // The move's number (its motion id) and whether the player keeps the
    // ball.
    int32_t GetMoveNumber() const { return GetMotionId(); }
    virtual int32_t KeepsBall() const { return 1; }

    int32_t GetEventKind() const { return m_nEventKind; }
    int32_t GetStumble() const { return m_nStumble; }
    int32_t GetSide() const { return m_nSide; }
    bool IsChained() const { return m_bChained != 0; }
    bool IsDirectionChosen() const { return m_nDirectionChosen != 0; }
    const Vector3& GetWantedDirection() const { return m_vWanted; }
    const Vector3& GetDesiredDirection() const { return m_vDesiredDirection; }
    const Vector3& GetLaunchTarget() const { return m_vLaunchTarget; }
    const Vector3& GetTargetPoint() const { return m_vTargetPoint; }
    float GetLaunchTime() const { return m_fLaunchTime; }
    const BallLaunch* GetLaunch() const { return m_pLaunch; }
    // The player's ball-use context, held from construction to the end.
    BallUserContext* GetContext() const { return m_pContext; }

protected:
    // The ball at the player's feet or in flight.
    Vector3 GetBallPosition() const;
    // Kicks the AI ball with the launch.
    void LaunchBall();
    void EmitEvent();

    BallLaunch* m_pLaunch = nullptr;
    float m_fLaunchTime = -9e20f;
    Vector3 m_vWanted{1.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_nEventKind = -1;
    int32_t m_nStumble = 0;
    int32_t m_nDirectionChosen = 0;
    Vector3 m_vTargetPoint{-9e20f, -9e20f, -9e20f, 1.0f};
    Vector3 m_vReserved{-9e20f, -9e20f, -9e20f, 1.0f};
    int32_t m_nSide = 0;
    uint8_t m_bChained = 0;
    uint8_t m_bRequestFlag = 0;
    Vector3 m_vLaunchTarget{0.0f, 0.0f, 0.0f, 1.0f};
    BallUserContext* m_pContext = nullptr;
};

class PaShimmy : public PaSpecialPass {
public:
    explicit PaShimmy(Player* player) : PaSpecialPass(player, CLASS_PASHIMMY, 0) {}
    int32_t GetMotionId() const override { return 48; }
};

class PaSpinFeint : public PaSpecialPass {
public:
    // The third spin within 5 s of the one before makes the player stumble.
    static constexpr float kSpinMemory = 5.0f;
    static constexpr int32_t kSpinsToStumble = 3;

    explicit PaSpinFeint(Player* player) : PaSpecialPass(player, CLASS_PASPINFEINT, 1) {}
    int32_t GetMotionId() const override { return 49; }
    // Strictly between 45 and 315 degrees.
    bool IsSharpTurn(float a, float b) const override;
    void Enter() override;
};

class PaStepOver : public PaSpecialPass {
public:
    explicit PaStepOver(Player* player) : PaSpecialPass(player, CLASS_PASTEPOVER, 3) {}
    int32_t GetMotionId() const override { return 50; }
};

class PaKnockAhead : public PaSpecialPass {
public:
    explicit PaKnockAhead(Player* player) : PaSpecialPass(player, CLASS_PAKNOCKAHEAD, 4) {}
    int32_t GetMotionId() const override { return 51; }
    float GetRollTime() const override { return 1.8f; }
    bool IsSharpTurn(float a, float b) const override;
    // Straight ahead: the player's facing.
    void ChooseDirection() override;
    float ChooseDistance(const DistanceRange& range) override;
    // By velocity along the way to the target, 10.693 to 14.225 m/s by the
    // knock's strength.
    bool ComputeLaunch() override;
    // A first touch turned straight into a knock-ahead: strikes at once.
    bool ChainFromControl(const BallUseRequest& request, PaOneTime& control);

    float GetKnockStrength() const { return m_fKnockStrength; }
    void SetKnockStrength(float strength) { m_fKnockStrength = strength; }

private:
    float m_fKnockStrength = 0.0f;
};

}  // namespace Ai
