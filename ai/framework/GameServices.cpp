/*
 * Routes the core's calls to the implementation registered for each service group, or to a default
 * object while that group's pointer is null. The accessors test the pointer on each call, so a new
 * registration shows at the next call, while a reference fetched earlier stays with the old
 * object.
 */
#include "ai/framework/GameServices.h"

#include "ai/framework/Player.h"
#include "ai/framework/Team.h"

namespace Ai {

namespace {
// Constant-initialised, so a registration from any other static initialiser
// finds them ready.
BallPlayServices gDefaultBallPlay;
TeamPlayServices gDefaultTeamPlay;
SetPieceServices gDefaultSetPieces;
ManagementServices gDefaultManagement;
ProgramServices gDefaultProgram;

// constinit rejects run-time initialisation, which could otherwise reset a pointer to null after
// another file's static initialiser had registered.
constinit BallPlayServices* gBallPlay = nullptr;
constinit TeamPlayServices* gTeamPlay = nullptr;
constinit SetPieceServices* gSetPieces = nullptr;
constinit ManagementServices* gManagement = nullptr;
constinit ProgramServices* gProgram = nullptr;
}  // namespace

GameState* SetPieceServices::WrapStartingSetPiece(Game& game, GameState* setPiece, int32_t awardedSide) {
    (void)game;
    (void)awardedSide;
    return setPiece;
}

Player* TeamPlayServices::FindNearestOpponent(const Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!opponents) return nullptr;
    Player* nearest = nullptr;
    float best = 0.0f;
    const Vector3 at = player->GetPosition();
    for (int32_t i = 0; i < opponents->GetPlayerCount(); ++i) {
        Player* other = opponents->GetPlayer(i);
        if (!other) continue;
        // Height is left out, and squared distances suffice for ranking: offsets 3 and 4 give 25.
        const float dx = other->GetPosition().x - at.x, dz = other->GetPosition().z - at.z;
        const float d = dx * dx + dz * dz;
        // The first opponent found is taken outright, so the starting 0 in best is never compared.
        // On a tie the earlier index stays.
        if (!nearest || d < best) nearest = other, best = d;
    }
    return nearest;
}

// Only the pointer is kept, so the object must outlive its use; a later registration replaces it.
void GameServices::Register(BallPlayServices* services) { gBallPlay = services; }
void GameServices::Register(TeamPlayServices* services) { gTeamPlay = services; }
void GameServices::Register(SetPieceServices* services) { gSetPieces = services; }
void GameServices::Register(ManagementServices* services) { gManagement = services; }
void GameServices::Register(ProgramServices* services) { gProgram = services; }

BallPlayServices& GameServices::BallPlay() { return gBallPlay ? *gBallPlay : gDefaultBallPlay; }
TeamPlayServices& GameServices::TeamPlay() { return gTeamPlay ? *gTeamPlay : gDefaultTeamPlay; }
SetPieceServices& GameServices::SetPieces() { return gSetPieces ? *gSetPieces : gDefaultSetPieces; }
ManagementServices& GameServices::Management() { return gManagement ? *gManagement : gDefaultManagement; }
ProgramServices& GameServices::Program() { return gProgram ? *gProgram : gDefaultProgram; }

}  // namespace Ai

namespace Ai {
// The null members are set before any dynamic initialiser runs, so hooks plugged in by one are not
// wiped afterwards.
ActionChooserHooks gActionChooserHooks;
}  // namespace Ai
