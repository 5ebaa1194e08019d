#pragma once
// The first touch: a player who receives or already holds the ball meets it
// with foot, chest or head and sends it a short way in a chosen direction,
// or stops it dead. At the contact it launches the ball, reports the touch
// and, when the ball user has a pass, shot or knock-ahead waiting, chains
// straight into it so that touch and pass form one movement.
#include <cstdint>

#include "ai/ballplay/PaOneTime.h"

namespace Ai {

class BallUseRequest;
class PrBallUser;
class ReceiverRequest;

// The touch a control plays.
enum ControlTouchKind : int32_t {
    kTouchNone = 0,
    kTouchStop = 1,
    kTouchDribble = 2,
    kTouchSoft = 3,
    kTouchPush = 4,
};

// The touch fixed from a direction, sprint and strength (0..1): without
// sprint a positive strength is a soft touch (0.585), else a stop; with
// sprint a strength above 1e-5 is a push (1.0), else a stop.
struct ControlTouch {
    int32_t kind = kTouchNone;
    float strength = 0.0f;
};
ControlTouch ChooseControlTouch(bool sprint, float strength);

// The technique level 0..4 from the raw Dribbling and BallControl bytes.
int32_t TouchTechniqueLevel(int32_t dribbling, int32_t ballControl);

// The ball-control event's body-part code: 5 for a forced touch; 5 (marked
// repeat) or 4 for a repeated stick touch; for an air contact (kind 4) 0 up
// to half the player's height, 1 (the chest) up to 0.9 of it, 2 above;
// else 0.
int32_t ControlBodyPart(bool forced, bool repeatedStickTouch, bool repeatMark, int32_t contactKind,
                        float ballHeight, float playerHeight);
// The event's touch code by touch kind: stop 1, dribble 0, soft 2, push 3.
int32_t ControlTouchCode(int32_t touchKind);

// A flight time snapped to whole frames, plus 1e-6 s.
float SnapFlightTime(float seconds, float framesPerSecond);

// Whether a ground pass (knockAhead false) or knock-ahead chains: the angle
// between the player-to-ball ground direction and the request's direction
// below 150 (100) degrees.
bool ChainAngleAllows(bool knockAhead, const Vector3& playerToBall, const Vector3& requestDirection);

// The score of the opponents near the touch's midpoint: 0.02 each, 0.2 more
// for one at least 160 degrees round from the touch line, else 0.06 more at
// 120 degrees.
float TouchPressureScore(const Vector3& ball, const Vector3& target, const Vector3* opponents, int32_t count,
                         float radius);

// The turn towards the touch direction of the room test by the cosine
// between the ball's predicted run and the touch: 0, 15, 30, 45 or 180
// degrees (in radians).
float TouchRoomTurn(float cosine);

// A first touch; built directly, never by id.
class PaControl : public PaOneTime {
public:
    static constexpr float kSoftStrength = 0.585f;
    static constexpr float kSprintMinimum = 1e-5f;
    static constexpr float kStickScale = 0.65f;

    explicit PaControl(Player* player);
    ~PaControl() override;

    // Fixes the touch once; later calls wait until the touch is re-armed.
    void SetTouch(const Vector3& direction, bool sprint, float strength);
    // Stores the arguments, reads the stick for a human's touch, works out
    // speed, technique and room, and plans the contact unless mode 2.
    void Configure(bool requested, bool forced, int32_t source, int32_t mode);
    // Mode 2's touch: where the ball goes and how long it flies.
    void SetLaunch(const Vector3& target, float flightTime);

    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    void OnPossessionChanged(bool gained) override;
    int32_t OnBallStrikeFrame(float first, float second) override;
    void MakeTrajectory() override;
    void Strike() override;
    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;

    // The ball user made a request while this touch runs: the touch goes
    // into space so that the request can chain on.
    void OnBallUseRequestArrived() override { m_bChainTouch = 1; }
    // Lets the touch be planned again while the ball still comes; with keep
    // the touch is fixed again from the stored input.
    void RearmTouch(bool keep);
    // With 1 the touch takes contact kind 2.
    void ForceTouchEnabled(int32_t flag);
    void SoftenFirstTouch();
    void PrimeInputTouch();

    float GetMotionSpeedScale();
    void RateTouchTechnique();
    void CheckTouchRoom();
    bool PlanContact();
    bool BuildContactPlan();
    void ComputeDribbleTouchTarget();
    void ComputeTouchIntoSpaceTarget();
    float MeasureTouchPressure(const Vector3& ball, const Vector3& target, float radius) const;
    void ReadTouchInput();
    bool TryChainAfterTouch();
    bool CanChainRequest(const BallUseRequest& request, float strength, bool sprint) const;
    bool ChainRequestedAction(PrBallUser& role);
    void EmitControlEvent();

