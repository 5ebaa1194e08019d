// The season's screens, from the menu module loaded as the front end loads
// it, the hub opened as the menus' root and driven with pad 0: a club chosen
// starts the career, the market search lists other clubs' players best
// first, a bid placed on the bid screen reaches the market and is settled
// by the next transfer day, the hub's day left to the computer moves the
// date on, and the career saved from the hub comes back from the card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/CareerSession.h"
#include "app/ProfileCard.h"
#include "app/modules/ogmenus/CareerMenus.h"
#include "core/DllManager.h"
#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/Career.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonLink.h"
#include "manage/transfers/HumanManagerMarket.h"
#include "manage/transfers/TransfersManager.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/TextTable.h"
#include "tests/common/SampleDisc.h"
#include "tests/menu/MenuPads.h"

namespace career_screens_test {

using Creator = Menu* (*)(MenuItemControl*);

const uint32_t& kSelect = MenuItemControl::MenuKeySelect;
const uint32_t& kDown = MenuItemControl::MenuKeyDown;
const uint32_t& kRight = MenuItemControl::MenuKeyRight;
const uint32_t& kBack = MenuItemControl::MenuKeyBack;

class CareerScreens : public ::testing::Test {
protected:
    void SetUp() override {
        m_card = ::testing::TempDir() + "football-career.XXXXXX";
        ASSERT_NE(mkdtemp(m_card.data()), nullptr);
        SetMemCardDirectory(m_card);
        test::SampleDisc::Mount();
        static FileLayerSource files;
        gStatsDatabase.SetFileSource(&files);
        StatsWeightings::Load();
        gStatsDatabase.SelectDataSet(0, 1);
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.LoadAgeingStats();
        gStatsDatabase.LoadDataForOutgame();
        gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
        MatchSimulator::Create();
        TextTable::LoadFile("text/english.dat");
        DllManager::LoadDll(DllManager::kOgMenus);
        auto make = DllManager::FunctionAs<Creator>(DllManager::kOgMenus, "OgMenusCreateCareerMenu");
        ASSERT_NE(make, nullptr);
        m_root = make(&m_control);
        Menu::SetRootMenu(m_root);
        m_root->Setup();
        Frames(0, 20);
    }
    void TearDown() override {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        Menu::SetRootMenu(nullptr);
        delete m_root;
        DllManager::UnloadDll(DllManager::kOgMenus);
        gCareer.Stop();
        MatchSimulator::Destroy();
        gStatsDatabase.SetManagementLink(nullptr);
        TextTable::Clear();
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.UnloadData();
        SetMemCardDirectory("");
        std::system(("rm -rf '" + m_card + "'").c_str());
    }
    void Frames(uint32_t held, int idle = 20) {
        Menu::Process(m_pads.Frame(held));
        for (int i = 0; i < idle; ++i) Menu::Process(m_pads.Frame(0));
    }
    void Press(uint32_t key, int times = 1) {
        for (int i = 0; i < times; ++i) Frames(key);
    }
    // The screen on top (the module's classes are known here by their
    // documents: their records live in the module).
    static Menu* Current() { return Menu::CurrentMenu[0]; }
    // The division's second club, the career started with it.
    int16_t StartWithSecondClub() {
        Press(kDown);   // the club line
        Press(kRight);  // the second club
        Press(kDown);   // start
        Press(kSelect);
        return HumanManagerMarket::Club();
    }

