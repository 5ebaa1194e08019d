/*
 * Moves a character through a list of steps by steering its velocity and swapping the motion
 * played on the track's first slot. A setup call stores the targets and chooses the steering
 * operations, then Begin binds the steering record to the track's motion record and starts the
 * first step. MoveCharacter leads into Update, which writes velocity and position and collects
 * hand-over flags in handOver. RunStepMachine reads those flags to end steps, advance the list or
 * pick another motion. IsFinished also runs the arrival test, whose stopFlag makes the steering
 * brake, so the end test and the movement depend on each other.
 */
#include "anim/motion/StepSequenceState.h"

#include <algorithm>
#include <cmath>

#include "anim/layer/QuatAnimationCard.h"
#include "anim/motion/AnimationRequest.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionInstances.h"
#include "anim/motion/MotionProfile.h"
#include "anim/motion/MotionTemplates.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ParamEvaluators.h"
#include "anim/motion/ParamProposition.h"
#include "anim/motion/SelectTemplate.h"

namespace MotionUnit {

namespace {

// A quarter turn: once turnFlag is set, a desired heading further off than this is no longer
// turned towards, and ArrivalTest counts the target as passed.
constexpr float kHalfPi = 1.5707964f;
// Both bounds belong to the range, so 111 and 127 are dynamic while 110 and 128 are not. A change
// between two dynamic groups fades synchronised, other changes fade timed.
constexpr int32_t kFirstDynamicGroup = 111;
constexpr int32_t kLastDynamicGroup = 127;

// Gives -1 when there is no entry or no parameter list; that lies outside the dynamic range, so
// callers can test the result without a null check of their own.
int32_t EntryGroup(const CSelectTemplate* entry) {
    return entry != nullptr && entry->paramList != nullptr ? entry->paramList->group : -1;
}

bool IsDynamicGroup(int32_t group) { return group >= kFirstDynamicGroup && group <= kLastDynamicGroup; }

// Unlike EntryGroup this needs a request that is not null; only the missing proposition is
// covered, by -1.
int32_t ProposedGroup(const CParamIdList* request) {
    return request->currentProposition != nullptr ? request->currentProposition->GetGroup() : -1;
}

const CMotionTemplate* EntryTemplate(const CSelectTemplate* entry) {
    return entry != nullptr ? entry->motionTemplate : nullptr;
}

bool SelectionMirrored(const CSelectAnim* selection) {
    return selection != nullptr && selection->GetMotion() != nullptr && selection->GetMotion()->IsMirrored();
}

// The running clip instance of a selection; null for other motions.
const CClipMotion* RunningClip(const CSelectAnim* selection) {
    // The kind is checked before the cast, because only a kClip template guarantees that the
    // motion instance is a CClipMotion.
    if (selection == nullptr || selection->GetMotion() == nullptr) return nullptr;
    const CMotionTemplate* t = EntryTemplate(selection->GetEntry());
    if (t == nullptr || t->GetKind() != CMotionTemplate::kClip) return nullptr;
    return static_cast<const CClipMotion*>(selection->GetMotion());
}

// The clip's card time in seconds.
float CardSeconds(const CClipMotion& clip) {
    // The card counts in milliseconds: 1500 gives 1.5 seconds. Without a card the clip counts as
    // being at its start.
    return clip.GetClipCard() != nullptr ? clip.GetClipCard()->GetTime() * 0.001f : 0.0f;
}

// The template's blend-out time is scaled with the instance's cycle, so that it compares directly
// with CardSeconds when a clip plays stretched or shortened.
float BlendOutSeconds(const CClipMotion& clip) {
    return clip.GetTemplate() != nullptr ? clip.GetTemplate()->GetBlendOutTime() * clip.cycleScale : 0.0f;
}

bool ClipLoops(const CClipMotion& clip) { return clip.GetTemplate() != nullptr && clip.GetTemplate()->GetLooping() != 0; }

// The frame rounding of the step machine: whole frames of (t + 0.001).
float FrameRounded(float t) { return static_cast<float>(MotionFrames(t)) * gMotionSecondsPerFrame; }

float SpeedOf(const MotionVector& v) { return Resolved(v).length; }

// A template name with the character F at position 2 is never capped.
bool IsUncapped(const CMotionTemplate* t) {
    // The first two characters are tested before the third, so a name shorter than three
    // characters is never read past its terminator: "abF" is uncapped, "ab" is not.
    if (t == nullptr || t->name == nullptr) return false;
    return t->name[0] != '\0' && t->name[1] != '\0' && t->name[2] == 'F';
}

}  // namespace

StepSequenceState* StepSequenceState::Create() { return new StepSequenceState; }

void StepSequenceState::Release(StepSequenceState* state) { delete state; }

StepSequenceState::StepSequenceState() {
    stepMode = kStepMixed;
    InitSteps();
}

// Goes through all the slots and not just the first stepCount ones, because EndSequence sets the
// count to 0 while earlier slots still hold references.
StepSequenceState::~StepSequenceState() {
    for (MotionStep& step : m_steer.steps) {
        if (step.request != nullptr) step.request->Release();
        step.request = nullptr;
    }
    if (m_waitRequest != nullptr) m_waitRequest->Release();
}

// The new reference is taken before the old one is released, so that setting the request already
// held cannot drop its last reference in between. Null clears it.
void StepSequenceState::SetWaitRequest(CParamIdList* request) {
    if (request != nullptr) request->AddReference();
    if (m_waitRequest != nullptr) m_waitRequest->Release();
    m_waitRequest = request;
}

// For a timed arrival that reached its point early: plays the wait request instead of the
// movement. Returns true from then on, which makes RunStepMachine leave the steps alone. It needs
// stopFlag, so the arrival test must have succeeded first.
bool StepSequenceState::StartWaitingIfEarly() {
    if (m_waiting != 0) return true;
    if (m_waitRequest == nullptr || stopFlag == 0 || (m_flags & kSteerTimedArrival) == 0 ||
        m_steer.velocity == nullptr || m_pTrack == nullptr || m_pTrack->GetRecord() == nullptr)
        return false;
    // Still above the running motion's lowest speed: the steering brakes on.
    const MotionStep* step = m_steer.CurrentStep();
    // The slowest speed the steering can hold is the larger of the running motion's lowest speed
    // and the step's minimum. With 1.0 and 1.2 the wait begins at a speed of 1.21 or less.
    const float lowest =
        std::max(LowestSpeed(m_pTrack->GetSelection()), step != nullptr ? step->minMovingSpeed : 0.0f);
    if (SpeedOf(*m_steer.velocity) > lowest + 0.01f) return false;
    CParamIdList* r = m_waitRequest;
    // Targets are computed from the motion record, then refreshed, then used for the selection; if
    // the group offers no entry, m_waiting stays 0 and the next call tries again.
    r->ComputeTargetsFromMotion(*m_pTrack->GetRecord());
    r->RefreshTargets();
    r->SelectFromGroup(1);
    if (r->selectedEntry == nullptr) return false;
    m_waiting = 1;
    r->fadeMode = CParamIdList::kFadeTimed;
    r->restart = 1;
    PlayOnFirstSlot(r);
    return true;
}

// The reset releases no request, so it fits slots that hold no reference, as in the constructor.
void StepSequenceState::InitSteps() {
    for (MotionStep& step : m_steer.steps) step = MotionStep();
    m_steer.currentStep = 0;
    m_steer.stepCount = 0;
}

// Copies the step into the next slot and takes a reference of its own on the request; the caller
// keeps its own. A fourth step, or any step after EndSequence, is refused without touching the
// request.
bool StepSequenceState::AddStep(const MotionStep& step) {
    if (m_steer.stepCount >= kMaxMotionSteps || endMarker == kSequenceEnded) return false;
    m_steer.steps[m_steer.stepCount++] = step;
    if (step.request != nullptr) step.request->AddReference();
    return true;
}

// Has to run before the first frame, since Update calls the chosen operations without a null
// check. It also turns the three target references back to the record's own vectors, so a caller
// that redirects them must do so afterwards.
void StepSequenceState::SetFlags(uint32_t flags) {
    m_flags = flags;
    PointAtOwnVectors(m_steer);
    m_ops = ChooseSteeringOperations(flags);
}

// Binds the steering to the track. StartStep comes last because it reads the position, velocity
// and facing pointers set here and may write the velocity at once. Without a profile the two speed
// limits keep their earlier values.
void StepSequenceState::Begin(CMotionTrack* track) {
    CMotionState::Begin(track);
    track->stateKind = m_lookKind;
    if (m_pProfile != nullptr) {
        m_steer.decelerationLimit = m_pProfile->deceleration;
        m_steer.accelerationLimit = m_pProfile->acceleration;
    }
    m_steer.profile = m_pProfile;
    SMotionRecord* record = track->GetRecord();
    m_steer.velocity = &record->velocity;
    m_steer.position = &record->position;
    m_steer.facing = &record->facing;
    PointAtOwnVectors(m_steer);
    StartStep();
}

// The order is velocity, position, facing. The setup functions rely on it: first becomes the
// target vector and second the target point.
SteeringVectors SteeringVectorsOf(const SMotionRecord& r) {
    SteeringVectors v;
    v.first = r.velocity;
    v.second = r.position;
    v.third = r.facing;
    return v;
}

// Runs the movement ahead by the given time and hands back the result without moving the running
// state on. The steering record is saved as a whole, pointers and step list included; the copy
// takes no references on the requests, as it only lives for this call.
int32_t StepSequenceState::Predict(float time, MotionVector& position, MotionVector& velocity, float& distance,
                                   float& distanceSum) {
    if (m_pProfile != nullptr) m_pProfile->turnValue = std::fabs(m_pProfile->turnValue);
    // The base runs the frames on a copy of the motion record; the steering
    // writes through the references MoveCharacter points at that copy. What
    // the steering keeps from frame to frame comes back afterwards, so that
    // a prediction leaves the running state as it found it.
    const SteeringRecord saved = m_steer;
    // These members lie outside m_steer, but the frame update, the arrival test or the end of a
    // diversion write them. Left unsaved, a target reached only in the prediction would make the
    // real character brake.
    const uint32_t savedHandOver = handOver, savedPrevious = previousHandOver;
    const uint8_t savedTurn = turnFlag, savedStop = stopFlag;
    const int32_t savedDiversion = diversionMode;
    const MotionVector savedDivertedVelocity = savedVelocity;
    const int32_t result = CRootMotionState::Predict(time, position, velocity, distance, distanceSum);
    m_steer = saved;
    handOver = savedHandOver, previousHandOver = savedPrevious;
    turnFlag = savedTurn, stopFlag = savedStop;
    diversionMode = savedDiversion;
    savedVelocity = savedDivertedVelocity;
    return result;
}

// Redirects the three pointers to the given record for one Update and then puts the old ones back.
// Without the restore, later tests such as ArrivalTest would read a prediction's copy instead of
// the track's record.
int32_t StepSequenceState::MoveCharacter(CSelectAnim* selection, SMotionRecord& record, float timeLeft) {
    // The record given is the one that moves (a prediction gives a copy).
    MotionVector* const position = m_steer.position;
    MotionVector* const velocity = m_steer.velocity;
    MotionVector* const facing = m_steer.facing;
    m_steer.position = &record.position;
    m_steer.velocity = &record.velocity;
    m_steer.facing = &record.facing;
    const int32_t result = Update(selection, record, m_steer, timeLeft);
    m_steer.position = position;
    m_steer.velocity = velocity;
    m_steer.facing = facing;
    return result;
}

// Leaves out untouched and returns false unless the state steers to a point.
bool StepSequenceState::GetTargetPoint(MotionVector& out) const {
    if ((m_flags & kSteerToPoint) == 0 || m_steer.targetPointRef == nullptr) return false;
    out = *m_steer.targetPointRef;
    return true;
}

// For a timed state the duration is pulled in to the current time as well, so that time left
// counted from it comes to zero.
void StepSequenceState::EndNow() {
    if ((m_flags & kSteerTimedArrival) != 0) m_duration = StateTime();
    m_done = 1;
}

// Prepares steering to fixed targets. A null time becomes -1, and a negative m_duration tells
// IsFinished that no set time ends the state. Cartesian or polar targets both serve, as they are
// resolved where they are used.
int32_t StepSequenceState::SetupTarget(uint32_t flags, const SteeringVectors& limits, const float* time,
                                       const SteeringVectors& targets, float cruiseSpeed, float alignTolerance) {
    SetFlags(flags);
    m_steer.alignTolerance = alignTolerance;
    m_steer.cruiseSpeed = cruiseSpeed;
    aimFlag = 0;
    m_steer.reselectCount = 0;
    const bool timed = (flags & kSteerTimedArrival) != 0;
    // Bits are added, none cleared. kModeNoCap alone does not lift the cap, since SteerUpdate
    // looks at kModeStepCap first and then clamps to the motion's own range; only the timed pair
    // of bits leaves the speed free of both that range and the step's maximum.
    modeBits |= timed ? (kModeNoCap | kModeStepCap) : kModeNoCap;
    m_steer.minSpeed = timed ? 1.2f : 0.1f;
    const float t = time != nullptr ? *time : -1.0f;
    m_duration = timed ? t : -1.0f;
    if ((flags & kSteerEarliestFinish) != 0) earliestFinish = t;
    m_steer.targetVector = targets.first;
    m_steer.targetPoint = targets.second;
    m_steer.thirdVector = targets.third;
    // The slots start with second, the position in the order of SteeringVectorsOf, followed by
    // first, the velocity.
    m_steer.limits[0] = limits.second;
    m_steer.limits[1] = limits.first;
    m_steer.limits[2] = limits.third;
    return 1;
}

// Like SetupTarget, but the target point is not stored: aimFlag makes RefreshAimTarget derive it
// from the contact target and an offset whenever the steering needs it, so it follows a contact
// target that moves.
int32_t StepSequenceState::SetupArc(uint32_t flags, const SteeringVectors& limits, const float* time,
                                    SteeringVectors targets, float offsetX, float offsetY, float angle,
                                    float cruiseSpeed, float alignTolerance) {
    targets.first.Resolve();
    SetFlags(flags);
    m_steer.alignTolerance = alignTolerance;
    m_steer.cruiseSpeed = cruiseSpeed;
    m_steer.reselectCount = 0;
    const bool timed = (flags & kSteerTimedArrival) != 0;
    if (timed) modeBits |= kModeNoCap | kModeStepCap;
    m_steer.minSpeed = timed ? 1.2f : 0.1f;
    const float t = time != nullptr ? *time : -1.0f;
    m_duration = timed ? t : -1.0f;
    if ((flags & kSteerEarliestFinish) != 0) earliestFinish = t;
    aimFlag = 1;
    aimValues[0] = offsetX;
    aimValues[1] = offsetY;
    aimAngle = angle;
    // Rotates the offset by the angle and scales it to the body. With an offset of (2, 0), a
    // quarter turn and a scale of 1.5 the result is about (0, 3).
    const float c = std::cos(angle), s = std::sin(angle), scale = GetBodyScale();
    aimOffset[0] = (offsetX * c - offsetY * s) * scale;
    aimOffset[1] = (offsetX * s + offsetY * c) * scale;
    m_steer.targetVector = targets.first;
    m_steer.thirdVector = targets.third;
    // The second vector is the contact to aim at (ground order z, x).
    const MotionVector contact = Resolved(targets.second);
    SetContactTarget(contact.y, 0.0f, contact.x);
    m_steer.limits[0] = limits.second;
    m_steer.limits[1] = limits.first;
    m_steer.limits[2] = limits.third;
    return 1;
}

// Does nothing unless SetupArc has set aimFlag. It must run before the target update, which
// derives the desired vector from the point written here.
void StepSequenceState::RefreshAimTarget(SteeringRecord& record) {
    if (aimFlag == 0 || record.position == nullptr) return;
    const MotionVector position = Resolved(*record.position);
    // Ground x is the contact's z and ground y its x. From position (1, 1) to a contact with x 4
    // and z 5 the vector is (4, 3), before AimWithOffset shifts it to the side.
    MotionVector d = MotionVector::Cartesian(m_contactTarget[2] - position.x, m_contactTarget[0] - position.y);
    d.UpdatePolar();
    AimWithOffset(d, -aimOffset[0], aimOffset[1]);
    MotionVector target = MotionVector::Cartesian(position.x + d.x, position.y + d.y);
    target.UpdatePolar();
    *record.targetPointRef = target;
}

// Passes the velocity through unchanged when no diversion mode is set or the track has no contact
// character.
void StepSequenceState::KeepNearContact(MotionVector& out, const MotionVector& v, const MotionVector& position) const {
    if (diversionMode == 0 || m_pTrack == nullptr || m_pTrack->contactCharacter == nullptr) {
        out = v;
        return;
    }
    const Vector3 p = m_pTrack->contactCharacter->GetAiPosition();
    BendAroundContact(out, v, position, MotionVector::Cartesian(p.z, p.x));
}

// Expects the request to have its entry, fade mode and restart flag set already. The track's
// selection may be another one afterwards, so callers that go on using it must fetch it again.
void StepSequenceState::PlayOnFirstSlot(CParamIdList* request) {
    if (m_pTrack == nullptr || request == nullptr) return;
    CSelectAnim* running = m_pTrack->GetSelection();
    if (request->StartSelected(m_pTrack, running) != 0) {
        m_pTrack->SwitchFirstSlot(request);
        return;
    }
    // Nothing new started: the running selection plays on for this request.
    if (request->startedSelection != nullptr) {
        // The pointer is cleared together with the release, so that the request does not keep a
        // selection that has been given up.
        CSelectAnim::Release(request->startedSelection);
        request->startedSelection = nullptr;
    }
    if (running != nullptr) running->SetRequest(request);
}

const CMotionTemplate* StepSequenceState::RunningTemplate(const CSelectAnim* selection) const {
    return selection != nullptr ? EntryTemplate(selection->GetEntry()) : nullptr;
}

// A clip, or no motion at all, takes the general dynamic minimum, because TemplateSpeedRange
// reports 0 for it and the speed tests built on this value would lose their lower bound.
float StepSequenceState::LowestSpeed(const CSelectAnim* selection) const {
    const CMotionTemplate* t = RunningTemplate(selection);
    float low = 0.0f, high = 0.0f;
    if (t == nullptr || t->GetKind() == CMotionTemplate::kClip)
        low = gMotionDynSpeedMin;
    else
        TemplateSpeedRange(low, high, t);
    return low * GetBodyScale();
}

// One frame of movement, in a fixed order: refresh the target, choose a motion if the step has
// none, then let either the clip or the steering move the character. Steering results are
// integrated into the position at the end; the clip branch returns early because the root motion
// update handles its movement.
int32_t StepSequenceState::Update(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record,
                                  float timeLeft) {
    // Last frame's flags are kept so that TryHandOver can tell a condition that has just appeared
    // from one that persists.
    previousHandOver = handOver;
    handOver = 0;
    record.timeLeft = timeLeft;
    if (diversionMode == 1) {
        DiversionUpdate(motion, record);
        return 1;
    }
    RefreshAimTarget(record);
    m_ops.targetUpdate(record);

    bool solverRan = false;
    MotionStep* step = record.CurrentStep();
    CParamIdList* request = step != nullptr ? step->request : nullptr;
    // No entry is selected yet, so the step's request chooses its motion now. A running motion of
    // the proposed group is offered as the starting entry.
    if (request != nullptr && request->selectedEntry == nullptr) {
        if (selection != nullptr && ProposedGroup(request) == EntryGroup(selection->GetEntry()))
            request->selectedEntry = selection->GetEntry();
        // Runs before the reselect callback, which receives the state, so that the target speed is
        // this frame's. solverRan keeps ClipUpdate from solving a second time.
        m_ops.speedSolver(record);
        solverRan = true;
        if (request->reselect != nullptr) request->reselect(request, this);
        if (m_pTrack->contactCallback != nullptr) m_pTrack->contactCallback(request, m_pTrack);
        const bool dynamic = IsDynamicGroup(EntryGroup(request->selectedEntry)) &&
                             selection != nullptr && IsDynamicGroup(EntryGroup(selection->GetEntry()));
        request->fadeMode = dynamic ? CParamIdList::kFadeSynchronised : CParamIdList::kFadeTimed;
        request->restart = 1;
        PlayOnFirstSlot(request);
        handOverHeading = Resolved(motion.velocity).angle;
        // PlayOnFirstSlot may have replaced the selection; the branch below has to judge the
        // motion that now runs.
        selection = m_pTrack->GetSelection();
    }

    const CMotionTemplate* running = RunningTemplate(selection);
    if (running != nullptr && running->GetKind() == CMotionTemplate::kClip) {
        ClipUpdate(selection, motion, record, timeLeft, solverRan);
        return 1;
    }
    if (step != nullptr) {
        if ((m_flags & kSteerFixedTime) != 0)
            FixedTimeUpdate(record, *step);
        else
            SteerUpdate(selection, motion, record, *step);
    }
    // Mode 1 has already returned above, so this bends the velocity for other modes, after the
    // steering and before the position is moved.
    if (diversionMode != 0) {
        MotionVector bent;
        KeepNearContact(bent, *record.velocity, *record.position);
        *record.velocity = bent;
    }
    MotionVector& position = *record.position;
    const MotionVector v = Resolved(*record.velocity);
    // The sum needs x and y, so a position known only by length and angle is resolved first. The
    // step uses the new velocity: 3 units per second over a frame of 1/30 second moves it by 0.1.
    if (!position.HasXY()) position.Resolve();
    position = MotionVector::Cartesian(position.x + v.x * gMotionSecondsPerFrame,
                                       position.y + v.y * gMotionSecondsPerFrame);
    return 1;
}

int32_t StepSequenceState::UpdateAndEnd(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record,
                                        float timeLeft) {
    RefreshAimTarget(record);
    m_ops.targetUpdate(record);
    const CClipMotion* clip = RunningClip(selection);
    // Waits until one frame past the blend-out point, whereas ClipUpdate raises its flag one frame
    // before it. With a blend-out at 0.5 s and frames of 1/30 s that means about 0.533 s here and
    // 0.467 s there.
    if (clip != nullptr && BlendOutSeconds(*clip) <= CardSeconds(*clip) - gMotionSecondsPerFrame) {
        MotionStep* step = record.CurrentStep();
        if (step != nullptr && step->request != nullptr) {
            step->request->fadeMode = CParamIdList::kFadeTimed;
            step->request->restart = 1;
            PlayOnFirstSlot(step->request);
        }
    }
    // The selection is read from the track again, so a motion started just above already moves the
    // character this frame.
    return CRootMotionState::MoveCharacter(m_pTrack->GetSelection(), motion, timeLeft);
}

// Lets a clip move the character by its root motion while watching for the moment to leave it. A
// clip that does not loop may hand over from one frame before its blend-out point.
void StepSequenceState::ClipUpdate(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record,
                                   float timeLeft, bool solverRan) {
    const CClipMotion* clip = RunningClip(selection);
    if (clip != nullptr && !ClipLoops(*clip) &&
        BlendOutSeconds(*clip) <= CardSeconds(*clip) + gMotionSecondsPerFrame)
        handOver |= kMayHandOver;
    // While the target is not reached, the velocity is set to zero length with the desired
    // heading, and the solver is asked how fast to go. A target speed of at least minSpeed raises
    // kTooFast, which lets TryHandOver leave the clip.
    if (stopFlag == 0) {
        const MotionVector desired = Resolved(record.desired);
        *record.velocity = MotionVector(0.0f, 0.0f, 0.0f, desired.HasPolar() ? desired.angle : 0.0f);
        if (!solverRan) m_ops.speedSolver(record);
        if (record.minSpeed <= record.targetSpeed) handOver |= kTooFast;
    }
    CRootMotionState::MoveCharacter(selection, motion, timeLeft);
}

// Moves the character along the diverted velocity without steering. A diversion ends by time if
// diversionEnd is positive, otherwise when the point has been passed.
void StepSequenceState::DiversionUpdate(SMotionRecord& motion, SteeringRecord& record) {
    const float t = StateTime();
    if (diversionEnd > 0.0f) {
        if (diversionEnd < t) EndDiversion();
    } else {
        const MotionVector p = Resolved(*record.position), q = Resolved(diversionPoint);
        const MotionVector v = Resolved(*record.velocity);
        // A negative dot product means the point lies behind the movement: at x 5.1 with velocity
        // 2 and the point at x 5, it is -0.1 * 2 = -0.2.
        if ((q.x - p.x) * v.x + (q.y - p.y) * v.y < 0.0f) EndDiversion();
    }
    (void)motion;
    MotionVector& position = *record.position;
    // Read after the end test, because EndDiversion restores the saved velocity and this frame
    // should then move with it.
    const MotionVector v = Resolved(*record.velocity);
    if (!position.HasXY()) position.Resolve();
    position = MotionVector::Cartesian(position.x + v.x * gMotionSecondsPerFrame,
                                       position.y + v.y * gMotionSecondsPerFrame);
}

// Replaces the steered velocity for a while. A time of 0 or more limits the diversion by the
// clock; a negative one ends it at the given point.
void StepSequenceState::Divert(float time, const MotionVector& point, const MotionVector& newVelocity) {
    // Saved only when no diversion is running, so that a second one does not overwrite the steered
    // velocity with a diverted one.
    if (diversionMode == 0 && m_steer.velocity != nullptr) savedVelocity = *m_steer.velocity;
    diversionMode = 1;
    if (time >= 0.0f) {
        diversionEnd = time + StateTime();
    } else {
        diversionEnd = -1.0f;
        diversionPoint = point;
    }
    if (m_steer.velocity != nullptr) *m_steer.velocity = Resolved(newVelocity);
}

// Returns to steering: puts the saved velocity back and has the step's request select and start a
// motion afresh, since the one playing belonged to the diversion. Without a current step only the
// mode is cleared.
void StepSequenceState::EndDiversion() {
    diversionMode = 0;
    MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr) return;
    if (m_steer.velocity != nullptr) *m_steer.velocity = savedVelocity;
    CParamIdList* request = step->request;
    if (request == nullptr) return;
    request->RefreshTargets();
    request->SelectFromGroup(1);
    request->fadeMode = CParamIdList::kFadeTimed;
    request->restart = 1;
    PlayOnFirstSlot(request);
}

