#pragma once
// The match's program. Stand-in until the in-game program lands: it holds the
// match mode and ends the match after a set number of frames by asking for
// the front end, which leaves the program.
#include "ai/framework/AcKnowledge.h"
#include "ai/framework/StandInTeamSide.h"
#include "app/Program.h"

class InGameProgram : public ProgramList {
public:
    // Frames the stand-in match lasts.
    static constexpr int kStandInMatchFrames = 150;

    // Loads the match; clears gPhaseLoading at its end.
    InGameProgram();
    ~InGameProgram() override;
    void Update() override;

    // The start-of-match set-up, after the phase change.
    void StartOfMatch();

    int GetMode() const { return m_mode; }
    // Applied at the next update.
    void RequestMode(int mode) { m_requestedMode = mode; }

    // Until the AI's teams exist, the two sides the chosen-action bridge
    // serves (0 home, 1 away).
    const Ai::StandInTeamSide& Side(int side) const { return m_sides[side ? 1 : 0]; }

private:
    // Logs a side's record when the action chooser changed it.
    void LogChosenAction(int side);

    int m_mode = kModePlay;
    int m_requestedMode = 0;
    int m_frames = 0;
    // The AI game will hold these.
    Ai::AcKnowledge m_acKnowledge;
    Ai::StandInTeamSide m_sides[2];
    struct Logged {
        int32_t kind = -1;
        float speed = -1.0f, strength = 0.0f, x = 0.0f, z = 0.0f;
    } m_logged[2];
};
