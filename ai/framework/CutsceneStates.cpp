/*
 * Drives a stoppage frame by frame: the state requests a cut-scene, follows the manager while it
 * loads and plays, and moves on once the conditions in Finish hold together. Update keeps calling
 * Finish, so each condition there is an early return that is tried afresh on a later frame. A
 * TrCutscene per team supplies the player roles Finish waits for and carries the skip input back
 * to the state, which stores it as a flag for Finish to act on. The Cast functions share one table
 * of used actors, so a player they have given out is passed over until the table is cleared.
 */
#include "ai/framework/CutsceneStates.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/teamplay/TeamFormation.h"
#include "ai/teamplay/TeamMarking.h"
#include "camera/CutsceneManager.h"
#include "platform/Print.h"
#include "core/EventManager.h"
#include "scene/PlayerEntity.h"
#include "scene/StadiumLayout.h"
#include "screens/ScreenWipe.h"

namespace Ai {

namespace {

constexpr int32_t kFullSide = 11;
// Random attempts made before CastRandom falls back to a search in list order.
constexpr int32_t kRandomDraws = 5;
constexpr float kEndExit = 1.2f;
constexpr float kSideExit = 1.3f;
constexpr float kCutsceneBrisk = 40.0f;
constexpr float kStartDelayRange = 0.15f;
constexpr float kAheadOnFirstStep = 30.0f;
constexpr float kStartOfMatchDelay = 1000.0f;

const SettleWalkRole::Tuning kCutsceneTuning{20, 0.4f, 0.8f, 7.0f, true};

// One flag for the whole program, not one per state. Enter raises it only when a cut-scene was
// really requested, while Exit lowers it in either case.
bool gCutsceneRequested = false;

// The owner arrives untyped, so whoever creates this class by its id must pass a Team pointer; the
// cast can't check it.
Object* MakeTrCutscene(void* owner) { return new TrCutscene(static_cast<Team*>(owner)); }

ClassRecord gTrCutsceneRecord(CLASS_TRCUTSCENE, &MakeTrCutscene);

// Without a game the centre of the pitch stands in for the ball. The fourth component is 1 for
// points such as this one, while the directions handed to PlaceWithMotion carry 0.
Vector3 BallPosition(Game* game) {
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

}  // namespace

// ---- GsCutscene ------------------------------------------------------------------

GsCutscene::GsCutscene(Game* owner) : GameState(owner) {}

bool GsCutscene::IsCutsceneRequested() { return gCutsceneRequested; }
void GsCutscene::SetCutsceneRequested(bool requested) { gCutsceneRequested = requested; }

// A captain who is not on the pitch is left out by the FindPlayerById test, so the team keeps its
// present captain instead of naming an absent one. The armband and the team's captain id change
// together, and a repeated call does nothing once they agree.
void GsCutscene::CheckCaptains(Game* game) {
    if (!game) return;
    for (int32_t side = 0; side < 2; ++side) {
        Team* team = game->GetTeam(side);
        if (!team) continue;
        const int16_t captain = GameServices::Management().GetCaptain(side);
        if (captain == team->GetCaptainId() || !team->FindPlayerById(captain, 0)) continue;
        PlayerEntity::ResetCaptain(side, captain);
        team->SetCaptainId(captain);
    }
}

// Looks past replays and substitutions so that the set piece behind them can load its data early.
// In a chain of replay, substitution, corner it returns the corner.
GameState* GsCutscene::FindRestart(const GameState& state) {
    GameState* next = state.GetNextState();
    while (next && (next->IsA(CLASS_GSAUTOREPLAY) || next->IsA(CLASS_GSSUBSTITUTION))) next = next->GetNextState();
    return next;
}

// Works on two levels: the front role ends the actions of the players it knows, then each player
// still holding an action is ended one by one. Finish repeats this each time it gets that far, so
// an action begun in the meantime is ended as well.
void GsCutscene::FinishTeamActions(Game* game) {
    if (!game) return;
    for (int32_t side = 0; side < 2; ++side)
        if (Team* team = game->GetTeam(side)) {
            if (TeamRole* role = team->GetFrontRole()) role->FinishRunningActions(nullptr);
            // A player still busy with an action has not joined the
            // presentation's role yet (he joins once it ends): end it too, or
            // an action that never strikes would hold the presentation.
            for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
                if (Player* player = team->GetPlayer(i); player && player->GetCurrentAction()) player->FinishAction();
        }
}

// The two tests complement each other. Equal counts show that the front role has taken in the
// whole team, and the loop then shows that each player has a role of his own. A missing game or
// team counts as not placed, which keeps the caller waiting.
bool GsCutscene::AreAllPlayersPlaced(Game* game) {
    if (!game) return false;
    for (int32_t side = 0; side < 2; ++side) {
        Team* team = game->GetTeam(side);
        if (!team) return false;
        TeamRole* role = team->GetFrontRole();
        if (!role || role->GetPlayerCount() != team->GetPlayerCount()) return false;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
            if (!team->GetPlayer(i)->GetCurrentRole()) return false;
    }
    return true;
}

// Acts only when the next state is a set piece or a replay; before anything else both the
// substitution and the line-up refresh are left alone. The chain becomes state, substitution,
// corner, or state, replay, substitution, corner.
void GsCutscene::InsertSubstitutions(GameState& state, bool allowed) {
    GameState* next = state.GetNextState();
    if (!allowed || !next || !(next->IsA(CLASS_GSSETPIECE) || next->IsA(CLASS_GSAUTOREPLAY))) return;
    ManagementServices& management = GameServices::Management();
    if (management.HasPendingSubstitutions()) {
        if (Object* made = CreateById(CLASS_GSSUBSTITUTION, state.GetOwner())) {
            GameState* substitution = static_cast<GameState*>(made);
            // The new state may bring a following state of its own. It is detached and deleted
            // because the substitution is about to be linked into the existing chain, whose next
            // state has to follow it.
            delete substitution->DetachNextState();
            if (next->IsA(CLASS_GSAUTOREPLAY))
                next->InsertNextState(substitution);
            else
                state.InsertNextState(substitution);
        }
    }
    // Asked separately from the pending substitutions, since a line-up can change without one.
    // Both teams are re-read, whichever of them changed.
    if (!management.HasLineupChange()) return;
    if (Game* game = state.GetOwner())
        for (int32_t side = 0; side < 2; ++side)
            if (Team* team = game->GetTeam(side)) team->RefreshLineUp();
}

// The point lies outside the pitch by a share of its half size: on a pitch of 105 by 68, layout 0
// gives x = 1.2 * 52.5 = 63 and layout 2 gives z = -1.3 * 34 = -44.2. The same pitch size is
// assumed when no pitch exists.
Vector3 GsCutscene::GetExitPoint() {
    const Pitch* pitch = Pitch::m_pInstance;
    const float halfLength = pitch ? 0.5f * pitch->GetLength() : 52.5f;
    const float halfWidth = pitch ? 0.5f * pitch->GetWidth() : 34.0f;
    switch (GetStadiumLayoutCode()) {
        case 0: return Vector3(kEndExit * halfLength, 0.0f, 0.0f, 1.0f);
        case 1: return Vector3(-kEndExit * halfLength, 0.0f, 0.0f, 1.0f);
        case 2: return Vector3(0.0f, 0.0f, -kSideExit * halfWidth, 1.0f);
        default: return Vector3(0.0f, 0.0f, kSideExit * halfWidth, 1.0f);
    }
}

// Captains are settled before the base class enters the state. A cut-scene is dropped when either
// side has fewer than eleven players, so eleven against ten turns the type into -1.
void GsCutscene::Enter() {
    Game* game = GetOwner();
    CheckCaptains(game);
    GameState::Enter();
    int32_t type = GetCutsceneType();
    for (int32_t side = 0; side < 2; ++side) {
        const MatchStartOptions* options = MatchStartOptions::m_pInstance;
        const Team* team = game ? game->GetTeam(side) : nullptr;
        // The match start options take precedence over the players now in the team. With neither
        // at hand the count is 0, which also rules the cut-scene out.
        const int32_t players = options ? options->GetPlayerCount(side) : team ? team->GetPlayerCount() : 0;
        if (players < kFullSide) type = -1;
    }
    m_cutsceneType = type < 0 ? -1 : type;
    // Without a cut-scene nothing is requested or held here, and Update ends the presentation by
    // elapsed time instead.
    if (m_cutsceneType < 0) return;
    CutsceneManager::Instance().Request(m_cutsceneType);
    SetCutsceneRequested(true);
    SetHeld(true);
}

void GsCutscene::Exit() {
    GameState::Exit();
    SetCutsceneRequested(false);
    SetHeld(false);
}

// The restart's data is asked for on each frame, with or without a cut-scene, because Finish
// refuses to go on until it is loaded. After that the manager's state decides which hook runs.
void GsCutscene::Update() {
    GameState::Update();
    if (GameState* restart = FindRestart(*this); restart && restart->IsA(CLASS_GSSETPIECE))
        static_cast<GsSetPiece*>(restart)->LoadSetPieceData();
    if (m_cutsceneType >= 0) {
        CutsceneManager& manager = CutsceneManager::Instance();
        // The branches below rely on the numeric order of the manager's states: apart from kIdle,
        // a value under kLoaded counts as loading and one above it as playing.
        const int32_t state = manager.GetState();
        if (state == CutsceneManager::kIdle) {
            Finish();
        } else if (state < CutsceneManager::kLoaded) {
            OnLoading();
        } else if (state == CutsceneManager::kLoaded) {
            if (IsFinished())
                manager.Play();
            else
                OnLoaded();
        } else {
            // While the manager is busy this call can't move on, but it is the way a skip request
            // reaches the manager's Stop.
            Finish();
            OnPlaying();
        }
        return;
    }
    // The start of a period ends itself.
    if (IsA(CLASS_GSSTARTOFPERIOD)) return;
    // Finish may still decline after this time, in which case it is called again on the following
    // frames.
    if (GetElapsedTime(GetAiTime()) > kWithoutCutscene) Finish();
}

// The conditions are ordered. The restart's data comes first, so even a requested skip does not
// stop the cut-scene before that data is loaded. Then the manager has to be idle, the players
// placed, finishing permitted and, if asked for, the wipe over.
void GsCutscene::Finish() {
    Game* game = GetOwner();
    GameServices::BallPlay().ResetReceiverCore();
    if (GameState* restart = FindRestart(*this); restart && restart->IsA(CLASS_GSSETPIECE))
        if (!static_cast<GsSetPiece*>(restart)->IsSetPieceDataLoaded()) return;
    CutsceneManager& manager = CutsceneManager::Instance();
    if (m_cutsceneType >= 0 && manager.GetState() != CutsceneManager::kIdle) {
        // Stopping does not finish the presentation in the same call. A later frame finds the
        // manager idle and continues from there.
        if (m_skipRequested) manager.Stop();
        return;
    }
    FinishTeamActions(game);
    if (!AreAllPlayersPlaced(game)) return;
    if (!m_mayFinish) return;
    if (m_waitForWipe && !ScreenWipe::Instance().IsOver()) return;
    // From here on no condition can turn back, so the event and OnFinished belong to the actual
    // hand-over. Put above the checks, they would be repeated on each waiting frame.
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kOver});
    OnFinished();
    bool allowed = AllowsSubstitutions();
    // A computer side's substitution held back past a goal waits for a
    // later restart.
    if (allowed && IsA(CLASS_GSGOALSCORED) && game)
        for (int32_t side = 0; side < 2; ++side)
            if (const Team* team = game->GetTeam(side))
                if (!team->HasHumanControllers() && GameServices::Management().IsSubstitutionHeldBack(side))
                    allowed = false;
    // Runs after OnFinished, so it sees the chain as that hook left it, and before MoveOn, since a
    // state inserted later would miss its turn.
    InsertSubstitutions(*this, allowed);
    MoveOn();
}

