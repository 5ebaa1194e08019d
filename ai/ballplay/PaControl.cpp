#include "ai/ballplay/PaControl.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserRoles.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/Tricks.h"
#include "ai/ballplay/TouchError.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/PlayerDefence.h"
#include "anim/motion/ServerSidePlan.h"
#include "anim/motion/TuningProfiles.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr float kDegrees = 0.01745329f;
// The player records keep no height: every player is the skeleton's.
constexpr float kPlayerHeight = MotionUnit::kReferenceHeightCm / 100.0f;
constexpr float kRoomMargin = 8.0f;
constexpr float kRoomAhead = 8.0f;
constexpr float kRoomInside = 4.8f;
constexpr float kRoomLook = 1.2f;
constexpr float kPressureRadius = 3.0f;
constexpr float kSpaceLimit = 12.0f;
constexpr float kLateContact = 8.0f;
constexpr float kMinimumArrival = 0.1f;
constexpr float kRaisedBall = 0.2f;
constexpr float kModeTwoGround = 0.2f;
constexpr int32_t kPlanKindTouch = 4;
constexpr int32_t kPlanStepDirect = 5;
constexpr int32_t kClassRequested = 7;
constexpr int32_t kClassAir = 4;
constexpr float kFeetReach = 1.2f;
constexpr float kGiveUpAfter = 1.0f;
// Below this height a touch is the feet's.
constexpr float kLowTouch = 0.5f;
// A ball slower than this (m/s) is not coming to anybody.
constexpr float kComingBall = 1.0f;

// How the touch launches the ball.
enum Launch : int32_t { kSolved = 0, kTimedGround = 1, kPlainGround = 2 };

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }
float FramesPerSecond() {
    const float frame = FrameTime();
    return frame > 0.0f ? 1.0f / frame : 60.0f;
}

Ball* AiBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

Vector3 Ground(Vector3 v) {
    v.y = 0.0f;
    v.w = 0.0f;
    return v;
}

Vector3 GroundUnit(const Vector3& v) {
    const Vector3 g = Ground(v);
    return g.LengthSquared() > 1e-10f ? g.Normalised() : g;
}

Vector3 BallPosition() {
    const Ball* ball = AiBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = ball->GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

// The angle between two ground directions, 0 to pi.
float AngleBetween(const Vector3& a, const Vector3& b) {
    const Vector3 u = GroundUnit(a), v = GroundUnit(b);
    if (u.LengthSquared() == 0.0f || v.LengthSquared() == 0.0f) return 0.0f;
    float c = u.Dot(v);
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c);
}

// Turns the ground direction about the vertical by the angle towards the
// other direction's side.
Vector3 TurnTowards(const Vector3& from, const Vector3& towards, float angle) {
    const float side = from.x * towards.z - from.z * towards.x;
    const float a = side < 0.0f ? -angle : angle;
    const float c = std::cos(a), s = std::sin(a);
    return Vector3(from.x * c - from.z * s, 0.0f, from.x * s + from.z * c, 0.0f);
}

// The timed ground launch of a touch: the ball runs along the ground to the
// touch's target, slowing as it goes, and comes to rest there on the flight
// time's last frame - where the player meets it again, never more than the
// touch ahead of him. (A ground pass solved for the same point and time gets
// there at passing speed and rolls on: a full-strength touch ran about 19 m.)
// The lift is given to the launch's first state; the timed run itself keeps
// the ball on the grass.
constexpr float kTouchEndSpeedFraction = 0.0f;
void SetupGroundTimed(BallLaunch& launch, const BallPhysics& ball, const Vector3& target, float time, float lift) {
    launch.SetupFixedGroundPass(ball, BallVec(target.x, 0.0f, target.z, 1.0f), time, kTouchEndSpeedFraction);
    launch.initialState.m_velocity.y += lift;
    launch.ClassifyInitialState(ball);
}

// An action made here and never started: counting it up and down frees it
// unless a list still holds it.
void Discard(PlayerAction* action) {
    action->AddReference();
    action->ReleaseReference();
}

bool IsPassFamily(int32_t classId) {
    return classId == CLASS_PAGROUNDPASS || classId == CLASS_PATHROUGHGROUNDPASS;
}

}  // namespace

// ---- The rules ------------------------------------------------------------------

ControlTouch ChooseControlTouch(bool sprint, float strength) {
    strength = strength < 0.0f ? 0.0f : (strength > 1.0f ? 1.0f : strength);
    if (!sprint) return strength > 0.0f ? ControlTouch{kTouchSoft, PaControl::kSoftStrength} : ControlTouch{kTouchStop, 0.0f};
    return strength <= PaControl::kSprintMinimum ? ControlTouch{kTouchStop, 0.0f} : ControlTouch{kTouchPush, 1.0f};
}

