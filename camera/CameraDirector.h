#pragma once
// The camera director: which category of camera state it runs. Stand-in
// until the directed cameras land: the play category unless told otherwise
// (a presentation sets it aside while it runs).
class CameraDirector {
public:
    // The current camera state is of the play category.
    static bool IsPlayState() { return ms_playState; }
    static void SetPlayState(bool play) { ms_playState = play; }

private:
    static inline bool ms_playState = true;
};
