/*
 * Translates the plan value numbers ball play uses into parameters and motion queries of a
 * server-side plan. Writes go through SetPlanValue and the table's write rows, or through setters
 * tied to a fixed parameter id. GetPlanValue looks for a read-back row first, answers query rows
 * in its switch and otherwise reads the parameter itself. Lock times come from the plan's impact
 * motion, and a contact time not answered yet is estimated. The plan carries the state between
 * calls, while contact refusals are kept by the plan manager and read as zero without one.
 */
#include "ai/ballplay/PlanValues.h"

#include "ai/framework/Character.h"
#include "anim/motion/PlanManager.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/SelectTemplate.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/ServerSidePlanQueries.h"
#include "core/CrashScreen.h"

namespace Ai {

namespace {

using Route = PlanValueRoute;

// The motion unit's ids this table points at.
constexpr int32_t kIdType = 0;
constexpr int32_t kIdActionKind = 1;
constexpr int32_t kIdReceive = 4;
constexpr int32_t kIdFacingMode = 5;
constexpr int32_t kIdMotionId = 10;
constexpr int32_t kIdStrikeDetail = 19;
constexpr int32_t kIdActionFacingMode = 20;
// GetPlanValue picks its accessor by id range: 25 to 32 are only tested for presence, 38 to 46 are
// read as floats and the rest as integer words. An id used by a row must therefore lie in the
// range that fits its type.
constexpr int32_t kIdTarget = 25;
constexpr int32_t kIdBallFirst = 28;
constexpr int32_t kIdFacingPoint = 32;
constexpr int32_t kIdContactCharacter = 34;
constexpr int32_t kIdSpeedFactor = 38;
constexpr int32_t kIdTime = 40;
constexpr int32_t kIdSecondTime = 41;
constexpr int32_t kIdMoveFlag = 47;
constexpr int32_t kIdOneTime = 48;
constexpr int32_t kIdActionDetail = 2;
constexpr int32_t kIdSetPieceDetail = 3;
constexpr int32_t kIdSkill = 11;
constexpr int32_t kIdSide = 50;
constexpr int32_t kIdRunUp = 51;
constexpr int32_t kIdStepped = 52;
constexpr int32_t kIdBlockedPush = 55;
constexpr int32_t kIdSubclass57 = 57;
constexpr int32_t kIdKeeperPositioning = 13;
constexpr int32_t kIdKeeperDive = 14;
constexpr int32_t kIdKeeperSave = 15;
constexpr int32_t kIdKeeperDistribution = 16;
constexpr int32_t kIdKeeperSaveDetail = 18;
constexpr int32_t kIdKeeperCatch = 54;
constexpr int32_t kIdGait = 22;
constexpr int32_t kIdContactMode = 23;
constexpr int32_t kIdComputerTackle = 53;
constexpr int32_t kIdTimedArrival = 56;

// The key of a row is its number together with the read-back flag, and the first match wins, so
// each pair may appear only once. The query names are not used for dispatch here: GetPlanValue
// switches on the number, and a query row without a case there gets no answer.
const PlanValueRow kRows[] = {
    {kPlanValueType, false, Route::kParameter, kIdType, nullptr, "the plan type is the same number on both sides"},
    {kPlanValueSelection, false, Route::kParameter, kIdActionKind, nullptr,
     "the selection key of the action (0 for a run-up)"},
    {kPlanValueDetail, false, Route::kParameter, kIdActionDetail, nullptr, "the action's detail"},
    {kPlanValueSetPieceDetail, false, Route::kParameter, kIdSetPieceDetail, nullptr,
     "the set-piece motion's detail word; 3 picks the shot block's lunge"},
    {kPlanValueOneTime, false, Route::kParameter, kIdReceive, nullptr,
     "1 for one-time actions and receptions, the motion unit's receive flag"},
    {kPlanValueApproach, false, Route::kParameter, kIdFacingMode, nullptr,
     "the approach's facing mode: 2 faces the ball, 1 the facing point (32)"},
    {kPlanValueMotionId, false, Route::kParameter, kIdMotionId, nullptr, "the stance or the action's detail"},
    {kPlanValueSkill, false, Route::kParameter, kIdSkill, nullptr, "the rolled skill level the motion plays"},
    {kPlanValueKeeperCommit, false, Route::kParameter, kIdKeeperPositioning, nullptr,
     "the keeper's commit: the motion unit's keeper positioning word, 1 once committed"},
    {kPlanValueKeeperBand, false, Route::kParameter, kIdKeeperDive, nullptr,
     "the height band of a keeper's block or miss (0 low to 3 high)"},
    {kPlanValueKeeperDiveSide, false, Route::kParameter, kIdKeeperSave, nullptr,
     "the keeper's dive side: 0 and 1 a side, 2 no dive"},
    {kPlanValueKeeperSide, false, Route::kParameter, kIdKeeperDistribution, nullptr,
     "the side the ball passes the keeper: 0, 1, or 2 straight at him"},
    {kPlanValueKeeperRecovery, false, Route::kParameter, kIdKeeperSaveDetail, nullptr,
     "how the keeper recovers from a save or dive: 2 at once, 0 in his own time"},
    {kPlanValueStrikeDetail, false, Route::kParameter, kIdStrikeDetail, nullptr, "the strike detail"},
    {kPlanValueActionFacing, false, Route::kParameter, kIdActionFacingMode, nullptr,
     "facing during the action, used instead of 5 when present"},
    {kPlanValueGait, false, Route::kParameter, kIdGait, nullptr, "the approach's gait class"},
    {kPlanValueContest, false, Route::kParameter, kIdContactMode, nullptr,
     "a contest between two players who ran into each other: contact mode 1, paired with the other as the "
     "contact character (34)"},
    {kPlanValueFlag, false, Route::kParameter, kIdMoveFlag, nullptr,
     "the flag ball-prediction plans carry (1 when the point can be reached)"},
    {kPlanValueOutOfReach, false, Route::kParameter, kIdOneTime, nullptr,
     "1 when the contact point is out of reach in time: the motion unit's one-time flag"},
    {kPlanValueSide, false, Route::kParameter, kIdSide, nullptr, "the side a trick turns to"},
    {kPlanValueRunUp, false, Route::kParameter, kIdRunUp, nullptr, "the run-up's byte, left to the motion unit"},
    {kPlanValueSubclass52, false, Route::kParameter, kIdStepped, nullptr, "a subclass's byte, 1 when set"},
    {kPlanValueKeeperCatchFlag, false, Route::kParameter, kIdKeeperCatch, nullptr,
     "a quick catch: the motion unit's byte 54"},
    {kPlanValueComputerTackle, false, Route::kParameter, kIdComputerTackle, nullptr,
     "a computer player's tackle, or a computer keeper's special hold (his stand motion 4): the motion unit's "
     "byte 53"},
    {kPlanValueBlockedPush, false, Route::kParameter, kIdBlockedPush, nullptr,
     "a first touch pushed where the pitch leaves no room: the motion unit's byte 55"},
    {kPlanValueNoContactTime, false, Route::kParameter, kIdTimedArrival, nullptr,
     "a tackle's contact candidate without a time: the motion unit's byte 56"},
    {kPlanValueSubclass57, false, Route::kParameter, kIdSubclass57, nullptr, "a subclass's byte, 1 when set"},
    {kPlanValueOneTime, true, Route::kParameter, kIdFacingPoint, nullptr,
     "whether the plan carries its facing point: the presence of 32"},
    {kPlanValueContactTime, true, Route::kQuery, -1, "PredictContact",
     "the contact's time from the impact entry of the plan's motion"},
    {kPlanValueLockDuration, true, Route::kQuery, -1, "GetContactWindow",
     "the locked part runs from the opening of the impact entry's contact window (the parameter the window "
     "query reads) to its contact; no window, no answer"},
    {kPlanValueTimeToLock, true, Route::kQuery, -1, "GetMotionValue",
     "while the impact motion runs: 0 inside its contact window, else its time to contact (motion value 6) "
     "less the lock duration; -1 before it runs, so the lock is timed from the action's contact time"},
    {kPlanValueContactPoint, true, Route::kQuery, -1, "PredictContact",
     "the contact's point; its word is the status, 1 once the window is reached (GetContactWindow)"},
    {kPlanValueHasExtra, true, Route::kWriteBack, kIdSecondTime, nullptr,
     "only tested for a value: the second time the motion unit writes back (41)"},
    {kPlanValueStrikeTransform, true, Route::kQuery, -1, "GetMotionPoint",
     "the contact transform: the track's position (point 0) and facing (point 2) at the strike frame"},
};

constexpr int32_t kRowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));

