#pragma once
// The administration of the one match being played: its teams, the rule
// that decides how a draw ends, the score with a record of every goal, the
// period sequence (halves, extra time, golden and silver goal, penalty
// shoot-out) and the shoot-out's kicks. Stand-in until competitions and
// seasons land: a single match outside any season (a friendly), set up from
// the next match's data; legs, replays and league outcomes are not kept.
#include <cstdint>

// The period codes.
enum MatchPeriod : int32_t {
    kPeriodFirstHalf = 1,
    kPeriodSecondHalf = 2,
    kPeriodSingleExtraTime = 3,
    kPeriodExtraTimeFirstHalf = 4,
    kPeriodExtraTimeSecondHalf = 5,
    kPeriodTieExtraTimeFirstHalf = 6,
    kPeriodTieExtraTimeSecondHalf = 7,
    kPeriodMatchOver = 8,
    kPeriodShootout = 9,
};

class MatchAdmin {
public:
    static constexpr unsigned kFriendlyFixture = 2047;
    static constexpr int32_t kMaxGoalRecords = 250;
    static constexpr uint16_t kNoScorer = 0x7FFF;
    static constexpr int32_t kNoWinner = 0xFFFF;

    // Sets the match up: a friendly (fixture 2047) takes its teams and its
    // game-end rule from the next match's data. Answers 1.
    int32_t Initialise(unsigned fixture);
    void ResetMatchState();
    void ResetPeriodState();

    static int32_t GetMinutesPerHalf() { return 45; }

    // The next period's code after the one that has just ended; 8 when the
    // match is over. Callers stop calling once it has answered 8.
    int32_t AdvanceMatchPeriod();
    bool IsGoldenGoalPeriod() const;
    bool IsSilverGoalPeriod() const;
    bool HasExtraTimeRule() const;

    void AddHomeGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty);
    void AddAwayGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty);
    int32_t ClampGoalMinute(int32_t minute) const;
    // The team id of the winner (a draw answers the away team).
    int32_t GetWinningTeamId() const;

    // The side and round of the next kick; peekOnly leaves the counters.
    void NextShootoutKick(int32_t& side, int32_t& round, bool peekOnly);
    bool IsShootoutDecided(int32_t homeGoals, int32_t awayGoals) const;
    // -1 open, 0 home, 1 away.
    int32_t GetShootoutWinner() const;

    // Outside any season nothing is at stake: no league leader, no result
    // decides a competition.
    int32_t GetLeagueLeaderTeamId() const { return 0xFFFF; }
    bool DoesResultDecideCompetition() const { return false; }
    int32_t IsCompetitionWinHandled() const { return m_competitionWinHandled; }
    void SetCompetitionWinHandled(int32_t handled) { m_competitionWinHandled = handled; }

    // The match minute at which the period being played starts.
    int32_t GetPeriodStartMinute() const { return m_minutesPlayed; }

    // The game-end rule a friendly takes from the match data's option word:
    // 1 to 11, anything else 1 (the draw stands).
    static int32_t FriendlyGameEndRule(int32_t option);

    unsigned m_fixture = kFriendlyFixture;
    uint16_t m_homeTeamId = 0;
    uint16_t m_awayTeamId = 0;
    uint8_t m_twoLegged = 0;
    uint8_t m_isReplay = 0;
    uint8_t m_replayNeeded = 0;
    uint16_t m_shootoutGoals[2] = {0, 0};
    uint8_t m_extraTimePlayed = 0;
    uint8_t m_goldenGoalScored = 0;
    uint8_t m_tieDecided = 0;
    uint8_t m_extraTimeHalfLength = 15;
    int32_t m_winner = kNoWinner;
    uint8_t m_finalLegExtraTimeHalfLength = 15;
    uint16_t m_minutesPlayed = 0;
    int32_t m_periodCode = kPeriodFirstHalf;
    int32_t m_lastPeriodCode = kPeriodFirstHalf;
    int32_t m_periodState = 1;
    int32_t m_roundType = 1;
    int32_t m_gameEndRule = 1;
    int32_t m_replayGameEndRule = 1;
    int32_t m_multiLegDraw = 0;
    uint16_t m_counters[15] = {};
    uint8_t m_homeGoals = 0;
    uint8_t m_awayGoals = 0;
    uint32_t m_homeGoalRecords[kMaxGoalRecords];
    uint32_t m_awayGoalRecords[kMaxGoalRecords];
    uint16_t m_kickingSide = 0;
    int16_t m_shootoutRound = -1;
    uint16_t m_shootoutFirstSide = 0;
    int32_t m_competitionWinHandled = 0;

    MatchAdmin();

private:
    bool IsSingleKnockoutMatch() const { return !m_twoLegged && m_roundType == 2; }
    void DecideDrawAfterNormalTime();
    void DecideDrawnReplay();
    void AddGoal(uint8_t& count, uint32_t* records, int16_t scorer, int32_t minute, bool ownGoal, bool penalty);
};

extern MatchAdmin gMatchAdmin;
