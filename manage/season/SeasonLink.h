#pragma once
// What the stats database reads of the management game: the current day of
// the season that gpSeason points to (10 July 2004 until a season is set
// up), the season mode as its state and the first human team. Start-up and
// the tools install it in gStatsDatabase; later parts fill the other hooks.
#include "data/ManagementLink.h"

class SeasonLink : public ManagementLink {
public:
    uint16_t CurrentDay() const override;
    int SeasonState() const override;
    int16_t HumanTeamId() const override;

    // The one instance.
    static SeasonLink& Instance();
};
