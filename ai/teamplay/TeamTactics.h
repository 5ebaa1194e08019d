#pragma once
// The per-team helpers of team play: marking (TeamMarking.h), attackingness
// (the team situation, TeamSituation.h), the support planner and player
// rotation (SupportPlanner.h), the one-two tracker and the tackling-anger
// record. The last two are stand-ins until team play lands: they keep the
// little state their callers read.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamSituation.h"

namespace Ai {

class Player;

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

// The team's record of how angry each player is about being tackled.
class TeamTacklingAnger {
public:
    static constexpr int32_t kMaxPlayers = 11;
    void Resize(int32_t count) { m_count = count < kMaxPlayers ? (count < 0 ? 0 : count) : kMaxPlayers; }
    int32_t GetCount() const { return m_count; }
    void Clear() { m_count = 0; }
    TacklingAngerAssessment& GetAssessment() { return m_assessment; }

private:
    TacklingAngerAssessment m_assessment;
    float m_levels[kMaxPlayers] = {};
    int32_t m_count = 0;
};

}  // namespace Ai
