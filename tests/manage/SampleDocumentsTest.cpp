// The sample disc's competition documents and texts, read through the file
// layer as the game reads them.
#include <gtest/gtest.h>

#include "manage/competitions/CompDesc.h"
#include "manage/competitions/CompetitionInfo.h"
#include "menu/text/TextTable.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

class SampleDocumentsTest : public test::SeasonTest {
protected:
    // The disc has to be mounted before the text table is loaded from it. Clearing CompetitionInfo
    // drops entries left by earlier tests; the tests then look competitions up without a load call
    // of their own.
    void SetUp() override {
        test::SeasonTest::SetUp();
        test::SampleDisc::Mount();
        TextTable::LoadFile("text/english.dat");
        CompetitionInfo::Clear();
    }
    void TearDown() override {
        TextTable::Clear();
        CompetitionInfo::Clear();
        // The custom settings live in the global season, so they go back to 0 before the next
        // test.
        gSeason.customMeetings = 0;
        gSeason.customLegs = 0;
        test::SeasonTest::TearDown();
    }
};

TEST_F(SampleDocumentsTest, EveryCompetitionHasANamedEntry) {
    const int ids[] = {0, 1, 2, 3, 4, 5, 20, 56, 100};
    for (int id : ids) {
        const CompetitionInfo* info = CompetitionInfo::GetCompetition(id);
        ASSERT_NE(info, nullptr) << id;
        EXPECT_FALSE(GetText(info->GetName()).IsEmpty()) << id;
    }
    // Nine ids were looked up above, so an equal count means the disc has no entry beyond them.
    EXPECT_EQ(CompetitionInfo::Count(), 9);
    EXPECT_EQ(GetText(CompetitionInfo::GetCompetition(2)->GetName()).ToAscii(), "Valdorian Cup");
    EXPECT_EQ(CompetitionInfo::GetCompetition(112), nullptr);
    EXPECT_EQ(GetText(1).ToAscii(), "Main Menu");
}

TEST_F(SampleDocumentsTest, CustomLeagueAndCup) {
    gSeason.customMeetings = 2;
    // The argument is the number of teams. The description belongs to the caller, who deletes it.
    CompDesc* league = LoadCustomLeagueDesc(10);
    EXPECT_EQ(league->compId, 5);
    EXPECT_EQ(league->GetName().ToAscii(), "Custom League");
    const auto* round = static_cast<const LeagueRoundDesc*>(league->GetRound(0));
    EXPECT_EQ(round->numTeams, 10);
    EXPECT_EQ(round->promotionRules.size(), 2u);
    EXPECT_EQ(round->promotionRules[1]->x, 9);
    delete league;

    gSeason.customLegs = 1;
    CompDesc* cup = LoadCustomCupDesc(8);
    EXPECT_EQ(cup->GetName().ToAscii(), "Custom Cup");
    // Eight teams need three rounds, 8 to 4 to 2, so the last one holds 2 teams.
    ASSERT_EQ(cup->GetNumRounds(), 3u);
    EXPECT_EQ(cup->GetRound(0)->startDay, 14);
    EXPECT_EQ(cup->GetRound(2)->numTeams, 2);
    delete cup;
}

}  // namespace
