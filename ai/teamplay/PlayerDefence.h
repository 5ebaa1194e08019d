#pragma once
// A player's share of defending: the defensive cover (told on every role
// entry) and the tackle brain (made, re-kinded or removed by the role's
// tackle-brain mode). Stand-ins until team play lands.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/TeamAssessments.h"

namespace Ai {

class DefensiveCover {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }
    void OnBehaviourEntered(int32_t classId) {
        m_lastClassId = classId;
        ++m_entries;
    }
    int32_t GetEntryCount() const { return m_entries; }
    int32_t GetLastClassId() const { return m_lastClassId; }
    CoverAssessment& GetAssessment() { return m_assessment; }

private:
    CoverAssessment m_assessment;
    int32_t m_lastClassId = 0;
    int32_t m_entries = 0;
};

class TackleBrain {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }
    explicit TackleBrain(int32_t kind) : m_kind(kind) {}
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    // The per-frame tackle decision of an outfield player.
    void Update() { ++m_updates; }
    // An opponent's first touch sends the ball off his way: the intercept
    // tackle may go for it. Until tackling lands only the time is kept.
    void ArmInterceptTackle(float now) { m_interceptArmedAt = now; }
    float GetInterceptArmedTime() const { return m_interceptArmedAt; }

private:
    int32_t m_kind;
    int32_t m_updates = 0;
    float m_interceptArmedAt = -1.0f;
};

}  // namespace Ai
