// The kinds of pass: ground, through and knock-down passes, the air pass and
// the clearance, the cross, and the set-piece passes.
#include <cmath>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PassLine.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Arc.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// Metres. Targets on the ground are set to this height because positions refer to the ball's
// centre.
constexpr float kBallRadius = 0.108f;
constexpr float kLoftedDistance = 30.0f;
// The kick-off pass's shortest: the kick-off's point lies 2.6 m from the spot.
constexpr float kKickOffShortest = 1.0f;
// The kick-off taker's step to the ball: at this pace, struck this long after
// it, never sooner than the minimum.
constexpr float kKickOffApproachSpeed = 3.0f;
constexpr float kKickOffStrikeAfter = 0.5f;
constexpr float kKickOffMinContact = 1.0f;
// m beside a post that a pass's line still counts as going into the goal.
constexpr float kOwnGoalLineMargin = 1.0f;

using reception::Ground;

float Ability(const Player* player, int32_t id, float fallback = 0.0f) { return GetBaseAbility(player, id, fallback); }

// The angle on the ground plane from +x towards +z, brought into 0 to 2 pi. atan2 gives 0 for a
// zero vector, so that counts as facing +x.
float Heading(const Vector3& v) {
    float a = std::atan2(v.z, v.x);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

// Without a game, or with a state that has no class record, the answer is no.
bool InSetPieceState() {
    const Game* game = Game::m_pInstance;
    const ClassRecord* state = game ? GetClassRecord(game->GetStateId()) : nullptr;
    return state && state->IsA(CLASS_GSSETPIECE);
}

// The angle (0..pi) between the pass direction and the passer's run; 0 for
// a passer standing still (nothing to turn against).
float AngleToRun(const Player* passer, const Vector3& direction) {
    // Returning 0 for a missing or standing passer lifts the turning limits: TurnedStrengthLimit
    // gives 1 for it, and PlanGroundStrike allows the full pace.
    if (!passer || passer->GetSpeed() < 0.01f) return 0.0f;
    const Vector3 run = Ground(passer->GetDirection()), d = Ground(direction);
    if (run.LengthSquared() == 0.0f || d.LengthSquared() == 0.0f) return 0.0f;
    float c = run.Normalised().Dot(d.Normalised());
    // Rounding can push the dot product of two unit vectors slightly past 1, and acos would then
    // return NaN.
    c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
    return std::acos(c);
}

// The set-piece kick's plan: at once, kept; the corner faces the middle.
int32_t StartSetPieceKick(PaPass& pass, int32_t contactKind, int32_t loft, const Vector3& target,
                          MotionUnit::CServerSidePlan*& out) {
    Player* taker = pass.GetPlayer();
    out = nullptr;
    if (!taker) return 0;
    MotionUnit::CServerSidePlan* plan = CreatePlan(taker);
    // On success this reference passes to the caller through out, and the caller must release it.
    // When the plan fails validation it is released here and out stays null.
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanStrike);
    SetPlanValue(*plan, kPlanValueSelection, contactKind);
    SetPlanValue(*plan, kPlanValueStrikeDetail, loft);
    SetPlanValue(*plan, kPlanValueDetail, taker->GetFootFlag() ? 11 : 10);
    SetPlanPoint(*plan, target);
    const Game* game = Game::m_pInstance;
    if (game && game->GetStateId() == CLASS_GSCORNER) {
        const Vector3 ball = pass.GetOrigin();
        // A point on the pitch's long axis, 35 m from the centre towards the end where the corner
        // is taken.
        SetPlanFacingPoint(*plan, Vector3(ball.x < 0.0f ? -35.0f : 35.0f, 0.0f, 0.0f, 1.0f));
    }
    if (ValidatePlan(*plan)) {
        out = plan;
        return 1;
    }
    plan->Release();
    return 0;
}

}  // namespace

// ---- Ground passes ------------------------------------------------------------------------

PaGroundPass::PaGroundPass(Player* player, int32_t classId) : PaPass(player) {
    UseClass(classId);
    m_eventKind = 2;
    // Metres. The two ranges start equal, but SetAngleTolerance below shortens only the second.
    m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 27.0f};
}

void PaGroundPass::SetAngleTolerance() {
    PaPass::SetAngleTolerance();
    // Vision scales the far end by 0.75 to 1, so 27 m becomes about 23.6 m at vision 0.5.
    m_ranges[1].max *= Ability(GetPlayer(), kPassingVision) * 0.25f + 0.75f;
}

