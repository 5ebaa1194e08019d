#pragma once
// Every person on the pitch that the AI moves: players and officials. The
// character keeps its kinematic state as the motion unit reports it, asks the
// motion unit for movements and one-off motions through plans, runs a timer
// that roles watch, and takes the ball's body contacts.
#include <cstddef>
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/MotionHistory.h"
#include "ai/framework/Object.h"
#include "anim/motion/PlanCharacter.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallEnvironment.h"
#include "core/Vector3.h"
#include "scene/AiAnimEntity.h"

class PlayerEntity;

namespace Ai {

class Character;

// A movement request on its way to the motion unit: every argument of the
// request, which a player's team-mate avoidance may change before the plan is
// made from it.
struct MovementRequest {
    // Facing modes: the given character (followed as he moves), the given
    // point, the ball, or no facing at all.
    enum : int32_t { kFaceCharacter = 0, kFacePoint = 1, kFaceBall = 2, kNoFacing = 3 };
    // A plan value left to the motion unit's default.
    static constexpr int32_t kUnset = -1;

    Vector3 target;
    // 0 a plain request: its speed is kept within 0.15-1.0.
    int32_t options = 0;
    float speedFactor = 1.0f;
    int32_t sprint = 0;
    int32_t facingMode = kNoFacing;
    Character* facingCharacter = nullptr;
    Vector3 facingPoint;
    int32_t motionId = 0;
    // The key flag: the motion keeps the ball in view while it moves.
    int32_t key = 0;
    // Plan value 22, the gait class.
    int32_t gait = kUnset;
    // Plan flag 47: the mover carries on through his target.
    int32_t moveFlag = kUnset;
    // Seconds to arrive in; none at 0 or below.
    float arrivalTime = -1.0f;
    // No movement: the player stands facing the ball instead.
    int32_t stand = 0;
    // Side-stepping round somebody: he passes through his point at pace.
    int32_t avoiding = 0;
};

class Character : public MotionOwner, public MotionUnit::CPlanCharacter, public AiAnimEntity::Subject {
public:
    static constexpr float kTopSpeed = 6.0f;
    static constexpr float kSprintAddition = 2.5f;
    static constexpr float kNever = -1.0f;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Stands at the origin facing +x; registered with the motion unit.
    Character();
    ~Character() override;
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    const ClassRecord& GetClassRecord() const { return *m_pClassRecord; }
    bool IsA(int32_t id) const { return m_pClassRecord->IsA(id); }
    bool IsOfficial() const { return IsA(CLASS_OFFICIAL); }

    // 0 home, 1 away; -1 for an official.
    int32_t GetTeamIndex() const { return m_teamIndex; }
    int16_t GetPlayerId() const { return m_playerId; }
    int32_t GetId() const { return m_id; }

    // ---- The character's 20 operations ----
    virtual void PreUpdate();
    virtual void Update(int32_t skip);
    virtual void PostUpdate();
    // Asked before a ball contact of the mapped type is taken.
    virtual int32_t AcceptsBallContact(int32_t contactType) {
        (void)contactType;
        return 1;
    }
    virtual void TakeBallContact(int32_t kind) { (void)kind; }
    virtual void OnMotionCharacterCollision() {}
    // The ball struck the body: may change its outgoing velocity; answers
    // whether it handled the deflection.
    virtual int32_t OnBallDeflection(const Vector3& incoming, const Vector3& point, Vector3& outgoing, int32_t subject);
    virtual int32_t OnMotionSecondCollision() { return 0; }
    // Keeps the plan inside the playing area: the pitch and the room to run
    // beyond its lines.
    virtual void ConfinePlan(MotionUnit::CServerSidePlan& plan);
    // The room beyond the goal lines and the touch lines.
    static constexpr float kAreaBeyondGoalLines = 4.0f;
    static constexpr float kAreaBeyondTouchLines = 3.4f;
    // The kinds of the keep-in rectangles on a character's motion track:
    // 1 the goal frames' barriers, 2 a keeper's penalty area while he holds
    // the ball, 3 the playing area, 4 the pitch outside the penalty area of a
    // team taking a goal kick.
    enum : int32_t { kKeeperAreaKind = 2, kPlayingAreaKind = 3, kGoalKickKind = 4 };
    // Takes the target only when it lies more than the threshold (squared
    // ground distance) from the current one.
    virtual int32_t SetTargetPosition(const Vector3& target, float threshold);
    virtual void OnForwardedNotice() {}
    virtual int32_t ShouldHoldBall() { return 1; }
    virtual void OnContactFrameWithoutHold() {}
    virtual void OnBallReleaseFrame() {}
    virtual int32_t OnBallStrikeFrame(float first, float second) {
        (void)first, (void)second;
        return 0;
    }
    // Slot 20: 1 the motion cannot go on, 0 it reached its end.
    void OnMotionEnded(int32_t flag) override { (void)flag; }

