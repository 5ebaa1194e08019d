/*
 * Walks a player along the moving spot of a set piece and otherwise leaves him to the base role.
 * SetNewTarget only raises a flag; the next Update consumes it, reads the spot afresh and keeps
 * steering until he is within a metre of it.
 */
#include "ai/framework/Player.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/SetPieceRoles.h"

namespace Ai {

void PrSetPieceInvolved::Enter() {
    TrSetPiece* role = GetSetPieceRole();
    m_spotClass = role ? role->GetSpotKindClass(GetPlayer()) : -1;
    m_newTarget = 0;
    m_walking = 0;
    m_mode = kWalkingRoute;
    m_spotTarget = GetTargetPosition();
    if (role) role->KeepOnPitch(m_spotTarget, true);
    PrSetPiece::Enter();
}

void PrSetPieceInvolved::Update() {
    Player* player = GetPlayer();
    if (!player || player->GetActivity() != this || player->IsMotionLocked()) return;
    if (m_newTarget || m_walking) {
        // His spot moved along its route: he walks there facing the ball.
        Vector3 target = GetTargetPosition();
        if (TrSetPiece* role = GetSetPieceRole()) role->KeepOnPitch(target, true);
        const bool fresh = m_newTarget != 0;
        m_newTarget = 0;
        m_spotTarget = target;
        if (Restart::GroundDistanceSquared(target, player->GetPosition()) >= 1.0f) {
            // The walk is ordered again only when the target is reported changed, newly set or not
            // yet walked to, so a walk under way is not restarted.
            if (player->SetTargetPosition(target, kTargetTolerance) || fresh || !m_walking)
                WalkTo(*player);
            m_walking = 1;
            return;
        }
        m_walking = 0;
    }
    PrSetPiece::Update();
}

}  // namespace Ai
