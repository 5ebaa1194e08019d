// Competition descriptions: elements and defaults, cycle seasons, the
// custom builders and the documents that stop the program.
#include <gtest/gtest.h>

#include <string>

#include "manage/competitions/CompDesc.h"
#include "manage/competitions/CompetitionInfo.h"
#include "menu/text/TextTable.h"
#include "tests/common/TextFixture.h"
#include "tests/manage/ManageFixture.h"

namespace {

using test::Document;

// Two knockout rounds that differ where the reader does: round 0 has one leg and yet carries
// multi-leg elements, round 1 has two legs and is hidden. Elements left out, such as an overall
// name, let the test see the defaults.
const char* kCup = R"(<COMPETITION>
  <COMPID>120</COMPID><COMPNAMEID>31</COMPNAMEID><NUMPOINTSFORBAN>4</NUMPOINTSFORBAN>
  <ETORGGWINPOINTS>2</ETORGGWINPOINTS><EXCLUSIVESET>3</EXCLUSIVESET>
  <COMPETITIONBREAK><BREAKSTARTDAYNUM>150</BREAKSTARTDAYNUM><RESTARTDAYNUM>170</RESTARTDAYNUM></COMPETITIONBREAK>
  <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>5</PRIORITY><STARTDAYNUM>10</STARTDAYNUM>
    <ENDDAYNUM>20</ENDDAYNUM><NUMTEAMS>16</NUMTEAMS>
    <RESCHEDULEDAYOFWEEK>3</RESCHEDULEDAYOFWEEK><RESCHEDULEDAYOFWEEK>6</RESCHEDULEDAYOFWEEK><RESCHEDULEDAYOFWEEK>7</RESCHEDULEDAYOFWEEK>
    <KNOCKOUT><NUMLEGS>1</NUMLEGS><MULTILEGWINNER>2</MULTILEGWINNER><MULTILEGDRAW>4</MULTILEGDRAW><REPLAYGAMEENDRULE>6</REPLAYGAMEENDRULE></KNOCKOUT>
    <PROMOTIONRULE><RULE>13</RULE><COMPID>120</COMPID><ROUNDID>1</ROUNDID><PROMOTIONTYPE>3</PROMOTIONTYPE></PROMOTIONRULE>
  </ROUND>
  <ROUND><ROUNDTYPE>3</ROUNDTYPE><ROUNDID>1</ROUNDID><PRIORITY>5</PRIORITY><STARTDAYNUM>30</STARTDAYNUM>
    <ENDDAYNUM>40</ENDDAYNUM><NUMTEAMS>8</NUMTEAMS><ISHIDDEN>1</ISHIDDEN>
    <KNOCKOUT><NUMLEGS>2</NUMLEGS><MULTILEGWINNER>3</MULTILEGWINNER><MULTILEGDRAW>4</MULTILEGDRAW><POINTSTOWIN>4</POINTSTOWIN><REPLAYGAMEENDRULE>6</REPLAYGAMEENDRULE></KNOCKOUT>
  </ROUND>
</COMPETITION>)";

