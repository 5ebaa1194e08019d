// The squads' lists beyond editing: marking and comparing two players, the
// comparison's pages and colours, the rows' colours by their part in the
// match, and the replace-player screen's squad with its question.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Controller.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/PopupMenu.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/TextTable.h"
#include "screens/LineupEditors.h"
#include "screens/PlayerComparison.h"
#include "screens/PlayerList.h"
#include "screens/PlayerSelect.h"
#include "screens/TeamManagementMenu.h"
#include "tests/menu/MenuPads.h"

namespace player_lists_test {

void SetName(uint16_t* out, const char* text) {
    for (int i = 0; text[i] != 0; ++i) out[i] = uint16_t(uint8_t(text[i]));
}

std::unique_ptr<StaticTeamData> MakeTeam(int16_t firstId, int players) {
    auto team = std::make_unique<StaticTeamData>();
    SetName(team->fullName, "Harbour Rovers");
    for (int i = 0; i < kNumSquadSlots; ++i) {
        StaticPlayerData& p = team->players[i];
        p.playerId = int16_t(i < players ? firstId + i : -1);
        p.shirtNumber = uint8_t(i + 1);
        p.ability.position = uint8_t(i == 0 ? 0 : (i < 5 ? 1 : (i < 9 ? 3 : 5)));
        for (int a = 0; a < kNumAbilities; ++a) p.ability.abilities[a] = uint8_t(40 + a + i);
    }
    SetName(team->players[0].firstName, "Jory");
    SetName(team->players[0].surname, "Selwick");
    SetName(team->players[1].surname, "Tamsett");  // no first name
    return team;
}

class PlayerListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        Menu::m_IsOutGame = true;
        TeamManagementMenu::m_Context = 0;
        manager().Reset(false);
        manager().SetTeam(team.get());
    }
    void TearDown() override {
        Clear();
        manager().SetTeam(&gMatchData.Team(0));
        TeamManagementMenu::m_Context = 0;
    }
    static void Clear() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
    }
    static TeamManager& manager() { return gMatchManager.GetTeamManager(0); }
    // The sounds queued since the last call.
    static std::vector<int> Sounds() {
        std::vector<int> out;
        for (MenuAnim* anim : Menu::mStaticAnimManager.Anims())
            if (auto* sound = dynamic_cast<MenuSFX*>(anim)) out.push_back(sound->Type());
        Menu::mStaticAnimManager.KillAll();
        return out;
    }
    // One frame of the menu's own processing with pad 0 holding `held`.
    void Press(Menu& menu, uint32_t held) {
        menu.m_processDelay = 0;
        menu.ProcessMenu(pads.Frame(held));
        menu.ProcessMenu(pads.Frame(0));
    }
    static void Open(Menu& menu) {
        menu.m_state = Menu::kOpen;
        menu.m_processDelay = 0;
    }
    static MenuItem* Row(Menu& menu, int n) {
        MenuItem* item = menu.FirstItem();
        for (int i = 0; i < n && item != nullptr; ++i) item = item->m_next;
        return item;
    }
    static std::string Text(const MenuString& s) {
        return s.m_textId != 0 ? GetText(s.m_textId).ToAscii() : s.m_text.ToAscii();
    }

    std::unique_ptr<StaticTeamData> team = MakeTeam(100, 16);
    test::MenuPads pads;
    MenuControl control;
};

