#pragma once
// The per-team helpers of team play: marking (TeamMarking.h), attackingness
// (the team situation, TeamSituation.h), the one-two tracker, the support
// planner and the ability rotation, and the tackling-anger list
// (TacklingAnger.h). The one-two tracker, the planner and the rotation are
// stand-ins until team play lands: they keep the little state their callers
// read.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamSituation.h"
#include "ai/teamplay/TacklingAnger.h"

namespace Ai {

class Player;

#define AI_TEAMPLAY_ON_AI_HEAP                                                  \
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); } \
    static void operator delete(void* p) { FreeOnAiHeap(p); }

class OneTwoTracker {
public:
    // Pairs started in quick succession beyond this are not reported as
    // fresh starts.
    static constexpr int32_t kRepeatLimit = 2;

    // The runner passed to the return passer, who is to play the ball back
    // (kind: 0 a through ground pass, 1 an air pass). True while the pair
    // is not a repeat beyond the limit (the stand-in counts no repeats).
    bool Start(int32_t kind, Player* runner, Player* returnPasser) {
        m_pRunner = runner;
        m_pReturnPasser = returnPasser;
        m_kind = kind;
        m_state = 0;
        m_trigger = 0;
        m_active = 1;
        return true;
    }
    // Whether the runner and the return passer may start a pair now. The
    // stand-in asks only for two different players.
    bool CanStart(const Player* runner, const Player* returnPasser) const {
        return runner && returnPasser && runner != returnPasser;
    }
    void Update() {}
    // Ends the tracked pair; with keepReceiver the runner's human control
    // is left where it is. Always -1.
    int32_t Stop(int32_t keepReceiver = 0) {
        (void)keepReceiver;
        m_active = 0;
        m_kind = -1;
        m_trigger = 0;
        m_pRunner = m_pReturnPasser = nullptr;
        return -1;
    }
    void OnBallTouched() { ++m_touches; }
    int32_t IsActive() const { return m_active; }
    // The runner made the first pass and receives the return; the return
    // passer received the first pass and plays it back.
    Player* GetRunner() const { return m_active ? m_pRunner : nullptr; }
    Player* GetReturnPasser() const { return m_active ? m_pReturnPasser : nullptr; }
    // The first pass's receiver, the runner's partner: the return passer.
    Player* GetReceiver() const { return GetReturnPasser(); }
    int32_t GetTouchCount() const { return m_touches; }
    // The return pass's kind (-1 none, 0 through ground pass, 1 air pass),
    // the tracker's state and the runner's trigger.
    int32_t GetKind() const { return m_kind; }
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    int32_t GetTrigger() const { return m_trigger; }
    void SetTrigger(int32_t trigger) { m_trigger = trigger; }

private:
    int32_t m_kind = -1;
    int32_t m_state = 0;
    int32_t m_trigger = 0;
    Player* m_pRunner = nullptr;
    Player* m_pReturnPasser = nullptr;
    int32_t m_active = 0;
    int32_t m_touches = 0;
};

class SupportPlanner {
public:
    AI_TEAMPLAY_ON_AI_HEAP
    void Reset() { m_pSlots[0] = m_pSlots[1] = m_pSlots[2] = nullptr; }
    // The three slots are released before the planner.
    void ReleaseSlots() { Reset(); }
    Player* m_pSlots[3] = {nullptr, nullptr, nullptr};
};

class AbilityRotation {
public:
    AI_TEAMPLAY_ON_AI_HEAP
    void Reset() { m_next = 0; }

private:
    int32_t m_next = 0;
};

#undef AI_TEAMPLAY_ON_AI_HEAP

}  // namespace Ai
