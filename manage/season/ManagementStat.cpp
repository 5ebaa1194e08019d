/*
 * Keeps one team's running record and converts it to and from a fixed 56-byte form. Start resets
 * the counts and sets the team; after that each match, trophy and transfer fee adds to them and
 * renews the time stamp. Wins and defeats also pass through two helpers that keep the most extreme
 * score. Store and Load share one set of byte offsets and widths, so a change to one needs the
 * same change in the other.
 */
#include "manage/season/ManagementStat.h"

#include <algorithm>
#include <cstring>

#include "data/UserProfile.h"
#include "platform/ByteOrder.h"
#include "platform/RealTimeClock.h"

using namespace platform;

void ManagementStat::Clear() {
    m_team = -1;
    m_wins = m_defeats = m_draws = 0;
    m_yellowCards = m_sendingsOff = 0;
    m_biggestWin[0] = m_biggestWin[1] = 0;
    m_worstDefeat[0] = m_worstDefeat[1] = 0;
    m_trophies = 0;
    m_goalsFor = m_goalsAgainst = 0;
    m_feesPaid = m_feesReceived = 0;
}

void ManagementStat::Start(int16_t team) {
    // Must run before the team is set, since it puts -1 there. It keeps the old time stamp, which
    // therefore survives if the clock cannot be read.
    Clear();
    m_team = team;
    Stamp();
}

void ManagementStat::Stamp() {
    uint8_t record[8] = {};
    // A clock that cannot be read leaves the old stamp.
    if (platform::ReadRealTimeClock(record)) std::memcpy(m_stamp, record, sizeof m_stamp);
}

namespace {
// The record scores are stored in single bytes, so 300 goals become 255 instead of wrapping to 44.
uint8_t Goals8(uint32_t goals) { return uint8_t(std::min<uint32_t>(goals, 255)); }
}  // namespace

void ManagementStat::UpdateBiggestWin(uint32_t goalsFor, uint32_t goalsAgainst) {
    if (goalsFor == goalsAgainst) return;
    // Signed 64-bit arithmetic lets the margin go below zero, where unsigned subtraction would
    // wrap.
    const int64_t margin = int64_t(goalsFor) - goalsAgainst;
    const int64_t stored = int64_t(m_biggestWin[0]) - m_biggestWin[1];
    // At the same margin the higher-scoring win is kept: 3-1 replaces 2-0, but 2-0 does not
    // replace 3-1. The initial 0-0 has margin 0, so a first win by any margin replaces it.
    if (margin > stored || (margin == stored && goalsFor > m_biggestWin[0])) {
        m_biggestWin[0] = Goals8(goalsFor);
        m_biggestWin[1] = Goals8(goalsAgainst);
    }
}

void ManagementStat::UpdateWorstDefeat(uint32_t goalsFor, uint32_t goalsAgainst) {
    if (goalsFor == goalsAgainst) return;
    const int64_t margin = int64_t(goalsFor) - goalsAgainst;
    const int64_t stored = int64_t(m_worstDefeat[0]) - m_worstDefeat[1];
    // Defeats have negative margins, so the lower one is worse: 0-3 (-3) replaces 1-3 (-2). At the
    // same margin, 2-4 replaces 1-3.
    if (margin < stored || (margin == stored && goalsFor > m_worstDefeat[0])) {
        m_worstDefeat[0] = Goals8(goalsFor);
        m_worstDefeat[1] = Goals8(goalsAgainst);
    }
}

void ManagementStat::AddResult(uint32_t goalsFor, uint32_t goalsAgainst, int32_t result, uint32_t yellowCards,
                               uint32_t sendingsOff) {
    // The caller decides the result; it is not worked out from the goals. A win passed with a
    // level score still counts as a win, but leaves the biggest win unchanged.
    if (result == 0) {
        ++m_wins;
        UpdateBiggestWin(goalsFor, goalsAgainst);
    } else if (result == 1) {
        ++m_defeats;
        UpdateWorstDefeat(goalsFor, goalsAgainst);
    } else if (result == 2) {
        ++m_draws;
    }
    m_yellowCards += yellowCards;
    m_sendingsOff += sendingsOff;
    m_goalsFor += goalsFor;
    m_goalsAgainst += goalsAgainst;
    Stamp();
}

void ManagementStat::AddTrophy() {
    ++m_trophies;
    Stamp();
}

void ManagementStat::AddFeePaid(int64_t fee) {
    m_feesPaid += fee;
    Stamp();
}

void ManagementStat::AddFeeReceived(int64_t fee) {
    m_feesReceived += fee;
    Stamp();
}

bool ManagementStat::IsOlderThan(const ManagementStat& /*other*/) const { return false; }

bool ManagementStat::IsOlderThan(const ManagementStatRecord& /*a*/, const ManagementStatRecord& /*b*/) {
    return false;
}

void ManagementStat::Store(ManagementStatRecord& record) const {
    uint8_t* b = record.bytes;
    // Bytes 22 and 23 belong to no field, so clearing first gives them a fixed value.
    std::memset(b, 0, kSize);
    WriteS16LE(b + 0, m_team);
    WriteU16LE(b + 2, m_wins);
    WriteU16LE(b + 4, m_defeats);
    WriteU16LE(b + 6, m_draws);
    WriteU32LE(b + 8, m_yellowCards);
    WriteU32LE(b + 12, m_sendingsOff);
    b[16] = m_biggestWin[0];
    b[17] = m_biggestWin[1];
    b[18] = m_worstDefeat[0];
    b[19] = m_worstDefeat[1];
    WriteU16LE(b + 20, m_trophies);
    WriteU32LE(b + 24, m_goalsFor);
    WriteU32LE(b + 28, m_goalsAgainst);
    WriteU64LE(b + 32, uint64_t(m_feesPaid));
    WriteU64LE(b + 40, uint64_t(m_feesReceived));
    std::memcpy(b + 48, m_stamp, sizeof m_stamp);
}

// Replaces every field, the time stamp included, and does not call Stamp, so the record keeps the
// time it was last changed.
void ManagementStat::Load(const ManagementStatRecord& record) {
    const uint8_t* b = record.bytes;
    m_team = ReadS16LE(b + 0);
    m_wins = ReadU16LE(b + 2);
    m_defeats = ReadU16LE(b + 4);
    m_draws = ReadU16LE(b + 6);
    m_yellowCards = ReadU32LE(b + 8);
    m_sendingsOff = ReadU32LE(b + 12);
    m_biggestWin[0] = b[16];
    m_biggestWin[1] = b[17];
    m_worstDefeat[0] = b[18];
    m_worstDefeat[1] = b[19];
    m_trophies = ReadU16LE(b + 20);
    m_goalsFor = ReadU32LE(b + 24);
    m_goalsAgainst = ReadU32LE(b + 28);
    m_feesPaid = int64_t(ReadU64LE(b + 32));
    m_feesReceived = int64_t(ReadU64LE(b + 40));
    std::memcpy(m_stamp, b + 48, sizeof m_stamp);
}
