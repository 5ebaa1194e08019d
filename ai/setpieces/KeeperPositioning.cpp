// The keeper's record: requests to come out and the modes they give, where
// he stands (guarding, coming out, returning), his reach for the shot, his
// stance, the movement plan that takes him there, and the close-shot block.
#include <cmath>

#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "platform/Print.h"
#include "ai/teamplay/PlayerDefence.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

using reception::Ground;
using reception::GroundDistance;
using reception::GroundUnit;

namespace {

constexpr float kHalfPi = 1.5707963f;
// Beyond this angle off the goal's axis the threat counts as wide.
constexpr float kWideAngle = 1.2207963f;
// Metres of come-out radius per radian, which is 0.4 m per degree. The 27.4 m cap below is
// therefore reached with 68.5 degrees in hand.
constexpr float kRadiusPerRadian = 22.918312f;
constexpr float kMaxComeOutRadius = 27.4f;
// Stands for a time, in seconds, when no run could be stepped at all. It lies far above the 120 s
// that 600 steps of 0.2 s can reach, so it loses a comparison with a stepped time.
constexpr float kNoPoint = 999.0f;
// The carrier's run is stepped for at most this many steps of 0.2 s.
constexpr int32_t kMaxRunSteps = 600;
constexpr float kShortRun = 6.0f;
constexpr float kShortRunPace = 0.3f;

const Team* TeamOf(const Player* player) { return player ? player->GetTeam() : nullptr; }

Vector3 GoalCentre(const PitchGoal& goal) { return Vector3(goal.GetGoalLineX(), 0.0f, 0.0f, 1.0f); }

float HalfLength() { return Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f; }

// Without a pitch every point counts as on it, so the run estimate then ends on its step limit or
// on a meeting.
bool OnPitch(const Vector3& p, float margin = 0.0f) {
    return Pitch::m_pInstance ? Pitch::m_pInstance->Contains(p, margin, true) : true;
}

bool InArea(const Team* team, const Vector3& p, float margin) {
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    return area && area->Contains(p, margin, true);
}

float Ability(const Player* player, int32_t id) { return GetBaseAbility(player, id, 0.5f); }

// The bisector of the angle the goal mouth subtends at t, pointing away
// from the goal.
Vector3 MouthBisector(const PitchGoal& goal, const Vector3& t) {
    // Each post gives a unit vector towards t. Being of equal length, their sum halves the angle
    // between them however far off each post is.
    const float w = 0.5f * goal.GetMouthWidth();
    const Vector3 a = GroundUnit(t - Vector3(goal.GetGoalLineX(), 0.0f, w, 1.0f));
    const Vector3 b = GroundUnit(t - Vector3(goal.GetGoalLineX(), 0.0f, -w, 1.0f));
    Vector3 u = GroundUnit(a + b);
    // On the goal line between the posts the two unit vectors cancel: with posts at z = 3.66 and
    // -3.66 and t at z = 0 they are -1 and +1 along z. The way straight out into the pitch stands
    // in, so that callers have a direction to work with.
    if (u.LengthSquared() <= 0.0f) u = Vector3(goal.GetGoalLineX() > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
    return u;
}

// The foot of the perpendicular from p onto the line through a and b.
Vector3 FootOnLine(const Vector3& p, const Vector3& a, const Vector3& b) {
    // s is the fraction of the way from a to b and is not clamped, so the foot may lie beyond
    // either point. With a = (0, 0), b = (10, 0) and p = (4, 3), s is 0.4 and the foot (4, 0). If
    // a and b coincide there is no line and a itself is the answer.
    const Vector3 d = Ground(b - a);
    const float l2 = d.LengthSquared();
    if (l2 <= 0.0f) return a;
    const float s = Ground(p - a).Dot(d) / l2;
    Vector3 q = a + d * s;
    q.y = 0.0f;
    q.w = 1.0f;
    return q;
}

bool IsControlWithContact(const PlayerAction* action) {
    // The class test has to come before the cast. A true answer tells GetComeOutPosition that the
    // action's contact point can serve as the threat.
    if (!action || !action->IsA(CLASS_PACONTROL)) return false;
    const auto* control = static_cast<const PaOneTime*>(action);
    return control->IsContactMotionPending() && control->GetPlan() != nullptr;
}

// Officials are characters but not players, so they are ruled out before the cast and give no
// action.
PlayerAction* ActionOf(const Character* c) {
    return c && !c->IsOfficial() ? static_cast<const Player*>(c)->GetCurrentAction() : nullptr;
}

}  // namespace

// ---- Requests and modes -------------------------------------------------------

int32_t KeeperData::GetMode(bool consume) {
    // A consuming call takes up the pending request, and posts a stay when none is pending. To
    // keep a come-out going it must be posted again before the next consuming call. RefreshStance
    // and UpdateMovement both consume; GetTargetPosition passes false and leaves the request
    // pending.
    if (consume) {
        if (!m_bPending) PostRequest(kRequestStay);
        m_bPending = 0;
    }
    // m_bOut outlives the request: once it has sent him out he is in the returning mode, not
    // guarding, until he is within 5 m of the goal centre.
    if (m_nRequestKind != kRequestStay) {
        m_bOut = 1;
        return kModeComeOut;
    }
    if (m_bReset) return kModeReset;
    const Team* team = TeamOf(m_pPlayer);
    // InArea is false for a null team, so past this line the team is known to exist and can be
    // dereferenced.
    if (!m_pPlayer || !InArea(team, m_pPlayer->GetPosition(), -5.0f)) return kModeFarOut;
    if (const PitchGoal* goal = team->GetOwnGoal())
        if (GroundDistance(m_pPlayer->GetPosition(), GoalCentre(*goal)) < 5.0f) m_bOut = 0;
    return m_bOut ? kModeReturning : kModeGuard;
}

// ---- Where he stands -------------------------------------------------------------

Character* KeeperData::GetCarrier() {
    // The order matters: a holder wins over a second holder, and the expected winner of the
    // reception counts when nobody has the ball. The result may be the keeper himself or an
    // official, so callers test for the cases that matter to them.
    const Ball* ball = reception::GetBall();
    if (!ball) return nullptr;
    if (Character* c = ball->GetHolder()) return c;
    if (Character* c = ball->GetSecondHolder()) return c;
    return ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->GetWinner() : nullptr;
}

// Reads the mode without using up the request, so it can be asked before UpdateMovement. Returning
// and far out share the default case, which runs the come-out geometry with its returning flag.
Vector3 KeeperData::GetTargetPosition() {
    switch (GetMode(false)) {
        case kModeGuard: return GetGuardPosition(false);
        case kModeComeOut: return GetComeOutPosition(false);
        case kModeReset: {
            const ReceiverCore* core = ReceiverCore::m_pInstance;
            const Team* team = TeamOf(m_pPlayer);
            Character* receiver = core && team ? core->GetReceiver(1 - team->GetIndex()) : nullptr;
            return receiver ? receiver->GetTargetPosition() : GetGuardPosition(false);
        }
        default: return GetComeOutPosition(true);
    }
}

// Puts him on the bisector of the goal mouth as seen from the threat, at a depth that grows with
// the threat's distance and shrinks as its angle widens. With the flag set, the carrier's heading
// is ignored and the shallower advance is used whoever has the ball.
Vector3 KeeperData::GetGuardPosition(bool flag) {
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal) return m_pPlayer ? m_pPlayer->GetPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const float gx = goal->GetGoalLineX();
    const float line = std::fabs(gx);
    const float w = goal->GetMouthWidth();
    const float f = HalfLength();
    const Vector3 g = GoalCentre(*goal);

