#include "manage/match/PlayerMatchStats.h"

namespace {

struct Field {
    uint8_t word;
    uint8_t bit;
    uint8_t width;
};

constexpr Field kFields[PlayerMatchStats::kStatCount] = {
    {0, 0, 14},  {5, 15, 10}, {3, 22, 10}, {0, 27, 5},  {6, 28, 4},  {5, 25, 7},  {6, 14, 10},
    {3, 12, 10}, {0, 14, 13}, {6, 0, 14},  {8, 0, 11},  {2, 11, 11}, {3, 0, 12},  {4, 0, 12},
    {4, 22, 10}, {2, 0, 11},  {4, 12, 10}, {2, 22, 10}, {6, 24, 4},  {1, 0, 12},  {7, 0, 14},
    {7, 14, 14}, {1, 12, 10}, {1, 22, 10}, {8, 11, 7},
};

uint32_t Mask(const Field& f) { return f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1u; }

}  // namespace

PlayerMatchStats::PlayerMatchStats() {
    for (int32_t type = 0; type < kStatCount; ++type) SetStat(type, 0);
}

PlayerMatchStats::PlayerMatchStats(int16_t playerId) : PlayerMatchStats() { SetPlayerId(playerId); }

uint32_t PlayerMatchStats::GetStat(int32_t type) const {
    if (type < 0 || type >= kStatCount) return 0;
    const Field& f = kFields[type];
    return (m_words[f.word] >> f.bit) & Mask(f);
}

void PlayerMatchStats::SetStat(int32_t type, uint32_t value) {
    if (type < 0 || type >= kStatCount) return;
    const Field& f = kFields[type];
    const uint32_t mask = Mask(f) << f.bit;
    m_words[f.word] = (m_words[f.word] & ~mask) | ((value << f.bit) & mask);
}

uint32_t PlayerMatchStats::GetMaximum(int32_t type) {
    if (type < 0 || type >= kStatCount) return 0;
    return Mask(kFields[type]);
}

void PlayerMatchStats::IncrementStat(int32_t type) {
    const uint32_t value = GetStat(type);
    if (value < GetMaximum(type)) SetStat(type, value + 1);
}

void PlayerMatchStats::SetMinutesPlayed(int32_t minute) {
    int32_t played = minute - int32_t(GetStat(kMinutes));
    if (played < 1) played = 1;
    SetStat(kMinutes, uint32_t(played));
}

void PlayerMatchStats::Add(const PlayerMatchStats& other) {
    for (int32_t type = 0; type < kStatCount; ++type) {
        const uint32_t sum = GetStat(type) + other.GetStat(type);
        SetStat(type, sum > GetMaximum(type) ? GetMaximum(type) : sum);
    }
}

void PlayerMatchStats::SetPlayerId(int16_t id) { m_words[5] = (m_words[5] & ~0x7FFFu) | (uint32_t(id) & 0x7FFFu); }

void PlayerMatchStats::SetTeamId(uint32_t id) {
    m_words[8] = (m_words[8] & ~(0x3FFu << 18)) | ((id & 0x3FFu) << 18);
}
