#include "ai/setpieces/KeeperReceiving.h"

#include <cmath>

#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "platform/Print.h"

namespace Ai {

namespace {

Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

// The newest action of the ball's touch history, or null.
PlayerAction* NewestTouch(const Ball& ball) {
    const BallTouchList& touches = ball.GetLastTouchers();
    return touches.GetCount() > 0 ? touches.GetAt(0) : nullptr;
}

bool IsBlockOrMiss(const PlayerAction* action) {
    return action && (action->IsA(CLASS_PAKEEPERBLOCK) || action->IsA(CLASS_PAKEEPERMISS));
}

const char* ClassName(const PlayerAction* action) {
    if (!action) return "none";
    if (action->IsA(CLASS_PAKEEPERCROSS)) return "cross";
    if (action->IsA(CLASS_PAKEEPERSAVE)) return "save";
    if (action->IsA(CLASS_PAKEEPERBLOCK)) return "block";
    if (action->IsA(CLASS_PAKEEPERMISS)) return "miss";
    if (action->IsA(CLASS_PAAIRPASS)) return "clearance";
    return "action";
}

}  // namespace

bool HandlingAllowed(const HandlingFacts& facts) {
    // 1.
    if (facts.freeTouch) return true;
    // 2.
    if (facts.releaseKind == Ball::kReleaseSetLoose) return !facts.keeperDiving;
    if (facts.releaseKind != Ball::kReleaseKicked) return true;
    // 3.
    if (!facts.hasTouch) return true;
    if (facts.movingBallTouch) {
        if (facts.contactKind == 0 || facts.contactKind == 5) return true;
        if (facts.contactKind == 4 && facts.contactHeight >= 0.75f * facts.toucherHeight) return true;
    }
    return facts.keeperAction;
}

PrKeeperRcv::PrKeeperRcv(Player* player) : PrReceiver(player, CLASS_PRKEEPERRCV) {}

PrKeeperRcv::~PrKeeperRcv() {
    // His save or block ending hands him a new role while the reception may
    // still hold his entry.
    if (Receiver* entry = GetReceptionEntry(); entry && entry->GetRole() == this) entry->SetRole(nullptr);
}

KeeperData* PrKeeperRcv::Data() const { return GetPlayer() ? GetPlayer()->GetKeeperData() : nullptr; }

float PrKeeperRcv::GetAge() const {
    const float age = GetElapsedTime(GetAiTime());
    return age < 0.0f ? 0.0f : age;
}

void PrKeeperRcv::Enter() {
    PrBallUser::Enter();
    m_bCrossCheck = 1;
    m_bShotCheck = 1;
    m_bClearanceCheck = 0;
    m_nFrameCount = 0;
    if (KeeperData* data = Data()) data->m_fRoleEnterTime = GetAiTime();
}

void PrKeeperRcv::Update() {
    // The reception drives the role; one left without an entry for long
    // goes back to his own role rather than stand idle.
    if (!GetReceptionEntry() && GetAge() > kIdleRoleTime) GetPlayer()->RefreshRole();
}

int32_t PrKeeperRcv::OnMotionEnded() {
    if (KeeperData* data = Data()) data->RefreshStance();
    return 1;
}

bool PrKeeperRcv::IsOutsideArea() const {
    const Player* keeper = GetPlayer();
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    if (!area || !Pitch::m_pInstance) return false;
    const Vector3 k = keeper->GetPosition();
    return Pitch::m_pInstance->Contains(k, 0.0f, true) && !area->Contains(k, 0.0f, true);
}

// ---- The handling rule ----

bool PrKeeperRcv::MayHandleBall(const Player* keeper) {
    const Ball* ball = TheBall();
    if (!keeper || !ball) return false;
    HandlingFacts facts;
    const Character* last = ball->GetLastPlayedBy();
    facts.freeTouch = !last || last->GetTeamIndex() != keeper->GetTeamIndex();
    facts.releaseKind = ball->GetReleaseKind();
    const PlayerBehaviour* activity = keeper->GetActivity();
    facts.keeperDiving = activity && activity->IsA(CLASS_PADELIBERATEDIVE);
    const PlayerAction* touch = NewestTouch(*ball);
    facts.hasTouch = touch != nullptr;
    // Touches that only carry a one-shot class (no one-shot record of
    // their own) count as kicks from the feet.
    if (const auto* oneTime = touch && touch->IsA(CLASS_PAONETIME) ? dynamic_cast<const PaOneTime*>(touch) : nullptr) {
        facts.movingBallTouch = oneTime->StartedWithoutBall();
        facts.contactKind = oneTime->GetContactKind();
        facts.contactHeight = oneTime->GetContactPoint().y;
        facts.toucherHeight = PlayerHeight(oneTime->GetPlayer());
    }
    facts.keeperAction = touch && (touch->IsA(CLASS_PAKEEPERSAVE) || touch->IsA(CLASS_PAKEEPERCROSS));
    return HandlingAllowed(facts);
}

bool PrKeeperRcv::ShouldClaimLooseBall() {
    const Player* keeper = GetPlayer();
    const PlayerAction* action = keeper ? keeper->GetCurrentAction() : nullptr;
    if (action && action->IsA(CLASS_PLAYERACTION)) return false;
    if (GetAge() <= 3.0f * FrameTime()) return false;
    if (MayHandleBall(keeper)) return false;
    // A ball he may not handle that runs into his own goal he plays with his
    // feet whoever else goes for it: the team-mate a soft pass back was
    // meant for may never reach it, and waiting on him gives away a goal.
    const Ball* ball = TheBall();
    if (ball && keeper && keeper->GetTeam() && TeamReceptionPlan::IntoOwnGoalMouth(*ball, *keeper->GetTeam()))
        return true;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    if (!core) return true;
    return !core->GetReceiver(0) && !core->GetReceiver(1);
}

bool PrKeeperRcv::HasClaimedBall(const Player* keeper) {
    const KeeperData* data = keeper ? keeper->GetKeeperData() : nullptr;
    const Ball* ball = TheBall();
    if (!data || !ball || !data->HasClaimed(ball->GetReleaseTime())) return false;
    // His block or miss still waits for the action he is busy with to end;
    // or he let this ball go and it still runs out of play (a miss can end
    // before the ball has gone). Made a receiver again, he would only decide
    // the same and claim again, the reception started anew each time.
    return data->HasPendingAction() || (data->HasLetGo(ball->GetReleaseTime()) && ball->WillGoOut());
}

// ---- The decisions ----

void PrKeeperRcv::HandOverPending(PlayerAction* action) {
    KeeperData* data = Data();
    if (!data) {
        delete action;
        return;
    }
    LogDecision(action->IsA(CLASS_PAKEEPERBLOCK) ? "block" : "miss", action);
    if (const Ball* ball = TheBall()) data->NoteClaim(ball->GetReleaseTime(), action->IsA(CLASS_PAKEEPERMISS));
    // The reception takes this role up again when it starts anew, so the
    // keeper role whose entry starts a pending action may not come back
    // before the ball has gone: a keeper free to act starts it here.
    const Player* keeper = GetPlayer();
    if (keeper && !keeper->GetCurrentAction()) {
        action->Start();
    } else {
        data->SetPendingAction(action);
    }
    m_bClaimPending = 1;
}

PaOneTime* PrKeeperRcv::Commit(PlayerAction* action) {
    // Nothing else starts the entry's action before the ball reaches him,
    // and a ball met at his feet would be controlled as by a field player:
    // his dive or his run at the cross starts at once, its motion timed to
    // the contact.
    if (action->IsA(CLASS_PAKEEPERSAVE) || action->IsA(CLASS_PAKEEPERCROSS)) action->Start();
    return static_cast<PaOneTime*>(action);
}

void PrKeeperRcv::LogDecision(const char* kind, const PlayerAction* action) const {
    KeeperData* data = Data();
    const Ball* ball = TheBall();
    const int32_t key = action ? int32_t(action->GetClassRecord().GetId()) : 0;
    if (data && ball && !data->IsNewDecision(1, key * 128 + int32_t(kind[0] & 127), ball->GetReleaseTime())) return;
    platform::Printf("AI: keeper %d decides: %s (%s, class %d), danger %.0f\n", int(GetPlayer()->GetPlayerId()), kind,
                     ClassName(action), action ? int(action->GetClassRecord().GetId()) : 0,
                     data ? double(data->GetShotDanger()) : 0.0);
}

PaOneTime* PrKeeperRcv::Decide() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    KeeperData* data = Data();
    // 1.
    if (!keeper || !ball || !data || !ball->GetLastPlayedBy() || ball->IsOutOfPlay()) return nullptr;
    if (const PlayerAction* action = keeper->GetCurrentAction(); action && action->IsA(CLASS_PLAYERACTION))
        return nullptr;
    // 2. A set-piece shot that passes him by: he keeps his stance.
    if (const PlayerAction* touch = NewestTouch(*ball); touch && touch->IsA(CLASS_PASETPIECESHOT)) {
        ball->EnsurePrediction();
        const Vector3 k = keeper->GetPosition();
        int32_t sample = -1;
        float d = 0.0f;
        ball->GetPhysics().FindClosestSample(BallVec(k.x, k.y, k.z, 1.0f), &sample, &d, false);
        const bool leavesLater = !ball->IsExitPredicted() || ball->GetPredictedExitTime() - GetAiTime() > kSetPieceShotExit;
        if (leavesLater && d > kSetPieceShotReach && GetAge() < kSetPieceShotAge) {
            data->RefreshStance();
            return nullptr;
        }
    }
    // 3.
    if (MayHandleBall(keeper)) {
        if (PickUp()) return nullptr;
        if (PaOneTime* action = DecideWithHands()) return action;
    }
    // 4.
    Receiver* entry = GetReceptionEntry();
    if (m_bClaimPending || (entry && entry->GetControlAction())) return nullptr;
    // 5. Positioning as in open play.
    const Team* team = keeper->GetTeam();
    if (team && !team->HasHumanControllers())
        data->PostRequest(data->ShouldComeOut() ? KeeperData::kRequestComeOut : KeeperData::kRequestStay);
    Vector3 target = data->GetTargetPosition();
    if (data->m_bReset) {
        // Where the ball first bounces.
        const BallPhysics& physics = ball->GetPhysics();
        int32_t sample = physics.BounceCount() > 0 ? physics.BounceList()[0] : physics.LastValidSample();
        if (sample > physics.LastValidSample()) sample = physics.LastValidSample();
        if (sample >= 0) {
            const BallVec p = physics.Samples()[sample];
            target = Vector3(p.x, p.y, p.z, 1.0f);
        }
    }
    data->UpdateMovement(target);
    return nullptr;
}

