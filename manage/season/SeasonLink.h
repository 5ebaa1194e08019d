#pragma once
// What the stats database reads of the management game: the current day of
// the season that gpSeason points to (10 July 2004 until a season is set
// up), the season mode as its state and the first human team; the players'
// form and a transfer's season record go to the season statistics. Start-up and
// the tools install it in gStatsDatabase; later parts fill the other hooks.
// The reward questions are answered as the rewards' own link answers them.
#include "manage/rewards/RewardStartUp.h"

class SeasonLink : public RewardManagementLink {
public:
    uint16_t CurrentDay() const override;
    int SeasonState() const override;
    int16_t HumanTeamId() const override;
    // A player's form is the form byte of his compact season entry.
    int GetPlayerForm(int16_t player) const override;
    void SetPlayerForm(int16_t player, int form) override;
    // A transferred player's season record moves to his new team.
    void PlayerMoved(int16_t player, int16_t from, int16_t to) override;

    // The one instance.
    static SeasonLink& Instance();
};
