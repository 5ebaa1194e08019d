#pragma once
// The one physical ball of a match: its state, constants, predicted
// trajectory, contact bookkeeping and the link to a character that carries
// it. The AI's ball steps it once a frame and reads positions and
// predictions from it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ball/BallCollision.h"
#include "ball/BallEnvironment.h"
#include "ball/BallLaunch.h"
#include "ball/BallState.h"

class AnimPack;
class IAL0_AnimatedSkeleton;
class IAL0_Animation;
class IAL0_BlendCard;
class IAL0_FrameCard;
class AL0_QuatAnimationCard;
struct SkeletonAttachment;

// One predicted spin sample: the angular velocity and the surface the ball
// lies on then (null while it flies).
struct BallSpinSample {
    BallVec angularVelocity;
    const BallSurface* surface = nullptr;
};

struct BallPose {
    BallVec position;  // w: time into the frame
    BallQuat orientation;
};

// The contact found by the last search, resolved at the end of its step.
struct BallPendingContact {
    enum Kind : int32_t { kNone = 0, kCharacter = 1, kGoalFrame = 2, kNet = 4 };
    enum GoalSubject : int32_t { kPost = 1, kCrossbar = 2 };

    float time = 0.0f;  // seconds from the start of the step to the contact
    float timeLeft = 0.0f;
    BallVec point;      // ball centre at the contact
    bool ground = false;
    bool staticVolume = false;
    const BallSurface* surface = nullptr;
    BallSurface surfaceCopy;
    BallVec surfaceVelocity;
    BallCharacter* character = nullptr;
    int32_t kind = kNone;
    int32_t subject = 0;  // goal frame: kPost or kCrossbar
    int32_t bodyPart = -1;
    int32_t firstJoint = -1;
    int32_t secondJoint = -1;
    float friction = 0.0f;
    float restitution = 0.0f;
    int32_t goalPart = 0;  // 1, 2 posts, 3 crossbar
};

// Which way the height-band correction searches the path.
enum class HeightBandSearch { kLastAtOrBelowMin, kLastAtOrAboveMax };

class BallPhysics : public BallState {
public:
    static constexpr int kSampleCount = 800;
    static constexpr int kBounceSlots = 45;
    static constexpr int kStepBudget = 800;
    static constexpr int kPoseRingSize = 4;
    static constexpr const char* kSkeletonFile = "animation/BALL_SKEL.hir";
    static constexpr const char* kAnimationEntry = "BALL_SKEL";

    static constexpr float kRadius = 0.108f;
    static constexpr float kMass = 0.41f;
    static constexpr float kInverseMass = 1.0f / 0.41f;
    static constexpr float kInertia = 0.0023911f;
    static constexpr float kGroundFriction = 1.99f;
    static constexpr float kGroundRestitution = 0.6f;
    static constexpr float kBodyRestitution = 0.6f * 0.6f * 0.6f;
    // A touch off a body leaves it at least this fast upwards and away (a
    // ball that came slower only away, at most 0.75 of its speed).
    static constexpr float kBodyLiftSpeed = 3.0f;
    static constexpr float kDragScale = 1.0f;
    static constexpr float kLiftCoefficient = 0.002f;
    static constexpr float kFastRollingResistance = 0.22f;
    static constexpr float kSlowRollingResistance = 0.55f;
    static constexpr float kRollingSpeedThreshold = 4.0f;
    static constexpr float kGravity = 9.81f;
    static constexpr float kRestSpeed = 0.05f;
    static constexpr float kGoalFrameRadius = 0.07f;
    // One frame of gravity at 60 Hz, built before the frame rate is known.
    static constexpr float kGravityImpulseY = -kMass * kGravity / 60.0f;

    explicit BallPhysics(BallEnvironment* environment = nullptr, const BallTiming& timing = {},
                         const BallGoalFrame& goals = {});
    ~BallPhysics() override;
    BallPhysics(const BallPhysics&) = delete;
    BallPhysics& operator=(const BallPhysics&) = delete;

    void Reset();
    // The centre never goes below the ground.
    void SetPosition(const BallVec& p) override;

