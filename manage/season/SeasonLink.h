#pragma once
// What the stats database reads of the management game: the current day of
// the season that gpSeason points to (10 July 2004 until a season is set
// up), the season mode as its state and the first human team; the players'
// form and a transfer's season record go to the season statistics; the
// transfer market answers for its records, wages and the human club's money.
// Start-up and the tools install it in gStatsDatabase.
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

    // The transfer market: active while its state is not 0; a player's
    // status and short list from the manager (the link's own answers
    // without one); a human transfer's history item and fee; a retired
    // player off every list; wages and the human club's fixture money.
    bool IsTransferMarketActive() const override;
    int GetPlayerTransferStatus(int16_t player) const override;
    void SetPlayerTransferStatus(int16_t player, int status) override;
    void RemoveFromShortList(int16_t player) override;
    void RecordTransfer(int16_t player, int16_t otherTeam, bool bought, uint32_t fee) override;
    void RemoveFromTransferLists(int16_t player) override;
    uint32_t GetTeamWages(int16_t team) const override;
    void RecordFixtureFinances(uint32_t income, uint32_t wages) override;
    // Retirement steps the seed the market steps.
    uint32_t& TransferMarketSeed() override;

    // The one instance.
    static SeasonLink& Instance();
};
