#pragma once
// The game states that carry a match from the first whistle to the last.
// Exactly one is current at a time, owned by the game; a state may hold one
// further state, its next state, which it owns until it activates it.
#include <cstdint>

#include "ai/framework/Object.h"

namespace Ai {

// The presentation and match-flow states register their classes from their
// files' static initialisers, which nothing else names; the AI's start-up
// calls these so that a static link keeps those files.
void LinkMatchFlowStates();
void LinkBookingStates();
void LinkDeadBallState();
void LinkReplayStates();

class Game;
class Team;
class TeamRole;
class Player;
class Character;
class PlayerAction;

// Two characters that collided this frame.
struct CollisionRecord {
    Character* first = nullptr;
    Character* second = nullptr;
    // The motion layer's kind word: 0 a step, 1 a running turn.
    int32_t kind = 0;
};

// A character touched or kicked the ball.
struct BallTouch {
    PlayerAction* action = nullptr;
    Player* player = nullptr;
};

class GameState : public Object {
public:
    explicit GameState(Game* owner);
    // Also destroys a next state still attached.
    ~GameState() override;

    // Clears the shared tackle record's pending word and the tackling anger.
    void Enter() override;
    void Exit() override {}
    virtual void Update() {}
    virtual void OnCharacterCollision(const CollisionRecord& collision);
    virtual void OnOfficialCollision(const CollisionRecord& collision);
    virtual TeamRole* CreateTeamRole(Team* team) = 0;
    // Drops every cached trajectory and tells both teams.
    virtual void OnBallTouched(const BallTouch& touch);
    virtual Player* GetKeyPlayer() = 0;

    // Makes this the current state. The caller must not touch the state that
    // was current afterwards: it has left, and it goes at the end of the AI
    // update.
    void Activate();

    GameState* GetNextState() const { return m_pNextState; }
    // The next state's class id, 0 when there is none.
    int32_t GetNextStateId() const;
    // Attaching: the state becomes the next state unless one is attached
    // already, in which case it is destroyed and the existing one kept.
    void AttachNextState(GameState* state);
    // Inserting: the state takes over the next state as its own and becomes
    // this state's next state.
    void InsertNextState(GameState* state);
    // Moving on: the next state is detached and activated; this state goes
    // with the change, without it. Does nothing without a next state.
    void MoveOn();
    // Detaches the next state and hands it over.
    GameState* DetachNextState();

    Game* GetOwner() const { return m_pOwner; }
    bool IsHeld() const { return m_held != 0; }
    void SetHeld(bool held) { m_held = held ? 1 : 0; }
    bool IsBallLive() const { return m_ballLive != 0; }
    void SetBallLive(bool live) { m_ballLive = live ? 1 : 0; }
    // The three flag bytes by index: 0 held, 1 always 0, 2 ball live.
    uint8_t GetFlagByte(int32_t index) const;
    // Dead balls, goals and bookings may hold the match clock.
    bool HoldsClock() const { return m_holdsClock != 0; }
    void SetHoldsClock(bool holds) { m_holdsClock = holds ? 1 : 0; }

    // States that left while control may still be inside them wait here
    // until the game frees them.
    GameState* m_pNextReleased = nullptr;

protected:
    // Each state's constructor stores its record; the ball is live in normal
    // play, the cut-scene states and the dead ball.
    void SetStateClass(const ClassRecord& record);

private:
    Game* m_pOwner;
    uint8_t m_held = 0;
    uint8_t m_spare = 0;
    uint8_t m_ballLive = 0;
    uint8_t m_holdsClock = 0;
    GameState* m_pNextState = nullptr;
};

// The factory a state class registers: the state is made for the game that
// owns it.
template <class State>
Object* MakeGameState(void* owner) {
    return new State(static_cast<Game*>(owner));
}

}  // namespace Ai
