#pragma once
// The administration of the one match being played or simulated: which
// competition, round and leg it belongs to, the rules that decide how it
// ends, the score with a record of every goal, the period sequence (halves,
// extra time, golden and silver goal, penalty shoot-out), the aggregate over
// the legs of a tie, the winner, the players' match records with their team
// totals, and writing the result back into the season: the fixture record, a
// further leg or a replay, the human teams' statistics.
#include <cstdint>
#include <vector>

#include "manage/match/PlayerMatchStats.h"

class PromotionParams;
class Competition;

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
    static constexpr int32_t kMaxPlayerRecords = 26;
    static constexpr uint16_t kNoScorer = 0x7FFF;
    static constexpr int32_t kNoWinner = 0xFFFF;
    static constexpr int32_t kCounters = 15;

    MatchAdmin();

    // ---- Set-up ----
    // Sets the match up from a fixture of the season, or (2047) a friendly
    // from the next match's data: identity, rules, reset, the earlier legs.
    // A fixture index the pool cannot hold, or whose competition the season
    // lacks, stops the program. Answers 1.
    int32_t Initialise(unsigned fixture);
    void ResetMatchState();
    void ResetPeriodState();
    int32_t IsCompetitionWinHandled() const { return m_competitionWinHandled; }
    void SetCompetitionWinHandled(int32_t handled) { m_competitionWinHandled = handled; }
    static int32_t GetMinutesPerHalf() { return 45; }

    // ---- Periods ----
    // The next period's code after the one that has just ended; 8 when the
    // match is over. Callers stop calling once it has answered 8.
    int32_t AdvanceMatchPeriod();
    bool IsGoldenGoalPeriod() const;
    bool IsSilverGoalPeriod() const;
    bool HasExtraTimeRule() const;
    bool IsFinalPhase() const { return m_roundPhase == 10 || m_roundPhase == 16 || m_roundPhase == 18; }
    // The match minute at which the period being played starts.
    int32_t GetPeriodStartMinute() const { return m_minutesPlayed; }

    // ---- Score ----
    void AddHomeGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty);
    void AddAwayGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty);
    void RecordHomeGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty) {
        AddHomeGoal(scorer, minute, ownGoal, penalty);
    }
    void RecordAwayGoal(int16_t scorer, int32_t minute, bool ownGoal, bool penalty) {
        AddAwayGoal(scorer, minute, ownGoal, penalty);
    }
    int32_t ClampGoalMinute(int32_t minute) const;
    // Goal record fields.
    static uint16_t GoalScorer(uint32_t record) { return uint16_t(record & 0xFFFF); }
    static int32_t GoalMinute(uint32_t record) { return int32_t((record >> 16) & 0xFF); }
    static bool IsOwnGoal(uint32_t record) { return (record >> 24) & 1; }
    static bool IsPenaltyGoal(uint32_t record) { return (record >> 28) & 1; }
    // The tie's totals including this match.
    // The current match's goals of a side (0 home, 1 away).
    int32_t GetGoals(int side) const { return side == 0 ? m_homeGoals : m_awayGoals; }
    void GetAggregateScore(int32_t& homeTotal, int32_t& awayTotal, int32_t& homeAwayGoals,
                           int32_t& awayAwayGoals) const;
    // The goals a side (0 home, 1 away) needs to draw level in the match or
    // the tie.
    int32_t GetGoalDeficit(int32_t side) const;
    bool IsTieDecided() const;
    void SetTieWinner();
    // The team id of this match's winner (a level single match answers the
    // away team).
    int32_t GetWinningTeamId() const;
    bool HasShootoutGoals() const { return m_shootoutGoals[0] != 0 || m_shootoutGoals[1] != 0; }

    // ---- Shoot-out ----
    // The side and round of the next kick; peekOnly leaves the counters.
    void NextShootoutKick(int32_t& side, int32_t& round, bool peekOnly);
    bool IsShootoutDecided(int32_t homeGoals, int32_t awayGoals) const;
    // -1 open, 0 home, 1 away.
    int32_t GetShootoutWinner() const;

    // ---- Players and totals ----
    // The side's next record, with the player's and the side's team id; null
    // for a side other than 0 or 1, or when the side's 26 are taken.
    PlayerMatchStats* AddPlayerMatchStats(int16_t playerId, int32_t side);
    // The side's record of a player, null when he has none.
    PlayerMatchStats* FindPlayerMatchStats(int16_t playerId, int32_t side);
    PlayerMatchStats* GetPlayerRecords(int32_t side) { return m_players[Side(side)]; }
    int32_t GetNumPlayerRecords(int32_t side) const { return m_numPlayers[Side(side)]; }
    // Totals of the side's used records.
    uint16_t GetTeamStatTotal(int32_t side, int32_t type) const;
    uint16_t GetTeamFouls(int32_t side) const { return GetTeamStatTotal(side, PlayerMatchStats::kFouls); }
    uint16_t GetTeamTacklesWon(int32_t side) const { return GetTeamStatTotal(side, PlayerMatchStats::kTacklesWon); }
    uint16_t GetTeamShotsOnTarget(int32_t side) const {
        return GetTeamStatTotal(side, PlayerMatchStats::kShotsOnTarget);
    }
    uint16_t GetTeamShotsOffTarget(int32_t side) const {
        return GetTeamStatTotal(side, PlayerMatchStats::kShotsOffTarget);
    }
    uint16_t GetTeamOffsides(int32_t side) const { return GetTeamStatTotal(side, PlayerMatchStats::kOffsides); }
    uint16_t GetTeamGoodCrosses(int32_t side) const { return GetTeamStatTotal(side, PlayerMatchStats::kGoodCrosses); }
    uint16_t GetTeamYellowCards(int32_t side) const { return GetTeamStatTotal(side, PlayerMatchStats::kYellows); }
    uint16_t GetTeamRedCards(int32_t side) const;
    // Fouls over all 26 records of the side, used or not.
    uint16_t GetSquadFouls(int32_t side) const;

    // ---- The end of the match and the result ----
    // Who is on the pitch at full time, as the program running the match
    // reads it (the match AI registers its reader); a simulated match has
    // nobody on a pitch.
    struct FullTimeLineup {
        static constexpr int32_t kMaxPlayers = 32;
        int16_t playerIds[kMaxPlayers] = {};
        bool keeper[kMaxPlayers] = {};
        int32_t count = 0;
    };
    using FullTimeLineupReader = bool (*)(int32_t side, FullTimeLineup& lineup);
    static void SetFullTimeLineupReader(FullTimeLineupReader reader) { ms_lineupReader = reader; }
    // Minutes played and clean sheets of the players on the pitch.
    void UpdateFullTimeStats();
    int32_t GetFullTimeUpdates() const { return m_fullTimeUpdates; }
    // The match is given to the side other than the loser.
    void AbandonMatch(int32_t losingSide);
    void AwardForfeitResult(int32_t losingSide);
    void StoreResultInFixture();
    void RecordHumanTeamStatistics();
    void CreateNextLeg();
    void CreateReplay();

    // ---- What the match means (the outcome analysis) ----
    // Initialise, then the human teams' runs and records, the league
    // stage, band and leader, the importance and, for each result, whether
    // it would let a rule of the round move a human team. 2047: a friendly.
    int32_t InitialiseForMatch(unsigned fixture);
    int32_t GetLeagueLeaderTeamId() const { return m_leagueLeader; }
    // Result 0 the side wins, 1 draw, 2 the side loses; kind 0-4; side 0 home.
    int32_t GetOutcomeFlag(int32_t result, int32_t kind, int32_t side) const;
    // Whether the finished match's result decides a competition for a
    // human team; in a league the result is written into the fixture first.
    bool DoesResultDecideCompetition();
    // A knockout match over, no replay, single or its tie decided.
    bool IsKnockoutMatchDecided() const;
    // The league order in the worst case for `human` when it takes
    // `resultPoints` from this match.
    std::vector<uint16_t> PredictLeagueOrder(int32_t resultPoints, int32_t winPoints, uint16_t human);
    void MarkLeagueOutcomes(int32_t result, int32_t side, uint16_t human, const std::vector<uint16_t>& order);
    void MarkKnockoutOutcomes(uint16_t team, int32_t result, int32_t side);
    // The one team a knockout rule moves for that winner and loser; 0xFFFF
    // for none.
    uint16_t OrderKnockoutOutcome(uint16_t winner, uint16_t loser, const PromotionParams& rule) const;
    void SetOutcomeFlag(const PromotionParams& rule, int32_t result, int32_t side);
    // The outcome kind of a rule (-1 for none).
    static int32_t OutcomeKind(const PromotionParams& rule);

    // ---- After a simulated fixture ----
    // Completes the tie, hands the records to the season statistics, turns
    // a decided knockout round's rules into news, trophies and money for a
    // human team, and writes the result into the fixture.
    void ProcessMatchResult();

    // The game-end rule from an option word: 1 to 11, anything else 1 (the
    // draw stands).
    static int32_t FriendlyGameEndRule(int32_t option);
    // Prints the score and the goal records to the log.
    void LogResult() const;

    // ---- State (in the order the match code reads it) ----
    int32_t m_groupNaming = 0;
    int32_t m_compNameText = 0;
    int32_t m_roundShortNameText = 0;
    uint16_t m_group = 31;
    unsigned m_fixture = kFriendlyFixture;
    uint16_t m_compId = 255;
    uint16_t m_round = 31;
    uint16_t m_homeTeamId = 0;
    uint16_t m_awayTeamId = 0;
    uint8_t m_twoLegged = 0;
    uint8_t m_legNumber = 0;
    uint8_t m_isReplay = 0;
    uint8_t m_isLaterLeg = 0;
    uint8_t m_anotherLegNeeded = 0;
    uint8_t m_replayNeeded = 0;
    uint16_t m_shootoutGoals[2] = {0, 0};
    uint8_t m_extraTimePlayed = 0;
    uint8_t m_goldenGoalScored = 0;
    uint8_t m_tieDecided = 0;
    uint8_t m_extraTimeHalfLength = 15;
    int32_t m_winner = kNoWinner;
    uint8_t m_finalLegExtraTimeHalfLength = 15;
    uint16_t m_minutesPlayed = 0;
    uint8_t m_normalTimeWinPoints = 3;
    int32_t m_periodCode = kPeriodFirstHalf;
    int32_t m_lastPeriodCode = kPeriodFirstHalf;
    int32_t m_periodState = 1;
    int32_t m_roundType = 1;
    int32_t m_gameEndRule = 1;
    int32_t m_replayGameEndRule = 1;
    uint8_t m_extraTimeWinPoints = 3;
    uint8_t m_penaltiesWinPoints = 3;
    uint8_t m_pointsToWin = 0;
    uint8_t m_numLegs = 1;
    int32_t m_multiLegWinner = 0;
    int32_t m_multiLegDraw = 0;
    int32_t m_roundPhase = 13;
    uint16_t m_counters[kCounters] = {};
    uint8_t m_finalMatch = 0;
    uint8_t m_abandoned = 0;
    uint8_t m_homeGoals = 0;
    uint8_t m_awayGoals = 0;
    uint32_t m_homeGoalRecords[kMaxGoalRecords];
    uint32_t m_awayGoalRecords[kMaxGoalRecords];
    uint16_t m_earlierGoals[2] = {0, 0};
    uint16_t m_earlierAwayGoals[2] = {0, 0};
    uint16_t m_earlierPoints[2] = {0, 0};
    uint16_t m_leagueSize = 0;
    uint16_t m_winningRun[2] = {0, 0};
    uint16_t m_losingRun[2] = {0, 0};
    uint8_t m_perfectRecord[2] = {0, 0};
    uint8_t m_winlessRecord[2] = {0, 0};
    uint8_t m_leagueCompetition = 0;
    int32_t m_competitionWinHandled = 0;
    uint16_t m_kickingSide = 0;
    int16_t m_shootoutRound = -1;
    uint16_t m_shootoutFirstSide = 0;
    uint16_t m_leagueLeader = 0xFFFF;
    int32_t m_importance = 0;
    int32_t m_seasonStage = 0;
    int32_t m_tableBand = 0;
    int32_t m_outcomeFlags[2][3][5] = {};
    int32_t m_simulated = 0;
    // Per side: frames in possession during normal play, corners (counted
    // against the side that put the ball out) and ball-touch offences;
    // cleared with the match counters. The possession frames are 32-bit: a
    // side holds the ball for more than 65,535 frames of a whole match.
    uint32_t m_possessionFrames[2] = {0, 0};
    // Normal-play frames with the ball in the third the home side attacks,
    // the third the away side attacks and the middle third (32-bit for the
    // same reason).
    uint32_t m_territoryFrames[3] = {0, 0, 0};
    uint16_t m_corners[2] = {0, 0};
    uint16_t m_ballTouchOffences[2] = {0, 0};
    int32_t m_fullTimeUpdates = 0;
    // The current round's type (2: a knockout round).
    int32_t GetRoundType() const { return m_roundType; }