// Works out the flight time in three steps. How close the nearest opponent is to the lane picks
// the curve's shape, the passer's pace and minimumTime set the least time, and the time is then
// lengthened until the ball need not leave the foot faster than that pace.
float PaGroundPass::PlanGroundStrike(float minimumTime) {
    const Player* passer = GetPlayer();
    const Vector3 line = Ground(m_target - m_origin);
    const float d = line.Length();
    float nearest2 = 9e20f;
    if (const Team* team = passer ? passer->GetTeam() : nullptr)
        if (const Team* opponents = team->GetOpponent())
            for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i)
                if (const Player* p = opponents->GetPlayer(i)) {
                    const float d2 = SquaredDistanceToSegment(p->GetPosition(), m_origin, m_target);
                    if (d2 < nearest2) nearest2 = d2;
                }
    // With no opponents the squared distance keeps its starting value; it is passed on as it is
    // and gives an openness of 1, the slow shape.
    float u = LaneOpenness(nearest2 < 9e20f ? std::sqrt(nearest2) : 9e20f);
    // A pass into space has nobody to meet it, so a closed lane does not make it a fast one:
    // shapes below 0.65 are raised to 0.7 or 0.9.
    if (!m_pReceiver && u < 0.65f) {
        const bool nearLine = Pitch::m_pInstance && !Pitch::m_pInstance->Contains(m_target, -2.0f * d, false);
        u = nearLine ? 0.9f : 0.7f;
    }
    // A pass that would run on into his own goal when it gets past its
    // receiver (a back pass to the keeper) is played softly whoever presses
    // the lane: struck at the fast shape it came to a keeper who may not
    // handle it at up to 33 m/s and went in.
    const Team* own = passer ? passer->GetTeam() : nullptr;
    if (const PitchGoal* goal = own ? own->GetOwnGoal() : nullptr;
        goal && PassLineRunsIntoGoal(m_origin, m_target, *goal, kOwnGoalLineMargin) && u < kOwnGoalLinePassShape)
        u = kOwnGoalLinePassShape;
    // 0 when the pass goes straight back against his run and 1 from a right angle onwards, the
    // same measure as in TurnedStrengthLimit.
    const float v = std::fabs(kPi - AngleToRun(passer, line)) / (kPi * 0.5f);
    const float turn = v > 1.0f ? 1.0f : v;
    // Despite its name this is the most pace he can give the ball. It sets the least flight time
    // just below and caps the launch speed at the end. With kick power 0.5 it is 22.5 m/s, falling
    // to 16 m/s against his run.
    const float minimumSpeed = 16.0f + turn * ((18.0f + 9.0f * Ability(passer, kKickPower, 0.5f)) - 16.0f);
    float minimum = minimumTime;
    if (d / minimumSpeed > minimum) minimum = d / minimumSpeed;
    const float fps = FramesPerSecond();
    const float t = GroundPassFlightTime(u, d, minimum, fps);
    // The passer's pace bounds the speed the ball leaves his foot at, not
    // only its mean over the roll: a long pass at the curve's fast point
    // left at up to 44 m/s (a 38 m/s ground pass went into its passer's own
    // goal).
    const Ball* ball = reception::GetBall();
    if (!ball) return t;
    // The slow curve's time bounds the search, since a pass slower than that is not wanted even
    // when the launch speed is still above the cap. The last line uses t itself if that is already
    // longer.
    const float slow = GroundPassFlightTime(1.0f, d, 0.0f, fps);
    return GroundPassTimeWithinSpeed(ball->GetPhysics(), d, t, slow > t ? slow : t, minimumSpeed, fps);
}

float PaGroundPass::SetUpLaunch(float distance) {
    (void)distance;
    // The distance handed in is not used because PlanGroundStrike measures from m_origin to
    // m_target itself. The receiver's time goes in as the least flight time.
    return PlanGroundStrike(m_fReceiverTime);
}

void PaGroundPass::CheckPassLane() {
    // Retarget comes first because the adjustment below has to start from the current target.
    Retarget();
    // When the target lies within 0.3 m of the receiver, it is moved 0.3 m back towards the
    // passer, so the ball is played just in front of him. Passes of 2 m or less are left alone;
    // the shift would be too large a part of them.
    if (m_pReceiver && Ground(m_pReceiver->GetPosition() - m_target).LengthSquared() < 0.09f &&
        Ground(m_target - m_origin).LengthSquared() > 4.0f) {
        const Vector3 back = Ground(m_origin - m_target).Normalised();
        m_target = m_target + back * 0.3f;
    }
    PaPass::CheckPassLane();
}

void PaGroundPass::ComputeLaunch() {
    const float a = Ability(GetPlayer(), kPassingAccuracy, 0.5f);
    m_vSpin = Vector3(0.0f, 0.0f, 0.1f, 1.0f);
    // Contact kinds 0 and 5 keep the plain spin set above, with no side spin.
    if (m_nContactKind == 0 || m_nContactKind == 5) return;
    const Player* passer = GetPlayer();
    const float toTarget = Heading(Ground(m_target - m_origin));
    const float facing = passer ? Heading(passer->GetOrientation()) : toTarget;
    // The side spin's sign depends on which side of the target line the passer faces.
    const float s = WrapAngleDiff(facing, toTarget) < 0.0f ? -1.0f : 1.0f;
    m_vSpin.y = s * a;
    // The x part is a tenth of the side spin: accuracy 0.5 gives 0.5 on y and 0.05 on x, both with
    // the same sign.
    m_vSpin.x = 0.1f * s * a;
}

void PaGroundPass::OnStrike() {
    Launch();
    // The x part of the spin is dropped before the launch is solved, whatever ComputeLaunch put
    // there.
    m_vSpin.x = 0.0f;
    Ball* ball = reception::GetBall();
    if (!ball) return;
    // The target goes in at height 0, not at m_target.y, because the ball is meant to roll.
    m_launch.SetupGroundPass(ball->GetPhysics(), BallVec(m_target.x, 0.0f, m_target.z, 1.0f), m_fFlightTime,
                             BallVec(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f), 0);
}

