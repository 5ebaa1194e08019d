#pragma once
// One match of the AI run headless: the sample disc mounted, an AI heap, the
// next match's two teams from the disc's database, the match administration
// set up for a friendly, then N frames in match order (pads entered as the
// frame loop enters them, the AI update, the plans, the animated entities,
// the AI post-update, the cut-scenes, wipe and display's markers, inside an
// animation frame), with every
// match event recorded. Link the match's libraries whole (ai_ballplay,
// ai_teamplay, ai_setpieces, manage).
#include <chrono>
#include <cstdint>
#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/MemMngr.h"
#include "ai/setpieces/MatchStartOptions.h"
#include "ai/teamplay/FormationCatalogue.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/PlanManager.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "core/InputDevice.h"
#include "core/MemPool.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"
#include "platform/Pad.h"
#include "ai/framework/SceneRoster.h"
#include "scene/AiAnimEntity.h"
#include "screens/OnScreenDisplay.h"
#include "screens/ScreenWipe.h"
#include "tests/common/SampleDisc.h"

namespace test {

class MatchHarness : public Ai::ProgramServices {
public:
    struct Event {
        enum Kind : int32_t { kStateChanged, kMatchPhase };
        Kind kind;
        int32_t first;   // state changed: the old id; phase: the kind
        int32_t second;  // state changed: the new id
        bool operator==(const Event&) const = default;
    };

    // Sets up the AI; StartMatch is left to the caller so that a test can
    // change the match-start options first.
    explicit MatchHarness(float secondsPerFrame = 1.0f / 60.0f) : m_secondsPerFrame(secondsPerFrame) {
        m_savedHalfMinutes = gMatchData.halfMinutes;
        m_savedLastSwitch = gMatchData.lastSwitch;
        m_savedMatchOption = gMatchData.matchOption;
        SampleDisc::Mount();
        if (gStatsDatabase.NumTeams() == 0) {
            gStatsDatabase.SelectDataSet(0, 1);
            gStatsDatabase.LoadDataForOutgame();
        }
        gMatchData.LoadHomeTeamFullData(0);
        gMatchData.LoadAwayTeamFullData(1);
        gMatchAdmin.Initialise(MatchAdmin::kFriendlyFixture);
        // The squads answer from their match copies, as in the match program.
        if (gFormationCatalogue.GetFormationCount() == 0) ReadFormations();
        for (int32_t side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).SetTeam(&gMatchData.Team(side));
        Menu::m_IsOutGame = false;
        gMatchManager.ResetMatch(true);
        // The program's own services (the in-game program's, in its tests)
        // come back when the harness goes.
        m_savedProgram = &Ai::GameServices::Program();
        Ai::GameServices::Register(static_cast<Ai::ProgramServices*>(this));
        EventManager::ms_instance.Connect(this, &MatchHarness::OnStateChanged);
        EventManager::ms_instance.Connect(this, &MatchHarness::OnMatchPhase);
        const uint32_t size = Ai::MemMngr::GetHeapSize();
        m_heap = MallocAligned(128, size);
        Ai::MemMngr::Create(m_heap, size);
        // The motion unit steps by the harness's frame; the rate found comes
        // back when the harness goes, since the motion database's load reads
        // it (a later test's load would take a 4 Hz harness's rate).
        m_savedMotionFramesPerSecond = gMotionFramesPerSecond;
        m_savedMotionSecondsPerFrame = gMotionSecondsPerFrame;
        SetMotionFrameRate(int32_t(1.0f / m_secondsPerFrame + 0.5f), m_secondsPerFrame);
        m_pPlanManager = new MotionUnit::CPlanManager;
        CutsceneManager::Instance().Reset();
        ScreenWipe::Instance().Reset();
        // The start-up reseeds only the generators' first words; their second
        // words carry on from earlier matches in the process, so each test's
        // match starts them as a fresh process does.
        Ai::Random::IntGenerator().Seed(1);
        Ai::Random::FloatGenerator().Seed(1);
        Ai::StartUp();
        // The tests' matches start with the home side kicking off from end 0
        // (the options' own texts toss for both).
        if (Ai::MatchStartOptions* options = Ai::MatchStartOptions::m_pInstance) {
            options->SetStartingSide(0);
            options->SetStartingSideEnd(0);
        }
    }

    ~MatchHarness() override {
        if (Ai::Game::m_pInstance) Ai::EndMatch(*Ai::Game::m_pInstance, 0);
        Ai::ShutDown();
        AiAnimEntity::DeleteMatchEntities();
        Menu::m_IsOutGame = true;
        delete m_pPlanManager;
        Ai::MemMngr::Destroy();
        Free(m_heap);
        EventManager::ms_instance.Disconnect(this, &MatchHarness::OnStateChanged);
        EventManager::ms_instance.Disconnect(this, &MatchHarness::OnMatchPhase);
        Ai::GameServices::Register(m_savedProgram);
        gMatchData.halfMinutes = m_savedHalfMinutes;
        gMatchData.lastSwitch = m_savedLastSwitch;
        gMatchData.matchOption = m_savedMatchOption;
        SetMotionFrameRate(m_savedMotionFramesPerSecond, m_savedMotionSecondsPerFrame);
    }

