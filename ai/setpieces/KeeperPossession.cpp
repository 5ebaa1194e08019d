/*
 * Runs a goalkeeper from the moment he holds the ball until it leaves his hands. Enter picks a
 * hold mode and starts the hold motion; Update then takes a computer keeper through an optional
 * special hold and at most one walk to an automatic punt, unless his side's chosen action releases
 * the ball first. With a controller, ApplyUserControl turns the stick into limited steps and the
 * bound inputs pick the release. Passes of every kind go through StartRelease. The shared guard is
 * m_bDistributing: it is set before a pass is set up, cleared if the set-up refuses, and blocks
 * further inputs and automatic releases meanwhile.
 */
#include "ai/setpieces/KeeperPossession.h"

#include <cmath>

#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TimedActivity.h"
#include "ai/setpieces/KeeperPasses.h"
#include "anim/motion/ServerSidePlan.h"
#include "platform/Print.h"

namespace Ai {

// CarryByStick sets this and ApplyUserControl counts it down by the frame's seconds. It is ready
// at or below zero, so a small negative rest value is normal and must not be tested with equality.
float PrKeeperPossessor::ms_fCarryCoolDown = 0.0f;

namespace {

// The chosen-action kinds of a keeper's release.
constexpr int32_t kChosenDrop = 34;
constexpr int32_t kChosenRoll = 35;
constexpr int32_t kChosenThrow = 36;
constexpr int32_t kChosenPunt = 37;
// A team-mate below this collision priority may be run into.
constexpr int32_t kPushableBelow = 4;
// The carry plan straight at the stick within this turn of the other goal;
// otherwise the facing turns towards the stick by at most the step.
constexpr float kStraightCarryAngle = 0.5235988f;
// In radians, about 92 degrees, so a stick pulled straight behind him takes more than one plan to
// face.
constexpr float kCarryTurnStep = 1.6f;
constexpr float kSameCarrySpeed = 0.05f;
// A cosine: facings within about 8 degrees of each other count as the same.
constexpr float kSameCarryFacing = 0.99f;
constexpr float kSprintCarrySpeed = 1.0f;
// A stick step pulled back by the area shorter than this plays the hold.
constexpr float kShortestLimitedStep = 0.15f;
// The upfield releases' spread: a turn of up to this either way and a
// power of 0.8 to 1.
constexpr float kUpfieldTurn = 0.02652582f;
constexpr float kUpfieldPower = 0.8f;
constexpr float kUpfieldPowerSpread = 0.2f;
// The release when the team role changes in a dead ball: a punt when a draw
// from [0, 50) comes above 20.
constexpr float kLeaveDrawScale = 50.0f;
// 30 of the 50 units lie above this, so the punt comes up about 60 times in 100 and the throw the
// rest.
constexpr float kLeavePuntAbove = 20.0f;

// The chosen actions, the human inputs and the automatic releases all take their distances from
// these ranges, so a change here reaches each of them.
const DistanceRange kRollRange{5.0f, 20.0f};
const DistanceRange kThrowRange{20.0f, 30.0f};
const DistanceRange kPuntRange{40.0f, 60.0f};
const DistanceRange kDropRange{0.0f, 1.0f};

Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

// The two pitch ends are numbered 0 and 1, so 1 minus his own gives the other. Without a pitch or
// a team the answer is the pitch origin, which callers use as a normal point.
Vector3 OtherGoalCentre(const Player* keeper) {
    const Pitch* pitch = Pitch::m_pInstance;
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    if (!pitch || !team) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    return Vector3(pitch->GetGoal(1 - team->GetPitchEnd()).GetGoalLineX(), 0.0f, 0.0f, 1.0f);
}

const char* KindName(int32_t kind) {
    switch (kind) {
        case kDistributionAirThrow: return "throw";
        case kDistributionGroundThrow: return "roll";
        case kDistributionPunt: return "punt";
        case kDistributionDrop: return "drop";
        default: return "release";
    }
}

bool StateIsDeadBall() {
    const GameState* state = Game::m_pInstance ? Game::m_pInstance->GetCurrentState() : nullptr;
    return state && (state->IsA(CLASS_GSDEADBALL) || state->IsA(CLASS_GSCUTSCENE));
}

// A unit ground vector turned by the angle.
Vector3 Turned(const Vector3& v, float angle) {
    // Positive angles turn from +x towards +z, the same sense as the atan2(z, x) used in
    // CarryByStick. The result has w = 0 because it is a direction, not a point.
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector3(v.x * c - v.z * s, 0.0f, v.x * s + v.z * c, 0.0f);
}

}  // namespace

PrKeeperPossessor::PrKeeperPossessor(Player* player) : PrPossessor(player, CLASS_PRKEEPERPOSSESSOR) {}

// A negative elapsed time is read as zero, so it counts as just entered: inputs stay ignored and
// no time limit fires.
float PrKeeperPossessor::GetTimeInRole() const {
    const float elapsed = GetElapsedTime(GetAiTime());
    return elapsed < 0.0f ? 0.0f : elapsed;
}

bool PrKeeperPossessor::InShootout() const {
    const GameState* state = Game::m_pInstance ? Game::m_pInstance->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSPENALTYSHOOTOUT);
}

