// Set pieces' part in the match start, registered with the AI's core before
// main: a match that starts in a set piece starts with a dead ball whose
// follower is the set piece.
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/ZoneReaders.h"
#include "ai/framework/Team.h"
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
        GameState* deadBall = static_cast<GameState*>(made);
        deadBall->AttachNextState(setPiece);
        // The dead ball that opens the match holds the clock.
        deadBall->SetHoldsClock(true);
        return deadBall;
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
