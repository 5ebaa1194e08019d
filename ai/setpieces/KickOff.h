#pragma once
// The kick-off: the state puts the ball on the centre spot and decides which
// team kicks off; each team's role picks the two players at the ball (the
// taker and the receiver); the taker plays a short pass into the space in
// front of the receiver, a computer taker about a second in, a human one on
// "KICKOFF" or after 12 s. Everybody else stands on his formation place.
#include <cstdint>

#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceRoles.h"

namespace Ai {

class GoalDecision;

class GsKickOff : public GsSetPiece {
public:
    explicit GsKickOff(Game* owner);
    // Not the set piece's own entry: the team, the ball on the centre spot,
    // the possession states, the kick-off event.
    void Enter() override;
    void PlaceBallAtSpot() override;
    // The taker's pass touches the ball: the kick-off is taken.
    void OnBallTouched(const BallTouch& touch) override;
    void ChooseKickOffTeam();

    // The team that kicks off: after a goal still pending, the team that
    // conceded it (the scorer's own team after an own goal); else the team
    // the match flow gave; else by the period (1, 3, 4 and 6 the team that
    // kicked off first, the others its opponent).
    static Team* ChooseKickOffTeam(Game& game, const GoalDecision* goal, Team* given, int32_t periodCode);
};

class TrKickOff : public TrSetPiece {
public:
    explicit TrKickOff(Team* team);
    void Enter() override;
    // The taker and the receiver until the kick; everybody else the
    // kick-off's own role.
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRKICKOFF; }
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;

    // The taker and the receiver of a team that kicks off: the first two of
    // the attack third's slots (4, 5, 3, 6, 2, 7, 1, 8, 0) when it holds two;
    // else the two outfield players whose formation places lie nearest the
    // goal the team attacks (the injured left out).
    void ChooseKickOffPair();
    Player* GetKickOffReceiver() const { return m_pReceiver; }

    // s: +1 for a team that defends the positive-x end, else -1.
    static float SideSign(const Team* team);
    static Vector3 TakerPosition(const Team* team);
    static Vector3 ReceiverPosition(const Team* team);
    // Where the kick-off pass goes: 1.6 m into the other half, 2 m across.
    static Vector3 PassTarget(const Team* team);

private:
    Player* m_pReceiver = nullptr;
};

// Everybody but the two at the ball: placed on his formation place, standing.
class PrKickOff : public PrSetPiece {
public:
    explicit PrKickOff(Player* player) : PrSetPiece(player, CLASS_PRKICKOFF) {}
    int32_t UpdateUserControlled() override { return 1; }
    void Update() override {}
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
};

// The player who runs onto the kick-off pass: placed half a metre inside his
// own half, 1.5 m to the side.
class PrKickOffReceiver : public PlayerRole {
public:
    explicit PrKickOffReceiver(Player* player);
    void Enter() override;
    Vector3 GetTargetPosition() const;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
};

}  // namespace Ai
