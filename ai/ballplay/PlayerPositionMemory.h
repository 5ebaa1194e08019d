#pragma once
// The ball user's belief about where the other 21 players are: the last
// report of each (from his view) extrapolated on, with opponents believed to
// stop where they would step into the line from the ball-use point to goal.
// It also keeps the geometry of the next ball use: where, how soon, and the
// way to the goal he attacks.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class BallUserTactics;
class Player;

class PlayerPositionMemory {
public:
    static constexpr int32_t kPlayersPerSide = 11;
    // Opponents reported from farther than this are not nearest candidates,
    // and opponents farther from the owner are not tested against the line.
    static constexpr float kNearRange = 15.0f;

    struct Record {
        uint8_t unused = 0;
        uint8_t valid = 0;
        uint8_t seen = 0;
        uint8_t fresh = 0;
        float x = -9e20f, z = -9e20f;
        float velocityX = -9e20f, velocityZ = -9e20f;
        float distance = -9e20f;  // from the observer when reported
        float angle = -9e20f;
        float time = -9e20f;      // AI time of the report
    };

    // One observed player as the callers ask about him: his perceived state
    // after the lookahead and his view figures from the ball-use point.
    struct Observation {
        Vector3 position;
        Vector3 velocity;
        float distance = 0.0f;
        float angle = 0.0f;
        int32_t index = -1;
        int32_t side = -1;
    };

    explicit PlayerPositionMemory(BallUserTactics* owner);
    ~PlayerPositionMemory();
    PlayerPositionMemory(const PlayerPositionMemory&) = delete;
    PlayerPositionMemory& operator=(const PlayerPositionMemory&) = delete;

    void Observe(int32_t index, int32_t side, const Vector3& position, const Vector3& velocity, float distance,
                 float angle);
    void SetViewFigures(int32_t index, int32_t side, float distance, float angle);
    static void Forget(Record& record) { record.valid = 0; }
    float GetAge(const Record& record) const;
    // Where the record puts the player after t seconds; a fresh report read
    // without lookahead is taken as it stands (and is fresh no longer).
    Vector3 Extrapolate(Record& record, float t);

    Vector3 GetPerceivedPosition(int32_t index, int32_t side, float t);
    Vector3 GetPerceivedPositionNow(int32_t index, int32_t side) { return GetPerceivedPosition(index, side, m_fLookahead); }
    void GetPerceivedState(Vector3& position, Vector3& velocity, int32_t index, int32_t side, float t);
    // The observed player's state after the lookahead plus the extra time,
    // and his view figures from the ball-use point.
    void ObserveRequest(Observation& observation, float extraTime);
    // The perceived opponent nearest the point among those reported from
    // within 15 m; (9e20, 9e20, 9e20, 1) when none.
    Vector3 GetNearestOpponent(const Vector3& point);
    Vector3 GetNearestOpponentNow() { return GetNearestOpponent(m_vBallUsePoint); }
    Vector3 GetActualPosition(int32_t index, int32_t side) const;

    // The skill factor from the owner's abilities, then Update.
    void Refresh();
    // The ball-use geometry for this evaluation.
    void Update();
    // A member-wise copy for a new owner; the buffer is not shared.
    void Assign(const PlayerPositionMemory& other);

    Record& GetRecord(int32_t side, int32_t index) { return m_aRecords[side ? 1 : 0][index]; }
    const Record& GetRecord(int32_t side, int32_t index) const { return m_aRecords[side ? 1 : 0][index]; }
    float GetLookahead() const { return m_fLookahead; }
    const Vector3& GetBallUsePoint() const { return m_vBallUsePoint; }
    const Vector3& GetToGoal() const { return m_vToGoal; }
    float GetGoalDistance() const { return m_fGoalDistance; }
    float GetSkillFactor() const { return m_fSkillFactor; }
    BallUserTactics* GetOwner() const { return m_pOwner; }
    void SetOwner(BallUserTactics* owner) { m_pOwner = owner; }
    // Sets the ball-use geometry directly (the tool and tests place it).
    void SetBallUse(const Vector3& point, float lookahead);

private:
    Player* GetOwnerPlayer() const;
    Player* GetPlayerAt(int32_t index, int32_t side) const;
    int32_t GetOwnerSide() const;
    // Examined opponents stop where their movement from the reported point
    // meets the goal line: true with the distance along the movement.
    bool MeetsGoalLine(const Vector3& from, const Vector3& direction, float length, float& along) const;
    bool IsExamined(int32_t index, int32_t side, const Record& record) const;

    Record m_aRecords[2][kPlayersPerSide];
    float m_fLookahead = -9e20f;
    Vector3 m_vBallUsePoint{-9e20f, -9e20f, -9e20f, 1.0f};
    Vector3 m_vToGoal{-9e20f, -9e20f, -9e20f, 1.0f};
    float m_fGoalDistance = -9e20f;
    float m_fSkillFactor = 1.0f;
    float m_fUnused = -1.0f;
    BallUserTactics* m_pOwner;
    void* m_pBuffer = nullptr;
    // The goal line: from the ball-use point towards the goal centre.
    Vector3 m_vGoalLineStart;
    Vector3 m_vGoalLineDirection{1.0f, 0.0f, 0.0f, 0.0f};
    float m_fGoalLineLength = 0.0f;
    bool m_bHasUsePoint = false;
};

}  // namespace Ai
