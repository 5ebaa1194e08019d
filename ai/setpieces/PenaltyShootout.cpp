/*
 * Runs a shoot-out as a chain of states, one for each kick. On entry the state asks the match
 * management which side kicks and in which round; its update then waits for the kick, resolves it
 * once from referee decisions or a timeout, and either links a dead ball, a presentation and the
 * next kick, or raises the end of the period. The team role supplies the taker from an order by
 * flair and the round number, and gives the players their roles. The waiting role spreads the
 * others around the centre circle, and the presentation state supplies the cutscene's actors.
 */
#include "ai/setpieces/PenaltyShootout.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/RestartGeometry.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "platform/Print.h"
#include "scene/GoalNetEntity.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;
// Stands in for the distance of the penalty spot from the halfway line when there is no pitch to
// ask.
constexpr float kLowEndSpot = 40.9375f;
constexpr float kCentreCircle = 9.144f;
// The kick's outcome as resolved.
constexpr int32_t kNotScored = 0;
constexpr int32_t kScored = 1;
constexpr int32_t kOut = 2;

// Null when the team's front role is of another kind, so callers must check before they use the
// phase or the taker.
TrSetPiece* SetPieceRoleOf(const Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(front) : nullptr;
}

// The judged decision of the kind made since the time, null when none.
const RefereeDecision* JudgedSince(int32_t kind, float since) {
    const DecisionList* list = DecisionList::m_pInstance;
    const DecisionList::JudgedRecord* record = list ? list->Find(kind) : nullptr;
    // The time test keeps out a decision left over from an earlier kick: one judged before this
    // state began does not count.
    return record && record->decision && record->judgeTime >= since ? record->decision : nullptr;
}

// A goal decision waits before it is judged: a late ball over the line is
// still pending when the kick would time out. Pending decisions do not
// outlive the state, so any pending goal is this kick's.
bool GoalPending(float sinceKick) {
    const DecisionList* list = DecisionList::m_pInstance;
    // The limit bounds the wait: past it, a goal decision that is still pending no longer holds
    // back the timeout.
    return list && list->HasPending(RefereeDecision::kGoal) && sinceKick <= GsPenaltyShootout::kPendingGoalLimit;
}

const char* OutcomeName(int32_t outcome) {
    switch (outcome) {
        case kScored: return "scored";
        case kOut: return "missed (out of play)";
        default: return "not scored";
    }
}

int32_t IdOrNone(const Player* player) { return player ? int32_t(player->GetPlayerId()) : -1; }

}  // namespace

// ---- The state ----

GsPenaltyShootout::GsPenaltyShootout(Game* owner) : GsSetPiece(owner) {
    // The record is dereferenced unchecked, so the class must be registered, as is done at the end
    // of the file, before a state is made.
    SetStateClass(*Ai::GetClassRecord(CLASS_GSPENALTYSHOOTOUT));
}

GsPenaltyShootout* GsPenaltyShootout::Current() {
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSPENALTYSHOOTOUT) ? static_cast<GsPenaltyShootout*>(state) : nullptr;
}

// The side has to be known before the taking team is set, and both come before the ball's spot is
// taken up. Nothing is carried over from the previous kick's state; the management is the source
// of side and round.
void GsPenaltyShootout::Enter() {
    GameServices::BallPlay().ResetReceiverCore();
    int32_t side = 0, round = 0;
    GameServices::Management().NextShootoutKick(side, round, false);
    // Any answer other than 1 becomes 0, so the side can index the two teams.
    m_side = side == 1 ? 1 : 0;
    m_round = round;
    Game* game = GetOwner();
    SetTakingTeam(game ? game->GetTeam(m_side) : nullptr);
    // Not the set pieces' own entry: the last kick's reactions are still to
    // play while the next taker walks up.
    GameState::Enter();
    TakeUpSpot();
    platform::Printf("AI: shoot-out kick: round %d, team %d kicks\n", int(m_round), int(m_side));
    EventManager::ms_instance.Emit(KickOffEvent{});
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kSetPiecePrepared});
    GoalNetEntity::ResetAllNets();
}

