#include "app/InGameProgram.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/MatchEvents.h"
#include "app/CommandLine.h"
#include "app/GameSettings.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "core/EventManager.h"

InGameProgram::InGameProgram() {
    gPhaseLoading = 0;
    // The match component will own this; until it exists the AI is built
    // with the in-game program, after the program manager gave it its heap.
    Ai::StartUp();
}

InGameProgram::~InGameProgram() { Ai::ShutDown(); }

void InGameProgram::StartOfMatch() { LogPrintf(kLogInfo, "Match: kick-off\n"); }

void InGameProgram::Update() {
    if (m_requestedMode != 0) {
        m_mode = m_requestedMode;
        m_requestedMode = 0;
    }
    ProgramList::Update();
    if (++m_frames == kStandInMatchFrames) {
        LogPrintf(kLogInfo, "Match: full time after %d frames\n", m_frames);
        // The match AI's game states will say this; the stand-in match's
        // outcome is decided at full time.
        EventManager::ms_instance.Emit(MatchPhaseEvent{kMatchOutcomeDecided});
        gProgramManager.RequestMenus();
    }
}
