#include "manage/season/SeasonLink.h"

#include "manage/season/SeasonAdmin.h"

uint16_t SeasonLink::CurrentDay() const { return gpSeason->GetCurrentDate(); }

int SeasonLink::SeasonState() const { return static_cast<int>(gpSeason->GetMode()); }

int16_t SeasonLink::HumanTeamId() const {
    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    return humans.empty() ? -1 : static_cast<int16_t>(humans.front());
}

SeasonLink& SeasonLink::Instance() {
    static SeasonLink link;
    return link;
}
