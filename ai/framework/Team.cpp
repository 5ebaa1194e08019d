/*
 * Runs one side of a match: its players, the human controllers driving them and the roles that
 * tell them what to do. Roles sit in a ring, newest at the front; a new role goes in through
 * SetTeamRole, and Update walks from the oldest to the newest, passing players along and dropping
 * an emptied oldest role. Init builds the helper objects the frame methods use and Release takes
 * them down while the players stay. Changes to the line-up shift the player array, so they end by
 * renumbering the players and rebuilding the formation data.
 */
#include "ai/framework/Team.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/ActionChooser.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/teamplay/SupportPlanner.h"
#include "ai/teamplay/TeamFormation.h"
#include "anim/motion/PlanManager.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "scene/PlayerEntity.h"

namespace Ai {

namespace {
// Two touches whose times differ by no more than this count as the same touch in OnBallTouched.
constexpr float kTouchTolerance = 1e-5f;

// A substitute's entity the cut-scene people's queue did not build (main
// heap; the scene's restart or the match's end deletes it).
PlayerEntity* MakeEntity(int32_t side, int32_t index) { return new PlayerEntity(side, index); }
}  // namespace

// The team, its role nodes and the heap word come from the AI heap, so each has to go back through
// FreeOnAiHeap.
void* Team::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Team::operator delete(void* p) { FreeOnAiHeap(p); }

Team::Team(Game* game, int32_t index) : m_index(index), m_pGame(game), m_oneTwo(this) {
    // An empty ring is the sentinel linked to itself. Its role stays null, and loops over the ring
    // stop when they reach it again.
    m_roles.next = m_roles.previous = &m_roles;
    m_roles.role = nullptr;
}

// Release has to run before the players are deleted: it calls ReleaseMatchData on them and may put
// the taken-off player back into the array, where the loop below deletes him too.
Team::~Team() {
    // The controllers outlive the team (the controller manager goes later).
    for (int32_t i = 0; i < m_controllerCount; ++i) {
        if (Player* player = m_pControllers[i]->GetPlayer()) player->DetachController();
        m_pControllers[i]->SetTeam(nullptr);
    }
    m_controllerCount = 0;
    Release();
    for (int32_t i = 0; i < m_playerCount; ++i) {
        Player* player = m_pPlayers[i];
        m_pPlayers[i] = nullptr;
        // His entity waits on the scene's deferred list (the player's end
        // puts it there) for the restart to give it back or the match's end
        // to delete it.
        delete player;
    }
    // Zeroed before the roles go, because DeleteRole reads the players up to this count and their
    // slots are null by now.
    m_playerCount = 0;
    m_tacklingAnger.Clear();
    DeleteAllRoles();
    FreeReleasedRoles();
}

// ---- Set-up and release ----

void Team::CreatePlayer(int32_t index, bool computer) {
    // The scene makes his entity once the line-ups stand (the in-game
    // program's set-up, AiAnimEntity::MakeMatchEntities).
    Player* player = new Player(this);
    m_pPlayers[index] = player;
    const MatchStartOptions* options = MatchStartOptions::m_pInstance;
    // The keeper can only be player 0, and without start options he is the keeper by default.
    const bool keeper = index == 0 && (!options || options->IsPlayerZeroKeeper(m_index));
    player->SetUp(index, keeper ? Player::kKeeperRole : Player::kDefaultRole, computer, false);
}

// Can be called again for another match: Release clears the old helpers, and players still in
// their slots are set up afresh with the default role they had instead of being replaced.
void Team::Init(int32_t playerCount) {
    Release();
    // 1.
    if (playerCount < 0) playerCount = 0;
    // The loop below fills one slot for each player, so the count is held between 0 and
    // kMaxPlayers.
    if (playerCount > kMaxPlayers) playerCount = kMaxPlayers;
    m_startingPlayerCount = playerCount;
    m_tacklingAnger.Reserve(playerCount);
    m_pHeapWord = static_cast<int32_t*>(AllocateOnAiHeap(sizeof(int32_t)));
    *m_pHeapWord = 0;
    // 2.
    m_pMarking = new TeamMarking(this);
    m_pFormation = GameServices::TeamPlay().CreateFormation(this);
    m_pSupport = new SupportPlanner(this);
    m_pSupport->Init();
    m_pRotation = new AbilityRotation(this);
    // 3.
    RefreshChosenActionRecord();
    // 4.
    const bool computer = !HasHumanControllers();
    for (int32_t i = 0; i < playerCount; ++i) {
        if (m_pPlayers[i]) {
            m_pPlayers[i]->SetUp(i, m_pPlayers[i]->GetDefaultRoleId(), computer, false);
            continue;
        }
        CreatePlayer(i, computer);
    }
    // Set after the slots below it are filled, since the loops over m_playerCount use the players
    // without a null check.
    m_playerCount = playerCount;
    // 5.
    const int32_t startingSide = m_pGame ? m_pGame->GetStartingSide() : 0;
    m_startingSide = m_index == startingSide ? 1 : 0;
    // No new role is asked for here: that would call OnStateChanged before the attackingness and
    // the switcher exist. Update creates the first role when it finds the ring empty.
    SetPossessionState(m_startingSide ? kInPossession : kDefending, false);
    // 6.
    const MatchStartOptions* options = MatchStartOptions::m_pInstance;
    const int32_t startEnd = options ? options->GetStartingSideEnd() : 0;
    // The two sides get opposite ends. With a start end of 0, the starting side takes 0 and the
    // other 1 - 0 = 1.
    m_pitchEnd = m_startingSide ? startEnd : 1 - startEnd;
    // 7.
    m_pAttackingness = new TeamAttackingness(this);
    m_pAttackingness->Rebuild();
    if (m_pFormation) GameServices::TeamPlay().InitFormation(m_pFormation);
    m_pSwitcher = new PlayerSwitcher(this);
    m_pSetPieceChoice[0] = m_pSetPieceChoice[1] = nullptr;
    m_captainId = GameServices::Management().GetCaptain(m_index);
    // A management score of 75 gives a factor of 0.75.
    m_factor = float(GameServices::Management().GetScore(m_index)) / 100.0f;
    m_lastTouchTime = kUnsetTime;
    m_pSupport->Reset();
    m_pRotation->Reset();
    // Comes last because it works on the formation, attackingness, marking and switcher made
    // above. It also syncs the opponent's marking, if that side already has one.
    RebuildFormationData();
}

// Takes down what Init built and the roles, but keeps the players. Pointers are nulled as their
// objects go, so a second call finds nothing left to delete.
void Team::Release() {
    m_oneTwo.Clear();
    delete m_pChosenAction;
    m_pChosenAction = nullptr;
    delete m_pRotation;
    m_pRotation = nullptr;
    // TeamPlay created the formation, so it is handed back there rather than deleted here.
    if (m_pFormation) GameServices::TeamPlay().DeleteFormation(m_pFormation);
    m_pFormation = nullptr;
    delete m_pAttackingness;
    m_pAttackingness = nullptr;
    delete m_pMarking;
    m_pMarking = nullptr;
    if (m_pHeapWord) FreeOnAiHeap(m_pHeapWord);
    m_pHeapWord = nullptr;
    delete m_pSwitcher;
    m_pSwitcher = nullptr;
    for (PlayerEntity*& entity : m_pEntitySlots) {
        if (!entity) continue;
        entity->Shutdown();
        delete entity;
        entity = nullptr;
    }
    // A player taken off rejoins the array if there is room, so that the loop below and the team's
    // destructor reach him. With a full array nobody else would own him, so he is deleted.
    if (Player* takenOff = m_pTakenOff) {
        m_pTakenOff = nullptr;
        if (m_playerCount < kMaxPlayers)
            m_pPlayers[m_playerCount++] = takenOff;
        else
            delete takenOff;
    }
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->ReleaseMatchData();
    DeleteAllRoles();
    FreeReleasedRoles();
    // After the players' roles, which may still name their support entries.
    if (m_pSupport) m_pSupport->Release();
    delete m_pSupport;
    m_pSupport = nullptr;
    // These two only point at players, who are owned by the array, so they are cleared and not
    // deleted.
    m_pLastControl = m_pBallPlayer = nullptr;
}

// ---- The role queue ----

TeamRole* Team::GetFrontRole() const { return m_roles.next != &m_roles ? m_roles.next->role : nullptr; }
// New roles are linked in right after the sentinel, so the one before the sentinel is the oldest.
TeamRole* Team::GetOldestRole() const { return m_roles.previous != &m_roles ? m_roles.previous->role : nullptr; }

int32_t Team::GetRoleCount() const {
    int32_t count = 0;
    for (const RoleNode* node = m_roles.next; node != &m_roles; node = node->next) ++count;
    return count;
}

// Searches from the newest role, so the newest match wins. IsA can accept more than the exact
// class, which is why SetTeamRole compares the class ids as well.
TeamRole* Team::FindTeamRole(int32_t classId) const {
    for (const RoleNode* node = m_roles.next; node != &m_roles; node = node->next)
        if (node->role->IsA(classId)) return node->role;
    return nullptr;
}

// Gives null once the role has left the ring; Update relies on this to notice roles deleted during
// its walk.
Team::RoleNode* Team::FindNode(const TeamRole* role) const {
    for (RoleNode* node = m_roles.next; node != &m_roles; node = node->next)
        if (node->role == role) return node;
    return nullptr;
}

// Frees the node alone; the role it named is still the caller's to delete. It must not be given
// the sentinel, which is a member of the team and not a heap block.
void Team::UnlinkRole(RoleNode* node) {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    FreeOnAiHeap(node);
}

// Unlinks the role and clears it from its players before Exit runs, so code called from Exit no
// longer finds it in the ring.
void Team::DeleteRole(TeamRole* role, bool exit) {
    if (RoleNode* node = FindNode(role)) UnlinkRole(node);
    // Players still under the role have none now.
    for (int32_t i = 0; i < m_playerCount; ++i)
        if (m_pPlayers[i]->GetTeamRole() == role) m_pPlayers[i]->SetTeamRole(nullptr);
    if (exit) {
        role->SetEndTime(GetAiTime());
        role->Exit();
    }
    // During Update's walk the role is put on the released list instead of being deleted, because
    // it may be the very role whose Update is running. FreeReleasedRoles deletes it later.
    if (m_walkDepth > 0) {
        role->m_pNextReleased = m_pReleasedRoles;
        m_pReleasedRoles = role;
        return;
    }
    delete role;
}

// Looks up the front again for each step, so a role that another role's Exit pushes onto the ring
// is deleted too.
void Team::DeleteAllRoles() {
    while (TeamRole* role = GetFrontRole()) DeleteRole(role, true);
}

void Team::FreeReleasedRoles() {
    while (TeamRole* role = m_pReleasedRoles) {
        // The link lives inside the role, so it is read before the role is deleted.
        m_pReleasedRoles = role->m_pNextReleased;
        delete role;
    }
}

// Takes ownership of the role and puts it at the front. On an empty ring it gets the whole team;
// if a role of its exact class is found, it takes over that role's players and the old one goes;
// otherwise the older roles keep their players until Update transfers them.
void Team::SetTeamRole(TeamRole* role) {
    if (!role) return;
    // 1.
    if (role->ReplacesImmediately()) DeleteAllRoles();
    // 2.
    const bool wasEmpty = GetFrontRole() == nullptr;
    if (wasEmpty) {
        for (int32_t i = 0; i < m_playerCount; ++i) {
            // Added directly: the roles are chosen below.
            m_pPlayers[i]->SetTeamRole(nullptr);
        }
    } else if (TeamRole* same = FindTeamRole(role->GetClassRecord().GetId());
               same && same->GetClassRecord().GetId() == role->GetClassRecord().GetId()) {
        // Player 0 is taken again and again because RemovePlayer shortens the old role's list. He
        // is removed there before the new role adds him, so he is not in both at once.
        while (same->GetPlayerCount() > 0) {
            Player* player = same->GetPlayer(0);
            same->RemovePlayer(player);
            role->AddPlayer(player);
        }
        DeleteRole(same, true);
    }
    // 3.
    RoleNode* node = static_cast<RoleNode*>(AllocateOnAiHeap(sizeof(RoleNode)));
    node->role = role;
    node->previous = &m_roles;
    node->next = m_roles.next;
    // The old front must point back at the new node before m_roles.next is overwritten, as that is
    // the link by which it is reached. On an empty ring this sets the sentinel's own previous
    // link, making the node the oldest as well.
    m_roles.next->previous = node;
    m_roles.next = node;
    // Stamped before Enter, so that the role can already read its start time there.
    role->SetStartTime(GetAiTime());
    role->Enter();
    // 4.
    if (!wasEmpty) return;
    // Reached only when the ring was empty. Enter may have taken in some players already, so
    // HasPlayer keeps them from being added twice.
    for (int32_t i = 0; i < m_playerCount; ++i) {
        Player* player = m_pPlayers[i];
        player->SetTeamRole(role);
        if (!role->HasPlayer(player)) {
            // Inserted in order without the role choice of AddPlayer.
            role->AddPlayer(player);
            continue;
        }
    }
}

// ---- Frame ----

bool Team::IsOffFrame() const {
    // A team without a role has no off frames, so it runs in full until it gets one.
    if (!kHalfRate || !GetFrontRole()) return false;
    const int32_t frame = Clock::m_pInstance ? Clock::m_pInstance->GetFrameCount() : 0;
    const bool odd = (frame & 1) != 0;
    // The teams take turns: on frame 7 team 0 is off and team 1 runs in full, and on frame 8 it is
    // the other way round. This keeps both from doing their full work in the same frame.
    return m_index == 0 ? odd : !odd;
}

// The null checks matter for a team that has been released, which keeps its players but has no
// helpers.
void Team::PreUpdate() {
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->PreUpdate();
    if (m_pAttackingness) m_pAttackingness->Rebuild();
    if (m_pFormation) m_pFormation->BeginFrame();
    if (m_pMarking) m_pMarking->BeginFrame();
}

// Roles run before the switcher and the switcher before the players, so the players act on what
// was settled this frame. An off frame skips the strategy check and the idle controllers and lets
// some players update at half rate; the roles still run.
void Team::Update() {
    // 1.
    const bool offFrame = IsOffFrame();
    // 2.
    m_strategyTime += GameServices::Program().GetSecondsPerFrame();
    // The strategy time grows on off frames too, so it stays in real seconds. It restarts at 0 on
    // the full frame that first sees a different strategy.
    if (!offFrame) {
        const int32_t strategy = GameServices::Management().GetStrategy(m_index);
        if (strategy != m_strategy) {
            m_strategy = strategy;
            m_strategyTime = 0.0f;
        }
        for (int32_t i = 0; i < m_controllerCount; ++i)
            if (!m_pControllers[i]->GetPlayer()) AttachControllerToSelectedPlayer(m_pControllers[i], 0, 0.0f, 0.0f);
    }
    // 3. From the oldest role to the newest; the ring may change under a
    // role's update, so each step re-finds its place.
    ++m_walkDepth;
    // The walk goes over a copy of the ring, as a role's input or update may add or delete roles.
    // It takes in up to 16 roles, starting with the oldest; a role added meanwhile waits for the
    // next frame.
    TeamRole* walk[16];
    int32_t count = 0;
    for (RoleNode* node = m_roles.previous; node != &m_roles && count < 16; node = node->previous)
        walk[count++] = node->role;
    for (int32_t i = 0; i < count; ++i) {
        TeamRole* role = walk[i];
        RoleNode* node = FindNode(role);
        // The role may have been deleted by an earlier one's update. Comparing its address is
        // enough, since deleted roles keep their memory until the walk is over and no new role can
        // get the same address.
        if (!node) continue;
        role->GetInputHandler().Dispatch();
        role->Update();
        // Looked up again because the role may have removed itself in its own update, which would
        // have freed the old node.
        node = FindNode(role);
        if (!node) continue;
        // The previous node holds the next newer role. The front role has the sentinel there, so
        // it passes nobody on.
        if (node->previous != &m_roles) role->TransferPlayers(node->previous->role);
        if (node == m_roles.previous && node->previous != &m_roles && role->GetPlayerCount() == 0) {
            // Only the oldest role can go, once it is empty and a newer one exists. With roles 3,
            // 2, 1 from newest to oldest, role 1 goes when its players have moved to 2; role 2 is
            // then the oldest and can go later in the same walk. The class id is noted before the
            // deletion.
            m_lastRemovedRoleId = role->GetClassRecord().GetId();
            DeleteRole(role, true);
        }
    }
    // From here on DeleteRole deletes at once again, which suits the role change just below.
    --m_walkDepth;
    // 4.
    if (!GetFrontRole() && m_pGame)
        if (TeamRole* role = m_pGame->CreateTeamRole(this)) SetTeamRole(role);
    if (m_pSwitcher) m_pSwitcher->Update();
    // 5.
    Player* exempt = nullptr;
    // In a set piece the key player, if he is on this team, is updated in full even on an off
    // frame.
    if (offFrame && m_pGame && m_pGame->GetStateInfo().IsA(CLASS_GSSETPIECE))
        if (GameState* state = m_pGame->GetCurrentState()) {
            Player* key = state->GetKeyPlayer();
            if (key && key->GetTeam() == this) exempt = key;
        }
    if (exempt && exempt->GetEntity()) exempt->GetEntity()->SetSwitchExempt(true);
    // 6.
    for (int32_t i = 0; i < m_playerCount; ++i) {
        Player* player = m_pPlayers[i];
        int32_t skip = 0;
        if (offFrame && player != exempt) {
            const PlayerBehaviour* activity = player->GetActivity();
            // Skipping needs both an off frame and an activity that allows half rate. A player
            // with no activity is updated in full.
            skip = activity && activity->IsHalfRate() ? 1 : 0;
        }
        player->Update(skip);
    }
    // Roles deleted during the walk are kept until the players have updated as well.
    FreeReleasedRoles();
}

void Team::PostUpdate() {
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->PostUpdate();
}

void Team::Pause() {
    m_paused = true;
    m_oneTwo.Stop();
}

void Team::Resume() {
    m_paused = false;
    // The taken-off player and the spare entities are not in play but still exist, so they are
    // hidden again on resuming.
    if (m_pTakenOff && m_pTakenOff->GetEntity()) m_pTakenOff->GetEntity()->Hide();
    for (PlayerEntity* entity : m_pEntitySlots)
        if (entity) entity->Hide();
}

// Asks the game for a role to suit its present state. If it gives none, the current roles carry
// on.
void Team::OnStateChanged() {
    if (!m_pGame) return;
    if (m_pSupport) m_pSupport->Reset();
    if (TeamRole* role = m_pGame->CreateTeamRole(this)) SetTeamRole(role);
}

// Older roles still update in the same walk, so a call from one of them is turned away. The
// rotation is evaluated before the support planner runs.
void Team::UpdateSupport(const TeamRole* role, bool advanceRotation) {
    // Once a frame, by the team's current role.
    if (!role || GetFrontRole() != role) return;
    if (advanceRotation && m_pRotation) m_pRotation->Evaluate();
    if (m_pSupport) m_pSupport->Update();
}

void Team::SetPossessionState(int32_t state, bool rerole) {
    // A repeated state changes nothing, so the previous state survives: going from kDefending to
    // kInPossession twice still leaves kDefending as the previous one.
    if (state == m_possessionState) return;
    m_previousPossessionState = m_possessionState;
    m_possessionState = state;
    if (!rerole) return;
    ++m_reroles;
    OnStateChanged();
}

void Team::OnBallTouched(Player* player, Player* toucher) {
    const float now = GetAiTime();
    // Both differences within the tolerance means the same moment, whichever time is larger. A
    // second report at time 12.5 is dropped; one at 12.52 counts.
    if (m_lastTouchTime - now <= kTouchTolerance && now - m_lastTouchTime <= kTouchTolerance) return;
    // Some callers cannot name the player; the toucher stands in for him.
    m_oneTwo.Update(player ? player : toucher);
    // Unlike the one-two, the record gets the player as given, which may be null.
    if (m_pChosenAction) m_pChosenAction->OnBallTouched(player);
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->OnBallTouched(toucher);
    m_lastTouchTime = now;
}

void Team::OnBallControl(Player* player) {
    if (!player || player->GetTeam() != this) return;
    m_pLastControl = player;
    // On a side with human controllers, a player who wins the ball without one is offered one. The
    // receiver of an active one-two is left out, so the human stays with the player he has.
    if (!player->GetController() && HasHumanControllers() &&
        !(m_oneTwo.IsActive() && m_oneTwo.GetReceiver() == player))
        if (Controller* controller = PickControllerFor(player, 0, nullptr, 0)) player->AttachController(controller);
}

// ---- Controllers ----

void Team::AddController(Controller* controller) {
    if (!controller) return;
    for (int32_t i = 0; i < m_controllerCount; ++i)
        if (m_pControllers[i] == controller) return;
    // Leaves its old team first, so that the old list keeps no pointer to a controller that now
    // belongs here.
    if (Team* previous = controller->GetTeam())
        if (previous != this) previous->RemoveController(controller);
    if (m_controllerCount == kMaxControllers) return;
    m_pControllers[m_controllerCount++] = controller;
    // The record depends on no human playing the side, so it is checked again whenever a
    // controller comes or goes.
    RefreshChosenActionRecord();
    controller->SetTeam(this);
    for (RoleNode* node = m_roles.next; node != &m_roles; node = node->next) node->role->RebindInputs(true);
    AttachControllerToSelectedPlayer(controller, 0, 0.0f, 0.0f);
    // True when the side goes from no controllers to one, which is when it passes from the
    // computer to a human.
    const bool first = m_controllerCount == 1;
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->OnSideControlChanged(false, first);
}

void Team::RemoveController(Controller* controller) {
    int32_t at = -1;
    for (int32_t i = 0; i < m_controllerCount; ++i)
        if (m_pControllers[i] == controller) at = i;
    if (at < 0) return;
    if (Player* player = controller->GetPlayer()) player->DetachController();
    for (RoleNode* node = m_roles.next; node != &m_roles; node = node->next) node->role->RebindInputs(false);
    // Closing the gap keeps the others in order, which the turns in PickSetPieceController follow.
    for (int32_t i = at + 1; i < m_controllerCount; ++i) m_pControllers[i - 1] = m_pControllers[i];
    m_pControllers[--m_controllerCount] = nullptr;
    controller->SetTeam(nullptr);
    // A remembered set-piece choice must not outlast the controller's place in the team.
    for (Controller*& choice : m_pSetPieceChoice)
        if (choice == controller) choice = nullptr;
    const bool last = m_controllerCount == 0;
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->OnSideControlChanged(true, last);
    // Done after the player has been let go, so a waiting controller may be given him.
    for (int32_t i = 0; i < m_controllerCount; ++i)
        if (!m_pControllers[i]->GetPlayer()) AttachControllerToSelectedPlayer(m_pControllers[i], 0, 0.0f, 0.0f);
    RefreshChosenActionRecord();
}

// Finds the controller that should take over the player. An idle one is returned at once; those
// driving the excluded player or one with the ball are passed over. The rest are ranked by whether
// their player is switchable, then by distance: nearest first, or farthest first if asked.
Controller* Team::PickControllerFor(Player* player, int32_t farthest, Player* exclude, int32_t any) {
    if (m_controllerCount == 0 || !player) return nullptr;
    Controller* best = nullptr;
    bool bestSwitchable = false;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < m_controllerCount; ++i) {
        Controller* controller = m_pControllers[i];
        Player* driven = controller->GetPlayer();
        if (!driven) return controller;
        if (driven == exclude || driven->HasBall()) continue;
        const PlayerBehaviour* activity = driven->GetActivity();
        const bool switchable = activity && activity->IsSwitchable();
        const float dx = driven->GetPosition().x - player->GetPosition().x;
        const float dz = driven->GetPosition().z - player->GetPosition().z;
        // Squared distance on the ground is enough for comparing: 3 along x and 4 along z give 25,
        // and no root is needed.
        const float distance = dx * dx + dz * dz;
        bool better;
        // Being switchable outranks distance: a switchable player at 400 beats one at 25 who is
        // not. Distance decides between two of the same kind.
        if (!best || switchable != bestSwitchable)
            better = !best || switchable;
        else
            better = farthest ? distance > bestDistance : distance < bestDistance;
        if (better) {
            best = controller;
            bestSwitchable = switchable;
            bestDistance = distance;
        }
    }
    if (any) return best;
    // Without "any", a controller whose player is not switchable is taken only for a player who
    // has the ball.
    if (best && (bestSwitchable || player->HasBall())) return best;
    return nullptr;
}

