#pragma once
// The penalty shoot-out: every kick is one state. On entry it takes the next
// turn and round from the match administration, puts the ball on the penalty
// spot of the low end (every kick is taken there) and lets both teams' roles
// set the kick up: the kicking team's taker and the other team's keeper play
// the duel of the penalty roles, everybody else waits in the centre circle.
// Entering a kick emits the kick-off event and the set-piece presentation
// event. The kick is resolved by a goal, the ball going out, or nothing
// within 1.5 s of the kick; then the next kick follows behind a dead ball
// and the kick's presentation, or, once the administration names a winner,
// the period ends. A kick that never
// starts (nobody may take it) is resolved as not scored 1.5 s in.
#include <cstdint>

#include "ai/framework/CutsceneStates.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/Penalty.h"
#include "ai/setpieces/SetPieceRoles.h"

namespace Ai {

class GsPenaltyShootout : public GsSetPiece {
public:
    // A kick that has started and is neither a goal nor out of play after
    // this long counts as not scored; so does one nobody may take. A kick
    // that has not started by the set pieces' no-kick time counts as not
    // scored too.
    static constexpr float kResolveAfter = 1.5f;
    // A goal the referee is still deciding holds the time-out back, but no
    // longer than this after the kick.
    static constexpr float kPendingGoalLimit = 4.0f;
    // The match-phase event's kind once the shoot-out has a winner.
    static constexpr int32_t kDecidedPhase = 9;

    explicit GsPenaltyShootout(Game* owner);

    // The next turn from the administration, the ball on the spot.
    void Enter() override;
    // The kick's start, its resolution, the next kick or the end.
    void Update() override;
    // Both teams' phases move to kicked; the state stays until resolved.
    void OnBallTouched(const BallTouch& touch) override;
    // The shoot-out uses no play file.
    void LoadSetPieceData() override;
    // The penalty spot of the low end, lateral 0, at the ball's radius.
    void PlaceBallAtSpot() override;

    int32_t GetRound() const { return m_round; }
    // The index of the kicking team, -1 before entry.
    int32_t GetKickingSide() const { return m_side; }
    // The state's elapsed time when the kick started, -1 before.
    float GetKickTime() const { return m_kickTime; }
    bool IsResolved() const { return m_resolved != 0; }
    bool IsScored() const { return m_scored != 0; }
    bool IsEnded() const { return m_ended != 0; }
    Player* GetCelebrant() const { return m_pCelebrant; }

    // The current state when it is a shoot-out kick, else null.
    static GsPenaltyShootout* Current();

protected:
    int32_t GetTeamRoleId() const override { return CLASS_TRPENALTYSHOOTOUT; }

private:
    // Records the outcome, appends the reactions and moves on.
    void Resolve(int32_t outcome, Player* taker, Player* keeper);
    // No winner yet: a dead ball, the kick's presentation (featuring the
    // taker; none without one) and the next kick.
    void ChainNextKick(Player* taker);
    // The end-of-period decision for the celebrant, unless one waits.
    void RaiseEndOfPeriod();

    int32_t m_round = -1;
    int32_t m_side = -1;
    float m_kickTime = -1.0f;
    int32_t m_resolved = 0;
    int32_t m_scored = 0;
    int32_t m_ended = 0;
    Player* m_pCelebrant = nullptr;
};

class TrPenaltyShootout : public TrSetPiece, public PenaltyKickRecord {
public:
    static constexpr int32_t kMaxOrder = TrSetPiece::kSpotRecords;
    // Players moved out of the kicks' half land within this square of the
    // centre spot in the other half.
    static constexpr float kScatter = 8.0f;

    explicit TrPenaltyShootout(Team* team);

    // The defending flag; the kicking team chooses its taker; the marks.
    void Enter() override;
    // Before the kick: the taker his role, the facing team's keeper the
    // penalty keeper's, everybody else the default; after it the base's.
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRPENALTYSHOOTOUT; }
    // The taker without a human controller; else the facing keeper without
    // one; else the switcher's choice.
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;
    // On the pitch and out of the kicks' half (moved to a random point of
    // the other half when asked).
    bool KeepOnPitch(Vector3& position, bool clamp) const override;
    // Towards the goal of the kicks' end.
    Vector3 GetSetPieceDirection() const override;
    // PickTaker for the team and the current kick's round.
    Player* ChooseTaker() const override;
    int32_t GetTakerRoleId() const override { return CLASS_PRPENALTYTAKER; }

    // The team's taker for the round, null when nobody may take it.
    Player* PickTaker(int32_t teamIndex, int32_t round) const;

    // The order of takers: indices into the players by PenaltyFlair, the
    // highest first (the earlier player on a tie), the injured and those
    // below 0 left out. Answers its length.
    static int32_t BuildTakerOrder(const float* flair, const bool* injured, int32_t count, int32_t* order);
    // The position in an order of the given length that takes the round:
    // it starts again at 0 after the last name or when it reaches the
    // opposing team's number of players. -1 for an empty order.
    static int32_t TakerPosition(int32_t orderLength, int32_t opposingPlayers, int32_t round);
};

// Everybody but the taker and the facing keeper: waits in the centre circle
// (the keeper beside the goal of the kicks' end) until his kick.
class PrPenaltyShootout : public PrSetPiece {
public:
    static constexpr float kPace = 0.66f;

    explicit PrPenaltyShootout(Player* player);
    // Placed at the waiting place in the state's first three frames.
    void Enter() override;
    int32_t UpdateUserControlled() override;
    // Walks back when more than 1 m from the waiting place.
    void Update() override;
    // A fresh draw on every call.
    Vector3 GetTargetPosition() const override;

    // The waiting place of an outfield player of the team index, the ball's
    // x sign and the draws (u1 in [0, 2.5), u2 in [0, 1)).
    static Vector3 OutfieldPlace(int32_t playerIndex, int32_t teamIndex, float ballX, float u1, float u2);

private:
    void GoToWaitingPlace();

    // Where he was last sent (x 9e20 none yet).
    Vector3 m_place{9e20f, 0.0f, 0.0f, 1.0f};
};

// A presentation of a shoot-out moment: the featured player and his
// opponents' keeper are its actors.
class GsPenaltyShootoutCs : public GsCutscene {
public:
    static constexpr int32_t kActorFeatured = 51;
    static constexpr int32_t kActorOpposingKeeper = 52;

    explicit GsPenaltyShootoutCs(Game* owner);

    Player* GetKeyPlayer() override { return m_pFeatured; }
    int32_t IsFeaturedTeam(int32_t side) override {
        (void)side;
        return 0;
    }
    Player* SelectActor(int32_t actorType) override;
    int32_t GetFeaturedTeamIndex() override;
    int32_t GetCutsceneType() override { return m_variant ? 33 : 34; }
    void OnFinished() override {}

    void SetFeatured(Player* player, int32_t variant) {
        m_pFeatured = player;
        m_variant = variant;
    }
    Player* GetFeatured() const { return m_pFeatured; }
    int32_t GetVariant() const { return m_variant; }

protected:
    // Nobody is substituted between the kicks of a shoot-out.
    bool AllowsSubstitutions() override { return false; }

private:
    Player* m_pFeatured = nullptr;
    int32_t m_variant = 0;
};

}  // namespace Ai
