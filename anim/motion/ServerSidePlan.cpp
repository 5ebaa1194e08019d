/*
 * Holds a motion plan's parameters, its links to the plans before and after it, and the state it
 * takes over from. The id's range picks the store (words, vectors, characters, floats or bytes),
 * and a presence mark per id decides whether a getter answers. Planning runs preparation and then
 * the choice; submission links the plan behind its character's current one and takes a reference
 * for the wait. The hand-over computation copies the track's record and, for most plan types,
 * moves it on to the moment the running motion can be left.
 */
#include "anim/motion/ServerSidePlan.h"

#include <cmath>

#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanPreparation.h"
#include "platform/Print.h"

namespace MotionUnit {

namespace {

// Planner category by plan type 0-27.
constexpr int8_t kCategories[kPlanTypeCount] = {2, 2, 0, 0, 0, 1, 0, 0, 3, 3, 0, 0, 1, 2,
                                                3, 2, 2, 2, 2, 0, 2, 4, 4, 0, 2, 0, 2, 2};

// The marker id lies inside the word range but carries no value: setting it only marks it present.
bool IsWordId(int32_t id) { return id >= 0 && id <= 24 && id != kParamMarker; }
bool IsByteId(int32_t id) { return id >= 47 && id <= 57; }

}  // namespace

// Type 5 gives category 1 and type 21 gives 4; a plan without a type asks with -1 and gets -1
// back.
int32_t PlanCategory(int32_t type) { return type >= 0 && type < kPlanTypeCount ? kCategories[type] : -1; }

// Zero makes the hand-over computation keep the present record as it is, with no end time worked
// out. That computation tests only for zero, so 1 and 3 act alike there.
uint32_t HandOverFlags(int32_t type) {
    switch (type) {
        case 10:
        case kPlanReaction:
        case kPlanPushedAside: return 0;
        case kPlanShotBlock: return 1;
        default: return 3;
    }
}

// The words are not stored in id order from 18 on: id 18 sits in word 20, id 19 in word 18, and
// ids 22 and 24 are swapped. Code that reads the words directly has to go through this table.
int32_t SPlanParams::WordIndex(int32_t id) {
    // 0-17, 19, 20, 18, 21, 24, 23, 22
    static constexpr int8_t kIndex[25] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                          13, 14, 15, 16, 17, 20, 18, 19, 21, 24, 23, 22};
    return id >= 0 && id < 25 ? kIndex[id] : -1;
}

// Without a manager or a world the variation keeps its default, so a plan can be built before
// either exists.
CServerSidePlan::CServerSidePlan() {
    const CPlanManager* manager = CPlanManager::m_pInstance;
    if (manager != nullptr && manager->GetWorld() != nullptr) variation = manager->GetWorld()->GetRandomInt(10000);
}

CServerSidePlan::~CServerSidePlan() {
    ReleaseProfiles();
    // A plan that still sits in the active list takes its node with it.
    if (activeNode != nullptr && CPlanManager::m_pInstance != nullptr) CPlanManager::m_pInstance->RemoveActive(activeNode);
    // Only an owned track is deleted; a borrowed one is merely forgotten.
    if (ownsTrack != 0) delete track;
    track = nullptr;
    // Both request slots are released here, whereas a reset releases only the slot in use.
    for (CParamIdList*& request : workRequests) {
        if (request != nullptr) request->Release();
        request = nullptr;
    }
    // Links of other plans to this one would dangle.
    if (successor != nullptr && successor->previousPlan == this) successor->previousPlan = nullptr;
    if (previousPlan != nullptr && previousPlan->successor == this) previousPlan->successor = nullptr;
}

// Byte parameters keep the low eight bits only, so 300 is stored as 44 and -1 reads back as 255.
void CServerSidePlan::SetParam(int32_t id, int32_t value) {
    if (id < 0 || id >= kParamCount) return;
    if (IsWordId(id))
        m_params.words[SPlanParams::WordIndex(id)] = value;
    else if (IsByteId(id))
        m_params.bytes[id - 47] = uint8_t(value & 0xff);
    MarkPresent(id);
}

