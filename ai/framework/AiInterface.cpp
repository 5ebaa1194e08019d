/*
 * Answers outside questions about the running AI match and steers a few parts of it, such as
 * skipping cut-scenes and refreshing line-ups. The queries start at the single game instance, step
 * down to its state, a team, a role or a player, and fall back to a neutral value when a link is
 * missing. Set-piece answers share one chain: the state gives the team, the team's front role
 * gives the phase and the taker. The object itself remembers little: two cached set-piece answers
 * and the weights behind GetFocusPoint, which change with each call in play and so depend on how
 * often it is called. Create and Destroy also install and remove the pad query hook.
 */
#include "ai/framework/AiInterface.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/ReplayStates.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/teamplay/TeamFormation.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "scene/PlayerEntity.h"

namespace Ai {

namespace {
constexpr int32_t kMinutesPerHalf = 45;
// Compared with the ground distance from ball to goal centre, in the same units as the ball's
// position.
constexpr float kThreateningDistance = 35.0f;
constexpr float kBallInAirMargin = 0.05f;
// A computer taker has no pad.
constexpr int32_t kNoTakerPad = 8;
// Counted in frames, not seconds. The extra fifth absorbs rounding, so an action begun one frame
// ago still counts and one begun two frames ago does not.
constexpr float kFrameTimesJustActed = 1.2f;
// Nothing in this file sets it back, so it counts over the whole run of the program and not per
// match.
int32_t gCutsceneSkips = 0;

// Fetched anew on each use, because the game exists only between StartUp and ShutDown; callers
// must expect null.
Game* TheGame() { return Game::m_pInstance; }

// IsA also accepts a state's base classes, so asking for the set-piece class is true during a
// kick-off too. With no game the answer is false.
bool StateIs(int32_t id) {
    const Game* game = TheGame();
    return game && game->GetStateInfo().IsA(id);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
}  // namespace

namespace {
// Declared ahead because Create needs its address, while the body stands further down beside the
// query it forwards to.
int ControllingPadOfInstance(int16_t playerId, int team);
}  // namespace

Interface* Interface::m_pInstance = nullptr;
// Static, so it outlives Destroy and Create, and ResetState leaves it alone too. GetFocusPoint
// hands it back whenever it has nothing new to work out.
Vector3 Interface::ms_lastFocus{0.0f, 0.0f, 0.0f, 1.0f};

// Destroying first makes a second Create replace the old object instead of leaking it. The hook
// goes in last, when there is an instance for it to reach.
void Interface::Create() {
    Destroy();
    m_pInstance = new Interface;
    ms_padQuery = &ControllingPadOfInstance;
}

// The hook is removed before the object is deleted, so it never points at a query whose instance
// is already gone.
void Interface::Destroy() {
    ms_padQuery = nullptr;
    delete m_pInstance;
    m_pInstance = nullptr;
}

Interface::Interface() {
    // A team, id or key of -1 marks an empty slot, and an empty slot has weight 0. The focus code
    // keeps these together, so change them as a pair.
    for (int32_t i = 0; i < kTrackedPlayers; ++i) {
        m_playerTeams[i] = -1;
        m_playerIds[i] = -1;
        m_playerWeights[i] = 0.0f;
    }
    for (int32_t i = 0; i < kTrackedPositions; ++i) {
        m_positionWeights[i] = 0.0f;
        m_positions[i] = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        m_positionKeys[i] = -1;
    }
}

// The one bounds check for team indices. Other queries pass raw values such as -1 straight in and
// rely on getting null back.
Team* Interface::TeamAt(int32_t team) const {
    const Game* game = TheGame();
    if (!game || team < 0 || team > 1) return nullptr;
    return game->GetTeam(team);
}

// Null stands for a missing game and a bad team index as well as a failed lookup, so callers need
// a single test.
Player* Interface::FindPlayer(int32_t team, int16_t playerId) const {
    const Team* t = TeamAt(team);
    return t ? t->FindPlayerById(playerId, 0) : nullptr;
}

// ---- State and flow ----

int32_t Interface::GetStateId() const { return TheGame() ? TheGame()->GetStateId() : CLASS_NULL_ID; }

const ClassRecord& Interface::GetStateInfo() const {
    return TheGame() ? TheGame()->GetStateInfo() : GetNullClassRecord();
}

int32_t Interface::GetNextStateId() const {
    const GameState* state = TheGame() ? TheGame()->GetCurrentState() : nullptr;
    return state ? state->GetNextStateId() : 0;
}

int32_t Interface::IsSetPiece() const { return StateIs(CLASS_GSSETPIECE) ? 1 : 0; }

// Asks the match administration for the period and does not look at the AI state, so it also holds
// while a cut-scene or dead ball interrupts the shoot-out.
int32_t Interface::IsPenaltyShootOut() const {
    return GameServices::Management().GetPeriodFacts().periodCode == 9 ? 1 : 0;
}

// Home is tested first. A contested ball is not possession here, so it gives -1.
int32_t Interface::GetTeamInPossession() const {
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = TeamAt(side))
            if (team->GetPossessionState() == Team::kInPossession) return side;
    return -1;
}

int32_t Interface::GetLastControllingTeamId() const { return TheGame() ? TheGame()->GetLastControllingSide() : -1; }

// The on-ball request block belongs to ball play; until it lands nothing
// blocks a ball use.
int32_t Interface::IsBallUseBlocked() const { return 0; }

void Interface::RebuildControllers() {
    if (ControllerManager::m_pInstance) ControllerManager::m_pInstance->Resume();
}

// One person on either team is enough to keep the cut-scene running. The class test must come
// before the cast, and the counter goes up only when a skip is really issued.
void Interface::SkipCutsceneWithoutHumans() {
    const Game* game = TheGame();
    if (!game) return;
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game->GetTeam(side))
            if (team->HasHumanControllers()) return;
    GameState* state = game->GetCurrentState();
    if (!state || !state->IsA(CLASS_GSCUTSCENE)) return;
    ++gCutsceneSkips;
    static_cast<GsCutscene*>(state)->Skip();
}