    int32_t GetMode() const { return m_iMode; }
    int32_t GetSource() const { return m_iSource; }
    int32_t GetTouchKind() const { return m_iTouchKind; }
    int32_t GetPlanStep() const { return m_iPlanStep; }
    float GetTouchStrength() const { return m_fTouchStrength; }
    float GetInputStrength() const { return m_fInputStrength; }
    const Vector3& GetTouchDirection() const { return m_vDesiredDirection; }
    bool IsSprintTouch() const { return m_bSprintTouch != 0; }
    bool IsTouchBlocked() const { return m_bTouchBlocked != 0; }
    bool IsForced() const { return m_bForced != 0; }
    bool IsRequested() const { return m_bRequested != 0; }
    bool IsDone() const { return m_bDone != 0; }
    bool IsChained() const { return m_bChained != 0; }
    // The touch was played without its motion's strike frame (a motion
    // without one, or long past the contact).
    bool IsStruckWithoutEvent() const { return m_bStruckWithoutEvent != 0; }
    int32_t GetTouchCount() const { return m_iTouchCount; }
    int32_t GetTechnique() const { return m_iTechnique; }
    float GetPressure() const { return m_fPressure; }
    const Vector3& GetLaunchTarget() const { return m_vLaunchTarget; }
    float GetFlightTime() const { return m_fFlightTime; }
    void SetSpeedScaleValue(float scale) { m_fSpeedScale = scale; }
    void SetEndTime(float time) { m_fEndTime = time; }
    void SetNoChain(bool on) { m_bNoChain = on ? 1 : 0; }
    void SetFullSpeed(bool on) { m_bFullSpeed = on ? 1 : 0; }
    void SetRepeatTouch(bool repeat, bool mark) { m_bRepeatTouch = repeat ? 1 : 0, m_bRepeatMark = mark ? 1 : 0; }

private:
    void ChooseTouchFromStick();
    // The control currently on the ball (the ball's first user when it is a
    // control), or null.
    PaControl* CurrentBallControl() const;
    // The planned point of the ball's current user, else the ball.
    Vector3 PlannedBallPoint() const;
    // The ball launched towards the launch target over the flight time.
    void LaunchTouch(int32_t how, float lift);
    // A first touch of a ball from somebody else's play may get away from
    // him (his rolled skill, the ball's pace, the nearest opponent): then
    // the ball is knocked loose off his line and true.
    bool TouchGetsAway();
    void MarkDone() { m_bDone = 1, m_bStruck = 1, m_bLocked = 1; }
    void ArmOpponentsIntercept();
    void CheckMissedStrike();
    // The ball lies within a stride of the player on the ground.
    bool BallWithinFeetReach() const;
    void NoteForcedTouchFigures();
    void FillTouchPlan(MotionUnit::CServerSidePlan& plan);

    int32_t m_iMode = 0;
    int32_t m_iSource = 0;
    int32_t m_iTouchKind = kTouchNone;
    int32_t m_iPlanStep = 0;
    float m_fReserved[2] = {9e20f, 9e20f};
    float m_fTouchStrength = 0.0f;
    float m_fInputTime = -1.0f;
    float m_fInputStrength = 0.0f;
    Vector3 m_vInputDir{1.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_bInputSprint = 0;
    int32_t m_iTouchCount = 0;
    int32_t m_iTechnique = 2;
    float m_fLastInputTime = -1.0f;
    float m_fEndTime = -1.0f;
    float m_fPressure = 0.0f;
    uint8_t m_bRequested = 0;
    uint8_t m_bSprintTouch = 0;
    uint8_t m_bTouchSet = 0;
    uint8_t m_bReTouchAllowed = 0;
    uint8_t m_bPrimed = 0;
    uint8_t m_bInputTouch = 0;
    uint8_t m_bInputChecked = 0;
    uint8_t m_bEndAnimEvents = 0;
    uint8_t m_bChainTouch = 0;
    uint8_t m_bRepeatTouch = 0;
    uint8_t m_bTouchBlocked = 0;
    uint8_t m_bSoftened = 0;

    // The touch's launch (the wanted direction is the base's desired
    // direction).
    Vector3 m_vLaunchTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_vBallStart{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fFlightTime = 0.0f;
    uint8_t m_bForced = 0;
    uint8_t m_bDone = 0;
    uint8_t m_bChained = 0;
    uint8_t m_bNoChain = 0;
    uint8_t m_bRepeatMark = 0;
    uint8_t m_bFullSpeed = 0;
    uint8_t m_bStruckWithoutEvent = 0;
    int32_t m_iContactStyle = 0;
    int32_t m_iContactStep = 0;
};

}  // namespace Ai