void StepSequenceState::StartStep() {
    MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr) return;
    step->state = MotionStep::kStarted;
    // The target is brought up to date before the start callback and before start mode 2, which
    // takes its heading from the desired vector.
    RefreshAimTarget(m_steer);
    if (m_ops.targetUpdate != nullptr && m_steer.position != nullptr) m_ops.targetUpdate(m_steer);
    if (step->startCallback != nullptr) step->startCallback(this);
    if (m_steer.velocity == nullptr) return;
    MotionVector v = Resolved(*m_steer.velocity);
    if (step->startMode == 1 && m_steer.facing != nullptr) {
        v.angle = Resolved(*m_steer.facing).angle;
        // Only the angle was changed, so x and y are rebuilt from it; the speed stays the same.
        v.UpdateXY();
        *m_steer.velocity = v;
    } else if (step->startMode == 2) {
        v.angle = Resolved(m_steer.desired).angle;
        v.UpdateXY();
        *m_steer.velocity = v;
    }
}

// Marks the step as ended but does not move on, which is left to AdvanceStep. Time thresholds are
// compared with the state's time and not with time since the step began, so a second step with
// threshold 3 ends at state time 3. Combinations of kind and subKind not handled here end only by
// force.
void StepSequenceState::StepEnded() {
    MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr || m_pTrack == nullptr) return;
    const float t = StateTime();
    const float speed = m_steer.velocity != nullptr ? SpeedOf(*m_steer.velocity) : 0.0f;
    const int32_t sub = step->subKind;
    bool ended = false;
    if (step->kind == 0) {
        if (sub == 1) {
            const CClipMotion* clip = RunningClip(m_pTrack->GetSelection());
            // The blend-out time is rounded to whole frames like the step machine's clock, and the
            // 0.001 keeps a rounding error from delaying the end by a frame.
            ended = clip != nullptr && t >= FrameRounded(BlendOutSeconds(*clip)) - 0.001f;
        } else if (sub == 2) {
            ended = step->threshold <= t;
        }
    } else if (step->kind == 1) {
        if (sub == 2 || sub == 3)
            ended = step->threshold <= t;
        else if (sub == 4)
            ended = turnFlag != 0;
        else if (sub == 5)
            ended = speed < step->threshold;
        else if (sub == 6 && step->request != nullptr && step->request->selectedEntry != nullptr) {
            // The step ends once the character is about as slow as the running motion can go: with
            // a low speed of 1.5 and a body scale of 1, below 1.51.
            float low = 0.0f, high = 0.0f;
            TemplateSpeedRange(low, high, RunningTemplate(m_pTrack->GetSelection()));
            ended = speed < low * GetBodyScale() + 0.01f;
        }
    } else if (step->kind == 2) {
        if (sub == 2 || sub == 3) ended = step->threshold <= t;
    }
    if (ended) step->state = MotionStep::kEnded;
}

