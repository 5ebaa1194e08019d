/*
 * Checks Arc, a span of headings that rises from a start to an end and may pass 0, and ArcSet, an
 * ordered collection of such arcs. The Arc tests need no set-up, while the ArcSet tests build on
 * AiHeapTest because the sets take their storage from the AI heap. Set results are copied into
 * vectors, so a single comparison covers both the arcs and their order. The last test derives arcs
 * from triangles seen from a point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/framework/Arc.h"
#include "AiHeapFixture.h"

namespace {

using Ai::Arc;
using Ai::kPi;
using Ai::kTwoPi;

TEST(AiArcTest, SetTakesTheShorterWayAcrossZero) {
    Arc arc;
    // From 0.5 up to 6 is 5.5 wide, while from 6 across 0 to 0.5 is only 0.7832, so Set picks the
    // latter and orders the ends to suit. The two-argument constructor keeps the order it is
    // given, and so can make the wider arc.
    arc.Set(6.0f, 0.5f);
    EXPECT_EQ(arc.GetStart(), 6.0f);
    EXPECT_EQ(arc.GetEnd(), 0.5f);
    EXPECT_NEAR(arc.GetWidth(), 0.7832f, 1e-4f);
    EXPECT_TRUE(arc.Contains(0.0f));
    EXPECT_TRUE(arc.Contains(kTwoPi));
    EXPECT_TRUE(arc.Contains(6.2f));
    EXPECT_FALSE(arc.Contains(3.0f));
    // The other order gives the same arc.
    Arc swapped;
    swapped.Set(0.5f, 6.0f);
    EXPECT_EQ(swapped, arc);
}

TEST(AiArcTest, TheFullCircleHoldsBothEndsAndEverything) {
    const Arc full = Arc::FullCircle();
    EXPECT_TRUE(full.IsFullCircle());
    EXPECT_FLOAT_EQ(full.GetWidth(), kTwoPi);
    for (float a : {0.0f, 1.0f, kPi, kTwoPi}) EXPECT_TRUE(full.Contains(a)) << a;
    EXPECT_FLOAT_EQ(full.GetMidAngle(), kPi);
    EXPECT_EQ(full.DistanceTo(4.0f), 0.0f);
    // The first argument is the margin, the second the angle. A full circle has no ends to keep
    // away from, so the angle comes back unchanged.
    EXPECT_EQ(full.ClosestInside(0.5f, 0.1f), 0.1f);
    // An arc from 0 to 0 is empty, not full.
    EXPECT_FALSE(Arc(0.0f, 0.0f).IsFullCircle());
    EXPECT_EQ(Arc(0.0f, 0.0f).GetWidth(), 0.0f);
}

TEST(AiArcTest, ClampAndOffsetsGoToTheNearerEnd) {
    const Arc arc(1.0f, 2.0f);
    struct Case {
        float angle, clamped, offset, distance;
    };
    const Case cases[] = {
        {1.5f, 1.5f, 0.5f, 0.0f},  // inside: equally far from both ends, the end wins
        {0.5f, 1.0f, 0.5f, 0.5f},
        {2.25f, 2.0f, -0.25f, 0.25f},
        // 6 lies 1.28 from the start across 0 and 4 from the end.
        {6.0f, 1.0f, 1.0f + kTwoPi - 6.0f, 1.0f + kTwoPi - 6.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(arc.Clamp(c.angle), c.clamped) << c.angle;
        // The signed offset is what must be added to the angle to reach the nearer end, even from
        // inside the arc. DistanceTo tells how far outside the angle lies, so 1.5 gives an offset
        // of 0.5 but a distance of 0.
        EXPECT_NEAR(arc.GetSignedOffsetToNearestEnd(c.angle), c.offset, 1e-5f) << c.angle;
        EXPECT_NEAR(arc.DistanceTo(c.angle), c.distance, 1e-5f) << c.angle;
    }
}

TEST(AiArcTest, WideningWrapsAndStopsAtTheFullCircle) {
    Arc arc(0.1f, 0.5f);
    // Both ends move outwards by the full amount: 0.1 - 0.2 = -0.1 wraps to 2pi - 0.1, and 0.5
    // becomes 0.7.
    arc.Widen(0.2f);
    EXPECT_NEAR(arc.GetStart(), kTwoPi - 0.1f, 1e-5f);
    EXPECT_NEAR(arc.GetEnd(), 0.7f, 1e-5f);

    Arc wide(0.0f, 6.0f);
    // The new width would be 6 + 0.4 = 6.4, more than 2pi, so the ends would pass each other if
    // the arc did not become the full circle.
    wide.Widen(0.2f);
    EXPECT_TRUE(wide.IsFullCircle());

    Arc capped(1.0f, 2.0f);
    // Widening by 0.5 at each end would make the arc 2 wide. The cap of 1.5 leaves 0.5 to share
    // out, so each end moves by 0.25.
    capped.WidenUpTo(0.5f, 1.5f);
    EXPECT_NEAR(capped.GetStart(), 0.75f, 1e-5f);
    EXPECT_NEAR(capped.GetEnd(), 2.25f, 1e-5f);
    Arc free(1.0f, 2.0f);
    free.WidenUpTo(0.1f, 1.5f);
    EXPECT_NEAR(free.GetWidth(), 1.2f, 1e-5f);
    // A cap of the whole circle gives the full circle, not an empty arc.
    Arc whole(1.0f, 2.0f);
    whole.WidenUpTo(4.0f, kTwoPi);
    EXPECT_TRUE(whole.IsFullCircle());
}

TEST(AiArcTest, IntersectsOverlapsAndMerges) {
    struct Case {
        const char* name;
        Arc a, b;
        bool intersects, overlaps;
        Arc merged;
    };
    // Fills the merged column of the row that does not merge; the loop compares that row with its
    // unchanged first arc instead.
    const Arc none(-1.0f, -1.0f);
    const Case cases[] = {
        {"apart", Arc(0.5f, 1.0f), Arc(2.0f, 3.0f), false, false, none},
        {"touching", Arc(1.0f, 2.0f), Arc(2.0f, 3.0f), true, false, Arc(1.0f, 3.0f)},
        {"overlapping", Arc(1.0f, 2.5f), Arc(2.0f, 3.0f), true, true, Arc(1.0f, 3.0f)},
        {"inside", Arc(1.0f, 3.0f), Arc(1.5f, 2.0f), true, true, Arc(1.0f, 3.0f)},
        {"around", Arc(1.5f, 2.0f), Arc(1.0f, 3.0f), true, true, Arc(1.0f, 3.0f)},
        {"across zero", Arc(6.0f, 0.5f), Arc(0.2f, 1.0f), true, true, Arc(6.0f, 1.0f)},
        {"equal", Arc(1.0f, 2.0f), Arc(1.0f, 2.0f), true, true, Arc(1.0f, 2.0f)},
        // Each holds the other's start: together they go all the way round.
        {"closing the ring", Arc(0.0f, 4.0f), Arc(3.0f, 1.0f), true, true, Arc::FullCircle()},
        {"with the full circle", Arc(1.0f, 2.0f), Arc::FullCircle(), true, true, Arc::FullCircle()},
    };
    // Sharing a single end counts as intersecting but not as overlapping, which needs some common
    // width. Merge succeeds exactly where Intersects does, and otherwise leaves its arc as it was.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects) << c.name;
        EXPECT_EQ(c.a.Overlaps(c.b), c.overlaps) << c.name;
        // Asked from both sides, since in the inside and around rows only one of the arcs holds
        // both ends of the other.
        EXPECT_EQ(c.b.Overlaps(c.a), c.overlaps) << c.name;
        Arc merged = c.a;
        EXPECT_EQ(merged.Merge(c.b), c.intersects) << c.name;
        EXPECT_EQ(merged, c.intersects ? c.merged : c.a) << c.name;
    }
}

TEST(AiArcTest, IntersectionGivesOneOrTwoPieces) {
    struct Case {
        const char* name;
        Arc a, b, first, second;
    };
    const Case cases[] = {
        {"apart", Arc(0.5f, 1.0f), Arc(2.0f, 3.0f), Arc(), Arc()},
        {"overlapping", Arc(1.0f, 2.5f), Arc(2.0f, 3.0f), Arc(2.0f, 2.5f), Arc()},
        {"other first", Arc(2.0f, 3.0f), Arc(1.0f, 2.5f), Arc(2.0f, 2.5f), Arc()},
        {"inside", Arc(1.0f, 3.0f), Arc(1.5f, 2.0f), Arc(1.5f, 2.0f), Arc()},
        {"around", Arc(1.5f, 2.0f), Arc(1.0f, 3.0f), Arc(1.5f, 2.0f), Arc()},
        {"wrapping", Arc(0.0f, 4.0f), Arc(3.0f, 1.0f), Arc(3.0f, 4.0f), Arc(0.0f, 1.0f)},
        {"full", Arc::FullCircle(), Arc(6.0f, 0.5f), Arc(6.0f, 0.5f), Arc()},
        {"equal", Arc(1.0f, 2.0f), Arc(1.0f, 2.0f), Arc(1.0f, 2.0f), Arc()},
    };
    for (const Case& c : cases) {
        // The outputs start as 9 to 9, so a piece that is never written would show; a missing
        // piece must come back as a default Arc. Two pieces arise when the arcs meet at both ends:
        // 0 to 4 and 3 to 1 share 3 to 4 and also 0 to 1.
        Arc first(9, 9), second(9, 9);
        c.a.Intersection(c.b, &first, &second);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
    }
}

TEST(AiArcTest, ClosestInsideKeepsTheMargin) {
    const Arc arc(1.0f, 2.0f);
    // With a margin of 0.1 the arc 1 to 2 allows only 1.1 to 1.9, and the angle 0.5 goes to the
    // nearer of these limits.
    EXPECT_NEAR(arc.ClosestInside(0.1f, 0.5f), 1.1f, 1e-5f);
    EXPECT_NEAR(arc.ClosestInside(0.1f, 1.5f), 1.5f, 1e-5f);
    EXPECT_NEAR(arc.ClosestInside(0.1f, 2.5f), 1.9f, 1e-5f);
    // Narrower than twice the margin: its middle.
    EXPECT_NEAR(arc.ClosestInside(0.6f, 0.2f), 1.5f, 1e-5f);
}

TEST(AiArcTest, DirectionsFromPointToPoint) {
    const Arc arc(kPi / 4, 3 * kPi / 4);
    const Vector3 from(1, 0, 1);
    EXPECT_TRUE(Ai::IsDirectionInArc(from, Vector3(1, 0, 5), arc));
    EXPECT_FALSE(Ai::IsDirectionInArc(from, Vector3(5, 0, 1), arc));
    // The target lies at heading 0 and the arc starts at pi/4, so the direction must turn forward
    // by pi/4. The next target lies at heading pi, beyond the end at 3pi/4, and needs a turn back.
    EXPECT_NEAR(Ai::GetDirectionCorrection(from, Vector3(5, 0, 1), arc), kPi / 4, 1e-4f);
    EXPECT_NEAR(Ai::GetDirectionCorrection(from, Vector3(-3, 0, 1), arc), -kPi / 4, 1e-4f);
}

class AiArcSetTest : public AiHeapTest {
protected:
    static std::vector<Arc> Arcs(const Ai::ArcSet& set) {
        std::vector<Arc> arcs(set.GetCount());
        set.GetArcs(arcs.data(), int32_t(arcs.size()));
        return arcs;
    }
};

TEST_F(AiArcSetTest, OrderedInsertsAndClearGiveTheHeapBack) {
    // The count is taken before the inner block and again after it, when both sets have been
    // destroyed, so an entry that was not given back would show.
    const int32_t headers = Heap().GetFreeHeaderCount();
    {
        Ai::ArcSet byWidth;
        // The widest comes first: the widths are 2, 1 and 0.5.
        for (const Arc& a : {Arc(0.0f, 0.5f), Arc(1.0f, 3.0f), Arc(4.0f, 5.0f)}) byWidth.InsertByWidth(a);
        EXPECT_EQ(Arcs(byWidth), (std::vector<Arc>{Arc(1.0f, 3.0f), Arc(4.0f, 5.0f), Arc(0.0f, 0.5f)}));

        Ai::ArcSet byDistance;
        // The arc from 0 to 0.5 comes last: its start is about 2.78 from 3.5 going across 0.
        for (const Arc& a : {Arc(0.0f, 0.5f), Arc(1.0f, 3.0f), Arc(4.0f, 5.0f)}) byDistance.InsertByDistance(a, 3.5f);
        // 1..3 and 4..5 are both 0.5 away: the later goes in first.
        EXPECT_EQ(Arcs(byDistance), (std::vector<Arc>{Arc(4.0f, 5.0f), Arc(1.0f, 3.0f), Arc(0.0f, 0.5f)}));
        EXPECT_LT(Heap().GetFreeHeaderCount(), headers);
    }
    EXPECT_EQ(Heap().GetFreeHeaderCount(), headers);
}

TEST_F(AiArcSetTest, AddMergedMergesOrdersAndDropsSlivers) {
    Ai::ArcSet set;
    // An arc only 0.000005 wide is dropped, so the set stays empty.
    set.AddMerged(Arc(1.0f, 1.000005f), 0.0f);
    EXPECT_TRUE(set.IsEmpty());
    set.AddMerged(Arc(4.0f, 5.0f), 0.0f);
    set.AddMerged(Arc(1.0f, 2.0f), 0.0f);
    set.AddMerged(Arc(6.0f, 0.5f), 0.0f);
    // Ordered counter-clockwise from heading 0.
    EXPECT_EQ(Arcs(set), (std::vector<Arc>{Arc(1.0f, 2.0f), Arc(4.0f, 5.0f), Arc(6.0f, 0.5f)}));
    // Bridging 1..2 and 4..5 merges all three into one.
    set.AddMerged(Arc(1.5f, 4.5f), 0.0f);
    EXPECT_EQ(Arcs(set), (std::vector<Arc>{Arc(1.0f, 5.0f), Arc(6.0f, 0.5f)}));
    // Closing the gap 0.5..1 joins the last arc to the first across heading 0.
    set.AddMerged(Arc(0.4f, 1.1f), 0.0f);
    EXPECT_EQ(Arcs(set), (std::vector<Arc>{Arc(6.0f, 5.0f)}));
}

TEST_F(AiArcSetTest, ComplementIgnoresNarrowGaps) {
    Ai::ArcSet source;
    source.Append(Arc(0.0f, 1.0f));
    source.Append(Arc(1.01f, 6.0f));
    Ai::ArcSet gaps;
    // The gap from 1 to 1.01 is too narrow to be kept. The other runs from 6 across to the first
    // arc's start at 0, so it is 2pi - 6 wide.
    gaps.AddComplement(source, Ai::kUnsetLow);
    const std::vector<Arc> arcs = Arcs(gaps);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].GetStart(), 6.0f);
    EXPECT_NEAR(arcs[0].GetWidth(), kTwoPi - 6.0f, 1e-5f);
    EXPECT_TRUE(arcs[0].Contains(kTwoPi));

    Ai::ArcSet empty, fromEmpty;
    fromEmpty.AddComplement(empty, Ai::kUnsetLow);
    EXPECT_EQ(Arcs(fromEmpty), (std::vector<Arc>{Arc::FullCircle()}));

    Ai::ArcSet full, fromFull;
    full.Append(Arc::FullCircle());
    fromFull.AddComplement(full, Ai::kUnsetLow);
    EXPECT_TRUE(fromFull.IsEmpty());
}

TEST_F(AiArcSetTest, ComplementOrdersByWidthOrByDistance) {
    Ai::ArcSet source;
    for (const Arc& a : {Arc(0.0f, 1.0f), Arc(1.5f, 2.0f), Arc(4.0f, 5.0f)}) source.Append(a);
    Ai::ArcSet byWidth;
    // With kUnsetLow in place of a heading, the gaps are ordered by width, widest first: 2, about
    // 1.28 and 0.5.
    byWidth.AddComplement(source, Ai::kUnsetLow);
    EXPECT_EQ(Arcs(byWidth), (std::vector<Arc>{Arc(2.0f, 4.0f), Arc(5.0f, 0.0f), Arc(1.0f, 1.5f)}));
    Ai::ArcSet byDistance;
    // A real heading orders the gaps by their distance from it: 1 to 1.5 holds 1.2, 2 to 4 is 0.8
    // away, and 5 to 0 is 1.2 away.
    byDistance.AddComplement(source, 1.2f);
    EXPECT_EQ(Arcs(byDistance), (std::vector<Arc>{Arc(1.0f, 1.5f), Arc(2.0f, 4.0f), Arc(5.0f, 0.0f)}));
}

TEST_F(AiArcSetTest, SnapAngleMovesOnlyAnglesOutsideEveryArc) {
    Ai::ArcSet set;
    set.Append(Arc(1.0f, 2.0f));
    set.Append(Arc(4.0f, 5.0f));
    EXPECT_EQ(set.SnapAngle(1.5f, 0.1f), 1.5f);
    // The nearer arc wins: 4 is 0.8 away and 2 is 1.2 away. The angle then lands 0.1 inside the
    // arc rather than on its edge.
    EXPECT_NEAR(set.SnapAngle(3.2f, 0.1f), 4.1f, 1e-5f);
    EXPECT_NEAR(set.SnapAngle(2.5f, 0.1f), 1.9f, 1e-5f);
    Ai::ArcSet empty;
    // With no arcs there is nowhere to snap to, so the angle stays.
    EXPECT_EQ(empty.SnapAngle(2.5f, 0.1f), 2.5f);
}

TEST_F(AiArcSetTest, TriangleShadowsLeaveOutTheThirdCornersSide) {
    // One shadow straight ahead along x, one behind across heading pi; each
    // triangle's third corner lies on the side left out.
    const Vector3 triangles[2][3] = {
        {Vector3(10, 0, -1), Vector3(10, 0, 1), Vector3(-5, 0, 0)},
        {Vector3(-10, 0, 1), Vector3(-10, 0, -1), Vector3(5, 0, 0)},
    };
    Ai::ArcSet set;
    // A shadow spans the headings of a triangle's first two corners, on the side that does not
    // hold the third. The last argument is the number of triangles.
    Ai::AddTriangleShadows(Vector3(0, 0, 0), triangles, set, 2);
    const std::vector<Arc> arcs = Arcs(set);
    ASSERT_EQ(arcs.size(), 2u);
    // Each corner is 1 to the side at 10 ahead, so the width is 2 * atan(0.1) = 0.1993.
    for (const Arc& arc : arcs) EXPECT_NEAR(arc.GetWidth(), 0.1993f, 1e-3f);
    EXPECT_TRUE(arcs[0].Contains(0.0f) || arcs[1].Contains(0.0f));
    EXPECT_TRUE(arcs[0].Contains(kPi) || arcs[1].Contains(kPi));

    // A third corner between the first two turns the shadow the other way.
    const Vector3 around[1][3] = {{Vector3(10, 0, -1), Vector3(10, 0, 1), Vector3(11, 0, 0)}};
    Ai::ArcSet other;
    Ai::AddTriangleShadows(Vector3(0, 0, 0), around, other, 1);
    const std::vector<Arc> wide = Arcs(other);
    ASSERT_EQ(wide.size(), 1u);
    // The third corner lies at heading 0, inside the narrow span, so the shadow takes the rest of
    // the circle.
    EXPECT_NEAR(wide[0].GetWidth(), 2 * kPi - 0.1993f, 1e-3f);
    EXPECT_FALSE(wide[0].Contains(0.0f));
    EXPECT_TRUE(wide[0].Contains(kPi));
}

}  // namespace
