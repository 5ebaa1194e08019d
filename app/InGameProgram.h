#pragma once
// The match's program. Stand-in until the in-game program lands: it holds the
// match mode, runs the match AI every frame of play, stands the AI still
// while an automatic replay plays (a fixed few seconds), and runs until the
// AI's end of match asks for the front end, which leaves the program.
#include "app/Program.h"

namespace MotionUnit {
class CPlanManager;
}

class InGameProgram : public ProgramList {
public:
    // Seconds an automatic replay lasts until the replay tape lands.
    static constexpr float kStandInReplaySeconds = 3.0f;

    // Loads the match and builds its AI; clears gPhaseLoading at its end.
    InGameProgram();
    // Ends the match and tears its AI down.
    ~InGameProgram() override;
    void Update() override;

    // The start-of-match set-up, after the phase change: the match starts
    // and its opening cut-scene plays.
    void StartOfMatch();

    int GetMode() const { return m_mode; }
    // Applied at the next update.
    void RequestMode(int mode) { m_requestedMode = mode; }

private:
    // A requested mode takes effect: the AI pauses for a replay and resumes
    // after it.
    void ApplyMode(int mode);

    int m_mode = kModePlay;
    int m_requestedMode = 0;
    int m_frames = 0;
    // Frames left of the automatic replay.
    int m_replayFrames = 0;
    bool m_matchStarted = false;
    // The match's motion-plan manager, owned for the match's life.
    MotionUnit::CPlanManager* m_pPlanManager = nullptr;
};
