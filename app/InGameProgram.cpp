#include "app/InGameProgram.h"

#include "ai/framework/ActionChooser.h"
#include "ai/framework/AiGame.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/ProgramManager.h"
#include "data/MatchData.h"

namespace {

// A side with a controller of the match data on it is played by a human.
bool HumanSide(int side) {
    const int code = side == 0 ? MatchData::kSideHome : MatchData::kSideAway;
    for (int c = 0; c < MatchData::kNumControllers; ++c)
        if (gMatchData.GetControllerSide(c) == code) return true;
    return false;
}

}  // namespace

InGameProgram::InGameProgram() : m_sides{{0, HumanSide(0)}, {1, HumanSide(1)}} {
    gPhaseLoading = 0;
    // The match component will own this; until it exists the AI is built
    // with the in-game program, after the program manager gave it its heap.
    Ai::StartUp();
    // Ai::StartUp does this once the AI game exists (not on a restart): the
    // knowledge files load while the rest of the match is built.
    Ai::LoadAcKnowledge(m_acKnowledge, 0);
}

InGameProgram::~InGameProgram() {
    // Ai::EndMatch's, until it exists: the module's match ends (restart 0),
    // then the sides give their records back.
    Ai::EndActionChooser(0);
    m_sides[0].Release();
    m_sides[1].Release();
    Ai::ShutDown();
}

void InGameProgram::StartOfMatch() {
    // Ai::StartMatch's, until it exists: the action chooser starts with the
    // knowledge, then each side's set-up makes its record.
    Ai::StartActionChooser(m_acKnowledge, 0);
    m_sides[0].RefreshChosenActionRecord();
    m_sides[1].RefreshChosenActionRecord();
    LogPrintf(kLogInfo, "Match: kick-off\n");
}

void InGameProgram::Update() {
    if (m_requestedMode != 0) {
        m_mode = m_requestedMode;
        m_requestedMode = 0;
    }
    // Ai::Update's chosen-action step, until the AI game runs.
    Ai::ApplyChosenActions(&m_sides[0], &m_sides[1]);
    LogChosenAction(0);
    LogChosenAction(1);
    ProgramList::Update();
    if (++m_frames == kStandInMatchFrames) {
        LogPrintf(kLogInfo, "Match: full time after %d frames\n", m_frames);
        gProgramManager.RequestMenus();
    }
}

void InGameProgram::LogChosenAction(int side) {
    const Ai::ChosenActionRecord* record = m_sides[side].GetChosenActionRecord();
    if (record == nullptr) return;
    const Vector3& target = record->GetTargetPosition();
    Logged now{record->GetKind(), record->GetSpeedFactor(), record->GetStrength(), target.x, target.z};
    Logged& was = m_logged[side];
    if (now.kind == was.kind && now.speed == was.speed && now.strength == was.strength && now.x == was.x &&
        now.z == was.z)
        return;
    was = now;
    if (now.x == Ai::ChosenActionRecord::kUnset)
        LogPrintf(kLogInfo, "Match: side %d chosen action %d, speed %.2f, strength %.2f\n", side, now.kind, now.speed,
                  now.strength);
    else
        LogPrintf(kLogInfo, "Match: side %d chosen action %d, speed %.2f, strength %.2f, target (%.3f, %.3f)\n", side,
                  now.kind, now.speed, now.strength, now.x, now.z);
}
