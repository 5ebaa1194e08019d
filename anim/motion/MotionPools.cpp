/*
 * Keeps one constant table row per pooled class and walks the table to create or destroy the
 * pools. The small templates turn a class's static pool members into plain function pointers, so
 * the two loops need no knowledge of the types.
 */
#include "anim/motion/MotionPools.h"

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/StepSequenceState.h"

namespace MotionUnit {

SMotionUnitStats motionUnit = {0, 1000000, 0};

namespace {

template <class T>
void Create(uint32_t requested) {
    // The name is looked up in T, so a class that inherits two pooled bases must choose one by
    // using-declarations, as CDynamicMotion does.
    T::CreatePool(requested);
}
template <class T>
void Destroy() {
    T::DestroyPool();
}
template <class T>
bool Exists() {
    return T::g_Pool != nullptr;
}
template <class T>
constexpr MotionPoolRow Row(const char* name, uint32_t requested) {
    return {name, requested, &Create<T>, &Destroy<T>, &Exists<T>};
}
constexpr MotionPoolRow Later(const char* name, uint32_t requested) {
    return {name, requested, nullptr, nullptr, nullptr};
}

// The array has a fixed size: a row beyond kMotionPoolCount does not compile, so the count must
// grow with the table.
const MotionPoolRow kPools[kMotionPoolCount] = {
    Row<CDynamicMotion>("MotionUnit::CDynamicMotion", CDynamicMotion::kPoolRequest),
    Row<CClipMotion>("MotionUnit::CClipMotion", CClipMotion::kPoolRequest),
    Row<CSpeedSetMotion>("MotionUnit::CSpeedSetMotion", CSpeedSetMotion::kPoolRequest),
    Row<StepSequenceState>("StepSequenceState", StepSequenceState::kPoolRequest),
    Row<CRootMotionState>("MotionUnit::CRootMotionState", CRootMotionState::kPoolRequest),
    Row<CSelectAnim>("MotionUnit::CSelectAnim", CSelectAnim::kPoolRequest),
    Row<CSelectAnimImpact>("MotionUnit::CSelectAnimImpact", CSelectAnimImpact::kPoolRequest),
    Row<CParamIdList>("MotionUnit::CParamIdList", CParamIdList::kPoolRequest),
    Row<SParamId>("MotionUnit::SParamId", SParamId::kPoolRequest),
    Row<CParamIdProposition>("MotionUnit::CParamIdProposition", CParamIdProposition::kPoolRequest),
    Row<CServerSidePlan>("MotionUnit::CServerSidePlan", CServerSidePlan::kPoolRequest),
};

}  // namespace

const MotionPoolRow* MotionPoolTable() { return kPools; }

void CreateMotionUnitPools() {
    // The test on create comes first because a row without operations has a null exists pointer
    // too.
    for (const MotionPoolRow& row : kPools)
        if (row.create != nullptr && !row.exists()) row.create(row.requested);
}

void DestroyMotionUnitPools() {
    for (const MotionPoolRow& row : kPools)
        if (row.destroy != nullptr) row.destroy();
}

}  // namespace MotionUnit
