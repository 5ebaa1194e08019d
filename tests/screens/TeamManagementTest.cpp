// The team-management screen and its editors: halves by pads, titles cut to
// 19 characters, editors by context, line-up swaps that move the pitch
// markers, the formation display's layout and the strategy chooser's wrap.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Controller.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/ChunkLoaders.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/SelectionItem.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuObjectManager.h"
#include "screens/FormationDisplay.h"
#include "screens/LineupEditors.h"
#include "screens/PlayerList.h"
#include "screens/TeamAssignment.h"
#include "screens/TeamManagementMenu.h"
#include "tests/common/CompiledDocument.h"

namespace team_management_test {

std::unique_ptr<StaticTeamData> MakeTeam(int16_t firstId) {
    auto team = std::make_unique<StaticTeamData>();
    for (int i = 0; i < kNumSquadSlots; ++i) {
        StaticPlayerData& p = team->players[i];
        p.playerId = int16_t(i < 16 ? firstId + i : -1);
        p.shirtNumber = uint8_t(i + 1);
        p.ability.position = uint8_t(i == 0 ? 0 : (i < 5 ? 1 : (i < 9 ? 3 : 5)));
    }
    return team;
}

class TeamManagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        for (int pad = 0; pad < kControllerCount; ++pad) {
            gMatchData.SetControllerSide(pad, MatchData::kSideNotPlaying);
            gController[pad]->Reset();
            gController[pad]->SetMode(pad < 2 ? kControllerModeDigital : kControllerModeNone);
        }
        Menu::m_IsOutGame = true;
        for (int side = 0; side < 2; ++side) {
            gMatchManager.GetTeamManager(side).Reset(false);
            gMatchManager.GetTeamManager(side).SetTeam(teams[side].get());
        }
    }
    void TearDown() override {
        Clear();
        for (int pad = 0; pad < kControllerCount; ++pad) {
            gMatchData.SetControllerSide(pad, MatchData::kSideNotPlaying);
            gController[pad]->Reset();
        }
        for (int side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).SetTeam(&gMatchData.Team(side));
        TeamManagementMenu::m_Context = 0;
    }
    static void Clear() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
    }
    std::unique_ptr<StaticTeamData> teams[2] = {MakeTeam(100), MakeTeam(200)};
    MenuControl control;
};

TEST_F(TeamManagementTest, HalvesArePlayedByThePadsOfTheirSide) {
    struct Case {
        std::vector<std::pair<int, int>> sides;
        bool homeConfirmed, awayConfirmed;
        int homePad, awayPad;
    };
    const std::vector<Case> cases = {
        {{{0, 0}, {1, 2}}, false, false, 0, 1},
        {{{0, 0}}, false, true, 0, -1},    // only home pads: the away half is the computer's
        {{{1, 2}, {0, 2}}, true, false, -1, 0},
        {{{5, 0}}, true, true, -1, -1},    // an unplugged pad plays for nobody
    };
    for (const Case& c : cases) {
        for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
        for (auto [pad, side] : c.sides) gMatchData.SetControllerSide(pad, side);
        TeamManagementTwinMenu twin(TextID{7}, &control, TrueFunc);
        twin.Setup();
        EXPECT_EQ(twin.IsOkConfirmed(TwinMenu::kLeft), c.homeConfirmed);
        EXPECT_EQ(twin.IsOkConfirmed(TwinMenu::kRight), c.awayConfirmed);
        if (c.homePad >= 0) {
            EXPECT_EQ(twin.Half(0)->GetControllerID(), c.homePad);
        }
        if (c.awayPad >= 0) {
            EXPECT_EQ(twin.Half(1)->GetControllerID(), c.awayPad);
        }
        EXPECT_EQ(gMatchData.GetControllerSide(5), 1);
        EXPECT_STREQ(twin.Half(0)->m_documentName, "LeftTeamManagementMenu");
        EXPECT_STREQ(twin.Half(1)->m_documentName, "RightTeamManagementMenu");
        twin.Exit();
    }
}

