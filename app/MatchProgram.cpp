#include "app/MatchProgram.h"

#include "app/CareerSession.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiBall.h"
#include "ball/BallLaunch.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MemMngr.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionPools.h"
#include "anim/motion/PlanManager.h"
#include "scene/SceneGraph.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/BlendTreeLimiter.h"
#include "app/ApplicationSettings.h"
#include "app/InGameProgram.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "app/CutsceneScene.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"
#include "ai/framework/SceneRoster.h"
#include "scene/AiAnimEntity.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/DynamicPitchSkidManager.h"
#include "scene/GoalNetEntity.h"
#include "scene/MatchWeather.h"
#include "scene/ParticleEntity.h"
#include "render/ParticleSystem.h"
#include "scene/stadium/StadiumScreenEntity.h"
#include "scene/crowd/CrowdManager.h"

namespace {

// The cut-scene manager's state: 5 playing, 6 holding the players.
int CutsceneState() { return CutsceneManager::Instance().GetState(); }

bool IsLive() {
    // Mode 8 would be the frozen frame of a non-live mode; it is never
    // requested.
    const InGameProgram* match = gProgramManager.GetInGameProgram();
    return match == nullptr || match->GetMode() != 8;
}

}  // namespace

bool ReadAiBall(BallEntity::AiBallState& state) {
    const Ai::Game* game = Ai::Game::m_pInstance;
    if (game == nullptr) return false;
    const Ai::Ball& ball = game->GetBall();
    const BallPhysics& physics = ball.GetPhysics();
    const BallVec p = physics.GetPosition(), v = physics.GetVelocity(), w = physics.m_angularVelocity;
    state.position = Vector3(p.x, p.y, p.z, 1.0f);
    state.velocity = Vector3(v.x, v.y, v.z, 0.0f);
    state.spin = Vector3(w.x, w.y, w.z, 0.0f);
    state.orientation = physics.m_orientation;
    state.possessionState = ball.GetPossessionState();
    return true;
}

MatchProgram::MatchProgram(int mode) : ModeProgram(mode, kMask) {
    // The motion unit steps its characters by the frame time the match runs
    // at, as the animation layer, the ball and the clock do. Without it (a
    // match built before the settings were applied) every step is taken with
    // a frame time of -1 s: each character walks backwards a whole second
    // of his speed a frame and leaves the pitch within a few frames.
    ApplyFrameRate();
    LoadMotionDatabase();
    if (const MotionDatabase* db = gMotionDatabase)
        LogPrintf(kLogInfo, "Motion database: %d animations, %d groups; arena %u of %u bytes\n", db->GetAnimationCount(),
                  db->GetGroupCapacity(), db->ArenaBytesUsed(), db->ArenaBytes());
    m_evaluationsAtStart = IAL0_AnimatedSkeleton::g_nEvaluations;
    m_playbackEvaluationsAtStart = AiAnimEntity::GetPlaybackEvaluations();
    // The characters' replay records name animations by their index in the
    // database (the first name finds the first of them).
    if (const MotionDatabase* db = gMotionDatabase; db != nullptr && db->GetAnimationCount() > 0) {
        m_animationTable = {db->FindAnimation(db->GetAnimationName(0)), db->GetAnimationCount(),
                            MotionUnit::MotionSkeletonScale()};
        if (m_animationTable.animations != nullptr) AiAnimEntityRecorder::SetAnimationTable(&m_animationTable);
    }
    // The players' card trees are limited while the match runs.
    gpBlendTreeLimiter = new BlendTreeLimiter;
    gpBlendTreeLimiter->made = 1;
    InitBlendTreeLimiter(*gpBlendTreeLimiter);
    CreateCutsceneManager();
    StartAi(false);
}

