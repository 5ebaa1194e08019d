/*
 * Runs a corner from placing the ball in the arc to sending the players back into open play. Each
 * team's TrCorner keeps one spot record per player index; LayOut fills the records, and
 * SelectPlayerRole and GetSpotPosition read them. The defending layout is built from the taking
 * team's spot count and spots, so the taking role must be laid out first for any markers to
 * appear. The taker stands at a run-up spot chosen by corner and foot, and a computer taker goes
 * once his tactics are ready. Involved players and markers ask ShouldReturnToPlay whether they may
 * leave.
 */
#include "ai/setpieces/Corner.h"

#include <algorithm>
#include <cmath>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/ZoneReaders.h"
#include "ai/teamplay/TeamFormation.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Height given to the placed ball's centre, so that it rests on the ground at y = 0 instead of
// sinking into it.
constexpr float kBallRadius = 0.108f;

// Null unless the team's front role really is a corner role. The IsA test must stay ahead of the
// static_cast, which checks nothing at run time.
TrCorner* CornerRoleOf(const Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRCORNER) ? static_cast<TrCorner*>(front) : nullptr;
}

// The players of the team other than the taker, ranked for the team's side
// of the corner; answers how many.
int32_t RankedPlayers(const Team& team, const Player* taker, bool taking, Player** out) {
    // The out array needs room for kSpotRecords entries, and entries past the returned count are
    // left untouched. Keepers are ranked with the rest, so a caller that wants outfield players
    // has to drop them itself, as LayOut does.
    int32_t count = 0;
    for (int32_t i = 0; i < team.GetPlayerCount() && count < TrSetPiece::kSpotRecords; ++i)
        if (Player* player = team.GetPlayer(i); player && player != taker) out[count++] = player;
    // A stable sort leaves players who compare equal in team order, so the same squad gives the
    // same ranking each time.
    std::stable_sort(out, out + count, [taking](const Player* a, const Player* b) {
        return taking ? CompareSetPieceAttackers(a, b, true) : CompareSetPieceDefenders(a, b, true);
    });
    return count;
}

}  // namespace

// ---- The state ----

GsCorner::GsCorner(Game* owner) : GsSetPiece(owner) { SetStateClass(*Ai::GetClassRecord(CLASS_GSCORNER)); }

// Only the signs of the spot matter, and a zero coordinate counts as positive. On a 105 by 68
// pitch the offset of about 0.495 gives x = 52.005 and z = 33.505, so a spot at (-40, 10) yields
// (-52.005, 0.108, 33.505).
Vector3 GsCorner::CornerSpot(const Vector3& spot, float length, float width) {
    const float x = 0.5f * length - kArcOffset, z = 0.5f * width - kArcOffset;
    return Vector3(spot.x < 0.0f ? -x : x, kBallRadius, spot.z < 0.0f ? -z : z, 1.0f);
}

// The corner is worked out from the pitch's size, so without a pitch the general set-piece
// placement is used instead.
void GsCorner::PlaceBallAtSpot() {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) {
        GsSetPiece::PlaceBallAtSpot();
        return;
    }
    SetPlacedSpot(CornerSpot(IncidentPoint(), pitch->GetLength(), pitch->GetWidth()));
}

// ---- The team role ----

int32_t TrCorner::AdjustSpotCount(int32_t n, bool taking, int32_t missing, int32_t strategy, int32_t attackLine,
                                  int32_t players) {
    // For 7 spots, one player missing, strategy 0 and an attack line of 3, the count goes 7, 6, 5
    // and stays 5. The attack line is applied after the deductions, so it can also raise a small
    // count: 2 spots become 1 and then 3.
    if (taking) {
        n -= missing > 0 ? missing : 0;
        if (strategy != 4) --n;
        n = std::max(n, attackLine);
    } else {
        // For 5 spots at strategy 4 with 10 players the count drops to 4, and the limit of 9
        // leaves it there. With no players the limit is -1, which the final clamp turns into 0.
        if (strategy == 4) --n;
        n = std::min(n, players - 1);
    }
    return std::clamp(n, 0, 9);
}