// Rotates set pieces among the humans, with a separate memory for each of the two turns. With
// three controllers the first turn starts at 0 and the second at 3 / 2 = 1; each later pick moves
// on by one and wraps from 2 to 0.
Controller* Team::PickSetPieceController(int32_t secondTurn) {
    if (m_controllerCount == 0) return nullptr;
    const int32_t turn = secondTurn ? 1 : 0;
    Controller*& remembered = m_pSetPieceChoice[turn];
    int32_t at = -1;
    for (int32_t i = 0; i < m_controllerCount; ++i)
        if (m_pControllers[i] == remembered) at = i;
    Controller* chosen;
    // Coming back from a substitution repeats the remembered choice, so the interruption does not
    // cost that human his turn.
    if (m_pGame && m_pGame->GetPreviousStateId() == CLASS_GSSUBSTITUTION)
        chosen = at >= 0 ? remembered : m_pControllers[0];
    else if (!remembered)
        chosen = m_pControllers[turn ? m_controllerCount / 2 : 0];
    else
        chosen = at < 0 ? m_pControllers[0] : m_pControllers[(at + 1) % m_controllerCount];
    remembered = chosen;
    return chosen;
}

// Asks the roles from newest to oldest, and the first to offer a player decides. If none does, the
// controller stays as it is.
void Team::AttachControllerToSelectedPlayer(Controller* controller, int32_t preference, float directionX,
                                            float directionZ) {
    if (!controller) return;
    for (RoleNode* node = m_roles.next; node != &m_roles; node = node->next) {
        Player* player = node->role->SelectPlayerToControl(controller, preference, directionX, directionZ);
        if (!player) continue;
        if (player->GetController() != controller) player->AttachController(controller);
        return;
    }
}

