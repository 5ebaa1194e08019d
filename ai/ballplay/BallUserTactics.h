#pragma once
// The ball user's tactics: what a player on (or about to be on) the ball
// sees, and the option objects through which he weighs his passes. The
// decisions come with ball play; what is here is the vision, the sight
// records it fills, the shared table made at AI start-up, and the class trees
// with the operations other code reads.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/framework/SkillVariance.h"
#include "core/Vector3.h"

namespace Ai {

class BallUserTactics;
class Player;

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

    float GetRange() const { return m_range; }
    float GetHalfFieldOfView() const { return m_halfFieldOfView; }
    float GetNearRadius() const { return m_nearRadius; }

private:
    float m_range = 0.0f;
    float m_halfFieldOfView = 0.0f;
    float m_nearRadius = 0.0f;
    BallUserTactics* m_pOwner;
};

class BallUserTactics {
public:
    static constexpr int32_t kPlayersPerSide = 11;

    struct SightRecord {
        uint8_t seen = 0;
        float x = 0.0f, z = 0.0f;
        float velocityX = 0.0f, velocityZ = 0.0f;
        float distance = 0.0f;
        float angle = 0.0f;
        float time = 0.0f;
    };

    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    // The shared table, made at AI start-up on the AI heap and freed at
    // shut-down.
    static void StaticInit();
    static void StaticShutdown();
    static bool IsInitialised() { return ms_pRecords != nullptr; }
    static SightRecord& GetRecord(int32_t side, int32_t index) {
        return ms_pRecords[(side ? kPlayersPerSide : 0) + index];
    }

    explicit BallUserTactics(Player* player);
    virtual ~BallUserTactics() = default;
    BallUserTactics(const BallUserTactics&) = delete;
    BallUserTactics& operator=(const BallUserTactics&) = delete;

    virtual void OnAssigned() {}
    virtual void OnReleased() {}
    // The skill-scaled figures, then the vision's.
    virtual void Refresh();
    virtual void Evaluate() = 0;
    virtual void IdleUpdate() {}

    // The sight step: the vision's refresh before the tactics' own.
    void SightStep() { m_vision.Refresh(); }
    // Marks the record seen and stores what was seen with the AI time.
    void UpdateSightRecord(int32_t side, int32_t index, const Vector3& position, const Vector3& velocity,
                           float distance, float angle);
    const SightRecord& GetSight(int32_t side, int32_t index) const { return m_sight[side ? 1 : 0][index]; }
    // How many records were first seen by this tactics.
    int32_t GetFirstSightings() const { return m_firstSightings; }

    Player* GetPlayer() const { return m_pPlayer; }
    BallUserVision& GetVision() { return m_vision; }
    float GetFacing() const { return m_facing; }
    void SetFacing(float facing) { m_facing = facing; }

private:
    static SightRecord* ms_pRecords;

    Player* m_pPlayer;
    BallUserVision m_vision;
    float m_facing = 0.0f;
    SightRecord m_sight[2][kPlayersPerSide];
    int32_t m_firstSightings = 0;
};

// A side without human controllers: chooses what to do with the ball.
class CpuBallUserTactics : public BallUserTactics {
public:
    using BallUserTactics::BallUserTactics;
    void Evaluate() override { SightStep(); }
    virtual void ChooseAction() {}
    virtual int32_t CanChoose() { return 1; }
};

// The goalkeeper's variant of the computer's tactics.
class CpuKeeperBallUserTactics : public CpuBallUserTactics {
public:
    using CpuBallUserTactics::CpuBallUserTactics;
};

// A side with human controllers: keeps the picture for the human's passes.
class UserBallUserTactics : public BallUserTactics {
public:
    using BallUserTactics::BallUserTactics;
    void Evaluate() override {}
    // The ground-pass choice: looks before it chooses.
    void ChooseGroundPass() { SightStep(); }
};

// ---- The option objects -----------------------------------------------------

// The weighing of one kind of target: three points (their meaning is each
// class's), the origin, the timing hooks and the end point.
class TargetAssessment {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    virtual ~TargetAssessment() = default;
    virtual void SetUser(Player* player) { m_pUser = player; }
    virtual void Refresh() {}
    virtual void Reset() {}
    virtual void Update() {}
    // The origin, in two forms.
    virtual Vector3 GetOrigin() const = 0;
    virtual Vector3 GetOriginForTiming() const = 0;
    virtual float GetFlightTime(float distance) const {
        (void)distance;
        return 0.0f;
    }
    virtual float GetReactionTime() const { return 0.0f; }
    virtual float GetReachSpeedFactor() const { return 0.9f; }
    virtual void OnTargetsTested() {}
    virtual Vector3 GetEndPoint() const { return m_points[0]; }
    virtual float GetRimWeight() const { return 0.0f; }
    virtual void OnOptionsMade() {}

    void SetPoint(int32_t index, const Vector3& point) { m_points[index] = point; }
    Player* GetUser() const { return m_pUser; }

protected:
    Player* m_pUser = nullptr;
    Vector3 m_points[3];
};

// The target of a plain pass to a team-mate or into space.
class OptionAssessment : public TargetAssessment {
public:
    Vector3 GetOrigin() const override { return m_points[1]; }
    Vector3 GetOriginForTiming() const override { return m_points[1]; }
    Vector3 GetEndPoint() const override { return m_points[2]; }
};

class PassAssessment : public OptionAssessment {
public:
    void SetAssessedPlayer(Player* player) { m_pAssessed = player; }
    // The assessed player can take a pass: not hurt and not reacting to a
    // tackle.
    virtual int32_t IsPlayerFree() const;

protected:
    Player* m_pAssessed = nullptr;
};

// The human's pass: also needs somebody among its candidates.
class UserPassAssessment : public PassAssessment {
public:
    struct Candidate {
        Candidate* next = nullptr;
        Candidate* prev = nullptr;
        Player* player = nullptr;
    };

    UserPassAssessment() { m_head.next = m_head.prev = &m_head; }
    int32_t IsPlayerFree() const override;
    // Links the candidate in after the last; the caller keeps it alive.
    void AddCandidate(Candidate& candidate);
    bool HasCandidates() const { return m_head.next != &m_head; }

private:
    Candidate m_head;
};

// A point off the ball: a run's end or a spot of open ground.
class SpaceAssessment : public TargetAssessment {
public:
    Vector3 GetOrigin() const override { return m_points[0]; }
    Vector3 GetOriginForTiming() const override { return m_points[1]; }
    float GetReachSpeedFactor() const override { return 1.0f; }
    float GetRimWeight() const override { return 0.5f; }
};

}  // namespace Ai
