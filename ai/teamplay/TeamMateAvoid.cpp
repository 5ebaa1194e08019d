/*
 * Steers a player around others by rewriting his movement request, or leaves the request alone
 * when nobody has to be avoided. Update looks first at the team-mate on the ball and then at the
 * nearest player, asks whether the owner must give way, and hands the candidate to Evaluate.
 * Evaluate is a small state machine: it compares the squared distance to the other's projected
 * point with radii chosen by the other's priority, then backs off, stands, slows down or
 * side-steps. The state, the avoided player and the previous target carry over between frames,
 * which keeps decisions from flickering. FillMotionParameters reads the state that Update left, so
 * it belongs after Update.
 */
#include "ai/teamplay/TeamMateAvoid.h"

#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionHistory.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TuningFiles.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamSituation.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// One set of values for all avoiders. Evaluate keeps a pointer into its zones, so assigning new
// tuning also changes the radii behind pointers already held.
TeamMateAvoidTuning gTuning;

constexpr float kDegrees = 0.01745329f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kPi = 3.14159265f;
// Backing off turns aside when the avoided player comes almost straight on.
constexpr float kBackOffConeCos = 0.965926f;
// Stored in radians, because BackOff passes it straight to cos and sin.
constexpr float kBackOffTurn = 20.0f * kDegrees;
// A changed target beyond the offside line stops this far short of it.
constexpr float kOffsideMargin = 1.0f;
// The motion a player backs off with, and how fast he goes while backing
// off or slowing down (the slowest plain request).
constexpr int32_t kBackOffMotion = 7;
constexpr float kSlowSpeedFactor = 0.15f;

// The order matters: element i fills zones[i], and Evaluate picks the zone by the number
// GetPriority returns.
const char* const kPriorityNames[TeamMateAvoidTuning::kPriorities] = {"NoPriority", "LowPriority", "MediumPriority",
                                                                       "HighPriority", "PwbPriority"};

Vector3 Ground(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }
float GroundLengthSq(const Vector3& v) { return v.x * v.x + v.z * v.z; }

// Drops the height and normalises what is left. Below a length of about 0.00001 the fallback comes
// back as given, neither flattened nor normalised, so callers pass one that is already a ground
// unit vector.
Vector3 UnitOr(const Vector3& v, const Vector3& fallback) {
    const Vector3 g = Ground(v);
    const float sq = GroundLengthSq(g);
    return sq > 1e-10f ? g * (1.0f / std::sqrt(sq)) : fallback;
}

// The angle in radians from +x towards +z, between -pi and pi. Differences of two bearings
// therefore need wrapping, as BackOff does.
float Bearing(const Vector3& v) { return std::atan2(v.z, v.x); }

// The other's direction of motion: his facing when it is not a unit vector.
Vector3 MotionDirection(const Player& other) {
    const Vector3 d = Ground(other.GetDirection());
    // The limit applies to the squared length, so it accepts lengths down to about 0.995 and
    // tolerates rounding in a unit vector.
    if (GroundLengthSq(d) < 0.99f) return Ground(other.GetOrientation());
    return d;
}

float ReadValue(const char* file, const char* name, XmlNode* element, const char* key) {
    const XmlNode* node = element ? element->SelectSingleNode(key) : nullptr;
    // The value is read through node right after this, so the code relies on FatalErrorf not
    // returning. A null element ends here too.
    if (!node) FatalErrorf("%s: AI tuning section \"%s\" has no %s", TuningFileName(file), name, key);
    const float value = node->NodeFloatValue();
    // Written as a negated comparison so that a NaN is refused along with negative numbers.
    if (!(value >= 0.0f)) FatalErrorf("%s: AI tuning section \"%s\": %s is negative", TuningFileName(file), name, key);
    return value;
}

}  // namespace

bool TeamMateAvoid::ms_enabled = true;

const TeamMateAvoidTuning& GetTeamMateAvoidTuning() { return gTuning; }
void SetTeamMateAvoidTuning(const TeamMateAvoidTuning& tuning) { gTuning = tuning; }

