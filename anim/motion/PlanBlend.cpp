/*
 * Keeps up to four motion steps with one counted reference per request, and hands them to a
 * step-sequence state.
 */
#include "anim/motion/PlanBlend.h"

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/StepSequenceState.h"

namespace MotionUnit {

void SBlendRecord::Clear() {
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].request != nullptr) entries[i].request->Release();
        // Blanking the entry drops the released pointer, so a reused slot cannot carry it.
        entries[i] = MotionStep{};
    }
    count = 0;
}

bool SBlendRecord::Add(const MotionStep& step) {
    if (count >= kMaxEntries) return false;
    entries[count] = step;
    if (step.request != nullptr) step.request->AddReference();
    ++count;
    return true;
}

void SBlendRecord::CopyInto(StepSequenceState& state) const {
    state.InitSteps();
    // Stops at the first step the state refuses, which keeps the order unbroken.
    for (int32_t i = 0; i < count; ++i)
        if (!state.AddStep(entries[i])) break;
    if (count > 0 && entries[0].request != nullptr) state.SetRestartRequest(entries[0].request);
}

}  // namespace MotionUnit
