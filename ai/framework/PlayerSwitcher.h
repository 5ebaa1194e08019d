#pragma once
// Which player a human controller moves to next. Stand-in until the switcher
// lands: its timers and a record per player that can be stopped.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"

namespace Ai {

class Player;
class Team;

class PlayerSwitcher {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    explicit PlayerSwitcher(Team* team) : m_pTeam(team) {}
    void StartTimers() { ++m_timerStarts; }
    void StopRecordFor(Player* player) { (void)player; }
    // The line-up changed.
    void Rebuild() {}
    int32_t GetTimerStartCount() const { return m_timerStarts; }
    Team* GetTeam() const { return m_pTeam; }

private:
    Team* m_pTeam;
    int32_t m_timerStarts = 0;
};

}  // namespace Ai
