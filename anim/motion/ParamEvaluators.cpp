/*
 * Compares parameter words bit-cast as floats, angles, ids or masks and grades how far they miss.
 * The public scorers unpack the words and mostly hand them to a few shared rules, whose mode comes
 * from the low two bits of the flags. A return of 1 means usable and 0 means refused, while the
 * score is 0 for a full match and usually negative otherwise. Separate helpers rewrite words for
 * left-right mirroring, look up foot event phases and bend an aim vector around an offset. The
 * only outside state read is the tackle bias and the motion frame rate.
 */
#include "anim/motion/ParamEvaluators.h"

#include <cmath>
#include <cstdlib>

#include "ai/teamplay/TackleRangeBias.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionVector.h"
#include "core/ZelLibm.h"

namespace MotionUnit {

namespace {

constexpr float kFootEventPhase[26] = {0.1f,  0.0f,  0.1f,  0.5f, 0.0f, 0.75f, 0.0f,  0.6f, 0.33f,
                                       0.25f, 0.6f,  0.5f,  0.6f, 0.5f, 0.5f,  0.25f, 0.0f, 0.6f,
                                       0.83f, 0.75f, 0.25f, 0.7f, 0.8f, 0.7f,  0.8f,  0.0f};

// Swaps ids 0-9 with 10-19 and 21, 22 with 23, 24, while 20 maps to itself. Applying it twice
// restores ids 0 to 24, for example 3 to 13 and back to 3.
constexpr uint16_t kFootEventMap[26] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0,  1,  2,
                                        3,  4,  5,  6,  7,  8,  9,  20, 23, 24, 21, 22, 0};
constexpr uint16_t kSideMap1[4] = {1, 0, 2, 0};
constexpr uint16_t kSideMap2[4] = {0, 2, 1, 0};
constexpr uint16_t kSideMap3[4] = {2, 1, 0, 0};
constexpr uint16_t kSixWayMap[6] = {0, 1, 4, 5, 2, 3};

// Rows are indexed by t and columns by v. The matrix is symmetric, so the order of the two ids
// makes no difference; an edit must change both mirrored cells to keep that.
constexpr uint8_t kCompatible6[6][6] = {{1, 1, 0, 1, 0, 1}, {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 0},
                                        {1, 1, 1, 1, 0, 0}, {0, 1, 0, 0, 1, 1}, {1, 1, 0, 0, 1, 1}};
constexpr uint8_t kCompatible4[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};

// Mode 0 usually tests both sides, and 1 and 2 test one side each. Mode 3 makes the rules that
// read it return 0 without writing the score, so a caller must not rely on the score then.
int32_t Mode(int32_t flags) { return flags & 3; }

// The distance round the circle, |w(x)|, taken on |x| so that x and -x give
// the same float: a target midway between an arc's ends is equally near both.
float ArcDistance(float x) { return std::fabs(WrapAngle(std::fabs(x))); }

int32_t Accept(float& score) {
    score = 0.0f;
    return 1;
}

int32_t Reject(float& score, float value) {
    score = value;
    return 0;
}

// Keeps the low half as a signed number, so 0xFFFF compares as -1 and sorts below 0.
int16_t Id16(ParamWord w) { return static_cast<int16_t>(w & 0xFFFFu); }

// The range rule on floats.
int32_t Range(float& score, float t, float lo, float hi, int32_t m) {
    // Only mode 0 has the 1e-4 slack; modes 1 and 2 compare exactly against one end and ignore the
    // other. With lo 0, hi 1 and t 1.5, mode 0 rejects with -0.5 while mode 1 accepts.
    switch (m) {
        case 0:
            if (t < lo - 1e-4f) return Reject(score, t - lo);
            if (t > hi + 1e-4f) return Reject(score, hi - t);
            return Accept(score);
        case 1: return t >= lo ? Accept(score) : Reject(score, t - lo);
        case 2: return t <= hi ? Accept(score) : Reject(score, hi - t);
        default: return 0;
    }
}

// The value rule on floats: `equal` is the tolerance of mode 0, `bound` that
// of modes 1 and 2.
int32_t Value(float& score, float t, float v, float equal, float bound, int32_t m) {
    switch (m) {
        case 0: {
            const float d = -std::fabs(v - t);
            return d >= -equal ? Accept(score) : Reject(score, d);
        }
        // Mode 1 wants v no greater than t, mode 2 v no smaller. The bound widens acceptance, but
        // a rejected score still holds the full difference, not the part beyond the bound.
        case 1: return v <= t + bound ? Accept(score) : Reject(score, t - v);
        case 2: return v >= t - bound ? Accept(score) : Reject(score, v - t);
        default: return 0;
    }
}

// The id rule on 16-bit values; a mismatch in mode 0 scores `mismatch`.
int32_t Id(float& score, ParamWord tw, ParamWord vw, float mismatch, int32_t m) {
    const int16_t t = Id16(tw), v = Id16(vw);
    switch (m) {
        case 0: return t == v ? Accept(score) : Reject(score, mismatch);
        case 1: return t < v ? Reject(score, float(t - v)) : Accept(score);
        case 2: return v < t ? Reject(score, float(v - t)) : Accept(score);
        default: return 0;
    }
}

template <int N>
int32_t Table(float& score, ParamWord t, ParamWord v, const uint8_t (&matrix)[N][N], int32_t m) {
    // The matrix serves mode 0 only; the one-sided modes compare the ids by numeric order.
    if (m != 0) return Id(score, t, v, -1.0f, m);
    const int16_t row = Id16(t), column = Id16(v);
    // A value outside the table is compatible with nothing.
    if (row < 0 || row >= N || column < 0 || column >= N || matrix[row][column] == 0) return Reject(score, -1.0f);
    return Accept(score);
}

// The upper 16 bits are dropped, so an id of -1 comes out as 0xFFFF, which Id16 still reads as -1.
void Map(ParamWord& out, ParamWord in, const uint16_t* map, uint32_t size) {
    const uint32_t index = in & 0xFFFFu;
    // An index past the table keeps its value rather than reading beyond it.
    out = index < size ? map[index] : index;
}

}  // namespace

