#pragma once
// The set pieces: kick-off, penalty, goal kick, free kick, corner, throw-in
// and the penalty shoot-out, each made by its class id with the team
// awarded it. Until the set pieces' own play lands each does the least the
// match flow needs: when it begins it places the ball on its restart point
// and gives each team its set-piece team role; it is ready a short fixed
// time later, taken after another, and then activates normal play. The
// kick-off is taken when its taker's pass leaves (SetPieceTakers.h). The
// shoot-out ends through its own time-up decision.
#include <cstdint>

#include "ai/framework/GameState.h"
#include "ai/framework/TeamRole.h"
#include "core/Vector3.h"

namespace Ai {

class GsSetPiece : public GameState {
public:
    static constexpr float kReadyAfter = 1.0f;
    static constexpr float kTakenAfter = 1.0f;
    // The ready test's argument that the cut-scene states pass.
    static constexpr uint32_t kCutsceneReady = 0x80000;

    using GameState::GameState;

    // The team awarded the set piece.
    void SetIncident(Team* team) { m_pIncident = team; }
    Team* GetIncident() const { return m_pIncident; }

    void Enter() override;
    // Taken a fixed time after it is ready.
    void Update() override;
    TeamRole* CreateTeamRole(Team* team) override;
    // The set piece is taken: normal play follows.
    void TakeNow();
    Player* GetKeyPlayer() override { return nullptr; }

    // Preparation while a presentation or dead ball runs.
    virtual void Prepare() { m_prepared = 1; }
    // The dead ball's ready test.
    virtual bool IsReady() const;
    // The cut-scene states' ready test.
    virtual bool IsReadyFor(uint32_t flags) const;
    // Computes the restart point and stores it.
    virtual void ComputeRestartPoint();
    // The taker's zone file, or null when the set piece has none.
    virtual const char* GetZoneFileName() const { return nullptr; }

    const Vector3& GetRestartPoint() const { return m_restartPoint; }
    bool IsPrepared() const { return m_prepared != 0; }
    bool IsTaken() const { return m_taken != 0; }

protected:
    // The team role class of each side.
    virtual int32_t GetTeamRoleId() const { return CLASS_TRSETPIECE; }
    // Where the ball was when the set piece was given, the position of the
    // decision that led to it.
    Vector3 IncidentPoint() const;

private:
    Team* m_pIncident = nullptr;
    Vector3 m_restartPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_prepared = 0;
    int32_t m_taken = 0;
};

// The team role of a set piece: its phase (0 before the kick, 1 and 2 while
// it is taken) and the taker, the first player of the awarded team. The
// concrete roles below are made by their class ids; the set piece tells each
// whether its team was awarded the kick.
class TrSetPiece : public TeamRole {
public:
    TrSetPiece(Team* team, int32_t classId, bool awarded = false);
    // A team role of the set-piece class id (a TRSETPIECE kind): made by the
    // registry, or directly for an id without a factory.
    static TrSetPiece* Make(Team* team, int32_t classId, bool awarded);
    // The formation re-seats the team for the set piece on entry and keeps
    // its lines up to date each frame.
    void Enter() override;
    void Update() override;

    int32_t GetPhase() const { return m_phase; }
    void SetPhase(int32_t phase) { m_phase = phase; }
    Player* GetSetPieceTaker() const;
    // The players keep the roles they have until the set-piece roles land.
    int32_t GetDefaultPlayerRoleId() override { return 0; }
    bool IsAwarded() const { return m_awarded != 0; }
    void SetAwarded(bool awarded) { m_awarded = awarded ? 1 : 0; }

    // The phase became 2.
    virtual void OnKickStarted() {}
    // The player's spot: 1 with the position filled, 0 (untouched) when the
    // role keeps none.
    virtual int32_t GetSpotPosition(Player* player, Vector3& position) {
        (void)player, (void)position;
        return 0;
    }
    // The player role of the players involved in the set piece.
    virtual int32_t GetInvolvedRoleId() const { return CLASS_PRSETPEICEINVOLVED; }

private:
    int32_t m_phase = 0;
    int32_t m_awarded;
};

// A concrete set-piece team role with the role of its involved players.
template <int32_t Id, int32_t InvolvedRoleId = CLASS_PRSETPEICEINVOLVED>
class TrSetPieceOf : public TrSetPiece {
public:
    explicit TrSetPieceOf(Team* team) : TrSetPiece(team, Id) {}
    int32_t GetInvolvedRoleId() const override { return InvolvedRoleId; }
};

// The kick-off's taker plays the kick-off taker's role; the others keep
// theirs.
class TrKickOff : public TrSetPieceOf<CLASS_TRKICKOFF> {
public:
    using TrSetPieceOf::TrSetPieceOf;
    // Logs the team's shape once the formation is set up for the kick-off.
    void Enter() override;
    int32_t SelectPlayerRole(Player* player) override;
};
using TrPenalty = TrSetPieceOf<CLASS_TRPENALTY, CLASS_PRPENALTYINVOLVED>;
using TrGoalKick = TrSetPieceOf<CLASS_TRGOALKICK>;
using TrFreeKick = TrSetPieceOf<CLASS_TRFREEKICK, CLASS_PRFREEKICKINVOLVED>;
using TrCorner = TrSetPieceOf<CLASS_TRCORNER, CLASS_PRCORNERINVOLVED>;
using TrThrowIn = TrSetPieceOf<CLASS_TRTHROWIN>;
using TrPenaltyShootout = TrSetPieceOf<CLASS_TRPENALTYSHOOTOUT>;

// The set pieces' groups of players.
class SetPieceGroup {
public:
    virtual ~SetPieceGroup() = default;
    virtual void Refresh() {}
};

}  // namespace Ai
