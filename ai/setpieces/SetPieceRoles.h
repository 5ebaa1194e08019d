#pragma once
// The roles of the players at a set piece who do not take it: they are put
// on their spot (or formation place) as the set piece begins, facing the
// ball, and walk back to it should they be moved off it.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

class TrSetPiece;

class PrSetPiece : public PlayerRole {
public:
    // A team role younger than this places its players directly.
    static constexpr int32_t kPlaceFrames = 5;
    static constexpr float kTargetTolerance = 0.66f;
    static constexpr int32_t kStandMotion = 17;

    explicit PrSetPiece(Player* player, int32_t classId = CLASS_PRSETPIECE);
    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    // Kept while the player's team role is a set-piece role.
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;

    // The player's spot from his team role, else his formation place.
    virtual Vector3 GetTargetPosition() const;
    TrSetPiece* GetSetPieceRole() const;
    // Whether the player may go back to open play (his role's
    // CanLeaveTeamRole): at once in a dead ball or cut-scene, after 15 s,
    // with the ball within 7 m or once the sides have changed; with the ball
    // nearer the halfway line than bound (|x|), after a reaction time his
    // positioning shortens; never while the ball his own side played is in
    // flight.
    int32_t ShouldReturnToPlay(float bound);

protected:
    // Puts the player on his target, facing the ball.
    void PlaceOnTarget();

private:
    float m_reactionTimer = -1.0f;
    int32_t m_retarget = 0;
    int32_t m_moving = 0;
};

// A player on a spot of the play file. His spot class (2 attacking, 3
// standing, 4 at a post or short; from his spot's kind) says how he holds the
// spot; when the team role moves his spot along its route he walks there at
// once.
class PrSetPieceInvolved : public PrSetPiece {
public:
    // What the last new target was: the next point of the route, or the
    // route's first point again once its end has been held.
    enum : int32_t { kWalkingRoute = 0, kBackToFirst = 2 };

    explicit PrSetPieceInvolved(Player* player, int32_t classId = CLASS_PRSETPEICEINVOLVED)
        : PrSetPiece(player, classId) {}
    void Enter() override;
    void Update() override;

    int32_t GetSpotClass() const { return m_spotClass; }
    void SetSpotClass(int32_t spotClass) { m_spotClass = spotClass; }
    bool HasNewTarget() const { return m_newTarget != 0; }
    // The spot moved (mode kWalkingRoute or kBackToFirst): he walks to it on
    // his next update.
    void SetNewTarget(int32_t mode) {
        m_newTarget = 1;
        m_mode = mode;
    }
    int32_t GetMode() const { return m_mode; }
    const Vector3& GetSpotTarget() const { return m_spotTarget; }

private:
    // Along his route at two thirds of his pace, in the move's own stance.
    static constexpr float kRouteSpeed = 0.66f;
    static constexpr int32_t kRouteMotion = 0;

    Vector3 m_spotTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_spotClass = -1;
    // On his way to a route point.
    int32_t m_walking = 0;
    int32_t m_newTarget = 0;
    int32_t m_mode = kWalkingRoute;
};

class PrSetPieceMarker : public PrSetPiece {
public:
    explicit PrSetPieceMarker(Player* player, int32_t classId = CLASS_PRSETPEICEMARKER) : PrSetPiece(player, classId) {}
};

// The goalkeeper at a set piece: placed a metre off his goal line, then
// left alone.
class PrSetPieceKeeper : public PrSetPiece {
public:
    explicit PrSetPieceKeeper(Player* player, int32_t classId = CLASS_PRSETPEICEKEEPER) : PrSetPiece(player, classId) {}
    void Enter() override;
    int32_t UpdateUserControlled() override { return 0; }
    void Update() override {}
};

}  // namespace Ai
