// A squad in a sortable row table with a scroll bar: the sample world's
// first team sorted by rating, age and the other keys, shown under a header
// and scrolled with the pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "menu/Menu.h"
#include "menu/TablePopupMenuWithScrollBar.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/TextTable.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "tests/common/SampleDisc.h"
#include "tests/menu/MenuPads.h"

namespace squad_table_test {

using SortStats = SortableTablePopupMenu::SortStats;

// Loads the sample world afresh for each test and collects the ids of one team's players in squad.
// The database, the menu streams and the text table are globals, so TearDown has to empty them
// before the next test.
class SquadTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample disc's world, as the front end loads it.
        static FileLayerSource files;
        test::SampleDisc::Mount();
        // The database is given only an address and TearDown does not take it back, so the source
        // is static and outlives each fixture.
        gStatsDatabase.SetFileSource(&files);
        StatsWeightings::Load();
        gStatsDatabase.SelectDataSet(0, 1);
        gStatsDatabase.LoadAgeingStats();
        gStatsDatabase.LoadDataForOutgame();
        auto team = std::make_unique<StaticTeamData>();
        gStatsDatabase.LoadTeamBasicData(0, *team);
        // Entries with a negative id are left out, because the helpers below look players up by
        // id.
        for (const StaticPlayerData& player : team->players)
            if (player.playerId >= 0) squad.push_back(player.playerId);
    }
    void TearDown() override {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        Menu::SetRootMenu(nullptr);
        gStatsDatabase.UnloadData();
        TextTable::Clear();
    }
    int Rating(int16_t id) const { return gStatsDatabase.GetPlayerAbilityStats(id).rating; }
    // An age depends on the database's current day as well as on the player.
    int Age(int16_t id) const { return gStatsDatabase.GetPlayerStats(id).GetAge(gStatsDatabase.Link().CurrentDay()); }
    int Surname(int16_t id) const { return gStatsDatabase.GetPlayerStats(id).surnameId; }
    std::vector<int16_t> squad;
};

TEST_F(SquadTableTest, SortingByRatingAgeAndTheTieBreak) {
    // Also keeps front() and back() below from being called on an empty vector.
    ASSERT_GE(squad.size(), 11u);
    std::vector<int16_t> byRating = squad;
    std::sort(byRating.begin(), byRating.end(), SortStats(&gStatsDatabase, SortableTablePopupMenu::kStatRating, true));
    // Comparing neighbours is enough: if no pair rises, the whole list falls.
    for (size_t i = 1; i < byRating.size(); ++i) {
        const int16_t a = byRating[i - 1], b = byRating[i];
        ASSERT_GE(Rating(a), Rating(b));
        // The tie-break is not turned round by the descending flag: equal ratings still go from
        // the lower surname id to the higher. Two players may share a surname id, hence LE.
        if (Rating(a) == Rating(b)) {
            EXPECT_LE(Surname(a), Surname(b)) << "equal ratings by surname";
        }
    }
    // Age is the one key whose descending order puts the youngest first.
    std::vector<int16_t> byAge = squad;
    std::sort(byAge.begin(), byAge.end(), SortStats(&gStatsDatabase, SortableTablePopupMenu::kStatAge, true));
    EXPECT_LE(Age(byAge.front()), Age(byAge.back()));
    std::sort(byAge.begin(), byAge.end(), SortStats(&gStatsDatabase, SortableTablePopupMenu::kStatAge, false));
    EXPECT_GE(Age(byAge.front()), Age(byAge.back()));
    // Key 0 keeps the order; the transfer status is 0 for all without a
    // market, so the surnames decide.
    std::vector<int16_t> kept = squad;
    // With key 0 no player comes before another, so all are equivalent. Only a stable sort
    // promises to leave equivalent elements in place; std::sort could shuffle them.
    std::stable_sort(kept.begin(), kept.end(), SortStats(&gStatsDatabase, SortableTablePopupMenu::kStatKeepOrder));
    EXPECT_EQ(kept, squad);
    std::vector<int16_t> byStatus = squad;
    std::sort(byStatus.begin(), byStatus.end(), SortStats(&gStatsDatabase, SortableTablePopupMenu::kStatTransferStatus, true));
    EXPECT_TRUE(std::is_sorted(byStatus.begin(), byStatus.end(),
                               [&](int16_t a, int16_t b) { return Surname(a) < Surname(b); }));
}