// Checks the values read from kCup beside the defaults for what it leaves out, first for the
// competition and then for each round.
TEST(CompDesc, ElementsDefaultsAndRounds) {
    Document doc(kCup);
    CompDesc desc;
    desc.ReadXml(doc.Root(), "cup.xml");
    EXPECT_EQ(desc.compId, 120);
    // Without an overall name the id is -1, which GetOverallName takes as a sign to use the
    // ordinary name.
    EXPECT_EQ(desc.overallName, -1);
    EXPECT_EQ(desc.competitionType, 3);
    EXPECT_EQ(desc.ntWinPoints, 3);
    EXPECT_EQ(desc.etOrGgWinPoints, 2);
    EXPECT_EQ(desc.penaltiesWinPoints, 2);  // follows ETORGGWINPOINTS
    EXPECT_EQ(desc.squadSize, 18);
    // 255 stands for no competition; a promotion rule without a COMPID gets the same value.
    EXPECT_EQ(desc.relegationCompId, 255);
    ASSERT_EQ(desc.breaks.size(), 1u);
    EXPECT_EQ(desc.breaks[0].restartDay, 170);
    ASSERT_EQ(desc.GetNumRounds(), 2u);
    EXPECT_EQ(desc.GetMaxNumTeams(), 16u);  // MAXNUMTEAMS 0: the largest round
    // Round 1 carries ISHIDDEN 1, so one of the two is counted.
    EXPECT_EQ(desc.GetNumNotHiddenRounds(), 1u);

    // The cast is unchecked. It holds because round types 2 and 3 are both read into a
    // KnockoutRoundDesc.
    const auto* first = static_cast<const KnockoutRoundDesc*>(desc.GetRound(0));
    // The three given days fill the array from the front in document order, and 255 marks the
    // places left over.
    const uint8_t days[7] = {3, 6, 7, 255, 255, 255, 255};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(first->rescheduleDays[i], days[i]) << i;
    // The document gives neither a phase nor an importance, so these two are defaults.
    EXPECT_EQ(first->roundPhase, 13);
    EXPECT_EQ(first->importance, 50);
    // One leg: the multi-leg elements are ignored.
    EXPECT_EQ(first->multiLegWinner, 0);
    EXPECT_EQ(first->multiLegDraw, 0);
    EXPECT_EQ(first->replayGameEndRule, 6);
    ASSERT_EQ(first->promotionRules.size(), 1u);
    const PromotionParams& rule = *first->promotionRules[0];
    EXPECT_EQ(rule.rule, 13);
    EXPECT_EQ(rule.compId, 120);
    EXPECT_EQ(rule.roundId, 1);
    EXPECT_EQ(rule.promotionType, 3);
    // X and Y are absent from the rule, which reads as -1 and so differs from a given 0.
    EXPECT_EQ(rule.x, -1);
    EXPECT_EQ(rule.y, -1);

    const auto* second = static_cast<const KnockoutRoundDesc*>(desc.GetRound(1));
    EXPECT_EQ(second->multiLegWinner, 3);
    EXPECT_EQ(second->pointsToWin, 4);
    // Both rounds give 6 in the document. Round 0 keeps it; round 1, of type 3 with two legs, ends
    // up with 0.
    EXPECT_EQ(second->replayGameEndRule, 0);
    EXPECT_EQ(second->finalLegEtHalfLength, 15);
}

// Only X is given, so every other field shows its default. The defaults for the competition, the
// round and the type are 255, 31 and 6, not 0, because 0 is a usable id.
TEST(CompDesc, PromotionRuleDefaults) {
    Document doc("<PROMOTIONRULE><X>2</X></PROMOTIONRULE>");
    PromotionParams rule;
    rule.Read(doc.Root());
    EXPECT_EQ(rule.rule, 0);
    EXPECT_EQ(rule.compId, 255);
    EXPECT_EQ(rule.roundId, 31);
    EXPECT_EQ(rule.promotionType, 6);
    EXPECT_EQ(rule.x, 2);
    EXPECT_EQ(rule.y, -1);
}

// Name ids are offset by 89 from the text ids: 31 finds text 120 and 32 finds text 121. Id 40
// leads to 129, which the table does not hold, and gives an empty name.
TEST(CompDesc, NamesComeFromTheTextTable) {
    Document texts(R"(<TEXTS><TEXT><ID>120</ID><VALUE>Valdor Cup</VALUE></TEXT>
      <TEXT><ID>121</ID><VALUE>Grand Cup</VALUE></TEXT></TEXTS>)");
    test::InstallTexts(texts.Root());
    Document doc(kCup);
    CompDesc desc;
    desc.ReadXml(doc.Root(), "cup.xml");
    EXPECT_EQ(desc.GetName().ToAscii(), "Valdor Cup");
    EXPECT_EQ(desc.GetOverallName().ToAscii(), "Valdor Cup");  // no overall name: the name
    desc.overallName = 32;
    EXPECT_EQ(desc.GetOverallName().ToAscii(), "Grand Cup");
    desc.overallName = 40;
    EXPECT_EQ(desc.GetOverallName().ToAscii(), "");  // an id without a text
    // The text table is global, so it is emptied before other tests look up names.
    TextTable::Clear();
}

