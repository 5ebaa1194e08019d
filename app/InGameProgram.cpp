#include "app/InGameProgram.h"

#include <chrono>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "app/ApplicationSettings.h"
#include "app/GameSettings.h"
#include "app/InGameComponents.h"
#include "screens/ScoreBar.h"
#include "app/InGameScene.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/MatchProgram.h"
#include "app/ProgramManager.h"
#include "camera/CutsceneManager.h"
#include "camera/replay/ReplayTape.h"
#include "core/Controller.h"
#include "core/EventManager.h"
#include "core/MemPool.h"
#include "data/MatchData.h"
#include "gfx/TexManager.h"
#include "render/ParticleSystem.h"
#include "render/ShadowMap2D.h"
#include "render/View.h"
#include "scene/CrowdFlares.h"
#include "scene/stadium/FlashEntity.h"
#include "scene/stadium/FlashRenderer.h"
#include "scene/GoalNetEntity.h"
#include "scene/crowd/CrowdManager.h"
#include "menu/Menu.h"
#include "menu/PadMenu.h"
#include "screens/InGameMenuManager.h"
#include "screens/LineupEditors.h"
#include "screens/ScreenWipe.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"

int gInGameMenuOpen = 0;
uint8_t gMenuControllingPad = 0xFF;
int gReplaysBlocked = 0;
int gInstantReplayAvailable = 0;
int gInstantReplayToggled = 0;

namespace {

// What the match AI asks of the program running it.
class MatchProgramLink : public Ai::ProgramServices {
public:
    float GetSecondsPerFrame() override { return ApplicationSettings::ms_secondsPerFrame; }
    bool IsLoggingSteps() override { return gLogLevel >= kLogSteps; }
    void RequestMenus() override {
        LogPrintf(kLogInfo, "Match: the match asks for the front end\n");
        gProgramManager.RequestMenus();
    }
    void RequestMode(int32_t mode) override {
        if (InGameProgram* match = gProgramManager.GetInGameProgram()) match->RequestMode(mode);
    }
    void OpenInGameMenus(int32_t set, int32_t) override {
        LogPrintf(kLogInfo, "Match: the match opens the in-game menus (type %d)\n", set);
        if (InGameProgram* match = gProgramManager.GetInGameProgram()) match->OpenInGameMenus(set);
    }
};

MatchProgramLink gMatchProgramLink;

// What the in-game menus ask of the match program.
void CloseMatchMenu() {
    if (InGameProgram* match = gProgramManager.GetInGameProgram()) match->CloseMenu();
}
void RequestMatchMode(int32_t mode) {
    if (InGameProgram* match = gProgramManager.GetInGameProgram()) match->RequestMode(mode);
}
void RequestFrontEnd() {
    LogPrintf(kLogInfo, "Match: the in-game menus ask for the front end\n");
    gProgramManager.RequestMenus();
}

// The controller screen opened on its own (a pad in use went) leaves straight
// back to play, and the check that opened it skips its next round.
void CloseControllerScreen() {
    InGameProgram* match = gProgramManager.GetInGameProgram();
    if (match == nullptr) return;
    match->CloseMenu();
    match->RequestMode(kModePlay);
    match->SkipNextControllerCheck();
}

// The controller screen's new sides and the team-management screen's new
// formation reach the match AI as the screens leave.
void ApplyPadAssignment() {
    LogPrintf(kLogInfo, "Match: the controller screen re-assigns the pads\n");
    Ai::Interface::RebuildControllers();
}
void RefreshTeamFormation(int32_t side) {
    if (Ai::Interface::m_pInstance == nullptr) return;
    LogPrintf(kLogInfo, "Match: side %d takes its new formation\n", int(side));
    Ai::Interface::m_pInstance->RefreshTeamFormation(side);
}

struct Registration {
    Registration() {
        Ai::GameServices::Register(&gMatchProgramLink);
        InGameMenuManager::Host host;
        host.closeMenu = CloseMatchMenu;
        host.requestMode = RequestMatchMode;
        host.requestMenus = RequestFrontEnd;
        InGameMenuManager::SetHost(host);
        PadMenu::ms_closeDirect = CloseControllerScreen;
        PadMenu::ms_applyAssignment = ApplyPadAssignment;
        TeamFormationPopupMenu::ms_refreshTeamFormation = RefreshTeamFormation;
    }
} gRegistration;

void ClearControllerEdges() {
    for (Controller* c : gController) c->ClearPressed();
}

// The lowest-numbered controller that pressed the button this frame, or -1.
int FirstPressing(uint16_t button) {
    for (int i = 0; i < kControllerCount; ++i)
        if (gController[i]->Pressed() & button) return i;
    return -1;
}

int CutsceneState() { return CutsceneManager::Instance().GetState(); }

}  // namespace

