#pragma once
// The corner: the ball in the corner arc; the attacking team takes up the
// spots of a corner play file around the goal, the defending team puts a
// marker on each of them and keeps 10 m from the ball (the attackers 5 m).
// The taker stands at a fixed run-up spot by the ball's quadrant and his
// stronger foot; a computer taker crosses or passes 1.5 s in, a human one
// aims with the arrow (the icons with the corner zones a button away).
#include <cstdint>

#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceRoles.h"
#include "ai/setpieces/SetPieceTakers.h"

namespace Ai {

class GsCorner : public GsSetPiece {
public:
    // The ball lies this far from both lines along the arc's diagonal.
    static constexpr float kArcOffset = 0.7f * 0.70710678f;

    explicit GsCorner(Game* owner);
    const char* GetZoneFileName() const override { return "ai//cornerzones.cml"; }
    void PlaceBallAtSpot() override;
    // The corner of the spot's signs, kArcOffset inside both lines.
    static Vector3 CornerSpot(const Vector3& spot, float length, float width);

protected:
    int32_t GetTeamRoleId() const override { return CLASS_TRCORNER; }
};

class TrCorner : public TrSetPiece {
public:
    // Nobody of the team stands nearer the ball than these until the kick.
    static constexpr float kDefendingClearance = 10.0f;
    static constexpr float kTakingClearance = 5.0f;

    explicit TrCorner(Team* team) : TrSetPiece(team, CLASS_TRCORNER) {}

    // The set-piece entry; every record a corner player's; the taker; the
    // layout.
    void Enter() override;
    // The taker his taker role and keepers theirs until the kick; the
    // others their spot record's role; after the kick the default.
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRCORNER; }
    int32_t GetInvolvedRoleId() const override { return CLASS_PRCORNERINVOLVED; }
    int32_t GetTakerRoleId() const override { return CLASS_PRCORNERTAKER; }
    void OnKickStarted() override;
    // The spot of an involved player's record.
    bool GetSpotPosition(Player* player, Vector3& position) override;
    void SetSpotPosition(Player* player, const Vector3& position) override;
    // On the pitch and, until the kick, outside the team's clearance from
    // the ball (moved out to it along the line from the ball when asked).
    bool KeepOnPitch(Vector3& position, bool clamp) const override;
    // The designated corner taker of the ball's side (management role 2
    // with the ball at negative z, 3 otherwise) when he is on the pitch and
    // may take part; else the last player in team order who may.
    Player* ChooseTaker() const override;

    int32_t GetSpotCount() const { return m_spotCount; }
    // The spot count after the team's circumstances: taking, minus the
    // missing players and one more unless the strategy is 4, never below
    // the attack line; defending, one fewer at strategy 4 and never more
    // than the role's players minus one; never more than 9.
    static int32_t AdjustSpotCount(int32_t n, bool taking, int32_t missing, int32_t strategy, int32_t attackLine,
                                   int32_t players);

private:
    void LayOut();
    // One marker record per involved player of the taking team.
    int32_t AddMarkerSpots(SpotRecord* list, int32_t count, int32_t room);
};

class PrCornerTaker : public PrRunUpTaker {
public:
    static constexpr int32_t kPlaceMotion = 10;

    explicit PrCornerTaker(Player* player);
    int32_t GetChoiceCount() const override { return 1; }
    // The computer's kick, once his ball-use tactics report themselves
    // ready (he keeps waiting while they do not).
    void StartRunUp() override;

    // The run-up spot by the ball's quadrant and the foot flag (the pitch's
    // own corners); side 1 when he comes from the pitch side of the ball.
    static Vector3 RunUpSpot(const Vector3& ball, bool footFlag, int32_t* side);
    Vector3 GetTargetPosition() const;
    int32_t GetRunUpSide() const { return m_runUpSide; }
    void GetArrowLimits(Vector3& left, Vector3& right) const override;

protected:
    Vector3 TakeStandSpot() override;
    // Towards the attacked goal's penalty spot.
    Vector3 KickDirection() const override;

private:
    int32_t m_runUpSide = 0;
};

class PrCorner : public PrSetPiece {
public:
    explicit PrCorner(Player* player) : PrSetPiece(player, CLASS_PRCORNER) {}
};

// The corner's players on a play-file spot and their markers: back to play
// by the set pieces' return rule with the ball beyond the own penalty area.
class PrCornerInvolved : public PrSetPieceInvolved {
public:
    explicit PrCornerInvolved(Player* player) : PrSetPieceInvolved(player, CLASS_PRCORNERINVOLVED) {}
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
};

class PrCornerMarker : public PrSetPieceMarker {
public:
    explicit PrCornerMarker(Player* player) : PrSetPieceMarker(player, CLASS_PRCORNERMARKER) {}
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
};

}  // namespace Ai
