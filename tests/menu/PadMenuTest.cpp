// The controller screen: the ready rule, the move table with its last-pad
// case, the validity of leaving, pad labels, user-record links and the
// modified flag against the stored configuration.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "app/GameSettings.h"
#include "core/Controller.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/PadMenu.h"
#include "menu/graphics/MenuAnim.h"

namespace pad_menu_test {

using Held = std::array<uint16_t, kControllerCount>;

// The program's own eight pads, `connected` of them plugged in (digital:
// kind 1, analogue: kind 2).
void Plug(int connected, int32_t mode = kControllerModeDigital) {
    for (int i = 0; i < kControllerCount; ++i) {
        gController[i]->Reset();
        gController[i]->SetMode(i < connected ? mode : kControllerModeNone);
    }
}

Controller** Frame(const Held& held) {
    for (int i = 0; i < kControllerCount; ++i) {
        gController[i]->BeginFrame();
        gController[i]->SetHeld(held[size_t(i)]);
        gController[i]->EndFrame();
    }
    return const_cast<Controller**>(gController);
}

Held Press(int pad, uint16_t buttons) {
    Held held{};
    held[size_t(pad)] = buttons;
    return held;
}

class PadMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        gMatchData.ResetValues();
        for (int pad = 0; pad < kControllerCount; ++pad) {
            gMatchData.SetControllerSide(pad, MatchData::kSideNotPlaying);
            gMatchData.SetControllerUser(pad, 0);
        }
        gMatchData.matchType = 1;
        gMatchData.AttachProfile(&profile);
        for (int r = 3; r < 8; ++r) profile.Record(r).inUse = 0;
        for (int r = 0; r < 3; ++r) {
            profile.Record(r).inUse = 1;
            profile.Record(r).controlConfig = r;
            profile.Record(r).name[0] = uint16_t('A' + r);
        }
        PadMenu::SetHomeAwayCpuAvail(true, true, true);
        Menu::m_IsOutGame = true;
        // No front-end background pictures here.
        Menu::ms_LastMenuSection = Menu::ms_CurrentMenuSection;
        Plug(2);
    }
    void TearDown() override {
        Clear();
        // The screen would own its next menu.
        screen.m_nextMenu = nullptr;
        gMatchData.AttachProfile(nullptr);
        gpSeason = nullptr;
        Plug(0);
        PadMenu::SetHomeAwayCpuAvail(true, true, true);
    }
    static void Clear() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        MenuCommandSeam::Instance().SetHandler(nullptr);
        MenuCommandSeam::Instance().Clear();
    }
    // The screen opened as the root with a next menu to continue to.
    void Open() {
        screen.m_nextMenu = &next;
        next.SetParent(&screen);
        Menu::SetRootMenu(&root);
        screen.SetParent(&root);
        root.PostOpen(&screen, false, false);
        Run(Held{}, 6);
        ASSERT_EQ(Menu::CurrentMenu[0], &screen);
    }
    void Run(const Held& held, int idle = 0) {
        Menu::Process(Frame(held));
        for (int i = 0; i < idle; ++i) Menu::Process(Frame(Held{}));
    }
    UserProfile profile;
    MenuControl control;
    Menu root{TextID{3}, &control, TrueFunc, nullptr};
    PadMenu screen{TextID{1}, &control, TrueFunc};
    Menu next{TextID{2}, &control, TrueFunc, nullptr};
};

TEST_F(PadMenuTest, APadResting40FramesInTheMiddleIsReadyAndCrossContinuesInMatchType1) {
    Plug(1);
    Open();
    PadSelectionItem* row = screen.Row(0);
    ASSERT_NE(row, nullptr);
    // The open's frames already count; rest until just before 40.
    while (row->ReadyCounter() < PadSelectionItem::kReadyFrames - 1) Run(Held{});
    EXPECT_FALSE(row->IsReady());
    Run(Held{});
    EXPECT_TRUE(row->IsReady());
    Run(Press(0, kPadCross), 4);
    EXPECT_EQ(Menu::CurrentMenu[0], &next);
    EXPECT_EQ(gMatchData.GetControllerSide(0), MatchData::kSideNotPlaying);
}

