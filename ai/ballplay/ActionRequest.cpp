/*
 * Finds a contact plan by trying candidate points one at a time. The solve entry points reset the
 * search state, fix the time limits and mode, and then hand trajectory indices, or -1 for a single
 * point, to TryEntry. That refuses what is out of time or off the pitch, fills the working plan
 * and lets the client or ValidatePlan judge it. A plan that fits goes through KeepPlan, which
 * swaps the found and working slots so that further tries cannot overwrite it. The result getters
 * then read the mode flags and the found index left by the last solve.
 */
#include "ai/ballplay/ActionRequest.h"

#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "anim/MotionUnit.h"

namespace Ai {

namespace {

constexpr float kPitchGrowth = 0.5f;
constexpr float kHeightBand = 0.5f;
constexpr float kShortestContact = 0.4f;
constexpr float kWindowLead = 0.15f;
constexpr int32_t kContactStance = 6;

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

// A time from now on whole frames, the way the motion unit counts them.
float RoundToFrames(float seconds) {
    // With a frame of 0.02 s, 0.405 s is 20.25 frames and becomes 20 frames, or 0.400001 s. A time
    // less than half a frame in the past rounds to zero, and the small addition makes it positive,
    // so it still passes the test for negative times in TryEntry.
    const float frame = FrameTime();
    return std::nearbyint(seconds / frame) * frame + 1e-6f;
}

void Hold(MotionUnit::CServerSidePlan* plan) {
    if (plan) plan->AddReference();
}

// Takes the pointer by reference and clears it, so dropping the same slot twice releases only
// once.
void Drop(MotionUnit::CServerSidePlan*& plan) {
    if (plan) plan->Release();
    plan = nullptr;
}

}  // namespace

// ---- The ball as the requests read it -----------------------------------------

float GetBallReleaseTime() {
    const Game* game = Game::m_pInstance;
    return game ? game->GetBall().GetLastEventTime() : 0.0f;
}

float GetBallTimeToRest() {
    const Game* game = Game::m_pInstance;
    if (!game) return -1.0f;
    const BallPhysics& ball = game->GetBall().GetPhysics();
    // Also -1 without a game or once the current sample has reached the last valid one, so callers
    // must not take -1 for a duration.
    if (ball.m_state == kBallAtRest || ball.CurrentSample() >= ball.LastValidSample()) return -1.0f;
    return ball.GetTimeOfSample(ball.LastValidSample()) - ball.GetTimeOfSample(ball.CurrentSample());
}

Vector3 GetBallRestPoint() {
    const Game* game = Game::m_pInstance;
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const Ball& aiBall = game->GetBall();
    const BallPhysics& ball = aiBall.GetPhysics();
    BallVec p = ball.GetPosition();
    // A held ball stays at its own position even when samples exist, since the prediction does not
    // apply while someone has it.
    if (ball.m_state != kBallAtRest && !aiBall.GetHolder() && ball.LastValidSample() > 0)
        p = ball.Samples()[ball.LastValidSample()];
    return Vector3(p.x, p.y, p.z, 1.0f);
}

// ---- Construction ------------------------------------------------------------

void* ActionRequest::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ActionRequest::operator delete(void* p) { FreeOnAiHeap(p); }

ActionRequest::ActionRequest() = default;

ActionRequest::ActionRequest(Player* player, int32_t kind) : m_searchKind(kind), m_pPlayer(player) {}

ActionRequest::ActionRequest(const ActionRequest* other) {
    if (other) CopyPayload(*other);
}

ActionRequest::~ActionRequest() {
    SetTrajectory(nullptr);
    ReleasePlans();
}

// Shares the trajectory and plans instead of cloning them, taking one reference on each. The plan
// pointers are overwritten without a release, so the object must hold no plans yet, as in the copy
// constructor. The try count, last answer and limit of the current solve are not copied and keep
// their defaults.
void ActionRequest::CopyPayload(const ActionRequest& o) {
    m_options = o.m_options;
    m_searchKind = o.m_searchKind;
    m_lowIndex = o.m_lowIndex;
    m_highIndex = o.m_highIndex;
    m_foundIndex = o.m_foundIndex;
    m_probeIndex = o.m_probeIndex;
    m_requestTimeA = o.m_requestTimeA;
    m_targetTime = o.m_targetTime;
    m_latestTime = o.m_latestTime;
    m_earliestTime = o.m_earliestTime;
    m_contactHeight = o.m_contactHeight;
    m_target = o.m_target;
    m_value = o.m_value;
    m_secondValue = o.m_secondValue;
    m_solving = o.m_solving;
    m_hasTarget = o.m_hasTarget;
    m_ballAtRest = o.m_ballAtRest;
    m_option = o.m_option;
    m_explicitMode = o.m_explicitMode;
    m_explicitPoint = o.m_explicitPoint;
    m_targetHeight = o.m_targetHeight;
    m_lastTried = o.m_lastTried;
    m_pPlayer = o.m_pPlayer;
    m_pClient = o.m_pClient;
    SetTrajectory(o.m_pTrajectory);
    m_pFoundPlan = o.m_pFoundPlan;
    m_pWorkingPlan = o.m_pWorkingPlan;
    Hold(m_pFoundPlan);
    Hold(m_pWorkingPlan);
}

void ActionRequest::SetTrajectory(Trajectory* trajectory) {
    // Counting up before counting down keeps the object alive when the same trajectory is set
    // again and this request holds its last reference.
    if (trajectory) trajectory->AddReference();
    if (m_pTrajectory) m_pTrajectory->ReleaseReference();
    m_pTrajectory = trajectory;
}

void ActionRequest::ReleasePlans() {
    Drop(m_pFoundPlan);
    Drop(m_pWorkingPlan);
}

void ActionRequest::KeepPlan(MotionUnit::CServerSidePlan* plan) {
    // Keeping the plan already in the found slot changes nothing; without this exit it would end
    // up in both slots with one reference too few.
    if (!plan || plan == m_pFoundPlan) return;
    MotionUnit::CServerSidePlan* old = m_pFoundPlan;
    if (plan == m_pWorkingPlan)
        m_pWorkingPlan = nullptr;  // its reference moves to the found plan
    else
        Hold(plan);
    // Does nothing when the working plan was the one kept. It matters when the client returned a
    // different plan: the unused working plan is let go to make room for the old found plan. The
    // next try then refills that old plan, while the new found plan stays untouched.
    Drop(m_pWorkingPlan);
    m_pFoundPlan = plan;
    m_pWorkingPlan = old;  // the old found plan's reference moves here
    if (old) NoteSetAside(*old);
}

// ---- One entry ---------------------------------------------------------------

int32_t ActionRequest::TryEntry(int32_t i, MotionUnit::CServerSidePlan*& out, int32_t variant) {
    m_lastTried = i;
    out = nullptr;
    // Counted ahead of the tests, so entries refused before a plan is filled are included.
    ++m_tries;

    Vector3 point;
    float time = -1.0f;
    const bool atRest = i < 0 && m_explicitMode == 0;
    if (i < 0) {
        point = m_explicitMode ? m_explicitPoint : GetBallRestPoint();
        if (m_explicitMode) time = m_targetTime;
    } else {
        point = m_pTrajectory->GetPosition(i);
        time = RoundToFrames(m_pTrajectory->GetTimeFromNow(i));
    }

    // A ball at rest is tried with the time -1 that says so: the time tests
    // are for entries and explicit points, or the ball at rest could never
    // be met.
    if (!atRest) {
        if (time < 0.0f || time < m_earliestTime) return kAnswerFailed;
        // A limit of zero or less, such as the default -1, means no limit.
        if (m_solveLatest > 0.0f && time > m_solveLatest) return kAnswerLate;
    }
    // The pitch test applies to ball trajectories only, and is skipped while there is no pitch.
    if (i >= 0 && m_pTrajectory->GetKind() == Trajectory::kBallKind && Pitch::m_pInstance &&
        !Pitch::m_pInstance->Contains(point, -kPitchGrowth, true))
        return kAnswerFailed;

    // Made on first need and then reused by later tries, so a long search does not create a plan
    // per entry. The request takes its own reference at once, which Drop gives back later.
    if (!m_pWorkingPlan) {
        m_pWorkingPlan = CreatePlan(m_pPlayer);
        Hold(m_pWorkingPlan);
    }
    MotionUnit::CServerSidePlan& plan = *m_pWorkingPlan;
    if (m_pClient)
        m_pClient->PrimePlan(plan);
    else
        SetPlanValue(plan, kPlanValueType, kBallPlayPlanMovement);
    SetPlanSpeed(plan, 1.0f);
    SetPlanValue(plan, kPlanValueMotionId, kContactStance);
    if (m_solving && m_hasTarget) SetPlanPoint(plan, m_target);
    SetPlanValue(plan, kPlanValueFlag, m_value);

    if (m_pClient) {
        ContactClient::Try attempt;
        attempt.point = point;
        attempt.time = time;
        // Direction and speed are read only when their option bits ask for them and there is an
        // entry to read; the single points get +x and 0.
        attempt.direction = (i >= 0 && (m_options & kOptionDirection)) ? m_pTrajectory->GetDirection(i)
                                                                         : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
        attempt.speed = (i >= 0 && (m_options & kOptionSpeed)) ? m_pTrajectory->GetSpeed(i) : 0.0f;
        attempt.variant = variant;
        const int32_t answer = m_pClient->FillPlan(plan, attempt, out);
        // Success is decided by the plan handed back, not by the answer: with a plan the result is
        // kFits whatever the client returned. The answer counts only on failure, where it steers
        // the search.
        if (!out) {
            if (m_searchKind == kSearchEarliest) {
                Vector3 contact;
                // Records how high the failed plan put the contact, or -1 when the plan has no
                // contact point.
                m_contactHeight = GetPlanPoint(plan, kPlanValueContactPoint, contact) ? contact.y : -1.0f;
            }
            NoteAttemptEnded(plan);
        } else {
            ClearContactRequest();
        }
        return out ? ContactClient::kFits : answer;
    }

    SetPlanPoint(plan, point);
    // Only a ball at rest gets here with a negative time. The contact waits for the later of the
    // two times: with an earliest time of 1.5 s and a ball that rests in 2 s, it is set to 2 s.
    if (time < 0.0f) {
        const float rest = GetBallTimeToRest();
        SetPlanContactTime(plan, m_earliestTime > rest ? m_earliestTime : rest);
    } else {
        // Sooner contacts are refused, and the plan is given a time slightly ahead of the ball: an
        // entry at 0.5 s becomes a contact time of 0.35 s.
        if (time < kShortestContact) return kAnswerFailed;
        SetPlanContactTime(plan, time - kWindowLead);
    }
    if (!ValidatePlan(plan)) {
        NoteAttemptEnded(plan);
        return kAnswerFailed;
    }
    out = &plan;
    return ContactClient::kFits;
}

// On failure the found plan and its index stay as they were, so a search may go on probing after a
// success without losing it. The last answer is updated either way.
bool ActionRequest::TryAt(int32_t i) {
    MotionUnit::CServerSidePlan* plan = nullptr;
    m_lastAnswer = TryEntry(i, plan, 0);
    if (!plan) return false;
    KeepPlan(plan);
    m_foundIndex = int16_t(i);
    return true;
}

bool ActionRequest::TryIndex(int32_t i) {
    if (TryAt(i)) return true;
    // True therefore does not prove a plan was found; it also tells a caller walking the entries
    // to stop. A client's kGiveUp has the same value as kAnswerLate and ends the walk too.
    return m_lastAnswer == kAnswerLate;
}

// ---- Searches ----------------------------------------------------------------

void ActionRequest::BeginSolve() {
    m_lastTried = -1;
    m_tries = 0;
    m_foundIndex = -1;
    m_probeIndex = -1;
    Drop(m_pFoundPlan);
    m_targetHeight = kUnset;
}

bool ActionRequest::Solve() {
    BeginSolve();
    m_ballAtRest = 0;
    m_explicitMode = 0;
    m_solveLatest = m_latestTime;
    // A latest time of 12 with a release at 10 gives a limit of 2. SolveAtBall and SolveAtPoint
    // use the latest time unchanged.
    if (m_latestTime > 0.0f) m_solveLatest = m_latestTime - GetBallReleaseTime();
    // Checked after the reset, so a solve without a trajectory leaves no plan from an earlier one.
    if (!m_pTrajectory) return false;
    switch (m_searchKind) {
        case kSearchProbe: SolveProbe(); break;
        case kSearchLatest: SolveBackward(); break;
        case kSearchEarliest: SolveEarliest(); break;
        case kSearchNone5:
        case kSearchNone6: break;
        case kSearchAroundTime: SolveAroundTime(); break;
        default: SolveStepsOfTwo(); break;
    }
    m_targetHeight = kUnset;
    return m_pFoundPlan != nullptr;
}

bool ActionRequest::SolveWithTarget(bool withTarget, const Vector3& target, int32_t value, int32_t second) {
    m_solving = 1;
    if (withTarget) {
        m_target = target;
        m_hasTarget = 1;
    }
    m_value = value;
    m_secondValue = second;
    return Solve();
}

bool ActionRequest::SolveAtBall() {
    BeginSolve();
    m_ballAtRest = 1;
    m_explicitMode = 0;
    m_solveLatest = m_latestTime;
    if (!TryAt(-1)) return false;
    float contact = -1.0f, extra = -1.0f;
    GetPlanValue(*m_pFoundPlan, kPlanValueContactTime, contact);
    // The later of the two times is stored for GetTimeToContact: a contact at 1.2 s with an extra
    // time of 1.5 s gives 1.5 s. If the try fails, the stored time is left as it was.
    if (GetPlanValue(*m_pFoundPlan, kPlanValueHasExtra, extra) && extra > contact) contact = extra;
    m_requestTimeA = contact;
    return true;
}

bool ActionRequest::SolveAtPoint(const Vector3& point, float time) {
    BeginSolve();
    m_ballAtRest = 0;
    m_explicitMode = 1;
    m_explicitPoint = point;
    m_targetTime = time;
    m_solveLatest = m_latestTime;
    // Calls TryEntry directly because TryAt is fixed to variant 0. The found index stays -1, and
    // the getters go by the explicit mode instead.
    for (int32_t variant = 0; variant < 3; ++variant) {
        MotionUnit::CServerSidePlan* plan = nullptr;
        m_lastAnswer = TryEntry(-1, plan, variant);
        if (plan) {
            KeepPlan(plan);
            return true;
        }
    }
    return false;
}

// Needs a trajectory, which Solve has checked. An empty trajectory gives a high index of -1 and is
// refused.
bool ActionRequest::SetRange() {
    m_lowIndex = int16_t(m_pTrajectory->GetFirstEntryAhead());
    m_highIndex = int16_t(m_pTrajectory->GetCount() - 1);
    if (m_lowIndex >= 0 && m_lowIndex <= m_highIndex) return true;
    CountContactRefusal(kRefusalEmptyRange);
    return false;
}

bool ActionRequest::ScanForward(int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; ++i)
        if (TryAt(i)) return true;
    return false;
}