void Team::RefreshChosenActionRecord() {
    // A record while the module has an acting controller for the side and
    // no human plays it.
    const signed char side = static_cast<signed char>(m_index);
    ZELAC2ControlZv* control = !HasHumanController() && Ac::InstanceExists(side) ? Ac::GetInstance(side) : nullptr;
    const bool driven = control != nullptr && Ac::IsActing(control) == 1;
    // An existing record is kept while the module still drives the side, so refreshing does not
    // throw away its contents.
    if (driven && !m_pChosenAction) m_pChosenAction = new ChosenActionRecord(this);
    if (!driven) {
        delete m_pChosenAction;
        m_pChosenAction = nullptr;
    }
}

// A side with a receiver wants an action even when it is not in possession.
bool Team::WantsChosenAction() const {
    return m_possessionState == kInPossession || GameServices::BallPlay().GetReceiver(m_index) != nullptr;
}

bool Team::OwnsCharacter(const Character* character) const {
    // The class check comes before the cast, because a character need not be a player.
    return character && character->IsA(CLASS_PLAYER) && static_cast<const Player*>(character)->GetTeam() == this;
}

// ---- Line-up ----

void Team::RenumberPlayers() {
    // A player's index has to match his slot, so this follows changes to the array.
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->SetIndex(i);
}

