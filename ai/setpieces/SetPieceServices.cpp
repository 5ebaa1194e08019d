// Set pieces' part in the match start, registered with the AI's core before
// main: a match that starts in a set piece starts with a dead ball whose
// follower is the set piece.
#include "ai/framework/AiGame.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KeeperPossession.h"
#include "ai/setpieces/KeeperReceiving.h"
#include "ai/setpieces/PenaltyTaker.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/ThrowInTaker.h"
#include "ai/setpieces/ZoneReaders.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// The awarded team's set-piece team role: false when the state is no set
// piece; the role null when the team has none.
bool FindTeamRole(GameState* state, TrSetPiece*& role) {
    // Only the set pieces of this library know their awarded team.
    auto* setPiece = state && state->IsA(CLASS_GSSETPIECE) ? dynamic_cast<GsSetPiece*>(state) : nullptr;
    if (!setPiece) return false;
    Team* team = setPiece->GetIncident();
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    // The role is written on every path that answers true, null included, so callers may test it
    // without having set it.
    role = front && front->IsA(CLASS_TRSETPIECE) ? dynamic_cast<TrSetPiece*>(front) : nullptr;
    return true;
}

// The taker's role when he is in one.
PrSetPieceTaker* TakerRoleOf(Player* taker) {
    PlayerRole* current = taker ? taker->GetCurrentRole() : nullptr;
    if (!current || !current->IsA(CLASS_PRSETPIECETAKER)) return nullptr;
    return dynamic_cast<PrSetPieceTaker*>(current);
}

// Answers the framework's questions about set pieces, so that the framework needs no knowledge of
// these classes. A state or role of another kind gets a neutral answer (false, null, 0 or -1) in
// most calls; WrapStartingSetPiece is stricter, as it casts without a check and must be given a
// GsSetPiece.
class SetPieceLink : public SetPieceServices {
public:
    GameState* WrapStartingSetPiece(Game& game, GameState* setPiece, int32_t awardedSide) override {
        // The awarded team is set before the dead ball is made, so the set piece has it even when
        // it has to open the match itself.
        static_cast<GsSetPiece*>(setPiece)->SetIncident(game.GetTeam(awardedSide));
        Object* made = CreateById(CLASS_GSDEADBALL, &game);
        if (!made) {
            platform::Printf("AI: no dead ball to open the match with; the set piece starts it\n");
            return setPiece;
        }
        GsDeadBall* deadBall = static_cast<GsDeadBall*>(made);
        deadBall->AttachNextState(setPiece);
        deadBall->SetFirstRestart(true);
        return deadBall;
    }