Player* TrCorner::ChooseTaker() const {
    const Team* team = GetTeam();
    if (!team) return nullptr;
    // The ball's side decides which of the two designated takers comes.
    const int32_t role = GetSpot().z < 0.0f ? 2 : 3;
    const int16_t id = GameServices::Management().GetSetPieceTaker(team->GetIndex(), role);
    // A negative id means that nobody is designated. A designated player who is off the pitch or
    // may not take part falls through to the search below.
    if (id >= 0)
        if (Player* designated = team->FindPlayerById(id, 0); designated && CanTakePart(designated)) return designated;
    // The search runs backwards, so the first player in team order is chosen only when nobody
    // after him may take part.
    for (int32_t i = team->GetPlayerCount() - 1; i >= 0; --i)
        if (Player* player = team->GetPlayer(i); CanTakePart(player)) return player;
    return nullptr;
}

void TrCorner::Enter() {
    TrSetPiece::Enter();
    // The default role goes in before LayOut, so a player who gets no spot still has a valid role
    // for SelectPlayerRole to return.
    for (int32_t i = 0; i < kSpotRecords; ++i) GetSpotRecord(i).roleClassId = CLASS_PRCORNER;
    LayOut();
}

// Appends behind the records already in the list and returns the new count, never going past room.
// Without a corner role on the other side the list comes back unchanged.
int32_t TrCorner::AddMarkerSpots(SpotRecord* list, int32_t count, int32_t room) {
    const Team* team = GetTeam();
    const Team* taking = team ? team->GetOpponent() : nullptr;
    TrCorner* takingRole = CornerRoleOf(taking);
    if (!takingRole) return count;
    for (int32_t i = 0; i < taking->GetPlayerCount() && count < room; ++i) {
        Player* opponent = taking->GetPlayer(i);
        Vector3 spot;
        // GetSpotPosition succeeds only for involved players, which leaves the taker, the keepers
        // and the unassigned without a marker.
        if (!opponent || !takingRole->GetSpotPosition(opponent, spot)) continue;
        SpotRecord& record = list[count++];
        record = SpotRecord();
        record.position = spot;
        record.roleClassId = CLASS_PRCORNERMARKER;
        record.marked = opponent;
        // A kind other than 0 makes SetSpotPosition store the place without ordering the player to
        // walk there.
        record.kind = 5;
        record.priority = 2;
    }
    return count;
}

void TrCorner::LayOut() {
    Team* team = GetTeam();
    if (!team) return;
    const bool taking = !IsDefending();
    SpotRecord list[kSpotRecords];
    int32_t count = 0, n = 0;
    if (taking) {
        count = ReadSpotRecords(list, kSpotRecords);
        n = count;
    } else {
        // The defence starts from the number of spots the taking team ended up with, after that
        // team's own adjustment, and not from a play file.
        const TrCorner* takingRole = CornerRoleOf(team->GetOpponent());
        n = takingRole ? takingRole->GetSpotCount() : 0;
    }
    Player* players[kSpotRecords] = {};
    const int32_t playerCount = RankedPlayers(*team, GetSetPieceTaker(), taking, players);
    if (n > 0) {
        const TeamFormation* formation = team->GetFormation();
        const int32_t attackLine = formation ? formation->GetLine(2).GetNumPlayers() : 0;
        const int32_t missing = team->GetStartingPlayerCount() - team->GetPlayerCount();
        n = AdjustSpotCount(n, taking, missing, team->GetStrategy(), attackLine, playerCount + (taking ? 1 : 0));
    }
    // Stored before the early return, so a defending layout that asks for the count also sees a
    // zero.
    m_spotCount = int16_t(n);
    if (n == 0) {
        for (int32_t i = 0; i < count; ++i) list[i].Reset();
        return;
    }
    if (taking)
        FillFormationFromAttack(team, players, playerCount, GetSetPieceTaker(), n);
    else
        FillFormationFromDefence(team, players, playerCount, nullptr, n);
    if (!taking) count = AddMarkerSpots(list, count, kSpotRecords);
    // The defending adjustment can leave n below the number of involved attackers, so the list is
    // cut to n before anyone is assigned.
    count = TrimSpotRecords(list, count, n);
    // The keepers keep their own place.
    Player* line[kSpotRecords] = {};
    int32_t lineCount = 0;
    for (int32_t i = 0; i < playerCount; ++i)
        if (!players[i]->IsKeeper()) line[lineCount++] = players[i];
    // Offers at most n outfield players, taken in the order of the players array, so that no more
    // are assigned than there are spots to fill.
    AssignSpots(list, count, line, std::min(lineCount, n));
}