    // Higher values keep their path in a collision.
    virtual int32_t GetCollisionPriority() { return 0; }
    // The current activity is told of a collision with the other character:
    // 1 handled, 2 it gives way, anything else the other gives way.
    virtual int32_t TellActivityOfCollision(Character* other) {
        (void)other;
        return 0;
    }

    // ---- Kinematics ----
    Vector3 GetPosition() const override { return m_position; }
    Vector3 GetDirection() const override { return m_direction; }
    Vector3 GetOrientation() const override { return m_orientation; }
    MotionUnit::CMotionTrack* GetMotionTrack() const override { return m_pMotion ? m_pMotion->track : nullptr; }
    // Asked of the plan at most once per AI time; 0 without a plan.
    float GetSpeed() const override;
    bool IsAiPaused() const override;
    bool IsStationary() const { return GetSpeed() < 0.01f; }
    float GetStationaryTime() const;
    Vector3 GetPlannedOrientation() const;
    const Vector3& GetTargetPosition() const { return m_target; }
    // Moves the character at once, the motion unit's record with him.
    void SetPosition(const Vector3& position);
    // Turns him at once, the record's facing with him, so that his next
    // motion starts the way he now faces.
    void SetOrientation(const Vector3& orientation);
    // The direction of travel, as the motion unit reports it.
    void SetDirection(const Vector3& direction) { m_direction = direction; }
    float GetTopSpeed() const { return m_speed[0]; }
    float GetSprintAddition() const { return m_speed[1]; }
    float GetMaxSpeed() const { return m_speed[0] + m_speed[1]; }
    void SetCurrentSpeeds(float top, float sprint) { m_speed[0] = top, m_speed[1] = sprint; }

