/*
 * Runs a penalty kick from placing the ball to the return to normal play. The state puts the ball
 * on the spot and supplies each team's role, which picks the taker, hands play-file spots to the
 * best ranked outfield players and keeps the others out of the area and its arc. Player roles then
 * hold those positions until the first touch, which moves both teams' set-piece roles to phase 2
 * and marks the kick. A few frames after the ball's release the state hands over to normal play.
 * The phase and the spot records are what the team and player roles share.
 */
#include "ai/setpieces/Penalty.h"

#include <algorithm>
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/PenaltyKeeper.h"
#include "ai/setpieces/PenaltyTaker.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/teamplay/TeamFormation.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;
constexpr int32_t kStandMotion = 17;

float FrameTime() { return GameServices::Program().GetSecondsPerFrame(); }

// The team's players other than the taker, ranked for its side of the
// penalty (keepers last); answers how many.
int32_t RankedPlayers(const Team& team, const Player* taker, bool taking, Player** out) {
    // The loop stops at kSpotRecords, so `out` needs room for that many pointers. A null taker
    // leaves nobody out. The stable sort keeps squad order between equally ranked players, so the
    // same squad gives the same spots.
    int32_t count = 0;
    for (int32_t i = 0; i < team.GetPlayerCount() && count < TrSetPiece::kSpotRecords; ++i)
        if (Player* player = team.GetPlayer(i); player && player != taker) out[count++] = player;
    std::stable_sort(out, out + count, [taking](const Player* a, const Player* b) {
        return taking ? CompareSetPieceAttackers(a, b, false) : CompareSetPieceDefenders(a, b, false);
    });
    return count;
}

}  // namespace

// The record is a second base beside the team role, not derived from it, so only dynamic_cast can
// cross from one to the other. A role without a record gives null.
PenaltyKickRecord* PenaltyKickRecord::Of(TeamRole* role) { return role ? dynamic_cast<PenaltyKickRecord*>(role) : nullptr; }

PenaltyKickRecord* PenaltyKickRecord::Of(const Team* team) { return team ? Of(team->GetFrontRole()) : nullptr; }

TrPenalty* PenaltyRoleOf(const Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRPENALTY) ? static_cast<TrPenalty*>(front) : nullptr;
}

// ---- The state ----

GsPenalty::GsPenalty(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(CLASS_GSPENALTY)); }

// Each coordinate is judged alone. With the penalty spot at x 41.5, a ball at x 41.4, z 0.3 keeps
// its x (0.1 off) but has z set to 0, giving (41.4, 0.108, 0).
Vector3 GsPenalty::CorrectSpot(const Vector3& spot, float penaltySpotX) {
    Vector3 out(spot.x, kBallRadius, spot.z, 1.0f);
    if (std::fabs(out.x - penaltySpotX) > kSpotTolerance) out.x = penaltySpotX;
    if (std::fabs(out.z) > kSpotTolerance) out.z = 0.0f;
    return out;
}

// The penalty spot comes from the area of the team opposing the taker. If either team or the area
// is missing, the base class places the ball instead.
void GsPenalty::PlaceBallAtSpot() {
    const Team* taking = GetTakingTeam();
    const Team* defending = taking ? taking->GetOpponent() : nullptr;
    const PitchPenaltyArea* area = defending ? defending->GetOwnPenaltyArea() : nullptr;
    if (!area) {
        GsSetPiece::PlaceBallAtSpot();
        return;
    }
    SetPlacedSpot(CorrectSpot(IncidentPoint(), area->GetPenaltySpotX()));
}

TeamRole* GsPenalty::CreateTeamRole(Team* team) { return new TrPenalty(team); }

void GsPenalty::Update() {
    GameState* self = this;
    GsSetPiece::Update();
    Game* game = GetOwner();
    // A restart or the fall-back timer has replaced the state.
    if (!game || game->GetCurrentState() != self || !IsKicked() || !m_touched) return;
    // The wait is in seconds, scaled by the frame time: at 1/30 s a frame, play resumes once more
    // than 0.1 s has passed since the release.
    const float sinceRelease = GetAiTime() - game->GetBall().GetReleaseTime();
    if (sinceRelease > kFramesAfterRelease * FrameTime()) TakeNow();
}

