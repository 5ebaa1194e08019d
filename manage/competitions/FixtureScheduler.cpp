/*
 * Creates the fixtures of a round and finds days for them. League groups get evenly spread dates
 * and knockout ties get searched days; both are created with slot numbers, as the teams are
 * written in later. Once teams are known, RescheduleMatch asks FindMatchDays for a day, and
 * fixtures of lower priority in the way are moved by the same path. A fixture's own day and the
 * season's day lists describe the same thing and must change together.
 */
#include "manage/competitions/FixtureScheduler.h"

#include <algorithm>
#include <set>

#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"

namespace {

const RoundDesc* RoundOf(const Competition& competition, unsigned round) {
    const CompDesc* desc = competition.GetDescription();
    return desc != nullptr && round < desc->GetNumRounds() ? desc->GetRound(round) : nullptr;
}

}  // namespace

// The span runs from the first round's start to the last round's end, both days included;
// FindMatchDays keeps other competitions' fixtures of the same teams out of it.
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
    // e is the average number of free days between two dates. Four dates from 10 to 20 give 7 / 3,
    // a step of 3.33 and the days 10, 13, 16 and 20. With more dates than days the step falls
    // below 1 and days repeat.
    const double e = (static_cast<double>(last) - first - count + 1) / (count - 1);
    for (unsigned i = 0; i < count; ++i) {
        // The last date is set directly, since cutting off the fraction could leave it a day
        // short.
        unsigned day = i + 1 == count ? last : first + static_cast<unsigned>(i * (e + 1.0));
        days.push_back(static_cast<uint16_t>(std::min(day, last)));
    }
    return days;
}

// Pairs the group's teams by the circle method, where one pass of rounds brings each pair together
// once, and plays a pass for each meeting. Teams are numbered from 0 within the group, and
// firstSlot turns them into slots of the round.
void FixtureScheduler::GenerateLeagueGroup(CompHuman& competition, unsigned roundIndex, unsigned group,
                                           unsigned teamsInGroup) {
    CompRoundBase& round = competition.GetRound(roundIndex);
    const LeagueRoundDesc* league = round.League();
    const unsigned n = teamsInGroup;
    if (n < 2) return;
    const unsigned meetings = league != nullptr ? league->playOwnGroup : 1;
    const unsigned teams = n % 2 == 0 ? n : n + 1;  // an odd group gets a dummy
    const unsigned rounds = teams - 1;
    int first = 0, last = 0;
    GetRoundWindow(competition, roundIndex, first, last);
    // If today is already past the window's end, last is raised to first and all dates fall on
    // that day.
    const std::vector<uint16_t> dates = GetMatchdayDates(rounds * meetings, static_cast<unsigned>(first),
                                                         static_cast<unsigned>(std::max(first, last)));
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
        // Place 0 stays and the other places turn. Four teams give 0-3 and 1-2, then 0-2 and 3-1,
        // then 0-1 and 2-3.
        if (r > 0)
            for (unsigned k = 1; k < teams; ++k) order[k] = order[k] == 1 ? teams - 1 : order[k] - 1;
        for (unsigned k = 0; k < teams / 2; ++k) {
            unsigned a = order[k], b = order[teams - 1 - k];
            if (a >= n || b >= n) continue;
            Venue& va = venues[a];
            Venue& vb = venues[b];
            bool aHome;
            // The team that was away last gets the home match. After equal last venues the shorter
            // home run or the longer away run decides, then fewer home matches, then a. In a group
            // of four, 0 and 1 start at home, so 2 and 3 are at home in the next round.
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
                // Meeting m comes m whole passes later: with four teams and two meetings, the
                // pairs of r = 1 use dates 1 and 4. Odd meetings exchange home and away.
                Match* match = CreateMatch(dates[r + rounds * m], static_cast<uint16_t>(firstSlot + (swap ? away : home)),
                                           static_cast<uint16_t>(firstSlot + (swap ? home : away)),
                                           static_cast<uint8_t>(competition.GetCompId()), static_cast<uint8_t>(roundIndex),
                                           groupNumber, competition.GetSource());
                legs.push_back(match->Index());
                competition.AddMatch(match->Index());
            }
            // Two teams make this a tie, so the meetings are linked in a ring, the last one back
            // to the first, and numbered as legs from 1.
            if (n == 2 && meetings > 1) {
                for (unsigned m = 0; m < meetings; ++m)
                    gAllMatches[legs[m]].SetLegLink(legs[(m + 1) % meetings], static_cast<uint8_t>(m + 1));
            }
        }
    }
}

