#pragma once
// The last steps before a match chosen in the menus: the controller screen,
// the team-management screen, then the kick-off, which logs the sides and
// line-ups and asks the program manager for the match.
#include <memory>

#include "menu/Menu.h"

class MenuItemControl;

namespace ogmenus {

// The next match's teams and settings as the menus chose them.
struct MatchChoice {
    int16_t home = 0;
    int16_t away = 1;
    int32_t matchType = 1;  // 1 a friendly, 2 a season fixture, 4 the challenge
    int32_t halfMinutes = 3;
    int32_t difficulty = 1;
    int32_t weather = 0;    // 0 clear … 3 snow, 4 random
    int32_t timeOfDay = 0;  // 0 day, 1 night, 2 random
    int32_t stadium = -1;   // -1 the home team's ground; the stadium count: a random one
    int32_t gameEndRule = 1;
    // A season fixture's record, -1 for a friendly or the challenge.
    int32_t fixture = -1;
    // The side pad 0 takes (0 home, 1 away); -1 keeps a new game's (home).
    int32_t padSide = -1;
};

// Puts the choice into gMatchData (the pads' sides start as a new game's:
// pad 0 at home) and sets the match up (squads, kits, stadium, profile
// saved, the match administration).
void PrepareMatch(const MatchChoice& choice);

// Opens the controller screen over `from`, then the team-management screen
// and the kick-off. `chain` owns the three (a menu owns its next menu) and
// lets go of an earlier chain; `from` is reopened when the controller screen
// is left with Back.
void OpenKickOffScreens(Menu* from, std::unique_ptr<Menu>& chain, MenuItemControl* control);

// The kick-off: on opening, the sides and line-ups go to the log and the
// match is asked for.
class KickOffMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "KickOffMenu";
    static constexpr TextID kKickOff = 1719;
    explicit KickOffMenu(MenuItemControl* control);
    void Setup() override;
};

}  // namespace ogmenus