void GsPenaltyShootout::LoadSetPieceData() { MarkSetPieceDataLoaded(); }

// The absolute value is taken and then negated, so every kick goes to the goal at negative x,
// whichever sign area 0 has. A spot at 40.9375 gives x -40.9375, with the ball's centre one radius
// above the ground.
void GsPenaltyShootout::PlaceBallAtSpot() {
    const Pitch* pitch = Pitch::m_pInstance;
    const float spot = pitch ? std::fabs(pitch->GetPenaltyArea(0).GetPenaltySpotX()) : kLowEndSpot;
    SetPlacedSpot(Vector3(-spot, kBallRadius, 0.0f, 1.0f));
}

// A touch moves the set-piece roles of both teams to phase 2, the defending side's included, since
// a keeper's reaction is timed from that phase. A role already there is skipped, so later touches
// do not announce the kick again.
void GsPenaltyShootout::OnBallTouched(const BallTouch& touch) {
    GameState::OnBallTouched(touch);
    Game* game = GetOwner();
    for (int32_t side = 0; side < 2 && game; ++side)
        if (TrSetPiece* role = SetPieceRoleOf(game->GetTeam(side)); role && role->GetPhase() != 2) {
            role->SetPhase(2);
            role->OnKickStarted();
        }
}

// A negative kick time means the kick has not started. Once it has, only a judged decision or the
// timeout after the kick can resolve it; before that, only the two no-kick timeouts can.
void GsPenaltyShootout::Update() {
    GameState::Update();
    if (!IsSetPieceDataLoaded()) LoadSetPieceData();
    LogSetPiece();
    Game* game = GetOwner();
    const float elapsed = GetElapsedTime(GetAiTime());
    Team* kicking = GetTakingTeam();
    TrSetPiece* role = SetPieceRoleOf(kicking);
    // The kick has started once the role reached the kicked phase; a taker
    // stepping his phase back later does not undo that.
    if (m_kickTime < 0.0f && role && role->GetPhase() == 2) m_kickTime = elapsed;
    const bool started = m_kickTime >= 0.0f;
    // After the result nothing is judged again, which keeps a second chain of states from being
    // built. A decided shoot-out goes on asking for the end of the period until the match leaves
    // this state.
    if (m_resolved) {
        if (m_ended) RaiseEndOfPeriod();
        return;
    }
    Player* taker = role ? role->GetSetPieceTaker() : nullptr;
    Team* facing = kicking ? kicking->GetOpponent() : nullptr;
    Player* keeper = facing ? facing->GetKeeper() : nullptr;
    if (started) {
        // The goal is tested before out of play, so when both have been judged since the state
        // began, the kick counts as scored.
        if (JudgedSince(RefereeDecision::kGoal, GetStartTime()))
            Resolve(kScored, taker, keeper);
        else if (JudgedSince(RefereeDecision::kOutOfPlay, GetStartTime()))
            Resolve(kOut, taker, keeper);
        else if (elapsed - m_kickTime > kResolveAfter && !GoalPending(elapsed - m_kickTime))
            Resolve(kNotScored, taker, keeper);
    } else if (!taker && elapsed > kResolveAfter) {
        // Nobody may take the kick: it would never start.
        platform::Printf("AI: shoot-out kick: team %d has no taker\n", int(m_side));
        // With no taker, only the keeper gets a reaction, and the next kick is chained without a
        // presentation.
        Resolve(kNotScored, nullptr, keeper);
    } else if (elapsed >= kNoKickAfter) {
        // A taker whose kick never reaches the ball must not hold the match.
        platform::Printf("AI: shoot-out kick: not taken in %.0f s\n", double(kNoKickAfter));
        Resolve(kNotScored, taker, keeper);
    }
    // The update that resolves the kick carries on below, so the winner is looked up and the next
    // state chosen in the same tick.
    if (!m_resolved || !game) return;

    const int32_t winner = GameServices::Management().GetShootoutWinner();
    // Any value other than 0 or 1 means that the shoot-out is still open.
    if (winner != 0 && winner != 1) {
        // A kick that never started has nothing to present.
        ChainNextKick(started ? taker : nullptr);
        return;
    }
    platform::Printf("AI: shoot-out won by team %d\n", int(winner));
    referee::SendPhase(kDecidedPhase);
    // The deciding kick names the celebrant: the taker if he scored, otherwise the keeper who
    // faced him. Either may be null.
    m_pCelebrant = m_scored ? taker : keeper;
    m_ended = 1;
    RaiseEndOfPeriod();
}