// Without the presence mark the answer is false and the output stays untouched. For a present id
// held in another store, such as a vector or a float, the answer is true but the output is again
// left alone, so it serves as a presence test only.
bool CServerSidePlan::GetParam(int32_t id, int32_t& out) const {
    if (id < 0 || id >= kParamCount || !IsParamPresent(id)) return false;
    if (IsWordId(id))
        out = m_params.words[SPlanParams::WordIndex(id)];
    else if (IsByteId(id))
        out = m_params.bytes[id - 47];
    return true;
}

void CServerSidePlan::SetVectorParam(int32_t id, const Vector3& v) {
    if (id < 25 || id > 32) return;
    float* p = m_params.vectors[id - 25];
    p[0] = v.x, p[1] = v.y, p[2] = v.z, p[3] = v.w;
    MarkPresent(id);
}

// A null character still marks the id present; the character getter then answers null just as for
// an absent id.
void CServerSidePlan::SetCharacterParam(int32_t id, CPlanCharacter* character) {
    if (id < 33 || id > 36) return;
    m_params.characters[id - 33] = character;
    MarkPresent(id);
}

void CServerSidePlan::SetFloatParam(int32_t id, float value) {
    if (id < 37 || id > 46) return;
    m_params.words37[id - 37].f = value;
    MarkPresent(id);
}

bool CServerSidePlan::GetVectorParam(int32_t id, Vector3& out) const {
    if (id < 25 || id > 32 || !IsParamPresent(id)) return false;
    const float* p = m_params.vectors[id - 25];
    out = Vector3(p[0], p[1], p[2], p[3]);
    return true;
}

bool CServerSidePlan::GetFloatParam(int32_t id, float& out) const {
    if (id < 37 || id > 46 || !IsParamPresent(id)) return false;
    out = m_params.words37[id - 37].f;
    return true;
}

CPlanCharacter* CServerSidePlan::GetCharacterParam(int32_t id) const {
    if (id < 33 || id > 36 || !IsParamPresent(id)) return nullptr;
    return m_params.characters[id - 33];
}

int32_t CServerSidePlan::GetType() const {
    int32_t type = -1;
    return GetParam(kParamPlanType, type) ? type : -1;
}

// Copies the parameters, their presence marks and the planned state. Track, requests, profiles and
// plan links are not carried over, and the variation is the one the constructor set for the new
// plan.
CServerSidePlan* CServerSidePlan::Clone() const {
    CServerSidePlan* copy = CreateServerSidePlan();
    copy->m_planned = m_planned;
    copy->m_presence[0] = m_presence[0];
    copy->m_presence[1] = m_presence[1];
    copy->m_params = m_params;
    return copy;
}

bool CServerSidePlan::SetVector(int32_t id, const Vector3& v) {
    if (id != kParamTarget) return false;
    float* p = m_params.vectors[0];
    p[0] = v.x, p[1] = v.y, p[2] = v.z, p[3] = v.w;
    return true;
}

bool CServerSidePlan::Plan() {
    if (!Prepare()) return false;
    return Choose();
}

// A character has its current plan and at most one successor linked to it, so a newer submission
// displaces the one waiting. Submitting the current plan itself takes the second branch, as if
// there were no current plan.
bool CServerSidePlan::Submit() {
    CPlanCharacter* character = GetCharacter();
    CServerSidePlan* current = character != nullptr ? character->GetMotionHandle() : nullptr;
    if (current != nullptr && current != this) {
        // The new plan shares the current plan's profiles, or has them
        // computed afresh once a period.
        RefreshProfilesAtSubmission(*this, *current,
                                    CPlanManager::m_pInstance != nullptr ? CPlanManager::m_pInstance->GetFrameCounter() : 0u);
        CServerSidePlan* superseded = current->successor;
        current->successor = this;
        previousPlan = current;
        if (superseded != nullptr && superseded != this) {
            // The pending flag and the back link go first, because the release may destroy the
            // plan. It gives back the reference taken when that plan was submitted.
            superseded->pending = 0;
            superseded->previousPlan = nullptr;
            superseded->Release();
        }
    } else {
        previousPlan = nullptr;
        // Without a current plan there is no successor link to replace: an
        // earlier plan still waiting for the character is superseded all the
        // same, so that the last plan submitted is the one that starts.
        for (CServerSidePlan* p = FirstLive(); p != nullptr; p = p->NextLive()) {
            // A plan without a character supersedes nothing. The walk stops after one release,
            // since the released plan may be gone and its next link could not be read.
            if (p == this || p->pending == 0 || p->GetCharacter() != character || character == nullptr) continue;
            p->pending = 0;
            p->Release();
            break;
        }
    }
    // This reference keeps the plan alive while it waits, even if the caller drops its own.
    pending = 1;
    AddReference();
    return true;
}