// The byte ids of the plan keep their low byte; the words their value.
void StoreParam(MotionUnit::CServerSidePlan& plan, int32_t id, int32_t value) { plan.SetParam(id, value); }

// The cast is unchecked, so the plan's character has to be an Ai Character. The result can be
// null, which both callers test for.
Character* PlanOwner(const MotionUnit::CServerSidePlan& plan) {
    return static_cast<Character*>(plan.GetCharacter());
}

// A contact time the motion unit has not answered yet: the time the plan
// was given, or the run at full speed to its point (a ball at rest).
bool EstimateContactTime(const MotionUnit::CServerSidePlan& plan, float& out) {
    // A negative stored time counts as no time and falls through to the estimate; zero is accepted
    // as a real time.
    if (plan.GetFloatParam(kIdTime, out) && out >= 0.0f) return true;
    const Character* character = PlanOwner(plan);
    Vector3 point;
    // The speed test also keeps the division below from dividing by zero.
    if (!character || !plan.GetVectorParam(kIdTarget, point) || character->GetMaxSpeed() <= 0.0f) return false;
    Vector3 run = point - character->GetPosition();
    // Only the run along the ground counts, so a high ball does not lengthen it. A point 12 m away
    // at a top speed of 8 m/s gives 1.5 s.
    run.y = 0.0f;
    out = run.Length() / character->GetMaxSpeed();
    return true;
}

