#pragma once
// The season's answers to the transfer market, read from gSeason: today's
// index, a club's competition days, its league and table position, the
// human club. The season statistics' rankings are not kept yet, so every
// player is unranked.
#include "manage/transfers/TransfersManager.h"

class SeasonTransferQueries : public TransferSeasonQueries {
public:
    int TodayIndex() const override;
    bool CompetitionSpan(int16_t club, int& first, int& last) const override;
    int LeagueOf(int16_t club) const override;
    int LeaguePosition(int16_t club) const override;
    int LeagueTeams(int league) const override;
    int HumanMainCompetition() const override;
    int16_t HumanClub() const override;
};
