#include <gtest/gtest.h>

#include "data/MatchData.h"

#include <cstdlib>

#include "app/ApplicationSettings.h"
#include "app/BootProgram.h"
#include "app/CommandLine.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchFlowStates.h"
#include "app/InGameComponents.h"
#include "app/InGameProgram.h"
#include "app/Launcher.h"
#include "app/Log.h"
#include "app/OutGameProgram.h"
#include "app/ProgramManager.h"
#include "core/Device.h"
#include "core/DllManager.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "data/Stadiums.h"
#include "data/StatsDatabase.h"
#include "platform/Disc.h"
#include "platform/VBlank.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "tests/common/ViewSetUp.h"
#include "tests/common/SampleDisc.h"

namespace {

class PhaseTable : public testing::Test {
protected:
    void SetUp() override {
        // The front end reads its resources and modules from the sample
        // disc's pack.
        test::SampleDisc::Mount();
        gStatsDatabase.SelectDataSet(0, 0);
        // A match is built in the stadium the front end picked.
        if (Stadiums::m_instance == nullptr) Stadiums::Create();
        Stadiums::m_instance->SavePickedStadium(0);
        gLogLevel = kLogQuiet;
        // A match's frame dresses its characters with the skinned draws.
        test::InitVuPrograms();
        gProgramManager.ResetForTest();
        // A front end built by an earlier test puts pad 0 on the home side
        // (its main menu's two-player reset); these matches are the
        // computer's alone.
        for (int pad = 0; pad < MatchData::kNumControllers; ++pad) {
            gMatchData.SetControllerSide(pad, MatchData::kSideNotPlaying);
            gMatchData.SetControllerUser(pad, 0);
        }
        // No frame is rendered here, so what one test's front end queued on
        // the main viewport is still pending, in memory its phase has let go.
        if (ViewPort* viewPort = View::MainAreaViewPort()) viewPort->ResetPendingLists();
    }
    void TearDown() override { gProgramManager.ResetForTest(); }

    static void Apply(int phase) {
        gProgramManager.RequestPhase(phase);
        gProgramManager.Update();
    }
    ProgramManager& pm = gProgramManager;
};

TEST_F(PhaseTable, FrontEndThenRebuildThenMatch) {
    pm.RequestMenus();
    EXPECT_EQ(pm.PendingPhase(), kPhaseFrontEnd);
    pm.Update();
    // Boot first, for the whole run; the phase's program behind it.
    ASSERT_NE(pm.GetBootProgram(), nullptr);
    EXPECT_EQ(pm.At(0), pm.GetBootProgram());
    EXPECT_EQ(pm.At(1), pm.GetOutGameProgram());
    EXPECT_EQ(pm.Count(), 2);
    EXPECT_EQ(pm.LastPhase(), kPhaseFrontEnd);
    EXPECT_EQ(pm.PendingPhase(), kPhaseNone);
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kAc));
    EXPECT_EQ(pm.EnabledLoadType(), 1);
    EXPECT_EQ(FileSystem::PoolSize(FileSystem::LOAD_TYPE_1), 128u * 1024);
    EXPECT_EQ(gPHeapSize, kMenuPHeapHalf);
    EXPECT_EQ(THeap::gTHeapSize, THeap::kFrontEndHalf);
    EXPECT_EQ(pm.GetLinearPool().Size(), 64u * 1024);

    // Already in the front end: asking for it again does nothing.
    pm.RequestMenus();
    EXPECT_EQ(pm.PendingPhase(), kPhaseNone);

    Apply(kPhaseFrontEndRebuild);
    EXPECT_NE(pm.GetOutGameProgram(), nullptr);
    EXPECT_EQ(pm.Count(), 2);
    EXPECT_EQ(pm.LastPhase(), kPhaseFrontEndRebuild);
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kOgMenus));
    pm.RequestMenus();  // after a rebuild the front end may be asked for again
    EXPECT_EQ(pm.PendingPhase(), kPhaseFrontEnd);

    Apply(kPhaseMatch);
    EXPECT_EQ(pm.GetOutGameProgram(), nullptr);
    ASSERT_NE(pm.GetInGameProgram(), nullptr);
    EXPECT_EQ(pm.At(1), pm.GetInGameProgram());
    EXPECT_EQ(pm.Count(), 2);
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kOgMenus));
    EXPECT_TRUE(DllManager::IsLoaded(DllManager::kAc));
    EXPECT_NE(DllManager::LastImage(DllManager::kOgMenus), nullptr);
    EXPECT_EQ(gAiHeapOwned, 1);
    EXPECT_EQ(gPhaseLoading, 0);
    EXPECT_EQ(pm.EnabledLoadType(), 4);
    EXPECT_EQ(FileSystem::PoolSize(FileSystem::LOAD_TYPE_4), 512u * 1024);
    // The change came after a rebuild (phase 4), which has no load type of
    // its own: the front end's stays enabled.
    EXPECT_TRUE(FileSystem::IsEnabled(FileSystem::LOAD_TYPE_1));
    EXPECT_EQ(gPHeapSize, kGamePHeapHalf);
    EXPECT_EQ(THeap::gTHeapSize, THeap::kMatchHalf);
    EXPECT_TRUE(View::IsFadeActive());  // the fade-out was waited for; the fade-in runs on
}

