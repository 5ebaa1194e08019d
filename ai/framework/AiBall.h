#pragma once
// The AI's view of the one match ball. It owns the physical ball and is its
// environment (random numbers, goal-mouth and goal-frame notices, body
// contacts); it keeps who holds the ball and who touched it, how it was last
// released, the pending kick or strike of an action, the prediction of where
// and when the ball leaves the pitch, and it detects the ball leaving, which
// makes the goal, end-of-period or out-of-play decision. It is the one place
// where the AI's notion of possession changes.
#include <cstdint>

#include "ai/framework/ActionList.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/PassTally.h"
#include "ai/framework/ShotTally.h"
#include "ball/BallPhysics.h"
#include "core/Vector3.h"

class BallLaunch;

namespace Ai {

class Ball;
class BallTrajectory;
class Character;
class ExtraAction;
class Player;
class PlayerAction;

// The ball's touch history: counted references to the last three actions
// that kicked or struck it, newest first, with a link to its ball. Its
// per-frame update does nothing.
class BallTouchList : public ActionList {
public:
    explicit BallTouchList(Ball* owner) : ActionList(3), m_pOwner(owner) {}
    void Refresh() override {}
    Ball* GetOwner() const { return m_pOwner; }

private:
    Ball* m_pOwner;
};

// The kick or strike an action asked for, launched once its launch reports
// itself solved.
class PendingBallLaunch {
public:
    PendingBallLaunch();
    ~PendingBallLaunch();
    PendingBallLaunch(const PendingBallLaunch&) = delete;
    PendingBallLaunch& operator=(const PendingBallLaunch&) = delete;

    bool IsReady() const;
    // Forgets the action, clears the launch's solved flag and both bytes.
    void Clear();

    PlayerAction* m_pAction = nullptr;
    BallLaunch* m_pLaunch;
    uint8_t m_strikeFlag = 0;
    uint8_t m_isStrike = 0;
};

class Ball : public BallEnvironment {
public:
    static constexpr float kRadius = 0.108f;
    static constexpr int32_t kMaxBallUsers = 4;
    static constexpr int32_t kTouchListSize = 8;
    static constexpr float kUnset = -9e20f;
    // A goal needs the ball out within this long of passing between the posts.
    static constexpr float kGoalMouthWindow = 0.05f;
    // How long a kick without an action, or a strike, keeps clear of its
    // kicker's body.
    static constexpr float kKickerClearSeconds = 0.1f;
    // A penalty shoot-out's drop sends the ball along the holder's facing.
    static constexpr float kShootoutDropSpeed = 12.0f;

    // Possession states.
    enum : int32_t { kNoPossession = 0, kLoose = 1, kHeld = 2, kPlayedByAction = 3 };
    // Release kinds: how the ball last left a player (4 is never set).
    enum : int32_t {
        kReleaseNone = -1,
        kReleaseKicked = 0,
        kReleaseStruck = 1,
        kReleaseBodyCollision = 2,
        kReleaseOfficial = 3,
        kReleaseSetLoose = 5,
        kReleaseGoalFrame = 6,
    };

    // One touch of the ball, newest first in the touch list.
    struct TouchRecord {
        const ClassRecord* action = nullptr;  // the touching action's class
        Player* player = nullptr;
    };

    // The frame rate comes from the program running the match and the goals
    // from the AI pitch; loads the launch networks.
    explicit Ball(float radius);
    ~Ball() override;
    Ball(const Ball&) = delete;
    Ball& operator=(const Ball&) = delete;

    BallPhysics& GetPhysics() { return m_physics; }
    const BallPhysics& GetPhysics() const { return m_physics; }
    // The ball's skeleton and animations from the match's pack (the carrier
    // link); false (logged) when the pack lacks them.
    bool LoadResources(const AnimPack& pack) { return m_physics.LoadResources(pack); }
    float GetRadius() const { return m_radius; }

    // ---- Per frame ----
    // After the AI update: pending launch, reception start, physics step,
    // direction, out-of-play and goal check, holder-change stamp, time at
    // rest.
    void PostUpdate();
    // After motion: the held ball follows its holder's skeleton; forced, it
    // then lets go of the skeleton.
    void UpdateHeldBallPose(bool force);

