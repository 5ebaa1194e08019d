#pragma once
// The cache of predicted ball trajectories the players ask for. Many players
// ask for the same trajectory in one frame; eight shared slots keyed by the
// request's exact parameters (within 1e-5) answer repeats. The cache lives
// from AI start-up to match end and is emptied on every ball touch.
//
// A returned trajectory is owned by the cache (or, when the cache was full
// of fresh slots, by a short overflow list released at the first look-up of
// a later AI time); a caller that keeps it beyond the frame counts it up.
#include <cstddef>
#include <cstdint>

namespace Ai {

class BallTrajectory;

class BallTrajectoryCache {
public:
    static constexpr int32_t kSlots = 8;
    static constexpr int32_t kOverflowSlots = 24;
    // A full cache reuses its least recently used slot only when that slot
    // was last used this long ago.
    static constexpr float kReuseAge = 0.2f;

    static BallTrajectoryCache* m_pInstance;
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    BallTrajectoryCache() = default;
    ~BallTrajectoryCache();
    BallTrajectoryCache(const BallTrajectoryCache&) = delete;
    BallTrajectoryCache& operator=(const BallTrajectoryCache&) = delete;

    // Counts down and forgets every cached trajectory (every ball touch).
    static void InvalidateAll();

    // A plain spaced trajectory; none when it could not be computed.
    BallTrajectory* GetTrajectory(float distanceSpacing, float timeSpacing, float start, float end, float minHeight,
                                  float maxHeight);
    // The same with distance spacing 1.0 and time spacing 0.3.
    BallTrajectory* GetDefaultTrajectory(float start, float end, float minHeight, float maxHeight);
    BallTrajectory* GetHeightBandTrajectory(int32_t n, const float* heights, float start, float end);
    BallTrajectory* GetHeightCrossingTrajectory(int32_t n, const float* heights, float start, float end);

    int32_t GetInvalidationCount() const { return m_invalidations; }
    // Trajectories computed afresh (cache misses).
    int32_t GetComputeCount() const { return m_computations; }
    int32_t GetCachedCount() const;
    int32_t GetOverflowCount() const { return m_overflowCount; }
    const BallTrajectory* GetSlot(int32_t i) const { return m_slots[i].trajectory; }

private:
    // The band and crossing selections differ only in the mode they ask for.
    BallTrajectory* GetHeightTrajectory(int32_t n, const float* heights, float start, float end, bool crossings);
    struct Slot {
        BallTrajectory* trajectory = nullptr;
        float lastUse = 0.0f;
    };

    void Clear();
    void ReleaseOverflow();
    // Drops the overflow of an earlier AI time.
    void BeginLookUp();
    BallTrajectory* Store(BallTrajectory* made);

    Slot m_slots[kSlots];
    BallTrajectory* m_overflow[kOverflowSlots] = {};
    int32_t m_overflowCount = 0;
    float m_overflowTime = 0.0f;
    int32_t m_invalidations = 0;
    int32_t m_computations = 0;
};

}  // namespace Ai