// The half on the right is the second player's: its editors, their lists
// and the captain's picker draw his cursor and marker; the left half's the
// first player's.
TEST_F(TeamManagementTest, TheRightHalfsListsShowTheSecondPlayersCursorAndMarker) {
    // Each chunk entry is read in place: one buffer a cursor.
    const char* const names[] = {"cursor", "listcursor", "markercursor"};
    std::vector<std::unique_ptr<test::CompiledEntry>> shapes;
    for (const char* name : names) {
        shapes.push_back(
            std::make_unique<test::CompiledEntry>("<CURSOR><POSITION>0,0</POSITION><TAIL><SHAPES/></TAIL></CURSOR>"));
        LoadMenuCursorChunk(shapes.back()->bytes, name, shapes.back()->size, nullptr);
    }
    const auto tail = [](const char* name) {
        return &static_cast<MenuCursor*>(Menu::mMenuReferences.ResolveReference(name))->Tail();
    };
    gMatchData.SetControllerSide(0, 0);
    gMatchData.SetControllerSide(1, 2);
    TeamManagementTwinMenu twin(TextID{7}, &control, TrueFunc);
    twin.Setup();
    for (int team = 0; team < 2; ++team) {
        const std::string p2 = team == 1 ? "p2" : "";
        PopupMenuSelectionItem* editors = twin.Half(team)->EditorChooser();
        auto* lineup = static_cast<PlayerListPopupMenu*>(editors->m_slots[0]);
        lineup->Setup();
        EXPECT_EQ(lineup->m_cursorName, "listcursor" + p2) << team;
        EXPECT_EQ(lineup->m_marker.m_marker.m_symbolInstance.GetGraphic(), tail(("markercursor" + p2).c_str()))
            << team;
        EXPECT_EQ(std::string(editors->m_slots[1]->m_cursorName), "cursor" + p2) << team;
        auto* roles = static_cast<TeamAssignmentPopupMenu*>(editors->m_slots[2]);
        roles->Setup();
        ASSERT_NE(roles->Picker(), nullptr);
        roles->Picker()->Setup();
        EXPECT_EQ(roles->Picker()->m_cursorName, "listcursor" + p2) << team;
        EXPECT_EQ(roles->Picker()->m_marker.m_cursor.m_symbolInstance.GetGraphic(),
                  tail(("listcursor" + p2).c_str()))
            << team;
    }
    twin.Exit();
    ReleaseSymbols(Menu::GeneralObjects());
}

// A half's pad unplugged: another pad of its side takes the half over with
// its editor still open; the side's only pad leaves its editor closed and
// the half locked, then the computer takes the half; with no pad left the
// screen closes.
TEST_F(TeamManagementTest, ALostPadClosesItsHalfsEditorAndTheComputerTakesTheHalf) {
    auto run = [](int frames, uint16_t held = 0) {
        for (int f = 0; f < frames; ++f) {
            for (int pad = 0; pad < kControllerCount; ++pad) {
                gController[pad]->BeginFrame();
                gController[pad]->SetHeld(pad == 0 && f == 0 ? held : 0);
                gController[pad]->EndFrame();
            }
            Menu::Process(const_cast<Controller**>(gController));
        }
    };
    // No front-end background pictures here.
    Menu::ms_LastMenuSection = Menu::ms_CurrentMenuSection;
    gController[2]->SetMode(kControllerModeDigital);
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerSide(1, MatchData::kSideAway);
    gMatchData.SetControllerSide(2, MatchData::kSideHome);
    Menu root(TextID{3}, &control, TrueFunc, nullptr);
    TeamManagementTwinMenu twin(TextID{7}, &control, TrueFunc);
    Menu::SetRootMenu(&root);
    twin.SetParent(&root);
    root.PostOpen(&twin, false, false);
    run(30);
    TeamManagementMenu* home = twin.Half(0);
    ASSERT_EQ(Menu::CurrentMenu[1], home);
    ASSERT_EQ(twin.HalfPad(0), 0);
    // CROSS on the editors' chooser opens the line-up.
    PopupMenu* lineup = home->EditorChooser()->m_slots[0];
    ASSERT_EQ(home->GetSelected(), home->EditorChooser());
    // (Drawing the chooser gives its popup the half as parent.)
    lineup->SetParent(home);
    run(8, kPadCross);
    ASSERT_EQ(Menu::CurrentMenu[1], lineup);

    gController[0]->SetMode(kControllerModeNone);
    run(1);
    EXPECT_EQ(twin.HalfPad(0), 2);
    EXPECT_TRUE(home->IsEditable());
    run(8);
    EXPECT_EQ(Menu::CurrentMenu[1], lineup);

    gController[2]->SetMode(kControllerModeNone);
    run(1);
    EXPECT_FALSE(home->IsEditable());
    EXPECT_FALSE(twin.IsOkConfirmed(TwinMenu::kLeft));
    run(8);
    EXPECT_EQ(Menu::CurrentMenu[1], home);
    EXPECT_EQ(gMatchData.GetControllerSide(2), MatchData::kSideNotPlaying);
    EXPECT_EQ(twin.HalfPad(0), -1);
    EXPECT_TRUE(twin.IsOkConfirmed(TwinMenu::kLeft));
    EXPECT_FALSE(home->IsEditable());
    EXPECT_EQ(Menu::CurrentMenu[0], &twin);

    gController[1]->SetMode(kControllerModeNone);
    run(8);
    EXPECT_EQ(gMatchData.GetControllerSide(1), MatchData::kSideNotPlaying);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    Clear();
}