TEST_F(PadMenuTest, MovesFollowTheTableAndTheLastPadCase) {
    struct Case {
        bool home, away, cpu;
        int startSide;
        uint16_t key;
        int wantSide;
    };
    const std::vector<Case> cases = {
        {true, true, true, 1, kPadRight, 2},    // middle to the team listed second
        {true, true, true, 1, kPadLeft, 0},     // middle to the team listed first
        {true, true, true, 0, kPadLeft, 0},     // nothing left of the left column
        {true, true, true, 2, kPadRight, 2},    // nothing right of the right column
        {true, false, false, 0, kPadRight, 0},  // the last pad of the only team stays
        {true, true, false, 0, kPadRight, 1},   // both teams open: it may leave
        {false, true, true, 1, kPadLeft, 1},    // the home team takes no pads
    };
    for (const Case& c : cases) {
        Clear();
        gMatchData.SetControllerSide(0, c.startSide);
        PadMenu::SetHomeAwayCpuAvail(c.home, c.away, c.cpu);
        Open();
        Run(Press(0, c.key), 1);
        EXPECT_EQ(gMatchData.GetControllerSide(0), c.wantSide)
            << c.home << c.away << c.cpu << " from " << c.startSide << " key " << c.key;
    }
}

TEST_F(PadMenuTest, WithTheAwayTeamListedFirstRightStepsFromAwayToHome) {
    const int32_t version = KzGameSettings::m_GameVersion;
    KzGameSettings::m_GameVersion = 9;
    gMatchData.SetControllerSide(0, MatchData::kSideAway);
    Open();
    Run(Press(0, kPadRight), 1);
    EXPECT_EQ(gMatchData.GetControllerSide(0), MatchData::kSideNotPlaying);
    Run(Press(0, kPadRight), 1);
    EXPECT_EQ(gMatchData.GetControllerSide(0), MatchData::kSideHome);
    KzGameSettings::m_GameVersion = version;
}

TEST_F(PadMenuTest, BackOnAReadySideUnreadiesAndDoesNotLeave) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    Menu::SetRootMenu(&root);
    screen.SetParent(&root);
    root.PostOpen(&screen, false, false);
    Run(Held{}, 6);
    ASSERT_EQ(Menu::CurrentMenu[0], &screen);
    Run(Press(0, kPadCross), 1);
    ASSERT_TRUE(screen.Row(0)->IsReady());
    // Ready: LEFT is refused and the side stays.
    Run(Press(0, kPadLeft), 1);
    EXPECT_EQ(gMatchData.GetControllerSide(0), MatchData::kSideHome);
    Run(Press(0, kPadTriangle), 4);
    EXPECT_FALSE(screen.Row(0)->IsReady());
    EXPECT_EQ(Menu::CurrentMenu[0], &screen);
    // Not ready, BACK leaves.
    Run(Press(0, kPadTriangle), 6);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
}