// The lock-on part of the plan's impact motion (the entry its request chose,
// or the one it plays): from the opening of the contact window to the
// contact, in seconds. False without an impact entry or a window.
bool ReadLockDuration(MotionUnit::CServerSidePlan& plan, float& out) {
    MotionUnit::CServerSidePlanQuery query(plan);
    const MotionUnit::CSelectTemplate* entry = MotionUnit::CurrentEntry(query);
    // This test has to come before the cast to CSelectTemplateImpact below, because only an impact
    // entry has a contact time to read.
    if (!entry || !entry->IsImpact()) return false;
    float value = 0.0f, open = 0.0f, close = 0.0f;
    if (!MotionUnit::EntryParam(entry, MotionUnit::ContactWindowParam(entry, 0), value, open, close)) return false;
    const float contact = static_cast<const MotionUnit::CSelectTemplateImpact*>(entry)->contactTime;
    // Both times are quantised before the subtraction, so the duration is the gap between two
    // quantised moments: contact at 0.5 s and opening at 0.3 s give 0.2 s. A window that opens
    // after the contact gives 0, not a negative length.
    out = MotionUnit::FrameQuantise(contact) - MotionUnit::FrameQuantise(open);
    if (out < 0.0f) out = 0.0f;
    return true;
}

// Returns false only when there is no lock duration to work with. Once there is one it returns
// true even if the answer is -1, so a caller has to check the sign as well as the result.
bool ReadTimeToLock(MotionUnit::CServerSidePlan& plan, float& out) {
    float duration = 0.0f;
    if (!ReadLockDuration(plan, duration)) return false;
    MotionUnit::CServerSidePlanQuery query(plan);
    const int32_t window = MotionUnit::GetContactWindow(query, 0);
    float toContact = -1.0f;
    // A failed query resets the time to -1, so whatever it may have written is not taken for a
    // time to contact.
    if (window < 0 || !MotionUnit::GetMotionValue(query, 6, toContact, 0.0f)) toContact = -1.0f;
    out = TimeToLockFromWindow(window, toContact, duration);
    return true;
}

}  // namespace

