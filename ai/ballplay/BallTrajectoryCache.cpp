/*
 * Shares computed ball trajectories between callers. A look-up drops overflow left from an earlier
 * AI time, compares the request with the slots and, on a miss, builds, computes and stores a new
 * trajectory. The cache holds one reference on whatever it keeps; clearing, eviction and the
 * overflow release give that reference back, which destroys the object unless a caller counted it
 * up. The game must exist for a miss to be served, and callers must use the returned pointer,
 * which can be null.
 */
#include "ai/ballplay/BallTrajectoryCache.h"

#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/MemMngr.h"

namespace Ai {

namespace {

// Requests match cached trajectories this closely in every parameter.
constexpr float kMatch = 9.999999e-06f;

// The unset and endless times match as well, since -9e20 less -9e20 is 0. A NaN on either side
// matches nothing.
bool Same(float a, float b) { return std::fabs(a - b) <= kMatch; }

bool SameRange(const BallTrajectory& t, float start, float end) {
    return Same(t.GetStartTime(), start) && Same(t.GetEndTime(), end);
}

}  // namespace

BallTrajectoryCache* BallTrajectoryCache::m_pInstance = nullptr;

void* BallTrajectoryCache::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void BallTrajectoryCache::operator delete(void* p) { FreeOnAiHeap(p); }

void BallTrajectoryCache::Create() {
    if (!m_pInstance) m_pInstance = new BallTrajectoryCache;
}

// The destructor gives back the held references through Clear; with no instance the delete does
// nothing.
void BallTrajectoryCache::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

BallTrajectoryCache::~BallTrajectoryCache() { Clear(); }

void BallTrajectoryCache::InvalidateAll() {
    if (!m_pInstance) return;
    ++m_pInstance->m_invalidations;
    m_pInstance->Clear();
}

// A trajectory that a caller counted up lives on outside the cache; the others end here. Resetting
// the whole slot also puts its last use back to 0.
void BallTrajectoryCache::Clear() {
    for (Slot& slot : m_slots) {
        if (slot.trajectory) slot.trajectory->ReleaseReference();
        slot = Slot();
    }
    ReleaseOverflow();
}

void BallTrajectoryCache::ReleaseOverflow() {
    // Emptied first: a release may destroy a trajectory.
    const int32_t count = m_overflowCount;
    m_overflowCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        BallTrajectory* t = m_overflow[i];
        m_overflow[i] = nullptr;
        t->ReleaseReference();
    }
}

// GetTrajectory and GetHeightTrajectory both come through here before they can reach Store, so
// leftovers never mix with the overflow of the present AI time and one shared m_overflowTime is
// enough.
void BallTrajectoryCache::BeginLookUp() {
    if (m_overflowCount > 0 && GetAiTime() != m_overflowTime) ReleaseOverflow();
}

int32_t BallTrajectoryCache::GetCachedCount() const {
    int32_t count = 0;
    for (const Slot& slot : m_slots) count += slot.trajectory ? 1 : 0;
    return count;
}

// Expects a new trajectory with no references. It goes to a free slot, else to the least recently
// used slot if that is old enough, else to the overflow; with all of them taken it is destroyed
// and null comes back.
BallTrajectory* BallTrajectoryCache::Store(BallTrajectory* made) {
    const float now = GetAiTime();
    Slot* target = nullptr;
    for (Slot& slot : m_slots)
        if (!slot.trajectory) {
            target = &slot;
            break;
        }
    if (!target) {
        // No slot is empty at this point, so the oldest one's trajectory can be released without a
        // null test.
        Slot* oldest = &m_slots[0];
        for (Slot& slot : m_slots)
            if (slot.lastUse < oldest->lastUse) oldest = &slot;
        // With a last use at 10.0, a request at 10.1 leaves the slot alone and one at 10.3 takes
        // it over.
        if (now - oldest->lastUse >= kReuseAge) {
            oldest->trajectory->ReleaseReference();
            oldest->trajectory = nullptr;
            target = oldest;
        }
    }
    if (target) {
        made->AddReference();
        target->trajectory = made;
        target->lastUse = now;
        return made;
    }
    // Every slot is fresh: the trajectory is answered uncached and held until
    // a later AI time, so that a caller using it within the frame never has
    // to count it down.
    if (m_overflowCount == kOverflowSlots) {
        // The new object has no references yet; counting up and down again brings it to 0, where
        // ReleaseReference destroys it.
        made->AddReference();
        made->ReleaseReference();
        return nullptr;
    }
    made->AddReference();
    m_overflow[m_overflowCount++] = made;
    m_overflowTime = now;
    return made;
}

