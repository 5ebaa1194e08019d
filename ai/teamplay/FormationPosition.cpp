// A player's formation position: his place in the team formation and the
// target point his formation duty gives him in each game state.
#include <cmath>

#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefensiveCover.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"

namespace Ai {

using namespace formation;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegrees = 0.01745329f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Height is left out, so a ball or player in the air counts as if on the grass.
float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Into (-pi, pi].
float WrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a <= -kPi) a += 2.0f * kPi;
    return a;
}

// Angle in the ground plane, from +x towards +z. A difference of two yaws can pass half a turn,
// hence WrapAngle around each such difference.
float Yaw(const Vector3& from, const Vector3& to) { return std::atan2(to.z - from.z, to.x - from.x); }

// The opposing team's offside line.
float OpposingOffsideLine(const Team* team) {
    Team* opponents = team ? team->GetOpponent() : nullptr;
    return opponents ? OffsideLine(opponents) : 0.0f;
}

}  // namespace

// Stamping the time here gives the first DecideShape call a sensible interval to measure from.
FormationPosition::FormationPosition(Player* player) : m_pPlayer(player) {
    RedrawVariation();
    m_lastShapeTime = Now();
}

// Null without a player, team or formation. Update tests for this before it calls the target
// methods that use the result unchecked.
TeamFormation* FormationPosition::GetFormation() const {
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    return team ? team->GetFormation() : nullptr;
}

void FormationPosition::SetCurrentCode(int32_t code) {
    m_currentCode = code;
    if (code < 0) {
        m_stacking = -1;
        return;
    }
    // The low four bits of a code hold the slot. A player in his default slot number gets his
    // default stacking back; in another slot he stands on the line.
    m_stacking = (code & 15) == GetDefaultSlotInThird() ? m_defaultStacking : kOnLine;
}

// Bound means computer-controlled, in the default role or one derived from it, and past
// m_nextUpdateTime. The strict form also wants no lane side chosen and no opponent to mark.
bool FormationPosition::IsFormationBound(bool strict) const {
    if (!m_pPlayer || m_pPlayer->GetController()) return false;
    const PlayerBehaviour* activity = m_pPlayer->GetActivity();
    if (!activity || !activity->IsA(CLASS_PRDEFAULT) || MatchNow() < m_nextUpdateTime) return false;
    if (!strict) return true;
    const DefensiveCover* cover = m_pPlayer->GetDefensiveCover();
    return m_lane.side == 0 && !(cover && cover->GetMarkTarget());
}

// Fresh factors for the set plays, where a jump in the target does no harm; open play uses
// StepVariation instead.
void FormationPosition::RedrawVariation() {
    if (!ms_variation) {
        m_variation[0] = m_variation[1] = 0.0f;
        return;
    }
    Random& random = Random::FloatGenerator();
    m_variation[0] = random.GetFloat(1.0f);
    m_variation[1] = random.GetFloat(1.0f);
}

void FormationPosition::StepVariation() {
    if (!ms_variation) {
        m_variation[0] = m_variation[1] = 0.0f;
        return;
    }
    Random& random = Random::IntGenerator();
    for (float& factor : m_variation) {
        const int32_t draw = random.GetInt(3);
        const float stepped = factor + (draw == 2 ? 0.03f : draw == 0 ? -0.03f : 0.0f);
        if (stepped > 0.0f && stepped < 1.0f) factor = stepped;
    }
}

void FormationPosition::DecideShape() {
    const TeamFormation* formation = GetFormation();
    const int32_t wanted = formation && formation->IsAttackingPhase() ? kShapeAttacking : kShapeDefending;
    const float now = Now();
    if (wanted != m_shape) {
        const TeamPhase* phase = formation ? formation->GetPhase() : nullptr;
        // Outside normal play, or without a phase tracker, the new shape is taken at once.
        if (EffectiveStateId(false) == CLASS_GSNORMALPLAY && phase) {
            // Players switch shape over the transition, sooner the longer
            // they have waited.
            const float d = phase->GetTransitionTime();
            const float e = now - phase->GetGroupChangeTime();
            // Also keeps the span below above zero, since it is a divisor.
            if (e >= d) {
                m_shape = wanted;
            } else {
                const float span = d - e;
                // The chance grows as the transition runs out. With d = 3 and 0.1 s since the last
                // call, it is 0.1 / 4 = 2.5% at e = 1 and 0.1 / 0.25 = 40% at e = 2.5.
                if (Random::FloatGenerator().GetFloat(1.0f) < (now - m_lastShapeTime) / (span * span)) m_shape = wanted;
            }
        } else {
            m_shape = wanted;
        }
    }
    // Stamped on every call, not just on a switch, so the difference above is the time between
    // calls and the odds do not depend on the update rate.
    m_lastShapeTime = now;
}