// std::sort has undefined behaviour when its comparison is not a strict weak order, so the rules
// are checked directly on pairs and triples of players.
TEST_F(SquadTableTest, EveryKeyIsAStrictWeakOrder) {
    std::vector<SortStats> orders;
    // Nine keys in two directions make 18 orders, and the two by ability below bring them to 20.
    for (int key : {-1, 0, 1, 2, 3, 4, 5, 7, 32})
        for (bool descending : {false, true}) orders.emplace_back(&gStatsDatabase, key, descending);
    orders.push_back(SortStats::ByAbility(&gStatsDatabase, 3, true));
    orders.push_back(SortStats::ByAbility(&gStatsDatabase, 99, true));
    // Sixteen players keep the triples quick.
    const std::vector<int16_t> some(squad.begin(), squad.begin() + std::min<size_t>(squad.size(), 16));
    // At most 20 orders times 16 x 16 x 16 triples, 81,920 in all. A failure prints the key but
    // not the direction, which both orders of a key share.
    for (const SortStats& less : orders) {
        for (int16_t a : some) {
            EXPECT_FALSE(less(a, a)) << less.m_key;
            for (int16_t b : some) {
                if (less(a, b)) {
                    EXPECT_FALSE(less(b, a)) << less.m_key;
                }
                // Incomparability is transitive: equivalent players stay
                // equivalent to the same others.
                const bool ab = !less(a, b) && !less(b, a);
                for (int16_t c : some) {
                    if (less(a, b) && less(b, c)) {
                        EXPECT_TRUE(less(a, c)) << less.m_key;
                    }
                    if (ab && !less(b, c) && !less(c, b)) {
                        EXPECT_TRUE(!less(a, c) && !less(c, a)) << less.m_key;
                    }
                }
            }
        }
    }
}

TEST_F(SquadTableTest, TheSortedSquadScrollsUnderItsHeader) {
    std::vector<int16_t> sorted = squad;
    std::sort(sorted.begin(), sorted.end(), SortStats(&gStatsDatabase, SortableTablePopupMenu::kStatRating, true));
    // Declared first so that it outlives the menus that are given its address.
    MenuControl control;
    Menu root(TextID{1}, &control, TrueFunc, nullptr);
    // One row more than there are players, since row 0 holds the headings; the player at index i
    // goes into row i + 1.
    SimpleTablePopupMenuWithScrollBar table(TextID{1}, &control, TrueFunc, true, uint16_t(sorted.size() + 1), 2);
    table.AddString(0, 0, "Name");
    table.AddString(0, 1, "Rating");
    for (size_t i = 0; i < sorted.size(); ++i) {
        table.AddString(uint16_t(i + 1), 0, gStatsDatabase.GetPlayerSurname(sorted[i]).Ascii().c_str());
        table.AddString(uint16_t(i + 1), 1, std::to_string(Rating(sorted[i])).c_str());
    }
    table.SetNumDisplayRows(6);
    table.SetParent(&root);
    Menu::SetRootMenu(&root);
    test::MenuPads pads;
    // The key is down for one frame and up for three, so that the next call counts as a new press
    // and not as the same key held.
    auto press = [&](uint32_t key) {
        Menu::Process(pads.Frame(key));
        for (int i = 0; i < 3; ++i) Menu::Process(pads.Frame(0));
    };
    root.PostOpen(&table, false, false);
    // Runs frames without a key so that the posted opening takes effect before the current menu is
    // checked.
    press(0);
    ASSERT_EQ(Menu::CurrentMenu[0], &table);
    ASSERT_NE(table.m_scrollBar, nullptr);
    const float top = table.m_scrollBar->m_position.y;
    for (int i = 0; i < 7; ++i) press(MenuItemControl::MenuKeyDown);
    // The selection starts on row 1, below the header, so seven presses end on row 8. Six display
    // rows are the header and five players; to show row 8 as the last of them the table scrolls by
    // 8 - 5 = 3.
    EXPECT_EQ(table.SelectedRow(), 8);
    EXPECT_EQ(table.m_firstRow, 3) << "rows 4 to 8 under the header";
    EXPECT_GT(table.m_scrollBar->m_position.y, top);
    // Emptied first so that the list holds the strings of a single display pass.
    table.m_graphicList.Reset();
    table.StandardDisplay(nullptr);
    std::vector<std::string> drawn;
    for (const MenuGraphic* g : table.m_graphicList.GetMembers())
        drawn.push_back(static_cast<const MenuString*>(g)->m_text.ToAscii());
    // Six rows of two columns, drawn row by row: entries 0 and 1 are the header, and entry 2 is
    // the name in the first row under it, row 4, which holds sorted[3].
    ASSERT_EQ(drawn.size(), 12u);
    EXPECT_EQ(drawn[0], "Name");
    EXPECT_EQ(drawn[2], gStatsDatabase.GetPlayerSurname(sorted[3]).Ascii()) << "row 4 holds the fourth best";
    EXPECT_EQ(drawn[3], std::to_string(Rating(sorted[3])));
    press(MenuItemControl::MenuKeyPageSearchUp);
    press(MenuItemControl::MenuKeyPageSearchUp);
    // Paging up stops at the first player and does not reach the header in row 0; the scroll bar
    // returns to the height noted at the start.
    EXPECT_EQ(table.SelectedRow(), 1);
    EXPECT_EQ(table.m_firstRow, 0);
    EXPECT_FLOAT_EQ(table.m_scrollBar->m_position.y, top);
}

}  // namespace squad_table_test
