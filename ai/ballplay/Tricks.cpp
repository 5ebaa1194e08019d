/*
 * Carries out the special moves on the ball: shimmy, spin feint, step-over and knock-ahead.
 * Setting up stores the wanted direction, picks a side away from the most threatening opponent and
 * fills a motion plan, either for a ball at the feet, for contact with a moving ball, or for a
 * follow-up action. The strike then works in a fixed order, from contact point to target to launch
 * to kick, each step reading members the one before has written. The knock-ahead replaces the
 * choice of direction, distance and launch, and can also be struck straight out of a controlling
 * touch. The spin feint adds a count of recent spins that ends in a stumble.
 */
#include "ai/ballplay/Tricks.h"

#include <cmath>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserContext.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "core/EventManager.h"

namespace Ai {

namespace {

// Stands for a meeting that does not happen. It lies far above the 1000 at which ThreatScore gives
// 0, so it needs no test of its own there.
constexpr float kNever = 9e20f;
constexpr float kSharpLow = 0.7853982f;   // 45 degrees
constexpr float kSharpHigh = 5.497787f;   // 315 degrees
// The chained knock-ahead's range (m).
constexpr DistanceRange kChainedRange{9.0f, 11.0f};
// The knock-ahead's natural range: 11.5 m plus up to 5.2 m by strength.
constexpr float kKnockBase = 11.5f;
constexpr float kKnockSpan = 5.2f;
// The natural distance at knock strength 1; the two speeds below are the launch speeds at strength
// 0 and 1.
constexpr float kKnockFar = 19.0f;
constexpr float kKnockSlowSpeed = 10.693f;
constexpr float kKnockFastSpeed = 14.225f;
constexpr float kKeeperCircle = 9.0f;

// Null while no game exists, so callers test it before use.
Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

Vector3 Ground(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, v.w); }
float GroundLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

float Base(const Player* player, int32_t id) {
    const AbilityBlock* block = player ? player->GetAbilities() : nullptr;
    return block ? GetBaseAbility(*block, id) : 0.0f;
}

// The yaw of a direction wrapped into (-pi, pi].
float Yaw(const Vector3& v) { return std::atan2(v.z, v.x); }
float WrapPi(float a) {
    while (a > kPi) a -= kTwoPi;
    while (a <= -kPi) a += kTwoPi;
    return a;
}

// The rational arc tangent of the meeting distance, |x| <= 1 directly and
// beyond through the complement.
float FastAtan(float x) {
    // At x = 1 the fraction gives about 0.7854, a quarter of pi, so the two branches join without
    // a visible step. Beyond 1 the reciprocal is within range and the recursion goes one level
    // deep.
    if (std::fabs(x) <= 1.0f) {
        const float x2 = x * x;
        return x * (1.0f + 0.4315797f * x2) / (1.0f + 0.7644395f * x2 + 0.05831938f * x2 * x2);
    }
    const float inner = FastAtan(1.0f / x);
    return x > 0.0f ? kPi * 0.5f - inner : -kPi * 0.5f - inner;
}

// Rotates on the ground from x towards z for a positive angle; any height in the vector is
// dropped.
Vector3 Turn(const Vector3& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector3(v.x * c - v.z * s, 0.0f, v.x * s + v.z * c, 0.0f);
}

// The stand-in figures of the tricks' motions, by motion id 48 to 51: the
// ball's displacement (m) and the turn the trick gives off the facing, the
// distance range the ball travels and when it leaves the foot, and how far
// either side of the facing the trick can send it.
struct TrickFigures {
    float displacement;
    float turnLow, turnHigh;  // radians off the facing
    DistanceRange range;
    float releaseTime;
    float reach;              // radians either side of the facing
};
// Indexed by motion id less 48, so the order of the rows matters.
const TrickFigures kTricks[4] = {
    {3.0f, 0.5235988f, 1.0471976f, {4.0f, 6.0f}, 0.30f, 1.5707964f},     // shimmy
    {3.0f, 1.0471976f, 2.0943952f, {4.0f, 6.0f}, 0.40f, 2.0943952f},     // spin feint
    {2.5f, 0.3490659f, 0.8726646f, {3.0f, 5.0f}, 0.35f, 1.5707964f},     // step-over
    {4.0f, 0.0f, 0.1745329f, {kKnockBase, kKnockBase + kKnockSpan}, 0.25f, 0.5235988f},  // knock-ahead
};
const TrickFigures& Figures(int32_t motionId) {
    // An id outside 48 to 51 reads the first row rather than running off the table.
    const int32_t i = motionId - 48;
    return kTricks[i >= 0 && i < 4 ? i : 0];
}

}  // namespace

