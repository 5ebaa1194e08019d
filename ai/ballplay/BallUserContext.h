#pragma once
// A player's context for using the ball, as the AI's core sees it: counted
// references shared between the player and his ball roles and actions, and
// the per-frame, touch and tackle notices. The context is the player's
// ball-user tactics (BallUserTactics.h); ball play makes it for the core.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"

namespace Ai {

class Character;

class BallUserContext {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    BallUserContext() = default;
    virtual ~BallUserContext() = default;
    BallUserContext(const BallUserContext&) = delete;
    BallUserContext& operator=(const BallUserContext&) = delete;

    void AddReference() { ++m_references; }
    // The last reference deletes the context.
    void Release() {
        if (--m_references <= 0) delete this;
    }
    int32_t GetReferenceCount() const { return m_references; }
    // A remade context takes over every holder's reference.
    void TakeReferencesFrom(const BallUserContext& old) { m_references = old.m_references; }

    // Each frame, from the player.
    virtual void Update() = 0;
    // The ball was touched (toucher null: no character).
    virtual void OnBallTouched(Character* toucher) = 0;
    // Contact time of a tackle just started against the owner.
    virtual void SetIncomingTackleTime(float time) = 0;

private:
    int32_t m_references = 0;
};

}  // namespace Ai
