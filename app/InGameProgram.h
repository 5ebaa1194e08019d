#pragma once
// The match's program. Stand-in until the in-game program lands: it holds the
// match mode, runs the match AI every frame of play and ends the match after
// a set number of frames by asking for the front end, which leaves the
// program.
#include "app/Program.h"

class InGameProgram : public ProgramList {
public:
    // Frames the stand-in match lasts.
    static constexpr int kStandInMatchFrames = 150;

    // Loads the match and builds its AI; clears gPhaseLoading at its end.
    InGameProgram();
    // Ends the match and tears its AI down.
    ~InGameProgram() override;
    void Update() override;

    // The start-of-match set-up, after the phase change.
    void StartOfMatch();

    int GetMode() const { return m_mode; }
    // Applied at the next update.
    void RequestMode(int mode) { m_requestedMode = mode; }

private:
    int m_mode = kModePlay;
    int m_requestedMode = 0;
    int m_frames = 0;
    bool m_matchStarted = false;
};