// ---- Shared figures -------------------------------------------------------------

int32_t PaSpecialPass::AdjustMoveClassFor(int32_t ballControl, int32_t dribbling, int32_t classId) {
    // Only the spin feint is ever exchanged. Ratings of 70 and 68 average 0.69 and give a
    // step-over, while 70 and 70 keep the spin; the small tolerance stops rounding from failing a
    // mean of exactly 0.7.
    if (classId != CLASS_PASPINFEINT) return classId;
    const float mean = (float(ballControl) * 0.01f + float(dribbling) * 0.01f) * 0.5f;
    return mean < 0.7f - 1e-6f ? CLASS_PASTEPOVER : classId;
}

int32_t PaSpecialPass::AdjustMoveClass(const Player* player, int32_t classId) {
    const uint8_t* raw = player ? player->GetRawAttributes() : nullptr;
    if (!raw) return classId;
    return AdjustMoveClassFor(raw[kBallControl], raw[kDribbling], classId);
}

// How far a runner from p along r at speed vb gets before an opponent from q at speed vo can meet
// him. It solves the triangle of the two paths by the sine rule, then divides the gap by the
// closing speed. With an opponent 10 m straight ahead and equal speeds, the gap closes at twice
// the speed and the answer is 5 m.
float PaSpecialPass::MeetDistance(const Vector3& p, const Vector3& q, const Vector3& r, float vb, float vo) {
    const Vector3 d = Ground(q - p);
    const float theta = WrapPi(Yaw(d) - Yaw(r));
    // An opponent who is no faster and starts behind the run cannot catch it.
    if (vo <= vb && std::fabs(theta) > kPi * 0.5f) return kNever;
    if (!(vo > 0.0f)) return kNever;
    // To meet the runner, the opponent's speed across the joining line must equal the runner's. A
    // sine above 1 means he is too slow for that at any angle.
    const float s = std::sin(theta) * vb / vo;
    if (std::fabs(s) > 1.0f) return kNever;
    const float root = std::sqrt(1.0f - s * s);
    // The tangent form needs a nonzero cosine; at exactly a right angle the sign of the sine picks
    // the side.
    const float phi = root > 0.0f ? FastAtan(s / root) : (s > 0.0f ? kPi * 0.5f : -kPi * 0.5f);
    const Vector3 toPlayer = Ground(p - q).Normalised();
    const Vector3 run = Ground(r).Normalised();
    Vector3 u = Turn(toPlayer, phi) * vo;
    // The opponent's velocity as the runner sees it; its length is the speed at which the gap
    // closes.
    Vector3 w = u - run * vb;
    if (w.Dot(d) > 0.0f && w.LengthSquared() > 0.1f) {
        u = Turn(u, phi >= 0.0f ? kPi - 2.0f * phi : -kPi);
        w = u - run * vb;
    }
    const float closing = GroundLength(w);
    // Nobody closes in: never.
    if (closing < 1e-4f) return kNever;
    return vb * GroundLength(d) / closing;
}

// Turns a meeting distance into a threat from 0 to 1, where an earlier meeting is worse. The
// distance less k is limited to -3 to 2 and spread over 0 to 1, so L equal to k gives g = 0.6 and
// a score between 0.38 and 0.40, and anything 2 m or more beyond k scores 0.
float PaSpecialPass::ThreatScore(const Vector3& p, const Vector3& q, const Vector3& r, float L, float k) {
    if (L > 1000.0f) return 0.0f;
    if (L < 0.1f) return 1.0f;
    const Vector3 m = p + r * L;
    const float c = r.Dot(Ground(m - q).Normalised());
    // 0 when the opponent runs the same way as the player at the meeting, 1 when he comes head-on.
    // It moves the score by at most a twentieth.
    const float a = (1.0f - c) * 0.5f;
    float clamped = L - k;
    clamped = clamped < -3.0f ? -3.0f : clamped > 2.0f ? 2.0f : clamped;
    const float g = (clamped + 3.0f) / 5.0f;
    return (1.0f - g) * (0.95f + 0.05f * a);
}