    MatchHarness(const MatchHarness&) = delete;
    MatchHarness& operator=(const MatchHarness&) = delete;

    Ai::Game& GameRef() { return *Ai::Game::m_pInstance; }
    // The match starts and the scene makes the characters' entities, as the
    // in-game program does.
    void StartMatch() {
        Ai::StartMatch(GameRef());
        MakeEntities();
    }
    // The match starts without a state (the start-options' state has no
    // factory), for tests that enter their own states.
    void StartMatchWithoutState() {
        if (Ai::MatchStartOptions* options = Ai::MatchStartOptions::m_pInstance) options->SetStateId(Ai::CLASS_NULL_ID);
        Ai::StartMatch(GameRef());
        MakeEntities();
    }
    void MakeEntities() {
        Ai::SceneRoster roster(GameRef());
        AiAnimEntity::MakeMatchEntities(roster);
    }

    // Told around the motion unit's part of each frame, outside its timing:
    // a test that watches what the motion unit alone does to the characters
    // (the AI's own placements come before it).
    class MotionObserver {
    public:
        virtual ~MotionObserver() = default;
        virtual void BeforeMotion() = 0;
        virtual void AfterMotion() = 0;
    };
    void SetMotionObserver(MotionObserver* observer) { m_pObserver = observer; }

    // Frames in match order.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) RunFrame(true, nullptr);
    }
    // One frame; without `motion` the motion unit (the plans and the animated
    // entities) is skipped. The motion unit's own seconds are added to
    // `motionSeconds` when it is given.
    void RunFrame(bool motion, double* motionSeconds) {
        platform::GetPadHost().StartFrame(m_frame++);
        UpdateInputDevices();
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        Ai::Update(GameRef());
        if (motion) {
            if (m_pObserver) m_pObserver->BeforeMotion();
            const auto start = std::chrono::steady_clock::now();
            m_pPlanManager->Update();
            AiAnimEntity::UpdateAll();
            if (motionSeconds)
                *motionSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (m_pObserver) m_pObserver->AfterMotion();
        }
        Ai::PostUpdate(GameRef());
        CutsceneManager::Instance().Update(m_secondsPerFrame);
        ScreenWipe::Instance().Update();
        DrawOsdMarkers(0);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    }

    // Frames of the pads alone, before the match starts (the controllers are
    // made for the pads connected then).
    void RunPadsOnly(int frames) {
        for (int i = 0; i < frames; ++i) {
            platform::GetPadHost().StartFrame(m_frame++);
            UpdateInputDevices();
        }
    }

    const std::vector<Event>& Events() const { return m_events; }
    int CountPhase(int32_t kind) const {
        int count = 0;
        for (const Event& e : m_events) count += e.kind == Event::kMatchPhase && e.first == kind;
        return count;
    }

    float GetSecondsPerFrame() override { return m_secondsPerFrame; }
    // The program's requests: the front end, the match modes, the in-game
    // menus (the harness plays no replay: the AI runs on).
    void RequestMenus() override { ++m_menuRequests; }
    void RequestMode(int32_t mode) override { m_modeRequests.push_back(mode); }
    void OpenInGameMenus(int32_t set, int32_t controller) override {
        (void)controller;
        m_menuSets.push_back(set);
    }
    int MenuRequests() const { return m_menuRequests; }
    const std::vector<int32_t>& ModeRequests() const { return m_modeRequests; }
    const std::vector<int32_t>& MenuSets() const { return m_menuSets; }
    // The events of one kind: state changes give the new state's id.
    std::vector<int32_t> States() const {
        std::vector<int32_t> ids;
        for (const Event& e : m_events)
            if (e.kind == Event::kStateChanged) ids.push_back(e.second);
        return ids;
    }
    std::vector<int32_t> Phases() const {
        std::vector<int32_t> kinds;
        for (const Event& e : m_events)
            if (e.kind == Event::kMatchPhase) kinds.push_back(e.first);
        return kinds;
    }

private:
    void OnStateChanged(const GameStateChangedEvent& e) {
        m_events.push_back({Event::kStateChanged, e.previousId, e.newId});
    }
    void OnMatchPhase(const MatchPhaseEvent& e) { m_events.push_back({Event::kMatchPhase, e.kind, 0}); }

    float m_secondsPerFrame;
    int32_t m_savedHalfMinutes, m_savedLastSwitch, m_savedMatchOption;
    int32_t m_savedMotionFramesPerSecond;
    float m_savedMotionSecondsPerFrame;
    Ai::ProgramServices* m_savedProgram = nullptr;
    void* m_heap = nullptr;
    MotionUnit::CPlanManager* m_pPlanManager = nullptr;
    MotionObserver* m_pObserver = nullptr;
    uint32_t m_frame = 0;
    std::vector<Event> m_events;
    int m_menuRequests = 0;
    std::vector<int32_t> m_modeRequests;
    std::vector<int32_t> m_menuSets;
};

}  // namespace test
