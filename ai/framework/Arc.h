#pragma once
// Arcs: intervals of ground-plane headings running counter-clockwise from a
// start angle to an end angle, each in 0..2pi; the full circle is (0, 2pi).
// Arc sets keep several of them in a ring list on the AI heap, used to track
// which directions are blocked or free.
#include <cstdint>

#include "ai/framework/AiMaths.h"
#include "core/Vector3.h"

namespace Ai {

class Arc {
public:
    constexpr Arc() = default;
    constexpr Arc(float start, float end) : m_start(start), m_end(end) {}
    static constexpr Arc FullCircle() { return Arc(0.0f, kTwoPi); }

    float GetStart() const { return m_start; }
    float GetEnd() const { return m_end; }
    float GetWidth() const { return WrapAngleSub(m_end, m_start); }
    bool IsFullCircle() const { return GetWidth() >= kTwoPi; }
    bool operator==(const Arc& other) const { return m_start == other.m_start && m_end == other.m_end; }

    // The shorter way between the two angles.
    void Set(float a, float b);
    bool Contains(float angle) const { return WrapAngleSub(m_end, angle) <= GetWidth(); }
    // The angle when contained, else the nearer end (the end angle on a tie).
    float Clamp(float angle) const;
    // The wrapped difference that takes the angle to the nearer end.
    float GetSignedOffsetToNearestEnd(float angle) const;
    // Both sides out by w; the full circle once that covers it.
    void Widen(float w);
    // Widened by w, but never beyond maximum (then maximum wide about the
    // middle).
    void WidenUpTo(float w, float maximum);
    void SetWidthAroundMid(float width);
    float GetMidAngle() const { return WrapAngleAdd(m_start, GetWidth() * 0.5f); }
    float DistanceToEnds(float angle) const;
    // 0 inside, else the distance to the nearer end.
    float DistanceTo(float angle) const { return Contains(angle) ? 0.0f : DistanceToEnds(angle); }
    bool Intersects(const Arc& other) const;
    // An end of one strictly inside the other, or equal arcs: touching at an
    // end is not overlapping.
    bool Overlaps(const Arc& other) const;
    // Grows to the union with an intersecting arc; false, unchanged, when
    // they do not intersect.
    bool Merge(const Arc& other);
    // The common part: one piece, or two when each arc wraps around through
    // the other; an empty piece is (0, 0).
    void Intersection(const Arc& other, Arc* first, Arc* second) const;
    // The angle clamped into this arc shrunk by the margin on both sides (to
    // its middle when narrower than twice the margin).
    float ClosestInside(float margin, float angle) const;

private:
    // Strictly between start and end, going counter-clockwise.
    bool StrictlyInside(float angle) const {
        const float d = WrapAngleSub(angle, m_start);
        return d > 0.0f && d < GetWidth();
    }

    float m_start = 0.0f;
    float m_end = 0.0f;
};

class ArcSet {
public:
    ArcSet();
    ~ArcSet() { Clear(); }
    ArcSet(const ArcSet&) = delete;
    ArcSet& operator=(const ArcSet&) = delete;

    // Gives every node back to the AI heap.
    void Clear();
    bool IsEmpty() const { return m_head.next == &m_head; }
    int32_t GetCount() const;
    // The arcs in list order; writes up to max and answers the count.
    int32_t GetArcs(Arc* out, int32_t max) const;

    void Append(const Arc& arc);
    // Widest first.
    void InsertByWidth(const Arc& arc);
    // Nearest to the angle first.
    void InsertByDistance(const Arc& arc, float angle);
    // Merges the arc with those it meets; a new arc goes in counter-clockwise
    // order from the angle. Arcs no wider than 0.00001 rad are dropped.
    void AddMerged(const Arc& arc, float angle);
    // The angle when an arc holds it, else the closest point (with the
    // margin) of the nearest arc.
    float SnapAngle(float angle, float margin) const;
    // Adds the gaps (wider than 0.02 rad) between the source's consecutive
    // arcs: by width when the angle is kUnsetLow, else by distance from it.
    void AddComplement(const ArcSet& source, float angle);

private:
    struct Node {
        Node* next;
        Node* previous;
        Arc arc;
    };
    void InsertBefore(Node* at, const Arc& arc);
    void Remove(Node* node);
    // Merges node with its successor for as long as they overlap.
    void AbsorbOverlappingFollowers(Node* node);

    Node m_head;  // the sentinel
};

// For each triangle (three corners), the arc of headings from the centre that
// it covers, merged into the set.
void AddTriangleShadows(const Vector3& centre, const Vector3 (*triangles)[3], ArcSet& set, int32_t count);
bool IsDirectionInArc(const Vector3& from, const Vector3& to, const Arc& arc);
// The signed angle that takes the heading from one point to the other onto
// the arc's nearer end.
float GetDirectionCorrection(const Vector3& from, const Vector3& to, const Arc& arc);

}  // namespace Ai