// With equal speeds the two paths are the equal sides of an isosceles triangle, so half the gap
// over the cosine is enough. A gap of 10 m gives 5 m straight ahead and 10 m at 60 degrees.
float PaSpecialPass::MeetDistanceEqualSpeed(const Vector3& p, const Vector3& q, const Vector3& r) {
    const Vector3 d = Ground(q - p);
    const float theta = WrapPi(Yaw(d) - Yaw(r));
    if (std::fabs(theta) > kPi * 0.5f) return kNever;
    const float c = std::cos(theta);
    if (c < 1e-6f) return kNever;
    return GroundLength(d) / (2.0f * c);
}

// Indexed by the number of recent moves; negative counts read as 0 and anything above 4 as 4.
float PaSpecialPass::RepeatFactor(int32_t recentMoves) {
    static const float kFactors[5] = {1.0f, 1.05f, 1.1f, 1.15f, 1.25f};
    return kFactors[recentMoves < 0 ? 0 : recentMoves > 4 ? 4 : recentMoves];
}

// Runs from 9 at full skill to 20 at none, so a weaker player's earlier moves count against him
// for longer.
float PaSpecialPass::RepeatWindow(float skill) { return 9.0f + 11.0f * (1.0f - skill); }

// ---- Life -------------------------------------------------------------------------

PaSpecialPass::PaSpecialPass(Player* player, int32_t classId, int32_t eventKind) : PaOneTime(player) {
    UseClass(classId);
    m_nEventKind = eventKind;
    // The strike needs the player's ball-use context: the move holds one
    // from now until it ends, so it always exists.
    if (player) m_pContext = player->AcquireBallUserContext();
}

PaSpecialPass::~PaSpecialPass() {
    // The move owns its launch, whether or not the ball was ever kicked with it.
    delete m_pLaunch;
    m_pLaunch = nullptr;
    if (!m_pContext) return;
    // A context remade meanwhile took the references over: the player's own
    // is the one to let go. Without one (the match's end) ours is the last.
    Player* player = GetPlayer();
    if (player && player->GetBallUserContext())
        player->ReleaseBallUserContext();
    else
        m_pContext->Release();
    m_pContext = nullptr;
}

void PaSpecialPass::Enter() {
    // A chained move has already been struck by the time it is entered, so it skips the one-time
    // action's own entry.
    if (m_bChained)
        PlayerAction::Enter();
    else
        PaOneTime::Enter();
    // Only a move begun with the ball at the feet may knock it on later.
    m_mayKnockOn = m_bStartedWithoutBall ? 0 : 1;
}

int32_t PaSpecialPass::UpdateUserControlled() {
    // Nothing is left to play once a chained knock is struck, so the first update ends it.
    if (m_bChained) {
        Finish();
        return 1;
    }
    return PaOneTime::UpdateUserControlled();
}

void PaSpecialPass::Update() {
    if (m_bChained) {
        Finish();
        return;
    }
    PaOneTime::Update();
}

Vector3 PaSpecialPass::GetBallPosition() const {
    const Ball* ball = TheBall();
    // Without a ball the player's own place serves, so that plans and targets can still be formed.
    if (!ball) return GetPlayer() ? GetPlayer()->GetPosition() : Vector3();
    const BallVec b = ball->GetPhysics().GetPosition();
    return Vector3(b.x, b.y, b.z, 1.0f);
}

// ---- Setting up -------------------------------------------------------------------

bool PaSpecialPass::SetUpTowards(const Vector3& direction) {
    m_vWanted = Ground(direction).Normalised();
    m_vDesiredDirection = m_vWanted;
    // The chained strike follows at once from ChainFromControl and needs the direction but no
    // motion plan.
    if (m_bChained) return true;
    if (m_followUpFlag) {
        BuildRequestPlan();
        return true;
    }
    if (m_bRequestFlag) {
        m_bRequestOption = 0;
        m_nRequestKind = 4;
    }
    // The ball is still on its way, so the motion must be timed to meet it; otherwise the contact
    // point is where the ball lies now.
    if (m_bStartedWithoutBall) return RequestContactMotion();
    m_vContactPoint = GetBallPosition();
    return BuildStandingPlan();
}

void PaSpecialPass::QueryTurn(float& displacement, Arc& turn) const {
    const TrickFigures& f = Figures(GetMotionId());
    displacement = f.displacement;
    turn = Arc(f.turnLow, f.turnHigh);
}

void PaSpecialPass::QueryLaunch(DistanceRange& range, float& releaseTime) const {
    const TrickFigures& f = Figures(GetMotionId());
    range = f.range;
    releaseTime = f.releaseTime;
}

