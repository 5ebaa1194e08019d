// Season queries: a team's recent results, goals and runs, the last
// fixture, text ids and the alphabetical order of team names.
#include <gtest/gtest.h>

#include <strings.h>

#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/text/UnicodeString.h"
#include "tests/common/TextFixture.h"
#include "tests/data/StatsWorldFixture.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Checks season-wide queries against hand-worked answers by writing fixtures straight into the day
// lists of gSeason, with no competition set up around them. Play scripts a played history for
// teams 1 and 2 and hands back the match indices, which the tests use to name the fixtures they
// expect. The name tests instead load a small generated world into gStatsDatabase, and the last
// test splits a competition text buffer. Both globals outlive a test, so a test that scripts a
// second history clears the season first, and the database gets its usual file source back in
// TearDown.
class SeasonQueriesTest : public test::SeasonTest {
protected:
    // Results of team 1 in time order: 'W', 'D' or 'L', one a day from day 1.
    std::vector<uint16_t> Play(const std::string& results, uint8_t compId = 100) {
        std::vector<uint16_t> fixtures;
        int day = 1;
        for (char r : results) {
            Match* m = CreateMatch(static_cast<uint16_t>(day), 1, 2, compId, 0, 31);
            // A win is stored as 2-1, a draw as 1-1 and a loss as 1-2, so goal totals follow from
            // the string.
            m->SetHomeGoals(r == 'W' ? 2 : 1);
            m->SetAwayGoals(r == 'L' ? 2 : 1);
            m->SetPlayed(true);
            gSeason.DayFixtures(day).push_back(m->Index());
            fixtures.push_back(m->Index());
            ++day;
        }
        // The day is now one past the last fixture, so the whole script lies in the past.
        gSeason.SetCurrentDayIndex(day);
        return fixtures;
    }
};

TEST_F(SeasonQueriesTest, RunsOfResults) {
    Play("WWDWWW");
    unsigned best = 0, count = 0;
    // The runs are 2 and 3 wins, split by the draw. Passing 255 takes in fixtures of competition
    // 100.
    EXPECT_TRUE(gSeason.GetHighestConsecutiveMatchesWon(best, 1, 255));
    EXPECT_EQ(best, 3u);
    // Counting goes back from the latest match. The draw ends it, hence false; in the all-wins
    // script below the history runs out first and the result is true.
    EXPECT_FALSE(gSeason.CountRecentWins(1, count));
    EXPECT_EQ(count, 3u);
    // Five wins at 2 goals and a draw at 1 make 11; team 2 scores once in each of the 6 matches.
    EXPECT_EQ(gSeason.GetNumGoalsInSeasonForTeam(1), 11u);
    EXPECT_EQ(gSeason.GetNumGoalsInSeasonForTeam(2), 6u);

    gSeason.Clear();
    Play("WDWW");
    EXPECT_FALSE(gSeason.CountRecentWins(1, count));
    EXPECT_EQ(count, 2u);
    gSeason.Clear();
    Play("WWW");
    EXPECT_TRUE(gSeason.CountRecentWins(1, count));
    EXPECT_EQ(count, 3u);
    // The same three matches seen from the away side: team 1's wins are team 2's defeats.
    EXPECT_TRUE(gSeason.CountRecentDefeats(2, count, 100));
    EXPECT_EQ(count, 3u);
}

