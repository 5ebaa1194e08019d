/*
 * Checks the callbacks that score one motion parameter against a wanted value or range, along with
 * the mirror, conversion, foot-event and aiming helpers. The scoring callbacks share one
 * signature, so a single table can drive them: they take five raw words and a mode, return whether
 * they accept, and hand back a score by reference. Acceptance and score are separate results,
 * since some rows are accepted with a score other than 0. Frame rate and tackle bias are global
 * state that the tests set themselves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ai/teamplay/TackleRangeBias.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionVector.h"
#include "anim/motion/ParamEvaluators.h"

using namespace MotionUnit;

namespace param_evaluator_test {

constexpr float kPi = 3.1415927f;

// Float and integer parameters share one word type, so a value must be packed in the form its
// callback reads. A bare 0 does for either.
ParamWord W(float f) { return FloatWord(f); }
ParamWord I(int32_t i) { return IntWord(i); }

TEST(ParamEvaluatorTest, CallbacksScoreAndAcceptAsTabled) {
    // The frame rows need this: at 0.02 s a frame, 0.095 s is 4.75 frames and matches 0.1 s at 5,
    // while 0.115 s is 5.75 and misses by one.
    SetMotionFrameRate(50, 0.02f);
    struct Case {
        const char* what;
        ParamScoreFn fn;
        ParamWord t, v, lo, hi, r;
        int32_t mode;
        int32_t accepted;
        float score;
    };
    const float lo = 2.0f;
    // Range ends have a tolerance: 0.0001 below lo passes, 0.0002 fails. Mode 1 leaves ScoreRange
    // open at the top, mode 2 does not. An arc from 3.0 to -3.0 runs through pi, so 0 misses it by
    // 3.0. With r at 1.0, -0.7 counts as 0.3 and lies in 0 to 0.5. Ids match on their low 16 bits,
    // so 0x10005 equals 5. A centred range scores the distance from its middle: 5 - 2 = 3.
    const Case cases[] = {
        {"range at lo - 1e-4", ScoreRange, W(lo - 1e-4f), 0, W(lo), W(3.0f), 0, 0, 1, 0.0f},
        {"range at lo - 0.0002", ScoreRange, W(lo - 0.0002f), 0, W(lo), W(3.0f), 0, 0, 0, -0.0002f},
        {"range above, mode 2", ScoreRange, W(3.5f), 0, W(lo), W(3.0f), 0, 2, 0, -0.5f},
        {"range above, mode 1", ScoreRange, W(3.5f), 0, W(lo), W(3.0f), 0, 1, 1, 0.0f},
        {"angle arc through pi", ScoreAngleRange, W(kPi), 0, W(3.0f), W(-3.0f), W(0.0f), 0, 1, 0.0f},
        {"angle far side, mode 0", ScoreAngleRange, W(0.0f), 0, W(3.0f), W(-3.0f), W(0.0f), 0, 0, -3.0f},
        {"angle far side, mode 1", ScoreAngleRange, W(0.0f), 0, W(3.0f), W(-3.0f), W(0.0f), 1, 1, -3.0f},
        {"angle far side, mode 2", ScoreAngleRange, W(0.0f), 0, W(3.0f), W(-3.0f), W(0.0f), 2, 1, -3.0f},
        {"angle arc moved by r", ScoreAngleRange, W(-0.7f), 0, W(0.0f), W(0.5f), W(1.0f), 0, 1, 0.0f},
        {"mask of 0", ScoreMask, I(0), I(0xFF), 0, 0, 0, 0, 0, -1.0f},
        {"mask shared bit", ScoreMask, I(4), I(6), 0, 0, 0, 3, 1, 0.0f},
        {"frames 0.095 = 0.1", ScoreFrames, W(0.095f), W(0.1f), 0, 0, 0, 0, 1, 0.0f},
        {"frames 0.115 vs 0.1", ScoreFrames, W(0.115f), W(0.1f), 0, 0, 0, 0, 0, -1.0f},
        {"id equal", ScoreId, I(0x10005), I(5), 0, 0, 0, 0, 1, 0.0f},
        {"id lower bound", ScoreId, I(3), I(5), 0, 0, 0, 1, 0, -2.0f},
        {"id distance", ScoreIdDistance, I(3), I(7), 0, 0, 0, 0, 0, -4.0f},
        {"id range below", ScoreIdRange, I(-2), 0, I(0), I(4), 0, 0, 0, -2.0f},
        {"six-way compatible", ScoreIdTable6, I(0), I(3), 0, 0, 0, 0, 1, 0.0f},
        {"six-way incompatible", ScoreIdTable6, I(2), I(4), 0, 0, 0, 0, 0, -1.0f},
        {"six-way past the table", ScoreIdTable6, I(9), I(1), 0, 0, 0, 0, 0, -1.0f},
        {"four-way", ScoreIdTable4, I(3), I(2), 0, 0, 0, 0, 1, 0.0f},
        {"value close", ScoreValue, W(1.00005f), W(1.0f), 0, 0, 0, 0, 1, 0.0f},
        {"value loose", ScoreValueLoose, W(1.03f), W(1.0f), 0, 0, 0, 0, 1, 0.0f},
        {"value loose off", ScoreValueLoose, W(1.1f), W(1.0f), 0, 0, 0, 0, 0, -0.1f},
        {"centred outside scores distance", ScoreCentredRange, W(5.0f), 0, W(1.0f), W(3.0f), 0, 0, 1, 3.0f},
        {"centred far below", ScoreCentredRange, W(0.4f), 0, W(1.0f), W(3.0f), 0, 2, 0, -7.0f},
        {"angle side", ScoreAngleSide, W(0.5f), W(0.2f), 0, 0, W(0.0f), 1, 0, -0.3f},
        {"turn the wrong way", ScoreAngleTurn, W(-1.0f), W(1.0f), W(0.0f), W(0.1f), W(0.0f), 1, 0, -200.0f},
        {"mode 3 never", ScoreRange, W(2.5f), 0, W(lo), W(3.0f), 0, 3, 0, -7.0f},
    };
    for (const Case& c : cases) {
        // A preset that no row scores by itself: the rows expecting -7 show callbacks that reject
        // without writing the score.
        float score = -7.0f;
        EXPECT_EQ(c.fn(score, c.t, c.v, c.lo, c.hi, c.r, c.mode), c.accepted) << c.what;
        EXPECT_NEAR(score, c.score, 1e-5f) << c.what;
    }
}

TEST(ParamEvaluatorTest, BiasedRangeFollowsTheTackleBias) {
    float score = 0.0f;
    // Window [lo, v] without bias, [v, hi] with bias 1.
    EXPECT_EQ(ScoreBiasedRange(score, W(2.5f), W(2.0f), W(1.0f), W(3.0f), 0, 0), 0);
    Ai::gTackleRangeBias = 1.0f;
    EXPECT_EQ(ScoreBiasedRange(score, W(2.5f), W(2.0f), W(1.0f), W(3.0f), 0, 0), 1);
    EXPECT_EQ(ScoreBiasedRange(score, W(1.5f), W(2.0f), W(1.0f), W(3.0f), 0, 0), 0);
    // The bias is global, so it is put back to 0 for whatever runs next.
    Ai::gTackleRangeBias = 0.0f;
}

TEST(ParamEvaluatorTest, MirrorsAndFootEvents) {
    ParamWord out = 0, in = 3;
    MirrorMap(16)(out, in, 1.0f);
    EXPECT_EQ(out, 13u);
    in = 1;
    MirrorMap(56)(out, in, 1.0f);
    EXPECT_EQ(out, 2u);
    in = 4;
    MirrorMap(34)(out, in, 1.0f);
    EXPECT_EQ(out, 2u);
    in = 40;  // past the table: kept
    MirrorMap(22)(out, in, 1.0f);
    EXPECT_EQ(out, 40u);
    // A parameter without a mirror gives null, so the pointer must be tested before it is called.
    EXPECT_EQ(MirrorMap(5), nullptr);
    in = W(2.0f);
    MirrorScale(out, in, 0.5f);
    EXPECT_EQ(WordFloat(out), 1.0f);
    EXPECT_EQ(WordFloat(in), 1.0f);  // scaled in place
    in = W(0.75f);
    // The factor 9 has no effect: the result is just the sign turned.
    MirrorNegate(out, in, 9.0f);
    EXPECT_EQ(WordFloat(out), -0.75f);
    ParamWord converted = 5;
    // The same 0 converts to 1 here and to 0 below. The variable holds 5 and then 1 beforehand, so
    // both results show that it was written.
    ConvertParam32(0, converted);
    EXPECT_EQ(converted, 1u);
    ConvertParam(0, converted);
    EXPECT_EQ(converted, 0u);

    EXPECT_EQ(NextFootEvent(0.49f), 11);
    EXPECT_EQ(NextFootEvent(0.9f), 1);
    EXPECT_EQ(NextFootEvent(0.2f), 8);
    EXPECT_FLOAT_EQ(PhaseOfFootEvent(18), 0.83f);
    EXPECT_EQ(PhaseOfFootEvent(99), 0.0f);
}

TEST(ParamEvaluatorTest, AimWithOffsetTurnsAndShortens) {
    MotionVector v = MotionVector::Cartesian(3.0f, 0.0f);
    AimWithOffset(v, 0.0f, 1.0f);
    EXPECT_NEAR(v.x, 2.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);

    v = MotionVector::Cartesian(3.0f, 0.0f);
    // 3 - 4 leaves -1, which is stored as length 1 turned round to pi, so the length does not go
    // negative.
    AimWithOffset(v, 0.0f, 4.0f);
    EXPECT_NEAR(v.length, 1.0f, 1e-5f);
    EXPECT_NEAR(v.angle, kPi, 1e-5f);
    EXPECT_NEAR(v.x, -1.0f, 1e-4f);

    // An offset of half the length turns by about asin(0.5) and shortens to
    // L cos(theta).
    v = MotionVector::Polar(2.0f, 0.0f);
    // sin(theta) = 1/2 gives pi/6, and 2 cos(pi/6) is about 1.732. The tolerance is as wide as the
    // one AimArcTangent gets below, which only approximates the arc tangent.
    AimWithOffset(v, 1.0f, 0.0f);
    EXPECT_NEAR(v.angle, kPi / 6, 2e-3f);
    EXPECT_NEAR(v.length, 2.0f * std::cos(kPi / 6), 2e-3f);
    // An offset beyond the length turns nothing.
    v = MotionVector::Polar(1.0f, 0.5f);
    AimWithOffset(v, 2.0f, 0.25f);
    EXPECT_NEAR(v.angle, 0.5f, 1e-5f);
    EXPECT_NEAR(v.length, 0.75f, 1e-5f);

    // Covers both signs, and sizes below, at and above 1.
    for (float q : {-3.0f, -1.0f, -0.3f, 0.0f, 0.7f, 1.0f, 5.0f})
        EXPECT_NEAR(AimArcTangent(q), std::atan(q), 2e-3f) << q;
}

}  // namespace param_evaluator_test
