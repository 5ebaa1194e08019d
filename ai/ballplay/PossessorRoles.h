#pragma once
// The role of the player who has the ball: the possessor (the goalkeeper's
// possessor, in ai/setpieces, builds on it). The possessor turns the ball
// user's requests, the action chooser's choice or the computer tactics' decision straight into a
// running player action (a pass, cross, clearance, shot, special move, dive
// or a dribbling touch); a human possessor also dribbles from a steady stick.
#include "ai/ballplay/BallUserRoles.h"
#include "core/Vector3.h"

namespace Ai {

class BallUseRequest;
class PaPass;
class PlayerAction;

class PrPossessor : public PrBallUser {
public:
    // The role's motion id and the role a player still on the move takes
    // after it (the transitionary support).
    static constexpr int32_t kMotionId = 5;
    static constexpr int32_t kSuccessorRole = CLASS_PRTRANSITIONARYSUPPORT;
    // The player's timer after he loses or gives up the ball, and the delay
    // before a released ball may be received.
    static constexpr float kLostBallTime = 0.3f;
    static constexpr float kReleaseDelay = 0.2f;
    // The stick counts as steady (and dribbles) after this long unchanged.
    static constexpr float kSteadyTime = 0.1f;
    static constexpr float kStickPower = 0.65f;
    // A held button fires by itself once its bar ran this many frames past
    // its maximum.
    static constexpr int32_t kOverrunFrames = 5;
    // A dribbled ball is touched again within this ground distance of the
    // player; a chase after it is given up after this long.
    static constexpr float kDribbleReach = 0.6f;
    static constexpr float kChaseLimit = 4.0f;

    // What the stick did since its last change.
    struct StickState {
        float steadySince = -1.0f;
        float magnitude = 0.0f;
        Vector3 direction{0.0f, 0.0f, 0.0f, 0.0f};
        int32_t sprint = 0;
    };

    explicit PrPossessor(Player* player, int32_t classId = CLASS_PRPOSSESSOR);

    // Sets the on-the-ball byte, notes a one-two return this player owes,
    // asks for the role's motion and makes the player the ball's holder.
    void Enter() override;
    // Fires a held button whose bar overran, then starts the current request.
    int32_t UpdateUserControlled() override;
    void Update() override;
    void OnPossessionChanged(bool gained) override;
    // Dribbles once the stick has been held steady.
    void ApplyUserControl() override;
    // 1 in a dead ball or a cut-scene, the ball let go; else 0.
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    // The action chooser's action first, else the tactics' decision, made
    // into a running action at once. 1 when something was decided.
    int32_t ApplyTacticsChoice() override;
    int32_t ApplyChosenAction() override;

    // The ball goes loose: the player is done with it for a moment.
    virtual void ReleaseBall();
    // The one-two tracker gave the return up.
    void ClearOneTwo();
    // The human's current request becomes a running action.
    void StartRequestedAction();
    // Gives the pass its receiver and aim (or its direction and power) and
    // starts it; a refused pass is destroyed. 1 when it started.
    int32_t StartPass(PaPass* pass, const BallUseRequest& request);
    // A dribbling touch along the direction; nothing for no power. A ball
    // his last touch sent on is run on to first (FollowDribbledBall).
    void Dribble(const Vector3& direction, bool sprint, float power);
    // While the ball runs loose from the player's own touch (he is its
    // second holder) and is not yet at his feet: runs him to where it comes
    // to rest and answers true; a chase that lasts too long lets the ball go
    // to the reception. False once the ball may be touched again.
    bool FollowDribbledBall(bool sprint);
    // False, the role refreshed, once the ball is neither held by the
    // player nor his by his last touch.
    bool KeepsTheBall();
    void PlayOneTwoReturn();

    bool IsOneTwoReturnPending() const { return m_bOneTwoReturnPending != 0; }
    const StickState& GetStickState() const { return m_stick; }

    // The stick step of human dribbling: stick (x, y) with its sprint flag
    // at the time. Answers the power to dribble with (0: not yet) and the
    // direction; a change only restarts the wait.
    static float StepStick(StickState& state, float x, float y, bool sprint, float now, Vector3& direction);
    // Elapsed over maximum, at most 1; 0 for a bar that never started.
    static float BarFraction(float elapsed, float maximum, bool started);

protected:
    // Contact kind 2, then started; the chosen action's record learns the
    // class when the action carries out the side's choice.
    void StartOwnAction(PlayerAction* action, bool forChosenAction);
    // Destroys an action whose set-up refused.
    static void DestroyRefused(PlayerAction* action);

private:
    uint8_t m_bOneTwoReturnPending = 0;
    // The log names a possession's first dribble once.
    uint8_t m_bDribbleLogged = 0;
    // The run after a dribbled ball: when it began (-1 none), when the
    // movement was last asked for and where to.
    float m_fChaseStart = -1.0f;
    float m_fChaseRequestTime = -1.0f;
    Vector3 m_vChaseTarget{0.0f, 0.0f, 0.0f, 1.0f};
    StickState m_stick;
};

}  // namespace Ai