// The season within the cycle is the reference year minus the given year, taken modulo the
// increment and never negative. For 2006 every 3 years, 2007 gives -1 and so 2, 2008 gives -2 and
// so 1, and 2009 gives 0.
TEST(CompDesc, CycleSeasons) {
    CompDesc desc;
    struct Case {
        // With plain unsigned arithmetic 2006 - 2007 wraps to 4294967295, whose remainder by 3 is
        // 0 and not 2. Increments of 2 and 4 would hide this, since they divide the wrapped range
        // evenly.
        unsigned reference, increment, year, cycle;
    } cases[] = {
        {2006, 2, 2006, 0}, {2006, 2, 2005, 1}, {2006, 2, 2007, 1}, {2006, 1, 2010, 0},
        {2006, 4, 2007, 3},  {2006, 4, 2005, 1},
        // Every 3 years: the non-negative remainder, also after the reference year.
        {2006, 3, 2007, 2}, {2006, 3, 2008, 1}, {2006, 3, 2009, 0}, {2006, 3, 2005, 1},
    };
    for (const Case& c : cases) {
        desc.referenceYear = static_cast<uint16_t>(c.reference);
        desc.yearIncrement = static_cast<uint8_t>(c.increment);
        EXPECT_EQ(desc.GetCycleSeason(c.year), c.cycle) << c.reference << " every " << c.increment << " in " << c.year;
    }
}

TEST(CompDesc, ExclusiveSets) {
    // None of the three has a set at first, and that shared default does not join a and b: without
    // a set only equal competition ids match. Once both are given set 2, they match despite ids
    // 100 and 101.
    CompDesc a, b, c;
    a.compId = 100;
    b.compId = 101;
    c.compId = 100;
    EXPECT_FALSE(SameExclusiveSet(a, b));
    EXPECT_TRUE(SameExclusiveSet(a, c));
    a.exclusiveSet = b.exclusiveSet = 2;
    EXPECT_TRUE(SameExclusiveSet(a, b));
}

// A template for the custom builders with one league round and one knockout round. Their team
// counts, days and ids are placeholders: the builder repeats the rounds as needed and fills these
// in, counting days from CUSTOMSTARTDAYNUM 20.
const char* kCustomCup = R"(<COMPETITION>
  <COMPID>5</COMPID><COMPNAMEID>40</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN><CUSTOMSTARTDAYNUM>20</CUSTOMSTARTDAYNUM>
  <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>0</ENDDAYNUM>
    <NUMTEAMS>4</NUMTEAMS><LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP><POSITIONRULE>1</POSITIONRULE></LEAGUE></ROUND>
  <ROUND><ROUNDTYPE>2</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>0</ENDDAYNUM>
    <NUMTEAMS>2</NUMTEAMS><KNOCKOUT><NUMLEGS>1</NUMLEGS></KNOCKOUT></ROUND>
</COMPETITION>)";

// The builders take the player's choices from fields of the global gSeason, so each test sets
// those before it builds.
class CustomDescTest : public test::SeasonTest {
protected:
    // Puts the choices back so that they do not reach the next test, and only then lets the base
    // class tear down. The draw resolution goes back to 1, the others here to 0.
    void TearDown() override {
        gSeason.customGroupStages = 0;
        gSeason.customGroups = 0;
        gSeason.customQualifiers = 0;
        gSeason.customLegs = 0;
        gSeason.customMeetings = 0;
        gSeason.customDrawResolution = 1;
        test::SeasonTest::TearDown();
    }
};