// Works outwards, the later neighbour first. With centre 5 in the range 3 to 9 the order is 5, 6,
// 4, 7, 3, 8, 9.
bool ActionRequest::ScanAround(int32_t centre, int32_t low, int32_t high) {
    if (centre < low) centre = low;
    if (centre > high) centre = high;
    if (TryAt(centre)) return true;
    for (int32_t step = 1; centre + step <= high || centre - step >= low; ++step) {
        if (centre + step <= high && TryAt(centre + step)) return true;
        if (centre - step >= low && TryAt(centre - step)) return true;
    }
    return false;
}

void ActionRequest::SolveProbe() {
    if (!SetRange()) return;
    int32_t low = m_lowIndex, high = m_highIndex;
    if (high - low + 1 > 2) {
        int32_t probe = m_pTrajectory->GetNearestEntryToPoint(m_pPlayer ? m_pPlayer->GetPosition() : Vector3());
        // Starting at least two above the low end leaves two or more entries below the probe when
        // the high end is lowered to probe - 1. Ranges of one or two entries skip the probe.
        if (probe < low + 2) probe = low + 2;
        if (probe > high) probe = high;
        m_probeIndex = int16_t(probe);
        if (TryAt(probe)) {
            if (m_lastAnswer == ContactClient::kTooLate)
                low = probe + 1;
            else
                high = probe - 1;
        } else if (m_lastAnswer == ContactClient::kTooEarly) {
            // Too early lowers the high end, as a fit does; other failures raise the low end.
            high = probe - 1;
        } else {
            low = probe + 1;
        }
    }
    if (low > high) {
        // The range empties when the probe was the last entry and its failure raised the low end
        // past it. The whole range is then tried in order.
        if (!m_pFoundPlan && m_pTrajectory->GetCount() > 0) ScanForward(m_lowIndex, m_highIndex);
        return;
    }
    if (high - low + 1 <= 2) {
        ScanForward(low, high);
        return;
    }
    // Halving: a try that the player would reach too late raises the low
    // end, any other lowers the high end; each plan found is kept.
    const int32_t scanLow = low, scanHigh = high;
    // From 0 to 6 the first try is 3; a fit there leaves 0 to 2, so 1 is next. After a fit only
    // lower indices are tried, so the plan left at the end is the one with the lowest index that
    // fitted.
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        TryAt(mid);
        if (m_lastAnswer == ContactClient::kTooLate)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Halving skips entries and may miss one that fits, so the remaining range is then scanned
    // outwards. The probe itself lies outside this range, so the scan starts from the end nearest
    // to it.
    if (!m_pFoundPlan && m_probeIndex >= 0) ScanAround(m_probeIndex, scanLow, scanHigh);
}

