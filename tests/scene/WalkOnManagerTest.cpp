#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/MatchData.h"
#include "render/Locator.h"
#include "render/References.h"
#include "scene/stadium/WalkOnEntity.h"
#include "scene/stadium/WalkOnManager.h"
#include "tests/common/CompiledDocument.h"
#include "tests/core/DiscFixture.h"

namespace walk_on_manager_test {

TEST(WalkOnLevels, TheFirstSetDistanceWithinReachElseByTheHighDistance) {
    struct Case {
        float none, low, high, d, s;
        int32_t level;
    };
    const Case cases[] = {
        {6000, 3000, 0, 4000, 0, WalkOnEntity::kLow},   {6000, 3000, 0, 7000, 0, WalkOnEntity::kNothing},
        {6000, 3000, 0, 100, 0, WalkOnEntity::kHigh},   {6000, 3000, 0, 4500, 1000, WalkOnEntity::kLow},
        {0, 0, 200, 150, 0, WalkOnEntity::kNothing},    {0, 0, 200, 200, 0, WalkOnEntity::kHigh},
        {0, 0, 200, 1000, 0, WalkOnEntity::kHigh},      {0, 0, 0, 5, 0, WalkOnEntity::kHigh},
    };
    for (const Case& c : cases) {
        const float distances[3] = {c.none, c.low, c.high};
        EXPECT_EQ(WalkOnManager::ChooseLevel(distances, c.d, c.s), c.level)
            << c.none << " " << c.low << " " << c.high << " at " << c.d << " - " << c.s;
    }
}

TEST(WalkOnSubstitutes, ThreeWalkOnsOfASquadOfThirteenTakeEntriesElevenTwelveEleven) {
    // Team 0's bench reads the second team's squad.
    StaticTeamData& squad = gMatchData.Team(1);
    for (int i = 0; i < 13; ++i) squad.players[i].playerId = int16_t(100 + i);
    squad.players[11].likeness.bytes[1] = 0x32;  // race 2 in the low bits
    squad.players[12].likeness.bytes[1] = 5;
    int32_t counter = 0;
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 2);
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 5);
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 2);
    EXPECT_STREQ(WalkOnManager::SubstituteFace(5), "SUB_FACE_ORIENTAL");
    // A race beyond the table, and a squad without substitutes, give 0.
    squad.players[11].likeness.bytes[1] = 9;
    counter = 0;
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 0);
    int32_t other = 0;
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(1, other), 0);
    gMatchData.Team(1) = StaticTeamData();
    EXPECT_EQ(WalkOnManager::BenchModelName(WalkOnManager::kManager, 0, 0, 0), "MANGER_SUIT_A");
    EXPECT_EQ(WalkOnManager::BenchModelName(WalkOnManager::kManager, 1, 9, 0), "MANAGER_PUFFER_B");
    EXPECT_EQ(WalkOnManager::BenchModelName(WalkOnManager::kSubstitutes, 1, 0, 2), "SUBB_2");
}

class WalkOnManagerTest : public testing::Test {
protected:
    void SetUp() override {
        m_disc.WritePack({{"placeholder.bin", PatternBytes(16, 1)}});
        m_disc.Mount();
        m_locators = std::make_unique<test::Document>(
            "<Locators>"
            "<LOCATOR><LABEL>T_TOUCHLINE</LABEL><NUM>2</NUM><PTH>00000000,00000000,45610000</PTH>"
            "<PTH>447A0000,00000000,45610000</PTH></LOCATOR>"
            "<LOCATOR><LABEL>T_BENCH</LABEL><NUM>1</NUM><PTH>C47A0000,00000000,C5610000</PTH></LOCATOR>"
            "</Locators>");
        XmlNodeList list;
        m_locators->Root()->SelectNodes("LOCATOR", list);
        while (const XmlNode* element = list.NextNode()) {
            m_made.push_back(std::make_unique<Locator>(element, "locators.xml"));
            References::AddLabel(m_made.back()->Label(), References::kLocator, m_made.back().get());
        }
    }
    void TearDown() override {
        for (const auto& l : m_made) References::DeleteLabel(l->Label(), References::kLocator);
    }
    DiscFixture m_disc;
    std::unique_ptr<test::Document> m_locators;
    std::vector<std::unique_ptr<Locator>> m_made;
};

TEST_F(WalkOnManagerTest, GroupsPlaceWalkOnsAndTheBenchHidesOnce) {
    test::Document walkOns(
        "<WalkOns>"
        "<Lost><LOCATOR label=\"NOWHERE\"/></Lost>"
        "<Stewards><LOCATOR label=\"T_TOUCHLINE\"/><HIGH_MESH label=\"STEWARD\"/>"
        "<LOD_DIST none=\"6000\" low=\"3000\" high=\"0\"/></Stewards>"
        "<Manager><LOCATOR label=\"T_BENCH\"/><SPECIAL type=\"MANAGER\" team=\"1\"/></Manager>"
        "<Odd><LOCATOR label=\"T_BENCH\"/><SPECIAL type=\"mascot\" team=\"0\"/></Odd>"
        "</WalkOns>");
    testing::internal::CaptureStdout();
    WalkOnManager manager(walkOns.Root());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no locator NOWHERE, skipped"), std::string::npos) << log;
    ASSERT_EQ(manager.GetGroupCount(), 3);
    EXPECT_EQ(manager.GetEntityCount(), 4);
    EXPECT_EQ(manager.GetGroup(0).distances[0], 6000.0f);
    EXPECT_EQ(manager.GetGroup(1).kind, WalkOnManager::kManager);
    EXPECT_EQ(manager.GetGroup(1).team, 1);
    // An unknown role is a generic group.
    EXPECT_EQ(manager.GetGroup(2).kind, WalkOnManager::kGeneric);
    EXPECT_EQ(manager.GetEntity(1)->World().m[3][0], 1000.0f);
    EXPECT_EQ(manager.GetEntity(2)->World().m[3][2], -3600.0f);

    testing::internal::CaptureStdout();
    manager.DisableBench();
    manager.DisableBench();
    EXPECT_TRUE(manager.GetEntity(2)->IsHidden());
    EXPECT_FALSE(manager.GetEntity(0)->IsHidden());
    EXPECT_FALSE(manager.GetEntity(3)->IsHidden());
    manager.ReEnableBench();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(manager.IsBenchDisabled());
    EXPECT_FALSE(manager.GetEntity(2)->IsHidden());
}

}  // namespace walk_on_manager_test
