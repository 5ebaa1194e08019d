#pragma once
// Where on a receiver's reachable area a pass should arrive. An assessment
// works for one receiver with the pass origin O and a target disc (centre C,
// radius R) where he can take the ball. It sees the other players as the
// passer believes them to be, fits the disc into the region the pass can
// reach, finds which parts of its rim the opponents get to in time (their
// reach discs near C, and the directions from O the interval list finds
// blocked) and takes at most two rated options per list: points of the rim
// inside the free arcs.
//
// What a pass asks of it: Setup for the pass, its receiver and a power;
// Update (or FindTarget for the human's variant) to evaluate; Retarget when
// the ball's origin moved; IsValid; GetReceiverOption for the chosen target
// point, GetPower for the lead, GetTimeScale for the flight time.
//
// What it reads of a pass (PaPass): its class, its owner (the passer), its
// strike point, its distance range, its stored aim point, its angle
// figure, its preferred receiver's index and its time to contact. All of
// these go through the few adapters at the top of PassAssessment.cpp.
#include <cstddef>
#include <cstdint>

#include "ai/ballplay/IntervalList.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Arc.h"
#include "ai/framework/MemMngr.h"
#include "core/Vector3.h"

namespace Ai {

class BallUserTactics;
class OptionAssessment;
class PaPass;
class Player;

// One rated target of a pass: a point of the target disc's rim (or a
// fallback point) and the free arc of the interval list that holds it.
struct PassOption {
    Vector3 target;
    float value = 0.0f;
    // Seen from O, 0..2pi.
    float angle = 0.0f;
    Arc arc = Arc::FullCircle();
    // AI time it was made.
    float time = 0.0f;
    const OptionAssessment* owner = nullptr;
};

// The base: the target disc, the obstacles' reach discs around it and the
// rim arcs they block.
class TargetAssessment {
public:
    static constexpr int32_t kMaxObstacles = 21;
    // Obstacle status: not yet tested; apart or one inside the other; cut.
    enum : int32_t { kUntested = -1, kClear = 0, kCuts = 2 };

    struct Obstacle {
        Circle reach;
        int32_t status = kUntested;
        Player* player = nullptr;
        Vector3 position;
        Vector3 velocity;
    };
    // The cut of one obstacle's reach disc with the target disc: the two
    // crossing points, the target disc first among the circles.
    struct Region {
        CircleCrossing crossing;
        const Obstacle* obstacle = nullptr;
    };

    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    TargetAssessment() = default;
    virtual ~TargetAssessment() = default;
    TargetAssessment(const TargetAssessment&) = delete;
    TargetAssessment& operator=(const TargetAssessment&) = delete;

    // The receiver under assessment: his state, then a refresh.
    virtual void SetUser(Player* player);
    // The user's state again.
    virtual void Refresh();
    // Counts, time scale, preferred angle and the four arc lists cleared.
    virtual void Reset();
    // The evaluation entry.
    virtual void Update() = 0;
    // O, in its two uses (the rim's geometry and the timing).
    virtual Vector3 GetOrigin() const = 0;
    virtual Vector3 GetTimingOrigin() const = 0;
    virtual float GetFlightTime(float distance) const {
        (void)distance;
        return 0.0f;
    }
    // Extra seconds before the player can start (0 in the base).
    virtual float GetReactionTime(const Player* player) const {
        (void)player;
        return 0.0f;
    }
    virtual float GetReachSpeedFactor() const { return 0.9f; }
    virtual void GetPlayerState(Vector3& position, Vector3& velocity, const Player* player) const;
    virtual bool AcceptsPlayer(const Player* player) const {
        (void)player;
        return true;
    }
    // Takes the player as an obstacle when he stands near enough to C.
    virtual void AddCandidate(Player* player);
    // The target disc from the user's own reach, stretched along the pass.
    virtual void RefreshTargetDisc();
    // The disc the player covers along his line of motion in t seconds.
    virtual void ComputeReach(Obstacle& record, float t, float factor) const;
    // Each obstacle's reach disc against the target disc.
    virtual void TestCandidates();
    virtual void MakeOptions() = 0;
    // The allowed list: the complement of the blocked one.
    virtual void BuildAllowedArcs();
    virtual void OnArcsBuilt() {}
    // The option's point for the arc: aimed at the goal or at the arc's
    // middle (the preferred angle first); false when none.
    virtual bool MakeOptionAtArc(const Arc& arc, bool towardsGoal, PassOption& out) const;
    // The target disc's rim point in that direction from C.
    virtual Vector3 PointAtAngle(float angle) const;
    // x times half the pitch length minus 2 m.
    virtual float ScaleToPitch(float x) const;
    virtual Vector3 GetEndPoint() const { return m_disc.centre; }
    // Scales every obstacle's reach radius.
    virtual float GetObstacleFactor() const { return 1.0f; }
    virtual void OnOptionsMade() {}
    // The factor of the user's own reach disc (the pass mode's).
    virtual float GetOwnReachFactor() const { return 1.111f; }
    // The centre of the goal the user attacks.
    Vector3 GetAttackedGoalCentre() const;