void ActionRequest::SolveBackward() {
    if (!SetRange()) return;
    for (int32_t i = m_highIndex; i >= m_lowIndex; --i) {
        if (TryAt(i)) return;
        // Once a try has set a target height, the plain walk ends and the untried entries are
        // filtered by height instead, here from the low end upwards.
        if (m_targetHeight != kUnset) {
            SearchHeight(m_lowIndex, i - 1);
            return;
        }
    }
}

void ActionRequest::SolveEarliest() {
    if (!SetRange()) return;
    for (int32_t i = m_lowIndex; i <= m_highIndex; ++i) {
        if (TryAt(i)) return;
        // Stops at the first entry past the limit, since those after it come later still. A client
        // that gives up ends the walk the same way.
        if (m_lastAnswer == kAnswerLate) return;
    }
}

void ActionRequest::SolveAroundTime() {
    if (!SetRange()) return;
    ScanAround(m_pTrajectory->GetEntryAtTime(m_targetTime), m_lowIndex, m_highIndex);
}

void ActionRequest::SolveStepsOfTwo() {
    if (!SetRange()) return;
    for (int32_t i = m_lowIndex; i <= m_highIndex; i += 2) {
        if (TryAt(i)) {
            // The entry before may meet the ball earlier; the earlier plan
            // is kept.
            if (i - 1 >= m_lowIndex) TryAt(i - 1);
            return;
        }
        if (m_targetHeight != kUnset) {
            SearchHeight(i + 1, m_highIndex);
            return;
        }
    }
}

