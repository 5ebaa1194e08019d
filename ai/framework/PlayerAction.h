#pragma once
// A player's one-off act (a pass, a shot, a tackle, a reaction). Actions are
// shared by reference: the player running one and the lists that remember
// it (the ball's last touches, the ball users) each hold a reference, and the
// last release destroys it. An action starts with user control off, not
// switchable and never skipped on the team's off-frame.
#include <cstdint>

#include "ai/framework/PlayerBehaviour.h"

namespace Ai {

class PlayerAction : public PlayerBehaviour {
public:
    explicit PlayerAction(Player* player = nullptr);
    ~PlayerAction() override;

    // Clears the user-control flag and tells the defensive cover.
    void Enter() override;
    // Releases the player's tackle record and makes the player switchable.
    void Exit() override;
    int32_t UpdateUserControlled() override { return 0; }
    void Update() override {}
    void OnControllerAttached() override {}
    void OnControllerDetached() override {}
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override {
        (void)classId, (void)handOverTime;
        return 0;
    }
    int32_t AllowsBallTouches() override { return GetSecondFlag() ? 0 : 1; }

    // Makes the action the player's current action.
    void Start();
    // Ends the player's current action.
    void Finish();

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
