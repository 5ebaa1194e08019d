/*
 * Polls both sides' team managers once for each change of the shown match minute. Any substitution
 * slot they hand back is logged with the side's formation, which is read after the request.
 */
#include "app/ComputerManagers.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "manage/match/MatchManager.h"

bool ComputerManagers::Update(int32_t matchMinute) {
    // Later frames of the same minute stop here; the starting value of -1 lets minute 0 through.
    if (matchMinute == m_minute) return false;
    m_minute = matchMinute;
    bool asked = false;
    for (int32_t side = 0; side < 2; ++side) {
        TeamManager& team = gMatchManager.GetTeamManager(side);
        const TeamManager::SubstitutionSlot* slot = team.MakeTacticalChange();
        if (slot == nullptr) continue;
        asked = true;
        int32_t lines[3] = {0, 0, 0};
        team.GetFormation(lines);
        LogPrintf(kLogInfo,
                  "Match: computer substitution asked, side %d minute %d: player %d off, %d on (reason %d, "
                  "formation %d-%d-%d)\n",
                  int(side), int(matchMinute), int(slot->playerOff), int(slot->playerOn), int(slot->reason),
                  int(lines[0]), int(lines[1]), int(lines[2]));
    }
    return asked;
}