bool ActionRequest::SearchHeight(int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; ++i) {
        // The band is strict: for a target height of 1.0, an entry at 1.4 is tried and one at 1.5
        // is passed over without filling a plan.
        if (std::fabs(m_pTrajectory->GetPosition(i).y - m_targetHeight) >= kHeightBand) continue;
        if (TryAt(i)) return true;
    }
    return false;
}

// ---- Results -----------------------------------------------------------------

Vector3 ActionRequest::GetContactPoint() const {
    if (m_explicitMode) return m_explicitPoint;
    if (m_ballAtRest) return GetBallRestPoint();
    // Read from the current trajectory, not stored at the solve, so replacing the trajectory
    // afterwards changes what the found index refers to.
    if (m_pTrajectory && m_foundIndex >= 0) return m_pTrajectory->GetPosition(m_foundIndex);
    return m_explicitPoint;
}

float ActionRequest::GetTimeToContact() const {
    // The explicit and at-rest times are the values stored by the solve, whereas a trajectory
    // entry is asked for its time again on each call. -1 means no entry was found.
    if (m_explicitMode) return m_targetTime;
    if (m_ballAtRest) return m_requestTimeA;
    if (m_pTrajectory && m_foundIndex >= 0) return m_pTrajectory->GetTimeFromNow(m_foundIndex);
    return -1.0f;
}

}  // namespace Ai
