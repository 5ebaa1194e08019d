#pragma once
// A player of one side: his team, his current role and action with their
// start and finish protocol, a pending role, the human controller, his
// database record and abilities, fatigue and the per-match bookkeeping.
#include <cstdint>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/Character.h"

struct StaticPlayerData;

namespace Ai {

class BallUserContext;
class Controller;
class DefensiveCover;
class FormationPosition;
class KeeperData;
class PlayerAction;
class PlayerBehaviour;
class PlayerRole;
class TackleBrain;
class Team;
class TeamMateAvoid;
class TeamRole;

// What a role keeps about the player while it is his role; cleared on every
// role entry.
struct PlayerRoleRecord {
    int32_t words[28];
};
static_assert(sizeof(PlayerRoleRecord) == 112, "the per-role record is 112 bytes");

// The computer shot reaction scheduled for the player (team play's
// ShotReactions.h): its index (-1 none) and the AI time it falls due.
struct ShotReactionSchedule {
    int32_t index = -1;
    float due = -9e20f;
};

// The team's player rotation's record of the player (team play's
// AbilityRotation): the match time he last held the ball or was reset, his
// total score (-9e20: not to be chosen) and its four components.
struct PlayerRotationRecord {
    float m_fSelectedTime = -9e20f;
    float m_fScore = 0.0f;
    float m_fAbilityScore = 0.0f;
    float m_fRoleValue = 0.0f;
    float m_fRecency = 0.0f;
    float m_fDistanceScore = 0.0f;
};

class Player : public Character {
public:
    static constexpr int32_t kKeeperRole = CLASS_PRKEEPER;
    static constexpr int32_t kDefaultRole = CLASS_PRDEFAULT;
    // Discipline states that take the player off: a second booking's red
    // card and a straight one (the referee's verdicts of the same values).
    enum : int32_t { kSentOffSecondBooking = 2, kSentOffStraightRed = 3 };

    explicit Player(Team* team);
    ~Player() override;

    // Set-up at match start: index, default role, whether the side is
    // computer-controlled; reinitialise: a line-up change, so the front team
    // role gives him a role at once.
    // recordSlot: the match data's squad slot holding his record, when it is
    // not his place in the line-up (a substitute brought on).
    void SetUp(int32_t index, int32_t defaultRoleId, bool computer, bool reinitialise, int32_t recordSlot = -1);
    // The per-match objects go (team release and player removal).
    void ReleaseMatchData();

    // ---- Frame ----
    void PreUpdate() override;
    void Update(int32_t skip) override;
    void PostUpdate() override;
    void UpdateFatigue(bool force);

    // ---- Roles and actions ----
    void SetRole(PlayerRole* role);
    void StartAction(PlayerAction* action);
    void FinishAction();
    void DiscardPendingRole();
    void RefreshRole();
    // Creates the role of the id and makes it his role; false when the id
    // makes nothing.
    bool ChangeRole(int32_t roleId);
    // Applied after the activity's update.
    void RequestRole(int32_t roleId) { m_requestedRoleId = roleId; }
    PlayerBehaviour* GetActivity() const;
    int32_t GetActivityId() const;
    int32_t GetCurrentRoleId() const;
    PlayerRole* GetCurrentRole() const { return m_pRole; }
    PlayerAction* GetCurrentAction() const { return m_pAction; }
    PlayerRole* GetPendingRole() const { return m_pPendingRole; }
    int32_t GetLastRoleId() const { return m_lastRoleId; }
    int32_t GetLastActionId() const { return m_lastActionId; }
    int32_t GetLastActivityId() const { return m_lastActivityId; }
    int32_t GetDefaultRoleId() const { return m_defaultRoleId; }
    void SetDefaultRoleId(int32_t id) { m_defaultRoleId = id; }
    bool IsKeeper() const { return m_defaultRoleId == kKeeperRole; }
    void SetTeamRole(TeamRole* role) { m_pTeamRole = role; }
    TeamRole* GetTeamRole() const { return m_pTeamRole; }
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime);
    int32_t CanChangeRole(int32_t roleId);
    PlayerRoleRecord& GetRoleRecord() { return m_roleRecord; }
    PlayerRotationRecord& GetRotationRecord() { return m_rotation; }
    const PlayerRotationRecord& GetRotationRecord() const { return m_rotation; }

