#include "manage/season/SeasonStatistics.h"

#include <algorithm>

SeasonStatistics gSeasonStatistics;

void SeasonStatistics::StoreLastMatchStats(uint16_t team, const PlayerMatchStats* records) {
    auto entry = std::find_if(m_lastMatches.begin(), m_lastMatches.end(),
                              [&](const LastMatchTeamStats& e) { return e.team == team; });
    int considered = kRecordsPerSide;
    if (entry == m_lastMatches.end()) {
        // The list is full: the team's records are not kept.
        if (m_lastMatches.size() >= static_cast<size_t>(kLastMatchTeams)) return;
        m_lastMatches.push_back({});
        entry = m_lastMatches.end() - 1;
        entry->team = team;
        considered = 16;
    }
    int used = 0;
    for (int i = 0; i < considered && used < kLastMatchSlots; ++i)
        if (records[i].GetStat(PlayerMatchStats::kMinutes) != 0) entry->slots[used++] = records[i];
    for (int i = used; i < kLastMatchSlots; ++i) {
        entry->slots[i] = PlayerMatchStats();
        entry->slots[i].Reset();
    }
    std::stable_sort(entry->slots, entry->slots + kLastMatchSlots,
                     [](const PlayerMatchStats& a, const PlayerMatchStats& b) { return a.GetPlayerId() < b.GetPlayerId(); });
}

const PlayerMatchStats* SeasonStatistics::GetPlayerLastMatchStats(int16_t player, uint16_t team) const {
    for (const LastMatchTeamStats& entry : m_lastMatches) {
        if (team != 0xFFFF && entry.team != team) continue;
        const PlayerMatchStats* end = entry.slots + kLastMatchSlots;
        const PlayerMatchStats* at = std::lower_bound(
            entry.slots, end, player, [](const PlayerMatchStats& r, int16_t id) { return r.GetPlayerId() < id; });
        if (at != end && at->GetPlayerId() == player) return at;
    }
    return nullptr;
}

void SeasonStatistics::RecordResult(uint16_t team, unsigned goalsFor, unsigned goalsAgainst, int result,
                                    unsigned yellowCards, unsigned sendingsOff) {
    auto entry = std::find_if(m_results.begin(), m_results.end(), [&](const TeamResults& r) { return r.team == team; });
    if (entry == m_results.end()) {
        m_results.push_back({});
        entry = m_results.end() - 1;
        entry->team = team;
    }
    if (result == 0) ++entry->wins;
    else if (result == 1) ++entry->defeats;
    else ++entry->draws;
    entry->goalsFor += goalsFor;
    entry->goalsAgainst += goalsAgainst;
    entry->yellowCards += yellowCards;
    entry->sendingsOff += sendingsOff;
}

const SeasonStatistics::TeamResults* SeasonStatistics::GetTeamResults(uint16_t team) const {
    for (const TeamResults& r : m_results)
        if (r.team == team) return &r;
    return nullptr;
}

void SeasonStatistics::Clear() {
    m_lastMatches.clear();
    m_results.clear();
}