// The window does not open before today, so first may be greater than last and callers must cope
// with an empty window. A round that ends in another season runs to day 364 here.
void FixtureScheduler::GetRoundWindow(const Competition& competition, unsigned round, int& first, int& last) {
    const RoundDesc* desc = RoundOf(competition, round);
    const int today = gpSeason->GetCurrentDayIndex();
    if (desc == nullptr) {
        first = last = today;
        return;
    }
    first = std::max<int>(desc->startDay, today);
    last = desc->startSeason == desc->endSeason ? desc->endDay : 364;
}

// Tie t takes slots 2t and 2t + 1, and a second leg exchanges them. The search gets no teams, so
// it looks at breaks and the spacing of the chosen days but not at other fixtures or exclusive
// spans.
void FixtureScheduler::GenerateKnockoutRound(CompHuman& competition, unsigned roundIndex) {
    CompRoundBase& round = competition.GetRound(roundIndex);
    const RoundDesc* desc = round.GetDesc();
    const unsigned legs = desc->IsLeague() ? 1 : std::max<unsigned>(1, static_cast<const KnockoutRoundDesc*>(desc)->numLegs);
    std::vector<uint16_t> days;
    std::set<uint16_t> displaced;
    FindMatchDays(days, displaced, {}, kNoFixedDay, competition, roundIndex, legs);
    if (days.empty()) days.push_back(static_cast<uint16_t>(gpSeason->GetCurrentDayIndex()));
    for (unsigned t = 0; t < round.NumSlots() / 2; ++t) {
        Match* first = CreateMatch(days[0], static_cast<uint16_t>(2 * t), static_cast<uint16_t>(2 * t + 1),
                                   static_cast<uint8_t>(competition.GetCompId()), static_cast<uint8_t>(roundIndex), kNoGroup,
                                   competition.GetSource());
        competition.AddMatch(first->Index());
        if (legs == 2) {
            Match* second = CreateMatch(days.size() > 1 ? days[1] : days[0], static_cast<uint16_t>(2 * t + 1),
                                        static_cast<uint16_t>(2 * t), static_cast<uint8_t>(competition.GetCompId()),
                                        static_cast<uint8_t>(roundIndex), kNoGroup, competition.GetSource());
            first->SetLegLink(second->Index(), 1);
            second->SetLegLink(first->Index(), 2);
            competition.AddMatch(second->Index());
        }
    }
}

namespace {

// One search for days: what stays the same while days are tried.
struct DaySearch {
    explicit DaySearch(const TeamIdSet& teams) : teams(teams) {}
    const TeamIdSet& teams;
    const CompDesc* comp = nullptr;
    unsigned priority = 0;
    int fixedDay = FixtureScheduler::kNoFixedDay;
    int today = 0;
    int excluded = -1;
    // The spans of other competitions (with fixtures) that hold one of the teams.
    std::vector<ExclusiveSpan> blockedSpans;
    std::vector<uint16_t> chosen;

    bool InBreak(int day) const {
        for (const CompetitionBreak& b : comp->breaks)
            if (day >= b.breakStartDay && day < b.restartDay) return true;
        return false;
    }

    bool Involves(const Match& match) const {
        return teams.count(match.GetHomeTeam()) != 0 || teams.count(match.GetAwayTeam()) != 0;
    }

    // The PRIORITY of the round a fixture belongs to; 0 for a fixture of a
    // competition or round the season lacks.
    static unsigned PriorityOf(const Match& match) {
        const Competition* competition = gpSeason->GetCompetition(match.GetCompId());
        if (competition == nullptr || competition->GetCompId() != match.GetCompId()) return 0;
        const RoundDesc* round = RoundOf(*competition, match.GetRound());
        return round != nullptr ? round->priority : 0;
    }