int32_t ScoreRange(float& score, ParamWord t, ParamWord, ParamWord lo, ParamWord hi, ParamWord, int32_t flags) {
    return Range(score, WordFloat(t), WordFloat(lo), WordFloat(hi), Mode(flags));
}

// The bias slides the window around v: at 0 it is lo to v, at 1 it is v to hi. With lo 0, v 1, hi
// 3 and a bias of 0.5 it is 0.5 to 2.
int32_t ScoreBiasedRange(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord, int32_t flags) {
    const float k = Ai::gTackleRangeBias;
    const float fv = WordFloat(v), flo = WordFloat(lo), fhi = WordFloat(hi);
    return Range(score, WordFloat(t), flo + k * (fv - flo), fv + k * (fhi - fv), Mode(flags));
}

int32_t ScoreCentredRange(float& score, ParamWord tw, ParamWord, ParamWord low, ParamWord high, ParamWord,
                          int32_t flags) {
    const float t = WordFloat(tw), lo = WordFloat(low), hi = WordFloat(high);
    switch (Mode(flags)) {
        // Outside the range this mode still returns 1, and its score is the positive distance from
        // the midpoint.
        case 0:
            if (lo <= t && t <= hi) return Accept(score);
            score = std::fabs(t - (lo + hi) * 0.5f);
            return 1;
        // Mode 1 does not look at t at all; only the upper end decides.
        case 1: return hi <= 1.2f ? Accept(score) : Reject(score, -100.0f);
        case 2: {
            if (lo <= t && t <= hi) return Accept(score);
            if (t > hi) {
                score = -(t - hi);
                return 1;
            }
            const float d = lo - t;
            // These two refusals leave the score unwritten. With lo 1.0, t 0.4 falls 0.6 short and
            // is refused, but t 0.2 passes this test because it is not above 0.3, and scores -1.2
            // for its shortfall of 0.8.
            if (d > 0.5f && t > 0.3f) return 0;
            if (d > 1.0f) return 0;
            score = -1.5f * d;
            return 1;
        }
        default: return 0;
    }
}

