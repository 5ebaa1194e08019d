// The season's screens, from the menu module loaded as the front end loads
// it, the hub opened as the menus' root and driven with pad 0: a club chosen
// starts the career, the market search lists other clubs' players best
// first, a bid placed on the bid screen reaches the market and is settled
// by the next transfer day, the bids for his players are answered, the
// hub's day left to the computer moves the date on, the career saved from
// the hub comes back from the card, the squad's table keeps its companions,
// the club's competitions open their own tables and the season's end shows
// what the season left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/CareerSession.h"
#include "app/ProfileCard.h"
#include "app/modules/ogmenus/CareerCompetitionScreens.h"
#include "app/modules/ogmenus/CareerMenus.h"
#include "app/modules/ogmenus/CareerSeasonScreens.h"
#include "core/DllManager.h"
#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/EndOfSeasonAwards.h"
#include "manage/season/Career.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonLink.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/HumanManagerMarket.h"
#include "manage/transfers/TransfersManager.h"
#include "menu/Menu.h"
#include "menu/CompetitionResultsItem.h"
#include "menu/MenuItemControl.h"
#include "menu/TablePopupMenu.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "screens/TeamManagementMenu.h"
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
    // The next transfer day (today's business, when today is one) settles
    // it, not a day before: the player moved, or the bid ended.
    const int settleDay = HumanManagerMarket::NextTransferDay(gSeason.GetCurrentDayIndex());
    while (gSeason.GetCurrentDayIndex() < settleDay) ASSERT_TRUE(gCareer.SimulateDay());
    EXPECT_NE(HumanManagerMarket::PendingBid(player), nullptr);
    ASSERT_TRUE(gCareer.SimulateDay());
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

// Computer clubs bid for his listed players on a transfer day; the bid
// screen answers them: one refused ends that bid, one accepted sells the
// player to the bidder at once, and the list of bids follows.
TEST_F(CareerScreens, HisPlayersBidsAreAnsweredFromTheBidScreen) {
    const int16_t club = StartWithSecondClub();
    ASSERT_GE(club, 0);
    for (int16_t player : gStatsDatabase.GetTeamStats(club).squad) {
        if (player < 0) continue;
        ASSERT_EQ(gCareer.SetListed(player, true), HumanManagerMarket::Answer::Done);
    }
    const auto bidsForHim = [club] {
        std::vector<const Bid*> bids;
        for (const auto& bid : TransfersMarket::m_manager->Bids())
            if (bid->sellingClub == club) bids.push_back(bid.get());
        return bids;
    };
    // Each listed player draws a bid on a quarter of the transfer days.
    for (int days = 0; bidsForHim().size() < 2 && days < 40; ++days) ASSERT_TRUE(gCareer.SimulateDay());
    const std::vector<const Bid*> bids = bidsForHim();
    ASSERT_GE(bids.size(), 2u);
    const Bid refused = *bids[0], accepted = *bids[1];
    ASSERT_NE(refused.player, accepted.player);
    Press(kDown, 4);  // transfers
    Press(kSelect);
    Press(kDown, 2);  // the bids for his players
    Press(kSelect);
    ASSERT_STREQ(Current()->m_documentName, "CareerBidsMenu");
    Menu* list = Current();
    Press(kSelect);  // the first bid: accept, refuse
    ASSERT_STREQ(Current()->m_documentName, ogmenus::CareerBidMenu::kDocument);
    EXPECT_EQ(static_cast<ogmenus::CareerBidMenu*>(Current())->Player(), refused.player);
    Press(kDown);  // refuse
    Press(kSelect);
    Press(kSelect);  // the message read
    EXPECT_EQ(TransfersMarket::m_manager->GetBid(refused.biddingClub, refused.player), nullptr);
    EXPECT_EQ(gStatsDatabase.GetPlayersTeam(refused.player), club);
    EXPECT_EQ(gCareer.Journal().entries.back().move.action, CareerMarketAction::AnswerBid);
    EXPECT_EQ(gCareer.Journal().entries.back().move.flag, 0);
    Press(kBack);  // the list again, without the refused bid
    ASSERT_EQ(Current(), list);
    Press(kSelect);  // now the other bid first
    ASSERT_STREQ(Current()->m_documentName, ogmenus::CareerBidMenu::kDocument);
    EXPECT_EQ(static_cast<ogmenus::CareerBidMenu*>(Current())->Player(), accepted.player);
    const uint32_t balance = gStatsDatabase.GetTeamBankBalance(club);
    Press(kSelect);  // accept
    EXPECT_EQ(gStatsDatabase.GetPlayersTeam(accepted.player), accepted.biddingClub);
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(club), balance + accepted.fee);
    EXPECT_EQ(gCareer.Journal().entries.back().move.flag, 1);
    for (const Bid* bid : bidsForHim()) EXPECT_NE(bid->player, accepted.player);
}

