#pragma once
// The keeper facing a penalty: he stands on his goal line; a human keeper
// shuffles sideways and picks a dive direction with "SAVE"; at the kick he
// reads it or not, and 0.081 s later dives: a save when he read a kick on
// target, else one of the misses.
#include <cstdint>

#include "ai/setpieces/SetPieceRoles.h"
#include "core/Vector3.h"

namespace Ai {

class PrPenaltyKeeper : public PrSetPieceKeeper {
public:
    static constexpr float kReactionDelay = 0.081f;
    static constexpr float kHalfRateReactionDelay = 0.04f;
    // A computer keeper reads one kick in five.
    static constexpr float kCpuReadChance = 20.0f;
    // Side-steps: no step below this stick size, none beyond this from the
    // goal's centre, a new step no sooner than this many frames after the
    // last change.
    static constexpr float kStepDeadZone = 0.2f;
    static constexpr float kStepLimit = 0.6f;
    static constexpr int32_t kStepFrames = 10;
    static constexpr float kStepSpeed = 0.15f;
    static constexpr float kLateDiveTime = 0.35f;

    explicit PrPenaltyKeeper(Player* player);
    // On the line's centre facing the ball; dive pending, zone 1.
    void Enter() override;
    // Side-steps before the kick, then the dive.
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnMotionEnded() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    // Binds "SAVE" besides the role's own events.
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnSaveInput(InputTrigger* trigger);

    // What the dive becomes.
    enum Response : int32_t { kNoResponse = 0, kSave = 1, kStandingMiss = 2, kWrongWayMiss = 3, kLateDive = 4 };
    // A save only for a read kick on target; otherwise the miss the zones
    // call for (the dive zone is the final one).
    static int32_t ChooseResponse(bool read, int32_t kickMiss, int32_t diveZone, int32_t kickZone);
    // The reaction delay of a keeper updated every frame or every other.
    static float ReactionDelay(bool halfRate) { return halfRate ? kHalfRateReactionDelay : kReactionDelay; }
    // The computer's dive zone for the kick's zone (-1 none).
    static int32_t ChooseCpuDive(int32_t kickZone);
    // Whether the stick's zone matches the kick's zone; the dive zone then.
    static bool MatchStick(int32_t stickZone, int32_t kickZone, int32_t& diveZone);
    static bool IsWrongWay(int32_t diveZone, int32_t kickZone, int32_t kickMissed);

    bool IsDivePending() const { return m_divePending != 0; }
    bool HasRead() const { return m_read != 0; }
    int32_t GetDiveZone() const { return m_diveZone; }
    int32_t GetKickZone() const { return m_kickZone; }
    int32_t GetKickMiss() const { return m_kickMiss; }
    // What his dive started (a Response), 0 nothing yet.
    int32_t GetOutcome() const { return m_outcome; }
    const Vector3& GetLinePosition() const { return m_linePosition; }

private:
    void SideStep();
    void Dive();
    // The save or miss after the delay; true when he acted.
    bool React();
    void StartMiss(int32_t kind, const Vector3& point);
    bool IsHuman() const;

    Vector3 m_linePosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_divePending = 1;
    int32_t m_read = 0;
    int32_t m_diveZone = 1;
    int32_t m_stepDirection = -1;
    Vector3 m_storedStick{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_kickZone = -1;
    int32_t m_kickMiss = 0;
    float m_lastStepTime = -9e20f;
    float m_kickTime = 9e20f;
    int32_t m_outcome = 0;
};

}  // namespace Ai