TEST_F(TeamManagementTest, ATeamNameLongerThan19CharactersIsCutWithAFullStop) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {{"Abcdefghijklmnopqrst", "Abcdefghijklmnopqrs."},
                          {"Abcdefghijklmnopqrs", "Abcdefghijklmnopqrs"},
                          {"Rovers", "Rovers"}};
    for (const Case& c : cases) {
        UnicodeString name;
        name.BuildFromAsciiString(c.name);
        EXPECT_EQ(TeamManagementTwinMenu::HalfTitle(name).ToAscii(), c.shown);
    }
}

TEST_F(TeamManagementTest, TheShirtNumberEditorComesWithContexts1And2) {
    for (int context : {0, 1, 2, 3, 4}) {
        gMatchData.SetControllerSide(0, 0);
        TeamManagementTwinMenu twin(TextID{7}, &control, TrueFunc);
        TeamManagementMenu::m_Context = context;
        twin.Setup();
        const int editors = twin.Half(0)->EditorChooser()->Count();
        EXPECT_EQ(editors, context == 1 || context == 2 ? 4 : 3) << context;
        EXPECT_STREQ(twin.Half(0)->EditorChooser()->m_slots[0]->m_documentName, "StartingLineupPopupMenu");
        EXPECT_STREQ(twin.Half(0)->EditorChooser()->m_slots[2]->m_documentName, "TeamAssignmentPopupMenu");
        twin.Exit();
    }
}

// Two players chosen one after the other change places in the squad, and
// their markers on the pitch exchange players and fly.
TEST_F(TeamManagementTest, ALineupSwapExchangesTheSquadPlacesAndTheMarkers) {
    TeamManager& team = gMatchManager.GetTeamManager(0);
    Menu owner(TextID{1}, &control, TrueFunc, nullptr);
    owner.m_processDelay = 0;
    owner.m_state = Menu::kOpen;
    FormationDisplayMarkers display(&owner);
    display.SetTeamManager(&team);
    display.SetupMarkers();
    StartingLineupPopupMenu lineup(TextID{5}, &control, TrueFunc, &team);
    lineup.SetFormationDisplay(&display);
    lineup.Setup();
    ASSERT_EQ(lineup.ItemCount(), 16);

    auto row = [&lineup](int n) {
        MenuItem* item = lineup.FirstItem();
        for (int i = 0; i < n; ++i) item = item->m_next;
        return static_cast<PlayerMenuItem*>(item);
    };
    // The same player twice: nothing changes.
    lineup.Choose(row(2));
    EXPECT_EQ(lineup.m_markedId, 102);
    EXPECT_EQ(display.CaptainIndex(), 2);
    lineup.Choose(row(2));
    EXPECT_EQ(lineup.m_markedId, -1);
    EXPECT_EQ(team.GetPlayer(2, false)->playerId, 102);

    lineup.Choose(row(2));
    lineup.Choose(row(5));
    EXPECT_EQ(team.GetPlayer(2, false)->playerId, 105);
    EXPECT_EQ(team.GetPlayer(5, false)->playerId, 102);
    EXPECT_EQ(lineup.m_markedId, -1);
    EXPECT_EQ(display.Marker(2).GetPlayer()->playerId, 105);
    EXPECT_EQ(display.Marker(5).GetPlayer()->playerId, 102);
    // Each marker starts from the other's place and is on its way.
    EXPECT_TRUE(display.IsMoving(2));
    EXPECT_TRUE(display.IsMoving(5));
    for (int frame = 0; frame < int(FormationDisplayMarkers::kSwapFrames) + 1; ++frame) owner.m_AnimManager.Update();
    EXPECT_FALSE(display.IsMoving(2));
    EXPECT_EQ(row(2)->GetPlayerId(), 105);

    // A substitute coming on in the front end: the pitch marker takes him
    // and grows.
    lineup.Choose(row(3));
    lineup.Choose(row(13));
    EXPECT_EQ(display.Marker(3).GetPlayer()->playerId, 113);
    lineup.Exit();
}

