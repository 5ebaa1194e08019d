#pragma once
// The ball user's tactics: the context of a player who is, or may soon be,
// on the ball. It keeps his picture current (where the ball will be used,
// where everybody is believed to be, how close the nearest opponents are)
// and, for a side without human controllers, decides what to do with the
// ball. The objects of all players take turns for the full evaluation. Also
// here: the vision that feeds the picture. The weighing of a pass's target
// is PassAssessment.h.
#include <cstddef>
#include <cstdint>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserContext.h"
#include "ai/ballplay/PlayerPositionMemory.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/SkillVariance.h"
#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class BallUserTactics;
class Character;
class PaPass;
class Player;
class Team;
// How far and how wide the ball user sees. Every other player counts as
// seen: the tactics work with all of them, and the range and field of view
// are figures for the player's skill only.
class BallUserVision {
public:
    // "PassingVision" gives the range (40 to 50 m), the field of view (180
    // to 340 degrees) and the near radius (4 to 10 m).
    static const SkillVariance ms_range;
    static const SkillVariance ms_fieldOfView;
    static const SkillVariance ms_nearRadius;

    explicit BallUserVision(BallUserTactics* owner) : m_pOwner(owner) {}

    // The three figures for the ball user's abilities.
    void UpdateSkillValues();
    // The sight step: the facing, then every other player's sight record.
    void Refresh() { RefreshSightRecords(); }
    void RefreshSightRecords();
    // Writes the distance and the heading from the viewer to the other;
    // answers 1 (seen).
    int32_t CanSee(float& distance, float& angle, const Vector3& viewer, const Vector3& other) const;

    // The figures only (a remade context keeps them).
    void CopyFigures(const BallUserVision& other) {
        m_range = other.m_range;
        m_halfFieldOfView = other.m_halfFieldOfView;
        m_nearRadius = other.m_nearRadius;
    }

    float GetRange() const { return m_range; }
    float GetHalfFieldOfView() const { return m_halfFieldOfView; }
    float GetNearRadius() const { return m_nearRadius; }

private:
    float m_range = 0.0f;
    float m_halfFieldOfView = 0.0f;
    float m_nearRadius = 0.0f;
    BallUserTactics* m_pOwner;
};

class BallUserTactics : public BallUserContext {
public:
    static constexpr int32_t kPlayersPerSide = PlayerPositionMemory::kPlayersPerSide;
    // The turn list's capacity: a further object is made but never takes a
    // turn.
    static constexpr int32_t kMaxInstances = 12;
    static constexpr int32_t kAreaCount = 8;
    static constexpr int32_t kMaxAreaOptions = 16;
    enum OptionType : int32_t { kPass = 0, kShoot = 1, kKeepBall = 2, kBeatPlayer = 3, kDribbleTowardsGoal = 4 };
    enum Area : int32_t { kWD, kCD, kWM, kCM, kWA, kCA, kGK, kGO };

    struct AreaOption {
        int32_t type = kPass;
        int32_t area = -1;
        float rating = 0.0f;
    };

    // A computer side's tactics, or a human side's.
    static BallUserTactics* Create(Player* player);
    // A new context for the player carrying the old one's picture over (the
    // side's control changed).
    static BallUserTactics* Remake(Player* player, const BallUserTactics& old);
    // The old object's place in the turn list becomes this one's.
    void TakeListPlaceFrom(BallUserTactics& old);

    // AI start-up and shut-down: the turn list, its clock and the eight area
    // lists start empty, so nothing carries over between matches.
    static void StaticInit();
    static void StaticShutdown();
    // The "BallUserTactics" section's reader.
    static void ReadSection(XmlNode* section, const char* name);
    static int32_t AreaIndex(const char* name);
    static int32_t GetAreaOptionCount(int32_t area);
    static const AreaOption* GetAreaOption(int32_t area, int32_t index);

    static int32_t GetInstanceCount() { return ms_count; }
    static BallUserTactics* GetInstance(int32_t index) {
        return index >= 0 && index < ms_count ? ms_instances[index] : nullptr;
    }
    static int32_t GetTickCount() { return ms_clock.ticks; }
    static bool HasTurnClock() { return ms_clock.exists; }