TEST_F(PadMenuTest, LeavingNeedsAPadForEveryTeamAPersonPlays) {
    SeasonAdmin season;
    gMatchData.HomeTeam().teamId = 7;
    gMatchData.AwayTeam().teamId = 9;
    gpSeason = &season;
    struct Case {
        int32_t matchType;
        std::vector<int> humans;
        std::vector<std::pair<int, int>> sides;
        bool valid;
    };
    const std::vector<Case> cases = {
        {1, {7}, {}, true},               // a friendly always
        {2, {7}, {}, false},              // the human home team has no pad
        {2, {7}, {{0, 0}}, true},
        {2, {9}, {{0, 0}}, false},        // the human away team has none
        {2, {7, 9}, {{1, 2}}, true},      // two human teams: either side
        {2, {}, {}, true},                // two computer teams
        {4, {}, {{0, 0}}, false},         // type 4: pad 0 on side 2
        {4, {}, {{0, 2}}, true},
    };
    for (const Case& c : cases) {
        gMatchData.matchType = c.matchType;
        TeamIdSet humans;
        for (int t : c.humans) humans.insert(uint16_t(t));
        season.SetHumanTeams(humans);
        for (int pad = 0; pad < kControllerCount; ++pad) gMatchData.SetControllerSide(pad, 1);
        for (auto [pad, side] : c.sides) gMatchData.SetControllerSide(pad, side);
        EXPECT_EQ(PadMenu::IsAssignmentValid(), c.valid) << c.matchType << " " << c.humans.size();
    }
}

TEST_F(PadMenuTest, PadLabelsNameThePortAndTheMultiTapSlot) {
    struct Case {
        int pad;
        bool tap1, tap2;
        const char* label;
    };
    const Case cases[] = {{0, false, false, "1"}, {0, true, false, "1-A"}, {1, false, false, "1-B"},
                          {3, true, false, "1-D"}, {4, false, false, "2"}, {4, false, true, "2-A"},
                          {7, false, false, "2-D"}};
    for (const Case& c : cases) {
        char label[8];
        PadMenu::PadLabel(c.pad, c.tap1, c.tap2, label, sizeof label);
        EXPECT_STREQ(label, c.label) << c.pad;
    }
    char a[16], b[16], d[16], e[16];
    PadMenu::ConfigLabel(0, 1, 0, a, sizeof a);
    PadMenu::ConfigLabel(2, 9, 0, b, sizeof b);
    EXPECT_STREQ(a, "VOR1");
    EXPECT_STREQ(b, "QAM3");
    // The edition's own prefixes: three capitals, none of the others'.
    PadMenu::ConfigLabel(0, 2, 0, d, sizeof d);
    PadMenu::ConfigLabel(0, 5, 3, e, sizeof e);
    for (const char* s : {d, e}) {
        EXPECT_EQ(std::strlen(s), 4u);
        for (const char* other : {"VOR", "QAM", "ZEL"}) EXPECT_NE(std::strncmp(s, other, 3), 0) << s;
    }
}

TEST_F(PadMenuTest, RowsTakeTheirLinkedRecordOrTheLowestFreeSlot) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerUser(0, 2);
    profile.Record(1).controlConfig = 5;
    Open();
    EXPECT_EQ(screen.Row(0)->UserRecord(), 2);
    EXPECT_EQ(screen.Row(0)->ControlConfig(), 5);
    EXPECT_EQ(gMatchData.GetControlConfig(0), 5);
    // Pad 1 had none: the lowest slot no pad has had (pad 0's search passed
    // slot 1 on its way to 2).
    EXPECT_EQ(screen.Row(1)->UserRecord(), 3);
    // The slot search skips held slots and records not in use, and gives 0
    // when nothing qualifies.
    EXPECT_EQ(screen.NextRecord(3, 0), 1);
    EXPECT_EQ(screen.NextRecord(4, 0), 3);
    EXPECT_EQ(screen.NextRecord(6, 0), 0);
    screen.ReleaseSlot(3);
    EXPECT_EQ(screen.NextRecord(5, 0), 3);
}

int gApplied = 0, gClosedDirect = 0;
void CountApplied() { ++gApplied; }
void CountClosedDirect() { ++gClosedDirect; }

