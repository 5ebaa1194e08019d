// The least of the cut-scene and dead-ball states that the match-flow states
// build on, until the presentation engine lands: a presentation requests its
// cut-scene, plays it after its lead-in and moves on once it is over; the
// roles place nobody; a dead ball waits and moves on.
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/ReplayStates.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"

namespace Ai {

namespace {

// One flag shared by all cut-scene states: Enter raises it once a cut-scene has been requested,
// and Exit lowers it.
bool gCutsceneRequested = false;

// The owner arrives untyped from CreateById, so the caller must pass a Player for these roles and
// a Team for the two team roles below.
template <class Role>
Object* MakeRole(void* owner) {
    return new Role(static_cast<Player*>(owner));
}
Object* MakeTrCutscene(void* owner) { return new TrCutscene(static_cast<Team*>(owner)); }
Object* MakeTrDeadBall(void* owner) { return new TrDeadBall(static_cast<Team*>(owner)); }

// Without a factory CreateById returns null for this id; the record still serves as the class
// identity that kind tests read.
ClassRecord gCutsceneRecord(CLASS_GSCUTSCENE, nullptr);
ClassRecord gDeadBallRecord(CLASS_GSDEADBALL, &MakeGameState<GsDeadBall>);
ClassRecord gTrCutsceneRecord(CLASS_TRCUTSCENE, &MakeTrCutscene);
ClassRecord gTrDeadBallRecord(CLASS_TRDEADBALL, &MakeTrDeadBall);
ClassRecord gPrCutsceneRecord(CLASS_PRCUTSCENE, nullptr);
ClassRecord gPrDeadBallRecord(CLASS_PRDEADBALL, &MakeRole<PrDeadBall>);

constexpr SettleWalkRole::Tuning kCutsceneTuning{20, 0.4f, 0.8f, 7.0f};
constexpr SettleWalkRole::Tuning kDeadBallTuning{10, 0.35f, 0.7f, 5.0f};

}  // namespace

// ---- The walk engine ---------------------------------------------------------

SettleWalkRole::SettleWalkRole(Player* player, const Tuning& tuning) : PlayerRole(player), m_tuning(tuning) {}

// The role holds its player while he has an action running. A role without a player can be left at
// once.
int32_t SettleWalkRole::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)classId, (void)handOverTime;
    return GetPlayer() && GetPlayer()->GetCurrentAction() ? 0 : 1;
}

void SettleWalkRole::ArmNow() {
    if (GetPlayer()) GetPlayer()->SetTargetPosition(m_walkTarget, kTargetThreshold);
    m_armed = 1;
}

// The player's attribute is the argument of the random draw, and only a result strictly above the
// bar gives the brisk pace. Missing attributes count as 0.
float SettleWalkRole::DrawPace(Player* player, float bar) {
    const uint8_t* attributes = player ? player->GetRawAttributes() : nullptr;
    const float v = attributes ? float(attributes[18]) : 0.0f;
    return Random::FloatGenerator().GetFloat(v) > bar ? kBriskPace : kSlowPace;
}

void SettleWalkRole::RunEngine() {}
void SettleWalkRole::TurnTo(const Vector3& direction, int32_t option) { (void)direction, (void)option; }
float SettleWalkRole::Elapsed() const { return GetElapsedTime(GetAiTime()); }
void SettleWalkRole::SettleStep() {}
void SettleWalkRole::WalkStep(bool firstStep) { (void)firstStep; }
bool SettleWalkRole::LookAtTestPasses() const { return false; }

// ---- The cut-scene state -------------------------------------------------------

GsCutscene::GsCutscene(Game* owner) : GameState(owner) { SetStateClass(gCutsceneRecord); }

// A type of -1 means the state runs without a cut-scene. In that case nothing is requested or
// held, and Update falls back on its timer.
void GsCutscene::Enter() {
    CheckCaptains(GetOwner());
    GameState::Enter();
    m_cutsceneType = GetCutsceneType();
    Game* game = GetOwner();
    // A cut-scene needs both teams with at least kSquadSize players; one short side is enough to
    // drop it.
    for (int32_t side = 0; side < 2 && game; ++side)
        if (!game->GetTeam(side) || game->GetTeam(side)->GetPlayerCount() < kSquadSize) m_cutsceneType = -1;
    if (m_cutsceneType < 0) return;
    CutsceneManager::Instance().Request(m_cutsceneType);
    SetCutsceneRequested(true);
    SetHeld(true);
}