// Builds the sequence dead ball, presentation, next kick. The presentation is left out when the
// taker is null or it cannot be made, and the next kick then follows the dead ball directly.
void GsPenaltyShootout::ChainNextKick(Player* taker) {
    Game* game = GetOwner();
    Object* made = CreateById(CLASS_GSDEADBALL, game);
    if (!made) return;
    auto* deadBall = static_cast<GameState*>(made);
    // Points at the last state linked so far, so the next kick is attached to the right one with
    // or without a presentation.
    GameState* chain = deadBall;
    // The kick is presented after the officials' pause: the taker is
    // featured, scoring or facing the keeper's save.
    if (taker)
        if (Object* presentation = CreateById(CLASS_GSPENALTYSHOOTOUTCS, game)) {
            auto* cs = static_cast<GsPenaltyShootoutCs*>(presentation);
            cs->SetFeatured(taker, m_scored);
            deadBall->AttachNextState(cs);
            chain = cs;
        }
    if (Object* next = CreateById(CLASS_GSPENALTYSHOOTOUT, game)) chain->AttachNextState(static_cast<GameState*>(next));
    // Activated last, when the links behind it are complete.
    deadBall->Activate();
}

// Marks the kick as resolved and queues the reactions. A goal gives one to the taker alone; any
// other outcome gives the taker a near miss and the keeper a celebration, even when the ball went
// out without a save.
void GsPenaltyShootout::Resolve(int32_t outcome, Player* taker, Player* keeper) {
    m_resolved = 1;
    m_scored = outcome == kScored ? 1 : 0;
    platform::Printf("AI: shoot-out kick: round %d, team %d, taker %d against keeper %d: %s\n", int(m_round),
                     int(m_side), int(IdOrNone(taker)), int(IdOrNone(keeper)), OutcomeName(outcome));
    if (m_scored) {
        if (taker) AddIncidentalReaction(MakePositiveShootout(taker, keeper));
        return;
    }
    if (taker) AddIncidentalReaction(MakeNearMiss(taker));
    if (keeper) AddIncidentalReaction(MakePositiveShootout(keeper, taker));
}

void GsPenaltyShootout::RaiseEndOfPeriod() {
    // One waiting decision ends the period; a second would be judged after
    // the match had already moved on.
    if (DecisionList::m_pInstance && DecisionList::m_pInstance->HasPending(RefereeDecision::kEndOfPeriod)) return;
    RefereeDecision::Make(new EndOfPeriodDecision(m_pCelebrant));
}

// ---- The team role ----

TrPenaltyShootout::TrPenaltyShootout(Team* team) : TrSetPiece(team, CLASS_TRPENALTYSHOOTOUT) {}

void TrPenaltyShootout::Enter() { TrSetPiece::Enter(); }

