#pragma once
// The animation parameters' evaluators: the scoring callbacks that say how
// well a candidate animation serves a wanted value, the mirror transforms
// that give a parameter's value for the left-right mirrored animation, the
// reader and the converter; and the foot-phase and aiming helpers the
// requests and tracks share. All are pure functions over a few constant
// tables.
//
// Parameter values are 32-bit words: floats, integers or 16-bit ids as the
// parameter implies; the unset word 0x00FEFF01 serves every kind.
#include <bit>
#include <cstdint>

namespace MotionUnit {

struct MotionVector;

using ParamWord = uint32_t;
constexpr ParamWord kParamUnset = 0x00FEFF01u;
// The id of no parameter.
constexpr int32_t kNoParam = 69;
constexpr int32_t kAnimParamCount = 69;

inline float WordFloat(ParamWord w) { return std::bit_cast<float>(w); }
inline ParamWord FloatWord(float f) { return std::bit_cast<ParamWord>(f); }
inline ParamWord IntWord(int32_t i) { return static_cast<ParamWord>(i); }

// (out score, target, value, min, max, reference, flags) -> 1 when the target
// is acceptable. flags & 3 is the match mode: 0 within, 1 the lower bound,
// 2 the upper bound, 3 never (the score is left as it was). The score is 0
// at best and negative by how far the target lies outside.
using ParamScoreFn = int32_t (*)(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r,
                                 int32_t flags);
// (out, in/out, scale): the value for the mirrored animation.
using ParamMirrorFn = void (*)(ParamWord& out, ParamWord& in, float scale);
// (raw, out).
using ParamCopyFn = void (*)(ParamWord raw, ParamWord& out);

int32_t ScoreRange(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreBiasedRange(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r,
                         int32_t flags);
int32_t ScoreCentredRange(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r,
                          int32_t flags);
int32_t ScoreAngleRange(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreAngleSide(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreAngleTurn(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreMask(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreId(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreIdDistance(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreIdRange(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreIdTable6(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreIdTable4(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreValue(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreFrames(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);
int32_t ScoreValueLoose(float& score, ParamWord t, ParamWord v, ParamWord lo, ParamWord hi, ParamWord r, int32_t flags);

// Scales the input in place and copies it out.
void MirrorScale(ParamWord& out, ParamWord& in, float scale);
// Flips the sign bit.
void MirrorNegate(ParamWord& out, ParamWord& in, float scale);
// The mirror maps by parameter: the low 16 bits through the parameter's
// table (an index past the table maps to itself).
void MirrorMapFootA(ParamWord& out, ParamWord& in, float scale);
void MirrorMapFootB(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide1(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide2(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide3(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSixWay(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide4(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide5(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide6(ParamWord& out, ParamWord& in, float scale);
void MirrorMapSide7(ParamWord& out, ParamWord& in, float scale);
// The mirror map of a parameter (null for parameters without one).
ParamMirrorFn MirrorMap(int32_t param);

void ReadParam(ParamWord raw, ParamWord& out);
void ConvertParam(ParamWord raw, ParamWord& out);
// Parameter 32's converter: 0 is read as 1.
void ConvertParam32(ParamWord raw, ParamWord& out);

// A foot event's position in a gait cycle (0 for an id outside 0 to 25).
float PhaseOfFootEvent(int32_t id);
// The next of the foot events 1, 8, 11 and 18 after the phase.
int32_t NextFootEvent(float phase);

// Turns V so that a point held at the lateral offset a from the character's
// line reaches V's end, then shortens it by b.
void AimWithOffset(MotionVector& v, float a, float b);
// The rational arc tangent the aim uses.
float AimArcTangent(float q);

}  // namespace MotionUnit