int32_t TrCorner::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    // Phase 2 is the time after the kick, when the spot records no longer decide anybody's role.
    // Before it the taker is tested ahead of the keeper, so a keeper who takes the corner gets the
    // taker's role.
    if (GetPhase() == 2) return TeamRole::SelectPlayerRole(player);
    if (player == GetSetPieceTaker()) return CLASS_PRCORNERTAKER;
    if (player->IsKeeper()) return CLASS_PRSETPEICEKEEPER;
    const int32_t index = player->GetIndex();
    return index >= 0 && index < kSpotRecords ? GetSpotRecord(index).roleClassId : CLASS_PRCORNER;
}

bool TrCorner::GetSpotPosition(Player* player, Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    // The index addresses this team's records, so a player of the other team must be refused or he
    // would read the spot of somebody else.
    if (index < 0 || index >= kSpotRecords || player->GetTeam() != GetTeam()) return false;
    const SpotRecord& record = GetSpotRecord(index);
    if (record.roleClassId != CLASS_PRCORNERINVOLVED) return false;
    position = record.position;
    return true;
}

void TrCorner::SetSpotPosition(Player* player, const Vector3& position) {
    const int32_t index = player ? player->GetIndex() : -1;
    if (index < 0 || index >= kSpotRecords) return;
    SpotRecord& record = GetSpotRecord(index);
    record.position = position;
    // Only records of kind 0 are sent on their way here: the target is set and the player moves
    // while looking at the ball.
    if (record.kind != 0) return;
    player->SetTargetPosition(position, PrSetPiece::kTargetTolerance);
    player->RequestMovementLookingAt(0.66f, PrSetPiece::kStandMotion, Restart::BallOnGround());
}

// Answers whether the position was acceptable as passed in. It stays false after clamping, so a
// caller can tell that the position was changed.
bool TrCorner::KeepOnPitch(Vector3& position, bool clamp) const {
    if (GetPhase() == 2) return true;
    bool acceptable = TrSetPiece::KeepOnPitch(position, clamp);
    const float r = IsDefending() ? kDefendingClearance : kTakingClearance;
    const Vector3& ball = GetSpot();
    const float d2 = Restart::GroundDistanceSquared(position, ball);
    if (d2 >= r * r) return acceptable;
    if (clamp) {
        // Moves the position outwards along the line from the ball. For a defender with the ball
        // at (52, 33.5), a position at (49, 29.5) is 5 m away in direction (-0.6, -0.8) and ends
        // at (46, 25.5), which is 10 m away.
        const Vector3 out = Restart::GroundDirection(ball, position);
        position.x = ball.x + r * out.x;
        position.z = ball.z + r * out.z;
    }
    return false;
}

// Lifts the ball exclusion from this role's players as the kick starts, so they may go for the
// ball. The taker is left out.
void TrCorner::OnKickStarted() {
    const Player* taker = GetSetPieceTaker();
    for (int32_t i = 0; i < GetPlayerCount(); ++i)
        if (Player* player = GetPlayer(i); player && player != taker) player->ClearBallExclusion();
}

// ---- The taker ----

PrCornerTaker::PrCornerTaker(Player* player)
    : PrRunUpTaker(player, CLASS_PRCORNERTAKER, CLASS_TRCORNER, ZoneReaders::kCorners, kPlaceMotion) {}