// Acts only on a step that StepEnded or a forced advance has marked. The end callback runs while
// the old step is still current.
void StepSequenceState::AdvanceStep(CSelectAnim* selection) {
    MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr || step->state != MotionStep::kEnded) return;
    if (step->endCallback != nullptr) step->endCallback(this, selection);
    // The last step stays: the state ends by IsFinished or hands over.
    if (m_steer.currentStep >= m_steer.stepCount - 1) return;
    ++m_steer.currentStep;
    StartStep();
    // step still points to the step that ended, so this plays its request, after the new step has
    // been started. With no entry selected, a hand-over is allowed instead and TryHandOver can
    // choose one.
    CParamIdList* request = step->request;
    if (request != nullptr && request->selectedEntry != nullptr) {
        request->fadeMode = CParamIdList::kFadeTimed;
        request->restart = 1;
        PlayOnFirstSlot(request);
    } else {
        handOver |= kMayHandOver;
    }
}

// Decides whether the running motion should give way, and if so lets the request choose again. It
// can end in three ways: nothing changes, the same motion continues, or a new one starts on the
// first slot.
void StepSequenceState::TryHandOver(CSelectAnim* selection) {
    MotionStep* step = m_steer.CurrentStep();
    CParamIdList* request = step != nullptr ? step->request : nullptr;
    if (request == nullptr) return;
    const CMotionTemplate* running = RunningTemplate(selection);
    const CClipMotion* clip = RunningClip(selection);
    // These flags count here only in the frame they appear, so a lasting condition does not ask
    // for a new motion every frame by this route.
    const uint32_t fresh = handOver & ~previousHandOver & (kSlowTimed | kTooFast | kTooSlow);
    const int32_t group = ProposedGroup(request);
    // After half a second a new choice is allowed without any flag, except for proposed groups 26
    // to 29, which need one of the other reasons.
    const bool may = (selection != nullptr && selection->elapsedTime > 0.5f && !(group >= 26 && group <= 29)) ||
                     fresh != 0 || (handOver & kMarked) != 0 ||
                     (clip != nullptr && !ClipLoops(*clip) && (handOver & (kTooFast | kMayHandOver)) != 0) ||
                     (handOver & kTooFast) != 0 || (selection != nullptr && selection->IsImpact() != 0);
    if (!may) return;
    if (selection != nullptr) {
        // Restarts the half-second wait even if the reselection then changes nothing. The running
        // entry and its mirroring are given to the request so that the choice starts from what is
        // playing.
        selection->elapsedTime = 0.0f;
        request->selectedEntry = selection->GetEntry();
        request->selectedMirrored = SelectionMirrored(selection) ? 1 : 0;
    }
    if (request->reselect == nullptr || request->reselect(request, this) == 0) return;
    if (m_pTrack->contactCallback != nullptr) m_pTrack->contactCallback(request, m_pTrack);
    // Cleared once the choice is made; the next Update then records no previous flags, so a
    // condition that still holds counts as fresh again.
    handOver = 0;
    if (selection != nullptr && running != nullptr && running->GetKind() != CMotionTemplate::kClip &&
        EntryTemplate(request->selectedEntry) == running &&
        (request->selectedMirrored != 0) == SelectionMirrored(selection)) {
        // The same motion in the same form: it simply continues.
        request->selectedEntry = selection->GetEntry();
        return;
    }
    const bool dynamic = IsDynamicGroup(EntryGroup(request->selectedEntry)) && selection != nullptr &&
                         IsDynamicGroup(EntryGroup(selection->GetEntry()));
    request->fadeMode = dynamic ? CParamIdList::kFadeSynchronised : CParamIdList::kFadeTimed;
    request->restart = 1;
    PlayOnFirstSlot(request);
    if (m_steer.velocity != nullptr) handOverHeading = Resolved(*m_steer.velocity).angle;
}