PaThroughGroundPass::PaThroughGroundPass(Player* player) : PaGroundPass(player, CLASS_PATHROUGHGROUNDPASS) {
    m_eventKind = 0;
    m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 35.0f};
}

PaKnockDown::PaKnockDown(Player* player) : PaGroundPass(player, CLASS_PAKNOCKDOWN) { m_knockDown = 1; }

void PaKnockDown::SetAngleTolerance() {
    // Setting the ranges here undoes earlier narrowing on each call. The base version is called
    // past PaGroundPass, so passing vision does not shorten a knock-down's reach.
    m_ranges[0] = m_ranges[1] = DistanceRange{7.0f, 17.0f};
    PaPass::SetAngleTolerance();
}

void PaKnockDown::CheckPassLane() {
    // Kinds 0 and 1 are the ones SetUpLaunch times as headers. Their target is drawn in towards
    // the ball, to 60% of the distance for kind 0 and half for kind 1, so 10 m becomes 6 or 5 m.
    // The height is put back afterwards because scaling the vector would change it too.
    if (m_pReceiver && (m_nContactKind == 0 || m_nContactKind == 1)) {
        const float share = m_nContactKind == 0 ? 0.6f : 0.5f;
        const float height = m_target.y;
        m_target = m_origin + (m_target - m_origin) * share;
        m_target.y = height;
        m_target.w = 1.0f;
    }
    PaPass::CheckPassLane();
}

int32_t PaKnockDown::PlanContact() {
    // Set before the base plans the contact, so the planning already sees a ball met in the air.
    m_bAirContact = 1;
    return PaGroundPass::PlanContact();
}

float PaKnockDown::SetUpLaunch(float distance) {
    if (m_nContactKind != 0 && m_nContactKind != 1) return PaGroundPass::SetUpLaunch(distance);
    // Headed kinds aim at the height the ball is met at, and the distance is held to the 7 to 17 m
    // that SetAngleTolerance uses.
    m_target.y = m_origin.y;
    const float d = distance < 7.0f ? 7.0f : (distance > 17.0f ? 17.0f : distance);
    float t = SetUpHeaderLaunch((Ability(GetPlayer(), kHeadingJump) + Ability(GetPlayer(), kHeadingAccuracy)) * 0.5f, d);
    if (m_nContactKind == 0 && m_pReceiver) t *= 0.8f;
    return t;
}

void PaKnockDown::OnStrike() {
    if (m_nContactKind != 0 && m_nContactKind != 1) {
        PaGroundPass::OnStrike();
        return;
    }
    Launch();
    // Replaces whatever forward spin had been set; only the headed kinds get this far.
    m_vSpin.z = 0.4f;
    Ball* ball = reception::GetBall();
    if (!ball) return;
    // The ball is launched with a shorter time than m_fFlightTime, so it travels harder: 1 s
    // becomes 0.6 s for kind 1 and 0.8 s for kind 0.
    const float time = m_fFlightTime * (m_nContactKind == 1 ? 0.6f : 0.8f);
    m_launch.SetupAirPassTimed(ball->GetPhysics(), BallVec(m_target.x, m_target.y, m_target.z, 1.0f), time,
                               BallVec(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f));
}

PaSetPieceGroundPass::PaSetPieceGroundPass(Player* player, int32_t classId) : PaGroundPass(player, classId) {
    // Wider than the open-play range of 5 to 27 m. PaKickOffPass lowers the near end again in its
    // own constructor.
    m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 35.0f};
    m_bStartedWithoutBall = 0;
    m_bApproachFirst = 0;
    m_mayKnockOn = 0;
}

PaKickOffPass::PaKickOffPass(Player* player) : PaSetPieceGroundPass(player, CLASS_PAKICKOFFPASS) {
    m_ranges[0].min = m_ranges[1].min = kKickOffShortest;
    // The kick that restarts play: the crowd and the chants listen for it.
    m_eventKind = 9;
}

int32_t PaKickOffPass::SetUpToReceiverAt(Player* receiver, const Vector3& point, float power) {
    // Without a receiver, or with the taker named as his own receiver, the kick is played to the
    // point alone.
    if (!receiver || receiver == GetPlayer()) return SetUpToPoint(Vector3(point.x, point.y, point.z, 1.0f), power);
    m_targetFlags = kTargetNamed;
    m_bReceiverFixed = 1;
    TakeStart();
    SetReceiver(receiver);
    m_fPower = power;
    // The target is the given point and not the receiver's position, which may differ from it
    // while he is still moving there.
    m_target = Vector3(point.x, kBallRadius, point.z, 1.0f);
    m_direction = reception::GroundUnit(m_target - m_origin);
    // If the point coincides with the origin it gives no direction, and the line to the receiver
    // is used instead.
    if (m_direction.LengthSquared() == 0.0f) m_direction = reception::GroundUnit(receiver->GetPosition() - m_origin);
    StartContactMotion();
    return 1;
}

void PaKickOffPass::Retarget() {
    // Only the bookkeeping is done, so the kick-off stays aimed at its given point even when the
    // receiver moves.
    m_fLastRetargetTime = GetAiTime();
    m_bRetargetRequested = 0;
}

