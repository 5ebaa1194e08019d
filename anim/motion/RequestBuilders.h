#pragma once
// The animation request builders: each turns a motion plan into an
// animation request (a CParamIdList with its propositions), choosing the
// motion group from the plan and filling the criteria the selection scores.
// The planners pick the builder by plan type and run the selection; plan
// values that are counts or classes go through the quantisers of
// Quantisers.h. Groups the disc does not hold leave a request that selects
// nothing (its planner then fails); each such group is logged once.
//
// How the parts the design leaves open were decided (criteria of most
// builders, the movement forms' groups): anim/motion/QUERIES.md.
#include <cstdint>

#include "anim/motion/PlanQueries.h"

namespace MotionUnit {

class CMotionState;
class CParamIdList;
class CParamIdProposition;
struct SMotionRecord;

// The builders. Each answers a new request (no reference taken), or null
// when the plan does not fit the builder.
// `callerGroup`: the group of the strike forms that use the caller's group
// (-1: none, those forms then select nothing).
CParamIdList* BuildStrikeRequest(IQueryPlan& plan, const SMotionRecord& handOver, int32_t callerGroup = -1);
CParamIdList* BuildOneOffRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildTackleRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildReactionRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildGroundControlRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildAirControlRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildSpecialMoveRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildKeeperSaveRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildCollisionRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildKeeperBlockRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildKeeperHandlingRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildIncidentalRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildRefereeSignalRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildLinesmanSignalRequest(IQueryPlan& plan, const SMotionRecord& handOver);
CParamIdList* BuildFreeKickRequest(IQueryPlan& plan, const SMotionRecord& handOver);
// The group of a set-piece motion (plan type 13): parameter 9 when it names
// one; else by the detail (parameter 3): a wall's jump kinds 0 (the plain
// jump), 1 (high) and 2 (stretched towards the ball's path), 3 a defender's
// lunge into a shot; any other detail the set-piece stand.
int32_t SetPieceMotionGroup(IQueryPlan& plan);
// A blended speed change within a movement, on the given group.
CParamIdList* BuildBlendMoveRequest(IQueryPlan& plan, const SMotionRecord& handOver, int32_t group);

// The stand filler: fills proposition `p` of the request with the stand
// group of the plan's motion id and its criteria.
void FillStandProposition(IQueryPlan& plan, CParamIdList& request, CParamIdProposition& p);
// The stand group of the plan (by parameter 10, 34, 53 and the variation).
int32_t StandGroupOf(IQueryPlan& plan);

// The movement forms: 0 dynamic move (0, 2, 61, 66, ref 1), 1 turn (5, 7,
// 3, ref 8), 2 start or stop step (61), 3 linesman stand (32, 61, 62), 4
// stand (the stand filler).
enum MovementForm : int32_t { kMoveDynamic = 0, kMoveTurn = 1, kMoveStep = 2, kMoveLinesmanStand = 3, kMoveStand = 4 };
// The group a movement form uses for the plan's character, gait class and
// motion id.
int32_t MovementGroupOf(IQueryPlan& plan, int32_t form);
// The heading from the hand-over position to what a facing move keeps in
// view (facing mode, parameter 5: the ball, the point of parameter 32 or the
// character of parameter 36); false without a facing mode or a place to face.
bool KeptFacingHeading(IQueryPlan& plan, const SMotionRecord& handOver, float& out);
CParamIdList* BuildMovementRequest(IQueryPlan& plan, const SMotionRecord& handOver, int32_t form);

// A referee signal kind (parameter 6) to its group, and whether that group
// takes the signal criteria.
int32_t RefereeSignalGroup(int32_t kind, bool& withCriteria);

// The builder of a plan type (movement plans: the dynamic movement form);
// its name into `name`. Null for types without one.
using RequestBuilderFn = CParamIdList* (*)(IQueryPlan& plan, const SMotionRecord& handOver);
// The strike builder without a caller's group (the dispatch's form).
CParamIdList* BuildStrikeRequestPlain(IQueryPlan& plan, const SMotionRecord& handOver);
RequestBuilderFn BuilderForPlanType(int32_t planType, const char*& name);
// Builds the request of the plan with the builder of its type; null when
// none fits. `name` receives the builder's name.
CParamIdList* BuildRequestForPlan(IQueryPlan& plan, const SMotionRecord& handOver, const char*& name);

// ---- Re-selection callbacks (CParamIdList::reselect) ----
// Targets again from the current motion, then a new choice from the group.
int32_t ReselectFromMotion(CParamIdList* request, CMotionState* state);
// The same, keeping the proposition that matches the state's time: the
// second proposition once the first one's motion has passed its contact.
int32_t ReselectByStage(CParamIdList* request, CMotionState* state);

// The pass flag and the foot flag of the strike decision, and the strike
// vector's parts: what the strike sub-builders receive.
struct SStrikeContext {
    bool pass = false;
    bool foot = false;
    bool placement = false;
    float referenceHeading = 0.0f;
    MotionVector strike;  // ground order, resolved
};
// Steps 1-3 of the strike builder: the timing word, the reference heading
// and the strike vector (parameter 28 is overwritten with it).
void PrepareStrike(IQueryPlan& plan, const SMotionRecord& handOver, CParamIdList& request, SStrikeContext& out);
// The ground sub-builder (passes and shots along the ground).
void FillGroundStrike(IQueryPlan& plan, CParamIdProposition& p, const SStrikeContext& strike);

// Log of groups the disc lacks: each group once. Cleared by tests.
void ResetMissingGroupLog();
int32_t MissingGroupsLogged();

}  // namespace MotionUnit