// Builds the object if it is missing, so a caller gets a valid reference even after a Release. The
// reference lasts until the next Release.
TeamAttackingness& Team::GetAttackingness() {
    if (!m_pAttackingness) {
        m_pAttackingness = new TeamAttackingness(this);
        m_pAttackingness->Rebuild();
    }
    return *m_pAttackingness;
}

void Team::RebuildFormationData() {
    if (m_pFormation) GameServices::TeamPlay().ReloadFormation(m_pFormation);
    if (m_pAttackingness) m_pAttackingness->Rebuild();
    // Both sides' marking records hold the other side's players.
    if (m_pMarking) m_pMarking->SyncPlayers();
    if (Team* other = GetOpponent())
        if (TeamMarking* marking = other->GetMarking()) marking->SyncPlayers();
    if (m_pSwitcher) m_pSwitcher->Rebuild();
}

void Team::RefreshFormation() {
    // The lines reload from the management formation; the re-seater
    // rebuilds the seating at its next run.
    RebuildFormationData();
}

// Brings the players into line with management's on-pitch list: those not listed leave, listed ids
// without a player get a new one, and the first id moves to the front. Entities of leaving players
// are gathered and used again for newcomers.
void Team::RefreshLineUp() {
    ManagementServices& management = GameServices::Management();
    int16_t ids[kMaxPlayers];
    int32_t listed = 0;
    // Negative ids are empty places and are dropped, closing the gaps: 12, -1, 7 becomes 12, 7.
    for (int32_t i = 0; i < kMaxPlayers; ++i) {
        const int16_t id = management.GetOnPitchPlayerId(m_index, i);
        if (id >= 0) ids[listed++] = id;
    }
    // An empty list keeps the present line-up; going on would remove the whole team.
    if (listed == 0) return;
    // Players no longer listed leave; their entities wait in the free slots.
    PlayerEntity* freed[kMaxPlayers];
    int32_t freedCount = 0;
    // Runs backwards because RemovePlayerAt shifts the later players down, and those have been
    // checked already.
    for (int32_t i = m_playerCount - 1; i >= 0; --i) {
        Player* player = m_pPlayers[i];
        bool found = false;
        for (int32_t j = 0; j < listed; ++j) found |= ids[j] == player->GetPlayerId();
        if (found) continue;
        if (player->GetController()) player->DetachController();
        if (TeamRole* role = player->GetTeamRole()) role->RemovePlayer(player);
        if (PlayerEntity* entity = player->GetEntity()) freed[freedCount++] = entity;
        // Taken from him before he is deleted: a player's end puts his entity on the scene's
        // deferred list, and this one is to be used again here.
        player->SetEntity(nullptr);
        RemovePlayerAt(i);
        delete player;
    }
    if (Player* takenOff = m_pTakenOff) {
        m_pTakenOff = nullptr;
        if (PlayerEntity* entity = takenOff->GetEntity()) freed[freedCount++] = entity;
        takenOff->SetEntity(nullptr);
        delete takenOff;
    }
    for (PlayerEntity*& slot : m_pEntitySlots)
        if (slot && freedCount < kMaxPlayers) freed[freedCount++] = slot, slot = nullptr;
    // Listed ids without a player get one, on a leaving player's entity.
    const bool computer = !HasHumanControllers();
    Player* newcomers[kMaxPlayers];
    int32_t newcomerCount = 0;
    for (int32_t j = 0; j < listed && m_playerCount < kMaxPlayers; ++j) {
        // Ids already on the pitch keep their player. The search leaves out the taken-off player,
        // who is gone by now.
        if (FindPlayerById(ids[j], 0)) continue;
        Player* player = new Player(this);
        // A substitute comes on in the entity the scene built for him.
        PlayerEntity* entity = PlayerEntity::TakeSubstitute(m_index, ids[j]);
        // With no entity built for him, the last freed one is used, and a new one is made when
        // none is left.
        if (!entity) entity = freedCount > 0 ? freed[--freedCount] : MakeEntity(m_index, m_playerCount);
        player->SetEntity(entity);
        m_pPlayers[m_playerCount++] = player;
        // The squad keeps its own order, so the newcomer's record is found
        // by his id rather than by his place in the line-up.
        int32_t recordSlot = -1;
        const StaticTeamData& squad = gMatchData.Team(m_index);
        for (int32_t slot = 0; slot < kNumSquadSlots && recordSlot < 0; ++slot)
            if (squad.players[slot].playerId == ids[j]) recordSlot = slot;
        // The number j is his place in the list and holds until RenumberPlayers below. The record
        // slot stays -1 if the squad does not contain his id.
        player->SetUp(j, Player::kDefaultRole, computer, true, recordSlot);
        newcomers[newcomerCount++] = player;
    }
    // Entities not needed go to the empty slots for a later change, one slot each, and those that
    // find no room are deleted.
    for (int32_t i = 0; i < freedCount; ++i) {
        bool kept = false;
        for (PlayerEntity*& slot : m_pEntitySlots)
            if (!slot && !kept) slot = freed[i], kept = true;
        if (!kept) delete freed[i];
    }
    // The player named first goes to the front and is the keeper.
    for (int32_t i = 1; i < m_playerCount; ++i)
        if (m_pPlayers[i]->GetPlayerId() == ids[0]) {
            Player* first = m_pPlayers[i];
            // Shifts the players before him up by one, so the others keep their order: A, B, C
            // with C named first becomes C, A, B.
            for (int32_t j = i; j > 0; --j) m_pPlayers[j] = m_pPlayers[j - 1];
            m_pPlayers[0] = first;
            break;
        }
    const MatchStartOptions* options = MatchStartOptions::m_pInstance;
    const bool keeper = !options || options->IsPlayerZeroKeeper(m_index);
    RenumberPlayers();
    for (int32_t i = 0; i < m_playerCount; ++i) {
        // The move to the front may have pushed the old keeper out of slot 0, so the default roles
        // are set again by slot.
        const int32_t wanted = i == 0 && keeper ? Player::kKeeperRole : Player::kDefaultRole;
        if (m_pPlayers[i]->GetDefaultRoleId() != wanted) m_pPlayers[i]->SetDefaultRoleId(wanted);
    }
    // Newcomers join the team's current role at once, numbered and with their
    // default roles: a presentation waits for the whole line-up in its role,
    // and a following role of the same kind takes over only the players its
    // predecessor held (a booking after the substitutions never ended).
    if (TeamRole* front = GetFrontRole())
        for (int32_t i = 0; i < newcomerCount; ++i) front->AddPlayer(newcomers[i]);
    RebuildFormationData();
    GameServices::TeamPlay().ResetOpponentDistances();
}