// Only records the wish; the manager is stopped by Finish. Ending the actions at once gives the
// players a head start on joining their presentation roles.
void GsCutscene::Skip() {
    m_skipRequested = 1;
    FinishTeamActions(GetOwner());
}

int32_t GsCutscene::IsFeaturedTeam(int32_t side) {
    (void)side;
    return 1;
}

// Counts from the start of the state, not from the end of loading. With the default lead-in of 3,
// a cut-scene loaded after 2 waits one more, and one loaded after 4 plays on the next Update.
int32_t GsCutscene::IsFinished() { return GetElapsedTime(GetAiTime()) >= m_leadIn ? 1 : 0; }

int32_t GsCutscene::GetFeaturedTeamId() { return GetFeaturedTeamIndex(); }

// Collisions are dropped while the cut-scene plays and throughout a substitution; otherwise the
// base class handles them as usual.
void GsCutscene::OnCharacterCollision(const CollisionRecord& collision) {
    if (m_cutsceneType >= 0 && CutsceneManager::Instance().GetState() == CutsceneManager::kPlaying) return;
    if (IsA(CLASS_GSSUBSTITUTION)) return;
    GameState::OnCharacterCollision(collision);
}

TeamRole* GsCutscene::CreateTeamRole(Team* team) { return new TrCutscene(team); }

