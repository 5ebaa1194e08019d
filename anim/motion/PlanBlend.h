#pragma once
// A plan's blend record: the locomotion steps a planner builds for the
// step-sequence state it queues (a turn entry, a slowing step, the run or
// the face-while-moving step). The record holds one reference on each
// entry's request; the state it is copied into takes its own.
#include <cstdint>

#include "anim/motion/SteeringController.h"

namespace MotionUnit {

class StepSequenceState;

struct SBlendRecord {
    static constexpr int32_t kMaxEntries = 4;

    SBlendRecord() = default;
    SBlendRecord(const SBlendRecord&) = delete;
    SBlendRecord& operator=(const SBlendRecord&) = delete;
    ~SBlendRecord() { Clear(); }

    // Releases the entries' requests; the record is empty.
    void Clear();
    // Appends the step (false when four are there); takes a reference on
    // its request.
    bool Add(const MotionStep& step);
    // The state's steps become the record's entries (the state keeps at most
    // its own three), each request gaining the state's reference; the first
    // entry's request starts when the state becomes current.
    void CopyInto(StepSequenceState& state) const;

    MotionStep entries[kMaxEntries];
    int32_t count = 0;
};

}  // namespace MotionUnit