bool PrKeeperPossessor::InputsIgnored() const {
    // Each ApplyThrowOut, ApplyDropToFeet and ApplyPunt asks this first, so a second press cannot
    // start another pass while one is under way.
    return InShootout() || m_bDistributing || GetTimeInRole() < kInputDeadTime;
}

bool PrKeeperPossessor::GetAreaLimits(KeeperAreaLimits& area) const {
    const Player* keeper = GetPlayer();
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    const PitchPenaltyArea* box = team ? team->GetOwnPenaltyArea() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    // On false the limits are left as they were, and LimitUserMovement then lets the step through
    // unlimited.
    if (!box || !goal) return false;
    area.innerLineX = box->GetFrontLineX();
    area.goalLineX = goal->GetGoalLineX();
    area.halfWidth = box->GetHalfWidth();
    return true;
}

// ---- Pieces ----

int32_t PrKeeperPossessor::ChooseHoldMode(float keeperX, float innerLineX, bool fromCross, float toPenaltySpot,
                                          bool fairDraw) {
    // The order of the tests decides. With the inner line at x = -36, a keeper at x = -32 is more
    // than 3 upfield of it (32 < 33) and takes the short walk even after a cross. Nearer his goal,
    // a cross comes next, then closeness to the penalty spot, and only what remains uses the draw.
    if (std::fabs(keeperX) < std::fabs(innerLineX) - 3.0f) return kHoldShortWalk;
    if (fromCross) return kHoldSpecialThenWalk;
    if (toPenaltySpot <= 3.0f) return kHoldSpecialOnly;
    return fairDraw ? kHoldSpecialThenWalk : kHoldLongWalk;
}

Vector3 PrKeeperPossessor::PullWalkPoint(const Vector3& keeper, const Vector3& point, float maximum) {
    const Vector3 d = reception::Ground(point - keeper);
    const float length = d.Length();
    if (length <= maximum) return Vector3(point.x, keeper.y, point.z, 1.0f);
    // Scales the ground offset and keeps its direction. From (-48, 0) to (-42, 8) the offset is
    // (6, 8), length 10; with a maximum of 3 it shrinks to (1.8, 2.4) and the point becomes
    // (-46.2, 2.4).
    const Vector3 pulled = keeper + d * (maximum / length);
    return Vector3(pulled.x, keeper.y, pulled.z, 1.0f);
}

