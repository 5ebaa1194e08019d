#pragma once
// Players making for their targets must not run through one another. Every
// movement request of a player first runs his avoidance step: it picks at
// most one player to give way to, by role priority, and then carries on,
// slows down, stands, backs off or side-steps according to zone radii that
// depend on that player's priority. The step may change the request's target
// and adds motion parameters to it. Tuned by the section "TeamMateAvoid".
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class Player;
struct MovementRequest;

// The radii around a player of one priority (metres, and squared).
struct AvoidanceZones {
    float exclusion = 1.0f, exclusionSq = 1.0f;
    float backOff = 2.0f, backOffSq = 4.0f;
    float stopStanding = 3.0f, stopStandingSq = 9.0f;
    float attemptEvade = 2.5f, attemptEvadeSq = 6.25f;
    float considerSq = 16.0f;
    // Halfway between the back-off and the attempt-evade radii: where a
    // backing-off player makes for.
    float meanBackOffEvade = 2.25f;
};

struct TeamMateAvoidTuning {
    static constexpr int32_t kPriorities = 5;
    AvoidanceZones zones[kPriorities];
    // Cosines of the carry-on cones.
    float carryOnInFrontCos = 0.5f;
    float carryOnBehindCos = 0.5f;
    float evadeInFrontExtraDistFactor = 0.3f;
    float evadeUpdatePeriod = 0.3f;
    float significantMovementSSSq = 0.25f;
    float significantMovementOtherSq = 0.25f;
};

// The tuning the match reads at its start; stops naming the section and the
// value when one is missing or negative.
const TeamMateAvoidTuning& GetTeamMateAvoidTuning();
void ReadTeamMateAvoid(XmlNode* section, const char* name, const char* file = nullptr);
// For tests.
void SetTeamMateAvoidTuning(const TeamMateAvoidTuning& tuning);

class TeamMateAvoid {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    static constexpr float kUnset = -9e20f;
    // Evade states.
    enum : int32_t { kNone = 0, kSideStepA = 1, kSideStepB = 2, kBackingOff = 3, kStanding = 4, kSlowing = 5 };
    // Priorities: 4 the player with the ball.
    static constexpr int32_t kWithBall = 4;
    // The nearest player is searched again after this long.
    static constexpr float kSearchInterval = 0.1f;
    // Slower than this (m/s) a player counts as still.
    static constexpr float kSettledSpeed = 0.2f;

    // Avoidance on (the game) or off (a comparison run): off, requests pass
    // unchanged.
    static bool ms_enabled;

    explicit TeamMateAvoid(Player* owner) : m_pOwner(owner) {}

    // Works on the request (its target may change); true when it did.
    bool Update(MovementRequest& request);
    // Whether the owner gives way to the other player.
    bool ShouldGiveWayTo(const Player& other) const;
    // The evade state as motion parameters of the request.
    void FillMotionParameters(MovementRequest& request) const;
    bool HasMovedSignificantly(const Player& other) const;
    // Whether the other is not going anywhere: still, and within the
    // exclusion radius of his own movement target. Nobody stands waiting
    // for such a player to move on; he is gone round instead.
    bool IsSettled(const Player& other) const;

    int32_t GetEvadeState() const { return m_state; }
    Player* GetAvoided() const { return m_pAvoided; }
    Player* GetLastAvoided() const { return m_pLastAvoided; }
    Player* GetOwner() const { return m_pOwner; }
    float GetEvaluationTime() const { return m_fEvaluationTime; }

    // A player's priority: 4 with the ball, else his role's.
    static int32_t GetPriority(const Player& player);
    // The overall rating of his record, 0 to 100.
    static int32_t GetRating(const Player& player);

private:
    Player* FindTeamMateOnBall();
    Player* FindNearest();
    bool Evaluate(Player& other, MovementRequest& request);
    void EnterState(int32_t state, Player& other);
    bool CanCarryOn(const Player& other, const MovementRequest& request) const;
    // Between the exclusion and the attempt-evade radius.
    void SideStepOrSlow(Player& other, MovementRequest& request);
    void BackOff(Player& other, MovementRequest& request);
    void Stand(Player& other, MovementRequest& request);
    void FinishTarget(MovementRequest& request) const;
    Vector3 ProjectedPoint(const Player& other) const;

    Player* m_pOwner;
    Player* m_pLastAvoided = nullptr;
    Player* m_pAvoided = nullptr;
    Vector3 m_projected{0.0f, 0.0f, 0.0f, 1.0f};
    float m_targetDistanceSq = 0.0f;
    int32_t m_state = kNone;
    float m_fEvaluationTime = kUnset;
    Vector3 m_previousTarget{0.0f, 0.0f, 0.0f, 1.0f};
    const AvoidanceZones* m_pZones = nullptr;
    Player* m_pNearest = nullptr;
    float m_fNearestTime = kUnset;
    Player* m_pOnBall = nullptr;
    float m_fOnBallTime = kUnset;
    // Where the avoided player's projected point stood when the state was
    // entered: his movement since then is measured from it.
    Vector3 m_movedFrom{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Ai