int32_t PaKickOffPass::StartPassMotion() {
    const Player* taker = GetPlayer();
    const float step = taker ? Ground(BallPoint() - taker->GetPosition()).Length() : 0.0f;
    // A step of 2.4 m takes 0.8 s and gives contact after 1.3 s. Steps shorter than 1.5 m all end
    // up at the 1 s minimum.
    const float contact = step / kKickOffApproachSpeed + kKickOffStrikeAfter;
    m_fContactTime = GetAiTime() + (contact > kKickOffMinContact ? contact : kKickOffMinContact);
    if (!taker) return 0;
    // The pass strike at the ball towards the point, timed for the step.
    MotionUnit::CServerSidePlan* plan = CreatePlan(const_cast<Player*>(taker));
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanRequestedPass);
    SetPlanValue(*plan, kPlanValueSelection, m_nContactKind);
    SetPlanValue(*plan, kPlanValueStrikeDetail, GetLoftKind());
    const Vector3 ball = BallPoint();
    // The plan carries two points: the ball, where the taker must go, and the target as its second
    // vector, which gives the direction of the strike.
    SetPlanPoint(*plan, Vector3(ball.x, 0.0f, ball.z, 1.0f));
    plan->SetVectorParam(MotionUnit::kParamBallSecond, Vector3(m_target.x, 0.0f, m_target.z, 1.0f));
    // m_fContactTime is a clock time, while the plan takes the seconds left until contact.
    SetPlanContactTime(*plan, m_fContactTime - GetAiTime());
    return AdoptIfValid(plan);
}

// ---- The air pass ------------------------------------------------------------------------

PaAirPass::PaAirPass(Player* player, int32_t classId) : PaPass(player) {
    UseClass(classId);
    // An air pass is no knock-down.
    m_knockDown = 0;
    m_eventKind = 26;
    m_ranges[0] = m_ranges[1] = DistanceRange{10.0f, 60.0f};
}

int32_t PaAirPass::SetContactKind(int32_t kind) {
    // The base call has to come first, because SetRanges chooses by the contact kind it stores.
    const int32_t answer = PaPass::SetContactKind(kind);
    SetRanges();
    return answer;
}

void PaAirPass::MoveToAndWait(const Vector3& position, float time, bool exact) {
    // The receiver is let go before the move starts, so the wait is not tied to the one picked
    // earlier.
    ReleaseReceiver();
    PaPass::MoveToAndWait(position, time, exact);
}

int32_t PaAirPass::GetLoftKind() const {
    // The length includes the height difference. From 30 m on, and for any pass flagged as a
    // knock-down, the strike is the lofted one.
    if ((m_target - m_origin).Length() >= kLoftedDistance || m_knockDown) return 2;
    return 0;
}

// Reads the origin afresh from the ball, settles the target's height, holds the distance to the
// range, and then times the pass by heading skill or by kicking skill.
float PaAirPass::SetUpLaunch(float distance) {
    if (const Game* game = Game::m_pInstance) {
        const BallVec ball = game->GetBall().GetPhysics().GetPosition();
        m_origin = Vector3(ball.x, ball.y, ball.z, 1.0f);
    }
    m_target.y = m_origin.y;
    const bool header = IsHeaderContact(m_nContactKind);
    // A ball on the ground, or one that is headed, comes down to the ground. Only a ball kicked
    // from above the ground keeps a target at its own height.
    if (m_origin.y <= kBallRadius || header) m_target.y = kBallRadius;
    const DistanceRange range = m_ranges[0];
    if (distance < range.min) distance = range.min;
    if (distance > range.max) distance = range.max;
    Player* player = GetPlayer();
    if (header) {
        const float skill = (Ability(player, kHeadingJump) + Ability(player, kHeadingAccuracy)) * 0.5f;
        return SetUpHeaderLaunch(skill, distance);
    }
    float bonus = 0.0f;
    const uint8_t position = player ? player->GetPositionCode() : uint8_t(0);
    // The position code supplies up to half of the skill and the two passing abilities a quarter
    // each. Code 3 with both abilities at 0.8 gives 0.9, and a higher value means a quicker
    // flight.
    if (position == 3 || position == 4) bonus = 0.5f;
    else if (position == 5) bonus = 0.25f;
    const float skill = bonus + 0.25f * Ability(player, kPassingAccuracy) + 0.25f * Ability(player, kPassingVision);
    return SetUpKickLaunch(skill, distance);
}

float PaAirPass::SetUpKickLaunch(float skill, float distance) {
    // The skill is recorded as it was handed in; the cap at 1 applies only to the flight time.
    RecordLaunch(2, skill, distance);
    return AirPassFlightTime(skill > 1.0f ? 1.0f : skill, distance, FramesPerSecond());
}

void PaAirPass::SetRanges() {
    switch (m_nContactKind) {
        case 0:
            m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 17.0f};
            m_eventKind = 16;
            break;
        case 1:
        case 3:
        case 4:
        case 6:
            m_ranges[0] = m_ranges[1] = DistanceRange{10.0f, 60.0f};
            m_eventKind = 15;
            break;
        // The ranges are left as they were for kind 22; PaThrowIn, which uses that kind, sets its
        // own in an override.
        case 22: m_eventKind = 8; break;
        // Other kinds get the full range and keep the event kind they had, such as the 26 from the
        // constructor.
        default: m_ranges[0] = m_ranges[1] = DistanceRange{10.0f, 60.0f}; break;
    }
}