// In a match BACK leaves at once: the AI takes the sides as the screen
// goes, back to the pause menu on a stack, or through the program's own way
// back to play when the screen was opened alone as the root.
TEST_F(PadMenuTest, InAMatchBackHandsTheSidesToTheAiAndLeavesByTheWayItCame) {
    Menu::m_IsOutGame = false;
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gApplied = gClosedDirect = 0;
    PadMenu::ms_applyAssignment = CountApplied;
    PadMenu::ms_closeDirect = CountClosedDirect;
    Menu::SetRootMenu(&root);
    screen.SetParent(&root);
    root.PostOpen(&screen, false, false);
    Run(Held{}, 6);
    ASSERT_EQ(Menu::CurrentMenu[0], &screen);
    Run(Press(0, kPadTriangle), 6);
    EXPECT_EQ(Menu::CurrentMenu[0], &root);
    EXPECT_EQ(gApplied, 1);
    EXPECT_EQ(gClosedDirect, 0);

    Clear();
    PadMenu alone{TextID{3}, &control, TrueFunc};
    alone.Setup();
    Menu::SetRootMenu(&alone);
    alone.Open();
    alone.m_processDelay = 0;
    ASSERT_EQ(Menu::CurrentMenu[0], &alone);
    Run(Held{}, 2);
    Run(Press(0, kPadTriangle), 1);
    EXPECT_EQ(gApplied, 2);
    EXPECT_EQ(gClosedDirect, 1);
    EXPECT_EQ(gMatchData.GetControllerSide(0), MatchData::kSideHome);
    Clear();
    PadMenu::ms_applyAssignment = nullptr;
    PadMenu::ms_closeDirect = nullptr;
    Menu::m_IsOutGame = true;
}

// In a match a team takes at most one pad fewer than its players on the
// pitch: the join of a full team is ignored without a sound, the other team
// still takes the pad.
TEST_F(PadMenuTest, InAMatchAFullTeamIgnoresAnotherPad) {
    Menu::m_IsOutGame = false;
    Plug(4);
    const uint8_t starting = gMatchData.startingPlayers;
    gMatchData.startingPlayers = 3;
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    gMatchData.SetControllerSide(1, MatchData::kSideHome);
    Open();
    Menu::mStaticAnimManager.KillAll();
    Run(Press(2, kPadLeft), 1);
    EXPECT_EQ(gMatchData.GetControllerSide(2), MatchData::kSideNotPlaying);
    for (MenuAnim* anim : Menu::mStaticAnimManager.Anims()) EXPECT_EQ(dynamic_cast<MenuSFX*>(anim), nullptr);
    Run(Press(2, kPadRight), 1);
    EXPECT_EQ(gMatchData.GetControllerSide(2), MatchData::kSideAway);
    // Out of a match the same team takes it.
    Clear();
    Menu::m_IsOutGame = true;
    gMatchData.SetControllerSide(2, MatchData::kSideNotPlaying);
    Open();
    Run(Press(2, kPadLeft), 1);
    EXPECT_EQ(gMatchData.GetControllerSide(2), MatchData::kSideHome);
    gMatchData.startingPlayers = starting;
}

TEST_F(PadMenuTest, TheModifiedFlagFollowsTheStoredConfiguration) {
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    Menu::m_IsOutGame = false;
    // Changed and changed back before leaving: not modified; left changed:
    // modified.
    for (int round = 0; round < 2; ++round) {
        Clear();
        gMatchData.SetControllerSide(0, MatchData::kSideHome);
        gMatchData.SetControllerUser(0, 1);
        PadMenu::m_ConfigModified = true;
        PadMenu::StoreInitialConfig();
        EXPECT_FALSE(PadMenu::m_ConfigModified);
        Menu::SetRootMenu(&root);
        screen.SetParent(&root);
        root.PostOpen(&screen, false, false);
        Run(Held{}, 6);
        ASSERT_EQ(Menu::CurrentMenu[0], &screen);
        Run(Press(0, kPadRight), 1);
        if (round == 0) Run(Press(0, kPadLeft), 1);
        Run(Press(0, kPadTriangle), 6);
        EXPECT_EQ(Menu::CurrentMenu[0], &root);
        EXPECT_EQ(PadMenu::m_ConfigModified, round == 1) << round;
    }
    // Once set it stays set when the pad is moved back.
    gMatchData.SetControllerSide(0, MatchData::kSideHome);
    screen.UpdateConfigModified();
    EXPECT_TRUE(PadMenu::m_ConfigModified);
    Menu::m_IsOutGame = true;
}