bool PrKeeperPossessor::LimitStep(const KeeperAreaLimits& area, const Vector3& keeper, Vector3& step,
                                  float& lengthSquared) {
    // Multiplying x by the goal's sign makes both ends look like the positive one, so one clamp
    // serves either side; the sign is put back when the limited point is built.
    const float sign = area.goalLineX < 0.0f ? -1.0f : 1.0f;
    // |x| between the inner line plus the margin and the goal line less it.
    const float nearX = std::fabs(area.innerLineX) + kAreaMargin;
    const float farX = std::fabs(area.goalLineX) - kAreaMargin;
    const float maxZ = area.halfWidth - kAreaMargin;
    const Vector3 wanted = keeper + step;
    float x = wanted.x * sign;
    float z = wanted.z;
    // With lines at -36 and -52.5, |x| is held between 37 and 51.5. A keeper at x = -37.5 stepping
    // +1 wants -36.5, gets -37, and so is given a unit step along +x with a squared length of
    // 0.25. If he already stands outside the limits, the step can point back inside.
    x = x < nearX ? nearX : x > farX ? farX : x;
    z = z < -maxZ ? -maxZ : z > maxZ ? maxZ : z;
    const Vector3 limited(x * sign, wanted.y, z, 1.0f);
    // On true neither the step nor lengthSquared is written, so the caller must not read the
    // length in that case.
    if (std::fabs(limited.x - wanted.x) < 1e-5f && std::fabs(limited.z - wanted.z) < 1e-5f) return true;
    const Vector3 d = reception::Ground(limited - keeper);
    lengthSquared = d.LengthSquared();
    // A zero offset cannot be normalised, so a keeper already at the limited point gets a zero
    // step.
    step = lengthSquared > 0.0f ? d.Normalised() : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

Vector3 PrKeeperPossessor::AwayFromOwnGoal(const Vector3& direction, float keeperX) {
    Vector3 d = direction;
    // The sign of his own x stands for the end he defends, so this holds only while he is in his
    // own half. At x = -45 the direction (-0.6, 0.8) becomes (0.6, 0.8): only x flips, so the
    // length is unchanged. At x = 0 nothing flips.
    if ((d.x > 0.0f && keeperX > 0.0f) || (d.x < 0.0f && keeperX < 0.0f)) d.x = -d.x;
    return d;
}

bool PrKeeperPossessor::LimitUserMovement(Vector3& step, float& lengthSquared) const {
    KeeperAreaLimits area;
    if (!GetAreaLimits(area)) return true;
    return LimitStep(area, GetPlayer()->GetPosition(), step, lengthSquared);
}

// ---- Entry and exit ----

void PrKeeperPossessor::NoteHold() {
    Player* keeper = GetPlayer();
    if (Ball* ball = TheBall()) ball->SetKeeperHold(keeper->GetTeamIndex(), GetAiTime());
    if (Game* game = Game::m_pInstance) game->UpdateTeamPossession(keeper);
}

// The order matters: the hold mode must be set before PlayHoldMotion, which reads it and may
// advance it, and the flags are cleared so nothing carries over from an earlier hold.
void PrKeeperPossessor::Enter() {
    Player* keeper = GetPlayer();
    SetFourthFlag(true);
    // The hold mode.
    const Vector3 k = keeper->GetPosition();
    const Team* team = keeper->GetTeam();
    const PitchPenaltyArea* box = team ? team->GetOwnPenaltyArea() : nullptr;
    const float innerX = box ? box->GetFrontLineX() : 0.0f;
    const float spotX = box ? box->GetPenaltySpotX() : 0.0f;
    bool fromCross = false;
    if (const Ball* ball = TheBall()) {
        // The touch before his own latest action.
        const BallTouchList& touches = ball->GetLastTouchers();
        // The list runs from the latest touch back, so the entry after his own is the one before
        // it in time. The search stops at his latest touch; if nothing precedes it, the ball does
        // not count as a cross.
        for (int32_t i = 0; i < touches.GetCount(); ++i) {
            const PlayerAction* touch = touches.GetAt(i);
            if (!touch || touch->GetPlayer() != keeper) continue;
            const PlayerAction* before = i + 1 < touches.GetCount() ? touches.GetAt(i + 1) : nullptr;
            fromCross = before && (before->IsA(CLASS_PACROSS) || before->IsA(CLASS_PASETPIECEAIRPASS));
            break;
        }
    }
    const float toSpot = reception::Ground(k - Vector3(spotX, 0.0f, 0.0f, 1.0f)).Length();
    // Repeats the first three tests of ChooseHoldMode so that a random number is drawn only when
    // it decides something. Keep the two in step: a case that needs the draw but is missed here
    // would always get the long walk.
    const bool needDraw = !(std::fabs(k.x) < std::fabs(innerX) - 3.0f) && !fromCross && toSpot > 3.0f;
    // A draw from 0 up to 2 compared with 1 gives even chances.
    const bool fair = needDraw && Random::FloatGenerator().GetFloat(2.0f) < 1.0f;
    m_nHoldMode = ChooseHoldMode(k.x, innerX, fromCross, toSpot, fair);
    m_bDistributing = 0;
    m_bPuntMade = 0;
    m_nCarryForm = -1;
    PlayHoldMotion();
    // The ball-user entry, without the field possessor's motion.
    PrBallUser::Enter();
    if (Ball* ball = TheBall(); ball && ball->GetHolder() == keeper) keeper->HoldBall();
    NoteHold();
    platform::Printf("AI: keeper %d holds the ball (hold mode %d)\n", int(keeper->GetPlayerId()), int(m_nHoldMode));
}

void PrKeeperPossessor::Exit() {
    PrPossessor::Exit();
    // The motion entries are cleared after the base exit has run.
    if (Player* keeper = GetPlayer()) keeper->ClearKind2MotionEntries();
}

int32_t PrKeeperPossessor::OnCharacterCollision(Character* other) {
    // The cast to Player relies on officials being the only other kind of character, so they must
    // be ruled out first.
    if (other && !other->IsOfficial()) {
        auto* player = static_cast<Player*>(other);
        if (player->GetCollisionPriority() < kPushableBelow) Player::CheckRunIntoPlayer(GetPlayer(), player);
    }
    return 0;
}

int32_t PrKeeperPossessor::OnMotionEnded() {
    // The hold is played again whenever a motion ends. After a special hold this second call is
    // also what clears m_bHoldMotionPending and lets Update go on to the walk or the punt.
    PlayHoldMotion();
    return 1;
}

void PrKeeperPossessor::OnPossessionChanged(bool gained) {
    // Gaining the ball is ignored, as Enter has already set up the hold; only a loss reaches the
    // base class.
    if (gained) return;
    PrPossessor::OnPossessionChanged(false);
}

int32_t PrKeeperPossessor::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && (teamRole->IsA(CLASS_TRNORMALPLAYDEF) || teamRole->IsA(CLASS_TRNORMALPLAYATT)) ? 1 : 0;
}

