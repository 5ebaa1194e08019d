// The match menus' base: its look, the shared symbols of the first one
// read, the edition's background faded in, and the pad it listens to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/GameSettings.h"
#include "core/Controller.h"
#include "core/MemPool.h"
#include "menu/ChunkLoaders.h"
#include "menu/Menu.h"
#include "menu/graphics/MenuObjectManager.h"
#include "screens/InGameMenu.h"
#include "screens/InGameMenuManager.h"
#include "tests/common/CompiledDocument.h"

namespace in_game_menu_test {

using Entry = test::CompiledEntry;

// The game version, the symbols shared by menus and the pads' modes are all static. TearDown puts
// them back so that no test sees a symbol list or a connected pad from an earlier one.
class InGameMenuTest : public ::testing::Test {
protected:
    void SetUp() override { m_version = KzGameSettings::m_GameVersion; }
    void TearDown() override {
        KzGameSettings::m_GameVersion = m_version;
        Menu::Shutdown();
        for (int i = 0; i < kControllerCount; ++i) gController[i]->SetMode(kControllerModeNone);
    }
    int32_t m_version = 0;
};

const char kLook[] =
    "<MENU><DEFAULTVALUES><START><POSITION>0.35,0.35</POSITION></START>"
    "<SPACING><POSITION>0.35,0.405</POSITION></SPACING>"
    "<CONFIRMPOSEND><POSITION>0.5,0.8</POSITION></CONFIRMPOSEND><BOX><POSITION>0.2,0.3</POSITION></BOX>"
    "</DEFAULTVALUES><SYMBOLS><SHAPES><I><LABEL>background</LABEL></I><I><LABEL>background_kwad</LABEL></I>"
    "<I><LABEL>screen_icon</LABEL></I></SHAPES></SYMBOLS></MENU>";

TEST_F(InGameMenuTest, TheFirstMenuReadFillsTheSharedSymbolsAndItsOwnPlaces) {
    Entry look(kLook);
    LoadMenuXmlChunk(look.bytes, InGameMenu::kDocument, look.size, nullptr);
    InGameMenu first(TextID{1581}, nullptr, TrueFunc);
    first.ReadXml(InGameMenu::kDocument);
    EXPECT_EQ(Menu::mGeneralSymbols.Count(), 3);
    ASSERT_NE(Menu::m_ScreenIcon, nullptr);
    EXPECT_TRUE(Menu::m_ScreenIcon->HasLabel("screen_icon"));
    // Places are read into each menu's own members, while the symbols go to the static list that
    // all menus use.
    EXPECT_FLOAT_EQ(first.m_confirmEndString.m_position.y, 0.8f);
    EXPECT_FLOAT_EQ(first.m_box.m_position.x, 0.2f);
    EXPECT_EQ(first.m_symbols.Count(), 0);  // its own symbols are not read
    // A second menu shares them rather than reading them again.
    InGameMenu second(TextID{651}, nullptr, TrueFunc);
    // The count would be 6 here if the second read added its symbols again.
    second.ReadXml(InGameMenu::kDocument);
    EXPECT_EQ(Menu::mGeneralSymbols.Count(), 3);
}

TEST_F(InGameMenuTest, OpeningFadesTheEditionsBackgroundToTheMenusAlpha) {
    const struct {
        int version;
        const char* faded;
    } cases[] = {{0, "background"}, {3, "background_kwad"}};
    for (const auto& c : cases) {
        Entry look(kLook);
        LoadMenuXmlChunk(look.bytes, InGameMenu::kDocument, look.size, nullptr);
        KzGameSettings::m_GameVersion = c.version;
        InGameMenu menu(TextID{1581}, nullptr, TrueFunc);
        menu.ReadXml(InGameMenu::kDocument);
        menu.SetBackgroundAlpha(70);
        // The transition has to come after SetBackgroundAlpha, whose value it fades to, and after
        // ReadXml, which fills the symbols it looks through.
        menu.TriggerOpenTransition(true);
        for (const char* label : {"background", "background_kwad"}) {
            MenuGraphic* symbol = Menu::mGeneralSymbols.Get(label, 1);
            ASSERT_NE(symbol, nullptr);
            // Both sides are compared as true or false, so the edition's own background must have
            // alpha 70 and the other one must not.
            EXPECT_EQ(symbol->m_colour.a == 70, std::strcmp(label, c.faded) == 0) << c.version << " " << label;
        }
        // Symbols are read only while the shared list is empty. Without this call the second round
        // would keep the first round's faded symbol, and "background" would still have alpha 70
        // under version 3.
        Menu::Shutdown();
    }
    EXPECT_STREQ(InGameMenu::BackgroundSymbol(1), "background_vor");
    EXPECT_STREQ(InGameMenu::BackgroundSymbol(9), "background_qam");
    // Version 2 has no background of its own and gets the plain one.
    EXPECT_STREQ(InGameMenu::BackgroundSymbol(2), "background");
}

TEST_F(InGameMenuTest, TheMenuKeepsAConnectedPadElseTakesTheFirstInPadOrder) {
    InGameMenu menu(TextID{1581}, nullptr, TrueFunc);
    EXPECT_EQ(InGameMenuManager::SelectValidController(&menu), -1);  // none connected
    gController[4]->SetMode(kControllerModeDigital);
    gController[1]->SetMode(kControllerModeDigital);
    // Pad 2 is not connected, so the menu's own choice fails and the search through the pads
    // begins.
    menu.SetControllerID(2);
    // Pad 4 comes before pad 1 in the order pads are looked at.
    EXPECT_EQ(InGameMenuManager::SelectValidController(&menu), 4);
    // The pad found is also stored in the menu, so selecting changes the menu as well as returning
    // a number.
    EXPECT_EQ(menu.GetControllerID(), 4);
    menu.SetControllerID(1);
    // Pad 1 is connected and already the menu's, so it stays although pad 4 comes earlier in the
    // search.
    EXPECT_EQ(InGameMenuManager::SelectValidController(&menu), 1);
    EXPECT_EQ(menu.GetControllerID(), 1);
}

}  // namespace in_game_menu_test