int32_t ScoreAngleRange(float& score, ParamWord tw, ParamWord, ParamWord low, ParamWord high, ParamWord rw,
                        int32_t flags) {
    const int32_t m = Mode(flags);
    if (m == 3) return 0;
    const float t = WordFloat(tw), r = WordFloat(rw);
    const float a = WordFloat(low) - r, b = WordFloat(high) - r;
    // Measuring from the low end modulo a full turn lets the arc cross zero: from 6.0 to 0.5 the
    // width is about 0.78, and t 0.1 lies about 0.38 in. The extra 0.001 lets an arc with equal
    // ends still match despite rounding.
    const float width = WrapAngle2Pi(b - a + 0.001f);
    if (WrapAngle2Pi(t - a) <= width) return Accept(score);
    const float dA = ArcDistance(t - a), dB = ArcDistance(t - b);
    score = -(dA < dB ? dA : dB);
    // Outside the arc, mode 1 lets through targets nearer the high end and mode 2 those nearer the
    // low end. A tie passes in both, and mode 0 refuses either way; the score is the distance to
    // the nearer end in each case.
    return ((m == 1 && dB <= dA) || (m == 2 && dA <= dB)) ? 1 : 0;
}

int32_t ScoreAngleSide(float& score, ParamWord tw, ParamWord vw, ParamWord, ParamWord, ParamWord rw, int32_t flags) {
    // The difference is wrapped before its sign is read, so the side is that of the shorter turn.
    // Mode 1 accepts t at or below the shifted v, and mode 2 at or above it.
    const float d = WrapAngle(WordFloat(tw) - (WordFloat(vw) - WordFloat(rw)));
    switch (Mode(flags)) {
        case 0: return -std::fabs(d) > -1e-4f ? Accept(score) : Reject(score, -std::fabs(d));
        case 1: return d <= 0.0f ? Accept(score) : Reject(score, -d);
        case 2: return d >= 0.0f ? Accept(score) : Reject(score, d);
        default: return 0;
    }
}

int32_t ScoreAngleTurn(float& score, ParamWord tw, ParamWord vw, ParamWord low, ParamWord high, ParamWord rw,
                       int32_t flags) {
    const int32_t m = Mode(flags);
    if (m == 3) return 0;
    const float t = WordFloat(tw), r = WordFloat(rw);
    const float a = WordFloat(low) - r, b = WordFloat(high) - r;
    // Unlike ScoreAngleRange, the width gets no slack here, so an arc with equal ends matches only
    // t exactly on it.
    if (WrapAngle2Pi(t - a) <= WrapAngle2Pi(b - a)) return Accept(score);
    if (m == 0) {
        const float dA = ArcDistance(t - a), dB = ArcDistance(t - b);
        return Reject(score, -(dA < dB ? dA : dB));
    }
    const float p = WrapAngle(WordFloat(vw) - r), q = WrapAngle(t);
    // Misses are graded in bands: a turn to the opposite side gets -200, and a turn of unsuitable
    // size about -100 less the difference. Wrapped angles differ by at most about 3.14 in size, so
    // the bands cannot overlap.
    if (p * q < 0.0f) return Reject(score, -200.0f);
    const float e = std::fabs(p) - std::fabs(q);
    // Mode 1 passes when t turns further than v, mode 2 when it turns less. With p 1.0 and q 1.5,
    // e is -0.5: mode 1 returns 1 with -0.5, and mode 2 rejects with -100.5.
    if (m == 1) {
        if (e < 0.0f) {
            score = e;
            return 1;
        }
        return Reject(score, -100.0f - e);
    }
    if (e > 0.0f) {
        score = -e;
        return 1;
    }
    return Reject(score, e - 100.0f);
}

