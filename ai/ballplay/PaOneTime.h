#pragma once
// The timed actions: every player action that meets the ball once at a
// planned moment (passes, clearances, shots, special moves, first touches).
// The timing itself, the motion requests and the strikes come with ball play;
// what is here is the class tree with the operations other code reads: the
// direction, the contact kind, the interruption and the post-contact flag,
// the passes' receiver, ranges and launch set-up, the clearance's target.
#include <cstdint>

#include "ai/framework/PlayerAction.h"
#include "ball/BallLaunch.h"
#include "core/Vector3.h"

namespace Ai {

class Character;
class Random;

// The kick the player strikes the ball with towards the target: 8 or 9 a
// heel strike (foot flag clear or set), 10 or 11 the side of the foot that
// plays it. Mode 0 for the passes, 1 for the shot.
int32_t ChooseStrikeKind(Player* player, const Vector3& target, int32_t mode);
// The same from its inputs: the target's angle relative to the facing
// (0..2pi), the player's foot flag, his "Finishing" and
// "AbilityWithOtherFoot", and the ground distance to the target.
int32_t StrikeKindFor(float relativeAngle, bool footFlag, float finishing, float otherFoot, float groundDistance,
                      int32_t mode);

class PaOneTime : public PlayerAction {
public:
    explicit PaOneTime(Player* player);

    virtual void UpdateAfterRole() {}
    virtual void Reposition() {}
    virtual void MoveToAndWait() {}
    // Stores the kind; kinds 2, below 0 and 7 or more also set the
    // unusual-contact flag.
    virtual void SetContactKind(int32_t kind);
    // Sets the interrupted flag to the value and drops the target reference.
    virtual void Interrupt(int32_t value);
    virtual void RefreshContactMotion() {}
    virtual void MakeTrajectory() {}
    virtual int32_t CreateRequest() { return 0; }
    virtual int32_t IsForcedAccept() { return 0; }
    virtual void ReadPlanTargets() {}
    virtual void OnInterruptedStrike() {}
    virtual void Strike() {}
    // The ball-kicked event; the passes and the shot report one.
    virtual void EmitBallKicked() {}

    Vector3 GetDirection() const;
    int32_t IsPostContactFrame() const;

    void SetDirection(const Vector3& direction) { m_direction = direction; }
    bool IsInterrupted() const { return m_interrupted != 0; }
    void SetPostContact(bool on) { m_postContact = on ? 1 : 0; }
    int32_t GetContactKind() const { return m_contactKind; }
    bool IsUnusualContact() const { return m_unusualContact != 0; }
    const Vector3& GetOrigin() const { return m_origin; }
    const Vector3& GetTarget() const { return m_target; }
    void SetOrigin(const Vector3& origin) { m_origin = origin; }
    void SetTargetPoint(const Vector3& target) { m_target = target; }
    Character* GetTargetCharacter() const { return m_pTargetCharacter; }
    void SetTargetCharacter(Character* character) { m_pTargetCharacter = character; }

protected:
    // Each class's constructor stores its own record.
    void UseClass(int32_t classId);

