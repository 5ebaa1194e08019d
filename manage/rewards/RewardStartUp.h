#pragma once
// What start-up does for the rewards, once the user profile is loaded: read
// the rewards, the token awards and the cheats (in that order), take the
// balance and the bought rewards back from the profile, and install the
// hooks through which the stats database and the profile reach the rewards
// (data never calls the management code itself).
#include "data/ManagementLink.h"

// The stats database's questions about rewards, answered by gRewardHandler.
// The season's own link derives from this one.
class RewardManagementLink : public ManagementLink {
public:
    bool IsRewardEnabled(int reward) const override;
    void DisableReward(int reward) override;
    // A sold player goes to the back of his squad; the human club's squad
    // is prepared again after a transfer.
    void MovePlayerToBackOfSquad(int16_t team, int16_t player) override;
    void ReloadHomeTeam(int16_t team) override;
};

struct RewardStartUpCounts {
    int rewards = 0;
    int tokenAwards = 0;
    int cheats = 0;
};
RewardStartUpCounts LoadRewardsAndCheats();

// The hooks alone: the database's link and the profile's save preparation.
void InstallRewardHooks();