Vector3 PrCornerTaker::RunUpSpot(const Vector3& ball, bool footFlag, int32_t* side) {
    // Behind the corner along the goal line (side 0), or off the touch line
    // on the pitch side of the ball (side 1).
    const float sx = ball.x < 0.0f ? -1.0f : 1.0f, sz = ball.z < 0.0f ? -1.0f : 1.0f;
    // At a corner whose signs match, a false foot flag gives side 0; changing either the flag or
    // one sign switches the side. A ball at (52, 33.5) gives (53.48, 36.68) with the flag false
    // and (50.2, 37.38) with it true.
    const bool outside = (sx == sz) != footFlag;
    if (side) *side = outside ? 0 : 1;
    return outside ? Vector3(53.48f * sx, 0.0f, 36.68f * sz, 1.0f) : Vector3(50.2f * sx, 0.0f, 37.38f * sz, 1.0f);
}

Vector3 PrCornerTaker::GetTargetPosition() const {
    const Player* player = GetPlayer();
    return RunUpSpot(Restart::BallOnGround(), player && player->GetFootFlag(), nullptr);
}

// Picks the same spot as GetTargetPosition but also records the side, so GetRunUpSide is
// meaningful only after this call.
Vector3 PrCornerTaker::TakeStandSpot() {
    const Player* player = GetPlayer();
    return RunUpSpot(Restart::BallOnGround(), player && player->GetFootFlag(), &m_runUpSide);
}

Vector3 PrCornerTaker::KickDirection() const {
    const Player* taker = GetPlayer();
    const Team* team = taker ? taker->GetTeam() : nullptr;
    const Team* other = team ? team->GetOpponent() : nullptr;
    const PitchPenaltyArea* area = other ? other->GetOwnPenaltyArea() : nullptr;
    // Without a known penalty area the aim falls back to the centre of the pitch.
    const float spotX = area ? area->GetPenaltySpotX() : 0.0f;
    return Restart::GroundDirection(Restart::BallOnGround(), Vector3(spotX, 0.0f, 0.0f, 1.0f));
}

void PrCornerTaker::StartRunUp() {
    // The computer kick starts its pass through here again: only the phase.
    if (HasRunUp()) {
        PrRunUpTaker::StartRunUp();
        return;
    }
    // Past his wait the computer taker steps up once his ball-use tactics
    // are ready; until then he is asked again every frame.
    if (!IsReadyToChoose(GetPlayer() ? GetPlayer()->GetBallUserContext() : nullptr)) return;
    // Must be set before ComputerKick, which comes back through this method; the test at the top
    // then stops a second run-up.
    MarkRunUp();
    if (Player* taker = GetPlayer()) Restart::RunUpToBall(*taker, KickDirection(), true);
    PrRunUpTaker::StartRunUp();
    if (!ComputerKick()) {
        const Player* player = GetPlayer();
        platform::Printf("AI: corner: player %d found no kick to play\n", player ? int(player->GetPlayerId()) : -1);
    }
}

void PrCornerTaker::GetArrowLimits(Vector3& left, Vector3& right) const {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    // Both limits point back into the pitch, away from the attacked goal line and the taker's
    // touch line. For pitch end 1 and a taker at positive z they are about (0.11, -0.99) and
    // (0.83, -0.55), or 6 and 56 degrees off the goal line.
    const float sx = team && team->GetPitchEnd() == 1 ? 1.0f : -1.0f;
    const float sz = player && player->GetPosition().z >= 0.0f ? -1.0f : 1.0f;
    left = Restart::GroundDirection(Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.1f * sx, 0.0f, 0.9f * sz, 1.0f));
    right = Restart::GroundDirection(Vector3(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.6f * sx, 0.0f, 0.4f * sz, 1.0f));
}

// ---- The players ----

namespace {

// Half the pitch length less the depth of the player's own penalty area.
float ReturnBound(const Player* player) {
    const Pitch* pitch = Pitch::m_pInstance;
    const Team* team = player ? player->GetTeam() : nullptr;
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    // With neither pitch nor area known, this gives 51.9 - 16.6094 = 35.2906.
    const float half = 0.5f * (pitch ? pitch->GetLength() : 103.8f);
    return half - (area ? area->GetDepth() : 16.6094f);
}

}  // namespace

