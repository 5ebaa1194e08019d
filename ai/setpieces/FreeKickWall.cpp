/*
 * Works out how many defenders stand in a free-kick wall and where, then runs their sidesteps and
 * jumps. Make has to come first: it stores the ball spot, size, centre, facing and step axis that
 * the later calls read. AddMembers then fills the wall, recomputes the centre, pulls it back
 * inside the pitch and hands out places. Update ages the timers, starts waiting jumps and calls
 * Jump once in phase 2 when one was asked for. Step and Jump share state: a sidestepping wall
 * refuses to jump, and a wall with a jump waiting or playing refuses to step.
 */
#include "ai/setpieces/FreeKickWall.h"

#include <algorithm>
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MotionLink.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickRoles.h"
#include "ai/setpieces/RestartGeometry.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

// Without a game the speed is 0, which Jump treats as a ball at rest.
float BallSpeed() {
    Game* game = Game::m_pInstance;
    if (!game) return 0.0f;
    const BallVec v = game->GetBall().GetPhysics().GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Works in all three dimensions, so a jump direction keeps its height part. Points that coincide
// give +x instead of a division by zero.
Vector3 Unit3(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-6f ? Vector3(v.x / length, v.y / length, v.z / length, 0.0f) : Vector3(1.0f, 0.0f, 0.0f, 0.0f);
}

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

Random& Draws() { return Random::FloatGenerator(); }

// A plan the motion unit is asked for and handed whatever its check answers.
void SubmitRegardless(Player& player, MotionUnit::CServerSidePlan* plan) {
    // The reference is held across planning and submitting and given back last, so the plan cannot
    // lose its final reference in between. PlanMotion's answer is dropped here, whereas
    // ExecuteJumps submits only when it is true.
    plan->AddReference();
    player.ConfinePlan(*plan);
    PlanMotion(player, *plan);
    plan->Submit();
    plan->Release();
}

constexpr int32_t kOptionBits = 2 | 64;
constexpr int32_t kJumpOptionBits = 2 | 1;

}  // namespace

FreeKickWall::FreeKickWall(TrFreeKick* owner) : m_pOwner(owner) {}

int32_t FreeKickWall::ComputeWallSize(const Vector3& ball, const Vector3& goalCentre, bool threatening,
                                      int32_t minimum) {
    // A minimum of 0 or 1 becomes 2, and one above 4 becomes 4; a negative one passes through and
    // means no minimum.
    if (minimum >= 0) minimum = std::clamp(minimum, 2, 4);
    if (!threatening) return 0;
    const float d = Restart::GroundDistance(ball, goalCentre);
    // Danger by distance: 1 up to 18 m from the goal centre, falling evenly to 0 at 37 m. At 27.5
    // m it is 0.5.
    const float t = 1.0f - std::clamp((d - 18.0f) / 19.0f, 0.0f, 1.0f);
    if (t <= 0.0f) return minimum > 0 ? minimum : 0;
    const Vector3 toGoal = Restart::GroundUnit(goalCentre - ball);
    const float c = std::fabs(toGoal.x);
    // Danger by angle, from the share of the goal direction that runs along the pitch. Straight in
    // front (c = 1) gives 1, and c = 0.1 gives 0.5, so even a very wide kick keeps close to half.
    const float g = std::clamp((c - 0.1f) / 0.9f * 0.5f + 0.5f, 0.0f, 1.0f);
    // Straight in front at 18 m gives 2 + 4 = 6 men, and at 27.5 m it gives 2 + 4 * 0.5 = 4. The
    // small addition stops a float just under a whole number from being cut down by one.
    int32_t size = int32_t(2.0f + 4.0f * t * g + 1e-4f);
    if (size < minimum) size = minimum;
    return size > kMaxSize ? kMaxSize : size;
}

