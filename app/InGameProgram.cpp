#include "app/InGameProgram.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/MotionUnit.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/GameSettings.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"
#include "screens/ScreenWipe.h"

namespace {

// What the match AI asks of the program running it.
class MatchProgramLink : public Ai::ProgramServices {
public:
    float GetSecondsPerFrame() override { return ApplicationSettings::ms_secondsPerFrame; }
    void RequestMenus() override {
        LogPrintf(kLogInfo, "Match: the match asks for the front end\n");
        gProgramManager.RequestMenus();
    }
    void RequestMode(int32_t mode) override {
        if (InGameProgram* match = gProgramManager.GetInGameProgram()) match->RequestMode(mode);
    }
};

MatchProgramLink gMatchProgramLink;

struct Registration {
    Registration() { Ai::GameServices::Register(&gMatchProgramLink); }
} gRegistration;

}  // namespace

InGameProgram::InGameProgram() {
    InitAnimationLayer(ApplicationSettings::ms_secondsPerFrame);
    SetJointAngleLimits();
    gPhaseLoading = 0;
    // The match outside any season: a friendly between the match data's
    // teams.
    gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
    // From here the squads answer from their match copies.
    Menu::m_IsOutGame = false;
    gMatchManager.ResetMatch(true);
    gMatchManager.LogLineups();
    // The match component will own these; until it exists the AI is built
    // with the in-game program, after the program manager gave it its heap.
    m_pPlanManager = new MotionUnit::CPlanManager;
    CutsceneManager::Instance().Reset();
    ScreenWipe::Instance().Reset();
    Ai::StartUp();
}

InGameProgram::~InGameProgram() {
    const Ai::Clock* clock = Ai::Clock::m_pInstance;
    const Ai::MemMngr* heap = Ai::MemMngr::m_pInstance;
    if (clock && heap)
        LogPrintf(kLogInfo,
                  "Match AI: %.3f s of AI time in %d frames of %d; AI heap high-water %u of %u bytes, %d of %d "
                  "blocks live\n",
                  double(clock->GetAiTime()), clock->GetFrameCount(), m_frames, heap->GetHighWaterBytes(),
                  heap->GetSize(), heap->GetLiveBlockCount(), Ai::MemMngr::kHeaderCount - 1);
    if (Ai::Game* game = Ai::Game::m_pInstance) Ai::EndMatch(*game, 0);
    gMatchAdmin.LogResult();
    Ai::ShutDown();
    Menu::m_IsOutGame = true;
    ShutdownAnimationLayer();
    delete m_pPlanManager;
    m_pPlanManager = nullptr;
    if (const Ai::MemMngr* heap = Ai::MemMngr::m_pInstance)
        LogPrintf(kLogInfo, "Match AI: shut down, %d blocks left on the AI heap\n", heap->GetLiveBlockCount());
}

void InGameProgram::StartOfMatch() {
    Ai::Game* game = Ai::Game::m_pInstance;
    if (!game) return;
    Ai::StartMatch(*game);
    m_matchStarted = true;
    // The opening cut-scene does not wait for its lead-in: it plays as the
    // match appears.
    if (game->GetStateId() == Ai::CLASS_GSSTARTOFMATCH) {
        CutsceneManager::Instance().Play();
        EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, 1});
    }
}

void InGameProgram::ApplyMode(int mode) {
    const int old = m_mode;
    m_mode = mode;
    Ai::Game* game = Ai::Game::m_pInstance;
    if (mode == kModeAutoReplay && old != kModeAutoReplay) {
        m_replayFrames = int(kStandInReplaySeconds * float(ApplicationSettings::ms_framesPerSecond));
        LogPrintf(kLogInfo, "Match: automatic replay\n");
        if (game && m_matchStarted) Ai::Pause(*game);
    } else if (old == kModeAutoReplay && mode != kModeAutoReplay) {
        if (game && m_matchStarted) Ai::Resume(*game);
    }
}

void InGameProgram::Update() {
    if (m_requestedMode != 0) {
        const int mode = m_requestedMode;
        m_requestedMode = 0;
        if (mode != m_mode) ApplyMode(mode);
    }
    ++m_frames;
    // The components evaluate skeletons into the buffers that the frame
    // after this one reads.
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    ProgramList::Update();
    // During replays and the in-game menu the match stands still.
    Ai::Game* game = Ai::Game::m_pInstance;
    if (m_matchStarted && game && m_mode == kModePlay) {
        Ai::Update(*game);
        if (m_pPlanManager) m_pPlanManager->Update(Ai::GameServices::Program().GetSecondsPerFrame());
        Ai::PostUpdate(*game);
    }
    CutsceneManager::Instance().Update(ApplicationSettings::ms_secondsPerFrame);
    ScreenWipe::Instance().Update();
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    // The replay tape is not kept yet: the replay is a fixed few seconds.
    if (m_mode == kModeAutoReplay && m_replayFrames > 0 && --m_replayFrames == 0) ApplyMode(kModePlay);
}
