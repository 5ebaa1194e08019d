/*
 * Tests, widens and merges intervals of ground-plane headings, and keeps groups of them in a ring
 * list so that blocked directions can be gathered and the free ones read off. Triangles seen from
 * a centre become arcs, AddMerged folds each into a set, and AddComplement fills a second set with
 * the gaps between neighbours. That last step pairs arcs in list order, so its source should be
 * built with AddMerged, not sorted by width or distance. The nodes live on the AI heap, which must
 * exist before the first insertion and outlast each set that still holds arcs.
 */
#include "ai/framework/Arc.h"

#include <cmath>
#include <new>

#include "ai/framework/MemMngr.h"
#include "core/CrashScreen.h"

namespace Ai {

// The ends swap when b lies clockwise of a. Set(0.5, 6.0) has a wrapped difference of about -0.78,
// so the arc runs from 6.0 through zero to 0.5.
void Arc::Set(float a, float b) {
    m_start = a;
    m_end = b;
    if (WrapAngleDiff(b, a) < 0.0f) {
        m_start = b;
        m_end = a;
    }
}

float Arc::Clamp(float angle) const {
    if (Contains(angle)) return angle;
    // Wrapped differences let an end be near across zero: for the arc (1, 2) and the angle 6.2 the
    // start is about 1.08 away and the end 2.08, so the start wins.
    return std::fabs(WrapAngleDiff(angle, m_start)) < std::fabs(WrapAngleDiff(angle, m_end)) ? m_start : m_end;
}

// Containment is not tested, so an angle inside gets an offset too: for the arc (1, 2), 1.2 gives
// -0.2 and 2.5 gives -0.5.
float Arc::GetSignedOffsetToNearestEnd(float angle) const {
    const float toStart = WrapAngleDiff(m_start, angle);
    const float toEnd = WrapAngleDiff(m_end, angle);
    return std::fabs(toStart) < std::fabs(toEnd) ? toStart : toEnd;
}

void Arc::Widen(float w) {
    // Without this test the ends would pass each other and leave a sliver: width 6 widened by 0.2
    // on both sides would read as about 0.12.
    if (GetWidth() + 2.0f * w >= kTwoPi) {
        *this = FullCircle();
        return;
    }
    m_start = WrapAngleAdd(m_start, -w);
    m_end = WrapAngleAdd(m_end, w);
}

// An arc that is already wider than the maximum is narrowed to it.
void Arc::WidenUpTo(float w, float maximum) {
    if (GetWidth() + 2.0f * w >= maximum)
        SetWidthAroundMid(maximum);
    else
        Widen(w);
}

void Arc::SetWidthAroundMid(float width) {
    // Both ends at mid +- pi would meet and leave an empty arc.
    if (width >= kTwoPi) {
        *this = FullCircle();
        return;
    }
    // The middle depends on both ends, so it is taken before either is changed.
    const float mid = GetMidAngle();
    m_start = WrapAngleAdd(mid, -0.5f * width);
    m_end = WrapAngleAdd(mid, 0.5f * width);
}

float Arc::DistanceToEnds(float angle) const {
    const float toStart = std::fabs(WrapAngleDiff(angle, m_start));
    const float toEnd = std::fabs(WrapAngleDiff(angle, m_end));
    return toStart < toEnd ? toStart : toEnd;
}

// A fourth test is not needed: if the other arc holds only this arc's end, its own start must lie
// in this arc. Arcs that just touch count as intersecting.
bool Arc::Intersects(const Arc& other) const {
    return Contains(other.m_start) || Contains(other.m_end) || other.Contains(m_start);
}

// Equal arcs need their own test, because neither has an end strictly inside the other.
bool Arc::Overlaps(const Arc& other) const {
    return StrictlyInside(other.m_start) || StrictlyInside(other.m_end) || other.StrictlyInside(m_start) ||
           other.StrictlyInside(m_end) || *this == other;
}

bool Arc::Merge(const Arc& other) {
    // When each arc holds the other's start, together they go all the way round, as (0, 4) and (3,
    // 1) do. Equal starts are left out, since one arc then simply covers the other.
    if (IsFullCircle() || other.IsFullCircle() ||
        (Contains(other.m_start) && other.Contains(m_start) && m_start != other.m_start)) {
        *this = FullCircle();
        return true;
    }
    if (!Intersects(other)) return false;
    // An end moves only if it lies in the other arc: (1, 2) with (1.5, 3) becomes (1, 3). If
    // neither does, this arc already covers the other and stays as it is.
    const bool endInside = other.Contains(m_end);
    const bool startInside = other.Contains(m_start);
    if (endInside) m_end = other.m_end;
    if (startInside) m_start = other.m_start;
    return true;
}

void Arc::Intersection(const Arc& other, Arc* first, Arc* second) const {
    *first = Arc();
    *second = Arc();
    // Full circles and equal arcs are settled first. They can pass all four containment tests
    // below and would be mistaken for the two-piece case.
    if (IsFullCircle()) {
        *first = other;
        return;
    }
    if (other.IsFullCircle() || *this == other) {
        *first = *this;
        return;
    }
    const bool holdsOtherStart = Contains(other.m_start), holdsOtherEnd = Contains(other.m_end);
    const bool otherHoldsStart = other.Contains(m_start), otherHoldsEnd = other.Contains(m_end);
    // For (0, 4) and (3, 1) the pieces are (3, 4) and (0, 1).
    if (holdsOtherStart && holdsOtherEnd && otherHoldsStart && otherHoldsEnd) {
        // Each wraps round through the other: the common part is in two.
        *first = Arc(other.m_start, m_end);
        *second = Arc(m_start, other.m_end);
    } else if (holdsOtherStart && holdsOtherEnd) {
        *first = other;
    } else if (otherHoldsStart && otherHoldsEnd) {
        *first = *this;
    } else if (holdsOtherStart) {
        *first = Arc(other.m_start, m_end);
    } else if (holdsOtherEnd) {
        *first = Arc(m_start, other.m_end);
    }
}

float Arc::ClosestInside(float margin, float angle) const {
    if (IsFullCircle()) return angle;
    // Shrinking a narrower arc would make its ends cross, and it would then read as nearly the
    // whole circle.
    if (GetWidth() < 2.0f * margin) return GetMidAngle();
    return Arc(WrapAngleAdd(m_start, margin), WrapAngleAdd(m_end, -margin)).Clamp(angle);
}

namespace {
constexpr float kMinimumMergedWidth = 0.00001f;
constexpr float kMinimumGap = 0.02f;
}  // namespace

ArcSet::ArcSet() {
    // An empty ring is the sentinel linked to itself, so inserting and removing need no null
    // checks.
    m_head.next = &m_head;
    m_head.previous = &m_head;
}

void ArcSet::Clear() {
    while (!IsEmpty()) Remove(m_head.next);
}

int32_t ArcSet::GetCount() const {
    int32_t count = 0;
    for (const Node* node = m_head.next; node != &m_head; node = node->next) ++count;
    return count;
}

int32_t ArcSet::GetArcs(Arc* out, int32_t max) const {
    int32_t count = 0;
    for (const Node* node = m_head.next; node != &m_head; node = node->next) {
        if (count < max) out[count] = node->arc;
        // Arcs that did not fit are counted too, so an answer above max means some were left out.
        ++count;
    }
    return count;
}

void ArcSet::InsertBefore(Node* at, const Arc& arc) {
    if (!MemMngr::m_pInstance) FatalErrorScreen("AI arc made with no AI heap");
    Node* node = new (MemMngr::m_pInstance->Allocate(sizeof(Node))) Node{at, at->previous, arc};
    // This must come before at->previous is overwritten, as that link is still the way to the old
    // predecessor.
    at->previous->next = node;
    at->previous = node;
}

// Never pass the sentinel: it is a member of the set, not a block from the heap.
void ArcSet::Remove(Node* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    MemMngr::m_pInstance->Free(node);
}

void ArcSet::Append(const Arc& arc) { InsertBefore(&m_head, arc); }

// Among equal widths the new arc goes last.
void ArcSet::InsertByWidth(const Arc& arc) {
    const float width = arc.GetWidth();
    Node* node = m_head.next;
    while (node != &m_head && !(node->arc.GetWidth() < width)) node = node->next;
    InsertBefore(node, arc);
}

// Among equal distances the new arc goes first, so of several arcs holding the angle (distance 0)
// the latest leads.
void ArcSet::InsertByDistance(const Arc& arc, float angle) {
    const float distance = arc.DistanceTo(angle);
    Node* node = m_head.next;
    while (node != &m_head && node->arc.DistanceTo(angle) < distance) node = node->next;
    InsertBefore(node, arc);
}

void ArcSet::AbsorbOverlappingFollowers(Node* node) {
    Node* follower = node->next;
    while (follower != &m_head) {
        // Read now, because Remove frees the follower.
        Node* next = follower->next;
        if (node->arc.Overlaps(follower->arc)) {
            node->arc.Merge(follower->arc);
            Remove(follower);
        }
        follower = next;
    }
}

void ArcSet::AddMerged(const Arc& arc, float angle) {
    if (arc.GetWidth() <= kMinimumMergedWidth) return;
    if (IsEmpty()) {
        Append(arc);
        return;
    }
    bool merged = false;
    // The first arc that meets the new one takes it in, then swallows later arcs it has grown
    // over: adding (1.5, 3.5) to (1, 2) and (3, 4) leaves only (1, 4).
    for (Node* node = m_head.next; node != &m_head; node = node->next) {
        if (node->arc.Merge(arc)) {
            AbsorbOverlappingFollowers(node);
            merged = true;
            break;
        }
    }
    if (!merged) {
        // Starts are compared by their counter-clockwise offset from the angle, so calls on one
        // set should all pass the same angle to keep its order consistent.
        const float offset = WrapAngleSub(arc.GetStart(), angle);
        Node* node = m_head.next;
        while (node != &m_head && !(WrapAngleSub(node->arc.GetStart(), angle) > offset)) node = node->next;
        InsertBefore(node, arc);
    }
    if (m_head.next->next == &m_head) return;
    Node* node = m_head.next;
    while (node->next != &m_head) {
        if (node->arc.Overlaps(node->next->arc)) {
            node->arc.Merge(node->next->arc);
            // The node stays current after a merge, so that the grown arc is tested against its
            // next neighbour.
            Remove(node->next);
        } else {
            node = node->next;
        }
    }
    // The ring closes: the last arc may reach round into the first, and a
    // set with overlapping arcs would give false gaps to its complement.
    Node* first = m_head.next;
    Node* last = m_head.previous;
    if (first != last && first->arc.Overlaps(last->arc)) {
        first->arc.Merge(last->arc);
        Remove(last);
    }
}

float ArcSet::SnapAngle(float angle, float margin) const {
    const Node* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const Node* node = m_head.next; node != &m_head; node = node->next) {
        // The margin is not applied here: an angle inside an arc comes back unchanged, however
        // close to an end.
        if (node->arc.Contains(angle)) return angle;
        const float distance = node->arc.DistanceToEnds(angle);
        if (!nearest || distance < nearestDistance) {
            nearest = node;
            nearestDistance = distance;
        }
    }
    return nearest ? nearest->arc.ClosestInside(margin, angle) : angle;
}