    // The threat: the ball, pulled 2 m inside a goal line it lies on or
    // beyond, or where a carrier not controlling it is heading.
    Vector3 t = reception::BallPosition();
    if (t.x >= line) t.x = line - 2.0f;
    if (t.x <= -line) t.x = -line + 2.0f;
    Character* carrier = GetCarrier();
    if (carrier && carrier != m_pPlayer && !flag) {
        const PlayerAction* action = ActionOf(carrier);
        if (!(action && action->IsA(CLASS_PACONTROL))) t = carrier->GetTargetPosition();
    }
    t.y = 0.0f;
    t.w = 1.0f;

    // The angle is 0 for a threat straight in front and nears a quarter turn as it closes on the
    // goal line. What follows uses its size.
    const Vector3 u = MouthBisector(*goal, t);
    const Vector3 d(-gx, 0.0f, 0.0f, 0.0f);
    float a = ArcCos(u.Dot(d) / (u.Length() * d.Length()));
    // The y of d x u is gx u.z.
    if (gx * u.z < 0.0f) a = -a;

    // Near the goal line the bisector no longer gives a useful spot, so a threat short of the
    // pitch's end sends him to a post, 0.8 m off the line. A threat at or beyond the end leaves
    // him central, 0.7 m off the line.
    if (std::fabs(a) > kWideAngle || std::fabs(t.x) > line) {
        const float off = gx > 0.0f ? gx - 0.8f : gx + 0.8f;
        if (t.z > 0.5f * w && std::fabs(t.x) < f) return Vector3(off, 0.0f, 0.5f * w, 1.0f);
        if (std::fabs(t.x) < f) return Vector3(off, 0.0f, -0.5f * w, 1.0f);
        Vector3 p(gx > 0.0f ? gx - 0.7f : gx + 0.7f, 0.0f, 0.0f, 1.0f);
        if (Ball* ball = reception::GetBall()) {
            ball->EnsurePrediction();
            // He shifts from the centre when the ball is due to go out beyond this limit, and then
            // stops 0.7 m inside the post. With a 7.32 m mouth the limit is 2.96 m: an exit at z =
            // 5 puts him at 2.96, one at z = 2 leaves him at 0.
            const float limit = 0.5f * w - 0.7f;
            const float z = ball->GetPredictedExitPoint().z;
            if (ball->WillGoOut() && std::fabs(z) > limit) p.z = z > 0.0f ? limit : -limit;
        }
        return p;
    }

