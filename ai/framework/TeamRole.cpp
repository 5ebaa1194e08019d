/*
 * Keeps a team's players under one game state, gives them player roles, hands them on to a newer
 * role and turns the team-wide strategy input into a new strategy or formation. Players arrive
 * through AddPlayer and leave through RemovePlayer or TransferPlayers, which keep m_pPlayers
 * packed up to m_playerCount. A transfer calls AddPlayer on the newer role, so the receiver
 * chooses the player role. Enter and Exit bracket the time the input sets are bound.
 */
#include "ai/framework/TeamRole.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/AiController.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/Team.h"
#include "core/Vector3.h"
#include "data/MatchData.h"
#include "screens/MatchNotices.h"

namespace Ai {

namespace {
// The match mode in which the strategy and formation are not the user's.
constexpr int32_t kFixedTacticsMatchOption = 4;
}  // namespace

void TeamRole::Enter() {
    if (PlayerSwitcher* switcher = m_pTeam ? m_pTeam->GetPlayerSwitcher() : nullptr) switcher->Reset();
    m_inputHandler.AddInputSets(GetAiTime());
}

void TeamRole::Exit() { m_inputHandler.RemoveInputSets(); }

int32_t TeamRole::SelectPlayerRole(Player* player) {
    (void)player;
    return GetDefaultPlayerRoleId();
}

Player* TeamRole::SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                        float directionZ) {
    (void)controller, (void)preference, (void)directionX, (void)directionZ;
    if (!m_pTeam) return nullptr;
    return m_pTeam->GetAttackingness().GetFirstCpuPlayer();
}

Player* TeamRole::SelectThroughSwitcher(Controller* controller, int32_t preference, float directionX,
                                        float directionZ) {
    if (PlayerSwitcher* switcher = m_pTeam ? m_pTeam->GetPlayerSwitcher() : nullptr)
        if (Player* player = switcher->SelectPlayer(controller, Vector3(directionX, 0.0f, directionZ, 0.0f), true))
            return player;
    // The qualified name skips virtual dispatch; an override that calls this helper would
    // otherwise be entered again from here without end.
    return TeamRole::SelectPlayerToControl(controller, preference, directionX, directionZ);
}

void TeamRole::Install() {
    if (m_pTeam) m_pTeam->SetTeamRole(this);
}

bool TeamRole::HasPlayer(const Player* player) const {
    for (int32_t i = 0; i < m_playerCount; ++i)
        if (m_pPlayers[i] == player) return true;
    return false;
}

void TeamRole::RemovePlayer(Player* player) {
    for (int32_t i = 0; i < m_playerCount; ++i) {
        if (m_pPlayers[i] != player) continue;
        for (int32_t j = i + 1; j < m_playerCount; ++j) m_pPlayers[j - 1] = m_pPlayers[j];
        m_pPlayers[--m_playerCount] = nullptr;
        // Cleared only while it still names this role, so a player already given to another role
        // keeps that one.
        if (player->GetTeamRole() == this) player->SetTeamRole(nullptr);
        return;
    }
}

// The time grows after the walk, so the first call asks the players with 0 and the next with one
// frame's time. A player who refuses stays in the list.
void TeamRole::TransferPlayers(TeamRole* newer) {
    if (!newer) return;
    const int32_t newerId = newer->GetClassRecord().GetId();
    for (int32_t i = 0; i < m_playerCount;) {
        Player* player = m_pPlayers[i];
        if (player->CanLeaveTeamRole(newerId, m_handOverTime) == 0) {
            ++i;
            continue;
        }
        // i stays put because the next player slides into the freed slot: when B leaves A, B, C, C
        // lands at index 1 and is tested next.
        for (int32_t j = i + 1; j < m_playerCount; ++j) m_pPlayers[j - 1] = m_pPlayers[j];
        m_pPlayers[--m_playerCount] = nullptr;
        newer->AddPlayer(player);
    }
    m_handOverTime += GameServices::Program().GetSecondsPerFrame();
}