void PaAirPass::SetAngleTolerance() {
    const Player* passer = GetPlayer();
    // 20 degrees, or 25 when the passer has a controller; the constant below converts to radians.
    float degrees = 20.0f;
    if (passer && passer->GetController()) degrees += 5.0f;
    m_fAngleTolerance = degrees * 0.017453292f;
}

void PaAirPass::TailorRange(float strength) {
    const Player* passer = GetPlayer();
    float s = strength;
    // A kicked clearance ignores the strength asked for and uses the player's kick power with a
    // little chance mixed in. It is also spared the turning limit below, which applies to the
    // other air passes.
    if (IsA(CLASS_PADEFENSIVECLEARANCE) && m_nContactKind != 0)
        s = Ability(passer, kKickPower, 0.5f) * (0.9f + Random::FloatGenerator().GetFloat(0.1f));
    if (!IsA(CLASS_PADEFENSIVECLEARANCE)) {
        const float limit = TurnedStrengthLimit(AngleToRun(passer, m_direction));
        if (s > limit) s = limit;
    }
    // The band replaces the range it was cut from. A second call would narrow the band again
    // unless SetRanges has restored the full range first.
    const DistanceRange tailored = TailorAirRange(m_ranges[0], s, Ability(passer, kPassingVision, 0.5f));
    m_ranges[0] = m_ranges[1] = tailored;
    SetAngleTolerance();
}

DistanceRange PaAirPass::GetSpeedRange() const {
    // Only contact kind 2 of an ordinary air pass is adjusted; crosses, clearances and other kinds
    // use their range unchanged.
    if (m_nContactKind != 2 || IsA(CLASS_PACROSS) || IsA(CLASS_PADEFENSIVECLEARANCE)) return m_ranges[0];
    // Towards the opponents' goal the short end moves out to 20 m.
    DistanceRange range = m_ranges[0];
    const Player* passer = GetPlayer();
    const float half = Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 52.5f;
    // A team whose pitch end is 1 plays towards negative x. With no passer or team, positive x is
    // assumed.
    const float goalX = passer && passer->GetTeam() && passer->GetTeam()->GetPitchEnd() == 1 ? -half : half;
    const Vector3 toGoal = Ground(Vector3(goalX, 0.0f, 0.0f, 1.0f) - m_origin);
    const Vector3 d = Ground(m_direction);
    if (toGoal.LengthSquared() > 0.0f && d.LengthSquared() > 0.0f) {
        // 1 for a pass straight at the goal, 0.5 across it and 0 directly away. A near end of 10 m
        // thus becomes 20, 15 or stays 10 m.
        const float factor = (1.0f + toGoal.Normalised().Dot(d.Normalised())) * 0.5f;
        if (range.min < 20.0f) range.min += (20.0f - range.min) * factor;
    }
    return range;
}

void PaAirPass::ComputeLaunch() {
    m_vSpin = Vector3(0.0f, 0.0f, (m_nContactKind == 0 || m_nContactKind == 5) ? 0.05f : -0.2f, 1.0f);
    // These kinds get no curl, only the z spin chosen above.
    if (m_nContactKind == 0 || m_nContactKind == 5 || m_nContactKind == 22) return;
    const Player* passer = GetPlayer();
    // The kicking foot: 10 curls one way, 11 the other.
    const int32_t foot = m_strikeKind;
    if (foot != 10 && foot != 11) return;
    const float curl = (foot == 10 ? 0.65f : -0.65f) * Ability(passer, kPassingAccuracy, 0.5f);
    // The curve is kept only while its middle stays on the pitch.
    const Vector3 line = Ground(m_target - m_origin);
    // A vector across the line and as long as the line itself, so the bulge tested below grows
    // with the pass. Over 30 m, curl 0.325 shifts the middle by 30 * 0.15 * 0.325, about 1.46 m.
    const Vector3 side(-line.z, 0.0f, line.x, 0.0f);
    const Vector3 middle = (m_origin + m_target) * 0.5f + side * (0.15f * curl);
    if (Pitch::m_pInstance && !Pitch::m_pInstance->Contains(middle, 0.0f, true)) return;
    m_vSpin.y = curl;
}

void PaAirPass::LaunchTimed(bool allowLow) {
    Ball* ball = reception::GetBall();
    if (!ball) return;
    const BallPhysics& physics = ball->GetPhysics();
    const float ballHeight = physics.GetPosition().y;
    const BallVec spin(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f);
    // The low category needs a target from 1 cm below to 20 cm above the ball. Knock-downs are
    // kept out of it, and the target is then set to exactly the ball's height.
    if (allowLow && m_target.y >= ballHeight - 0.01f && m_target.y <= ballHeight + 0.2f && !m_knockDown) {
        m_target.y = ballHeight;
        m_launch.SetupAirPass(physics, BallVec(m_target.x, m_target.y, m_target.z, 1.0f), m_fFlightTime, spin);
        return;
    }
    // Solved by the category that holds the target's height above the ball:
    // the short timed category (7 m at most) cut a keeper's punt or throw
    // from his hands, and any pass struck above its target, to 7 m at 9.5 m/s.
    m_launch.SetupAirPassByHeight(physics, BallVec(m_target.x, m_target.y, m_target.z, 1.0f), m_fFlightTime, spin);
}

void PaAirPass::OnStrike() {
    Launch();
    LaunchTimed(true);
}

