#pragma once
// The animation request: what a planner builds to turn one step of a motion
// plan into one chosen animation. It holds up to ten targets (points,
// directions, records and plan values), turns them into distances and
// angles relative to the character, holds the propositions whose criteria
// point at those values, searches a motion group for the best candidate and
// starts the chosen entry with a fade-in that keeps the foot phase of the
// motion it replaces. Motion states and selections hold references to it;
// the last one to let go destroys it.
//
// Target kinds (value, angle), from a plan / from a motion record:
//   0     3-D point (x, y, z): offset from the character, polar
//   1     3-D vector: (z, x) in polar form, not relative
//   2     2-D point: offset from the character, polar
//   3     polar record {a, b, length, angle}: length, angle (the record's
//         angle normalised in place)
//   4-17  plan records {x, z, length, angle} (IRequestPlan) / kinds 8, 9, 10
//         the record's position, velocity and facing, the rest zero
//   11    from a motion record: its origin, angle only (value unset)
//   18-22 plan values, the angle left as it is / zero
//   23+   zero
// An angle of magnitude 1000 or more counts 0; angles are kept in (-pi, pi].
//
// Facing records (FacingFromRequest, used by impact selections facing for a
// contact that cannot be aimed): kind 7 a character (the record points at
// its 3-D position), 4 a point (a 3-D point), 14 a fixed angle (the
// record's angle). A point or character gives the direction from the
// character to it; with the relative byte the result is taken from the
// motion's own heading (the record's facing angle) instead of absolutely.
// The request's facing offset is then added. Without the presence byte, or
// with another kind, the end facing stays as it is.
#include <cstdint>

#include "anim/layer/ObjectPool.h"
#include "anim/motion/MotionGroupSource.h"
#include "anim/motion/MotionVector.h"
#include "anim/motion/ParamEvaluators.h"

namespace MotionUnit {

class CMotionState;
class CMotionTemplate;
class CParamIdList;
class CParamIdProposition;
class CSelectAnim;
class CSelectTemplate;
class ISelectionTrack;
struct SMotionRecord;

// What a request reads of the plan it serves (kinds 4 to 22); the plan
// implements it.
class IRequestPlan {
public:
    virtual ~IRequestPlan() = default;
    // The plan's own position record: its first two floats are the
    // character's ground position.
    virtual const float* GetPositionRecord() = 0;
    // The record {x, z, length, angle} of a kind 4 to 17; null when the plan
    // keeps none.
    virtual const float* GetTargetRecord(int32_t kind) = 0;
    // The plan value of a kind 18 to 22; false when the plan has none.
    virtual bool GetTargetValue(int32_t kind, float& value) = 0;
};

// The request's facing record (FacingFromRequest).
struct SFacingRecord {
    enum Kind : int32_t { kPoint = 4, kCharacter = 7, kAngle = 14 };
    uint8_t present = 0;
    uint8_t relative = 0;
    int32_t kind = 0;
    const float* point = nullptr;  // 3-D point (x, y, z) for kinds 4 and 7
    float angle = 0.0f;            // kind 14
};

class CParamIdList : public AL0_Pooled<CParamIdList> {
public:
    static constexpr const char* kPoolName = "MotionUnit::CParamIdList";
    static constexpr uint32_t kPoolRequest = 75;
    static constexpr int32_t kMaxTargets = 10;
    // The group that accepts every follow-on in SelectFromList.
    static constexpr int32_t kAnyGroup = 163;

    enum FadeMode : int32_t { kFadeNone = 0, kFadeTimed = 1, kFadeSynchronised = 2 };
    enum ContactMode : int32_t { kContactStretch = 1, kContactHome = 2, kContactStraight = 8, kContactPlain = 32 };

    // May change the velocity and the speed range it is checked against.
    using SpeedCheckFn = int32_t (*)(CParamIdList* request, ISelectionTrack* track, MotionVector& velocity,
                                     float& low, float& high);
    using ReselectFn = int32_t (*)(CParamIdList* request, CMotionState* state);

    // References 0, appended to the live list.
    CParamIdList();
    // Releases the propositions, unlinks from the live list.
    ~CParamIdList();
    CParamIdList(const CParamIdList&) = delete;
    CParamIdList& operator=(const CParamIdList&) = delete;

    void AddReference() { ++references; }
    // Drops one reference; at zero or less the request is destroyed.
    void Release();

