#pragma once
// Which player each of a side's human controllers drives: on the user's
// switch, when a set piece hands the ball to a new player, and automatically
// in normal play for controllers whose automatic switching is on. Every
// candidate is scored by its distance to a target point near the ball
// (lower is better); a controller takes the best one it has not just left,
// and the switcher remembers per controller and player when the controller
// left him, so that control does not bounce straight back.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "core/Vector3.h"

namespace Ai {

class Controller;
class Player;
class Team;

class PlayerSwitcher {
public:
    static constexpr int32_t kControllerSlots = 8;
    static constexpr int32_t kPlayerSlots = 11;
    static constexpr float kIdleThreshold = 0.8f;
    static constexpr float kIdleAfterSwitch = 1.5f;
    static constexpr float kSwitchMargin = 6.0f;
    static constexpr float kUnsetScore = 9e20f;

    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    explicit PlayerSwitcher(Team* team);
    ~PlayerSwitcher();
    PlayerSwitcher(const PlayerSwitcher&) = delete;
    PlayerSwitcher& operator=(const PlayerSwitcher&) = delete;

    // The squad on the pitch changed: the candidates are the side's players
    // again.
    void Rebuild();
    // A team-role change: every time forgotten, the thresholds back to their
    // defaults, and a pending switch when the new role is a set piece's.
    void Reset();
    // Per frame: the automatic switch in normal play, else the pending
    // set-piece switch.
    void Update();
    // The player the controller switches to, or none. The direction is the
    // user's stick on the ground (zero for automatic switches).
    Player* SelectPlayer(Controller* controller, const Vector3& direction, bool forBall);
    // Every controller of both sides forgets whom it left (after a pass or a
    // shot).
    static void ResetAll();
    void ResetController(const Controller* controller);
    // The controller keeps its player while he makes a tackle input: no
    // automatic switch takes him away until his action is over.
    void LockTo(const Controller* controller);
    bool IsLocked(const Controller* controller) const;
    // Whether the player who matters for the ball now belongs to the side;
    // evaluated at most once per AI time.
    bool IsBallOurs();

    // The controller left the player (he lost it to another player).
    void StopRecordFor(Player* player);

    // ---- For the harness and tests ----
    Vector3 ComputeTargetPoint(bool ours) const;
    // Scores and sorts the candidates (lower first).
    void ComputeScores(const Vector3& direction, bool forBall);
    int32_t GetCandidateCount() const { return m_count; }
    Player* GetCandidate(int32_t index) const { return m_candidates[index].player; }
    float GetCandidateScore(int32_t index) const { return m_candidates[index].score; }
    float GetScoreOf(const Player* player) const;
    float GetIdleThreshold() const { return m_idleThreshold; }
    float GetSwitchMargin() const { return m_switchMargin; }
    bool IsSwitchPending() const { return m_pending != 0; }
    void SetSwitchPending(bool pending) { m_pending = pending ? 1 : 0; }
    float GetLeftTime(int32_t controllerSlot, int32_t playerSlot) const {
        return m_leftTimes[controllerSlot][playerSlot];
    }
    float GetLastSwitchTime(int32_t controllerSlot) const { return m_lastSwitch[controllerSlot]; }
    // The memory a controller keeps of a player it left: 0.4 s in normal
    // play for a side's only controller, 0.7 s with several, 1.0 s outside
    // normal play.
    float GetMemoryTime() const;
    Team* GetTeam() const { return m_pTeam; }
    // The match-clock time of the controller's last input.
    float GetLastInputTime(int32_t controllerSlot) const { return m_lastInput[controllerSlot]; }

private:
    struct Candidate {
        float score;
        Player* player;
    };

    void ForgetStaleControllers();
    void AutomaticSwitch();
    void PendingSwitch();
    void NoteInputs();
    static int32_t SlotOf(const Controller* controller);

    Candidate* m_candidates = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    Team* m_pTeam;
    float m_idleThreshold = kIdleThreshold;
    float m_switchMargin = kSwitchMargin;
    float m_lastOwnershipCheck = -9e20f;
    float m_lastSwitch[kControllerSlots];
    float m_leftTimes[kControllerSlots][kPlayerSlots];
    float m_lastInput[kControllerSlots];
    int32_t m_pending = 0;
    int32_t m_ballOurs = 0;
    uint8_t m_locked[kControllerSlots] = {};
};

}  // namespace Ai