void PrKeeperPossessor::ReleaseBall() {
    SetFourthFlag(false);
    if (Ball* ball = TheBall()) {
        ball->Drop(false);
        ball->SetLoose(kReleaseDelay);
    }
}

// ---- Motions ----

void PrKeeperPossessor::PlayHoldMotion() {
    Player* keeper = GetPlayer();
    if (!keeper) return;
    MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanOneOff);
    SetPlanValue(*plan, kPlanValueMotionId, kHoldMotionId);
    SetPlanValue(*plan, kPlanValueApproach, 1);
    SetPlanFacingPoint(*plan, OtherGoalCentre(keeper));
    // Reads the plan type before the new plan is submitted, so it tells what he was doing until
    // now. A keeper with a controller does not get the special hold.
    const bool special = !keeper->GetController() && keeper->GetPlanType() != kBallPlayPlanOneOff &&
                         (m_nHoldMode == kHoldSpecialThenWalk || m_nHoldMode == kHoldSpecialOnly);
    if (special) {
        SetPlanValue(*plan, kPlanValueKeeperHold, 1);
        m_bHoldMotionPending = 1;
        // The special hold is used up as it starts: mode 2 becomes the short walk and mode 3
        // becomes done, so a later call plays the plain hold.
        m_nHoldMode = m_nHoldMode == kHoldSpecialThenWalk ? kHoldShortWalk : kHoldDone;
    } else {
        m_bHoldMotionPending = 0;
    }
    keeper->PlanAndSubmit(plan);
    keeper->ClearSprintFlags();
}

void PrKeeperPossessor::WalkWithBall(float speedScale) {
    Player* keeper = GetPlayer();
    if (keeper) keeper->RequestMovementLookingAt(speedScale, kHoldMotionId, OtherGoalCentre(keeper));
}

void PrKeeperPossessor::TakeWalk() {
    Player* keeper = GetPlayer();
    const Team* team = keeper->GetTeam();
    const PitchPenaltyArea* box = team ? team->GetOwnPenaltyArea() : nullptr;
    const float spotX = box ? box->GetPenaltySpotX() : keeper->GetPosition().x;
    Random& random = Random::FloatGenerator();
    // Shifts the draw to either side of zero: a spread of 3 draws from 0 up to 6 and gives -3 to
    // 3. The point is therefore around the penalty spot, before the pull to the walk's limit.
    const float dx = random.GetFloat(2.0f * kWalkSpreadX) - kWalkSpreadX;
    const float dz = random.GetFloat(2.0f * kWalkSpreadZ) - kWalkSpreadZ;
    const Vector3 k = keeper->GetPosition();
    // The mode must be read here, before it is set to done below.
    const float limit = m_nHoldMode == kHoldShortWalk ? kShortWalk : kLongWalk;
    const Vector3 point = PullWalkPoint(k, Vector3(spotX + dx, k.y, dz, 1.0f), limit);
    keeper->SetTargetPosition(point, kWalkTolerance);
    WalkWithBall(kWalkSpeed);
    // Marks the walk as spent, so the next time Update finds him in the plain hold it punts
    // instead of walking again.
    m_nHoldMode = kHoldDone;
    platform::Printf("AI: keeper %d walks %.1f m with the ball\n", int(keeper->GetPlayerId()),
                     reception::Ground(point - k).Length());
}

// ---- The frame ----

