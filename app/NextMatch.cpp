/*
 * Turns a match document into match data, profile settings and pad sides, then runs the
 * preparation that the menus' kick-off also uses. The document is fully read and checked before
 * the match data is touched, so a bad value stops the program first. The chosen name and the
 * choose-sides answer are kept in file-level variables between calls. Preparation expects the
 * match settings and pad sides to be in place already, because it stores the pads, loads the teams
 * and sets up the match administration from them.
 */
#include "app/NextMatch.h"

#include <string>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProfileCard.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/MatchServices.h"
#include "menu/PadMenu.h"

namespace {

// Both bounds are inclusive. A null root counts as a missing element and stops the program with
// the same message.
int32_t ReadValue(const XmlNode* root, const char* source, const char* name, int32_t low, int32_t high) {
    const XmlNode* node = root ? root->SelectSingleNode(name) : nullptr;
    if (node == nullptr) FatalErrorf("%s: no %s element", source, name);
    const int32_t value = node->NodeIntValue();
    if (value < low || value > high) FatalErrorf("%s: %s %d is not one of %d to %d", source, name, value, low, high);
    return value;
}

// Gives -1 only when the element is absent; one that is present must still pass the range check.
// The root must not be null here, which ReadNextMatchSettings makes sure of before its first call.
int32_t ReadOptionalValue(const XmlNode* root, const char* source, const char* name, int32_t low, int32_t high) {
    return root->SelectSingleNode(name) ? ReadValue(root, source, name, low, high) : -1;
}

std::string gNextMatchName;
// Set only from a document, so preparing a match directly through PrepareNextMatch leaves the last
// answer in place.
bool gChooseSides = false;

}  // namespace

void SetNextMatchName(const std::string& name) { gNextMatchName = name; }

bool NextMatchChoosesSides() { return gChooseSides; }

// Differs from the path below for an empty name: that still yields the demo document, but does not
// count as a named match.
bool NextMatchNamed() { return !gNextMatchName.empty(); }

std::string NextMatchDocumentPath() {
    // A name of "cup" gives "menus/matches/cup.xml".
    if (gNextMatchName.empty() || gNextMatchName == "demo") return kNextMatchDocument;
    return "menus/matches/" + gNextMatchName + ".xml";
}

NextMatchSettings ReadNextMatchSettings(const XmlNode* root, const char* source) {
    if (root == nullptr) FatalErrorf("%s: the document is empty", source);
    NextMatchSettings s;
    // The range keeps the value within int16_t, so the cast loses nothing. The element is required
    // even when the default team is wanted: the document then says -1.
    s.homeTeam = int16_t(ReadValue(root, source, "homeTeam", -1, 32767));
    s.awayTeam = int16_t(ReadValue(root, source, "awayTeam", -1, 32767));
    s.halfMinutes = ReadValue(root, source, "halfMinutes", 1, 45);
    s.matchType = ReadValue(root, source, "matchType", 1, 4);
    s.matchOption = ReadValue(root, source, "matchOption", 1, 11);
    s.officials = ReadValue(root, source, "officials", 0, 1);
    s.autoReplays = ReadValue(root, source, "autoReplays", 0, 1);
    s.difficulty = ReadOptionalValue(root, source, "difficulty", 0, 3);
    s.fouls = ReadOptionalValue(root, source, "fouls", 0, 1);
    s.offside = ReadOptionalValue(root, source, "offside", 0, 1);
    s.bookings = ReadOptionalValue(root, source, "bookings", 0, 1);
    s.weather = ReadOptionalValue(root, source, "weather", 0, 4);
    // An absent element reads as -1 and becomes 0 here, so this setting has no unset state, unlike
    // the optional ones above.
    s.chooseSides = ReadOptionalValue(root, source, "chooseSides", 0, 1) == 1 ? 1 : 0;
    s.final = ReadOptionalValue(root, source, "final", 0, 32767);
    const XmlNode* pads = root->SelectSingleNode("padSides");
    if (pads == nullptr) FatalErrorf("%s: no padSides element", source);
    int pad = 0;
    // Pads are numbered by the order of the child elements, whatever their names. Two children
    // holding 0 and 2 set pads 0 and 1, and the other pads keep the default side of 1.
    for (const XmlNode* node = pads->FirstChild(); node != nullptr; node = node->NextSibling()) {
        // Tested before the store, so one element too many stops the program instead of being
        // written.
        if (pad == MatchData::kNumControllers) FatalErrorf("%s: more than %d PAD elements", source, pad);
        const int32_t side = node->NodeIntValue();
        if (side < MatchData::kSideHome || side > MatchData::kSideAway)
            FatalErrorf("%s: PAD %d side %d is not one of 0 to 2", source, pad, side);
        s.padSides[pad++] = side;
    }
    return s;
}