// Flag and hold are cleared even if Enter stopped early and never set them, so leaving the state
// always ends in the same condition.
void GsCutscene::Exit() {
    GameState::Exit();
    SetCutsceneRequested(false);
    SetHeld(false);
}

// The coming set piece is prepared on each update because Finish refuses to move on until that set
// piece reports itself ready. After that the manager's state drives the cut-scene, or elapsed time
// does when there is none.
void GsCutscene::Update() {
    GameState::Update();
    if (GameState* restart = FindRestart(*this); restart && restart->IsA(CLASS_GSSETPIECE))
        static_cast<GsSetPiece*>(restart)->Prepare();
    if (m_cutsceneType >= 0) {
        CutsceneManager& manager = CutsceneManager::Instance();
        switch (manager.GetState()) {
            // Idle here means the requested cut-scene is over, so the state tries to finish; if a
            // condition in Finish fails, the next update tries again.
            case CutsceneManager::kIdle: Finish(); break;
            case CutsceneManager::kLoaded:
                // A loaded cut-scene waits for the lead-in to pass; until then OnLoaded runs on
                // each update.
                if (IsFinished())
                    manager.Play();
                else
                    OnLoaded();
                break;
            case CutsceneManager::kPlaying:
                // While the cut-scene plays, Finish cannot move on; the call is there so that a
                // skip request gets to stop the manager.
                Finish();
                OnPlaying();
                break;
            default: OnLoading(); break;
        }
        return;
    }
    // A start-of-period state without a cut-scene does not time out here and has to be ended by
    // other means.
    if (IsA(CLASS_GSSTARTOFPERIOD)) return;
    if (GetElapsedTime(GetAiTime()) > kWithoutCutscene) Finish();
}

// Moves on only when the following set piece is ready, the cut-scene manager is idle and
// m_mayFinish is set. The readiness test comes first, so a skip also waits for the set piece
// before it stops the playback.
void GsCutscene::Finish() {
    GameState* restart = FindRestart(*this);
    if (restart && restart->IsA(CLASS_GSSETPIECE) &&
        !static_cast<GsSetPiece*>(restart)->IsReadyFor(GsSetPiece::kCutsceneReady))
        return;
    CutsceneManager& manager = CutsceneManager::Instance();
    if (m_cutsceneType >= 0 && manager.GetState() != CutsceneManager::kIdle) {
        // Stopping does not move on in the same call; a later update sees the manager idle and
        // completes the finish.
        if (m_skipRequested) manager.Stop();
        return;
    }
    if (!m_mayFinish) return;
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, kCutsceneOverEvent});
    OnFinished();
    // Substitutions go into the chain of next states before MoveOn, so that the state moved to can
    // be the substitution.
    InsertSubstitutions(*this, AllowsSubstitutions());
    MoveOn();
}

// Collisions are dropped while a cut-scene plays, and at any time during a substitution; otherwise
// the base state handles them.
void GsCutscene::OnCharacterCollision(const CollisionRecord& collision) {
    if (CutsceneManager::Instance().GetState() == CutsceneManager::kPlaying || IsA(CLASS_GSSUBSTITUTION)) return;
    GameState::OnCharacterCollision(collision);
}

TeamRole* GsCutscene::CreateTeamRole(Team* team) { return new TrCutscene(team); }

void GsCutscene::OnBallTouched(const BallTouch& touch) {
    GameState::OnBallTouched(touch);
    GameServices::BallPlay().ResetReceiverCore();
}

// Only records the wish and ends the teams' running actions; the manager is stopped later, by
// Finish.
void GsCutscene::Skip() {
    m_skipRequested = 1;
    FinishTeamActions(GetOwner());
}

int32_t GsCutscene::IsFeaturedTeam(int32_t side) {
    (void)side;
    return 1;
}

// Tells whether the lead-in has passed, not whether the cut-scene is over. A time exactly equal to
// the lead-in counts as passed.
int32_t GsCutscene::IsFinished() { return GetElapsedTime(GetAiTime()) >= m_leadIn ? 1 : 0; }

int32_t GsCutscene::GetFeaturedTeamId() { return GetFeaturedTeamIndex(); }

Player* GsCutscene::SelectActor(int32_t actorType) {
    (void)actorType;
    return nullptr;
}

// Players are marked by side and squad index. Any team index other than 1 falls into row 0, and an
// index outside the squad is ignored, which keeps the write inside the array.
void GsCutscene::SetActorUsed(const Player* player) {
    if (!player) return;
    const int32_t side = player->GetTeamIndex() == 1 ? 1 : 0;
    const int32_t index = player->GetIndex();
    if (index >= 0 && index < kSquadSize) m_usedActors[side][index] = 1;
}

