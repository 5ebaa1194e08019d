#pragma once
// The reactions of a character the ball struck without being played. A
// player's ball-contact handler makes a PaBallCollision for the kind of
// contact: a slow ball, a body contact (kind 1), a keeper or an activity
// that declines only starts it (it runs out with the character's timer);
// otherwise a reaction motion turned against the ball's flight is asked for
// first and the action becomes the player's action until the motion ends.
// An official's contact makes an EaBallCollision.
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Officials.h"
#include "ai/framework/PlayerAction.h"
#include "core/Vector3.h"

namespace Ai {

class PaBallCollision : public PlayerAction {
public:
    // A ball at least this fast knocks an outfield player into a reaction.
    static constexpr float kReactionSpeed = 20.0f;
    // The character's timer that a started collision runs out with.
    static constexpr float kTimerSeconds = 0.2f;
    // The reaction plan's type and its side parameter.
    static constexpr int32_t kReactionPlanType = 20;
    static constexpr int32_t kSideParam = 17;

    // Takes the ball's velocity at this moment.
    explicit PaBallCollision(Player* player);

    void Enter() override;
    void Exit() override;
    // The human cannot steer the player while he reacts.
    int32_t UpdateUserControlled() override { return 1; }
    int32_t OnMotionEnded() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override {
        (void)classId, (void)handOverTime;
        return 0;
    }
    // Binds "SWITCHPLAYER": a struck player hands the controller on at once.
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnSwitchPlayerInput(InputTrigger* trigger);

    // Stores the kind, clears the motion flag, stamps the times with now and
    // sets the character's timer.
    void Start(int32_t kind);
    // The reaction motion: 1 when its plan was accepted (kind stored, motion
    // flag set), else 0.
    int32_t PlayReaction(int32_t kind);
    // The reaction side of a contact kind: 0 for kinds 0 and 2, 1 for 3, 2
    // otherwise.
    static int32_t ReactionSide(int32_t kind);
    // Whether a contact of this kind by a ball of this speed asks for a
    // reaction motion at all.
    static bool WantsReaction(int32_t kind, float ballSpeed, bool keeper, bool activityDeclines);

    int32_t GetKind() const { return m_nKind; }
    bool IsMotionStarted() const { return m_bMotionStarted != 0; }
    const Vector3& GetBallVelocity() const { return m_vBallVelocity; }
    const Vector3& GetBallPositionAtExit() const { return m_vBallPositionAtExit; }
    bool IsContactPhase() const { return m_contactPhase; }

    // The player action's own Start stays reachable.
    using PlayerAction::Start;

private:
    int32_t m_nKind = 6;
    int32_t m_bMotionStarted = 0;
    Vector3 m_vBallVelocity;
    Vector3 m_vBallPositionAtExit;
    bool m_contactPhase = false;
};

// An official's reaction to the ball.
class EaBallCollision : public ExtraAction {
public:
    explicit EaBallCollision(Extra* extra);

    void Enter() override;
    void Exit() override;
    void Update() override {}
    // The reaction motion ended: the action finishes.
    int32_t OnMotionEnded() override;

    void Start(int32_t kind);
    int32_t GetKind() const { return m_nKind; }
    bool IsMotionStarted() const { return m_bMotionStarted != 0; }
    bool IsActive() const { return m_active != 0; }

    using ExtraAction::Start;

private:
    int32_t m_nKind = 6;
    int32_t m_bMotionStarted = 0;
    uint8_t m_active = 0;
};

}  // namespace Ai
