#include "manage/competitions/FixtureScheduler.h"

#include <algorithm>

#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"

void FixtureScheduler::RegisterExclusiveSpan(const Competition& competition) {
    const CompDesc* desc = competition.GetDescription();
    if (desc == nullptr || desc->GetNumRounds() == 0) return;
    gpSeason->ExclusiveSpans().push_back(
        {competition.GetCompId(), desc->GetRound(0)->startDay, desc->GetRound(desc->GetNumRounds() - 1)->endDay});
}

std::vector<uint16_t> FixtureScheduler::GetMatchdayDates(unsigned count, unsigned first, unsigned last) {
    std::vector<uint16_t> days;
    if (count == 0) return days;
    if (count == 1) {
        days.push_back(static_cast<uint16_t>((first + last) / 2));
        return days;
    }
    const double e = (static_cast<double>(last) - first - count + 1) / (count - 1);
    for (unsigned i = 0; i < count; ++i) {
        unsigned day = i + 1 == count ? last : first + static_cast<unsigned>(i * (e + 1.0));
        days.push_back(static_cast<uint16_t>(std::min(day, last)));
    }
    return days;
}

void FixtureScheduler::GenerateLeagueGroup(CompHuman& competition, unsigned roundIndex, unsigned group,
                                           unsigned teamsInGroup) {
    CompRoundBase& round = competition.GetRound(roundIndex);
    const LeagueRoundDesc* league = round.League();
    const unsigned n = teamsInGroup;
    if (n < 2) return;
    const unsigned meetings = league != nullptr ? league->playOwnGroup : 1;
    const unsigned teams = n % 2 == 0 ? n : n + 1;  // an odd group gets a dummy
    const unsigned rounds = teams - 1;
    const std::vector<uint16_t> dates =
        GetMatchdayDates(rounds * meetings, round.GetDesc()->startDay, round.GetDesc()->endDay);
    unsigned firstSlot = 0, lastSlot = 0;
    if (round.GetNumGroups() > group) round.GetGroupSlots(group, firstSlot, lastSlot);
    const uint8_t groupNumber = static_cast<uint8_t>(group);

    struct Venue {
        int last = 0;  // 0 none, 1 home, 2 away
        int run = 0;
        int homes = 0;
    };
    std::vector<Venue> venues(teams);
    std::vector<unsigned> order(teams);
    for (unsigned k = 0; k < teams; ++k) order[k] = k;
    std::vector<uint16_t> firstMeetings;
    for (unsigned r = 0; r < rounds; ++r) {
        if (r > 0)
            for (unsigned k = 1; k < teams; ++k) order[k] = order[k] == 1 ? teams - 1 : order[k] - 1;
        for (unsigned k = 0; k < teams / 2; ++k) {
            unsigned a = order[k], b = order[teams - 1 - k];
            if (a >= n || b >= n) continue;
            Venue& va = venues[a];
            Venue& vb = venues[b];
            bool aHome;
            if (va.last != vb.last) aHome = va.last == 2 || (va.last == 0 && vb.last == 1);
            else if (va.run != vb.run) aHome = va.last == 1 ? va.run < vb.run : va.run > vb.run;
            else aHome = va.homes <= vb.homes;
            const unsigned home = aHome ? a : b;
            const unsigned away = aHome ? b : a;
            ++venues[home].homes;
            for (auto [team, venue] : {std::pair{home, 1}, std::pair{away, 2}}) {
                Venue& v = venues[team];
                v.run = v.last == venue ? v.run + 1 : 1;
                v.last = venue;
            }
            std::vector<uint16_t> legs;
            for (unsigned m = 0; m < meetings; ++m) {
                const bool swap = m % 2 == 1;
                Match* match = CreateMatch(dates[r + rounds * m], static_cast<uint16_t>(firstSlot + (swap ? away : home)),
                                           static_cast<uint16_t>(firstSlot + (swap ? home : away)),
                                           static_cast<uint8_t>(competition.GetCompId()), static_cast<uint8_t>(roundIndex),
                                           groupNumber);
                legs.push_back(match->Index());
                competition.AddMatch(match->Index());
            }
            if (n == 2 && meetings > 1) {
                for (unsigned m = 0; m < meetings; ++m)
                    gAllMatches[legs[m]].SetLegLink(legs[(m + 1) % meetings], static_cast<uint8_t>(m + 1));
            }
        }
    }
}

void FixtureScheduler::GenerateKnockoutRound(CompHuman& competition, unsigned roundIndex) {
    CompRoundBase& round = competition.GetRound(roundIndex);
    const RoundDesc* desc = round.GetDesc();
    const unsigned legs = desc->IsLeague() ? 1 : static_cast<const KnockoutRoundDesc*>(desc)->numLegs;
    const std::vector<uint16_t> days = GetMatchdayDates(legs < 1 ? 1 : legs, desc->startDay, desc->endDay);
    for (unsigned t = 0; t < round.NumSlots() / 2; ++t) {
        Match* first = CreateMatch(days[0], static_cast<uint16_t>(2 * t), static_cast<uint16_t>(2 * t + 1),
                                   static_cast<uint8_t>(competition.GetCompId()), static_cast<uint8_t>(roundIndex), kNoGroup);
        competition.AddMatch(first->Index());
        if (legs == 2) {
            Match* second = CreateMatch(days.size() > 1 ? days[1] : days[0], static_cast<uint16_t>(2 * t + 1),
                                        static_cast<uint16_t>(2 * t), static_cast<uint8_t>(competition.GetCompId()),
                                        static_cast<uint8_t>(roundIndex), kNoGroup);
            first->SetLegLink(second->Index(), 1);
            second->SetLegLink(first->Index(), 2);
            competition.AddMatch(second->Index());
        }
    }
}

void FixtureScheduler::SetMatchTeams(uint16_t fixture, uint16_t home, uint16_t away, Competition& /*competition*/) {
    gAllMatches[fixture].SetHomeTeam(home);
    gAllMatches[fixture].SetAwayTeam(away);
}
