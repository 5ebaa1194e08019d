#pragma once
// The goalkeeper's receiving role (PRKEEPERRCV): while the reception makes
// him a candidate for the ball, it decides once a frame whether to dive at a
// shot, come for a cross, clear first time or block, or keep positioning as
// in open play; and it carries the handling rule, whether he may take the
// ball in his hands after his own team played it. The decisions themselves
// are his KeeperData's; this role arms and disarms their checks and hands
// the resulting action to his reception entry.
#include <cstdint>

#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AiMaths.h"

namespace Ai {

class KeeperData;
class PaOneTime;

// What the handling rule reads of the ball's last touch.
struct HandlingFacts {
    // Nobody touched the ball yet, or an opponent did last.
    bool freeTouch = true;
    // The ball's release kind (0 kicked by an action, 5 set loose, ...).
    int32_t releaseKind = 0;
    // The keeper is in a deliberate dive.
    bool keeperDiving = false;
    // The newest touch of the history: none, or a one-shot action that met
    // a moving ball with its contact kind, contact height and the toucher's
    // height in metres; or a keeper save or cross action.
    bool hasTouch = false;
    bool movingBallTouch = false;
    int32_t contactKind = 0;
    float contactHeight = 0.0f;
    float toucherHeight = 1.778f;
    bool keeperAction = false;
};
// Whether the keeper may take the ball in his hands.
bool HandlingAllowed(const HandlingFacts& facts);

class PrKeeperRcv : public PrReceiver {
public:
    // A set-piece shot passing farther than this from him, not out within
    // the time, leaves a young role positioning.
    static constexpr float kSetPieceShotReach = 1.5f;
    static constexpr float kSetPieceShotExit = 1.0f;
    static constexpr float kSetPieceShotAge = 0.1f;
    // Nothing is decided with the hands this near halfway while the role is
    // younger than two frames.
    static constexpr float kHalfwayBand = 25.0f;
    // The clearance is armed from this counted frame, and the checks again
    // every 32.
    static constexpr int32_t kClearanceFrame = 9;
    static constexpr int32_t kRearmFrame = 31;

    // A ball this near his feet, this low and this slow is picked up.
    static constexpr float kPickUpReach = 0.9f;
    static constexpr float kPickUpHeight = 0.9f;
    static constexpr float kPickUpSpeed = 10.0f;
    // How near another body may come to the ball he picks up.
    static constexpr float kPickUpClearance = 0.02f;

    explicit PrKeeperRcv(Player* player);
    // A role replaced while its entry still serves the reception leaves the
    // entry without it.
    ~PrKeeperRcv() override;

    // Whether the ball is within the keeper's pick-up (positions in metres,
    // velocity in m/s).
    static bool IsWithinPickUp(const Vector3& keeper, const Vector3& ball, const Vector3& velocity);

    // ---- Slots ----
    // The ball-user entry; the cross and shot responses armed.
    void Enter() override;
    int32_t UpdateUserControlled() override { return 0; }
    // The work runs from the reception entry's update.
    void Update() override;
    int32_t OnMotionEnded() override;
    void OnPossessionChanged(bool gained) override;
    // He stands on the pitch but outside his own penalty area.
    bool IsOutsideArea() const;

    // ---- The reception's questions ----
    static bool MayHandleBall(const Player* keeper);
    // The keeper claimed this flight of the ball with a block or a miss that
    // still holds: the block waits as his pending action, or the ball he let
    // go still runs out of play.
    static bool HasClaimedBall(const Player* keeper);
    virtual bool ShouldClaimLooseBall();
    // The frame's decision: an action for the entry, or null.
    virtual PaOneTime* Decide();
    PaOneTime* DecideWithHands();
    // Takes a ball at his feet in his own area into his hands; true when he
    // did.
    bool PickUp();
    // A block or miss waiting, or a tackle started: true (and cleared) when
    // the entry has no control action, so the reception lets it go.
    bool CheckClaim();

    bool IsCrossCheckArmed() const { return m_bCrossCheck != 0; }
    bool IsShotCheckArmed() const { return m_bShotCheck != 0; }
    bool IsClearanceCheckArmed() const { return m_bClearanceCheck != 0; }
    bool IsEarlyReaction() const { return m_bEarlyReaction != 0; }
    bool IsClaimPending() const { return m_bClaimPending != 0; }
    int32_t GetFrameCount() const { return m_nFrameCount; }

private:
    KeeperData* Data() const;
    float GetAge() const;
    // A block or miss goes to the keeper's record as his pending action.
    void HandOverPending(PlayerAction* action);
    // A save or cross action chosen for the entry starts at once.
    PaOneTime* Commit(PlayerAction* action);
    // Logs a decision that made an action.
    void LogDecision(const char* kind, const PlayerAction* action) const;

    int32_t m_bCrossCheck = 1;
    int32_t m_bShotCheck = 1;
    int32_t m_bClearanceCheck = 0;
    int16_t m_nFrameCount = 0;
    int32_t m_bEarlyReaction = 1;
    // The ball's release (AI time) his shot response last looked at.
    float m_fCheckedRelease = -1.0f;
    int32_t m_bClaimPending = 0;
    // Set while a pick-up hands him the ball.
    int32_t m_bPickingUp = 0;
};

}  // namespace Ai
