/*
 * Pins the results of the motion quantisers, lookup tables and group maps at chosen inputs, so
 * that a shifted threshold or table entry shows up as a failed expectation. Most checks are tables
 * of rows run through one loop, with function pointers letting a single loop cover several
 * functions of the same signature. The tests share no fixture or state, so they can run in any
 * order. The group map test is the one that compares two lookups with each other, by kind and by
 * name, instead of against literal numbers.
 */
#include <gtest/gtest.h>

#include "anim/motion/MotionGroups.h"
#include "anim/motion/Quantisers.h"

using namespace MotionUnit;

namespace {

TEST(QuantiserTest, ClassesAtTheirThresholds) {
    struct Case {
        // Used only in the failure message, since a function pointer would not show which
        // quantiser failed.
        const char* name;
        int32_t (*fn)(float);
        float x;
        int32_t expected;
    };
    // Inputs sit on or just beside a class edge, because that is where < and <= differ. C keeps
    // its upper edge, so 0.65 gives 2 and 0.651 gives 3, while G gives its edge to the next class,
    // so 2.99 gives 1 and 3.0 gives 2. The H rows at -0.2 and 1e30 pin the clamping to 0 and 9.
    const Case cases[] = {
        {"A", QuantiseA, 0.02f, 0},  {"A", QuantiseA, 0.021f, 2},   {"C", QuantiseC, 0.02f, 0},
        {"C", QuantiseC, 0.1f, 1},   {"C", QuantiseC, 0.15f, 1},    {"C", QuantiseC, 0.65f, 2},
        {"C", QuantiseC, 0.651f, 3}, {"D", QuantiseD, 0.1f, 2},     {"D", QuantiseD, 0.02f, 0},
        {"D", QuantiseD, 0.7f, 3},   {"E", QuantiseE, 0.5f, 0},     {"E", QuantiseE, 0.6f, 2},
        {"E", QuantiseE, 0.66f, 3},  {"G", QuantiseG, 0.49f, 0},    {"G", QuantiseG, 2.99f, 1},
        {"G", QuantiseG, 3.0f, 2},   {"H", QuantiseH, 1.3f, 9},     {"H", QuantiseH, -0.2f, 0},
        {"H", QuantiseH, 0.5f, 4},   {"H", QuantiseH, 1e30f, 9},    {"I", QuantiseI, -0.5f, 4},
        {"I", QuantiseI, 0.0f, 0},   {"I", QuantiseI, 0.01f, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.x), c.expected) << c.name << " " << c.x;
    // D has no walk class anywhere.
    for (float x = -1.0f; x < 2.0f; x += 0.001f) ASSERT_NE(QuantiseD(x), 1) << x;
    // B: kind 2 is A, others split at 0.15 and 0.65 (strictly below).
    EXPECT_EQ(QuantiseB(2, 0.1f), 2);
    EXPECT_EQ(QuantiseB(1, 0.1f), 0);
    // The edge value goes to the upper class here, whereas QuantiseC puts the same 0.15 in its
    // lower one.
    EXPECT_EQ(QuantiseB(1, 0.15f), 2);
    EXPECT_EQ(QuantiseB(1, 0.65f), 3);
    // F scales C's thresholds.
    EXPECT_EQ(QuantiseF(0.04f, 2.0f), 0);
    EXPECT_EQ(QuantiseF(0.3f, 2.0f), 1);
    // With a scale of 2, the 0.65 edge moves to 1.3 and still belongs to the lower class; 1.31 is
    // past it.
    EXPECT_EQ(QuantiseF(1.3f, 2.0f), 2);
    EXPECT_EQ(QuantiseF(1.31f, 2.0f), 3);
}

TEST(QuantiserTest, LookupTablesAndTheirEnds) {
    const int32_t gait[] = {5, 0, 1, 2, 3, 4};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(GaitProfileIndex(i), gait[i]);
    // One past the last entry gives -1, while LookupA falls back to 0 at both ends.
    EXPECT_EQ(GaitProfileIndex(6), -1);
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(LookupA(i), i % 2) << i;
    EXPECT_EQ(LookupA(12), 0);
    EXPECT_EQ(LookupA(-1), 0);
    // These are bit positions, not results: LookupC returns a mask with one bit set, so index 4
    // gives 1u << 25. Indices 2 and 3 share bit 13, so the mask can't be turned back into an
    // index.
    const int32_t bits[] = {0, 1, 13, 13, 25, 14, 2, 5, 5, 6, 7, 8, 9, 10, 0, 4};
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(LookupC(i), 1u << bits[i]) << i;
    EXPECT_EQ(LookupC(99), 1u);
    const int32_t b[] = {0, 1, 2, 3, 1, 3, 2, 0};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(LookupB(i), b[i]);
    EXPECT_EQ(LookupD(0), 3);
    EXPECT_EQ(LookupD(3), 0);
    EXPECT_EQ(LookupE(2), 2);
    EXPECT_EQ(LookupF(1), 1);
    EXPECT_EQ(LookupG(1), 3);
    EXPECT_EQ(LookupH(4), 4);
    EXPECT_EQ(LookupH(5), 0);
    // Kinds 0 and 7, on either side of the mapped 1 to 4, both give class 4.
    const int32_t classes[][2] = {{1, 5}, {2, 6}, {3, 8}, {4, 9}, {0, 4}, {7, 4}};
    for (const auto& c : classes) EXPECT_EQ(KindToClass(c[0]), c[1]) << c[0];
}

TEST(QuantiserTest, SignedRanges) {
    EXPECT_FALSE(InSignedRange(2, 0.0f));
    EXPECT_TRUE(InSignedRange(2, 0.01f));
    EXPECT_TRUE(InSignedRange(3, 0.0f));
    EXPECT_TRUE(InSignedRange(1, -1.0f));
    EXPECT_FALSE(InSignedRange(4, 0.0f));
    EXPECT_TRUE(InSignedRange(5, 0.0f));
    EXPECT_TRUE(InSignedRange(0, 0.0f));
    EXPECT_FALSE(InSignedRange(0, 0.1f));
    // Both start at a nonzero value so that the zero expected in lo proves the failing call wrote
    // to it.
    float lo = 1.0f, hi = 1.0f;
    EXPECT_FALSE(SignedRange(6, lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_TRUE(SignedRange(4, lo, hi));
    EXPECT_FLOAT_EQ(lo, -1.0f);
    // The upper end stops short of zero, which agrees with InSignedRange(4, 0.0f) being false
    // above.
    EXPECT_FLOAT_EQ(hi, -0.01f);
}

// The maps name their groups by id: checked against the catalogue's names.
TEST(QuantiserTest, ActionReactionAndSpecialGroupsByName) {
    struct Row {
        int32_t (*fn)(int32_t);
        int32_t kind;
        const char* group;
    };
    // Kinds run on through the three maps: 24 to 34 are actions, 35 to 47 reactions and 48 to 53
    // specials. Action kind 0 gives the same group as kind 28, and reactions 36 and 37 share one
    // group.
    const Row rows[] = {
        {GetGroupForAction, 24, "ACTION_TACKLE_BLOCK"},
        {GetGroupForAction, 25, "ACTION_TACKLE_BLOCK_BACK"},
        {GetGroupForAction, 26, "ACTION_TACKLE_SLIDE"},
        {GetGroupForAction, 27, "ACTION_TACKLE_HOOK"},
        {GetGroupForAction, 28, "ACTION_TACKLE_POKE"},
        {GetGroupForAction, 29, "ACTION_OUTFIELD_BLOCK"},
        {GetGroupForAction, 30, "ACTION_OUTFIELD_BLOCK_PROTECT"},
        {GetGroupForAction, 31, "ACTION_DELIBERATE_FOUL"},
        {GetGroupForAction, 32, "ACTION_DELIBERATE_SHOVE"},
        {GetGroupForAction, 33, "ACTION_KEEPER_TACKLE_GRAB"},
        {GetGroupForAction, 34, "ACTION_KEEPER_TACKLE_PARRY"},
        {GetGroupForAction, 0, "ACTION_TACKLE_POKE"},
        {GetGroupForReaction, 35, "ACTION_TACKLE_AVOID"},
        {GetGroupForReaction, 36, "ACTION_BLOCK_REACTION_STUMBLE"},
        {GetGroupForReaction, 37, "ACTION_BLOCK_REACTION_STUMBLE"},
        {GetGroupForReaction, 38, "ACTION_BLOCK_REACTION_FALL"},
        {GetGroupForReaction, 39, "ACTION_SLIDE_REACTION_FALL"},
        {GetGroupForReaction, 40, "ACTION_HOOK_REACTION_FALL"},
        {GetGroupForReaction, 41, "ACTION_BLOCK_REACTION_FOUL"},
        {GetGroupForReaction, 42, "ACTION_HOOK_REACTION_FOUL"},
        {GetGroupForReaction, 43, "ACTION_SLIDE_REACTION_FOUL"},
        {GetGroupForReaction, 44, "ACTION_DELIBERATE_REACTION"},
        {GetGroupForReaction, 45, "ACTION_SPECIAL_STUMBLE"},
        {GetGroupForReaction, 46, "ACTION_DELIBERATE_DIVE"},
        {GetGroupForReaction, 47, "ACTION_DELIBERATE_DIVE_GET_UP"},
        {GetGroupForSpecial, 48, "ACTION_SPECIAL_SHIMMY"},
        {GetGroupForSpecial, 49, "ACTION_SPECIAL_SPIN_FEINT"},
        {GetGroupForSpecial, 50, "ACTION_SPECIAL_STEP_OVER"},
        {GetGroupForSpecial, 51, "ACTION_SPECIAL_KNOCK_AHEAD"},
        {GetGroupForSpecial, 52, "ACTION_SPECIAL_WRONG_FOOT"},
        {GetGroupForSpecial, 53, "ACTION_SPECIAL_DOUBLESHIMMY"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.fn(r.kind), FindMotionGroup(r.group)) << r.kind << " " << r.group;
    // The first kind after the specials gives -1, not a default group as action kind 0 does.
    EXPECT_EQ(GetGroupForSpecial(54), -1);
}

}  // namespace
