#include "manage/match/MatchAdmin.h"

#include <initializer_list>

#include "core/MathUtil.h"
#include "data/MatchData.h"

MatchAdmin gMatchAdmin;

namespace {
bool RuleIn(int32_t rule, std::initializer_list<int32_t> rules) {
    for (int32_t r : rules)
        if (r == rule) return true;
    return false;
}
}  // namespace

MatchAdmin::MatchAdmin() {
    for (int32_t i = 0; i < kMaxGoalRecords; ++i) m_homeGoalRecords[i] = m_awayGoalRecords[i] = kNoScorer;
}

int32_t MatchAdmin::FriendlyGameEndRule(int32_t option) { return option >= 1 && option <= 11 ? option : 1; }

int32_t MatchAdmin::Initialise(unsigned fixture) {
    m_fixture = fixture;
    m_multiLegDraw = 0;
    m_gameEndRule = 1;
    m_replayGameEndRule = 1;
    m_competitionWinHandled = 0;
    // Only a match outside any season is administered yet: every fixture is
    // set up as a friendly between the next match's teams.
    m_homeTeamId = uint16_t(gMatchData.HomeTeam().teamId);
    m_awayTeamId = uint16_t(gMatchData.AwayTeam().teamId);
    m_gameEndRule = FriendlyGameEndRule(gMatchData.matchOption);
    m_extraTimeHalfLength = 15;
    m_finalLegExtraTimeHalfLength = 15;
    m_roundType = 1;
    m_twoLegged = 0;
    m_isReplay = 0;
    ResetMatchState();
    return 1;
}

void MatchAdmin::ResetMatchState() {
    const unsigned r = MathUtil::IntFastRand(100);
    if (r > 49) {
        m_shootoutFirstSide = 1;
        m_kickingSide = 0;
    } else {
        m_shootoutFirstSide = 0;
        m_kickingSide = 1;
    }
    m_shootoutRound = -1;
    ResetPeriodState();
}

void MatchAdmin::ResetPeriodState() {
    m_replayNeeded = 0;
    m_winner = kNoWinner;
    m_periodState = 1;
    m_periodCode = kPeriodFirstHalf;
    m_lastPeriodCode = kPeriodFirstHalf;
    m_shootoutGoals[0] = m_shootoutGoals[1] = 0;
    m_minutesPlayed = 0;
    m_extraTimePlayed = 0;
    m_goldenGoalScored = 0;
    m_tieDecided = 0;
    m_homeGoals = m_awayGoals = 0;
    for (uint16_t& counter : m_counters) counter = 0;
}

void MatchAdmin::DecideDrawAfterNormalTime() {
    switch (m_gameEndRule) {
        case 1:
            if (IsSingleKnockoutMatch() && !m_isReplay) m_replayNeeded = 1;
            m_periodState = 3;
            m_periodCode = kPeriodMatchOver;
            break;
        case 2:
            m_periodState = 14;
            m_periodCode = kPeriodShootout;
            break;
        case 9:
            m_extraTimePlayed = 1;
            m_periodCode = kPeriodSingleExtraTime;
            m_periodState = 6;
            break;
        case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11:
            m_extraTimePlayed = 1;
            m_periodCode = kPeriodExtraTimeFirstHalf;
            m_periodState = 7;
            break;
        default: break;
    }
}

void MatchAdmin::DecideDrawnReplay() {
    switch (m_replayGameEndRule) {
        case 2:
            m_periodState = 14;
            m_periodCode = kPeriodShootout;
            break;
        case 4: case 6: case 8: case 11:
            if (m_extraTimePlayed) {
                m_periodCode = kPeriodShootout;
                m_periodState = 14;
            } else {
                m_periodCode = kPeriodExtraTimeFirstHalf;
                m_periodState = 10;
            }
            m_extraTimePlayed = 1;
            break;
        default: break;
    }
}

int32_t MatchAdmin::AdvanceMatchPeriod() {
    if (m_periodCode != kPeriodMatchOver) m_lastPeriodCode = m_periodCode;
    const bool goalsEqual = m_homeGoals == m_awayGoals;
    switch (m_periodState) {
        case 1:
            m_minutesPlayed = 45;
            m_periodState = 2;
            m_periodCode = kPeriodSecondHalf;
            return m_periodCode;
        case 2:
            m_minutesPlayed += 45;
            if (goalsEqual) {
                DecideDrawAfterNormalTime();
            } else {
                m_periodCode = kPeriodMatchOver;
                m_periodState = 3;
            }
            break;
        case 6:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (IsSingleKnockoutMatch() && goalsEqual && !m_isReplay) m_replayNeeded = 1;
            m_periodCode = kPeriodMatchOver;
            m_periodState = 3;
            break;
        case 7:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (!goalsEqual && RuleIn(m_gameEndRule, {3, 4, 7, 8, 10, 11})) {
                m_periodCode = kPeriodMatchOver;
                m_periodState = 3;
            } else {
                m_periodCode = kPeriodExtraTimeSecondHalf;
                m_periodState = 8;
            }
            break;
        case 8:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (goalsEqual && RuleIn(m_gameEndRule, {4, 6, 8, 11})) {
                m_periodCode = kPeriodShootout;
                m_periodState = 14;
            } else {
                if (IsSingleKnockoutMatch() && goalsEqual && !m_isReplay) m_replayNeeded = 1;
                m_periodCode = kPeriodMatchOver;
                m_periodState = 3;
            }
            break;
        case 10:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (!goalsEqual && RuleIn(m_gameEndRule, {3, 4, 7, 8, 10, 11})) {
                m_periodCode = kPeriodMatchOver;
            } else {
                m_periodCode = kPeriodExtraTimeSecondHalf;
                m_periodState = 11;
            }
            return m_periodCode;
        case 11:
            m_minutesPlayed += m_extraTimeHalfLength;
            if (!goalsEqual) {
                m_periodCode = kPeriodMatchOver;
            } else {
                m_periodCode = kPeriodShootout;
                m_periodState = 14;
            }
            return m_periodCode;
        case 14:
            m_periodCode = kPeriodMatchOver;
            return m_periodCode;
        case 3:
            break;
        default:
            // A state outside the table stays as it is.
            return m_periodCode;
    }
    // A match that ends here is looked at once more: a drawn replay may
    // still go on.
    if (m_periodState == 3 && m_periodCode == kPeriodMatchOver) {
        const bool shootoutScored = m_shootoutGoals[0] != 0 || m_shootoutGoals[1] != 0;
        if (m_roundType == 2 && !m_twoLegged && goalsEqual && m_isReplay && !shootoutScored) DecideDrawnReplay();
    }
    return m_periodCode;
}

