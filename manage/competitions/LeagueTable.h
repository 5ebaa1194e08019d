#pragma once
// League tables are never stored: every query rebuilds the rows from the
// played fixtures and orders them by points and the round's tie-break codes.
#include <cstdint>
#include <vector>

class CompHuman;
class RoundDesc;

// One team's row.
struct TableTeam {
    uint16_t teamId = 0;  // 0xFFFF in the row that collects unlisted teams
    uint16_t wins = 0;
    uint16_t winsAfterExtraTime = 0;
    uint16_t winsOnPenalties = 0;
    uint16_t draws = 0;
    uint16_t losses = 0;
    uint16_t goalsFor = 0;
    uint16_t goalsAgainst = 0;
    uint16_t points = 0;
    uint16_t spare0 = 0;
    uint16_t spare1 = 0;
    uint16_t awayWins = 0;
    uint16_t awayWinsAfterExtraTime = 0;
    uint16_t awayWinsOnPenalties = 0;
    uint16_t awayDraws = 0;
    uint16_t awayLosses = 0;
    uint16_t awayGoalsFor = 0;
    uint16_t awayGoalsAgainst = 0;
    uint16_t awayPoints = 0;
    uint16_t spare2 = 0;
    int32_t spare3 = 0;
    uint8_t unfilled[8] = {};

    int GoalDifference() const { return static_cast<int>(goalsFor) - goalsAgainst; }
    int AwayGoalDifference() const { return static_cast<int>(awayGoalsFor) - awayGoalsAgainst; }
    int AllWins() const { return wins + winsAfterExtraTime + winsOnPenalties; }
};

// One row per listed team, in list order, from the played fixtures of the
// list; with a round description its carried points are added.
void BuildTableRows(std::vector<TableTeam>& rows, const std::vector<uint16_t>& fixtures,
                    const std::vector<uint16_t>& teams, const CompHuman& competition, const RoundDesc* round);

// Builds and orders the table of the teams over the fixtures by the rules of
// the round. False while the table waits for its tie-break round (a query
// that finds the play-off missing creates it).
bool OrderTable(std::vector<TableTeam>& rows, CompHuman& competition, unsigned round, unsigned group,
                const std::vector<uint16_t>& fixtures, const std::vector<uint16_t>& teams);

// A knockout round's ties in the order of their first fixtures: each tie's
// fixtures, its first one, then the legs around its ring of links or the
// replay it links to.
std::vector<std::vector<uint16_t>> KnockoutTies(const std::vector<uint16_t>& fixtures);