// Without group stages 16 teams are halved down to a final, which gives four knockout rounds made
// from the template's single one.
TEST_F(CustomDescTest, CupWithoutGroups) {
    gSeason.customLegs = 1;
    gSeason.customDrawResolution = 3;
    gSeason.customSingleLegGameEndRule = 2;
    Document doc(kCustomCup);
    // The builder hands over ownership, so the test deletes the description at its end.
    CompDesc* desc = BuildCustomCupDesc(doc.Root(), "cup.xml", 16);
    ASSERT_EQ(desc->GetNumRounds(), 4u);
    const unsigned teams[4] = {16, 8, 4, 2};
    // The last three rounds, with 8, 4 and 2 teams, have phases of their own; the round before
    // them gets 3.
    const int phases[4] = {3, 8, 9, 10};
    for (unsigned r = 0; r < 4; ++r) {
        const auto* round = static_cast<const KnockoutRoundDesc*>(desc->GetRound(r));
        EXPECT_EQ(round->numTeams, teams[r]);
        EXPECT_EQ(round->roundPhase, phases[r]);
        // Each round takes 31 days and the next starts the day after: round 0 runs from day 20 to
        // 50, round 1 from 51 to 81, and the final from 113 to 143.
        EXPECT_EQ(round->startDay, 20 + 31 * r);
        EXPECT_EQ(round->endDay, 50 + 31 * r);
        // The template's knockout round has id 0, so the copies have been numbered anew.
        EXPECT_EQ(round->roundId, r);
        EXPECT_EQ(round->gameEndRule, 2);
        EXPECT_EQ(round->replayGameEndRule, 4);
        ASSERT_EQ(round->promotionRules.size(), 1u);
        EXPECT_EQ(round->promotionRules[0]->rule, 13);
        // Rounds 0 to 2 send their winners on within competition 5. The final leads nowhere, hence
        // 255, and has a promotion type of its own.
        EXPECT_EQ(round->promotionRules[0]->compId, r < 3 ? 5 : 255);
        EXPECT_EQ(round->promotionRules[0]->promotionType, r < 3 ? 3 : 7);
    }
    EXPECT_EQ(desc->GetRound(0)->randomise, 3);
    EXPECT_EQ(desc->GetRound(1)->randomise, 1);
    delete desc;
}

// 16 teams in 4 groups make groups of 4. Two qualify from each, so the second stage has 8 teams in
// 4 groups of 2, and two from each of those put 8 into the knockout rounds of 8, 4 and 2.
TEST_F(CustomDescTest, CupWithTwoGroupStages) {
    // The value is not the number of stages: 3 gives two group stages, and 2, in the next test,
    // gives one.
    gSeason.customGroupStages = 3;
    gSeason.customGroups = 4;
    gSeason.customQualifiers = 2;
    gSeason.customLegs = 2;
    gSeason.customMeetings = 2;
    gSeason.customDrawResolution = 5;
    Document doc(kCustomCup);
    CompDesc* desc = BuildCustomCupDesc(doc.Root(), "cup.xml", 16);
    ASSERT_EQ(desc->GetNumRounds(), 5u);
    const auto* stage0 = static_cast<const LeagueRoundDesc*>(desc->GetRound(0));
    const auto* stage1 = static_cast<const LeagueRoundDesc*>(desc->GetRound(1));
    EXPECT_EQ(stage0->numTeams, 16);
    EXPECT_EQ(stage0->teamsPerGroup, 4);
    EXPECT_EQ(stage0->roundPhase, 14);
    EXPECT_EQ(stage1->numTeams, 8);
    EXPECT_EQ(stage1->teamsPerGroup, 2);
    EXPECT_EQ(stage1->roundPhase, 15);
    EXPECT_EQ(stage1->randomise, 4);
    // Day 81 is 61 days after the custom start day 20.
    EXPECT_EQ(stage1->startDay, 81);
    ASSERT_EQ(stage1->promotionRules.size(), 2u);
    EXPECT_EQ(stage1->promotionRules[1]->x, 0);
    // Rounds 0 and 1 are the group stages, so qualifiers of the second go to round 2, the first
    // knockout round.
    EXPECT_EQ(stage1->promotionRules[0]->roundId, 2);
    const unsigned teams[3] = {8, 4, 2};
    // Knockout rounds start at index 2 here, hence r - 2 for the expected team count.
    for (unsigned r = 2; r < 5; ++r) {
        const auto* round = static_cast<const KnockoutRoundDesc*>(desc->GetRound(r));
        EXPECT_EQ(round->numTeams, teams[r - 2]);
        EXPECT_EQ(round->numLegs, 2);
        EXPECT_EQ(round->gameEndRule, 1);
        EXPECT_EQ(round->multiLegDraw, 8);
    }
    delete desc;
}

