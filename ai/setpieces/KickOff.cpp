/*
 * Sets up a kick-off from the state down to the single players. The state picks the team, puts the
 * ball on the centre spot and sets both sides' possession. The team role names a taker and a
 * receiver, and its SelectPlayerRole turns those two pointers into player roles. Positions are
 * written once and mirrored for the two ends by SideSign. The general set-piece player roles are
 * here too; they put a player on his place at once while the team role is a few frames old, so a
 * late arrival isn't moved by his entry.
 */
#include "ai/setpieces/KickOff.h"

#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamPhase.h"
#include "core/EventManager.h"
#include "ai/setpieces/RestartGeometry.h"
#include "platform/Print.h"
#include "scene/GoalNetEntity.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;

bool IsKickOffRole(const TeamRole* role) { return role && role->IsA(CLASS_TRKICKOFF); }

}  // namespace

// ---- The state ----

GsKickOff::GsKickOff(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(CLASS_GSKICKOFF)); }

Team* GsKickOff::ChooseKickOffTeam(Game& game, const GoalDecision* goal, Team* given, int32_t periodCode) {
    if (goal) {
        // A goal without a credited player falls through to the given team. If a player of team 0
        // puts the ball into his own net, team 0 kicks off; if he scores at the other end, team 1
        // does.
        Team* credited = goal->GetCreditedPlayer() ? goal->GetCreditedPlayer()->GetTeam() : nullptr;
        if (credited) return goal->IsOwnGoal() ? credited : credited->GetOpponent();
    }
    if (given) return given;
    Team* first = game.GetTeam(game.GetStartingSide() == 1 ? 1 : 0);
    // With starting side 1, period 3 returns team 1 and period 2 its opponent. A starting side
    // other than 1 counts as team 0.
    const bool firstKicks = periodCode == 1 || periodCode == 3 || periodCode == 4 || periodCode == 6;
    return firstKicks ? first : (first ? first->GetOpponent() : nullptr);
}

void GsKickOff::ChooseKickOffTeam() {
    Game* game = GetOwner();
    if (!game) return;
    const RefereeDecision* pending =
        DecisionList::m_pInstance ? DecisionList::m_pInstance->FindReady(RefereeDecision::kGoal) : nullptr;
    const auto* goal = static_cast<const GoalDecision*>(pending);
    // The taking team is both input and result: what was set before serves as the given team, and
    // the choice overwrites it.
    SetTakingTeam(ChooseKickOffTeam(*game, goal, GetTakingTeam(),
                                    GameServices::Management().GetPeriodFacts().periodCode));
}

void GsKickOff::PlaceBallAtSpot() { SetBallSpot(Vector3(0.0f, kBallRadius, 0.0f, 1.0f)); }

void GsKickOff::Enter() {
    // A player still on an action (a dribbler's touch) would keep it, and
    // his role, through the kick-off and stand wherever play left him, inside
    // the centre circle too. The dead ball before a restart ends such actions;
    // a kick-off entered straight from play must as well.
    GsCutscene::FinishTeamActions(GetOwner());
    GameState::Enter();
    ChooseKickOffTeam();
    PlaceBallAtSpot();
    Game* game = GetOwner();
    if (game) {
        Ball& ball = game->GetBall();
        ball.Reset();
        ball.PlaceAt(GetRestartPoint());
        ball.SetSetPieceTaken(0);
        // A reception of the ball as it was has nothing left to meet, and
        // its receiver would not leave his role for his kick-off place.
        GameServices::BallPlay().ResetReceiverCore();
    }
    // The team must be chosen by now. Without one no possession state changes and no set piece is
    // recorded, though the event below still goes out.
    if (Team* taking = GetTakingTeam()) {
        taking->SetPossessionState(Team::kInPossession, false);
        if (Team* other = taking->GetOpponent()) other->SetPossessionState(Team::kDefending, false);
        if (game) game->RecordSetPiece(taking->GetIndex(), GetAiTime());
    }
    EventManager::ms_instance.Emit(KickOffEvent{});
    // The net still swings from the goal that led to this kick-off.
    GoalNetEntity::ResetAllNets();
}

void GsKickOff::OnBallTouched(const BallTouch& touch) {
    // Set before the base handler runs, so that handler already finds the flag on. Enter cleared
    // it.
    if (Game* game = GetOwner()) game->GetBall().SetSetPieceTaken(1);
    GsSetPiece::OnBallTouched(touch);
}

// ---- The team role ----

TrKickOff::TrKickOff(Team* team) : TrSetPiece(team, CLASS_TRKICKOFF) {}

// Multiplying x and z by this turns a layout half a circle about the centre spot. A null team gets
// -1, like a team at the other end.
float TrKickOff::SideSign(const Team* team) { return team && team->GetPitchEnd() == 1 ? 1.0f : -1.0f; }

Vector3 TrKickOff::TakerPosition(const Team* team) { return Vector3(0.0f, 0.0f, 0.55f * SideSign(team), 1.0f); }

