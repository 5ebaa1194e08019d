#pragma once
// The three replay components of the match, mode programs after the match
// program (app/InGameComponents.h): the recording of live play (mode 1), the
// automatic replay (mode 4), which rewinds the tape and plays it up to three
// times under the replay director, and the instant replay (mode 2), which the
// user drives with the pad while the replay panel shows.
#include <cstdint>
#include <memory>

#include "app/Program.h"
#include "screens/ReplayPanel.h"

class ReplayTape;
class ReplayDirector;
class ReplayEventLog;
class ReplayWorld;

class AutoReplay : public ModeProgram {
public:
    static constexpr int kMask = kModeAutoReplay;
    static constexpr const char* kDocument = "/config/autoreplaystatemachine.xml";
    // A goal plays three loops, other replays one (the last).
    static constexpr int32_t kLoops = 3;
    // How far a loop rewinds: at most 420 frames, 360 after a dead ball.
    static constexpr uint32_t kRewindFrames = 420, kDeadBallRewindFrames = 360;
    // The wipes: another loop follows, the replay ends.
    static constexpr int32_t kLoopWipe = 3, kEndWipe = 0;
    static inline AutoReplay* ms_pInstance = nullptr;

    // Reads the director's document and starts the event log listening.
    AutoReplay(int mode, ReplayTape& tape);
    ~AutoReplay() override;
    void Update() override;
    void Activate() override { Start(); }
    void Deactivate() override { End(); }

    void Start();
    void StartLoop();
    void End();
    // CROSS on a pad the AI lets skip: the wipe back and live play.
    void CheckSkip();
    // The frame the tape's playback stands at.
    uint32_t GetCurrentFrame() const;
    // The director's states take the loaded cameras (once they are loaded).
    void BindCameras();

    bool IsPlaying() const { return m_playing; }
    // The director's playback speed.
    float GetSpeed() const;
    int32_t GetLoop() const { return m_loop; }
    ReplayDirector& GetDirector() { return *m_director; }
    ReplayEventLog& GetEventLog() { return *m_log; }
    // Frames played by automatic replays this match, and replays started.
    int32_t GetFramesShown() const { return m_frames; }
    int32_t GetReplayCount() const { return m_replays; }

private:
    std::unique_ptr<ReplayWorld> m_world;
    std::unique_ptr<ReplayDirector> m_director;
    std::unique_ptr<ReplayEventLog> m_log;
    ReplayTape& m_tape;
    int32_t m_loop = 0;
    bool m_playing = false;
    int32_t m_frames = 0;
    int32_t m_replays = 0;
};

class InstantReplay : public ModeProgram {
public:
    static constexpr int kMask = kModeInstantReplay;
    // Speed modes: paused, fast forward, fast back, play, slow forward, slow
    // back, the stick's speed.
    enum SpeedMode : int32_t { kPaused, kFast, kFastBack, kPlay, kSlow, kSlowBack, kStick };
    // A stick inside this deflection leaves the speed alone.
    static constexpr float kStickDeadZone = 0.15f;
    static inline InstantReplay* ms_pInstance = nullptr;

    InstantReplay(int mode, ReplayTape& tape);
    ~InstantReplay() override;
    void Update() override;
    void Activate() override { Start(); }
    void Deactivate() override { End(); }

    void Start();
    void End();
    // Modes 0-6 (6 takes `speed`); another number is kept without a speed.
    void SetSpeedMode(int32_t mode, float speed = 0.0f);
    // The button on the replay's pad: pressed this frame, held.
    bool IsPressed(uint16_t mask) const;
    bool IsHeld(uint16_t mask) const;
    // The pad's stick beyond its dead zone, 0 inside it.
    float StickSpeed() const;

    bool IsPlaying() const { return m_playing; }
    int32_t GetSpeedMode() const { return m_speedMode; }
    // Frames a frame (the tape's shown speed once it played).
    float GetSpeed() const;
    float GetModeSpeed() const { return m_speed; }
    bool IsPanelHidden() const { return m_panelHidden; }
    const ReplayPanel& GetPanel() const { return m_panel; }
    // The panel the frame's update left, drawn in a list of its own queued
    // on the main area: the frame's draw list calls it after the scene,
    // which would cover it if the update queued it.
    void DrawPanel();

private:
    int32_t Pad() const;

    ReplayPanel m_panel{1};
    ReplayTape& m_tape;
    bool m_playing = false;
    int32_t m_speedMode = kPaused;
    float m_speed = 0.0f;
    bool m_panelHidden = false;
    bool m_panelDue = false;
};

class ReplayRecording : public ModeProgram {
public:
    static constexpr int kMask = kModePlay;
    ReplayRecording(int mode, ReplayTape& tape) : ModeProgram(mode, kMask), m_tape(tape) {}
    void Update() override;

private:
    ReplayTape& m_tape;
    int32_t m_lastState = -1;
};
