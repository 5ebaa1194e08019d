#pragma once
// A career run through the season driver with scripted results (the lower
// team id wins every fixture 1-0, both legs of a tie): each season's start,
// its rounds in date order, its end (report, news, retirements) and the
// change to the next, printed. For checking promotion, prize money and the
// report without the match simulation.
#include <string>

#include "manage/season/SeasonAdmin.h"

int RunScriptedCareer(const std::string& seasonName, unsigned year, const TeamIdList& humans, int seed, int seasons);
