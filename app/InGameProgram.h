#pragma once
// The match's program. Stand-in until the in-game program lands: it holds the
// match mode, runs the match AI every frame of play and ends the match after
// a set number of frames by asking for the front end, which leaves the
// program.
#include <cstdint>

#include "app/Program.h"

namespace MotionUnit {
class CPlanManager;
}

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
    // The match's skeletons and their evaluations per frame of play.
    void LogSkeletonReport() const;

    int m_mode = kModePlay;
    int m_requestedMode = 0;
    int m_frames = 0;
    bool m_matchStarted = false;
    int m_playFrames = 0;
    uint64_t m_evaluationsAtStart = 0;
    // The match's motion-plan manager, owned for the match's life.
    MotionUnit::CPlanManager* m_pPlanManager = nullptr;
};
