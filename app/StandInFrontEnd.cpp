#include "app/StandInFrontEnd.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProfileCard.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "menu/PadMenu.h"

void StandInSetUpNextMatch() {
    // TODO(frontend): the front-end program reads the database as it starts.
    if (!gStatsDatabase.IsLoaded()) gStatsDatabase.LoadDataForOutgame();
    const int16_t home = gUserProfile.defaultTeamA, away = gUserProfile.defaultTeamB;
    gMatchData.ResetValues();
    gMatchData.ResetTwoPlayer();
    // The pads' sides and users are taken for the match from here on.
    PadMenu::m_ConfigModified = false;
    gMatchData.LoadHomeTeamFullData(home);
    gMatchData.LoadAwayTeamFullData(away);
    gMatchData.ChooseKits();
    gUserProfile.AddOfflineExhibitionFavourite(gMatchData.AwayTeam().teamId);
    gUserProfile.AddOfflineExhibitionFavourite(gMatchData.HomeTeam().teamId);
    const char* stadium = "none";
    if (Stadiums* stadiums = Stadiums::m_instance; stadiums != nullptr && stadiums->Count() > 0) {
        stadiums->SavePickedStadium(stadiums->GetTeamsStadium(gMatchData.HomeTeam().teamId));
        stadium = Stadiums::m_PickedStadium.resourceName;
    }
    const std::string homeName = gStatsDatabase.GetTeamTeamName(gMatchData.HomeTeam().teamId).Ascii();
    const std::string awayName = gStatsDatabase.GetTeamTeamName(gMatchData.AwayTeam().teamId).Ascii();
    LogPrintf(kLogInfo, "ogmenus: next match: %s (%d) against %s (%d), kits %d, stadium %s\n", homeName.c_str(),
              gMatchData.HomeTeam().teamId, awayName.c_str(), gMatchData.AwayTeam().teamId,
              gMatchData.GetHomeAndAwayShirtCombination(), stadium);
    // The recent teams changed: the front end saves before the match.
    SaveUserProfileToCard();
    // A friendly: its teams and game-end rule (the match option) from the
    // match data.
    gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
}
