// Set pieces' part in the match start, registered with the AI's core before
// main: a match that starts in a set piece starts with a dead ball whose
// follower is the set piece.
#include "ai/framework/AiGame.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceTakers.h"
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

    bool GetAimView(GameState* state, SetPieceAimView& view) override {
        if (!state || !state->IsA(CLASS_GSSETPIECE)) return false;
        view = SetPieceAimView();
        Team* team = static_cast<GsSetPiece*>(state)->GetIncident();
        TeamRole* front = team ? team->GetFrontRole() : nullptr;
        if (!front || !front->IsA(CLASS_TRSETPIECE)) return true;
        view.taker = static_cast<TrSetPiece*>(front)->GetSetPieceTaker();
        PlayerRole* role = view.taker ? view.taker->GetCurrentRole() : nullptr;
        if (!role || !role->IsA(CLASS_PRSETPIECETAKER)) return true;
        view.takerRole = true;
        if (const AimRecord* aim = static_cast<PrSetPieceTaker*>(role)->GetAimRecord()) {
            view.hasAim = true;
            view.aimFlag = aim->flag;
            view.aimDirection = aim->direction;
            view.powerFraction = aim->maximum > 0.0f ? aim->value / aim->maximum : 0.0f;
        }
        return true;
    }
};

SetPieceLink gSetPieceLink;

struct Registration {
    Registration() { GameServices::Register(&gSetPieceLink); }
} gRegistration;

}  // namespace

}  // namespace Ai
