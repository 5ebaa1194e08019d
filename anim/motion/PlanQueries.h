#pragma once
// What the match AI asks a character's motion plan about the motion it
// drives: where the character is and how fast it goes, how long the motion
// still runs, when a contact comes and with which foot, and how long the
// character needs to reach a point. The plan's query slots forward here; the
// answers read the plan's motion track (or, without one, the track of the
// character's current plan), its current animation request and selection,
// and the selected entry's parameters.
//
// Also the approach heading that plan preparation fills before a request is
// built, and the three travel-time estimators. How the parts the design
// leaves open were decided: anim/motion/QUERIES.md.
#include <cstdint>

#include "anim/motion/MotionVector.h"

namespace MotionUnit {

class CMotionTrack;
class CParamIdList;
class CSelectAnim;
class CSelectTemplate;
class IMotionGroups;
class IRequestPlan;
class MotionProfile;
struct SMotionRecord;

// The AI's unset marker.
constexpr float kAiUnset = 9e20f;

// What the queries and the request builders read (and the few things they
// write) of a motion plan. The plan implements it; the motion sandbox and
// the tests give their own.
class IQueryPlan {
public:
    // Kinds of the character a plan moves, for the movement groups.
    enum CharacterKind : int32_t { kOutfield = 0, kKeeper = 1, kReferee = 2, kLinesman = 3 };

    virtual ~IQueryPlan() = default;

    // ---- The parameter record ----
    // Whether the parameter's presence bit is set.
    virtual bool HasParam(int32_t id) const = 0;
    // Ids 0-24 (words) and 47-57 (bytes widened without sign); false when
    // absent.
    virtual bool GetIntParam(int32_t id, int32_t& out) const = 0;
    // Ids 37-46; false when absent.
    virtual bool GetFloatParam(int32_t id, float& out) const = 0;
    // The storage of a vector parameter 25-32 (x, y, z, w), present or
    // not; null for another id.
    virtual float* VectorParam(int32_t id) = 0;
    // The current plan of the character in parameter 33-36 (null: none, or
    // the character has no plan).
    virtual IQueryPlan* CharacterPlan(int32_t id) = 0;
    // The 3-D position (x, y, z, w) of the character in parameter 33-36;
    // null without one.
    virtual const float* CharacterPosition(int32_t id) = 0;
    // The kind of the character in parameter 33.
    virtual int32_t GetCharacterKind() const = 0;

    // ---- Runtime ----
    // The plan's own track (null until it starts or inherits one).
    virtual CMotionTrack* GetOwnTrack() = 0;
    // The plan's current tuning profile (null before preparation).
    virtual MotionProfile* GetProfile() = 0;
    // 0 new, 1 prepared, 2 prepared with a fixed start, 3 failed, 4 planned.
    virtual int32_t GetState() const = 0;
    // The request of the plan's current request slot; null when none.
    virtual CParamIdList* GetCurrentRequest() = 0;
    // The request of the current work record; null when none.
    virtual CParamIdList* GetWorkRequest() = 0;
    // The reach distance the contact-reach computation stored in the
    // current work record.
    virtual float GetReachDistance() const = 0;
    virtual void SetReachDistance(float distance) = 0;
    // The plan's end time (seconds; -1 while unknown).
    virtual float GetEndTime() const = 0;
    // The hand-over point of this plan (the character's current plan) for a
    // new plan of the given type: the motion record there and its time.
    // False when it cannot be computed.
    virtual bool GetHandOver(int32_t forType, SMotionRecord& out, float& time) = 0;
    virtual uint8_t GetSameRequestFlag() const = 0;
    virtual uint8_t GetPlacementFlag() const = 0;
    virtual uint8_t GetConstructionFlag() const = 0;
    virtual int32_t GetVariation() const = 0;
    virtual uint32_t GetPlanningFrame() const = 0;
    virtual bool HasActiveNode() const = 0;
    // The plan's contact point (x, y, z, w) when set.
    virtual bool GetContactPoint(float out[4]) = 0;
    // The point the plan's current step predicts plus the plan's offset.
    virtual bool GetStepPoint(float out[4]) = 0;
    // What PlanApproachHeading fills.
    virtual void SetApproach(float travelTime, float heading, uint32_t flag) = 0;
    virtual float GetApproachHeading() const = 0;
    virtual uint32_t GetApproachFlag() const = 0;
    // The ball position the AI game holds (x, y, z, w); false without one.
    virtual bool GetBallPosition(float out[4]) = 0;
    // What the request reads of the plan for its plan-record target kinds;
    // null when the plan keeps none.
    virtual IRequestPlan* GetRequestPlan() = 0;
    // The motion groups requests search (the motion database).
    virtual IMotionGroups* GetGroups() = 0;