// The season's end shows the club's medals (its league place among them),
// the award winners and the report; closing it frees the report's items,
// and a restore counts the medals again.
TEST_F(CareerScreens, TheSeasonsEndShowsMedalsAwardsAndReportThenTheNextSeason) {
    const int16_t club = StartWithSecondClub();
    ASSERT_TRUE(gCareer.IsRunning());
    const unsigned year = gSeason.GetSeasonStartYear();
    while (gCareer.SimulateDay()) {
    }
    ASSERT_TRUE(gCareer.IsSeasonOver());
    auto* division = static_cast<CompHuman*>(gSeason.GetHumansLeagueDivision());
    ASSERT_NE(division, nullptr);
    const unsigned place = division->GetLeaguePosition(uint16_t(club));
    // Say the club won a cup and the division too: the cup is a gold
    // medal, the division's title only its first place.
    int cup = -1;
    for (int f = 0; f < gAllMatches.used && cup < 0; ++f)
        if (gAllMatches[unsigned(f)].GetCompId() != division->GetCompId()) cup = gAllMatches[unsigned(f)].GetCompId();
    ASSERT_GE(cup, 0);
    gSeasonStatistics.GetSeasonHonours().Add(1, uint16_t(cup), club);
    gSeasonStatistics.GetSeasonHonours().Add(1, division->GetCompId(), club);
    Press(kDown, 2);  // a day to the computer: none is left, the hub shows the season's end
    Press(kSelect);
    Press(kSelect);  // the end of the season
    EXPECT_TRUE(gCareer.IsRunning());
    EXPECT_FALSE(gCareer.IsSeasonOver());
    EXPECT_EQ(gSeason.GetSeasonStartYear(), year + 1);
    EXPECT_EQ(gCareer.Journal().entries.back().step, CareerStep::SeasonEnd);

    ASSERT_STREQ(Current()->m_documentName, ogmenus::CareerSeasonEndMenu::kDocument);
    const auto* screen = static_cast<ogmenus::CareerSeasonEndMenu*>(Current());
    const Career::Medals medals = gCareer.GetMedals();
    ASSERT_NE(screen->Medals(), nullptr);
    EXPECT_EQ(screen->Medals()->m_gold, medals.gold);
    EXPECT_EQ(screen->Medals()->m_silver, medals.silver);
    EXPECT_EQ(screen->Medals()->m_bronze, medals.bronze);
    // The league's place is a medal of its colour; a win elsewhere is gold.
    EXPECT_EQ(medals.gold, (place == 0 ? 1 : 0) + 1) << place;
    EXPECT_EQ(medals.silver, place == 1 ? 1 : 0) << place;
    EXPECT_EQ(medals.bronze, place == 2 ? 1 : 0) << place;
    // The report's lines stay until the screen is read; its league line
    // names the club's place.
    const auto& report = EndOfSeasonReportItemManager::GetEndOfSeasonReportItems();
    ASSERT_FALSE(report.empty());
    bool placed = false;
    for (const EndOfSeasonReportItem* item : report)
        placed = placed || item->GetText().ToAscii().find(GetText(TextID(773 + place)).ToAscii()) != std::string::npos;
    EXPECT_TRUE(placed);
    int lines = 0;
    for (MenuItem* line = Current()->FirstItem(); line != nullptr; line = line->m_next) ++lines;
    // Ended, the medals' label and tally, the awards' title and six, the
    // report's title and lines.
    EXPECT_EQ(lines, 1 + 2 + 1 + 6 + 1 + int(report.size()));

    Press(kBack);
    EXPECT_EQ(Current(), m_root);
    EXPECT_TRUE(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().empty());
    EXPECT_EQ(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().capacity(), 0u);

    // Saved and restored, the season's end is replayed: the same medals,
    // but for the cup said won above, which the replayed season never won.
    ASSERT_TRUE(CareerSaveToCard());
    gCareer.Stop();
    EXPECT_EQ(gCareer.GetMedals().gold + gCareer.GetMedals().silver + gCareer.GetMedals().bronze, 0);
    ASSERT_TRUE(CareerLoadFromCard());
    EXPECT_EQ(gCareer.GetMedals().gold, medals.gold - 1);
    EXPECT_EQ(gCareer.GetMedals().silver, medals.silver);
    EXPECT_EQ(gCareer.GetMedals().bronze, medals.bronze);
    // A replayed season's end leaves no report behind.
    EXPECT_TRUE(EndOfSeasonReportItemManager::GetEndOfSeasonReportItems().empty());
}