    // ---- Motion requests ----
    // Towards the request's target with a movement plan. Nothing while the
    // motion is locked; a player gives way to others first; options 0 keep
    // the factor within 0.15-1.0; a hurt character limps (motion 21 at 0.15).
    void RequestMovement(const MovementRequest& request);
    // The newest plan: the one waiting to follow the running plan, else the
    // running plan; null without either.
    MotionUnit::CServerSidePlan* NewestPlan() const;
    // The newest plan is this character's own movement plan, still running,
    // to within 0.33 m² of the request's target at its speed and sprint.
    bool IsMovingAsRequested(const MovementRequest& request) const;
    // A plain request towards the movement target: no facing, no key flag.
    void RequestMovement(float speedFactor, int32_t motionId, int32_t options, int32_t sprint);
    // Runs the avoidance on the request; false when it made the character
    // stand instead (nothing more to submit).
    bool SubmitMovement(MovementRequest& request);
    // The request's movement plan as it stands, planned and submitted
    // without avoidance or limits; answers whether it was planned.
    bool SubmitMovementPlan(const MovementRequest& request);
    // A one-off motion, keeping the ball in view with the key flag and
    // turned towards the ball with the face-ball flag; nothing while locked,
    // or while the same one-off motion runs and the ball is not to be faced.
    // His sprint flags clear; his movement target stays (callers set it
    // before a motion that a later movement request follows).
    void RequestMotion(int32_t motionId, int32_t key = 0, int32_t faceBall = 0);
    // Towards the target while facing the look-at point (the movement's
    // option 1).
    void RequestMovementLookingAt(float speedFactor, int32_t motionId, const Vector3& lookAt);
    // A one-off motion while turning to the direction, with its option word;
    // nothing while locked, or while the same motion already turns the
    // character within about 8 degrees of it.
    void RequestFacingMotion(int32_t motionId, const Vector3& direction, int32_t option);
    // Puts the character there facing the direction and starts the motion;
    // other requests wait for the next frame.
    void PlaceWithMotion(const Vector3& position, const Vector3& facing, int32_t motionId);
    // Plans the plan and submits it when it was planned; a plan that could
    // not be planned is let go. Answers whether it was submitted.
    bool PlanAndSubmit(MotionUnit::CServerSidePlan* plan);
    // Replaces the running plan: the old one loses a reference, the new one
    // gains one.
    void SetMotionHandle(MotionUnit::CServerSidePlan* plan) override;
    MotionUnit::CServerSidePlan* GetMotionHandle() const override { return m_pMotion; }
    // The running plan's type, -1 without one.
    int32_t GetPlanType() const;
    // The running plan plays a movement (the motion unit's test 12): the
    // character is still on his way somewhere.
    bool IsOnTheMove() const;
    bool IsPlayingMotion(int32_t motionId) const;
    void SetBallExclusion(float radius);
    void ClearBallExclusion();
    void ClearKind2MotionEntries();
    // The plan whose motion track a new plan plays on: the plan itself once
    // it has one, else the running plan whose track it takes over; null
    // without either. Keep-away rules are set on that track.
    MotionUnit::CServerSidePlan* GetPlanOnTrack(MotionUnit::CServerSidePlan& plan) const;
    bool IsPlanMovementFlagSet() const { return m_planMovement != 0; }

    // ---- Animation ----
    // A joint's world position in metres from the entity's last pose (the
    // mirrored joint while the animation plays mirrored); a standing figure's
    // joint until the skeleton has a pose.
    Vector3 GetJointPosition(int32_t joint) const;
    // The squared ground reach of the limbs from the root in the current
    // pose, at least 0.13; computed once per AI time.
    float GetReachRadiusSq() const override;
    // Connect and disconnect OnAnimationEvent as the handler of the contact
    // events (128) on the entity's skeleton, at most once each.
    void EnableAnimEvents();
    void DisableAnimEvents();
    bool AreAnimEventsConnected() const { return m_animEventsConnected != 0; }
    // Makes the character the ball's holder in the held state and links the
    // ball's skeleton to his skeleton's root.
    void HoldBall();
    // Whether the ball is near enough his hands for a hold frame to take
    // it: the frame comes where his motion was timed to meet the ball, and
    // a ball that went elsewhere (off the bar, past him, or a clip with a
    // hold played nowhere near it) is not drawn into his hands from there.
    bool IsBallInHands() const;
    static constexpr float kHoldReach = 2.5f;  // m from the middle of his hands
    static constexpr int32_t kLeftHandJoint = 10, kRightHandJoint = 16;
    // A frame event of the animation (types 0 to 5), acted on in phase 0
    // (a strike's phase 4 too).
    void OnAnimationEvent(int32_t type, int32_t phase, float first, float second);

    // ---- Ball contacts ----
    // Asks the acceptance slot with the mapped type, then the contact slot;
    // answers whether the contact was accepted.
    int32_t HandleBallContact(int32_t kind);