// Removes the ties that would otherwise point at the player once he is gone. It leaves his entity
// and his place in the array to the caller.
void Team::DetachLeavingPlayer(Player* player) {
    if (player->GetController()) player->DetachController();
    if (TeamRole* role = player->GetTeamRole()) role->RemovePlayer(player);
    // Nothing that outlives him may keep a player who has left: a sent-off
    // player is deleted at once.
    if (m_pGame) m_pGame->GetBall().ForgetCharacter(player);
    if (MatchPoints* points = MatchPoints::m_pInstance) points->ForgetPlayer(player);
    MotionUnit::UnregisterCharacter(player);
    if (MotionUnit::CPlanManager* manager = MotionUnit::CPlanManager::m_pInstance) manager->CancelPlansOf(player);
}

// Closes the gap and forgets the player without deleting him, so the caller must hold his pointer.
// The index has to be below m_playerCount.
void Team::RemovePlayerAt(int32_t index) {
    for (int32_t i = index + 1; i < m_playerCount; ++i) m_pPlayers[i - 1] = m_pPlayers[i];
    m_pPlayers[--m_playerCount] = nullptr;
}

void Team::RemoveDismissedPlayers() {
    bool removed = false;
    // Backwards, as in RefreshLineUp, so that removing a player does not move one still to be
    // checked.
    for (int32_t i = m_playerCount - 1; i >= 0; --i) {
        Player* player = m_pPlayers[i];
        const int32_t status = player->GetDisciplineStatus();
        if (status != Player::kSentOffSecondBooking && status != Player::kSentOffStraightRed) continue;
        if (PlayerEntity* entity = player->GetEntity()) {
            // The hidden entity is stored in an empty slot, from where RefreshLineUp can give it
            // to a newcomer; with no slot free it is deleted. The player lets go of it before he
            // is deleted himself.
            entity->Hide();
            bool kept = false;
            for (PlayerEntity*& slot : m_pEntitySlots)
                if (!slot && !kept) slot = entity, kept = true;
            if (!kept) delete entity;
            player->SetEntity(nullptr);
        }
        DetachLeavingPlayer(player);
        RemovePlayerAt(i);
        delete player;
        removed = true;
    }
    // With nobody sent off, the numbering and formation still hold and need no rebuilding.
    if (!removed) return;
    RenumberPlayers();
    RebuildFormationData();
}