    // ---- Reading ----
    Player* GetUser() const { return m_pUser; }
    const Circle& GetTargetDisc() const { return m_disc; }
    void SetTargetDisc(const Circle& disc) { m_disc = disc; }
    // How far the stretch moved C along the pass line.
    float GetStretchShift() const { return m_stretchShift; }
    // The flight time over the reference distance, and that distance.
    float GetTimeScale() const { return m_timeScale; }
    void SetTimeScale(float seconds) { m_timeScale = seconds; }
    float GetReferenceDistance() const { return m_referenceDistance; }
    void SetReferenceDistance(float metres) { m_referenceDistance = metres; }
    float GetPreferredAngle() const { return m_preferredAngle; }
    void SetPreferredAngle(float angle) { m_preferredAngle = angle; }
    bool HasPreferredAngle() const { return m_preferredAngle != kUnsetLow; }
    int32_t GetCommonTiming() const { return m_commonTiming; }
    int32_t GetObstacleCount() const { return m_obstacleCount; }
    const Obstacle& GetObstacle(int32_t i) const { return m_obstacles[i]; }
    int32_t GetRegionCount() const { return m_regionCount; }
    const Region& GetRegion(int32_t i) const { return m_regions[i]; }
    bool HasInnerObstacle() const { return m_innerObstacle != 0; }
    const ArcSet& GetBlockedArcs() const { return m_blocked; }
    const ArcSet& GetAllowedArcs() const { return m_allowed; }
    const ArcSet& GetWorkingArcs() const { return m_working; }
    const ArcSet& GetValidDirections() const { return m_valid; }
    const Vector3& GetUserPosition() const { return m_userPosition; }
    const Vector3& GetUserVelocity() const { return m_userVelocity; }

    // ---- Rim arcs ----
    // The angle of the point around C, 0..2pi.
    float AngleAroundCentre(const Vector3& point) const;
    // The rim arc from P's angle counter-clockwise to Q's, merged into the
    // blocked list.
    void BlockRimBetween(const Vector3& p, const Vector3& q);
    void BlockWholeRim();
    bool IsWholeRimBlocked() const;

protected:
    // The opposing players of the user (or of the team given) offered to
    // AddCandidate; the inner-obstacle flag.
    void CollectObstacles();
    // The blocked list's arcs, copied.
    void CopyBlockedToWorking();

    Circle m_disc;
    float m_stretchShift = 0.0f;
    Player* m_pUser = nullptr;
    Vector3 m_userPosition;
    Vector3 m_userVelocity;
    Obstacle m_obstacles[kMaxObstacles];
    Region m_regions[kMaxObstacles];
    int32_t m_obstacleCount = 0;
    int32_t m_regionCount = 0;
    int32_t m_innerObstacle = 0;
    float m_timeScale = 0.0f;
    float m_referenceDistance = 0.0f;
    float m_preferredAngle = kUnsetLow;
    ArcSet m_blocked;
    ArcSet m_allowed;
    ArcSet m_working;
    ArcSet m_valid;
    int32_t m_commonTiming = -1;
    Vector3 m_origin;
    Vector3 m_endPoint;
};

// The target of a pass with its two option lists (ground and through).
class OptionAssessment : public TargetAssessment {
public:
    // Pass modes.
    enum : int32_t { kGround = 0, kThrough = 1, kLofted = 2 };
    static constexpr int32_t kMaxOptions = 4;

