/*
 * Reads a SIDE:MINUTE setting from the environment and makes one attempt to swap that side's last
 * starter with the player listed after him. The constructor parses the setting, and Update acts on
 * the first call at or past the minute.
 */
#include "app/ForcedSubstitution.h"

#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"

namespace {
constexpr const char* kSetting = "FOOTBALL_SUBSTITUTE";
constexpr int32_t kLastMinute = 120;
}  // namespace

// "1:65" gives side 1 and minute 65, while "2:10", "0:" and "0:121" are refused. The outputs are
// written only on success.
bool ForcedSubstitution::Parse(const char* value, int32_t* side, int32_t* minute) {
    if (value == nullptr || (value[0] != '0' && value[0] != '1') || value[1] != ':') return false;
    const char* digits = value + 2;
    if (*digits == '\0') return false;
    int32_t m = 0;
    for (const char* p = digits; *p != '\0'; ++p) {
        // At most three digits are taken, so m cannot pass 999 and overflow before the limit is
        // tested.
        if (*p < '0' || *p > '9' || p - digits >= 3) return false;
        m = m * 10 + (*p - '0');
    }
    if (m > kLastMinute) return false;
    *side = value[0] - '0';
    *minute = m;
    return true;
}

ForcedSubstitution::ForcedSubstitution() {
    const char* value = std::getenv(kSetting);
    if (value == nullptr || *value == '\0') return;
    if (!Parse(value, &m_side, &m_minute)) {
        std::fprintf(stderr, "football: %s=%s: wants SIDE:MINUTE (side 0 or 1, minute 0 to %d)\n", kSetting, value,
                     int(kLastMinute));
        std::_Exit(64);
    }
}

bool ForcedSubstitution::Update(int32_t matchMinute) {
    if (!Armed() || matchMinute < m_minute) return false;
    // Set before the attempt, so a refusal uses it up too.
    m_done = true;
    TeamManager& team = gMatchManager.GetTeamManager(m_side);
    // With 11 starters, index 10 goes off and index 11 comes on.
    const int32_t last = TeamManager::GetStartersCount() - 1;
    const StaticPlayerData* off = team.GetPlayer(last, false);
    const StaticPlayerData* on = team.GetPlayer(last + 1, false);
    if (off == nullptr || on == nullptr || !team.SwapPlayers(last, last + 1)) {
        LogPrintf(kLogInfo, "Match: forced substitution for side %d at minute %d refused\n", int(m_side),
                  int(matchMinute));
        return false;
    }
    LogPrintf(kLogInfo, "Match: forced substitution asked, side %d minute %d: player %d off, %d on\n", int(m_side),
              int(matchMinute), int(off->playerId), int(on->playerId));
    return true;
}
