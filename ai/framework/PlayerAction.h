#pragma once
// A player's one-off act (a pass, a shot, a tackle, a reaction). Actions are
// shared by reference: the player running one and the lists that remember
// it (the ball's last touches) each hold a reference, and the last release
// destroys it.
//
// Only the reference counting lives here so far; the behaviour protocol that
// actions share with roles joins when the player behaviours are built.
#include <cstdint>

#include "ai/framework/Object.h"

namespace Ai {

class PlayerAction : public Object {
public:
    void AddReference() { ++m_referenceCount; }
    // Drops one reference and destroys the action when none is left.
    void ReleaseReference() {
        if (--m_referenceCount <= 0) delete this;
    }
    int32_t GetReferenceCount() const { return m_referenceCount; }

    PlayerAction* GetFollowUp() const { return m_pFollowUp; }
    void SetFollowUp(PlayerAction* action) { m_pFollowUp = action; }

private:
    int32_t m_referenceCount = 0;
    PlayerAction* m_pFollowUp = nullptr;
};

}  // namespace Ai
