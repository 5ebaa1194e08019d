#pragma once
// Motion states and tracks on clips of the sample disc's test pack: a track
// with one selection slot and a motion record, and selections made directly
// from clip templates (no database needed).
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/SelectTemplate.h"
#include "tests/anim/MotionFixture.h"
#include "tests/common/SampleDisc.h"

namespace test {

// A clip template (with the pack's animation when named) and a plain or
// impact entry that plays it.
struct ClipEntry {
    ClipEntry(IAL0_Animation* animation, float duration, float blendOut, bool looping) {
        clip.SetAnimation(animation);
        clip.SetDuration(duration);
        clip.SetBlendOutTime(blendOut);
        clip.SetLooping(looping ? 1 : 0);
        clip.name = "clip";
        plain.motionTemplate = &clip;
        impact.motionTemplate = &clip;
    }
    MotionUnit::CClipTemplate clip;
    MotionUnit::CSelectTemplate plain;
    MotionUnit::CSelectTemplateImpact impact;
};

struct TrackRig {
    TrackRig() {
        record.velocity = MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.position = MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        record.facing = MotionUnit::MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
        track.SetPlanRecord(&record);
        track.AddSelectionSlot(&slot);
    }
    // A selection of the entry playing in the slot (an impact selection for
    // an impact entry), facing +z of the ground order.
    MotionUnit::CSelectAnim* Play(MotionUnit::CSelectTemplate& entry, MotionUnit::CParamIdList* request = nullptr,
                                  MotionUnit::CMotionState* state = nullptr) {
        MotionUnit::CSelectAnim* s = entry.IsImpact() ? MotionUnit::CSelectAnimImpact::Create()
                                                      : MotionUnit::CSelectAnim::Create();
        MotionUnit::CMotion* motion = entry.motionTemplate->CreateInstance(state != nullptr ? state : track.GetCurrent(), &track, false);
        motion->SetTrack(&track);
        s->Init(&entry, motion, request);
        s->endFacing = MotionUnit::MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
        s->startVector = MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        if (slot.selection != nullptr) MotionUnit::CSelectAnim::Release(slot.selection);
        slot.selection = s;
        return s;
    }
    MotionUnit::SMotionRecord record;
    MotionUnit::SSelectionSlot slot;
    MotionUnit::CMotionTrack track;
};

// The sample disc's test pack, loaded once per process.
inline AnimPack& TestPack() {
    static AnimPack* pack = [] {
        SampleDisc::Mount();
        auto* p = new AnimPack;
        p->Load("animation/anim-pack.taf");
        return p;
    }();
    return *pack;
}

inline IAL0_Animation* PackAnimation(const char* name) {
    IAL0_Animation* a = IAL0_Animation::Allocate();
    return AnimPack::LoadAnimationByName(TestPack(), a, name) ? a : nullptr;
}

}  // namespace test
