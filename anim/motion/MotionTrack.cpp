/*
 * Runs a character's chain of motion states and the selections that play them. States are queued
 * through AppendState, AppendList or QueueState; Step moves to the next one when the current has
 * finished, and StartState switches at once. Both turn the new state's request into the selection
 * of slot 0 and restart stateTime at zero, after RebaseTimes has shifted the older start times.
 * Advance moves the clock, selections and state on, while UpdateFacing, LimitTurn, PlaceContact
 * and AdjustContactHeight work from slot 0, the current state and the plan record. The track
 * deletes its states and releases the slots' selections, but neither the slots nor the record.
 */
#include "anim/motion/MotionTrack.h"

#include <cmath>
#include <cstring>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/FrameCard.h"
#include "anim/layer/JointTransform.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionState.h"
#include "core/MemPool.h"

namespace MotionUnit {

namespace {

const MotionVector kStill{0.0f, 0.0f, 0.0f, 0.0f};

// The end of a chain of states.
CMotionState* ChainEnd(CMotionState* s) {
    while (s != nullptr && s->GetNext() != nullptr) s = s->GetNext();
    // Null for an empty chain, which ResetQueue relies on when there is no current state.
    return s;
}

// Counts the given state as well as its followers; null gives 0.
int32_t ChainCount(const CMotionState* s) {
    int32_t n = 0;
    for (; s != nullptr; s = s->GetNext()) ++n;
    return n;
}

// t rounded down to whole frames after adding 0.001 s, in seconds.
float FrameFloor(float t) { return static_cast<float>(MotionFrames(t)) * gMotionSecondsPerFrame; }

}  // namespace

// ---- State lists ----

CMotionStateList::~CMotionStateList() { delete first; }

// The state may bring followers of its own, so the tail moves to the end of its chain and the next
// append lands behind them.
void CMotionStateList::AppendState(CMotionState* state) {
    if (state == nullptr) return;
    if (last == nullptr) {
        first = state;
    } else {
        last->DestroyFollowers();
        last->LinkNext(state);
    }
    last = ChainEnd(state);
    ++count;
}

// Takes over the other list's states. The other list has to let go of them at the end, because its
// destructor deletes its first state.
void CMotionStateList::AppendList(CMotionStateList& other) {
    if (other.first == nullptr) return;
    if (last == nullptr) {
        first = other.first;
    } else {
        last->DestroyFollowers();
        last->LinkNext(other.first);
    }
    last = other.last;
    count += other.count;
    other.Clear();
}

// ---- The track ----

void* CMotionTrack::operator new(size_t bytes) { return Malloc(static_cast<uint32_t>(bytes)); }
void CMotionTrack::operator delete(void* p) { Free(p); }

// The current state's profile overrides the track's own scale for as long as that state runs.
float CMotionTrack::GetBodyScale() const { return m_pProfile != nullptr ? m_pProfile->bodyScale : bodyScale; }

// Returns a reference into the record, so it is good only while the record lives. Without a record
// it refers to the constant zero vector, and callers need no null check.
const MotionVector& CMotionTrack::GetMovement() const { return m_pRecord != nullptr ? m_pRecord->velocity : kStill; }

void CMotionTrack::ReleaseProfile() {
    MotionProfile::Release(m_pProfile);
    m_pProfile = nullptr;
}

// Links a state behind the queue. Its Begin and its request wait until Step reaches it.
void CMotionTrack::AppendState(CMotionState* state) {
    if (state == nullptr) return;
    if (m_pLast == nullptr) {
        m_pCurrent = state;
    } else {
        m_pLast->DestroyFollowers();
        m_pLast->LinkNext(state);
    }
    m_pLast = ChainEnd(state);
    ++m_queued;
}

// The caller's list ends up empty, since the track deletes these states from now on.
void CMotionTrack::AppendList(CMotionStateList& list) {
    if (list.first == nullptr) return;
    if (m_pLast == nullptr) {
        m_pCurrent = list.first;
    } else {
        m_pLast->DestroyFollowers();
        m_pLast->LinkNext(list.first);
    }
    m_pLast = list.last;
    m_queued += list.count;
    list.Clear();
}

// Makes the state current and deletes the one before it. The state must not be null. Callers still
// have to rebase the times and start the state's request.
void CMotionTrack::SetCurrentState(CMotionState* state) {
    state->Begin(this);
    ReleaseProfile();
    CMotionState* old = m_pCurrent;
    if (old != nullptr && old != state) {
        // The new state is often the old one's follower, as when Step passes GetNext, so it is
        // taken off the chain before the old state is deleted.
        old->Detach(state);
        delete old;
    }
    m_pCurrent = state;
    m_pLast = ChainEnd(state);
    m_pProfile = state->GetProfile();
    // The track holds its own reference, which ReleaseProfile gives back at the next switch or in
    // the destructor.
    if (m_pProfile != nullptr) m_pProfile->AddReference();
}

// The slot added first is the one GetSelection reads and new requests go to. A null slot, or one
// beyond kMaxSlots, is ignored without notice.
void CMotionTrack::AddSelectionSlot(SSelectionSlot* slot) {
    if (slot == nullptr || m_slotCount >= kMaxSlots) return;
    slot->track = this;
    m_slots[m_slotCount++] = slot;
}

// Forgets the slots too, so AddSelectionSlot has to be called after this and not before.
void CMotionTrack::SetPlanRecord(SMotionRecord* record) {
    m_pRecord = record;
    m_slotCount = 0;
}

// Entry 0 of keepAway switches the other character on or off, and null turns it off. Entry 1 is
// the ball's and entry 2 the rectangles'.
void CMotionTrack::SetContactCharacter(CMotionCharacter* other) {
    contactCharacter = other;
    keepAway[0] = other != nullptr ? 1 : 0;
}

void CMotionTrack::SetBallExclusion(const Vector3& ball, float radius) {
    ballPosition[0] = ball.x, ballPosition[1] = ball.y, ballPosition[2] = ball.z, ballPosition[3] = 1.0f;
    ballRadius = radius;
    keepAway[1] = 1;
}

// Copies the corners into the first free entry and returns its index. When no entry is free it
// returns -1 and changes nothing.
int32_t CMotionTrack::AddKeepOutRect(const float corners[4][4], int32_t kind, int32_t side) {
    for (int32_t i = 0; i < kMaxKeepOutRects; ++i) {
        SKeepOutRect& r = keepOut[i];
        if (r.used != 0) continue;
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) r.corners[c][k] = corners[c][k];
        r.used = 1;
        r.side = side;
        r.kind = kind;
        keepAway[2] = 1;
        return i;
    }
    return -1;
}