// The headings the trick can send the ball to, centred on the facing. For the knock-ahead that is
// 30 degrees either side.
Arc PaSpecialPass::QueryDirectionArc() const {
    const Player* player = GetPlayer();
    const float facing = player ? GetHeading(player->GetOrientation()) : 0.0f;
    Arc arc(facing, facing);
    arc.Widen(Figures(GetMotionId()).reach);
    return arc;
}

// Finds the opponent who threatens the run most, then takes whichever of two mirrored turns leads
// further from him. It sets the desired direction, the side and the target point, and leaves the
// wanted direction alone.
void PaSpecialPass::ChooseDirection() {
    Player* player = GetPlayer();
    if (!player) return;
    const Vector3 p = Ground(player->GetPosition());
    Vector3 facing = Ground(player->GetOrientation()).Normalised();
    // A zero facing would leave no heading to turn from, so the x axis stands in.
    if (facing.LengthSquared() == 0.0f) facing = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    const Vector3 velocity = Ground(player->GetDirection() * player->GetSpeed());
    // Below roughly 0.3 m/s the direction of movement says little, and the facing is used as the
    // run.
    const Vector3 run = velocity.LengthSquared() > 0.1f ? velocity.Normalised() : facing;

    // 1. The threat.
    Vector3 threat = facing;
    // Starts below the lowest score so that the first opponent in range is taken even at 0. With
    // nobody in range the threat stays straight ahead.
    float best = -1.0f;
    const Team* team = player->GetTeam();
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    for (int32_t i = 0; opponents && i < opponents->GetPlayerCount(); ++i) {
        const Player* other = opponents->GetPlayer(i);
        if (!other) continue;
        const Vector3 q = Ground(other->GetPosition());
        if (GroundLength(q - p) > kThreatRange) continue;
        // Both speeds are equal here, so an opponent behind the run never meets it and scores 0.
        const float L = MeetDistance(p, q, run, kThreatSpeed, kThreatSpeed);
        const float score = ThreatScore(p, q, run, L, kThreatDistance);
        if (score > best) {
            best = score;
            threat = Ground(q - p).Normalised();
        }
    }
    // 2. The turn either way.
    float displacement = 0.0f;
    Arc turn;
    QueryTurn(displacement, turn);
    const float facingAngle = GetHeading(facing);
    // The middle of the trick's turn range: 60 to 120 degrees for the spin feint gives 90, tried
    // to both sides.
    const float turnAngle = turn.GetMidAngle();
    const Vector3 candidates[2] = {
        Vector3(std::cos(WrapAngleAdd(facingAngle, turnAngle)), 0.0f, std::sin(WrapAngleAdd(facingAngle, turnAngle)), 0.0f),
        Vector3(std::cos(WrapAngleAdd(facingAngle, -turnAngle)), 0.0f, std::sin(WrapAngleAdd(facingAngle, -turnAngle)), 0.0f)};
    // 3. Where the ball would land; 5 m inside the pitch or dropped.
    Vector3 ballPoint = p + facing * 2.0f;
    // The predicted interception point is the better start for the ball; 2 m in front of the
    // player stands in when there is none.
    if (const ReceiverCore* core = ReceiverCore::m_pInstance) {
        Vector3 intercept;
        if (core->GetPredictedInterceptPos(intercept)) ballPoint = Ground(intercept);
    }
    // Without a pitch both turns stay allowed. If both leave the pitch, the first is still chosen
    // below.
    bool valid[2] = {true, true};
    if (const Pitch* pitch = Pitch::m_pInstance)
        for (int32_t i = 0; i < 2; ++i) valid[i] = pitch->Contains(ballPoint + candidates[i] * displacement, 5.0f, true);
    // 4. The larger angle with the threat; a tie keeps the first.
    int32_t chosen = 0;
    if (valid[0] && valid[1]) {
        // Rounding can push the product of two unit vectors just past 1, where the arc cosine is
        // undefined, hence the limits.
        const float a0 = std::acos(std::fmax(-1.0f, std::fmin(1.0f, candidates[0].Dot(threat))));
        const float a1 = std::acos(std::fmax(-1.0f, std::fmin(1.0f, candidates[1].Dot(threat))));
        chosen = a1 > a0 ? 1 : 0;
    } else if (valid[1]) {
        chosen = 1;
    }
    // 5.
    m_vDesiredDirection = candidates[chosen];
    // The sign of the cross product tells the side: the positive turn gives a positive value and
    // side 0, the mirrored one side 1.
    const float lateral = facing.x * m_vDesiredDirection.z - facing.z * m_vDesiredDirection.x;
    m_nSide = lateral < 0.0f ? 1 : 0;
    m_vTargetPoint = player->GetPosition() + m_vDesiredDirection;
    // Adding a direction to a position may disturb w, so it is set back to mark a point.
    m_vTargetPoint.w = 1.0f;
    m_nDirectionChosen = 1;
}