// Special roles are given only before the kick. The taker is tested first, then the keeper of the
// defending team; from phase 2 on the general set-piece choice takes over.
int32_t TrPenaltyShootout::SelectPlayerRole(Player* player) {
    if (!player) return 0;
    if (GetPhase() == 2) return TrSetPiece::SelectPlayerRole(player);
    if (player == GetSetPieceTaker()) return GetTakerRoleId();
    if (player->IsKeeper() && IsDefending()) return CLASS_PRPENALTYKEEPER;
    return TeamRole::SelectPlayerRole(player);
}

// A taker without a controller comes first, then the defending team's player 0 if he has none. The
// usual switching decides only when neither is free.
Player* TrPenaltyShootout::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                                 float directionZ) {
    Player* taker = GetSetPieceTaker();
    if (taker && !taker->GetController()) return taker;
    if (IsDefending() && GetPlayerCount() > 0) {
        Player* first = GetPlayer(0);
        if (first && !first->GetController()) return first;
    }
    return SelectThroughSwitcher(controller, preference, directionX, directionZ);
}

bool TrPenaltyShootout::KeepOnPitch(Vector3& position, bool clamp) const {
    Vector3 test = position;
    // Tested on a copy without clamping, so the base check cannot move the caller's position.
    const bool on = TrSetPiece::KeepOnPitch(test, false);
    // The sign of the half with the ball. With the ball at x -40, s is -1 and a place at x -20
    // gives 20, inside the forbidden half.
    const float s = Restart::BallOnGround().x > 0.0f ? 1.0f : -1.0f;
    const bool inKicksHalf = position.x * s > 0.0f;
    if (inKicksHalf && clamp) {
        const Team* team = GetTeam();
        const float a = Random::FloatGenerator().GetFloat(kScatter);
        const float b = Random::FloatGenerator().GetFloat(kScatter);
        // Moves the place across the halfway line by a random distance: with s at -1, x becomes
        // +a. Team 0 then gets z -b and team 1 gets +b, so the two sides stay apart.
        position.x = -s * a;
        position.z = (team && team->GetIndex() == 0 ? s : -s) * b;
    }
    // Judges the place as it was passed in, so a clamped position still returns false.
    return on && !inKicksHalf;
}

Vector3 TrPenaltyShootout::GetSetPieceDirection() const {
    return Vector3(Restart::BallOnGround().x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f);
}

Player* TrPenaltyShootout::ChooseTaker() const {
    const GsPenaltyShootout* state = GsPenaltyShootout::Current();
    const Team* team = GetTeam();
    return team ? PickTaker(team->GetIndex(), state ? state->GetRound() : 0) : nullptr;
}

// Picks the highest remaining flair again and again, leaving out injured players. Flairs 50, 80
// and 80 give the order 1, 2, 0; with player 1 injured it is 2, 0. The order array needs room for
// count entries, up to kMaxOrder.
int32_t TrPenaltyShootout::BuildTakerOrder(const float* flair, const bool* injured, int32_t count, int32_t* order) {
    if (count > kMaxOrder) count = kMaxOrder;
    bool listed[kMaxOrder] = {};
    int32_t length = 0;
    while (length < count) {
        int32_t best = -1;
        for (int32_t i = 0; i < count; ++i) {
            if (listed[i] || injured[i]) continue;
            // The strict comparison gives a tie to the lower index, so the same input yields the
            // same order every time.
            if (best < 0 || flair[i] > flair[best]) best = i;
        }
        // Stops when nobody is left or the best remaining flair is negative, so the length can be
        // less than count.
        if (best < 0 || flair[best] < 0.0f) break;
        listed[best] = true;
        order[length++] = best;
    }
    return length;
}

// Steps through the order and starts again at its end or at the number of opposing players,
// whichever comes first. With 11 in the order against 10 opponents, round 9 gives position 9,
// round 10 gives 0 and round 12 gives 2. An opposing count of 0 sets no limit, because p is at
// least 1 when compared.
int32_t TrPenaltyShootout::TakerPosition(int32_t orderLength, int32_t opposingPlayers, int32_t round) {
    if (orderLength <= 0) return -1;
    int32_t p = 0;
    for (int32_t step = 0; step < round; ++step) {
        ++p;
        if (p >= orderLength || p == opposingPlayers) p = 0;
    }
    return p;
}