void ArcSet::AddComplement(const ArcSet& source, float angle) {
    if (source.IsEmpty()) {
        Append(Arc::FullCircle());
        return;
    }
    for (const Node* node = source.m_head.next; node != &source.m_head; node = node->next) {
        // The last arc is paired with the first: (1, 2) and (4, 5) give the gaps (2, 4) and (5,
        // 1). A lone arc is its own follower, and its gap is the rest of the circle.
        const Node* following = node->next != &source.m_head ? node->next : source.m_head.next;
        // Arcs that meet or overlap leave no gap (and a single full circle
        // leaves none either).
        if (following != node && following->arc.Contains(node->arc.GetEnd())) continue;
        const Arc gap(node->arc.GetEnd(), following->arc.GetStart());
        if (node->arc.IsFullCircle() || !(gap.GetWidth() > kMinimumGap)) continue;
        if (angle == kUnsetLow)
            InsertByWidth(gap);
        else
            InsertByDistance(gap, angle);
    }
}

void AddTriangleShadows(const Vector3& centre, const Vector3 (*triangles)[3], ArcSet& set, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const float a = GetHeading(triangles[i][0] - centre);
        const float b = GetHeading(triangles[i][1] - centre);
        const float c = GetHeading(triangles[i][2] - centre);
        // The shadow runs between the first two corners; the third marks
        // the side left out.
        Arc shadow(a, b);
        if (shadow.Contains(c)) shadow = Arc(b, a);
        set.AddMerged(shadow, 0.0f);
    }
}

bool IsDirectionInArc(const Vector3& from, const Vector3& to, const Arc& arc) {
    return arc.Contains(GetHeading(to - from));
}

// Not zero for a direction already inside the arc; IsDirectionInArc tells the two cases apart.
float GetDirectionCorrection(const Vector3& from, const Vector3& to, const Arc& arc) {
    return arc.GetSignedOffsetToNearestEnd(GetHeading(to - from));
}

}  // namespace Ai
