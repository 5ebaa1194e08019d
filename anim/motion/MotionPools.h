#pragma once
// The motion unit's pools: every object it makes per plan or per selection
// comes from a fixed pool of its class, made when the plan manager is built
// at match start and destroyed when it shuts down. Also the unit's
// statistics record.
#include <cstdint>

namespace MotionUnit {

// Selections made this frame, the lowest and the highest count seen.
struct SMotionUnitStats {
    int32_t selectionsThisFrame;
    int32_t lowest;
    int32_t highest;
};
extern SMotionUnitStats motionUnit;

// One row per pool in creation order; classes that are not built yet have
// no operations and are skipped.
struct MotionPoolRow {
    const char* className;
    uint32_t requested;
    void (*create)(uint32_t requested);
    void (*destroy)();
    bool (*exists)();
};
constexpr int32_t kMotionPoolCount = 11;
const MotionPoolRow* MotionPoolTable();

// Makes every pool in order; pools that exist already are left as they are.
void CreateMotionUnitPools();
// Destroys every pool (elements, slot states, chained pools) in the same
// order and clears its reference; a second call finds nothing to destroy.
void DestroyMotionUnitPools();

}  // namespace MotionUnit
