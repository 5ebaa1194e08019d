#pragma once
// Trajectories: short lists of candidate points along a predicted path, each
// with a position and a time. A ball trajectory picks them out of the
// physical ball's predicted samples (by spacing, by a height band or by the
// crossing of given heights) and keeps only sample indices; a character
// trajectory runs a character on at his current velocity. Trajectories are
// reference counted and live on the AI heap: whoever keeps one counts it up,
// and the holder that counts it down to zero destroys it.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Ball;
class Character;

class Trajectory {
public:
    enum Kind : int32_t { kBallKind = 0, kCharacterKind = 1, kCharacterVelocityKind = 2 };
    enum HeightMode : int32_t { kHeightBand = 0, kHeightCrossings = 1 };
    static constexpr float kUnset = -9e20f;
    static constexpr float kNever = 9e20f;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    Trajectory() = default;
    Trajectory(const Trajectory&) = delete;
    Trajectory& operator=(const Trajectory&) = delete;

    virtual void Reset() = 0;
    // Always true for the kinds built here; false gives no trajectory.
    virtual bool Compute(float minHeight, float maxHeight) = 0;
    virtual int32_t GetCount() const = 0;
    virtual Vector3 GetPosition(int32_t i) const = 0;
    // Absolute AI time of entry i.
    virtual float GetTime(int32_t i) const = 0;
    virtual float GetTimeFromNow(int32_t i) const = 0;
    virtual float GetSpeed(int32_t i) const = 0;
    // The first entry still ahead of the ball or character; -1 when none.
    virtual int32_t GetFirstEntryAhead() = 0;
    virtual int32_t GetEntryAtTime(float time) const = 0;
    virtual int32_t GetNearestEntryToPoint(const Vector3& point) = 0;
    virtual int32_t GetNearestEntryToTime(float time) = 0;
    // Unit vector.
    virtual Vector3 GetDirection(int32_t i) const = 0;
    virtual void SetHeights(const float* heights, int32_t n) { (void)heights, (void)n; }
    virtual int32_t GetExtraValue() const { return 0; }
    virtual ~Trajectory() = default;

    void AddReference() { ++m_references; }
    // Counts down; at 0 or below the trajectory is destroyed.
    void ReleaseReference();
    int32_t GetReferenceCount() const { return m_references; }

    float GetTimeSpacing() const { return m_timeSpacing; }
    float GetDistanceSpacing() const { return m_distanceSpacing; }
    void SetSpacing(float distance, float time) { m_distanceSpacing = distance, m_timeSpacing = time; }
    // Start and end are seconds from the start of the ball's current flight
    // (from now for a character); -9e20 starts at the current sample, 9e20
    // has no end.
    float GetStartTime() const { return m_startTime; }
    float GetEndTime() const { return m_endTime; }
    void SetTimes(float start, float end) { m_startTime = start, m_endTime = end; }
    bool ReachesEnd() const { return m_reachesEnd != 0; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetHeightMode() const { return m_heightMode; }
    void SetHeightMode(int32_t mode) { m_heightMode = mode; }

protected:
    float m_timeSpacing = 0.3f;
    float m_distanceSpacing = 1.0f;
    int32_t m_references = 0;
    float m_startTime = kUnset;
    float m_endTime = kNever;
    uint8_t m_reachesEnd = 0;
    int32_t m_kind = kBallKind;
    int32_t m_heightMode = kHeightBand;
};

class BallTrajectory : public Trajectory {
public:
    static constexpr int32_t kMaxEntries = 127;
    static constexpr int32_t kMaxHeights = 32;
    // A sample matches a crossing height this closely.
    static constexpr float kCrossingTolerance = 0.04f;

    // The trajectory reads the AI ball's physical prediction and its exit.
    explicit BallTrajectory(Ball& ball);

    void Reset() override;
    bool Compute(float minHeight, float maxHeight) override;
    int32_t GetCount() const override { return m_count; }
    Vector3 GetPosition(int32_t i) const override;
    float GetTime(int32_t i) const override;
    float GetTimeFromNow(int32_t i) const override;
    float GetSpeed(int32_t i) const override;
    int32_t GetFirstEntryAhead() override;
    int32_t GetEntryAtTime(float time) const override;
    int32_t GetNearestEntryToPoint(const Vector3& point) override;
    int32_t GetNearestEntryToTime(float time) override;
    Vector3 GetDirection(int32_t i) const override;
    void SetHeights(const float* heights, int32_t n) override;

    // The physical sample index of entry i.
    int32_t GetSample(int32_t i) const { return m_entries[i]; }
    int32_t GetHeightCount() const { return m_heightCount; }
    float GetHeight(int32_t i) const { return m_heights[i]; }
    float GetMinHeight() const { return m_minHeight; }
    float GetMaxHeight() const { return m_maxHeight; }
    Ball& GetBall() const { return *m_pBall; }

private:
    void SelectSpaced();
    void SelectHeightBand();
    void SelectHeightCrossings();
    // The sample index clamped to the physical ball's sample count.
    int32_t ClampSample(int32_t sample) const;
    float SampleHeight(int32_t sample) const;

    Ball* m_pBall;
    int16_t m_entries[kMaxEntries + 1] = {};
    int16_t m_count = 0;
    int16_t m_firstAhead = 0;
    float m_heights[kMaxHeights] = {};
    int8_t m_heightCount = 0;
    float m_minHeight = kUnset;
    float m_maxHeight = kNever;
};

// A character running on at his current velocity.
class CharacterVelocityTrajectory : public Trajectory {
public:
    // No real horizon comes near this many entries; an unset start or end
    // would otherwise ask for about 1e21.
    static constexpr int32_t kMaxEntries = 1000;

    explicit CharacterVelocityTrajectory(Character* character);

    void Reset() override;
    bool Compute(float minHeight, float maxHeight) override;
    int32_t GetCount() const override { return m_count; }
    Vector3 GetPosition(int32_t i) const override;
    float GetTime(int32_t i) const override;
    float GetTimeFromNow(int32_t i) const override;
    float GetSpeed(int32_t i) const override;
    int32_t GetFirstEntryAhead() override;
    int32_t GetEntryAtTime(float time) const override;
    int32_t GetNearestEntryToPoint(const Vector3& point) override;
    int32_t GetNearestEntryToTime(float time) override;
    Vector3 GetDirection(int32_t) const override { return m_direction; }

    Character* GetCharacter() const { return m_pCharacter; }
    float GetTimeStep() const { return m_timeStep; }

private:
    Character* m_pCharacter;
    Vector3 m_startPoint;
    Vector3 m_direction;
    Vector3 m_velocity;
    float m_absoluteEnd = 0.0f;
    float m_absoluteStart = 0.0f;
    float m_timeStep = 0.0f;
    int32_t m_count = 0;
};

}  // namespace Ai