// One shared bit is enough, the flags are ignored, and a zero word on either side is rejected.
int32_t ScoreMask(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t) {
    return (t & v) != 0 ? Accept(score) : Reject(score, -1.0f);
}

int32_t ScoreId(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    return Id(score, t, v, -1.0f, Mode(flags));
}

// Grades a mode 0 mismatch by how far apart the ids are, so 3 against 7 scores -4 where ScoreId
// gives -1. The other modes behave as in ScoreId.
int32_t ScoreIdDistance(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    return Id(score, t, v, -static_cast<float>(std::abs(Id16(t) - Id16(v))), Mode(flags));
}

int32_t ScoreIdRange(float& score, ParamWord tw, ParamWord, ParamWord low, ParamWord high, ParamWord, int32_t flags) {
    const int16_t t = Id16(tw), lo = Id16(low), hi = Id16(high);
    const int32_t m = Mode(flags);
    if (m == 3) return 0;
    if ((m == 0 || m == 1) && t < lo) return Reject(score, float(t - lo));
    if ((m == 0 || m == 2) && t > hi) return Reject(score, float(hi - t));
    return Accept(score);
}

int32_t ScoreIdTable6(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    return Table(score, t, v, kCompatible6, Mode(flags));
}

int32_t ScoreIdTable4(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    return Table(score, t, v, kCompatible4, Mode(flags));
}

int32_t ScoreValue(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    return Value(score, WordFloat(t), WordFloat(v), 1e-4f, 0.0f, Mode(flags));
}

int32_t ScoreFrames(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    const float fps = static_cast<float>(gMotionFramesPerSecond);
    // Rounding to whole frames makes times within the same frame equal: at 30 frames per second,
    // 0.49 and 0.51 both become 15. A rejected score therefore counts frames, not seconds.
    const float tf = std::floor(fps * WordFloat(t) + 0.5f);
    const float vf = std::floor(fps * WordFloat(v) + 0.5f);
    return Value(score, tf, vf, 1e-4f, 0.0f, Mode(flags));
}

int32_t ScoreValueLoose(float& score, ParamWord t, ParamWord v, ParamWord, ParamWord, ParamWord, int32_t flags) {
    return Value(score, WordFloat(t), WordFloat(v), 0.04f, 0.04f, Mode(flags));
}

// The input word is overwritten too, so calling this again on the same word applies the scale a
// second time.
void MirrorScale(ParamWord& out, ParamWord& in, float scale) {
    in = FloatWord(WordFloat(in) * scale);
    out = in;
}

// Flips the float's sign bit directly; zero becomes negative zero, a different word that still
// compares equal as a float.
void MirrorNegate(ParamWord& out, ParamWord& in, float) { out = in ^ 0x80000000u; }

void MirrorMapFootA(ParamWord& out, ParamWord& in, float) { Map(out, in, kFootEventMap, 26); }
void MirrorMapFootB(ParamWord& out, ParamWord& in, float) { Map(out, in, kFootEventMap, 26); }
void MirrorMapSide1(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap1, 4); }
void MirrorMapSide2(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap2, 4); }
void MirrorMapSide3(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap3, 4); }
void MirrorMapSixWay(ParamWord& out, ParamWord& in, float) { Map(out, in, kSixWayMap, 6); }
void MirrorMapSide4(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap1, 4); }
void MirrorMapSide5(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap1, 4); }
void MirrorMapSide6(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap2, 4); }
void MirrorMapSide7(ParamWord& out, ParamWord& in, float) { Map(out, in, kSideMap2, 4); }

