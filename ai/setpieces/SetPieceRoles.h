#pragma once
// The roles of the players at a set piece who do not take it: they are put
// on their spot (or formation place) as the set piece begins, facing the
// ball, walk back to it should they be moved off it and shuffle about it
// while they wait.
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
    static constexpr float kWalkSpeed = 0.66f;
    static constexpr int32_t kWalkMotion = 0;
    // The idle shuffle: after standing still this long, a chance in a
    // hundred per update of the factor below to step to another point within
    // the range of his place (in x and z), at least the step away.
    static constexpr float kShuffleStill = 2.0f;
    static constexpr float kShuffleRange = 2.0f;
    static constexpr float kShuffleRangeKicked = 8.0f;
    static constexpr float kShuffleStepSq = 3.0f;
    static constexpr int32_t kShuffleTries = 3;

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
    // Whether he shuffles about his place while he waits.
    virtual bool Shuffles() const { return true; }
    // To his target position at two thirds of his pace, facing the ball
    // (his route's points too); once there he turns to the ball.
    static void WalkTo(Player& player);
    static void FaceBall(Player& player);

private:
    // How many in a hundred updates start a shuffle once he has stood still
    // long enough: 100 in an offside position, 1 before the kick, 2 after.
    int32_t ShuffleFactor(const TrSetPiece& role) const;
    // Shown on an icon of the taker's icon selector: he stays put.
    bool IsOnTakersIcon(const TrSetPiece& role) const;
    // Picks a point about the place and walks there; false when none lies
    // far enough from where he stands.
    bool PickIdleTarget(const TrSetPiece& role, const Vector3& place);

    float m_reactionTimer = -1.0f;
    int32_t m_retarget = 0;
    int32_t m_moving = 0;
    // The point he shuffled to and the place it was picked about (dropped
    // once the place moves).
    Vector3 m_idleTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_idleAbout{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_idle = 0;
    float m_stillSince = -1.0f;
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
    enum : int32_t { kStandingSpot = 3 };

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

protected:
    // Only a standing spot's man shuffles; the others hold their spots.
    bool Shuffles() const override { return m_spotClass == kStandingSpot; }

private:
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