int32_t TouchTechniqueLevel(int32_t dribbling, int32_t ballControl) {
    // q = 0.1 Dribbling + 0.9 BallControl on a 0..1 scale, kept in
    // ten-thousandths so that the bounds are met exactly.
    const int32_t q = dribbling * 10 + ballControl * 90;
    if (q <= 2000) return 0;
    if (q <= 3500) return 1;
    if (q <= 6500) return 2;
    if (q <= 8500) return 3;
    return 4;
}

int32_t ControlBodyPart(bool forced, bool repeatedStickTouch, bool repeatMark, int32_t contactKind,
                        float ballHeight, float playerHeight) {
    if (forced) return 5;
    if (repeatedStickTouch) return repeatMark ? 5 : 4;
    if (contactKind != 4) return 0;
    if (ballHeight <= playerHeight * 0.5f) return 0;
    return ballHeight <= playerHeight * 0.9f ? 1 : 2;
}

int32_t ControlTouchCode(int32_t touchKind) {
    switch (touchKind) {
        case kTouchStop: return 1;
        case kTouchSoft: return 2;
        case kTouchPush: return 3;
        default: return 0;
    }
}

float SnapFlightTime(float seconds, float framesPerSecond) {
    const float frames = std::round(framesPerSecond * seconds);
    return frames / framesPerSecond + 1e-6f;
}

bool ChainAngleAllows(bool knockAhead, const Vector3& playerToBall, const Vector3& requestDirection) {
    // Below the bound by more than the equality tolerance: a request at the
    // bound itself does not chain.
    const float limit = knockAhead ? 1.745329f : 2.617994f;
    return AngleBetween(playerToBall, requestDirection) < limit - 1e-5f;
}

float TouchPressureScore(const Vector3& ball, const Vector3& target, const Vector3* opponents, int32_t count,
                         float radius) {
    const Vector3 mid = (ball + target) * 0.5f;
    const Vector3 line = Ground(target - ball);
    float score = 0.0f;
    int32_t seen = 0;
    for (int32_t i = 0; i < count && seen < 10; ++i) {
        const Vector3 away = Ground(mid - opponents[i]);
        if (away.LengthSquared() > radius * radius) continue;
        ++seen;
        score += 0.02f;
        const float angle = AngleBetween(away, line);
        if (angle >= 2.792527f)
            score += 0.2f;
        else if (angle >= 2.094395f)
            score += 0.06f;
    }
    return score;
}

float TouchRoomTurn(float c) {
    if (c >= 0.9914f) return 0.0f;
    if (c >= 0.7071f) return 15.0f * kDegrees;
    if (c >= 0.0f) return 30.0f * kDegrees;
    if (c >= -0.5f) return 45.0f * kDegrees;
    return 180.0f * kDegrees;
}

// ---- Construction and set-up ------------------------------------------------------

PaControl::PaControl(Player* player) : PaOneTime(player) {
    UseClass(CLASS_PACONTROL);
    m_nContactKind = kNoContactRequest;
}

PaControl::~PaControl() { DropChainedFollowUp(); }

void PaControl::SetTouch(const Vector3& direction, bool sprint, float strength) {
    if (m_bTouchSet) return;
    m_bTouchSet = 1;
    const ControlTouch touch = ChooseControlTouch(sprint, strength);
    m_iTouchKind = touch.kind;
    m_fTouchStrength = touch.strength;
    m_bSprintTouch = sprint ? 1 : 0;
    const Vector3 g = GroundUnit(direction);
    if (g.LengthSquared() > 0.0f) m_vDesiredDirection = g;
}

void PaControl::ChooseTouchFromStick() {
    Player* owner = GetPlayer();
    const Controller* pad = owner ? owner->GetController() : nullptr;
    if (!pad) return;
    const float x = pad->m_adjustedLeft[0], z = pad->m_adjustedLeft[1];
    const float length = std::sqrt(x * x + z * z);
    SetTouch(Vector3(x, 0.0f, z, 0.0f), owner->IsSprintFlagSet(), length * kStickScale);
}

void PaControl::Configure(bool requested, bool forced, int32_t source, int32_t mode) {
    m_bRequested = requested ? 1 : 0;
    m_bForced = forced ? 1 : 0;
    m_iSource = source;
    m_iMode = mode;
    Player* owner = GetPlayer();
    if (!m_bTouchSet && requested && owner && owner->GetController()) ChooseTouchFromStick();
    if (m_nContactKind == kNoContactRequest) m_bRequested = 1;
    if (forced) m_nMotionId = 4;
    m_fSpeedScale = GetMotionSpeedScale();
    RateTouchTechnique();
    m_vApproachDirection = m_vDesiredDirection;
    CheckTouchRoom();
    if (m_iMode != 2) PlanContact();
}

void PaControl::SetLaunch(const Vector3& target, float flightTime) {
    m_vLaunchTarget = target;
    m_fFlightTime = flightTime;
}

PaControl* PaControl::CurrentBallControl() const {
    const Ball* ball = AiBall();
    if (!ball || ball->GetBallUserCount() == 0) return nullptr;
    PlayerAction* user = ball->GetBallUser(0);
    return user && user->IsA(CLASS_PACONTROL) ? static_cast<PaControl*>(user) : nullptr;
}