void ReadTeamMateAvoid(XmlNode* section, const char* name, const char* file) {
    // The defaults come back first, so a null section leaves the default tuning rather than values
    // from an earlier read.
    gTuning = TeamMateAvoidTuning{};
    if (!section) return;
    if (!name) name = "TeamMateAvoid";
    for (int32_t i = 0; i < TeamMateAvoidTuning::kPriorities; ++i) {
        XmlNode* element = section->SelectSingleNode(kPriorityNames[i]);
        if (!element)
            FatalErrorf("%s: AI tuning section \"%s\" has no %s", TuningFileName(file), name, kPriorityNames[i]);
        AvoidanceZones& z = gTuning.zones[i];
        z.exclusion = ReadValue(file, name, element, "ExclusionZoneRadius");
        z.backOff = ReadValue(file, name, element, "BackOffZoneRadius");
        z.stopStanding = ReadValue(file, name, element, "StopStandingRadius");
        z.attemptEvade = ReadValue(file, name, element, "AttemptEvadeRadius");
        // This radius is kept only as its square, since it is used just for comparing distances.
        // The exclusion and evade radii are also needed unsquared, to place points.
        const float consider = ReadValue(file, name, element, "ConsiderRadius");
        z.exclusionSq = z.exclusion * z.exclusion;
        z.backOffSq = z.backOff * z.backOff;
        z.stopStandingSq = z.stopStanding * z.stopStanding;
        z.attemptEvadeSq = z.attemptEvade * z.attemptEvade;
        z.considerSq = consider * consider;
        // How far from the avoided player BackOff puts its target: radii of 2 and 4 give 3, which
        // is outside the back-off zone but still inside the evade zone.
        z.meanBackOffEvade = 0.5f * (z.backOff + z.attemptEvade);
    }
    // Angles are stored as cosines so that CanCarryOn can compare them with a dot product
    // directly. A wider angle gives a smaller cosine: 60 degrees becomes 0.5.
    gTuning.carryOnInFrontCos = std::cos(ReadValue(file, name, section, "CarryOnAngleForInFront") * kDegrees);
    gTuning.carryOnBehindCos = std::cos(ReadValue(file, name, section, "CarryOnAngleForBehind") * kDegrees);
    gTuning.evadeInFrontExtraDistFactor = ReadValue(file, name, section, "EvadeInFrontExtraDistFactor");
    gTuning.evadeUpdatePeriod = ReadValue(file, name, section, "EvadeUpdatePeriod");
    const float ss = ReadValue(file, name, section, "SignificantMovementSS");
    const float other = ReadValue(file, name, section, "SignificantMovementOther");
    gTuning.significantMovementSSSq = ss * ss;
    gTuning.significantMovementOtherSq = other * other;
}

// ---- Priorities and ratings ------------------------------------------------------

int32_t TeamMateAvoid::GetPriority(const Player& player) {
    // Having the ball outranks whatever the role says. A player without a role counts as 0, and
    // the clamp keeps the result usable as an index into the zones.
    if (player.HasBall()) return kWithBall;
    const PlayerRole* role = player.GetCurrentRole();
    const int32_t priority = role ? role->GetAvoidancePriority() : 0;
    return priority < 0 ? 0 : priority > kWithBall ? kWithBall : priority;
}

// Integer division drops the remainder, so a sum of 7250 rates 72. Because only the low byte is
// kept, a sum of 25600 gives 256 and wraps to 0.
int32_t TeamMateAvoid::GetRating(const Player& player) {
    // The weighted sum over 100, its low byte kept.
    return int32_t((uint32_t(player.GetOverallRatingSum()) / 100u) & 0xFFu);
}

// The comparisons are strict, so two players never both give way to each other. Between team-mates
// priority decides, then rating, then index, where the lower index yields. Opponents with no
// priority and equal ratings do not yield to each other at all.
bool TeamMateAvoid::ShouldGiveWayTo(const Player& other) const {
    const Player& owner = *m_pOwner;
    if (&other == &owner) return false;
    // Tested before any priority: a keeper inside his own penalty area is not given way to,
    // whichever side the owner plays for.
    if (other.IsKeeper()) {
        const Team* team = other.GetTeam();
        const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
        if (area && area->Contains(other.GetPosition(), 0.0f, true)) return false;
    }
    const int32_t mine = GetPriority(owner);
    if (mine == kWithBall) return false;
    // The reception's winner is on his way to the ball: giving way to a
    // player standing by a loose ball, he and the other side's winner both
    // stood still beside it and nobody ever played it.
    if (GameServices::BallPlay().GetReceptionWinner() == &owner) return false;
    const int32_t theirs = GetPriority(other);
    if (other.GetTeam() == owner.GetTeam()) {
        if (mine != theirs) return mine < theirs;
        const int32_t myRating = GetRating(owner), theirRating = GetRating(other);
        if (myRating != theirRating) return myRating < theirRating;
        return owner.GetIndex() < other.GetIndex();
    }
    // Opponents are given way to only by a player of no priority.
    if (mine != 0) return false;
    // The owner's priority is 0 here, so an opponent with any higher priority wins without a look
    // at the ratings.
    if (theirs > mine) return true;
    return GetRating(owner) < GetRating(other);
}