void PrKeeperPossessor::Update() {
    // The order of the steps matters: a stuck release is cleared first, so that the chosen action
    // or the hold modes can start a new one in the same frame.
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    // 1. The ball stays in his hands while he holds it.
    if (ball && ball->GetHolder() == keeper) keeper->HoldBall();
    // 2.
    if (InShootout()) return;
    // A release whose motion ended without letting go leaves the ball in
    // his hands: it is tried again rather than held for ever.
    if (m_bDistributing && !keeper->GetCurrentAction() && ball && ball->GetHolder() == keeper) {
        platform::Printf("AI: keeper %d still holds the ball after his release: he tries again\n",
                         int(keeper->GetPlayerId()));
        m_bDistributing = 0;
    }
    // 3.-6. A special hold whose end never comes does not keep the ball
    // in his hands past the time limit.
    const bool late = GetTimeInRole() > kAutoPuntTime;
    if (ApplyChosenAction() == 0 && !m_bDistributing && (!m_bHoldMotionPending || late) &&
        (keeper->GetPlanType() == kBallPlayPlanOneOff || late)) {
        // A walk or punt otherwise starts only from the one-off hold plan, so a walk in progress
        // is not cut short until the time limit. Modes 2 and 3 match neither branch and simply
        // wait.
        if (late || m_nHoldMode == kHoldDone)
            AutoPunt();
        else if (m_nHoldMode == kHoldShortWalk || m_nHoldMode == kHoldLongWalk)
            TakeWalk();
    }
    // 7. A human side's controller is offered to him.
    Team* team = keeper->GetTeam();
    if (team && team->HasHumanControllers() && !keeper->GetController())
        if (Controller* controller = team->PickControllerFor(keeper, 0, nullptr, 0))
            keeper->AttachController(controller);
}

int32_t PrKeeperPossessor::UpdateUserControlled() {
    PrBallUser::UpdateUserControlled();
    Player* keeper = GetPlayer();
    // If the computer takes over again he does not start a walk: Update finds the mode done and
    // punts from the hold.
    m_nHoldMode = kHoldDone;
    if (Ball* ball = TheBall(); ball && ball->GetHolder() == keeper) keeper->HoldBall();
    if (!m_bDistributing && GetTimeInRole() > kAutoPuntTime) AutoPunt();
    return 1;
}

int32_t PrKeeperPossessor::ApplyChosenAction() {
    Player* keeper = GetPlayer();
    Team* team = keeper->GetTeam();
    ChosenActionRecord* record = team ? team->GetChosenActionRecord() : nullptr;
    // A side the action chooser does not drive keeps to the hold modes.
    if (!record) return 0;
    if (GetTimeInRole() > kChosenPuntTime) {
        // If the set-up refuses, the flag is cleared again and the punt is retried on the next
        // call. Answering 1 keeps Update from trying a second punt in the same frame.
        if (!m_bDistributing) AutoPunt();
        return 1;
    }
    // Answering 0 while idle lets Update carry on with the hold modes; during a release Update's
    // own test of m_bDistributing stops it there.
    if (record->GetKind() <= kActionIdle || m_bDistributing) return 0;
    const float power = record->GetStrength();
    switch (record->GetKind()) {
        case kChosenDrop:
            // Set before the release, here and in the cases below, because StartRelease clears it
            // on refusal; setting it afterwards would leave him marked as distributing with no
            // pass.
            m_bDistributing = 1;
            DropToFeet();
            break;
        case kChosenRoll:
            m_bDistributing = 1;
            Distribute(kDistributionGroundThrow, record->GetDirection(), kRollRange, power);
            break;
        case kChosenThrow:
            m_bDistributing = 1;
            Distribute(kDistributionAirThrow, record->GetDirection(), kThrowRange, power);
            break;
        case kChosenPunt:
            m_bDistributing = 1;
            Distribute(kDistributionPunt, record->GetDirection(), kPuntRange, power);
            break;
        default: break;
    }
    return 1;
}

// ---- Releases ----

bool PrKeeperPossessor::StartRelease(PaPass* pass, int32_t kind, const Vector3& direction, float power,
                                     bool toPoint) {
    Player* keeper = GetPlayer();
    // Either set-up may refuse. Until one accepts, the flag raised by Enter stays up, so a refused
    // release leaves him holding as before.
    const int32_t accepted = toPoint ? pass->SetUpToPoint(direction, power) : pass->SetUpTowards(direction, power);
    if (!accepted) {
        delete pass;
        m_bDistributing = 0;
        platform::Printf("AI: keeper %d cannot %s the ball\n", int(keeper->GetPlayerId()), KindName(kind));
        return false;
    }
    SetFourthFlag(false);
    const Vector3 target = pass->GetTarget();
    platform::Printf("AI: keeper %d distributes: %s to (%.1f, %.1f), %.1f m, power %.2f\n",
                     int(keeper->GetPlayerId()), KindName(kind), target.x, target.z,
                     reception::Ground(target - keeper->GetPosition()).Length(), power);
    pass->Start();
    return true;
}