TEST_F(TeamManagementTest, TheFormationDisplayLaysOutA442) {
    FormationDisplayMarkers::Third thirds[3];
    thirds[0].count = 4;
    thirds[1].count = 4;
    thirds[2].count = 2;
    const NDCPoint p{0.3f, 0.4f, 0.5f, 1.0f};
    NDCPoint places[FormationDisplayMarkers::kMarkers];
    FormationDisplayMarkers::Layout(p, 1.0f, false, thirds, places);
    struct Want {
        int index;
        float x, y;
    };
    const Want wants[] = {{0, p.x - 0.08f, p.y + 0.1f},     {1, p.x, p.y + 0.2f},         {2, p.x, p.y + 0.13333f},
                          {3, p.x, p.y + 0.06667f},         {4, p.x, p.y},                {5, p.x + 0.08f, p.y + 0.2f},
                          {9, p.x + 0.2f, p.y + 0.15f},     {10, p.x + 0.2f, p.y + 0.05f}};
    for (const Want& w : wants) {
        EXPECT_NEAR(places[w.index].x, w.x, 1e-4) << w.index;
        EXPECT_NEAR(places[w.index].y, w.y, 1e-4) << w.index;
    }
    // Mirrored, forward is -x and the spread runs upwards; a flag 0 player
    // stands forward of his line and stacked players in the middle.
    thirds[2].flags[0] = 0;
    thirds[1].stackStart = 1;
    thirds[1].stackEnd = 2;
    FormationDisplayMarkers::Layout(p, 1.0f, true, thirds, places);
    EXPECT_NEAR(places[0].x, p.x + 0.08f, 1e-4);
    EXPECT_NEAR(places[1].y, p.y, 1e-4);
    EXPECT_NEAR(places[9].x, p.x - 0.24f, 1e-4);
    EXPECT_NEAR(places[6].y, p.y + 0.1f, 1e-4);
    EXPECT_NEAR(places[7].y, p.y + 0.1f, 1e-4);
}

TEST_F(TeamManagementTest, TheStrategyWrapsBothWays) {
    TeamManager& team = gMatchManager.GetTeamManager(1);
    team.SetStrategy(0);
    StrategySelectionItem strategy(TextID{1488}, &control, TrueFunc, &team);
    strategy.Previous();
    EXPECT_EQ(strategy.Strategy(), 5);
    EXPECT_EQ(team.GetStrategy(), 5);
    EXPECT_STREQ(StrategySelectionItem::kSymbols[5], "ss2");
    EXPECT_EQ(StrategySelectionItem::kTexts[5], 28);
    strategy.Next();
    EXPECT_EQ(strategy.Strategy(), 0);
    MenuString text;
    StrategySelectionItem::StrategyText(6, text);
    EXPECT_EQ(text.m_text.ToAscii(), "Error");
}

