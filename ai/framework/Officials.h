#pragma once
// The referee and the two linesmen: characters no team owns, with a lighter
// version of the players' behaviour model. An extra has a role, an action
// and a pending role with the players' start and finish protocol; the
// officials' roles keep them placed for each game state (placed once per
// situation, or followed in open play), and their actions are the signals
// the referee decisions ask for. The official group holds the three.
#include <cstdint>

#include "ai/framework/Character.h"
#include "ai/framework/Object.h"
#include "core/Vector3.h"

namespace Ai {

class Extra;
class ExtraAction;
class ExtraRole;
class Group;
class Team;

// The common base of extra roles and actions.
class ExtraBehaviour : public Object {
public:
    explicit ExtraBehaviour(Extra* extra) : m_pExtra(extra) {}
    void Enter() override {}
    void Exit() override {}
    virtual void Update() {}
    // Answers 1 when it handled the end of the motion.
    virtual int32_t OnMotionEnded() { return 0; }
    Extra* GetExtra() const { return m_pExtra; }
    uint8_t GetFlag() const { return m_flag; }
    void SetFlag(uint8_t flag) { m_flag = flag; }

private:
    Extra* m_pExtra;
    uint8_t m_flag = 0;
};

// What an official does over a game state. The situation code says which
// placing applies: 0 open play, 1 end of a period or the match, 2 a
// substitution, 3 a kick-off, 4 a goal kick, 5 a corner, 6 a penalty, 7 the
// shoot-out, 8 a throw-in, 9 a free kick.
class ExtraRole : public ExtraBehaviour {
public:
    static constexpr float kUnsetTime = -9e20f;

    ExtraRole(Extra* extra, int32_t motionId) : ExtraBehaviour(extra), m_motionId(motionId) {}

    // Requests motion 14 and answers 1.
    int32_t OnMotionEnded() override;
    virtual void OnActionStarted() { m_actionRunning = 1; }
    virtual void OnActionFinished() { m_actionRunning = 0; }

    // The per-situation positions.
    virtual void UpdateOpenPlay() = 0;
    virtual Vector3 GetKickOffPosition() = 0;
    virtual Vector3 GetGoalKickPosition() = 0;
    virtual Vector3 GetFreeKickPosition() = 0;
    virtual Vector3 GetThrowInPosition() = 0;
    virtual Vector3 GetCornerPosition() = 0;
    virtual Vector3 GetPenaltyPosition() = 0;
    virtual Vector3 GetShootoutPosition() = 0;
    // The point to face from a position.
    virtual Vector3 GetFacingPoint(const Vector3& from) = 0;

    int32_t GetMotionId() const { return m_motionId; }
    int32_t GetSituation() const { return m_situation; }
    // A new situation leaves the official to be placed again.
    void SetSituation(int32_t code) {
        m_situation = code;
        m_placed = 0;
    }
    bool IsPlaced() const { return m_placed != 0; }
    void SetPlaced(bool placed) { m_placed = placed ? 1 : 0; }
    float GetTime() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    bool IsActionRunning() const { return m_actionRunning != 0; }

    // The placing by the situation code; every frame in open play.
    void UpdatePosition();

private:
    // Places him with the role's motion at the point facing the point to
    // face from there, once per situation.
    void PlaceOnce(const Vector3& position, const Vector3& facePoint);
    void UpdateEndOfPeriod();

    int32_t m_motionId;
    int32_t m_placed = 0;
    int32_t m_situation = -1;
    float m_time = kUnsetTime;
    int32_t m_actionRunning = 0;
};

// A one-off act of an official, shared by reference like the players'.
class ExtraAction : public ExtraBehaviour {
public:
    explicit ExtraAction(Extra* extra) : ExtraBehaviour(extra) {}
    // Plays motion 14 and answers 1.
    int32_t OnMotionEnded() override;
    // Whether the action ends when the game moves to a set piece.
    virtual bool ListensToStateChanges() const { return false; }

    void Start();
    void Finish();

    void AddReference() { ++m_referenceCount; }
    void ReleaseReference() {
        if (--m_referenceCount <= 0) delete this;
    }
    int32_t GetReferenceCount() const { return m_referenceCount; }
    ExtraAction* GetFollowUp() const { return m_pFollowUp; }
    void SetFollowUp(ExtraAction* action) { m_pFollowUp = action; }

private:
    int32_t m_referenceCount = 0;
    ExtraAction* m_pFollowUp = nullptr;
};

// A character of no team. The index in the group (0 the referee, 1 and 2
// the linesmen) is the character id.
class Extra : public Character {
public:
    static constexpr int32_t kStandMotion = 14;

    explicit Extra(Group* group);
    ~Extra() override;

    void PreUpdate() override;
    void Update(int32_t skip) override;
    void PostUpdate() override;
    // An official takes every ball contact; the ball may deflect off him.
    int32_t AcceptsBallContact(int32_t contactType) override {
        (void)contactType;
        return 1;
    }
    void TakeBallContact(int32_t kind) override;
    void OnMotionEnded(int32_t flag) override;
    // Stores the index (as the character id) and the role class id.
    virtual void SetUp(int32_t index, int32_t roleClassId);

    void SetRole(ExtraRole* role);
    void StartAction(ExtraAction* action);
    void FinishAction();
    void SetPendingRole(ExtraRole* role);
    // The end of the match: the action (its follow-up first), the pending
    // role and the role go.
    void DropEverything();