// ---- The clearance -------------------------------------------------------------------------

PaDefensiveClearance::PaDefensiveClearance(Player* player) : PaAirPass(player, CLASS_PADEFENSIVECLEARANCE) {
    m_eventKind = 13;
    // The distance is for getting the ball away; SetRanges puts the same values back for kicked
    // contacts.
    m_ranges[0] = m_ranges[1] = DistanceRange{40.0f, 60.0f};
}

void PaDefensiveClearance::SetRanges() {
    if (m_nContactKind == 0) {
        // A ball met with contact kind 0 cannot be sent 40 m, so the range and the event kind
        // change together.
        m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 17.0f};
        m_eventKind = 14;
    } else {
        m_ranges[0] = m_ranges[1] = DistanceRange{40.0f, 60.0f};
    }
}

Vector3 ChooseClearancePoint(const ClearanceSetting& setting, Random& random) {
    // The draws are made in separate statements because C++ does not fix the order in which
    // arguments are evaluated. As arguments, the same random sequence could give different
    // clearances.
    const float sideDraw = random.GetFloat01();
    const float lengthDraw = random.GetFloat01();
    return ChooseClearancePoint(setting, sideDraw, lengthDraw);
}

// Starts from the direction of the opponents' goal, turns it by a random amount, holds it to what
// the player can reach from his facing, and then sets the length. All chance comes in through the
// two draws, so equal inputs give equal points.
Vector3 ChooseClearancePoint(const ClearanceSetting& setting, float sideDraw, float lengthDraw) {
    const Vector3& origin = setting.origin;
    // Heading 0 is +x, so a side defending the positive end clears towards pi.
    const float base = setting.defendsPositiveEnd ? kPi : 0.0f;
    // 0 up to 10 m inside the touchline, 1 from 2 m beyond it.
    const float lo = setting.halfWidth - 10.0f, hi = setting.halfWidth + 2.0f;
    float z = std::fabs(origin.z);
    if (z < lo) z = lo;
    if (z > hi) z = hi;
    const float t = (z - lo) / (hi - lo);
    // The turn is at most 0.2 rad, about 11 degrees, and shrinks to nothing as the ball nears the
    // touchline.
    const float r = sideDraw * ((1.0f - t) * 0.2f);
    // In his own half the turn goes towards the nearer touchline, in the opponents' half back
    // towards the middle. With the side attacking +x, an origin at x = -30, z = 10 turns by +r,
    // towards positive z.
    float angle = origin.x * origin.z > 0.0f ? WrapAngleAdd(base, -r) : WrapAngleAdd(base, r);
    Arc reach(setting.facing, setting.facing);
    reach.Widen(2.0943952f);
    angle = reach.Clamp(angle);
    const Vector3 u(std::cos(angle), 0.0f, std::sin(angle), 0.0f);
    // The middle of the range: 50 m for 40 to 60 m.
    float length = (setting.range.min + setting.range.max) * 0.5f;
    // The clearance stops short of the line 20 m into the opponents' half. A
    // player already beyond it (or facing away from it) is not held to it:
    // that limit would send the ball backwards.
    const float line = setting.defendsPositiveEnd ? -20.0f : 20.0f;
    if (u.x != 0.0f) {
        // The distance along the chosen direction to that line. From x = -20 straight ahead it is
        // 40 m, which replaces the 50 m; a negative value means the line lies behind him.
        const float limit = (line - origin.x) / u.x;
        if (limit > 0.0f && limit < length) length = limit;
    }
    // Spreads the length between 95% and 105%. It comes after the limit, so the point can end
    // slightly past the line.
    const float k = 0.95f + lengthDraw * 0.09999996f;
    Vector3 out = origin + u * (length * k);
    out.y = 0.0f;
    out.w = origin.w;
    return out;
}

void PaDefensiveClearance::ChooseTarget(Vector3& out) {
    Player* player = GetPlayer();
    ClearanceSetting setting;
    setting.origin = m_origin;
    setting.facing = player ? Heading(player->GetOrientation()) : 0.0f;
    setting.defendsPositiveEnd = player && player->GetTeam() && player->GetTeam()->GetPitchEnd() == 1;
    setting.halfWidth = Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 34.0f;
    setting.range = m_ranges[0];
    out = ChooseClearancePoint(setting, Random::FloatGenerator());
    // The chosen point lies at height 0 and is raised to where the ball's centre rests.
    out.y = kBallRadius;
}

// ---- The cross -----------------------------------------------------------------------------

PaCross::PaCross(Player* player, int32_t classId) : PaAirPass(player, classId) {
    m_ranges[0] = m_ranges[1] = DistanceRange{10.0f, 50.0f};
}

void PaCross::SetRanges() {
    if (m_nContactKind == 0) {
        m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 17.0f};
        // This event kind is provisional: SetUpTowards exchanges it for one chosen by where the
        // cross is aimed.
        m_eventKind = 16;
    } else {
        m_ranges[0] = m_ranges[1] = DistanceRange{10.0f, 50.0f};
    }
}