void FreeKickWall::PlaceWall(const Vector3& ball, const Vector3& goalCentre, float goalWidth, Vector3& centre,
                             Vector3& facing) {
    // A ball exactly in the middle (z = 0) counts as the positive side, so the aim point is never
    // the goal's centre itself for a goal of real width.
    const float side = ball.z < 0.0f ? -1.0f : 1.0f;
    const Vector3 aim(goalCentre.x, 0.0f, goalCentre.z + side * 0.2f * goalWidth, 1.0f);
    if (Restart::GroundDistance(aim, ball) <= kDistance) {
        // The full distance would put it behind the line.
        centre = aim;
        facing = Vector3(goalCentre.x > 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // With the goal centre at x = 52.5, a mouth of 7.32 and the ball at (32.5, 0), the aim point
    // is (52.5, 1.464) and the wall's centre about (41.62, 0.67).
    const Vector3 d = Restart::GroundUnit(aim - ball);
    centre = Vector3(ball.x + d.x * kDistance, 0.0f, ball.z + d.z * kDistance, 1.0f);
    facing = Restart::GroundUnit(ball - centre);
}

// Both casts depend on the class tests before them. The wall hangs on the defending team's front
// role, so null comes back when either the state or that role is of another kind.
FreeKickWall* FreeKickWall::FindDefendingWall() {
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || !state->IsA(CLASS_GSFREEKICK)) return nullptr;
    const Team* taking = static_cast<GsSetPiece*>(state)->GetTakingTeam();
    Team* defending = taking ? taking->GetOpponent() : nullptr;
    TeamRole* role = defending ? defending->GetFrontRole() : nullptr;
    return role && role->IsA(CLASS_TRFREEKICK) ? static_cast<TrFreeKick*>(role)->GetWall() : nullptr;
}

bool FreeKickWall::Make(int32_t minimum) {
    Team* team = m_pOwner ? m_pOwner->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal) return false;
    m_ballSpot = Restart::BallPosition();
    const Vector3 goalCentre(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    // The facade's test of the kick's danger decides whether there is a wall.
    const bool threatening = Interface::m_pInstance ? Interface::m_pInstance->IsThreateningFreeKick() != 0
                                                    : Restart::GroundDistance(m_ballSpot, goalCentre) < 35.0f;
    // Stored before the test, so after a false return GetSize gives 0 while the centre and facing
    // keep their earlier values.
    m_size = ComputeWallSize(m_ballSpot, goalCentre, threatening, minimum);
    if (m_size <= 0) return false;
    m_pKeeper = team->GetKeeper();
    PlaceWall();
    // These three lines forget earlier sidesteps: no far point, no remembered keeper stop, and a
    // last direction of -1, so a stop asked for before any step does nothing.
    m_farPoint = Vector3(kNever, 0.0f, 0.0f, 1.0f);
    m_lastStepDirection = -1;
    m_referenceDistance = kNever;
    // The axis is fixed here, at right angles to the line from centre to ball. It equals the
    // lateral axis for a wall at full distance, but can differ for one on the goal line, whose
    // facing does not point at the ball.
    const Vector3 toBall = Restart::GroundUnit(m_ballSpot - m_centre);
    m_stepAxis = Vector3(-toBall.z, 0.0f, toBall.x, 0.0f);
    return true;
}

// Starts again from the stored ball spot, not the present ball, and overwrites any shift
// KeepOnPitch has made. The fallback numbers serve when there is no goal to ask, a case Make has
// already refused.
void FreeKickWall::PlaceWall() {
    Team* team = m_pOwner ? m_pOwner->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    const Vector3 goalCentre(goal ? goal->GetGoalLineX() : 52.5f, 0.0f, 0.0f, 1.0f);
    const float width = goal && goal->GetMouthWidth() > 0.0f ? goal->GetMouthWidth() : 7.32f;
    PlaceWall(m_ballSpot, goalCentre, width, m_centre, m_facing);
}

Vector3 FreeKickWall::GetLateralAxis() const { return Vector3(-m_facing.z, 0.0f, m_facing.x, 0.0f); }

Vector3 FreeKickWall::GetWallSlotPosition(int32_t i) const {
    const Vector3 lateral = GetLateralAxis();
    // Slot 0 lies farthest along the lateral axis. For a size of 4 the offsets are 1.2, 0.6, 0 and
    // -0.6 m.
    const float along = 0.3f * float(m_size) - kSpacing * float(i);
    return Vector3(m_centre.x + lateral.x * along, 0.0f, m_centre.z + lateral.z * along, 1.0f);
}

void FreeKickWall::KeepOnPitch() {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) return;
    const float halfWidth = 0.5f * pitch->GetWidth();
    const Vector3 lateral = GetLateralAxis();
    const float half = 0.3f * float(m_size);
    for (const float sign : {1.0f, -1.0f}) {
        const float endZ = m_centre.z + sign * lateral.z * half;
        float beyond = 0.0f;
        if (endZ > halfWidth) beyond = endZ - halfWidth;
        if (endZ < -halfWidth) beyond = endZ + halfWidth;
        // A wall running almost along the touch line cannot be brought in by sliding it
        // lengthwise, and the division below would blow up, so it is left alone.
        if (beyond == 0.0f || std::fabs(lateral.z) < 1e-4f) continue;
        // Sideways along the wall by the part beyond the line.
        const float shift = beyond / lateral.z;
        // With a half width of 34, size 4, centre z 33.5 and lateral (0.6, 0.8), the end is at
        // 34.46. The shift is 0.46 / 0.8 = 0.575, which moves the centre by -0.345 in x and -0.46
        // in z.
        m_centre.x -= lateral.x * shift;
        m_centre.z -= lateral.z * shift;
    }
    // Runs second because the slide above can change x. This correction touches x alone, so the
    // touch-line result stands.
    const float halfLength = 0.5f * pitch->GetLength();
    for (const float sign : {1.0f, -1.0f}) {
        const float endX = m_centre.x + sign * lateral.x * half;
        if (endX > halfLength) m_centre.x -= endX - halfLength;
        if (endX < -halfLength) m_centre.x -= endX + halfLength;
    }
}