void GsCutscene::OnBallTouched(const BallTouch& touch) {
    GameState::OnBallTouched(touch);
    GameServices::BallPlay().ResetReceiverCore();
}

// The table has room for two sides of eleven. A player outside that range is silently not
// recorded, so IsActorUsed keeps reporting him as free.
void GsCutscene::SetActorUsed(const Player* player) {
    if (!player) return;
    const int32_t side = player->GetTeamIndex(), index = player->GetIndex();
    if (side < 0 || side > 1 || index < 0 || index >= kSquadSize) return;
    m_usedActors[side][index] = 1;
}

bool GsCutscene::IsActorUsed(const Player* player) const {
    if (!player) return false;
    const int32_t side = player->GetTeamIndex(), index = player->GetIndex();
    if (side < 0 || side > 1 || index < 0 || index >= kSquadSize) return false;
    return m_usedActors[side][index] != 0;
}

// ---- Casting ---------------------------------------------------------------------

Team* GsCutscene::GetFeaturedTeam() {
    Game* game = GetOwner();
    if (!game) return nullptr;
    const int32_t id = GetFeaturedTeamId();
    return game->GetTeam(id == 1 ? 1 : 0);
}

// Goals decide first, then the winner of a shootout, then the featured team. At 1-1 with shootout
// winner 1 the result is team 1; at 1-1 without a winner it is the featured team.
Team* GsCutscene::GetLeadingTeam() {
    Game* game = GetOwner();
    if (!game) return nullptr;
    ManagementServices& management = GameServices::Management();
    const int32_t home = management.GetGoals(0), away = management.GetGoals(1);
    if (home != away) return game->GetTeam(home > away ? 0 : 1);
    const int32_t shootout = management.GetResultFacts().shootoutWinner;
    if (shootout == 0 || shootout == 1) return game->GetTeam(shootout);
    return GetFeaturedTeam();
}