    // ---- Timer ----
    // Clears the hold; -1 never expires.
    void ResetTimer(float seconds);
    // As ResetTimer unless held; -1 holds it.
    void SetTimer(float seconds);
    bool IsTimerHeld() const { return m_timerHeld != 0; }
    float GetTimerExpiry() const { return m_timerExpiry; }

    // ---- Flags ----
    bool IsMotionLocked() const override { return m_motionLocked != 0; }
    bool IsSprintFlagSet() const { return m_sprint != 0; }
    bool IsSecondSprintFlagSet() const { return m_sprint2 != 0; }
    // A role's sprint request lasts two frames.
    void SetSprint() { m_sprint = 1, m_sprintLatch = 1; }
    void ClearSprintFlags() { m_sprint = m_sprint2 = m_sprintLatch = 0; }
    bool IsInCollision() const { return m_inCollision != 0; }
    bool IsHurt() const { return m_hurt != 0; }
    void SetHurt(bool hurt) { m_hurt = hurt ? 1 : 0; }
    bool IsInjuryShown() const { return m_injuryShown != 0; }
    void SetInjuryShown(bool shown) { m_injuryShown = shown ? 1 : 0; }
    bool HasTouchedBall() const { return m_touchedBall != 0; }
    // Root and body low; computed once a frame.
    bool IsLyingDown();
    float GetSharpTurnTime() const { return m_sharpTurnTime; }

    bool HasCollidedThisFrame() const { return m_inCollision != 0; }
    void SetCollidedThisFrame(bool collided) { m_inCollision = collided ? 1 : 0; }
    Character* GetNearestContact() const { return m_pNearestContact; }
    void SetNearestContact(Character* other) { m_pNearestContact = other; }

    PlayerEntity* GetEntity() const { return m_pEntity; }
    // A player's entity; it is his animated entity too.
    void SetEntity(PlayerEntity* entity);
    // The animated entity that shows the character (null when none); it
    // follows the character from then on.
    AiAnimEntity* GetAnimEntity() const { return m_pAnimEntity; }
    void SetAnimEntity(AiAnimEntity* entity);
    // Whether the scene last saw him in the game camera's view; a character
    // without an entity counts as on screen.
    bool IsOnScreen() const { return m_pAnimEntity == nullptr || m_pAnimEntity->IsOnScreen(); }
    MotionHistory* GetMotionHistory() const { return m_pHistory; }

    // ---- Ball physics: the body ----
    // What the ball physics sees of the character.
    class Body : public BallCharacter {
    public:
        explicit Body(Character* owner) : m_pOwner(owner) {}
        BallVec GetPosition() const override;
        void GetBallJoints(BallVec joints[kJointCount]) const override;
        BallVec GetMovementVelocity() const override;
        bool IsCollidable() const override;
        bool HandleBallContact(int firstJoint, int secondJoint, int afterTheFact) override;
        void DeflectBall(const BallVec& incoming, const BallVec& contactPoint, BallVec& outgoing,
                         int bodyPart) override;
        Character* GetOwner() const { return m_pOwner; }

    private:
        Character* m_pOwner;
    };
    Body& GetBody() { return m_body; }
    const Body& GetBody() const { return m_body; }
    // The contact type the acceptance slot is asked with for a contact kind.
    static int32_t MapContactType(int32_t kind);

    // ---- Motion unit: the character as a row of the plan manager's table ----
    void SetMotionResult(const Vector3& position, const Vector3& previous, const Vector3& velocity,
                         const Vector3& facing) override;
    int32_t GetTeamValue() const override { return m_teamIndex; }
    void GetSpeedValues(float& first, float& second) const override { first = m_speed[0], second = m_speed[1]; }
    AiAnimEntity* GetPlanAnimEntity() const override { return m_pAnimEntity; }
    int32_t GetCollisionFlag() const override { return 1; }
    int32_t GetAiClassId() const override { return IsOfficial() ? 0 : kPlayerClassId; }
    int32_t GetCollisionPriorityCategory() override { return GetCollisionPriority(); }
    uint32_t GetActivityFlags() const override { return 0; }
    Vector3 GetAiPosition() const override { return m_position; }
    MotionUnit::SMotionRecord* GetMotionRecord() override { return &m_motionRecord; }
    void OnKeepAway() override {}
    void OnKeepOutEdge(int32_t one, const MotionUnit::SKeepOutEdge edges[4], int32_t four, int32_t kind) override {
        (void)one, (void)edges, (void)four, (void)kind;
    }
    void OnContactPlaced(const float point[4], float timeOfContact) override { (void)point, (void)timeOfContact; }