    // ---- Launches and touches ----
    void Kick(PlayerAction* action, const BallLaunch& launch);
    void Strike(PlayerAction* action, const BallLaunch& launch, bool strikeFlag);
    void ExecuteKick();
    void ExecuteStrike();
    void UpdatePendingLaunch();
    // A player's body hit the ball (the player's ball-collision action).
    void OnPlayerCollision(PlayerAction* collision, bool redirect);
    // An official's body hit the ball (his ball-collision action, or none).
    void OnDeflection(ExtraAction* officialCollision, bool redirect = true);
    void SetPlayedByAction() { m_possessionState = kPlayedByAction; }
    // Release bookkeeping of every kick, strike, collision and contact.
    void ResetReception();
    // A second holder who no longer plays the ball (neither the possessor
    // nor on an action) lets it go.
    void LetGoOfAnIdleSecondHolder();
    // The deflection angle (once per AI time), the teams' and the tackle
    // contact's notices.
    void NoteTouch(Character* character);
    void EmitShotTouched(Player* player);
    void EmitKeeperTouch(Player* player);

    // ---- Possession ----
    // Mode 1 gives the ball to the character; any other mode makes it loose.
    void SetPossession(int32_t mode, Character* character);
    // The holder change with all its bookkeeping.
    void SetHolder(Character* holder, bool touchOnly);
    // The character takes hold of the ball (SetPossession (1, c)), or, with
    // none, the holder lets go of a loose ball.
    void SetHolder(Character* holder) {
        if (holder) {
            SetPossession(1, holder);
        } else {
            SetPossession(0, nullptr);
            SetHolder(nullptr, true);
        }
    }
    // Sets the ball loose when the character holds it; 1 when it did.
    int32_t LosePossession(Character* character);
    // The holder lets go, unless the ball is not held and the call not forced.
    void Drop(bool forced);
    // The ball becomes loose as it flies now; reception starts at once or
    // after the delay.
    void SetLoose(float delay);
    // At rest at the position, loose, with no holder.
    void PlaceAt(const Vector3& position);
    // Full reset: references dropped, physical ball reset, holders and flags
    // cleared.
    void Reset();
    // A period starts: nothing played before it reaches anybody, and a pass
    // still open reached nobody.
    void StartPeriod();
    // A player leaves the pitch (taken off, sent off): no field keeps him.
    void ForgetCharacter(const Character* character);

    // ---- Exit prediction and goal detection ----
    void CalculatePrediction();
    // Recomputes the prediction unless it is current.
    void EnsurePrediction();
    void ClassifyPredictedExit();
    void CheckOutOfPlay();
    // Whether a ball centre lies outside the pitch grown by the radius.
    bool IsOutsidePitch(const BallVec& position) const;
    // The exit kind as a team sees it: as it is for team 0, shifted by 4
    // (modulo 8) for team 1; -1 stays -1.
    static int32_t ExitKindForTeam(int32_t kind, int32_t team);
    // The goal's credited player for the current touch history.
    Player* FindGoalScorer() const;

    // ---- Queries ----
    float GetTimeSinceHolderChange() const;
    // None while the physical ball is at rest; else the own trajectory,
    // recomputed first when stale.
    BallTrajectory* GetTrajectory();
    void RefreshTrajectory();
    float GetTimeToRest() const;
    bool IsFreeForContact() const;