// A window of 1 or more means the lock has begun and gives 0; a negative window, or window 0 with
// no time to contact, gives -1 for unknown. Otherwise the lock duration is taken off the time to
// contact: 0.9 s less 0.3 s leaves 0.6 s, while 0.2 s less 0.3 s is held at 0.
float TimeToLockFromWindow(int32_t window, float toContact, float lockDuration) {
    if (window < 0 || (window == 0 && toContact < 0.0f)) return -1.0f;
    if (window >= 1) return 0.0f;
    const float toLock = toContact - lockDuration;
    return toLock > 0.0f ? toLock : 0.0f;
}

const PlanValueRow* GetPlanValueRows(int32_t& count) {
    count = kRowCount;
    return kRows;
}

// Both parts of the key must match. kPlanValueOneTime, for example, is parameter 4 when written
// but the presence of parameter 32 when read back.
const PlanValueRow* FindPlanValueRow(int32_t number, bool readBack) {
    for (const PlanValueRow& row : kRows)
        if (row.number == number && row.readBack == readBack) return &row;
    return nullptr;
}

void SetPlanValue(MotionUnit::CServerSidePlan& plan, int32_t number, int32_t value) {
    const PlanValueRow* row = FindPlanValueRow(number, false);
    // Only write rows are accepted, so a number that has just a read-back row, such as
    // kPlanValueContactTime, is fatal here; that time is set through SetPlanContactTime.
    if (!row || row->route != Route::kParameter) FatalErrorf("ball play sets plan value %d, which has no row", number);
    StoreParam(plan, row->id, value);
}

void SetPlanSpeed(MotionUnit::CServerSidePlan& plan, float speed) { plan.SetFloatParam(kIdSpeedFactor, speed); }

void SetPlanPoint(MotionUnit::CServerSidePlan& plan, const Vector3& point) { plan.SetVectorParam(kIdTarget, point); }

// The ball where the contact meets it: the control builders select their
// motion from it and refuse a contact plan without it.
void SetPlanBallPoint(MotionUnit::CServerSidePlan& plan, const Vector3& point) {
    plan.SetVectorParam(kIdBallFirst, point);
}

// Setting this point has a second effect: its presence is what GetPlanValue reports for
// kPlanValueOneTime. GetPlanDirection reads the point itself.
void SetPlanFacingPoint(MotionUnit::CServerSidePlan& plan, const Vector3& point) {
    plan.SetVectorParam(kIdFacingPoint, point);
}

void SetPlanTargetCharacter(MotionUnit::CServerSidePlan& plan, Character* character) {
    plan.SetCharacterParam(kIdContactCharacter, character);
}

// EstimateContactTime prefers this time to its own estimate, and ValidatePlan carries it over a
// reset.
void SetPlanContactTime(MotionUnit::CServerSidePlan& plan, float seconds) { plan.SetFloatParam(kIdTime, seconds); }

