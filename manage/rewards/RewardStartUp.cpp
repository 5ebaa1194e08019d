/*
 * Connects the reward and cheat handlers to the data layer at start-up. Questions from the stats
 * database come in through a link object that forwards them to the global handlers, and the
 * profile reaches the rewards through a plain function installed as its hook.
 */
#include "manage/rewards/RewardStartUp.h"

#include "data/StatsDatabase.h"
#include "data/StaticTeamData.h"
#include "data/UserProfile.h"
#include "manage/match/MatchManager.h"
#include "manage/rewards/CheatHandler.h"
#include "manage/rewards/RewardHandler.h"

namespace {

// The database is given this object's address, so it needs static lifetime.
RewardManagementLink gRewardLink;

void StoreRewards(UserProfile& profile) { gRewardHandler.StoreInUserProfile(profile); }

}  // namespace

bool RewardManagementLink::IsRewardEnabled(int reward) const {
    return gRewardHandler.IsEnabled(static_cast<RewardNames::Id>(reward));
}

void RewardManagementLink::DisableReward(int reward) {
    gRewardHandler.DisableReward(static_cast<RewardNames::Id>(reward));
}

void RewardManagementLink::MovePlayerToBackOfSquad(int16_t team, int16_t player) {
    // The seller is loaded whatever the home slot held (on a transfer day
    // it holds the buyer).
    gMatchManager.InitHomeTeamForTransfers(team, false, false);
    gMatchManager.GetTeamManager(0).MovePlayerOut(player);
}

void RewardManagementLink::ReloadHomeTeam(int16_t team) { gMatchManager.InitHomeTeam(team, false, false); }

void InstallRewardHooks() {
    gStatsDatabase.SetManagementLink(&gRewardLink);
    UserProfile::SetPrepareForSaveHook(&StoreRewards);
}

RewardStartUpCounts LoadRewardsAndCheats() {
    gRewardHandler.LoadRewards(RewardHandler::kRewardsFile);
    gRewardHandler.LoadTokenAwards(RewardHandler::kTokenAwardsFile);
    gCheatHandler.LoadCheats(CheatHandler::kCheatsFile);
    gRewardHandler.RestoreFromUserProfile(gUserProfile);
    // The hooks go in after the restore, so a save they serve copies out rewards already read back
    // from the profile.
    InstallRewardHooks();
    // The token award figure is the constant kCount, not a number asked of the handler.
    return {gRewardHandler.GetNumberOfRewards(), TokenAwards::kCount, gCheatHandler.GetNumberOfCheats()};
}
