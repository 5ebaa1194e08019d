#pragma once
// The base of the set pieces (kick-off, penalty, goal kick, free kick,
// corner, throw-in, shoot-out). Stand-in until the set pieces land: the team
// awarded the set piece.
#include "ai/framework/GameState.h"

namespace Ai {

class GsSetPiece : public GameState {
public:
    using GameState::GameState;

    // The team awarded the set piece.
    void SetIncident(Team* team) { m_pIncident = team; }
    Team* GetIncident() const { return m_pIncident; }

private:
    Team* m_pIncident = nullptr;
};

}  // namespace Ai
