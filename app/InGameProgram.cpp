#include "app/InGameProgram.h"

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProgramManager.h"

InGameProgram::InGameProgram() { gPhaseLoading = 0; }

InGameProgram::~InGameProgram() = default;

void InGameProgram::StartOfMatch() { LogPrintf(kLogInfo, "Match: kick-off\n"); }

void InGameProgram::Update() {
    if (m_requestedMode != 0) {
        m_mode = m_requestedMode;
        m_requestedMode = 0;
    }
    ProgramList::Update();
    if (++m_frames == kStandInMatchFrames) {
        LogPrintf(kLogInfo, "Match: full time after %d frames\n", m_frames);
        gProgramManager.RequestMenus();
    }
}
