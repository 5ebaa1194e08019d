#pragma once
// The defending team's wall at a free kick: its size from how dangerous the
// kick is, its place 9.144 m from the ball towards the near side of the
// goal, its members' places along it, the sidesteps a human side asks for
// (its goalkeeper stepping the other way) and the jumps, asked for by a
// human on "JUMP" or by the computer's read of the kick.
#include <cstdint>
#include <vector>

#include "core/Vector3.h"

namespace Ai {

class Player;
class TrFreeKick;

class FreeKickWall {
public:
    static constexpr float kDistance = 9.144f;
    static constexpr int32_t kMaxSize = 6;
    // The spacing along the wall and its random spread.
    static constexpr float kSpacing = 0.6f;
    // A step at most once every this many frames.
    static constexpr int32_t kStepFrames = 10;
    // The wall stance and the sidestep's pace.
    static constexpr int32_t kWallMotion = 18;
    static constexpr float kSidestepSpeed = 0.15f;
    // The wall stops sidestepping this far from its nominal first slot.
    static constexpr float kStepReach = 1.2f;
    // The keeper steps until this far from his goal's centre.
    static constexpr float kKeeperReach = 2.0f;
    // The jump-done mark is cleared this long after a jump.
    static constexpr float kJumpRecovery = 0.4f;
    static constexpr float kNever = 9e20f;

    struct Member {
        Player* player = nullptr;
        Vector3 place{0.0f, 0.0f, 0.0f, 1.0f};
        // -1 none, else the jump kind 0, 1 or 2 still to be made.
        int32_t jumpRequest = -1;
    };

    explicit FreeKickWall(TrFreeKick* owner);

    // The size for a ball and the centre of the goal it threatens: none when
    // the kick is not threatening, else 2 + 4 t g (at least the minimum,
    // clamped to 2 .. 4 when given; -1 gives none).
    static int32_t ComputeWallSize(const Vector3& ball, const Vector3& goalCentre, bool threatening, int32_t minimum);
    // The centre and facing for a ball and the defended goal's centre: the
    // aim point lies 0.2 of the goal width towards the ball's side. A ball
    // nearer the aim point than the wall's distance gets its wall on the goal
    // line between the posts, facing out.
    static void PlaceWall(const Vector3& ball, const Vector3& goalCentre, float goalWidth, Vector3& centre,
                          Vector3& facing);

    // With the present ball and the defending team: the size, and when it is
    // not 0 the place and the step axis. False for no wall.
    bool Make(int32_t minimum);
    // The members, then placed, kept on the pitch and lined up.
    void AddMembers(Player* const* players, int32_t count);
    void PlaceWall();
    // Moves the centre sideways by the part of the wall beyond a touch line,
    // and out by the part beyond the goal line.
    void KeepOnPitch();
    void LineUpWall();
    // Each frame: members who left the set piece leave the wall, the timers
    // run, pending jumps go off, the jump at the kick.
    void Update();
    // -1 stop, 0 along the step axis, 1 against it; true when it acted.
    bool Step(int32_t direction);
    void Jump();
    void ExecuteJumps();
    // False when he was no member; a wall of one is left empty (its owner
    // then destroys it).
    bool RemoveMember(Player* player);

    bool IsInWall(const Player* player) const;
    bool GetWallPlace(const Player* player, Vector3& place) const;
    Vector3 GetWallSlotPosition(int32_t i) const;
    // (-facing z, 0, facing x).
    Vector3 GetLateralAxis() const;
    int32_t GetSize() const { return m_size; }
    int32_t GetMemberCount() const { return int32_t(m_members.size()); }
    Player* GetMember(int32_t i) const { return m_members[size_t(i)].player; }
    const Member& GetMemberRecord(int32_t i) const { return m_members[size_t(i)]; }
    const Vector3& GetCentre() const { return m_centre; }
    const Vector3& GetLineUpCentre() const { return m_lineUpCentre; }
    const Vector3& GetFacing() const { return m_facing; }
    const Vector3& GetStepAxis() const { return m_stepAxis; }
    const Vector3& GetBallSpot() const { return m_ballSpot; }
    Player* GetKeeper() const { return m_pKeeper; }
    bool IsSidestepping() const { return m_sidestepping != 0; }
    bool IsJumpDone() const { return m_jumpDone != 0; }
    bool IsJumpAtKickDone() const { return m_jumpAtKickDone != 0; }
    bool IsJumpRequested() const { return m_jumpRequested != 0; }
    void SetJumpRequested(bool on) { m_jumpRequested = on ? 1 : 0; }
    int32_t GetLastStepDirection() const { return m_lastStepDirection; }
    float GetTimeSinceStep() const { return m_sinceStep; }
    float GetTimeSinceJump() const { return m_sinceJump; }
    // The wall of the defending team at the present free kick, else null.
    static FreeKickWall* FindDefendingWall();

private:
    bool AnyMemberJumping() const;
    bool IsInPhase2() const;

    TrFreeKick* m_pOwner;
    std::vector<Member> m_members;
    Vector3 m_ballSpot{0.0f, 0.0f, 0.0f, 1.0f};
    Player* m_pKeeper = nullptr;
    Vector3 m_lineUpCentre{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_facing{1.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_size = 0;
    uint8_t m_sidestepping = 0;
    uint8_t m_jumpDone = 0;
    uint8_t m_jumpAtKickDone = 0;
    int32_t m_jumpRequested = 0;
    float m_sinceJump = kNever;
    float m_sinceStep = kNever;
    Vector3 m_stepAxis{0.0f, 0.0f, 1.0f, 0.0f};
    int32_t m_lastStepDirection = -1;
    float m_referenceDistance = kNever;
    Vector3 m_farPoint{kNever, 0.0f, 0.0f, 1.0f};
    int32_t m_referenceFlag = 0;
};

}  // namespace Ai