TEST_F(PhaseTable, FromTheFrontEndToAMatchTheLoadTypesChange) {
    Apply(kPhaseFrontEnd);
    EXPECT_TRUE(FileSystem::IsEnabled(FileSystem::LOAD_TYPE_1));
    EXPECT_FALSE(FileSystem::IsEnabled(FileSystem::LOAD_TYPE_4));
    Apply(kPhaseMatch);
    EXPECT_FALSE(FileSystem::IsEnabled(FileSystem::LOAD_TYPE_1));
    EXPECT_TRUE(FileSystem::IsEnabled(FileSystem::LOAD_TYPE_4));
}

TEST_F(PhaseTable, RebuildWithoutAFrontEndOnlyCreatesOne) {
    Apply(kPhaseFrontEndRebuild);
    EXPECT_NE(pm.GetOutGameProgram(), nullptr);
    EXPECT_EQ(pm.Count(), 2);
    EXPECT_FALSE(DllManager::IsLoaded(DllManager::kOgMenus));
}

TEST_F(PhaseTable, MatchWithoutAFrontEndSkipsTheFades) {
    pm.Update();  // boot
    uint64_t blanks = platform::VBlankCount();
    Apply(kPhaseMatch);
    EXPECT_NE(pm.GetInGameProgram(), nullptr);
    EXPECT_EQ(platform::VBlankCount(), blanks);
}

TEST_F(PhaseTable, UnknownCodesAreConsumed) {
    Apply(9);
    EXPECT_EQ(pm.PendingPhase(), kPhaseNone);
    EXPECT_EQ(pm.LastPhase(), 9);
    EXPECT_EQ(pm.Count(), 1);
}

TEST_F(PhaseTable, InGameProgramEndsTheMatchByAskingForTheFrontEnd) {
    Apply(kPhaseMatch);  // the match's first frame
    // The match runs on by itself: only the AI's end of match ends it.
    for (int i = 1; i < 200; ++i) pm.Update();
    EXPECT_EQ(pm.PendingPhase(), kPhaseNone);
    ASSERT_NE(Ai::Game::m_pInstance, nullptr);
    auto* end = static_cast<Ai::GsEndOfMatch*>(Ai::CreateById(Ai::CLASS_GSENDOFMATCH, Ai::Game::m_pInstance));
    ASSERT_NE(end, nullptr);
    end->Activate();
    end->SetHandOverOnly();
    pm.Update();
    EXPECT_EQ(pm.PendingPhase(), kPhaseFrontEnd);
}

// The replay mode, asked for by the AI's replay state, stands the AI still
// while the replay plays and then lets it run on.
TEST_F(PhaseTable, AnAutomaticReplayPausesTheMatchWhileItPlays) {
    Apply(kPhaseMatch);
    InGameProgram* match = pm.GetInGameProgram();
    ASSERT_NE(match, nullptr);
    ASSERT_NE(Ai::Game::m_pInstance, nullptr);
    Ai::GameServices::Program().RequestMode(kModeAutoReplay);
    EXPECT_EQ(match->GetMode(), kModePlay);  // applied at the next update
    pm.Update();
    EXPECT_EQ(match->GetMode(), kModeAutoReplay);
    EXPECT_TRUE(Ai::IsPaused());
    // Nothing recorded yet: the replay has nothing to rewind and gives the
    // match back at once.
    for (int i = 0; i < 1000 && match->GetMode() == kModeAutoReplay; ++i) {
        EXPECT_TRUE(Ai::IsPaused());
        pm.Update();
    }
    EXPECT_EQ(match->GetMode(), kModePlay);
    EXPECT_FALSE(Ai::IsPaused());
}

using PhaseTableDeathTest = PhaseTable;

TEST_F(PhaseTableDeathTest, TheEndOfAMatchAndPhaseTwoLeaveToTheLauncher) {
    // A match always ends the program.
    EXPECT_EXIT(
        {
            Apply(kPhaseMatch);
            Apply(kPhaseFrontEnd);
        },
        testing::ExitedWithCode(kEndCodeNormal), "");
    // Phase 2 leaves from anywhere, during a match too.
    EXPECT_EXIT(
        {
            Apply(kPhaseMatch);
            Apply(kPhaseLauncher);
        },
        testing::ExitedWithCode(kEndCodeNormal), "");
    EXPECT_EXIT(
        {
            gLauncherPlayMode = 1;
            Apply(kPhaseLauncher);
        },
        testing::ExitedWithCode(kEndCodePlayMode1), "");
}

}  // namespace
