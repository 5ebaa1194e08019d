#pragma once
// A player's marking duty: which opponent he marks and how, his fresh
// assessments of every opponent, and the rules that pick, keep, change and
// give up a target. It switches the player into the role that carries the
// duty out (MarkerRoles.h) or back to his default role. The team's side of
// marking is TeamMarking.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/ShowASide.h"
#include "ai/teamplay/TeamAssessments.h"
#include "core/Vector3.h"

namespace Ai {

class Player;
class PlayerBehaviour;
class TeamMarking;

class DefensiveCover {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    static constexpr int32_t kMaxOpponents = 11;
    static constexpr float kUnset = -9e20f;
    // Marking modes.
    enum : int32_t {
        kModeNone = -1,
        kModeClosePwb = 0,   // close marking of the key attacker
        kModeKey = 1,        // marking of the key attacker
        kModeOther = 2,      // marking of another opponent
        kModeSetPiece = 3,   // set-piece marking, the player keeps his role
        kModeAssist = 4,     // pressing the carrier for a human defender
    };

    struct Entry {
        float cover = 0.0f;
        float need = 0.0f;
        uint8_t fresh = 0;
    };

    explicit DefensiveCover(Player* player);

    // ---- Lifecycle hooks ----
    void Start();
    void Stop();
    // Every player role's entry: the target goes unless the role marks.
    void OnRoleChange(const PlayerBehaviour* role);
    // Every player action's entry: the target is released unless the action
    // is a block tackle or a pushed-aside reaction.
    void OnActionStart(const PlayerBehaviour* action);
    // A receiver takes back the target he had before.
    void RestoreMarkTarget();
    void ResetTimer();

    // The per-frame decision; true when it changed the player's role.
    bool Update();

    // ---- Targets ----
    void SetMarkTarget(Player* opponent, int32_t mode);
    void Release(Player* opponent);
    // Target and mode cleared without a role change.
    void ClearTarget();
    bool MayMark(const Player* opponent) const;
    bool IsMarkingKeyAttacker() const;
    Player* GetMarkTarget() const { return m_pTarget; }
    Player* GetPreviousTarget() const { return m_pPrevious; }
    int32_t GetMarkingMode() const { return m_mode; }
    bool IsStarted() const { return m_started != 0; }
    bool HasChanged() const { return m_changed != 0; }
    float GetReleaseTime() const { return m_releaseTime; }
    float GetDecisionTime() const { return m_decisionTime; }
    float GetLateralOffset() const { return m_lateralOffset; }

    // ---- Assessments ----
    const Entry& GetEntry(int32_t opponentIndex) const;
    void Forget(int32_t opponentIndex);
    bool IsFresh(const Player* opponent) const;
    float GetCoverRating(const Player* opponent) const;
    float GetNeed(const Player* opponent) const;
    // Computes the need and the cover rating of the opponent, stores them
    // fresh and hands them back.
    void Assess(Player* opponent, float* need = nullptr, float* coverRating = nullptr);
    // Re-assessed by every cover of the team that holds a fresh entry.
    static void ReassessEverywhere(TeamMarking& marking, Player* opponent);

    // ---- Marking parameters ----
    // Marking distance, point, the target's distance to it and the speed.
    void RefreshMarkingParameters();
    float GetMarkingDistance() const { return m_markingDistance; }
    const Vector3& GetMarkingPoint() const { return m_markingPoint; }
    float GetTargetDistance() const { return m_targetDistance; }
    float GetMarkingSpeed() const { return m_markingSpeed; }

    Player* GetPlayer() const { return m_pPlayer; }
    TeamMarking* GetTeamMarking() const;
    CoverAssessment& GetAssessment() { return m_assessment; }
    ShowASide& GetShowASide() { return m_showASide; }

    // The role class that carries out a mode (the default role for 3).
    static int32_t GetRoleForMode(int32_t mode, int32_t defaultRoleId);
    // Near and far marking distances of a mode.
    static void GetDistanceRange(int32_t mode, bool humanTeam, float& nearDistance, float& farDistance);
    // The marking speed for the unit direction to the marking point: c1 its
    // component towards the own goal along the length, c2 its cosine with
    // the way to the own goal centre.
    static float ComputeMarkingSpeed(float c1, float c2);
    // The cover rating from its factors (each 0..1).
    static float ComputeCoverRating(float closeness, float goalSide, float skill, float thirdMatch, float slotMatch,
                                    float continuity, bool injured);
    static float ComputeNeed(float danger, float closeness, float continuity, float coveredByOthers, bool injured);

    // Taking an opponent: the key attacker for a team without human
    // controllers (modes 0 or 1); anyone else, or the key attacker of a
    // human team, in the given mode when nobody marks him or the marker
    // gives him up. True when taken.
    bool TakeByComputerRule(Player* opponent);
    bool TakeByOtherRule(Player* opponent, int32_t mode);

private:
    void Scan();
    void ReExamine();
    void DropTarget();
    int32_t AllowedMarkers(const Player* opponent, bool existing) const;
    Vector3 ComputeMarkingPoint(float distance);
    bool ModeRoleMatches() const;
    void ApplyRoleForMode();
    void LogRefusal(const char* what) const;

    Player* m_pPlayer;
    Entry m_entries[kMaxOpponents];
    Player* m_pTarget = nullptr;
    Player* m_pPrevious = nullptr;
    int32_t m_mode = kModeNone;
    Vector3 m_markingPoint;
    float m_targetDistance = 0.0f;
    float m_markingDistance = 0.0f;
    float m_markingSpeed = 1.0f;
    float m_releaseTime = kUnset;
    CoverAssessment m_assessment;
    ShowASide m_showASide;
    uint8_t m_started = 0;
    uint8_t m_changed = 0;
    mutable uint8_t m_refusalLogged = 0;
    float m_decisionTime = kUnset;
    float m_lateralOffset = 0.0f;
    float m_lateralOffsetTime = kUnset;
};

}  // namespace Ai
