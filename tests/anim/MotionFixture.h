#pragma once
// The motion unit's tests: the animation layer's and the motion unit's pools,
// a 50 Hz frame rate, and an arena for templates.
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/MotionTemplates.h"

namespace test {

struct MotionUnitUp {
    MotionUnitUp() {
        InitAnimationLayer(0.02f);
        MotionUnit::CreateMotionUnitPools();
        SetMotionFrameRate(50, 0.02f);
    }
    ~MotionUnitUp() {
        MotionUnit::DestroyMotionUnitPools();
        ShutdownAnimationLayer();
    }
};

// A root-motion state whose kind a test chooses (2 stands for a
// step-sequence state).
struct KindState : MotionUnit::CRootMotionState {
    int32_t GetStateKind() const override { return stateKind; }
    int32_t stateKind = 1;
};

// Clip templates of the given durations, in an arena.
struct ClipSet {
    explicit ClipSet(const std::vector<float>& durations, bool looping = true) {
        for (float d : durations) {
            auto* clip = new (arena.ArenaTake(sizeof(MotionUnit::CClipTemplate), 16)) MotionUnit::CClipTemplate;
            clip->SetDuration(d);
            clip->SetLooping(looping ? 1 : 0);
            clips.push_back(clip);
        }
    }
    // A speed set of the clips with the given strides.
    MotionUnit::CSpeedSetTemplate* SpeedSet(const std::vector<float>& strides) {
        auto* set = new (arena.ArenaTake(sizeof(MotionUnit::CSpeedSetTemplate), 16)) MotionUnit::CSpeedSetTemplate;
        set->Allocate(arena, static_cast<int32_t>(strides.size()));
        for (size_t i = 0; i < strides.size(); ++i) set->SetMember(static_cast<int32_t>(i), clips[i], 0, strides[i]);
        set->Finish();
        return set;
    }
    MotionUnit::MotionArena arena{16384};
    std::vector<MotionUnit::CClipTemplate*> clips;
};

}  // namespace test