bool IsReplayPlaying() {
    const InGameProgram* match = gProgramManager.GetInGameProgram();
    if (match == nullptr) return false;
    const AutoReplay* autoReplay = match->GetAutoReplay();
    const InstantReplay* instant = match->GetInstantReplay();
    return (autoReplay && autoReplay->IsPlaying()) || (instant && instant->IsPlaying());
}

float GetReplayTimeScale() {
    const InGameProgram* match = gProgramManager.GetInGameProgram();
    if (match == nullptr) return 1.0f;
    if (const AutoReplay* autoReplay = match->GetAutoReplay(); autoReplay && autoReplay->IsPlaying())
        return autoReplay->GetSpeed();
    if (const InstantReplay* instant = match->GetInstantReplay(); instant && instant->IsPlaying())
        return instant->GetSpeed();
    return 1.0f;
}

void InGameProgram::RequestMode(int mode) {
    IPUManager::Reset();
    if (mode != m_mode) {
        m_previousMode = m_mode;
        m_requestedMode = mode;
        m_modeChangePending = 1;
    }
    // The press that made the request is not seen again.
    ClearControllerEdges();
}

void InGameProgram::StartInstantReplay() {
    if (gReplaysBlocked == 0) RequestMode(kModeInstantReplay);
}

void InGameProgram::OpenMenu() {
    gInGameMenuOpen = 1;
    InGameMenuManager::SetOsdMenuFlag(true);
    if (Menu* root = InGameMenuManager::GetRootMenu()) {
        root->Open();
        root->TriggerOpenTransition(true);
        // The menu's keys come from held buttons: the press that opened it
        // is still held this frame and must not reach it.
        if (root->m_processDelay == 0) root->m_processDelay = 1;
        root->SetControllerID(gMenuControllingPad == 0xFF ? 0 : gMenuControllingPad);
        InGameMenuManager::SelectValidController(root);
    }
    ClearControllerEdges();
}

void InGameProgram::CloseMenu() {
    InGameMenuManager::SetOsdMenuFlag(false);
    gInGameMenuOpen = 0;
    if (Menu* root = InGameMenuManager::GetRootMenu()) root->TriggerCloseTransition(false);
    ClearControllerEdges();
}

void InGameProgram::OpenInGameMenus(int32_t type) {
    RequestMode(kModeInGameMenu);
    InGameMenuManager::CreateMenus(type);
    OpenMenu();
}

void InGameProgram::OpenPauseMenu(int controller) {
    gMenuControllingPad = static_cast<uint8_t>(controller);
    InGameMenuManager::ms_menuPad = gMenuControllingPad;
    InGameMenuManager::CreateMenus(InGameMenuManager::kPauseMenu);
    RequestMode(kModeInGameMenu);
    OpenMenu();
}

void InGameProgram::OpenControllerMenu() {
    RequestMode(kModeInGameMenu);
    InGameMenuManager::CreateMenus(InGameMenuManager::kControllerMenu);
    OpenMenu();
    m_skipNextControllerCheck = 1;
}

void InGameProgram::CheckControllers() {
    if (CutsceneState() == 5 || gInGameMenuOpen != 0 || m_mode == kModeInstantReplay) return;
    Ai::ControllerManager* manager = Ai::ControllerManager::m_pInstance;
    const int32_t changes = manager ? manager->CheckConnections() : 0;
    // The first check after construction and after each opening of the
    // controller menu only clears the flag.
    if (m_skipNextControllerCheck != 0) {
        m_skipNextControllerCheck = 0;
        return;
    }
    if (changes & Ai::ControllerManager::kPadInUseLost) {
        OpenControllerMenu();
        return;
    }
    for (int i = 0; i < kControllerCount; ++i)
        if (gController[i]->Mode() == kControllerModeNone &&
            gMatchData.GetControllerSide(i) != MatchData::kSideNotPlaying) {
            OpenControllerMenu();
            return;
        }
}

void InGameProgram::CheckButtons() {
    const int start = FirstPressing(kPadStart);
    if (start >= 0) {
        Ai::Game* game = Ai::Game::m_pInstance;
        const bool stateHolds = game != nullptr && game->IsStateFlagSet(0);
        if ((m_mode == kModePlay || m_mode == 8) && !stateHolds && gInGameMenuOpen == 0) {
            OpenPauseMenu(start);
        } else if (m_mode == kModeInstantReplay) {
            if (start == gMenuControllingPad) OpenPauseMenu(start);
        } else if (m_mode == kModeInGameMenu) {
            if (gInstantReplayAvailable && gInstantReplayToggled && m_previousMode == kModeInstantReplay) {
                RequestMode(kModeInstantReplay);
                CloseMenu();
            }
        }
        return;
    }
    const int select = FirstPressing(kPadSelect);
    if (select == 0 && gInstantReplayAvailable != 0) {
        gMenuControllingPad = 0xFF;
        if (m_mode == kModePlay) {
            StartInstantReplay();
            gInstantReplayToggled = 1;
        } else if (m_mode == kModeInstantReplay) {
            RequestMode(kModePlay);
            gInstantReplayToggled = 0;
        }
    }
}

