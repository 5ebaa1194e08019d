#pragma once
// A career played headless through the season driver: every fixture
// simulated, each season's final tables, cup results and winners, top
// scorers, awards, report lines, promoted and relegated clubs and the human
// clubs' money printed; --days adds a line a day. The last line is
// "Digest: " and an MD5 of the printed lines and the final state
// (fixtures, bank balances, squads).
#include <string>

#include "manage/season/SeasonAdmin.h"

int RunSimulatedCareer(const std::string& seasonName, unsigned year, const TeamIdList& humans, int seed, int seasons,
                       bool days);