// The shape is settled first because line depths, laterals and spacing are all read by m_shape.
// One target is then worked out by keeper, seat and game state, clamped onto the pitch and stored.
// Nothing is written to m_target before the end, so an early return leaves the former target
// standing.
void FormationPosition::Update() {
    TeamFormation* formation = GetFormation();
    if (!m_pPlayer || !formation) return;
    DecideShape();
    const float s = formation->GetSideSign();
    Vector3 target;
    if (m_pPlayer->IsKeeper()) {
        // Two metres in front of the middle of his own goal line: on a 105 m pitch, 50.5 m from
        // the centre.
        target = Vector3(s * (PitchLength() * 0.5f - 2.0f), 0.0f, 0.0f, 1.0f);
    } else if (!IsValidPositionCode(m_currentCode)) {
        // Not seated: he keeps to where he stands.
        const Vector3 here = m_pPlayer->GetPosition();
        target = Vector3(here.x, 0.0f, here.z, 1.0f);
    } else {
        switch (EffectiveStateId(false)) {
            case CLASS_GSKICKOFF:
                RedrawVariation();
                target = KickOffTarget();
                break;
            case CLASS_GSGOALKICK:
                RedrawVariation();
                target = GoalKickTarget();
                break;
            case CLASS_GSTHROWIN:
                RedrawVariation();
                target = BasicTarget(true);
                ApplyVariation(target);
                // The whole team shifts 7 m towards the ball's touchline; the clamp at the end
                // brings back anyone this carries off the pitch.
                target.z += BallPosition().z > 0.0f ? 7.0f : -7.0f;
                break;
            case CLASS_GSNORMALPLAY:
                // Until m_nextUpdateTime the old target holds, though the shape has already been
                // reconsidered.
                if (MatchNow() < m_nextUpdateTime) return;
                StepVariation();
                target = OpenPlayTarget();
                ClearLane(target);
                break;
            default:
                RedrawVariation();
                target = BasicTarget(true);
                ApplyVariation(target);
                break;
        }
    }
    ClampOntoPitch(target);
    target.y = 0.0f;
    target.w = 1.0f;
    m_target = target;
}

// Moves the line's depth by a fraction of the gap to the neighbouring line. With the line at 10,
// the next at -10 and a fraction of 0.3, ahead gives 10 - 6 = 4.
float FormationPosition::StackedDepth(int32_t third, int32_t stacking, float fraction) const {
    const TeamFormation* formation = GetFormation();
    if (!formation || third < 0 || third > 2) return 0.0f;
    const int32_t shape = m_shape;
    const float h = formation->GetLineDepth(third, shape);
    if (stacking == kBehind) {
        if (third == 0) {
            // Up to 10 m deeper, in proportion to the line's distance from
            // its own goal line over half the pitch.
            const float s = formation->GetSideSign();
            const float length = PitchLength();
            const float distance = length * 0.5f - s * h;
            // With a length of 100, s = 1 and h = 30, the distance is 20 and the result 34. The
            // shift shrinks to nothing at the goal line, so he is not pushed behind it.
            return h + s * 10.0f * distance * 2.0f / length;
        }
        return h + (formation->GetLineDepth(third - 1, shape) - h) * fraction;
    }
    if (stacking == kAhead) {
        // No line lies ahead of the attack, so its players stay at its own depth.
        if (third == 2) return h;
        return h + (formation->GetLineDepth(third + 1, shape) - h) * fraction;
    }
    return h;
}

// The plain seat position: slot lateral and line depth, with the seated m_stacking rather than the
// one ChooseStacking would pick. An unseated player gets his present position.
Vector3 FormationPosition::BasicTarget(bool withStacking) const {
    const TeamFormation* formation = GetFormation();
    const int32_t third = GetCurrentThird(), slot = GetCurrentSlot();
    if (!formation || third < 0) return m_pPlayer->GetPosition();
    const float z = formation->GetLine(third).GetSlotLateral(slot, m_shape);
    const float x = withStacking ? StackedDepth(third, m_stacking, 0.3f) : formation->GetLineDepth(third, m_shape);
    return Vector3(x, 0.0f, z >= kFormationNever ? 0.0f : z, 1.0f);
}