bool PrKeeperPossessor::Distribute(int32_t kind, const Vector3& direction, DistanceRange range, float power) {
    Player* keeper = GetPlayer();
    // Even a human's direction is mirrored upfield here, so aiming at his own goal line sends the
    // ball the other way at the same angle. This method does not set m_bDistributing; its callers
    // must.
    const Vector3 d = AwayFromOwnGoal(direction, keeper->GetPosition().x);
    if (kind == kDistributionGroundThrow) {
        auto* pass = new PaKeeperGroundPass(keeper);
        pass->SetDistribution(kind, range);
        return StartRelease(pass, kind, d, power, false);
    }
    auto* pass = new PaKeeperAirPass(keeper);
    pass->SetDistribution(kind, range);
    return StartRelease(pass, kind, d, power, false);
}

bool PrKeeperPossessor::DistributeUpfield(int32_t kind, float minimum, float maximum) {
    Player* keeper = GetPlayer();
    // Unlike Distribute, this sets the guard itself, so AutoPunt and AutoThrow can be called
    // directly.
    m_bDistributing = 1;
    auto* pass = new PaKeeperAirPass(keeper);
    pass->SetDistribution(kind, DistanceRange{minimum, maximum});
    Random& random = Random::FloatGenerator();
    // Starts from +x and lets the keeper's side flip it: at x = 45 it becomes -x, at x = -45 it
    // stays. The small random turn comes after the flip, so it spreads equally at both ends.
    Vector3 d = AwayFromOwnGoal(Vector3(1.0f, 0.0f, 0.0f, 0.0f), keeper->GetPosition().x);
    d = Turned(d, random.GetFloat(2.0f * kUpfieldTurn) - kUpfieldTurn);
    const float power = kUpfieldPower + random.GetFloat(kUpfieldPowerSpread);
    return StartRelease(pass, kind, d, power, false);
}

bool PrKeeperPossessor::AutoPunt() { return DistributeUpfield(kDistributionPunt, kPuntRange.min, kPuntRange.max); }

bool PrKeeperPossessor::AutoThrow() {
    return DistributeUpfield(kDistributionAirThrow, kThrowRange.min, kThrowRange.max);
}

bool PrKeeperPossessor::DropToFeet() {
    Player* keeper = GetPlayer();
    auto* pass = new PaKeeperAirPass(keeper);
    pass->SetDistribution(kDistributionDrop, kDropRange);
    Vector3 d = reception::Ground(OtherGoalCentre(keeper) - keeper->GetPosition());
    // Falls back to +x when he stands exactly on the goal centre used, where there is no direction
    // to normalise.
    d = d.LengthSquared() > 0.0f ? d.Normalised() : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    d.w = 0.0f;
    return StartRelease(pass, kDistributionDrop, d, 1.0f, true);
}

// Outside a dead ball he may leave only for a normal-play role. In a dead ball the ball has to go
// first: the first call starts a release and answers 0, and later calls keep answering 0 until
// that action has ended.
int32_t PrKeeperPossessor::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)handOverTime;
    Player* keeper = GetPlayer();
    if (!StateIsDeadBall()) {
        // An unknown class id has no record and counts as a refusal.
        const ClassRecord* record = Ai::GetClassRecord(classId);
        return record && record->IsA(CLASS_TRNORMALPLAY) ? 1 : 0;
    }
    const PlayerAction* action = keeper->GetCurrentAction();
    // A save still in progress must finish before a release can begin.
    if (action && action->IsA(CLASS_PAKEEPERSAVE)) return 0;
    if (!m_bDistributing) {
        if (Random::FloatGenerator().GetFloat(kLeaveDrawScale) > kLeavePuntAbove)
            AutoPunt();
        else
            AutoThrow();
        return 0;
    }
    if (!action) {
        // The release action is over, so any ball is dropped before he is let go.
        if (Ball* ball = TheBall()) ball->Drop(false);
        return 1;
    }
    return 0;
}

// ---- Human control ----

void PrKeeperPossessor::RegisterInputHandlers(InputSet& set) {
    PrPossessor::RegisterInputHandlers(set);
    set.Bind("THROWOUT", this, &PrKeeperPossessor::OnThrowOutInput);
    set.Bind("DROPTOFEET", this, &PrKeeperPossessor::OnDropToFeetInput);
    set.Bind("PUNT", this, &PrKeeperPossessor::OnPuntInput);
}