void GsPenalty::OnBallTouched(const BallTouch& touch) {
    // Calls GameState's handler directly, passing over GsSetPiece, and does the set-piece work
    // below. Later touches get only this call, because m_touched lets the rest run once.
    GameState::OnBallTouched(touch);
    if (m_touched) return;
    m_touched = 1;
    GameServices::BallPlay().SetReceptionSuspension(GetAiTime() + kReceiverSuspension);
    Game* game = GetOwner();
    for (int32_t side = 0; side < 2 && game; ++side) {
        TeamRole* front = game->GetTeam(side) ? game->GetTeam(side)->GetFrontRole() : nullptr;
        if (!front || !front->IsA(CLASS_TRSETPIECE)) continue;
        auto* role = static_cast<TrSetPiece*>(front);
        // A role already in phase 2 is skipped, so its kick start is not run a second time from
        // here.
        if (role->GetPhase() == 2) continue;
        role->SetPhase(2);
        role->OnKickStarted();
    }
    MarkKicked();
}

// ---- The team role ----

TrPenalty::TrPenalty(Team* team) : TrSetPiece(team, CLASS_TRPENALTY) {}

// Both teams' roles arrive at the same area. Without a taking team from the state, the role works
// it out from its own side: a defending role takes its opponent as the kicker, whose opponent is
// the role's own team again.
const PitchPenaltyArea* TrPenalty::GetDefendingArea() const {
    const GsSetPiece* setPiece = GetSetPiece();
    const Team* taking = setPiece ? setPiece->GetTakingTeam() : nullptr;
    const Team* team = GetTeam();
    if (!taking && team) taking = IsDefending() ? team->GetOpponent() : team;
    const Team* defending = taking ? taking->GetOpponent() : nullptr;
    return defending ? defending->GetOwnPenaltyArea() : nullptr;
}

Player* TrPenalty::ChooseTaker() const {
    const Team* team = GetTeam();
    if (!team) return nullptr;
    // A negative id means nobody is designated. A designated player who is missing or may not take
    // part also falls through to the search below, which can end in null.
    const int16_t id = GameServices::Management().GetSetPieceTaker(team->GetIndex(), 1);
    if (id >= 0)
        if (Player* designated = team->FindPlayerById(id, 0); designated && CanTakePart(designated)) return designated;
    // The keeper at index 0 never takes.
    for (int32_t i = team->GetPlayerCount() - 1; i >= 1; --i)
        if (Player* player = team->GetPlayer(i); player && CanTakePart(player)) return player;
    return nullptr;
}

void TrPenalty::Enter() {
    TrSetPiece::Enter();
    // Clears the zone and miss flag so that the keeper cannot read values left from an earlier
    // kick.
    SetKick(-1, 0);
    // The default role goes into every record before the spots are assigned; done afterwards, it
    // would overwrite the roles the assignment had stored.
    for (int32_t i = 0; i < kSpotRecords; ++i) GetSpotRecord(i).roleClassId = CLASS_PRPENALTY;
    AssignPenaltySpots();
}

void TrPenalty::AssignPenaltySpots() {
    // Zeroed first, so each early return below reports no involved players.
    m_involved = 0;
    Team* team = GetTeam();
    if (!team) return;
    SpotRecord list[kSpotRecords];
    int32_t count = ReadSpotRecords(list, kSpotRecords);
    // Only the first six of the list play.
    for (int32_t i = kMaxInvolved; i < count; ++i) list[i].Reset();
    count = std::min(count, kMaxInvolved);
    if (count == 0) return;
    const bool taking = !IsDefending();
    Player* players[kSpotRecords] = {};
    const int32_t playerCount = RankedPlayers(*team, GetSetPieceTaker(), taking, players);
    if (taking)
        FillFormationFromAttack(team, players, playerCount, GetSetPieceTaker(), count);
    else
        FillFormationFromDefence(team, players, playerCount, nullptr, count);
    // Keepers are dropped only after the ranking, which keeps the order of the rest and means no
    // spot goes to a keeper.
    Player* line[kSpotRecords] = {};
    int32_t lineCount = 0;
    for (int32_t i = 0; i < playerCount; ++i)
        if (!players[i]->IsKeeper()) line[lineCount++] = players[i];
    // There are never more spots than outfield players to fill them. With six spots and a taking
    // side of five, removing the taker and the keeper leaves three players, so at most three spots
    // are kept.
    count = TrimSpotRecords(list, count, std::min(count, lineCount));
    m_involved = count;
    AssignSpots(list, count, line, std::min(lineCount, count));
}