Vector3 PaControl::PlannedBallPoint() const {
    const Ball* ball = AiBall();
    if (ball && ball->GetBallUserCount() > 0) {
        PlayerAction* user = ball->GetBallUser(0);
        if (user && user->IsA(CLASS_PAONETIME)) {
            const auto* timed = static_cast<const PaOneTime*>(user);
            if (timed->IsContactMotionPending()) return timed->GetContactPoint();
        }
    }
    return BallPosition();
}

float PaControl::GetMotionSpeedScale() {
    if (m_fSpeedScale > 0.0f) return m_fSpeedScale;
    if (m_bFullSpeed) return 1.0f;
    if (m_bRequested && m_bForced) {
        const PaControl* current = CurrentBallControl();
        const int32_t kind = current ? current->GetTouchKind() : m_iTouchKind;
        if (kind == kTouchDribble) return 0.15f;
        return (m_bSprintTouch || kind == kTouchPush) ? 0.9f : 0.65f;
    }
    if (m_iSource == 2) return m_bSprintTouch ? 0.9f : 0.65f;
    return 1.0f;
}

void PaControl::RateTouchTechnique() {
    const Player* owner = GetPlayer();
    const uint8_t* raw = owner ? owner->GetRawAttributes() : nullptr;
    if (!raw) return;
    m_iTechnique = TouchTechniqueLevel(raw[kDribbling], raw[kBallControl]);
}

void PaControl::CheckTouchRoom() {
    m_bTouchBlocked = 0;
    const Ball* ball = AiBall();
    if (m_iTouchKind != kTouchPush || m_vDesiredDirection.LengthSquared() <= 0.1f || !m_bForced || !ball ||
        ball->GetPossessionState() != Ball::kLoose || m_iSource == 2 || !Pitch::m_pInstance)
        return;
    if (const PaControl* current = CurrentBallControl()) {
        if (current != this && current->GetPlayer() == GetPlayer() && current->GetTouchKind() == kTouchPush) {
            m_bTouchBlocked = current->IsTouchBlocked() ? 1 : 0;
            return;
        }
    }
    const BallPhysics& physics = ball->GetPhysics();
    const Vector3 now = BallPosition();
    Vector3 p = now;
    const int32_t last = physics.LastValidSample();
    if (last > 0) {
        float t = physics.GetTimeOfSample(last);
        if (t > kRoomLook) t = kRoomLook;
        int32_t sample = physics.GetSampleAtTime(t);
        sample = sample < 0 ? 0 : (sample < last ? sample : last);
        const BallVec s = physics.Samples()[sample];
        p = Vector3(s.x, s.y, s.z, 1.0f);
    }
    if (Pitch::m_pInstance->Contains(p, kRoomMargin, false)) return;
    Vector3 u = GroundUnit(p - now);
    if (u.LengthSquared() == 0.0f) u = m_vDesiredDirection;
    const Vector3 turned = TurnTowards(u, m_vDesiredDirection, TouchRoomTurn(u.Dot(m_vDesiredDirection)));
    const Vector3 q = p + turned * kRoomAhead;
    if (!Pitch::m_pInstance->Contains(q, kRoomInside, false)) m_bTouchBlocked = 1;
}

bool PaControl::PlanContact() {
    if (!m_bRequested) {
        m_iPlanStep = 1;
    } else if (m_iSource == 2) {
        m_vBallStart = BallPosition();
        m_nContactKind = kNoContactRequest;
        m_iPlanStep = 2;
        return BuildContactPlan();
    } else {
        // The game's phase values are the framework's; none is kept yet, so
        // a requested touch from a reception always plans step 3.
        m_iPlanStep = 3;
        m_nContactKind = kNoContactRequest;
    }
    m_iContactStyle = (m_iPlanStep == 1 || !m_bRequested) ? 3 : 1;
    if (!m_bForced) m_add52 = 1;
    m_bMayRequestContact = 1;
    return RequestContactMotion();
}

void PaControl::FillTouchPlan(MotionUnit::CServerSidePlan& plan) {
    Player* owner = GetPlayer();
    const Vector3 direction = m_bInputTouch ? m_vInputDir : m_vDesiredDirection;
    SetPlanValue(plan, kPlanValueSkill, m_iTechnique > 3 ? 3 : m_iTechnique);
    SetPlanValue(plan, kPlanValueActionFacing, 2);
    if (owner) SetPlanFacingPoint(plan, owner->GetPosition() + direction);
    if (m_iPlanStep == 1 && m_fSpeedScale > 0.0f) SetPlanSpeed(plan, m_fSpeedScale);
    if (m_bTouchBlocked) SetPlanValue(plan, kPlanValueBlockedPush, 1);
}

