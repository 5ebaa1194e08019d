/*
 * Sets up an entry's follow-on array in arena memory and rates a target height against an impact
 * entry's contact timing.
 */
#include "anim/motion/SelectTemplate.h"

#include "anim/motion/MotionArena.h"

namespace MotionUnit {

void CSelectTemplate::AllocFollowOns(MotionArena& arena, int32_t count) {
    followOnCount = count > 0 ? count : 0;
    followOns = followOnCount > 0 ? arena.TakeArray<CSelectTemplate*>(static_cast<uint32_t>(followOnCount)) : nullptr;
    for (int32_t i = 0; i < followOnCount; ++i) followOns[i] = nullptr;
}

// At x equal to the contact height both fractions are 1; the end height must differ from both
// reference heights, whose differences divide.
void CSelectTemplateImpact::ContactFractions(float x, float& f1, float& f2) const {
    const ContactTimingRecord& r = *contactTiming;
    const float c = contactOffset[1];
    f1 = (x - c + (r.endHeight - r.firstHeight)) / (r.endHeight - r.firstHeight);
    f2 = (x - c + (r.endHeight - r.secondHeight)) / (r.endHeight - r.secondHeight);
}

}  // namespace MotionUnit
