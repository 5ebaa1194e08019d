/*
 * Base behaviour shared by the match's game states: a chain of owned follow-up states, the
 * reaction to characters colliding, and the spreading of ball touches. A collision enters through
 * OnCharacterCollision, which marks both characters, then either passes the pair to
 * OnOfficialCollision or lets collision priority decide who records whom as nearest contact.
 * Attached states wait in m_pNextState until MoveOn detaches one and hands it to the game through
 * Activate.
 */
#include "ai/framework/GameState.h"

#include "ai/ballplay/BallUserContext.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Character.h"
#include "ai/framework/CollisionResponse.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"

namespace Ai {

GameState::GameState(Game* owner) : m_pOwner(owner) {}

// Deleting the next state runs this same destructor on it, so a whole chain of followers goes with
// its head.
GameState::~GameState() {
    delete m_pNextState;
    m_pNextState = nullptr;
}

// Overwrites the ball-live flag from the class, so a SetBallLive meant to last must come after
// this call.
void GameState::SetStateClass(const ClassRecord& record) {
    SetClassRecord(record);
    m_ballLive = (record.IsA(CLASS_GSNORMALPLAY) || record.IsA(CLASS_GSCUTSCENE) || record.IsA(CLASS_GSDEADBALL)) ? 1 : 0;
}

void GameState::Enter() { GameServices::TeamPlay().OnStateEntered(); }

void GameState::OnCharacterCollision(const CollisionRecord& collision) {
    Character* a = collision.first;
    Character* b = collision.second;
    if (!a || !b) return;
    a->SetCollidedThisFrame(true);
    b->SetCollidedThisFrame(true);
    if (a->IsOfficial() || b->IsOfficial()) {
        OnOfficialCollision(collision);
        return;
    }
    // With unequal priorities the higher one is told first, and its answer settles the contact: 1
    // records none, 2 records the lower as the higher's contact, anything else the reverse.
    // Priorities 7 and 3 with answer 0 leave the 7 as the 3's nearest contact.
    const int32_t priorityA = a->GetCollisionPriority();
    const int32_t priorityB = b->GetCollisionPriority();
    if (priorityA == priorityB) {
        a->TellActivityOfCollision(b);
        b->TellActivityOfCollision(a);
        a->SetNearestContact(b);
        b->SetNearestContact(a);
        return;
    }
    Character* higher = priorityA > priorityB ? a : b;
    Character* lower = higher == a ? b : a;
    const int32_t answer = higher->TellActivityOfCollision(lower);
    lower->TellActivityOfCollision(higher);
    if (answer == 1) return;
    if (answer == 2)
        higher->SetNearestContact(lower);
    else
        lower->SetNearestContact(higher);
}

void GameState::OnOfficialCollision(const CollisionRecord& collision) {
    // Tests the state the game reports as current, not this object's own class. Outside normal
    // play and set pieces officials don't react.
    const int32_t id = m_pOwner ? m_pOwner->GetStateId() : CLASS_NULL_ID;
    const ClassRecord* current = Ai::GetClassRecord(id);
    if (!current || !(current->IsA(CLASS_GSNORMALPLAY) || current->IsA(CLASS_GSSETPIECE))) return;
    Character* a = collision.first;
    Character* b = collision.second;
    if (!a || !b) return;
    // 1.
    a->SetCollidedThisFrame(true);
    b->SetCollidedThisFrame(true);
    // 2. and 3.: who reacts.
    Extra* official = nullptr;
    Character* other = nullptr;
    if (a->IsOfficial() != b->IsOfficial()) {
        official = dynamic_cast<Extra*>(a->IsOfficial() ? a : b);
        other = a->IsOfficial() ? b : a;
        if (!official) return;
        official->SetNearestContact(other);
        // The official always records the contact, the other character only at priority 4 or
        // below.
        if (other->GetCollisionPriority() < 5) other->SetNearestContact(official);
    } else {
        Extra* first = dynamic_cast<Extra*>(a);
        Extra* second = dynamic_cast<Extra*>(b);
        if (!first || !second) return;
        // Between two officials just one reacts. One already in a collision response is preferred,
        // and a coin toss decides if both are. If neither is, the first reacts unless it is a
        // linesman, when the second does.
        const bool firstResponds = first->GetAction() && first->GetAction()->IsA(CLASS_EACOLLISIONRESPONSE);
        const bool secondResponds = second->GetAction() && second->GetAction()->IsA(CLASS_EACOLLISIONRESPONSE);
        if (firstResponds && secondResponds)
            official = Random::IntGenerator().GetFloat01() < 0.5f ? first : second;
        else if (firstResponds || secondResponds)
            official = firstResponds ? first : second;
        else
            official = first->IsA(CLASS_LINESMAN) ? second : first;
        other = official == first ? second : first;
    }
    // 4.
    ExtraAction* running = official->GetAction();
    // A response of the same kind is restarted in place; one of another kind falls through to a
    // new response.
    if (running && running->IsA(CLASS_EACOLLISIONRESPONSE)) {
        auto* response = static_cast<EaCollisionResponse*>(running);
        if (response->GetKind() == collision.kind) {
            response->Restart(other);
            return;
        }
    }
    auto* response = new EaCollisionResponse(official, collision.kind);
    // Our own reference holds the response through Start and StartAction, and is released whether
    // or not Start succeeds.
    response->AddReference();
    if (response->Start(other)) official->StartAction(response);
    response->ReleaseReference();
}

void GameState::OnBallTouched(const BallTouch& touch) {
    // Happens even without an owner; the rest needs the game's teams.
    GameServices::BallPlay().InvalidateTrajectories();
    if (!m_pOwner) return;
    for (int32_t side = 0; side < 2; ++side)
        if (Team* team = m_pOwner->GetTeam(side)) team->OnBallTouched(nullptr, touch.player);
    // Every ball user counts the touch: his own, or somebody else's.
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = m_pOwner->GetTeam(side))
            for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
                if (BallUserContext* context = team->GetPlayer(i)->GetBallUserContext())
                    context->OnBallTouched(touch.player);
}

void GameState::Activate() {
    if (m_pOwner) m_pOwner->ChangeState(this);
}

int32_t GameState::GetNextStateId() const { return m_pNextState ? m_pNextState->GetClassRecord().GetId() : 0; }

void GameState::AttachNextState(GameState* state) {
    if (!state || state == m_pNextState) return;
    if (m_pNextState) {
        // Ownership passes to this call even when the slot is taken, so the caller must not use
        // the rejected state afterwards.
        delete state;
        return;
    }
    m_pNextState = state;
}

void GameState::InsertNextState(GameState* state) {
    if (!state || state == m_pNextState) return;
    // The inserted state's own follower, if any, would be lost: attach the
    // old next state behind it in the usual way.
    GameState* old = m_pNextState;
    m_pNextState = state;
    // Inserting B between A and C gives A, B, C. If B already has a follower, AttachNextState
    // keeps that one and deletes C.
    if (old) state->AttachNextState(old);
}

GameState* GameState::DetachNextState() {
    GameState* next = m_pNextState;
    m_pNextState = nullptr;
    return next;
}

void GameState::MoveOn() {
    // Detaching first clears our pointer, so destroying this state later can't delete the one just
    // activated.
    if (GameState* next = DetachNextState()) next->Activate();
}

uint8_t GameState::GetFlagByte(int32_t index) const {
    switch (index) {
        case 0: return m_held;
        case 1: return m_spare;
        case 2: return m_ballLive;
        default: return 0;
    }
}

}  // namespace Ai