// Ends and advances steps first and tries a hand-over last, so that flags raised by AdvanceStep
// are seen in the same call.
void StepSequenceState::RunStepMachine() {
    if (m_pTrack == nullptr) return;
    // Waiting at the point for the time: the movement is not picked again.
    if (StartWaitingIfEarly()) return;
    StepEnded();
    AdvanceStep(m_pTrack->GetSelection());
    // Fetched again, because advancing may have started another motion.
    CSelectAnim* selection = m_pTrack->GetSelection();
    const MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr) return;
    // Without a contact callback the hand-over is held back: a step of kind 2 waits for a running
    // cross-fade to finish, and other kinds go on only while their request has no entry.
    if (m_pTrack->contactCallback == nullptr) {
        const bool fading = selection != nullptr && selection->IsCrossFading();
        const bool selected = step->request != nullptr && step->request->selectedEntry != nullptr;
        if ((step->kind == 2 && fading) || (selected && step->kind != 2)) return;
    }
    TryHandOver(selection);
}

// Advances from outside the step machine. Returns 0 if the step goes on or there is none, 1 if the
// next step was started, and 2 if the last one ended; in that case its end callback has run and it
// stays current.
int32_t StepSequenceState::AdvanceSequence(bool force) {
    MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr || m_pTrack == nullptr) return 0;
    if (force)
        step->state = MotionStep::kEnded;
    else
        StepEnded();
    if (step->state != MotionStep::kEnded) return 0;
    if (m_steer.currentStep < m_steer.stepCount - 1) {
        AdvanceStep(m_pTrack->GetSelection());
        return 1;
    }
    if (step->endCallback != nullptr) step->endCallback(this, m_pTrack->GetSelection());
    return 2;
}

