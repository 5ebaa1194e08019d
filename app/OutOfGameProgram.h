#pragma once
// The front end's program. Stand-in until the out-of-game programs land: the
// menus' per-frame processing (which counts the launcher's idle time-out) and
// the menu module's frame; the module chooses the next match and asks for it.
#include "app/Program.h"

class OutOfGameProgram : public ProgramList {
public:
    OutOfGameProgram();
    ~OutOfGameProgram() override;
    void Update() override;

    int FramesRun() const { return m_frames; }

private:
    int m_frames = 0;
};

// The menu module's per-frame entry, looked up in "ogmenus" by this name.
extern "C" {
using OgMenusFrameFunction = void (*)(int frame);
}
constexpr const char* kOgMenusFrameSymbol = "OgMenusFrame";
