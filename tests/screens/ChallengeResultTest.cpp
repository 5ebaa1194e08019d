// The challenge result: the code it shows, the result it records in the
// profile, its entries, the name entry before it, and the high-score table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/MenuSetup.h"
#include "menu/TablePopupMenu.h"
#include "menu/TextEntry.h"
#include "menu/graphics/MenuAnim.h"
#include "screens/ChallengeResultMenu.h"
#include "screens/InGameMenuManager.h"
#include "tests/menu/MenuPads.h"

namespace challenge_result_test {

// Exercises the end of a challenge: making the code, choosing whether a name is asked for,
// recording the result and listing the high scores. Points reach the menus through
// InGameMenuManager::SetChallengePoints, which has to be called before the menus are made, and the
// result ends up as an entry in gUserProfile, where the tests and the high-score table read it.
// The host's request for the front end only raises this counter, so leaving the result can be seen
// without a front end.
int gFrontEnds = 0;

class ChallengeResultTest : public ::testing::Test {
protected:
    // The whole profile is copied first because the tests reset and extend its high scores. The
    // counter starts at 0 for each test, as it is a global that outlives the fixture.
    void SetUp() override {
        m_saved = gUserProfile;
        gFrontEnds = 0;
        InGameMenuManager::Host host;
        host.requestMenus = [] { ++gFrontEnds; };
        InGameMenuManager::SetHost(host);
        Menu::m_IsOutGame = false;
    }
    // The in-game menu is taken out of gMenuSetup before the manager is destroyed, and the host is
    // emptied after that. The profile and the points are global, so without this a score set here
    // would carry over into later tests.
    void TearDown() override {
        gMenuSetup.SetInGameMenu(nullptr);
        InGameMenuManager::Destroy();
        InGameMenuManager::SetHost({});
        InGameMenuManager::SetChallengePoints(0);
        Menu::mStaticAnimManager.KillAll();
        MenuCommandSeam::Instance().SetHandler(nullptr);
        Menu::m_IsOutGame = true;
        gUserProfile = m_saved;
    }
    // Runs one frame with the keys held, then idle frames with none, so the next call counts as a
    // new press. With idle 0 the caller sees the state straight after the press.
    void Frames(uint32_t held, int idle = 2) {
        Menu::Process(pads.Frame(held));
        for (int i = 0; i < idle; ++i) Menu::Process(pads.Frame(0));
    }
    test::MenuPads pads;
    UserProfile m_saved;
};

TEST_F(ChallengeResultTest, TheCodeIsGenuineAndTheGeneratorGoesOnAsIfNoneWasMade) {
    MathUtil::SeedIntFastRand(1234);
    char code[challenge_code::kCodeLength + 1] = {};
    KzChallengeResultMenu::GenerateChallengeModePassword(500, code);
    EXPECT_EQ(MathUtil::gLastSeed, 1234u);
    uint32_t nonce = 0, value = 0;
    EXPECT_TRUE(challenge_code::CheckCode(code, &nonce, &value)) << code;
    // The same state gives the same nonce, so the same code.
    char again[challenge_code::kCodeLength + 1] = {};
    // Only the first argument changes, from 500 to 900, and the code must stay the same: it does
    // not depend on that argument.
    KzChallengeResultMenu::GenerateChallengeModePassword(900, again);
    EXPECT_STREQ(code, again);
}

TEST_F(ChallengeResultTest, AQualifyingScoreAsksForTheNameFirstAndLowerOnesDoNot) {
    gUserProfile.ResetValues(1, 0);  // ten entries, 1000 down to 100
    const struct {
        int32_t points;
        bool entry;
    } cases[] = {{99, false}, {100, true}, {5000, true}};
    for (const auto& c : cases) {
        InGameMenuManager::SetChallengePoints(c.points);
        InGameMenuManager::CreateMenus(InGameMenuManager::kChallengeResult);
        Menu* root = InGameMenuManager::GetRootMenu();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(IsKindOf(root, menu_records::TextEntryMenu), c.entry) << c.points;
        // When a name is asked for, the entry menu is the root and the result waits behind it as
        // its next menu, with the entry menu as its parent. Otherwise the result is the root
        // itself.
        Menu* result = c.entry ? root->m_nextMenu : root;
        ASSERT_TRUE(result != nullptr && IsKindOf(result, menu_records::KzChallengeResultMenu)) << c.points;
        if (c.entry) {
            EXPECT_EQ(root->m_titleId, InGameMenuManager::kNameEntryTitle);
            EXPECT_EQ(result->m_parent, root);
        }
        // Another type takes the place of these menus, so the next case does not start with the
        // result still current.
        InGameMenuManager::CreateMenus(InGameMenuManager::kStatsMenu);
    }
}

TEST_F(ChallengeResultTest, TheResultHeadsTheTableAndLeavingAsksForTheFrontEnd) {
    gUserProfile.ResetValues(1, 0);
    gMatchAdmin.m_homeGoals = 1;
    gMatchAdmin.m_awayGoals = 3;
    InGameMenuManager::SetChallengePoints(4321);
    auto* result = new KzChallengeResultMenu(TextID{1570}, &gMenuSetup.m_menuControl, TrueFunc);
    // The name goes in before SetInGameMenu, because the recorded entry is checked for it right
    // after that call, with no frame run in between.
    const char name[] = "TAMSIN";
    for (int i = 0; name[i] != 0; ++i) result->m_name[i] = uint16_t(name[i]);
    gMenuSetup.SetInGameMenu(result);
    EXPECT_EQ(KzChallengeResultMenu::Score(), 4321);
    // The table was full with ten entries, so the count stays at 10: 4321 beats the top score of
    // 1000, takes index 0 and one old entry drops out.
    ASSERT_EQ(gUserProfile.NumHighScores(), 10);
    const HighScoreEntry& top = gUserProfile.HighScore(0);
    EXPECT_EQ(top.score, 4321u);
    EXPECT_EQ(top.name[0], 'T');
    EXPECT_EQ(top.name[5], 'N');
    // The second side's goals first.
    EXPECT_EQ(top.extra[0], 3);
    EXPECT_EQ(top.extra[1], 1);
    ASSERT_EQ(result->ItemCount(), 3);
    EXPECT_EQ(result->FirstItem()->m_titleId, KzChallengeResultMenu::kPlayAgain);
    EXPECT_TRUE(IsKindOf(result->FirstItem()->m_next, menu_records::ChallengeHighScoreMenu));
    // The leave entry asks for the front end.
    MenuItem* leave = result->FirstItem()->m_next->m_next;
    result->SetSelected(leave);
    // 31 frames without a key give the menu time to open before Select is pressed.
    Frames(0, 30);
    Frames(MenuItemControl::MenuKeySelect, 0);
    EXPECT_EQ(gFrontEnds, 1);
}

TEST_F(ChallengeResultTest, TheHighScoreTableShowsRankNameScoreAndEvaluation) {
    gUserProfile.ResetValues(1, 0);
    HighScoreEntry entry;
    entry.name[0] = 'Q';
    entry.extra[0] = 3;
    entry.extra[1] = 1;
    // Above the 1000 that heads the reset table, so the entry lands in row 0, where the cells are
    // read.
    entry.score = 2000;
    gUserProfile.InsertHighScore(entry);
    // Declared before the table, which holds a pointer to it, so it is destroyed after the table.
    MenuControl control;
    ChallengeHighScoreMenu table(TextID{608}, &control, TrueFunc);
    table.Setup();
    ASSERT_NE(table.Table(), nullptr);
    EXPECT_EQ(table.Table()->GetNumRows(), 10);
    EXPECT_EQ(table.CellText(0, 0).ToAscii(), "1");
    EXPECT_EQ(table.CellText(0, 1).ToAscii(), "Q");
    EXPECT_EQ(table.CellText(0, 2).ToAscii(), "3 - 1");
    EXPECT_EQ(table.CellText(0, 3).ToAscii(), "2000");
    // The rank is the row plus one, so the last of ten rows shows 10.
    EXPECT_EQ(table.CellText(9, 0).ToAscii(), "10");
    table.Exit();
    // A saved profile with no entries: an empty table.
    std::vector<uint8_t> image(kUserProfileImageSize);
    gUserProfile.Serialise(image.data());
    image[40888] = 0;  // the count of entries
    std::string error;
    ASSERT_TRUE(gUserProfile.Deserialise(image.data(), image.size(), &error)) << error;
    ASSERT_EQ(gUserProfile.NumHighScores(), 0);
    // Setup runs again after Exit, so the rows are built anew from the profile as it is now.
    table.Setup();
    EXPECT_EQ(table.Table()->GetNumRows(), 0);
    table.Exit();
}

}  // namespace challenge_result_test
