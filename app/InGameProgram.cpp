#include "app/InGameProgram.h"

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/MotionDatabase.h"
#include "anim/MotionUnit.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/GameSettings.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"
#include "scene/AiAnimEntity.h"

namespace {

// What the match AI asks of the program running it.
class MatchProgramLink : public Ai::ProgramServices {
public:
    float GetSecondsPerFrame() override { return ApplicationSettings::ms_secondsPerFrame; }
    void RequestMenus() override { gProgramManager.RequestMenus(); }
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
    // The match component will own these; until it exists the AI is built
    // with the in-game program, after the program manager gave it its heap.
    LoadMotionDatabase();
    m_pPlanManager = new MotionUnit::CPlanManager;
    Ai::StartUp();
    if (Ai::Game* game = Ai::Game::m_pInstance) game->GetBall().LoadResources(*GetMotionDatabasePack());
    m_evaluationsAtStart = IAL0_AnimatedSkeleton::g_nEvaluations;
}

InGameProgram::~InGameProgram() {
    LogSkeletonReport();
    if (Ai::Game* game = Ai::Game::m_pInstance) Ai::EndMatch(*game, 0);
    Ai::ShutDown();
    ReleaseMotionDatabase();
    ShutdownAnimationLayer();
    delete m_pPlanManager;
    m_pPlanManager = nullptr;
    if (const Ai::MemMngr* heap = Ai::MemMngr::m_pInstance)
        LogPrintf(kLogInfo, "Match AI: shut down, %d blocks left on the AI heap\n", heap->GetLiveBlockCount());
}

void InGameProgram::StartOfMatch() {
    LogPrintf(kLogInfo, "Match: kick-off\n");
    if (Ai::Game* game = Ai::Game::m_pInstance) {
        Ai::StartMatch(*game);
        m_matchStarted = true;
    }
}

void InGameProgram::Update() {
    if (m_requestedMode != 0) {
        m_mode = m_requestedMode;
        m_requestedMode = 0;
    }
    // The components evaluate skeletons into the buffers that the frame
    // after this one reads.
    IAL0_AnimatedSkeleton::BeginAnimationFrame();
    ProgramList::Update();
    // During replays and the in-game menu the match stands still.
    Ai::Game* game = Ai::Game::m_pInstance;
    if (m_matchStarted && game && m_mode == kModePlay) {
        Ai::Update(*game);
        if (m_pPlanManager) m_pPlanManager->Update(Ai::GameServices::Program().GetSecondsPerFrame());
        AiAnimEntity::UpdateAll();
        Ai::PostUpdate(*game);
        ++m_playFrames;
    }
    IAL0_AnimatedSkeleton::EndAnimationFrame();
    if (++m_frames == kStandInMatchFrames) {
        LogPrintf(kLogInfo, "Match: full time after %d frames\n", m_frames);
        const Ai::Clock* clock = Ai::Clock::m_pInstance;
        const Ai::MemMngr* heap = Ai::MemMngr::m_pInstance;
        if (clock && heap)
            LogPrintf(kLogInfo,
                      "Match AI: %.3f s of AI time in %d frames; AI heap high-water %u of %u bytes, %d of %d "
                      "blocks live\n",
                      double(clock->GetAiTime()), clock->GetFrameCount(), heap->GetHighWaterBytes(), heap->GetSize(),
                      heap->GetLiveBlockCount(), Ai::MemMngr::kHeaderCount - 1);
        // The match AI's game states will say this; the stand-in match's
        // outcome is decided at full time.
        EventManager::ms_instance.Emit(MatchPhaseEvent{kMatchOutcomeDecided});
        gProgramManager.RequestMenus();
    }
}

void InGameProgram::LogSkeletonReport() const {
    const uint64_t evaluations = IAL0_AnimatedSkeleton::g_nEvaluations - m_evaluationsAtStart;
    LogPrintf(kLogInfo, "Animation: %d skeletons (%d players and officials), %.2f evaluations a frame over %d frames\n",
              IAL0_AnimatedSkeleton::LiveCount(), AiAnimEntity::GetSkeletonCount(),
              m_playFrames > 0 ? double(evaluations) / m_playFrames : 0.0, m_playFrames);
}
