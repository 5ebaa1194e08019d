// The front end's looks by section: the background and the top bar loaded
// from the sample disc when the section changes, and the screen icon.
#include <gtest/gtest.h>

#include <string>

#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "menu/Menu.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuBitmap.h"
#include "platform/Trace.h"
#include "tests/common/SampleDisc.h"

namespace menu_theme_test {

// The loaded theme, the section number and the in-game flag are statics, so each test starts from
// section 0 outside a match and ends with a full menu shutdown.
class MenuThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        Menu::ms_CurrentMenuSection = 0;
        Menu::m_IsOutGame = true;
    }
    void TearDown() override {
        // Turned off here as well as in Update, so tracing cannot stay on for later tests.
        platform::SetTraceTopics(0);
        Menu::Shutdown();
        Menu::ms_CurrentMenuSection = 0;
    }

    // What UpdateMenuTheme loaded, from its trace lines.
    static std::string Update() {
        // The topic is on only around the call, so the captured text holds what this one update
        // traced; an empty string means no background load was reported.
        platform::SetTraceTopics(1u << platform::kTraceMenus);
        testing::internal::CaptureStdout();
        Menu::UpdateMenuTheme();
        std::string out = testing::internal::GetCapturedStdout();
        platform::SetTraceTopics(0);
        return out;
    }

    // Looked up by name on each call, because the texture behind the name is replaced when the
    // section changes. Null means none is loaded.
    static const Texture* Background() { return TexManager::GetPotentiallyNullNamedTexture("Menu_Background"); }
};

TEST_F(MenuThemeTest, StartUpLoadsTheDefaultBackgroundOnceAndTheTopBar) {
    MenuBitmap title;
    // Added before the background exists, so the test can tell that the background is put in front
    // of it and not simply appended.
    Menu::mGeneralSymbols.Add(&title);
    EXPECT_EQ(Update(), "menus: section 0 background \"Background_Default\"\n");
    ASSERT_NE(Menu::ms_pMenuBackground, nullptr);
    ASSERT_NE(Background(), nullptr);
    EXPECT_EQ(Background()->Source().width, 128);
    // The background is drawn first, with its picture's texture.
    EXPECT_EQ(Menu::mGeneralSymbols.GetMembers().front(), Menu::ms_pMenuBackground);
    EXPECT_EQ(Menu::mGeneralSymbols.GetMembers().back(), &title);
    ASSERT_NE(Menu::ms_pMenuBackground->Store(), nullptr);
    EXPECT_EQ(Menu::ms_pMenuBackground->Store()->m_texture, Background());
    auto* bar = static_cast<BitMapStore*>(Menu::mMenuReferences.ResolveReference("top_barpim"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_texture, TexManager::GetPotentiallyNullNamedTexture("top_bar"));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(bar->m_texture, nullptr);
    // The same section again loads nothing.
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(Menu::ms_pMenuBackground->Store()->m_texture, Background());
    // The bitmap lives on this test's stack, so it must leave the static list before TearDown
    // shuts the menus down.
    Menu::mGeneralSymbols.Remove(&title);
}

// Walks through several sections and checks that the bitmap object and the texture name stay the
// same while the picture behind them changes.
TEST_F(MenuThemeTest, ASectionChangeSwapsThePictureUnderTheSameNameAndBitmap) {
    Update();
    MenuBitmap* background = Menu::ms_pMenuBackground;
    const struct {
        int section;
        // Each section differs from the one before it, and the first from section 0 loaded above,
        // so each update has to load. Section 9 gives "Default", the same picture as section 0.
        const char* word;
    } cases[] = {{2, "Competitions"}, {6, "Records"}, {5, "CustomTeams"}, {9, "Default"}, {1, "Exhibition"}};
    for (const auto& c : cases) {
        Menu::ms_CurrentMenuSection = c.section;
        EXPECT_EQ(Update(), "menus: section " + std::to_string(c.section) + " background \"Background_" + c.word +
                                "\"\n");
        // The same bitmap pointer must survive the change; only its texture id and its store's
        // texture are refreshed, as the next two checks show.
        EXPECT_EQ(Menu::ms_pMenuBackground, background) << c.word;
        EXPECT_EQ(TexManager::GetTexId("Menu_Background"), Menu::ms_pMenuBackground->m_texId) << c.word;
        EXPECT_EQ(Menu::ms_pMenuBackground->Store()->m_texture, Background()) << c.word;
    }
    // One texture of the name, one background among the general symbols.
    EXPECT_EQ(Menu::mGeneralSymbols.Count(), 1);
}

// The section stays 0 throughout, so the second load shows that clearing also forgets which
// section was loaded; otherwise the update would trace nothing.
TEST_F(MenuThemeTest, ClearingTheThemeMakesTheNextOpeningLoadAgain) {
    Update();
    Menu::ClearMenuTheme();
    EXPECT_EQ(Menu::ms_pMenuBackground, nullptr);
    EXPECT_EQ(Background(), nullptr);
    EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture("top_bar"), nullptr);
    EXPECT_EQ(Menu::mMenuReferences.ResolveReference("Menu_Background"), nullptr);
    EXPECT_EQ(Menu::mGeneralSymbols.Count(), 0);
    EXPECT_EQ(Update(), "menus: section 0 background \"Background_Default\"\n");
    EXPECT_NE(Background(), nullptr);
}

// The same menu opens twice, and only the in-game flag differs: during a match no background is
// loaded, outside it the opening loads one.
TEST_F(MenuThemeTest, TheMatchMenusLeaveTheThemeAlone) {
    Menu::m_IsOutGame = false;
    Menu menu(TextID{1}, nullptr, TrueFunc, nullptr);
    menu.TriggerOpenTransition(true);
    EXPECT_EQ(Background(), nullptr);
    Menu::m_IsOutGame = true;
    menu.TriggerOpenTransition(true);
    EXPECT_NE(Background(), nullptr);
}

TEST_F(MenuThemeTest, TheScreenIconTakesItsPictureUnderOneTextureName) {
    auto* icon = new MenuBitmap();
    icon->SetLabel("screen_icon");
    Menu::mGeneralSymbols.Add(icon);
    Menu::m_ScreenIcon = icon;
    // The second round sets the same label again, so an existing texture of that name has to be
    // dealt with and the icon's store must still match the one now found.
    for (int i = 0; i < 2; ++i) {
        Menu::SetScreenIconLabel("screen_icon");
        const Texture* texture = TexManager::GetPotentiallyNullNamedTexture("screen_icon_bitmap");
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Source().width, 32);
        ASSERT_NE(icon->Store(), nullptr);
        EXPECT_EQ(icon->Store()->m_texture, texture);
    }
    EXPECT_STREQ(Menu::m_ScreenIconLabel, "screen_icon");
    // Removed from the general symbols before the delete, and the static pointer nulled after it,
    // so that neither is left pointing at freed memory when TearDown runs.
    Menu::mGeneralSymbols.Remove(icon);
    delete icon;
    Menu::m_ScreenIcon = nullptr;
}

TEST_F(MenuThemeTest, AMissingPictureStopsNamingTheFile) {
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
    // second argument is the exit code required, the third a pattern to find in the child's error
    // output.
    EXPECT_EXIT(Menu::SetMenuBackground("Background_Nowhere"), testing::ExitedWithCode(1),
                "MENUS/outgame/BITMAPS/Background_Nowhere.pim");
    EXPECT_EXIT(Menu::SetScreenIconLabel("no_icon"), testing::ExitedWithCode(1), "MENUS/Demo/no_icon.pim");
}

}  // namespace menu_theme_test
