#include "app/InGameComponents.h"

#include <cmath>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamSituation.h"
#include "anim/layer/AnimationLayer.h"
#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/InGameProgram.h"
#include "app/InGameScene.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "camera/GameCamera.h"
#include "camera/replay/ReplayTape.h"
#include "core/Controller.h"
#include "core/EventManager.h"
#include "core/ReplayEvent.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "manage/rewards/RewardHandler.h"
#include "menu/Menu.h"
#include "menu/MenuSetup.h"
#include "menu/text/Fonts.h"
#include "platform/CycleCounter.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "scene/AiAnimEntity.h"
#include "render/ClothMesh.h"
#include "scene/CrowdFlares.h"
#include "scene/LinesmanFlags.h"
#include "scene/PlayerEntity.h"
#include "scene/entity/LodManager.h"
#include "screens/InGameMenu.h"
#include "screens/InGameMenuManager.h"
#include "screens/OnScreenDisplay.h"
#include "sound/SoundInterface.h"

namespace {

InGameProgram* Match() { return gProgramManager.GetInGameProgram(); }

// A replay's start and end: the replay event (the blend-tree limiter and
// others hear it) and the animation layer's two replay settings, frame events
// off and the playback's frame time while it plays.
void ReplayStarts(int32_t automatic, float speed) {
    g_bAnimEventsEnabled = 0;
    g_fAnimFrameTimeMs = ApplicationSettings::ms_secondsPerFrame * speed * 1000.0f;
    EventManager::ms_instance.Emit(ReplayEvent{0, 0, automatic});
}

void ReplayEnds(int32_t automatic) {
    g_bAnimEventsEnabled = 1;
    g_fAnimFrameTimeMs = ApplicationSettings::ms_secondsPerFrame * 1000.0f;
    EventManager::ms_instance.Emit(ReplayEvent{0, 1, automatic});
}

}  // namespace

void SceneFrame(ScenePass& pass, bool updateVisible) {
    // The characters are culled against the current camera; the scene graph
    // files what the camera sees into the render graphs and the characters
    // their models into the skinned batches, which the in-game program draws
    // after the update. The characters seen are given their levels of
    // detail right after the cull. The vector-unit scene program and
    // particles come with the scene.
    if (const GameCamera* camera = GameCamera::GetCurrent()) AiAnimEntity::CullAll(*camera);
    LodManager::ProcessAllEntities();
    if (platform::IsTracing(platform::kTraceLod) && pass.frames % View::FramesPerSecond() == 0) {
        int32_t given[LodManager::kTypes] = {};
        for (AiAnimEntity* e = AiAnimEntity::First(); e != nullptr; e = e->Next())
            if (e->GetDrawnLevel() >= 0) ++given[e->GetLodLevel(e->GetDrawnLevel()).descriptor->type];
        platform::Tracef(platform::kTraceLod, "lod: frame %d, types 0-3 given %d %d %d %d, counted %d %d %d %d of %d %d %d %d\n",
                         pass.frames, given[0], given[1], given[2], given[3], LodManager::GetCount(0),
                         LodManager::GetCount(1), LodManager::GetCount(2), LodManager::GetCount(3),
                         LodManager::GetLimit(0), LodManager::GetLimit(1), LodManager::GetLimit(2),
                         LodManager::GetLimit(3));
    }
    if (InGameProgram* match = Match())
        if (InGameScene* scene = match->GetScene()) {
            scene->Cull(updateVisible);
            scene->FileCharacters();
        }
    ++pass.frames;
}

// ---- CameraManager ----

CameraManager::CameraManager(int mode) : ModeProgram(mode, kMask) {
    if (GameCamera* camera = GameCamera::GetCurrent()) camera->Reset();
}

void CameraManager::Update() {
    ++m_updates;
    GameCamera* camera = GameCamera::GetCurrent();
    const Ai::Interface* ai = Ai::Interface::m_pInstance;
    if (camera && ai) camera->Follow(ai->GetBallPosition(), ApplicationSettings::ms_secondsPerFrame);
}

void CameraManager::Restart() {
    ++m_restarts;
    if (GameCamera* camera = GameCamera::GetCurrent()) camera->Reset();
}

// ---- InGameMenus ----

InGameMenus::InGameMenus(int mode) : ModeProgram(mode, kMask) {
    ms_pInstance = this;
    FontManager::m_fm.LoadLedFont();
    gMenuSetup.SetupInGame(new InGameMenu(TextID{kRootTitle}, &gMenuSetup.m_menuControl, TrueFunc));
}

