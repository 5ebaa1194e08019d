#include <gtest/gtest.h>

#include <cstdlib>

#include "app/OutGameProgram.h"
#include "core/DllManager.h"
#include "tests/common/SampleDisc.h"
#include "tests/core/DiscFixture.h"

namespace {

TEST(DllManager, LoadingAcAfterOgmenusWasUnloaded) {
    test::SampleDisc::Mount();
    // Earlier tests in the process may have unloaded ac already.
    const void* acLastImage = DllManager::LastImage(DllManager::kAc);
    DllManager::LoadDll(DllManager::kOgMenus);
    ASSERT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    const void* ogmenusImage = DllManager::Image(DllManager::kOgMenus);
    EXPECT_NE(ogmenusImage, nullptr);
    EXPECT_NE(DllManager::Function(DllManager::kOgMenus, kOgMenusFrameSymbol), nullptr);

    DllManager::UnloadDll(DllManager::kOgMenus);
    DllManager::LoadDll(DllManager::kAc);
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kAc));
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kOgMenus));
    EXPECT_EQ(DllManager::Image(DllManager::kOgMenus), nullptr);
    EXPECT_EQ(DllManager::LastImage(DllManager::kOgMenus), ogmenusImage);
    EXPECT_EQ(DllManager::LastImage(DllManager::kAc), acLastImage);  // a load leaves it
    const void* acImage = DllManager::Image(DllManager::kAc);
    // A module's functions are reached only while it is loaded.
    EXPECT_EQ(DllManager::Function(DllManager::kOgMenus, kOgMenusFrameSymbol), nullptr);

    DllManager::UnloadDll(DllManager::kAc);
    DllManager::UnloadDll(DllManager::kAc);  // not loaded: nothing
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kAc));
    EXPECT_EQ(DllManager::LastImage(DllManager::kAc), acImage);

    // Loaded again after an unload: a fresh image, its constructors run again.
    // It is ogmenus itself, never a module unloaded before it.
    DllManager::LoadDll(DllManager::kOgMenus);
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    EXPECT_NE(DllManager::Function(DllManager::kOgMenus, kOgMenusFrameSymbol), nullptr);
    DllManager::UnloadDll(DllManager::kOgMenus);
}

TEST(DllManagerDeathTest, ModuleMissingFromThePackStopsNamingTheFile) {
    DiscFixture disc;
    disc.WritePack({{"dll/ogmenus.rel", PatternBytes(100, 1)}});
    disc.Mount();
    EXPECT_EXIT(DllManager::LoadDll(DllManager::kAc), testing::ExitedWithCode(1),
                "^LoadFile_func: file not found: dll/ac.rel\n$");
    // Bytes that are not a module: the runtime refuses them, naming the file.
    EXPECT_EXIT(DllManager::LoadDll(DllManager::kOgMenus), testing::ExitedWithCode(1),
                "^LoadDll: cannot load \"dll/ogmenus.rel\": ");
}

TEST(RunOnceSectionDeathTest, CallingRunOnceCodeAfterTheDiscardStops) {
    RunOnceGuard("AppInit");  // before the discard: fine
    EXPECT_EXIT(
        {
            DiscardSection(0);
            RunOnceGuard("AppInit");
        },
        testing::ExitedWithCode(1), "^Run-once code called after start-up: AppInit\n$");
    DiscardSection(0);
    EXPECT_TRUE(IsSectionDiscarded(0));
    EXPECT_FALSE(IsSectionDiscarded(1));
    SectionManager(0);
    EXPECT_FALSE(IsSectionDiscarded(0));
    RunOnceGuard("AppInit");
}

}  // namespace