TEST_F(PlayerListsTest, SquareMarksThenComparesAndTwiceOnOneRowComparesWithNobody) {
    StartingLineupPopupMenu list(TextID{5}, &control, TrueFunc, &manager());
    list.Setup();
    Open(list);
    ASSERT_EQ(list.ItemCount(), 16);
    // Without a team-management screen around it: a plain comparison at the
    // list's own window and no companions.
    ASSERT_NE(list.ComparisonPopup(), nullptr);
    EXPECT_EQ(list.ComparisonPopup()->GetMenuInfo(), &PlayerComparisonPopupMenu::m_Info);
    EXPECT_EQ(list.InfoPopup(), nullptr);
    EXPECT_EQ(list.SeasonStatsPopup(), nullptr);

    list.SetSelected(Row(list, 0));
    Press(list, kPadSquare);
    EXPECT_EQ(list.m_markedId, 100);
    EXPECT_EQ(list.m_secondId, 100);
    PlayerComparisonPopupMenu& cmp = *list.ComparisonPopup();
    EXPECT_EQ(cmp.m_playerOne->playerId, 100);
    EXPECT_EQ(cmp.m_playerTwo, nullptr);
    EXPECT_EQ(Text(cmp.m_nameOne), "J.S");
    EXPECT_EQ(Text(cmp.m_nameTwo), "-");

    // The cursor moved: the mark against the player under it.
    Press(list, kPadDown);
    Press(list, kPadSquare);
    EXPECT_EQ(list.m_markedId, 100);
    EXPECT_EQ(list.m_secondId, 101);
    ASSERT_NE(cmp.m_playerTwo, nullptr);
    EXPECT_EQ(Text(cmp.m_nameTwo), "T");

    // Back with a mark only clears it (sound 17); the next Back closes.
    Sounds();
    Press(list, kPadTriangle);
    EXPECT_EQ(list.m_markedId, -1);
    EXPECT_EQ(Sounds(), std::vector<int>{PlayerListPopupMenu::kSfxUnmark});
    EXPECT_EQ(list.m_state, Menu::kOpen);
    Press(list, kPadTriangle);
    EXPECT_EQ(list.m_state, Menu::kClosing);
    list.Exit();
    EXPECT_EQ(list.ComparisonPopup(), nullptr);
}

// A full squad of 26 shows 11 rows at a time; the marked player's marker
// hides while his row is scrolled out of the window and shows again when it
// comes back.
TEST_F(PlayerListsTest, AFullSquadShowsElevenRowsAndAMarkScrolledOutHidesItsMarker) {
    team = MakeTeam(100, kNumSquadSlots);
    manager().SetTeam(team.get());
    StartingLineupPopupMenu list(TextID{5}, &control, TrueFunc, &manager());
    list.Setup();
    Open(list);
    ASSERT_EQ(list.ItemCount(), 26);
    EXPECT_EQ(list.m_windowSize, 11);
    list.SetSelected(Row(list, 0));
    Press(list, kPadSquare);
    ASSERT_EQ(list.m_markedId, 100);
    const MenuCursorInstance& marker = list.m_marker.m_marker;
    struct Step {
        uint32_t key;
        int presses;
        int firstShown;
        bool markerShown;
    };
    // Ten rows down the cursor is on the window's last row; the eleventh
    // scrolls the marked first row out. The last row stops the cursor (no
    // wrap); coming back up brings the marked row in again.
    const Step steps[] = {{kPadDown, 10, 0, true}, {kPadDown, 1, 1, false}, {kPadDown, 15, 15, false},
                          {kPadUp, 14, 11, false}, {kPadUp, 10, 1, false}, {kPadUp, 1, 0, true}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.presses; ++i) Press(list, step.key);
        list.StandardDisplay(nullptr);
        EXPECT_EQ(list.FirstDisplayedItem(), Row(list, step.firstShown)) << step.key << " " << step.presses;
        EXPECT_EQ(!marker.HasFlag(0x400), step.markerShown) << step.key << " " << step.presses;
    }
    list.Exit();
}

