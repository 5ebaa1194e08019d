#pragma once
// The component that plays the match: it starts the match AI and the motion
// planning when it is made, runs one match frame in its update, pauses the
// AI while it is inactive (replays, the in-game menu) and resumes it when it
// is active again. Active in live play.
#include <cstdint>
#include <memory>

#include "anim/layer/FrameCard.h"
#include "app/ComputerManagers.h"
#include "app/ForcedSubstitution.h"
#include "app/MatchDigest.h"
#include "app/MatchReport.h"
#include "app/Program.h"
#include "scene/stadium/BallEntity.h"
#include "scene/stadium/PitchManager.h"

namespace MotionUnit {
class CPlanManager;
}

// The AI ball's state as the ball entity copies it (its source).
bool ReadAiBall(BallEntity::AiBallState& state);

class MatchProgram : public ModeProgram {
public:
    static constexpr int kMask = 9;

    // Starts the AI and the match.
    explicit MatchProgram(int mode);
    // Ends the match for good and shuts the AI down.
    ~MatchProgram() override;

    // One match frame.
    void Update() override;
    // Inactive: the AI pauses; active again: the crowd first, then the AI.
    void Activate() override;
    void Deactivate() override;
    // Leaving an instant replay shows the ball where the match left it.
    void SetMode(int newMode, int oldMode) override;

    // The match restart: the AI and the motion planning start again.
    void Restart();

    MotionUnit::CPlanManager* GetPlanManager() const { return m_pPlanManager; }
    const MatchDigest& GetDigest() const { return m_digest; }
    const MatchReport& GetReport() const { return m_report; }
    int GetFrameCount() const { return m_frames; }
    int GetHeldPlanFrames() const { return m_heldPlanFrames; }
    // The pitch's wear over the match clock (0-128), logged at each half.
    void SetWearFade(const PitchManager::WearFade& fade) { m_wear = fade; }
    int32_t GetWearIntensity() const { return m_wearIntensity; }

private:
    // The match's skeletons and their evaluations per match frame.
    void LogSkeletonReport() const;

    // The AI's start; the characters' entities are made (or, on a restart,
    // given back to the new characters) once the line-ups stand.
    void StartAi(bool restart);
    void EndAi(int restart);

    MatchDigest m_digest;
    MatchReport m_report;
    MotionUnit::CPlanManager* m_pPlanManager = nullptr;
    int m_frames = 0;
    uint64_t m_evaluationsAtStart = 0;
    uint64_t m_playbackEvaluationsAtStart = 0;
    // The motion database's animations, as the characters' replay records
    // name them.
    AL0_AnimationTable m_animationTable;
    int m_heldPlanFrames = 0;
    PitchManager::WearFade m_wear;
    int32_t m_wearIntensity = PitchManager::kFullIntensity;
    int32_t m_wearHalfLogged = -1;
    // FOOTBALL_SUBSTITUTE's substitution, asked once in live play.
    ForcedSubstitution m_forcedSubstitution;
    // The computer sides' late changes.
    ComputerManagers m_computerManagers;
};