// Uses the same row and range rules as SetActorUsed, so a player outside the squad range always
// reads as unused.
bool GsCutscene::IsActorUsed(const Player* player) const {
    if (!player) return false;
    const int32_t index = player->GetIndex();
    return index >= 0 && index < kSquadSize && m_usedActors[player->GetTeamIndex() == 1 ? 1 : 0][index] != 0;
}

Vector3 GsCutscene::GetExitPoint() { return Vector3(0.0f, 0.0f, 44.2f, 1.0f); }

bool GsCutscene::IsCutsceneRequested() { return gCutsceneRequested; }
void GsCutscene::SetCutsceneRequested(bool requested) { gCutsceneRequested = requested; }
void GsCutscene::CheckCaptains(Game* game) { (void)game; }

// Looks past automatic replays and substitutions: in a chain of substitution, replay, set piece it
// returns the set piece. The result may be another kind of state or null, so callers test its
// class before casting.
GameState* GsCutscene::FindRestart(const GameState& state) {
    for (GameState* next = state.GetNextState(); next; next = next->GetNextState())
        if (!next->IsA(CLASS_GSAUTOREPLAY) && !next->IsA(CLASS_GSSUBSTITUTION)) return next;
    return nullptr;
}

void GsCutscene::FinishTeamActions(Game* game) {
    for (int32_t side = 0; side < 2 && game; ++side)
        if (Team* team = game->GetTeam(side); team && team->GetFrontRole())
            team->GetFrontRole()->FinishRunningActions(nullptr);
}

bool GsCutscene::AreAllPlayersPlaced(Game* game) {
    (void)game;
    return true;
}

// Edits the chain of states after the given one, so it must run before that state moves on. A
// substitution is added only ahead of a set piece or a replay, and only when one is pending.
void GsCutscene::InsertSubstitutions(GameState& state, bool allowed) {
    ManagementServices& management = GameServices::Management();
    GameState* next = state.GetNextState();
    if (allowed && next && (next->IsA(CLASS_GSSETPIECE) || next->IsA(CLASS_GSAUTOREPLAY)) &&
        management.HasPendingSubstitutions()) {
        Object* made = CreateById(CLASS_GSSUBSTITUTION, state.GetOwner());
        if (made) {
            // When a replay comes next the substitution is hung on the replay instead, so the
            // replay is shown first: state, replay, substitution, set piece.
            GameState* holder = next->IsA(CLASS_GSAUTOREPLAY) ? next : &state;
            holder->InsertNextState(static_cast<GameState*>(made));
        }
    }
    // The line-ups are refreshed whenever a change is reported, whether or not a substitution
    // state was added above.
    if (management.HasLineupChange())
        for (int32_t side = 0; side < 2 && state.GetOwner(); ++side)
            if (Team* team = state.GetOwner()->GetTeam(side)) team->RefreshLineUp();
}

Player* GsCutscene::CastRandom(Team* team) {
    (void)team;
    return nullptr;
}
Player* GsCutscene::CastKeeper(Team* team) { return team ? team->GetKeeper() : nullptr; }
Player* GsCutscene::CastCaptain(Team* team, bool orRandom) {
    (void)team, (void)orRandom;
    return nullptr;
}
Player* GsCutscene::CastLastFree(Team* team) {
    (void)team;
    return nullptr;
}
// The team is not checked here; a player qualifies if he is not the excluded one and has not been
// marked as used.
bool GsCutscene::IsCastable(const Player* player, const Team* team, const Player* excluded) const {
    (void)team;
    return player && player != excluded && !IsActorUsed(player);
}
// The comparison yields the team index: id 1 picks team 1, and any other id, negative ones
// included, picks team 0.
Team* GsCutscene::GetFeaturedTeam() { return GetOwner() ? GetOwner()->GetTeam(GetFeaturedTeamId() == 1) : nullptr; }
Team* GsCutscene::GetLeadingTeam() { return GetFeaturedTeam(); }

TrCutscene::TrCutscene(Team* team) : TeamRole(team) { SetClassRecord(gTrCutsceneRecord); }
void TrCutscene::Enter() { TeamRole::Enter(); }
void TrCutscene::Update() {}