// ---- Who to avoid --------------------------------------------------------------------

Player* TeamMateAvoid::FindTeamMateOnBall() {
    const float now = GetAiTime();
    // The answer is kept for the current AI time, including a null one. The exact float comparison
    // works because both values come from the same clock.
    if (m_fOnBallTime == now) return m_pOnBall;
    m_fOnBallTime = now;
    m_pOnBall = nullptr;
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    // The first character found ends the search. If an opponent holds the ball, the own team's
    // receiver is not considered and the result is null.
    Character* character = game->GetBall().GetHolder();
    if (!character) character = game->GetBall().GetSecondHolder();
    if (!character) character = GameServices::BallPlay().GetReceiver(m_pOwner->GetTeamIndex());
    if (character && character != m_pOwner && character->IsA(CLASS_PLAYER) &&
        static_cast<Player*>(character)->GetTeam() == m_pOwner->GetTeam())
        m_pOnBall = static_cast<Player*>(character);
    return m_pOnBall;
}

namespace {
// A player kept from an earlier frame may have left the pitch since.
bool IsOnPitch(const Player* player) {
    // Compares addresses without reading through the pointer, so it can be asked about a player
    // who is no longer in either team.
    const Game* game = Game::m_pInstance;
    if (!game || !player) return false;
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game->GetTeam(side))
            for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
                if (team->GetPlayer(i) == player) return true;
    return false;
}
}  // namespace

Player* TeamMateAvoid::FindNearest() {
    const float now = GetAiTime();
    // The kept player is reused for up to kSearchInterval, so he may no longer be the nearest. A
    // null result fails IsOnPitch and is searched for again on the next call.
    if (m_fNearestTime > -1e20f && now - m_fNearestTime <= kSearchInterval && IsOnPitch(m_pNearest))
        return m_pNearest;
    m_fNearestTime = now;
    m_pNearest = nullptr;
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    float best = 0.0f;
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* p = team->GetPlayer(i);
            if (p == m_pOwner) continue;
            // An opponent with the ball is left out, so this search does not steer a player away
            // from the carrier he may be closing down.
            if (team != m_pOwner->GetTeam() && p->HasBall()) continue;
            const float d = GroundLengthSq(p->GetPosition() - m_pOwner->GetPosition());
            // The null test lets the first candidate in whatever best holds, which is why best can
            // start at 0. On equal distances the earlier one stays.
            if (!m_pNearest || d < best) best = d, m_pNearest = p;
        }
    }
    return m_pNearest;
}

bool TeamMateAvoid::Update(MovementRequest& request) {
    if (!ms_enabled) {
        m_state = kNone;
        m_pAvoided = nullptr;
        return false;
    }
    const TeamRole* teamRole = m_pOwner->GetTeamRole();
    if (teamRole && GetAiTime() < teamRole->GetAvoidanceStartTime()) {
        m_pAvoided = nullptr;
        m_state = kNone;
        return false;
    }
    // Taken before the evaluation, which may replace the target.
    m_targetDistanceSq = GroundLengthSq(request.target - m_pOwner->GetPosition());
    const int32_t before = m_state;
    bool changed = false;
    // The team-mate on the ball comes first. The nearest player gets his turn only if this one
    // needed no avoiding, and by then m_pOnBall is up to date for the check that stops the same
    // player being evaluated twice.
    if (Player* onBall = FindTeamMateOnBall())
        if (ShouldGiveWayTo(*onBall)) changed = Evaluate(*onBall, request);
    if (!changed)
        if (Player* nearest = FindNearest())
            if (nearest != m_pOnBall && ShouldGiveWayTo(*nearest)) changed = Evaluate(*nearest, request);
    // Clearing the evaluation time lets the next encounter be judged at once. The update period
    // thus holds back re-evaluation only while an avoidance is running.
    if (!changed) {
        m_state = kNone;
        if (m_pAvoided) m_pLastAvoided = m_pAvoided;
        m_pAvoided = nullptr;
        m_fEvaluationTime = kUnset;
    } else {
        FinishTarget(request);
    }
    if (m_state != before && GameServices::Program().IsLoggingSteps())
        platform::Printf("AI avoid: team %d player %d evade state %d -> %d (player %d of team %d)\n",
                         int(m_pOwner->GetTeamIndex()), int(m_pOwner->GetIndex()), int(before), int(m_state),
                         m_pAvoided ? int(m_pAvoided->GetIndex()) : -1,
                         m_pAvoided ? int(m_pAvoided->GetTeamIndex()) : -1);
    // Saved after FinishTarget, so a side step repeated next frame starts from the corrected
    // point.
    m_previousTarget = request.target;
    return changed;
}

