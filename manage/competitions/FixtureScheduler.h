#pragma once
// Fixture generation for rounds without a fixture file, and the placing of a
// fixture's day once its teams are known: the round robin of a league group
// by the circle method with venue balance, the ties of a knockout round, the
// spans reserved for exclusive competitions, and the search for days that
// keeps a team's fixtures apart, moving fixtures of less important rounds out
// of the way.
#include <cstdint>
#include <set>
#include <vector>

#include "manage/season/SeasonAdmin.h"

class CompHuman;
class Competition;

class FixtureScheduler {
public:
    // No fixed day.
    static constexpr int kNoFixedDay = -1;

    // Appends the competition's span, from its first round's start to its
    // last round's end, to the season's spans.
    static void RegisterExclusiveSpan(const Competition& competition);

    // The round-robin fixtures of one group (slot numbers as teams).
    static void GenerateLeagueGroup(CompHuman& competition, unsigned round, unsigned group, unsigned teamsInGroup);
    // The ties of a knockout round: slot 2t at home to slot 2t + 1, on days
    // found for the round alone (its window, breaks and exclusive spans).
    static void GenerateKnockoutRound(CompHuman& competition, unsigned round);
    // Stores the two teams in the fixture and places it, trying its own day
    // first.
    static void SetMatchTeams(uint16_t fixture, uint16_t home, uint16_t away, Competition& competition);
    // A new fixture (a further leg or a replay): joins its round, then is
    // placed like SetMatchTeams.
    static void AddAndScheduleMatch(uint16_t fixture, Competition& competition);
    // Finds the fixture a day for its two teams. keepDay: the fixture is
    // already listed under its day (it was displaced) and keeps that day when
    // nothing is found; otherwise a fixture finding no day takes the season's
    // current day. The fixtures moved out of its way are placed again in
    // turn.
    static void RescheduleMatch(uint16_t fixture, Competition& competition, bool keepDay, int day);
    // Up to count days (ascending) for the teams in the competition's round;
    // displaced receives the unplayed fixtures of the teams near the days
    // chosen. fixedDay is tried first (kNoFixedDay: none). Returns the
    // number of days found.
    static unsigned FindMatchDays(std::vector<uint16_t>& days, std::set<uint16_t>& displaced, const TeamIdSet& teams,
                                  int fixedDay, Competition& competition, unsigned round, unsigned count,
                                  int excludedFixture = -1);

    // The days of count matchdays spread over [first, last].
    static std::vector<uint16_t> GetMatchdayDates(unsigned count, unsigned first, unsigned last);
    // The round's window in this season: [later of its start and today,
    // its end day, or 364 when it ends in a later season].
    static void GetRoundWindow(const Competition& competition, unsigned round, int& first, int& last);
};
