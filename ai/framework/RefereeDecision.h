#pragma once
// Referee decisions: small objects that the code noticing an incident puts on
// the match's one decision list. Stand-in until the decisions land: the list
// keeps them (one of each kind), drops them when play leaves normal play or
// the shoot-out, and judges nothing yet.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class RefereeDecision {
public:
    enum Kind : int32_t {
        kDive = 1,
        kTackle = 2,
        kOffside = 3,
        kBallTouchOffence = 4,
        kKeeperDistributionOffence = 5,
        kGoal = 6,
        kEndOfPeriod = 7,
        kOutOfPlay = 8,
    };

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    explicit RefereeDecision(int32_t kind);
    virtual ~RefereeDecision() = default;
    RefereeDecision(const RefereeDecision&) = delete;
    RefereeDecision& operator=(const RefereeDecision&) = delete;

    int32_t GetKind() const { return m_kind; }
    const Vector3& GetPosition() const { return m_position; }
    float GetReadyTime() const { return m_readyTime; }

private:
    int32_t m_kind;
    Vector3 m_position;
    float m_readyTime = -1.0f;
};

class EndOfPeriodDecision : public RefereeDecision {
public:
    EndOfPeriodDecision() : RefereeDecision(kEndOfPeriod) {}
};

class GoalDecision : public RefereeDecision {
public:
    GoalDecision() : RefereeDecision(kGoal) {}
};

class DecisionList {
public:
    static constexpr int32_t kCapacity = 16;

    static DecisionList* m_pInstance;
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Owns the decision from here on; one already pending of its kind keeps
    // its place and the new one is dropped.
    void Add(RefereeDecision* decision);
    // The per-frame processing.
    void Process();
    // Drops every pending decision.
    void Reset();
    // Leaving normal play or the shoot-out drops every pending decision.
    void OnStateChanged(int32_t previousId, int32_t newId);

    int32_t GetCount() const { return m_count; }
    const RefereeDecision* GetAt(int32_t index) const { return m_pDecisions[index]; }
    bool HasPending(int32_t kind) const;

private:
    DecisionList() = default;
    ~DecisionList() { Reset(); }

    RefereeDecision* m_pDecisions[kCapacity] = {};
    int32_t m_count = 0;
};

}  // namespace Ai
