// The least serving of a receiver's request until the full serving lands:
// every request (a dive excepted) becomes a plain ball control planned to
// meet the ball.
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/Player.h"
#include "platform/Print.h"

namespace Ai {

bool ReceiverPrivateCore::ServeRequest(Receiver* entry, bool retry, float reactionTime) {
    (void)retry, (void)reactionTime;
    const Ball* ball = reception::GetBall();
    if (!entry || !ball || ball->IsOutOfPlay() || entry->GetControlAction()) return false;
    PrReceiver* role = entry->GetRole();
    ReceiverRequest* request = role ? role->GetCurrentRequest() : nullptr;
    if (request && request->m_dive) return false;
    // Passes and shots are not made here yet: every request gets a plain
    // control on the player's behalf.
    ReceiverRequest plain;
    plain.m_movement = 1;
    plain.m_ground = 1;
    if (request && request->m_movement) plain.m_target = request->m_target, plain.m_sprint = request->m_sprint;
    if (MakeContactAction(entry, plain)) return true;
    return TouchAtTheFeet(entry);
}

bool ReceiverPrivateCore::TouchAtTheFeet(Receiver* entry) {
    // The motion unit may refuse every contact plan: a receiver whom the
    // ball reaches stops it with an immediate touch instead.
    Player* player = entry ? entry->GetPlayer() : nullptr;
    if (!player || player->GetCurrentAction()) return false;
    const Vector3 ball = reception::BallPosition();
    if (ball.y > 0.5f || reception::GroundDistance(ball, player->GetPosition()) > 0.9f) {
        // Meanwhile he runs to where he meets the ball.
        const Ball* aiBall = reception::GetBall();
        const bool atRest = aiBall && aiBall->GetPhysics().m_state == kBallAtRest;
        const Vector3 target = atRest || entry->m_interceptTime >= kNever ? ball : entry->m_interceptPoint;
        player->SetTargetPosition(target, 0.66f);
        player->RequestMovement(1.0f, 0, 0, 0);
        return false;
    }
    Vector3 direction = reception::GroundUnit(player->GetOrientation());
    if (direction.LengthSquared() <= 0.0f) direction = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    auto* control = new PaControl(player);
    control->SetTouch(direction, false, 0.0f);
    Vector3 target = player->GetPosition() + direction * 0.5f;
    target.y = 0.0f;
    target.w = 1.0f;
    control->SetLaunch(target, 0.3f);
    control->Configure(true, false, 1, 2);
    control->Start();
    return true;
}

bool ReceiverPrivateCore::IsRequestAllowed(Receiver* entry, ReceiverRequest& request, const ReceiverRequest* previous) {
    (void)entry, (void)previous;
    return !request.m_dive;
}

PaOneTime* ReceiverPrivateCore::MakeContactAction(Receiver* entry, ReceiverRequest& request) {
    Player* player = entry ? entry->GetPlayer() : nullptr;
    if (!player) return nullptr;
    auto* control = new PaControl(player);
    Vector3 direction = reception::GroundUnit(request.m_target);
    if (direction.LengthSquared() <= 0.0f) direction = reception::GroundUnit(player->GetOrientation());
    control->SetTouch(direction, request.m_sprint != 0, 1.0f);
    FillActionWindow(entry, request, control);
    control->Configure(true, false, 1, 0);
    if (!control->GetPlan()) {
        control->AddReference();
        control->ReleaseReference();
        return nullptr;
    }
    entry->SetControlAction(control);
    GetStateWords().yieldRequested = 1;
    CheckWinnerCommit();
    return control;
}

void ReceiverPrivateCore::FillActionWindow(Receiver* entry, const ReceiverRequest& request, PaOneTime* action) {
    (void)request;
    if (!entry || !action) return;
    const Approach approach = ComputeApproach(entry, request);
    action->SetSpeedScale(approach.sprint ? 1 : 0, approach.speedScale);
}

ReceiverPrivateCore::Approach ReceiverPrivateCore::ComputeApproach(const Receiver* entry,
                                                                   const ReceiverRequest& request) const {
    Approach approach;
    approach.sprint = request.m_sprint != 0 || (entry && entry->HasFlag(Receiver::kRunDirection));
    return approach;
}

int32_t Receiver::ListContactKinds(const ReceiverRequest& request, int32_t kinds[4]) const {
    (void)request;
    kinds[0] = 1;
    return 1;
}

}  // namespace Ai
