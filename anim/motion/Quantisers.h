#pragma once
// The small quantisers and lookup tables the request builders and the plan
// queries use to turn plan values (speed or time fractions, counts, kinds)
// into the discrete values of the animation parameters, and the maps from
// an AI action or reaction kind to its motion group. Pure functions.
//
// Speed classes: 0 stand, 1 walk, 2 jog, 3 run.
#include <cstdint>

namespace MotionUnit {

// x <= 0.02: 0; else 2.
int32_t QuantiseA(float x);
// kind 2: as A; other kinds: x < 0.15: 0; x < 0.65: 2; else 3.
int32_t QuantiseB(int32_t kind, float x);
// x <= 0.02: 0; <= 0.15: 1; <= 0.65: 2; else 3.
int32_t QuantiseC(float x);
// As C without the walk class.
int32_t QuantiseD(float x);
// x <= 0.5: 0; <= 0.65: 2; else 3.
int32_t QuantiseE(float x);
// C on x with its thresholds scaled by y.
int32_t QuantiseF(float x, float y);
// x < 0.5: 0; x < 3: 1; else 2.
int32_t QuantiseG(float x);
// The integer part of 8x clamped to 0..9.
int32_t QuantiseH(float x);
// By sign: negative 4, positive 2, zero 0.
int32_t QuantiseI(float x);

// Gait class (0..5) to tuning-profile index; -1 outside.
int32_t GaitProfileIndex(int32_t gaitClass);
// The lookup tables by index; an index outside a table gives the table's
// value past its end as written in the note (0 for A..G, B and F; 4 for H
// inside 0..4, 0 beyond).
int32_t LookupA(int32_t index);
int32_t LookupB(int32_t index);
// The one-bit mask of a motion id (0..15); ids outside give the mask of
// motion id 0 (plain standing).
uint32_t LookupC(int32_t motionId);
// The bit number behind LookupC.
int32_t LookupCBit(int32_t motionId);
int32_t LookupD(int32_t index);
int32_t LookupE(int32_t index);
int32_t LookupF(int32_t index);
int32_t LookupG(int32_t index);
int32_t LookupH(int32_t index);
// Kind to class: 1 -> 5, 2 -> 6, 3 -> 8, 4 -> 9, else 4.
int32_t KindToClass(int32_t kind);

// The range of a signed-range kind (0..5) for side parameters; false (and
// (0, 0)) for another kind.
bool SignedRange(int32_t kind, float& minimum, float& maximum);
// Whether the value lies in the kind's range, ends included.
bool InSignedRange(int32_t kind, float value);

// Motion group of an AI action kind (tackles, blocks, fouls, keeper
// tackles); "ACTION_TACKLE_POKE" for any other kind.
int32_t GetGroupForAction(int32_t actionKind);
// Motion group of a reaction kind; "ACTION_SPECIAL_STUMBLE" for any other.
int32_t GetGroupForReaction(int32_t reactionKind);
// Motion group of a special-move kind (48..53); -1 for another kind.
int32_t GetGroupForSpecial(int32_t specialKind);

}  // namespace MotionUnit