MatchProgram::~MatchProgram() {
    LogSkeletonReport();
    EndAi(0);
    // The characters' entities go with the match.
    AiAnimEntity::DeleteMatchEntities();
    DestroyCutsceneManager();
    AiAnimEntityRecorder::SetAnimationTable(nullptr);
    if (gpBlendTreeLimiter != nullptr) {
        LogPrintf(kLogInfo, "Blend-tree limiter: %d trees pruned\n", gpBlendTreeLimiter->rebuilds);
        ShutdownBlendTreeLimiter(*gpBlendTreeLimiter);
        delete gpBlendTreeLimiter;
        gpBlendTreeLimiter = nullptr;
    }
    UnloadMotionDatabase();
    const std::string digest = m_digest.Hex();
    LogPrintf(kLogInfo, "Match digest: %s\n", digest.c_str());
    m_report.Print(gMatchAdmin, digest);
}

void MatchProgram::StartAi(bool restart) {
    m_pPlanManager = new MotionUnit::CPlanManager;
    EventManager::ms_instance.Connect(&AiAnimEntity::OnMotionUnitEvent);
    Ai::StartUp();
    CutsceneManager::Instance().Reset();
    // The ball's skeleton and animations (the carrier link).
    if (Ai::Game* game = Ai::Game::m_pInstance)
        if (const AnimPack* pack = gMotionAnimPack) game->GetBall().LoadResources(*pack);
    LogPrintf(kLogInfo, "Match: kick-off\n");
    if (Ai::Game* game = Ai::Game::m_pInstance) {
        Ai::StartMatch(*game);
        Ai::SceneRoster roster(*game);
        const int32_t made = restart ? AiAnimEntity::Restart(roster) : AiAnimEntity::MakeMatchEntities(roster);
        if (!restart) AiAnimEntity::Initialise();
        LogPrintf(kLogInfo, "Match: %d character entities %s, %d in all\n", made, restart ? "made anew" : "made",
                  AiAnimEntity::GetLiveCount());
    }
    m_pPlanManager->Update();
}

void MatchProgram::EndAi(int restart) {
    CutsceneManager::Instance().Stop();
    if (Ai::Game* game = Ai::Game::m_pInstance) {
        if (restart == 0) m_report.NotePlay(game->GetBall().GetShotTally(), game->GetBall().GetPassTally());
        Ai::EndMatch(*game, restart);
    }
    if (restart == 0) {
        gMatchAdmin.LogResult();
        CareerOnMatchEnd();
    }
    if (restart == 0 && m_pPlanManager) {
        const MotionUnit::SMotionUnitStats& stats = MotionUnit::motionUnit;
        LogPrintf(kLogInfo, "Motion unit: %u frames, %d to %d selections a frame\n", m_pPlanManager->GetFrameCounter(),
                  stats.lowest > stats.highest ? 0 : stats.lowest, stats.highest);
        LogPrintf(kLogInfo, "Motion unit: players moved %.0f m (home) and %.0f m (away), the officials %.0f m\n",
                  double(m_pPlanManager->GetDistanceMoved(0)), double(m_pPlanManager->GetDistanceMoved(1)),
                  double(m_pPlanManager->GetDistanceMoved(2)));
    }
    EventManager::ms_instance.Disconnect(&AiAnimEntity::OnMotionUnitEvent);
    delete m_pPlanManager;
    m_pPlanManager = nullptr;
    if (restart == 0) {
        const Ai::Clock* clock = Ai::Clock::m_pInstance;
        const Ai::MemMngr* heap = Ai::MemMngr::m_pInstance;
        if (clock && heap)
            LogPrintf(kLogInfo,
                      "Match AI: %.3f s of AI time in %d AI frames of %d match frames; AI heap high-water %u of %u "
                      "bytes, %d of %d blocks live\n",
                      double(clock->GetAiTime()), clock->GetFrameCount(),
                      gProgramManager.GetInGameProgram() ? gProgramManager.GetInGameProgram()->GetFrameCount() : 0,
                      heap->GetHighWaterBytes(), heap->GetSize(),
                      heap->GetLiveBlockCount(), Ai::MemMngr::kHeaderCount - 1);
        if (heap) m_report.NoteHeap(*heap);
    }
    Ai::ShutDown();
    if (restart == 0)
        if (const Ai::MemMngr* heap = Ai::MemMngr::m_pInstance)
            LogPrintf(kLogInfo, "Match AI: shut down, %d blocks left on the AI heap\n", heap->GetLiveBlockCount());
}

