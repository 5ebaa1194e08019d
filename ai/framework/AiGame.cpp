/*
 * Runs a match for the AI: StartUp builds the shared services, teams and officials, StartMatch
 * prepares play and creates the first state, and Update followed by PostUpdate carries a frame.
 * Game holds the ball, the two teams and the current state, and ChangeState swaps states and tells
 * the others about it. States that are left wait on a list until the end of Update or PostUpdate,
 * so code still running inside one stays valid. EndMatch stops play but keeps the main objects,
 * and ShutDown deletes them and the singletons.
 */
#include "ai/framework/AiGame.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Assessment.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/CollisionResponse.h"
#include "ai/framework/GameState.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchBallStats.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/MotionLink.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerMarkers.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TuningFiles.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "core/Clock.h"
#include "core/EventManager.h"
#include "platform/Print.h"

namespace Ai {

namespace {
bool gStarted = false;
bool gMatchEnded = false;
bool gTearDownRestart = false;
// EndMatch sets both restart flags, but ShutDown clears just the tear-down one. This one lives on
// into the next StartUp and StartMatch, where it keeps the action chooser from being loaded and
// started again, and StartMatch then clears it.
bool gSetUpRestart = false;
bool gPaused = false;

// The middle zone reaches this share of the pitch length from halfway.
constexpr float kMiddleZone = 0.15f;
constexpr float kSettledBall = 8.0f;
constexpr float kHeldTooLong = 15.0f;
constexpr float kNormalPlayUnderWay = 0.5f;

const char* StateName(int32_t id) {
    const ClassRecord* record = GetClassRecord(id);
    return record && record->GetName() ? record->GetName() : "NULL_ID";
}
}  // namespace

Game* Game::m_pInstance = nullptr;

void* Game::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Game::operator delete(void* p) { FreeOnAiHeap(p); }

Game::Game() : m_ball(Ball::kRadius) {
    Object::ResetClassRecord(m_pClassRecord);
    const ClassRecord* record = Ai::GetClassRecord(CLASS_GAME);
    if (record) m_pClassRecord = record;
    gPaused = false;
}

// Frees the released states but not the current one, which ShutDown deletes beforehand.
Game::~Game() { FreeReleasedStates(); }

int32_t Game::GetStateId() const { return m_pCurrentState ? m_pCurrentState->GetClassRecord().GetId() : CLASS_NULL_ID; }

const ClassRecord& Game::GetStateInfo() const {
    return m_pCurrentState ? m_pCurrentState->GetClassRecord() : GetNullClassRecord();
}

bool Game::IsStateFlagSet(int32_t index) const { return m_pCurrentState && m_pCurrentState->GetFlagByte(index) != 0; }

// A null state or the current one is ignored. The old state gets its end time before Exit and the
// new one its start time before Enter, so both can read their times there. Teams, officials and
// the decision list hear of the change after Enter has run.
void Game::ChangeState(GameState* next) {
    if (!next || next == m_pCurrentState) return;
    const float now = GetAiTime();
    const bool hadState = m_pCurrentState != nullptr;
    if (GameState* old = m_pCurrentState) {
        m_previousStateId = old->GetClassRecord().GetId();
        old->SetEndTime(now);
        old->Exit();
        // Control may still be inside the old state (its Update or a
        // decision's judgement made the change): it goes at the end of the
        // AI update, with any next state still attached to it.
        old->m_pNextReleased = m_pReleased;
        m_pReleased = old;
    }
    // A state that left earlier in this update and is made current again
    // must not be freed with the others.
    for (GameState** link = &m_pReleased; *link; link = &(*link)->m_pNextReleased) {
        if (*link == next) {
            *link = next->m_pNextReleased;
            next->m_pNextReleased = nullptr;
            break;
        }
    }
    // Set before the event goes out, so a listener that asks the game for its state gets the new
    // one, although that state has not been entered yet.
    m_pCurrentState = next;
    const int32_t newId = next->GetClassRecord().GetId();
    const int32_t previousId = hadState ? m_previousStateId : CLASS_NULL_ID;
    platform::Printf("AI: state %s -> %s\n", StateName(previousId), StateName(newId));
    EventManager::ms_instance.Emit(GameStateChangedEvent{previousId, newId});
    next->SetStartTime(now);
    next->Enter();
    int32_t first = 0, second = 1;
    GetTeamOrder(first, second);
    if (m_pTeams[first]) m_pTeams[first]->OnStateChanged();
    if (m_pTeams[second]) m_pTeams[second]->OnStateChanged();
    if (m_pOfficials) m_pOfficials->OnStateChanged(newId);
    if (DecisionList::m_pInstance) DecisionList::m_pInstance->OnStateChanged(previousId, newId);
}

// Prefers the character who last played the ball. When there is none, or it is not a player, the
// touches are searched from index 0 and the first with a player wins; null means no player was
// found.
Player* Game::GetLastToucher() const {
    Character* last = m_ball.GetLastPlayedBy();
    if (last && last->IsA(CLASS_PLAYER)) return static_cast<Player*>(last);
    for (int32_t i = 0; i < m_ball.GetTouchCount(); ++i)
        if (Player* player = m_ball.GetTouch(i).player) return player;
    return nullptr;
}

void Game::FreeReleasedStates() {
    while (GameState* state = m_pReleased) {
        m_pReleased = state->m_pNextReleased;
        delete state;
    }
}

TeamRole* Game::CreateTeamRole(Team* team) { return m_pCurrentState ? m_pCurrentState->CreateTeamRole(team) : nullptr; }

// Puts the side with the ball first, failing that the side that had it before. If both are
// contested now and side 1 was previously in possession, the result is first = 1 and second = 0. A
// missing team counts as contested.
void Game::GetTeamOrder(int32_t& first, int32_t& second) const {
    auto state = [this](int32_t side) { return m_pTeams[side] ? m_pTeams[side]->GetPossessionState() : Team::kContested; };
    auto previous = [this](int32_t side) {
        return m_pTeams[side] ? m_pTeams[side]->GetPreviousPossessionState() : Team::kContested;
    };
    if (state(0) == Team::kInPossession)
        first = 0;
    else if (state(1) == Team::kInPossession)
        first = 1;
    else if (previous(0) == Team::kInPossession)
        first = 0;
    else if (previous(1) == Team::kInPossession)
        first = 1;
    else
        // Nobody has had the ball yet: the home side goes first.
        first = 0;
    second = 1 - first;
}

// Kinds other than 1 are ignored. With a character, the side and time of control are stored and,
// for a player, both teams are told. Without one the stored values stay, yet the teams still get
// the touch call and possession is worked out again.
void Game::OnPossessionGained(int32_t kind, Character* character) {
    if (kind != 1) return;
    if (character) {
        m_lastControllingSide = character->GetTeamIndex();
        m_controlTime = GetAiTime();
        if (character->IsA(CLASS_PLAYER))
            for (Team* team : m_pTeams)
                if (team) team->OnBallControl(static_cast<Player*>(character));
    }
    for (Team* team : m_pTeams)
        if (team) team->OnBallTouched(nullptr);
    // Null makes UpdateTeamPossession find the owner from the ball itself, starting with its
    // holder, instead of from the character passed in.
    UpdateTeamPossession(nullptr);
}

void Game::UpdateTeamPossession(Player* player) {
    if (GetStateId() != CLASS_GSNORMALPLAY) return;
    Character* owner = player;
    if (!owner) owner = m_ball.GetHolder();
    // A ball nobody holds still belongs to whoever last played it while its first user is a pass,
    // special pass, shot or control and the last contact kind is 0. Without this, possession would
    // turn contested in the middle of such an action.
    if (!owner && m_ball.GetLastContactKind() == 0 && m_ball.GetBallUserCount() > 0) {
        const PlayerAction* use = m_ball.GetBallUser(0);
        if (use->IsA(CLASS_PAPASS) || use->IsA(CLASS_PASPECIALPASS) || use->IsA(CLASS_PASHOT) ||
            use->IsA(CLASS_PACONTROL))
            owner = m_ball.GetLastPlayedBy();
    }
    // No owner gives -1, which makes both teams contested. An owner on side 1 puts team 1 in
    // possession and team 0 on the defence.
    const int32_t side = owner ? owner->GetTeamIndex() : -1;
    for (int32_t i = 0; i < 2; ++i) {
        if (!m_pTeams[i]) continue;
        if (side != 0 && side != 1)
            m_pTeams[i]->SetPossessionState(Team::kContested);
        else
            m_pTeams[i]->SetPossessionState(i == side ? Team::kInPossession : Team::kDefending);
    }
}

void Game::ResetPlay() {
    m_ball.StartPeriod();
    if (Clock::m_pInstance) Clock::m_pInstance->StartPeriod();
    if (DecisionList::m_pInstance) DecisionList::m_pInstance->Reset();
    GameServices::BallPlay().ResetReceiverCore();
    GameServices::TeamPlay().ResetOpponentDistances();
}

int32_t Game::DecideMatchOutcome() {
    ManagementServices& admin = GameServices::Management();
    const int32_t next = admin.AdvanceMatchPeriod();
    // Codes other than 8 are handed straight back and m_matchOutcome is untouched. For 8 the match
    // is decided, and the return value is the outcome, 0 to 7, instead of a period code.
    if (next != 8) return next;
    const MatchResultFacts facts = admin.GetResultFacts();
    const bool shootout = facts.lastPeriodCode == 9;
    int32_t outcome;
    // A preset result is tested first, so it overrides the score. Without it, last period code 9
    // lets the shoot-out decide, where shootoutWinner 0 gives 3 and 1 gives 4. Otherwise the goals
    // do: 2-1 gives 1, 1-2 gives 2 and 1-1 gives 0.
    if (facts.presetDecided && shootout)
        outcome = 5;
    else if (facts.presetDecided)
        outcome = facts.presetWinnerTeamId == facts.homeTeamId ? 6 : 7;
    else if (shootout)
        outcome = facts.shootoutWinner == 0 ? 3 : 4;
    else if (facts.homeGoals > facts.awayGoals)
        outcome = 1;
    else if (facts.awayGoals > facts.homeGoals)
        outcome = 2;
    else
        outcome = 0;
    m_matchOutcome = outcome;
    platform::Printf("AI: match outcome %d\n", outcome);
    return outcome;
}

// Returns 0 for home, 1 for away, 2 for neither and -1 when no outcome from 0 to 7 is stored. A
// 1-2 result is outcome 2 and so side 1.
int32_t Game::GetWinningSide() const {
    switch (m_matchOutcome) {
        case 0:
        case 5: return 2;
        case 2:
        case 4:
        case 7: return 1;
        case 1:
        case 3:
        case 6: return 0;
        default: return -1;
    }
}

// Two conditions must hold. The ball is in the middle zone (within 15 of halfway on a pitch of
// length 100), or at rest with no holder and no event for more than 8 seconds, or held with no
// change of holder for at least 15. In addition, nobody is using the ball, or normal play has been
// on for more than 0.5.
bool Game::CanEndPeriodNow() const {
    const Pitch* pitch = Pitch::m_pInstance;
    const BallVec position = m_ball.GetPhysics().GetPosition();
    const bool middle = pitch && std::fabs(position.x) <= kMiddleZone * pitch->GetLength();
    const float now = GetAiTime();
    if (!middle) {
        const bool settled = m_ball.GetPhysics().m_state == kBallAtRest && !m_ball.GetHolder() &&
                             now - m_ball.GetLastEventTime() > kSettledBall;
        if (!settled) {
            if (!m_ball.GetHolder() && !m_ball.GetSecondHolder()) return false;
            if (m_ball.GetTimeSinceHolderChange() < kHeldTooLong) return false;
        }
    }
    if (m_ball.GetBallUserCount() == 0) return true;
    // GetStateId gives the null id when there is no state, so the state pointer is not followed in
    // that case.
    return GetStateId() == CLASS_GSNORMALPLAY && m_pCurrentState->GetElapsedTime(now) > kNormalPlayUnderWay;
}

void Game::CreateStartState() {
    MatchStartOptions* options = MatchStartOptions::m_pInstance;
    const int32_t id = options ? options->GetStateId() : CLASS_GSSTARTOFMATCH;
    Object* made = CreateById(id, this);
    if (!made) {
        // The state's class is not built yet: the match runs without a state,
        // its clock stopped.
        platform::Printf("AI: no factory for the start state %s; the match has no state\n", StateName(id));
        return;
    }
    GameState* state = static_cast<GameState*>(made);
    // A set piece is not activated directly: it is wrapped for the awarded side, side 0 without
    // options, and the wrapper's result takes its place. That result is tested for null before
    // Activate.
    if (state->IsA(CLASS_GSSETPIECE)) {
        const int32_t side = options ? options->GetAwardedSide() : 0;
        state = GameServices::SetPieces().WrapStartingSetPiece(*this, state, side);
    } else if (state->IsA(CLASS_GSNORMALPLAY) && options) {
        state->SetBallLive(options->GetNormalPlayStart() != 0);
        // The possession state is switched to held just for the move and then put back, so placing
        // the ball does not change who is recorded as having it.
        const int32_t possession = m_ball.GetPossessionState();
        m_ball.SetPossessionState(Ball::kHeld);
        const Vector3 spot = options->GetBallPosition();
        m_ball.GetPhysics().SetPosition(BallVec(spot.x, spot.y, spot.z, 1.0f));
        m_ball.SetPossessionState(possession);
    }
    if (state) state->Activate();
}

void StartUp() {
    LinkMatchFlowStates();
    LinkBookingStates();
    LinkDeadBallState();
    LinkReplayStates();
    // 1.
    gMatchEnded = false;
    BuildClassAncestry();
    // 2.
    Game* game = new Game;
    // Published early because other code, such as the controller manager's JoinSide, finds the
    // game through this pointer instead of being handed it.
    Game::m_pInstance = game;
    ConnectMotionUnit();
    // 3. The action chooser's knowledge files.
    if (!gSetUpRestart && gActionChooserHooks.loadKnowledge) gActionChooserHooks.loadKnowledge(*game);
    // 4.
    GameServices::Management().ConnectSquadChanges(false);
    // 5.
    Random::ReseedFirstWords(::Clock::m_Instance.GetFrameCount());
    // 6.
    MatchStartOptions::Create();
    MatchPoints::Create();
    MatchBallStats::Create();
    Pitch::Create(1.0f);
    // Inside this namespace the plain name Clock means the AI clock. The random seed above is
    // taken from ::Clock, the core one, which is a different object.
    Clock::Create();
    DecisionList::Create();
    GameServices::BallPlay().StartUpTactics();
    GameServices::SetPieces().StartUpKeepers();
    GameServices::BallPlay().CreateTrajectoryCache();
    GameServices::TeamPlay().InitTackleSupportTables();
    StartUpInputLayer();
    ConnectPlayerMarkers();
    Interface::Create();
    // 7.
    for (int32_t side = 0; side < 2; ++side) game->m_pTeams[side] = new Team(game, side);
    // 8.
    if (MatchHasOfficials()) game->m_pOfficials = new OfficialGroup(game);
    // 9.
    GameServices::BallPlay().CreateReceiverCore();
    GameServices::TeamPlay().CreateTackleSupport();
    GameServices::TeamPlay().CreateOpponentDistances();
    gStarted = true;
}

void StartMatch(Game& game) {
    // 1. The sections are read at every match start: the tuning documents
    // may differ between discs, never within a run.
    LoadTuningFiles();
    if (MatchStartOptions::m_pInstance) MatchStartOptions::m_pInstance->Load();
    // Needs the teams made by StartUp, because pads join a team here. It runs before the teams'
    // Init below, so they already have their controllers by then.
    if (ControllerManager::m_pInstance) ControllerManager::m_pInstance->Init();
    // 2.
    const MatchStartOptions* options = MatchStartOptions::m_pInstance;
    game.m_startingSide = options ? options->GetStartingSide() : 0;
    // Until somebody gains control of the ball, the starting side counts as the last one in
    // control.
    game.m_lastControllingSide = game.m_startingSide;
    game.m_controlTime = GetAiTime();
    // 3.
    if (game.m_pOfficials) game.m_pOfficials->Start();
    // 4. The action chooser starts, unless the match restarts.
    if (!gSetUpRestart && gActionChooserHooks.startChooser) gActionChooserHooks.startChooser(game);
    // 5.
    for (int32_t side = 0; side < 2; ++side)
        if (game.m_pTeams[side]) game.m_pTeams[side]->Init(options ? options->GetPlayerCount(side) : 11);
    // 6. The marking records take the players when the teams have them.
    // 7.
    GameServices::BallPlay().ResetReceiverCore();
    game.ResetPlay();
    // 8.
    game.m_ball.PlaceAt(Vector3(10.0f, 0.0f, 0.0f, 1.0f));
    // 9.
    game.CreateStartState();
    gSetUpRestart = false;
}

void Update(Game& game) {
    // Frame parity spreads work over two frames. Opponent distances are marked stale on odd
    // frames; with kHalfRate set, the challenge check runs on even frames and the officials update
    // on odd ones, otherwise both run every frame. Without a clock the frame is 0 and counts as
    // even.
    const int32_t frame = Clock::m_pInstance ? Clock::m_pInstance->GetFrameCount() : 0;
    const bool odd = (frame & 1) != 0;
    // 1. The vector unit's micro-program choice is the renderer's; the AI
    // asks for none.
    // 2.
    if (!game.m_teamUpdatesSkipped)
        for (Team* team : game.m_pTeams)
            if (team) team->PreUpdate();
    // 3.
    if (game.m_pOfficials) game.m_pOfficials->PreUpdate();
    // 4.
    if (DecisionList::m_pInstance) DecisionList::m_pInstance->Process();
    // 5.
    if (GameState* state = game.GetCurrentState()) state->Update();
    // 6.
    if (ControllerManager::m_pInstance) ControllerManager::m_pInstance->Update();
    // 7.
    if (gActionChooserHooks.applyChosenActions) gActionChooserHooks.applyChosenActions(game);
    // 8.
    if (odd) GameServices::TeamPlay().MarkOpponentDistancesStale();
    // 9.
    if (!kHalfRate || !odd) GameServices::TeamPlay().CheckPendingChallenge();
    // 10.
    GameServices::BallPlay().UpdateReceiverCore();
    // 11.
    int32_t first = 0, second = 1;
    // Asked after the decisions and the state have run, so a change of possession earlier in this
    // update already decides which team goes first. The answer is fetched once for both teams:
    // asking again after the first team's update could return the same team twice.
    game.GetTeamOrder(first, second);
    if (!game.m_teamUpdatesSkipped) {
        if (game.m_pTeams[first]) game.m_pTeams[first]->Update();
        if (game.m_pTeams[second]) game.m_pTeams[second]->Update();
    }
    // 12.
    UpdateIncidentalReactions();
    // 13.
    if (game.m_pOfficials && (!kHalfRate || odd)) game.m_pOfficials->Update();
    // 14.
    if (MatchPoints::m_pInstance) MatchPoints::m_pInstance->Update();
    if (MatchBallStats::m_pInstance) MatchBallStats::m_pInstance->Update();
    // 15.
    GameServices::TeamPlay().UpdateTacklingAnger();
    // Control has left every state that went during the update.
    game.FreeReleasedStates();
}

void PostUpdate(Game& game) {
    // Motion and the scene have run: a held ball follows its holder first.
    game.m_ball.UpdateHeldBallPose(false);
    game.m_ball.PostUpdate();
    // The clock may ask for the whistle, so the ball's pose and state are brought up to date
    // before it runs.
    if (Clock::m_pInstance) Clock::m_pInstance->Update(game);
    if (!game.m_teamUpdatesSkipped)
        for (Team* team : game.m_pTeams)
            if (team) team->PostUpdate();
    if (game.m_pOfficials) game.m_pOfficials->PostUpdate();
    // The clock may have ended a state through a decision's judgement.
    game.FreeReleasedStates();
}

void Pause(Game& game) {
    if (ControllerManager::m_pInstance) ControllerManager::m_pInstance->Pause();
    for (Team* team : game.m_pTeams)
        if (team) team->Pause();
    if (gActionChooserHooks.holdFrames) gActionChooserHooks.holdFrames(true);
    gPaused = true;
}

void Resume(Game& game) {
    // Controllers go first because their Resume may delete them, rebuild them or put them on
    // another team, and the teams then resume with the final set.
    if (ControllerManager::m_pInstance) ControllerManager::m_pInstance->Resume();
    for (Team* team : game.m_pTeams)
        if (team) team->Resume();
    if (gActionChooserHooks.holdFrames) gActionChooserHooks.holdFrames(false);
    gPaused = false;
}

// Stops play without deleting the game, teams or officials, which is left to ShutDown. The ball is
// dropped and its users released before the teams are, so it does not hang on to players a team
// gives up. A nonzero restart leaves the action chooser running.
void EndMatch(Game& game, int32_t restart) {
    gMatchEnded = true;
    gTearDownRestart = restart != 0;
    gSetUpRestart = restart != 0;
    // The action chooser stops, unless the match restarts.
    if (restart == 0 && gActionChooserHooks.stopChooser) gActionChooserHooks.stopChooser();
    if (ControllerManager::m_pInstance) ControllerManager::m_pInstance->EndMatch();
    ClearIncidentalReactions();
    EaCollisionResponse::FreeShared();
    game.m_ball.Drop(false);
    game.m_ball.Reset();
    game.m_ball.ReleaseBallUsers();
    GameServices::BallPlay().DestroyReceiverCore();
    GameServices::BallPlay().DestroyTrajectoryCache();
    for (Team* team : game.m_pTeams)
        if (team) team->Release();
    if (game.m_pOfficials) game.m_pOfficials->EndOfMatch();
    GameServices::TeamPlay().FreeTackleSupport();
}

void ShutDown() {
    // Makes a call before StartUp, or a second call in a row, do nothing.
    if (!gStarted && !Game::m_pInstance) return;
    DisconnectMotionUnit();
    Game* game = Game::m_pInstance;
    if (game) {
        if (GameState* state = game->m_pCurrentState) {
            // Cleared before the delete, so code reached from the state's destructor finds no
            // current state instead of one half destroyed.
            game->m_pCurrentState = nullptr;
            delete state;
        }
        game->FreeReleasedStates();
    }
    GameServices::TeamPlay().DeleteOpponentDistances();
    if (game) {
        // Officials and teams go while the pitch, the clock, the decision list and the Game
        // pointer still exist, so their destructors can still reach them.
        delete game->m_pOfficials;
        game->m_pOfficials = nullptr;
        for (Team*& team : game->m_pTeams) {
            delete team;
            team = nullptr;
        }
    }
    ShutDownInputLayer();
    Interface::Destroy();
    GameServices::BallPlay().ShutDownTactics();
    // Rating ranges and ability recipes live on the AI heap: release them
    // before the heap is destroyed.
    Assessment::ReleaseAllRatingRanges();
    DecisionList::Destroy();
    Clock::Destroy();
    Pitch::Destroy();
    ReleaseAbilityStats();
    MatchPoints::Destroy();
    MatchBallStats::Destroy();
    MatchStartOptions::Destroy();
    delete game;
    Game::m_pInstance = nullptr;
    gTearDownRestart = false;
    // The counterpart of the call with false in StartUp.
    GameServices::Management().ConnectSquadChanges(true);
    gMatchEnded = false;
    gStarted = false;
}

bool IsStarted() { return gStarted; }
bool IsMatchEnded() { return gMatchEnded; }
bool IsTearDownRestart() { return gTearDownRestart; }
bool IsSetUpRestart() { return gSetUpRestart; }
bool IsPaused() { return gPaused; }

}  // namespace Ai
