/*
 * Runs the reactions of players and officials struck by the ball. A player's action captures the
 * ball's velocity when it is constructed, and PlayReaction later builds its motion plan from that
 * stored value, not from the live ball. Start requests no motion: it only stamps the times and
 * sets a short timer. When a reaction motion ends, OnMotionEnded finishes the action. The records
 * at the end tie each class id to its factory.
 */
#include "ai/ballplay/PaBallCollision.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerInputs.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

Vector3 BallVelocityNow() {
    const Game* game = Game::m_pInstance;
    // With no game running the velocity is zero, so the reaction gets no flight direction.
    if (!game) return Vector3();
    const BallVec v = game->GetBall().GetPhysics().GetVelocity();
    return Vector3(v.x, v.y, v.z, 0.0f);
}

}  // namespace

// ---- A player's reaction ----

PaBallCollision::PaBallCollision(Player* player) : PlayerAction(player), m_vBallVelocity(BallVelocityNow()) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PABALLCOLLISION)) SetClassRecord(*record);
}

void PaBallCollision::Enter() {
    PlayerAction::Enter();
    if (Player* player = GetPlayer()) player->ClearSprintFlags();
    m_contactPhase = true;
}

void PaBallCollision::Exit() {
    if (const Game* game = Game::m_pInstance) {
        const BallVec p = game->GetBall().GetPhysics().GetPosition();
        // A position carries w = 1, whereas the velocity above carries w = 0 as a direction.
        m_vBallPositionAtExit = Vector3(p.x, p.y, p.z, 1.0f);
    }
    m_contactPhase = false;
    PlayerAction::Exit();
}

int32_t PaBallCollision::OnMotionEnded() {
    Player* player = GetPlayer();
    // Only the current action may finish here; otherwise a late motion end would cut short
    // whatever replaced it.
    if (player && player->GetCurrentAction() == this) player->FinishAction();
    return 1;
}

void PaBallCollision::RegisterInputHandlers(InputSet& set) {
    set.Bind("SWITCHPLAYER", this, &PaBallCollision::OnSwitchPlayerInput);
}

int32_t PaBallCollision::OnSwitchPlayerInput(InputTrigger* trigger) { return SwitchToAnotherPlayer(GetPlayer(), trigger); }

void PaBallCollision::Start(int32_t kind) {
    m_nKind = kind;
    m_bMotionStarted = 0;
    const float now = GetAiTime();
    SetStartTime(now);
    SetEndTime(now);
    if (Player* player = GetPlayer()) player->ResetTimer(kTimerSeconds);
}

int32_t PaBallCollision::ReactionSide(int32_t kind) {
    if (kind == 0 || kind == 2) return 0;
    return kind == 3 ? 1 : 2;
}

bool PaBallCollision::WantsReaction(int32_t kind, float ballSpeed, bool keeper, bool activityDeclines) {
    // The speed bound is inclusive: kind 0 at exactly 20.0 reacts, at 19.9 it does not.
    return ballSpeed >= kReactionSpeed && kind != 1 && !keeper && !activityDeclines;
}

int32_t PaBallCollision::PlayReaction(int32_t kind) {
    Player* player = GetPlayer();
    if (!player) return 0;
    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan(player);
    // Held for the call: a refused plan goes with it.
    plan->AddReference();
    plan->SetParam(MotionUnit::kParamPlanType, kReactionPlanType);
    plan->SetParam(MotionUnit::kParamMotionId, 0);
    // The ball's flight is a direction, which the collision's planner reads
    // from the in-place direction (28), not from the facing point (32) that
    // a point on the pitch fills. A ball dropping straight down has no way
    // across the ground: he reacts the way he faces.
    Vector3 flight = m_vBallVelocity.Normalised();
    flight.w = 0.0f;
    // Tests the squared ground share of a unit vector. A velocity of (0, -20, 0) becomes (0, -1,
    // 0), giving 0, so the parameter stays unset; (12, 0, 16) becomes (0.6, 0, 0.8), giving 1, and
    // is passed on.
    if (flight.x * flight.x + flight.z * flight.z > 1e-6f) plan->SetVectorParam(MotionUnit::kParamBallFirst, flight);
    plan->SetParam(kSideParam, ReactionSide(kind));
    player->ConfinePlan(*plan);
    int32_t result = 0;
    // Submit is tried only once Plan succeeds. If either refuses, the kind and motion flag keep
    // their earlier values and the caller gets 0.
    if (plan->Plan() && plan->Submit()) {
        m_nKind = kind;
        m_bMotionStarted = 1;
        result = 1;
    }
    // Reached on success and refusal alike, balancing the AddReference above.
    plan->Release();
    return result;
}

// ---- An official's reaction ----

EaBallCollision::EaBallCollision(Extra* extra) : ExtraAction(extra) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_EABALLCOLLISION)) SetClassRecord(*record);
}

void EaBallCollision::Enter() {
    ExtraAction::Enter();
    m_active = 1;
}

void EaBallCollision::Exit() {
    m_active = 0;
    ExtraAction::Exit();
}

int32_t EaBallCollision::OnMotionEnded() {
    Finish();
    return 1;
}

void EaBallCollision::Start(int32_t kind) {
    m_nKind = kind;
    m_bMotionStarted = 0;
    const float now = GetAiTime();
    SetStartTime(now);
    SetEndTime(now);
    if (Extra* extra = GetExtra()) extra->ResetTimer(PaBallCollision::kTimerSeconds);
}

namespace {

// The cast from void* is unchecked, so the owner passed for this class id must really be a Player;
// the official's factory likewise needs an Extra.
Object* MakeBallCollision(void* owner) { return new PaBallCollision(static_cast<Player*>(owner)); }
Object* MakeOfficialCollision(void* owner) { return new EaBallCollision(static_cast<Extra*>(owner)); }

ClassRecord gBallCollisionRecord(CLASS_PABALLCOLLISION, &MakeBallCollision);
ClassRecord gOfficialCollisionRecord(CLASS_EABALLCOLLISION, &MakeOfficialCollision);

}  // namespace

}  // namespace Ai