bool PaControl::BuildContactPlan() {
    Player* owner = GetPlayer();
    if (!owner) return false;
    MotionUnit::CServerSidePlan* plan = CreatePlan(owner);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kPlanKindTouch);
    SetPlanTargetCharacter(*plan, owner);
    SetPlanPoint(*plan, m_vBallStart);
    // The ground control's motions are chosen by where the ball is met.
    SetPlanBallPoint(*plan, m_vBallStart);
    SetPlanValue(*plan, kPlanValueDetail, kPlanStepDirect);
    SetPlanSpeed(*plan, m_iTouchKind == kTouchPush ? 1.0f : 0.65f);
    FillTouchPlan(*plan);
    SetPlanValue(*plan, kPlanValueSkill, owner->RollSkillLevel(kBallControl));
    bool held = false;
    if (ValidatePlan(*plan)) {
        KeepPlanRef(plan);
        m_bPlanSubmitted = 0;
        m_bContactMotionPending = 1;
        m_vContactPoint = m_vBallStart;
        float toContact = 0.0f;
        m_fContactTime = GetAiTime() + (GetPlanValue(*plan, kPlanValueContactTime, toContact) && toContact > 0.0f
                                            ? toContact
                                            : FrameTime());
        held = true;
    }
    plan->Release();
    return held;
}

// ---- The contact client --------------------------------------------------------------

void PaControl::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kPlanKindTouch);
    SetPlanValue(plan, kPlanValueSelection, m_nContactKind == 4 ? kClassAir : kClassRequested);
}

int32_t PaControl::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                            MotionUnit::CServerSidePlan*& out) {
    out = nullptr;
    if (attempt.time >= 0.0f && attempt.time < kMinimumArrival) return kTooEarly;
    if (m_fTouchStrength > 0.0f && Ground(attempt.point - BallPosition()).LengthSquared() > kLateContact * kLateContact)
        return kTooLate;
    FillContactPlan(plan, attempt.point, attempt.time);
    FillTouchPlan(plan);
    if (!ValidatePlan(plan)) return kTooLate;
    out = &plan;
    return kFits;
}

void PaControl::MakeTrajectory() {
    const float now = GetAiTime();
    if (m_nContactKind == 4) {
        // The air contact's style; the kick-off taker's exemption waits for
        // the kick-off state to name him.
        m_iContactStyle = 4;
        if (m_fContactTime < now + 0.4f) m_fContactTime = now + 0.4f;
        SetTrajectory(GetTrajectoryWindow(m_fWindowStart > 0.0f ? m_fWindowStart : 0.0f,
                                          m_fWindowEnd < kNever ? m_fWindowEnd : kRoomLook * 2.0f));
    } else {
        if (m_fContactTime < now + 0.2f) m_fContactTime = now + 0.2f;
        if (m_bForced && !IsHurried())
            SetTrajectory(GetTrajectoryWindow(0.05f, m_iTouchKind == kTouchPush ? 0.5f : 0.3f));
        else if (m_bForced)
            SetTrajectory(GetTrajectoryWindow(0.01f, 0.1f));
        else
            SetTrajectory(GetTrajectoryWindow(0.0f, kRoomLook * 2.0f));
    }
    m_bTrajectoryHeld = m_pTrajectory ? 1 : 0;
}

// ---- Entering, updating, leaving ---------------------------------------------------------

void PaControl::NoteForcedTouchFigures() {
    Player* owner = GetPlayer();
    Team* team = owner ? owner->GetTeam() : nullptr;
    if (!team) return;
    Team::ForcedTouchFigures& figures = team->GetForcedTouchFigures();
    figures.sum += std::sqrt(Ground(m_vContactPoint - PlannedBallPoint()).LengthSquared());
    ++figures.count;
    figures.mean = figures.sum / float(figures.count);
}

void PaControl::ArmOpponentsIntercept() {
    // The nearest opponent may go for a touch gone astray.
    TackleBrain::ArmInterceptTackle(this);
}