void Team::TakeOffPlayer(Player* player) {
    int32_t at = -1;
    for (int32_t i = 0; i < m_playerCount; ++i)
        if (m_pPlayers[i] == player) at = i;
    // One taken-off player is held at a time, so another is refused until RefreshLineUp or Release
    // has dealt with the first.
    if (at < 0 || m_pTakenOff) return;
    DetachLeavingPlayer(player);
    RemovePlayerAt(at);
    // He stays alive outside the array, where FindPlayerById can still find him if asked to
    // include him.
    m_pTakenOff = player;
    if (PlayerEntity* entity = player->GetEntity()) entity->Hide();
    RenumberPlayers();
    RebuildFormationData();
}

void Team::StopPlayerTimers() {
    for (int32_t i = 0; i < m_playerCount; ++i) m_pPlayers[i]->SetTimer(-1.0f);
}

// Works out afresh who has the ball, trying the second holder, then the holder, then the reception
// winner. The first one found settles it, so if he is an opponent the result is null.
void Team::UpdateBallPlayer() {
    m_pBallPlayer = nullptr;
    if (!m_pGame) return;
    const Ball& ball = m_pGame->GetBall();
    Character* character = ball.GetSecondHolder();
    if (!character) character = ball.GetHolder();
    if (!character) character = GameServices::BallPlay().GetReceptionWinner();
    if (character && character->IsA(CLASS_PLAYER) && static_cast<Player*>(character)->GetTeam() == this)
        m_pBallPlayer = static_cast<Player*>(character);
}