TEST_F(PlayerListsTest, TheComparisonsPagesRowsAndColours) {
    PlayerComparisonPopupMenu cmp(TextID{5}, &control, TrueFunc);
    StaticPlayerData one = team->players[2], two = team->players[3];
    one.ability.abilities[0] = 85;
    two.ability.abilities[0] = 84;
    one.playerFlag = 1;
    cmp.SetPlayers(&one, &two);
    cmp.Setup();
    Open(cmp);
    ASSERT_EQ(cmp.ItemCount(), 6);
    auto row = [&](int n) { return static_cast<PlayerComparisonMenuItem*>(Row(cmp, n)); };
    EXPECT_EQ(Text(row(0)->m_ratingOne), "85");
    EXPECT_EQ(row(0)->m_ratingOne.m_colour, PlayerComparisonMenuItem::kHigh);
    EXPECT_EQ(Text(row(0)->m_ratingTwo), "84");
    EXPECT_EQ(row(0)->m_ratingTwo.m_colour, PlayerComparisonMenuItem::kLight);
    EXPECT_EQ(Text(cmp.m_pageNumber), "1 / 5");

    // Left on page 1 is refused; Right walks to page 5 and no further.
    Sounds();
    Press(cmp, kPadLeft);
    EXPECT_EQ(cmp.m_page, 1);
    EXPECT_EQ(Sounds(), std::vector<int>{MenuItem::kSfxRefused});
    for (int i = 0; i < 3; ++i) Press(cmp, kPadRight);
    EXPECT_EQ(cmp.m_page, 4);
    // Page 4: four abilities, the yes/no row fifth, a blank sixth.
    const int page4[6] = {18, 20, 21, 19, PlayerComparisonMenuItem::kYesNoRow, PlayerComparisonMenuItem::kBlankAbility};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row(i)->m_abilityStat, page4[i]);
    EXPECT_EQ(row(4)->m_yesNoRow, 1);
    EXPECT_EQ(row(4)->m_ratingOne.m_textId, 641);
    EXPECT_EQ(row(4)->m_ratingTwo.m_textId, 640);
    EXPECT_EQ(Text(row(5)->m_statName), " ");
    Sounds();
    Press(cmp, kPadRight);
    Press(cmp, kPadRight);
    EXPECT_EQ(cmp.m_page, 5);
    EXPECT_EQ(Sounds(), (std::vector<int>{2, MenuItem::kSfxRefused}));
    EXPECT_EQ(Text(cmp.m_pageNumber), "5 / 5");
    EXPECT_EQ(row(3)->m_abilityStat, 25);
    EXPECT_EQ(Text(row(4)->m_ratingOne), " ");
    EXPECT_EQ(Text(row(5)->m_ratingTwo), " ");
    cmp.Exit();
    EXPECT_EQ(cmp.ItemCount(), 0);
}

TEST_F(PlayerListsTest, TheExtendedComparisonShowsThirteenAbilitiesOnTwoPages) {
    AbilityComparisonPopupMenu cmp(TextID{5}, &control, TrueFunc);
    EXPECT_STREQ(cmp.m_documentName, "ExtendedPlayerComparisonPopupMenu");
    cmp.SetPlayers(&team->players[4], nullptr);
    cmp.Setup();
    Open(cmp);
    ASSERT_EQ(cmp.ItemCount(), 13);
    EXPECT_EQ(static_cast<PlayerComparisonMenuItem*>(Row(cmp, 12))->m_abilityStat, 12);
    Press(cmp, kPadRight);
    EXPECT_EQ(cmp.m_page, 2);
    auto* last = static_cast<PlayerComparisonMenuItem*>(Row(cmp, 12));
    EXPECT_EQ(last->m_abilityStat, 25);
    EXPECT_EQ(Text(last->m_statName), GetText(GetSkillNameTextID(25)).ToAscii());
    EXPECT_EQ(Text(last->m_ratingTwo), " ");
    Sounds();
    Press(cmp, kPadRight);
    EXPECT_EQ(Sounds(), std::vector<int>{MenuItem::kSfxRefused});
    cmp.Exit();
}

TEST_F(PlayerListsTest, TheShortNameLeavesTheStopOutWithAMissingPart) {
    StaticPlayerData p;
    EXPECT_EQ(PlayerComparisonPopupMenu::ShortName(p).ToAscii(), "");
    SetName(p.firstName, "Jory");
    EXPECT_EQ(PlayerComparisonPopupMenu::ShortName(p).ToAscii(), "J");
    SetName(p.surname, "Selwick");
    EXPECT_EQ(PlayerComparisonPopupMenu::ShortName(p).ToAscii(), "J.S");
    EXPECT_EQ(GetSkillNameTextID(26), GetSkillNameTextID(-1));
    EXPECT_NE(GetSkillNameTextID(0), GetSkillNameTextID(25));
}

