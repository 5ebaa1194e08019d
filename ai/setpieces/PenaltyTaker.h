#pragma once
// The penalty taker: placed behind the ball, he either lets a human aim with
// the stick and time the kick on a power meter swinging between 0 and 100
// ("SHOT"), or chooses a computer kick 1.5 s in; the kick is a set-piece
// shot at a point of one of nine goal zones, or a miss. Used for a penalty
// in play and for every kick of a shoot-out.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

class PenaltyKickRecord;
class TrSetPiece;

// The penalty shot event: code 0 opens the power panel, 1 closes it; the
// meter's rate and the accurate zone's width with it.
struct PenaltyShotEvent {
    int32_t code;
    float meterRate;
    float zoneWidth;
};

// The nine goal zones: the taker's target rectangle (lateral from, to and
// height) and the keeper's dive point (lateral, height), in metres across
// the goal as seen from the positive-x end. Zones 0-2 are the centre
// column, 3-5 one side and 6-8 the other.
struct PenaltyZone {
    float from;
    float to;
    float height;
    float diveLateral;
    float diveHeight;
};

class PrPenaltyTaker : public PlayerRole {
public:
    static constexpr int32_t kZoneCount = 9;
    static const PenaltyZone kZones[kZoneCount];
    // The run-up spot: this far from the centre line, this far sideways.
    static constexpr float kRunUpFromCentre = 37.5f;
    static constexpr float kRunUpLateral = 0.2f;
    // A human taker waits this long, a computer taker this long.
    static constexpr float kHumanWait = 1.0f;
    static constexpr float kComputerWait = 1.5f;
    static constexpr float kShotSpeed = 23.5f;
    static constexpr int32_t kPlaceMotion = 12;

    explicit PrPenaltyTaker(Player* player);
    ~PrPenaltyTaker() override;

    // Placed at the run-up facing the ball; the set piece's direction; the
    // ball-use context; the meter's rate and accurate zone.
    void Enter() override;
    // The ball-use context released; the panel closed if open.
    void Exit() override;
    // The human taker: waits, then runs the meter until "SHOT".
    int32_t UpdateUserControlled() override;
    // The computer taker (a human side only claims the controller).
    void Update() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    // Kept under the penalty and shoot-out team roles.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    void OnPossessionChanged(bool gained) override { (void)gained; }
    // Binds "SHOT" besides the role's own events.
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnShotInput(InputTrigger* trigger);

    Vector3 GetRunUpPosition() const;
    float GetMeterValue() const { return m_meterValue; }
    int32_t GetMissFlag() const { return m_miss; }
    int32_t GetChosenZone() const { return m_zone; }
    float GetMeterRate() const { return m_meterRate; }
    float GetAccurateLow() const { return m_accurateLow; }
    float GetAccurateHigh() const { return m_accurateHigh; }
    bool IsPanelOpen() const { return m_panelOpen != 0; }
    bool IsStarted() const { return m_started != 0; }

    // The zone of a stick (x right, y up).
    static int32_t StickToZone(float x, float y);
    // The meter's rate for the composure and the shoot-out round (0 outside
    // a shoot-out).
    static float MeterRate(float composure, int32_t round);
    // The accurate zone for the shooting accuracy.
    static void AccurateZone(float shootingAccuracy, float& low, float& high);
    // The kick's quality for the meter value in the zone [low, high]: 1 in
    // the middle, 0 at a bound; outside the zone the miss flag is set and
    // the quality grows with the distance beyond the bound.
    static float ShotQuality(float value, float low, float high, int32_t& miss);
    // The run-up spot for a ball at the spot's x and the footedness flag.
    static Vector3 RunUpSpot(float spotX, bool footFlag);
    // The computer's zone and miss flag (the AI's random draws).
    static void ChooseCpuKick(const Player* taker, int32_t& zone, int32_t& miss);
    // The shot's target (goal-line x signed by end) for the zone, a quality
    // (negative: none), the miss flag and the keeper's side factor.
    static Vector3 PenaltyTarget(int32_t zone, float quality, int32_t miss, float goalLineX, float halfGoalWidth,
                                 float barHeight, float sideFactor);

    // The meter's one frame step (value, direction) with a bounce at 0 and
    // 100; true when it bounced.
    static bool StepMeter(float& value, float& direction, float rate, float secondsPerFrame);

private:
    void FirstPass();
    void OpenPanel();
    void ClosePanel();
    void TakeCpuKick();
    // Publishes the zone and miss flag into both teams' roles and moves
    // both phases to 1.
    void Publish();
    // Builds and starts the set-piece shot at the zone's target.
    void CreatePenaltyShot(float quality);
    void UpdateDirection();
    TrSetPiece* GetSetPieceRole() const;

    Vector3 m_runUp{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_started = 0;
    float m_meterValue = 0.0f;
    float m_accurateLow = 37.5f;
    float m_accurateHigh = 62.5f;
    float m_meterRate = 2.0f;
    float m_meterDirection = 1.0f;
    float m_previousMeterValue = 0.0f;
    int32_t m_zone = -1;
    int32_t m_miss = 0;
    int32_t m_panelOpen = 0;
    int32_t m_kickTaken = 0;
    int32_t m_contextHeld = 0;
};

// The taker of the penalty or shoot-out under way: his role, null when no
// penalty taker plays.
PrPenaltyTaker* CurrentPenaltyTaker();

}  // namespace Ai