bool PaControl::TouchGetsAway() {
    Ball* ball = AiBall();
    Player* owner = GetPlayer();
    // Only a ball that comes to him from somebody else's play, low enough
    // for his feet: his own dribble is his, the keeper's hands are his
    // handling's, and the air touches are met by their own motions.
    if (!ball || !owner || owner->IsKeeper() || ball->GetLastPlayedBy() == owner) return false;
    const BallPhysics& physics = ball->GetPhysics();
    const BallVec at = physics.GetPosition();
    if (at.y > kLowTouch) return false;
    const BallVec v = physics.GetVelocity();
    const Vector3 travel(v.x, 0.0f, v.z, 0.0f);
    const float pace = travel.Length();
    // A ball all but at rest is picked up, not met: it comes to nobody.
    if (pace < kComingBall) return false;
    float nearest = kNever;
    Vector3 fromOpponent(0.0f, 0.0f, 0.0f, 0.0f);
    const Team* team = owner->GetTeam();
    if (const Team* opponents = team ? team->GetOpponent() : nullptr) {
        for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
            const Player* p = opponents->GetPlayer(i);
            if (!p) continue;
            const Vector3 away = Ground(BallPosition() - p->GetPosition());
            const float d = away.Length();
            if (d < nearest) nearest = d, fromOpponent = away;
        }
    }
    const TouchErrorTuning& tuning = GetTouchErrorTuning();
    // The weights first: a touch that cannot go astray draws nothing.
    if (TouchErrorMostChance(tuning, pace, nearest) <= 0.0f) return false;
    const int32_t level = owner->RollSkillLevel(kBallControl);
    const float chance = TouchErrorChance(tuning, level, pace, nearest);
    Random& random = Random::FloatGenerator();
    if (chance <= 0.0f || random.GetFloat01() >= chance) return false;
    const float lineDraw = random.GetFloat01();
    if (TouchPressureWeight(tuning, nearest) <= 0.0f) fromOpponent = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    const AstrayTouch astray =
        PlanAstrayTouch(tuning, m_vDesiredDirection, travel, pace, fromOpponent, lineDraw, random.GetFloat01());
    BallLaunch launch;
    launch.SetupRolling(physics, BallVec(astray.direction.x * astray.speed, 0.0f, astray.direction.z * astray.speed),
                        BallVec());
    platform::Printf("AI: first touch gets away by %d (level %d, %.1f m/s, opponent %.1f m): off at %.1f m/s\n",
                     int(owner->GetPlayerId()), int(level), double(pace), double(nearest < kNever ? nearest : -1.0f),
                     double(astray.speed));
    // Nobody has the ball now: it is knocked loose as a tackle's is.
    ball->LeaveKicker(owner);
    ball->Kick(this, launch);
    return true;
}

void PaControl::LaunchTouch(int32_t how, float lift) {
    Ball* ball = AiBall();
    if (!ball) return;
    if (TouchGetsAway()) return;
    const BallPhysics& physics = ball->GetPhysics();
    const BallVec target(m_vLaunchTarget.x, m_vLaunchTarget.y, m_vLaunchTarget.z, 1.0f);
    BallLaunch launch;
    switch (how) {
        case kSolved: launch.SetupAirPassByHeight(physics, target, m_fFlightTime, BallVec()); break;
        case kPlainGround: launch.SetupGroundPass(physics, target, m_fFlightTime, BallVec(), 0); break;
        default: SetupGroundTimed(launch, physics, m_vLaunchTarget, m_fFlightTime, lift); break;
    }
    // The ball leaves his foot: his own body does not stop it on its way.
    ball->LeaveKicker(GetPlayer());
    ball->Strike(this, launch, false);
}

void PaControl::Enter() {
    Player* owner = GetPlayer();
    if (m_bForced) NoteForcedTouchFigures();
    ArmOpponentsIntercept();
    if (m_iMode == 2) {
        PlayerAction::Enter();
        Ball* ball = AiBall();
        if (ball && owner) ball->LosePossession(owner);
        m_fFlightTime = SnapFlightTime(m_fFlightTime, FramesPerSecond());
        LaunchTouch(BallPosition().y > kModeTwoGround ? kSolved : kPlainGround, 0.0f);
        if (owner) owner->ResetTimer(-1.0f);
        EmitControlEvent();
        ++m_iTouchCount;
        return;
    }
    PaOneTime::Enter();
    m_bDone = 0;
    // A touch that got no contact motion ends at once; a chained one leaves
    // the ball loose as it was launched.
    if (!m_bContactMotionPending && !m_pPlan) MarkDone();
}

void PaControl::Exit() {
    DropChainedFollowUp();
    PaOneTime::Exit();
}

int32_t PaControl::UpdateUserControlled() {
    Update();
    return 1;
}

void PaControl::Update() {
    if (m_iMode == 2) {
        Finish();
        return;
    }
    Player* owner = GetPlayer();
    if (m_bEndAnimEvents) {
        if (owner && m_bAnimEventsOn) owner->DisableAnimEvents();
        m_bAnimEventsOn = 0;
        m_bEndAnimEvents = 0;
    }
    if (m_fEndTime >= 0.0f) {
        if (GetAiTime() >= m_fEndTime) MarkDone();
    } else if (!m_bDone) {
        if (!m_bInputChecked) {
            m_bInputChecked = 1;
            m_bInputTouch = (owner && owner->GetController() && m_iSource == 2) ? 1 : 0;
        }
        if (m_bInputTouch) ReadTouchInput();
    }
    // A touch of the ball at the feet plays its motion at once, and the
    // ground controls have no contact window to turn the frame events on
    // when it is reached: they are on while its motion plays.
    if (m_iSource == 2 && !m_bAnimEventsOn && !m_bDone && owner && m_pPlan && IsPlanRunning(*m_pPlan)) {
        owner->EnableAnimEvents();
        m_bAnimEventsOn = 1;
    }
    if (!m_bDone && !m_bStruck && m_bContactMotionPending) CheckMissedStrike();
    if (m_bDone && m_bStruck && m_bLocked) {
        SetSecondFlag(false);
        Finish();
        return;
    }
    Step();
}