void FreeKickWall::LineUpWall() {
    const Vector3 lateral = GetLateralAxis();
    // Uses the number of members actually present, where the slots and KeepOnPitch use the
    // computed size.
    const float first = 0.3f * float(m_members.size());
    Vector3 place(m_centre.x + lateral.x * first, 0.0f, m_centre.z + lateral.z * first, 1.0f);
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (i > 0) {
            // Each place is measured from the one before, so the random gaps add up along the wall
            // and the order of members is kept. A draw of 0.1 gives exactly 0.6 m.
            const float gap = kSpacing * (0.9f + Draws().GetFloat(0.2f));
            place = Vector3(place.x - lateral.x * gap, 0.0f, place.z - lateral.z * gap, 1.0f);
        }
        m_members[i].place = place;
    }
}

void FreeKickWall::AddMembers(Player* const* players, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Nulls and players already in the wall are skipped, so each man has one record. Those
        // already there still get new places below.
        if (!players[i] || IsInWall(players[i])) continue;
        Member member;
        member.player = players[i];
        m_members.push_back(member);
    }
    // The order matters: placing resets the centre, the pitch check shifts it, and the line-up
    // reads the shifted centre.
    PlaceWall();
    KeepOnPitch();
    LineUpWall();
    m_lineUpCentre = m_centre;
    // kNever stands for "long ago", so the first step is not held back by the frame limit.
    m_sinceJump = kNever;
    m_sinceStep = kNever;
}

bool FreeKickWall::IsInWall(const Player* player) const {
    for (const Member& member : m_members)
        if (member.player == player) return true;
    return false;
}

bool FreeKickWall::GetWallPlace(const Player* player, Vector3& place) const {
    for (const Member& member : m_members)
        if (member.player == player) {
            // Written only when he is a member; otherwise the caller's value is left as it was.
            place = member.place;
            return true;
        }
    return false;
}

