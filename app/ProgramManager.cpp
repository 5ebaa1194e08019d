#include "app/ProgramManager.h"

#include <new>

#include "app/BootProgram.h"
#include "app/InGameProgram.h"
#include "app/Launcher.h"
#include "app/Log.h"
#include "app/CommandLine.h"
#include "app/OutOfGameProgram.h"
#include "core/DllManager.h"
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

void WaitForFadeEnd() {
    while (View::IsFadeActive()) platform::WaitVBlank();
}

void TakeAiHeap() {
    // TODO(aicore): MallocAligned and Ai::MemMngr::Create on the block.
    gAiHeapBlock = ::operator new(kAiHeapSize, std::align_val_t(128));
    gAiHeapOwned = 1;
}

void ReleaseAiHeap() {
    if (gAiHeapBlock != nullptr) ::operator delete(gAiHeapBlock, std::align_val_t(128));
    gAiHeapBlock = nullptr;
    gAiHeapOwned = 0;
}

}  // namespace

ProgramManager::~ProgramManager() = default;

int ProgramManager::LoadTypeOfPhase(int phase) {
    if (phase == kPhaseFrontEnd) return 1;
    if (phase == kPhaseMatch) return 4;
    return -1;
}

void ProgramManager::Update() {
    if (gBootFlag != 0) {
        m_pBoot = new BootProgram();
        Append(m_pBoot);
        BootSetup();
        InitModuleSystem();
        PreloadPlayerMeshes();
        gBootFlag = 0;
    }
    if (m_pendingPhase != kPhaseNone) ApplyPendingPhase();
    ProgramList::Update();
}

void ProgramManager::ApplyPendingPhase() {
    IPUManager::Reset();
    int phase = m_pendingPhase;
    LogPrintf(kLogInfo, "Phase %d (%s)\n", phase, PhaseName(phase));
    switch (phase) {
        case kPhaseLauncher:
            ExitToLauncher();
        case kPhaseFrontEnd:
            if (m_pInGame != nullptr)
                EndMatch();  // does not return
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
    // A request stored during the change's own steps is lost.
    m_lastPhase = phase;
    m_pendingPhase = kPhaseNone;
}

void ProgramManager::EnterFrontEnd() {
    gPhaseLoading = 1;
    StopAllVibration();
    DllManager::UnloadDll(DllManager::kAc);
    ResetHeaps();
    DllManager::LoadDll(DllManager::kOgMenus);
    m_pOutOfGame = new OutOfGameProgram();
    Append(m_pOutOfGame);
    View::SetFadeSeconds(0.65f);
    View::StartFadeIn();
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
    Remove(m_pInGame);
    delete m_pInGame;
    m_pInGame = nullptr;
    ReleaseAiHeap();
    WaitForFadeEnd();
    ExitToLauncher();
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
    DllManager::LoadDll(DllManager::kAc);
    TakeAiHeap();
    m_pInGame = new InGameProgram();
    Append(m_pInGame);
    // TODO(disc): FileSystem::WaitForRequests.
    RemoveMainLoadingBar();
    if (hadFrontEnd) {
        View::SetFadeSeconds(0.25f);
        View::StartFadeOut(1);
        WaitForFadeEnd();
        View::SetFadeSeconds(0.1f);
        View::StartFadeIn();
        VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankEnd, SwapDisplayVSyncCallback);
    }
    m_pInGame->StartOfMatch();
}

void ProgramManager::RebuildFrontEnd() {
    if (m_pOutOfGame != nullptr) {
        Remove(m_pOutOfGame);
        delete m_pOutOfGame;
        m_pOutOfGame = nullptr;
    }
    m_pOutOfGame = new OutOfGameProgram();
    Append(m_pOutOfGame);
}

void ProgramManager::BootSetup() {
    // TODO(heap): SynchroniseGsPaths, the per-frame heaps, the linear pool and
    // the small-block allocator's pages.
}

void ProgramManager::PreloadPlayerMeshes() {
    // The skinned-mesh loaders are not in yet: no mesh is found, and a
    // missing mesh is not queued.
}

void ProgramManager::ResetHeaps() {
    // TODO(disc): FileSystem::WaitForRequests; SynchroniseGsPaths.
    int lastType = LoadTypeOfPhase(m_lastPhase);
    if (lastType >= 0 && m_pendingPhase != m_lastPhase) {
        // TODO(disc): FileSystem::Disable(lastType).
        m_enabledLoadType = -1;
    }
    // TODO(heap): free and create the per-frame heaps, flush the main heap's
    // deferred frees, renew the small-block allocator's pages.
    int newType = LoadTypeOfPhase(m_pendingPhase);
    if (newType >= 0) m_enabledLoadType = newType;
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
    DllManager::UnloadDll(DllManager::kOgMenus);
    DllManager::UnloadDll(DllManager::kAc);
}