    // k is 1 straight in front and about 0.22 at the wide limit, so the basic depth runs from 1.9
    // m down to about 0.73 m. Example: half length 52.5 m, ball 26.25 m out in front, team
    // defending: the advance is 6.75 / 3.2 = 2.11 m and the depth 4.01 m. In other possession
    // states it is 6.75 * 0.5 = 3.375 m, giving 5.275 m.
    const float k = (kHalfPi - std::fabs(a)) / kHalfPi;
    const float d0 = 0.4f + 1.5f * k;
    float advance = 13.5f * std::fmin(GroundDistance(t, g), f) / f;
    const int32_t state = team->GetPossessionState();
    if (flag || state == Team::kDefending || state == Team::kContested)
        advance /= 3.2f;
    else
        advance *= 0.5f;
    // While the newest touch is a cross and the ball is within 50 m of him, the advance is cut
    // again, which holds him nearer his line. The 2.11 m of the example above becomes 0.57 m.
    const PlayerAction* newest = reception::NewestTouch();
    if (newest && newest->IsA(CLASS_PACROSS) && m_pPlayer &&
        Ground(reception::BallPosition() - m_pPlayer->GetPosition()).LengthSquared() < 2500.0f)
        advance /= 3.7f;
    const float depth = d0 + k * advance;
    // Slides from the threat along the bisector until x equals standX. For u = (-0.8, 0.6), t =
    // (42.5, 7.5) and standX = 50.5 the factor is 10 and the spot (50.5, 1.5). With u almost
    // parallel to the goal line the division would blow up, so the threat's own point is kept.
    const float standX = gx > 0.0f ? gx - depth : gx + depth;
    Vector3 p = t;
    if (std::fabs(u.x) > 1e-6f) p = t - u * ((standX - t.x) / -u.x);
    p.y = 0.0f;
    p.w = 1.0f;
    // A spot within about 1.73 m of another carrier would put the two on top of each other, so it
    // moves 1.5 m across, or else 2 m towards his own goal line.
    if (carrier && carrier != m_pPlayer && Ground(carrier->GetPosition() - p).LengthSquared() < 3.0f) {
        if (p.z >= 1.5f)
            p.z -= 1.5f;
        else
            p.x += gx > 0.0f ? 2.0f : -2.0f;
    }
    return p;
}

