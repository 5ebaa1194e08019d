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
#include "ai/setpieces/ZoneReaders.h"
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
        // Only the set pieces of this library know their awarded team.
        auto* setPiece = state && state->IsA(CLASS_GSSETPIECE) ? dynamic_cast<GsSetPiece*>(state) : nullptr;
        if (!setPiece) return false;
        view = SetPieceAimView();
        Team* team = setPiece->GetIncident();
        TeamRole* front = team ? team->GetFrontRole() : nullptr;
        auto* role = front && front->IsA(CLASS_TRSETPIECE) ? dynamic_cast<TrSetPiece*>(front) : nullptr;
        if (!role) return true;
        view.taker = role->GetSetPieceTaker();
        PlayerRole* current = view.taker ? view.taker->GetCurrentRole() : nullptr;
        if (!current || !current->IsA(CLASS_PRSETPIECETAKER)) return true;
        view.takerRole = true;
        auto* taker = dynamic_cast<PrSetPieceTaker*>(current);
        if (const AimRecord* aim = taker ? taker->GetAimRecord() : nullptr) {
            view.hasAim = true;
            view.aimFlag = aim->flag;
            view.aimDirection = aim->direction;
            view.powerFraction = aim->maximum > 0.0f ? aim->value / aim->maximum : 0.0f;
        }
        return true;
    }
    Team* GetSetPieceTeam(const GameState& state) override {
        const auto* setPiece = dynamic_cast<const GsSetPiece*>(&state);
        return setPiece ? setPiece->GetIncident() : nullptr;
    }
    // The kick goes towards the goal the awarded team attacks, until the set
    // pieces aim their own kicks.
    Vector3 GetSetPieceDirection(const GameState& state) override {
        const Team* team = GetSetPieceTeam(state);
        if (!team) return Vector3(-1.0f, -1.0f, -1.0f, 1.0f);
        return Vector3(team->GetPitchEnd() == 0 ? 1.0f : -1.0f, 0.0f, 0.0f, 1.0f);
    }
    int32_t GetTeamRolePhase(const TeamRole& role) override {
        const auto* setPiece = dynamic_cast<const TrSetPiece*>(&role);
        return setPiece ? setPiece->GetPhase() : -1;
    }
    Player* GetSetPieceTaker(const TeamRole& role) override {
        const auto* setPiece = dynamic_cast<const TrSetPiece*>(&role);
        return setPiece ? setPiece->GetSetPieceTaker() : nullptr;
    }
    void ReadZones(int32_t kind, XmlNode* root) override { ZoneReaders::Read(kind, root); }
};

SetPieceLink gSetPieceLink;

struct Registration {
    Registration() { GameServices::Register(&gSetPieceLink); }
} gRegistration;

}  // namespace

}  // namespace Ai