    Character* GetHolder() const { return m_pHolder; }
    Character* GetSecondHolder() const { return m_pSecondHolder; }
    Character* GetLastHolder() const { return m_pLastHolder; }
    // The last toucher: the player who last kicked, struck or took the ball.
    Character* GetLastPlayedBy() const { return m_pLastPlayedBy; }
    void SetLastPlayedBy(Character* character) { m_pLastPlayedBy = character; }
    // A kick made without an action (the kick-off's stand-in) names its
    // kicker here, and every strike its striker: the ball does not meet his
    // body while it leaves his foot (his follow-through).
    void LeaveKicker(Character* kicker);
    bool IsLeavingKicker(const Character* character) const;
    Character* GetLastOutfieldToucher() const { return m_pLastOutfieldToucher; }
    int32_t GetPossessionState() const { return m_possessionState; }
    void SetPossessionState(int32_t state) { m_possessionState = state; }
    int32_t GetHolderChangeKind() const { return m_holderChangeKind; }
    int32_t GetLastContactKind() const { return m_lastContactKind; }
    void SetLastContactKind(int32_t kind) { m_lastContactKind = kind; }
    float GetFreeTime() const { return m_freeTime; }
    // AI time of the last kick, strike, drop, deflection or change of holder.
    float GetLastEventTime() const { return m_releaseTime; }
    float GetReleaseTime() const { return m_releaseTime; }
    // The match's passes, settled by the touches and decisions seen here.
    PassTally& GetPassTally() { return m_passTally; }
    // The match's shots, settled the same way.
    ShotTally& GetShotTally() { return m_shotTally; }
    int32_t GetReleaseKind() const { return m_releaseKind; }
    int32_t GetCleanRelease() const { return m_cleanRelease; }
    float GetGoalFrameContactTime() const { return m_goalFrameContactTime; }
    float GetTimeAtRest() const { return m_timeAtRest; }
    const Vector3& GetDirection() const { return m_direction; }
    const Vector3& GetPreviousDirection() const { return m_previousDirection; }
    float GetDeflectionTime() const { return m_deflectionTime; }
    float GetDeflectionAngle() const { return m_deflectionAngle; }
    bool IsExitPredicted() const { return m_exitPredicted != 0; }
    bool IsOutOfPlay() const { return m_outOfPlay != 0; }
    bool WillGoOut() const { return m_willGoOut != 0; }
    bool IsKickedFromOutside() const { return m_kickedFromOutside != 0; }
    float GetPredictedExitTime() const { return m_predictedExitTime; }
    const Vector3& GetPredictedExitPoint() const { return m_predictedExitPoint; }
    int32_t GetPredictedExitSample() const { return m_predictedExitSample; }
    int32_t GetPredictedExitKind() const { return m_predictedExitKind; }
    int32_t GetPossessionFlag() const { return m_possessionFlag; }
    void SetPossessionFlag(int32_t flag) { m_possessionFlag = flag; }
    int32_t GetGoalMouthEntry() const { return m_goalMouthEntry; }
    float GetGoalMouthEntryTime() const { return m_goalMouthEntryTime; }
    int32_t GetSetPieceTaken() const { return m_setPieceTaken; }
    void SetSetPieceTaken(int32_t taken) { m_setPieceTaken = taken; }
    // The last goalkeeper's hold of the ball in his hands: his team and the
    // AI time he took it (-1 and -9e20 before any).
    void SetKeeperHold(int32_t team, float time) { m_keeperHoldTeam = team, m_keeperHoldTime = time; }
    int32_t GetKeeperHoldTeam() const { return m_keeperHoldTeam; }
    float GetKeeperHoldTime() const { return m_keeperHoldTime; }
    int32_t GetContactThisFrame() const { return m_contactThisFrame; }
    ExtraAction* GetOfficialCollision() const { return m_pOfficialCollision; }
    const PendingBallLaunch& GetPendingLaunch() const { return m_pendingLaunch; }
    // Decisions this ball made (goal, end of period, out of play), for the log
    // and tests.
    int32_t GetDecisionCount() const { return m_decisions; }
    // The kind of the last one (RefereeDecision's kinds, 0 none) and the
    // player it credits (the scorer, or the last toucher of a ball out).
    int32_t GetLastDecisionKind() const { return m_lastDecisionKind; }
    Player* GetLastDecisionPlayer() const { return m_pLastDecisionPlayer; }

    // The player actions using the ball, first entry first; each holds a
    // reference while listed.
    void AddBallUser(PlayerAction* action);
    // Takes the action off the list (its reference is dropped last).
    void RemoveBallUser(PlayerAction* action);
    int32_t GetBallUserCount() const { return m_ballUserCount; }
    PlayerAction* GetBallUser(int32_t index) const { return m_pBallUsers[index]; }
    void ReleaseBallUsers();

    // The latest touches, newest first (the referee's and the assist's
    // record of class and player).
    void AddTouch(const ClassRecord* action, Player* player);
    int32_t GetTouchCount() const { return m_touchCount; }
    const TouchRecord& GetTouch(int32_t index) const { return m_touches[index]; }
    void ClearTouches() { m_touchCount = 0; }
    // The touch history: the actions that last touched the ball, newest first
    // (three at most).
    BallTouchList& GetLastTouchers() { return m_touchHistory; }
    const BallTouchList& GetLastTouchers() const { return m_touchHistory; }
    // Whether the touch at a position of the history still waits for the
    // player it reached: not yet named by a strike, and not older than the
    // last dead ball (out of play, a goal, a new period).
    bool IsTouchOpen(int32_t position) const {
        return m_touchHistory.GetPushCount() - position > m_settledTouches;
    }
    // The touch at the position and every older one have reached somebody.
    void SettleTouches(int32_t position) {
        const int32_t pushed = m_touchHistory.GetPushCount() - position;
        if (pushed > m_settledTouches) m_settledTouches = pushed;
    }

    // The contact-allowed byte the ball physics reads.
    bool AllowsContacts() const { return m_allowContacts != 0; }
    void SetAllowsContacts(bool allow) { m_allowContacts = allow ? 1 : 0; }
    void SetKeepDeflection(bool keep) { m_keepDeflection = keep; }
    // The phase flag (0 while a launched ball's landing may be shown), the
    // follow flag (clear while a launched ball may be followed) and the
    // player who stands for the ball when nobody holds it or races to it.
    int32_t GetPhaseFlag() const { return m_phaseFlag; }
    void SetPhaseFlag(int32_t flag) { m_phaseFlag = flag; }
    uint8_t GetFollowFlag() const { return m_followFlag; }
    void SetFollowFlag(uint8_t flag) { m_followFlag = flag; }
    Player* GetFallbackPlayer() const { return m_pFallbackPlayer; }
    void SetFallbackPlayer(Player* player) { m_pFallbackPlayer = player; }
    // Goal-mouth notices seen this match.
    int32_t GetGoalNoticeCount() const { return m_goalNotices; }