// Works on the line through the threat along the mouth's bisector: he first gets onto it, then
// moves along it. Coming out, the answer is a point on that line; returning, it falls back to the
// guard position once he is near enough to it. It also stores the point 3 m goalwards of the
// threat, which UpdateMovement reads later.
Vector3 KeeperData::GetComeOutPosition(bool returning) {
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal || !m_pPlayer) return GetGuardPosition(false);
    const Vector3 g = GoalCentre(*goal);
    const Vector3 k = Ground(m_pPlayer->GetPosition()) + Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    // A tenth of a second of his present run, used to judge his gap to the line from where he is
    // about to be.
    const float look = m_pPlayer->GetSpeed() / 10.0f;

    Vector3 t = reception::BallPosition();
    bool carried = false;
    Character* carrier = GetCarrier();
    if (carrier) {
        PlayerAction* action = ActionOf(carrier);
        if (!(action && action->IsA(CLASS_PACONTROL))) {
            t = carrier->GetTargetPosition();
            carried = true;
        } else if (IsControlWithContact(action)) {
            t = static_cast<PaOneTime*>(action)->GetContactPoint();
            carried = true;
        }
    }
    t.y = 0.0f;
    t.w = 1.0f;
    const Vector3 u = MouthBisector(*goal, t);
    Vector3 e = t - u * 3.0f;
    e.w = 1.0f;
    m_vComeOutPoint = e;

    Vector3 kAhead = k + GroundUnit(t - k) * look;
    kAhead.w = 1.0f;
    const Vector3 q = FootOnLine(kAhead, e, t);
    const float qGap = GroundDistance(q, kAhead);
    // Within 1 m he counts as on the line already, so he goes straight for the come-out point or,
    // when returning, for his guard position.
    if (qGap < 1.0f) return returning ? GetGuardPosition(false) : e;
    const Vector3 r = FootOnLine(k, e, t);
    // With no contact point or heading to aim at, he heads for the nearest point of the line,
    // provided it is nearer the goal than the ball is.
    if (!carried) {
        if (GroundDistance(r, g) < GroundDistance(t, g)) return r;
        return returning ? GetGuardPosition(false) : e;
    }
    const float c = GroundDistance(carrier->GetPosition(), carrier->GetTargetPosition());
    // While the carrier covers c, the keeper is given 0.9 c of running. Reaching the line takes
    // qGap of it, and Pythagoras gives what is left along the line: c = 10 and qGap = 5.4 leave
    // 7.2 m. The absolute value keeps the root real when the gap exceeds his share.
    const float along = std::sqrt(std::fabs(0.81f * c * c - qGap * qGap));
    // u points away from the goal, so the remaining run is added when coming out and taken off
    // when returning.
    Vector3 r2 = r + u * (returning ? -along : along);
    r2.w = 1.0f;
    if (!returning) return GroundDistance(g, e) < GroundDistance(g, r2) ? e : r2;
    return GroundDistance(g, e) < GroundDistance(e, r2) ? GetGuardPosition(false) : r2;
}

// The radius shrinks as the ball nears the goal line's angle. With the goal line at the pitch's
// end, b is a quarter turn: a ball straight in front would give 36 m, capped to 27.4 m, and one 60
// degrees off gives 12 m. Within 0.15 rad of b the radius drops to 0.
float KeeperData::GetComeOutRadius(const Vector3& ball) const {
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal) return 0.0f;
    const float gx = goal->GetGoalLineX();
    const Vector3 g = GoalCentre(*goal);
    const Vector3 d(-gx, 0.0f, 0.0f, 0.0f);
    auto angle = [&](const Vector3& p) {
        const Vector3 v = Ground(p - g);
        const float l = v.Length();
        return l > 0.0f ? ArcCos(v.Dot(d) / (l * d.Length())) : 0.0f;
    };
    const float f = HalfLength();
    const Vector3 post(gx > 0.0f ? f : -f, 0.0f, 0.5f * goal->GetMouthWidth(), 1.0f);
    const float b = std::fabs(std::fabs(gx) - f) < 1e-4f ? kHalfPi : angle(post);
    const float a = std::fabs(angle(ball));
    if (a > b - 0.15f) return 0.0f;
    return std::fmin(kMaxComeOutRadius, (b - a) * kRadiusPerRadian);
}