int32_t PrCornerInvolved::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    return ShouldReturnToPlay(ReturnBound(GetPlayer()));
}

int32_t PrCornerMarker::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    return ShouldReturnToPlay(ReturnBound(GetPlayer()));
}

// The set pieces' return rule (the corner's players are its first users).
int32_t PrSetPiece::ShouldReturnToPlay(float bound) {
    // Answers 1 when the player may leave and 0 when he stays. It counts down m_reactionTimer by
    // one frame's time, so it is meant to be asked once a frame. The tests run in order of
    // priority, and the first that applies decides.
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    TrSetPiece* role = GetSetPieceRole();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!player || !game || !team) return 1;
    const int32_t state = game->GetStateId();
    if (state == CLASS_GSDEADBALL || state == CLASS_GSCUTSCENE) return 1;
    if (role && role->GetElapsedTime(GetAiTime()) > 15.0f) return 1;
    const Vector3 ball = Restart::BallOnGround();
    // Squared distance: a ball within 7 m releases the player whatever the possession.
    if (Restart::GroundDistanceSquared(ball, player->GetPosition()) < 49.0f) return 1;
    const int32_t possession = team->GetPossessionState();
    const bool defending = !role || role->IsDefending();
    if (role && !role->GetSetPieceTaker() && (possession == 0 || possession == 2)) return 1;
    // A negative timer means that no reaction is pending. Once a running timer reaches zero the
    // player is released.
    if (m_reactionTimer >= 0.0f) {
        m_reactionTimer -= GameServices::Program().GetSecondsPerFrame();
        if (m_reactionTimer <= 0.0f) return 1;
    }
    const Ball& aiBall = game->GetBall();
    // While the ball is loose and the taking side touched it last, the corner still counts as
    // being played, so both attackers and defenders stay.
    if (!aiBall.GetHolder()) {
        const Player* last = game->GetLastToucher();
        const Team* lastTeam = last ? last->GetTeam() : nullptr;
        if (lastTeam && !defending && lastTeam == team) return 0;
        if (lastTeam && defending && lastTeam != team) return 0;
    }
    const bool changedSides = defending ? (possession == 0 || possession == 2) : possession == 1;
    if (changedSides) return 1;
    if (std::fabs(ball.x) < bound) {
        // Draws a delay from 0.3 up to about 1 second, so the players do not all turn back in the
        // same frame. Better positioning shortens it: at an ability of 1 it becomes 0 and the next
        // call that reaches the timer lets him go.
        if (m_reactionTimer < 0.0f) m_reactionTimer = 0.3f + Random::FloatGenerator().GetFloat(0.7f);
        const float positioning =
            GetBaseAbility(player, defending ? kDefensivePositioning : kOffensivePositioning, 0.5f);
        m_reactionTimer *= 1.0f - positioning;
        return 0;
    }
    // With the ball at or beyond the bound the pending reaction is dropped, and a new delay is
    // drawn when it comes back.
    m_reactionTimer = -1.0f;
    return 0;
}

namespace {

template <typename T, typename Owner>
Object* Make(void* owner) {
    // The owner arrives untyped and the cast is unchecked, so each record must name the owner type
    // its class is really built with.
    return new T(static_cast<Owner*>(owner));
}

// These file-scope records tie each class id to its factory. The GsCorner constructor dereferences
// the record found under its id, so that record must exist before a state is built.
ClassRecord gCornerRecord(CLASS_GSCORNER, &MakeGameState<GsCorner>);
ClassRecord gTrCornerRecord(CLASS_TRCORNER, &Make<TrCorner, Team>);
ClassRecord gCornerTakerRecord(CLASS_PRCORNERTAKER, &Make<PrCornerTaker, Player>);
ClassRecord gCornerPlayerRecord(CLASS_PRCORNER, &Make<PrCorner, Player>);
ClassRecord gCornerInvolvedRecord(CLASS_PRCORNERINVOLVED, &Make<PrCornerInvolved, Player>);
ClassRecord gCornerMarkerRecord(CLASS_PRCORNERMARKER, &Make<PrCornerMarker, Player>);

}  // namespace

}  // namespace Ai