void StepSequenceState::EndSequence() {
    // The marker makes IsFinished true and AddStep refuse, which matters because the count goes
    // back to 0 while earlier slots still hold their requests.
    endMarker = kSequenceEnded;
    MotionStep* step = m_steer.CurrentStep();
    if (step == nullptr) return;
    if (step->request != nullptr) step->request->Release();
    *step = MotionStep();
    // No step is current any more; the records of the steps that ran keep
    // their requests until the state goes.
    m_steer.stepCount = 0;
    m_steer.currentStep = 0;
}

// Decides whether the target is reached and records it in stopFlag. Once set, the flag answers at
// once and headingError is left as the caller set it.
bool StepSequenceState::ArrivalTest(float& headingError) {
    if (stopFlag != 0) return true;
    const MotionVector v = m_steer.velocity != nullptr ? Resolved(*m_steer.velocity) : MotionVector(0, 0, 0, 0);
    const MotionVector d = Resolved(m_steer.desired);
    headingError = d.HasPolar() ? WrapAngle(d.angle - v.angle) : 0.0f;
    // With turnFlag set the character no longer turns back to a target more than a quarter turn
    // off its heading, so waiting for a closer approach would not end.
    if (turnFlag != 0 && std::fabs(headingError) > kHalfPi) {
        stopFlag = 1;
        return true;
    }
    if (!d.HasPolar() && !d.HasXY()) return stopFlag != 0;
    const float s = v.length, distance = d.length;
    // The remaining distance is less than one frame's travel: at speed 3 and 1/30 second, under
    // 0.1. Another frame would overshoot.
    if (distance < s * gMotionSecondsPerFrame) {
        stopFlag = 1;
        return true;
    }
    const MotionStep* step = m_steer.CurrentStep();
    const float u = step != nullptr ? step->minMovingSpeed : m_steer.minSpeed;
    // At or just above its slowest speed the character also counts as arrived within 0.1, which
    // covers a speed of 0, where the test above can never succeed.
    if (s <= u + 0.001f && distance < 0.1f) {
        stopFlag = 1;
        return true;
    }
    stopFlag = 0;
    return false;
}

