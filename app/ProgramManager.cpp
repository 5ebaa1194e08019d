#include "app/ProgramManager.h"

#include "ai/framework/MemMngr.h"
#include "app/BootProgram.h"
#include "app/InGameProgram.h"
#include "app/Launcher.h"
#include "app/Log.h"
#include "app/CommandLine.h"
#include "app/FrontEndScreens.h"
#include "app/OutGameProgram.h"
#include "app/ProfileCard.h"
#include "data/UserProfile.h"
#include "camera/replay/ReplayTape.h"
#include "core/DllManager.h"
#include "core/DmaStream.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/SmallBlockAllocator.h"
#include "core/VSyncInts.h"
#include "core/Vibration.h"
#include "platform/VBlank.h"
#include "render/View.h"

ProgramManager gProgramManager;
int gBootFlag = 1;
int gPhaseLoading = 1;
int gAiHeapOwned = 0;

namespace {

void* gAiHeapBlock = nullptr;

const char* PhaseName(int phase) {
    switch (phase) {
        case kPhaseFrontEnd: return "front end";
        case kPhaseLauncher: return "launcher";
        case kPhaseMatch: return "match";
        case kPhaseFrontEndRebuild: return "front-end rebuild";
    }
    return "none";
}

// The blank end steps the fade-out (SwapDisplayVSyncCallback) and clears its
// running flag when the ramp ends.
void WaitForFadeEnd() {
    while (View::IsFadeOutRunning()) platform::WaitVBlank();
}

constexpr uint32_t kSmallBlockPageBytes = 0xC0000;
constexpr uint32_t kLinearPoolBytes = 64 * 1024;

void TakeAiHeap() {
    const uint32_t size = Ai::MemMngr::GetHeapSize();
    gAiHeapBlock = MallocAligned(128, size);
    gAiHeapOwned = 1;
    Ai::MemMngr::Create(gAiHeapBlock, size);
}

void ReleaseAiHeap() {
    if (gAiHeapBlock == nullptr) return;
    Ai::MemMngr::Destroy();
    Free(gAiHeapBlock);
    gAiHeapBlock = nullptr;
    gAiHeapOwned = 0;
}

void SetDeferredRelease(bool on) { CMemPoolGlobal::globalHeap.SetDeferralEnabled(on); }

}  // namespace

ProgramManager::~ProgramManager() { m_linearPool.Destroy(); }

int ProgramManager::LoadTypeOfPhase(int phase) {
    if (phase == kPhaseFrontEnd) return 1;
    if (phase == kPhaseMatch) return 4;
    return -1;
}

void ProgramManager::Update() {
    if (gBootFlag != 0) {
        m_pBoot = new BootProgram(true);
        Append(m_pBoot);
        BootSetup();
        InitModuleSystem();
        PreloadPlayerMeshes();
        // The on-screen keyboard's pages and the USB keyboard's keys follow
        // the profile's layout.
        gUserProfile.LoadKeyboardLayout();
        gBootFlag = 0;
    }
    if (m_pendingPhase != kPhaseNone) ApplyPendingPhase();
    ProgramList::Update();
}

void ProgramManager::ApplyPendingPhase() {
    IPUManager::Reset();
    RefreshScreenShift();
    int phase = m_pendingPhase;
    LogPrintf(kLogInfo, "Phase %d (%s)\n", phase, PhaseName(phase));
    switch (phase) {
        case kPhaseLauncher:
            ExitToLauncher();
        case kPhaseFrontEnd:
            if (m_pInGame != nullptr)
                EndMatch();  // leaves for the launcher when there is one
            else
                EnterFrontEnd();
            break;
        case kPhaseMatch:
            EnterMatch();
            break;
        case kPhaseFrontEndRebuild:
            RebuildFrontEnd();
            break;
        default:
            break;
    }
    // What each phase keeps of the arena shows a program that leaves blocks
    // behind, the way a small arena first runs out.
    const CMemPool::Stats heap = CMemPoolGlobal::globalHeap.GetStats();
    LogPrintf(kLogSteps, "Phase %d: heap %u bytes in use in %u blocks, %u free in %u blocks\n", phase, heap.usedBytes,
              heap.liveBlocks, heap.freeBytes, heap.freeBlocks);
    // A request stored during the change's own steps is lost.
    m_lastPhase = phase;
    m_pendingPhase = kPhaseNone;
}

void ProgramManager::EnterFrontEnd() {
    gPhaseLoading = 1;
    StopAllVibration();
    DllManager::UnloadDll(DllManager::kAc);
    ResetHeaps();
    SetDeferredRelease(false);
    DllManager::LoadDll(DllManager::kOgMenus);
    m_pOutOfGame = new OutGameProgram();
    Append(m_pOutOfGame);
    // Nothing waited on the blanks that came while the front end was built.
    platform::DropWorkedBlanks();
    View::SetFadeSeconds(0.65f);
    View::StartFadeIn();
    SetDeferredRelease(true);
}