TEST_F(PlayerListsTest, RowsAreColouredByTheirPartInTheMatch) {
    StartingLineupPopupMenu list(TextID{5}, &control, TrueFunc, &manager());
    list.Setup();
    const int starters = TeamManager::GetStartersCount();
    const int squad = manager().GetMatchSquadSize();
    ASSERT_GT(starters, 0);
    for (int i = 0; i < list.ItemCount(); ++i) {
        auto* row = static_cast<PlayerMenuItem*>(Row(list, i));
        const RGBA32 expected = i < starters ? PlayerListPopupMenu::kLight
                                : i < squad  ? PlayerListPopupMenu::kBench
                                             : PlayerListPopupMenu::kGrey;
        EXPECT_EQ(list.RowColour(row, nullptr), expected) << i;
    }
    list.Exit();
}

// In a match the rows follow the substitutions: once one is carried out the
// player who went off sits on the bench light at alpha 64 and cannot be
// picked, the one who came on is a starter like any; a starter going off in
// a substitution that is requested but no longer ready (its incoming player
// was not in the match squad, so nothing changed places) is grey and cannot
// be marked.
TEST_F(PlayerListsTest, InAMatchAnUnreadySubstitutionGreysItsStarter) {
    struct Case {
        int16_t on;          // the incoming player
        bool offIsStarter;   // 103 still among the starters afterwards
    };
    const Case cases[] = {{111, false}, {115, true}};
    // A match's squads are built from the match's teams; put back whatever
    // way the test leaves.
    struct Restore {
        uint8_t squadSize = gMatchData.squadSize;
        std::unique_ptr<StaticTeamData> home = std::make_unique<StaticTeamData>(gMatchData.Team(0));
        ~Restore() {
            gMatchData.squadSize = squadSize;
            gMatchData.Team(0) = *home;
            Menu::m_IsOutGame = true;
        }
    } restore;
    for (const Case& c : cases) {
        gMatchData.squadSize = 14;
        gMatchData.Team(0) = *team;
        Menu::m_IsOutGame = false;
        manager().SetTeam(&gMatchData.Team(0));
        manager().InitialiseCurrentPlayerList();
        ASSERT_EQ(manager().GetMatchSquadSize(), 14);
        ASSERT_TRUE(manager().RequestSubstitution(103, c.on)) << c.on;
        manager().CompleteSubstitutions();
        ASSERT_EQ(manager().GetRequestedSubstitutions().size(), 1u);
        EXPECT_EQ(manager().GetRequestedSubstitutions()[0]->ready, 0);
        StartingLineupPopupMenu list(TextID{5}, &control, TrueFunc, &manager());
        list.Setup();
        Open(list);
        PlayerMenuItem* off = nullptr;
        PlayerMenuItem* on = nullptr;
        for (MenuItem* item = list.FirstItem(); item != nullptr; item = item->m_next) {
            auto* row = static_cast<PlayerMenuItem*>(item);
            if (row->GetPlayerId() == 103) off = row;
            if (row->GetPlayerId() == c.on) on = row;
        }
        ASSERT_NE(off, nullptr) << c.on;
        const int index = manager().FindPlayerByAbsoluteId(103, false);
        EXPECT_EQ(index < TeamManager::GetStartersCount(), c.offIsStarter) << c.on;
        EXPECT_FALSE(off->IsAvailable()) << c.on;
        bool substitutedOff = false;
        const RGBA32 colour = list.RowColour(off, &substitutedOff);
        EXPECT_EQ(colour, c.offIsStarter ? PlayerListPopupMenu::kGrey : PlayerListPopupMenu::kLight) << c.on;
        EXPECT_EQ(substitutedOff, !c.offIsStarter) << c.on;
        if (!c.offIsStarter) {
            ASSERT_NE(on, nullptr);
            EXPECT_TRUE(on->IsAvailable());
            EXPECT_EQ(list.RowColour(on, nullptr), PlayerListPopupMenu::kLight);
        }
        // SQUARE with the cursor put on him never marks him.
        list.SetSelected(off);
        Press(list, kPadSquare);
        EXPECT_NE(list.m_markedId, 103) << c.on;
        list.Exit();
        Clear();
    }
}

