#pragma once
// The match's components after the match program, in the in-game program's
// list order: the menus, the two replays, the camera manager, the replay
// recording, the scene passes of the match and of the menu, the overlay and
// the sound. Each is a mode program that follows the match mode through its
// mask.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/ReplayComponents.h"
#include "camera/CameraControl.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraTarget.h"
#include "camera/camera/CameraWorld.h"
#include "camera/camera/ManualInput.h"
#include "camera/replay/TeamAttackingnessRecord.h"
#include "screens/OsdMarkers.h"
#include "screens/OsdRadar.h"
#include "screens/ReplayPadLegend.h"
#include "screens/ScreenWipe.h"

class BallEntity;
class FlashEntity;
class ReplayTape;
class ScoreBar;
class ToiletRollEntity;
class XmlNode;

// What a scene pass draws into: the match viewport, the camera manager and
// the render graph the scene files into (app/InGameScene.h).
struct ScenePass {
    const char* renderGraph = "rendergraph.xml";
    int32_t frames = 0;  // passes made
};

// The scene's per-frame pass; with `updateVisible` clear the scene is culled
// for the frozen picture without updating what the entities show. The cull
// tells the characters' entities whether they are on screen and files the
// scene graph's visible entities into the match's render graphs.
void SceneFrame(ScenePass& pass, bool updateVisible);

class InGameMenus : public ModeProgram {
public:
    static constexpr int kMask = -1;
    static inline InGameMenus* ms_pInstance = nullptr;
    // The title of the first in-game root (the pause menu's).
    static constexpr int kRootTitle = 1581;
    explicit InGameMenus(int mode);
    ~InGameMenus() override;
    void Update() override;
};

// The cameras as a component: it owns the match's game cameras, read from
// the seven camera files of the picked stadium in order, the manual camera
// inputs of "/camera/inputs.xml", the camera target, the shot chooser and
// the camera director, and decides each frame which camera makes the
// picture: in play the director's state chooses, the instant replay steps
// through the manual replay cameras, an automatic replay keeps the camera it
// was given (held while paused). The current camera is the one the match
// reads (GameCamera::GetCurrent) while the manager lives.
class CameraManager : public ModeProgram, public CameraControl {
public:
    static constexpr int kMask = 0x3F;
    static constexpr const char* kCameraFile = "/camera/cameras.xml";
    static constexpr const char* kInputFile = "/camera/inputs.xml";
    // The manual input the instant replay's cameras read.
    static constexpr int32_t kReplayInput = 7;
    static inline CameraManager* ms_pInstance = nullptr;
    explicit CameraManager(int mode);
    ~CameraManager() override;
    void Update() override;
    void SetMode(int newMode, int oldMode) override;
    // The match's start and a restart: every camera and the target reset,
    // the director forgets its state, the user's camera shows.
    void Restart();

    // The camera files of a stadium's cut-scene id, in reading order.
    static std::vector<std::string> CameraFiles(int32_t cutsceneId);

    // One camera from its definition, named `name`, appended to the list.
    GameCamera* CreateCamera(const XmlNode& element, const char* name);
    // One camera per Camera element of the file's root, named after the file.
    void LoadCameraFile(const char* fileName);
    void DestroyCamera(GameCamera* camera);
    void RemoveCamerasNamed(const char* name);
    // A cut-scene part's camera takes the picture.
    void ShowCutsceneCamera(GameCamera* camera) { MakeCurrent(camera); }
    // The first camera with that id, or null.
    GameCamera* FindCamera(int32_t id) const override;
    // Makes the camera of that id current (an unknown id does nothing).
    void SelectCamera(int32_t id) override;
    void ApplyShot(const CameraShotKey& key) override;
    // Resets the target (or lets it follow the ball again), then every
    // camera's dynamics.
    void ResetCameras(bool resetTarget) override;
    // ResetCameras with the target reset; the director forgets its state
    // (a cut-scene has ended).
    void ResetAll();
    // The instant replay's next manual camera (after the last, the first).
    void NextManualReplayCamera();
    void AddManualReplayCamera(GameCamera* camera) { m_manualReplay.push_back(camera); }
    // The input mapping of that name, the first when none has it.
    const ManualInput* FindInput(int32_t name) const { return ManualInput::Find(name); }
    void UpdateManualInputs();

    GameCamera* GetCurrentCamera() const override { return m_current; }
    int32_t GetCameraCount() const { return int32_t(m_cameras.size()); }
    GameCamera* GetCamera(int32_t i) const { return m_cameras[size_t(i)].get(); }
    int32_t GetManualReplayCameraCount() const { return int32_t(m_manualReplay.size()); }
    int32_t GetInputCount() const { return int32_t(m_inputs.size()); }
    const ManualInput* GetReplayInput() const { return m_replayInput; }
    CameraTarget& GetTarget() { return m_target; }
    int GetCameraMode() const { return m_cameraMode; }
    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetRestartCount() const { return m_restarts; }

private:
    void MakeCurrent(GameCamera* camera);
    void Trace() const;