// The order is rebuilt on each call, so a player hurt between kicks drops out and those after him
// move up.
Player* TrPenaltyShootout::PickTaker(int32_t teamIndex, int32_t round) const {
    Game* game = Game::m_pInstance;
    Team* team = game ? game->GetTeam(teamIndex) : nullptr;
    if (!team) return nullptr;
    const Team* opposing = team->GetOpponent();
    float flair[kMaxOrder] = {};
    bool injured[kMaxOrder] = {};
    Player* players[kMaxOrder] = {};
    int32_t count = 0;
    for (int32_t i = 0; i < team->GetPlayerCount() && count < kMaxOrder; ++i) {
        Player* player = team->GetPlayer(i);
        if (!player) continue;
        players[count] = player;
        injured[count] = player->IsHurt();
        // A player without abilities counts as flair 0: behind anyone with a positive value, but
        // still allowed to kick.
        flair[count] = player->GetAbilities() ? GetAbility(*player->GetAbilities(), kPenaltyFlair) : 0.0f;
        ++count;
    }
    int32_t order[kMaxOrder] = {};
    const int32_t length = BuildTakerOrder(flair, injured, count, order);
    const int32_t at = TakerPosition(length, opposing ? opposing->GetPlayerCount() : 0, round);
    // The order holds indexes into the local arrays, which skip empty team slots, so it must not
    // be used to index the team itself.
    return at < 0 ? nullptr : players[order[at]];
}

// ---- The waiting players ----

PrPenaltyShootout::PrPenaltyShootout(Player* player) : PrSetPiece(player, CLASS_PRPENALTYSHOOTOUT) {}

// Pairs the players in rows 2 apart along x. Index 2 gives i = 4, so x is -5.144 + u2 and the
// lateral is 6 - u1; index 3 gives i = 5, in the same row with lateral 1 + u1.
Vector3 PrPenaltyShootout::OutfieldPlace(int32_t playerIndex, int32_t teamIndex, float ballX, float u1, float u2) {
    const int32_t i = playerIndex + 2;
    // With u1 between 0 and 2.5, odd i stays within 1 to 3.5 and even i within 3.5 to 6, so the
    // two places of a row do not overlap.
    float lateral = i % 2 == 1 ? 1.0f + u1 : 6.0f - u1;
    float x = 2.0f * float(i / 2) + u2 - kCentreCircle;
    if (teamIndex == 0) lateral = -lateral;
    // Both coordinates are flipped, which turns the layout half a circle about the centre spot and
    // keeps the teams on opposite sides.
    if (ballX > 0.0f) {
        x = -x;
        lateral = -lateral;
    }
    return Vector3(x, 0.0f, lateral, 1.0f);
}

Vector3 PrPenaltyShootout::GetTargetPosition() const {
    Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const float ballX = Restart::BallOnGround().x;
    if (team && team->GetKeeper() == player) {
        const Pitch* pitch = Pitch::m_pInstance;
        // The tiny reduction keeps the keeper's place just inside the goal line. With the lateral
        // below, he waits where the edge of the penalty area meets that line.
        const float half = (pitch ? 0.5f * pitch->GetLength() : 52.5f) - 0.00001f;
        const PitchPenaltyArea* own = team->GetOwnPenaltyArea();
        const float lateral = own ? 0.5f * own->GetWidth() : 19.8828f;
        return Vector3(ballX < 0.0f ? -half : half, 0.0f, lateral, 1.0f);
    }
    // Fresh draws on each call mean two calls give different places, so callers keep the result in
    // m_place.
    const float u1 = Random::FloatGenerator().GetFloat(2.5f);
    const float u2 = Random::FloatGenerator().GetFloat(1.0f);
    return OutfieldPlace(player ? player->GetIndex() : 0, team ? team->GetIndex() : 0, ballX, u1, u2);
}