// Steps the carrier's run in a straight line at constant speed and stops at the first point the
// player can reach at top speed by then. A carrier 20 m away running straight at him, both at 5
// m/s, gives about 2 s. On false, point is left untouched, but time is still set: 999 if no
// stepping was possible, otherwise when the run left the pitch or the steps ran out.
bool KeeperData::EstimateInterception(const Player* player, const Character* carrier, Vector3& point, float& time) {
    time = kNoPoint;
    if (!player || !carrier || !OnPitch(player->GetPosition())) return false;
    const float top = player->GetTopSpeed();
    if (top <= 0.0f) return false;
    // A carrier at rest leaves the run where the ball is.
    const Vector3 direction = GroundUnit(carrier->GetDirection());
    // Speed over 5 is the distance covered in one 0.2 s step, so it must change together with the
    // loop's time step.
    const Vector3 step = direction * (carrier->GetSpeed() / 5.0f);
    Vector3 p = reception::BallPosition();
    p.y = 0.0f;
    p.w = 1.0f;
    float t = 0.0f;
    for (int32_t i = 0; i <= kMaxRunSteps; ++i, t += 0.2f, p = p + step) {
        if (!OnPitch(p)) break;
        if (GroundDistance(player->GetPosition(), p) / top <= t) {
            point = p;
            time = t;
            return true;
        }
    }
    time = t;
    return false;
}

void KeeperData::ResetComeOutDelay() {
    const float ability = (Ability(m_pPlayer, kAgility) + Ability(m_pPlayer, kDecisionMaking)) * 0.5f;
    // The delay counts calls of ShouldComeOut, not seconds. A mean ability of 0.5 gives 3.5, cut
    // to 3; full ability gives 0.
    m_nComeOutDelay = int16_t(7.0f * (1.0f - ability));
}

// Decides whether he should leave his line for the carrier. A carrier in the area and close to
// goal settles it at once; otherwise cover by a team-mate, the carrier's direction and the
// distance can each refuse, and a countdown delays the yes.
bool KeeperData::ShouldComeOut() {
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    Character* carrier = GetCarrier();
    // He is the carrier himself when the reception makes him the winner of
    // a shot at him: there is nobody to come out to, and his run off his
    // line (within 5 m of the goal he "came out" at once) left him moving,
    // and beaten, as the ball arrived.
    if (!carrier || carrier == m_pPlayer || !goal || team->GetPossessionState() == Team::kInPossession) {
        ResetComeOutDelay();
        return false;
    }
    const Vector3 g = GoalCentre(*goal);
    const Vector3 c = carrier->GetPosition();
    const bool carrierInArea = InArea(team, c, 0.0f);
    if (Ground(c - g).LengthSquared() < 25.0f && carrierInArea) return true;

    Vector3 meet;
    float tK = 0.0f;
    const bool usable = EstimateInterception(m_pPlayer, carrier, meet, tK);
    // Poor decision making makes him think he gets there sooner than he would, by up to 0.25 s at
    // an ability of 0.5. The result can fall below zero.
    tK -= Random::FloatGenerator().GetFloat(0.5f * (1.0f - Ability(m_pPlayer, kDecisionMaking)));

    const Vector3 k = m_pPlayer->GetPosition();
    const float keeperToCarrier = Ground(k - c).LengthSquared();
    bool covering = tK > 0.0f, between = false;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* p = team->GetPlayer(i);
        if (!p) continue;
        Vector3 point;
        float tM = 0.0f;
        EstimateInterception(p, carrier, point, tM);
        if (tM < tK) covering = true;
        const Vector3 at = p->GetPosition();
        // A team-mate is between them when he is nearer to each of the two than they are to each
        // other. The keeper is in this list too but cannot count himself, as his distance to the
        // carrier equals the limit and the test is strict.
        if (Ground(at - c).LengthSquared() < keeperToCarrier && Ground(at - k).LengthSquared() < keeperToCarrier)
            between = true;
    }
    if (covering && between) {
        ResetComeOutDelay();
        return false;
    }
    const Vector3 run = GroundUnit(carrier->GetDirection());
    const Vector3 toGoal = GroundUnit(g - c);
    // The run must point within 45 degrees of the goal centre; a carrier without a direction does
    // not qualify. The countdown is neither reset nor advanced here, so it resumes if he turns
    // back towards goal.
    if (run.LengthSquared() <= 0.0f || ArcCos(run.Dot(toGoal)) > 0.7853982f) return false;
    // Once he is coming out for a carrier inside the area, the radius and the countdown no longer
    // hold him back.
    if (m_nRequestKind == kRequestComeOut && carrierInArea) return true;
    if (GroundDistance(g, c) > GetComeOutRadius(reception::BallPosition())) {
        ResetComeOutDelay();
        return false;
    }
    // A run that leaves the pitch first gives no point: it counts as
    // outside the area.
    if (!carrierInArea && !(usable && InArea(team, meet, 2.0f))) {
        ResetComeOutDelay();
        return false;
    }
    // The test comes before the decrement, so a delay of 3 gives four refusals and a yes on the
    // fifth call in a row to get this far. Later calls go on answering yes until something resets
    // the delay.
    const bool answer = m_nComeOutDelay < 0;
    --m_nComeOutDelay;
    return answer;
}