void InGameProgram::ApplyModeChange() {
    if (m_modeChangePending == 0) return;
    const int oldMode = m_mode;
    m_mode = m_requestedMode;
    m_modeChangePending = 0;
    // The frame counts tell from one run whether the AI's clock stood while
    // a mode (the pause menu) was up.
    const Ai::Clock* clock = Ai::Clock::m_pInstance;
    LogPrintf(kLogInfo, "Match: mode %d -> %d at match frame %d, AI frame %d\n", oldMode, m_mode, m_frames,
              clock != nullptr ? int(clock->GetFrameCount()) : -1);
    for (int i = 0; i < Count(); ++i)
        if (ModeProgram* component = dynamic_cast<ModeProgram*>(At(i))) component->SetMode(m_mode, oldMode);
}

void InGameProgram::Update() {
    if (m_pCrowd) m_pCrowd->ResetRequests();
    if (m_restartRequested != 0 || InGameMenuManager::IsRestartRequested()) {
        RestartMatch();
    } else {
        CheckControllers();
        CheckButtons();
    }
    ApplyModeChange();
    const bool matchFrame = m_pMatchProgram && m_pMatchProgram->IsActive();
    const auto began = std::chrono::steady_clock::now();
    UpdateComponents();
    // While the in-game menu is open a wipe keeps its clock but shows
    // nothing.
    ScreenWipe::Instance().SetPaused(gInGameMenuOpen != 0);
    ScreenWipe::Instance().Update();
    if (matchFrame) {
        // Measured only for the report; no game state depends on it.
        m_matchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ++m_matchFrames;
    }
    ++m_frames;
}

void InGameProgram::UpdateComponents() {
    // The components evaluate skeletons into the buffers that the frame
    // after this one reads.
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    // Nothing is filed before the update: the last frame's instances go.
    if (m_pScene) m_pScene->ClearInstances();
    ProgramList::Update();
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    BuildDrawList();
}

void InGameProgram::ReportMatchTiming() {
    if (m_matchFrames == 0 || m_pMatchProgram == nullptr) return;
    const double real = double(m_matchFrames) / ApplicationSettings::ms_framesPerSecond;
    // The match's own drawing, before the frames below add their culls.
    if (m_pScene) {
        const InGameSceneCounts c = m_pScene->Counts();
        LogPrintf(kLogInfo,
                  "Match drawing: %llu frames drawn (%llu skipped), %llu scene culls; instances %llu filed (%llu "
                  "refused), %llu drawn, %llu leaf sorts; %llu bytes of draw lists; characters lit in the stadium's "
                  "shadow %llu times (darkest %.2f)\n",
                  (unsigned long long)c.frames, (unsigned long long)c.skipped, (unsigned long long)c.culls, (unsigned long long)c.graphs.filed,
                  (unsigned long long)c.graphs.refused, (unsigned long long)c.graphs.drawn,
                  (unsigned long long)c.graphs.sorts, (unsigned long long)c.listBytes, (unsigned long long)c.shaded,
                  ShadowMap2D::m_pInstance != nullptr ? double(ShadowMap2D::m_pInstance->Darkest()) / 255.0 : 1.0);
    }
    // The tape as live play left it, before the frames below record again.
    if (m_pReplayTape != nullptr)
        LogPrintf(kLogInfo, "Replay: record of %u words, %u frames available\n", ReplayRecorder::GetRecordWords(),
                  m_pReplayTape->GetAvailable());
    {
        int32_t lit[3] = {};
        for (int i = 0; i < 3; ++i) lit[i] = GetFlareSet(i) != nullptr ? GetFlareSet(i)->LitCount() : 0;
        LogPrintf(kLogInfo, "Match effects: %d particle systems; flares lit home %d, away %d, neutral %d\n",
                  ParticleSystemCount(), lit[0], lit[1], lit[2]);
        for (const auto& net : m_nets)
            LogPrintf(kLogInfo, "Match effects: goal net: %d contacts, %d frames moving\n", net->Contacts(),
                      net->SimulatedFrames());
        if (const FlashEntity* flash = FlashEntity::m_pInstance)
            LogPrintf(kLogInfo, "Match effects: camera flashes: %d bursts over %d points, %lld drawn\n",
                      flash->GetBursts(), flash->GetPointCount(),
                      (long long)(FlashRenderer::Instance() != nullptr ? FlashRenderer::Instance()->GetDrawn() : 0));
    }
    if (m_pOverlay != nullptr) {
        // The display's share of the match frames: the frames as they ran,
        // and the same frames without the display's updates and draws.
        const double display = m_pOverlay->GetDisplaySeconds();
        const double without = m_matchSeconds - display;
        LogPrintf(kLogInfo,
                  "Match display: %d frames in %.3f s with the display, %.3f s without it (%.3f s), ratio %.3f\n",
                  m_matchFrames, m_matchSeconds, without, display, without > 0 ? m_matchSeconds / without : 0.0);
    }
    if (m_pMatchProgram->IsActive()) m_pMatchProgram->Deactivate();
    const auto began = std::chrono::steady_clock::now();
    m_drawing = false;
    for (int i = 0; i < m_matchFrames; ++i) UpdateComponents();
    m_drawing = true;
    const double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    LogPrintf(kLogInfo,
              "Match timing: %d frames (%.1f s of real time) in %.3f s of wall time, %.1f times real time; "
              "without the match component %.3f s, %.1f times real time\n",
              m_matchFrames, real, m_matchSeconds, m_matchSeconds > 0 ? real / m_matchSeconds : 0.0, idle,
              idle > 0 ? real / idle : 0.0);
}

