#pragma once
// The set-piece takers' roles. How a taker lines up, aims and kicks comes
// with the set pieces; what is here is the class tree, the aim record the
// aim indicator reads, the targets the target markers read and the
// operations other code reads.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

// Where a human taker aims and how much power he has built up. The aim
// indicator is shown only while the flag is 0.
struct AimRecord {
    int32_t flag = 0;
    Vector3 direction{1.0f, 0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    float maximum = 1.0f;
};

// One of the four targets a taker offers while he chooses by icons: a
// team-mate (the target is taken by him) or a free point of the pitch, which
// counts only while the kick can reach it.
struct SetPieceTarget {
    uint8_t used = 0;
    uint8_t reachable = 0;
    Player* player = nullptr;
    Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
};

class PrSetPieceTaker : public PlayerRole {
public:
    static constexpr int32_t kTargetSlots = 4;
    // The longest kick a free target may lie away from the ball (metres).
    static constexpr float kTargetReach = 60.0f;

    explicit PrSetPieceTaker(Player* player, int32_t classId = CLASS_PRSETPIECETAKER);

    // Takes the targets on at once.
    void Enter() override;
    // Both keep the targets up to date; the human's is handled here.
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
    // Binds "SWITCHMODE" besides the role's own events.
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnSwitchModeInput(InputTrigger* trigger);

    virtual int32_t IsReadyToKick() const { return 0; }
    virtual void OnAimChanged() {}
    virtual float GetKickDelay() const { return 0.0f; }
    virtual void OnKickTaken() {}
    // How many of the four icons show team-mates; the others show zones.
    virtual int32_t GetChoiceCount() const { return 2; }
    // Whether the taker shows his targets on the pitch: only the takers that
    // choose from zones, and only while they choose by icons.
    virtual int32_t MarksTargets() const { return 0; }

    // The aim record, null when the taker has none.
    AimRecord* GetAimRecord() { return m_hasAim ? &m_aim : nullptr; }
    void SetHasAimRecord(bool has) { m_hasAim = has ? 1 : 0; }
    bool IsZoneSelectionMode() const { return m_zoneSelection != 0; }
    // Icons or the arrow: the arrow's aim is shown only while not choosing
    // by icons.
    void SetZoneSelectionMode(bool on);

    // Fills the targets: the team-mates nearest the taker on the team-mate
    // icons, then the free points of the attacked penalty area on the zone
    // icons, each reachable when it lies within the kick's reach of the ball.
    void RefreshTargets();
    const SetPieceTarget& GetTarget(int32_t slot) const { return m_targets[slot]; }

private:
    AimRecord m_aim;
    int32_t m_hasAim = 0;
    int32_t m_zoneSelection = 0;
    SetPieceTarget m_targets[kTargetSlots];
};

// The kick-off's taker. Until the kick-off pass of ball play lands he passes
// to his nearest team-mate himself: once the kick-off is ready he asks the
// motion unit for a pass strike (a type-3 plan: selection 2, strike detail 1,
// the ball as the place to act, the team-mate as where the ball goes, a
// contact time) and steps to the ball; the strike frame of that motion
// launches a solved ground pass through the AI ball (a kick without an
// action), and the kick-off is taken. Should no strike frame come (the motion
// unit refused the plan, or its motion carries no strike), he strikes at the
// planned contact time and says so.
class PrKickOffTaker : public PrSetPieceTaker {
public:
    // Contact times: the approach at this speed, never sooner than the
    // minimum; the strike frame is waited for this long past it.
    static constexpr float kApproachSpeed = 3.0f;
    static constexpr float kMinContactTime = 1.0f;
    static constexpr float kStrikeGrace = 0.5f;
    // The pass rolls at about this speed.
    static constexpr float kPassSpeed = 9.0f;
    // The feet of the skeleton (the strike foot's 10 is the left one).
    static constexpr int32_t kLeftFootJoint = 22;
    static constexpr int32_t kRightFootJoint = 26;

    explicit PrKickOffTaker(Player* player);
    ~PrKickOffTaker() override;

    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnBallStrikeFrame(float first, float second) override;

    // What the kick-off tests and the log read.
    bool IsPassPlanned() const { return m_planned != 0; }
    bool IsStruck() const { return m_struck != 0; }
    bool WasStruckByFrameEvent() const { return m_struckByEvent != 0; }
    Player* GetPassReceiver() const { return m_pReceiver; }
    const Vector3& GetPassTarget() const { return m_target; }
    float GetPassFlightTime() const { return m_flightTime; }
    // AI times of the planned contact and of the strike.
    float GetPlannedContactTime() const { return m_plannedContact; }
    float GetStrikeTime() const { return m_strikeTime; }
    // Where the ball and the striking foot were at the strike.
    const Vector3& GetBallAtStrike() const { return m_ballAtStrike; }
    const Vector3& GetFootAtStrike() const { return m_footAtStrike; }

private:
    void KickOffStep();
    void PlanPass();
    void StrikePass(bool byFrameEvent);
    void DropPlan();

    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
    Player* m_pReceiver = nullptr;
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_ballAtStrike{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_footAtStrike{0.0f, 0.0f, 0.0f, 1.0f};
    float m_plannedContact = -1.0f;
    float m_strikeTime = -1.0f;
    float m_flightTime = 0.0f;
    int32_t m_planned = 0;
    int32_t m_struck = 0;
    int32_t m_struckByEvent = 0;
};

// A human-aimed kick from a dead ball: carries an aim record.
class PrAimedTaker : public PrSetPieceTaker {
public:
    PrAimedTaker(Player* player, int32_t classId) : PrSetPieceTaker(player, classId) { SetHasAimRecord(true); }
};

// The takers that also offer target zones.
class PrZoneTaker : public PrAimedTaker {
public:
    using PrAimedTaker::PrAimedTaker;
    int32_t MarksTargets() const override { return IsZoneSelectionMode() ? 1 : 0; }
};

class PrFreeKickTaker : public PrZoneTaker {
public:
    explicit PrFreeKickTaker(Player* player) : PrZoneTaker(player, CLASS_PRFREEKICKTAKER) {}
};
class PrThrowInTaker : public PrAimedTaker {
public:
    explicit PrThrowInTaker(Player* player) : PrAimedTaker(player, CLASS_PRTHROWINTAKER) {}
};
// One team-mate icon, three zones.
class PrCornerTaker : public PrZoneTaker {
public:
    explicit PrCornerTaker(Player* player) : PrZoneTaker(player, CLASS_PRCORNERTAKER) {}
    int32_t GetChoiceCount() const override { return 1; }
};
class PrGoalKickTaker : public PrZoneTaker {
public:
    explicit PrGoalKickTaker(Player* player) : PrZoneTaker(player, CLASS_PRGOALKICKTAKER) {}
};

}  // namespace Ai