    // ---- Controllers ----
    void AttachController(Controller* controller);
    void DetachController();
    Controller* GetController() const { return m_pController; }
    // The side became human (computer false) or computer-controlled.
    void OnSideControlChanged(bool computer, bool flag);
    bool CanBeControlled();

    // ---- Operations forwarded to the activity ----
    int32_t AcceptsBallContact(int32_t contactType) override;
    void TakeBallContact(int32_t kind) override;
    void OnMotionCharacterCollision() override;
    // A wall player (a free-kick role with its in-wall flag) reflects the
    // ball off the wall's line with a small random error and answers 1.
    int32_t OnBallDeflection(const Vector3& incoming, const Vector3& point, Vector3& outgoing, int32_t subject) override;
    int32_t OnMotionSecondCollision() override;
    // The playing area, then the distance from the ball his team role's
    // restart keeps him at (never its key player's), and the penalty area for
    // the keeper holding the ball.
    void ConfinePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t SetTargetPosition(const Vector3& target, float threshold) override;
    void OnForwardedNotice() override;
    int32_t ShouldHoldBall() override;
    void OnContactFrameWithoutHold() override;
    void OnBallReleaseFrame() override;
    int32_t OnBallStrikeFrame(float first, float second) override;
    void OnMotionEnded(int32_t flag) override;
    int32_t TellActivityOfCollision(Character* other) override;
    int32_t GetCollisionPriority() override;
    // The player's data as the motion unit's tuning profiles read it.
    bool GetPlanPlayerData(MotionUnit::SPlanPlayerData& out) const override;
    void OnBallTouched(Character* toucher = nullptr);

    // ---- Restart distances and the wall ----
    static constexpr float kFarDistance = 9.144f;
    static constexpr float kNearDistance = 4.572f;
    // The wall's reflection error is drawn from [0, this) about its middle.
    static constexpr float kWallErrorRange = 0.15f;
    // The kicked phase of a set-piece team role.
    static constexpr int32_t kSetPieceKicked = 2;
    // The taker of his team role, else of the opponents' front team role.
    Player* GetSetPieceKeyPlayer() const;
    // The ball-exclusion radius his team role's restart asks of him (0 for
    // none); at a goal kick 0, with the taking team whose penalty area he
    // keeps out of.
    float GetSetPieceDistance(const Team*& goalKickTeam) const;
    // The ground direction of the incoming ball mirrored at the line whose
    // normal is given, the error added along the normal, at the speed.
    static Vector3 ReflectOffWallLine(const Vector3& incoming, const Vector3& normal, float error, float speed);