    Vector3 GetOrigin() const override { return m_origin; }
    Vector3 GetTimingOrigin() const override { return m_origin; }
    Vector3 GetEndPoint() const override { return m_endPoint; }
    float GetFlightTime(float distance) const override;
    void MakeOptions() override;
    void Reset() override;

    // The directions from the end point in which a through ball leads the
    // receiver on towards goal.
    virtual Arc GetForwardArc() const;
    virtual void MakeGroundOptions();
    virtual void MakeThroughOptions();
    // The option from the arc, appended to the list; false when none.
    virtual bool MakeOptionFromArc(const Arc& arc, bool towardsGoal, bool through);
    virtual Player* GetPasser() const = 0;

    // The mode for a pass class and its lofted flag; other classes leave it.
    void SetMode(int32_t classId, bool lofted);
    void SetModeValue(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    // The time scale from the reference distance.
    void UpdateFlightTime() { m_timeScale = GetFlightTime(m_referenceDistance); }
    // The shape of the common (air-pass) flight-time curve for a passer.
    static float CommonTimingShape(const Player* passer);

    // The first through option unless the mode is ground, else the first
    // ground option unless the mode is through; null when none.
    const PassOption* GetReceiverOption() const;
    int32_t GetGroundOptionCount() const { return m_groundCount; }
    int32_t GetThroughOptionCount() const { return m_throughCount; }
    const PassOption& GetGroundOption(int32_t i) const { return m_ground[i]; }
    const PassOption& GetThroughOption(int32_t i) const { return m_through[i]; }

    // The valid rim point nearest the direction of the attacked goal; gain
    // is how much nearer the goal it lies than the end point.
    Vector3 GetTargetTowardsGoal(float& gain) const;
    // 0.75 for a ground pass, 1.111 otherwise.
    float GetOwnReachFactor() const override { return m_mode == kGround ? 0.75f : 1.111f; }

protected:
    bool AppendOption(const PassOption& option, bool through);

    int32_t m_mode = kLofted;
    PassOption m_ground[kMaxOptions];
    PassOption m_through[kMaxOptions];
    int32_t m_groundCount = 0;
    int32_t m_throughCount = 0;
};

// The assessment of a pass: the interval list, the passer's context, the
// pass and its power, stick arcs and distance range.
class PassAssessment : public OptionAssessment {
public:
    // The opponents' reach radius shrinks by this for lofted passes.
    static constexpr float kLoftedObstacleFactor = 0.7f;
    // A keeper of the other side reaches this much farther.
    static constexpr float kKeeperReach = 1.2f;
    // Below this a power becomes the time to reach the ball at 13 m/s.
    static constexpr float kMinimumPower = 0.2f;
    static constexpr float kRunToBallSpeed = 13.0f;

    // The context is the passer's ball-use context (its memory gives the
    // perceived states); it may be null (true states then).
    explicit PassAssessment(BallUserTactics* context = nullptr) : m_pContext(context) {}
    ~PassAssessment() override = default;

    // Made on the AI heap, set up for the pass and its receiver, and
    // evaluated: what a pass's CreateAssessment needs. commonTiming -1
    // takes it from the pass's class.
    static PassAssessment* CreateFor(PaPass* pass, Player* receiver, BallUserTactics* context, float power,
                                     int32_t commonTiming = -1);
    // 1 when the pass's class has no ground-pass curve of its own (the
    // common air-pass curve times it), else 0; 1 without a pass.
    static int32_t CommonTimingFor(const PaPass* pass);

    // Resets and stores the pass, O, the distance range and the stick arc;
    // then the user, the flag, the preferred angle, a refresh and the power.
    void Setup(PaPass* pass, Player* receiver, int32_t commonTiming, float power);
    // The passer's context (the pass gives it every frame).
    void SetContext(BallUserTactics* context) { m_pContext = context; }
    BallUserTactics* GetContext() const { return m_pContext; }

