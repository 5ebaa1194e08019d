#pragma once
// The penalty kick: the ball on the penalty spot of the defending end, every
// player but the taker and the keeper kept out of the area and its arc, the
// duel of the taker and the keeper (PenaltyTaker.h, PenaltyKeeper.h), and
// normal play three frames after the kick leaves the taker's foot.
#include <cstdint>

#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceRoles.h"

namespace Ai {

class PitchPenaltyArea;

// The kick's zone and miss flag: the taker publishes them into both teams'
// penalty (or shoot-out) roles at his kick, and the keeper reads them there.
class PenaltyKickRecord {
public:
    virtual ~PenaltyKickRecord() = default;
    void SetKick(int32_t zone, int32_t miss) {
        m_kickZone = zone;
        m_kickMiss = miss;
    }
    int32_t GetKickZone() const { return m_kickZone; }
    int32_t GetKickMiss() const { return m_kickMiss; }
    // The record of the team's current team role, null when that is no
    // penalty or shoot-out role.
    static PenaltyKickRecord* Of(const Team* team);
    static PenaltyKickRecord* Of(TeamRole* role);

private:
    int32_t m_kickZone = -1;
    int32_t m_kickMiss = 0;
};

class GsPenalty : public GsSetPiece {
public:
    // A spot further than this from the penalty spot (along or across the
    // pitch) is moved onto it.
    static constexpr float kSpotTolerance = 0.15f;
    // Normal play follows this many frames after the kick's release.
    static constexpr int32_t kFramesAfterRelease = 3;
    // The receivers wait this long after the touch.
    static constexpr float kReceiverSuspension = 1.0f;

    explicit GsPenalty(Game* owner);
    // The set-piece update; normal play once the ball is kicked and more
    // than three frames have passed since its release.
    void Update() override;
    TeamRole* CreateTeamRole(Team* team) override;
    // The receivers are held off for a second, then the set piece's own
    // handling (the phase moves to kicked) without ending the state.
    void OnBallTouched(const BallTouch& touch) override;
    void PlaceBallAtSpot() override;

    // The spot kept when within the tolerance of the penalty spot (x signed,
    // lateral 0), else moved onto it coordinate by coordinate; height the
    // ball's radius.
    static Vector3 CorrectSpot(const Vector3& spot, float penaltySpotX);

protected:
    int32_t GetTeamRoleId() const override { return CLASS_TRPENALTY; }

private:
    int32_t m_touched = 0;
};

class TrPenalty : public TrSetPiece, public PenaltyKickRecord {
public:
    static constexpr int32_t kMaxInvolved = 6;
    // Pushed this far beyond the area's lines, out to this distance from the
    // spot when inside the arc's radius.
    static constexpr float kAreaClearance = 0.2f;
    static constexpr float kArcRadius = 9.144f;
    static constexpr float kArcPushOut = 9.6012f;

    explicit TrPenalty(Team* team);

    // The set-piece entry; the taker; the play file's spots; every player's
    // marks.
    void Enter() override;
    // After the kick the base's choice; before it the taker his role, the
    // outfield players their spot record's role, the defending keeper the
    // penalty keeper's.
    int32_t SelectPlayerRole(Player* player) override;
    // The keeper's own role, "PRPENALTY" for everybody else.
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRPENALTY; }
    int32_t GetDefaultPlayerRoleFor(const Player* player) const;
    // The taker without a human controller; else the defending keeper
    // without one; else the switcher's choice.
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;
    // The spot of an involved player's record.
    bool GetSpotPosition(Player* player, Vector3& position) override;
    // On the pitch, out of the defending end's area and its arc (moved out
    // when asked); true when the position needed no change.
    bool KeepOnPitch(Vector3& position, bool clamp) const override;
    // The designated penalty taker when he may take part, else the
    // highest-indexed outfield player who may.
    Player* ChooseTaker() const override;
    int32_t GetInvolvedRoleId() const override { return CLASS_PRPENALTYINVOLVED; }
    int32_t GetTakerRoleId() const override { return CLASS_PRPENALTYTAKER; }

    // The play file's player list onto the team's best suited players
    // (at most six); none when the list is empty.
    void AssignPenaltySpots();
    int32_t GetInvolvedCount() const { return m_involved; }

    // The encroachment rule against an area and its penalty spot (signed x):
    // out of the area over its nearer edge plus the clearance, then out of
    // the arc's radius to the push-out distance; true when unchanged.
    static bool KeepOutOfArea(Vector3& position, bool clamp, const PitchPenaltyArea& area, float spotX);
    // The defending end's penalty area, null without a pitch.
    const PitchPenaltyArea* GetDefendingArea() const;

private:
    int32_t m_involved = 0;
};

// Every player of a penalty who is neither the taker, the keeper nor on a
// play-file spot: he stands where he is, moved out of the area and arc.
class PrPenalty : public PrSetPiece {
public:
    // The first frames of the state in which he is moved out.
    static constexpr int32_t kPlaceFrames = 3;

    explicit PrPenalty(Player* player, int32_t classId = CLASS_PRPENALTY);
    void Enter() override;
    // Stands still (the wants-to-move byte cleared).
    int32_t UpdateUserControlled() override;
    // Stands still once the team role has run.
    void Update() override;
};

// A player on a play-file spot outside the area at a penalty.
class PrPenaltyInvolved : public PrSetPieceInvolved {
public:
    explicit PrPenaltyInvolved(Player* player);
    int32_t UpdateUserControlled() override;
    void Update() override;
};

// The penalty's team role of the team, null when it has none.
TrPenalty* PenaltyRoleOf(const Team* team);

}  // namespace Ai