    // ---- Queries ----
    Team* GetTeam() const { return m_pTeam; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index);
    FormationPosition* GetFormationPos() const { return m_pFormationPos; }
    bool HasBall() const;
    const uint8_t* GetRawAttributes() const;
    // The overall rating of his record: the weighted sum of his attributes
    // (0 without a record).
    uint16_t GetOverallRatingSum() const;
    const AbilityBlock* GetAbilities() const { return m_pAbilities; }
    float GetEnergy() const { return m_energy; }
    float GetTiredness() const { return m_tiredness; }
    void SetFatigue(float energy, float tiredness) { m_energy = energy, m_tiredness = tiredness; }
    int32_t GetDisciplineStatus() const { return m_discipline; }
    bool IsSentOff() const override { return m_discipline >= kSentOffSecondBooking; }
    void SetDisciplineStatus(int32_t status) { m_discipline = status; }
    // The distance beyond the line into distance when asked.
    bool IsInOffsidePosition(float* distance = nullptr);
    bool IsInAttackingGoalMouth();
    // His support run is spent: beyond the opponents' offside line, within
    // 3 m of a pitch line or off it, running more than 2 m behind his own
    // defence, or in the transitionary support role for more than 5 s.
    bool ShouldDropSupport();
    float GetAngleToGoal() const;
    float GetDistanceToGoal() const;
    float GetHurtTackleFactor() const { return IsHurt() ? 0.15f : 1.0f; }
    float GetSkillVarianceUpper() const;
    float GetSkillVarianceLower() const;
    // 0 to 3 from the ability's value, one lower half the time.
    int32_t RollSkillLevel(int32_t ability);
    static int32_t SkillLevelFor(float value, float draw);
    void NoteSpecialMove();
    int32_t CountRecentSpecialMoves(float window) const;
    // The spin feint's counter and the AI time of his last spin.
    int32_t GetSpinCount() const { return m_spinCount; }
    void SetSpinCount(int32_t count) { m_spinCount = count; }
    float GetLastSpinTime() const { return m_lastSpinTime; }
    void SetLastSpinTime(float time) { m_lastSpinTime = time; }
    Vector3 GetPlanJointPosition() const;
    int32_t GetSpeedClass() const;
    int32_t GetBallWatchState() const { return m_ballWatchState; }
    void SetBallWatchState(int32_t state) { m_ballWatchState = state; }
    uint8_t GetBallWatchLatch() const { return m_ballWatchLatch; }
    // The player flag of his database record (which foot he favours), kept
    // at set-up.
    bool GetFootFlag() const { return m_footFlag != 0; }
    void SetFootFlag(bool set) { m_footFlag = set ? 1 : 0; }
    // The position byte of his ability record (0 keeper .. 5 striker).
    uint8_t GetPositionCode() const { return m_positionCode; }
    void SetPositionCode(uint8_t code) { m_positionCode = code; }
    // His set-piece marks, written at every restart: the kind (0 in the
    // taking team, 1 in the defending team, 2 the taker) and the taker byte.
    int32_t GetSetPieceMark() const { return m_setPieceMark; }
    bool IsSetPieceTaker() const { return m_setPieceTaker != 0; }
    void SetSetPieceMarks(int32_t mark, bool taker) {
        m_setPieceMark = mark;
        m_setPieceTaker = taker ? 1 : 0;
    }
    DefensiveCover* GetDefensiveCover() const { return m_pCover; }
    // The keeper's own data; null for an outfield player.
    KeeperData* GetKeeperData() const { return m_pKeeper; }
    TackleBrain* GetTackleBrain() const { return m_pTackleBrain; }
    // His team-mate avoidance (made with his other match objects).
    TeamMateAvoid* GetTeamMateAvoid() const { return m_pAvoid; }
    // Makes, changes or releases the tackle brain for the mode (0 and 1
    // make or change it, 2 only for a team without human controllers, -1
    // releases it).
    void SetUpTackleBrain(int32_t mode);
    ShotReactionSchedule& GetShotReactionSchedule() { return m_shotReaction; }
    // Once a frame (a second call in the same AI time does nothing): the due
    // shot reaction, else the tackle assist of a human defender in the
    // defending default role or a defensive assister, else the tackle
    // brain. An action returned starts at once: 1 then.
    int32_t UpdateTackleDecision();
    // No considered tackle before this AI time.
    float GetTacklePause() const { return m_tacklePause; }
    void ExtendTacklePause(float until) { m_tacklePause = until > m_tacklePause ? until : m_tacklePause; }
    // The tackle assist runs when this counts down to 0.
    int32_t GetTackleAssistCounter() const { return m_tackleAssistCounter; }
    void SetTackleAssistCounter(int32_t count) { m_tackleAssistCounter = count; }
    // How angry the opponents' tackling makes him (0 when not registered).
    float GetTacklingAnger() const { return m_tacklingAnger; }
    void SetTacklingAnger(float anger) { m_tacklingAnger = anger; }
    bool WasUpdatedThisFrame() const { return m_updatedThisFrame != 0; }
    // Free for a new duty (the defensive assist): not the keeper, not
    // human-controlled, not hurt, not in a tackled reaction.
    bool IsFreeForDuty() const;