    // Carrier link. The ball's own skeleton plays, while a character holds
    // it, the ball animations that the holder's animations name, placed at
    // the holder's root. `holderSkeleton` is the holder's
    // IAL0_AnimatedSkeleton.
    // Loads the ball hierarchy, makes the skeleton and reads the pack's
    // "BALL_SKEL" animations. False (logged) when the hierarchy or the
    // animations are missing; the ball then keeps to the given translations.
    bool LoadResources(const AnimPack& pack);
    void ReleaseResources();
    void AttachToSkeleton(const void* holderSkeleton, int joint);
    void DetachFromSkeleton();
    // The ball's card tree as a mirror of the holder's, from the reused
    // cards; null when nothing in the tree names a ball animation.
    IAL0_FrameCard* MirrorHolderCards(IAL0_FrameCard* holderCard);
    IAL0_AnimatedSkeleton* Skeleton() const { return m_skeleton; }
    // The ball joint's world translation after the last evaluation (1/10000 m).
    BallVec HeldJointTranslation() const;
    const void* HolderSkeleton() const { return m_holderSkeleton; }
    int HolderJoint() const { return m_holderJoint; }
    // Each frame while carried: jointTranslation is the ball joint's
    // translation as the skeleton gives it (1/10000 m); jointOrientation,
    // when given, replaces the rolling orientation.
    void UpdateHeld(const BallVec& jointTranslation, const BallQuat* jointOrientation = nullptr);
    // The same from the ball's own skeleton: mirrors the holder's cards,
    // evaluates with root placement, and follows the ball joint. Without
    // resources or a holder skeleton the ball keeps its place.
    void UpdateHeld();

    // The frame's step: driven moves the ball to target, else it follows its
    // prediction.
    void Update(bool driven, const BallVec& target = {});
    void Launch(const BallLaunch& launch);

    // exp(x) for x <= 0, the polynomial form the ball has always used.
    static float ExpNonPositive(float x);

    void StepVelocity();
    BallVec FlightVelocity() const;
    void ResolveContact();
    void SnapVelocityToSurface();
    void AdvanceOrientation(float h);
    void DeliverPendingContact();

    // Prediction.
    void ClearTrajectory();
    void Predict(bool correct);
    int SimulateTrajectory(bool withTarget);
    void SyncStateToSample(int sample);
    // The target result of the last targeted pass: the sample that stood for
    // the target (-1 when the pass ended before it), the time found for it
    // and the miss before correction (target point - predicted point).
    int TargetSample() const { return m_targetReached ? m_targetSample : -1; }
    float TargetTime() const { return m_targetTime; }
    const BallVec& MissVector() const { return m_missVector; }
    int ApexSample() const { return m_apex; }

    // Queries.
    // A character other than `except` whose body the ball now touches (a
    // body capsule within the ball's radius plus the margin), or null.
    const BallCharacter* FindTouchingCharacter(const BallCharacter* except, float margin) const;
    int FrameToSample(int frame) const;
    int SampleToFrame(int sample) const;
    float GetTimeOfSample(int sample) const;
    int GetSampleAtTime(float t) const;
    BallVec GetVelocityAtSample(int sample) const;
    void FindClosestSample(const BallVec& point, int* index, float* distance, bool groundPlaneOnly) const;
    float GetTimeToClosestPoint(const BallVec& point, float* time) const;
    void SetTrajectoryHeightAt(int sample, float height);
    static HeightBandSearch ChooseHeightBandSearch(bool directionFlag, bool bounced, float apexHeight,
                                                   float bandMax);

    // The goal frame's capsules: goal 0 at negative x; part 1, 2 the posts
    // (negative, positive z), 3 the crossbar.
    Capsule GoalFrameCapsule(int goal, int part) const;

    // Read access for the AI's trajectory caches and for tests.
    const BallVec* Samples() const { return m_samples; }
    const BallSpinSample* SpinSamples() const { return m_spins; }
    const int32_t* BounceList() const { return m_bounces; }
    int BounceCount() const { return m_bounceCount; }
    int LastValidSample() const { return m_lastValid; }
    int CurrentSample() const { return m_current; }
    int StopIndex() const { return m_stopIndex; }
    bool PredictionComplete() const { return m_complete; }
    bool EndsAtRest() const { return m_endsAtRest; }
    bool TrajectoryRebuilt() const { return m_rebuilt; }
    bool ContactThisFrame() const { return m_contactThisFrame; }
    const BallPendingContact& PendingContact() const { return m_pending; }
    int LastGoalPartHit() const { return m_lastGoalPart; }
    int BodyCooldown() const { return m_bodyCooldown; }
    bool GoalLineCrossed(int goal) const { return m_goalLineCrossed[goal]; }
    const BallPose& LastPose() const { return m_lastPose; }
    const BallPose& PoseAt(int i) const { return m_poseRing[i]; }
    int PoseRingIndex() const { return m_poseRingIndex; }
    const BallLaunch& CurrentLaunch() const { return m_launch; }
    const BallTiming& Timing() const { return m_timing; }
    const BallGoalFrame& Goals() const { return m_goals; }
    float CurrentFriction() const { return m_currentFriction; }
    float CurrentRestitution() const { return m_currentRestitution; }