    // Flight time, target disc, fit, rim preparation and Evaluate.
    void Update() override;
    // The evaluation pipeline.
    void Evaluate();
    // New origin, aim and power; the preferred angle from the aim when the
    // receiver is running on to a pass and options exist.
    virtual void Retarget(const Vector3& origin, const Vector3& aimPoint, float power);
    // The receiver can take a pass: not hurt, not tied up.
    virtual bool IsValid() const;
    // -1 takes the pass's own lead; below 0.2 the time to reach the ball.
    void SetPower(float power);
    // The solver with the target disc, O, the stick arc and the distance
    // range; no disc blocks the whole rim.
    void FitToRegion();
    // The target disc fitted into the passer's sector (second stick arc,
    // distance range); false when it cannot be.
    bool FitToSector();

    // ---- Rim preparation ----
    void BlockOutsideForwardArc();
    void BlockOffPitchRim(bool nearLines);
    // A through ground pass: the rim straight beyond the receiver.
    void BlockBeyondReceiver();
    // The interval list's blocked directions carried onto the rim.
    void CarryIntervalArcs();

    // ---- Fallback options ----
    // At the receiver's position, when a plain pass reaches him there.
    bool MakeReceiverOption(PassOption& out) const;
    // The rim point the opponents between O and the disc cover least.
    bool MakeSafeOption(PassOption& out) const;

    // ---- Overrides ----
    float GetFlightTime(float distance) const override;
    float GetReactionTime(const Player* player) const override;
    void GetPlayerState(Vector3& position, Vector3& velocity, const Player* player) const override;
    bool AcceptsPlayer(const Player* player) const override;
    void ComputeReach(Obstacle& record, float t, float factor) const override;
    void MakeGroundOptions() override;
    void MakeThroughOptions() override;
    Player* GetPasser() const override;
    float GetObstacleFactor() const override;
    void Reset() override;

    // ---- Reading ----
    PaPass* GetPass() const { return m_pPass; }
    Player* GetReceiver() const { return m_pUser; }
    float GetPower() const { return m_power; }
    const Arc& GetStickArc() const { return m_stickArc; }
    const Arc& GetSecondStickArc() const { return m_secondStickArc; }
    void SetSecondStickArc(const Arc& arc) { m_secondStickArc = arc; }
    float GetInnerDistance() const { return m_range[0]; }
    float GetOuterDistance() const { return m_range[1]; }
    void SetDistanceRange(float inner, float outer) { m_range[0] = inner, m_range[1] = outer; }
    const Vector3& GetPasserOrigin() const { return m_passerOrigin; }
    void SetOrigin(const Vector3& origin);
    const IntervalList& GetIntervals() const { return m_intervals; }
    // The target disc before the fit (saved by Update and FindTarget).
    const Circle& GetSavedDisc() const { return m_savedDisc; }

protected:
    // The evaluation's steps: the interval list's set-up (its distance
    // window: where a lofted ball flies above the reach height), a rim wholly
    // inside one opponent's reach, and the rim each cutting opponent reaches.
    void SetUpIntervals();
    void GetFlightWindow(float& from, float& to) const;
    void BlockIfSwallowed();
    void BlockRegions();
    // The sector's origin: the pass's, the set-piece ball, or the passer.
    Vector3 FindPasserOrigin() const;

    IntervalList m_intervals;
    BallUserTactics* m_pContext = nullptr;
    PaPass* m_pPass = nullptr;
    float m_power = 0.0f;
    Arc m_stickArc = Arc::FullCircle();
    float m_range[2] = {0.0f, 9e20f};
    Vector3 m_passerOrigin;
    Arc m_secondStickArc = Arc::FullCircle();
    Circle m_savedDisc;
};

// The human receiver choice's variant: it evaluates only while valid and
// finds its target again after a re-target.
class UserPassAssessment : public PassAssessment {
public:
    using PassAssessment::PassAssessment;
    ~UserPassAssessment() override = default;

    // Mode, set-up, the second stick arc (stick heading +- the pass's angle
    // figure) and, with a receiver, the flight time and FindTarget.
    void SetupForStick(PaPass* pass, int32_t classId, bool lofted, Player* receiver, const Vector3& stick,
                       float power);
    // The target disc fitted into the passer's sector and the rim prepared.
    void FindTarget();
    void Update() override;
    void Retarget(const Vector3& origin, const Vector3& aimPoint, float power) override;
    // Also needs a valid pass direction.
    bool IsValid() const override;
};

}  // namespace Ai