// ---- The evaluation ------------------------------------------------------------------

Vector3 TeamMateAvoid::ProjectedPoint(const Player& other) const {
    // The point lies ahead of him along his facing, by the exclusion radius scaled with his share
    // of top speed: at 4 of 8 with a radius of 2 it is 1 ahead. A top speed of 0 gives his own
    // position. m_pZones must be set before the call.
    const float top = other.GetTopSpeed();
    const float fraction = top > 0.0f ? other.GetSpeed() / top : 0.0f;
    const Vector3 facing = Ground(other.GetOrientation());
    const Vector3 p = other.GetPosition() + facing * (fraction * m_pZones->exclusion);
    return Vector3(p.x, 0.0f, p.z, 1.0f);
}

bool TeamMateAvoid::HasMovedSignificantly(const Player& other) const {
    if (!m_pZones) return false;
    // Compares projected points, so a change of speed or facing counts as movement as well as a
    // change of place.
    const float moved = GroundLengthSq(ProjectedPoint(other) - m_movedFrom);
    const TeamMateAvoidTuning& t = gTuning;
    return moved > (m_state == kStanding ? t.significantMovementSSSq : t.significantMovementOtherSq);
}

bool TeamMateAvoid::IsSettled(const Player& other) const {
    if (!m_pZones || other.GetSpeed() > kSettledSpeed) return false;
    // Slow is not enough: his own target must also lie within the exclusion radius of where he is,
    // otherwise he may be about to set off.
    return GroundLengthSq(other.GetTargetPosition() - other.GetPosition()) <= m_pZones->exclusionSq;
}

void TeamMateAvoid::EnterState(int32_t state, Player& other) {
    // The mark is renewed only when the state changes, so small movements add up over the frames
    // spent in one state. Renewing it every frame would hide a slow walk from
    // HasMovedSignificantly.
    if (state != m_state) m_movedFrom = ProjectedPoint(other);
    m_state = state;
}

// True means the owner is avoiding this player, even if the target was left alone, as when slowing
// down. False lets Update try the next candidate or drop the avoidance.
bool TeamMateAvoid::Evaluate(Player& other, MovementRequest& request) {
    const TeamMateAvoidTuning& t = gTuning;
    // The radii follow the other player's priority, not the owner's. The helpers below depend on
    // m_pZones and m_projected being set here first.
    m_pZones = &t.zones[GetPriority(other)];
    m_projected = ProjectedPoint(other);
    const float d = GroundLengthSq(m_pOwner->GetPosition() - m_projected);
    // Leaves before the avoided player and state are touched, so a distant team-mate on the ball
    // does not disturb an avoidance of the nearest player.
    if (d > m_pZones->considerSq) return false;
    // The previous state stands only for the same player.
    if (&other != m_pAvoided) {
        if (m_pAvoided) m_pLastAvoided = m_pAvoided;
        m_pAvoided = &other;
        m_state = kNone;
        m_fEvaluationTime = kUnset;
        m_movedFrom = m_projected;
    }
    const float now = GetAiTime();
    const AvoidanceZones& z = *m_pZones;
    switch (m_state) {
        case kBackingOff:
            // Once clear of the back-off zone he stands instead of resuming his run, which would
            // take him straight back in.
            if (d > z.backOffSq)
                Stand(other, request);
            else
                BackOff(other, request);
            return true;
        case kStanding:
            // After a real movement the wider stop-standing radius decides whether he is released.
            // Until then he stands, or backs off if the other is within the back-off radius.
            if (HasMovedSignificantly(other)) {
                if (d > z.stopStandingSq) return false;
                if (d < z.exclusionSq)
                    BackOff(other, request);
                else if (CanCarryOn(other, request))
                    EnterState(kSlowing, other);
                else
                    Stand(other, request);
            } else if (d <= z.backOffSq) {
                BackOff(other, request);
            } else if (!IsSettled(other)) {
                Stand(other, request);
            } else {
                // He is not going anywhere: rather than wait for good, the
                // player is evaluated afresh and goes round him.
                m_state = kNone;
                // Without this the period check below could return with no state, and the fresh
                // evaluation would not happen this frame.
                m_fEvaluationTime = kUnset;
                break;
            }
            return true;
        default:
            break;
    }
    // States 0, 1, 2 and 5: re-evaluated at most once a period.
    if (m_fEvaluationTime > -1e20f && now - m_fEvaluationTime < t.evadeUpdatePeriod) {
        // The request arrives with its ordinary target each frame, so between evaluations the
        // side-step point has to be put back.
        if (m_state == kSideStepA || m_state == kSideStepB) request.target = m_previousTarget;
        return m_state != kNone;
    }
    m_fEvaluationTime = now;
    // For a player just taken up, the movement mark equals the projected point, so he has not
    // moved significantly and the owner backs off inside this radius.
    if (d < z.exclusionSq && !(HasMovedSignificantly(other) && CanCarryOn(other, request))) {
        BackOff(other, request);
        return true;
    }
    if (d < z.attemptEvadeSq) {
        SideStepOrSlow(other, request);
        return true;
    }
    m_state = kNone;
    return false;
}