bool PrKeeperRcv::IsWithinPickUp(const Vector3& keeper, const Vector3& ball, const Vector3& velocity) {
    const Vector3 d = ball - keeper;
    const float across = std::sqrt(d.x * d.x + d.z * d.z);
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    return across <= kPickUpReach && ball.y <= kPickUpHeight && speed <= kPickUpSpeed;
}

bool PrKeeperRcv::PickUp() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    const Team* team = keeper ? keeper->GetTeam() : nullptr;
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    if (!ball || !area || keeper->GetCurrentAction() || ball->GetHolder()) return false;
    // A ball that comes to him at his feet in his own area is taken in his
    // hands, not played on as a field player would: a save was not needed
    // for it, or came too late to be planned.
    const BallVec p = ball->GetPhysics().GetPosition();
    const BallVec v = ball->GetPhysics().GetVelocity();
    const Vector3 at(p.x, p.y, p.z, 1.0f);
    if (!area->Contains(at, 0.0f, true) || !area->Contains(keeper->GetPosition(), 0.0f, true)) return false;
    if (!IsWithinPickUp(keeper->GetPosition(), at, Vector3(v.x, v.y, v.z, 0.0f))) return false;
    // A ball against another body is not his yet: taken now, it would be
    // knocked out of his hands by that body.
    if (ball->GetPhysics().FindTouchingCharacter(&keeper->GetBody(), kPickUpClearance)) return false;
    platform::Printf("AI: keeper %d picks the ball up at (%.1f, %.1f)\n", int(keeper->GetPlayerId()), double(p.x),
                     double(p.z));
    m_bPickingUp = 1;
    ball->SetHolder(keeper);
    // The possession change gave him the keeper's possession role and
    // deleted this one: nothing of it may be touched now.
    if (keeper->GetCurrentRoleId() == CLASS_PRKEEPERPOSSESSOR) return true;
    m_bPickingUp = 0;
    return true;
}