int32_t TrPenalty::GetDefaultPlayerRoleFor(const Player* player) const {
    return player && player->IsKeeper() ? CLASS_PRKEEPER : CLASS_PRPENALTY;
}

// The order of the tests matters: the taker is recognised before the keeper test, so a keeper who
// takes the kick still gets the taker's role. A keeper on the taking side gets the base class's
// choice.
int32_t TrPenalty::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    if (GetPhase() == 2) return TrSetPiece::SelectPlayerRole(player);
    if (player == GetSetPieceTaker()) return CLASS_PRPENALTYTAKER;
    if (!player->IsKeeper()) {
        const int32_t index = player->GetIndex();
        return index >= 0 && index < kSpotRecords ? GetSpotRecord(index).roleClassId : CLASS_PRPENALTY;
    }
    if (IsDefending()) return CLASS_PRPENALTYKEEPER;
    return TrSetPiece::SelectPlayerRole(player);
}

Player* TrPenalty::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                         float directionZ) {
    Player* taker = GetSetPieceTaker();
    // A player who already has a controller is passed over, so a second human on the defending
    // side is offered the keeper.
    if (taker && !taker->GetController()) return taker;
    if (IsDefending())
        if (Player* keeper = GetTeam() ? GetTeam()->GetKeeper() : nullptr; keeper && !keeper->GetController())
            return keeper;
    return TeamRole::SelectPlayerToControl(controller, preference, directionX, directionZ);
}

bool TrPenalty::GetSpotPosition(Player* player, Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    // Records are indexed by squad index within one team, so an opponent's index would pick up
    // another man's spot. On false, `position` is left untouched.
    if (index < 0 || index >= kSpotRecords || player->GetTeam() != GetTeam()) return false;
    const SpotRecord& record = GetSpotRecord(index);
    if (record.roleClassId != CLASS_PRPENALTYINVOLVED) return false;
    position = record.position;
    return true;
}

// Without `clamp` this only tests. With it, the arc step works on the position the area step has
// already moved. Take a spot at x 41.5, a front line at 36 and a half width of 20: a player at
// (38, 5) is 2 from the front and 15 from the side, so he goes to x 35.8. That is 7.58 from the
// spot, inside 9.144, so he is pushed out along the same line to about (34.28, 6.33).
bool TrPenalty::KeepOutOfArea(Vector3& position, bool clamp, const PitchPenaltyArea& area, float spotX) {
    bool unchanged = true;
    if (area.Contains(position, 0.0f, true)) {
        unchanged = false;
        if (clamp) {
            // Distances use magnitudes and the sign is put back from spotX, so the same code
            // serves both ends of the pitch.
            const float frontX = std::fabs(area.GetFrontLineX());
            const float toSide = area.GetHalfWidth() - std::fabs(position.z);
            const float toFront = std::fabs(position.x) - frontX;
            const float sx = spotX < 0.0f ? -1.0f : 1.0f;
            if (toFront < toSide)
                position.x = sx * (frontX - kAreaClearance);
            else
                position.z = (position.z < 0.0f ? -1.0f : 1.0f) * (area.GetHalfWidth() + kAreaClearance);
        }
    }
    const float dx = position.x - spotX, dz = position.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 < kArcRadius * kArcRadius) {
        unchanged = false;
        if (clamp) {
            const float d = std::sqrt(d2);
            // Straight out towards halfway when he stands on the spot.
            const float ux = d > 1e-4f ? dx / d : (spotX < 0.0f ? 1.0f : -1.0f);
            const float uz = d > 1e-4f ? dz / d : 0.0f;
            // The push goes past the tested radius, 9.6012 against 9.144, so rounding cannot leave
            // him still counting as inside at the next check.
            position.x = spotX + ux * kArcPushOut;
            position.z = uz * kArcPushOut;
        }
    }
    return unchanged;
}