void SetUpNextMatchFromDocument() {
    const std::string path = NextMatchDocumentPath();
    XmlFile document(path.c_str());
    const NextMatchSettings next = ReadNextMatchSettings(document.RootNode(), path.c_str());
    const int16_t home = next.homeTeam >= 0 ? next.homeTeam : gUserProfile.defaultTeamA;
    const int16_t away = next.awayTeam >= 0 ? next.awayTeam : gUserProfile.defaultTeamB;
    // The resets come before any setting is stored, so they cannot undo what the document asks
    // for.
    gMatchData.ResetValues();
    gMatchData.ResetTwoPlayer();
    for (int pad = 0; pad < MatchData::kNumControllers; ++pad) {
        gMatchData.SetControllerSide(pad, next.padSides[pad]);
        // A pad that plays for nobody has no user.
        if (next.padSides[pad] == MatchData::kSideNotPlaying) gMatchData.SetControllerUser(pad, 0);
    }
    gMatchData.halfMinutes = next.halfMinutes;
    gMatchData.matchType = next.matchType;
    gMatchData.matchOption = next.matchOption;
    // From here to the weather, -1 means the document was silent and the match data keeps its
    // value; 0 is a real choice and is stored.
    if (next.difficulty >= 0) gMatchData.difficulty = next.difficulty;
    if (next.fouls >= 0) gMatchData.settings.fouls = next.fouls;
    if (next.offside >= 0) gMatchData.settings.offside = next.offside;
    if (next.bookings >= 0) gMatchData.settings.bookings = next.bookings;
    if (next.weather >= 0) gMatchData.settings.weather.chosen = gMatchData.settings.weather.current = next.weather;
    // This field carries the officials setting; the log line in PrepareNextMatch prints it as on
    // or off.
    gMatchData.lastSwitch = next.officials;
    gUserProfile.autoReplays = next.autoReplays;
    gChooseSides = next.chooseSides != 0;
    PrepareNextMatch(home, away, -1);
    // Must follow PrepareNextMatch, which begins by clearing the final to -1.
    PlayMatchAsFinal(next.final);
}

void PrepareNextMatch(int16_t home, int16_t away, int stadiumIndex, int fixture) {
    // Clears a final left by an earlier document, so that a match prepared from the menus does not
    // inherit it.
    PlayMatchAsFinal(-1);
    // The front-end program reads the database as it starts; the tests' own
    // set-ups may not have.
    if (!gStatsDatabase.IsLoaded()) gStatsDatabase.LoadDataForOutgame();
    // The pads' sides and users are taken for the match from here on.
    PadMenu::StoreInitialConfig();
    // The squads pick their line-ups, benches and takers as they load.
    gMatchManager.InitTeams(home, away);
    // Needs both teams in the match data, so it follows InitTeams.
    gMatchData.ChooseKits();
    gUserProfile.AddOfflineExhibitionFavourite(gMatchData.AwayTeam().teamId);
    gUserProfile.AddOfflineExhibitionFavourite(gMatchData.HomeTeam().teamId);
    const char* stadium = "none";
    if (Stadiums* stadiums = Stadiums::m_instance; stadiums != nullptr && stadiums->Count() > 0) {
        // An index equal to the count is let through on purpose, as it asks for a random stadium.
        // With 20 stadiums, 0 to 20 pass, while -1 or 21 falls back to the home team's ground.
        const int index = stadiumIndex >= 0 && stadiumIndex <= stadiums->Count()
                              ? stadiumIndex
                              : stadiums->GetTeamsStadium(gMatchData.HomeTeam().teamId);
        stadiums->SavePickedStadium(index);
        stadium = Stadiums::m_PickedStadium.resourceName;
    }
    const std::string homeName = gStatsDatabase.GetTeamTeamName(gMatchData.HomeTeam().teamId).Ascii();
    const std::string awayName = gStatsDatabase.GetTeamTeamName(gMatchData.AwayTeam().teamId).Ascii();
    LogPrintf(kLogInfo,
              "ogmenus: next match: %s (%d) against %s (%d), kits %d, stadium %s, halves of %d min, match type %d, "
              "game-end rule %d, officials %s\n",
              homeName.c_str(), gMatchData.HomeTeam().teamId, awayName.c_str(), gMatchData.AwayTeam().teamId,
              gMatchData.GetHomeAndAwayShirtCombination(), stadium, gMatchData.halfMinutes, gMatchData.matchType,
              gMatchData.matchOption, gMatchData.lastSwitch ? "on" : "off");
    // The recent teams changed: the front end saves before the match.
    SaveUserProfileToCard();
    // A friendly: its teams and game-end rule (the match option) from the
    // match data; nothing is at stake. A season fixture: its competition,
    // round and what the result decides.
    gMatchAdmin.InitialiseForMatch(fixture >= 0 ? unsigned(fixture) : MatchAdmin::kFriendlyFixture);
}