// A group count of 0 is taken as 1, which also keeps the division of teams by groups valid: all 6
// teams form one group.
TEST_F(CustomDescTest, CupWithNoGroupsCountTakesOneGroup) {
    gSeason.customGroupStages = 2;
    gSeason.customGroups = 0;
    gSeason.customQualifiers = 2;
    gSeason.customLegs = 1;
    Document doc(kCustomCup);
    CompDesc* desc = BuildCustomCupDesc(doc.Root(), "cup.xml", 6);
    const auto* stage = static_cast<const LeagueRoundDesc*>(desc->GetRound(0));
    EXPECT_EQ(stage->numGroups, 1);
    EXPECT_EQ(stage->teamsPerGroup, 6);
    EXPECT_EQ(stage->roundPhase, 2);
    EXPECT_EQ(desc->GetRound(1)->numTeams, 2);  // 2 qualifiers of one group: the final
    delete desc;
}

// The count passed in replaces both the 4 teams and the 4 per group of the document, so the league
// is a single group of 12 that meets three times.
TEST_F(CustomDescTest, League) {
    gSeason.customMeetings = 3;
    Document doc(R"(<COMPETITION><COMPID>6</COMPID><COMPNAMEID>41</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>
      <ROUND><ROUNDTYPE>1</ROUNDTYPE><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>300</ENDDAYNUM>
        <NUMTEAMS>4</NUMTEAMS><LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP></LEAGUE>
        <PROMOTIONRULE><RULE>1</RULE><X>1</X></PROMOTIONRULE><PROMOTIONRULE><RULE>2</RULE><X>0</X></PROMOTIONRULE></ROUND>
    </COMPETITION>)");
    CompDesc* desc = BuildCustomLeagueDesc(doc.Root(), "league.xml", 12);
    const auto* round = static_cast<const LeagueRoundDesc*>(desc->GetRound(0));
    EXPECT_EQ(round->numTeams, 12);
    EXPECT_EQ(round->teamsPerGroup, 12);
    EXPECT_EQ(round->playOwnGroup, 3);
    // The last rule's X is 0 in the document and is moved to the bottom of the table built: 12 - 1
    // = 11.
    EXPECT_EQ(round->promotionRules[1]->x, 11);
    delete desc;
}

// A competition that is complete except for ROUNDTYPE, which the caller supplies in extra. An
// empty extra is therefore the case of a missing type.
std::string Round(const std::string& extra) {
    return "<COMPETITION><COMPID>100</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>"
           "<ROUND><ROUNDID>0</ROUNDID><PRIORITY>1</PRIORITY><STARTDAYNUM>0</STARTDAYNUM><ENDDAYNUM>9</ENDDAYNUM>"
           "<NUMTEAMS>4</NUMTEAMS>" +
           extra + "</ROUND></COMPETITION>";
}

// Puts parsing and reading into one call, so that each death check below is a single statement.
void ReadDocument(const std::string& text) {
    Document doc(text, "bad.xml");
    CompDesc desc;
    desc.ReadXml(doc.Root(), "bad.xml");
}

