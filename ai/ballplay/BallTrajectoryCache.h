#pragma once
// The cache of predicted ball trajectories the players ask for. Stand-in
// until ball play lands: it exists from AI start-up to match end and counts
// how often it was dropped.
#include <cstddef>
#include <cstdint>

namespace Ai {

class BallTrajectoryCache {
public:
    static BallTrajectoryCache* m_pInstance;
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Drops every cached trajectory (every ball touch).
    static void InvalidateAll();

    int32_t GetInvalidationCount() const { return m_invalidations; }

private:
    int32_t m_invalidations = 0;
};

// The ball user's shared tactics: a sight record per player and side.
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

    // Made at AI start-up on the AI heap and freed at shut-down.
    static void StaticInit();
    static void StaticShutdown();
    static bool IsInitialised() { return ms_pRecords != nullptr; }
    static SightRecord& GetRecord(int32_t side, int32_t index) {
        return ms_pRecords[(side ? kPlayersPerSide : 0) + index];
    }

private:
    static SightRecord* ms_pRecords;
};

}  // namespace Ai