BallTrajectory* BallTrajectoryCache::GetTrajectory(float distanceSpacing, float timeSpacing, float start, float end,
                                                   float minHeight, float maxHeight) {
    BeginLookUp();
    for (Slot& slot : m_slots) {
        BallTrajectory* t = slot.trajectory;
        // The height count must be 0 because height trajectories keep the default spacings 1.0 and
        // 0.3 and could otherwise answer a plain request.
        if (t && t->GetHeightCount() == 0 && SameRange(*t, start, end) && Same(t->GetDistanceSpacing(), distanceSpacing) &&
            Same(t->GetTimeSpacing(), timeSpacing) && Same(t->GetMinHeight(), minHeight) &&
            Same(t->GetMaxHeight(), maxHeight)) {
            slot.lastUse = GetAiTime();
            return t;
        }
    }
    Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    BallTrajectory* made = new BallTrajectory(game->GetBall());
    made->SetSpacing(distanceSpacing, timeSpacing);
    made->SetTimes(start, end);
    ++m_computations;
    if (!made->Compute(minHeight, maxHeight)) {
        made->AddReference();
        made->ReleaseReference();
        return nullptr;
    }
    return Store(made);
}

BallTrajectory* BallTrajectoryCache::GetDefaultTrajectory(float start, float end, float minHeight, float maxHeight) {
    return GetTrajectory(1.0f, 0.3f, start, end, minHeight, maxHeight);
}

namespace {

// Heights are compared in the order given, so a request for 1.0 and 2.0 does not find one stored
// as 2.0 and 1.0.
BallTrajectory* FindHeights(BallTrajectory* t, int32_t n, const float* heights, float start, float end, bool crossing) {
    if (!t || t->GetHeightCount() != n || !SameRange(*t, start, end)) return nullptr;
    // A band request is never answered with crossings, nor the reverse.
    if (t->GetHeightMode() != (crossing ? Trajectory::kHeightCrossings : Trajectory::kHeightBand)) return nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (!Same(t->GetHeight(i), heights[i])) return nullptr;
    return t;
}

}  // namespace

BallTrajectory* BallTrajectoryCache::GetHeightTrajectory(int32_t n, const float* heights, float start, float end,
                                                         bool crossings) {
    BeginLookUp();
    if (n < 1 || !heights) return nullptr;
    // Cut before the search, so that a request for 40 heights is looked up with the same 32 it
    // would be built with.
    if (n > BallTrajectory::kMaxHeights) n = BallTrajectory::kMaxHeights;
    for (Slot& slot : m_slots)
        if (BallTrajectory* t = FindHeights(slot.trajectory, n, heights, start, end, crossings)) {
            slot.lastUse = GetAiTime();
            return t;
        }
    Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    BallTrajectory* made = new BallTrajectory(game->GetBall());
    made->SetTimes(start, end);
    made->SetHeights(heights, n);
    made->SetHeightMode(crossings ? Trajectory::kHeightCrossings : Trajectory::kHeightBand);
    ++m_computations;
    made->Compute(Trajectory::kUnset, Trajectory::kNever);
    return Store(made);
}

BallTrajectory* BallTrajectoryCache::GetHeightBandTrajectory(int32_t n, const float* heights, float start, float end) {
    return GetHeightTrajectory(n, heights, start, end, false);
}

BallTrajectory* BallTrajectoryCache::GetHeightCrossingTrajectory(int32_t n, const float* heights, float start,
                                                                 float end) {
    return GetHeightTrajectory(n, heights, start, end, true);
}

}  // namespace Ai
