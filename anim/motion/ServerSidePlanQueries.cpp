/*
 * Answers the questions of the plan queries straight from a match plan's parameters and runtime
 * fields. The plan of another character named by ids 33-36 is wrapped on first request, and that
 * wrapper belongs to the query that made it. Reading is not free of effects: asking for a
 * character's position rewrites the plan's stored copy, asking for the hand-over recomputes it in
 * the plan, and the reach distance and approach setters write through as well.
 */
#include "anim/motion/ServerSidePlanQueries.h"

#include "anim/motion/MotionDatabase.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/ServerSidePlan.h"

namespace MotionUnit {

// Deletes the wrappers only; the plans they refer to are untouched. Slots that were never asked
// for are null, which delete accepts.
CServerSidePlanQuery::~CServerSidePlanQuery() {
    for (CServerSidePlanQuery* q : m_others) delete q;
}

bool CServerSidePlanQuery::HasParam(int32_t id) const { return m_plan.IsParamPresent(id); }

bool CServerSidePlanQuery::GetIntParam(int32_t id, int32_t& out) const {
    // The plan's own GetParam answers true for a present id without word storage and leaves out
    // alone. Refusing those ids here means true comes with a value written.
    if (!((id >= 0 && id <= 24 && id != 8) || (id >= 47 && id <= 57))) return false;
    return m_plan.GetParam(id, out);
}

bool CServerSidePlanQuery::GetFloatParam(int32_t id, float& out) const {
    return id >= 37 && id <= 46 && m_plan.GetFloatParam(id, out);
}

// Points into the plan's block whether or not the id is present, so ask HasParam first. Writing
// through the pointer changes the plan but sets no presence bit.
float* CServerSidePlanQuery::VectorParam(int32_t id) {
    return id >= 25 && id <= 32 ? m_plan.Params().vectors[id - 25] : nullptr;
}

IQueryPlan* CServerSidePlanQuery::CharacterPlan(int32_t id) {
    if (id < 33 || id > 36) return nullptr;
    CPlanCharacter* c = m_plan.GetCharacterParam(id);
    CServerSidePlan* current = c != nullptr ? c->GetMotionHandle() : nullptr;
    if (current == nullptr) return nullptr;
    // When the character is playing this very plan, the query hands back itself instead of a
    // second wrapper.
    if (current == &m_plan) return this;
    CServerSidePlanQuery*& q = m_others[id - 33];
    // Made once per id and then kept: if the character moves on to another plan during this
    // query's life, the wrapper still reads the earlier one.
    if (q == nullptr) q = new CServerSidePlanQuery(*current);
    return q;
}

const float* CServerSidePlanQuery::CharacterPosition(int32_t id) {
    if (id < 33 || id > 36) return nullptr;
    CPlanCharacter* c = m_plan.GetCharacterParam(id);
    if (c == nullptr) return nullptr;
    const Vector3 p = c->GetAiPosition();
    // Each call overwrites the same four floats, so a pointer handed out earlier for this id sees
    // the new position too.
    float* out = m_plan.characterPositions[id - 33];
    out[0] = p.x, out[1] = p.y, out[2] = p.z, out[3] = 1.0f;
    return out;
}

int32_t CServerSidePlanQuery::GetCharacterKind() const {
    const CPlanCharacter* c = m_plan.GetCharacter();
    // A plan without a character is treated as a player's, so the motion id below still decides
    // between keeper and outfield.
    const int32_t cls = c != nullptr ? c->GetAiClassId() : CMotionCharacter::kPlayerClassId;
    if (cls == 10) return kLinesman;
    if (cls == 8 || cls == 9) return kReferee;
    int32_t motion = -1;
    return m_plan.GetParam(kParamMotionId, motion) && motion == 4 ? kKeeper : kOutfield;
}

CMotionTrack* CServerSidePlanQuery::GetOwnTrack() { return m_plan.track; }
MotionProfile* CServerSidePlanQuery::GetProfile() { return m_plan.profile; }
int32_t CServerSidePlanQuery::GetState() const { return m_plan.GetState(); }

CParamIdList* CServerSidePlanQuery::GetCurrentRequest() { return GetWorkRequest(); }

CParamIdList* CServerSidePlanQuery::GetWorkRequest() {
    const int32_t i = m_plan.workIndex;
    // An index outside 0-1 gives null here, while the reach distance below masks the index to its
    // low bit and so reads one of the two records.
    return i >= 0 && i < 2 ? m_plan.workRequests[i] : nullptr;
}

float CServerSidePlanQuery::GetReachDistance() const {
    return m_plan.workValues[m_plan.workIndex & 1].reachDistance;
}
void CServerSidePlanQuery::SetReachDistance(float d) { m_plan.CurrentWorkValues().reachDistance = d; }

float CServerSidePlanQuery::GetEndTime() const { return m_plan.endTime; }

bool CServerSidePlanQuery::GetHandOver(int32_t forType, SMotionRecord& out, float& time) {
    if (m_plan.GetEffectiveTrack() == nullptr) return false;
    // Has to run before the two reads below, since it stores the end time and state for this type
    // in the plan. A later call for another type replaces them.
    m_plan.ComputeHandOver(forType);
    out = m_plan.GetHandOverState();
    time = m_plan.endTime;
    return true;
}

uint8_t CServerSidePlanQuery::GetSameRequestFlag() const { return m_plan.sameRequest; }
uint8_t CServerSidePlanQuery::GetPlacementFlag() const { return m_plan.placement; }
uint8_t CServerSidePlanQuery::GetConstructionFlag() const { return m_plan.constructed; }
int32_t CServerSidePlanQuery::GetVariation() const { return m_plan.variation; }
uint32_t CServerSidePlanQuery::GetPlanningFrame() const { return m_plan.planningFrame; }
bool CServerSidePlanQuery::HasActiveNode() const { return m_plan.activeNode != nullptr; }

// The plan keeps no contact or step point of its own yet.
bool CServerSidePlanQuery::GetContactPoint(float*) { return false; }
bool CServerSidePlanQuery::GetStepPoint(float*) { return false; }

void CServerSidePlanQuery::SetApproach(float travelTime, float heading, uint32_t flag) {
    m_plan.travelTime = travelTime, m_plan.approachHeading = heading, m_plan.approachFlag = flag;
}

float CServerSidePlanQuery::GetApproachHeading() const { return m_plan.approachHeading; }
uint32_t CServerSidePlanQuery::GetApproachFlag() const { return m_plan.approachFlag; }

bool CServerSidePlanQuery::GetBallPosition(float out[4]) {
    CPlanManager* m = CPlanManager::m_pInstance;
    IPlanWorld* world = m != nullptr ? m->GetWorld() : nullptr;
    if (world == nullptr) return false;
    const Vector3 b = world->GetBallPosition();
    out[0] = b.x, out[1] = b.y, out[2] = b.z, out[3] = 1.0f;
    return true;
}

IMotionGroups* CServerSidePlanQuery::GetGroups() { return gMotionDatabase; }

}  // namespace MotionUnit