void PaCross::ChooseCrossType(float strength) {
    const Player* crosser = GetPlayer();
    const float halfWidth = Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 34.0f;
    // A home position at the exact centre counts as not set, and CrossTypeFor then gives the
    // standard type 1 in open play.
    const bool known = m_vHome.x != 0.0f || m_vHome.z != 0.0f;
    // The formation point across the pitch, mirrored to the crosser's side.
    float lateral = halfWidth > 0.0f ? m_vHome.z / halfWidth : 0.0f;
    if (crosser && crosser->GetPosition().z < 0.0f) lateral = -lateral;
    m_nCrossType = CrossTypeFor(InSetPieceState() || IsA(CLASS_PASETPIECECROSS), strength, known, lateral);
}

int32_t PaCross::SetUpTowards(const Vector3& direction, float power) {
    // The type is settled before the base sets up the pass, because SetUpLaunch picks its time
    // tables by it.
    ChooseCrossType(power);
    const int32_t answer = PaAirPass::SetUpTowards(direction, power);
    // This must follow the base call, which works out m_target.
    if (m_eventKind == 16) {
        const Player* crosser = GetPlayer();
        // Mirrors the pitch so that a positive value is the far side. For a crosser at z = -30, a
        // target at z = 15 gives kind 1, z = 4 gives 16 and z = -8 gives 21.
        const float side = crosser && crosser->GetPosition().z < 0.0f ? 1.0f : -1.0f;
        m_eventKind = CrossKickedKind(m_target.z * side);
    }
    return answer;
}

void PaCross::TailorRange(float strength) {
    PaAirPass::TailorRange(strength);
    float skill = m_fSkill;
    // A negative m_fSkill means that no skill was given, and the player's own passing accuracy is
    // used.
    if (skill < 0.0f) skill = Ability(GetPlayer(), kPassingAccuracy, 0.5f);
    CrossSkillRows(skill, m_nSkillRow, m_fSkillFraction);
}

float PaCross::SetUpLaunch(float distance) {
    // A negative type means none has been chosen yet, as when the launch is set up without
    // SetUpTowards.
    if (m_nCrossType < 0) ChooseCrossType(m_fPower);
    float skill = m_fSkill;
    if (skill < 0.0f) skill = Ability(GetPlayer(), kPassingAccuracy, 0.5f);
    // Worked out again here so that the time does not depend on TailorRange having run before.
    CrossSkillRows(skill, m_nSkillRow, m_fSkillFraction);
    const DistanceRange range = m_ranges[0];
    const float d = distance < range.min ? range.min : (distance > range.max ? range.max : distance);
    // Only a cross to a receiver with the target above 1.5 m uses the header tables. Those are the
    // ones with unplayable columns, so the fallback below matters for them.
    const bool header = m_pReceiver && m_target.y > 1.5f;
    float t = CrossFlightTime(m_nCrossType, m_nSkillRow, m_fSkillFraction, d, header, FramesPerSecond());
    // A type that cannot be played over this distance takes the standard
    // delivery's tables.
    if (t == kUnset) t = CrossFlightTime(1, m_nSkillRow, m_fSkillFraction, d, header, FramesPerSecond());
    return t;
}

float PaCross::GetSideSign(float sideValue) const {
    const Player* crosser = GetPlayer();
    if (!crosser) return sideValue;
    const Vector3 p = crosser->GetPosition(), f = crosser->GetOrientation();
    // Flips the side spin so that both wings mirror each other: the sign depends on the half of
    // the pitch he stands in together with the x direction he faces.
    if ((p.z > 0.0f && f.x > 0.0f) || (p.z <= 0.0f && f.x < 0.0f)) return -sideValue;
    return sideValue;
}

void PaCross::ComputeLaunch() {
    const float a = Ability(GetPlayer(), kPassingAccuracy, 0.5f);
    if (m_nContactKind == 0 || m_nContactKind == 5) {
        // Only the z part is written here; the other spin components keep the values they had.
        m_vSpin.z = 0.05f;
        return;
    }
    float third = 0.05f, side = 0.5f;
    if (m_nCrossType == 0) third = -0.2f, side = 0.5f;
    else if (m_nCrossType == 1) third = 0.25f, side = 0.65f;
    // The side spin scales with accuracy and the x part is a tenth of it, with its sign following
    // the z spin. Type 1 at accuracy 0.8 gives 0.25 on z, 0.52 on y and 0.052 on x before the
    // side's sign.
    m_vSpin.z = third;
    m_vSpin.y = GetSideSign(side) * a;
    m_vSpin.x = m_vSpin.y * (third > 0.0f ? 0.1f : -0.1f);
    m_vSpin.w = 1.0f;
}

// ---- Set-piece passes ----------------------------------------------------------------------

PaSetPieceCross::PaSetPieceCross(Player* player) : PaCross(player, CLASS_PASETPIECECROSS) {
    // Assigned directly and not through SetContactKind, so the 10 to 50 m range from PaCross stays
    // in force.
    m_nContactKind = 2;
    m_bStartedWithoutBall = 0;
    m_bApproachFirst = 0;
    m_mayKnockOn = 0;
}

int32_t PaSetPieceCross::StartPassMotion() {
    MotionUnit::CServerSidePlan* plan = nullptr;
    if (!StartSetPieceKick(*this, m_nContactKind, GetLoftKind(), m_target, plan)) return 0;
    // KeepPlanRef comes before Release, so the plan is held for the pass when the reference from
    // StartSetPieceKick is dropped. Swapping the two could destroy the plan.
    KeepPlanRef(plan);
    plan->Release();
    return 1;
}