TEST_F(SeasonQueriesTest, RecentlyPlayedAndHumanFixtures) {
    const std::vector<uint16_t> f = Play("WLWDW");
    // The newest match comes first, so three of the five are f[4], f[3] and f[2].
    EXPECT_EQ(gSeason.GetRecentlyPlayedMatches(3, 1, 255), (std::vector<uint16_t>{f[4], f[3], f[2]}));
    EXPECT_TRUE(gSeason.GetRecentlyPlayedMatches(3, 1, 7).empty());
    EXPECT_EQ(gSeason.GetPreviousHumanMatchId(), -1);
    gSeason.SetHumanTeams({2});
    // Team 2 is the away side throughout, so an away fixture counts as a human match too.
    EXPECT_EQ(gSeason.GetPreviousHumanMatchId(), f[4]);
    EXPECT_EQ(gSeason.GetAllHumanMatches(), f);
    // A fixture of a season ago: the date counts from that season's start.
    gAllMatches[f[0]].SetSeasonsAgo(1);
    // f[0] was played on day 1, so one day is added to the earlier season's start. f[1] keeps the
    // current season, where day 2 is 12 July 2004.
    EXPECT_EQ(static_cast<unsigned>(gSeason.GetDateOfMatch(f[0])), static_cast<unsigned>(Date(2003, 7, 5)) + 1);
    EXPECT_EQ(static_cast<unsigned>(gSeason.GetDateOfMatch(f[1])), static_cast<unsigned>(Date(2004, 7, 12)));
}

TEST_F(SeasonQueriesTest, OnlyRemainingMatchIsAFinal) {
    CompDesc desc;
    auto* final = new KnockoutRoundDesc();
    final->roundType = RoundDesc::kKnockout;
    final->gameEndRule = 4;
    desc.rounds.push_back(final);
    Match* m = CreateMatch(250, 1, 2, 100, 0, 31);
    gSeason.DayFixtures(250).push_back(m->Index());
    // The fixture is on day 250: 51 days ahead gives false, 50 days ahead gives true.
    gSeason.SetCurrentDayIndex(199);
    EXPECT_FALSE(gSeason.IsOnlyRemainingMatchFinal(1, desc));
    gSeason.SetCurrentDayIndex(200);
    EXPECT_TRUE(gSeason.IsOnlyRemainingMatchFinal(1, desc));
    final->gameEndRule = 3;  // a final that may be replayed
    EXPECT_FALSE(gSeason.IsOnlyRemainingMatchFinal(1, desc));
}

TEST(TextIds, Offsets) {
    EXPECT_EQ(GetTextIDFromOffset(0), 89);
    EXPECT_EQ(GetRoundNameTextIDFromOffset(0), 681);
    EXPECT_EQ(GetShortRoundNameTextIDFromOffset(10), 901);
}

TEST(UniCompare, CaseAndAccents) {
    const std::u16string a = u"\u00c9cole", b = u"ecole", c = u"Ecolf";
    // Exactly the count of characters is compared, terminators included.
    auto cmp = [](const std::u16string& x, const std::u16string& y, bool ignore) {
        // The count includes the terminator. All three strings have five characters, so six units
        // can be read from either side.
        return UniCompareAlphabetical(reinterpret_cast<const uint16_t*>(x.c_str()),
                                      reinterpret_cast<const uint16_t*>(y.c_str()), x.size() + 1, ignore);
    };
    EXPECT_EQ(cmp(a, b, true), 0);
    EXPECT_NE(cmp(a, b, false), 0);
    EXPECT_LT(cmp(b, c, true), 0);
}

class AlphabeticalTest : public test::SeasonTest {
protected:
    void SetUp() override {
        test::SeasonTest::SetUp();
        std::string text = kSmallWorld;
        // The old names must occur in kSmallWorld: a failed find gives npos, and replace then
        // throws.
        text.replace(text.find("Test Athletic"), 13, "Skorwick");
        // With its prefix counted this name would sort after Skorwick; with the prefix skipped it
        // comes first of the three.
        text.replace(text.find("Second City"), 11, "SV Aldwen");
        text += "club 2 0 60 plain | Brelholm | BRE | 1,1,1 2,2,2\n";
        m_source.files = GenerateWorldFromText(text);
        LoadIntoGameDatabase(m_source);
    }
    void TearDown() override {
        gStatsDatabase.UnloadData();
        // m_source dies with the fixture, so the database must not be left pointing at it.
        gStatsDatabase.SetFileSource(&test::FileLayer());
        test::SeasonTest::TearDown();
    }
    MemoryFileSource m_source;
};