bool MatchAdmin::IsGoldenGoalPeriod() const {
    if (!RuleIn(m_periodState, {6, 7, 8, 10, 11, 12, 13})) return false;
    return RuleIn(m_replayGameEndRule, {3, 4, 9}) || m_multiLegDraw == 2 || RuleIn(m_gameEndRule, {3, 4, 9});
}

bool MatchAdmin::IsSilverGoalPeriod() const {
    if (!RuleIn(m_periodState, {6, 7, 8, 10, 11, 12, 13})) return false;
    return RuleIn(m_replayGameEndRule, {10, 11}) || m_multiLegDraw == 5 || RuleIn(m_gameEndRule, {10, 11});
}

bool MatchAdmin::HasExtraTimeRule() const {
    return RuleIn(m_replayGameEndRule, {3, 4, 9, 10, 11}) || RuleIn(m_multiLegDraw, {2, 3, 4, 5}) ||
           RuleIn(m_gameEndRule, {3, 4, 5, 6, 9, 10, 11});
}

int32_t MatchAdmin::ClampGoalMinute(int32_t minute) const {
    if (minute == 0) return 1;
    int32_t cap = -1;
    switch (m_periodCode) {
        case 1: cap = 45; break;
        case 2: cap = 90; break;
        case 3: case 4: case 6: cap = 105; break;
        case 5: case 7: cap = 120; break;
        default: break;
    }
    return cap >= 0 && minute > cap ? cap : minute;
}

void MatchAdmin::AddGoal(uint8_t& count, uint32_t* records, int16_t scorer, int32_t minute, bool ownGoal,
                         bool penalty) {
    if (count >= kMaxGoalRecords) count = kMaxGoalRecords - 1;
    const uint32_t clamped = uint32_t(ClampGoalMinute(minute)) & 0xFFu;
    records[count] = uint32_t(uint16_t(scorer)) | (clamped << 16) | (ownGoal ? 1u << 24 : 0u) | (penalty ? 1u << 28 : 0u);
    ++count;
}

// The goal counts are bytes: past 250 the last record is overwritten and the
// count stays at 250.
void MatchAdmin::AddHomeGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty) {
    AddGoal(m_homeGoals, m_homeGoalRecords, scorer, minute, ownGoal, penalty);
}

void MatchAdmin::AddAwayGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty) {
    AddGoal(m_awayGoals, m_awayGoalRecords, scorer, minute, ownGoal, penalty);
}

int32_t MatchAdmin::GetWinningTeamId() const {
    if (m_shootoutGoals[0] != 0 || m_shootoutGoals[1] != 0)
        return m_shootoutGoals[1] < m_shootoutGoals[0] ? m_homeTeamId : m_awayTeamId;
    if (m_twoLegged) return m_winner;
    return m_awayGoals < m_homeGoals ? m_homeTeamId : m_awayTeamId;
}

void MatchAdmin::NextShootoutKick(int32_t& side, int32_t& round, bool peekOnly) {
    const uint16_t oldSide = m_kickingSide;
    const int16_t oldRound = m_shootoutRound;
    m_kickingSide = uint16_t(m_kickingSide + 1 >= 2 ? 0 : m_kickingSide + 1);
    if (m_kickingSide == m_shootoutFirstSide) ++m_shootoutRound;
    side = m_kickingSide;
    round = m_shootoutRound;
    if (peekOnly) {
        m_kickingSide = oldSide;
        m_shootoutRound = oldRound;
    }
}

bool MatchAdmin::IsShootoutDecided(int32_t h, int32_t a) const {
    const int32_t k = m_kickingSide, r = m_shootoutRound, f = m_shootoutFirstSide;
    if (h == a) return false;
    int32_t left;
    if (h > a) {
        if (f == 0 && k == 0)
            left = r < 5 ? 5 - r : 1;
        else
            left = r <= 4 ? 4 - r : 0;
        return left < h - a;
    }
    if (f == 1 && k == 1)
        left = r < 5 ? 5 - r : 1;
    else
        left = r <= 4 ? 4 - r : 0;
    return left < a - h;
}

int32_t MatchAdmin::GetShootoutWinner() const {
    if (!IsShootoutDecided(m_shootoutGoals[0], m_shootoutGoals[1])) return -1;
    return m_shootoutGoals[1] >= m_shootoutGoals[0] ? 1 : 0;
}
