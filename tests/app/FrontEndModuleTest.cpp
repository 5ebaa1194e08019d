// The menu module as the framework and the front-end program reach it: the
// entries they look up by name, and a look for every screen it opens.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "app/OutGameProgram.h"
#include "core/DllManager.h"
#include "menu/MenuSetup.h"
#include "screens/ModuleMenus.h"
#include "core/Xml.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestPaths.h"

namespace front_end_module_test {

TEST(FrontEndModule, ExportsWhatTheProgramAndTheFrameworkCall) {
    test::SampleDisc::Mount();
    // The symbol lookups below depend on this load. The ASSERT after it ends the test if the
    // module is not in, rather than letting each lookup report its own failure.
    DllManager::LoadDll(DllManager::kOgMenus);
    ASSERT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    // The entries are looked up by string, and the mangled ones spell out parameter types: the
    // MainMenu constructor's name encodes two ints, a MenuItemControl pointer and a callback
    // taking a MenuItem pointer. Changing such a signature or renaming the class changes the
    // exported name, so the string here and any caller's lookup must change with it.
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
    // Reached even when a symbol is missing, because the lookups use EXPECT, which records the
    // failure and carries on.
    DllManager::UnloadDll(DllManager::kOgMenus);
}

TEST(FrontEndModule, EveryScreenItOpensHasItsLookInTheFrontEndsChunkSet) {
    std::ifstream manifest(test::SourceDir() + "/content/chunks/outgame.chunk");
    ASSERT_TRUE(manifest.good());
    std::set<std::string> looks;
    for (std::string line; std::getline(manifest, line);) {
        std::istringstream words(line);
        std::string tag, name, file;
        // A line with fewer than three words fails the extraction and is skipped, and words after
        // the third are ignored. Only the mxml tag marks a look.
        if (words >> tag >> name >> file && tag == "mxml") {
            looks.insert(name);
            EXPECT_TRUE(std::ifstream(test::SourceDir() + "/content/chunks/" + file).good()) << file;
        }
    }
    // A set's count is 0 or 1, so this checks presence only; a look listed twice in the manifest
    // still passes. A newly opened screen has to be added to this list by hand to be covered.
    for (const char* screen :
         {"MainMenu", "TitleMenu", "OptionsMenu", "FriendlyTeamsMenu", "FriendlySettingsMenu", "KickOffMenu",
          // The Season screens.
          "CareerMenu", "CareerTransfersMenu", "CareerBidMenu", "CareerSquadMenu", "CareerFixturesMenu",
          "CareerTablesMenu", "CareerNewsMenu", "CareerStatisticsMenu", "CareerFinancesMenu", "TransferSearchMenu",
          "CareerShortListMenu", "CareerBidsMenu", "CareerListingsMenu", "CareerSeasonEndMenu",
          "CareerCompetitionsMenu", "CareerLeagueTableMenu", "CareerCupTiesMenu",
          "CareerSquadTablePopupMenu", "PlayerInfoPopupMenu", "CustomPlayerInfoPopupMenu",
          "PlayerSeasonStatsPopupMenu"})
        EXPECT_EQ(looks.count(screen), 1u) << screen;
}

// A menu reads its look's SYMBOLS as instances of named symbols only (a box
// written there as a shape would draw nothing): in both chunk sets every
// look's symbol is an instance whose label the same set packs.
TEST(FrontEndModule, EveryLooksSymbolIsAnInstanceOfASymbolItsSetPacks) {
    for (const char* set : {"outgame", "ingame"}) {
        SCOPED_TRACE(set);
        std::ifstream manifest(test::SourceDir() + "/content/chunks/" + set + ".chunk");
        ASSERT_TRUE(manifest.good());
        // Both sets are rebuilt for each manifest, so a symbol packed only for outgame cannot
        // satisfy a look in ingame.
        std::set<std::string> packed;
        std::set<std::string> looks;
        for (std::string line; std::getline(manifest, line);) {
            std::istringstream words(line);
            std::string tag, name, file;
            // Comment lines must be dropped here because any tag other than mxml counts as packed:
            // "# old names here" would otherwise add "old" as a symbol.
            if (!(words >> tag >> name >> file) || tag[0] == '#') continue;
            // Looks are kept by file rather than by name, so a file listed under two names is read
            // once.
            if (tag == "mxml")
                looks.insert(file);
            else
                packed.insert(name);
        }
        int instances = 0;
        for (const std::string& file : looks) {
            std::ifstream in(test::SourceDir() + "/content/chunks/" + file);
            // The extra parentheses around the first iterator keep the compiler from parsing this
            // line as a function declaration.
            const test::Document look(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
            XmlNode* symbols = look.Root() != nullptr ? look.Root()->SelectSingleNode("SYMBOLS") : nullptr;
            XmlNode* shapes = symbols != nullptr ? symbols->SelectSingleNode("SHAPES") : nullptr;
            // A look with no SYMBOLS or no SHAPES is allowed and adds nothing to the count.
            if (shapes == nullptr) continue;
            for (XmlNode* shape = shapes->FirstChild(); shape != nullptr; shape = shape->NextSibling()) {
                EXPECT_STREQ(shape->NodeName(), "INSTANCE") << file;
                XmlNode* label = shape->SelectSingleNode("LABEL");
                // The label is dereferenced on the next line, so a missing one ends the whole
                // test.
                ASSERT_NE(label, nullptr) << file;
                EXPECT_EQ(packed.count(label->NodeValue()), 1u) << file << ": " << label->NodeValue();
                ++instances;
            }
        }
        // Guards against an empty pass: if the looks failed to parse, every one would be skipped
        // above and no check would run. Each set needs at least 11 instances.
        EXPECT_GT(instances, 10);
    }
}

}  // namespace front_end_module_test