void InGameProgram::BuildDrawList() {
    // The frame's draw list: the camera, clip and fog blocks, then both
    // render graphs, queued on the main area.
    if (m_pScene && m_drawing) m_pScene->Draw();
    // The score bar and the display's panels over the picture.
    if (m_pOverlay && m_drawing) m_pOverlay->DrawDisplay();
    // The instant replay's panel and pad legend over both.
    if (m_pInstantReplay && m_drawing) m_pInstantReplay->DrawPanel();
    ++m_drawLists;
}

void InGameProgram::PlayStartCutsceneIfStarting() {
    const Ai::Game* game = Ai::Game::m_pInstance;
    if (game == nullptr || game->GetStateId() != Ai::CLASS_GSSTARTOFMATCH) return;
    // The opening cut-scene does not wait for its lead-in: it plays as the
    // match appears.
    CutsceneManager::Instance().FinishLoadingAndPlay();
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kMatchStart});
}

void InGameProgram::SetUpMatchStart() {
    ReplayRecorder::AllocateBuffers();
    // The players', officials' and cut-scene actors' models, the 2D shadow
    // map and the crowd models come with the scene.
    PlayStartCutsceneIfStarting();
}

void InGameProgram::RestartMatch() {
    LogPrintf(kLogInfo, "Match: restart\n");
    // 1-2.
    gReplayLivePosition = 0;
    UnregisterSkidHandlers();
    CMemPoolGlobal::globalHeap.FlushDeferredFrees(true);
    CMemPoolGlobal::globalHeap.SetDeferralEnabled(false);
    ReplayRecorder::FreeBuffers();
    m_restartRequested = 0;
    InGameMenuManager::SetRestartRequested(false);
    gPhaseLoading = 1;
    // 3-5. The cameras and cut-scenes start again with the AI and the
    // motion planning.
    if (m_pCameraManager) m_pCameraManager->Restart();
    m_pMatchProgram->Restart();
    // The display forgets the old match's injuries, panels and shoot-out.
    if (m_pOverlay != nullptr && m_pOverlay->GetScoreBar() != nullptr) m_pOverlay->GetScoreBar()->RestartMatchReset();
    // 6.
    Sound::Interface::StopAll();
    // 7.
    gPhaseLoading = 0;
    TexManager::DeallocateAllStreamedTextures();
    m_pReplayTape->Reset();
    RequestMode(kModePlay);
    // 8.
    View::SetFadeSeconds(0.65f);
    View::StartFadeIn();
    EventManager::ms_instance.Emit(Sound::Event{6});
    // 9.
    m_pReplayTape->Reset();
    ReplayRecorder::AllocateBuffers();
    // 10.
    PlayStartCutsceneIfStarting();
    // 11.
    if (InGameMenuManager::GetState() == 1) CloseMenu();
    RegisterSkidHandlers();
    if (gInGameMenuOpen != 0) CloseMenu();
    // 12.
    CMemPoolGlobal::globalHeap.SetDeferralEnabled(true);
    ++m_restarts;
}

void InGameProgram::ClearTeamSlots() {
    for (int t = 0; t < 2; ++t) {
        StaticTeamData& team = gMatchData.Team(t);
        for (int16_t& slot : team.sceneSlots) slot = -1;
        for (StaticPlayerData& player : team.players) player.sceneSlots[0] = player.sceneSlots[1] = -1;
    }
}

void InGameProgram::RegisterSkidHandlers() {
    // The skid handlers go on the players' skeletons, which come with the
    // scene's player entities.
}

void InGameProgram::UnregisterSkidHandlers() {}