// Tests the end conditions from the strongest down: an explicit end, a set duration, then time,
// arrival or matching speed as the flags say. With no duration and m_timed at 0 the state does not
// end by itself.
bool StepSequenceState::IsFinished() {
    if (m_done != 0 || endMarker == kSequenceEnded) return true;
    const float t = StateTime();
    float error = 0.0f;
    if (m_duration >= 0.0f) {
        // Called for its effect on stopFlag, which the steering and StartWaitingIfEarly read; the
        // result does not end a timed state.
        if ((m_flags & kSteerToPoint) != 0) ArrivalTest(error);
        // With a duration of 2 the state is done once its time exceeds 1.999, so a rounding error
        // does not cost another frame.
        m_done = m_duration - 0.001f < t ? 1 : 0;
        handOver |= kMayHandOver;
        return m_done != 0;
    }
    if (m_timed == 0) return false;
    if ((m_flags & kSteerTimedArrival) != 0) {
        if ((m_flags & kSteerToPoint) != 0) ArrivalTest(error);
        const float x = (m_flags & kSteerFinishAtTime) != 0 ? finishTime : m_duration;
        return x - 0.001f < t;
    }
    if ((m_flags & kSteerToPoint) != 0) {
        const bool arrived = ArrivalTest(error);
        // Reaching the point early is not enough here: the state goes on until the earliest finish
        // time as well.
        if ((m_flags & kSteerEarliestFinish) != 0 && !(earliestFinish - 0.001f < t)) return false;
        return arrived;
    }
    if ((m_flags & kSteerStopDistance) != 0 && m_steer.velocity != nullptr) {
        // The speed cannot be expected to fall below this, so a slower target counts as met once
        // the character is within 0.01 of it. A faster target has to be matched in both x and y.
        const float lo = std::max(LowestSpeed(m_pTrack != nullptr ? m_pTrack->GetSelection() : nullptr),
                                  m_steer.minSpeed);
        const MotionVector v = Resolved(*m_steer.velocity);
        const MotionVector target = Resolved(*m_steer.targetVectorRef);
        if (target.length <= lo && v.length - lo < 0.01f) return true;
        return std::fabs(v.x - target.x) < 0.01f && std::fabs(v.y - target.y) < 0.01f;
    }
    return false;
}