// The squad's table lists his players with their information and season's
// figures beside it, following the cursor; his lines come after it.
TEST_F(CareerScreens, TheSquadsTableKeepsThePlayersInformationAndFiguresBesideIt) {
    const int16_t club = StartWithSecondClub();
    ASSERT_GE(club, 0);
    Press(kDown, 3);  // squad
    Press(kSelect);
    ASSERT_STREQ(Current()->m_documentName, ogmenus::CareerSquadMenu::kDocument);
    auto* squad = static_cast<ogmenus::CareerSquadMenu*>(Current());
    Press(kSelect);  // the squad's table
    ASSERT_NE(squad->Table(), nullptr);
    ASSERT_EQ(Current(), squad->Table());
    auto* info = static_cast<TablePopupMenu*>(squad->Table()->InfoPopup());
    auto* figures = static_cast<TablePopupMenu*>(squad->Table()->SeasonStatsPopup());
    ASSERT_NE(info, nullptr);
    ASSERT_NE(figures, nullptr);
    EXPECT_TRUE(info->IsAlwaysDisplayed());
    EXPECT_EQ(figures->GetNumRows(), 5);
    const auto name = [&] { return info->GetTableMenuItem(0, 1)->CellString()->m_text.ToAscii(); };
    const auto& players = gStatsDatabase.GetTeamStats(club).squad;
    int rows = 0;
    for (int16_t id : players) rows += id >= 0 ? 1 : 0;
    EXPECT_EQ(squad->Table()->ItemCount(), rows);
    const auto shows = [&](int16_t player) {
        const std::string shown = name(), surname = gStatsDatabase.GetPlayerSurname(player).Ascii();
        return shown.size() >= surname.size() && shown.compare(shown.size() - surname.size(), surname.size(), surname) == 0;
    };
    EXPECT_TRUE(shows(players[0])) << name();
    // The widths a look gives the columns outlive the rows made again for
    // the next player.
    info->SetColWidth(0, 0.11f);
    figures->SetColWidth(0, 0.15f);
    Press(kDown);
    EXPECT_TRUE(shows(players[1])) << name();
    EXPECT_FLOAT_EQ(info->GetColWidth(0), 0.11f);
    EXPECT_FLOAT_EQ(figures->GetColWidth(0), 0.15f);
    Press(kBack);  // the table closes, the companions with it
    EXPECT_EQ(Current(), squad);
    EXPECT_EQ(squad->Table()->InfoPopup(), nullptr);
    EXPECT_EQ(squad->Table()->SeasonStatsPopup(), nullptr);
    // His lines again under the table's, the cursor going down them.
    EXPECT_EQ(squad->m_selected, squad->FirstItem());
    EXPECT_EQ(squad->m_windowSize, 12);
    Press(kDown);
    EXPECT_EQ(squad->m_selected, squad->FirstItem()->m_next);
    Press(kBack);
    EXPECT_EQ(Current(), m_root);
    EXPECT_EQ(TeamManagementMenu::m_Context, 0);
}