    // ---- Ball use ----
    BallUserContext* AcquireBallUserContext();
    void ReleaseBallUserContext();
    BallUserContext* GetBallUserContext() const { return m_pBallUse; }

    // Another player is about to run into the other: answers 1 when the
    // other was pushed aside.
    static int32_t CheckRunIntoPlayer(Player* mover, Player* other);
    static int32_t PushAside(Player* mover, Player* other, const Vector3& direction);

    // The player struck the ball with the action: the strike event.
    void EmitStrikeEvent(const PlayerAction* action, int32_t strikeKind);
    // The surname from the match's squad record, "" without one (for the log).
    const char* GetSurname() const;

protected:
    void AvoidOthers(MovementRequest& request) override;

private:
    friend class ActivityCall;
    // Deletes the role now, or after control has left it.
    void RetireRole(PlayerRole* role);
    void FreeRetiredRoles();
    void DropAction(PlayerAction* action);
    // The restart's ball exclusion and goal-kick rectangle on the track.
    void KeepSetPieceDistance(MotionUnit::CServerSidePlan& onTrack);
    // The wall's reflection into outgoing; false (untouched) without a wall.
    bool ReflectOffWall(const Vector3& incoming, Vector3& outgoing);
    const StaticPlayerData* GetRecord() const;
    float GetDefendingSign() const;

    Team* m_pTeam;
    FormationPosition* m_pFormationPos = nullptr;
    PlayerRoleRecord m_roleRecord = {};
    int32_t m_smallRecords[2][4] = {};
    PlayerRole* m_pRole = nullptr;
    PlayerAction* m_pAction = nullptr;
    PlayerRole* m_pPendingRole = nullptr;
    int32_t m_lastRoleId = 0;
    int32_t m_lastActionId = 0;
    int32_t m_lastActivityId = 0;
    int32_t m_defaultRoleId = kDefaultRole;
    TeamRole* m_pTeamRole = nullptr;
    Controller* m_pController = nullptr;
    int32_t m_index = 0;
    Vector3 m_requestedTarget;
    int32_t m_recordSide = 0;
    int32_t m_recordSlot = -1;
    AbilityBlock* m_pAbilities = nullptr;
    float m_energy = 1.0f;
    float m_tiredness = 0.0f;
    uint16_t m_frameCache = 0;
    int32_t m_discipline = -1;
    int32_t m_ballWatchState = 0;
    BallUserContext* m_pBallUse = nullptr;
    DefensiveCover* m_pCover = nullptr;
    KeeperData* m_pKeeper = nullptr;
    TackleBrain* m_pTackleBrain = nullptr;
    ShotReactionSchedule m_shotReaction;
    float m_tacklePause = -9e20f;
    int32_t m_tackleAssistCounter = 0;
    float m_tacklingAnger = 0.0f;
    float m_tackleDecisionTime = -9e20f;
    int32_t m_speedClass = 1;
    float m_speedClassStart = 0.0f;
    uint8_t m_ballWatchLatch = 0;
    uint8_t m_footFlag = 0;
    uint8_t m_positionCode = 0;
    uint8_t m_updatedThisFrame = 0;
    uint8_t m_setPieceTaker = 0;
    int32_t m_setPieceMark = 0;
    float m_specialMoves[4] = {};
    int32_t m_specialMoveIndex = 0;
    int32_t m_specialMoveCount = 0;
    int32_t m_spinCount = 0;
    float m_lastSpinTime = -9e20f;
    int8_t m_cachedPriority = 0;
    int8_t m_cachedOffside = 0;
    int8_t m_cachedGoalMouth = 0;
    float m_offsideDistance = 0.0f;
    int32_t m_requestedRoleId = 0;
    // Control is inside the activity this deep; roles retired meanwhile wait.
    int32_t m_activityDepth = 0;
    PlayerRole* m_pRetired = nullptr;
    PlayerRotationRecord m_rotation;
    TeamMateAvoid* m_pAvoid = nullptr;
    // A restart's ball exclusion was set on his track.
    uint8_t m_ballExcluded = 0;
};

}  // namespace Ai
