#pragma once
// Stand-in for a motion group's entry, holding what the parameter lists and
// candidate scoring use of it until the selection templates land: its motion
// template, its parameter list, its starts in each mirror form and its
// follow-on entries.
#include <cstdint>

namespace MotionUnit {

class CMotionTemplate;
class MotionArena;
struct SParamValueList;

class CSelectTemplate {
public:
    virtual ~CSelectTemplate() = default;
    virtual int32_t IsImpact() const { return 0; }
    virtual void ReleaseFollowOns() { followOns = nullptr; }
    virtual int32_t GetFollowOnCount() const { return followOnCount; }

    // Starts in the given form: the tie-break of candidate scoring.
    int32_t Uses(bool mirrored) const { return mirrored ? mirroredUses : normalUses; }

    CMotionTemplate* motionTemplate = nullptr;
    SParamValueList* paramList = nullptr;
    int32_t normalUses = 0;
    int32_t mirroredUses = 0;
    const void** followOns = nullptr;
    int32_t followOnCount = 0;
};

}  // namespace MotionUnit