// The text a table's cell shows; empty for an empty cell.
std::string Cell(TablePopupMenu* table, int row, int column) {
    TableMenuItem* cell = table->GetTableMenuItem(uint16_t(row), uint8_t(column));
    const MenuString* text = cell != nullptr ? cell->CellString() : nullptr;
    return text != nullptr ? text->m_text.ToAscii() : "";
}

RGBA32 CellColour(TablePopupMenu* table, int row, int column) {
    TableMenuItem* cell = table->GetTableMenuItem(uint16_t(row), uint8_t(column));
    const MenuString* text = cell != nullptr ? cell->CellString() : nullptr;
    return text != nullptr ? text->m_colour : RGBA32{};
}

// The hub's last line lists the competitions the club plays in, its league
// first; each opens its own table: the league's with a row a club, the
// figures of its table and the club's row marked under the cursor; a cup's
// ties under their rounds' names, the rounds not drawn yet alone, each tie
// with its score, extra time, penalties and legs, the club's marked. The
// hub's Tables line opens the same league table.
TEST_F(CareerScreens, TheClubsCompetitionsOpenTheirOwnTables) {
    const int16_t club = StartWithSecondClub();
    ASSERT_GE(club, 0);
    // His cup of most rounds, past its first draw, with league matches
    // played.
    CompHuman* cup = nullptr;
    for (Competition* c : gSeason.GetCompHumans())
        if (c->HoldsTeam(uint16_t(club)) && !c->GetDescription()->IsLeagueKind() &&
            (cup == nullptr || static_cast<CompHuman*>(c)->GetNumRounds() > cup->GetNumRounds()))
            cup = static_cast<CompHuman*>(c);
    ASSERT_NE(cup, nullptr);
    // From the competitions' list's first line down to the cup's ties.
    const auto openCup = [&](Menu* list) -> ogmenus::CareerCupTiesMenu* {
        for (int line = 1; line < list->ItemCount(); ++line) {
            Press(kDown);
            Press(kSelect);
            if (std::string(Current()->m_documentName) != ogmenus::CareerCupTiesMenu::kDocument) return nullptr;
            auto* shown = static_cast<ogmenus::CareerCupTiesMenu*>(Current());
            if (shown->GetCompetition() == cup->GetCompId()) return shown;
            Press(kBack);
        }
        return nullptr;
    };
    // Before its first draw the cup's rounds stand alone and take the
    // cursor (its fixtures hold no teams yet).
    const int rounds = int(cup->GetNumRounds());
    Press(kDown, 11);  // past the day's lines, the screens and the save
    Press(kSelect);
    ASSERT_STREQ(Current()->m_documentName, "CareerCompetitionsMenu");
    ogmenus::CareerCupTiesMenu* undrawn = openCup(Current());
    ASSERT_NE(undrawn, nullptr);
    ASSERT_EQ(undrawn->GetNumRows(), rounds);
    for (int row = 0; row < rounds; ++row) {
        EXPECT_FALSE(undrawn->IsHeading(row)) << row;
        EXPECT_EQ(Cell(undrawn, row, 3), "To be drawn") << row;
    }
    Press(kBack);
    Press(kBack);
    ASSERT_EQ(Current(), m_root);
    const int drawDay = cup->GetDescription()->GetRound(0)->startDay;
    while (gSeason.GetCurrentDayIndex() <= drawDay) ASSERT_TRUE(gCareer.SimulateDay());
    // A small fixture of results in the cup's first round: the club's tie
    // level after extra time and won on penalties, one tie made two legs
    // of one pair, one drawn and replayed, the rest as they stand.
    std::vector<std::vector<uint16_t>> ties = KnockoutTies(cup->GetRound(0).Fixtures());
    ASSERT_GE(ties.size(), 5u);
    const auto clubsTie = std::find_if(ties.begin(), ties.end(), [&](const std::vector<uint16_t>& t) {
        return gAllMatches[t[0]].GetHomeTeam() == uint16_t(club) || gAllMatches[t[0]].GetAwayTeam() == uint16_t(club);
    });
    ASSERT_NE(clubsTie, ties.end());
    std::rotate(ties.begin(), clubsTie, clubsTie + 1);  // the club's tie first
    Match& clubs = gAllMatches[ties[0][0]];
    clubs.SetHomeGoals(1);
    clubs.SetAwayGoals(1);
    clubs.SetExtraTime(true);
    clubs.SetShootoutScore(4, 3);
    clubs.SetPlayed(true);
    Match& leg1 = gAllMatches[ties[1][0]];
    Match& leg2 = gAllMatches[ties[2][0]];
    leg2.SetHomeTeam(leg1.GetAwayTeam());
    leg2.SetAwayTeam(leg1.GetHomeTeam());
    leg1.SetLegLink(leg2.Index(), 1);
    leg2.SetLegLink(leg1.Index(), 2);
    leg1.SetHomeGoals(2);
    leg1.SetAwayGoals(0);
    leg1.SetPlayed(true);
    leg2.SetHomeGoals(1);
    leg2.SetAwayGoals(1);
    leg2.SetPlayed(true);
    const std::string pairHome = gStatsDatabase.GetTeamTeamName(int16_t(leg1.GetHomeTeam())).Ascii();
    // A drawn tie and its replay at the other ground, won after extra time.
    Match& drawn = gAllMatches[ties[3][0]];
    drawn.SetHomeGoals(0);
    drawn.SetAwayGoals(0);
    drawn.SetPlayed(true);
    Match* replay = CreateMatch(drawn.GetDay() + 7, drawn.GetAwayTeam(), drawn.GetHomeTeam(), uint8_t(cup->GetCompId()), 0,
                                drawn.GetGroup());
    drawn.SetReplayedBy(replay->Index());
    replay->SetReplayOf(drawn.Index());
    replay->SetHomeGoals(1);
    replay->SetAwayGoals(2);
    replay->SetExtraTime(true);
    replay->SetPlayed(true);
    cup->GetRound(0).AddFixture(replay->Index());
    const std::string drawnHome = gStatsDatabase.GetTeamTeamName(int16_t(drawn.GetHomeTeam())).Ascii();

    Competition* league = gSeason.GetHumansLeagueDivision();
    ASSERT_NE(league, nullptr);
    std::vector<TableTeam> standings;
    ASSERT_TRUE(static_cast<CompHuman*>(league)->GetLeagueTable(standings, 0));
    std::erase_if(standings, [](const TableTeam& r) { return r.teamId == 0xFFFF; });
    ASSERT_GT(standings.front().points, 0) << "league matches played by the draw's day";
    const auto checkLeague = [&](ogmenus::CareerLeagueTableMenu* table) {
        ASSERT_EQ(table->GetNumRows(), int(standings.size()) + 1);
        EXPECT_EQ(Cell(table, 0, ogmenus::CareerLeagueTableMenu::kPoints), "Pts");
        for (size_t i = 0; i < standings.size(); ++i) {
            SCOPED_TRACE(i);
            const TableTeam& r = standings[i];
            const int row = int(i) + 1;
            const std::string expected[] = {std::to_string(i + 1),
                                            gStatsDatabase.GetTeamTeamName(int16_t(r.teamId)).Ascii(),
                                            std::to_string(r.AllWins() + r.draws + r.losses),
                                            std::to_string(r.AllWins()), std::to_string(r.draws),
                                            std::to_string(r.losses), std::to_string(r.goalsFor),
                                            std::to_string(r.goalsAgainst), std::to_string(r.points)};
            for (int c = 0; c < ogmenus::CareerLeagueTableMenu::kColumns; ++c) EXPECT_EQ(Cell(table, row, c), expected[c]);
            const bool isClub = r.teamId == uint16_t(club);
            EXPECT_EQ(CellColour(table, row, 1) == ogmenus::kClubRowColour, isClub);
            if (isClub) {
                EXPECT_EQ(table->ClubRow(), row);
                EXPECT_EQ(table->SelectedRow(), row) << "the cursor starts on the club";
            }
        }
    };

    Press(kSelect);  // the competitions again
    ASSERT_STREQ(Current()->m_documentName, "CareerCompetitionsMenu");
    Menu* list = Current();
    EXPECT_EQ(list->FirstItem()->m_titleString.m_text.ToAscii(), league->GetDescription()->GetName().ToAscii());
    Press(kSelect);  // the league
    ASSERT_STREQ(Current()->m_documentName, ogmenus::CareerLeagueTableMenu::kDocument);
    auto* leagueTable = static_cast<ogmenus::CareerLeagueTableMenu*>(Current());
    EXPECT_EQ(leagueTable->GetCompetition(), league->GetCompId());
    checkLeague(leagueTable);
    Press(kBack);
    EXPECT_EQ(Current(), list);
    ogmenus::CareerCupTiesMenu* cupTable = openCup(list);
    ASSERT_NE(cupTable, nullptr);
    // Each round's name; the first round's ties under it, the later rounds
    // not drawn yet.
    ASSERT_EQ(cupTable->GetNumRows(), rounds + int(ties.size()) - 1);
    EXPECT_TRUE(cupTable->IsHeading(0));
    EXPECT_EQ(Cell(cupTable, 0, 0), GetText(GetRoundNameTextIDFromOffset(cup->GetDescription()->GetRound(0)->roundPhase)).ToAscii());
    EXPECT_EQ(CellColour(cupTable, 0, 0), ogmenus::kRoundHeadingColour);
    for (int r = 1; r < rounds; ++r) {
        const int row = int(ties.size()) + r - 1;
        EXPECT_TRUE(cupTable->IsHeading(row)) << r;
        EXPECT_EQ(Cell(cupTable, row, 3), "To be drawn") << r;
    }
    // The rows of the hand-made ties, found by their first team.
    const auto rowOf = [&](const std::string& home) {
        for (int row = 1; row < cupTable->GetNumRows(); ++row)
            if (Cell(cupTable, row, 0) == home) return row;
        return -1;
    };
    const std::string clubsHome = gStatsDatabase.GetTeamTeamName(int16_t(clubs.GetHomeTeam())).Ascii();
    const int clubRow = rowOf(clubsHome);
    ASSERT_GT(clubRow, 0);
    EXPECT_EQ(Cell(cupTable, clubRow, 1), "1-1");
    EXPECT_EQ(Cell(cupTable, clubRow, 3), "aet, 4-3 on penalties");
    EXPECT_EQ(cupTable->ClubRows(), std::vector<int>{clubRow});
    EXPECT_EQ(CellColour(cupTable, clubRow, 2), ogmenus::kClubRowColour);
    EXPECT_EQ(cupTable->SelectedRow(), clubRow) << "the cursor starts on the club's tie";
    const int pairRow = rowOf(pairHome);
    ASSERT_GT(pairRow, 0);
    EXPECT_EQ(Cell(cupTable, pairRow, 1), "3-1") << "the aggregate";
    EXPECT_EQ(Cell(cupTable, pairRow, 3), "legs 2-0, 1-1");
    EXPECT_NE(CellColour(cupTable, pairRow, 0), ogmenus::kClubRowColour);
    const int replayRow = rowOf(drawnHome);
    ASSERT_GT(replayRow, 0);
    EXPECT_EQ(Cell(cupTable, replayRow, 1), "0-0");
    EXPECT_EQ(Cell(cupTable, replayRow, 3), "replay 2-1 aet") << "the row's first team's goals first";
    // A tie still to play shows the day it is played on.
    const auto unplayed = std::find_if(ties.begin() + 4, ties.end(),
                                       [](const std::vector<uint16_t>& t) { return !gAllMatches[t[0]].IsPlayed(); });
    ASSERT_NE(unplayed, ties.end());
    const int waiting = rowOf(gStatsDatabase.GetTeamTeamName(int16_t(gAllMatches[(*unplayed)[0]].GetHomeTeam())).Ascii());
    ASSERT_GT(waiting, 0);
    EXPECT_EQ(Cell(cupTable, waiting, 1), "v");
    EXPECT_FALSE(Cell(cupTable, waiting, 3).empty());
    // The cursor passes over the rounds' names: up from the first tie stays.
    while (cupTable->SelectedRow() > 1) Press(MenuItemControl::MenuKeyUp);
    Press(MenuItemControl::MenuKeyUp);
    EXPECT_EQ(cupTable->SelectedRow(), 1);
    Press(kSelect);  // read only: select keeps the table open
    EXPECT_EQ(Current(), cupTable);
    Press(kBack);
    EXPECT_EQ(Current(), list);
    Press(kBack);
    EXPECT_EQ(Current(), m_root);
    // The hub's Tables line: the same table of his league.
    Press(MenuItemControl::MenuKeyUp, 5);
    ASSERT_EQ(m_root->m_selected->m_titleString.m_text.ToAscii(), "Tables");
    Press(kSelect);
    ASSERT_STREQ(Current()->m_documentName, "CareerTablesMenu");
    checkLeague(static_cast<ogmenus::CareerLeagueTableMenu*>(Current()));
    Press(kBack);
    EXPECT_EQ(Current(), m_root);
}