// Plans a trick with the ball at the feet. The side comes from ChooseDirection, while the facing
// point follows the wanted direction given to SetUpTowards.
bool PaSpecialPass::BuildStandingPlan() {
    ChooseDirection();
    Player* player = GetPlayer();
    if (!player) return false;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    // Held for the length of this method and released on the way out, whether or not the plan
    // validates.
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanSpecialStanding);
    SetPlanValue(*plan, kPlanValueSelection, GetMotionId());
    SetPlanValue(*plan, kPlanValueDetail, 12);
    SetPlanValue(*plan, kPlanValueSkill, player->RollSkillLevel(kBallControl));
    SetPlanValue(*plan, kPlanValueSide, m_nSide);
    SetPlanFacingPoint(*plan, player->GetPosition() + m_vWanted);
    const bool ok = ValidatePlan(*plan);
    if (ok) KeepPlanRef(plan);
    plan->Release();
    return ok;
}

// Plans the trick so that it leads into the follow-up, which must itself be a one-time action; its
// direction, target and contact time shape the plan.
bool PaSpecialPass::BuildRequestPlan() {
    Player* player = GetPlayer();
    auto* followUp = m_pFollowUp && m_pFollowUp->IsA(CLASS_PAONETIME) ? static_cast<PaOneTime*>(m_pFollowUp) : nullptr;
    if (!player || !followUp) return false;
    // Only a player under a controller picks a side here; for others the side already stored goes
    // into the plan.
    if (player->GetController()) ChooseDirection();
    const Vector3 direction = followUp->GetDirection();
    const Vector3 launchTarget = followUp->GetTarget();
    // The follow-up's contact time is absolute; the plan wants the time remaining.
    const float flightTime = followUp->GetContactTime() - GetAiTime();
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanSpecialRequest);
    SetPlanValue(*plan, kPlanValueSelection, GetMotionId());
    SetPlanPoint(*plan, GetBallPosition() + direction);
    // The point beside the ball and this time serve for validation only. Both are replaced by the
    // follow-up's target and the real time before the plan is submitted.
    SetPlanContactTime(*plan, -2.0f);
    SetPlanValue(*plan, kPlanValueOutOfReach, 1);
    SetPlanValue(*plan, kPlanValueSubclass52, 1);
    SetPlanValue(*plan, kPlanValueFlag, 0);
    SetPlanValue(*plan, kPlanValueMotionId, 5);
    SetPlanValue(*plan, kPlanValueSide, m_nSide);
    SetPlanFacingPoint(*plan, player->GetPosition() + direction);
    bool ok = ValidatePlan(*plan);
    if (ok) {
        SetPlanPoint(*plan, launchTarget);
        SetPlanContactTime(*plan, flightTime);
        ok = SubmitPlan(*plan);
    }
    // The action's own plan and flags change only after the submission is accepted.
    if (ok) {
        KeepPlanRef(plan);
        m_bPlanSubmitted = 1;
        m_followUpFlag = 1;
        m_bApproachFirst = 0;
        m_vContactPoint = launchTarget;
    }
    plan->Release();
    return ok;
}

// Tries one meeting with the ball. The plan is written to before the speed check, so a refused one
// may be partly filled, but the contact point is stored only on acceptance.
int32_t PaSpecialPass::FillContactPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt) {
    if (!IsCandidateTimeAcceptable(attempt.time)) return kContactRefused;
    // A time of -1 is replaced by the time the ball takes to come to rest.
    const float time = attempt.time == -1.0f ? GetBallTimeToRest() : attempt.time;
    SetPlanPoint(plan, attempt.point);
    SetPlanContactTime(plan, time);
    if (time > 0.0f) SetPlanValue(plan, kPlanValueOutOfReach, 1);
    Player* player = GetPlayer();
    if (player && IsBallOnTargetSide(*player, m_vLaunchTarget, attempt.point)) {
        SetPlanValue(plan, kPlanValueApproach, m_nApproachSpeedId);
        if (m_nApproachSpeedId == 1) SetPlanFacingPoint(plan, m_vLaunchTarget);
    }
    const float distance = player ? GroundLength(attempt.point - player->GetPosition()) : 0.0f;
    // The mean speed to be there in time: 6 m in 1.5 s needs 4 m/s. A time of zero or less asks
    // for no speed.
    const float needed = time > 0.0f ? distance / time : 0.0f;
    if (!IsRequiredSpeedAcceptable(needed)) return kContactRefused;
    m_vContactPoint = attempt.point;
    return kContactAccepted;
}

