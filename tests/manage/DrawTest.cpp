// Draws: shuffles, the constrained deal with its pair, country and
// reference-country rules, the fixed draw of 32, and the rounds left alone.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Draw.h"
#include "manage/competitions/FixtureScheduler.h"
#include "tests/data/StatsWorldFixture.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

class DrawTest : public test::SeasonTest {
protected:
    void TearDown() override {
        m_comp.DeleteDescription();
        gSeason.SetMode(0);
        test::SeasonTest::TearDown();
    }
    CompHuman& Load(int compId, int teams, int groups, int perGroup, int method, const TeamIdList& entrants,
                    const std::string& extra = "") {
        m_doc = std::make_unique<Document>(test::LeagueDocument(compId, teams, groups, perGroup, 0, 100, extra));
        m_comp.Load(m_doc->Root(), "draw.xml");
        m_comp.GetDescription()->GetRound(0)->randomise = method;
        m_comp.PlaceTeams(entrants, 0, 0);
        return m_comp;
    }
    TeamIdList Slots() const {
        const CompRoundBase& round = m_comp.GetRound(0);
        TeamIdList out;
        for (unsigned s = 0; s < round.NumSlots(); ++s) out.push_back(round.Slot(s));
        return out;
    }
    std::unique_ptr<Document> m_doc;
    CompHuman m_comp;
};

TEST_F(DrawTest, PairRuleKeepsPartnersApart) {
    // A1 B1 A2 B2 …: each Bk was paired with Ak.
    Load(140, 8, 4, 2, 3, {1, 11, 2, 12, 3, 13, 4, 14});
    DrawRound(m_comp, 0);
    EXPECT_EQ(Slots(), (TeamIdList{1, 12, 2, 11, 3, 14, 4, 13}));
}

TEST_F(DrawTest, ShufflesStayPermutationsAndGroups) {
    Load(141, 8, 2, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawRound(m_comp, 0);
    TeamIdList all = Slots();
    EXPECT_NE(all, (TeamIdList{1, 2, 3, 4, 5, 6, 7, 8}));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (TeamIdList{1, 2, 3, 4, 5, 6, 7, 8}));

    m_comp.DeleteDescription();
    m_comp.Reset();
    Load(142, 8, 2, 4, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    DrawRound(m_comp, 0);
    const TeamIdList groups = Slots();
    EXPECT_EQ(TeamIdSet(groups.begin(), groups.begin() + 4), (TeamIdSet{1, 2, 3, 4}));
    EXPECT_EQ(TeamIdSet(groups.begin() + 4, groups.end()), (TeamIdSet{5, 6, 7, 8}));
}

TEST_F(DrawTest, FixedDrawOf32) {
    TeamIdList shuffled(std::begin(kFixedDraw), std::end(kFixedDraw));
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
    Load(143, 32, 8, 4, 7, shuffled);
    DrawRound(m_comp, 0);
    EXPECT_EQ(Slots(), TeamIdList(std::begin(kFixedDraw), std::end(kFixedDraw)));
}

TEST_F(DrawTest, RoundsLeftAlone) {
    // A tie-break round is never drawn nor given teams at its start.
    Load(144, 4, 1, 4, 2, {1, 2, 3, 4}, "");
    auto* league = static_cast<LeagueRoundDesc*>(m_comp.GetDescription()->GetRound(0));
    league->isTieBreakRound = true;
    FixtureScheduler::GenerateLeagueGroup(m_comp, 0, 0, 4);
    m_comp.StartRound(0);
    EXPECT_EQ(Slots(), (TeamIdList{1, 2, 3, 4}));
    EXPECT_LT(gAllMatches[m_comp.GetRound(0).Fixtures()[0]].GetHomeTeam(), 4);  // still slot numbers
    m_comp.DeleteDescription();
    m_comp.Reset();

    // Competition 17's first round is drawn in season mode 2 only.
    Load(17, 8, 1, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    m_comp.StartFirstRound();
    EXPECT_EQ(Slots(), (TeamIdList{1, 2, 3, 4, 5, 6, 7, 8}));
    gSeason.SetMode(2);
    m_comp.StartFirstRound();
    EXPECT_NE(Slots(), (TeamIdList{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The sample disc's world: its first sixteen clubs share one country.
class CountryDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        m_source.files = GenerateWorldFromText(SampleWorldText());
        LoadIntoGameDatabase(m_source);
    }
    void TearDown() override {
        gStatsDatabase.UnloadData();
        gStatsDatabase.SetFileSource(&test::FileLayer());
        DrawTest::TearDown();
    }
    // The most teams of one country in any group of `pot`.
    unsigned MostOfOneCountry(unsigned pot) const {
        const TeamIdList slots = Slots();
        unsigned most = 0;
        for (size_t g = 0; g < slots.size(); g += pot) {
            std::map<int, unsigned> count;
            for (size_t i = g; i < g + pot; ++i)
                most = std::max(most, ++count[gStatsDatabase.GetTeamStats(static_cast<int16_t>(slots[i])).countryId]);
        }
        return most;
    }
    MemoryFileSource m_source;
};

TEST_F(CountryDrawTest, CountryRuleAllowsASecondTeamOnlyWhenItMust) {
    const auto country = [](uint16_t t) { return gStatsDatabase.GetTeamStats(static_cast<int16_t>(t)).countryId; };
    ASSERT_EQ(country(0), country(8));
    // Eight groups of two, eight clubs of one country and eight of others:
    // never two of it together.
    TeamIdList teams;
    for (uint16_t t = 0; t < 8; ++t) teams.push_back(t);
    for (uint16_t t = 0; teams.size() < 16; ++t)
        if (country(static_cast<uint16_t>(100 + t)) != country(0) &&
            std::none_of(teams.begin() + 8, teams.end(), [&](uint16_t x) { return country(x) == country(static_cast<uint16_t>(100 + t)); }))
            teams.push_back(static_cast<uint16_t>(100 + t));
    Load(145, 16, 8, 2, 5, teams);
    DrawRound(m_comp, 0);
    EXPECT_EQ(MostOfOneCountry(2), 1u);

    // Nine of one country in eight groups: one group holds two of them.
    m_comp.DeleteDescription();
    m_comp.Reset();
    teams.pop_back();
    teams.insert(teams.begin() + 8, 8);
    Load(146, 16, 8, 2, 5, teams);
    DrawRound(m_comp, 0);
    EXPECT_EQ(MostOfOneCountry(2), 2u);
    TeamIdList sorted = Slots();
    std::sort(sorted.begin(), sorted.end());
    std::sort(teams.begin(), teams.end());
    EXPECT_EQ(sorted, teams);
}

}  // namespace
