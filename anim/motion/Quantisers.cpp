/*
 * Turns continuous plan values and integer kinds into small discrete codes, through threshold
 * chains, bounds-checked tables and switches. The functions keep no state between calls, so they
 * may be called in any order. What an unlisted input gives differs from map to map: some answer
 * -1, others a code that a listed input can also give, so a caller cannot always tell the two
 * apart.
 */
#include "anim/motion/Quantisers.h"



namespace MotionUnit {

namespace {

template <int N>
int32_t Lookup(const int32_t (&table)[N], int32_t index, int32_t outside) {
    // N comes from the table's own length, so adding an entry moves the bound with it, and a
    // negative index never reaches the array.
    return index >= 0 && index < N ? table[index] : outside;
}

// Group ids of the catalogue, checked against its names by the tests.
constexpr int32_t kTacklePoke = 40;
constexpr int32_t kSpecialStumble = 162;

}  // namespace

int32_t QuantiseA(float x) { return x <= 0.02f ? 0 : 2; }

int32_t QuantiseB(int32_t kind, float x) {
    if (kind == 2) return QuantiseA(x);
    // These limits are strict, unlike those of QuantiseD: exactly 0.65 gives 3 here, where
    // QuantiseD gives 2.
    if (x < 0.15f) return 0;
    return x < 0.65f ? 2 : 3;
}

int32_t QuantiseC(float x) { return QuantiseF(x, 1.0f); }

int32_t QuantiseD(float x) {
    if (x <= 0.02f) return 0;
    return x <= 0.65f ? 2 : 3;
}

int32_t QuantiseE(float x) {
    if (x <= 0.5f) return 0;
    return x <= 0.65f ? 2 : 3;
}

int32_t QuantiseF(float x, float y) {
    // The limits grow with y, so x is judged as a share of it without a division. With y = 2 they
    // are 0.04, 0.3 and 1.3, and x = 1 gives 2 instead of the 3 it gives with y = 1. At y = 0 a
    // positive x gives 3.
    if (x <= 0.02f * y) return 0;
    if (x <= 0.15f * y) return 1;
    return x <= 0.65f * y ? 2 : 3;
}

int32_t QuantiseG(float x) {
    if (x < 0.5f) return 0;
    return x < 3.0f ? 1 : 2;
}

int32_t QuantiseH(float x) {
    const float v = 8.0f * x;
    // NaN and negatives go to 0, large values to 9 (no float-to-int overflow).
    if (!(v >= 0.0f)) return 0;
    // Reached from x = 1.125 up; below that the cast drops the fraction, so 0.3 becomes 2.4 and
    // then 2.
    if (v >= 9.0f) return 9;
    return static_cast<int32_t>(v);
}

int32_t QuantiseI(float x) {
    if (x < 0.0f) return 4;
    return x > 0.0f ? 2 : 0;
}

int32_t GaitProfileIndex(int32_t gaitClass) {
    static const int32_t kTable[6] = {5, 0, 1, 2, 3, 4};
    return Lookup(kTable, gaitClass, -1);
}

int32_t LookupA(int32_t index) { return index >= 0 && index < 12 ? index & 1 : 0; }

int32_t LookupB(int32_t index) {
    static const int32_t kTable[8] = {0, 1, 2, 3, 1, 3, 2, 0};
    return Lookup(kTable, index, 0);
}

int32_t LookupCBit(int32_t motionId) {
    // Some ids share a bit (2 and 3 give 13, 7 and 8 give 5, 0 and 14 give 0), so a mask cannot be
    // turned back into one id. Entries must stay below 32 for the shift in LookupC.
    static const int32_t kTable[16] = {0, 1, 13, 13, 25, 14, 2, 5, 5, 6, 7, 8, 9, 10, 0, 4};
    return Lookup(kTable, motionId, 0);
}

uint32_t LookupC(int32_t motionId) { return 1u << LookupCBit(motionId); }

int32_t LookupD(int32_t index) {
    static const int32_t kTable[4] = {3, 2, 1, 0};
    return Lookup(kTable, index, 0);
}

int32_t LookupE(int32_t index) {
    static const int32_t kTable[3] = {0, 1, 2};
    return Lookup(kTable, index, 0);
}

int32_t LookupF(int32_t index) { return LookupE(index); }

int32_t LookupG(int32_t index) {
    static const int32_t kTable[3] = {1, 3, 2};
    return Lookup(kTable, index, 0);
}

int32_t LookupH(int32_t index) { return index >= 0 && index <= 4 ? 4 : 0; }

int32_t KindToClass(int32_t kind) {
    switch (kind) {
        case 1: return 5;
        case 2: return 6;
        case 3: return 8;
        case 4: return 9;
        default: return 4;
    }
}

bool SignedRange(int32_t kind, float& minimum, float& maximum) {
    // Kinds 2 and 4 stop 0.01 short of zero to leave it out: 0.005 lies in kind 3 but not in kind
    // 2.
    static const float kRanges[6][2] = {{0.0f, 0.0f},   {-1.0f, 1.0f},   {0.01f, 1.0f},
                                        {0.0f, 1.0f},   {-1.0f, -0.01f}, {-1.0f, 0.0f}};
    if (kind < 0 || kind > 5) {
        minimum = maximum = 0.0f;
        return false;
    }
    minimum = kRanges[kind][0], maximum = kRanges[kind][1];
    return true;
}

bool InSignedRange(int32_t kind, float value) {
    float lo = 0.0f, hi = 0.0f;
    // The result is tested first because an unknown kind leaves the range (0, 0), which would
    // otherwise accept 0.
    return SignedRange(kind, lo, hi) && value >= lo && value <= hi;
}

int32_t GetGroupForAction(int32_t actionKind) {
    switch (actionKind) {
        case 24: return 42;  // ACTION_TACKLE_BLOCK
        case 25: return 43;  // ACTION_TACKLE_BLOCK_BACK
        case 26: return 45;  // ACTION_TACKLE_SLIDE
        case 27: return 44;  // ACTION_TACKLE_HOOK
        case 29: return 46;  // ACTION_OUTFIELD_BLOCK
        case 30: return 47;  // ACTION_OUTFIELD_BLOCK_PROTECT
        case 31: return 59;  // ACTION_DELIBERATE_FOUL
        case 32: return 60;  // ACTION_DELIBERATE_SHOVE
        case 33: return 68;  // ACTION_KEEPER_TACKLE_GRAB
        case 34: return 69;  // ACTION_KEEPER_TACKLE_PARRY
        default: return kTacklePoke;
    }
}

int32_t GetGroupForReaction(int32_t reactionKind) {
    switch (reactionKind) {
        case 35: return 62;  // ACTION_TACKLE_AVOID
        case 36:
        case 37: return 49;  // ACTION_BLOCK_REACTION_STUMBLE
        case 38: return 50;  // ACTION_BLOCK_REACTION_FALL
        case 39: return 52;  // ACTION_SLIDE_REACTION_FALL
        case 40: return 54;  // ACTION_HOOK_REACTION_FALL
        case 41: return 48;  // ACTION_BLOCK_REACTION_FOUL
        case 42: return 53;  // ACTION_HOOK_REACTION_FOUL
        case 43: return 51;  // ACTION_SLIDE_REACTION_FOUL
        case 44: return 55;  // ACTION_DELIBERATE_REACTION
        case 46: return 57;  // ACTION_DELIBERATE_DIVE
        case 47: return 58;  // ACTION_DELIBERATE_DIVE_GET_UP
        // Kind 45 has no case of its own and lands here with the unknown kinds.
        default: return kSpecialStumble;
    }
}

int32_t GetGroupForSpecial(int32_t specialKind) {
    switch (specialKind) {
        case 48: return 22;  // ACTION_SPECIAL_SHIMMY
        case 49: return 23;  // ACTION_SPECIAL_SPIN_FEINT
        case 50: return 21;  // ACTION_SPECIAL_STEP_OVER
        case 51: return 99;  // ACTION_SPECIAL_KNOCK_AHEAD
        case 52: return 24;  // ACTION_SPECIAL_WRONG_FOOT
        case 53: return 25;  // ACTION_SPECIAL_DOUBLESHIMMY
        default: return -1;
    }
}

}  // namespace MotionUnit