bool GetPlanValue(const MotionUnit::CServerSidePlan& plan, int32_t number, float& out) {
    const PlanValueRow* row = FindPlanValueRow(number, true);
    // The query helpers take a plan that is not const, hence the cast.
    auto& queried = const_cast<MotionUnit::CServerSidePlan&>(plan);
    if (row && row->route == Route::kQuery) {
        switch (number) {
            case kPlanValueContactPoint:
                // The status word: 1 once the motion is inside its contact
                // window.
                out = IsPlanRunning(plan) && queried.GetContactWindow(0) >= 1 ? 1.0f : 0.0f;
                return true;
            case kPlanValueContactTime:
                // A contactTime at or above kUnsetTime means the motion unit has not given one,
                // and the estimate is used instead.
                if (plan.contactTime < MotionUnit::CServerSidePlan::kUnsetTime) {
                    out = plan.contactTime;
                    return true;
                }
                return EstimateContactTime(plan, out);
            case kPlanValueLockDuration: return ReadLockDuration(queried, out);
            case kPlanValueTimeToLock: return ReadTimeToLock(queried, out);
            default: return false;
        }
    }
    // Values without a read-back row are read from the same parameter they were written to.
    if (!row) row = FindPlanValueRow(number, false);
    if (!row || row->id < 0) return false;
    // The assignment inside the condition sets out to 1 and also makes the result true. When the
    // parameter is absent, out is left alone and the result is false.
    if (row->id >= kIdTarget && row->id <= kIdFacingPoint) return plan.IsParamPresent(row->id) && (out = 1.0f);
    // The upper bound is exclusive because 47 is a flag word: parameter 41 is read here as a
    // float, 47 below as an integer.
    if (row->id >= kIdSpeedFactor && row->id < kIdMoveFlag) return plan.GetFloatParam(row->id, out);
    int32_t word = 0;
    if (!plan.GetParam(row->id, word)) return false;
    out = float(word);
    return true;
}

bool GetPlanPoint(const MotionUnit::CServerSidePlan& plan, int32_t number, Vector3& out) {
    if (number == kPlanValueStrikeTransform) {
        Vector3 facing;
        return GetPlanTransform(plan, out, facing);
    }
    if (number != kPlanValueContactPoint) return false;
    // The contact point answered here is the plan's target parameter, the one SetPlanPoint writes.
    return plan.GetVectorParam(kIdTarget, out);
}

bool GetPlanTransform(const MotionUnit::CServerSidePlan& plan, Vector3& position, Vector3& facing) {
    MotionUnit::CServerSidePlanQuery query(const_cast<MotionUnit::CServerSidePlan&>(plan));
    float p[4] = {}, f[4] = {};
    // Both points must be available before either output is written, so a failure leaves position
    // and facing unchanged.
    if (!MotionUnit::GetMotionPoint(query, 0, p, 0.0f) || !MotionUnit::GetMotionPoint(query, 2, f, 0.0f)) return false;
    position = Vector3(p[0], p[1], p[2], 1.0f);
    // Height is dropped before normalising, so the facing is a direction along the ground. Its w
    // is 0 as for a direction, where the position has 1.
    facing = Vector3(f[0], 0.0f, f[2], 0.0f).Normalised();
    facing.w = 0.0f;
    return true;
}

// True means the value has an answer, not that it is nonzero: a stored 0 counts, and
// kPlanValueContactPoint is always answered, with 0 or 1.
bool HasPlanValue(const MotionUnit::CServerSidePlan& plan, int32_t number) {
    float value = 0.0f;
    return GetPlanValue(plan, number, value);
}

int32_t GetPlanType(const MotionUnit::CServerSidePlan& plan) { return plan.GetType(); }

bool GetPlanDirection(const MotionUnit::CServerSidePlan& plan, Vector3& out) {
    return plan.GetVectorParam(kIdFacingPoint, out);
}

bool GetPlanTarget(const MotionUnit::CServerSidePlan& plan, Vector3& out) {
    return plan.GetVectorParam(kIdTarget, out);
}