void PrPenaltyShootout::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    const GsPenaltyShootout* state = GsPenaltyShootout::Current();
    const float frame = GameServices::Program().GetSecondsPerFrame();
    // Only a player who gets the role within the first three frames, 0.05 s at 60 frames a second,
    // is set straight on his place. Anyone later walks there through Update.
    if (!player || !state || state->GetElapsedTime(GetAiTime()) >= 3.0f * frame) return;
    m_place = GetTargetPosition();
    player->PlaceWithMotion(m_place, Restart::GroundDirection(m_place, Restart::BallOnGround()), kStandMotion);
    player->SetTargetPosition(m_place, kPace);
}

// A waiting player under human control is not steered to a place.
int32_t PrPenaltyShootout::UpdateUserControlled() { return 1; }

void PrPenaltyShootout::Update() { GoToWaitingPlace(); }

void PrPenaltyShootout::GoToWaitingPlace() {
    Player* player = GetPlayer();
    // Left alone while another activity has him or his motion is locked, so the walk does not cut
    // across either.
    if (!player || player->GetActivity() != this || player->IsMotionLocked()) return;
    // The place is drawn afresh only when he is sent to one: a place drawn
    // every frame would keep him stepping about inside his box.
    if (m_place.x > 1e20f) m_place = GetTargetPosition();
    // Being within 1 metre is close enough. The distance is squared, and so is the limit.
    if (Restart::GroundDistanceSquared(m_place, player->GetPosition()) <= 1.0f) return;
    m_place = GetTargetPosition();
    player->SetTargetPosition(m_place, kPace);
    player->RequestMovementLookingAt(kPace, kStandMotion, Restart::BallOnGround());
}

// ---- The presentation ----

GsPenaltyShootoutCs::GsPenaltyShootoutCs(Game* owner) : GsCutscene(owner) {
    SetStateClass(*Ai::GetClassRecord(CLASS_GSPENALTYSHOOTOUTCS));
}

Player* GsPenaltyShootoutCs::SelectActor(int32_t actorType) {
    const Team* team = m_pFeatured ? m_pFeatured->GetTeam() : nullptr;
    if (actorType == kActorFeatured) return m_pFeatured;
    // The keeper is found through the featured player's team, so without a featured player there
    // is none and the result is null.
    if (actorType == kActorOpposingKeeper) {
        const Team* opponents = team ? team->GetOpponent() : nullptr;
        return opponents ? opponents->GetKeeper() : nullptr;
    }
    return GsCutscene::SelectActor(actorType);
}

int32_t GsPenaltyShootoutCs::GetFeaturedTeamIndex() {
    const Team* team = m_pFeatured ? m_pFeatured->GetTeam() : nullptr;
    return team ? team->GetIndex() : 0;
}

namespace {

template <typename T, typename Owner>
Object* Make(void* owner) {
    // The cast from void pointer is unchecked: whoever creates the object must pass the owner type
    // named in its record below, a Team for the team role and a Player for the waiting role.
    return new T(static_cast<Owner*>(owner));
}

// These records let the classes be made by id. ChainNextKick depends on the two state records to
// build the presentation and the next kick.
ClassRecord gShootoutRecord(CLASS_GSPENALTYSHOOTOUT, &MakeGameState<GsPenaltyShootout>);
ClassRecord gTrShootoutRecord(CLASS_TRPENALTYSHOOTOUT, &Make<TrPenaltyShootout, Team>);
ClassRecord gPrShootoutRecord(CLASS_PRPENALTYSHOOTOUT, &Make<PrPenaltyShootout, Player>);
ClassRecord gShootoutCsRecord(CLASS_GSPENALTYSHOOTOUTCS, &MakeGameState<GsPenaltyShootoutCs>);

}  // namespace

}  // namespace Ai