// Adds the trick itself to a plan whose meeting with the ball is settled: the motion, the rolled
// skill, the side and the facing.
int32_t PaSpecialPass::FinishContactPlan(MotionUnit::CServerSidePlan& plan) {
    Player* player = GetPlayer();
    if (player && player->GetController()) ChooseDirection();
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanSpecialRequest);
    SetPlanValue(plan, kPlanValueSelection, GetMotionId());
    if (player) SetPlanValue(plan, kPlanValueSkill, player->RollSkillLevel(kBallControl));
    SetPlanValue(plan, kPlanValueSide, m_nSide);
    if (player) SetPlanFacingPoint(plan, player->GetPosition() + m_vWanted);
    FillMotionPlan(plan);
    return 1;
}

int32_t PaSpecialPass::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                                MotionUnit::CServerSidePlan*& out) {
    out = nullptr;
    // Both kinds of refusal, by time and by speed, are reported as too early, with no plan handed
    // back.
    if (FillContactPlan(plan, attempt) != kContactAccepted) return kTooEarly;
    out = &plan;
    return kFits;
}

// ---- The strike -----------------------------------------------------------------

Vector3 PaSpecialPass::ComputeTarget() {
    DistanceRange range;
    float release = 0.0f;
    QueryLaunch(range, release);
    const Arc arc = QueryDirectionArc();
    if (m_bChained) range = kChainedRange;
    const float wanted = GetHeading(m_vWanted);
    // A direction the trick cannot reach is brought to the edge of its arc: a knock-ahead wanted
    // 90 degrees off the facing goes 30 degrees off.
    const float angle = arc.Clamp(wanted);
    const Vector3 direction(std::cos(angle), 0.0f, std::sin(angle), 0.0f);
    // Stored before the distance is chosen, because the knock-ahead aims along this member.
    m_vWanted = direction;
    float distance = ChooseDistance(range);
    // Repeats can stretch the distance past the range: a shimmy's middle of 5 m times 1.25 is
    // 6.25, held to 6.
    if (distance > range.max) distance = range.max;
    m_vLaunchTarget = m_vContactPoint + direction * distance;
    m_vLaunchTarget.y = 0.0f;
    m_vLaunchTarget.w = 1.0f;
    m_fLaunchTime = release;
    return m_vLaunchTarget;
}

// Takes the middle of the range, lengthened for each recent move. One earlier move turns 5 m into
// 5.25.
float PaSpecialPass::ChooseDistance(const DistanceRange& range) {
    const Player* player = GetPlayer();
    const float middle = (range.min + range.max) * 0.5f;
    const float skill = (Base(player, kBallControl) + Base(player, kDribbling)) * 0.5f;
    const int32_t recent = player ? player->CountRecentSpecialMoves(RepeatWindow(skill)) : 0;
    return middle * RepeatFactor(recent);
}

bool PaSpecialPass::ComputeLaunch() {
    const Ball* ball = TheBall();
    if (!ball) return false;
    // A launch left from an earlier call is freed first, as the member holds just one.
    delete m_pLaunch;
    m_pLaunch = new BallLaunch;
    const BallVec target(m_vLaunchTarget.x, 0.0f, m_vLaunchTarget.z, 1.0f);
    m_pLaunch->SetupGroundPass(ball->GetPhysics(), target, GetRollTime(), target, 0);
    return true;
}

void PaSpecialPass::LaunchBall() {
    Ball* ball = TheBall();
    if (!ball || !m_pLaunch) return;
    // Through the AI ball, so the touch, the release and the ball-play
    // notices are kept as for any kick.
    ball->Kick(this, *m_pLaunch);
}

