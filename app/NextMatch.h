#pragma once
// The next match set up without the menus: the host's --match names a
// document ("menus/demo/NextMatch.xml" for the demo, "menus/matches/NAME.xml"
// otherwise) giving the teams, the half length, each pad's side, the game
// type, the game-end rule, the officials and the automatic replays; the menu
// module then asks for that match at once. Both it and the menus' kick-off
// finish through PrepareNextMatch: kits chosen, the stadium picked, the
// teams added to the recent ones, the profile saved.
#include <cstdint>
#include <string>

class XmlNode;

inline constexpr const char* kNextMatchDocument = "menus/demo/NextMatch.xml";

// The host's --match: "demo" (or empty) is the document above, any other
// name "menus/matches/NAME.xml". The name is checked by the command line
// (letters, digits, '-' and '_'), so the path stays inside the disc.
void SetNextMatchName(const std::string& name);
std::string NextMatchDocumentPath();
// True when the host named a match (--match, "demo" included): the menus
// are passed over.
bool NextMatchNamed();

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
    // The competition whose final the match is played as (its trophy, and
    // the ceremony for the winners); -1: none.
    int32_t final = -1;
};

// Reads the document's root; a missing element or a value out of range
// stops the program naming the document and the element.
NextMatchSettings ReadNextMatchSettings(const XmlNode* root, const char* source);

// Sets up the match of the named document (through PrepareNextMatch).
void SetUpNextMatchFromDocument();
// Whether the match last set up from a document asks for the controller and
// team-management screens first.
bool NextMatchChoosesSides();

// What is left once gMatchData holds the settings and the pads' sides: the
// pads' sides taken, the squads loaded (their line-ups, benches and takers),
// the kits chosen, the teams added to the recent ones, the stadium picked
// (`stadium` -1: the home team's ground; the stadium count: a random one),
// the choice logged, the profile saved and the match administration set up
// for the season's fixture `fixture`, or for a friendly when it is -1.
void PrepareNextMatch(int16_t home, int16_t away, int stadium, int fixture = -1);
