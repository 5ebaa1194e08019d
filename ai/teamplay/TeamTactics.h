#pragma once
// The per-team helpers of team play: marking (TeamMarking.h), attackingness
// (the team situation, TeamSituation.h), the one-two tracker
// (OneTwoTracker.h), the support planner, the ability rotation and the
// tackling-anger record. The last three are stand-ins until team play lands:
// they keep the little state their callers read.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamSituation.h"

namespace Ai {

class Player;

#define AI_TEAMPLAY_ON_AI_HEAP                                                  \
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); } \
    static void operator delete(void* p) { FreeOnAiHeap(p); }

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

#undef AI_TEAMPLAY_ON_AI_HEAP

}  // namespace Ai