// Compares the current third with the default one. A player moved up stands behind an attack line
// but on a midfield line; one moved back stands ahead. In his own third he keeps his stacking,
// unless the line is overfull.
int32_t FormationPosition::ChooseStacking() const {
    const TeamFormation* formation = GetFormation();
    const int32_t b = GetCurrentThird();
    int32_t c = GetDefaultThird();
    // Without a default third he is treated as being at home, which leads to the last branch
    // below.
    if (c < 0) c = b;
    const int32_t d = m_stacking == kAhead || m_stacking == kBehind ? m_stacking : kOnLine;
    int32_t e;
    if (c < b) {
        e = b == 2 ? kBehind : kOnLine;
    } else if (b < c) {
        e = kAhead;
    } else {
        e = d;
        const FormationLine& line = formation->GetLine(b);
        // More players than the line was set up with: he shifts one step, forward when attacking
        // (behind becomes on line, otherwise ahead) and back when defending.
        if (line.GetNumPlayers() > line.GetManagementCount()) {
            if (m_shape == kShapeAttacking)
                e = e == kBehind ? kOnLine : kAhead;
            else
                e = e == kAhead ? kOnLine : kBehind;
        }
    }
    // These defence rules come last and override the choice above. They read the team's phase, not
    // the player's own shape, which may lag behind it.
    if (b == 0) {
        const FormationLine& line = formation->GetLine(0);
        if (!formation->IsAttackingPhase() && m_defaultStacking == kAhead)
            e = kOnLine;
        else if (formation->IsAttackingPhase() && line.GetNumPlayers() >= 4 && line.IsOutermost(GetCurrentSlot(), 0))
            e = kAhead;
    }
    return e;
}

Vector3 FormationPosition::OpenPlayTarget() {
    const TeamFormation* formation = GetFormation();
    const int32_t b = GetCurrentThird(), slot = GetCurrentSlot();
    const FormationLine& line = formation->GetLine(b);
    Vector3 target(0.0f, 0.0f, line.GetLateralTarget(slot, m_shape), 1.0f);
    const int32_t e = ChooseStacking();
    // Kept apart from m_stacking, which stays the seated value that the next choice starts from.
    m_chosenStacking = e;
    const int32_t d = m_stacking == kAhead || m_stacking == kBehind ? m_stacking : kOnLine;
    // A stacking he already holds moves him 30% of the way to the neighbouring line, a newly
    // chosen one 20%.
    target.x = StackedDepth(b, e, e == d ? 0.3f : 0.2f);
    // Wide-ball step-up: the defence and midfield players on the ball's side
    // close towards the next line.
    if (b < 2) {
        const Vector3 ball = BallPosition();
        const float width = PitchWidth();
        const float u = Clamp(std::fabs(target.z - ball.z) / width, 0.0f, 1.0f);
        const float next = formation->GetLineDepth(b + 1, m_shape), here = formation->GetLineDepth(b, m_shape);
        // With a 68 m width and both ball and target at z = 34, he closes 40% of the gap. A target
        // 34 m across from that ball has u = 0.5 and closes 10%; a ball in the middle moves
        // nobody.
        target.x += 0.4f * (next - here) * (1.0f - u) * (1.0f - u) * std::fabs(ball.z) / (width * 0.5f);
    }
    ApplyOnsideLimit(target);
    ApplyVariation(target);
    return target;
}

// n points at the opponents' goal, so n * x grows upfield for either end. A target past the
// offside line is put on it; otherwise the player's own position decides how much sideways
// movement he may keep.
void FormationPosition::ApplyOnsideLimit(Vector3& target) const {
    const TeamFormation* formation = GetFormation();
    if (!formation) return;
    const float s = formation->GetSideSign(), n = -s;
    const float line = OpposingOffsideLine(formation->GetTeam());
    if (n * target.x > n * line) {
        target.x = line;
        return;
    }
    const Vector3 here = m_pPlayer->GetPosition();
    const float g = here.x - (line + 2.0f * s);
    if (n * g <= 0.0f) return;
    // Beyond the point 2 m onside: back first, sideways less.
    const float magnitude = std::fabs(g);
    // With s = 1 and the line at -30, the onside point is -28. A player at -29 keeps 95% of his
    // sideways move, one at -33 keeps 75%, and one further on runs straight back.
    const float scale = magnitude > 5.0f ? 0.0f : 1.0f - 0.05f * magnitude;
    target.z = here.z + (target.z - here.z) * scale;
}