// Clearing the used marks is enough, as AddKeepOutRect overwrites the other fields when it takes
// an entry again.
void CMotionTrack::ClearKeepOutRects() {
    for (SKeepOutRect& r : keepOut) r.used = 0;
    keepAway[2] = 0;
}

}  // namespace MotionUnit

namespace MotionUnit {

// Releases the selections but leaves the slots themselves, whose selection pointers are set to
// null on the way.
CMotionTrack::~CMotionTrack() {
    ReleaseSlots();
    delete m_pCurrent;
    m_pCurrent = m_pLast = nullptr;
    ReleaseProfile();
}

// Puts a list of states behind the running motion so that it takes over after blendTime seconds,
// or starts it at once. The list is empty afterwards and the track owns its states.
int32_t CMotionTrack::QueueState(CMotionStateList& list, int32_t mode, float blendTime) {
    CMotionState* p = list.first;
    if (p == nullptr) return 1;
    const float f = gMotionSecondsPerFrame;
    // The 0.001 s of tolerance lets a blend time of one frame that came out slightly short still
    // be queued.
    if (blendTime < f - 0.001f || m_pCurrent == nullptr) {
        // The list lets go before the start because StartState hands the chain to the track, and
        // two owners would delete it twice.
        list.Clear();
        StartState(p);
        return 1;
    }
    CMotionState* s = m_pCurrent;
    if (mode != 0) {
        // Any other mode than 0 cuts the current state itself: at stateTime 0.4 with a blend of
        // 0.2 it ends at 0.6, rounded down to a frame.
        s->SetDuration(FrameFloor(stateTime + blendTime));
    } else {
        // Find the state the list goes after: the first one still running
        // when the blend ends, t being the time into it then.
        float t = stateTime + blendTime;
        // With stateTime 0.3, a blend of 0.4 and a first duration of 0.5, t starts at 0.7, passes
        // the first state and is 0.2 into the second. A duration of -1 means no set end, so the
        // walk stops there.
        while (s->GetNext() != nullptr && s->GetDuration() != -1.0f && s->GetDuration() < t) {
            t -= s->GetDuration();
            s = s->GetNext();
        }
        if (s->GetDuration() == -1.0f)
            s->SetDuration(FrameFloor(t));
        else if (s->GetDuration() - t > 0.0f)
            s->SetDuration(FrameFloor(s->GetDuration() - t));
    }
    // The list replaces whatever was still waiting behind this state.
    s->DestroyFollowers();
    s->LinkNext(p);
    m_pLast = list.last;
    // Counted afresh, since the number of followers just destroyed is not known here.
    m_queued = ChainCount(m_pCurrent);
    list.Clear();
    return 1;
}

}  // namespace MotionUnit