    std::unique_ptr<CameraWorld> m_world;
    CameraTarget m_target;
    std::vector<ManualInput> m_inputs;
    const ManualInput* m_replayInput = nullptr;
    std::vector<std::unique_ptr<GameCamera>> m_cameras;
    std::vector<GameCamera*> m_manualReplay;
    int32_t m_manualReplayIndex = -1;
    GameCamera* m_current = nullptr;
    GameCamera* m_lastSelected = nullptr;
    GameCamera* m_previousCurrent = nullptr;
    int m_cameraMode = 1;
    int32_t m_updates = 0;
    int32_t m_restarts = 0;
};

class GameEventProps : public ModeProgram {
public:
    static constexpr int kMask = 0x1F;
    // The level-of-detail limits of entity types 0 to 3.
    static constexpr int32_t kLodLimits[4] = {6, 6, 16, 40};
    static constexpr uint32_t kToiletRollPriority = 28;
    static constexpr uint32_t kBallPriority = 20;
    explicit GameEventProps(int mode);
    // The thrown objects leave the scene graph and go.
    ~GameEventProps() override;
    // The crowd's flares, then the scene's frame.
    void Update() override;
    const ScenePass& GetPass() const { return m_pass; }

private:
    ScenePass m_pass;
    ToiletRollEntity* m_pToiletRolls = nullptr;
    // The crowd's camera flashes when the stadium's scene made none.
    FlashEntity* m_flash = nullptr;
    // The match's ball when the stadium's scene made none.
    BallEntity* m_ball = nullptr;
};

class MenuModeScene : public ModeProgram {
public:
    static constexpr int kMask = kModeInGameMenu;
    explicit MenuModeScene(int mode) : ModeProgram(mode, kMask) {}
    void Update() override { SceneFrame(m_pass, false); }
    const ScenePass& GetPass() const { return m_pass; }

private:
    ScenePass m_pass;
};

class InGameOverlay : public ModeProgram {
public:
    static constexpr int kMask = 0x1F;
    static constexpr int32_t kRandomWipesReward = 49;
    static constexpr int32_t kWipeEntries = 49;
    // Packet-heap room the display's lists need.
    static constexpr uint32_t kDisplayReserve = 0x8000;
    static const char* const kWipeTableA[7];
    static const char* const kWipeTableB[7];
    // The texts of the score bar's standing notifications 0 and 1.
    static constexpr int32_t kWaitNotice[2] = {2900, 2901};
    static constexpr int32_t kPadLostNotice[2] = {2902, 2903};

    explicit InGameOverlay(int mode);
    ~InGameOverlay() override;
    void Update() override;
    ScoreBar* GetScoreBar() const { return m_scoreBar.get(); }
    // Draws what this frame's update left on screen (after the scene).
    void DrawDisplay();
    // Wall time spent in the display's updates and draws, for the report.
    double GetDisplaySeconds() const { return m_displaySeconds; }
    // Frames in which the overlay drew (the display's update and draw).
    int32_t GetDrawCount() const { return m_draws; }
    int32_t GetReplayUpdates() const { return m_replayUpdates; }
    const OsdRadar* GetRadar() const { return m_radar.get(); }
    const TeamAttackingnessRecord& GetAttackingnessRecord() const { return m_attackingness; }

    // The default wipes in slots 0 to 3.
    static void SetDefaultWipes(ScreenWipe& wipes);
    // Slots 1, 2 and 0 from the two tables (one slot from B, drawn first),
    // no table entry twice in a row; slot 3 the fade.
    static void SetRandomWipes(ScreenWipe& wipes);

private:
    void DrawDisplayLists();

    int32_t m_draws = 0;
    int32_t m_replayUpdates = 0;
    // The permanent strip; the display's panels come and go over it.
    std::unique_ptr<ScoreBar> m_scoreBar;
    // The replay's pad picture, drawn by the instant replay with its legend.
    std::unique_ptr<ReplayPadLegend> m_padLegend;
    // Under the panels, in live play only.
    std::unique_ptr<OsdRadar> m_radar;
    // The markers' holders, kinds 1 to 6 (the scene draws them), and the
    // penalty's pictures.
    std::vector<std::unique_ptr<OsdResourceHolder>> m_markerHolders;
    std::unique_ptr<OsdPenaltyTextures> m_penaltyTextures;
    bool m_liveFrame = false;
    bool m_displayUpdated = false;
    double m_displaySeconds = 0.0;
    TeamAttackingnessRecord m_attackingness;
};

class InGameSound : public ModeProgram {
public:
    static constexpr int kMask = -1;
    explicit InGameSound(int mode);
    ~InGameSound() override;
    // Each goal the match records, as a sound cue.
    void Update() override;
    // Pauses the sound only when a menu opens from live play, and resumes it
    // only when the menu closes back to it.
    void SetMode(int newMode, int oldMode) override;

private:
    int m_goals[2] = {0, 0};
};