// For a team at end 1 the taker stands at x 0, z 0.55 and the receiver at x 0.5, z -1.5, while the
// pass goes to x -1.6, z -2.0. The receiver thus has a little over two metres to run, across the
// halfway line.
Vector3 TrKickOff::ReceiverPosition(const Team* team) {
    const float s = SideSign(team);
    return Vector3(0.5f * s, 0.0f, -1.5f * s, 1.0f);
}

Vector3 TrKickOff::PassTarget(const Team* team) {
    const float s = SideSign(team);
    return Vector3(-1.6f * s, 0.125f, -2.0f * s, 1.0f);
}

void TrKickOff::Enter() {
    TrSetPiece::Enter();
    Team* team = GetTeam();
    if (!team) return;
    // The kick-off has its own pair, not the set pieces' taker choice.
    SetSetPieceTaker(nullptr);
    // Cleared before the choice, so a defending team holds neither taker nor receiver and
    // SelectPlayerRole finds no match for either.
    m_pReceiver = nullptr;
    if (!IsDefending()) ChooseKickOffPair();
    LogKickOffShape(*team);
}

void TrKickOff::ChooseKickOffPair() {
    Team* team = GetTeam();
    if (!team) return;
    // The attack third's management slots, in the order they are asked.
    static constexpr int32_t kSlotOrder[9] = {4, 5, 3, 6, 2, 7, 1, 8, 0};
    Player* pair[2] = {nullptr, nullptr};
    int32_t found = 0;
    // Slots are the outer loop, so their order beats the order of the squad. With slots 4 and 3
    // filled and 5 empty, the man in 4 becomes taker and the man in 3 receiver. The test on found
    // keeps a third match from writing past the pair.
    for (int32_t slot : kSlotOrder)
        for (int32_t i = 0; i < team->GetPlayerCount() && found < 2; ++i) {
            Player* player = team->GetPlayer(i);
            const FormationPosition* position = player ? player->GetFormationPos() : nullptr;
            if (!position || player->IsKeeper() || position->GetDefaultThird() != 2) continue;
            if (position->GetDefaultSlotInThird() == slot) pair[found++] = player;
        }
    if (found < 2) {
        // The two outfield players placed nearest the goal the team attacks.
        const Pitch* pitch = Pitch::m_pInstance;
        // The sign flips because the team attacks the end it doesn't defend: SideSign +1 on a 105
        // m pitch gives -52.5.
        const float goalX = -SideSign(team) * (pitch ? 0.5f * pitch->GetLength() : 52.5f);
        float distance[2] = {9e20f, 9e20f};
        // A single match from the slots is dropped too; both places are filled afresh by distance.
        pair[0] = pair[1] = nullptr;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            if (!player || player->IsKeeper() || player->IsHurt()) continue;
            const FormationPosition* position = player->GetFormationPos();
            const Vector3 at = position ? position->GetTarget() : player->GetPosition();
            const float dx = at.x - goalX, dz = at.z;
            const float d = dx * dx + dz * dz;
            // The candidate lying farther away gives way.
            const int32_t farther = distance[0] >= distance[1] ? 0 : 1;
            if (d >= distance[farther]) continue;
            pair[farther] = player;
            distance[farther] = d;
        }
        if (pair[0] && pair[1] && distance[1] < distance[0]) std::swap(pair[0], pair[1]);
        if (!pair[0]) std::swap(pair[0], pair[1]);
    }
    SetSetPieceTaker(pair[0]);
    // With one candidate he becomes the taker and the receiver is null; with none both are null.
    m_pReceiver = pair[1];
}

int32_t TrKickOff::SelectPlayerRole(Player* player) {
    if (GetPhase() != 2) {
        // The test for a null player matters: a defending team's taker is null as well, and the
        // two would compare equal.
        if (player && player == GetSetPieceTaker()) return CLASS_PRKICKOFFTAKER;
        if (player && player == m_pReceiver) return CLASS_PRKICKOFFRECEIVER;
    }
    return TeamRole::SelectPlayerRole(player);
}

Player* TrKickOff::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                         float directionZ) {
    Player* taker = GetSetPieceTaker();
    // A free taker comes first, then a free receiver. Failing both, a controller already on the
    // receiver keeps him, and another one goes to the general choice.
    if (taker && !taker->GetController()) return taker;
    if (m_pReceiver && !m_pReceiver->GetController()) return m_pReceiver;
    if (m_pReceiver && controller && m_pReceiver->GetController() == controller) return m_pReceiver;
    return TrSetPiece::SelectPlayerToControl(controller, preference, directionX, directionZ);
}

// ---- The players' roles ----

int32_t PrKickOff::OnTeamRoleChange(TeamRole* teamRole) { return IsKickOffRole(teamRole) ? 1 : 0; }

PrKickOffReceiver::PrKickOffReceiver(Player* player) : PlayerRole(player) {
    SetClassRecord(*Ai::GetClassRecord(CLASS_PRKICKOFFRECEIVER));
    SetAvoidancePriority(4);
}