bool KeeperData::GetReach(float ballSpeed, float reach[8]) const {
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    // A goal implies a team and so a player, which is why the player needs no test of his own. On
    // false the reach array is left as it was.
    if (!goal) return false;
    const Vector3 k = m_pPlayer->GetPosition();
    // A scale of 1 stands in while he has no motion or no track to read his build from.
    float h = 1.0f;
    if (m_pPlayer->GetMotionHandle())
        if (const MotionUnit::CMotionTrack* track = m_pPlayer->GetMotionTrack()) h = track->GetBodyScale();
    return ComputeReach(GroundDistance(k, GoalCentre(*goal)), GroundDistance(reception::BallPosition(), k), ballSpeed,
                        h, reach);
}

// ---- Stance and movement ---------------------------------------------------------

int32_t KeeperData::ChooseStance(int32_t mode, int32_t& stance) const {
    // The stance is an output set on each path; the return value is 0 when a change from the
    // running motion is due and 1 when it can wait.
    stance = kStancePlain;
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    const Ball* ball = reception::GetBall();
    if (m_pPlayer && goal && ball) {
        const Vector3 b = reception::BallPosition();
        const Vector3 k = m_pPlayer->GetPosition();
        const float distance = GroundDistance(b, k);
        const Character* holder = ball->GetHolder() ? ball->GetHolder() : ball->GetSecondHolder();
        const bool ours = holder && holder->GetTeamIndex() == team->GetIndex();
        const Vector3 g = GoalCentre(*goal);
        // What is left for the set stance is a ball on the pitch, at most 1.5 m high, within 15 m
        // of him and at least 0.2 m further from the goal than he is. A ball that is past him gets
        // the plain stance.
        const bool plain = !OnPitch(b) || mode == kModeFarOut || distance >= 24.0f || (distance >= 15.0f && ours) ||
                           b.y > 1.5f || distance > 15.0f ||
                           GroundDistance(b, g) < GroundDistance(k, g) + 0.2f;
        if (!plain) stance = kStanceSet;
    }
    const MotionUnit::CServerSidePlan* plan = m_pPlayer ? m_pPlayer->GetMotionHandle() : nullptr;
    if (!plan) return 1;
    int32_t running = 0;
    plan->GetParam(MotionUnit::kParamMotionId, running);
    const float frame = reception::FrameTime();
    // Whole frames since the role began, so that a change is reported on each third frame. The
    // small addition stops rounding from losing a frame: 2.9999 would otherwise be cut to 2.
    const int32_t frames = frame > 0.0f ? int32_t((GetAiTime() - m_fRoleEnterTime) / frame + 1e-3f) : 0;
    return running != stance && frames % 3 == 0 ? 0 : 1;
}

void KeeperData::RefreshStance() {
    if (!m_pPlayer) return;
    int32_t stance = kStancePlain;
    // This uses up the pending request just as UpdateMovement does, so a second consuming call
    // with no new request in between finds a stay.
    ChooseStance(GetMode(true), stance);
    m_pPlayer->RequestMotion(stance, 0);
}

