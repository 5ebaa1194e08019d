#pragma once
// Which directions from the ball-use point an opponent cannot cut off before
// the ball passes him: the opponents the ball user believes near the search
// arc, each turned into the arc he can reach sideways in the time the ball
// needs to get to him, merged, and the free arcs that remain.
#include <cstdint>

#include "ai/ballplay/PlayerPositionMemory.h"
#include "ai/framework/Arc.h"

namespace Ai {

class BallUserTactics;
class Player;

class IntervalList {
public:
    static constexpr int32_t kMaxEntries = 11;
    // Below this gap two blocked arcs become one.
    static constexpr float kMergeGap = 0.017453292f;
    // Who is gathered: the search arc widened by 30 degrees, or anyone seen
    // within 5 m.
    static constexpr float kGatherWidening = 0.5235988f;
    static constexpr float kGatherNear = 5.0f;
    // Slower balls count as this (m/s): the reach time divides by it.
    static constexpr float kMinimumBallSpeed = 1e-3f;

    using Entry = PlayerPositionMemory::Observation;

    IntervalList() { Reset(); }
    IntervalList(const IntervalList&) = delete;
    IntervalList& operator=(const IntervalList&) = delete;

    void Reset();
    void Init(BallUserTactics* owner, const Arc& searchArc, float minDistance, float maxWindowDistance,
              const Player* excluded, float maximumDistance, float ballSpeed);
    // Gathers the opponents, enters their reach arcs and merges close arcs;
    // answers the number of blocked arcs left.
    int32_t BuildBlockedArcs();
    void BuildFreeArcs(int32_t maxCount = 2147483647);
    // The free arc holding the angle; the full circle for a zero-width
    // search arc; (0, 0) when none holds it.
    Arc FindFreeArc(float angle) const;
    void AddBlockedArc(const Arc& arc);

    // How far an opponent moving sideways at w (clamped to +-v) reaches in t
    // seconds towards +n (accelerating at a) and -n (at b, negative), the
    // 1 m margins included.
    static void SidewaysReach(float w, float v, float a, float b, float t, float& plus, float& minus);
    // The reach arc of one entry seen from the origin (empty when he stands
    // within 0.4 m of it).
    Arc GetReachArc(const Entry& entry, const Vector3& origin) const;

    const ArcSet& GetBlockedArcs() const { return m_blocked; }
    const ArcSet& GetFreeArcs() const { return m_free; }
    int32_t GetBlockedArcCount() const { return m_blockedCount; }
    int32_t GetEntryCount() const { return m_entryCount; }
    const Entry& GetEntry(int32_t i) const { return m_entries[i]; }
    const Arc& GetSearchArc() const { return m_searchArc; }

private:
    void GatherOpponents();
    void MergeCloseArcs();

    Entry m_entries[kMaxEntries + 1];
    uint16_t m_entryCount = 0;
    float m_windowMin = 0.0f;
    float m_windowMax = 0.0f;
    Arc m_searchArc;
    float m_maximumDistance = 9e20f;
    BallUserTactics* m_pOwner = nullptr;
    ArcSet m_blocked;
    ArcSet m_free;
    int32_t m_blockedCount = 0;
    float m_ballSpeed = 0.0f;
    const Player* m_pExcluded = nullptr;
};

}  // namespace Ai