namespace MotionUnit {

// Works out tail and count again from the chain, for use after states were linked or removed
// without going through the track.
void CMotionTrack::ResetQueue() {
    m_pLast = ChainEnd(m_pCurrent);
    m_queued = ChainCount(m_pCurrent);
}

namespace {

// A root-motion state has become current: the running selection starts
// where the character is, unless it is an impact selection that was already
// running (`before`) and keeps the start its homing runs from. A new impact
// selection's planned start is where its planner predicted the hand-over;
// from where he really is the homing spreads the difference over the time
// to the contact instead of jumping it.
void StartWhereHeStands(CMotionTrack& track, const CSelectAnim* before) {
    CSelectAnim* s = track.GetSelection();
    if (s == nullptr || track.GetRecord() == nullptr) return;
    // `before` is the selection read ahead of the request, so an equal pointer means that the
    // request put no new selection in the slot.
    if (s->IsImpact() != 0 && s == before) return;
    s->startVector = track.GetRecord()->position;
}

}  // namespace

// Switches to the state at once and returns 1 if it carried a request, otherwise 0.
int32_t CMotionTrack::StartState(CMotionState* state) {
    // Has to be read before SetCurrentState, after which there is a current state in any case.
    const bool hadCurrent = m_pCurrent != nullptr;
    if (m_pFirst == nullptr) m_pFirst = state;
    SetCurrentState(state);
    // The old stateTime is needed here, so the rebase comes before the reset. StartRequest follows
    // both and therefore stamps new selections on the new clock.
    RebaseTimes(stateTime);
    stateTime = 0.0f;
    m_pLast = ChainEnd(state);
    m_queued = 1;
    const CSelectAnim* running = GetSelection();
    const int32_t carried = StartRequest(state, hadCurrent);
    if (state->GetStateKind() == 1) StartWhereHeStands(*this, running);
    if (hadCurrent && state->GetStateKind() == 1 && static_cast<CRootMotionState*>(state)->contactPlacement != 0 &&
        m_pRecord != nullptr)
        PlaceContact(*m_pRecord, GetSelection(), state, 0.0f);
    return carried;
}

}  // namespace MotionUnit

// ---- Frame ----