void PrKeeperRcv::OnPossessionChanged(bool gained) {
    // The ball he picks up is in his hands: the keeper's possession, not a
    // field player's.
    if (gained && m_bPickingUp && GetPlayer()) {
        m_bPickingUp = 0;
        GetPlayer()->ChangeRole(CLASS_PRKEEPERPOSSESSOR);  // deletes this role
        return;
    }
    PrReceiver::OnPossessionChanged(gained);
}

PaOneTime* PrKeeperRcv::DecideWithHands() {
    Player* keeper = GetPlayer();
    Ball* ball = TheBall();
    KeeperData* data = Data();
    Receiver* entry = GetReceptionEntry();
    if (!keeper || !ball || !data) return nullptr;
    // 1.
    const BallVec position = ball->GetPhysics().GetPosition();
    if (std::fabs(position.x) < kHalfwayBand && GetAge() < 2.0f * FrameTime()) return nullptr;
    // 2. A save an opponent reaches first is dropped and the shot looked at
    // again.
    const auto* core = static_cast<const ReceiverPrivateCore*>(ReceiverCore::m_pInstance);
    const Receiver* theirs = core ? core->GetEntry(1 - keeper->GetTeamIndex()) : nullptr;
    PaOneTime* control = entry ? entry->GetControlAction() : nullptr;
    if (theirs && !theirs->IsLost() && control && control->IsA(CLASS_PAKEEPERSAVE) &&
        theirs->m_interceptTime < control->GetContactTime()) {
        platform::Printf("AI: keeper %d drops his save: an opponent reaches the ball first\n",
                         int(keeper->GetPlayerId()));
        entry->SetControlAction(nullptr);
        control = nullptr;
        m_bShotCheck = 1;
        m_bEarlyReaction = 1;
    }
    // 3. A cross.
    if ((m_bCrossCheck || data->m_nRequestCount == 0) && !(control && control->IsA(CLASS_PAKEEPERCROSS))) {
        PlayerAction* action = nullptr;
        if (data->ChooseCrossResponse(action)) {
            if (action) {
                m_bCrossCheck = 0;
                LogDecision("cross", action);
                return Commit(action);
            }
        } else {
            m_bCrossCheck = 0;
        }
    }
    // 4. A shot. A new flight (a shot, a deflection) is looked at afresh:
    // disarmed by an earlier ball and armed again only for a ball that
    // stays in play, the response never saw a ball deflected into his goal.
    if (ball->GetReleaseTime() != m_fCheckedRelease && !control) {
        m_fCheckedRelease = ball->GetReleaseTime();
        m_bShotCheck = 1;
        m_bEarlyReaction = 1;
    }
    if (m_bShotCheck && !control) {
        PlayerAction* action = nullptr;
        if (data->ChooseShotResponse(action, m_bEarlyReaction != 0)) {
            if (IsBlockOrMiss(action)) {
                HandOverPending(action);
                return nullptr;
            }
            if (action) {
                m_bShotCheck = 0;
                LogDecision("shot", action);
                return Commit(action);
            }
        } else {
            m_bEarlyReaction = 0;
            m_bShotCheck = 0;
        }
    }
    // 5. A first-time clearance.
    if (m_bClearanceCheck && m_nFrameCount >= kClearanceFrame && !control) {
        PlayerAction* action = nullptr;
        if (data->TryFirstTimeClearance(action) && action) {
            LogDecision("clearance", action);
            return static_cast<PaOneTime*>(action);
        }
        m_bClearanceCheck = 0;
    }
    // 6.
    if (control) return nullptr;
    // 7. The checks are armed again every 32 counted frames.
    const int16_t previous = m_nFrameCount++;
    if (previous >= kRearmFrame) {
        m_nFrameCount = 0;
        m_bClearanceCheck = 1;
        ball->EnsurePrediction();
        if (!ball->IsExitPredicted()) m_bShotCheck = 1;
    }
    // 8. A close shot.
    if (PaKeeperBlock* block = data->CheckCloseShotBlock()) HandOverPending(block);
    return nullptr;
}

bool PrKeeperRcv::CheckClaim() {
    KeeperData* data = Data();
    const bool claim = m_bClaimPending || (data && data->CheckTackle());
    if (!claim) return false;
    const Receiver* entry = GetReceptionEntry();
    if (entry && entry->GetControlAction()) return false;
    m_bClaimPending = 0;
    return true;
}

namespace {

Object* MakeKeeperReceiver(void* owner) { return new PrKeeperRcv(static_cast<Player*>(owner)); }

ClassRecord gKeeperReceiverRecord(CLASS_PRKEEPERRCV, &MakeKeeperReceiver);

}  // namespace

}  // namespace Ai