void Team::MarkPlayerHurt(Player* player) {
    // With bookings turned off in the match settings, hurt players are not recorded and no event
    // is sent.
    if (!player || gMatchData.settings.bookings == 0) return;
    player->SetHurt(true);
    ++m_hurtCount;
    EventManager::ms_instance.Emit(SquadChangeEvent{player->GetPlayerId(), m_index, 1});
}

// ---- Queries ----

Team* Team::GetOpponent() const { return m_pGame ? m_pGame->GetTeam(1 - m_index) : nullptr; }

Player* Team::FindPlayerById(int32_t id, int32_t includeTakenOff) const {
    for (int32_t i = 0; i < m_playerCount; ++i)
        if (m_pPlayers[i]->GetPlayerId() == id) return m_pPlayers[i];
    if (includeTakenOff && m_pTakenOff && m_pTakenOff->GetPlayerId() == id) return m_pTakenOff;
    return nullptr;
}

// Looks at slot 0 alone, as that is where the line-up code puts a keeper. The result is null if
// the player there has another default role.
Player* Team::GetKeeper() const {
    return m_playerCount > 0 && m_pPlayers[0]->GetDefaultRoleId() == Player::kKeeperRole ? m_pPlayers[0] : nullptr;
}

// The goal and the two areas are looked up by m_pitchEnd at each call, so they follow a change of
// that end. Without a pitch the result is null.
const PitchGoal* Team::GetOwnGoal() const { return Pitch::m_pInstance ? &Pitch::m_pInstance->GetGoal(m_pitchEnd) : nullptr; }

const PitchPenaltyArea* Team::GetOwnPenaltyArea() const {
    return Pitch::m_pInstance ? &Pitch::m_pInstance->GetPenaltyArea(m_pitchEnd) : nullptr;
}

const PitchGoalArea* Team::GetOwnGoalArea() const {
    return Pitch::m_pInstance ? &Pitch::m_pInstance->GetGoalArea(m_pitchEnd) : nullptr;
}

}  // namespace Ai
