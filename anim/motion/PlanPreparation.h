#pragma once
// Plan preparation and choice: what every plan goes through between the AI
// setting its parameters and the plan manager starting it. Prepare fills the
// defaults, takes the tuning profile, decides where the new motion starts and
// whether the asked timing can be met; Choose runs the planner of the plan
// type's category. The members themselves (Prepare, Choose, TargetSpeed,
// Retarget, FollowOn, slots 14 and 15, GetFacingTarget) live on the plan;
// this header holds the rules they share with the planners.
#include <cstdint>

namespace MotionUnit {

class CMotionState;
class CServerSidePlan;
class MotionProfile;

// Planner categories (PlanCategory of the plan type, ServerSidePlan.h).
enum EPlanCategory : int32_t {
    kCategoryOneStep = 0,      // one-step actions, reach check at preparation
    kCategoryMovement = 1,     // movement planner
    kCategoryContact = 2,      // contact actions, mode 0
    kCategoryContactStep = 3,  // contact actions, mode 1
    kCategoryKeeper = 4,       // keeper handling
    kCategoryOther = 5,        // as category 0
};

// A plan whose timing is "none".
constexpr float kNoTime = -1.0f;
// The timing fit keeps the needed speed between these fractions of the
// selected motion's speed.
constexpr float kFitSlowest = 0.78f;
constexpr float kFitFastest = 1.3f;
// The turn allowance the travel-time solver is asked with.
constexpr float kTravelTurnAllowance = 0.2f;
// Profiles follow the player's state at most once a period, in its first
// frames.
constexpr uint32_t kProfilePeriod = 500;
constexpr uint32_t kProfileRefreshFrames = 60;
// Two strike targets closer than this (squared metres) ask the same thing.
constexpr float kSameTargetDistanceSq = 0.1f;
// The point a retarget aims at, as a fraction of the current speed value.
constexpr float kRetargetSpeedFraction = 0.636711f;

// The steering's per-type turn angle: 0.3 pi for type 12, else pi / 10.
float GetTurnAngle(int32_t planType);

// The speed a plan asks for: factor x top speed; stepped (parameter 52 set):
// 1.03 x top speed from 1.01, the top speed from 0.66, 5 m/s from 0.16, else 0.
float TargetSpeedFor(float factor, float topSpeed, bool stepped);

// Whether a plan submitted at `frame` needs fresh profiles when the current
// ones were computed at `profileFrame`: in the first 60 frames of a period of
// 500, profiles from before the period's start are renewed.
bool ProfilesNeedRefresh(uint32_t frame, uint32_t profileFrame);

// Whether two targets (x, y, z; ground distance) ask for the same place.
bool AreSameTargets(const float a[4], const float b[4]);

// The timing fit: moves the time left so that distance / time stays between
// 0.78 and 1.3 times the motion speed. Unchanged for no distance, no speed or
// no time left.
float FitTravelTime(float distance, float timeLeft, float motionSpeed);

// The readiness test of a timed plan: the asked time (parameter 40) is not
// earlier than the reachable time by more than 1 ms, nor earlier than the
// start time by more than 20 ms.
bool IsTimingReachable(float askedTime, float reachableTime, float startTime);

// ---- Operations on plans ----

// A plan's facing target: the kind (0 a character's track position, 1 a
// point, 2 the ball, 3 none) and the point (x, y, z, 1) it resolved to.
struct SFacingTarget {
    int32_t kind = 3;
    float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
// By parameter 20 (when present and not 3, with 31 and 35), else 5 (with 32
// and 36); false for kind 3 or a target that cannot be resolved.
bool GetFacingTarget(const CServerSidePlan& plan, SFacingTarget& out);
// The plan's facing target, when it has one, as the state's look point.
void TakeFacingTarget(const CServerSidePlan& plan, CMotionState& state);
// The speed the plan asks for (TargetSpeedFor over parameters 38 and 52 and
// the current profile's top speed).
float TargetSpeed(const CServerSidePlan& plan);
// Slot 25: the hand-over point for type 4, its end time into parameter 40
// and the point reached from it at 0.636711 times the current speed into
// parameter 25. True.
bool Retarget(CServerSidePlan& plan);
// Slot 22: the present movement planned again in place.
bool Resteer(CServerSidePlan& plan);
// Slot 13: the running entry's follow-on, chosen from its list and queued on
// the plan's own track at the next exit point; false when the track cannot
// go on (no track, no running entry, no follow-ons, none selected).
bool FollowOn(CServerSidePlan& plan);
// Slot 14's contact callback of parameter 23 on the character's current
// track (1 paired with the track of the character in parameter 34, 2
// alone); false for other modes or without a track.
bool InstallContactCallback(CServerSidePlan& plan);

// The choice of an action plan while no motion database is loaded (the AI's
// harness runs without the animation layer): the plan stands with the stand
// group for a short time (one-off types) or until the next plan.
bool ChooseStandIn(CServerSidePlan& plan);

// The same-request test of preparation: sets the plan's flag when the plan
// asks for what the current plan asks (a stepped plan like a stepped one,
// strikes like strikes) at a target within 0.1 m^2. Answers the flag.
bool RunSameRequestTest(CServerSidePlan& plan, const CServerSidePlan* current);
// At submission, with a current plan: fresh profiles in the refresh window,
// else the current plan's six shared (each gains a reference).
void RefreshProfilesAtSubmission(CServerSidePlan& plan, CServerSidePlan& current, uint32_t frame);
// Six fresh profiles for the plan's character, computed at `frame`; the
// plan's earlier ones are released.
void ComputePlanProfiles(CServerSidePlan& plan, uint32_t frame);
// The profile index a plan uses: 4 when parameter 52 is set, else by its
// gait (parameter 22, default 2).
int32_t GetPlanProfileIndex(const CServerSidePlan& plan);

}  // namespace MotionUnit
