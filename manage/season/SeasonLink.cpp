#include "manage/season/SeasonLink.h"

#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"

uint16_t SeasonLink::CurrentDay() const { return gpSeason->GetCurrentDate(); }

int SeasonLink::SeasonState() const { return static_cast<int>(gpSeason->GetMode()); }

int16_t SeasonLink::HumanTeamId() const {
    const TeamIdList& humans = gpSeason->GetHumanTeamIds();
    return humans.empty() ? -1 : static_cast<int16_t>(humans.front());
}

int SeasonLink::GetPlayerForm(int16_t player) const {
    const BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(player);
    return basic ? basic->form : 0;
}

void SeasonLink::SetPlayerForm(int16_t player, int form) {
    if (BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(player))
        basic->form = static_cast<int8_t>(form < -128 ? -128 : form > 127 ? 127 : form);
}

void SeasonLink::PlayerMoved(int16_t player, int16_t /*from*/, int16_t to) {
    gSeasonStatistics.RemovePlayerStatsRecords(player);
    if (to >= 0) gSeasonStatistics.AddPlayerStatsRecord(player, static_cast<uint16_t>(to));
}

SeasonLink& SeasonLink::Instance() {
    static SeasonLink link;
    return link;
}
