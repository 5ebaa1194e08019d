// Draws: at the start of a round its slots are rearranged by the round's
// method, then the teams are written into the fixtures. The constrained deal
// keeps teams of one country, or teams paired before, apart; it has no random
// choice of its own.
#include <algorithm>
#include <vector>

#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Draw.h"

namespace {

// The deal's two counters live for the whole program, as the season's draws
// run one at a time on the main thread.
uint8_t gRestartCount = 0;
uint16_t gRejectionCount = 0;

constexpr int kMaxRestarts = 5;
constexpr uint16_t kMaxRejections = 1000;

// Teams the database does not hold share the value -1, so the country rules treat them as one more
// country.
int CountryOf(uint16_t team) {
    if (team == kNoTeam || static_cast<int>(team) >= gStatsDatabase.NumTeams()) return -1;
    return gStatsDatabase.GetTeamStats(static_cast<int16_t>(team)).countryId;
}

// Deals the teams into buckets, one for each tie or group, by trying and taking back. The teams
// and their countries are copied on construction, and the slots are written only after a complete
// deal, because CountryOfTeam finds a team's country through its slot while the search runs.
class Deal {
public:
    Deal(uint16_t* slots, unsigned n, unsigned pot, int method)
        : m_slots(slots), m_n(n), m_pot(pot == 0 ? 1 : pot), m_method(method) {
        // At least one, since BucketFor takes a remainder by this size; 32 teams with a pot of 4
        // give 8 buckets.
        m_buckets.resize(std::max(1u, n / m_pot));
        for (unsigned i = 0; i < n; ++i) (i % 2 == 0 ? m_first : m_second).push_back(slots[i]);
        for (unsigned i = 1; i < n; i += 2) m_partner.emplace_back(slots[i], slots[i - 1]);
        for (unsigned i = 0; i < n; ++i) m_country.push_back(CountryOf(slots[i]));
        m_referenceCountry = CountryOf(kDrawReferenceTeam);
    }

    // Makes up to five attempts and loosens the rules on the way, since Breaks reads
    // gRestartCount: the country rule of methods 5 and 6 holds in the first attempt, the pair rule
    // in the first two, the country rule of method 7 in the first three.
    void Run() {
        for (gRestartCount = 0;; ++gRestartCount) {
            gRejectionCount = 0;
            for (auto& bucket : m_buckets) bucket.clear();
            std::vector<uint16_t> first = m_first, second = m_second;
            if (Place(first, second, false)) break;
            if (gRestartCount + 1 >= kMaxRestarts) return;  // the slots keep their order
        }
        unsigned slot = 0;
        for (const auto& bucket : m_buckets)
            for (uint16_t team : bucket) m_slots[slot++] = team;
    }

private:
    int CountryOfTeam(uint16_t team) const {
        for (unsigned i = 0; i < m_n; ++i)
            if (m_slots[i] == team) return m_country[i];
        return -1;
    }
    unsigned TeamsOfCountry(int country) const {
        return static_cast<unsigned>(std::count(m_country.begin(), m_country.end(), country));
    }
    unsigned InBucket(const std::vector<uint16_t>& bucket, int country) const {
        unsigned count = 0;
        for (uint16_t team : bucket)
            if (CountryOfTeam(team) == country) ++count;
        return count;
    }

    bool Breaks(uint16_t team, unsigned d) const {
        const std::vector<uint16_t>& bucket = m_buckets[d];
        const int country = CountryOfTeam(team);
        if ((m_method == 5 || m_method == 6) && gRestartCount == 0) {
            const unsigned same = InBucket(bucket, country);
            // Two of a country already there are too many. One is refused only if the country
            // could have a bucket for each team: with 8 buckets, 8 teams stay apart, while 9 may
            // share.
            if (same >= 2 || (same == 1 && TeamsOfCountry(country) <= m_buckets.size())) return true;
        }
        if ((m_method == 3 || m_method == 4 || m_method == 6) && gRestartCount <= 1) {
            // Checking the odd slot's team alone is enough, as Place deals the whole first list,
            // with the even slots' teams, before the second.
            for (const auto& pair : m_partner)
                if (pair.first == team && std::find(bucket.begin(), bucket.end(), pair.second) != bucket.end())
                    return true;
        }
        if (m_method == 7 && gRestartCount <= 2) {
            if (country == m_referenceCountry) {
                if (InBucket(bucket, country) >= 2) return true;
            } else if (InBucket(bucket, country) >= 1) {
                return true;
            }
        }
        return false;
    }

    // The bucket to fill with m teams still to place: in turn 0, 1, 2 …; a
    // bucket other than the last takes no more than the pot, so that a count
    // that is not a multiple of the pot leaves the rest to the last bucket.
    unsigned BucketFor(size_t m) const {
        const unsigned b = static_cast<unsigned>(m_buckets.size());
        // With 4 buckets, lists of 4, 3, 2 and 1 teams give buckets 0, 1, 2 and 3, so both lists
        // go round the buckets in turn.
        unsigned d = static_cast<unsigned>((b - (m % b)) % b);
        for (unsigned tries = 0; tries < b && d + 1 < b && m_buckets[d].size() >= m_pot; ++tries) d = (d + 1) % b;
        if (d + 1 < b && m_buckets[d].size() >= m_pot) d = b - 1;
        return d;
    }