int32_t Interface::GetCutsceneSkipCount() { return gCutsceneSkips; }

// While an automatic replay plays, a person may skip only the replay of his
// own side's moment (when both sides have people); any other time, anyone.
int32_t Interface::CanSkipAutoReplay(int32_t pad) const {
    const Game* game = TheGame();
    // GetStateInfo yields the null record when there is no state, so passing this test as an
    // automatic replay already implies a current state for the cast below.
    if (!game || !game->GetStateInfo().IsA(CLASS_GSAUTOREPLAY)) return 1;
    const GameState* state = game->GetCurrentState();
    return state ? static_cast<const GsAutoReplay*>(state)->IsSideFeatured(pad) : 1;
}

int32_t Interface::IsReplayRecordable() const {
    const Game* game = TheGame();
    if (!game) return 0;
    const ClassRecord& state = game->GetStateInfo();
    if (state.IsA(CLASS_GSAUTOREPLAY) || state.IsA(CLASS_GSDEADBALL)) return 0;
    // A goal's cut-scene is recorded until it has finished; the cut-scene
    // states report their end when they land.
    if (state.IsA(CLASS_GSCUTSCENE)) return state.IsA(CLASS_GSGOALSCORED) ? 1 : 0;
    // The role of the side last in control is asked before the state. While that side still has a
    // set-piece role, its phase alone decides: phase 0 is not recorded, phases 1 and 2 are.
    const int32_t side = game->GetLastControllingSide();
    const Team* team = side == 0 || side == 1 ? game->GetTeam(side) : nullptr;
    const TeamRole* role = team ? team->GetFrontRole() : nullptr;
    if (role && role->IsA(CLASS_TRSETPIECE)) {
        const int32_t phase = GameServices::SetPieces().GetTeamRolePhase(*role);
        return phase == 1 || phase == 2 ? 1 : 0;
    }
    // Reached when that side has no set-piece role. A set-piece state then still blocks recording,
    // and any state that got this far otherwise allows it.
    return state.IsA(CLASS_GSSETPIECE) ? 0 : 1;
}

// ---- Cut-scenes ----

void Interface::GetKeyPlayerEntity(PlayerEntity*& entity) const {
    GameState* state = TheGame() ? TheGame()->GetCurrentState() : nullptr;
    Player* key = state ? state->GetKeyPlayer() : nullptr;
    // The caller's pointer is left untouched when there is no key player, so it must be
    // initialised before the call.
    if (!key) return;
    entity = key->GetEntity();
    // A key player without an entity is replaced by the home team's first player, whose entity may
    // itself be null.
    if (!entity)
        if (const Team* home = TeamAt(0))
            if (home->GetPlayerCount() > 0) entity = home->GetPlayer(0)->GetEntity();
}