    // Accepts the day at level g, recording the fixtures it displaces.
    bool Try(int day, int g, std::set<uint16_t>& displaced) {
        if (day < today || day >= SeasonAdmin::kDays) return false;
        if (InBreak(day)) return false;
        // Other days must lie more than g days after today; the fixed day is spared this, and at
        // level 2 it needs just one clear day on each side.
        if (day != fixedDay) {
            if (day <= today + g) return false;
        } else if (g == 2) {
            g = 1;
        }
        // high is exclusive: day 100 at level 2 looks at days 98 to 102, at level 0 at day 100
        // alone.
        const int low = std::max(0, day - g);
        const int high = std::min(SeasonAdmin::kDays - 1, day + g + 1);
        for (uint16_t c : chosen)
            if (c >= low && c < high) return false;
        for (const ExclusiveSpan& span : blockedSpans)
            if (day >= span.firstDay && day <= span.lastDay) return false;
        std::vector<uint16_t> near;
        if (!teams.empty()) {
            for (int d = low; d < high; ++d) {
                for (uint16_t f : gpSeason->DayFixtures(d)) {
                    if (static_cast<int>(f) == excluded) continue;
                    const Match& match = gAllMatches[f];
                    if (!Involves(match)) continue;
                    // A fixture of equal or higher priority blocks the day. A lower one gives way,
                    // unless it is played, in which case it neither blocks nor moves.
                    if (PriorityOf(match) >= priority) return false;
                    if (!match.IsPlayed()) near.push_back(f);
                }
            }
        }
        chosen.push_back(static_cast<uint16_t>(day));
        // Recorded only once the whole window has passed, so a refused day displaces nothing.
        displaced.insert(near.begin(), near.end());
        return true;
    }
};

}  // namespace

// Chooses count days at three levels, keeping 2, then 1, then 0 days clear around each. Days
// chosen at one level stay for the next, and displaced is added to, not cleared. The result is
// sorted, and shorter than count if the window is too small.
unsigned FixtureScheduler::FindMatchDays(std::vector<uint16_t>& days, std::set<uint16_t>& displaced, const TeamIdSet& teams,
                                         int fixedDay, Competition& competition, unsigned round, unsigned count,
                                         int excludedFixture) {
    days.clear();
    const RoundDesc* desc = RoundOf(competition, round);
    if (desc == nullptr || count == 0) return 0;
    DaySearch search(teams);
    search.comp = competition.GetDescription();
    search.priority = desc->priority;
    search.fixedDay = fixedDay >= 0 && fixedDay < SeasonAdmin::kDays ? fixedDay : kNoFixedDay;
    search.today = gpSeason->GetCurrentDayIndex();
    search.excluded = excludedFixture;
    if (!teams.empty()) {
        for (const ExclusiveSpan& span : gpSeason->ExclusiveSpans()) {
            if (span.compId == competition.GetCompId()) continue;
            Competition* other = gpSeason->GetCompetition(span.compId);
            if (other == nullptr || other->GetCompId() != span.compId || !other->HasFixtures()) continue;
            TeamIdSet entrants;
            other->GetAllTeams(entrants);
            for (uint16_t team : teams)
                if (entrants.count(team) != 0) {
                    search.blockedSpans.push_back(span);
                    break;
                }
        }
    }
    int first = 0, last = 0;
    GetRoundWindow(competition, round, first, last);
    last = std::min(last, SeasonAdmin::kDays - 1);

    auto enough = [&] { return search.chosen.size() >= count; };
    for (int g = 2; g >= 0 && !enough(); --g) {
        // The fixed day comes first, then the round's preferred weekdays in their order up to a
        // 255, then the other days. As this happens within one level, wide spacing on another
        // weekday beats narrow spacing on a preferred one.
        if (search.fixedDay != kNoFixedDay) search.Try(search.fixedDay, g, displaced);
        for (int w = 0; w < RoundDesc::kRescheduleDays && desc->rescheduleDays[w] != 255 && !enough(); ++w)
            for (int day = first; day <= last && !enough(); ++day)
                if (gpSeason->GetDateOfDay(day).GetDayOfWeek() == desc->rescheduleDays[w]) search.Try(day, g, displaced);
        for (int day = first; day <= last && !enough(); ++day) search.Try(day, g, displaced);
    }
    if (!enough()) {
        // Too few days fitted, so the rules are dropped: a single fixture takes its fixed day,
        // otherwise days are taken from the window's end backwards. No fixture is displaced for
        // them.
        if (count == 1 && search.fixedDay != kNoFixedDay) {
            search.chosen.push_back(static_cast<uint16_t>(search.fixedDay));
        } else {
            for (int day = last; day >= first && !enough(); --day)
                if (std::find(search.chosen.begin(), search.chosen.end(), day) == search.chosen.end())
                    search.chosen.push_back(static_cast<uint16_t>(day));
        }
    }
    days = search.chosen;
    std::sort(days.begin(), days.end());
    return static_cast<unsigned>(days.size());
}

