// Set pieces' part in the match start, registered with the AI's core before
// main: a match that starts in a set piece starts with a dead ball whose
// follower is the set piece.
#include "ai/framework/AiGame.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/setpieces/GsSetPiece.h"
#include "platform/Print.h"

namespace Ai {

namespace {

class SetPieceLink : public SetPieceServices {
public:
    GameState* WrapStartingSetPiece(Game& game, GameState* setPiece, int32_t awardedSide) override {
        static_cast<GsSetPiece*>(setPiece)->SetIncident(game.GetTeam(awardedSide));
        Object* made = CreateById(CLASS_GSDEADBALL, &game);
        if (!made) {
            platform::Printf("AI: no dead ball to open the match with; the set piece starts it\n");
            return setPiece;
        }
        GsDeadBall* deadBall = static_cast<GsDeadBall*>(made);
        deadBall->AttachNextState(setPiece);
        deadBall->SetFirstRestart(true);
        // The dead ball that opens the match holds the clock.
        deadBall->SetHoldsClock(true);
        return deadBall;
    }
};

SetPieceLink gSetPieceLink;

struct Registration {
    Registration() { GameServices::Register(&gSetPieceLink); }
} gRegistration;

}  // namespace

}  // namespace Ai
