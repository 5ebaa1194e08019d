// The two globals of this folder, in the management game's construction
// order: the cheats before the rewards.
#include "manage/rewards/CheatHandler.h"
#include "manage/rewards/RewardHandler.h"

CheatHandler gCheatHandler;
RewardHandler gRewardHandler;