bool CServerSidePlan::SetContactCharacter(CPlanCharacter* other) {
    if (track == nullptr) return false;
    track->SetContactCharacter(other);
    return true;
}

void CServerSidePlan::ReleaseProfiles() {
    MotionProfile::Release(profile);
    profile = nullptr;
    for (MotionProfile*& p : profiles) {
        MotionProfile::Release(p);
        p = nullptr;
    }
}

// The request and its work values are cleared together, and only in the current one of the two
// slots. The low bit of the index picks the slot, so an index that keeps counting up stays in
// range.
void CServerSidePlan::Reset(bool keepRequest) {
    placement = 0;
    m_planned = 0;
    pending = 0;
    m_state = kStateNew;
    if (!keepRequest) {
        CParamIdList*& request = workRequests[workIndex & 1];
        if (request != nullptr) request->Release();
        request = nullptr;
        workValues[workIndex & 1] = SWorkValues{};
    }
    ReleaseProfiles();
    // Only the marks are cleared: the old times stay stored, but the getters treat them as absent
    // until they are set again.
    ClearPresent(kParamTime);
    ClearPresent(kParamSecondTime);
}

void CServerSidePlan::ResetAll() {
    Reset(false);
    delete startRecord.first;
    startRecord.Clear();
}

// The circle is centred on the ball's position at the time of this call, or on the origin when
// there is no world.
bool CServerSidePlan::SetBallExclusionRadius(float radius) {
    if (track == nullptr) return false;
    const CPlanManager* manager = CPlanManager::m_pInstance;
    const IPlanWorld* world = manager != nullptr ? manager->GetWorld() : nullptr;
    track->SetBallExclusion(world != nullptr ? world->GetBallPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f), radius);
    return true;
}

bool CServerSidePlan::ClearBallExclusionRadius() {
    if (track == nullptr) return false;
    track->ClearBallExclusion();
    return true;
}

// The points are opposite corners in either order, and their heights are dropped. With a at x 1, z
// 2 and b at x 4, z 6 the corners run (1, 2), (1, 6), (4, 6), (4, 2), so neighbours in the list
// share an edge.
bool CServerSidePlan::AddKeepOutRect(const Vector3& a, const Vector3& b, int32_t kind, int32_t side) {
    if (track == nullptr) return false;
    const float corners[4][4] = {
        {a.x, 0.0f, a.z, 1.0f}, {a.x, 0.0f, b.z, 1.0f}, {b.x, 0.0f, b.z, 1.0f}, {b.x, 0.0f, a.z, 1.0f}};
    // The list has eight entries: a ninth rectangle would write past them.
    if (track->AddKeepOutRect(corners, kind, side) < 0) {
        platform::Printf("Warning: motion plan: keep-out rectangle of kind %d refused, all %d entries in use\n", kind,
                  CMotionTrack::kMaxKeepOutRects);
        return false;
    }
    return true;
}

bool CServerSidePlan::ClearEntriesOfKind(int32_t kind) {
    if (track == nullptr) return false;
    bool any = false;
    for (SKeepOutRect& rect : track->keepOut) {
        if (rect.used == 0 || rect.kind != kind) continue;
        rect = SKeepOutRect{};
    }
    for (const SKeepOutRect& rect : track->keepOut) any = any || rect.used != 0;
    // The track's keep-away word may go to zero only when no rectangle of another kind is still in
    // use.
    if (!any) track->keepAway[2] = 0;
    return true;
}