// Parameters without an id table give a null pointer, so the result must be checked before it is
// called.
ParamMirrorFn MirrorMap(int32_t param) {
    switch (param) {
        case 16: return &MirrorMapFootA;
        case 17: return &MirrorMapFootB;
        case 22:
        case 23: return &MirrorMapSide1;
        case 56: return &MirrorMapSide2;
        case 26: return &MirrorMapSide3;
        case 34: return &MirrorMapSixWay;
        case 42: return &MirrorMapSide4;
        case 43: return &MirrorMapSide5;
        case 61: return &MirrorMapSide6;
        case 62: return &MirrorMapSide7;
        default: return nullptr;
    }
}

void ReadParam(ParamWord raw, ParamWord& out) { out = raw; }
void ConvertParam(ParamWord raw, ParamWord& out) { out = raw; }
// A zero word becomes 1, so the output is never zero.
void ConvertParam32(ParamWord raw, ParamWord& out) { out = raw == 0 ? 1u : raw; }

// An id outside the table, including -1, yields 0.0, which cannot be told apart from an event
// whose phase really is 0.
float PhaseOfFootEvent(int32_t id) {
    const uint32_t index = static_cast<uint32_t>(id) & 0xFFFFu;
    return index < 26 ? kFootEventPhase[index] : 0.0f;
}

int32_t NextFootEvent(float phase) {
    constexpr int32_t kEvents[4] = {1, 8, 11, 18};
    int32_t best = kEvents[0];
    float bestAhead = 2.0f;
    for (int32_t id : kEvents) {
        // The 0.02 keeps an event just passed eligible: at phase 0.51, id 11 at 0.5 is still
        // chosen. Removing the whole part wraps past the end of the cycle, so phase 0.9 leads to
        // id 1, 0.12 ahead with the margin.
        float ahead = kFootEventPhase[id] - phase + 0.02f;
        ahead -= std::floor(ahead);
        if (ahead < bestAhead) {
            bestAhead = ahead;
            best = id;
        }
    }
    return best;
}

float AimArcTangent(float q) {
    constexpr float kHalfPi = kMotionPi * 0.5f;
    auto p = [](float x) {
        const float x2 = x * x;
        return (x + 0.43157974f * x2 * x) / (1.0f + 0.76443946f * x2 + 0.058319379f * x2 * x2);
    };
    // The fraction is used only for inputs within -1 to 1; larger ones go through the reciprocal
    // and a quarter turn, and the two branches meet near 0.785 at q = 1.
    if (q >= -1.0f && q <= 1.0f) return p(q);
    return q > 1.0f ? kHalfPi - p(1.0f / q) : -kHalfPi - p(1.0f / q);
}

// Turns v by the angle whose sine is a / length, shortens it to the remaining leg of that right
// triangle, then takes b off. For (5, 0) with a 3 and b 1, the leg is 4 and the result is 3 long,
// about (2.4, 1.8). When a is as large as the length or larger, no turn is made and only b is
// applied.
void AimWithOffset(MotionVector& v, float a, float b) {
    v.Resolve();
    const float length = v.length;
    float theta = 0.0f;
    if (length > 0.0f && std::fabs(a / length) < 1.0f) {
        const float r = a / length;
        theta = AimArcTangent(r / std::sqrt(1.0f - r * r));
    }
    const float c = ZelLibm::Cosf(2.0f * theta), s = ZelLibm::Sinf(2.0f * theta);
    // Adding half the vector to the same half turned by twice theta gives a turn of theta and a
    // length scaled by its cosine in one step.
    const float wx = v.x * 0.5f, wy = v.y * 0.5f;
    MotionVector turned = MotionVector::Cartesian(wx + (c * wx - s * wy), wy + (s * wx + c * wy));
    turned.UpdatePolar();
    turned.length -= b;
    // When b uses up the length, the vector is pointed the opposite way with a positive length, so
    // the polar form never holds a negative one. UpdateXY must come after this, since x and y
    // still describe the vector before b was taken off.
    if (!(turned.length > 0.0f)) {
        turned.length = std::fabs(turned.length);
        turned.angle += kMotionPi;
    }
    turned.UpdateXY();
    v = turned;
}

}  // namespace MotionUnit