    // n propositions from their pool (the first current), the database, the
    // target count and the body scale.
    void Setup(int32_t n, IMotionGroups* database, int32_t targetCount, float bodyScale);
    void SetTarget(int32_t slot, const void* source, int32_t kind);
    // Resolves the vector; end rule 2 when the distance is below its length,
    // else 3.
    void SetEndRuleByDistance(MotionVector& v, float distance);
    void ComputeTargetsFromPlan(IRequestPlan* plan);
    void ComputeTargetsFromMotion(const SMotionRecord& record);
    // Clears the values and angles (when slots are in use), then the current
    // proposition's targets.
    void RefreshTargets();

    // 1 when a new entry (or, forced, any best entry) was selected.
    int32_t SelectFromGroup(int32_t force);
    // The follow-ons of `from`; parameter 57 = 1 on its list flips the form.
    int32_t SelectFromList(int32_t force, const CSelectTemplate& from);
    // Starts the selected entry on the track unless it would restart the
    // playing motion pointlessly; 1 when a new selection was started.
    int32_t StartSelected(ISelectionTrack* track, CSelectAnim* current);
    CParamIdList* StartNow(CParamIdList* previous, CMotionState* state, int32_t fadeMode);
    void SetFadeIn(CParamIdList* previous, CMotionState* state, int32_t fadeMode);
    // The facing wanted at the end of the motion, by the facing rule.
    void UpdateFacing(const MotionVector& offset, MotionVector& facing, const CMotionTemplate* current);

    static void PairedContactCallback(CParamIdList* request, ISelectionTrack* track);
    static void SingleContactCallback(CParamIdList* request, ISelectionTrack* track);

    CParamIdProposition* GetProposition(int32_t i) const;
    CParamIdProposition* GetCurrentProposition() const { return currentProposition; }
    void SetCurrentProposition(int32_t i);
    // The target words the criteria point at.
    const ParamWord* TargetValueWord(int32_t slot) const { return &targetValues[slot]; }
    const ParamWord* TargetAngleWord(int32_t slot) const { return &targetAngles[slot]; }
    float TargetValue(int32_t slot) const { return WordFloat(targetValues[slot]); }
    float TargetAngle(int32_t slot) const { return WordFloat(targetAngles[slot]); }

    static CParamIdList* FirstLive() { return s_pFirst; }
    static CParamIdList* LastLive() { return s_pLast; }

    int32_t references = 0;
    CParamIdList* next = nullptr;
    CParamIdList* previous = nullptr;
    SpeedCheckFn speedCheck = nullptr;
    ReselectFn reselect = nullptr;
    const void* targetSources[kMaxTargets] = {};
    int32_t targetKinds[kMaxTargets] = {};
    ParamWord targetValues[kMaxTargets] = {};
    ParamWord targetAngles[kMaxTargets] = {};
    uint8_t targetCount = 0;
    // The motion database searched.
    IMotionGroups* database = nullptr;
    int32_t endRule = 3;
    float endValue = 0.0f;
    int32_t plannerWords[2] = {0, 0};
    CSelectTemplate* selectedEntry = nullptr;
    uint8_t selectedMirrored = 0;
    CParamIdProposition* propositions = nullptr;
    CParamIdProposition* currentProposition = nullptr;
    uint16_t propositionCount = 0;
    float bodyScale = 1.0f;
    int32_t contactMode = kContactHome;
    // The end-facing rule (0 to 10) a selection applies when it starts, its
    // reference angle and the angle it produced.
    int32_t endFacingRule = 0;
    float facingAngle = 0.0f;
    float endFacingAngle = 0.0f;
    SFacingRecord facingRecord;
    uint8_t latchedFacing = 0;
    float latchedAngle = 0.0f;
    int32_t restart = 0;
    int32_t fadeMode = kFadeNone;
    CSelectAnim* startedSelection = nullptr;
    int32_t timing = 1;
    // UpdateFacing's rule (0 to 8), offset and target (a 3-D point for rules
    // 1, 3, 5, 7; a polar record {x, y, length, angle} for 2, 4, 6, 8).
    int32_t facingRule = 0;
    float facingOffset = 0.0f;
    const float* facingTarget = nullptr;

private:
    void ComputeTarget(int32_t slot, IRequestPlan* plan, const SMotionRecord* record);
    void ReleasePropositions();

    static CParamIdList* s_pFirst;
    static CParamIdList* s_pLast;
};

// The foot phase of an entry's parameter (16 or 17); false when the entry
// has no value for it.
bool EntryFootPhase(const CSelectTemplate* entry, int32_t param, float& phase);

}  // namespace MotionUnit
