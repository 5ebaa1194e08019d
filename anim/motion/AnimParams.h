#pragma once
// The 69 animation parameters: the table that says, for each parameter id,
// which group-pack chunks carry its value and range, how a request scores
// it, how it mirrors and how its raw word is read; and the rules that turn an
// entry's parameter chunks into its list while the motion database is built.
//
// Group-pack chunks used here: an entry chunk's child 18 holds its parameter
// chunks (id = the chunk id of a table row, the raw word at offset 8) and
// child 19 its value chunks; the definitions (top-level chunk 6, child 27)
// are chunks 29, or containers 28 holding a 29, each with the key (s16) at
// offset 8, the value kind (u32) at offset 12 and the name at offset 16.
#include <cstdint>

#include "anim/motion/ParamEvaluators.h"

namespace MotionUnit {

class CClipTemplate;
class CSelectTemplate;
class MotionArena;
struct SParamValueList;

struct AnimParamDesc {
    // Bit 15: heading-relative (an angle from the motion's own heading);
    // bits 0-14: the value kind of the last definition read.
    uint32_t flags = 0;
    int32_t valueChunk = -1;
    int32_t minChunk = -1;
    int32_t maxChunk = -1;
    ParamScoreFn evaluator = nullptr;
    ParamMirrorFn mirror = nullptr;
    ParamCopyFn converter = nullptr;
    ParamCopyFn reader = nullptr;

    bool IsHeadingRelative() const { return (flags & kHeadingRelative) != 0; }
    uint32_t Kind() const { return flags & 0x7FFFu; }
    static constexpr uint32_t kHeadingRelative = 0x8000u;
};

// Value kinds of the definitions.
enum ParamKind : uint32_t { kParamInt = 3, kParamFloat = 4, kParamShort = 6 };

extern AnimParamDesc gAnimParamTable[kAnimParamCount];

// Fills the table row by row (the database does it at every build).
void InitAnimParameterTable();

// The first definition whose key equals the key: its name, and its kind into
// `kind`; null when none. `definitions` is the group pack's chunk 27.
const char* FindParamDefinition(const uint8_t* definitions, int16_t key, uint32_t& kind);

// What the list builders work with: the arena and the definitions.
struct ParamBuildContext {
    MotionArena* arena = nullptr;
    const uint8_t* definitions = nullptr;
};

// Builds the entry's parameter list from its chunk (group id stored in it)
// and hangs it on the entry. Always 1.
int32_t BuildParamList(const ParamBuildContext& context, CSelectTemplate& entry, const uint8_t* entryChunk,
                       int32_t group);
// Adds the entry's heading offset to its heading-relative parameters, but
// not to 1, 2, 7, 8, 14, 48 and 54.
void RotateEntryParams(CSelectTemplate& entry);
// Impact clips: the exit velocity from parameter 19's value and the exit
// speed class (chunk 733).
void ApplyExitSpeedClass(const uint8_t* entryChunk, CSelectTemplate& entry);
// "ACTION_MOVE_TURN" entries: exit velocity from the speed class and
// parameter 8, copied into parameters 5 and 6.
void ApplyTurnSpeedClass(const uint8_t* entryChunk, CSelectTemplate& entry);
// Impact clips: parameters 19, 7 and 8 of width at most 0.2 widen by 0.5 on
// each side.
void WidenNarrowAngles(CSelectTemplate& entry);
// Parameter 27 (and, by the same rule, 12) of width at most 0.08 becomes its
// midpoint -/+ 0.04.
void WidenNarrowParam27(CSelectTemplate& entry);
void WidenNarrowParam12(CSelectTemplate& entry);
// The entry meets the ball or a player: value 625 or parameter chunk 756.
bool HasContactMarkers(const uint8_t* entryChunk);
// False for the two outswinging corner groups (160, 161).
bool UsesFrameEventCheck(int32_t group);

// The parameter chunk (child of container 18) or value chunk (child of 19)
// of an entry, or null; its word at offset 8.
const uint8_t* FindEntryParamChunk(const uint8_t* entryChunk, uint32_t id);
const uint8_t* FindEntryValueChunk(const uint8_t* entryChunk, uint32_t id);

}  // namespace MotionUnit
