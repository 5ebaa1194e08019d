#pragma once
// The catalogue of motion groups: one constant row per group id 0..162 (the
// row index is the id), with the group's name, how its entries are read and
// the flags the clip reader and the planners test.
#include <cstdint>

namespace MotionUnit {

enum MotionGroupKind : int32_t {
    kGroupClip = 0,
    kGroupElementMove = 1,  // ids 2, 3, 4
    kGroupDynamic = 2,      // ids 111 to 125
    kGroupStep = 3,         // id 1
    kGroupLevelTwo = 4,     // ids 126, 127
};

// Flag bit 0: a clip keeps its full duration as its end time.
constexpr uint32_t kGroupFullEndTime = 1u;

struct MotionGroupRow {
    const char* name;
    int16_t id;
    int32_t kind;
    uint32_t flags;
};

constexpr int32_t kMotionGroupCount = 163;
extern const MotionGroupRow kMotionGroups[kMotionGroupCount];

// The row of the exact (case-sensitive) name, first match; -1 when none.
int32_t FindMotionGroup(const char* name);
// Kind of a group id; -1 outside the catalogue.
int32_t MotionGroupKindOf(int32_t group);
const char* MotionGroupKindName(int32_t kind);

// Group ids the readers single out.
constexpr int32_t kGroupMoveTurn = 147;
constexpr int32_t kGroupLevelTwoFast = 126;
constexpr int32_t kGroupLevelTwoSlow = 127;

}  // namespace MotionUnit