int32_t PrKeeperPossessor::OnThrowOutInput(InputTrigger* trigger) {
    if (trigger) ApplyThrowOut(trigger->GetCurrentStage(), GetDesiredDirection());
    return 0;
}

int32_t PrKeeperPossessor::OnDropToFeetInput(InputTrigger* trigger) {
    if (trigger) ApplyDropToFeet(trigger->GetCurrentStage());
    return 0;
}

int32_t PrKeeperPossessor::OnPuntInput(InputTrigger* trigger) {
    if (trigger) ApplyPunt(trigger->GetCurrentStage(), GetDesiredDirection());
    return 0;
}

void PrKeeperPossessor::ApplyThrowOut(int32_t stage, const Vector3& direction) {
    if (InputsIgnored()) return;
    m_bDistributing = 1;
    // The tap is tested first, so a stage carrying both bits rolls the ball.
    if (stage & kStageOnTap)
        Distribute(kDistributionGroundThrow, direction, kRollRange, 1.0f);
    else if (stage & kStageOnHold)
        Distribute(kDistributionAirThrow, direction, kThrowRange, 1.0f);
}

void PrKeeperPossessor::ApplyDropToFeet(int32_t stage) {
    if (InputsIgnored()) return;
    m_bDistributing = 1;
    if (stage & (kStageOnTap | kStageOnHold)) DropToFeet();
}

void PrKeeperPossessor::ApplyPunt(int32_t stage, const Vector3& direction) {
    if (InputsIgnored()) return;
    TimedActivity* charge = GetPowerBar(kShotPowerBar);
    if (!charge) return;
    Player* keeper = GetPlayer();
    if (stage & kStageOnStart) {
        // Only starts the bar; the punt comes from a later stage, either when the bar fills or
        // when the button is let go.
        charge->Start(keeper);
        return;
    }
    const bool running = charge->IsRunning();
    if ((stage & kStageOnRepeat) && running && charge->GetDuration() >= kPowerBarFullTime) {
        // Remembers that the full bar has already made the punt, so the release of the button does
        // not make another.
        m_bPuntMade = 1;
        charge->Stop();
        m_bDistributing = 1;
        Distribute(kDistributionPunt, direction, kPuntRange, 1.0f);
        return;
    }
    if (!(stage & kStageOnStop)) return;
    // While the punt runs, InputsIgnored already turns the stop away. This catches a stop that
    // arrives after the full-power punt was refused and m_bDistributing went back to 0.
    if (m_bPuntMade) {
        m_bPuntMade = 0;
        return;
    }
    if (!running) {
        m_bDistributing = 0;
        return;
    }
    charge->Stop();
    // Power grows in line with the time held: half of kPowerBarFullTime gives 0.5, and anything
    // longer is capped at 1.
    const float fraction = charge->GetDuration() / kPowerBarFullTime;
    m_bDistributing = 1;
    Distribute(kDistributionPunt, direction, kPuntRange, fraction < 1.0f ? fraction : 1.0f);
}

void PrKeeperPossessor::ApplyUserControl() {
    Player* keeper = GetPlayer();
    const Controller* pad = keeper ? keeper->GetController() : nullptr;
    if (!pad || !IsUserControlEnabled() || InShootout()) return;
    // Counted down before the stick is looked at, so the wait also runs out while the stick is at
    // rest.
    if (ms_fCarryCoolDown > 0.0f) ms_fCarryCoolDown -= GameServices::Program().GetSecondsPerFrame();
    const float x = pad->m_adjustedLeft[0];
    const float y = pad->m_adjustedLeft[1];
    // 1.
    if (x == 0.0f && y == 0.0f) {
        // The hold is submitted once; after that the plan type shows it is running and it is not
        // restarted each frame.
        if (keeper->GetPlanType() != kBallPlayPlanOneOff) PlayHoldMotion();
        // Forgetting the form lets the next carry begin without being treated as a change of form.
        m_nCarryForm = -1;
        return;
    }
    // 2.
    Vector3 d = Vector3(x, 0.0f, y, 0.0f).Normalised();
    const float speed = keeper->IsSprintFlagSet() ? kSprintCarrySpeed : kWalkSpeed;
    // 3.
    Vector3 step = d;
    float lengthSquared = 0.0f;
    if (!LimitUserMovement(step, lengthSquared)) {
        // Compares squares, so a limited step must be longer than 0.15 (0.0225 squared) to be
        // walked. Below that he stands in the hold rather than shuffling at the edge of his area.
        if (lengthSquared > kShortestLimitedStep * kShortestLimitedStep) {
            keeper->SetTargetPosition(keeper->GetPosition() + step * std::sqrt(lengthSquared), kWalkTolerance);
            WalkWithBall(speed);
        } else if (keeper->GetPlanType() != kBallPlayPlanOneOff) {
            PlayHoldMotion();
        }
        m_nCarryForm = -1;
        return;
    }
    // 4.
    CarryByStick(d, speed);
}