bool FreeKickWall::RemoveMember(Player* player) {
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].player != player) continue;
        // Erasing moves later members down one index, so a caller looping over the wall must go
        // backwards, as Update does. The computed size stays the same.
        m_members.erase(m_members.begin() + std::ptrdiff_t(i));
        PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
        if (role && role->IsA(CLASS_PRFREEKICK)) static_cast<PrFreeKick*>(role)->SetInWall(false);
        return true;
    }
    return false;
}

bool FreeKickWall::IsInPhase2() const { return m_pOwner && m_pOwner->GetPhase() == 2; }

bool FreeKickWall::AnyMemberJumping() const {
    for (const Member& member : m_members) {
        // A request counts from the moment Jump sets it, before the player has left the ground.
        if (member.jumpRequest >= 0) return true;
        if (member.player && member.player->GetPlanType() == MotionUnit::kPlanSetPieceMotion) return true;
    }
    return false;
}

void FreeKickWall::Update() {
    // Members who left the set piece leave the wall.
    for (size_t i = m_members.size(); i-- > 0;) {
        Player* player = m_members[i].player;
        PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
        if (!role || !role->IsA(CLASS_PRSETPIECE)) {
            // The last man is kept even when he has left the set piece, so this loop never empties
            // the wall.
            if (m_members.size() > 1) RemoveMember(player);
        }
    }
    const float frame = FrameTime();
    if (m_sinceJump < kNever) m_sinceJump += frame;
    if (m_sinceStep < kNever) m_sinceStep += frame;
    // Runs before the jump at the kick, so requests made below are first tried on the next update.
    ExecuteJumps();
    if (IsInPhase2() && m_jumpRequested && !m_jumpAtKickDone) {
        Jump();
        m_jumpAtKickDone = 1;
    }
}

