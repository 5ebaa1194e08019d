// The menu module as the framework and the front-end program reach it: the
// entries they look up by name, and a look for every screen it opens.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/OutGameProgram.h"
#include "core/DllManager.h"
#include "menu/MenuSetup.h"
#include "screens/ModuleMenus.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestPaths.h"

namespace front_end_module_test {

TEST(FrontEndModule, ExportsWhatTheProgramAndTheFrameworkCall) {
    test::SampleDisc::Mount();
    DllManager::LoadDll(DllManager::kOgMenus);
    ASSERT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    for (const char* symbol : {kOgMenusCreateMainMenuSymbol, kOgMenusFrameSymbol,
                               "_ZN8MainMenuC1EiiP15MenuItemControlPFbP8MenuItemE",
                               "_ZN16PlayerSearchMenu25InitialiseNationalityDataEv",
                               "_ZN16PlayerSearchMenu27UninitialiseNationalityDataEv",
                               "_ZN8MenuKits23ResetMenuPlayerTexturesEv", "_ZN21KzEditPlayerStatsMenu6m_InfoE",
                               "_ZN21KzEditPlayerStatsMenu18CalcSkillRemainingEv"})
        EXPECT_NE(DllManager::Function(DllManager::kOgMenus, symbol), nullptr) << symbol;
    // What the squad screens call of it.
    for (int i = 0; i < module_menus::kSymbolCount; ++i)
        EXPECT_NE(DllManager::Function(DllManager::kOgMenus, module_menus::kSymbols[i]), nullptr)
            << module_menus::kSymbols[i];
    DllManager::UnloadDll(DllManager::kOgMenus);
}

TEST(FrontEndModule, EveryScreenItOpensHasItsLookInTheFrontEndsChunkSet) {
    std::ifstream manifest(test::SourceDir() + "/content/chunks/outgame.chunk");
    ASSERT_TRUE(manifest.good());
    std::set<std::string> looks;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream words(line);
        std::string tag, name, file;
        if (words >> tag >> name >> file && tag == "mxml") {
            looks.insert(name);
            EXPECT_TRUE(std::ifstream(test::SourceDir() + "/content/chunks/" + file).good()) << file;
        }
    }
    for (const char* screen :
         {"MainMenu", "TitleMenu", "OptionsMenu", "FriendlyTeamsMenu", "FriendlySettingsMenu", "KickOffMenu",
          // The Season screens.
          "CareerMenu", "CareerTransfersMenu", "CareerBidMenu", "CareerSquadMenu", "CareerFixturesMenu",
          "CareerTablesMenu", "CareerNewsMenu", "CareerStatisticsMenu", "CareerFinancesMenu", "TransferSearchMenu",
          "CareerShortListMenu", "CareerBidsMenu", "CareerListingsMenu", "CareerSeasonEndMenu",
          "CareerSquadTablePopupMenu", "PlayerInfoPopupMenu", "CustomPlayerInfoPopupMenu",
          "PlayerSeasonStatsPopupMenu"})
        EXPECT_EQ(looks.count(screen), 1u) << screen;
}

}  // namespace front_end_module_test