    explicit BallUserTactics(Player* player);
    ~BallUserTactics() override;

    // The copy's picture: player, team, index, side, the memory, the view's
    // figures, the facing, and the incoming tackle time.
    virtual void Assign(const BallUserTactics& other);
    // The memory's update with the owner's skill, then the view's figures.
    virtual void Refresh();
    virtual void Evaluate() = 0;
    virtual void IdleUpdate() {}
    virtual bool IsCpu() const { return false; }

    // The turns (each frame, from the player).
    void Update() override;
    void OnBallTouched(Character* toucher) override;
    void SetIncomingTackleTime(float time) override { m_fIncomingTackleTime = time; }

    // Whether the object may take its turn now.
    bool IsActive() const;
    // The shared evaluation steps: the view, the memory, the facing and the
    // ball's classification.
    void EvaluateShared();

    // The memory asks: the owner saw a team-mate for the first time.
    void OnTeamMateFirstSeen(int32_t index) { (void)index; }
    void SetReconsider() { m_bReconsider = 1; }
    // The sight step only (the vision's refresh).
    void SightStep() { m_vision.Refresh(); }
    const PlayerPositionMemory::Record& GetSight(int32_t side, int32_t index) const {
        return m_Memory.GetRecord(side, index);
    }

    Player* GetPlayer() const { return m_pPlayer; }
    Team* GetTeam() const { return m_pTeam; }
    int32_t GetSide() const { return m_nSide; }
    int32_t GetPlayerIndex() const { return m_nPlayerIndex; }
    PlayerPositionMemory& GetMemory() { return m_Memory; }
    const PlayerPositionMemory& GetMemory() const { return m_Memory; }
    BallUserVision& GetVision() { return m_vision; }
    const BallUserVision& GetVision() const { return m_vision; }
    float GetFacing() const { return m_facing; }
    void SetFacing(float facing) { m_facing = facing; }
    const Vector3& GetFacingVector() const { return m_vFacing; }
    void SetActive(bool active) { m_bActive = active ? 1 : 0; }
    float GetIncomingTackleTime() const { return m_fIncomingTackleTime; }
    int32_t GetUpdatesSinceTouch() const { return m_nUpdatesSinceTouch; }
    int32_t IsGroundBall() const { return m_bGroundBall; }
    int32_t IsContestedHighBall() const { return m_bContestedHighBall; }
    int32_t GetConsecutiveTouches() const { return m_nConsecutiveTouches; }
    float GetTouchGoalDistance(int32_t i) const { return m_afGoalDistance[i]; }
    int32_t GetReconsider() const { return m_bReconsider; }
    void ClearReconsider() { m_bReconsider = 0; }
    int32_t GetSpecialMoveAsked() const { return m_bSpecialMoveAsked; }
    void SetSpecialMoveAsked(bool asked) { m_bSpecialMoveAsked = asked ? 1 : 0; }
    int32_t GetEvaluationCount() const { return m_evaluations; }
    // The place in the turn list; -1 for an object beyond its capacity.
    int32_t GetListIndex() const;
    // The centre of the goal the owner attacks.
    Vector3 GetAttackedGoalCentre() const;

protected:
    void CountEvaluation() { ++m_evaluations; }

private:
    struct TurnClock {
        bool exists = false;
        float nextTick = 0.0f;
        float period = 0.0f;
        bool evaluatedThisTick = false;
        int32_t ticks = 0;
    };
    // At most one tick per call; a late clock catches up by whole periods.
    static void AdvanceClock(float now);

    static BallUserTactics* ms_instances[kMaxInstances];
    static int16_t ms_count;
    static TurnClock ms_clock;
    static AreaOption* ms_pAreaOptions;
    static int32_t ms_areaCounts[kAreaCount];