// The lookup by id has to return this very player, which shows he is in the team at present.
// Captains are refused so that they stay free for the actor types that ask for them. The team must
// not be null.
bool GsCutscene::IsCastable(const Player* player, const Team* team, const Player* excluded) const {
    return player && !IsActorUsed(player) && team->FindPlayerById(player->GetPlayerId(), 0) == player &&
           player->GetPlayerId() != team->GetCaptainId() && player != excluded;
}

// Draws from index 1 upward, so index 0 is not cast here; with eleven players GetInt(10) is
// shifted to 1 to 10. At least two players are needed for that range to hold anyone. If the
// attempts fail, the loop below finds a castable player whenever one exists.
Player* GsCutscene::CastRandom(Team* team) {
    if (!team || team->GetPlayerCount() < 2) return nullptr;
    const Player* excluded = GetKeyPlayer();
    Random& random = Random::IntGenerator();
    for (int32_t draw = 0; draw < kRandomDraws; ++draw) {
        Player* player = team->GetPlayer(1 + random.GetInt(team->GetPlayerCount() - 1));
        if (IsCastable(player, team, excluded)) return player;
    }
    for (int32_t i = 1; i < team->GetPlayerCount(); ++i)
        if (IsCastable(team->GetPlayer(i), team, excluded)) return team->GetPlayer(i);
    return nullptr;
}

