#pragma once
// The per-team helpers of team play: marking (TeamMarking.h), attackingness
// (the team situation, TeamSituation.h), the support planner and player
// rotation (SupportPlanner.h), the one-two tracker (OneTwoTracker.h) and the
// tackling-anger record. The last is a stand-in until team play lands: it
// keeps the little state its callers read.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/OneTwoTracker.h"
#include "ai/teamplay/TeamAssessments.h"
#include "ai/teamplay/TeamMarking.h"
#include "ai/teamplay/TeamSituation.h"

namespace Ai {

class Player;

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