PaSetPieceAirPass::PaSetPieceAirPass(Player* player, int32_t classId) : PaAirPass(player, classId) {
    m_nContactKind = 2;
    m_bStartedWithoutBall = 0;
    m_bApproachFirst = 0;
    m_mayKnockOn = 0;
    // The contact kind was assigned directly, so the ranges are refreshed by hand. Inside a
    // constructor this call reaches PaSetPieceAirPass::SetRanges, even when a derived class
    // overrides it.
    SetRanges();
}

void PaSetPieceAirPass::SetRanges() {
    PaAirPass::SetRanges();
    const Player* taker = GetPlayer();
    const PlayerRole* role = taker ? taker->GetCurrentRole() : nullptr;
    // A goal kick gets its own range whatever the contact kind, so this must come after the base
    // has set the usual one.
    if (role && role->IsA(CLASS_PRGOALKICKTAKER)) m_ranges[0] = m_ranges[1] = DistanceRange{20.0f, 65.0f};
}

int32_t PaSetPieceAirPass::StartPassMotion() {
    MotionUnit::CServerSidePlan* plan = nullptr;
    if (!StartSetPieceKick(*this, m_nContactKind, GetLoftKind(), m_target, plan)) return 0;
    KeepPlanRef(plan);
    plan->Release();
    return 1;
}

void PaSetPieceAirPass::OnStrike() {
    if (!m_bDirectLaunch) {
        PaAirPass::OnStrike();
        return;
    }
    Ball* ball = reception::GetBall();
    if (!ball) return;
    // A direct launch is built from direction, power and lift, so neither the target nor the
    // flight time affects where the ball goes.
    const Vector3 v = DirectLaunchVelocity(m_direction, m_fPower, m_fLift, m_bDriven != 0);
    m_launch.SetupFromVelocity(ball->GetPhysics(), BallVec(v.x, v.y, v.z, 0.0f),
                               BallVec(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f));
}

PaThrowIn::PaThrowIn(Player* player) : PaAirPass(player, CLASS_PATHROWIN) {
    m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 30.0f};
    m_nContactKind = 22;
    m_eventKind = 8;
    m_bStartedWithoutBall = 0;
    m_bApproachFirst = 0;
    m_mayKnockOn = 0;
}

void PaThrowIn::SetRanges() {
    // Overrides the ranges by contact kind, so a throw keeps its 5 to 30 m whichever kind is set.
    m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 30.0f};
    m_eventKind = 8;
}

// A target above 1.5 m takes the high curve. The distance is not held to the range here.
float PaThrowIn::SetUpLaunch(float distance) { return ThrowInFlightTime(distance, m_target.y > 1.5f); }

float PaThrowIn::SetUpKickLaunch(float skill, float distance) {
    RecordLaunch(2, skill, distance);
    // This path has no target height to go by and uses the low curve; skill is recorded but does
    // not change the time.
    return ThrowInFlightTime(distance, false);
}

void PaThrowIn::ComputeLaunch() { m_vSpin = Vector3(0.0f, 0.0f, 0.1f, 1.0f); }

void PaThrowIn::Update() {
    // The ball is put back in the thrower's hands on every update until it is struck, ahead of the
    // base update.
    if (!m_bStruck)
        if (Player* thrower = GetPlayer()) thrower->HoldBall();
    PaAirPass::Update();
}

// Looks only at the thrower's own team: a mate within 12 m who stands within 1.5 m of the line to
// the target blocks the throw. Opponents are not considered.
bool PaThrowIn::IsThrowLaneBlocked() const {
    const Player* thrower = GetPlayer();
    const Team* team = thrower ? thrower->GetTeam() : nullptr;
    if (!team) return false;
    const Vector3 from = thrower->GetPosition();
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* mate = team->GetPlayer(i);
        // The receiver stands at the end of the lane and would otherwise block his own throw.
        if (!mate || mate == thrower || mate == m_pReceiver) continue;
        // 144 is 12 m squared; mates further off are skipped even when they are on the line.
        if (Ground(mate->GetPosition() - from).LengthSquared() > 144.0f) continue;
        if (SquaredDistanceToSegment(mate->GetPosition(), from, m_target) <= 1.5f * 1.5f) return true;
    }
    return false;
}

// ---- Factories ----------------------------------------------------------------------------

namespace {

// The owner arrives as an untyped pointer and is cast without a check, so it has to be a Player.
// The caller gets a newly allocated object.
template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

// Ties each class id to the function that builds it. Make passes only the player, so classes whose
// constructor also takes a class id depend on its default value.
ClassRecord gGroundPassRecord(CLASS_PAGROUNDPASS, &Make<PaGroundPass>);
ClassRecord gThroughPassRecord(CLASS_PATHROUGHGROUNDPASS, &Make<PaThroughGroundPass>);
ClassRecord gKnockDownRecord(CLASS_PAKNOCKDOWN, &Make<PaKnockDown>);
ClassRecord gAirPassRecord(CLASS_PAAIRPASS, &Make<PaAirPass>);
ClassRecord gClearanceRecord(CLASS_PADEFENSIVECLEARANCE, &Make<PaDefensiveClearance>);
ClassRecord gCrossRecord(CLASS_PACROSS, &Make<PaCross>);

}  // namespace

}  // namespace Ai