    ExtraBehaviour* GetActivity() const;
    ExtraRole* GetRole() const { return m_pRole; }
    ExtraAction* GetAction() const { return m_pAction; }
    ExtraRole* GetPendingRole() const { return m_pPendingRole; }
    Group* GetGroup() const { return m_pGroup; }
    int32_t GetRoleClassId() const { return m_roleClassId; }
    int32_t GetLastRoleId() const { return m_lastRoleId; }
    int32_t GetLastActionId() const { return m_lastActionId; }
    int32_t GetLastActivityId() const { return m_lastActivityId; }

    // Asks the motion unit to walk towards the target.
    void MoveTo(const Vector3& target, float threshold, float speed, int32_t motionId, int32_t option);

private:
    Group* m_pGroup;
    ExtraRole* m_pRole = nullptr;
    ExtraAction* m_pAction = nullptr;
    ExtraRole* m_pPendingRole = nullptr;
    int32_t m_lastRoleId = 0;
    int32_t m_lastActivityId = 0;
    int32_t m_lastActionId = 0;
    int32_t m_roleClassId = 0;
};

class Official : public Extra {
public:
    explicit Official(Group* group);

private:
    int32_t m_words[2] = {0, 0};
};

class Referee : public Official {
public:
    explicit Referee(Group* group);
};

class Linesman : public Official {
public:
    explicit Linesman(Group* group);
    void SetUp(int32_t index, int32_t roleClassId) override;
    // 0 for the linesman with index 1 (the positive-z touchline), 1 for the
    // one with index 2.
    int32_t GetSideFlag() const { return m_sideFlag; }

private:
    int32_t m_sideFlag = 0;
};

class ErReferee : public ExtraRole {
public:
    explicit ErReferee(Extra* extra);
    void Enter() override;
    void Update() override;
    int32_t OnMotionEnded() override;
    void UpdateOpenPlay() override;
    Vector3 GetKickOffPosition() override { return Vector3(0.0f, 0.0f, -10.0f, 1.0f); }
    Vector3 GetGoalKickPosition() override;
    Vector3 GetFreeKickPosition() override;
    Vector3 GetThrowInPosition() override;
    Vector3 GetCornerPosition() override;
    Vector3 GetPenaltyPosition() override;
    Vector3 GetShootoutPosition() override;
    Vector3 GetFacingPoint(const Vector3& from) override;
};

class ErLinesman : public ExtraRole {
public:
    static constexpr float kRetargetInterval = 0.25f;
    explicit ErLinesman(Extra* extra);
    void Enter() override;
    void Update() override;
    int32_t OnMotionEnded() override { return 0; }
    void UpdateOpenPlay() override;
    Vector3 GetKickOffPosition() override { return GetTouchlinePosition(); }
    Vector3 GetGoalKickPosition() override { return GetTouchlinePosition(); }
    Vector3 GetFreeKickPosition() override { return GetTouchlinePosition(); }
    Vector3 GetThrowInPosition() override;
    Vector3 GetCornerPosition() override;
    Vector3 GetPenaltyPosition() override { return GetCornerPosition(); }
    Vector3 GetShootoutPosition() override;
    Vector3 GetFacingPoint(const Vector3& from) override;

    // On his touchline level with the followed team's second-deepest
    // player, never past halfway.
    Vector3 GetTouchlinePosition() const;
    // 1 or 2.
    int32_t GetIndex() const;

private:
    float m_touchlineZ;
};

// A signal of an official: the kind, the direction parameter (set: towards
// positive x), the incident position, an optional chained second signal and
// the motion plan that plays it.
class EaOfficialAction : public ExtraAction {
public:
    EaOfficialAction(Extra* extra, int32_t kind, int32_t towardsPositiveX, const Vector3& position);
    ~EaOfficialAction() override;
    void Exit() override;
    void Update() override;
    // The motion ended: the signal is over.
    int32_t OnMotionEnded() override;

    int32_t GetKind() const { return m_kind; }
    int32_t GetDirection() const { return m_direction; }
    const Vector3& GetPosition() const { return m_position; }
    MotionUnit::CServerSidePlan* GetPlan() const { return m_pPlan; }

protected:
    // Keeps a reference to the plan when the motion unit takes it.
    void SubmitPlan(MotionUnit::CServerSidePlan* plan);
    void ReleasePlan();

private:
    int32_t m_kind;
    int32_t m_direction;
    Vector3 m_position;
    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
};

class EaRefereeSignal : public EaOfficialAction {
public:
    EaRefereeSignal(Extra* extra, int32_t kind, int32_t towardsPositiveX, const Vector3& position);
    void Enter() override;
    void Exit() override;
    bool IsMirrored() const { return m_mirror != 0; }
    Vector3 GetPointing() const;
    Vector3 GetFacing() const;

private:
    int32_t m_mirror = 0;
};

class EaLinesmanSignal : public EaOfficialAction {
public:
    EaLinesmanSignal(Extra* extra, int32_t kind, int32_t towardsPositiveX, const Vector3& position);
    void Enter() override;
};

// heading(w) = atan2(w.z, w.x).
float Heading(const Vector3& w);
// Turns the ground vector by the angle about the vertical axis.
Vector3 TurnAboutVertical(const Vector3& v, float angle);

}  // namespace Ai