    // ---- The physical ball's environment ----
    float Random01() override;
    bool BodyContactsAllowed() const override;
    bool TakeKeepDeflection() override;
    // The ball passed between the posts: the goal-mouth entry.
    void OnGoalLineCrossed(int goal) override;
    void NoteGoalMouthEntry();
    // 1 post, 2 crossbar.
    void OnGoalFrameContact(int part) override;
    // The players of both sides, home first, for body contacts.
    int CharacterCount() const override;
    BallCharacter* GetCharacter(int index) const override;
    const BallCharacter* Holder() const override;
    // The stadium's collision set the match build labelled "CollisionVolume".
    const CollisionSet* ResolveCollisionVolume() override;

private:
    void DirectionFromVelocity();
    void TellStateOfTouch(PlayerAction* action, Player* player);
    void StampHolder(Character* holder);
    void MakeDecision(int32_t kind, Player* credited);
    void LogPrediction();
    // 1 or 2 crossings before a flight counts as leaving.
    int32_t CrossingsNeeded() const;
    bool InThrowInWindow() const;

    float m_radius;
    BallPhysics m_physics;
    Vector3 m_direction{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_previousDirection{1.0f, 0.0f, 0.0f, 1.0f};
    Character* m_pHolder = nullptr;
    Character* m_pSecondHolder = nullptr;
    float m_holderChangeTime = 0.0f;
    float m_timeAtRest = 0.0f;
    Character* m_pLastPlayedBy = nullptr;
    Character* m_pLeftKicker = nullptr;
    float m_kickerLeftUntil = -1.0f;
    Character* m_pLastOutfieldToucher = nullptr;
    Character* m_pLastToucherSeen = nullptr;
    PassTally m_passTally;
    ShotTally m_shotTally;
    int32_t m_cleanRelease = 2;
    float m_releaseTime = kUnset;
    float m_goalFrameContactTime = kUnset;
    BallTouchList m_touchHistory;
    uint8_t m_allowContacts = 1;
    PendingBallLaunch m_pendingLaunch;
    int32_t m_releaseKind = kReleaseNone;
    int32_t m_possessionState = kNoPossession;
    uint8_t m_trajectoryValid = 0;
    BallTrajectory* m_pTrajectory = nullptr;
    uint8_t m_exitPredicted = 0;
    uint8_t m_outOfPlay = 0;
    uint8_t m_willGoOut = 0;
    uint8_t m_kickedFromOutside = 0;
    float m_predictedExitTime = -1.0f;
    Vector3 m_predictedExitPoint;
    int32_t m_predictedExitSample = -1;
    int32_t m_predictedExitKind = -1;
    ExtraAction* m_pOfficialCollision = nullptr;
    int32_t m_possessionFlag = 0;
    int32_t m_goalMouthEntry = 0;
    float m_goalMouthEntryTime = kUnset;
    int32_t m_setPieceTaken = 0;
    int32_t m_keeperHoldTeam = -1;
    float m_keeperHoldTime = -9e20f;
    float m_deflectionTime = kUnset;
    float m_deflectionAngle = 0.0f;
    int32_t m_contactThisFrame = 0;

    // What the rest of the match reads besides.
    Character* m_pLastHolder = nullptr;
    float m_lastHolderTime = 0.0f;
    Character* m_pStampedHolder = nullptr;
    int32_t m_holderChangeKind = 1;
    float m_freeTime = 0.0f;
    int32_t m_lastContactKind = 0;
    bool m_keepDeflection = false;
    PlayerAction* m_pBallUsers[kMaxBallUsers] = {};
    int32_t m_ballUserCount = 0;
    TouchRecord m_touches[kTouchListSize];
    int32_t m_touchCount = 0;
    int32_t m_goalNotices = 0;
    int32_t m_phaseFlag = 0;
    uint8_t m_followFlag = 0;
    Player* m_pFallbackPlayer = nullptr;
    int32_t m_decisions = 0;
    int32_t m_settledTouches = 0;  // the touch history's pushes settled
    int32_t m_lastDecisionKind = 0;
    Player* m_pLastDecisionPlayer = nullptr;
    int32_t m_loggedExitSample = -2;
    float m_loggedReleaseTime = 0.0f;
};

}  // namespace Ai
