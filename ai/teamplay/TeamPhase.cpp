#include "ai/teamplay/TeamPhase.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"

namespace Ai {

void TeamPhase::Reset() {
    m_mode = -1;
    m_transitionTime = 1.0f;
}

void TeamPhase::Update() {
    const Team* team = m_pOwner ? m_pOwner->GetTeam() : nullptr;
    if (!team) return;
    const int32_t wanted = team->GetPossessionState() == Team::kInPossession ? 0 : 2;
    const float now = GetAiTime();
    if (m_mode < 0 || (m_mode < 2) != (wanted < 2)) m_groupChangeTime = now;
    m_mode = wanted;
    m_decisionTime = now;
}

}  // namespace Ai