namespace MotionUnit {

namespace {

// The step animations that must start on the foot the running motion puts
// down next: name characters at a position.
struct ReselectPattern {
    const char* text;
    int32_t position;
};
// The position counts from 0: the first pattern fits a name whose fourth to eighth characters are
// 2016b.
const ReselectPattern kDefaultReselectPatterns[] = {
    {"2016b", 3}, {"2020b", 3}, {"3206", 3}, {"3207", 3}, {"3099", 4},
};
// The pointer and the count below belong together, and SetReselectNamePatterns changes both.
const ReselectPattern* g_reselectPatterns = kDefaultReselectPatterns;
int32_t g_reselectPatternCount = 5;

bool MatchesAt(const char* name, const char* text, int32_t position) {
    const size_t n = std::strlen(text);
    // Keeps name + position inside the string. Text of 5 characters at position 3 needs a name of
    // at least 8.
    if (std::strlen(name) < static_cast<size_t>(position) + n) return false;
    return std::strncmp(name + position, text, n) == 0;
}

bool NeedsFootReselect(const CSelectTemplate* entry) {
    if (entry == nullptr || entry->motionTemplate == nullptr || entry->motionTemplate->name == nullptr) return false;
    // An impact entry with a contact offset of 0.01 or more in its first component is exempt,
    // whatever its name.
    if (entry->IsImpact() != 0 && static_cast<const CSelectTemplateImpact*>(entry)->contactOffset[0] >= 0.01f)
        return false;
    for (int32_t i = 0; i < g_reselectPatternCount; ++i)
        if (MatchesAt(entry->motionTemplate->name, g_reselectPatterns[i].text, g_reselectPatterns[i].position))
            return true;
    return false;
}

int32_t EntryGroup(const CSelectTemplate* entry) {
    // The -1 for a missing entry or list matches no group in KeepsNoLookTarget, so such motions
    // may have a look target.
    return entry != nullptr && entry->paramList != nullptr ? entry->paramList->group : -1;
}

// Groups whose motions keep no look target.
bool KeepsNoLookTarget(const CSelectTemplate* entry) {
    switch (EntryGroup(entry)) {
    case 13: case 16: case 61: case 154: case 155: case 157:
        return true;
    // In this group the name decides: a third character of h means no look target.
    case 19: {
        const char* name = entry->motionTemplate != nullptr ? entry->motionTemplate->name : nullptr;
        return name != nullptr && std::strlen(name) > 2 && name[2] == 'h';
    }
    default:
        return false;
    }
}

// Takes the pointer by reference and clears it, so a second call on the same slot does nothing.
void DestroySelection(CSelectAnim*& s) {
    if (s == nullptr) return;
    CSelectAnim::Release(s);
    s = nullptr;
}

}  // namespace

// Replaces the patterns for every track, as the table is shared. Null texts or a count of 0 or
// less bring the defaults back, and entries past the eighth are dropped. The strings are not
// copied, so they must outlive their use here.
void SetReselectNamePatterns(const char* const* texts, const int32_t* positions, int32_t count) {
    static ReselectPattern custom[8];
    if (texts == nullptr || count <= 0) {
        g_reselectPatterns = kDefaultReselectPatterns;
        g_reselectPatternCount = 5;
        return;
    }
    if (count > 8) count = 8;
    for (int32_t i = 0; i < count; ++i) custom[i] = {texts[i], positions[i]};
    g_reselectPatterns = custom;
    g_reselectPatternCount = count;
}

CSelectAnim* CMotionTrack::GetSelection() const {
    return m_slotCount > 0 && m_slots[0] != nullptr ? m_slots[0]->selection : nullptr;
}

void CMotionTrack::ReleaseSlots() {
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (m_slots[i] != nullptr) DestroySelection(m_slots[i]->selection);
}

// Keeps start times valid across the reset of stateTime. A selection started at 1.2 when the clock
// shows 2.0 moves to -0.8, and is still 0.8 s old once the clock is 0. The selections it fades
// from are shifted with it.
void CMotionTrack::RebaseTimes(float t) {
    for (CSelectAnim* s = GetSelection(); s != nullptr; s = s->fade.previous) s->startTime -= t;
    rebasedTime -= t;
}

bool CMotionTrack::GetStateTargetPoint(MotionVector& out) {
    return m_pCurrent != nullptr && m_pCurrent->GetStateKind() == 2 && m_pCurrent->GetTargetPoint(out);
}

// Moves the request's started selection into the slot, linking it to the one already there if
// there is one. The new state must be current by now, because the end facing is computed from
// m_pCurrent's contact target.
void CMotionTrack::TakeStarted(SSelectionSlot& slot, CParamIdList* request) {
    // Kept in a local, since the request's own pointer is cleared below while the selection is
    // still needed.
    CSelectAnim* started = request->startedSelection;
    if (started == nullptr) return;
    if (slot.selection != nullptr) {
        slot.selection = LinkPendingSelection(request->startedSelection, slot.selection);
    } else {
        slot.selection = started;
        request->startedSelection = nullptr;
    }
    if (started->motion != nullptr) started->motion->SetTrack(this);
    if (m_pRecord != nullptr)
        started->ComputeEndFacing(*m_pRecord, m_pCurrent != nullptr ? m_pCurrent->GetContactTarget() : nullptr);
}

void CMotionTrack::SwitchFirstSlot(CParamIdList* request) {
    if (request != nullptr && m_slotCount > 0 && m_slots[0] != nullptr) SwitchToStarted(request, *m_slots[0]);
}

// Brings in a selection the request has already started, choosing it again first where the foot
// matters. For a clip under a state of kind 1 it also sets how long that state lasts.
void CMotionTrack::SwitchToStarted(CParamIdList* request, SSelectionSlot& slot) {
    CSelectAnim* old = slot.selection;
    float phase = 0.0f;
    if (old != nullptr && old->motion != nullptr) {
        // A mirrored motion is half a cycle away from the plain one: phase 0.7 mirrored becomes
        // 1.2, and the next line brings it to 0.2.
        phase = old->motion->GetPhase() + (old->motion->IsMirrored() ? 0.5f : 0.0f);
        phase -= std::floor(phase);
    }
    // A step that must start on the foot the running motion puts down next
    // is chosen again with that foot as a criterion.
    CParamIdProposition* proposition = request->GetCurrentProposition();
    if (request->startedSelection != nullptr && proposition != nullptr && NeedsFootReselect(request->selectedEntry)) {
        // Cleared so that a non-null entry after SelectFromGroup can only come from the new
        // choice.
        request->selectedEntry = nullptr;
        proposition->AddCriterionBeforeReference(16, NextFootEvent(phase), 0, 0);
        request->RefreshTargets();
        // Restart applies just where both the new entry and the started selection are impacts, as
        // the casts need. Otherwise the started selection goes on as it was.
        if (request->SelectFromGroup(1) != 0 && request->selectedEntry != nullptr &&
            request->selectedEntry->IsImpact() != 0 && request->startedSelection->IsImpact() != 0)
            static_cast<CSelectAnimImpact*>(request->startedSelection)
                ->Restart(static_cast<CSelectTemplateImpact*>(request->selectedEntry), request->selectedMirrored != 0);
    }
    CSelectAnim* started = request->startedSelection;
    if (started == nullptr) return;
    TakeStarted(slot, request);
    // On the clock as it stands: StartState has already reset it, while Step rebases afterwards.
    started->startTime = stateTime;
    CMotion* motion = started->motion;
    if (motion == nullptr) return;
    // The phase at which the motion is entered; the part of the cycle before it is taken off the
    // state's duration below.
    const float h = started->fade.start;
    motion->SetPhase(h);
    const CMotionTemplate* tmpl = started->entry != nullptr ? started->entry->motionTemplate : nullptr;
    if (tmpl == nullptr || tmpl->GetKind() != CMotionTemplate::kClip || m_pCurrent == nullptr ||
        m_pCurrent->GetStateKind() != 1)
        return;
    if (m_pCurrent->IsTimed() == 0) {
        // -0.999 s rounded down to whole frames: exactly -1, until the end.
        m_pCurrent->SetDuration(FrameFloor(-0.999f));
        return;
    }
    const auto* clipTemplate = static_cast<const CClipTemplate*>(tmpl);
    const auto* clip = static_cast<const CClipMotion*>(motion);
    // A clip that does not loop lasts until its blend-out time, where a following motion may
    // start, and a looping one for a full cycle.
    const float length = clipTemplate->GetLooping() == 0 ? clipTemplate->GetBlendOutTime() * clip->cycleScale
                                                         : clip->GetCycleLength();
    // A length of 1.2 s entered at phase 0.25 leaves 0.9 s. Both the length and the result are
    // rounded down to whole frames.
    m_pCurrent->SetDuration(FrameFloor(FrameFloor(length) * (1.0f - h)));
}

// Turns the state's request into the selection of slot 0. With restart at 0 the request brings a
// selection that is already started; otherwise one is started from its chosen entry. Returns 0
// only when the state has no request.
int32_t CMotionTrack::StartRequest(CMotionState* state, bool hadCurrent) {
    CParamIdList* request = state->GetRequest();
    if (request == nullptr) return 0;
    SSelectionSlot* slot = m_slotCount > 0 ? m_slots[0] : nullptr;
    if (slot != nullptr) {
        if (request->restart == 0) {
            if (hadCurrent) {
                SwitchToStarted(request, *slot);
            } else if (request->startedSelection != nullptr) {
                // With no earlier state there is nothing to fade from, so the slot is emptied
                // first and TakeStarted stores the selection without linking it.
                DestroySelection(slot->selection);
                TakeStarted(*slot, request);
            }
        } else if (hadCurrent) {
            if (request->StartSelected(this, slot->selection) != 0) TakeStarted(*slot, request);
        } else if (request->selectedEntry != nullptr && request->selectedEntry->motionTemplate != nullptr) {
            DestroySelection(slot->selection);
            slot->selection = request->selectedEntry->Start(state, this, request, stateTime);
            if (slot->selection != nullptr) {
                if (slot->selection->motion != nullptr) slot->selection->motion->SetTrack(this);
                if (m_pRecord != nullptr) slot->selection->ComputeEndFacing(*m_pRecord, state->GetContactTarget());
            }
        }
    }
    // The request is released even when there was no slot to fill or nothing came of it.
    state->ReleaseRequest();
    return 1;
}

// Moves the clock, the slots' selections and the current state on by dt. It does not change
// states; Step does that.
void CMotionTrack::Advance(float dt) {
    stateTime += dt;
    for (int32_t i = 0; i < m_slotCount; ++i) {
        SSelectionSlot* slot = m_slots[i];
        if (slot == nullptr || slot->selection == nullptr) continue;
        // Comes before the motion's update because it may set the weight and child of a blend.
        UpdateLook(*slot);
        CSelectAnim* s = slot->selection;
        s->elapsedTime += dt;
        if (s->motion != nullptr) s->motion->Update(dt);
        s->Update(dt);
    }
    if (m_pRecord != nullptr) previousPosition = m_pRecord->position;
    if (m_pCurrent != nullptr) m_pCurrent->FrameUpdate(GetSelection());
}

// Moves on by at most one state. Returns 0 while the current one runs, 1 after a change, and 2
// when there is no state or the finished one has no follower; that state then stays current.
int32_t CMotionTrack::Step() {
    if (m_pCurrent == nullptr) return 2;
    if (!m_pCurrent->IsFinished()) return 0;
    CMotionState* next = m_pCurrent->GetNext();
    if (next == nullptr) return 2;
    // Read before the request can change slot 0, for the comparison in StartWhereHeStands.
    const CSelectAnim* running = GetSelection();
    SetCurrentState(next);
    m_queued = ChainCount(next);
    SSelectionSlot* slot = m_slotCount > 0 ? m_slots[0] : nullptr;
    CParamIdList* request = next->GetRequest();
    if (request != nullptr && request->restart == 0) {
        // Runs on the old clock, so the start time it stamps has to be shifted by the RebaseTimes
        // below together with the older ones.
        if (slot != nullptr) SwitchToStarted(request, *slot);
        next->ReleaseRequest();
        RebaseTimes(stateTime);
        stateTime = 0.0f;
    } else if (request != nullptr) {
        // In this branch the clock is reset first, so that StartSelected works on the new state's
        // time.
        RebaseTimes(stateTime);
        stateTime = 0.0f;
        if (slot != nullptr && request->StartSelected(this, slot->selection) != 0) TakeStarted(*slot, request);
        next->ReleaseRequest();
    } else {
        RebaseTimes(stateTime);
        stateTime = 0.0f;
    }
    if (next->GetStateKind() == 1) {
        // Follows the request, so that slot 0 already holds the selection whose start is to be
        // set.
        StartWhereHeStands(*this, running);
        if (static_cast<CRootMotionState*>(next)->contactPlacement != 0 && m_pRecord != nullptr)
            PlaceContact(*m_pRecord, GetSelection(), next, 0.0f);
    }
    return 1;
}

// Works out where the contact will be, gives it to the state as its target and tells the record's
// owner the place and the time. Does nothing unless the selection is an impact, or when its
// request has end rule 6.
void CMotionTrack::PlaceContact(SMotionRecord& record, CSelectAnim* selection, CMotionState* state, float time) {
    if (selection == nullptr || selection->IsImpact() == 0 || state == nullptr) return;
    auto* impact = static_cast<CSelectAnimImpact*>(selection);
    CParamIdList* request = selection->request;
    if (request != nullptr && request->endRule == 6) return;
    MotionVector facing = impact->endFacing;
    facing.Resolve();
    const float fx = facing.HasXY() ? facing.x : 1.0f, fy = facing.HasXY() ? facing.y : 0.0f;
    const float oz = impact->contactOffset[2], ox = impact->contactOffset[0];
    record.position.Resolve();
    // Turns the offset into the end facing, component 2 along it and component 0 across. Facing
    // (0, 1) with offsets 2 and 0.5 adds -0.5 to x and 2 to y.
    const float ga = record.position.x + fx * oz - fy * ox;
    const float gb = record.position.y + fy * oz + fx * ox;
    // Ground x is the point's third component and ground y its first, the same order UpdateLook
    // uses.
    const float point[4] = {gb, impact->contactOffset[1], ga, 1.0f};
    state->SetContactTarget(point[0], point[1], point[2]);
    const float when = static_cast<float>(MotionFrames(impact->timeToContact)) * gMotionSecondsPerFrame + time;
    if (record.owner != nullptr) record.owner->OnContactPlaced(point, when);
}

// Refreshes the running card, the root heading and the record's facing from slot 0. Without a
// selection the card and heading are reset and the record keeps its facing.
void CMotionTrack::UpdateFacing() {
    CSelectAnim* s = GetSelection();
    if (s == nullptr) {
        runningCard = nullptr;
        rootHeading = 0.0f;
        return;
    }
    if (s->request != nullptr && m_pRecord != nullptr) {
        // The entry the request has chosen goes before the one the selection was started from.
        const CSelectTemplate* entry = s->request->selectedEntry != nullptr ? s->request->selectedEntry : s->entry;
        s->request->UpdateFacing(m_pRecord->position, s->endFacing, entry != nullptr ? entry->motionTemplate : nullptr);
    }
    runningCard = s->GetCard();
    // Stays 0 when there is no card or its absolute transform holds no rotation.
    rootHeading = 0.0f;
    if (runningCard != nullptr) {
        JointTransform delta, absolute;
        runningCard->GetRootTransforms(delta, absolute);
        if (absolute.HasRotation()) rootHeading = JointTransform::GetYaw(absolute);
    }
    if (m_pRecord != nullptr) {
        m_pRecord->facing = MotionVector::Polar(1.0f, rootHeading);
        m_pRecord->facing.Resolve();
    }
}

// Steers the end facing of a locomotion motion towards the direction of movement by a fixed step
// per frame. steeredTurn reports the size of that step without its sign, or 0 when nothing was
// turned.
void CMotionTrack::LimitTurn() {
    steeredTurn = 0.0f;
    if (m_pCurrent == nullptr || m_pRecord == nullptr) return;
    const int32_t kind = m_pCurrent->GetStateKind();
    if (kind != 0 && kind != 2) return;
    CSelectAnim* s = GetSelection();
    if (s == nullptr || s->motion == nullptr || s->entry == nullptr || s->entry->motionTemplate == nullptr) return;
    const CMotionTemplate* tmpl = s->entry->motionTemplate;
    const int32_t tk = tmpl->GetKind();
    if (tk != CMotionTemplate::kSpeedSet && tk != CMotionTemplate::kDynamic && tk != CMotionTemplate::kBlend) return;
    // Resolved on a copy, so the record's own velocity stays as it is.
    MotionVector velocity = m_pRecord->velocity;
    velocity.Resolve();
    // Someone standing still has no direction to steer to.
    if (!velocity.HasPolar() || !(velocity.length > 0.0f)) return;
    const float end = tmpl->endDirection;
    // The template's end direction is taken off so that the motion's travel, not the body, lines
    // up with the velocity; mirroring flips its sign. The full turn subtracted makes no difference
    // once WrapAngle is applied.
    const float wanted = velocity.angle + (s->motion->IsMirrored() ? end : -end) - kMotionTwoPi;
    s->endFacing.Resolve();
    const float current = s->endFacing.HasPolar() ? s->endFacing.angle : 0.0f;
    const float error = WrapAngle(wanted - current);
    // A cross-fade turns him too (it takes its share of the rate): the
    // steering has the rest meanwhile.
    const float share = s->IsCrossFading() ? 1.0f - kFadeTurnShare : 1.0f;
    // 25 * 0.5 is 12.5 radians per second; with a frame of 1/30 s that would be about 0.417 a
    // frame.
    const float limit = gMotionSecondsPerFrame * 25.0f * 0.5f * share;
    // A full step would overshoot an error smaller than itself, so the facing is left alone.
    if (std::fabs(error) < limit) return;
    steeredTurn = limit;
    s->endFacing = MotionVector::Polar(1.0f, current + (error > 0.0f ? limit : -limit));
    s->endFacing.Resolve();
}

// Sets the look target for a slot and, for a blend, chooses the children and weight that point at
// it. lookTarget keeps its old value on the early returns, so it counts only while lookFlag is 1.
void CMotionTrack::UpdateLook(SSelectionSlot& slot) {
    lookFlag = 0;
    CSelectAnim* s = slot.selection;
    if (s == nullptr || s->entry == nullptr || m_pCurrent == nullptr || KeepsNoLookTarget(s->entry)) return;
    const CMotionTemplate* tmpl = s->entry->motionTemplate;
    const bool blend = tmpl != nullptr && tmpl->GetKind() == CMotionTemplate::kBlend;
    if (blend && m_pCurrent->GetStateKind() != 2) return;
    float point[4];
    if (!m_pCurrent->GetLookPoint(point)) return;
    lookTarget = Vector3(point[0], point[1], point[2], point[3]);
    lookFlag = 1;
    if (!blend || s->entry->paramList == nullptr || m_pRecord == nullptr || s->motion == nullptr) return;

    // Aim the blend at the look point.
    const auto* blendTemplate = static_cast<const CBlendTemplate*>(tmpl);
    const SParamValue* range = s->entry->paramList->Find(blendTemplate->blendParam);
    if (range == nullptr) return;
    const float lo = WordFloat(range->min), hi = WordFloat(range->max);
    m_pRecord->position.Resolve();
    float length, direction;
    MotionVector::PolarFromXY(point[2] - m_pRecord->position.x, point[0] - m_pRecord->position.y, length, direction);
    MotionVector facing = s->endFacing;
    facing.Resolve();
    float a = direction - (facing.HasPolar() ? facing.angle : 0.0f);
    if (s->motion->IsMirrored()) a = -a;
    // Both angles are measured upwards from lo, which makes ranges across zero work. In degrees,
    // lo 350 and hi 20 give w = 30, and a = 5 gives x = 15, half way.
    const float x = WrapAngle2Pi(a - lo);
    const float w = WrapAngle2Pi(hi - lo);
    auto* motion = static_cast<CBlendMotion*>(s->motion);
    const int32_t count = blendTemplate->GetChildCount();
    if (x < w) {
        if (count < 3) {
            motion->SetBlendWeight(w > 0.0f ? x / w : 0.0f);
            return;
        }
        int32_t k = 0;
        // Looks for the child value closest below a. The loop ends at count - 2 so that k + 1 is
        // still a child. Values 0, 1, 2 and a = 1.5 give k = 1 and weight 0.5.
        float best = WrapAngle2Pi(a - blendTemplate->blendValues[0]);
        for (int32_t i = 1; i <= count - 2; ++i) {
            const float d = WrapAngle2Pi(a - blendTemplate->blendValues[i]);
            if (d < best) best = d, k = i;
        }
        const float span = WrapAngle2Pi(blendTemplate->blendValues[k + 1] - blendTemplate->blendValues[k]);
        motion->SetChildIndex(k);
        motion->SetBlendWeight(span > 0.0f ? best / span : 0.0f);
    } else if (std::fabs(WrapAngle(a - hi)) < std::fabs(WrapAngle(a - lo))) {
        // Outside the range the nearer end wins. Here it is the upper one: full weight on the
        // second child of the last pair.
        motion->SetBlendWeight(1.0f);
        motion->SetChildIndex(count - 2);
    } else {
        motion->SetBlendWeight(0.0f);
        motion->SetChildIndex(0);
    }
}

// Overrides the height of joint 1 in the current pose around a contact, so that the body meets the
// contact at the right height.
void CMotionTrack::AdjustContactHeight(IAL0_AnimatedSkeleton& skeleton) {
    if (m_pCurrent == nullptr || m_pCurrent->GetStateKind() != 1) return;
    float fraction, height;
    if (!static_cast<CRootMotionState*>(m_pCurrent)->GetContactTiming(fraction, height)) return;
    // From here on slot 0 must hold an impact selection whose entry has a timing record, as a true
    // result from GetContactTiming implies.
    const auto* s = static_cast<const CSelectAnimImpact*>(GetSelection());
    const auto* entry = static_cast<const CSelectTemplateImpact*>(s->entry);
    const ContactTimingRecord* r = entry->contactTiming;
    // Joint 1 is written below, so two joints are the least that will do.
    if (skeleton.matrices == nullptr || skeleton.jointCount < 2) return;
    Matrix44& joint = skeleton.CurrentBuffer()[1];
    const float y = joint.m[3][1];
    float wanted;
    if (r->closeFlag != 0) {
        // Joint heights are 10000 times the unit used here. Fraction 1 keeps the pose and 0 gives
        // the wanted height: height 1.0, y 12000 and fraction 0.25 give 1.05.
        wanted = height + fraction * (y / 10000.0f - height);
    } else {
        const float t = stateTime, tc = s->timeToContact, scale = GetBodyScale();
        // Moves the authored height at contact by as much as the real target differs from the
        // scaled contact offset. If the two agree, this is simply endHeight * scale.
        const float h = m_pCurrent->GetContactTarget()[1] + (r->endHeight - entry->contactOffset[1]) * scale;
        // Linear in time between two (time, height) points; at the second
        // when they coincide.
        auto line = [t](float t0, float h0, float t1, float h1) {
            return t1 > t0 ? h0 + (h1 - h0) * (t - t0) / (t1 - t0) : h1;
        };
        // Both lines pass through (tc, h), so the height does not jump at the contact. From 1.0 at
        // 0.2 s to 1.4 at 0.6 s, t = 0.4 gives 1.2.
        wanted = t < tc ? line(r->value645, r->firstHeight * scale, tc, h)
                        : line(tc, h, r->value644, r->secondHeight * scale);
    }
    joint.m[3][1] = wanted * 10000.0f;
    // The console wrote the data cache back here for the vector unit; the
    // host shares one memory.
}

}  // namespace MotionUnit