Vector3 PrKickOffReceiver::GetTargetPosition() const {
    const Player* player = GetPlayer();
    return TrKickOff::ReceiverPosition(player ? player->GetTeam() : nullptr);
}

void PrKickOffReceiver::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    if (!player) return;
    const Vector3 at = GetTargetPosition();
    player->PlaceWithMotion(at, Restart::GroundDirection(at, Restart::BallOnGround()), PrSetPiece::kStandMotion);
    player->SetTargetPosition(at, PrSetPiece::kTargetTolerance);
}

int32_t PrKickOffReceiver::OnTeamRoleChange(TeamRole* teamRole) { return IsKickOffRole(teamRole) ? 1 : 0; }

// ---- The set-piece player roles ----

PrSetPiece::PrSetPiece(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

TrSetPiece* PrSetPiece::GetSetPieceRole() const {
    const Player* player = GetPlayer();
    TeamRole* role = player ? player->GetTeamRole() : nullptr;
    // The cast relies on the IsA test. Under other team roles the answer is null, which callers
    // must handle.
    return role && role->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(role) : nullptr;
}

Vector3 PrSetPiece::GetTargetPosition() const {
    Player* player = GetPlayer();
    Vector3 target = player ? player->GetPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    // A spot given by the set piece is returned as it is. Otherwise the formation place takes over
    // if he has one, and the result is put on the ground by clearing y.
    if (TrSetPiece* role = GetSetPieceRole(); role && role->GetSpotPosition(player, target)) return target;
    if (const FormationPosition* position = player ? player->GetFormationPos() : nullptr)
        target = position->GetTarget();
    target.y = 0.0f;
    target.w = 1.0f;
    return target;
}

void PrSetPiece::PlaceOnTarget() {
    Player* player = GetPlayer();
    TrSetPiece* role = GetSetPieceRole();
    if (!player) return;
    Vector3 target = GetTargetPosition();
    if (role) {
        role->KeepOnPitch(target, true);
        // This call and the one above take target by reference, so they must come before the
        // placing. The man at index 0 isn't asked to make room for other spots.
        if (player->GetIndex() != 0) role->AvoidOtherSpots(player, target, true);
    }
    player->PlaceWithMotion(target, Restart::GroundDirection(target, Restart::BallOnGround()), kStandMotion);
    player->SetTargetPosition(target, kTargetTolerance);
}

void PrSetPiece::Enter() {
    PlayerRole::Enter();
    const TrSetPiece* role = GetSetPieceRole();
    const float frame = GameServices::Program().GetSecondsPerFrame();
    if (role && role->GetElapsedTime(GetAiTime()) < kPlaceFrames * frame) PlaceOnTarget();
}

int32_t PrSetPiece::UpdateUserControlled() { return 1; }

int32_t PrSetPiece::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRSETPIECE) ? 1 : 0;
}

void PrSetPieceKeeper::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    const TrSetPiece* role = GetSetPieceRole();
    const float frame = GameServices::Program().GetSecondsPerFrame();
    // The entry of PrSetPiece is passed by, so formation places and spots play no part. Once three
    // frames have gone the keeper is left where he is.
    if (!player || !role || role->GetElapsedTime(GetAiTime()) >= 3 * frame) return;
    const Pitch* pitch = Pitch::m_pInstance;
    const float x = (pitch ? 0.5f * pitch->GetLength() : 52.5f) - 1.0f;
    const Team* team = player->GetTeam();
    const Vector3 at(team && team->GetPitchEnd() == 1 ? x : -x, 0.0f, 0.0f, 1.0f);
    player->PlaceWithMotion(at, Restart::GroundDirection(at, Restart::BallOnGround()), kStandMotion);
}

namespace {

// The owner comes untyped and the cast isn't checked, so these records must be given a Player; the
// team role's record casts to Team instead.
template <typename T>
Object* MakePlayerRole(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gKickOffRecord(CLASS_GSKICKOFF, &MakeGameState<GsKickOff>);
ClassRecord gTrKickOffRecord(CLASS_TRKICKOFF, [](void* owner) -> Object* { return new TrKickOff(static_cast<Team*>(owner)); });
ClassRecord gPrKickOffRecord(CLASS_PRKICKOFF, &MakePlayerRole<PrKickOff>);
ClassRecord gPrKickOffReceiverRecord(CLASS_PRKICKOFFRECEIVER, &MakePlayerRole<PrKickOffReceiver>);
ClassRecord gPrSetPieceRecord(CLASS_PRSETPIECE, &MakePlayerRole<PrSetPiece>);
ClassRecord gPrInvolvedRecord(CLASS_PRSETPEICEINVOLVED, &MakePlayerRole<PrSetPieceInvolved>);
ClassRecord gPrMarkerRecord(CLASS_PRSETPEICEMARKER, &MakePlayerRole<PrSetPieceMarker>);
ClassRecord gPrKeeperRecord(CLASS_PRSETPEICEKEEPER, &MakePlayerRole<PrSetPieceKeeper>);

}  // namespace

}  // namespace Ai