void PaSpecialPass::EmitEvent() {
    const Player* player = GetPlayer();
    SpecialMoveEvent event{};
    event.reserved = 0;
    event.playerId = player ? player->GetPlayerId() : int16_t(-1);
    event.side = player ? player->GetTeamIndex() : -1;
    // The stumble flag is decided when the spin feint is entered, so the event can announce it
    // before the stumble is played.
    event.kind = m_nEventKind;
    event.stumble = uint8_t(m_nStumble ? 1 : 0);
    EventManager::ms_instance.Emit(event);
}

// The order matters: the target is measured from the contact point, and the launch is built from
// the target. The event and the player's note follow even when no launch could be made.
void PaSpecialPass::Strike() {
    Player* player = GetPlayer();
    if (!player) return;
    m_bStruck = 1;
    m_vContactPoint = GetBallPosition();
    ComputeTarget();
    if (ComputeLaunch()) LaunchBall();
    EmitEvent();
    // Noted last, after ChooseDistance has asked for the recent moves.
    player->NoteSpecialMove();
}

// ---- The spin feint ---------------------------------------------------------------

bool PaSpinFeint::IsSharpTurn(float a, float b) const {
    // Sharp means more than 45 degrees either way. A difference of 90 degrees qualifies; one of
    // 330 is 30 the other way and does not.
    const float between = WrapAngleSub(b, a);
    return between > kSharpLow && between < kSharpHigh;
}

void PaSpinFeint::Enter() {
    PaSpecialPass::Enter();
    Player* player = GetPlayer();
    if (!player) return;
    const float now = GetAiTime();
    // Measured from the latest spin, not the first of the series, so each spin keeps the series
    // alive for another kSpinMemory.
    const float since = now - player->GetLastSpinTime();
    int32_t count = player->GetSpinCount() + 1;
    if (since < kSpinMemory && count >= kSpinsToStumble) {
        // Too many spins: he stumbles after this one.
        auto* stumble = new PaStumble(player, Vector3(1.0f, 0.0f, 0.0f, 0.0f));
        PlayerAction::SetFollowUp(stumble);
        m_nStumble = 1;
        // The stumble pays off the series, and counting starts afresh.
        count = 0;
    } else if (since >= kSpinMemory) {
        // The earlier spins are too long ago, so this one opens a new series.
        count = 1;
    }
    player->SetSpinCount(count);
    player->SetLastSpinTime(now);
}

// ---- The knock-ahead --------------------------------------------------------------

bool PaKnockAhead::IsSharpTurn(float a, float b) const {
    const float between = WrapAngleSub(b, a);
    return between > kSharpLow && between < kSharpHigh;
}

// The knock goes straight ahead, so no threat is weighed and the side stays 0.
void PaKnockAhead::ChooseDirection() {
    Player* player = GetPlayer();
    if (!player) return;
    Vector3 facing = Ground(player->GetOrientation()).Normalised();
    if (facing.LengthSquared() == 0.0f) facing = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    m_vDesiredDirection = facing;
    m_nSide = 0;
    m_vTargetPoint = player->GetPosition() + facing;
    m_vTargetPoint.w = 1.0f;
    m_nDirectionChosen = 1;
}

