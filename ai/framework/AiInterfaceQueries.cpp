// The facade's queries of possession, control and the set-piece taker.
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Team.h"

namespace Ai {

int32_t Interface::GetTeamInPossession() {
    const Game* game = Game::m_pInstance;
    if (!game) return -1;
    // Team 0 is asked first, so it is the answer if both teams report possession.
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game->GetTeam(side); team && team->GetPossessionState() == Team::kInPossession)
            return side;
    return -1;
}

int32_t Interface::GetBallHolderId() {
    const Game* game = Game::m_pInstance;
    if (!game) return -1;
    const Ball& ball = game->GetBall();
    // The second holder takes precedence; the plain holder counts only when there is no second
    // one. Without either, or without a game, the answer is -1.
    const Character* holder = ball.GetSecondHolder() ? ball.GetSecondHolder() : ball.GetHolder();
    return holder ? holder->GetPlayerId() : -1;
}

// An index other than 0 or 1 answers 0 before GetTeam is ever asked.
int32_t Interface::TeamHasHumanController(int32_t team) {
    const Game* game = Game::m_pInstance;
    const Team* side = game && (team == 0 || team == 1) ? game->GetTeam(team) : nullptr;
    return side && side->HasHumanControllers() ? 1 : 0;
}

// Capped at 1 but with no lower bound: 1.3 reads as 1. No game, no aim view or no aim gives 0.
float Interface::GetSetPieceTakerPowerFraction() {
    Game* game = Game::m_pInstance;
    if (!game) return 0.0f;
    SetPieceAimView view;
    if (!GameServices::SetPieces().GetAimView(game->GetCurrentState(), view) || !view.hasAim) return 0.0f;
    return view.powerFraction < 1.0f ? view.powerFraction : 1.0f;
}

}  // namespace Ai
