#pragma once
// An action request asks the motion unit for a contact motion: a plan in
// which the player meets the ball at an entry of a trajectory, at the ball
// at rest, or at a given point and time. It walks the trajectory's entries
// in the order its search kind gives, lets its client fill and judge a plan
// at each (the client asks the motion unit), and keeps the first plan that
// works. One-shot actions, receiver entries and reception plans own one.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

namespace MotionUnit {
class CServerSidePlan;
}

namespace Ai {

class ActionRequest;
class Player;
class Trajectory;

// The party that owns an action request: it fills the request before a
// solve, sets up and judges each plan the request tries, and has its own
// per-frame update and contact request. One-shot actions implement it, and
// later the receiver entries.
class ContactClient {
public:
    // What the request hands the client for one try.
    struct Try {
        Vector3 point;       // where the ball is met
        float time = 0.0f;   // seconds from now; -1 for a ball at rest
        Vector3 direction;   // the ball's direction there (or +x)
        float speed = 0.0f;  // the ball's speed there (or 0)
        int32_t variant = 0; // the plan variant (explicit points: 0 to 2)
    };
    // Answers of a try.
    enum Answer : int32_t { kFits = 0, kTooEarly = 1, kTooLate = 2, kGiveUp = 3 };

    virtual ~ContactClient() = default;
    // Fills the request's target and flags before it is solved.
    virtual void FillRequest(ActionRequest& request) { (void)request; }
    // Primes a new working plan (its type and what the client always gives).
    virtual void PrimePlan(MotionUnit::CServerSidePlan& plan) = 0;
    // Fills and judges the plan for the try: the answer, and the plan to
    // keep in `out` (null when the try failed).
    virtual int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                             MotionUnit::CServerSidePlan*& out) = 0;
    virtual void Update() {}
    // Asks for the contact motion anew; true when one is held.
    virtual bool RequestContact(bool move) {
        (void)move;
        return false;
    }
};

class ActionRequest {
public:
    static constexpr float kUnset = -9e20f;
    // Option bits: the ball's direction, its speed at the entry.
    enum : int32_t { kOptionDirection = 1, kOptionSpeed = 2 };
    // Search kinds; 1, 3 and any other kind step forward by two.
    enum : int32_t {
        kSearchProbe = 0,
        kSearchLatest = 2,
        kSearchEarliest = 4,
        kSearchNone5 = 5,
        kSearchNone6 = 6,
        kSearchAroundTime = 7,
    };
    // Entry answers beyond the client's: refused as after the latest time.
    enum : int32_t { kAnswerFailed = -1, kAnswerLate = 3 };

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    ActionRequest();
    ActionRequest(Player* player, int32_t kind);
    // Copies the other's payload, counting up its trajectory and plans; the
    // default with none.
    explicit ActionRequest(const ActionRequest* other);
    ~ActionRequest();
    ActionRequest(const ActionRequest&) = delete;
    ActionRequest& operator=(const ActionRequest&) = delete;

    void SetTrajectory(Trajectory* trajectory);
    Trajectory* GetTrajectory() const { return m_pTrajectory; }
    // Counts both plans down.
    void ReleasePlans();

    // Searches the trajectory by the search kind; true with a plan found.
    bool Solve();
    bool SolveWithTarget(bool withTarget, const Vector3& target, int32_t value, int32_t second);
    // The ball at rest (or where its prediction ends): the one point tried.
    bool SolveAtBall();
    // The point and the time from now; plan variants 0, 1, 2 in turn.
    bool SolveAtPoint(const Vector3& point, float time);
    // Tries entry i; keeps the plan on success. On failure the answer says
    // whether the entry was refused as too late.
    bool TryIndex(int32_t i);
    // One entry (-1: the ball at rest or the explicit point): the answer
    // (0 a plan in `out`, 1 too early, 2 too late, 3 too late for the
    // request or give up, -1 refused).
    int32_t TryEntry(int32_t i, MotionUnit::CServerSidePlan*& out, int32_t variant);
    // The plan found so far becomes the working plan (told it is set aside),
    // the new one the found plan.
    void KeepPlan(MotionUnit::CServerSidePlan* plan);

    Vector3 GetContactPoint() const;
    float GetTimeToContact() const;

    MotionUnit::CServerSidePlan* GetFoundPlan() const { return m_pFoundPlan; }
    MotionUnit::CServerSidePlan* GetWorkingPlan() const { return m_pWorkingPlan; }
    Player* GetPlayer() const { return m_pPlayer; }
    void SetPlayer(Player* player) { m_pPlayer = player; }
    ContactClient* GetClient() const { return m_pClient; }
    void SetClient(ContactClient* client) { m_pClient = client; }

    int32_t m_options = 0;
    int32_t m_searchKind = 0;
    int16_t m_lowIndex = -1;
    int16_t m_highIndex = -1;
    int16_t m_foundIndex = -1;
    int16_t m_probeIndex = -1;
    float m_requestTimeA = -1.0f;
    float m_targetTime = 0.0f;
    float m_latestTime = -1.0f;
    float m_earliestTime = -1.0f;
    float m_contactHeight = -1.0f;
    Vector3 m_target;
    int32_t m_value = 0;
    int32_t m_secondValue = 0;
    uint8_t m_solving = 0;
    uint8_t m_hasTarget = 0;
    uint8_t m_ballAtRest = 0;
    uint8_t m_option = 0;
    int32_t m_explicitMode = 0;
    Vector3 m_explicitPoint;
    float m_targetHeight = kUnset;
    int32_t m_lastTried = -1;
    // Entries tried since the last solve began (each asks the motion unit).
    int32_t m_tries = 0;

private:
    void CopyPayload(const ActionRequest& other);
    // Indices reset, the found plan dropped, the target height unset.
    void BeginSolve();
    // The range from the first entry ahead to the last; an empty one is
    // counted as a refusal and answers false.
    bool SetRange();
    // Tries entry i and keeps its plan; the answer stays in m_lastAnswer.
    bool TryAt(int32_t i);
    void SolveProbe();
    void SolveBackward();
    void SolveEarliest();
    void SolveAroundTime();
    void SolveStepsOfTwo();
    bool ScanForward(int32_t from, int32_t to);
    bool ScanAround(int32_t centre, int32_t low, int32_t high);
    // Tries the entries of [from, to] in order whose height lies within
    // 0.5 m of the target height.
    bool SearchHeight(int32_t from, int32_t to);
    // The last try's answer.
    int32_t m_lastAnswer = 0;
    // The latest time of the current solve, in seconds after the release.
    float m_solveLatest = -1.0f;

    Player* m_pPlayer = nullptr;
    Trajectory* m_pTrajectory = nullptr;
    MotionUnit::CServerSidePlan* m_pFoundPlan = nullptr;
    MotionUnit::CServerSidePlan* m_pWorkingPlan = nullptr;
    ContactClient* m_pClient = nullptr;
};

// The AI time the ball's flight is measured from: its last release, or its
// last goal-frame contact when that was the last release.
float GetBallReleaseTime();
// Seconds until the ball comes to rest along its prediction; -1 when it
// rests already.
float GetBallTimeToRest();
// Where a ball at rest is met: its position when at rest or held, else the
// last predicted sample.
Vector3 GetBallRestPoint();

}  // namespace Ai