    // Test seam: the pending contact is resolved by ResolveContact.
    void SetPendingContact(const BallPendingContact& c) { m_pending = c; }

private:
    BallVec Skid(const BallVec& v, const BallVec& w, const BallVec& n) const;
    bool StickTest(const BallVec& impulse, const BallVec& n) const;
    BallVec SlidingFriction();
    BallVec RollingSpinAfterContact(const BallVec& n);
    void RefreshInertiaCache(const BallVec& n);
    void ComeToRest();

    // Contact search over one step of length h; fills m_pending.
    bool FindGroundContact(const BallVec& p, const BallVec& v, float h);
    bool FindContacts(const BallVec& p, const BallVec& v, float h, bool withGround);
    void FindGoalFrameContact(const BallVec& p, const BallVec& movement, float h, bool* found);
    void FindBodyContact(const BallVec& p, const BallVec& movement, float h, bool* found);
    void FindVolumeContact(const BallVec& p, const BallVec& movement, float h, bool* found);
    void FindNetContact(const BallVec& p, const BallVec& movement, float h, bool* found);
    void AcceptContact();
    bool OnGoalFramePart(const BallVec& point) const;
    void GoalLineTest(const BallVec& from, const BallVec& to);
    void EmitContactEvent(int32_t kind, const BallVec& position, float speed);

    // Launch stop rules of a targeted pass; true when the pass ends here.
    bool LaunchStopRule();
    void SetTarget(int sample);
    void ApplyCorrections();
    void BendToTarget(int k, bool groundLaunch);
    void SpreadMiss(int k);
    void StretchToFrames(int k, int n);
    void ApplyHeightBand();
    void RecountBounces(int upTo);
    void WriteFixedDurationPass();
    BallVec LaunchTargetPoint() const { return m_launch.start + m_launch.offset; }

    void RecordPose(float time);
    void AdvanceSample();
    void WriteSample(const BallVec& position, float w);
    void AddBounce(int sample);
    void RestAtEndOfArrays();
    float Random01();

    BallEnvironment* m_env;
    BallTiming m_timing;
    BallGoalFrame m_goals;
    uint32_t m_randomState = 0x2545F491u;

    // Carrier link.
    const void* m_holderSkeleton = nullptr;
    int m_holderJoint = -1;
    static constexpr int kReusedCards = 16;
    static constexpr int kBallJoint = 1;
    IAL0_AnimatedSkeleton* m_skeleton = nullptr;
    SkeletonAttachment* m_attachment = nullptr;
    IAL0_Animation* m_ballAnimations = nullptr;
    int m_ballAnimationCount = 0;
    std::vector<std::pair<std::string, IAL0_Animation*>> m_ballAnimationNames;
    AL0_QuatAnimationCard* m_leafCards[kReusedCards] = {};
    IAL0_BlendCard* m_blendCards[kReusedCards] = {};
    int m_leafCardsUsed = 0;
    int m_blendCardsUsed = 0;

    float m_currentFriction = kGroundFriction * kGroundFriction;
    float m_currentRestitution = kGroundRestitution * kGroundRestitution;

    // Bounce list and indices.
    int32_t m_bounces[kBounceSlots] = {};
    int m_lastValid = 0;
    int m_bounceCount = 0;
    int m_stopIndex = -1;
    int m_current = 0;
    bool m_rebuilt = false;

    // Prediction control.
    bool m_complete = false;
    bool m_endsAtRest = false;
    bool m_correctToTarget = false;
    int m_stepsTotal = 0;
    int m_stepsPass = 0;
    int m_stepBudget = kStepBudget;
    int m_checkpointIndex = 0;
    BallState m_checkpointState;

    bool m_contactThisStep = false;
    bool m_contactThisFrame = false;

    BallPose m_poseRing[kPoseRingSize];
    uint16_t m_poseRingIndex = 0;
    BallPose m_lastPose;

    int m_lastGoalPart = 0;
    int m_bodyCooldown = 0;
    bool m_goalLineCrossed[2] = {false, false};

    BallLaunch m_launch;

    BallVec m_samples[kSampleCount];
    BallSpinSample m_spins[kSampleCount];

    BallVec m_missVector;
    int m_targetSample = 0;
    float m_targetTime = 0.0f;
    bool m_targetReached = false;
    float m_closestDistance = 100.0f;

    // Inverse inertia about the contact point, for the normal it was built for.
    float m_contactInverse[3][3] = {};
    BallVec m_contactInverseNormal;
    bool m_contactInverseValid = false;

    int m_apex = 0;
    bool m_launched = true;
    bool m_notDriven = false;

    BallPendingContact m_pending;
    const CollisionSet* m_collisionSet = nullptr;
};