    bool GetAimView(GameState* state, SetPieceAimView& view) override {
        TrSetPiece* role = nullptr;
        if (!FindTeamRole(state, role)) return false;
        // The view is cleared first and then filled as far as the role, the taker and his aim
        // exist. True therefore means only that the state is a set piece; the flags in the view
        // say how much of it holds.
        view = SetPieceAimView();
        if (!role) return true;
        view.taker = role->GetSetPieceTaker();
        PrSetPieceTaker* taker = TakerRoleOf(view.taker);
        if (!taker) return true;
        view.takerRole = true;
        view.zoneSelection = taker->IsZoneSelectionMode();
        if (const AimRecord* aim = taker->GetAimRecord()) {
            view.hasAim = true;
            view.aimFlag = aim->flag;
            view.aimDirection = aim->direction;
            // A maximum of zero would divide by zero and gives no power instead. With value 1 and
            // maximum 2 the fraction is 0.5.
            view.powerFraction = aim->maximum > 0.0f ? aim->value / aim->maximum : 0.0f;
        }
        return true;
    }
    int32_t GetTargetMarkers(GameState* state, int32_t style, Vector3 positions[kTargetSlots]) override {
        TrSetPiece* role = nullptr;
        if (!FindTeamRole(state, role) || !role) return 0;
        const PrSetPieceTaker* taker = TakerRoleOf(role->GetSetPieceTaker());
        if (!taker || !taker->MarksTargets()) return 0;
        int32_t count = 0;
        // Two limits apply: the taker's own slots bound the reading and the caller's array bounds
        // the writing. Skipped slots leave no gaps, so a marker's index is not its button.
        for (int32_t i = 0; i < PrSetPieceTaker::kTargetSlots && count < kTargetSlots; ++i) {
            const SetPieceTarget& target = taker->GetTarget(i);
            if (!target.used) continue;
            // Style 0: the targets team-mates have taken, where they stand;
            // style 1: the free ones the kick reaches.
            if (style == 0 && target.player) positions[count++] = target.player->GetPosition();
            else if (style == 1 && !target.player && target.reachable) positions[count++] = target.position;
        }
        return count;
    }
    Team* GetSetPieceTeam(const GameState& state) override {
        const auto* setPiece = dynamic_cast<const GsSetPiece*>(&state);
        return setPiece ? setPiece->GetIncident() : nullptr;
    }
    // The kick goes towards the goal the awarded team attacks, until the set
    // pieces aim their own kicks.
    Vector3 GetSetPieceDirection(const GameState& state) override {
        const Team* team = GetSetPieceTeam(state);
        // Without an awarded team the answer is no direction at all: a usable one has y 0, so
        // callers can tell it by its negative y.
        if (!team) return Vector3(-1.0f, -1.0f, -1.0f, 1.0f);
        // The team defending end 0 kicks towards positive x, the other towards negative x.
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
    bool GetWallLine(const TeamRole& role, Vector3& first, Vector3& last, Vector3& reference) override {
        const auto* freeKick = dynamic_cast<const TrFreeKick*>(&role);
        const FreeKickWall* wall = freeKick ? freeKick->GetWall() : nullptr;
        // On false the three outputs keep what the caller had in them. A wall of one man gives the
        // same point as first and last.
        if (!wall || wall->GetMemberCount() == 0) return false;
        first = wall->GetMemberRecord(0).place;
        last = wall->GetMemberRecord(wall->GetMemberCount() - 1).place;
        reference = freeKick->GetSpot();
        return true;
    }
    void ReadZones(int32_t kind, XmlNode* root) override { ZoneReaders::Read(kind, root); }
    float GetPenaltyMeterValue() override {
        const PrPenaltyTaker* taker = CurrentPenaltyTaker();
        return taker ? taker->GetMeterValue() : 0.0f;
    }

    // The goalkeeper's receiving role answers the reception.
    bool KeeperMayHandleBall(const Player* keeper) override { return PrKeeperRcv::MayHandleBall(keeper); }
    bool KeeperShouldClaimLooseBall(PlayerRole* role) override {
        // The default differs from KeeperCheckClaim's: a keeper in any other role, or in none, is
        // told to claim the loose ball, whereas the claim check answers false for him.
        return role && role->IsA(CLASS_PRKEEPERRCV) ? static_cast<PrKeeperRcv*>(role)->ShouldClaimLooseBall() : true;
    }
    PlayerAction* KeeperDecide(PlayerRole* role) override {
        return role && role->IsA(CLASS_PRKEEPERRCV) ? static_cast<PrKeeperRcv*>(role)->Decide() : nullptr;
    }
    bool KeeperCheckClaim(PlayerRole* role) override {
        return role && role->IsA(CLASS_PRKEEPERRCV) && static_cast<PrKeeperRcv*>(role)->CheckClaim();
    }
    bool KeeperHasClaimedBall(const Player* keeper) override { return PrKeeperRcv::HasClaimedBall(keeper); }
    void StartUpKeepers() override { PrKeeperPossessor::ResetCarryCoolDown(); }
};

// It must stay above gRegistration: objects in one source file are constructed in the order of
// their definition, and the registration hands out this one's address.
SetPieceLink gSetPieceLink;

// Its constructor does the registering during static initialisation, so nothing has to call it;
// the object itself holds no data.
struct Registration {
    Registration() {
        GameServices::Register(&gSetPieceLink);
        RegisterThrowInReaders();
    }
} gRegistration;

}  // namespace

}  // namespace Ai
