#pragma once
// Fixture generation for rounds without a fixture file, and the placing of a
// fixture's day once its teams are known. So far: the round robin of a
// league group by the circle method with venue balance, the ties of a
// knockout round, and the spans reserved for exclusive competitions; the
// day trials and rescheduling come later in place.
#include <cstdint>
#include <vector>

class CompHuman;
class Competition;

class FixtureScheduler {
public:
    // Appends the competition's span, from its first round's start to its
    // last round's end, to the season's spans.
    static void RegisterExclusiveSpan(const Competition& competition);

    // The round-robin fixtures of one group (slot numbers as teams).
    static void GenerateLeagueGroup(CompHuman& competition, unsigned round, unsigned group, unsigned teamsInGroup);
    // The ties of a knockout round: slot 2t at home to slot 2t + 1.
    static void GenerateKnockoutRound(CompHuman& competition, unsigned round);
    // Stores the two teams in the fixture.
    static void SetMatchTeams(uint16_t fixture, uint16_t home, uint16_t away, Competition& competition);

    // The days of count matchdays spread over [first, last].
    static std::vector<uint16_t> GetMatchdayDates(unsigned count, unsigned first, unsigned last);
};