// Works out how far the ball may run and the strength that goes with it. The early returns give
// the range's least distance and leave m_fKnockStrength as it was.
float PaKnockAhead::ChooseDistance(const DistanceRange& range) {
    Player* player = GetPlayer();
    const float speed = Base(player, kSpeed);
    const float dribbling = Base(player, kDribbling);
    // 1. The player's own reach of the range. (A receiver whose history
    // already holds a knock-ahead would take 0.9 of it; the receiver's
    // records do not tell knock-aheads apart yet.)
    const float d = range.min + speed * (range.max - range.min);
    // 2.
    const float minimum = 4.0f * speed + 5.5f;
    // Stretches the knock's scale onto real metres. At speed 0.5 the usual range gives d = 14.1
    // and a minimum of 7.5, so natural is 13.25. The chained range gives d = 10 and a natural of
    // about 4.2, below the minimum, so its least distance of 9 m is returned.
    const float natural = (d - kKnockBase) / kKnockSpan * (kKnockFar - minimum) + minimum;
    // 3. The aim, pushed a little sideways and kept on the pitch.
    const Vector3 direction = Ground(m_vWanted).Normalised();
    const Vector3 across(-direction.z, 0.0f, direction.x, 0.0f);
    Random& random = Random::FloatGenerator();
    // Draws an offset and then its sign. Against a threshold of 0.6 times dribbling, a second draw
    // of 0.5 keeps the offset positive at dribbling 1 and turns it negative at 0.5. Each call
    // takes two numbers from the shared generator.
    auto sideways = [&random, dribbling]() {
        float r = random.GetFloat(1.0f);
        if (random.GetFloat(1.0f) > 0.6f * dribbling) r = -r;
        return r;
    };
    Vector3 aim = m_vContactPoint + direction * natural + across * sideways();
    if (const Pitch* pitch = Pitch::m_pInstance) pitch->ClampInside(aim, 0.0f);
    float L = GroundLength(aim - m_vContactPoint);
    if (L < minimum) return range.min;
    // 4. Short of the opposing keeper's circle.
    const float radius = kKeeperCircle + sideways();
    // Each link may be absent, and without an opposing keeper this limit is skipped.
    const Team* team = player ? player->GetTeam() : nullptr;
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    if (const Player* keeper = opponents ? opponents->GetKeeper() : nullptr) {
        const Vector3 k = Ground(keeper->GetPosition());
        const Vector3 from = Ground(m_vContactPoint);
        const Vector3 way = Ground(aim - m_vContactPoint);
        const float length = GroundLength(way);
        // A ball already inside the circle has no room at all; the zero falls below the minimum
        // and returns the least distance.
        if (GroundLength(k - from) < radius) {
            L = 0.0f;
        } else if (length > 0.0f) {
            Line line(from, way, length);
            Vector3 points[2];
            if (line.IntersectCircleWithin(Circle{k, radius}, points) > 0) L = GroundLength(points[0] - from);
        }
        if (L < minimum) return range.min;
    }
    // 5. Back onto the knock's own scale.
    if (std::fabs(L - (natural - 0.01f)) > 1e-5f) L = (L - minimum) / (kKnockFar - minimum) * kKnockSpan + kKnockBase;
    // 6.
    const float distance = L < d ? L : d;
    // A run cut to 10 m with a minimum of 7.5 maps back to about 12.63, a strength near 0.22.
    // Distances under 11.5 give a negative strength.
    m_fKnockStrength = (distance - kKnockBase) / kKnockSpan;
    return distance;
}

// Sets the velocity directly instead of solving for a target: the target gives only the direction,
// and the strength from ChooseDistance gives the speed. Strength 0.5 launches at about 12.46 m/s.
bool PaKnockAhead::ComputeLaunch() {
    const Ball* ball = TheBall();
    if (!ball) return false;
    delete m_pLaunch;
    m_pLaunch = new BallLaunch;
    const Vector3 from = GetBallPosition();
    const Vector3 way = Ground(m_vLaunchTarget - from).Normalised();
    const float speed = kKnockSlowSpeed + (kKnockFastSpeed - kKnockSlowSpeed) * m_fKnockStrength;
    m_pLaunch->SetupFromVelocity(ball->GetPhysics(), BallVec(way.x * speed, 0.0f, way.z * speed), BallVec());
    return true;
}

// Strikes the knock straight out of a controlling touch, without a motion of its own. The chained
// flag must be set first, since SetUpTowards and ComputeTarget both branch on it.
bool PaKnockAhead::ChainFromControl(const BallUseRequest& request, PaOneTime& control) {
    m_bChained = 1;
    const bool accepted = SetUpTowards(request.m_target);
    SetContactKind(51);
    m_vContactPoint = control.GetContactPoint();
    m_fContactTime = control.GetContactTime();
    // Used by the launch whenever ChooseDistance returns early and sets no strength; it gives
    // about 12.8 m/s.
    m_fKnockStrength = 0.6f;
    if (accepted) {
        Strike();
        m_bStruck = 1;
        m_bLocked = 1;
    }
    return accepted;
}

// ---- Factories --------------------------------------------------------------------

namespace {

// The cast is unchecked, so the owner passed in must really be a Player. The caller receives the
// new object.
template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

// These records pair each class id with its maker when the program's static objects are built.
ClassRecord gKnockAheadRecord(CLASS_PAKNOCKAHEAD, &Make<PaKnockAhead>);
ClassRecord gSpinFeintRecord(CLASS_PASPINFEINT, &Make<PaSpinFeint>);
ClassRecord gStepOverRecord(CLASS_PASTEPOVER, &Make<PaStepOver>);
ClassRecord gShimmyRecord(CLASS_PASHIMMY, &Make<PaShimmy>);

}  // namespace

}  // namespace Ai