    // Places the first team of the list that fits, then recurses for the rest; when the first list
    // runs out the second takes its place, and when that is empty too the deal is complete. On
    // failure the lists and buckets are as the caller left them.
    bool Place(std::vector<uint16_t>& list, std::vector<uint16_t>& next, bool second) {
        if (list.empty()) return second || Place(next, list, true);
        const unsigned d = BucketFor(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const uint16_t team = list[i];
            if (Breaks(team, d)) {
                if (++gRejectionCount >= kMaxRejections) return false;
                continue;
            }
            m_buckets[d].push_back(team);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            if (Place(list, next, second)) return true;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), team);
            m_buckets[d].pop_back();
            // At the limit the whole attempt is given up: each level returns at once instead of
            // trying its other teams.
            if (gRejectionCount >= kMaxRejections) return false;
        }
        return false;
    }

    uint16_t* m_slots;
    unsigned m_n;
    unsigned m_pot;
    int m_method;
    int m_referenceCountry = -1;
    std::vector<uint16_t> m_first, m_second;
    std::vector<std::pair<uint16_t, uint16_t>> m_partner;  // odd slot's team, its partner
    std::vector<int> m_country;                             // by slot
    std::vector<std::vector<uint16_t>> m_buckets;
};

// Draws without putting back, so each slot takes one of the teams left; n slots use n random
// numbers, and SeasonRand must stay below the size passed.
void Shuffle(uint16_t* slots, unsigned n) {
    std::vector<uint16_t> list(slots, slots + n);
    for (unsigned i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>(SeasonRand(static_cast<int>(list.size())));
        slots[i] = list[at];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// Method 7: the fixed draw, a shuffle alone when one country has too many
// teams, else a shuffle and the deal.
void FixedDrawOf32(uint16_t* slots, unsigned n, unsigned pot) {
    if (n < 32) {
        Shuffle(slots, n);
        return;
    }
    // Asks only that each team is in the fixed list, in whatever order; the slots then take the
    // list's own order.
    const bool allFixed = std::all_of(slots, slots + 32, [](uint16_t team) {
        return std::find(std::begin(kFixedDraw), std::end(kFixedDraw), team) != std::end(kFixedDraw);
    });
    if (allFixed) {
        std::copy(std::begin(kFixedDraw), std::end(kFixedDraw), slots);
        return;
    }
    const int reference = CountryOf(kDrawReferenceTeam);
    std::vector<int> counted;
    for (unsigned s = 0; s < 32; ++s) {
        const int country = CountryOf(slots[s]);
        counted.push_back(country);
        // More than 8 of a country needs a ninth team, so the first eight slots can't fail the
        // test.
        if (s < 8) continue;
        const long count = std::count(counted.begin(), counted.end(), country);
        if (count > (country == reference ? 16 : 8)) {
            Shuffle(slots, n);
            return;
        }
    }
    // Shuffled before Deal is built, because its constructor copies the slots and splits them by
    // even and odd.
    Shuffle(slots, n);
    Deal(slots, n, pot, 7).Run();
}

}  // namespace

void DrawRound(CompHuman& competition, unsigned roundIndex) {
    CompRoundBase& round = competition.GetRound(roundIndex);
    const RoundDesc* desc = round.GetDesc();
    const LeagueRoundDesc* league = round.League();
    const unsigned n = round.NumSlots();
    const unsigned pot = league != nullptr ? league->teamsPerGroup : 2;
    uint16_t* slots = round.Slots();
    switch (desc->randomise) {
        case 2: Shuffle(slots, n); break;
        case 3: Deal(slots, n, 2, 3).Run(); break;
        case 4:
        case 5:
        case 6: Deal(slots, n, pot, desc->randomise).Run(); break;
        case 7: FixedDrawOf32(slots, n, pot); break;
        case 8:
            for (unsigned g = 0; g < round.GetNumGroups(); ++g) {
                unsigned first, last;
                round.GetGroupSlots(g, first, last);
                if (last < n) Shuffle(slots + first, last - first + 1);
            }
            break;
        case 9:
            if (league != nullptr && league->combinedCompId != kNoCompetition && league->combinedRoundId != kNoRound) {
                auto* combined = dynamic_cast<CompHuman*>(gpSeason->GetCompetition(league->combinedCompId));
                if (combined != nullptr && league->combinedRoundId < combined->GetNumRounds()) {
                    const CompRoundBase& other = combined->GetRound(league->combinedRoundId);
                    // Copies the slots as they are now, so the other round must have its order
                    // already.
                    for (unsigned s = 0; s < n && s < other.NumSlots(); ++s) slots[s] = other.Slot(s);
                }
            }
            break;
        default: break;  // 1 and anything else: the entry order stands
    }
}

// Rounds that run no deal leave the count as it was.
unsigned LastDrawRestartCount() { return gRestartCount; }

// The draw comes first because the fixtures take their teams from the slots; a tie-break round
// gets neither step.
void CompHuman::StartRound(unsigned round) {
    const LeagueRoundDesc* league = m_rounds[round].League();
    if (league != nullptr && league->isTieBreakRound) return;
    DrawRound(*this, round);
    m_rounds[round].AssignTeamsToFixtures(*this);
}

void CompHuman::StartFirstRound() {
    if (m_numRounds == 0) return;
    // Apart from these cases the first round is not drawn, and its teams go into the fixtures in
    // the order the slots already have.
    if (gpSeason->GetMode() == 2 && (m_compId == 17 || m_compId == 56 || m_compId == 59)) {
        StartRound(0);
        return;
    }
    m_rounds[0].AssignTeamsToFixtures(*this);
}