// The search's sort line: rating, value and age, then each ability; the
// best first, the youngest first by age.
TEST_F(CareerScreens, TheSearchSortsByRatingValueAgeAndEachAbility) {
    const int16_t club = StartWithSecondClub();
    Press(kDown, 4);  // transfers
    Press(kSelect);
    Press(kSelect);  // the search
    Press(kDown);    // the sort line
    const auto* search = static_cast<ogmenus::CareerListMenu*>(Current());
    const uint16_t today = uint16_t(gSeason.GetCurrentDate());
    struct Case {
        int steps;  // Right presses from the line before
        const char* order;
        std::function<int(int16_t)> key;  // larger first
    };
    const Case cases[] = {
        {1, "value", [](int16_t p) { return int(gStatsDatabase.GetPlayerValue(p)); }},
        {1, "age, the youngest first", [&](int16_t p) { return -int(gStatsDatabase.GetPlayerStats(p).GetAge(today)); }},
        {1, "the first ability", [](int16_t p) { return int(gStatsDatabase.GetPlayerAbilityStats(p).abilities[0]); }},
        {kNumAbilities - 1, "the last ability",
         [](int16_t p) { return int(gStatsDatabase.GetPlayerAbilityStats(p).abilities[kNumAbilities - 1]); }},
        {1, "rating again", [](int16_t p) { return int(gStatsDatabase.GetPlayerAbilityStats(p).rating); }},
    };
    for (const Case& c : cases) {
        Press(kRight, c.steps);
        const std::vector<int16_t> players = search->Players();
        ASSERT_GT(players.size(), 10u) << c.order;
        for (size_t i = 1; i < players.size(); ++i) ASSERT_GE(c.key(players[i - 1]), c.key(players[i])) << c.order << " " << i;
        // The first is the best of the whole world's other clubs.
        int best = c.key(players.front());
        for (int16_t team = 0; team < gStatsDatabase.NumTeams(); ++team)
            if (team != club && gStatsDatabase.IsClubTeam(team))
                for (int16_t player : gStatsDatabase.GetTeamStats(team).squad)
                    if (player >= 0) best = std::max(best, c.key(player));
        EXPECT_EQ(c.key(players.front()), best) << c.order;
    }
}

}  // namespace career_screens_test