Player* GsCutscene::CastKeeper(Team* team) {
    if (!team) return nullptr;
    Player* keeper = team->GetKeeper();
    return keeper && !IsActorUsed(keeper) ? keeper : nullptr;
}

// Unlike the random draw, this may return the key player. With orRandom false a captain already
// used gives null instead of a substitute.
Player* GsCutscene::CastCaptain(Team* team, bool orRandom) {
    if (!team) return nullptr;
    Player* captain = team->FindPlayerById(team->GetCaptainId(), 0);
    if (captain && !IsActorUsed(captain)) return captain;
    return orRandom ? CastRandom(team) : nullptr;
}

// The last free player of the list, passing over the key player.
Player* GsCutscene::CastLastFree(Team* team) {
    if (!team) return nullptr;
    const Player* excluded = GetKeyPlayer();
    for (int32_t i = team->GetPlayerCount() - 1; i >= 0; --i) {
        Player* player = team->GetPlayer(i);
        if (player == excluded || IsActorUsed(player) || !player->GetRawAttributes()) continue;
        return player;
    }
    return nullptr;
}

// Works out the teams an actor can come from, then casts by type. When the score gives no leader,
// the featured team counts as leading and its opponent as trailing. An unknown type, or a cast
// that finds nobody, gives null.
Player* GsCutscene::SelectActor(int32_t actorType) {
    Game* game = GetOwner();
    Team* featured = GetFeaturedTeam();
    Team* other = featured ? featured->GetOpponent() : nullptr;
    Team* leading = GetLeadingTeam();
    Team* trailing = leading ? leading->GetOpponent() : nullptr;
    const int32_t namedSide = GetNamedTeamSide();
    Team* named = game && (namedSide == 0 || namedSide == 1) ? game->GetTeam(namedSide) : nullptr;
    Player* actor = nullptr;
    switch (actorType) {
        case 0: actor = CastCaptain(featured, true); break;
        case 7: actor = CastCaptain(other, true); break;
        case 1:
        case 15:
        case 80: actor = CastRandom(featured); break;
        case 8:
        case 23:
        case 81: actor = CastRandom(other); break;
        case 2:
        case 16:
            actor = CastKeeper(featured);
            if (!actor) actor = CastRandom(featured);
            break;
        case 9:
        case 24:
            actor = CastKeeper(other);
            if (!actor) actor = CastRandom(other);
            break;
        case 91: actor = CastLastFree(featured); break;
        case 92: actor = CastLastFree(other); break;
        case 30:
        case 44:
        case 83: actor = CastRandom(trailing); break;
        case 31:
        // This and the other direct GetKeeper cases take the keeper even if he is already used;
        // CastKeeper would refuse him.
        case 45: actor = trailing ? trailing->GetKeeper() : nullptr; break;
        case 37:
        case 82: actor = CastRandom(leading); break;
        case 38: actor = leading ? leading->GetKeeper() : nullptr; break;
        case 93: actor = CastCaptain(leading, false); break;
        case 94: actor = CastCaptain(named, false); break;
        case 95:
            actor = named ? named->GetKeeper() : nullptr;
            // Type 94 casts this team's captain, so a keeper who is also captain is left to that
            // type and not cast a second time here.
            if (actor && actor->GetPlayerId() == named->GetCaptainId()) actor = nullptr;
            break;
        case 96: actor = CastRandom(named); break;
        default: break;
    }
    SetActorUsed(actor);
    return actor;
}