    // The cosine of 35 taken in radians (not degrees), as the turn test has
    // always used it.
    static float GetSharpTurnThreshold();

protected:
    // A player's team-mate avoidance works on every movement request first.
    virtual void AvoidOthers(MovementRequest& request) { (void)request; }
    void SetClassRecord(const ClassRecord& record) { m_pClassRecord = &record; }
    void SetTeamIndex(int32_t index) { m_teamIndex = index; }
    void SetPlayerId(int16_t id) { m_playerId = id; }
    void SetId(int32_t id) { m_id = id; }
    void SetMotionHistory(MotionHistory* history) { m_pHistory = history; }
    void SetTouchedBall() { m_touchedBall = 1; }
    // A new plan of the type with the motion and speed factor, facing the
    // direction when one is given, planned and submitted; null when it could
    // not be planned.
    MotionUnit::CServerSidePlan* SubmitPlan(int32_t type, int32_t motionId, float speed,
                                            const Vector3* facing = nullptr);

private:
    // Where the ball lies on the ground; a metre ahead along +x without a game.
    Vector3 BallGroundPosition() const;

    const ClassRecord* m_pClassRecord;
    Body m_body{this};
    int32_t m_words[2] = {0, 0};
    mutable float m_speedTime = -1.0f;
    int32_t m_word = 0;
    mutable float m_cachedSpeed = 0.0f;
    int32_t m_id = -1;
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_further{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_direction{1.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_orientation{1.0f, 0.0f, 0.0f, 1.0f};
    MotionHistory* m_pHistory = nullptr;
    MotionUnit::CServerSidePlan* m_pMotion = nullptr;
    MotionUnit::SMotionRecord m_motionRecord;
    float m_lastMovedTime = 0.0f;
    float m_baseSpeed[2] = {kTopSpeed, kSprintAddition};
    float m_speed[2] = {kTopSpeed, kSprintAddition};
    uint8_t m_sprint = 0;
    uint8_t m_sprint2 = 0;
    uint8_t m_sprintLatch = 0;
    uint8_t m_motionLocked = 0;
    uint8_t m_inCollision = 0;
    uint8_t m_hurt = 0;
    uint8_t m_injuryShown = 0;
    uint8_t m_timerHeld = 1;
    uint8_t m_touchedBall = 0;
    uint8_t m_animEventsConnected = 0;
    uint8_t m_lyingDownComputed = 0;
    uint8_t m_lyingDown = 0;
    uint8_t m_planMovement = 1;
    uint8_t m_holdingBall = 0;
    // The sprint of the last movement plan submitted by a movement request,
    // which the plan itself does not carry; compared, never followed.
    uint8_t m_movementSprint = 0;
    const MotionUnit::CServerSidePlan* m_pMovementPlan = nullptr;
    float m_timerExpiry = kNever;
    PlayerEntity* m_pEntity = nullptr;
    AiAnimEntity* m_pAnimEntity = nullptr;
    mutable float m_reachTime = -1.0f;
    mutable float m_reachSq = 0.0f;
    float m_sharpTurnTime = 0.0f;
    float m_referenceTime = 0.0f;
    Vector3 m_referenceDirection{1.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_teamIndex = -1;
    int16_t m_playerId = -1;
    Character* m_pNearestContact = nullptr;
};

}  // namespace Ai
