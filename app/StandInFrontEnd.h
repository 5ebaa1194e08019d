#pragma once
// What the stand-in menu module asks of the program until the front-end
// screens land: the next match set up from the profile's two default teams
// (controller 0 on the home side, kits chosen, the home team's stadium, the
// teams added to the recent ones), then the profile saved.

void StandInSetUpNextMatch();