InGameMenus::~InGameMenus() {
    InGameMenuManager::Destroy();
    Menu::Shutdown();
    gMenuSetup.ClearInGame();
    FontManager::m_fm.UnloadLedFont();
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void InGameMenus::Update() {
    if (gInGameMenuOpen == 0) return;
    Menu::Process(gController);
    Menu::DisplayAll();
    // The menus stand in as one entry: START from the pad that steers them
    // closes them back to live play.
    const int pad = InGameMenuManager::GetRootMenu().controllingPad;
    Controller* controller = GetController(pad < 0 ? 0 : pad);
    if (controller != nullptr && (controller->Pressed() & kPadStart) != 0)
        if (InGameProgram* match = Match()) {
            match->RequestMode(kModePlay);
            match->CloseMenu();
        }
}

// ---- InstantReplay ----

InstantReplay::InstantReplay(int mode, ReplayTape& tape) : ModeProgram(mode, kMask), m_tape(tape) {}

void InstantReplay::Activate() {
    m_state = kPaused;
    m_speed = 0.0f;
    m_active = 1;
    ReplayStarts(0, 1.0f);
}

void InstantReplay::Deactivate() {
    if (m_active != 0) ReplayEnds(0);
    m_state = kPaused;
    m_speed = 0.0f;
    m_active = 0;
}

void InstantReplay::Update() {
    // The pad's playback speed comes with the replay panel: full speed.
    float speed = 1.0f;
    if (gInstantReplayToggled == 0) speed *= 2.0f;
    if (std::fabs(speed) > 0.001f) {
        m_state = kPlaying;
        m_speed = speed;
        g_fAnimFrameTimeMs = ApplicationSettings::ms_secondsPerFrame * speed * 1000.0f;
    } else if (m_state == kPlaying) {
        m_state = kPaused;
        m_speed = 0.0f;
    }
    m_tape.FrameStep();
}

// ---- AutoReplay ----

AutoReplay::AutoReplay(int mode, ReplayTape& tape) : ModeProgram(mode, kMask), m_tape(tape) {}

void AutoReplay::Activate() {
    LogPrintf(kLogInfo, "Match: automatic replay\n");
    m_frames = 0;
    m_active = 1;
    ReplayStarts(1, GetSpeed());
}

void AutoReplay::Deactivate() {
    if (m_active != 0) ReplayEnds(1);
    m_active = 0;
}

void AutoReplay::Update() {
    m_tape.FrameStep();
    // The frame that gives the match back is the replay's last.
    if (++m_frames == static_cast<int32_t>(kSeconds * ApplicationSettings::ms_framesPerSecond) - 1)
        if (InGameProgram* match = Match()) match->RequestMode(kModePlay);
}

// ---- ReplayRecording ----

void ReplayRecording::Update() {
    // The AI says whether this moment may be recorded: not while no state
    // runs the match.
    // TODO(facade): Ai::Interface::IsReplayRecordable and
    // HasSetPieceTakerJustActed once the facade answers them.
    const Ai::Game* game = Ai::Game::m_pInstance;
    if (game == nullptr || game->GetStateId() == 0) return;
    m_tape.RecordFrame();
    gInstantReplayAvailable = m_tape.GetAvailable() > 0 ? 1 : 0;
}

// ---- GameEventProps ----

GameEventProps::GameEventProps(int mode) : ModeProgram(mode, kMask) {
    for (int type = 0; type < LodManager::kTypes; ++type) LodManager::AddLodTypeLimit(type, short(kLodLimits[type]));
    // The stadium, ball, prop, flash and corner entities come with the scene.
}

void GameEventProps::Update() {
    // Flares burn in dry weather when the competition allows them.
    const int32_t weather = gMatchData.settings.weather.current;
    UpdateCrowdFlares(gMatchData.flares && weather != MatchSettings::WeatherType::kRain &&
                      weather != MatchSettings::WeatherType::kSnow);
    // The linesmen's flags follow their hands (the officials are the AI's
    // group 2, the linesmen its members 1 and 2); every cloth steps.
    if (LinesmanFlags* flags = Match() != nullptr ? Match()->GetLinesmanFlags() : nullptr) {
        const Ai::Interface* ai = Ai::Interface::m_pInstance;
        for (int i = 0; i < LinesmanFlags::kFlags; ++i)
            flags->Follow(i, ai != nullptr ? ai->GetCharacterEntity(2, i + 1) : nullptr);
    }
    UpdateAllCloths();
    SceneFrame(m_pass, true);
}

// ---- InGameOverlay ----

const char* const InGameOverlay::kWipeTableA[7] = {
    "wipes\\cardsCon.xml",         "wipes\\spiralAlphaCon.xml",  "wipes\\spiralTilesCon.xml",
    "wipes\\tiles_1Con.xml",       "wipes\\tiles_alpha_1Con.xml", "wipes\\tiles_alpha_2Con.xml",
    "wipes\\xplodeCon.xml"};
const char* const InGameOverlay::kWipeTableB[7] = {
    "wipes\\columnsCon.xml", "wipes\\flashZelprevCon.xml", "wipes\\right_wipeCon.xml", "wipes\\rowsCon.xml",
    "wipes\\top_wipeCon.xml", "wipes\\triangles_1Con.xml",  "wipes\\triangles_2Con.xml"};

void InGameOverlay::SetDefaultWipes(ScreenWipe& wipes) {
    wipes.SetSlot(0, "wipes\\bottom_wipeCon.xml", 11);
    wipes.SetSlot(1, "wipes\\upright_wipeCon.xml", 13);
    wipes.SetSlot(2, "wipes\\left_wipeCon.xml", 12);
    wipes.SetSlot(3, "wipes\\fadeCon.xml", 20);
}

void InGameOverlay::SetRandomWipes(ScreenWipe& wipes) {
    const unsigned fromB = MathUtil::IntFastRand(3);
    int previous[2] = {-1, -1};
    const int slots[3] = {1, 2, 0};
    for (unsigned i = 0; i < 3; ++i) {
        const int table = i == fromB ? 1 : 0;
        int pick = static_cast<int>(MathUtil::IntFastRand(7));
        if (pick == previous[table]) pick = (pick + 1) % 7;
        previous[table] = pick;
        wipes.SetSlot(slots[i], table ? kWipeTableB[pick] : kWipeTableA[pick], 11);
    }
    wipes.SetSlot(3, "wipes\\fadeCon.xml", 20);
}

namespace {

// How attacking a side plays now: the complement of the last defensive
// rating the AI worked out (asking for a new one would change the match).
float LiveAttackingness(int side) {
    const Ai::Game* game = Ai::Game::m_pInstance;
    const Ai::Team* team = game ? game->GetTeam(side) : nullptr;
    const Ai::TeamAttackingness* table = team ? team->FindAttackingness() : nullptr;
    return table ? 1.0f - table->GetRatedDefensiveRating() : 0.0f;
}

}  // namespace

InGameOverlay::InGameOverlay(int mode) : ModeProgram(mode, kMask), m_attackingness(LiveAttackingness) {
    // The display's panels, score bar, render instances and texts come with
    // the in-game display.
    ScreenWipe& wipes = ScreenWipe::Instance();
    wipes.SetEntryCount(kWipeEntries);
    if (gRewardHandler.IsEnabled(static_cast<RewardNames::Id>(kRandomWipesReward)) && gMatchData.matchType == 1) {
        MathUtil::SeedIntFastRand(platform::ReadCycleCounter());
        SetRandomWipes(wipes);
    } else {
        SetDefaultWipes(wipes);
    }
    wipes.SetUp();
}

void InGameOverlay::Update() {
    const InGameProgram* match = Match();
    const int mode = match ? match->GetMode() : kModePlay;
    if (mode == kModeInstantReplay) {
        ++m_replayUpdates;
    } else if (mode == kModeAutoReplay || mode == 16) {
        ++m_replayUpdates;
    } else if (gInGameMenuOpen == 0) {
        m_scoreBarSetUp = true;
        // The display's update and draw: the AI's markers among them.
        DrawOsdMarkers(mode);
        ++m_draws;
    }
}

// ---- InGameSound ----

InGameSound::InGameSound(int mode) : ModeProgram(mode, kMask) { Sound::Interface::StartMatchSound(); }

InGameSound::~InGameSound() { Sound::Interface::EndMatchSound(); }

void InGameSound::SetMode(int newMode, int oldMode) {
    const auto live = [](int mode) { return mode == kModePlay || mode == 8 || mode == 32; };
    if (newMode == kModeInGameMenu && live(oldMode))
        Sound::Interface::PauseSound();
    else if (live(newMode) && oldMode == kModeInGameMenu)
        Sound::Interface::ResumeSound();
}
