#pragma once
// A player's share of defending: the defensive cover (DefensiveCover.h, told
// on every role and action entry) and the tackle brain (made, re-kinded or
// removed by the role's tackle-brain mode; a stand-in until tackling lands).
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/DefensiveCover.h"

namespace Ai {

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