void FixtureScheduler::SetMatchTeams(uint16_t fixture, uint16_t home, uint16_t away, Competition& competition) {
    Match& match = gAllMatches[fixture];
    match.SetHomeTeam(home);
    match.SetAwayTeam(away);
    // The present day is passed as the fixed day, so the fixture stays there if the new teams are
    // free.
    RescheduleMatch(fixture, competition, false, match.GetDay());
}

void FixtureScheduler::AddAndScheduleMatch(uint16_t fixture, Competition& competition) {
    if (CompHuman* human = dynamic_cast<CompHuman*>(&competition)) human->AddMatch(fixture);
    RescheduleMatch(fixture, competition, false, gAllMatches[fixture].GetDay());
}

namespace {

void RemoveFromDay(uint16_t fixture, int day) {
    if (day < 0 || day >= SeasonAdmin::kDays) return;
    std::vector<uint16_t>& list = gpSeason->DayFixtures(day);
    list.erase(std::remove(list.begin(), list.end(), fixture), list.end());
}

}  // namespace

// With keepDay the search has no fixed day, and the old day serves only when it finds none;
// without it, day is tried first. The fixture leaves its old day's list before the search and
// joins the new one after it.
void FixtureScheduler::RescheduleMatch(uint16_t fixture, Competition& competition, bool keepDay, int day) {
    Match& match = gAllMatches[fixture];
    const int oldDay = match.GetDay();
    // Listed at most once, and never in its own way.
    RemoveFromDay(fixture, oldDay);
    // Teams not known yet (empty slots) meet nobody.
    TeamIdSet teams;
    if (match.GetHomeTeam() != kNoHomeTeam) teams.insert(match.GetHomeTeam());
    if (match.GetAwayTeam() != kNoAwayTeam && match.GetAwayTeam() != kNoHomeTeam) teams.insert(match.GetAwayTeam());
    std::vector<uint16_t> days;
    std::set<uint16_t> displaced;
    FindMatchDays(days, displaced, teams, keepDay ? kNoFixedDay : day, competition, match.GetRound(), 1, fixture);
    int newDay;
    if (!days.empty()) newDay = days[0];
    else if (keepDay && oldDay < SeasonAdmin::kDays) newDay = oldDay;
    else newDay = gpSeason->GetCurrentDayIndex();

    // The legs of a tie stay in order: the earlier fixture is leg 1. Legs on
    // one day keep their numbers (exchanging them would only undo itself
    // when the other leg is placed).
    const uint16_t link = match.GetLink();
    // Numbers are exchanged only if both fixtures link to each other as legs 1 and 2. If leg 1
    // moves to day 120 and leg 2 is on day 113, the moved fixture becomes leg 2.
    if (!match.IsReplay() && !match.IsDecidedByLink() && link != kNoFixture && link != fixture && match.GetLeg() != 0) {
        Match& other = gAllMatches[link];
        const bool pair = other.GetLink() == fixture && match.GetLeg() + other.GetLeg() == 3;
        if (pair && ((match.GetLeg() == 1 && newDay > other.GetDay()) || (match.GetLeg() == 2 && newDay < other.GetDay()))) {
            const uint8_t leg = match.GetLeg();
            match.SetLegLink(link, other.GetLeg());
            other.SetLegLink(fixture, leg);
        }
    }
    match.SetDay(static_cast<uint16_t>(newDay));
    if (newDay < SeasonAdmin::kDays) gpSeason->DayFixtures(newDay).push_back(fixture);

    // This fixture is on its new day before the others search, so they see it. Each has a lower
    // priority than this one, so it can't push it back, and the chain of moves ends because
    // priorities fall at each step.
    for (uint16_t moved : displaced) {
        if (moved == fixture) continue;
        Competition* owner = gpSeason->GetCompetition(gAllMatches[moved].GetCompId());
        if (owner == nullptr || owner->GetCompId() != gAllMatches[moved].GetCompId()) continue;
        RescheduleMatch(moved, *owner, true, kNoFixedDay);
    }
}