int32_t Interface::GetCutsceneFeaturedTeam() const { return 0; }
int32_t Interface::GetGoalScoringTeamIndex() const { return 0; }
int32_t Interface::GetGoalCelebrationVariant() const { return -1; }
int32_t Interface::GetGoalScoredInfo() const { return 0; }
Vector3 Interface::GetBookingPosition() const { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
int32_t Interface::IsStateTeamAway() const { return 0; }

// ---- Set pieces ----

Team* Interface::SetPieceTeam() const {
    const Game* game = TheGame();
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    // Null outside a set piece is what the queries below build on: it becomes phase -1, no taker
    // and team -1 without further state tests.
    if (!state || !state->IsA(CLASS_GSSETPIECE)) return nullptr;
    return GameServices::SetPieces().GetSetPieceTeam(*state);
}

// Returns -1 when the team's front role is not a set piece. Real phases start at 0, so callers can
// test for a negative value.
int32_t Interface::SetPiecePhase() const {
    const Team* team = SetPieceTeam();
    const TeamRole* role = team ? team->GetFrontRole() : nullptr;
    if (!role || !role->IsA(CLASS_TRSETPIECE)) return -1;
    return GameServices::SetPieces().GetTeamRolePhase(*role);
}

Player* Interface::SetPieceTaker() const {
    const Team* team = SetPieceTeam();
    const TeamRole* role = team ? team->GetFrontRole() : nullptr;
    if (!role || !role->IsA(CLASS_TRSETPIECE)) return nullptr;
    return GameServices::SetPieces().GetSetPieceTaker(*role);
}

Vector3 Interface::GetSetPieceDirection() const {
    const GameState* state = TheGame() ? TheGame()->GetCurrentState() : nullptr;
    // The three -1 values mark "no set piece" and are no direction: their length is about 1.73.
    // Compare against them before using the result.
    if (!state || !state->IsA(CLASS_GSSETPIECE)) return Vector3(-1.0f, -1.0f, -1.0f, 1.0f);
    return GameServices::SetPieces().GetSetPieceDirection(*state);
}

int32_t Interface::GetSetPieceTeamId() const {
    const Team* team = SetPieceTeam();
    return team ? team->GetIndex() : -1;
}

// Narrows GetSetPieceTeamId to kick-offs. SetPieceTeam still runs its own set-piece test, so both
// class tests have to pass.
int32_t Interface::GetKickOffTeamId() const {
    if (!StateIs(CLASS_GSKICKOFF)) return -1;
    const Team* team = SetPieceTeam();
    return team ? team->GetIndex() : -1;
}

// Gives the end of the pitch the team holds, not its index; do not use it to look up a team.
int32_t Interface::GetSetPieceTeamSide() const {
    const Team* team = SetPieceTeam();
    return team ? team->GetPitchEnd() : -1;
}

// Not const because it remembers its answer. Once the set piece is over, or if the team has no
// opponent, the last known end is returned again.
int32_t Interface::GetSetPieceDefendingSide() {
    if (const Team* team = SetPieceTeam())
        if (const Team* opponent = team->GetOpponent()) m_cachedDefendingSide = opponent->GetPitchEnd();
    return m_cachedDefendingSide;
}

// Two kinds of "no pad" must be kept apart: -1 means there is no set piece, 8 means the set piece
// has no human taker. Real pads run from 0 to 7.
int32_t Interface::GetSetPieceTakerPad() const {
    if (!IsSetPiece()) return -1;
    const Player* taker = SetPieceTaker();
    const Controller* controller = taker ? taker->GetController() : nullptr;
    return controller ? controller->GetPad() : kNoTakerPad;
}

// During a set piece the cache is refreshed on each call, even to null. Afterwards the last
// taker's entity keeps being returned, and the pointer is not owned here.
void Interface::GetSetPieceTakerEntity(PlayerEntity*& entity) {
    if (IsSetPiece()) {
        const Player* taker = SetPieceTaker();
        m_pCachedTakerEntity = taker ? taker->GetEntity() : nullptr;
    }
    entity = m_pCachedTakerEntity;
}

int32_t Interface::IsSetPieceInFirstPhase() const { return IsSetPiece() && SetPiecePhase() == 0 ? 1 : 0; }

// Needs no state test of its own, since SetPiecePhase gives -1 outside a set piece and that
// matches neither phase.
int32_t Interface::IsSetPieceUnderway() const {
    const int32_t phase = SetPiecePhase();
    return phase == 1 || phase == 2 ? 1 : 0;
}

int32_t Interface::IsGoalKickTaken() const {
    const Game* game = Game::m_pInstance;
    return game && game->IsGoalKickTaken() ? 1 : 0;
}

// Two answers in one call: the return value says whether the set piece is in phase 1, and shooting
// says whether the taker's activity is a shot. Clearing shooting first keeps it defined on the
// early return.
int32_t Interface::GetSetPieceShotState(int32_t& shooting) const {
    shooting = 0;
    if (SetPiecePhase() != 1) return 0;
    const Player* taker = SetPieceTaker();
    const PlayerBehaviour* activity = taker ? taker->GetActivity() : nullptr;
    shooting = activity && activity->IsA(CLASS_PASETPIECESHOT) ? 1 : 0;
    return 1;
}

// Looser than GetSetPieceShotState: any phase from 0 up will do, so a shot still running in phase
// 2 counts here but not there.
int32_t Interface::IsSetPieceTakerShooting() const {
    if (SetPiecePhase() < 0) return 0;
    const Player* taker = SetPieceTaker();
    const PlayerBehaviour* activity = taker ? taker->GetActivity() : nullptr;
    return activity && activity->IsA(CLASS_PASETPIECESHOT) ? 1 : 0;
}

// The ball's phase and follow flags are ball play's; until they exist a
// launched ball may always be followed.
int32_t Interface::IsSetPieceShotInFlight() const {
    const Game* game = TheGame();
    // The count must be tested before slot 0 is read, because the returned user is dereferenced at
    // once.
    if (!game || game->GetBall().GetBallUserCount() == 0) return 0;
    return game->GetBall().GetBallUser(0)->IsA(CLASS_PASETPIECESHOT) ? 1 : 0;
}

int32_t Interface::HasSetPieceTakerJustActed() const {
    const Game* game = TheGame();
    if (!game || !IsSetPiece()) return 0;
    const int32_t side = game->GetLastControllingSide();
    const Team* first = side == 0 || side == 1 ? game->GetTeam(side) : nullptr;
    // The side last in control is tried first, then its opponent. With no such side both entries
    // are null and the result is 0.
    const Team* order[2] = {first, first ? first->GetOpponent() : nullptr};
    for (const Team* team : order) {
        const TeamRole* role = team ? team->GetFrontRole() : nullptr;
        // Only a team without a set-piece role passes the turn on. The first team that has one
        // settles the answer, even when its taker is doing nothing.
        if (!role || !role->IsA(CLASS_TRSETPIECE)) continue;
        const Player* taker = GameServices::SetPieces().GetSetPieceTaker(*role);
        const PlayerBehaviour* activity = taker ? taker->GetActivity() : nullptr;
        if (!activity) return 0;
        const float frame = GameServices::Program().GetSecondsPerFrame();
        const float elapsed = activity->GetElapsedTime(Ai::GetAiTime());
        // At 60 frames a second the window is 0.02 s: an activity begun one frame ago (0.0167 s)
        // passes, two frames ago (0.033 s) does not. The lower bound rejects a start that still
        // lies ahead.
        return elapsed >= 0.0f && elapsed <= kFrameTimesJustActed * frame ? 1 : 0;
    }
    return 0;
}

// The penalty meter comes with the penalty taker's role.
// The human taker's built-up power over its maximum, at most 1.
float Interface::GetSetPieceTakerPowerFraction() const {
    Game* game = TheGame();
    SetPieceAimView view;
    // The order of the tests matters: the view's fields are read only after GetAimView has
    // reported success.
    if (!game || !GameServices::SetPieces().GetAimView(game->GetCurrentState(), view) || !view.hasAim) return 0.0f;
    return view.powerFraction < 1.0f ? view.powerFraction : 1.0f;
}
float Interface::GetPenaltyMeterValue() const { return GameServices::SetPieces().GetPenaltyMeterValue(); }
// The taker chooses by icons rather than the arrow.
int32_t Interface::IsInZipMode() const {
    Game* game = TheGame();
    SetPieceAimView view;
    if (!game || !GameServices::SetPieces().GetAimView(game->GetCurrentState(), view)) return 0;
    return view.takerRole && view.zoneSelection ? 1 : 0;
}

// The two results are independent: striking reports the kick in any phase, while the return value
// is 1 only in phase 0.
int32_t Interface::IsSetPieceTakerReady(int32_t& striking) const {
    striking = IsSetPieceTakerKicking();
    return IsSetPiece() && SetPiecePhase() == 0 ? 1 : 0;
}

int32_t Interface::IsSetPieceTakerKicking() const {
    if (!IsSetPiece()) return 0;
    const Player* taker = SetPieceTaker();
    const PlayerBehaviour* activity = taker ? taker->GetActivity() : nullptr;
    return activity && activity->IsA(CLASS_PAONETIME) ? 1 : 0;
}

int32_t Interface::IsSetPieceTakerActing() const { return IsSetPiece() && IsSetPieceUnderway() ? 1 : 0; }

// Asks the ball's first user, not the taker, and does not test the state. It can therefore stay 1
// after the set-piece state has given way to normal play.
int32_t Interface::IsSetPieceKickLive() const {
    const Game* game = TheGame();
    if (!game || game->GetBall().GetBallUserCount() == 0) return 0;
    const PlayerAction* action = game->GetBall().GetBallUser(0);
    return action && action->IsA(CLASS_PAONETIME) ? 1 : 0;
}

// A small margin keeps a ball rolling over the turf's bumps on the ground.
int32_t Interface::IsBallInAir() const {
    const Game* game = TheGame();
    if (!game) return 0;
    const Ball& ball = game->GetBall();
    // Position is the ball's centre, so a resting ball already sits one radius up. With a radius
    // of 0.11 the centre must rise above 0.16 to count.
    return ball.GetPhysics().GetPosition().y > ball.GetRadius() + kBallInAirMargin ? 1 : 0;
}

// Does not check that the set piece is a free kick; the caller has to know that. The goal measured
// against is the one the taking side attacks.
int32_t Interface::IsThreateningFreeKick() const {
    const Team* team = SetPieceTeam();
    const Team* opponent = team ? team->GetOpponent() : nullptr;
    const PitchGoal* goal = opponent ? opponent->GetOwnGoal() : nullptr;
    const Game* game = TheGame();
    if (!goal || !game) return 0;
    const BallVec ball = game->GetBall().GetPhysics().GetPosition();
    // The goal centre is taken at z 0 and height is ignored. A ball 28 out and 21 to the side is
    // exactly 35 away, and the strict comparison gives 0.
    const float dx = ball.x - goal->GetGoalLineX();
    const float dz = ball.z;
    return std::sqrt(dx * dx + dz * dz) < kThreateningDistance ? 1 : 0;
}

void Interface::LoadZoneFiles() {
    // The position in this list is the zone set number passed to ReadZones, so the order must
    // match what the set-piece code expects.
    static const char* const kFiles[3] = {"Ai/cornerzones.xml", "Ai/FreeKickZipZones.xml", "Ai/GoalKickZipZones.xml"};
    XmlFile* documents[3];
    for (int32_t i = 0; i < 3; ++i) {
        documents[i] = new XmlFile(kFiles[i]);
        GameServices::SetPieces().ReadZones(i, documents[i]->RootNode());
    }
    // All three documents stay alive until the last is read, then go in reverse order of creation.
    // ReadZones has to take what it needs during its call.
    for (int32_t i = 2; i >= 0; --i) delete documents[i];
}

// ---- Teams and players ----

void Interface::RefreshTeamFormation(int32_t team) {
    if (Team* t = TeamAt(team)) t->RefreshFormation();
}

void Interface::RefreshTeamLineUp(int32_t team) {
    if (Team* t = TeamAt(team)) t->RefreshLineUp();
}

int32_t Interface::GetTeamSide(int32_t team) const {
    const Team* t = TeamAt(team);
    return t ? t->GetPitchEnd() : -1;
}

int32_t Interface::GetPlayerCount(int32_t team) const {
    const Team* t = TeamAt(team);
    return t ? t->GetPlayerCount() : 0;
}

// Mind the argument order: some queries take the player id first, others the team. Both are
// integers, so swapped arguments can compile and simply find nobody.
Player* Interface::FindTeamPlayer(int16_t playerId, int32_t team) const { return FindPlayer(team, playerId); }

PlayerEntity* Interface::GetPlayerEntity(int16_t playerId, int32_t team) const {
    const Player* player = FindPlayer(team, playerId);
    return player ? player->GetEntity() : nullptr;
}

Vector3 Interface::GetPlayerPosition(int32_t team, int16_t playerId) const {
    const Player* player = FindPlayer(team, playerId);
    return player ? player->GetPosition() : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

float Interface::GetNearestOpponentDistance(int16_t playerId, int32_t team) const {
    const Player* player = FindPlayer(team, playerId);
    // Turns 0 into 1 and 1 into 0. A bad index has already produced a null player above, so the
    // function leaves on the next line.
    const Team* others = TeamAt(1 - team);
    if (!player || !others) return kNoOpponentDistance;
    const Vector3 at = player->GetPosition();
    // A negative value means no opponent measured yet. Squares are compared and the root is taken
    // once at the end: offsets of 3 and 4 give 25, then 5.
    float nearest = -1.0f;
    for (int32_t i = 0; i < others->GetPlayerCount(); ++i) {
        const Vector3 d = others->GetPlayer(i)->GetPosition() - at;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        if (nearest < 0.0f || squared < nearest) nearest = squared;
    }
    return nearest < 0.0f ? kNoOpponentDistance : std::sqrt(nearest);
}

// Groups 0 and 1 are the teams and 2 is the officials. The upper index limit is checked here for
// teams; for officials it is left to GetMember, with a null test after it.
PlayerEntity* Interface::GetCharacterEntity(int32_t group, int32_t index) const {
    if (index < 0) return nullptr;
    if (group == 0 || group == 1) {
        const Team* team = TeamAt(group);
        if (!team || index >= team->GetPlayerCount()) return nullptr;
        return team->GetPlayer(index)->GetEntity();
    }
    if (group == 2) {
        const OfficialGroup* officials = TheGame() ? TheGame()->GetOfficials() : nullptr;
        const Character* member = officials ? officials->GetMember(index) : nullptr;
        return member ? member->GetEntity() : nullptr;
    }
    return nullptr;
}

namespace {
// A plain function, because the hook is an ordinary function pointer and cannot hold a member
// function. It may be called with no match running, hence both checks.
int ControllingPadOfInstance(int16_t playerId, int team) {
    return Interface::m_pInstance && TheGame() ? Interface::m_pInstance->GetPlayerControllingPad(playerId, team) : -1;
}
}  // namespace

// Here -1 also covers a player driven by the computer, unlike GetSetPieceTakerPad, which uses 8
// for that.
int32_t Interface::GetPlayerControllingPad(int16_t playerId, int32_t team) const {
    const Player* player = FindPlayer(team, playerId);
    const Controller* controller = player ? player->GetController() : nullptr;
    return controller ? controller->GetPad() : -1;
}

int32_t Interface::GetSelectedPlayerId(int32_t team) const {
    const Team* t = TeamAt(team);
    if (t == nullptr) return -1;
    // The order of the controller list decides: when two people play for the same team, the
    // earlier one's player is returned. Empty slots are skipped.
    for (const Controller* controller : ControllerManager::m_controllers) {
        const Player* player = controller != nullptr ? controller->GetPlayer() : nullptr;
        if (player != nullptr && player->GetTeam() == t) return player->GetPlayerId();
    }
    return -1;
}

int32_t Interface::TeamHasHumanController(int32_t team) const {
    const Team* t = TeamAt(team);
    return t && t->HasHumanControllers() ? 1 : 0;
}

namespace {
int32_t CountPadsWithSideCode(int32_t code) {
    int32_t count = 0;
    for (int32_t pad = 0; pad < 8; ++pad) count += gMatchData.GetControllerSide(pad) == code ? 1 : 0;
    return count;
}
}  // namespace

int32_t Interface::HasFewerControllerSlotsThanPlayers() const {
    // Compares with one less than the player count. For five players, four pads give 0 and three
    // give 1. Without a team the limit is -1, so the answer is 0.
    return CountPadsWithSideCode(0) < GetPlayerCount(0) - 1 ? 1 : 0;
}

int32_t Interface::HasFewerAwayControllersThanPlayers() const {
    return CountPadsWithSideCode(2) < GetPlayerCount(1) - 1 ? 1 : 0;
}

float Interface::GetPlayerCondition(int32_t team, int16_t playerId) const {
    const Player* player = FindPlayer(team, playerId);
    // Tiredness turned round: 0.3 becomes 0.7. A player who is not found gives 0, the same as one
    // with full tiredness.
    return player ? 1.0f - player->GetTiredness() : 0.0f;
}

int32_t Interface::IsPlayerHurt(int32_t team, int16_t playerId) const {
    const Player* player = FindPlayer(team, playerId);
    return player && player->IsHurt() ? 1 : 0;
}

int32_t Interface::IsPlayerInjuryShown(int32_t team, int16_t playerId) const {
    const Player* player = FindPlayer(team, playerId);
    return player && player->IsInjuryShown() ? 1 : 0;
}

int32_t Interface::GetPlayerDefaultThird(int32_t team, int16_t playerId) const {
    // Tested before the lookup, since a failed lookup would answer 1. So -1 as input gives 0, an
    // unknown player or one without a position gives 1, and a keeper gives -1.
    if (team == -1 || playerId == -1) return 0;
    const Player* player = FindPlayer(team, playerId);
    if (!player) return 1;
    if (player->GetCurrentRoleId() == CLASS_PRKEEPER) return -1;
    const FormationPosition* position = player->GetFormationPos();
    return position ? FormationPosition::GetDefaultThird(*position) : 1;
}

int32_t Interface::GetTeamFocusPlayerId(int32_t team) const {
    const Team* t = TeamAt(team);
    if (!t) return -1;
    const Player* candidate = nullptr;
    // A team on the ball does not fall through to its controllers: if its ball player is null, the
    // search goes straight to the fallback at the end.
    if (t->GetPossessionState() == Team::kInPossession || t->GetPossessionState() == Team::kContested)
        candidate = t->GetBallPlayer();
    else if (t->HasHumanControllers())
        // The attacking plan's first user-controlled player: until team play
        // keeps the plan, the first player a controller drives.
        for (int32_t i = 0; i < t->GetControllerCount() && !candidate; ++i)
            candidate = t->GetController(i)->GetPlayer();
    // An id is useful here only if the player has an entity; a candidate without one is dropped in
    // favour of the fallback.
    if (candidate && candidate->GetEntity()) return candidate->GetPlayerId();
    // The formation plan's first player, until team play keeps the plan, is
    // the first of the players.
    const int32_t count = t->GetPlayerCount() < Team::kMaxPlayers ? t->GetPlayerCount() : Team::kMaxPlayers;
    for (int32_t i = 0; i < count; ++i)
        if (t->GetPlayer(i)->GetEntity()) return t->GetPlayer(i)->GetPlayerId();
    return -1;
}

int32_t Interface::GetBallHolderId() const {
    const Game* game = TheGame();
    if (!game) return -1;
    // The second holder takes precedence over the holder, in the same order GetFocusPoint uses.
    // Keep the two alike, or the reported holder and the focus can disagree.
    const Character* holder = game->GetBall().GetSecondHolder();
    if (!holder) holder = game->GetBall().GetHolder();
    return holder ? holder->GetPlayerId() : -1;
}

PlayerEntity* Interface::GetLastHolderEntity() const {
    const Game* game = TheGame();
    const Character* last = game ? game->GetBall().GetLastHolder() : nullptr;
    return last ? last->GetEntity() : nullptr;
}

PlayerEntity* Interface::SelectCutsceneActorEntity(int32_t role) const {
    Game* game = TheGame();
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || !state->IsA(CLASS_GSCUTSCENE)) return nullptr;
    Player* player = static_cast<GsCutscene*>(state)->SelectActor(role);
    return player ? player->GetEntity() : nullptr;
}

void Interface::ClearCutsceneActors() const {
    Game* game = TheGame();
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (state && state->IsA(CLASS_GSCUTSCENE)) static_cast<GsCutscene*>(state)->ClearActorsUsed();
}

PlayerEntity* Interface::GetOfficialEntity(int32_t index) const {
    if (!MatchHasOfficials()) return nullptr;
    const OfficialGroup* officials = TheGame() ? TheGame()->GetOfficials() : nullptr;
    const Character* official = officials ? officials->GetMember(index) : nullptr;
    return official ? official->GetEntity() : nullptr;
}

PlayerEntity* Interface::GetRefereeEntity() const {
    if (!MatchHasOfficials()) return nullptr;
    const OfficialGroup* officials = TheGame() ? TheGame()->GetOfficials() : nullptr;
    // Member 0 of the group is taken to be the referee.
    const Character* referee = officials ? officials->GetMember(0) : nullptr;
    return referee ? referee->GetEntity() : nullptr;
}

namespace {
float Progress(TimedActivity& activity) {
    // A negative start time means the bar is not running. Otherwise the seconds are the fraction:
    // 0.4 s gives 0.4 and 1.7 s gives 1.
    if (activity.GetStartTime() < 0.0f) return 0.0f;
    // The power bar fills over one second.
    return Clamp01(activity.GetDuration());
}
}  // namespace

float Interface::GetFirstTeamActivityProgress(int32_t team) const {
    Team* t = TeamAt(team);
    return t ? Progress(t->GetPowerBar(0)) : 0.0f;
}

float Interface::GetSecondTeamActivityProgress(int32_t team) const {
    Team* t = TeamAt(team);
    return t ? Progress(t->GetPowerBar(1)) : 0.0f;
}

int32_t Interface::GetMatchPerformancePoints() const {
    return MatchPoints::m_pInstance ? MatchPoints::m_pInstance->GetPoints() : 0;
}

// ---- Ball, pitch and clock ----

Vector3 Interface::GetBallPosition() const {
    const Game* game = TheGame();
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

int32_t Interface::IsBallInPenaltyArea(int32_t team) const {
    float edge = 0.0f, w = 0.0f, goalLine = 0.0f, minus = 0.0f;
    GetTeamOwnPenaltyArea(team, edge, w, goalLine, minus);
    const Vector3 ball = GetBallPosition();
    if (ball.z < -w || ball.z > w) return 0;
    // The sign of the front line tells which half the area is in. At -36 the ball needs x of -36
    // or less, at 36 it needs 36 or more. The goal line is not tested, so a ball behind it still
    // counts, and an edge of 0 means no area.
    if (edge < 0.0f) return ball.x <= edge ? 1 : 0;
    if (edge > 0.0f) return ball.x >= edge ? 1 : 0;
    return 0;
}

int32_t Interface::IsPredictedPointWithinEndWidth() const {
    const Game* game = TheGame();
    const Pitch* pitch = Pitch::m_pInstance;
    if (!game || !pitch) return 0;
    const BallPhysics& physics = game->GetBall().GetPhysics();
    if (physics.BounceCount() <= 0) return 0;
    // The bounce list holds indices into the predicted samples, so this is where the ball first
    // lands. Only its z is compared below, with goal 0's width used for both ends.
    const BallVec point = physics.Samples()[physics.BounceList()[0]];
    return std::fabs(point.z) < std::fabs(pitch->GetGoal(0).GetMouthWidth()) ? 1 : 0;
}

void Interface::GetPitchDimensions(float& width, float& length) const {
    const Pitch* pitch = Pitch::m_pInstance;
    // A hundred times the pitch's own units, so a length of 105 is reported as 10500.
    width = pitch ? pitch->GetWidth() * 100.0f : 0.0f;
    length = pitch ? pitch->GetLength() * 100.0f : 0.0f;
}

// Scaled by 100 like GetPitchDimensions, while GetBallPosition and the penalty area queries are
// not. Bring them to one scale before comparing.
float Interface::GetGoalLineX(int32_t end) const {
    const Pitch* pitch = Pitch::m_pInstance;
    return pitch ? pitch->GetGoal(end ? 1 : 0).GetGoalLineX() * 100.0f : 0.0f;
}

int32_t Interface::GetPitchThird(const Vector3& position, int32_t team) const {
    const Pitch* pitch = Pitch::m_pInstance;
    return pitch ? pitch->GetThird(position, GetTeamSide(team)) : 1;
}

namespace {
float FillPenaltyArea(const Team* team, float& edge, float& halfWidth, float& goalLine, float& minusHalfWidth) {
    const PitchPenaltyArea* area = team ? team->GetOwnPenaltyArea() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    edge = area ? area->GetFrontLineX() : 0.0f;
    // Made positive so that halfWidth and its negative form a proper range. The front line keeps
    // its sign, which IsBallInPenaltyArea depends on.
    halfWidth = area ? std::fabs(area->GetHalfWidth()) : 0.0f;
    goalLine = goal ? goal->GetGoalLineX() : 0.0f;
    minusHalfWidth = -halfWidth;
    return halfWidth;
}
}  // namespace

float Interface::GetTeamOwnPenaltyArea(int32_t team, float& edge, float& halfWidth, float& goalLine,
                                       float& minusHalfWidth) const {
    return FillPenaltyArea(TeamAt(team), edge, halfWidth, goalLine, minusHalfWidth);
}

float Interface::GetPlayerOwnPenaltyArea(const Player* player, float& edge, float& halfWidth, float& goalLine,
                                         float& minusHalfWidth) const {
    return FillPenaltyArea(player ? player->GetTeam() : nullptr, edge, halfWidth, goalLine, minusHalfWidth);
}

void Interface::GetDistanceBand(float& a, float& b) const {
    a = 7.0f;
    b = 25.0f;
}

void Interface::GetMatchTime(int32_t& minutes, int32_t& seconds) const {
    const Clock* clock = Clock::m_pInstance;
    minutes = clock ? clock->GetMinutes() : 0;
    seconds = clock ? clock->GetSeconds() : 0;
}

// The qualifier is essential: without it the member would call itself without end.
float Interface::GetAiTime() const { return Ai::GetAiTime(); }

int32_t Interface::IsPeriodTimeUp() const { return Clock::m_pInstance && Clock::m_pInstance->IsTimeUp() ? 1 : 0; }

// Puts the whole focus back on the ball. Stored positions keep their old coordinates, which is
// harmless because their weight is 0. GetFocusPoint calls this on each pass during a kick-off, so
// no earlier weight survives one.
void Interface::ResetState() {
    for (int32_t i = 0; i < kTrackedPlayers; ++i) {
        m_playerTeams[i] = -1;
        m_playerIds[i] = -1;
        m_playerWeights[i] = 0.0f;
    }
    for (int32_t i = 0; i < kTrackedPositions; ++i) {
        m_positionWeights[i] = 0.0f;
        m_positionKeys[i] = -1;
    }
    m_ballWeight = 1.0f;
}

// Raises one position and lowers the others. Weights may drop below zero here; the caller must
// free those slots afterwards. If the table is full, nothing gains and all the entries sink, which
// makes room for later calls.
void Interface::AddTrackedPosition(int32_t key, const Vector3& position) {
    int32_t gained = -1;
    // Coordinates must match exactly, so a changed prediction takes a new slot. An entry seen
    // three times stands at 0.12; one call with a different point takes it to -0.06, and the
    // caller drops it.
    for (int32_t i = 0; i < kTrackedPositions && gained < 0; ++i)
        if (m_positionKeys[i] == key && m_positions[i].x == position.x && m_positions[i].y == position.y &&
            m_positions[i].z == position.z)
            gained = i;
    if (gained < 0)
        for (int32_t i = 0; i < kTrackedPositions && gained < 0; ++i)
            if (m_positionKeys[i] == -1) {
                gained = i;
                m_positionKeys[i] = key;
                m_positions[i] = position;
                m_positionWeights[i] = 0.0f;
            }
    for (int32_t i = 0; i < kTrackedPositions; ++i) {
        if (m_positionKeys[i] == -1) continue;
        m_positionWeights[i] += i == gained ? 0.04f : -0.18f;
    }
}

// Blends the ball, the recent holders and the expected landing points into one smoothed point.
// Weights move by fixed steps per call, not by elapsed time, so calling it twice in a frame
// doubles the pace.
Vector3 Interface::GetFocusPoint(int32_t mode) {
    Game* game = TheGame();
    if (!game) return ms_lastFocus;
    Ball& ball = game->GetBall();
    // 1.
    const Character* focus = ball.GetSecondHolder() ? ball.GetSecondHolder() : ball.GetHolder();
    const int32_t focusTeam = focus ? focus->GetTeamIndex() : -1;
    const int16_t focusId = focus ? focus->GetPlayerId() : int16_t(-1);
    // 2.
    const ClassRecord& state = game->GetStateInfo();
    if (state.IsA(CLASS_GSDEADBALL)) {
        const GameState* current = game->GetCurrentState();
        // A dead ball normally freezes the last focus. Next to a penalty shoot-out, on either side
        // of it, a fixed point at x -45 is used instead. The current state cannot be null here, as
        // the class test has just passed.
        if (current->GetNextStateId() == CLASS_GSPENALTYSHOOTOUT ||
            game->GetPreviousStateId() == CLASS_GSPENALTYSHOOTOUT) {
            ms_lastFocus = Vector3(-45.0f, 0.0f, 0.0f, 1.0f);
            return ms_lastFocus;
        }
        return ms_lastFocus;
    }
    // In the remaining states, such as cut-scenes and replays, the focus stands still and the
    // weights are kept for when play resumes.
    if (!state.IsA(CLASS_GSNORMALPLAY) && !state.IsA(CLASS_GSSETPIECE)) return ms_lastFocus;
    // 3.
    if (state.IsA(CLASS_GSKICKOFF)) ResetState();
    // A slot is released the moment its weight reaches zero, so a used slot has a positive weight.
    auto decayPositions = [this](float by) {
        for (int32_t i = 0; i < kTrackedPositions; ++i) {
            if (m_positionKeys[i] == -1) continue;
            m_positionWeights[i] -= by;
            if (m_positionWeights[i] <= 0.0f) m_positionWeights[i] = 0.0f, m_positionKeys[i] = -1;
        }
    };
    // The slot given as except is spared; -1 spares none. Weight is set to exactly 0 on release
    // because the search for a free slot compares with 0.
    auto decayPlayers = [this](float by, int32_t except) {
        for (int32_t i = 0; i < kTrackedPlayers; ++i) {
            if (i == except || m_playerTeams[i] == -1) continue;
            m_playerWeights[i] -= by;
            if (m_playerWeights[i] <= 0.0f) m_playerWeights[i] = 0.0f, m_playerTeams[i] = -1, m_playerIds[i] = -1;
        }
    };
    if (focus) {
        // 4.
        int32_t slot = -1;
        for (int32_t i = 0; i < kTrackedPlayers && slot < 0; ++i)
            if (m_playerTeams[i] == focusTeam && m_playerIds[i] == focusId) slot = i;
        if (slot >= 0) {
            // The holder gains 0.1 a call up to 0.5, so five calls in a row bring him to full
            // weight.
            m_playerWeights[slot] = std::fmin(m_playerWeights[slot] + 0.1f, 0.5f);
        } else {
            for (int32_t i = 0; i < kTrackedPlayers && slot < 0; ++i)
                if (m_playerWeights[i] == 0.0f) slot = i;
            // With no free slot the holder goes untracked this time, and slot stays -1, so the
            // decay below lowers all tracked players until one drops out.
            if (slot >= 0) {
                m_playerTeams[slot] = focusTeam;
                m_playerIds[slot] = focusId;
                m_playerWeights[slot] = 0.1f;
            }
        }
        decayPlayers(0.02f, slot);
        // From 1.0 the ball falls to 0.85, 0.7, 0.55 and then the floor of 0.5. Against a settled
        // holder at 0.5, with nothing else tracked, the focus ends midway between the two.
        m_ballWeight = std::fmax(m_ballWeight - 0.15f, 0.5f);
        decayPositions(0.1f);
    } else {
        // 5.
        const BallPhysics& physics = ball.GetPhysics();
        const bool airPass = state.IsA(CLASS_GSNORMALPLAY) && ball.GetBallUserCount() > 0 &&
                             ball.GetBallUser(0)->IsA(CLASS_PAAIRPASS);
        if (airPass) {
            // Comes on top of the 0.1 at the end of this branch, so an air pass costs 0.18 a call:
            // a passer at 0.5 goes to 0.32, 0.14 and is then dropped.
            decayPlayers(0.08f, -1);
            // Holds only until the ball reaches its first predicted bounce; after that the landing
            // point has served and fades out.
            if (physics.BounceCount() > 0 && physics.CurrentSample() < physics.BounceList()[0]) {
                const int32_t k = physics.BounceList()[0];
                const int32_t last = physics.LastValidSample();
                // Uses the last valid sample if it is set and comes before the bounce. With a
                // bounce at 40, a last sample of 25 gives sample 25, while 0 or 60 gives sample
                // 40. The key stays the bounce index either way.
                const BallVec s = physics.Samples()[last != 0 && last < k ? last : k];
                AddTrackedPosition(k, Vector3(s.x, s.y, s.z, 1.0f));
                // Cleans up after AddTrackedPosition, which lowers weights without freeing slots.
                // Skipping this would leave dead entries blocking the table.
                for (int32_t i = 0; i < kTrackedPositions; ++i)
                    if (m_positionKeys[i] != -1 && m_positionWeights[i] <= 0.0f)
                        m_positionWeights[i] = 0.0f, m_positionKeys[i] = -1;
            } else {
                decayPositions(0.1f);
            }
        } else {
            decayPositions(0.1f);
        }
        // 6.
        decayPlayers(0.1f, -1);
        // A free ball wins the focus back quickly: 0.5, 0.68, 0.86, then 1.04, which the clamp
        // below cuts to 1.
        m_ballWeight += 0.18f;
    }
    // 7.
    m_ballWeight = Clamp01(m_ballWeight);
    // Clamping has to come before the sum, so that the total is made of the very weights used in
    // the blend.
    for (float& w : m_positionWeights) w = Clamp01(w);
    for (float& w : m_playerWeights) w = Clamp01(w);
    // 8.
    const Player* tracked[kTrackedPlayers] = {};
    float total = m_ballWeight;
    for (int32_t i = 0; i < kTrackedPositions; ++i) total += m_positionWeights[i];
    for (int32_t i = 0; i < kTrackedPlayers; ++i) {
        if (m_playerTeams[i] == -1) continue;
        tracked[i] = FindPlayer(m_playerTeams[i], m_playerIds[i]);
        // A tracked player may no longer be found in his team. His slot is freed before his weight
        // is counted, as the total would otherwise include a share that is never added to the
        // point.
        if (!tracked[i]) {
            m_playerWeights[i] = 0.0f, m_playerTeams[i] = -1, m_playerIds[i] = -1;
            continue;
        }
        total += m_playerWeights[i];
    }
    const Vector3 ballPosition = GetBallPosition();
    Vector3 point(0.0f, 0.0f, 0.0f, 1.0f);
    if (total > 0.0f) {
        // Dividing by the total makes the shares add up to one. The ball at x 10 and a player at x
        // 14, both weighing 0.5, give 12.
        auto add = [&point, total](const Vector3& p, float w) {
            point.x += p.x * w / total;
            point.y += p.y * w / total;
            point.z += p.z * w / total;
        };
        add(ballPosition, m_ballWeight);
        // Unused slots need no test, since their weight is 0 and their old coordinates add
        // nothing.
        for (int32_t i = 0; i < kTrackedPositions; ++i) add(m_positions[i], m_positionWeights[i]);
        for (int32_t i = 0; i < kTrackedPlayers; ++i)
            if (tracked[i]) add(tracked[i]->GetPosition(), m_playerWeights[i]);
    } else {
        point = ballPosition;
    }
    // Mode 4 follows the ball's own height instead of the blended one. The result is also what
    // gets stored, so a later frozen focus keeps that height.
    if (mode == 4) point.y = ballPosition.y;
    point.w = 1.0f;
    // 9.
    ms_lastFocus = point;
    return point;
}

// The two extra-time lengths matter for one code each. With 15 for both, code 4 gives 60 and code
// 6 gives 150. Unknown codes give 0.
int32_t Interface::GetPeriodMinuteMark(int32_t periodCode, int32_t firstExtraTime, int32_t secondExtraTime) {
    switch (periodCode) {
        case 1:
        case 2: return 90;
        case 3:
        case 5:
        case 7:
        case 8:
        case 9: return kMinutesPerHalf;
        case 4: return kMinutesPerHalf + firstExtraTime;
        case 6: return kMinutesPerHalf + 90 + secondExtraTime;
        default: return 0;
    }
}

int32_t Interface::GetPeriodMinuteMark() {
    const MatchPeriodFacts period = GameServices::Management().GetPeriodFacts();
    return GetPeriodMinuteMark(period.periodCode, period.extraTimeHalfMinutes, period.finalLegExtraTimeHalfMinutes);
}

}  // namespace Ai
