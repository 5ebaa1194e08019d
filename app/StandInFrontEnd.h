#pragma once
// What the stand-in menu module asks of the program until the front-end
// screens land: the next match set up from the front end's own document
// "menus/demo/NextMatch.xml" (the teams, the half length, each pad's side,
// the game type, the game-end rule, the officials and the automatic
// replays), kits chosen, the home team's stadium picked, the teams added to
// the recent ones, then the profile saved.
#include <cstdint>
#include <string>

class XmlNode;

inline constexpr const char* kNextMatchDocument = "menus/demo/NextMatch.xml";

// The host's --match: "demo" (or empty) is the document above, any other
// name "menus/matches/NAME.xml". The name is checked by the command line
// (letters, digits, '-' and '_'), so the path stays inside the disc.
void SetNextMatchName(const std::string& name);
std::string NextMatchDocumentPath();

// The next match as the document gives it.
struct NextMatchSettings {
    int16_t homeTeam = -1;  // -1: the profile's default team
    int16_t awayTeam = -1;
    int32_t halfMinutes = 1;
    int32_t matchType = 1;
    int32_t matchOption = 1;
    int32_t officials = 0;
    int32_t autoReplays = 1;
    int32_t padSides[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    // Optional elements; -1 keeps the match data's setting.
    int32_t difficulty = -1;
    int32_t fouls = -1;
    int32_t offside = -1;
    int32_t bookings = -1;
    // 0 clear, 1 overcast, 2 rain, 3 snow, 4 drawn at random; -1 unset.
    int32_t weather = -1;
    // 1: the controller and team-management screens come before the match.
    int32_t chooseSides = 0;
};

// Reads the document's root; a missing element or a value out of range
// stops the program naming the document and the element.
NextMatchSettings ReadNextMatchSettings(const XmlNode* root, const char* source);

void StandInSetUpNextMatch();
// Whether the match last set up asks for the controller and team-management
// screens first.
bool NextMatchChoosesSides();
class Menu;
class MenuItemControl;
// Opens the controller screen, followed by the team-management screen and
// then `last`, over the root menu, which owns the chain; false (and `last`
// deleted) without a root menu.
bool OpenSidesScreens(MenuItemControl* control, Menu* last);