    Vector3 m_direction{1.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_interrupted = 0;
    uint8_t m_postContact = 0;
    uint8_t m_unusualContact = 0;
    int32_t m_contactKind = -1;
    Vector3 m_origin{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    Character* m_pTargetCharacter = nullptr;
};

// A distance range in metres.
struct DistanceRange {
    float min = 0.0f;
    float max = 0.0f;
};

// Headed contacts: the kinds the launch and range set-ups treat as headers.
bool IsHeaderContact(int32_t contactKind);

// The passes. The ground passes use this class's operations as they stand;
// the air passes override the launch and range set-ups.
class PaPass : public PaOneTime {
public:
    static constexpr int32_t kNoEvent = -1;

    explicit PaPass(Player* player, int32_t classId = CLASS_PAPASS);

    void EmitBallKicked() override {}
    virtual void SetUpTowards(const Vector3& target) { m_target = target; }
    virtual void StartPassMotion() {}
    virtual void PrepareStrike() {}
    // The first distance range.
    virtual DistanceRange GetSpeedRange() const { return m_ranges[0]; }
    virtual void ChooseTarget(Vector3& out) { out = m_target; }
    virtual int32_t GetLoftKind() const { return 0; }
    virtual float SetUpLaunch(float distance) { return distance; }
    // 1 when the pass is meant to drop short of its receiver.
    virtual int32_t AimsShortOfReceiver() const { return 0; }

    // The receiver (player or null).
    Player* GetReceiver() const;
    void SetReceiver(Player* receiver) { m_pReceiver = receiver; }
    // The position the pass is aimed at.
    void SetTarget(const Vector3& target) { m_target = target; }
    DistanceRange GetRange(int32_t index) const { return m_ranges[index]; }
    void SetRanges(DistanceRange first, DistanceRange second) { m_ranges[0] = first, m_ranges[1] = second; }
    int32_t GetKnockDownFlag() const { return m_knockDown; }
    int32_t GetEventKind() const { return m_eventKind; }
    int32_t GetStrikeKind() const { return m_strikeKind; }

    // The headed launch: stand-in until ball play, it remembers what it was
    // asked and answers a flight time for the distance.
    float SetUpHeaderLaunch(float skill, float distance);
    // What the last launch set-up was given: 1 header, 2 kick, 0 none.
    int32_t GetLaunchKind() const { return m_launchKind; }
    float GetLaunchSkill() const { return m_launchSkill; }
    float GetLaunchDistance() const { return m_launchDistance; }

protected:
    float RecordLaunch(int32_t kind, float skill, float distance);

    Player* m_pReceiver = nullptr;
    DistanceRange m_ranges[2];
    int32_t m_knockDown = 0;
    int32_t m_eventKind = kNoEvent;
    int32_t m_strikeKind = 10;
    int32_t m_launchKind = 0;
    float m_launchSkill = 0.0f;
    float m_launchDistance = 0.0f;
};

class PaGroundPass : public PaPass {
public:
    explicit PaGroundPass(Player* player, int32_t classId = CLASS_PAGROUNDPASS);
};
class PaThroughGroundPass : public PaGroundPass {
public:
    explicit PaThroughGroundPass(Player* player) : PaGroundPass(player, CLASS_PATHROUGHGROUNDPASS) {}
};
class PaKnockDown : public PaGroundPass {
public:
    explicit PaKnockDown(Player* player) : PaGroundPass(player, CLASS_PAKNOCKDOWN) { m_knockDown = 1; }
};
class PaSetPieceGroundPass : public PaGroundPass {
public:
    explicit PaSetPieceGroundPass(Player* player, int32_t classId = CLASS_PASETPIECEGROUNDPASS)
        : PaGroundPass(player, classId) {}
};
class PaKeeperGroundPass : public PaGroundPass {
public:
    explicit PaKeeperGroundPass(Player* player) : PaGroundPass(player, CLASS_PAKEEPERGROUNDPASS) {}
};
// Registered but never made.
class PaKickOffPass : public PaSetPieceGroundPass {
public:
    explicit PaKickOffPass(Player* player) : PaSetPieceGroundPass(player, CLASS_PAKICKOFFPASS) {}
};

class PaAirPass : public PaPass {
public:
    explicit PaAirPass(Player* player, int32_t classId = CLASS_PAAIRPASS);

    // 2 (lofted) for 30 m or more, or a knock-down; else 0.
    int32_t GetLoftKind() const override;
    // Puts the origin on the ball, settles the target's height, clamps the
    // distance into the first range and calls the header or the kick launch
    // set-up by the contact kind.
    float SetUpLaunch(float distance) override;
    int32_t AimsShortOfReceiver() const override { return m_knockDown; }
    // The kicked launch: stand-in until ball play, as the headed one.
    virtual float SetUpKickLaunch(float skill, float distance);
    virtual void SetAngleTolerance() {}
    // The ranges and strike kind for the contact kind.
    virtual void SetRanges();
};

class PaDefensiveClearance : public PaAirPass {
public:
    explicit PaDefensiveClearance(Player* player);
    // A flight time that grows with the distance; nothing is set up.
    float SetUpLaunch(float distance) override { return 1.0f + 0.044f * distance; }
    // Upfield, away from the touchline, within reach of the facing.
    void ChooseTarget(Vector3& out) override;
    // Short ranges for contact kind 0 (event kind 14), long ones otherwise.
    void SetRanges() override;
};

// The clearance's choice from its inputs, drawing from the generator.
struct ClearanceSetting {
    Vector3 origin;
    float facing = 0.0f;
    bool defendsPositiveEnd = false;
    float halfWidth = 0.0f;
    DistanceRange range;
};
Vector3 ChooseClearancePoint(const ClearanceSetting& setting, Random& random);

class PaKeeperAirPass : public PaAirPass {
public:
    explicit PaKeeperAirPass(Player* player) : PaAirPass(player, CLASS_PAKEEPERAIRPASS) {}
};
class PaCross : public PaAirPass {
public:
    explicit PaCross(Player* player, int32_t classId = CLASS_PACROSS) : PaAirPass(player, classId) {}
};
class PaSetPieceCross : public PaCross {
public:
    explicit PaSetPieceCross(Player* player) : PaCross(player, CLASS_PASETPIECECROSS) {}
};
class PaSetPieceAirPass : public PaAirPass {
public:
    explicit PaSetPieceAirPass(Player* player) : PaAirPass(player, CLASS_PASETPIECEAIRPASS) {}
};
class PaThrowIn : public PaAirPass {
public:
    explicit PaThrowIn(Player* player) : PaAirPass(player, CLASS_PATHROWIN) {}
};
class PaGoalKick : public PaAirPass {
public:
    explicit PaGoalKick(Player* player) : PaAirPass(player, CLASS_PAGOALKICK) {}
};
class PaCornerKick : public PaAirPass {
public:
    explicit PaCornerKick(Player* player) : PaAirPass(player, CLASS_PACORNERKICK) {}
};

// The special moves with the ball.
class PaSpecialPass : public PaOneTime {
public:
    explicit PaSpecialPass(Player* player, int32_t classId = CLASS_PASPECIALPASS);
    // The move's number.
    virtual int32_t GetMoveNumber() const { return 0; }
    virtual int32_t KeepsBall() const { return 1; }
};
class PaKnockAhead : public PaSpecialPass {
public:
    explicit PaKnockAhead(Player* player) : PaSpecialPass(player, CLASS_PAKNOCKAHEAD) {}
    int32_t GetMoveNumber() const override { return 51; }
};
class PaSpinFeint : public PaSpecialPass {
public:
    explicit PaSpinFeint(Player* player) : PaSpecialPass(player, CLASS_PASPINFEINT) {}
    int32_t GetMoveNumber() const override { return 49; }
};
class PaStepOver : public PaSpecialPass {
public:
    explicit PaStepOver(Player* player) : PaSpecialPass(player, CLASS_PASTEPOVER) {}
    int32_t GetMoveNumber() const override { return 50; }
    int32_t KeepsBall() const override { return 1; }
};
class PaShimmy : public PaSpecialPass {
public:
    explicit PaShimmy(Player* player) : PaSpecialPass(player, CLASS_PASHIMMY) {}
    int32_t GetMoveNumber() const override { return 48; }
    int32_t KeepsBall() const override { return 1; }
};

class PaShot : public PaOneTime {
public:
    explicit PaShot(Player* player, int32_t classId = CLASS_PASHOT);
    void EmitBallKicked() override {}
    // The shot's ball launch, set up when its target is set.
    virtual BallLaunch& GetLaunch() { return m_launch; }
    // Aims the shot: stores the target and its strike kind.
    void SetTarget(const Vector3& target, float power);
    int32_t GetStrikeKind() const { return m_strikeKind; }
    float GetPower() const { return m_power; }

private:
    BallLaunch m_launch;
    int32_t m_strikeKind = 10;
    float m_power = 0.0f;
};
class PaSetPieceShot : public PaShot {
public:
    explicit PaSetPieceShot(Player* player) : PaShot(player, CLASS_PASETPIECESHOT) {}
};

// A first touch; built directly, never by id.
class PaControl : public PaOneTime {
public:
    explicit PaControl(Player* player);
};

}  // namespace Ai