// Sets the speed straight from FixedTimeSolver, without the acceleration limits that SteerUpdate
// applies. The heading step runs first, so both work on the velocity the frame began with.
void StepSequenceState::FixedTimeUpdate(SteeringRecord& record, MotionStep& step) {
    const MotionVector v = Resolved(*record.velocity);
    const MotionVector d = Resolved(record.desired);
    if (step.moveFlag != 0 && (turnFlag == 0 || std::fabs(WrapAngle(d.angle - v.angle)) < kHalfPi))
        m_ops.headingStep(record);
    else
        record.headingChange = 0.0f;
    FixedTimeSolver(record);
    MotionVector next = MotionVector::Polar(record.targetSpeed, v.angle + record.headingChange);
    next.UpdateXY();
    *record.velocity = next;
}

// Computes the new velocity in a local copy while the operations read last frame's velocity
// through the record. The order matters: flags that judge the wanted speed come before the clamps,
// which would hide it.
void StepSequenceState::SteerUpdate(CSelectAnim* selection, SMotionRecord& motion, SteeringRecord& record,
                                    MotionStep& step) {
    MotionVector v = Resolved(*record.velocity);
    const CMotionTemplate* running = RunningTemplate(selection);
    float lo = 0.0f, hi = 0.0f;
    TemplateSpeedRange(lo, hi, running);
    lo *= GetBodyScale();
    hi *= GetBodyScale();

    // 1-3: target speed, speed change, heading change.
    if (step.moveFlag != 0 && HeadingAligned(record) && stopFlag == 0)
        m_ops.speedSolver(record);
    else
        record.targetSpeed = 0.0f;
    m_ops.speedStep(record);
    AccelerationStep(record);
    const MotionVector desired = Resolved(record.desired);
    if (step.moveFlag != 0 && (turnFlag == 0 || std::fabs(WrapAngle(desired.angle - v.angle)) < kHalfPi))
        m_ops.headingStep(record);
    else
        record.headingChange = 0.0f;
    // 4.
    v.angle += record.headingChange;
    v.length += record.speedChange;
    // Length and angle have changed, so the old x and y no longer match and are marked unset until
    // they are rebuilt.
    v.x = v.y = kUnsetFloat;
    // 5: paired pace.
    if (m_pTrack->contactCallback != nullptr && m_pTrack->pairedTrack != nullptr &&
        (m_flags & kSteerTimedArrival) == 0) {
        const SMotionRecord* paired = m_pTrack->pairedTrack->GetRecord();
        const float p = paired != nullptr ? SpeedOf(paired->velocity) : 0.0f;
        // Eases towards a slower partner and never speeds up for a faster one: 5 against 3 gives
        // 0.8 * 5 + 0.2 * 3 = 4.6.
        if (p < v.length) v.length = 0.8f * v.length + 0.2f * p;
    }
    // 6.
    if ((stopFlag != 0 || (m_flags & kSteerToPoint) == 0) && v.length < lo + 0.01f) handOver |= kTooSlow;
    // 7: the request's check.
    CParamIdList* request = step.request;
    if (request != nullptr &&
        (step.kind == 2 || request->selectedEntry == nullptr || m_pTrack->contactCallback != nullptr)) {
        const bool fading = selection != nullptr && selection->IsCrossFading();
        if (!(fading && step.kind != 0)) {
            // The new velocity is written early so that the request computes its targets from it
            // and not from last frame's; the clamped value replaces it at the end. During a
            // cross-fade, steps other than kind 0 skip this.
            MotionVector written = v;
            written.UpdateXY();
            *record.velocity = written;
            request->ComputeTargetsFromMotion(motion);
        }
        if (request->speedCheck != nullptr && request->speedCheck(request, m_pTrack, v, lo, hi) != 1)
            handOver |= kSpeedRefused;
    }
    // 8.
    if (!v.HasPolar()) v.UpdatePolar();
    v.x = v.y = kUnsetFloat;
    // Tested before the cap, since a speed clamped to hi could never exceed it. With hi at 4 the
    // flag comes above 4.4, which leaves room for small excesses.
    if (v.length > 1.1f * hi) handOver |= kTooFast;
    if ((m_flags & kSteerMarkHandOver) != 0) handOver |= kMarked;
    // 9: the clamps by mode bits.
    if (!IsUncapped(running)) {
        // Without kModeStepCap the motion's own top speed limits, with it the step's maximum does,
        // and with both bits set neither applies.
        if ((modeBits & kModeStepCap) == 0)
            v.length = std::min(v.length, hi);
        else if ((modeBits & kModeNoCap) == 0)
            v.length = std::min(v.length, step.maxSpeed);
    }
    // 10-12.
    if (v.length < record.minSpeed && (m_flags & kSteerTimedArrival) != 0) handOver |= kSlowTimed;
    // A speed of exactly 0 is left alone, so a halt stays a halt here; the next line still raises
    // it to the motion's lowest speed when kModeStepCap is clear.
    if (v.length > 0.0f && v.length < step.minMovingSpeed) v.length = step.minMovingSpeed;
    if ((modeBits & kModeStepCap) == 0 && v.length < lo) v.length = lo;
    // 13-15.
    v.Resolve();
    if (step.moveFlag != 0 && m_pProfile != nullptr && m_pProfile->turnValue != 0.0f) {
        // The turning radius at twice the squared lowest speed over the turn rate: lo 2 and a turn
        // value of 8 give 2 * 4 / 8 = 1. A turn value of 0 is excluded above because it would
        // divide by zero.
        const float r = 2.0f * lo * lo / std::fabs(m_pProfile->turnValue);
        if (CanTurnWithin(v, m_flags, record.desired, r)) turnFlag = 1;
    }
    *record.velocity = v;
}

}  // namespace MotionUnit