void PrKeeperPossessor::CarryByStick(const Vector3& d, float speedScale) {
    Player* keeper = GetPlayer();
    const Vector3 k = keeper->GetPosition();
    const Vector3 toGoal = reception::Ground(OtherGoalCentre(keeper) - k).Normalised();
    // Both vectors are unit length, so their dot product is the cosine of the angle between them,
    // and a larger value means a smaller turn.
    const bool straight = toGoal.Dot(d) >= std::cos(kStraightCarryAngle);
    Vector3 facing = d;
    if (!straight) {
        const float from = std::atan2(keeper->GetOrientation().z, keeper->GetOrientation().x);
        const float to = std::atan2(d.z, d.x);
        // The raw difference can go the long way round. From 3.0 to -3.0 it is -6.0, which the
        // loops below bring to about 0.28, the short way.
        float turn = to - from;
        while (turn > kPi) turn -= 2.0f * kPi;
        while (turn < -kPi) turn += 2.0f * kPi;
        if (std::fabs(turn) > kCarryTurnStep) {
            // From 0 towards 2.5 radians he faces 1.6 in this plan. His orientation is read afresh
            // on each call, so later plans finish the turn.
            const float a = from + (turn > 0.0f ? kCarryTurnStep : -kCarryTurnStep);
            facing = Vector3(std::cos(a), 0.0f, std::sin(a), 0.0f);
        }
    }
    const int32_t form = straight ? 1 : 0;
    if (m_nCarryForm >= 0 && form != m_nCarryForm) {
        // A change of form: the hold first, then the wait.
        if (ms_fCarryCoolDown <= 0.0f) {
            PlayHoldMotion();
            ms_fCarryCoolDown = kCarryCoolDown;
            // Recorded along with the hold, so the next calls see no change and merely wait for
            // the cool-down before the new carry is sent.
            m_nCarryForm = form;
        }
        return;
    }
    if (ms_fCarryCoolDown > 0.0f) return;
    MotionUnit::CServerSidePlan* running = keeper->GetMotionHandle();
    // Leaves a running plan alone when form, speed and facing still match, so the motion is not
    // restarted every frame. After a form change the hold is what runs, so this test fails and the
    // new carry goes out.
    if (m_nCarryForm == form && running && running->GetType() == MotionUnit::kPlanUserMovement) {
        float planSpeed = 0.0f;
        Vector3 planFacing;
        running->GetFloatParam(MotionUnit::kParamSpeedFactor, planSpeed);
        if (std::fabs(planSpeed - speedScale) <= kSameCarrySpeed &&
            running->GetVectorParam(MotionUnit::kParamFacingPoint, planFacing) &&
            reception::Ground(planFacing - k).Normalised().Dot(facing) >= kSameCarryFacing)
            return;
    }
    m_nCarryForm = form;
    MotionUnit::CServerSidePlan* plan = CreatePlan(keeper);
    plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanUserMovement);
    plan->SetVectorParam(MotionUnit::kParamBallFirst, d);
    SetPlanValue(*plan, kPlanValueMotionId, kHoldMotionId);
    SetPlanSpeed(*plan, speedScale);
    if (straight) SetPlanValue(*plan, kPlanValueApproach, 1);
    plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFacePoint);
    // The facing is given as a point one unit ahead of him, matching the way it is read back
    // above.
    SetPlanFacingPoint(*plan, Vector3(k.x + facing.x, 0.0f, k.z + facing.z, 1.0f));
    keeper->PlanAndSubmit(plan);
}

namespace {

// The owner comes as an untyped pointer and is cast without a check, so it must point to a Player.
Object* MakeKeeperPossessor(void* owner) { return new PrKeeperPossessor(static_cast<Player*>(owner)); }

ClassRecord gKeeperPossessorRecord(CLASS_PRKEEPERPOSSESSOR, &MakeKeeperPossessor);

}  // namespace

}  // namespace Ai