TEST_F(PadMenuTest, CircleTogglesVibrationOnlyOnPadsThatCanVibrate) {
    for (int32_t mode : {kControllerModeDigital, kControllerModeAnalogue}) {
        Clear();
        Plug(2, mode);
        gMatchData.vibrationBits = 0;
        gMatchData.SetControllerSide(0, MatchData::kSideHome);
        Open();
        Run(Press(0, kPadCircle), 1);
        EXPECT_EQ(gMatchData.GetControllerVibration(0), mode == kControllerModeAnalogue) << mode;
        EXPECT_EQ(screen.Row(0)->IsShaking(), mode == kControllerModeAnalogue) << mode;
        // SQUARE toggles the player-switch option, stored in the record.
        const int before = gMatchData.GetControllerOption(0);
        Run(Press(0, kPadSquare), 1);
        EXPECT_NE(gMatchData.GetControllerOption(0), before);
        EXPECT_EQ(profile.Record(screen.Row(0)->UserRecord() - 1).optionWord, gMatchData.GetControllerOption(0));
    }
}

TEST_F(PadMenuTest, MarkersAndBoxesBlendAsTheirStatesSay) {
    PadControllerMarker marker;
    marker.SetColour({10, 20, 30, 128});
    EXPECT_FLOAT_EQ(marker.CurrentScale(), 0.7f);
    EXPECT_FLOAT_EQ(marker.CurrentRotation(), 0.6f);
    EXPECT_EQ(marker.CurrentColour().a, 0);
    marker.SetAnimating(false);
    for (int i = 0; i < 10; ++i) marker.Step();
    EXPECT_FLOAT_EQ(marker.Blend(), 0.0f);  // nothing shows before frame 10
    for (int i = 0; i < 6; ++i) marker.Step();
    EXPECT_FLOAT_EQ(marker.CurrentScale(), 1.0f);
    EXPECT_FLOAT_EQ(marker.CurrentRotation(), 0.0f);
    EXPECT_EQ(marker.CurrentColour().r, 10);
    EXPECT_EQ(marker.CurrentColour().a, 128);
    // Set: the corner is the anchor itself at scale 1 with no turn.
    const NDCPoint corner = marker.Corner();
    EXPECT_NEAR(corner.x, 0.0f, 1e-6);
    EXPECT_NEAR(corner.y, 0.0f, 1e-6);

    PadHighlightBox box(0.24f, true);
    box.SetAnchor(0.5f, 0.1f, 0.04f);
    EXPECT_FLOAT_EQ(box.CurrentWidth(), 0.0f);  // at rest: state A
    box.SetAnimating(false);
    for (int i = 0; i < PadHighlightBox::kFrames; ++i) box.Step();
    EXPECT_FLOAT_EQ(box.CurrentWidth(), 0.24f);
    EXPECT_EQ(box.CurrentColour().a, 40);
    EXPECT_NEAR(box.m_position.x, 0.26f, 1e-6);  // anchored at its right edge
    box.SetAnimating(true);
    for (int i = 0; i < PadHighlightBox::kFrames; ++i) box.Step();
    EXPECT_FLOAT_EQ(box.CurrentWidth(), 0.0f);
    EXPECT_EQ(box.CurrentColour().a, 128);

    // The pads' colours, halved for the display's full intensity.
    PadMenu menu(TextID{1}, nullptr, TrueFunc);
    PadSelectionItem row(4, nullptr, TrueFunc, &menu);
    EXPECT_EQ(row.GetControllerColour().r, 247);
    EXPECT_EQ(row.GetControllerColour().g, 148);
}

}  // namespace pad_menu_test