namespace {

// The arrival time from the reception winner's predicted interception, or
// -1 without one.
float WinnerArrival() {
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    Character* winner = core ? core->GetWinner() : nullptr;
    if (!winner || winner->IsOfficial()) return -1.0f;
    const PlayerRole* role = static_cast<Player*>(winner)->GetCurrentRole();
    // An absolute AI time, turned below into seconds from now and capped at 10. The test against
    // 9e19 treats a huge value as no prediction.
    const float at = core->GetPredictedInterceptTime();
    if (!role || !role->IsA(CLASS_PRRECEIVER) || at >= 9e19f) return -1.0f;
    const float t = at - GetAiTime();
    return t < 10.0f ? t : 10.0f;
}

bool IssueMovement(Player* keeper, const Vector3& target, bool urgent, float arrival, int32_t stance) {
    // His own plan towards his movement target (set just before): no
    // team-mate avoidance and no limits on the pace. The sample disc has no
    // fast run for a short way, so within 6 m the keeper steps there at the
    // walking pace the outfield roles use. An urgent run keeps the ball in
    // view; an arrival time times the run to the interception.
    (void)target;
    if (keeper->IsMotionLocked()) return false;
    MovementRequest request;
    request.target = keeper->GetTargetPosition();
    request.options = 1;
    request.speedFactor =
        GroundDistance(keeper->GetTargetPosition(), keeper->GetPosition()) > kShortRun ? 1.0f : kShortRunPace;
    request.facingMode = urgent ? MovementRequest::kFaceBall : MovementRequest::kNoFacing;
    request.motionId = stance;
    request.arrivalTime = arrival;
    return keeper->SubmitMovementPlan(request);
}

}  // namespace

void KeeperData::UpdateMovement(const Vector3& wanted) {
    if (!m_pPlayer) return;
    Vector3 target = wanted;
    if (Pitch::m_pInstance) Pitch::m_pInstance->ClampInside(target, 0.0f);
    const int32_t role = m_pPlayer->GetCurrentRoleId();
    if (role != CLASS_PRKEEPER && role != CLASS_PRKEEPERRCV) {
        // Outside his two keeper roles, an activity begun less than a frame ago is left alone.
        // This return comes before GetMode(true), so the pending request is not used up.
        const PlayerBehaviour* activity = m_pPlayer->GetActivity();
        if (activity && GetAiTime() - activity->GetStartTime() < reception::FrameTime()) return;
    }
    const int32_t mode = GetMode(true);
    int32_t stance = kStancePlain;
    ChooseStance(mode, stance);
    const Vector3 k = m_pPlayer->GetPosition();
    // The square of 0.3 m: nearer than that he counts as having arrived, and a target that shifts
    // by less does not bring a new plan unless the mode changes.
    const bool away = Ground(target - k).LengthSquared() > 0.09f;
    // A stance played when a motion ended replaces his run: he sets off
    // again while he is still away from the target.
    const bool standing = m_pPlayer->GetPlanType() != MotionUnit::kPlanMovement;
    const bool moved = away && (standing || Ground(target - m_pPlayer->GetTargetPosition()).LengthSquared() > 0.09f);
    if (mode != m_nLastMode || moved) {
        m_bPlanIssued = 1;
        m_pPlayer->SetTargetPosition(target, 0.09f);
        // Measured against the point GetComeOutPosition stored last. Guarding does not refresh it,
        // so it can date from an earlier call.
        const bool offLine = std::fabs(k.z - m_vComeOutPoint.z) > 2.0f;
        const PlayerAction* newest = reception::NewestTouch();
        const bool urgent = mode != kModeFarOut || (newest && newest->IsA(CLASS_PASHOT));
        float arrival = -1.0f;
        if (offLine && (mode == kModeComeOut || mode == kModeReturning || stance == kStanceSet || urgent))
            arrival = WinnerArrival();
        // A refused plan goes once more, plain.
        if (!IssueMovement(m_pPlayer, target, urgent, arrival, stance))
            IssueMovement(m_pPlayer, target, false, -1.0f, kStancePlain);
    }
    if (m_nLastMode >= 0 && mode != m_nLastMode) {
        // Indexed by the mode's value, so the order must follow the mode constants, and a new mode
        // needs a name here and a new upper bound below.
        static const char* const kModeNames[] = {"guard his goal", "come out", "return to his line", "meet the bounce",
                                                 "come back from far out"};
        platform::Printf("AI: keeper %d (team %d) decides: %s at %.2f s\n", int(m_pPlayer->GetPlayerId()),
                         int(m_pPlayer->GetTeamIndex()), kModeNames[mode >= 0 && mode <= kModeFarOut ? mode : 0],
                         double(GetAiTime()));
    }
    // Has to stay after the comparisons above, which need the previous mode to notice a change.
    m_nLastMode = mode;
}

