#pragma once
// The goalkeeper with the ball in his hands (PRKEEPERPOSSESSOR): he may take
// a few steps or turn inside his area, then releases the ball in one of four
// ways (a roll along the ground, a throw, a punt or a drop to his feet). A
// human keeper chooses with "THROWOUT", "DROPTOFEET" and "PUNT"; a computer
// keeper follows his side's chosen action, or his hold modes, and punts once
// he has held the ball too long.
#include <cstdint>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PossessorRoles.h"
#include "core/Vector3.h"

namespace Ai {

class InputSet;
class InputTrigger;
class TeamRole;

// The keeper's own penalty area as his movement limits: the signed x of its
// inner line and of the goal line, and its half width.
struct KeeperAreaLimits {
    float innerLineX = 0.0f;
    float goalLineX = 0.0f;
    float halfWidth = 0.0f;
};

class PrKeeperPossessor : public PrPossessor {
public:
    // How he behaves before the release.
    enum HoldMode : int32_t {
        kHoldShortWalk = 0,
        kHoldLongWalk = 1,
        kHoldSpecialThenWalk = 2,
        kHoldSpecialOnly = 3,
        kHoldDone = 4,
    };
    static constexpr int32_t kHoldMotionId = 4;
    // The limits on holding: the punt after this long, sooner when the
    // side's action chooser drives him; inputs are ignored at first.
    static constexpr float kAutoPuntTime = 10.0f;
    static constexpr float kChosenPuntTime = 5.0f;
    static constexpr float kInputDeadTime = 0.5f;
    // The walks: their greatest length by mode, the spread of the point
    // around the penalty spot, the walking pace and the arrival tolerance.
    static constexpr float kShortWalk = 3.0f;
    static constexpr float kLongWalk = 4.5f;
    static constexpr float kWalkSpreadX = 3.0f;
    static constexpr float kWalkSpreadZ = 8.0f;
    static constexpr float kWalkSpeed = 0.15f;
    static constexpr float kWalkTolerance = 0.66f;
    // He keeps this far inside his area's lines when walking by the stick.
    static constexpr float kAreaMargin = 1.0f;
    // A change of carry form waits this long (one value for every keeper).
    static constexpr float kCarryCoolDown = 0.2f;

    explicit PrKeeperPossessor(Player* player);

    // ---- Slots ----
    void Enter() override;
    void Exit() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override;
    int32_t OnMotionEnded() override;
    void OnPossessionChanged(bool gained) override;
    void ApplyUserControl() override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    int32_t ApplyChosenAction() override;
    void ReleaseBall() override;
    void RegisterInputHandlers(InputSet& set) override;

    // ---- Releases (true when a pass started) ----
    bool Distribute(int32_t kind, const Vector3& direction, DistanceRange range, float power);
    bool DistributeUpfield(int32_t kind, float minimum, float maximum);
    bool AutoPunt();
    bool AutoThrow();
    bool DropToFeet();

    // ---- Motions while holding ----
    void PlayHoldMotion();
    void WalkWithBall(float speedScale);
    // The stick step kept inside the area less its margin: true when nothing
    // changed; else the step becomes the unit vector to the limited point
    // and its squared length is given out.
    bool LimitUserMovement(Vector3& step, float& lengthSquared) const;

    // ---- Input handlers (each answers 0) ----
    int32_t OnThrowOutInput(InputTrigger* trigger);
    int32_t OnDropToFeetInput(InputTrigger* trigger);
    int32_t OnPuntInput(InputTrigger* trigger);
    // The handlers' work by stage (ONSTART 1 .. ONSTOP 16), for the pads
    // and the tests alike.
    void ApplyThrowOut(int32_t stage, const Vector3& direction);
    void ApplyDropToFeet(int32_t stage);
    void ApplyPunt(int32_t stage, const Vector3& direction);

    // ---- Pieces, from their inputs ----
    // The hold mode on entry: the keeper's x, the signed x of his area's
    // inner line, whether the ball came to him from a cross, his ground
    // distance from his penalty spot and the fair draw's outcome.
    static int32_t ChooseHoldMode(float keeperX, float innerLineX, bool fromCross, float toPenaltySpot,
                                  bool fairDraw);
    // The walk's point pulled to at most the length from the keeper.
    static Vector3 PullWalkPoint(const Vector3& keeper, const Vector3& point, float maximum);
    static bool LimitStep(const KeeperAreaLimits& area, const Vector3& keeper, Vector3& step,
                          float& lengthSquared);
    // The direction turned away from the own goal line when it points there.
    static Vector3 AwayFromOwnGoal(const Vector3& direction, float keeperX);
    // The carry cool-down, shared by every keeper; reset at match start.
    static void ResetCarryCoolDown() { ms_fCarryCoolDown = 0.0f; }

    int32_t GetHoldMode() const { return m_nHoldMode; }
    void SetHoldMode(int32_t mode) { m_nHoldMode = mode; }
    bool IsDistributing() const { return m_bDistributing != 0; }
    bool IsHoldMotionPending() const { return m_bHoldMotionPending != 0; }
    bool IsPuntMade() const { return m_bPuntMade != 0; }
    // Seconds in the role.
    float GetTimeInRole() const;

private:
    bool InShootout() const;
    bool InputsIgnored() const;
    bool GetAreaLimits(KeeperAreaLimits& area) const;
    // The walk of hold modes 0 and 1.
    void TakeWalk();
    // The movement of a human keeper by the stick.
    void CarryByStick(const Vector3& direction, float speedScale);
    // Makes, sets up and starts the release; false (the pass destroyed and
    // the distribution cleared) when the set-up refused.
    bool StartRelease(PaPass* pass, int32_t kind, const Vector3& direction, float power, bool toPoint);
    // The ball notes his team's hold.
    void NoteHold();

    int32_t m_bDistributing = 0;
    int32_t m_bHoldMotionPending = 0;
    int32_t m_nHoldMode = kHoldShortWalk;
    int32_t m_bPuntMade = 0;
    // The carry form last asked for (-1 none): 1 straight at the stick,
    // 0 turning towards it.
    int32_t m_nCarryForm = -1;

    static float ms_fCarryCoolDown;
};

}  // namespace Ai