bool TeamMateAvoid::CanCarryOn(const Player& other, const MovementRequest& request) const {
    // Only a player with the ball can stop the owner from carrying on; for anyone else the answer
    // is yes.
    if (GetPriority(other) != kWithBall) return true;
    const Vector3 owner = m_pOwner->GetPosition();
    // The direction to the target is used first, then the owner's own direction when he is already
    // there, then +x, so travel does not end up as a zero vector.
    const Vector3 travel = UnitOr(request.target - owner, UnitOr(m_pOwner->GetDirection(), Vector3(1, 0, 0, 0)));
    const Vector3 toCarrier = m_projected - owner;
    // Behind the owner's direction of travel.
    if (Ground(toCarrier).Dot(travel) < 0.0f) return true;
    const Vector3 toCarrierUnit = UnitOr(toCarrier, travel);
    // The cone by whether the owner runs the carrier's way (behind him) or
    // against it (in front of him).
    const bool sameWay = MotionDirection(other).Dot(travel) >= 0.0f;
    const float cone = sameWay ? gTuning.carryOnBehindCos : gTuning.carryOnInFrontCos;
    return travel.Dot(toCarrierUnit) >= cone;
}

void TeamMateAvoid::SideStepOrSlow(Player& other, MovementRequest& request) {
    const AvoidanceZones& z = *m_pZones;
    const Vector3 owner = Ground(m_pOwner->GetPosition());
    const Vector3 p = Ground(m_projected);
    const Vector3 u = UnitOr(p - owner, Vector3(1.0f, 0.0f, 0.0f, 0.0f));
    // A quarter turn of u on the ground. With the owner at (0, 0), the other at x = 4 and an evade
    // radius of 3, the two candidate points are (4, 3) and (4, -3) in x and z.
    const Vector3 perpendicular(-u.z, 0.0f, u.x, 0.0f);
    Vector3 a = p + perpendicular * z.attemptEvade;
    Vector3 b = p - perpendicular * z.attemptEvade;
    const Vector3 toTarget = UnitOr(request.target - owner, u);
    // Only when he stands in the way.
    if (!(u.Dot(UnitOr(a - owner, u)) < u.Dot(toTarget))) {
        EnterState(kSlowing, other);
        return;
    }
    // Standing waits for him to move on, unless he is not going anywhere.
    if (!HasMovedSignificantly(other) && !IsSettled(other)) {
        Stand(other, request);
        return;
    }
    // The point in front of his motion goes further out by his speed.
    const Vector3 motion = MotionDirection(other);
    const MotionHistory* history = other.GetMotionHistory();
    const float extra = (history ? history->GetLatestSpeedValue() : other.GetSpeed()) * gTuning.evadeInFrontExtraDistFactor;
    const bool aInFront = (a - p).Dot(motion) >= (b - p).Dot(motion);
    Vector3& front = aInFront ? a : b;
    // Only the front point moves: an evade radius of 3 with speed 6 and factor 0.5 puts it 6 out.
    // The sides are no longer equal, so the choice has to come after this.
    front = p + UnitOr(front - p, perpendicular) * (z.attemptEvade + extra);
    // Favours the side that turns him least from his target, while the next test favours the side
    // behind the other's motion.
    const bool byTarget = UnitOr(a - owner, u).Dot(toTarget) >= UnitOr(b - owner, u).Dot(toTarget);  // true: A
    const bool byMotion = (a - p).Dot(motion) <= (b - p).Dot(motion);                                  // true: A
    bool takeA = byTarget;
    // Once a side has been taken it changes only when both tests agree on the other one. If they
    // disagree he keeps his side, which stops him from swinging to and fro.
    if (m_state == kSideStepA || m_state == kSideStepB) {
        const bool current = m_state == kSideStepA;
        takeA = byTarget == byMotion ? byTarget : current;
    }
    const Vector3& chosen = takeA ? a : b;
    request.target = Vector3(chosen.x, request.target.y, chosen.z, 1.0f);
    EnterState(takeA ? kSideStepA : kSideStepB, other);
}