// ---- TrCutscene ------------------------------------------------------------------

TrCutscene::TrCutscene(Team* team) : TeamRole(team) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_TRCUTSCENE)) SetClassRecord(*record);
}

void TrCutscene::Enter() {
    TeamRole::Enter();
    // A one-two does not survive the break in play.
    if (Team* team = GetTeam()) team->GetOneTwoTracker().Stop(0);
    if (Team* team = GetTeam())
        if (TeamFormation* formation = team->GetFormation())
            GameServices::TeamPlay().SetUpFormationForTeamRole(formation, this);
    StartMarking(*this);
}

void TrCutscene::Update() {
    TeamRole::Update();
    if (TeamFormation* formation = GetTeam() ? GetTeam()->GetFormation() : nullptr)
        GameServices::TeamPlay().UpdateFormation(formation);
    UpdateMarking(*this);
    if (Team* team = GetTeam()) team->UpdateSupport(this, false);
}

void TrCutscene::StartMarking(TeamRole& role) {
    if (TeamMarking* marking = role.GetTeam() ? role.GetTeam()->GetMarking() : nullptr) marking->Start(true);
}

// A team has one marking object for whichever role runs. The front-role test keeps a role that is
// no longer in front from advancing it as well.
void TrCutscene::UpdateMarking(TeamRole& role) {
    Team* team = role.GetTeam();
    if (!team || team->GetFrontRole() != &role) return;
    if (TeamMarking* marking = team->GetMarking()) marking->Update();
}

// The player role follows the game's current state, so the same team role serves different
// presentations. Without a game, or in a state not listed, players get the end-of-period role.
int32_t TrCutscene::GetDefaultPlayerRoleId() {
    const Game* game = Game::m_pInstance;
    switch (game ? game->GetStateId() : 0) {
        case CLASS_GSSTARTOFPERIOD: return CLASS_PRSTARTOFPERIOD;
        case CLASS_GSENDOFPERIOD: return CLASS_PRENDOFPERIOD;
        case CLASS_GSENDOFMATCH: return CLASS_PRENDOFMATCH;
        case CLASS_GSGOALSCORED: return CLASS_PRGOALSCORED;
        case CLASS_GSSUBSTITUTION: return CLASS_PRSUBSTITUTION;
        case CLASS_GSBOOKING: return CLASS_PRBOOKING;
        default: return CLASS_PRENDOFPERIOD;
    }
}

Player* TrCutscene::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                          float directionZ) {
    (void)controller, (void)preference, (void)directionX, (void)directionZ;
    return nullptr;
}

void TrCutscene::RegisterInputHandlers(InputSet& set) { set.Bind("SKIP", this, &TrCutscene::OnSkipInput); }

// The input may arrive when another kind of state is current, hence the IsA test before the cast.
// The side must then be featured; by default both are. The return value is 0 whether or not the
// skip was taken.
int32_t TrCutscene::OnSkipInput(InputTrigger* trigger) {
    (void)trigger;
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || !state->IsA(CLASS_GSCUTSCENE) || !GetTeam()) return 0;
    GsCutscene* cutscene = static_cast<GsCutscene*>(state);
    if (cutscene->IsFeaturedTeam(GetTeam()->GetIndex()) != 1) return 0;
    const char* name = state->GetClassRecord().GetName();
    platform::Printf("AI: skip by side %d in %s\n", int(GetTeam()->GetIndex()), name ? name : "?");
    cutscene->Skip();
    return 0;
}