// The player role follows the class of the game's current state. Without a game the id is 0, which
// takes the default, as does any state not listed, such as the start of the match.
int32_t TrCutscene::GetDefaultPlayerRoleId() {
    switch (Game::m_pInstance ? Game::m_pInstance->GetStateId() : 0) {
        case CLASS_GSSTARTOFPERIOD: return CLASS_PRSTARTOFPERIOD;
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

void TrCutscene::RegisterInputHandlers(InputSet& set) { (void)set; }
int32_t TrCutscene::OnSkipInput(InputTrigger* trigger) {
    (void)trigger;
    return 0;
}

PrCutscene::PrCutscene(Player* player) : SettleWalkRole(player, kCutsceneTuning) {
    SetClassRecord(gPrCutsceneRecord);
}

// At the start of the match the player is not positioned here; he gets a start delay and the brisk
// pace instead. In other states, or without a game, he is positioned at once.
void PrCutscene::Enter() {
    PlayerRole::Enter();
    SetUserControlEnabled(false);
    Game* game = Game::m_pInstance;
    if (game && game->GetStateId() == CLASS_GSSTARTOFMATCH) {
        SetStartDelay(1000.0f);
        SetPace(kBriskPace);
        return;
    }
    PositionPlayer();
}

void PrCutscene::Update() { RunEngine(); }

// Nonzero for the cut-scene team role and classes derived from it; a null role gives 0.
int32_t PrCutscene::OnTeamRoleChange(TeamRole* teamRole) { return teamRole && teamRole->IsA(CLASS_TRCUTSCENE); }

// There is room for one follow-up only, so a second call overwrites a pending one together with
// its countdown.
void PrCutscene::SetFollowUp(int32_t actionClassId, float parameter, int32_t countdown) {
    m_followUpPending = 1;
    m_followUpClassId = actionClassId;
    m_followUpParameter = parameter;
    m_countdown = countdown;
}

void PrCutscene::WalkFallback(bool firstStep) { (void)firstStep; }

// ---- The dead ball -----------------------------------------------------------------

GsDeadBall::GsDeadBall(Game* owner) : GameState(owner) {
    SetStateClass(gDeadBallRecord);
    SetHoldsClock(true);
}

void GsDeadBall::Enter() {
    SetHeld(true);
    GameState::Enter();
}

void GsDeadBall::Exit() { SetHeld(false); }

// Nothing happens until the settle time has passed. Substitutions are then always allowed, unlike
// in a cut-scene, where AllowsSubstitutions decides, and they are inserted before moving on.
void GsDeadBall::Update() {
    if (GetElapsedTime(GetAiTime()) < kSettleTime) return;
    GsCutscene::InsertSubstitutions(*this, true);
    MoveOn();
}

TeamRole* GsDeadBall::CreateTeamRole(Team* team) { return new TrDeadBall(team); }
void GsDeadBall::OnBallTouched(const BallTouch& touch) { GameState::OnBallTouched(touch); }
Player* GsDeadBall::GetKeyPlayer() { return nullptr; }

// Either player may be passed as null; the separate flag is what records that a change was made.
void GsDeadBall::SetTakerChange(Player* newTaker, Player* oldTaker) {
    m_takerChange = 1;
    m_pNewTaker = newTaker;
    m_pOldTaker = oldTaker;
}

bool GsDeadBall::WantsReplay() const { return false; }
Character* GsDeadBall::DrawOfficial(int32_t range) {
    (void)range;
    return nullptr;
}
Player* GsDeadBall::PlayerOfLatestDecision() { return nullptr; }

TrDeadBall::TrDeadBall(Team* team) : TeamRole(team) { SetClassRecord(gTrDeadBallRecord); }
void TrDeadBall::Enter() { TeamRole::Enter(); }
void TrDeadBall::Update() {}
Player* TrDeadBall::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                          float directionZ) {
    (void)controller, (void)preference, (void)directionX, (void)directionZ;
    return nullptr;
}

// The record is set after the base constructors have run, so the object ends up with this class's
// identity and not a base's.
PrDeadBall::PrDeadBall(Player* player) : SettleWalkRole(player, kDeadBallTuning) {
    SetClassRecord(gPrDeadBallRecord);
}
void PrDeadBall::Enter() {
    PlayerRole::Enter();
    SetUserControlEnabled(false);
}
void PrDeadBall::Update() {}
int32_t PrDeadBall::OnTeamRoleChange(TeamRole* teamRole) { return teamRole && teamRole->IsA(CLASS_TRDEADBALL); }
int32_t PrDeadBall::OnMotionEnded() { return 1; }
void PrDeadBall::ChooseTarget(GsDeadBall& deadBall, GameState* restart) { (void)deadBall, (void)restart; }
void PrDeadBall::WalkFallback(bool firstStep) { (void)firstStep; }

}  // namespace Ai
