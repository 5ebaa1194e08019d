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

}  // namespace Ai