void TeamRole::AddPlayer(Player* player) {
    if (!player || HasPlayer(player) || m_playerCount == kMaxPlayers) return;
    // 1.
    player->SetTeamRole(this);
    if (ReplacesImmediately() && player->GetController()) player->DetachController();
    // 2.
    int32_t at = m_playerCount;
    // Keeps the list in GetIndex order: with 0, 3 and 7 held and 5 arriving, at becomes 2 and 7
    // moves to slot 3.
    for (int32_t i = 0; i < m_playerCount; ++i)
        if (m_pPlayers[i]->GetIndex() > player->GetIndex()) {
            at = i;
            break;
        }
    for (int32_t i = m_playerCount; i > at; --i) m_pPlayers[i] = m_pPlayers[i - 1];
    m_pPlayers[at] = player;
    ++m_playerCount;
    // 3.
    PlayerRole* told = player->GetPendingRole() ? player->GetPendingRole() : player->GetCurrentRole();
    // A pending role is told in preference to the current one. A non-zero answer ends the
    // hand-over here, with no new player role selected.
    if (told && told->OnTeamRoleChange(this) != 0) return;
    // 4.
    const int32_t roleId = SelectPlayerRole(player);
    if (player->CanChangeRole(roleId)) player->ChangeRole(roleId);
}

void TeamRole::RebindInputs(bool controllerJoined) {
    m_inputHandler.RemoveInputSets();
    if (controllerJoined) m_inputHandler.AddInputSets(GetAiTime());
}

void TeamRole::FinishRunningActions(TeamRole* newer) {
    (void)newer;
    for (int32_t i = 0; i < m_playerCount; ++i) {
        Player* player = m_pPlayers[i];
        if (player->GetCurrentAction()) player->FinishAction();
    }
}

void TeamRole::RegisterInputHandlers(InputSet& set) {
    set.Bind("CHANGESTRATEGY", this, &TeamRole::OnChangeStrategyInput);
}

int32_t TeamRole::OnChangeStrategyInput(InputTrigger* trigger) {
    const float* d = trigger->GetDirectionRecorded();
    return OnChangeStrategy(d[0], d[2]);
}

int32_t TeamRole::StepStrategy(int32_t strategy, bool up) {
    const int32_t next = strategy + (up ? 1 : -1);
    // Wraps at both ends: 5 up gives 6, which becomes 0, and 0 down gives -1, which becomes 5.
    if (next < 0) return kStrategyCount - 1;
    if (next >= kStrategyCount) return 0;
    return next;
}

// The larger axis picks the setting: (0.8, 0.3) steps the strategy up, (0.3, -0.8) steps the
// formation down. Equal sizes go to the formation.
int32_t TeamRole::OnChangeStrategy(float directionX, float directionZ) {
    if (gMatchData.matchOption == kFixedTacticsMatchOption) return 0;
    if (Game* game = Game::m_pInstance) {
        // The shoot-out blocks changes as the previous state too; the penalty state does so only
        // while current.
        if (game->GetPreviousStateId() == CLASS_GSPENALTYSHOOTOUT || game->GetStateId() == CLASS_GSPENALTYSHOOTOUT ||
            game->GetStateId() == CLASS_GSPENALTY)
            return 0;
    }
    if (!m_pTeam) return 0;
    const int32_t side = m_pTeam->GetIndex();
    ManagementServices& management = GameServices::Management();
    if (std::fabs(directionX) > std::fabs(directionZ)) {
        const int32_t strategy = StepStrategy(management.GetStrategy(side), directionX > 0.0f);
        management.SetStrategy(side, strategy);
        ShowStrategyNotice(side, strategy);
        return 0;
    }
    int32_t lines[3] = {0, 0, 0};
    // On false, neither the notice nor the team's formation refresh follows.
    if (!management.StepFormation(side, directionZ > 0.0f, lines)) return 0;
    ShowFormationNotice(side, lines[0], lines[1], lines[2]);
    m_pTeam->RefreshFormation();
    return 0;
}

}  // namespace Ai