TEST_F(TeamManagementTest, ExchangingEqualShirtNumbersSoundsApart) {
    TeamManager& team = gMatchManager.GetTeamManager(0);
    ShirtNumberEditPopupMenu numbers(TextID{381}, &control, TrueFunc, &team);
    EXPECT_EQ(numbers.ExchangeNumbers(101, 102), 4);
    EXPECT_EQ(team.GetPlayerById(101)->shirtNumber, 3);
    EXPECT_EQ(team.GetPlayerById(102)->shirtNumber, 2);
    team.GetPlayerById(103)->shirtNumber = 2;
    EXPECT_EQ(numbers.ExchangeNumbers(102, 103), 17);
    // A player the squad lacks is refused, never used as an index.
    EXPECT_EQ(numbers.ExchangeNumbers(102, 999), MenuItem::kSfxRefused);
}

// A player's number steps past his team-mates' numbers, round from 1 to 99
// and from 99 to 1, and shows on his row; a player the squad lacks keeps his.
TEST_F(TeamManagementTest, AShirtNumberStepsPastTakenNumbersAndRound) {
    TeamManager& team = gMatchManager.GetTeamManager(0);
    StaticPlayerData* last = team.GetPlayerById(115);
    ASSERT_NE(last, nullptr);
    ShirtNumberMenuItem row(UnicodeString(), &control, TrueFunc, last, &team);
    struct Step {
        bool up;
        int number;
    };
    // 1 to 15 are worn by team-mates; the keeper then gives up 1.
    for (const Step& step : {Step{true, 17}, Step{false, 16}, Step{false, 99}, Step{true, 16}}) {
        EXPECT_TRUE(row.StepNumber(step.up));
        EXPECT_EQ(last->shirtNumber, step.number) << step.up;
    }
    team.GetPlayerById(100)->shirtNumber = 40;
    last->shirtNumber = 99;
    EXPECT_TRUE(row.StepNumber(true));
    EXPECT_EQ(last->shirtNumber, 1);
    EXPECT_EQ(row.NumberString().m_text.ToAscii(), "1");
    StaticPlayerData stranger;
    stranger.playerId = 999;
    stranger.shirtNumber = 7;
    ShirtNumberMenuItem lost(UnicodeString(), &control, TrueFunc, &stranger, &team);
    EXPECT_FALSE(lost.StepNumber(true));
    EXPECT_EQ(stranger.shirtNumber, 7);
}

// The roles' list has a row per role showing its holder, refreshed when the
// holder changes elsewhere; the captain's picker opens on the captain, and
// choosing another starter makes him captain.
TEST_F(TeamManagementTest, TheCaptainsPickerOpensOnTheCaptainAndGivesTheRole) {
    TeamManager& team = gMatchManager.GetTeamManager(0);
    ASSERT_TRUE(team.SetCaptain(105));
    TeamAssignmentPopupMenu roles(TextID{458}, &control, TrueFunc, &team);
    roles.Setup();
    ASSERT_EQ(roles.ItemCount(), TeamAssignmentMenuItem::kRoles);
    MenuItem* last = roles.FirstItem();
    while (last->m_next != nullptr) last = last->m_next;
    auto* captainRow = static_cast<TeamAssignmentMenuItem*>(last);
    EXPECT_EQ(captainRow->GetRole(), TeamManager::kCaptainRole);
    EXPECT_EQ(captainRow->GetPlayerId(), 105);
    EXPECT_EQ(captainRow->NumLines(), 2);
    ASSERT_TRUE(team.SetCaptain(107));
    MenuGraphicList list;
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    captainRow->Display(list);
    EXPECT_EQ(captainRow->GetPlayerId(), 107);

    TeamAssignmentPlayerPopupMenu* picker = roles.Picker();
    ASSERT_NE(picker, nullptr);
    picker->SetRole(TeamManager::kCaptainRole);
    picker->SetCurrentHolder(107);
    picker->Setup();
    EXPECT_EQ(picker->ItemCount(), 11);
    ASSERT_NE(picker->SelectedRow(), nullptr);
    EXPECT_EQ(picker->SelectedRow()->GetPlayerId(), 107);
    MenuItem* third = picker->FirstItem()->m_next->m_next;
    EXPECT_TRUE(picker->GiveRole(static_cast<PlayerMenuItem*>(third)));
    EXPECT_EQ(team.GetCaptain(), 102);
    EXPECT_FALSE(picker->GiveRole(nullptr));
    EXPECT_EQ(team.GetCaptain(), 102);
    Clear();
}

}  // namespace team_management_test