    // ---- Helpers over the above ----
    int32_t Type() const;
    // The integer parameter, or `fallback` when absent.
    int32_t IntOr(int32_t id, int32_t fallback) const;
    float FloatOr(int32_t id, float fallback) const;
    // The own track, else the track of the character's current plan.
    CMotionTrack* QueryTrack();
    // The plan's body scale: the profile's, else the query track's, else 1.
    float BodyScale();
};

// q(t): a time rounded down to whole frames, in seconds.
float FrameQuantise(float seconds);

// The entry the plan's queries read: the current request's selected entry,
// else the running selection's; null when none.
CSelectTemplate* CurrentEntry(IQueryPlan& plan);
// The current request's selection, or the track's running one.
CSelectAnim* CurrentSelection(IQueryPlan& plan);
// A parameter of an entry: its value, minimum and maximum words; false when
// the entry has no list or no such parameter.
bool EntryParam(const CSelectTemplate* entry, int32_t id, float& value, float& minimum, float& maximum);
bool EntryParamInt(const CSelectTemplate* entry, int32_t id, int32_t& value);

// ---- The query slots ----
// Slot 5: ids 0, 1, 2 (the track's position, velocity, facing), 4, 17.
int32_t GetMotionPoint(IQueryPlan& plan, int32_t id, float out[4], float time);
// Slot 6.
int32_t GetMotionValue(IQueryPlan& plan, int32_t id, float& out, float time);
// Slot 7: ids 11, 12, 13, 14, 18; `out` receives 1/0 for 14 and the
// mirrored flag for 18.
int32_t TestMotion(IQueryPlan& plan, int32_t id, int32_t& out);

// Slot 8's records. The argument record: the action kind and the variant
// (kind 0), the action kind (kind 8).
struct SMotionInfoArg {
    int32_t actionKind = 0;
    int32_t variant = 0;
};
// The out record: up to 48 floats.
struct SMotionInfo {
    static constexpr int32_t kMaxValues = 48;
    float values[kMaxValues] = {};
};
int32_t QueryMotionInfo(IQueryPlan& plan, int32_t kind, SMotionInfo& out, const SMotionInfoArg& arg);

// Kind 0's sample tables: the row of an action kind (-1: none) and its
// count in table A or B.
int32_t SampleRowOfActionKind(int32_t actionKind);
int32_t SampleRowCount(bool tableB, int32_t row);
const float* SampleRow(bool tableB, int32_t row);

int32_t QuerySlot16(IQueryPlan& plan);
// Slot 17: whether the plan holds an active-list node.
int32_t QuerySlot17(IQueryPlan& plan);
// Slot 18: the follow-on count of the current request's selected entry.
int32_t QuerySlot18(IQueryPlan& plan);
// Slot 19: 0 before the contact window, 1 inside, 2 after; -1 without an
// impact selection.
int32_t GetContactWindow(IQueryPlan& plan, int32_t a);
// The entry parameter holding an impact entry's contact window for slot 19's
// argument: 67 for the tackle pokes' first window (groups 40 to 43, a = 0),
// else 68.
int32_t ContactWindowParam(const CSelectTemplate* entry, int32_t a);
// Slot 20: 10 (left) or 11 (right) from parameter 22 of the impact entry; 0
// when there is no answer.
int32_t GetStrikeFoot(IQueryPlan& plan);
// The skeleton joint of a foot that query answers: 22 the left foot (10), 26
// the right (11); -1 for anything else. The answer is the foot as played
// (mirrored already), and the evaluated pose is read as it stands.
int32_t StrikeFootJoint(int32_t foot);
// Slot 21.
float GetBodyScale(IQueryPlan& plan);
// Slot 24: the contact's time and ground point (x, 0, z, 1); 0 without an
// impact entry.
int32_t PredictContact(IQueryPlan& plan, float& time, float point[4]);
// Slot 28: seconds from the end of the character's current plan to the
// ground point of `target` (x, y, z).
float EstimateTimeToDistance(IQueryPlan& plan, const float target[4], int32_t mode, float speedFactor);
// Slot 29.
int32_t QuerySlot29(IQueryPlan& plan);

// ---- Travel-time estimators ----
// 0, 1 or 2 by the plan's parameters 5, 40 and 52.
int32_t ChooseEstimator(IQueryPlan& plan);
// The estimate to reach the target (x, y, z) with the chosen estimator;
// -1 when it cannot be reached. `ownSpeed` is the switch of estimator 0.
float EstimateTravelTime(IQueryPlan& plan, int32_t estimator, const float target[4], float speed, float endSpeed,
                         bool ownSpeed);
float Estimator0(IQueryPlan& plan, const float target[4], float cruise, float endSpeed, bool ownSpeed);
float Estimator1(IQueryPlan& plan, const float target[4], float cruise, float endSpeed, bool ownSpeed);
float Estimator2(IQueryPlan& plan, const float target[4], float speed);
// The run-time core: from the current velocity over the offset, reaching
// the end speed e, cruising at V, with deceleration d (negative) and
// acceleration a.
float RampTime(IQueryPlan& plan, const MotionVector& current, const MotionVector& offset, bool reach, float e,
               float V, float d, float a);
// The same run from speed s over the distance L, without the reach: seconds,
// or -1 when the profile cannot run (no top speed, acceleration or braking).
float RunTime(float s, float L, float e, float V, float d, float a);
// The contact-reach computation of estimators 0 and 2: the time at which the
// selected impact entry meets the target from `start` (the hand-over), or
// -1 when it cannot. Stores the reach distance in the work record.
float ContactReachTime(IQueryPlan& plan, const SMotionRecord& start, float startTime, const float target[4]);

// ---- Plan preparation's approach ----
void PlanApproachHeading(IQueryPlan& plan, const SMotionRecord& handOver);
// The facing heading by parameter 5; false for mode 3 or without one.
bool FaceHeading(IQueryPlan& plan, float& heading);

// Speed and ratio ranges for a plan type: record words 0, 1 the range, 2, 3
// the ratio twice (types 4, 18, 19), or the range and the speed limits
// (type 7). Answers 2 for those types, 1 for others.
int32_t FillSpeedRanges(IQueryPlan& plan, float out[4]);
// Heading ranges of the current entry (see the note); 1 when filled.
int32_t FillHeadingRanges(IQueryPlan& plan, bool flag, float out[8]);

}  // namespace MotionUnit
