#pragma once
// A motion group's entry in the motion database: one motion template, the
// parameter list the selector scores, how often it was started in each mirror
// form, and the entries that may follow it. Impact entries, whose motions
// meet the ball or another player, add the contact geometry and timing.
//
// The database builds a group's entries as one contiguous array of one class
// (copies of a constructed prototype, then filled by the entry readers) and
// steps through it by that class's size; see MotionDatabase::GetEntry.
// Starting an entry as a running selection (`Start`) belongs with the
// selections.
#include <cstdint>

#include "anim/motion/MotionVector.h"

namespace MotionUnit {

class CMotionState;
class CMotionTemplate;
class CParamIdList;
class CSelectAnim;
class ISelectionTrack;
class MotionArena;
struct SParamValueList;

// The contact timing of an impact entry (16 words, 16-byte aligned): the
// three reference heights (metres) the contact-height adjustment compares a
// target with, the values beside them, two planar vectors and a flag.
struct alignas(16) ContactTimingRecord {
    float firstHeight = 0.0f;   // value 642
    float value645 = 0.0f;
    float secondHeight = 0.0f;  // value 639
    float value644 = 0.0f;
    MotionVector firstVector;   // x = 643, y = 641
    MotionVector secondVector;  // x = 640, y = 638
    float endHeight = 0.0f;     // value 626
    // 1 when the first and second reference heights lie within 0.1.
    int32_t closeFlag = 0;
    int32_t spare[2] = {0, 0};
};
static_assert(sizeof(ContactTimingRecord) == 64, "a contact timing record is 16 words");

class CSelectTemplate {
public:
    CSelectTemplate() = default;
    CSelectTemplate(const CSelectTemplate&) = default;
    CSelectTemplate& operator=(const CSelectTemplate&) = default;
    // Clears the follow-on reference; the array belongs to the arena.
    virtual ~CSelectTemplate() { followOns = nullptr; }
    // Starts the entry as a running selection for the request (in its
    // selected form) and counts the use; the track, when given, stands for
    // the motion record (the selection's start vector is its position).
    // Null when the motion template cannot make an instance here.
    virtual CSelectAnim* Start(CMotionState* state, ISelectionTrack* track, CParamIdList* request, float timeOffset);
    // 0 for plain entries, 1 for impact entries.
    virtual int32_t IsImpact() const { return 0; }
    virtual void ReleaseFollowOns() { followOns = nullptr; }
    virtual int32_t GetFollowOnCount() const { return followOnCount; }

    // Takes an array of `count` references from the arena (all null) and
    // keeps it with the count.
    void AllocFollowOns(MotionArena& arena, int32_t count);
    // The i-th follow-on entry; null when it named no entry.
    CSelectTemplate* GetFollowOn(int32_t i) const {
        return followOns != nullptr && i >= 0 && i < followOnCount ? followOns[i] : nullptr;
    }

    // Starts in the given form: the tie-break of candidate scoring.
    int32_t Uses(bool mirrored) const { return mirrored ? mirroredUses : normalUses; }

    // Null when the entry could not be built: selection skips it.
    CMotionTemplate* motionTemplate = nullptr;
    SParamValueList* paramList = nullptr;
    int32_t normalUses = 0;
    int32_t mirroredUses = 0;
    CSelectTemplate** followOns = nullptr;
    int32_t followOnCount = 0;
};

class CSelectTemplateImpact : public CSelectTemplate {
public:
    // As the plain start, with the contact geometry scaled by the body scale
    // (and mirrored) and the contact timing.
    CSelectAnim* Start(CMotionState* state, ISelectionTrack* track, CParamIdList* request, float timeOffset) override;
    int32_t IsImpact() const override { return 1; }

    // (f1, f2): where the target height x lies between the motion's own
    // contact height (the offset's second component) and the timing record's
    // first and second reference heights, each against its end height. Only
    // for entries with a timing record.
    void ContactFractions(float x, float& f1, float& f2) const;

    // From the character to the contact point, in the animation's frame.
    MotionVector contactVector;
    // The contact position: x, height, z and a spare component.
    float contactOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Seconds from the start of the animation to the contact.
    float contactTime = 0.0f;
    ContactTimingRecord* contactTiming = nullptr;
    int32_t spare[2] = {0, 0};
};

}  // namespace MotionUnit
