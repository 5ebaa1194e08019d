/*
 * Keeps a player at his set-piece place while the kick is awaited and lets him shuffle about it
 * now and then. Update walks him to the place, turns him to the ball on arrival and times how long
 * he stands still; after that PickIdleTarget may give him a spot nearby. That spot then replaces
 * the place as his target until the place itself moves.
 */
#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/SetPieceRoles.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/TargetSelectors.h"

namespace Ai {

void PrSetPiece::Update() {
    Player* player = GetPlayer();
    if (!player || player->GetActivity() != this || player->IsMotionLocked()) return;
    TrSetPiece* role = GetSetPieceRole();
    Vector3 place = GetTargetPosition();
    if (role) role->KeepOnPitch(place, true);
    // The shuffle spot was drawn around an earlier place. Once the place has moved 1 m or more,
    // the spot is dropped and he goes to the new place.
    if (m_idle && Restart::GroundDistanceSquared(place, m_idleAbout) >= 1.0f) m_idle = 0;
    // Walks back to his target should he have been moved off it.
    const Vector3 target = m_idle ? m_idleTarget : place;
    if (Restart::GroundDistanceSquared(target, player->GetPosition()) >= 1.0f) {
        m_stillSince = -1.0f;
        // When the call answers 0 and he is already walking, no new movement request is made.
        if (player->SetTargetPosition(target, kTargetTolerance) == 0 && m_moving) return;
        m_moving = 1;
        WalkTo(*player);
        return;
    }
    // m_moving is still set only on the first pass after a walk, so he is turned to the ball once
    // per arrival.
    if (m_moving) FaceBall(*player);
    m_moving = 0;
    const float now = GetAiTime();
    if (player->GetSpeed() >= TrSetPiece::kStillSpeed) {
        m_stillSince = -1.0f;
        return;
    }
    if (m_stillSince < 0.0f) m_stillSince = now;
    if (!role || !Shuffles() || IsOnTakersIcon(*role)) return;
    const Pitch* pitch = Pitch::m_pInstance;
    const bool offPitch = pitch && !pitch->Contains(player->GetTargetPosition(), 0.0f, true);
    // A target off the pitch skips both the waiting time and the draw, so he is brought back on
    // without delay.
    if (!offPitch && (now - m_stillSince <= kShuffleStill ||
                      Random::IntGenerator().GetInt(100) >= ShuffleFactor(*role)))
        return;
    if (PickIdleTarget(*role, place)) m_stillSince = -1.0f;
}

// A percentage per update: 1 before the kick, 2 in phase 2 and none in phase 1. Offside is tested
// first and makes the draw certain in any phase.
int32_t PrSetPiece::ShuffleFactor(const TrSetPiece& role) const {
    Player* player = GetPlayer();
    if (player && player->IsInOffsidePosition()) return 100;
    switch (role.GetPhase()) {
        case 0: return 1;
        case 2: return 2;
        default: return 0;
    }
}

bool PrSetPiece::IsOnTakersIcon(const TrSetPiece& role) const {
    const Player* taker = role.GetSetPieceTaker();
    const PlayerRole* takerRole = taker ? taker->GetCurrentRole() : nullptr;
    if (!takerRole || !takerRole->IsA(CLASS_PRSETPIECETAKER)) return false;
    const SetPieceTargetSelector* selector = static_cast<const PrSetPieceTaker*>(takerRole)->GetSelector();
    // The mode has to be checked before the cast below, which relies on it.
    if (!selector || selector->GetMode() != SetPieceTargetSelector::kIconMode) return false;
    const auto* icons = static_cast<const IconTargetSelector*>(selector);
    for (int32_t button = 0; button < IconTargetSelector::kButtons; ++button)
        if (icons->GetIconPlayer(button) == GetPlayer()) return true;
    return false;
}

bool PrSetPiece::PickIdleTarget(const TrSetPiece& role, const Vector3& place) {
    Player* player = GetPlayer();
    const float range = role.GetPhase() == 2 ? kShuffleRangeKicked : kShuffleRange;
    Random& random = Random::FloatGenerator();
    for (int32_t i = 0; i < kShuffleTries; ++i) {
        Vector3 point(place.x - range + random.GetFloat(2.0f * range), 0.0f,
                      place.z - range + random.GetFloat(2.0f * range), 1.0f);
        role.KeepOnPitch(point, true);
        // Measured after KeepOnPitch, which can pull the point back close to him. If all tries
        // fail, the still timer keeps running and a later update may try again.
        if (Restart::GroundDistanceSquared(point, player->GetPosition()) < kShuffleStepSq) continue;
        m_idleTarget = point;
        m_idleAbout = place;
        m_idle = 1;
        m_moving = 1;
        player->SetTargetPosition(point, kTargetTolerance);
        WalkTo(*player);
        return true;
    }
    return false;
}

void PrSetPiece::WalkTo(Player& player) {
    // Facing the ball all the way: he side-steps or back-pedals to a place
    // across or behind him.
    MovementRequest request;
    // The target is read back from the player, so SetTargetPosition has to come before this call.
    request.target = player.GetTargetPosition();
    request.speedFactor = kWalkSpeed;
    request.motionId = kWalkMotion;
    request.facingMode = MovementRequest::kFaceBall;
    player.RequestMovement(request);
}

void PrSetPiece::FaceBall(Player& player) {
    Vector3 toBall = Restart::BallOnGround() - player.GetPosition();
    toBall.y = 0.0f;
    toBall.w = 0.0f;
    // Within about 1 mm of the ball there is no direction to face.
    if (toBall.LengthSquared() > 1e-6f) player.RequestFacingMotion(kStandMotion, toBall, 0);
}

}  // namespace Ai