// Estimates a touch from the character's speed alone, without asking the motion unit, and always
// succeeds.
bool QueryTouch(const Character& character, const Vector3& direction, float limit, float speedAbility, bool sprint,
                TouchQueryAnswer& out) {
    Vector3 heading(direction.x, 0.0f, direction.z, 0.0f);
    // A direction too short to use falls back to the character's facing, and that to the x axis,
    // so the vector normalised below has a usable length.
    if (heading.LengthSquared() <= 1e-10f) {
        const Vector3 facing = character.GetOrientation();
        heading = Vector3(facing.x, 0.0f, facing.z, 0.0f);
    }
    if (heading.LengthSquared() <= 1e-10f) heading = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    out.heading = heading.Normalised();
    const float pace = sprint ? character.GetMaxSpeed() : character.GetTopSpeed() * 0.65f;
    // The ability is clamped to 0 to 1, which keeps the time between 0.7 s and 0.45 s. At ability
    // 0.5 it is 0.575 s, and a sprint at 8 m/s then covers 8 * 0.575 + 0.5 = 5.1 m.
    out.time = 0.7f - 0.25f * (speedAbility < 0.0f ? 0.0f : speedAbility > 1.0f ? 1.0f : speedAbility);
    out.distance = pace * out.time + 0.5f;
    // A limit of zero or less means no limit. The cap shortens the distance only; the time stays
    // as computed.
    if (limit > 0.0f && out.distance > limit) out.distance = limit;
    return true;
}

MotionUnit::CServerSidePlan* CreatePlan(Character* character) { return MotionUnit::CreateServerSidePlan(character); }

bool ValidatePlan(MotionUnit::CServerSidePlan& plan) {
    // A plan tried again drops its earlier choice, the start it queued with
    // it included: the motion unit refuses to choose over a queued start.
    // The reset forgets the times too; the ones just set for this try stay,
    // or every retry would pass untimed.
    if (plan.GetState() != MotionUnit::CServerSidePlan::kStateNew) {
        float time = 0.0f, second = 0.0f;
        // Presence is remembered along with the value, so a time the plan never had is not put
        // back as 0, which EstimateContactTime would take for a real contact time.
        const bool hasTime = plan.GetFloatParam(kIdTime, time);
        const bool hasSecond = plan.GetFloatParam(kIdSecondTime, second);
        plan.ResetAll();
        if (hasTime) plan.SetFloatParam(kIdTime, time);
        if (hasSecond) plan.SetFloatParam(kIdSecondTime, second);
    }
    return plan.Plan();
}

bool PreparePlan(MotionUnit::CServerSidePlan& plan) { return plan.Prepare(); }

bool SubmitPlan(MotionUnit::CServerSidePlan& plan) { return plan.Submit(); }

void NoteAttemptEnded(MotionUnit::CServerSidePlan& plan) { plan.Reset(false); }

void NoteSetAside(MotionUnit::CServerSidePlan& plan) { (void)plan; }

bool IsPlanRunning(const MotionUnit::CServerSidePlan& plan) {
    const Character* character = PlanOwner(plan);
    // A plan counts as running while it is pending or while it is the very motion its character
    // holds. The comparison is by address, so another plan of the same character does not count.
    return plan.pending != 0 || (character && character->GetMotionHandle() == &plan);
}

void ClearContactRequest() {
    // The manager may not exist, in which case this call and the count below do nothing.
    if (MotionUnit::CPlanManager::m_pInstance) MotionUnit::CPlanManager::m_pInstance->ClearContactRequest();
}

void CountContactRefusal(int32_t reason) {
    if (MotionUnit::CPlanManager::m_pInstance) MotionUnit::CPlanManager::m_pInstance->RecordAiContactRefusal(reason);
}

int32_t GetContactRefusalCount() {
    const auto* manager = MotionUnit::CPlanManager::m_pInstance;
    // Zero is also the answer without a manager, so it does not prove that one is there and has
    // refused nothing.
    return manager ? manager->GetContactFeedback().words[4] : 0;
}

int32_t GetLastContactRefusal() {
    const auto* manager = MotionUnit::CPlanManager::m_pInstance;
    return manager ? manager->GetContactFeedback().reason : 0;
}

// The request state is simply the last refusal reason under another name, so the two always agree.
int32_t GetContactRequestState() { return GetLastContactRefusal(); }


}  // namespace Ai