bool FreeKickWall::Step(int32_t direction) {
    if (m_members.empty()) return false;
    // The small allowance keeps rounding in the summed frame times from delaying a step by a
    // frame.
    if (m_sinceStep < float(kStepFrames) * FrameTime() - 1e-5f || AnyMemberJumping()) return false;
    Vector3 U = m_stepAxis;
    if (direction == 1) U = Vector3(-U.x, 0.0f, -U.z, 0.0f);
    U = Restart::GroundUnit(U);
    // The keeper's own order, kept apart from the wall's: he may be told to stop while the wall
    // goes on.
    int32_t k = direction;
    const Vector3 M = m_members.front().player ? m_members.front().player->GetPosition() : m_members.front().place;
    if (direction == 0 || direction == 1) {
        // The keeper rule: he steps against U until he stands 2 m from his
        // goal's centre and a further metre would take him farther.
        if (m_farPoint.x >= kNever) m_farPoint = Vector3(m_centre.x + 20.0f * U.x, 0.0f, m_centre.z + 20.0f * U.z, 1.0f);
        // The first member's distance to a fixed point 20 m along the first step's direction
        // serves as a ruler for how far the wall has moved.
        const float dFar = Restart::GroundDistance(M, m_farPoint);
        const Team* team = m_pOwner ? m_pOwner->GetTeam() : nullptr;
        const Player* keeper = team ? team->GetKeeper() : nullptr;
        const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
        if (keeper && goal) {
            const Vector3 K = keeper->GetPosition();
            const Vector3 G(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
            const float kG = Restart::GroundDistance(K, G);
            const float kG2 = Restart::GroundDistance(Vector3(K.x - U.x, 0.0f, K.z - U.z, 1.0f), G);
            const bool referenceSet = m_referenceDistance < kNever;
            if ((kG >= kKeeperReach && kG < kG2) ||
                (referenceSet && ((m_referenceDistance <= dFar && m_referenceFlag) ||
                                  (dFar <= m_referenceDistance && !m_referenceFlag)))) {
                // Remembers where the wall was when the keeper stopped, and whether moving on
                // raises or lowers the ruler. If he stops at 18.5 with the distance falling, he
                // stays held at 18.5 or less; once the wall is back at 18.7 the mark is dropped,
                // unless his own reach still holds him.
                k = -1;
                if (!referenceSet) {
                    m_referenceDistance = dFar;
                    const Vector3 further(M.x + U.x, 0.0f, M.z + U.z, 1.0f);
                    m_referenceFlag = Restart::GroundDistance(further, m_farPoint) > dFar ? 1 : 0;
                }
            } else if (referenceSet && ((dFar < m_referenceDistance && m_referenceFlag) ||
                                        (m_referenceDistance < dFar && !m_referenceFlag))) {
                m_referenceDistance = kNever;
            }
        }
    }
    // The wall's own stop, 1.2 m from its nominal first slot and still
    // moving away.
    const Vector3 P0 = GetWallSlotPosition(0);
    const float fromSlot = Restart::GroundDistance(M, P0);
    // Only movement away is stopped. At 1.25 m out a further metre away ends the step, while a
    // step back towards the slot is still allowed.
    if (direction >= 0 && fromSlot >= kStepReach &&
        Restart::GroundDistance(Vector3(M.x + U.x, 0.0f, M.z + U.z, 1.0f), P0) > fromSlot) {
        direction = -1;
        k = -1;
    }
    // Comes before the early return below, so the keeper hears each order that passed the frame
    // limit, even when the wall itself has nothing new to do.
    if (m_pKeeper) {
        PlayerRole* role = m_pKeeper->GetCurrentRole();
        if (role && role->IsA(CLASS_PRFREEKICKKEEPER)) static_cast<PrFreeKickKeeper*>(role)->Step(k);
    }
    if (IsInPhase2() || direction == m_lastStepDirection) return false;
    m_lastStepDirection = direction;
    m_sinceStep = 0.0f;
    if (direction == -1) {
        m_sidestepping = 0;
        for (Member& member : m_members) {
            if (!member.player) continue;
            const Vector3 toBall = Restart::GroundUnit(Restart::BallPosition() - member.player->GetPosition());
            // Each man turns to the ball from where he now stands, not from his place in the
            // line-up.
            member.player->RequestFacingMotion(kWallMotion, toBall, 2);
        }
        return true;
    }
    m_sidestepping = 1;
    for (Member& member : m_members) {
        if (!member.player) continue;
        MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
        plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanUserMovement);
        plan->SetCharacterParam(MotionUnit::kParamCharacter, member.player);
        plan->SetFloatParam(MotionUnit::kParamSpeedFactor, kSidestepSpeed);
        plan->SetParam(MotionUnit::kParamFacingMode, MotionUnit::kFaceBall);
        plan->SetParam(MotionUnit::kParamMotionId, kWallMotion);
        plan->SetParam(MotionUnit::kParamMoveFlag, kOptionBits);
        // All members get the same direction, so the wall moves as one line.
        plan->SetVectorParam(MotionUnit::kParamBallFirst, U);
        SubmitRegardless(*member.player, plan);
    }
    return true;
}

