// The match's crowd manager: apart from the rest, so that a program or test
// building its own manager does not need the match administration.
#include "data/MatchData.h"
#include "manage/match/MatchManager.h"
#include "scene/crowd/CrowdManager.h"

CrowdManager::CrowdManager()
    : CrowdManager(new CrowdAi, gMatchData.crowdValue, gMatchManager.GetTeamManager(0).GetScore(),
                   gMatchManager.GetTeamManager(1).GetScore()) {
    for (int side = 0; side < 2; ++side) SetShirtColour(side, gMatchData.Team(side).mainShirtColour);
}