    Player* m_pPlayer;
    Team* m_pTeam;
    int16_t m_nPlayerIndex;
    int16_t m_nSide;
    PlayerPositionMemory m_Memory;
    BallUserVision m_vision;
    Vector3 m_vFacing{1.0f, 0.0f, 0.0f, 0.0f};
    float m_facing = 0.0f;
    BallUserContext* m_pOwned = nullptr;
    uint8_t m_byte = 0;
    int32_t m_bActive = 1;
    float m_fIncomingTackleTime = -1.0f;
    int32_t m_nUpdatesSinceTouch = INT32_MIN;
    int32_t m_bGroundBall = 1;
    int32_t m_bContestedHighBall = 0;
    int32_t m_nConsecutiveTouches = 0;
    float m_afGoalDistance[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_bReconsider = 1;
    int32_t m_bSpecialMoveAsked = 0;
    int32_t m_evaluations = 0;
    bool m_bListed = false;
};

// The common base of the computer's tactics.
class CpuBallUserTacticsBase : public BallUserTactics {
public:
    explicit CpuBallUserTacticsBase(Player* player) : BallUserTactics(player) {}
    ~CpuBallUserTacticsBase() override = default;
    void Evaluate() override = 0;
    virtual int32_t ChooseAction(BallUseRequest& out, bool passOnly) = 0;
};

// A side without human controllers: a fixed decision tree.
class CpuBallUserTactics : public CpuBallUserTacticsBase {
public:
    // The pass classes' distance ranges (inclusive).
    static constexpr float kAirPassRange[2] = {10.0f, 60.0f};
    static constexpr float kKnockDownRange[2] = {5.0f, 17.0f};
    static constexpr float kGroundPassRange[2] = {5.0f, 27.0f};

    explicit CpuBallUserTactics(Player* player);
    bool IsCpu() const override { return true; }
    void Evaluate() override;
    // Copies the decision; with passOnly, answers whether it is a pass.
    int32_t ChooseAction(BallUseRequest& out, bool passOnly) override;
    virtual int32_t CanChoose() { return 1; }

    // The decision tree on the current picture (Evaluate runs it after the
    // shared steps).
    void Decide();
    // The team-mate nearest the goal within the range, as a pass decision
    // with the aim moved by the lead towards goal; false when none.
    bool FindPassOption(int32_t classId, const float range[2], float lead, BallUseRequest& out);
    // The dribble's heading (radians) from the facing angle and ball-use
    // point.
    float ChooseDribbleHeading();

    const BallUseRequest& GetDecision() const { return m_Decision; }
    float GetNearestOpponent() const { return m_fNearestOpponent; }
    float GetNearestOpponentAhead() const { return m_fNearestOpponentAhead; }
    // Which decision rule decided last (1 to 6).
    int32_t GetDecisionRule() const { return m_rule; }

private:
    void MeasureOpponents();
    void ApplyPassOption(const BallUseRequest& option);
    void DecideCross();
    void DecideClearance();
    void DecideShot();
    void DecideDribble();

    BallUseRequest m_Decision;
    float m_fNearestOpponent = 9e20f;
    float m_fNearestOpponentAhead = 9e20f;
    int32_t m_rule = 0;
};

// Whether a player's ball-use context lets him choose now: a computer side's
// tactics answer for themselves; none, or a human side's, hold nobody up.
inline bool IsReadyToChoose(BallUserContext* context) {
    auto* tactics = static_cast<BallUserTactics*>(context);
    return !tactics || !tactics->IsCpu() || static_cast<CpuBallUserTactics*>(tactics)->CanChoose() != 0;
}

// A side with human controllers: keeps the picture for the human's passes.
class UserBallUserTactics : public BallUserTactics {
public:
    using BallUserTactics::BallUserTactics;
    void Evaluate() override {
        EvaluateShared();
        CountEvaluation();
    }
    // The ground-pass choice: looks before it chooses.
    void ChooseGroundPass() { SightStep(); }
    // The receiver of a human's pass along the stick: the team-mates in
    // front of the stick, nearest first, up to three with a valid target,
    // scored by how near their target towards goal lies to the stick's aim
    // and how well they line up with the stick. The winner's index in the
    // team (and his target in target), or -1 when nobody is in front.
    int32_t ChooseHumanPassReceiver(PaPass* pass, const Vector3& stick, float power, Vector3& target);
};

}  // namespace Ai