void FreeKickWall::Jump() {
    // m_jumpDone is set as soon as jumps are requested, so a second call does nothing until
    // ExecuteJumps clears it.
    if (m_sidestepping || m_jumpDone || AnyMemberJumping()) return;
    const float v = BallSpeed();
    const Pitch* pitch = Pitch::m_pInstance;
    const float quarterWidth = pitch ? 0.25f * pitch->GetWidth() : 17.0f;
    const float quarterLength = pitch ? 0.25f * pitch->GetLength() : 26.25f;
    // Tests the spot stored by Make, not the moving ball. On a 68 by 105 m pitch it needs |z| of
    // at least 17 and |x| of at least 26.25, and then every member gets kind 1.
    const bool wideFar = std::fabs(m_ballSpot.z) >= quarterWidth && std::fabs(m_ballSpot.x) >= quarterLength;
    Random& ints = Random::IntGenerator();
    Game* game = Game::m_pInstance;
    const int32_t last = int32_t(m_members.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) {
        Member& member = m_members[size_t(i)];
        if (v <= 0.1f) {
            member.jumpRequest = ints.GetInt(2);
            continue;
        }
        if (wideFar) {
            member.jumpRequest = 1;
            continue;
        }
        member.jumpRequest = ints.GetInt(2);
        if ((i != 0 && i != last) || !member.player || !game) continue;
        // An end member reaches for a ball passing beyond his end.
        const BallPhysics& physics = game->GetBall().GetPhysics();
        const Vector3 at = member.player->GetPosition();
        int sample = 0;
        float distance = 0.0f;
        physics.FindClosestSample(BallVec(at.x, at.y, at.z, 1.0f), &sample, &distance, true);
        // Keeps the index inside the sample array before it is read.
        sample = std::clamp(sample, 0, BallPhysics::kSampleCount - 1);
        const BallVec s = physics.Samples()[sample];
        const Vector3 S(s.x, s.y, s.z, 1.0f);
        const Player* other = m_members[size_t(i == 0 ? last : 0)].player;
        if (!other || Restart::GroundDistance(S, at) > 0.8f) continue;
        if (Restart::GroundDistance(other->GetPosition(), at) < Restart::GroundDistance(S, at)) {
            const uint8_t* raw = member.player->GetRawAttributes();
            const float strength = raw ? float(raw[4 + 1]) : 50.0f;
            if (Draws().GetFloat01() > (1.0f - strength) / 5.0f + 0.8f) member.jumpRequest = 2;
        }
    }
    m_sinceJump = 0.0f;
    m_jumpDone = 1;
}

void FreeKickWall::ExecuteJumps() {
    Game* game = Game::m_pInstance;
    bool pending = false;
    for (Member& member : m_members) {
        if (member.jumpRequest < 0 || !member.player) continue;
        // Each member leaves the ground on a frame of his own.
        if (Random::IntGenerator().GetInt(100) > 50) {
            // The request stays in place and is drawn again on the next call.
            pending = true;
            continue;
        }
        const Vector3 at = member.player->GetPosition();
        // Kinds 0 and 1 point from the ball to the player. Kind 2 points from him to the nearest
        // predicted ball sample, looked up afresh because he may start some frames after the
        // request.
        Vector3 direction = Unit3(at - Restart::BallPosition());
        if (member.jumpRequest == 2 && game) {
            const BallPhysics& physics = game->GetBall().GetPhysics();
            int sample = 0;
            float distance = 0.0f;
            physics.FindClosestSample(BallVec(at.x, at.y, at.z, 1.0f), &sample, &distance, true);
            sample = std::clamp(sample, 0, BallPhysics::kSampleCount - 1);
            const BallVec s = physics.Samples()[sample];
            direction = Unit3(Vector3(s.x, s.y, s.z, 1.0f) - at);
        }
        MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan();
        plan->SetParam(MotionUnit::kParamPlanType, MotionUnit::kPlanSetPieceMotion);
        plan->SetParam(MotionUnit::kParamSetPieceDetail, member.jumpRequest);
        plan->SetCharacterParam(MotionUnit::kParamCharacter, member.player);
        plan->SetParam(MotionUnit::kParamMoveFlag, kJumpOptionBits);
        plan->SetVectorParam(MotionUnit::kParamBallFirst, direction);
        plan->AddReference();
        member.player->ConfinePlan(*plan);
        if (PlanMotion(*member.player, *plan)) {
            plan->Submit();
            // Cleared only once the plan is accepted; a refused one is tried again on the next
            // call.
            member.jumpRequest = -1;
        } else {
            pending = true;
        }
        plan->Release();
    }
    // A new jump is allowed only when no request is waiting and more than 0.4 s have passed since
    // Jump was called.
    if (!pending && m_jumpDone && m_sinceJump > kJumpRecovery) m_jumpDone = 0;
}

}  // namespace Ai
