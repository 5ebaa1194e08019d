/*
 * Times one activity from two stamps of AI time and emits an event when it starts or stops. Start,
 * Stop and Cancel set the stamps and then call the hooks, where each power bar sends its own event
 * type. The hooks read the side from m_pPlayer, so it must be set before OnStart and cleared only
 * after OnStop.
 */
#include "ai/framework/TimedActivity.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Player.h"
#include "core/EventManager.h"

namespace Ai {

int32_t TimedActivity::Start(Player* player) {
    if (IsRunning()) return 0;
    m_startTime = GetAiTime();
    m_stopTime = kUnset;
    m_pPlayer = player;
    OnStart(player);
    return 1;
}

int32_t TimedActivity::Stop() {
    if (!IsRunning()) return 0;
    m_stopTime = GetAiTime();
    OnStop();
    return 1;
}

int32_t TimedActivity::Cancel(Player* player) {
    if (!IsRunning() || m_pPlayer != player) return 0;
    m_startTime = kUnset;
    m_stopTime = kUnset;
    // The stopped event still names the player's side.
    OnStop();
    m_pPlayer = nullptr;
    return 1;
}

// Started at 12.0 and stopped at 13.5 gives 1.5. With no start stamp the result is huge, about
// 9e20.
float TimedActivity::GetDuration() const {
    if (m_stopTime >= 0.0f) return m_stopTime - m_startTime;
    return GetAiTime() - m_startTime;
}

int32_t TimedActivity::GetPlayerSide() const { return m_pPlayer ? m_pPlayer->GetTeamIndex() : -1; }

void PowerBar::OnStop() { EventManager::ms_instance.Emit(PowerBarEvent{kStopped, GetPlayerSide()}); }
void PowerBar::OnStart(Player* player) {
    (void)player;
    EventManager::ms_instance.Emit(PowerBarEvent{kStarted, GetPlayerSide()});
}

void SecondPowerBar::OnStop() { EventManager::ms_instance.Emit(SecondPowerBarEvent{kStopped, GetPlayerSide()}); }
void SecondPowerBar::OnStart(Player* player) {
    (void)player;
    EventManager::ms_instance.Emit(SecondPowerBarEvent{kStarted, GetPlayerSide()});
}

}  // namespace Ai