TEST_F(AlphabeticalTest, ClubPrefixesAreSkipped) {
    ASSERT_EQ(gStatsDatabase.GetTeamTeamName(1).Ascii(), "SV Aldwen");
    EXPECT_TRUE(SeasonAdmin::AlphabeticalTeamSort(1, 2));   // Aldwen before Brelholm
    EXPECT_TRUE(SeasonAdmin::AlphabeticalTeamSort(2, 0));   // Brelholm before Skorwick
    EXPECT_FALSE(SeasonAdmin::AlphabeticalTeamSort(0, 1));
    std::vector<uint16_t> teams{0, 2, 1};
    std::sort(teams.begin(), teams.end(), SeasonAdmin::AlphabeticalTeamSort);
    EXPECT_EQ(teams, (std::vector<uint16_t>{1, 2, 0}));
}

TEST_F(AlphabeticalTest, NationalityNamesTheAreasTeamOrTheUnknownText) {
    test::InstallTexts({{StatsDatabase::kUnknownNationalityText, "Unknown"}});
    const std::string areas = R"(<AREAS>
  <AREA><ID>4</ID><NAMEID>-1</NAMEID></AREA>
  <AREA><ID>4</ID><NAMEID>2</NAMEID></AREA>
  <AREA><ID>5</ID><NAMEID>999</NAMEID></AREA>
  <AREA><ID>6</ID></AREA>
</AREAS>)";
    std::string error;
    std::vector<uint8_t> compiled;
    ASSERT_TRUE(xmlc::CompileText(areas, "countries.xml", ".", compiled, error)) << error;
    // The world's own areas document, whatever the case of its name, gives way.
    std::erase_if(m_source.files, [](const auto& file) { return strcasecmp(file.first.c_str(), "stats/countries.cml") == 0; });
    m_source.files["stats/countries.cml"] = compiled;
    gStatsDatabase.SetFileSource(&m_source);
    // Nationality 4 has two areas, and the one with name id -1 must not end the search before the
    // one naming team 2. Area 5 names a team the world lacks, area 6 has no name id, and 7 has no
    // area at all.
    const struct {
        int nationality;
        const char* name;
    } cases[] = {{4, "Brelholm"}, {5, "Unknown"}, {6, "Unknown"}, {7, "Unknown"}};
    for (const auto& c : cases) {
        UnicodeString name;
        gStatsDatabase.GetNationalityString(name, c.nationality);
        EXPECT_EQ(name.ToAscii(), c.name) << c.nationality;
    }
    TextTable::Clear();
}

}  // namespace

#include "core/MemPool.h"
#include "menu/text/CompTexts.h"
#include "menu/text/UnicodeString.h"

namespace {

TEST_F(SeasonQueriesTest, CompetitionTexts) {
    const std::u16string text = u"First#Second##Never";
    auto* buffer = static_cast<uint16_t*>(Malloc(static_cast<unsigned>((text.size() + 1) * 2)));
    // The loop runs one step past the text to write the terminator.
    for (size_t i = 0; i <= text.size(); ++i) buffer[i] = i < text.size() ? text[i] : 0;
    gSeason.InitialiseCompTextSystem(0, buffer);
    EXPECT_TRUE(gSeason.AreCompTextsLoaded());
    const UnicodeString* table = GetCompTextTable();
    EXPECT_EQ(table[0].ToAscii(), "First");
    EXPECT_EQ(table[1].ToAscii(), "Second");
    EXPECT_TRUE(table[2].IsEmpty());
    // Index 12 is the mark after "Second" (5 + 1 + 6), overwritten in place to end that text.
    EXPECT_EQ(buffer[12], 0);
    EXPECT_EQ(buffer[13], u'#');  // the final empty text keeps its mark
    gSeason.UnloadCompTextSystem();
    EXPECT_FALSE(gSeason.AreCompTextsLoaded());
}

}  // namespace
