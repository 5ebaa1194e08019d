#pragma once
// Every player's tackle brain: frame by frame it decides whether to tackle
// the opponent on the ball, with which tackle and when. Besides the
// considered tackle (the chooser: willingness, a countdown, the scoring of
// the allowed types and the pick) it keeps a quick intercept tackle, armed
// for the nearest defender when the carrier's touch sends the ball astray.
// A human defender in the defending default role and a defensive assister
// are served by the tackle assist instead, which tackles for them when the
// ball comes into reach. Player::UpdateTackleDecision asks them once a frame.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/TackleSupport.h"
#include "core/Vector3.h"

namespace Ai {

class PaOneTime;
class PaTackle;
class Player;
class PlayerAction;
class TackleBrain;

// The considered tackle: willingness, countdown, scoring and the pick.
struct TackleChooser {
    TackleSituation situation;
    TackleBrain* brain = nullptr;
    int32_t state = -1;
    int32_t countdown = 0;
    int32_t nextType = 0;
    int32_t scoredCount = 0;
    float scores[6] = {};
    float urgentScores[6] = {};
    int32_t stamps[6] = {};
    int32_t passesLeft = 0;
    int32_t typesPerFrame = 1;
    float startTime = -9e20f;
    float willingness = 0.0f;
    float commitThreshold = 0.0f;
    float foulThreshold = 0.0f;
    float spare[2] = {1.0f, 1.0f};
};

// The quick tackle at a touch gone astray.
struct InterceptTackle {
    TackleBrain* brain = nullptr;
    int32_t state = 0;
    float stateTime = -9e20f;
    int32_t tries[2] = {0, 0};
    int32_t next = 0;
};

struct TackleDesire {
    Player* player = nullptr;
    TackleBrain* owner = nullptr;
    float desire = 0.0f;
    float refreshTime = -9e20f;
};

class TackleBrain {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    enum Mode : int32_t { kModeUnset = -1, kModeOutfield = 0, kModeKeeper = 1, kModeComputerOnly = 2 };
    // Why the last frame was refused; kEligible when it was not.
    enum Reason : int32_t {
        kInjured = 0,
        kNoTarget = 1,
        kNewTarget = 2,
        kBallHigh = 3,
        kTeamMateTackling = 4,
        kPaused = 5,
        kKeeperOnBall = 6,
        kAssisterPassPending = 7,
        kNearPassStart = 8,
        kNearPassEnd = 9,
        kBeingTackled = 10,
        kBallTooFar = 11,
        kOwnPossession = 12,
        kTrackedTackleTeamMate = 13,
        kBusy = 14,
        kEligible = 15
    };
    // The tackle assist's own reasons.
    enum AssistReason : int32_t {
        kAssistNoTarget = 1,
        kAssistBallFar = 2,
        kAssistTargetStriking = 4,
        kAssistKeeperOnBall = 5,
        kAssistBusy = 6,
        kAssistLyingDown = 7,
        kAssistTargetFacingAway = 8,
        kAssistRoleNew = 9,
        kAssistNotFacingBall = 10,
        kAssistBallHigh = 11,
        kAssistEligible = 12
    };
    enum ChooserState : int32_t {
        kChooserIdle = 0,
        kChooserWaiting = 1,
        kChooserTargetChanged = 2,
        kChooserWaited = 3,
        kChooserCountdown = 5,
        kChooserSituation = 6,
        kChooserScoring = 7,
        kChooserPicking = 8,
        kChooserStarted = 9,
        kChooserStartedFoul = 10
    };
    enum InterceptState : int32_t {
        kInterceptIdle = 0,
        kInterceptArmed = 1,
        kInterceptStarted = 2,
        kInterceptRefused = 3,
        kInterceptGivenUp = 4,
        kInterceptNotFeasible = 5,
        kInterceptTrying = 6
    };
    // How a made tackle is checked: its approach, the free tackle along its
    // aim, or the approach else the free tackle.
    enum CheckMode : int32_t { kCheckApproach = 0, kCheckFree = 1, kCheckApproachOrFree = 2 };
    static constexpr int32_t kRowCount = 8;
    // After a considered tackle, and after an intercept tackle (seconds).
    static constexpr float kTacklePause = 3.0f;
    static constexpr float kInterceptPause = 2.5f;
    // Tackle decisions on (the game) or skipped (a comparison run).
    static bool ms_enabled;

    TackleBrain(Player* player, int32_t mode);
    ~TackleBrain();
    TackleBrain(const TackleBrain&) = delete;
    TackleBrain& operator=(const TackleBrain&) = delete;

