#pragma once
// The front-end module's player-statistics editor, which the stat sliders
// ask about the skill budget: reached by symbol, only while the module is
// loaded.
#include <cstdint>

class MenuInfo;

namespace edit_player_stats {

// KzEditPlayerStatsMenu's class record, null without the module.
const MenuInfo* Record();
// Recomputes the budget and answers what is left; false without the module.
bool CalcSkillRemaining(int32_t* remaining);

}  // namespace edit_player_stats