void PaControl::CheckMissedStrike() {
    // Motions without a strike event still meet the ball: once the contact
    // time has passed with the ball at the player's feet the touch is
    // played; long past it the touch is given up.
    const float now = GetAiTime();
    const float late = now - m_fContactTime;
    const Player* owner = GetPlayer();
    if (m_fContactTime < 0.0f || late < 2.0f * FrameTime() || !owner) return;
    // A motion playing on a skeleton with its frame events on strikes by
    // its own event.
    const AiAnimEntity* entity = owner->GetAnimEntity();
    if (m_bAnimEventsOn && entity && entity->GetSkeleton() && m_pPlan && IsPlanRunning(*m_pPlan) &&
        late <= kGiveUpAfter)
        return;
    if (BallWithinFeetReach()) {
        m_bStruckWithoutEvent = 1;
        OnBallStrikeFrame(0.0f, 0.0f);
    } else if (late > kGiveUpAfter) {
        m_bInterrupted = 1;
        MarkDone();
    }
}

bool PaControl::BallWithinFeetReach() const {
    const Player* owner = GetPlayer();
    return owner && Ground(BallPosition() - owner->GetPosition()).LengthSquared() <= kFeetReach * kFeetReach;
}

void PaControl::ReadTouchInput() {
    Player* owner = GetPlayer();
    if (!owner) return;
    if (const Controller* pad = owner->GetController()) {
        m_fInputTime = GetAiTime();
        const float x = pad->m_adjustedLeft[0], z = pad->m_adjustedLeft[1];
        m_fInputStrength = std::sqrt(x * x + z * z);
        m_bInputSprint = owner->IsSprintFlagSet() ? 1 : 0;
        if (m_fInputStrength > 0.0f) m_vInputDir = Vector3(x / m_fInputStrength, 0.0f, z / m_fInputStrength, 0.0f);
    } else {
        m_vInputDir = m_vDesiredDirection;
        m_fInputStrength = m_fTouchStrength;
        m_bInputSprint = m_bSprintTouch;
    }
    // Any push of the stick is a full touch.
    if (m_fInputStrength > 0.0f) m_fInputStrength = 1.0f;
}

void PaControl::RearmTouch(bool keep) {
    m_bEndAnimEvents = 1;
    m_iContactStep = 2;
    m_bDone = 0;
    m_bInterrupted = 0;
    m_bStruck = 0;
    if (!keep) return;
    m_bTouchSet = 0;
    SetTouch(m_vInputDir, m_bInputSprint != 0, m_fInputStrength);
}

void PaControl::OnPossessionChanged(bool gained) {
    if (gained) return;
    Player* owner = GetPlayer();
    // A touch that leaves the ball under the player's control (he is its
    // second holder) keeps him on the ball: he runs on to touch it again.
    // The strike frame lets the ball go just before this touch strikes it:
    // the strike decides.
    const Ball* ball = AiBall();
    if (owner && ball && ball->GetSecondHolder() == owner) return;
    if (m_iSource == 2 && !m_bStruck && !m_bInterrupted && !m_bDone) return;
    if (owner && owner->GetCurrentRole() && owner->GetCurrentRole()->IsA(CLASS_PRBALLUSER)) owner->RefreshRole();
}

void PaControl::SoftenFirstTouch() {
    if (m_bSoftened || m_iSource == 1 || m_nContactKind == 4) return;
    m_iTouchKind = kTouchSoft;
    m_fSpeedScale = 0.65f;
    m_bSoftened = 1;
}

void PaControl::PrimeInputTouch() {
    Player* owner = GetPlayer();
    const Controller* pad = owner ? owner->GetController() : nullptr;
    if (!pad) return;
    const float x = pad->m_adjustedLeft[0], z = pad->m_adjustedLeft[1];
    const float length = std::sqrt(x * x + z * z);
    if (length > 0.0f) m_vInputDir = Vector3(x / length, 0.0f, z / length, 0.0f);
    m_bInputSprint = 1;
    m_fInputTime = GetAiTime();
    m_fInputStrength = 1.0f;
    m_bPrimed = 1;
}

void PaControl::ForceTouchEnabled(int32_t flag) {
    if (flag == 1) m_nContactKind = 2;
}

// ---- The contact ---------------------------------------------------------------------------

void PaControl::ComputeDribbleTouchTarget() {
    Player* owner = GetPlayer();
    if (!owner) return;
    TouchQueryAnswer answer;
    const float speed = owner->GetAbilities() ? GetBaseAbility(*owner->GetAbilities(), kSpeed) : 0.5f;
    QueryTouch(*owner, m_vDesiredDirection, 0.0f, speed, m_bSprintTouch != 0, answer);
    m_vDesiredDirection = answer.heading;
    const float distance = answer.distance * (m_nContactKind != 4 && m_bSprintTouch ? 1.2f : 1.0f);
    const Vector3 ball = BallPosition();
    m_vLaunchTarget = Vector3(ball.x + answer.heading.x * distance, 0.0f, ball.z + answer.heading.z * distance, 1.0f);
    m_fFlightTime = answer.time;
}