    // Also sets the default row: 4 for modes 0 and 2, 6 for the keeper.
    void SetMode(int32_t mode);
    // The frame's decision: a tackle to start at once, or null.
    PlayerAction* Update();
    // The chooser waits again, the assist counter restarts, and an intercept
    // that did not start a tackle goes idle.
    void Reset();
    // A touch of the ball (once per AI time): when the player is this
    // brain's target, the desire is refreshed and the chooser restarts its
    // wait.
    void OnTargetChanged(Player* player);

    // Every ball control's entry: when the touch went astray the nearest
    // opponent of the toucher within 4 m of the touch point is armed.
    static void ArmInterceptTackle(PaOneTime* action);
    // Builds the type's tackle and checks it; on success the team's attempt
    // statistics count it (unless the tackle is not counted) and the
    // player's tackle pause runs for at least 3 s. Null when it fails.
    static PaTackle* CreateTackle(Player* player, Player* target, int32_t type, int32_t checkMode);
    // The check alone (no statistics, no pause).
    static bool CheckTackle(PaTackle* tackle, int32_t checkMode);
    // The tackle assist of a human defender or a defensive assister: runs
    // every third frame; a tackle started for him, or null.
    static PlayerAction* RunTackleAssist(Player* player);
    // The opponent on the ball as the player sees it: the holder (else the
    // second holder), else the reception's winner, else the player of the
    // first ball user; null when that is not an opponent.
    static Player* FindTarget(const Player* player);
    // Another player of the target's team stands nearer to the tackler than
    // the ball and within 1 m of the line towards it.
    static bool IsLineBlocked(const Player* tackler, const Player* target);
    // The allowed-types table (rows 0-7 by type index).
    static bool IsTypeAllowed(int32_t row, int32_t type);
    static int32_t GetAllowedCount(int32_t row);
    // A type's willingness at the tackling ability.
    static float GetTypeWillingness(int32_t type, float tackling);
    static float GetMaxBallDistance(int32_t mode);
    // A human side, or a match skill level above 0, picks the sharper
    // timing and desire.
    static bool IsSharpMode(const Player* player);
    // clamp(t, 0, span) / span; 0 or 1 for a span of 0.
    static float Ramp(float t, float span);

    // ---- Queries ----
    Player* GetPlayer() const { return m_pPlayer; }
    int32_t GetMode() const { return m_mode; }
    Player* GetTarget() const { return m_pTarget; }
    int32_t GetReason() const { return m_reason; }
    int32_t GetRow() const { return m_row; }
    int32_t GetAvailableCount() const { return m_availableCount; }
    bool IsAvailable(int32_t type) const { return type >= 0 && type < 6 && m_available[type] != 0; }
    const TackleChooser& GetChooser() const { return m_chooser; }
    const InterceptTackle& GetIntercept() const { return m_intercept; }
    float GetDesire() const { return m_desire.desire; }
    // Tests and the bench set states directly.
    TackleChooser& EditChooser() { return m_chooser; }
    InterceptTackle& EditIntercept() { return m_intercept; }
    void SetDesire(float desire, float now) { m_desire.desire = desire, m_desire.refreshTime = now; }

private:
    int32_t CheckEligibility();
    void RefreshDesire();
    float ComputeDesire() const;
    bool IsDefensiveAssister() const;
    void StartConsideration();
    void ChooseRow();
    bool ChooseTypes();
    PlayerAction* RunChooser();
    PlayerAction* PickTackle();
    bool IsGoAhead() const;
    PlayerAction* RunIntercept();
    void ArmIntercept(float now);
    void ClearScores();

    Player* m_pPlayer;
    TackleChooser m_chooser;
    InterceptTackle m_intercept;
    TackleDesire m_desire;
    int32_t m_mode = kModeUnset;
    Player* m_pTarget = nullptr;
    Player* m_pPreviousTarget = nullptr;
    int32_t m_reason = kNoTarget;
    float m_lastTargetNotice = -9e20f;
    int32_t m_row = 4;
    int32_t m_available[6] = {};
    int32_t m_availableCount = 0;
};

// The due shot reaction of a computer defender runs before any tackle; the
// shot reactions fill this hook (none until they register).
using DueShotReactionHook = PlayerAction* (*)(Player* player);
void SetDueShotReactionHook(DueShotReactionHook hook);
DueShotReactionHook GetDueShotReactionHook();

}  // namespace Ai
