/*
 * Turns opponents near a search arc into blocked directions and then into the free directions left
 * between them. BuildBlockedArcs gathers the entries, sizes an arc for each and merges the results
 * into m_blocked; BuildFreeArcs subtracts these from the search arc into m_free, which FindFreeArc
 * then queries. Init has to come first, since it sets the search arc, limits and ball speed that
 * the later steps read. Offsets and sorting are taken from the start of the search arc, so an arc
 * running across that start needs its own handling in several places.
 */
#include "ai/ballplay/IntervalList.h"

#include <cmath>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"

namespace Ai {

namespace {

constexpr int32_t kMaxArcs = 32;
// The margin everybody gets on both sides, and the keeper's extra.
constexpr float kReachMargin = 1.0f;
constexpr float kKeeperMargin = 0.2f;
constexpr float kTooNear = 0.4f;
constexpr float kTopSpeedShare = 0.85f;

float Angle(const Vector3& v) { return GetHeading(v); }

// The arcs ordered counter-clockwise from the reference angle; an arc that
// runs across the reference comes first.
int32_t SortedArcs(const ArcSet& set, float reference, Arc* arcs) {
    // The count is cut to the buffer size because the loops here and in the callers index the
    // buffer by it.
    int32_t count = set.GetArcs(arcs, kMaxArcs);
    if (count > kMaxArcs) count = kMaxArcs;
    auto key = [reference](const Arc& arc) {
        // The key of -1 puts an arc running across the reference ahead of one starting exactly on
        // it, whose offset is 0.
        if (!arc.IsFullCircle() && arc.Contains(reference) && arc.GetStart() != reference) return -1.0f;
        return WrapAngleSub(arc.GetStart(), reference);
    };
    // Insertion sort; the strict comparison leaves arcs with equal keys in their given order.
    for (int32_t i = 1; i < count; ++i) {
        const Arc arc = arcs[i];
        const float k = key(arc);
        int32_t j = i;
        while (j > 0 && key(arcs[j - 1]) > k) {
            arcs[j] = arcs[j - 1];
            --j;
        }
        arcs[j] = arc;
    }
    return count;
}

}  // namespace

// The owner, excluded player and ball speed stay as they were; Init replaces them. The huge
// maximum distance stands for no limit.
void IntervalList::Reset() {
    m_entryCount = 0;
    m_windowMin = m_windowMax = 0.0f;
    m_searchArc = Arc();
    m_maximumDistance = 9e20f;
    m_blocked.Clear();
    m_free.Clear();
    m_blockedCount = 0;
}

// The owner and excluded player are kept as plain pointers, so both must stay alive while blocked
// arcs are built.
void IntervalList::Init(BallUserTactics* owner, const Arc& searchArc, float minDistance, float maxWindowDistance,
                        const Player* excluded, float maximumDistance, float ballSpeed) {
    m_pOwner = owner;
    m_searchArc = searchArc;
    m_windowMin = minDistance;
    m_windowMax = maxWindowDistance;
    m_pExcluded = excluded;
    m_maximumDistance = maximumDistance;
    m_ballSpeed = ballSpeed;
    // A list set up again starts from nothing blocked: arcs of an earlier
    // set-up would block directions nobody now covers.
    m_blocked.Clear();
    m_free.Clear();
    m_blockedCount = 0;
}

void IntervalList::GatherOpponents() {
    m_entryCount = 0;
    if (!m_pOwner || !m_pOwner->GetPlayer()) return;
    PlayerPositionMemory& memory = m_pOwner->GetMemory();
    const int32_t side = 1 - m_pOwner->GetPlayer()->GetTeamIndex();
    Arc gathering = m_searchArc;
    // The remembered angle only picks candidates. The wider arc lets in a man whose remembered
    // angle lies just outside but whose observed angle falls inside.
    gathering.Widen(kGatherWidening);
    for (int32_t i = 0; i < PlayerPositionMemory::kPlayersPerSide; ++i) {
        const PlayerPositionMemory::Record& record = memory.GetRecord(side, i);
        if (!record.valid || !record.seen) continue;
        if (!gathering.Contains(record.angle) && !(record.distance < kGatherNear)) continue;
        // The array has one slot more than kMaxEntries, so this write stays in bounds even when
        // the list is full.
        Entry& entry = m_entries[m_entryCount];
        entry.index = i;
        entry.side = side;
        memory.ObserveRequest(entry, 0.0f);
        // Only an entry inside the search arc itself is kept; the next one
        // overwrites any other.
        if (m_searchArc.Contains(entry.angle) && m_entryCount < kMaxEntries) ++m_entryCount;
    }
}

void IntervalList::SidewaysReach(float w, float v, float a, float b, float t, float& plus, float& minus) {
    // With w inside +-v, a positive a and a negative b both give acceleration times of zero or
    // more.
    w = w < -v ? -v : w > v ? v : w;
    // Without acceleration he keeps w for the whole time, which also avoids dividing by zero.
    float tau = a != 0.0f ? (v - w) / a : t;
    if (tau > t) tau = t;
    plus = w * tau + a * tau * tau * 0.5f + (t - tau > 0.0f ? t - tau : 0.0f) * v;
    float tau2 = b != 0.0f ? (-v - w) / b : t;
    if (tau2 > t) tau2 = t;
    minus = w * tau2 + b * tau2 * tau2 * 0.5f - (t - tau2 > 0.0f ? t - tau2 : 0.0f) * v;
    plus += kReachMargin;
    minus -= kReachMargin;
}

// The sideways reach is laid across the line of sight and seen as an angle from the origin, so the
// same reach blocks more when he is closer: 6 m to one side at 10 m is about 31 degrees, at 20 m
// about 17.
Arc IntervalList::GetReachArc(const Entry& entry, const Vector3& origin) const {
    Vector3 toHim = entry.position - origin;
    toHim.y = 0.0f;
    const float d = toHim.Length();
    // So close, the direction to him means little; the empty arc makes BuildBlockedArcs pass him
    // over.
    if (d < kTooNear) return Arc();
    const Vector3 u = toHim * (1.0f / d);
    // The line of sight turned a quarter on the ground: u = (1, 0, 0) gives n = (0, 0, 1).
    const Vector3 n(-u.z, 0.0f, u.x, 0.0f);
    const float speed = m_ballSpeed < kMinimumBallSpeed ? kMinimumBallSpeed : m_ballSpeed;
    const float reach = entry.distance < m_maximumDistance ? entry.distance : m_maximumDistance;
    // The time the ball needs to get to him, 2 s for 20 m at 10 m/s.
    float t = reach / speed;
    if (t < 0.0f) t = 0.0f;

    const Game* game = Game::m_pInstance;
    const Team* team = game ? game->GetTeam(entry.side ? 1 : 0) : nullptr;
    const Player* player =
        team && entry.index >= 0 && entry.index < team->GetPlayerCount() ? team->GetPlayer(entry.index) : nullptr;
    // Without a player to ask, the fallback figures give 0.85 * 8 = 6.8 m/s.
    const float v = kTopSpeedShare * (player ? player->GetTopSpeed() : 8.0f);
    const float a = player ? player->GetSkillVarianceUpper() : 14.5f;
    const float b = player ? player->GetSkillVarianceLower() : -14.5f;
    float plus = 0.0f, minus = 0.0f;
    SidewaysReach(entry.velocity.Dot(n), v, a, b, t, plus, minus);
    // Index 0 counts as the keeper if the team has one; his margin becomes 1.2 m on each side.
    if (entry.index == 0 && team && team->GetKeeper()) {
        plus += kKeeperMargin;
        minus -= kKeeperMargin;
    }
    return Arc(Angle(entry.position + n * minus - origin), Angle(entry.position + n * plus - origin));
}

// m_blockedCount counts the arcs entered, not those left after merging, so it can exceed
// m_blocked.GetCount().
void IntervalList::AddBlockedArc(const Arc& arc) {
    m_blocked.AddMerged(arc, m_searchArc.GetStart());
    ++m_blockedCount;
}

void IntervalList::MergeCloseArcs() {
    Arc arcs[kMaxArcs];
    int32_t count = SortedArcs(m_blocked, m_searchArc.GetStart(), arcs);
    if (count < 2) return;
    int32_t i = 0;
    while (i + 1 < count) {
        // After a merge i stays put, so the longer arc is tested against its next neighbour too:
        // 10-20, 20.5-30 and 30.5-40 degrees end as 10-40.
        if (WrapAngleSub(arcs[i + 1].GetStart(), arcs[i].GetEnd()) < kMergeGap) {
            arcs[i] = Arc(arcs[i].GetStart(), arcs[i + 1].GetEnd());
            for (int32_t k = i + 1; k + 1 < count; ++k) arcs[k] = arcs[k + 1];
            --count;
        } else {
            ++i;
        }
    }
    if (count == 1) {
        // The one arc left may nearly meet itself; the remaining sliver is closed, and
        // BuildFreeArcs then finds nothing free.
        if (WrapAngleSub(arcs[0].GetStart(), arcs[0].GetEnd()) < kMergeGap) arcs[0] = Arc::FullCircle();
    } else if (WrapAngleSub(arcs[0].GetStart(), arcs[count - 1].GetEnd()) < kMergeGap) {
        // The last and first arcs meet round the circle: 300-359.5 and 0-40 degrees become 300-40,
        // and the old first arc is dropped.
        arcs[count - 1] = Arc(arcs[count - 1].GetStart(), arcs[0].GetEnd());
        for (int32_t k = 0; k + 1 < count; ++k) arcs[k] = arcs[k + 1];
        --count;
    }
    m_blocked.Clear();
    for (int32_t k = 0; k < count; ++k) m_blocked.Append(arcs[k]);
}

// Blocked arcs already present are kept and added to, so a fresh build needs Init or Reset before
// it.
int32_t IntervalList::BuildBlockedArcs() {
    GatherOpponents();
    const Vector3 origin = m_pOwner ? m_pOwner->GetMemory().GetBallUsePoint() : Vector3();
    for (int32_t i = 0; i < m_entryCount; ++i) {
        const Entry& entry = m_entries[i];
        // Opponents inside the distance window, both ends included, block nothing.
        if (entry.distance >= m_windowMin && entry.distance <= m_windowMax) continue;
        const Arc reach = GetReachArc(entry, origin);
        if (reach.GetWidth() <= 0.0f || !reach.Overlaps(m_searchArc)) continue;
        // Anyone beyond the limit is dropped here, so the distance cap in GetReachArc matters only
        // to its other callers.
        if (entry.distance > m_maximumDistance) continue;
        if (m_pExcluded && m_pExcluded->GetIndex() == entry.index && m_pExcluded->GetTeamIndex() == entry.side)
            continue;
        AddBlockedArc(reach);
    }
    MergeCloseArcs();
    return m_blocked.GetCount();
}

void IntervalList::BuildFreeArcs(int32_t maxCount) {
    m_free.Clear();
    Arc arcs[kMaxArcs];
    const float start = m_searchArc.GetStart();
    const int32_t count = SortedArcs(m_blocked, start, arcs);
    if (count == 0) {
        m_free.Append(m_searchArc);
    } else if (!arcs[0].IsFullCircle()) {
        // Walked as offsets from the search arc's start: the part before the
        // first blocked arc goes first, the gaps between blocked arcs and the
        // part after the last one by width. An arc wrapping round through the
        // search arc's start covers its beginning; pieces of no width are no
        // free direction.
        float width = m_searchArc.IsFullCircle() ? kTwoPi : m_searchArc.GetWidth();
        // An arc running across the start also covers the search arc's tail
        // from its own start on.
        if (arcs[0].Contains(start) && arcs[0].GetStart() != start) {
            // For a search arc of 0-300 degrees and a blocked arc of 280-20, the width shrinks to
            // 280 and the free part is 20-280.
            const float tail = WrapAngleSub(arcs[0].GetStart(), start);
            if (tail < width) width = tail;
        }
        // The furthest offset blocked so far. With a search arc of 0-90 and blocked arcs 20-30 and
        // 50-60, the pieces are 0-20, 30-50 and 60-90.
        float covered = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            const Arc& arc = arcs[i];
            const bool acrossStart = arc.Contains(start) && arc.GetStart() != start;
            const float from = acrossStart ? 0.0f : WrapAngleSub(arc.GetStart(), start);
            const float to = acrossStart ? WrapAngleSub(arc.GetEnd(), start) : from + arc.GetWidth();
            if (from > covered && covered < width) {
                const float end = from < width ? from : width;
                const Arc piece(WrapAngleAdd(start, covered), WrapAngleAdd(start, end));
                if (i == 0)
                    m_free.Append(piece);
                else
                    m_free.InsertByWidth(piece);
            }
            // It only grows, so an arc lying inside an earlier one cannot reopen covered ground.
            if (to > covered) covered = to;
        }
        // Something is covered by now: the piece never starts on its own end.
        if (covered < width) m_free.InsertByWidth(Arc(WrapAngleAdd(start, covered), WrapAngleAdd(start, width)));
    }
    Arc kept[kMaxArcs];
    int32_t held = m_free.GetArcs(kept, kMaxArcs);
    // The cut keeps the arcs that stand first in the list's order.
    if (held > maxCount) {
        if (held > kMaxArcs) held = kMaxArcs;
        m_free.Clear();
        for (int32_t i = 0; i < maxCount && i < held; ++i) m_free.Append(kept[i]);
    }
}

Arc IntervalList::FindFreeArc(float angle) const {
    if (m_searchArc.GetWidth() <= 0.0f) return Arc::FullCircle();
    Arc arcs[kMaxArcs];
    int32_t count = m_free.GetArcs(arcs, kMaxArcs);
    if (count > kMaxArcs) count = kMaxArcs;
    for (int32_t i = 0; i < count; ++i)
        if (arcs[i].Contains(angle)) return arcs[i];
    // A second pass with a tiny tolerance catches an angle that rounding has put just off an edge.
    // The arc is returned unwidened, so it may not strictly contain the angle.
    for (int32_t i = 0; i < count; ++i) {
        Arc widened = arcs[i];
        widened.Widen(1e-5f);
        if (widened.Contains(angle)) return arcs[i];
    }
    return Arc();
}

}  // namespace Ai