void PaControl::ComputeTouchIntoSpaceTarget() {
    Player* owner = GetPlayer();
    if (!owner) return;
    Vector3 direction = GroundUnit(m_vDesiredDirection);
    TouchQueryAnswer answer;
    const float speed = owner->GetAbilities() ? GetBaseAbility(*owner->GetAbilities(), kSpeed) : 0.5f;
    QueryTouch(*owner, direction, kSpaceLimit, speed, m_bSprintTouch != 0, answer);
    float factor = (m_bForced && m_iTouchKind == kTouchPush) ? 1.05f : 0.75f;
    if (m_bSoftened) factor *= 0.8f;
    float distance = answer.distance * factor;
    if (answer.heading.Dot(direction) <= 0.985f) direction = answer.heading;
    const Vector3 ball = BallPosition();
    const Vector3 planned = ball + direction * distance;
    m_fPressure = MeasureTouchPressure(ball, planned, kPressureRadius);
    if (IsHurried())
        distance *= 1.1f;
    else if (m_fPressure >= 0.2f)
        distance *= 0.9f;
    m_vDesiredDirection = direction;
    m_vLaunchTarget = Vector3(ball.x + direction.x * distance, 0.0f, ball.z + direction.z * distance, 1.0f);
    m_fFlightTime = answer.time;
}

float PaControl::MeasureTouchPressure(const Vector3& ball, const Vector3& target, float radius) const {
    const Player* owner = GetPlayer();
    const Team* team = owner ? owner->GetTeam() : nullptr;
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return 0.0f;
    Vector3 positions[11];
    int32_t count = 0;
    for (int32_t i = 0; i < opponents->GetPlayerCount() && count < 11; ++i)
        if (const Player* p = opponents->GetPlayer(i)) positions[count++] = p->GetPosition();
    return TouchPressureScore(ball, target, positions, count, radius);
}

void PaControl::Strike() {
    Player* owner = GetPlayer();
    if (!owner || !owner->GetBallUserContext()) {
        // Without a ball-use context the touch plays nothing.
        MarkDone();
        return;
    }
    // A touch steered by the stick goes where the stick last pointed.
    if (m_bInputTouch && m_fInputStrength > 0.0f) m_vDesiredDirection = m_vInputDir;
    if (m_bRequested && m_iTouchKind == kTouchStop && m_bChainTouch)
        ComputeTouchIntoSpaceTarget();
    else
        ComputeDribbleTouchTarget();
    if (m_nContactKind != 4 && !m_bNoChain && TryChainAfterTouch()) return;
    m_fFlightTime = SnapFlightTime(m_fFlightTime, FramesPerSecond());
    if (m_nContactKind == 4 && m_iTouchCount == 0)
        LaunchTouch(kSolved, 0.0f);
    else
        LaunchTouch(kTimedGround, m_iTouchKind == kTouchPush ? 0.4f : 0.15f);
    EmitControlEvent();
    MarkDone();
    ++m_iTouchCount;
}

int32_t PaControl::OnBallStrikeFrame(float first, float second) {
    (void)first, (void)second;
    const float now = GetAiTime();
    float contact = -1.0f;
    if (m_bInputTouch && m_fInputTime >= 0.0f)
        contact = FrameTime();
    else if (m_bContactMotionPending && m_fContactTime >= 0.0f)
        contact = m_fContactTime - now > 0.0f ? m_fContactTime - now : 0.0f;
    if (contact < 0.0f) {
        if (m_fEndTime < 0.0f) {
            m_bInterrupted = 1;
            MarkDone();
        }
        return 1;
    }
    // A touch of the ball at the feet whose motion reaches its strike frame
    // with the ball gone from them misses it.
    if (m_iSource == 2 && !m_bStruck && !BallWithinFeetReach()) {
        m_bInterrupted = 1;
        MarkDone();
        return 1;
    }
    contact = SnapFlightTime(contact, FramesPerSecond());
    m_fEndTime = now + contact;
    // The strike frame is the contact: the touch is played here, and the
    // release frame that follows finds it struck.
    if (!m_bStruck && !m_bInterrupted) {
        Strike();
        m_bStruck = 1;
        m_postContact = 1;
    }
    return 1;
}

// ---- Chaining -------------------------------------------------------------------------------

bool PaControl::CanChainRequest(const BallUseRequest& request, float strength, bool sprint) const {
    (void)strength;
    const Game* game = Game::m_pInstance;
    if (game && game->IsRestartPending()) return false;
    if (CurrentBallControl() == nullptr) return false;
    if (!(m_bRequested && m_iTouchKind == kTouchSoft && m_bChainTouch && m_nContactKind != 4 && !sprint))
        return false;
    const Vector3 toBall = GroundUnit(BallPosition() - m_vContactPoint);
    const Vector3 wanted = GroundUnit(request.m_target);
    const float alongTouch = toBall.Dot(m_vDesiredDirection);
    const float alongRequest = toBall.Dot(wanted);
    return (alongTouch < 0.9f && alongRequest >= 0.0f) || (alongTouch >= 0.9f && alongRequest > 0.5f);
}