TEST_F(PlayerListsTest, TheCompareEntryOfTheScreenIsDimmedWhileNoListIsOpen) {
    TeamManagementMenu half(TextID{7}, &control, TrueFunc);
    half.SetTeamManager(&manager());
    half.CreateLegend();
    MenuGraphicLegendItem* entry = half.m_legend.FindItem(TeamManagementMenu::kCompareLegend);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_buttons, MenuItemControl::MenuKeySpecialFunction2);
    StartingLineupPopupMenu list(TextID{5}, &control, TrueFunc, &manager());
    list.SetParent(&half);
    EXPECT_EQ(list.EnclosingTeamManagementMenu(), &half);
    list.SetCompareLegend(false);
    EXPECT_EQ(entry->m_drawType, MenuGraphicLegendItem::kDimmed);
    list.SetCompareLegend(true);
    EXPECT_EQ(entry->m_drawType, MenuGraphicLegendItem::kNormal);
    // In a season's context the list compares every ability; without the
    // menu module no companions are made.
    TeamManagementMenu::m_Context = 1;
    list.Setup();
    ASSERT_NE(list.ComparisonPopup(), nullptr);
    EXPECT_EQ(list.ComparisonPopup()->GetMenuInfo(), &AbilityComparisonPopupMenu::m_Info);
    EXPECT_EQ(Text(list.ComparisonPopup()->m_teamName), "HARBOUR ROVERS");
    EXPECT_EQ(list.InfoPopup(), nullptr);
    list.Exit();
}

TEST_F(PlayerListsTest, TheSquadToChooseFromAsksBeforeItAnswers) {
    team = MakeTeam(300, 12);
    manager().SetTeam(team.get());
    PlayerSelectPopupMenu select(TextID{1762}, &control, TrueFunc, &manager());
    select.m_playersToList = kNumSquadSlots;
    select.Setup();
    Open(select);
    EXPECT_EQ(select.ItemCount(), 12);
    EXPECT_EQ(select.m_windowSize, 11);
    EXPECT_EQ(select.ChosenId(), PlayerSelectPopupMenu::kNoChoice);
    ASSERT_NE(select.GetScrollBar(), nullptr);
    EXPECT_EQ(select.m_thumb.stepCount, 2);
    EXPECT_EQ(select.m_thumb.thumbSize, 1);
    EXPECT_EQ(Text(select.TeamName()), "Harbour Rovers");
    // Nobody to replace: the question without a second player.
    const UnicodeString question = select.Question(*static_cast<PlayerMenuItem*>(Row(select, 0)), -1);
    EXPECT_EQ(question.ToAscii(), GetText(PlayerSelectPopupMenu::kBringInQuestion).ToAscii());

    select.SetSelected(Row(select, 1));
    Press(select, kPadCross);
    ConfirmPopup* confirm = select.GetConfirmPopup();
    ASSERT_NE(confirm, nullptr);
    // A second CROSS while the question waits asks nothing more.
    Press(select, kPadCross);
    EXPECT_EQ(select.GetConfirmPopup(), confirm);
    // No: the question goes and browsing goes on.
    confirm->m_answered = 1;
    confirm->m_choice = 0;
    Press(select, 0);
    EXPECT_EQ(select.GetConfirmPopup(), nullptr);
    EXPECT_EQ(select.m_state, Menu::kOpen);
    Press(select, kPadCross);
    ASSERT_NE(select.GetConfirmPopup(), nullptr);
    select.GetConfirmPopup()->m_answered = 1;
    select.GetConfirmPopup()->m_choice = 1;
    Press(select, 0);
    EXPECT_EQ(select.ChosenId(), 301);
    EXPECT_EQ(select.m_state, Menu::kClosing);
    Clear();
    select.Exit();
    EXPECT_EQ(select.GetConfirmPopup(), nullptr);
}

}  // namespace player_lists_test