// Each document has one thing wrong, and the message has to name the file and the element. The bad
// values lie just outside the range: type 4 where 3 is the highest, end rule 12 where 11 is.
TEST(CompDescDeathTest, BrokenDocumentsStopNamingTheFileAndElement) {
    EXPECT_DEATH(ReadDocument(Round("<ROUNDTYPE>4</ROUNDTYPE>")), "bad.xml: ROUNDTYPE 4 is not 1, 2 or 3");
    EXPECT_DEATH(ReadDocument(Round("<ROUNDTYPE>1</ROUNDTYPE><GAMEENDRULE>12</GAMEENDRULE>")),
                 "bad.xml: GAMEENDRULE 12 of round 0 is not 1 to 11");
    EXPECT_DEATH(ReadDocument(Round("")), "bad.xml: required element ROUNDTYPE missing in ROUND");
    EXPECT_DEATH(ReadDocument(Round("<ROUNDTYPE>2</ROUNDTYPE><KNOCKOUT/>")),
                 "bad.xml: required element NUMLEGS missing in KNOCKOUT");
    EXPECT_DEATH(ReadDocument("<COMPETITION><COMPID>100</COMPID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN></COMPETITION>"),
                 "bad.xml: required element COMPNAMEID missing in COMPETITION");
    // An increment of 0 has to stop the load, as GetCycleSeason takes a remainder by it.
    EXPECT_DEATH(ReadDocument("<COMPETITION><COMPID>100</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>"
                              "<YEARINCREMENT>0</YEARINCREMENT></COMPETITION>"),
                 "bad.xml: YEARINCREMENT 0 of competition 100");
    EXPECT_DEATH(ReadDocument("<COMPETITION><COMPID>100</COMPID><COMPNAMEID>1</COMPNAMEID><NUMPOINTSFORBAN>3</NUMPOINTSFORBAN>"
                              "<COMPETITIONBREAK><BREAKSTARTDAYNUM>5</BREAKSTARTDAYNUM></COMPETITIONBREAK></COMPETITION>"),
                 "bad.xml: a COMPETITIONBREAK of competition 100 without BREAKSTARTDAYNUM and RESTARTDAYNUM");
}

// The table is static and looked up by id, not by position: id 0 is a valid id and stands second
// in the document.
TEST(CompetitionInfo, TableOfAllCompetitions) {
    Document doc(R"(<COMPETITIONS><competition><id>101</id><nameTextId>10</nameTextId></competition>
      <competition><id>0</id><nameTextId>11</nameTextId></competition></COMPETITIONS>)");
    CompetitionInfo::LoadFromDocument(doc.Root(), "all.xml");
    ASSERT_EQ(CompetitionInfo::Count(), 2);
    ASSERT_NE(CompetitionInfo::GetCompetition(0), nullptr);
    // The same offset of 89 as for the names above, here already added: 11 becomes 100 and 10
    // becomes 99.
    EXPECT_EQ(CompetitionInfo::GetCompetition(0)->GetName(), 100);
    EXPECT_EQ(CompetitionInfo::GetCompetition(101)->GetName(), 99);
    EXPECT_EQ(CompetitionInfo::GetCompetition(7), nullptr);
    // Emptied before the second part, so that the count for the large document starts from
    // nothing.
    CompetitionInfo::Clear();
    EXPECT_EQ(CompetitionInfo::Count(), 0);

    std::string many = "<COMPETITIONS>";
    // Ids 0 to 200 make 201 entries, one more than the table takes.
    for (int i = 0; i < 201; ++i)
        many += "<competition><id>" + std::to_string(i) + "</id><nameTextId>1</nameTextId></competition>";
    many += "</COMPETITIONS>";
    Document big(many);
    // The failing load happens in the child process, so this process's table stays as Clear left
    // it.
    EXPECT_DEATH(CompetitionInfo::LoadFromDocument(big.Root(), "all.xml"), "all.xml: 201 competitions, more than 200");
    CompetitionInfo::Clear();
}

}  // namespace
