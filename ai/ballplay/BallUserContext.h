#pragma once
// A player's context for using the ball (what he sees and may do with it),
// shared by reference between the player and his ball actions. Stand-in
// until ball play lands: the reference count and a per-frame update.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"

namespace Ai {

class BallUserContext {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    // A new context made from an old one (the side's control changed).
    static BallUserContext* MakeFrom(const BallUserContext& old) {
        BallUserContext* made = new BallUserContext;
        made->m_updates = old.m_updates;
        return made;
    }
    void AddReference() { ++m_references; }
    // The last reference deletes the context.
    void Release() {
        if (--m_references <= 0) delete this;
    }
    int32_t GetReferenceCount() const { return m_references; }
    void Update() { ++m_updates; }

private:
    int32_t m_references = 0;
    int32_t m_updates = 0;
};

}  // namespace Ai