// ---- PrCutscene ------------------------------------------------------------------

PrCutscene::PrCutscene(Player* player) : SettleWalkRole(player, kCutsceneTuning) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PRCUTSCENE)) SetClassRecord(*record);
    SetAvoidancePriority(4);
}

// Sets focus, pace and delay first and calls PositionPlayer last, so that a derived role can
// replace these defaults along with choosing its target.
void PrCutscene::Enter() {
    PlayerRole::Enter();
    SetUserControlEnabled(false);
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (game && game->GetStateId() == CLASS_GSSTARTOFMATCH) {
        const Vector3 spot(10.0f, 0.0f, 0.0f, 1.0f);
        player->PlaceWithMotion(spot, Vector3(-1.0f, 0.0f, 0.0f, 0.0f), kStandMotion);
        // The long delay keeps the player standing where he was placed, and the early return
        // leaves PositionPlayer uncalled.
        SetStartDelay(kStartOfMatchDelay);
        SetPace(kBriskPace);
        return;
    }
    SetFocusPoint(BallPosition(game));
    SetPace(player->IsKeeper() ? kSlowPace : DrawPace(player, kCutsceneBrisk));
    SetStartDelay(Random::FloatGenerator().GetFloat(kStartDelayRange));
    PositionPlayer();
}

void PrCutscene::Update() {
    Game* game = Game::m_pInstance;
    // A player can still carry another presentation role when the period starts. He asks his team
    // role for the fitting one and takes no step in this frame.
    if (game && game->GetStateId() == CLASS_GSSTARTOFPERIOD && !IsA(CLASS_PRSTARTOFPERIOD)) {
        Player* player = GetPlayer();
        if (TeamRole* teamRole = player->GetTeamRole()) player->RequestRole(teamRole->SelectPlayerRole(player));
        return;
    }
    RunEngine();
}

int32_t PrCutscene::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRCUTSCENE) ? 1 : 0;
}

void PrCutscene::SetFollowUp(int32_t actionClassId, float parameter, int32_t countdown) {
    m_followUpPending = 1;
    m_followUpClassId = actionClassId;
    m_followUpParameter = parameter;
    m_countdown = countdown;
}

// The first step leads straight ahead so that he sets off in the direction he faces. Later steps
// count down to the follow-up: with a countdown of 2, two steps walk and lower it to 0, and the
// third starts the action.
void PrCutscene::WalkFallback(bool firstStep) {
    Player* player = GetPlayer();
    if (firstStep && m_countdown != 0) {
        const Vector3 ahead = player->GetPosition() + player->GetOrientation() * kAheadOnFirstStep;
        player->SetTargetPosition(Vector3(ahead.x, 0.0f, ahead.z, 1.0f), kTargetThreshold);
        MoveAtPace();
        return;
    }
    if (!firstStep && m_followUpPending) {
        if (m_countdown <= 0) {
            // Cleared before the action is created, so a failed creation is not tried again on the
            // next step.
            m_followUpPending = 0;
            // The incidental action reads its two factors from the role it
            // follows.
            if (Object* made = CreateById(m_followUpClassId, player)) {
                if (made->IsA(CLASS_PLAYERACTION))
                    static_cast<PlayerAction*>(made)->Start();
                else
                    delete made;
            }
            return;
        }
        --m_countdown;
    }
    // Counting stops at 0, so a negative countdown is one that was set on purpose. Combined with a
    // pace below the slow one it makes the player turn on the spot instead of walking.
    if (m_countdown < 0 && GetPace() < kSlowPace)
        TurnTo(player->GetOrientation(), 2);
    else
        MoveAtPace();
}

}  // namespace Ai