void FormationPosition::ApplyVariation(Vector3& target) const {
    const TeamFormation* formation = GetFormation();
    if (!ms_variation || !formation || m_pPlayer->IsKeeper()) return;
    const int32_t third = GetCurrentThird();
    if (third < 0) return;
    const float s = formation->GetSideSign();
    const float h0 = formation->GetLineDepth(0, m_shape), h2 = formation->GetLineDepth(2, m_shape);
    // The depth range follows the gap between defence and attack: 12 m gives 1.5 m, and 16 m or
    // more the full 2 m. Defenders vary forwards, attackers backwards and midfielders both ways,
    // so the variation does not stretch the team.
    const float a = Clamp(std::fabs(h2 - h0) / 8.0f, 0.0f, 2.0f);
    const float r1 = m_variation[0], r2 = m_variation[1];
    if (third == 0)
        target.x += -s * r1 * a;
    else if (third == 1)
        target.x += r1 * a - a * 0.5f;
    else
        target.x += s * r1 * a;
    // Sideways up to 1 m either way, less in a tight line: a spacing of 2 m allows 0.5 m.
    const float lateral = Clamp(formation->GetLine(third).GetSpacing(m_shape) / 4.0f, 0.0f, 1.0f);
    target.z += r2 * 2.0f * lateral - lateral;
}

Vector3 FormationPosition::KickOffTarget() {
    const TeamFormation* formation = GetFormation();
    const Team* team = formation->GetTeam();
    const float s = formation->GetSideSign();
    const int32_t b = GetCurrentThird();
    Vector3 target = BasicTarget(true);
    const int32_t e = ChooseStacking();
    const int32_t d = m_stacking == kAhead || m_stacking == kBehind ? m_stacking : kOnLine;
    target.x = b == 2 ? formation->GetLineDepth(2, m_shape) : StackedDepth(b, e, e == d ? 0.3f : 0.2f);
    ApplyVariation(target);
    // Team-mates later in the list keep 7.5 m apart.
    int32_t self = -1;
    // His place in the list settles who gives way: he yields to later team-mates and ignores
    // earlier ones, so a pair does not push each other apart.
    for (int32_t i = 0; i < team->GetPlayerCount() && self < 0; ++i)
        if (team->GetPlayer(i) == m_pPlayer) self = i;
    for (int32_t i = self + 1; self >= 0 && i < team->GetPlayerCount(); ++i) {
        const FormationPosition* other = team->GetPlayer(i)->GetFormationPos();
        // Such a large negative x marks a target not yet worked out.
        if (!other || other->m_target.x <= -1e20f) continue;
        const float distance = GroundDistance(target, other->m_target);
        if (distance >= 7.5f) continue;
        Vector3 away = target - other->m_target;
        away.y = 0.0f;
        // Two equal targets give no direction, so he is moved towards his own goal.
        if (distance < 1e-5f) away = Vector3(s, 0.0f, 0.0f);
        away = away.Normalised();
        target.x = other->m_target.x + away.x * 7.5f;
        target.z = other->m_target.z + away.z * 7.5f;
        // The first team-mate found too close is the one he moves away from; the rest are not
        // checked.
        break;
    }
    // Everybody stays in his own half and out of the centre circle.
    if (s * target.x < 0.5f) target.x = s * 0.5f;
    // Runs after the own-half step because scaling outwards keeps the side of the halfway line:
    // (3, 4) is 5 m out and becomes (6, 8).
    const float fromSpot = std::sqrt(target.x * target.x + target.z * target.z);
    if (fromSpot < 10.0f) {
        if (fromSpot < 1e-5f) {
            target.x = s * 10.0f;
        } else {
            target.x *= 10.0f / fromSpot;
            target.z *= 10.0f / fromSpot;
        }
    }
    return target;
}

Vector3 FormationPosition::GoalKickTarget() {
    const TeamFormation* formation = GetFormation();
    const Team* team = formation->GetTeam();
    const float s = formation->GetSideSign();
    const int32_t b = GetCurrentThird(), slot = GetCurrentSlot();
    Vector3 target = BasicTarget(true);
    bool vary = true;
    if (formation->IsAttackingPhase() && b <= 1) {
        const float ballZ = BallPosition().z;
        const int32_t side = formation->GetLateralSide(ballZ);
        const FormationLine& line = formation->GetLine(b);
        if (line.IsOutermost(slot, side)) {
            // The widest player on the ball's side stands 5 m inside the touchline, 29 m from the
            // middle on a 68 m pitch. The variation is skipped to keep that spot exact.
            target.z = formation->GetDirectionSign(side) * (PitchWidth() * 0.5f - 5.0f);
            vary = false;
        }
        if (b == 0) {
            int32_t first = -1;
            // Searches from slot 4 outwards, with side serving as the step, for the nearest seated
            // defender on the ball's side.
            for (int32_t i = 4; i >= 0 && i < FormationLine::kSlots && first < 0; i += side)
                if (line.GetOccupant(i)) first = i;
            if (first == slot) {
                const PitchPenaltyArea* area = team->GetOwnPenaltyArea();
                const float spot = area ? std::fabs(area->GetPenaltySpotX()) : 40.9375f;
                // Nine metres upfield of the penalty spot: the fallback of 40.9375 gives 31.9375
                // from the halfway line.
                target.x = s * (spot - 9.0f);
                vary = false;
            }
        }
    }
    if (vary) ApplyVariation(target);
    return target;
}