    std::string m_card;
    test::MenuPads m_pads;
    MenuControl m_control;
    Menu* m_root = nullptr;
};

TEST_F(CareerScreens, TheSearchListsOtherClubsBestFirstAndABidReachesTheMarketAndSettles) {
    ASSERT_FALSE(gCareer.IsRunning());
    const int16_t club = StartWithSecondClub();
    ASSERT_TRUE(gCareer.IsRunning());
    ASSERT_GE(club, 0);
    // The hub: play, half length, a day, squad, then transfers.
    Press(kDown, 4);
    Press(kSelect);
    Press(kSelect);  // the search
    ASSERT_NE(Current(), nullptr);
    ASSERT_STREQ(Current()->m_documentName, "TransferSearchMenu");
    const auto* search = static_cast<ogmenus::CareerListMenu*>(Current());
    const std::vector<int16_t> players = search->Players();
    ASSERT_GT(players.size(), 10u);
    for (size_t i = 0; i < players.size(); ++i) {
        EXPECT_NE(gStatsDatabase.GetPlayersTeam(players[i]), club) << i;
        if (i > 0) {
            EXPECT_GE(gStatsDatabase.GetPlayerAbilityStats(players[i - 1]).rating,
                      gStatsDatabase.GetPlayerAbilityStats(players[i]).rating)
                << i;
        }
    }
    Press(kDown, 2);  // past the position and sort lines to the first player
    Press(kSelect);
    ASSERT_STREQ(Current()->m_documentName, ogmenus::CareerBidMenu::kDocument);
    const int16_t player = static_cast<ogmenus::CareerBidMenu*>(Current())->Player();
    EXPECT_EQ(player, players.front());
    const int16_t seller = gStatsDatabase.GetPlayersTeam(player);
    const uint32_t start = std::min(gStatsDatabase.GetPlayerValue(player), gStatsDatabase.GetTeamBankBalance(club));
    ASSERT_GT(start, 0u);
    const size_t steps = gCareer.Journal().entries.size();
    Press(kRight);  // a step up
    Press(kDown);   // place the bid
    Press(kSelect);
    const Bid* bid = HumanManagerMarket::PendingBid(player);
    ASSERT_NE(bid, nullptr) << "the bid reached the market";
    EXPECT_GT(bid->amount, start);
    ASSERT_EQ(gCareer.Journal().entries.size(), steps + 1);
    EXPECT_EQ(gCareer.Journal().entries.back().move.action, CareerMarketAction::Bid);
    EXPECT_EQ(gCareer.Journal().entries.back().move.amount, bid->amount);
    // The next transfer day settles it: the player moved, or the bid ended.
    const int settleDay = HumanManagerMarket::NextTransferDay(gSeason.GetCurrentDayIndex() + 1);
    while (gSeason.GetCurrentDayIndex() <= settleDay) ASSERT_TRUE(gCareer.SimulateDay());
    EXPECT_EQ(HumanManagerMarket::PendingBid(player), nullptr);
    const int16_t now = gStatsDatabase.GetPlayersTeam(player);
    EXPECT_TRUE(now == club || now == seller) << now;
}

TEST_F(CareerScreens, ADayLeftToTheComputerMovesTheDateAndTheSavedCareerComesBack) {
    StartWithSecondClub();
    ASSERT_TRUE(gCareer.IsRunning());
    const int day = gSeason.GetCurrentDayIndex();
    Press(kDown, 2);  // leave a day to the computer
    Press(kSelect);
    EXPECT_EQ(gSeason.GetCurrentDayIndex(), day + 1);
    // The hub keeps its cursor on the line; the last line saves.
    Press(kDown, 8);
    Press(kSelect);
    const auto digest = Career::StateDigest();
    gCareer.Stop();
    ASSERT_TRUE(CareerLoadFromCard());
    EXPECT_EQ(gSeason.GetCurrentDayIndex(), day + 1);
    EXPECT_EQ(Career::StateDigest(), digest);
    // Deleted, the career goes with it.
    EXPECT_TRUE(CareerRemoveFromCard());
    EXPECT_FALSE(gCareer.IsRunning());
    EXPECT_FALSE(CareerLoadFromCard());
    Press(kBack);
}

TEST_F(CareerScreens, AListingToggledOnHisListReachesTheMarket) {
    const int16_t club = StartWithSecondClub();
    ASSERT_GE(club, 0);
    const int16_t first = gStatsDatabase.GetTeamStats(club).squad[0];
    const auto status = [first] {
        for (const PlayerTransferInfo& info : TransfersMarket::m_manager->PlayerTransferInfos())
            if (info.player == first) return int(info.status);
        return -1;
    };
    ASSERT_NE(status(), 0);
    Press(kDown, 4);  // transfers
    Press(kSelect);
    Press(kDown, 3);  // his listed players
    Press(kSelect);
    Press(kSelect);  // the first of his squad listed
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(gCareer.Journal().entries.back().move.action, CareerMarketAction::List);
    EXPECT_EQ(gCareer.Journal().entries.back().move.player, first);
    Press(kSelect);  // and off the list again: the line kept its place
    EXPECT_NE(status(), 0);
}

TEST_F(CareerScreens, TheSeasonsEndOnTheHubLeadsIntoTheNextSeason) {
    StartWithSecondClub();
    ASSERT_TRUE(gCareer.IsRunning());
    const unsigned year = gSeason.GetSeasonStartYear();
    while (gCareer.SimulateDay()) {
    }
    ASSERT_TRUE(gCareer.IsSeasonOver());
    Press(kDown, 2);  // a day to the computer: none is left, the hub shows the season's end
    Press(kSelect);
    Press(kSelect);  // the end of the season
    EXPECT_TRUE(gCareer.IsRunning());
    EXPECT_FALSE(gCareer.IsSeasonOver());
    EXPECT_EQ(gSeason.GetSeasonStartYear(), year + 1);
    EXPECT_EQ(gCareer.Journal().entries.back().step, CareerStep::SeasonEnd);
}

}  // namespace career_screens_test