// ---- Close shots and tackles -------------------------------------------------------

PaKeeperBlock* KeeperData::CheckCloseShotBlock() {
    // Answers with a new block action, or null when there is nothing to block. A keeper already
    // busy with an action is not interrupted.
    if (!m_pPlayer || m_pPlayer->GetCurrentAction()) return nullptr;
    const Team* team = TeamOf(m_pPlayer);
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    Character* o = GetCarrier();
    if (!goal || !o || o->IsOfficial() || o->GetTeamIndex() == team->GetIndex()) return nullptr;
    const Vector3 g = GoalCentre(*goal);
    const Vector3 k = m_pPlayer->GetPosition();
    const Vector3 op = o->GetPosition();
    // The block needs the keeper on the goal side of the shooter, both in distance to the goal
    // centre and along the pitch.
    if (GroundDistance(op, g) < GroundDistance(k, g) || std::fabs(k.x) < std::fabs(op.x)) return nullptr;
    PlayerAction* action = ActionOf(o);
    if (!action || !action->IsA(CLASS_PASHOT)) return nullptr;
    auto* shot = static_cast<PaShot*>(action);
    if (!KeeperShotView::IsInStrikePhase(*shot)) return nullptr;
    const float v = KeeperShotView::GetSpeed(*shot);
    if (KeeperShotView::IsReverse(*shot)) {
        const float start = shot->GetStartTime();
        // The start time identifies the shot. Once a roll has led to no block it is stored, so
        // later calls during the same shot do not roll again.
        if (start <= m_fLastShotSeen || GroundDistance(reception::BallPosition(), k) > 4.0f) return nullptr;
        const float roll = Random::FloatGenerator().GetFloat(2.0f) - 1.0f;
        if (roll >= Ability(m_pPlayer, kDecisionMaking) + Ability(m_pPlayer, kShotStopping))
            return PaKeeperBlock::Make(m_pPlayer, PaKeeperBlock::kReflexBlock, v);
        m_fLastShotSeen = start;
        return nullptr;
    }
    // The ball must reach him within 0.32 s: at 25 m/s that means a shot struck at most 8 m away.
    // The speed test comes first because it guards the division.
    if (v <= 0.0f || GroundDistance(shot->GetOrigin(), k) / v > 0.32f) return nullptr;
    return PaKeeperBlock::Make(m_pPlayer, PaKeeperBlock::kShotBlock, v);
}

bool KeeperData::CheckTackle() {
    // A keeper with a tackle brain and an opponent on the ball, after the
    // other side touched it last: his tackle decision runs.
    const TackleBrain* brain = m_pPlayer ? m_pPlayer->GetTackleBrain() : nullptr;
    const Ball* ball = reception::GetBall();
    const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
    if (!brain || !TackleBrain::FindTarget(m_pPlayer)) return false;
    if (!last || last->IsOfficial() || last->GetTeamIndex() == m_pPlayer->GetTeamIndex()) return false;
    return m_pPlayer->UpdateTackleDecision() != 0;
}

int32_t KeeperData::GetRecoveryStyle(float speed, float time) const {
    // The opponents' receiver when he is the reception's winner: his
    // predicted time is the one the core keeps.
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    const Team* team = TeamOf(m_pPlayer);
    if (core && team) {
        const Character* opponent = core->GetReceiver(1 - team->GetIndex());
        // The opponent counts as close when he is due no later than half a second after the given
        // time. At 100 s, with a time of 1 s and a predicted 101.4 s, 100.9 is below 101 and the
        // style is 2, whatever the speed.
        if (opponent && core->GetWinner() == opponent && core->GetPredictedInterceptTime() - 0.5f < GetAiTime() + time)
            return 2;
    }
    return speed >= 16.0f ? 2 : 0;
}

}  // namespace Ai