// Moves an attacking player's target out from behind someone who stands between the reference
// point and a team-mate on the ball. It finds the blocker, tests whether the target lies in the
// angle he covers, and swings it to one edge of that angle.
void FormationPosition::ClearLane(Vector3& target) {
    if (!ms_laneClearing) return;
    const TeamFormation* formation = GetFormation();
    const Team* team = formation ? formation->GetTeam() : nullptr;
    if (!team) return;
    const Vector3 r = ReferencePoint();
    m_lane.reference = r;
    Player* holder = BallPlayer();
    // The reach is longer once a side is chosen, so a target near 20 m does not start and stop
    // clearing in turn.
    const float reach = m_lane.side != 0 ? 25.0f : 20.0f;
    Player* x = nullptr;
    if (m_shape == kShapeAttacking && GroundDistance(target, r) < reach && holder && holder != m_pPlayer &&
        holder->GetTeam() == team) {
        const float toHolder = GroundDistance(r, holder->GetPosition());
        const float holderYaw = Yaw(r, holder->GetPosition());
        float best = 0.0f;
        for (int32_t side = 0; side < 2; ++side) {
            const Team* group = side == 0 ? team : team->GetOpponent();
            for (int32_t i = 0; group && i < group->GetPlayerCount(); ++i) {
                Player* other = group->GetPlayer(i);
                if (other == m_pPlayer || other == holder) continue;
                const Vector3 p = other->GetPosition();
                if (GroundDistance(r, p) >= toHolder) continue;
                if (std::fabs(WrapAngle(Yaw(r, p) - holderYaw)) > 45.0f * kDegrees) continue;
                const float d = GroundDistance(p, holder->GetPosition());
                // Of all players of both teams within 45 degrees of the line to the holder and
                // nearer than him, the one closest to the holder is the blocker.
                if (!x || d < best) x = other, best = d;
            }
        }
    }
    if (!x) {
        // Dropping the side also lets the strict IsFormationBound test pass again.
        m_lane.side = 0;
        return;
    }
    const Vector3 xp = x->GetPosition();
    const float toX = GroundDistance(r, xp);
    // Three degrees per metre up to 10 m: a blocker 4 m away covers 12 degrees each side, one at
    // 10 m or more covers 30.
    const float halfWidth = 3.0f * kDegrees * (toX < 10.0f ? toX : 10.0f);
    const float axis = Yaw(r, xp);
    const float delta = WrapAngle(Yaw(r, target) - axis);
    // Either case leaves the target as it came. The chosen side stands, so the longer reach still
    // applies next time.
    if (std::fabs(delta) >= halfWidth || GroundDistance(r, m_lane.referenceAtChange) <= 2.0f) return;
    const float now = Now();
    int32_t side = m_lane.side;
    // The edge nearer the target is taken, but a chosen side holds for half a second so that he
    // does not dither between the two.
    if (side == 0 || now - m_lane.sideChangeTime > 0.5f) side = delta > 0.0f ? 2 : 1;
    const float edge = axis + (side == 2 ? halfWidth : -halfWidth);
    const float radius = GroundDistance(r, target);
    Vector3 moved(r.x + std::cos(edge) * radius, 0.0f, r.z + std::sin(edge) * radius, 1.0f);
    Vector3 step = moved - target;
    step.y = 0.0f;
    const float length = step.Length();
    // At most 5 m from the formation target: an 8 m step is scaled by 5/8.
    if (length > 5.0f) step *= 5.0f / length;
    moved = target + step;
    const float s = formation->GetSideSign(), n = -s;
    const float line = OpposingOffsideLine(team);
    // Kept a metre onside: with the line at -30 and n = -1, a point at -29.5 is moved back to -29.
    if (n * moved.x > n * line - 1.0f) moved.x = line - n;
    ClampOntoPitch(moved);
    target.x = moved.x;
    target.z = moved.z;
    // Time and reference are stamped on a change of side alone, so the half-second hold and the 2
    // m test both count from the last change.
    if (side != m_lane.side) {
        m_lane.side = side;
        m_lane.sideChangeTime = now;
        m_lane.referenceAtChange = r;
    }
}

}  // namespace Ai