// A plan that has no track yet looks through its character's current plan, one step only; the
// result may therefore belong to another plan and must not be deleted by the caller.
CMotionTrack* CServerSidePlan::GetEffectiveTrack() const {
    if (track != nullptr) return track;
    const CPlanCharacter* character = GetCharacter();
    const CServerSidePlan* current = character != nullptr ? character->GetMotionHandle() : nullptr;
    return current != nullptr && current != this ? current->track : nullptr;
}

float CServerSidePlan::GetSpeed() const {
    const CMotionTrack* t = GetEffectiveTrack();
    const SMotionRecord* record = t != nullptr ? t->GetRecord() : nullptr;
    if (record == nullptr) return 0.0f;
    // Works on a copy, so filling in the polar form leaves the track's record unchanged.
    MotionVector v = record->velocity;
    if (!v.HasPolar()) v.UpdatePolar();
    return v.HasPolar() ? v.length : 0.0f;
}

void CServerSidePlan::ComputeHandOver(int32_t type) {
    const SMotionRecord* record = track != nullptr ? track->GetRecord() : nullptr;
    if (record == nullptr) return;
    m_handOver = *record;
    if (HandOverFlags(type) == 0) return;
    // The next exit point of the running motion: the end of the current
    // state, in whole frames.
    // A timed root-motion state playing a clip ends at the clip's blend-out
    // point, which may come before its duration (a looping clip's duration
    // is its whole cycle): its exit is there. It never comes later than the
    // duration: a state without a length of its own (a stand, a signal that
    // may go on at once) is left now, not at its clip's blend-out.
    const CMotionState* state = track->GetCurrent();
    float left = 0.0f;
    // No state gives -1, which skips the subtraction below and leaves no time remaining. A
    // duration of 0 gives a negative remainder, which is raised to 0.
    float exit = state != nullptr ? state->GetDuration() : -1.0f;
    if (exit > 0.0f && state->GetStateKind() == 1) {
        float clipExit = 0.0f;
        if (static_cast<const CRootMotionState*>(state)->ClipExitTime(clipExit) && clipExit < exit) exit = clipExit;
    }
    if (exit >= 0.0f) left = exit - track->stateTime;
    if (left < 0.0f) left = 0.0f;
    const float fps = float(gMotionFramesPerSecond > 0 ? gMotionFramesPerSecond : 50);
    // Rounds down to whole frames. At 50 frames per second 0.35 s left gives floor(17.55) / 50 =
    // 0.34 s. The added millisecond keeps an exact multiple such as 0.36 s from falling to frame
    // 17 through float error.
    endTime = std::floor((left + 0.001f) * fps) / fps;
    endTimeFlag = 1;
    // A motion that finishes within the next frame and whose group may be
    // left at once hands over from the present state.
    const int32_t group = motionGroup;
    // The group is range-checked before it indexes the table. On this path the record stays where
    // it is, though the end time still counts as set.
    if (left <= gMotionSecondsPerFrame && group >= 0 && group < kMotionGroupCount &&
        (kMotionGroups[group].flags & 4u) != 0) {
        endTime = 0.0f;
        return;
    }
    // The present state advanced to the end time along its velocity.
    MotionVector velocity = m_handOver.velocity;
    velocity.Resolve();
    MotionVector position = m_handOver.position;
    position.Resolve();
    if (velocity.HasXY() && position.HasXY()) {
        // An x velocity of 5 over an end time of 0.34 moves x by 1.7. The polar form is then
        // rebuilt, as it would otherwise still describe the old position.
        position.x += velocity.x * endTime;
        position.y += velocity.y * endTime;
        position.UpdatePolar();
        m_handOver.position = position;
    }
}

CServerSidePlan* CreateServerSidePlan() { return new CServerSidePlan; }

CServerSidePlan* CreateServerSidePlan(CPlanCharacter* character) {
    CServerSidePlan* plan = new CServerSidePlan;
    plan->SetCharacterParam(kParamCharacter, character);
    return plan;
}

}  // namespace MotionUnit
