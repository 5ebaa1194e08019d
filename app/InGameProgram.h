#pragma once
// The match's program. Its constructor builds the match (InGameResources.cpp)
// and creates the components in list order; once a frame it applies a
// requested match mode, lets the components update and builds the frame's
// draw list. It holds the match mode (app/Program.h), which decides which
// components are active: START opens the pause menu, SELECT on controller 0
// toggles the instant replay, a pad pulled out opens the controller menu, and
// the pause menu's restart starts the match again in place.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Program.h"
#include "scene/stadium/PitchManager.h"

class BallEntity;
class DynamicPitchSkidManager;
class CollisionSet;
class CrowdManager;
class MatchProgram;
class ViewPort;
class InGameMenus;
class InstantReplay;
class AutoReplay;
class CameraManager;
class InGameOverlay;
class ReplayTape;
class ScreenBufferTextures;
class InGameScene;
class GoalNetEntity;
class StadiumScreenEntity;
class StadiumEntity;
class LinesmanFlags;

class InGameProgram : public ProgramList {
public:
    // Builds the match; clears gPhaseLoading at its end.
    InGameProgram();
    // Takes the match down again, the components first.
    ~InGameProgram() override;
    void Update() override;

    // After the phase change: the replay buffers, the models, and the
    // start-of-match cut-scene.
    void SetUpMatchStart();

    int GetMode() const { return m_mode; }
    LinesmanFlags* GetLinesmanFlags() const { return m_pLinesmanFlags; }
    int GetPreviousMode() const { return m_previousMode; }
    bool IsModeChangePending() const { return m_modeChangePending != 0; }
    // Applied at the next update, before the components update. A request
    // for the current mode only clears the controllers' edges.
    void RequestMode(int mode);
    // Mode 2 unless the AI blocks replays.
    void StartInstantReplay();
    void CheckControllers();
    void OpenMenu();
    void CloseMenu();
    // Makes the in-game menus of a type and opens them (the end of a match).
    void OpenInGameMenus(int32_t type);
    // Set by the pause menu: the next update restarts the match in place.
    void RequestRestart() { m_restartRequested = 1; }
    bool IsSkipNextControllerCheck() const { return m_skipNextControllerCheck != 0; }
    void SkipNextControllerCheck() { m_skipNextControllerCheck = 1; }

    // Both teams' player-record slots the scene fills during the match.
    static void ClearTeamSlots();
    void RegisterSkidHandlers();
    void UnregisterSkidHandlers();

    ReplayTape& GetReplayTape() { return *m_pReplayTape; }
    MatchProgram* GetMatchProgram() const { return m_pMatchProgram; }
    InGameScene* GetScene() const { return m_pScene; }
    InstantReplay* GetInstantReplay() const { return m_pInstantReplay; }
    AutoReplay* GetAutoReplay() const { return m_pAutoReplay; }
    // "<picked stadium><suffix>", e.g. "stadiums/millbrook_d_c/".
    const char* GetStadiumFolder() const { return m_stadiumFolder; }
    // The three officials' appearance ids drawn for this match.
    const uint16_t* GetOfficialIds() const { return m_officialIds; }
    int GetOfficialKit() const { return m_officialKit; }
    int GetRestartCount() const { return m_restarts; }
    // Prints the wall time the match's frames took and its multiple of real
    // time, then runs as many updates with the match component inactive and
    // prints theirs. At the match's end.
    void ReportMatchTiming();
    int GetFrameCount() const { return m_frames; }
    // Frames the match component ran so far. For the match benchmark.
    int GetMatchFrameCount() const { return m_matchFrames; }

private:
    void RestartMatch();
    void CheckButtons();
    void ApplyModeChange();
    void BuildDrawList();
    void UpdateComponents();
    void OpenPauseMenu(int controller);
    void OpenControllerMenu();
    void PlayStartCutsceneIfStarting();

    int m_mode = kModePlay;
    int m_previousMode = 0;
    int m_modeChangePending = 0;
    int m_requestedMode = 0;
    int m_restartRequested = 0;
    int m_skipNextControllerCheck = 1;
    int m_frames = 0;
    int m_restarts = 0;
    int m_drawLists = 0;
    // Frames the match component ran and the wall time of those updates.
    int m_matchFrames = 0;
    double m_matchSeconds = 0.0;
    char m_stadiumFolder[80] = {};
    uint16_t m_officialIds[3] = {};
    int m_officialKit = 0;

    ReplayTape* m_pReplayTape = nullptr;
    MatchProgram* m_pMatchProgram = nullptr;
    InstantReplay* m_pInstantReplay = nullptr;
    AutoReplay* m_pAutoReplay = nullptr;
    CameraManager* m_pCameraManager = nullptr;
    // The display over the picture, drawn after the scene.
    InGameOverlay* m_pOverlay = nullptr;
    CollisionSet* m_pCollisionVolumes = nullptr;
    CrowdManager* m_pCrowd = nullptr;
    ScreenBufferTextures* m_pScreenBufferTextures = nullptr;
    InGameScene* m_pScene = nullptr;
    // The match's own viewport, over the main area: the scene is queued on
    // it. Registered with the view as the match is built, so that the menus
    // opened later are drawn over the picture rather than under it.
    ViewPort* m_pMatchViewPort = nullptr;
    // The goal nets over the goals' net mesh.
    std::vector<std::unique_ptr<GoalNetEntity>> m_nets;
    StadiumScreenEntity* m_pScreen = nullptr;
    // The floodlights' lens flares.
    StadiumEntity* m_pStadium = nullptr;
    // The linesmen's flags.
    LinesmanFlags* m_pLinesmanFlags = nullptr;
    DynamicPitchSkidManager* m_pSkids = nullptr;
    // The match's stripe pattern (-1: none) and wear fade.
    PitchManager::Choice m_pitch;
    PitchManager::WearFade m_wearFade;
    // Clear while the timing report runs frames outside the frame loop,
    // which neither swaps the packet heap nor sends the viewports' lists.
    bool m_drawing = true;
};

// Whether the automatic or the instant replay is playing.
bool IsReplayPlaying();
// The running replay's playback speed; 1 when none runs.
float GetReplayTimeScale();
// Controller n is pad device n.
inline int ControllerToPadIndex(int controller) { return controller; }

// 1 while the pause or the controller menu is open.
extern int gInGameMenuOpen;
// The pad that opened the pause menu; 0xFF for none.
extern uint8_t gMenuControllingPad;
// Set by the AI while replays must not start.
extern int gReplaysBlocked;
// Kept by the instant replay component.
extern int gInstantReplayAvailable;
extern int gInstantReplayToggled;
