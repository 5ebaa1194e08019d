#pragma once
// What the stats database asks of the management game (transfer market,
// season, rewards) and tells it. The defaults answer as when no season is
// running: the market inactive, no human club, no rewards, every player's
// transfer status 0.
// The management game installs its own (manage/season/SeasonLink.h).
#include <cstdint>

// The transfer market's judgement of whether a player of a nationality would
// move to a club of a country (a random draw on the market's seed).
class CountryRefusal {
public:
    virtual ~CountryRefusal() = default;
    virtual bool Refuses(int nationality, int country) = 0;
};

class ManagementLink {
public:
    virtual ~ManagementLink() = default;

    // The season's current day number (ages, values). Default: 10 July
    // 2004 (day 38177 of the game's calendar), the first season's start.
    virtual uint16_t CurrentDay() const { return 38177; }
    virtual bool IsTransferMarketActive() const { return false; }
    virtual int SeasonState() const { return 0; }
    // The human club's team id, -1 without one.
    virtual int16_t HumanTeamId() const { return -1; }
    virtual bool IsRewardEnabled(int /*reward*/) const { return false; }
    virtual void DisableReward(int /*reward*/) {}

    virtual int GetPlayerTransferStatus(int16_t /*player*/) const { return 0; }
    virtual void SetPlayerTransferStatus(int16_t /*player*/, int /*status*/) {}
    // The country-relationship draw: true when a player of the nationality
    // refuses a move to a club of the country. The market installs its
    // judgement while it lives; without it nobody refuses.
    virtual bool CountryRefuses(int nationality, int country) {
        return countryRefusal ? countryRefusal->Refuses(nationality, country) : false;
    }
    CountryRefusal* countryRefusal = nullptr;

    // A transfer's steps the market and the season follow.
    virtual void MovePlayerToBackOfSquad(int16_t /*team*/, int16_t /*player*/) {}
    virtual void RemoveFromShortList(int16_t /*player*/) {}
    virtual void RecordTransfer(int16_t /*player*/, int16_t /*otherTeam*/, bool /*bought*/, uint32_t /*fee*/) {}
    virtual void PlayerMoved(int16_t /*player*/, int16_t /*from*/, int16_t /*to*/) {}
    // The match data's home team is to be rebuilt from a team (after a
    // transfer) or one squad slot refreshed (a new player).
    virtual void ReloadHomeTeam(int16_t /*team*/) {}
    virtual void RefreshHomeTeamSlot(int16_t /*team*/, int /*slot*/) {}

    // Form (-10..10) from the season statistics; 0 without a season.
    virtual int GetPlayerForm(int16_t /*player*/) const { return 0; }
    virtual void SetPlayerForm(int16_t /*player*/, int /*form*/) {}

    // Retirement takes a player off the transfer market's lists.
    virtual void RemoveFromTransferLists(int16_t /*player*/) {}

    // A team's wage bill for a fixture, in base units, and the human club's
    // finance totals of a fixture (stored units of the game currency).
    virtual uint32_t GetTeamWages(int16_t /*team*/) const { return 0; }
    virtual void RecordFixtureFinances(uint32_t /*income*/, uint32_t /*wages*/) {}

    // The state of the linear congruential generator the transfer market
    // shares with retirement; the management game answers the program's
    // one shared seed.
    uint32_t transferMarketSeed = 0;
    virtual uint32_t& TransferMarketSeed() { return transferMarketSeed; }

    // The full preparation of a load runs unless the market is active
    // outside season states 3 and 4.
    bool FullPreparationRuns() const {
        return !IsTransferMarketActive() || SeasonState() == 3 || SeasonState() == 4;
    }
};