private:
    static int32_t Side(int32_t side) { return side == 1 ? 1 : 0; }
    bool IsSingleKnockoutMatch() const { return !m_twoLegged && m_roundType == 2; }
    void InitialiseFriendly();
    void InitialiseFixture(unsigned fixture);
    void AccumulateEarlierLegs();
    void DecideDrawAfterNormalTime();
    void DecideDrawnReplay();
    void DecideTieAfterFinalLeg();
    void StartTieExtraTime();
    void DecidePointsTie();
    // This match's points on top of the earlier legs' (no shoot-out).
    void CountTiePoints(int32_t& home, int32_t& away) const;
    void AwardForfeitGoal(int32_t side);
    void AddGoal(uint8_t& count, uint32_t* records, int16_t scorer, int32_t minute, bool ownGoal, bool penalty);
    // The fixture made for a further leg or a replay.
    uint16_t CreateFollowingFixture();
    // The news, trophies and money of a decided knockout round's rules for
    // the fixture's human team(s).
    void AnnounceKnockoutRules(Competition& competition, bool homeHuman);

    static FullTimeLineupReader ms_lineupReader;
    PlayerMatchStats m_players[2][kMaxPlayerRecords];
    int32_t m_numPlayers[2] = {0, 0};
};

extern MatchAdmin gMatchAdmin;