bool TrPenalty::KeepOnPitch(Vector3& position, bool clamp) const {
    const bool on = TrSetPiece::KeepOnPitch(position, clamp);
    const PitchPenaltyArea* area = GetDefendingArea();
    if (!area) return on;
    // The area test stands before `on` in the condition, so it still runs and moves the position
    // when the pitch test has already failed.
    return KeepOutOfArea(position, clamp, *area, area->GetPenaltySpotX()) && on;
}

// ---- The players ----

PrPenalty::PrPenalty(Player* player, int32_t classId) : PrSetPiece(player, classId) {}

void PrPenalty::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    TrSetPiece* role = GetSetPieceRole();
    const GsSetPiece* state = role ? role->GetSetPiece() : nullptr;
    if (!player || !role || !state || player->IsKeeper()) return;
    // Only in the first frames is he set down outside at once; a player who gets this role later
    // walks out through Update.
    if (state->GetElapsedTime(GetAiTime()) >= kPlaceFrames * FrameTime()) return;
    Vector3 at = player->GetPosition();
    // This call both tests and corrects: true means he may stay, false leaves the permitted
    // position in `at`.
    if (role->KeepOnPitch(at, true)) return;
    const Vector3 ball = Restart::BallOnGround();
    player->PlaceWithMotion(at, Restart::GroundDirection(at, ball), kStandMotion);
    // The target is the place he was just put, so he has no distance left to walk.
    player->SetTargetPosition(at, kTargetTolerance);
    player->RequestMovementLookingAt(0.66f, kStandMotion, ball);
}

int32_t PrPenalty::UpdateUserControlled() { return 1; }

void PrPenalty::Update() {
    // He stands where he is; one still inside the area or its arc (he came
    // in late) walks out of it.
    Player* player = GetPlayer();
    TrSetPiece* role = GetSetPieceRole();
    if (!player || !role || player->IsKeeper() || player->GetActivity() != this || player->IsMotionLocked()) return;
    // After the kick the area is no longer kept clear by this role.
    if (role->GetPhase() == 2) return;
    Vector3 at = player->GetPosition();
    if (role->KeepOnPitch(at, true)) return;
    // Movement is requested only when setting the target returns non-zero.
    if (player->SetTargetPosition(at, kTargetTolerance) != 0)
        player->RequestMovementLookingAt(0.66f, kStandMotion, Restart::BallOnGround());
}

PrPenaltyInvolved::PrPenaltyInvolved(Player* player) : PrSetPieceInvolved(player, CLASS_PRPENALTYINVOLVED) {}

int32_t PrPenaltyInvolved::UpdateUserControlled() { return 1; }

void PrPenaltyInvolved::Update() {
    // To his spot, and still once there.
    const TrSetPiece* role = GetSetPieceRole();
    // From the kick on he stops being steered to his spot.
    if (role && role->GetPhase() == 2) return;
    PrSetPieceInvolved::Update();
}

namespace {

// A cast from void* adjusts nothing, so the caller must pass a pointer of exactly the Owner type.
template <typename T, typename Owner>
Object* Make(void* owner) {
    return new T(static_cast<Owner*>(owner));
}

// These records tie each class id to its factory during static initialisation. GsPenalty's
// constructor dereferences the record looked up for its id, so that record has to exist before a
// state is made.
ClassRecord gPenaltyRecord(CLASS_GSPENALTY, &MakeGameState<GsPenalty>);
ClassRecord gTrPenaltyRecord(CLASS_TRPENALTY, &Make<TrPenalty, Team>);
ClassRecord gPenaltyPlayerRecord(CLASS_PRPENALTY, &Make<PrPenalty, Player>);
ClassRecord gPenaltyInvolvedRecord(CLASS_PRPENALTYINVOLVED, &Make<PrPenaltyInvolved, Player>);

}  // namespace

}  // namespace Ai
