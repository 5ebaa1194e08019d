/*
 * Takes a player through settling, waiting and walking, one step for each RunEngine call. The
 * armed and walking flags pick the stage and are only raised here, never lowered, so the stages
 * run forward. m_startDelay serves twice, first as the time settling may begin and then as the
 * time the walk may begin, both on the role's elapsed time. The derived role supplies WalkFallback
 * for walk steps that neither turn the player nor have him look at a point.
 */
#include "ai/framework/SettleWalkRole.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"

namespace Ai {

namespace {

constexpr int32_t kAttributePace = 18;
// Compared with a squared length, so vectors shorter than about 0.03 count as no direction.
constexpr float kMinDirection = 0.001f;
constexpr int32_t kTurnWhileStanding = 2;
constexpr int32_t kMovementOption = 3;

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vector3 Ground(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, 0.0f); }

}  // namespace

SettleWalkRole::SettleWalkRole(Player* player, const Tuning& tuning) : PlayerRole(player), m_tuning(tuning) {}

int32_t SettleWalkRole::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    const Player* player = GetPlayer();
    return player && player->GetActivity() == this ? 1 : 0;
}

float SettleWalkRole::Elapsed() const { return GetElapsedTime(GetAiTime()); }

// An attribute at or below the bar cannot give the brisk pace, as the draw stays under it. With 80
// against a bar of 60, a draw of 70 gives 0.4 and one of 50 gives 0.15.
float SettleWalkRole::DrawPace(Player* player, float bar) {
    const uint8_t* raw = player ? player->GetRawAttributes() : nullptr;
    const float v = raw ? float(raw[kAttributePace]) : 0.0f;
    return Random::FloatGenerator().GetFloat(v) > bar ? kBriskPace : kSlowPace;
}

void SettleWalkRole::ArmNow() {
    m_armed = 1;
    if (Player* player = GetPlayer()) player->SetTargetPosition(m_walkTarget, kTargetThreshold);
}

void SettleWalkRole::TurnTo(const Vector3& direction, int32_t option) {
    Player* player = GetPlayer();
    if (!player) return;
    Vector3 d = Ground(direction);
    if (d.LengthSquared() < kMinDirection) d = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    player->RequestFacingMotion(kStandMotion, d, option);
}

// WalkStep gets true just once, on the call that sets off, because the walk's frame phase is fixed
// there.
void SettleWalkRole::RunEngine() {
    if (!m_armed) {
        SettleStep();
        return;
    }
    if (!m_walking) {
        if (Elapsed() <= m_startDelay) return;
        m_walking = 1;
        WalkStep(true);
        return;
    }
    WalkStep(false);
}

void SettleWalkRole::SettleStep() {
    Player* player = GetPlayer();
    if (!player) return;
    const float elapsed = Elapsed();
    if (elapsed < m_startDelay) return;
    int32_t motionId = -1;
    const MotionUnit::CServerSidePlan* plan = player->GetMotionHandle();
    const bool standing = plan && player->GetPlanType() == MotionUnit::kPlanOneOffMotion &&
                          plan->GetParam(MotionUnit::kParamMotionId, motionId) && motionId == kStandMotion &&
                          player->GetSpeed() < kStillSpeed;
    const bool farAtPace = GroundDistance(player->GetPosition(), m_focus) > kArmDistance &&
                           player->GetPlanType() == MotionUnit::kPlanMovement && player->GetSpeed() == m_pace;
    if (standing || farAtPace) {
        Random& random = Random::FloatGenerator();
        // The delay becomes a point in the role's elapsed time: armed at 2.0 with base 1.0, range
        // 2.0 and a draw of 0.25, the walk starts once 3.5 has passed.
        m_startDelay = elapsed + m_tuning.armDelayBase + m_tuning.armDelayRange * random.GetFloat(0.5f);
        ArmNow();
        return;
    }
    // The turn is requested once; later calls only wait for the player to stand still.
    if (m_turned) return;
    m_turned = 1;
    const Vector3 direction = HasLookAt() ? m_lookAt - player->GetPosition() : player->GetOrientation();
    const Pitch* pitch = Pitch::m_pInstance;
    // The margin goes in negated so that it widens the pitch; beyond it, or without a pitch, the
    // turn uses option 0.
    const bool onPitch = pitch && pitch->Contains(player->GetPosition(), -m_tuning.pitchMargin, true);
    TurnTo(direction, onPitch ? kTurnWhileStanding : 0);
}

// The walk looks at its point while that point lies more than 45 degrees
// off the way the player walks (measured from the player, not from the
// pitch's origin).
bool SettleWalkRole::LookAtTestPasses() const {
    const Player* player = GetPlayer();
    if (!player) return false;
    const Vector3 walk = Ground(m_walkTarget - player->GetPosition()).Normalised();
    const Vector3 look = Ground(m_lookAt - player->GetPosition()).Normalised();
    if (walk.LengthSquared() == 0.0f || look.LengthSquared() == 0.0f) return false;
    // A smaller dot product means a wider angle: walking along x and looking along z gives 0,
    // below 0.707, so the test passes.
    return walk.Dot(look) < std::cos(kFacingTolerance);
}

void SettleWalkRole::WalkStep(bool firstStep) {
    Player* player = GetPlayer();
    if (!player) return;
    const float frameTime = GameServices::Program().GetSecondsPerFrame();
    const int32_t frame = frameTime > 0.0f ? int32_t(Elapsed() / frameTime) : 0;
    // Later steps keep the rhythm of the first: with walkEvery 5 and a start in frame 23 the phase
    // is 3, and the next steps fall in frames 28 and 33. walkEvery must not be 0.
    if (firstStep)
        m_framePhase = frame % m_tuning.walkEvery;
    else if (frame % m_tuning.walkEvery != m_framePhase)
        return;
    const Vector3 position = player->GetPosition();
    const Vector3 toFocus = Ground(m_focus - position);
    if (GroundDistance(position, player->GetTargetPosition()) < kArrivedDistance) {
        const Vector3 facing = Ground(player->GetOrientation()).Normalised();
        const Vector3 unit = toFocus.Normalised();
        // Near his target the player makes the final turn only if he already faces within 45
        // degrees of the focus point, or stands on it; otherwise the walk step carries on below.
        if (unit.LengthSquared() == 0.0f || facing.Dot(unit) >= std::cos(kFacingTolerance)) {
            const bool oneOff = player->GetPlanType() == MotionUnit::kPlanOneOffMotion &&
                                player->GetMotionHandle() && !player->GetMotionHandle()->IsFinished();
            // A one-off motion still running is left to finish, since a new request would come on
            // every walk step.
            if (!oneOff) TurnTo(toFocus, kTurnWhileStanding);
            return;
        }
    }
    if (m_tuning.targetFirst) player->SetTargetPosition(m_walkTarget, kTargetThreshold);
    if (HasLookAt() && LookAtTestPasses()) {
        player->SetTargetPosition(m_walkTarget, kTargetThreshold);
        player->RequestMovementLookingAt(m_pace, kStandMotion, m_lookAt);
        return;
    }
    WalkFallback(firstStep);
}

void SettleWalkRole::MoveAtPace() {
    if (Player* player = GetPlayer()) player->RequestMovement(m_pace, kStandMotion, kMovementOption, 0);
}

}  // namespace Ai