void ProgramManager::EndMatch() {
    gPhaseLoading = 1;
    StopAllVibration();
    View::ProcessingSync();
    View::VBlankSync();
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, SwapDisplayVSyncCallback);
    View::StopAllFades();
    View::VBlankSync();
    View::SetFadeFrames(255);
    View::StartFadeOut(1);
    View::SetFramePacing(true);
    m_pInGame->ReportMatchTiming();
    Remove(m_pInGame);
    delete m_pInGame;
    m_pInGame = nullptr;
    ReplayRecorder::FreeBuffers();
    ReleaseAiHeap();
    WaitForFadeEnd();
    // The match's results are in the user profile: keep them.
    SaveUserProfileToCard();
    if (!LauncherAbsent()) ExitToLauncher();
    // Nothing to go back to: the front end is built again, as at start-up.
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankEnd, SwapDisplayVSyncCallback);
    EnterFrontEnd();
}

void ProgramManager::EnterMatch() {
    StopAllPatterns();
    bool hadFrontEnd = m_pOutOfGame != nullptr;
    if (hadFrontEnd) {
        View::ProcessingSync();
        View::VBlankSync();
        VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, SwapDisplayVSyncCallback);
        Remove(m_pOutOfGame);
        delete m_pOutOfGame;
        m_pOutOfGame = nullptr;
    }
    DllManager::UnloadDll(DllManager::kOgMenus);
    ResetHeaps();
    SetDeferredRelease(false);
    DllManager::LoadDll(DllManager::kAc);
    TakeAiHeap();
    m_pInGame = new InGameProgram();
    Append(m_pInGame);
    FileSystem::WaitForRequests();
    SetDeferredRelease(true);
    RemoveMainLoadingBar();
    // Nothing waited on the blanks that came while the match was built.
    platform::DropWorkedBlanks();
    if (hadFrontEnd) {
        View::SetFadeSeconds(0.25f);
        View::StartFadeOut(1);
        WaitForFadeEnd();
        View::SetFadeSeconds(0.1f);
        View::StartFadeIn();
        VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankEnd, SwapDisplayVSyncCallback);
    }
    m_pInGame->SetUpMatchStart();
}

void ProgramManager::RebuildFrontEnd() {
    if (m_pOutOfGame != nullptr) {
        Remove(m_pOutOfGame);
        delete m_pOutOfGame;
        m_pOutOfGame = nullptr;
    }
    m_pOutOfGame = new OutGameProgram();
    Append(m_pOutOfGame);
}

void ProgramManager::BootSetup() {
    SynchroniseGsPaths();
    FreePHeap();
    THeap::Free();
    m_linearPool.Create(kLinearPoolBytes, false, 64);
    m_linearPool.Use(0);
    SmallBlockAllocator::SwitchToSecondFreeLists();
    SmallBlockAllocator::AddPages(kSmallBlockPageBytes);
    CreateMenuPHeap();
    THeap::Create(true);
}

void ProgramManager::PreloadPlayerMeshes() {
    // The skinned-mesh loaders are not in yet: no mesh is found, and a
    // missing mesh is not queued.
}

void ProgramManager::ResetHeaps() {
    FileSystem::WaitForRequests();
    SynchroniseGsPaths();
    int lastType = LoadTypeOfPhase(m_lastPhase);
    if (lastType >= 0 && m_pendingPhase != m_lastPhase) {
        FileSystem::Disable(static_cast<FileSystem::LoadType>(lastType));
        m_enabledLoadType = -1;
    }
    FreePHeap();
    THeap::Free();
    CMemPoolGlobal::globalHeap.FlushDeferredFrees(true);
    SmallBlockAllocator::ReleasePages(false);
    SmallBlockAllocator::AddPages(kSmallBlockPageBytes);
    switch (m_pendingPhase) {
        case kPhaseFrontEnd:
            CreateMenuPHeap();
            THeap::Create(true);
            FileSystem::Enable(FileSystem::LOAD_TYPE_1);
            m_enabledLoadType = 1;
            break;
        case kPhaseMatch:
            CreateGamePHeap();
            THeap::Create(false);
            FileSystem::Enable(FileSystem::LOAD_TYPE_4);
            m_enabledLoadType = 4;
            break;
        case kPhaseLauncher:
            CreateMenuPHeap();
            THeap::Create(true);
            break;
        default:
            break;
    }
    // For 2 and any other code, a load type that was not disabled is enabled
    // again (an enabled pool is kept as it is).
    if (m_pendingPhase != kPhaseFrontEnd && m_pendingPhase != kPhaseMatch && m_enabledLoadType >= 0)
        FileSystem::Enable(static_cast<FileSystem::LoadType>(m_enabledLoadType));
}

void ProgramManager::ResetForTest() {
    DeleteAll();
    m_pOutOfGame = nullptr;
    m_pInGame = nullptr;
    m_pBoot = nullptr;
    m_pendingPhase = kPhaseNone;
    m_lastPhase = kPhaseNone;
    m_enabledLoadType = -1;
    gBootFlag = 1;
    gPhaseLoading = 1;
    ReleaseAiHeap();
    m_linearPool.Destroy();
    FreePHeap();
    THeap::Free();
    DllManager::UnloadDll(DllManager::kOgMenus);
    DllManager::UnloadDll(DllManager::kAc);
    FileSystem::Disable(FileSystem::LOAD_TYPE_1);
    FileSystem::Disable(FileSystem::LOAD_TYPE_4);
}