void MatchProgram::Restart() {
    EndAi(1);
    m_report.Reset();
    gMatchManager.ResetMatch(true);
    IAL0_AnimatedSkeleton::ReleaseAllSkeletonCards();
    StartAi(true);
    AiAnimEntity::Restart();
}

void MatchProgram::LogSkeletonReport() const {
    // Replays pose the characters again from their records in frames that
    // are not match frames: those evaluations are counted apart.
    const uint64_t playback = AiAnimEntity::GetPlaybackEvaluations() - m_playbackEvaluationsAtStart;
    const uint64_t evaluations = IAL0_AnimatedSkeleton::g_nEvaluations - m_evaluationsAtStart - playback;
    LogPrintf(kLogInfo,
              "Animation: %d skeletons (%d players and officials), %.2f evaluations a frame over %d frames, %llu more "
              "in replays\n",
              IAL0_AnimatedSkeleton::LiveCount(), AiAnimEntity::GetSkeletonCount(),
              m_frames > 0 ? double(evaluations) / m_frames : 0.0, m_frames, static_cast<unsigned long long>(playback));
}

void MatchProgram::Update() {
    Ai::Game* game = Ai::Game::m_pInstance;
    const bool live = IsLive();
    const float seconds = Ai::GameServices::Program().GetSecondsPerFrame();
    // 2. The motion plans stand still while a cut-scene holds the players.
    if (live && game) {
        if (gSquadAiLink.matchMinute != nullptr) {
            const int32_t minute = gSquadAiLink.matchMinute();
            if (m_forcedSubstitution.Armed()) m_forcedSubstitution.Update(minute);
            m_computerManagers.Update(minute);
        }
        Ai::Update(*game);
        CutsceneManager::Instance().Update(seconds);
        const int cutscene = CutsceneState();
        if (cutscene != 5 && cutscene != 6) {
            if (m_pPlanManager) m_pPlanManager->Update();
            // The AI heap has no per-frame work.
        } else {
            ++m_heldPlanFrames;
        }
    } else {
        CutsceneManager::Instance().Update(seconds);
    }
    // 3-6. The scene: the crowd, then the ball entity (its held pose comes
    // with the players' skeletons).
    if (BallEntity* ball = BallEntity::m_instance) ball->SetLive(false);
    if (CrowdManager* crowd = CrowdManager::m_pInstance) crowd->Update();
    // The characters' animated entities: each skeleton where the AI put it.
    if (live) AiAnimEntity::UpdateAll();
    // The scene's entities that ask for an update every frame.
    if (SceneGraph* scene = SceneGraph::m_pInstance) scene->Update();
    if (DynamicPitchSkidManager* skids = DynamicPitchSkidManager::m_instance) skids->UpdatePitchMarkings();
    if (BallEntity* ball = BallEntity::m_instance) {
        ball->SetLive(true);
        ball->Update();
        // Once a second the entity's place against the AI ball's.
        const int32_t fps = int32_t(ApplicationSettings::ms_framesPerSecond);
        if (live && game && fps > 0 && m_frames % fps == 0) {
            const Vector3& e = ball->GetPosition();
            const BallVec p = game->GetBall().GetPhysics().GetPosition();
            LogPrintf(kLogInfo, "Scene: ball entity at %.1f %.1f %.1f cm, AI ball %.3f %.3f %.3f m\n", e.x, e.y, e.z,
                      p.x, p.y, p.z);
        }
    }
    // The weather's wind and intensity; in rain or snow the intensity is
    // logged every five seconds.
    UpdateWeather();
    {
        const MatchWeather& weather = MatchWeather::Instance();
        const int32_t fps = int32_t(ApplicationSettings::ms_framesPerSecond);
        const int32_t kind = weather.GetWeather();
        const bool falls = kind == MatchWeather::kRain || kind == MatchWeather::kSnow;
        if (live && fps > 0 && m_frames % (5 * fps) == 0 && falls) {
            // What falls in sight of the camera follows the intensity.
            uint32_t falling = 0;
            auto count = [&falling](const ParticleEntity* e) {
                if (e == nullptr) return;
                for (size_t i = 0; i < e->SystemCount(); ++i)
                    if (const ParticleSystem* system = e->GetParticleSystem(uint8_t(i))) falling += system->LiveCount();
            };
            for (const ParticleEntity* e : weather.GetRainBackground()) count(e);
            count(weather.GetRainCamera());
            for (const ParticleEntity* e : weather.GetSnowSystems()) count(e);
            LogPrintf(kLogInfo, "Weather: frame %d intensity %.3f rain texture %d wind %.2f, %u drops or flakes\n",
                      weather.GetFrameCounter(), weather.GetIntensity(), weather.GetRainTextureIndex(),
                      weather.GetWindStrength(), falling);
        }
    }
    // The pitch's wear fades in over the match clock.
    if (const Ai::Clock* clock = Ai::Clock::m_pInstance) {
        m_wearIntensity = m_wear.Intensity(clock->GetMinutes(), clock->GetSeconds());
        PitchManager::SetWearIntensity(m_wearIntensity);
        const int32_t half = clock->GetMinutes() / 45;
        if (live && half != m_wearHalfLogged) {
            m_wearHalfLogged = half;
            LogPrintf(kLogInfo, "Scene: pitch wear %d at minute %d (fades %.0f-%.0f, %d to %d)\n", m_wearIntensity,
                      clock->GetMinutes(), m_wear.startMinute, m_wear.endMinute, m_wear.startIntensity,
                      m_wear.endIntensity);
        }
    }
    // The goal nets take the ball's movement.
    if (live && game) {
        const BallVec p = game->GetBall().GetPhysics().GetPosition();
        GoalNetEntity::FeedAllNets(Vector3(p.x, p.y, p.z), float(ApplicationSettings::ms_framesPerSecond));
        // A ball that came in through the mouth is caught by the net: most
        // of its speed against the net is taken and it flies on from there.
        BallPhysics& physics = game->GetBall().GetPhysics();
        const BallVec v = physics.GetVelocity();
        const Vector3 before(v.x, v.y, v.z);
        Vector3 caught = before;
        if (game->GetBall().GetPossessionState() != Ai::Ball::kHeld &&
            GoalNetEntity::CatchBall(Vector3(p.x * 100.0f, p.y * 100.0f, p.z * 100.0f), &caught)) {
            BallLaunch launch;
            launch.SetupFromVelocity(physics, BallVec(caught.x, caught.y, caught.z), BallVec(0.0f, 0.0f, 0.0f), true);
            physics.Launch(launch);
            LogPrintf(kLogInfo, "Scene: ball caught in the net at %.2f %.2f %.2f m, %.1f -> %.1f m/s\n", p.x, p.y, p.z,
                      before.Length(), caught.Length());
        }
    }
    // The stadium's screen follows the match (a replay plays its record).
    if (live && game)
        if (StadiumScreenEntity* screen = StadiumScreenEntity::Instance()) {
            const int32_t changes = screen->ContentChanges();
            screen->Update();
            if (screen->ContentChanges() != changes)
                LogPrintf(kLogInfo, "Scene: stadium screen shows %d at frame %d (%d-%d)\n", int(screen->Current()),
                          int(m_frames), int(screen->ShownHome()), int(screen->ShownAway()));
        }
    // 7.
    if (live && game) {
        Ai::PostUpdate(*game);
        ++m_frames;
        m_digest.OnMatchFrame(*game, ApplicationSettings::ms_framesPerSecond);
    }
}

void MatchProgram::Deactivate() {
    if (Ai::Game* game = Ai::Game::m_pInstance) Ai::Pause(*game);
    m_active = 0;
}

void MatchProgram::Activate() {
    if (CrowdManager* crowd = CrowdManager::m_pInstance) crowd->RestoreAnimStatePostReplay();
    if (Ai::Game* game = Ai::Game::m_pInstance) Ai::Resume(*game);
    m_active = 1;
}

void MatchProgram::SetMode(int newMode, int oldMode) {
    ModeProgram::SetMode(newMode, oldMode);
    // Back from an instant replay the ball takes the live AI ball again.
    if (oldMode == kModeInstantReplay)
        if (BallEntity* ball = BallEntity::m_instance) {
            ball->SetLive(true);
            ball->Update();
            ball->SetLive(false);
        }
}