bool PaControl::TryChainAfterTouch() {
    Player* owner = GetPlayer();
    PlayerRole* role = owner ? owner->GetCurrentRole() : nullptr;
    if (!role || !role->IsA(CLASS_PRBALLUSER)) return false;
    auto* user = static_cast<PrBallUser*>(role);
    ReceiverRequest* request = user->GetCurrentRequest();
    if (!request || request->m_taken) return false;
    if (!owner->GetController() && !role->IsA(CLASS_PRPOSSESSOR)) user->ApplyTacticsChoice();
    request = user->GetCurrentRequest();
    if (!request) return false;
    if (request->m_classId != 0 && ChainRequestedAction(*user)) return true;
    Vector3 direction;
    float strength = 0.0f;
    bool sprint = false;
    if (const Controller* pad = owner->GetController()) {
        direction = Vector3(pad->m_adjustedLeft[0], 0.0f, pad->m_adjustedLeft[1], 0.0f);
        strength = std::sqrt(direction.LengthSquared()) * kStickScale;
        sprint = owner->IsSprintFlagSet();
    } else {
        direction = request->m_target;
        strength = request->m_power;
        sprint = request->m_sprint != 0;
        if (GroundUnit(direction).Dot(m_vDesiredDirection) < 0.0f && (sprint || strength <= 0.15f)) return false;
    }
    if (!CanChainRequest(*request, strength, sprint)) return false;
    auto* next = new PaControl(owner);
    next->SetTouch(direction, sprint, strength);
    next->SetSpeedScaleValue(sprint ? 1.0f : 0.65f);
    next->PrimeInputTouch();
    next->Configure(true, false, 2, 1);
    PlayerAction::SetFollowUp(next);
    MarkDone();
    m_bChained = 1;
    return true;
}

bool PaControl::ChainRequestedAction(PrBallUser& role) {
    ReceiverRequest* request = role.GetCurrentRequest();
    Player* owner = GetPlayer();
    if (!request || !owner) return false;
    const int32_t classId = request->m_classId;
    const bool knockAhead = classId == CLASS_PAKNOCKAHEAD;
    const bool immediate = request->m_taken != 0;
    const Vector3 wanted = GroundUnit(request->m_target);
    PaOneTime* next = nullptr;
    if ((IsPassFamily(classId) || knockAhead) && m_iContactStyle == 4 && wanted.Dot(m_vDesiredDirection) >= 0.88f) {
        if (!ChainAngleAllows(knockAhead, BallPosition() - owner->GetPosition(), wanted)) return false;
        if (knockAhead) {
            auto* knock = new PaKnockAhead(owner);
            if (!knock->ChainFromControl(*request, *this)) {
                Discard(knock);
                return false;
            }
            next = knock;
        } else {
            // The passes' set-ups refuse until passing lands.
            return false;
        }
    } else {
        Object* made = CreateById(classId, owner);
        if (!made) return false;
        auto* action = static_cast<PlayerAction*>(made);
        bool accepted = false;
        if (action->IsA(CLASS_PASPECIALPASS))
            accepted = static_cast<PaSpecialPass*>(action)->SetUpTowards(wanted);
        // Passes, crosses and shots refuse until passing and shooting land.
        if (!accepted) {
            Discard(action);
            return false;
        }
        next = static_cast<PaOneTime*>(action);
    }
    if (!immediate && !(m_nContactKind == 4 && m_iTouchCount == 0)) request->m_taken = 1;
    role.RetireCurrentRequest();
    // The follow-up holds no reference of its own until the player starts
    // it; one never started goes with this action.
    PlayerAction::SetFollowUp(next);
    MarkDone();
    m_bInterrupted = 1;
    m_bChained = 1;
    // A knock-ahead strikes as it accepts: its own launch stands.
    if (next->IsStruck()) return true;
    m_fFlightTime = SnapFlightTime(m_fFlightTime, FramesPerSecond());
    if (!immediate)
        LaunchTouch(kSolved, 0.0f);
    else
        LaunchTouch(kTimedGround, 0.8f);
    return true;
}

void PaControl::EmitControlEvent() {
    Player* owner = GetPlayer();
    if (!owner) return;
    BallControlEvent event{};
    event.playerId = owner->GetPlayerId();
    event.team = owner->GetTeamIndex();
    const bool repeatedStick = m_bRepeatTouch && m_bInputTouch;
    event.controlType =
        ControlBodyPart(m_bForced != 0, repeatedStick, m_bRepeatMark != 0, m_nContactKind, BallPosition().y, kPlayerHeight);
    event.touchCode = ControlTouchCode(m_iTouchKind);
    EventManager::ms_instance.Emit(event);
    if (m_iTouchCount == 0) owner->EmitStrikeEvent(this, 0);
}

}  // namespace Ai