void TeamMateAvoid::BackOff(Player& other, MovementRequest& request) {
    const AvoidanceZones& z = *m_pZones;
    const Vector3 from = Ground(other.GetPosition());
    const Vector3 owner = Ground(m_pOwner->GetPosition());
    const Vector3 motion = MotionDirection(other);
    // Measured from the other's actual position, not the projected one. If both stand on the same
    // spot, the offset points against the other's motion.
    Vector3 offset = UnitOr(owner - from, motion * -1.0f) * z.meanBackOffEvade;
    // Coming almost straight on: the offset turns 20 degrees away from his
    // line of motion. The offset keeps its length in the comparison.
    if (motion.Dot(offset) > kBackOffConeCos) {
        // Wrapped to between 0 and 2 pi, this tells which side of the motion line the offset lies
        // on, so that the turn widens the gap: 10 degrees becomes 30, and 350 becomes 330.
        float rel = std::fmod(Bearing(offset) - Bearing(motion), kTwoPi);
        if (rel < 0.0f) rel += kTwoPi;
        const float turn = rel < kPi ? kBackOffTurn : -kBackOffTurn;
        const float c = std::cos(turn), s = std::sin(turn);
        offset = Vector3(offset.x * c - offset.z * s, 0.0f, offset.x * s + offset.z * c, 0.0f);
    }
    request.target = Vector3(from.x + offset.x, request.target.y, from.z + offset.z, 1.0f);
    EnterState(kBackingOff, other);
}

void TeamMateAvoid::Stand(Player& other, MovementRequest& request) {
    const Vector3 owner = m_pOwner->GetPosition();
    // Aiming at his own position holds him in place; the height of the request is kept.
    request.target = Vector3(owner.x, request.target.y, owner.z, 1.0f);
    EnterState(kStanding, other);
}

void TeamMateAvoid::FinishTarget(MovementRequest& request) const {
    const Team* team = m_pOwner->GetTeam();
    const FormationPosition* position = m_pOwner->GetFormationPos();
    if (team && position && position->GetShape() == kShapeAttacking)
        if (Team* opponents = team->GetOpponent()) {
            const float s = team->GetDefendingSign();
            const float line = opponents->GetAttackingness().GetOffsideLine(nullptr);
            // Multiplying by the sign lets one comparison serve both directions of play. With sign
            // 1 and the line at 30, a target at 32 becomes 29; with sign -1 and the line at -30,
            // -32 becomes -29.
            if (request.target.x * s > line * s) request.target.x = line - s * kOffsideMargin;
        }
    // Done last, so that the point checked against the pitch is the one left by the offside
    // correction.
    if (const Pitch* pitch = Pitch::m_pInstance)
        if (!pitch->Contains(request.target, 0.0f, false)) pitch->ClampInside(request.target, 0.0f);
}

void TeamMateAvoid::FillMotionParameters(MovementRequest& request) const {
    // Slowing down changes only the speed and leaves the target alone, while a side step keeps the
    // speed and just marks the request as avoiding. With no state the request stays as it was.
    switch (m_state) {
        case kBackingOff:
            request.speedFactor = kSlowSpeedFactor;
            request.motionId = kBackOffMotion;
            // He keeps his eyes on the player he backs away from, wherever
            // that player goes meanwhile.
            if (m_pAvoided) {
                request.facingMode = MovementRequest::kFaceCharacter;
                request.facingCharacter = m_pAvoided;
                request.key = 0;
            }
            break;
        case kStanding: request.stand = 1; break;
        case kSlowing: request.speedFactor = kSlowSpeedFactor; break;
        case kSideStepA:
        case kSideStepB: request.avoiding = 1; break;
        default: break;
    }
}

}  // namespace Ai
