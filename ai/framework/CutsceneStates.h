#pragma once
// The presentations between stretches of play: a cut-scene state asks the
// cut-scene manager for its cut-scene, holds the players in presentation
// roles, lets a featured pad skip, and then activates its next state,
// putting pending substitutions in front of a restart. The goal, booking,
// substitution and period states derive from GsCutscene and name their
// cut-scene, their actors and what follows.
#include <cstdint>

#include "ai/framework/GameState.h"
#include "ai/framework/SettleWalkRole.h"
#include "ai/framework/TeamRole.h"
#include "core/Vector3.h"

namespace Ai {

class GsCutscene : public GameState {
public:
    static constexpr int32_t kSquadSize = 11;
    static constexpr float kLeadIn = 3.0f;
    // A presentation without a cut-scene moves on after this long.
    static constexpr float kWithoutCutscene = 1.5f;

    explicit GsCutscene(Game* owner);

    void Enter() override;
    void Exit() override;
    void Update() override;
    void OnCharacterCollision(const CollisionRecord& collision) override;
    TeamRole* CreateTeamRole(Team* team) override;
    void OnBallTouched(const BallTouch& touch) override;
    Player* GetKeyPlayer() override { return nullptr; }

    // ---- The presentations' operations ----
    // The user skipped.
    virtual void Skip();
    // Whether that side's pads may skip.
    virtual int32_t IsFeaturedTeam(int32_t side);
    // The lead-in has passed: a loaded cut-scene may start.
    virtual int32_t IsFinished();
    // The side (0 or 1; 2 for none) of the team the cut-scene features.
    virtual int32_t GetFeaturedTeamId();
    // The player who plays an actor of the type; he is then used.
    virtual Player* SelectActor(int32_t actorType);
    virtual int32_t GetFeaturedTeamIndex() { return 0; }
    virtual int32_t GetCutsceneType() = 0;
    // Called while the cut-scene loads, while a loaded one waits and while
    // it plays.
    virtual void OnLoading() {}
    virtual void OnLoaded() {}
    virtual void OnPlaying() {}
    // Before the next state is activated.
    virtual void OnFinished() = 0;

    // Moves on once the restart is ready, the cut-scene is over and every
    // player has a presentation role; tried again next frame otherwise.
    void Finish();

    void SetActorUsed(const Player* player);
    bool IsActorUsed(const Player* player) const;
    // A new clip casts afresh.
    void ClearActorsUsed() {
        for (auto& side : m_usedActors)
            for (int32_t& used : side) used = 0;
    }

    // The type asked of the manager at Enter, -1 for none.
    int32_t GetRequestedType() const { return m_cutsceneType; }
    bool IsSkipRequested() const { return m_skipRequested != 0; }
    void SetSkipRequested(bool skip) { m_skipRequested = skip ? 1 : 0; }
    void SetWaitForWipe(bool wait) { m_waitForWipe = wait ? 1 : 0; }
    bool MayFinish() const { return m_mayFinish != 0; }
    void SetMayFinish(bool may) { m_mayFinish = may ? 1 : 0; }
    float GetLeadIn() const { return m_leadIn; }
    void SetLeadIn(float seconds) { m_leadIn = seconds; }

    // Where a player leaves the pitch: behind an end line or beside a touch
    // line, by the stadium's layout.
    static Vector3 GetExitPoint();

    // ---- Shared with the dead ball and the replay ----
    // A cut-scene of the match is asked for (or a replay shown).
    static bool IsCutsceneRequested();
    static void SetCutsceneRequested(bool requested);
    // Moves the armband where the team manager's captain differs from the
    // team's and is on the pitch.
    static void CheckCaptains(Game* game);
    // The first state in the chain after this one that is neither an
    // automatic replay nor a substitution; null when none.
    static GameState* FindRestart(const GameState& state);
    // Both teams' current roles end their players' running actions.
    static void FinishTeamActions(Game* game);
    // Every player of both teams has a role, and each team's role lists all
    // its players.
    static bool AreAllPlayersPlaced(Game* game);
    // A substitution state goes in front of the restart (behind a replay)
    // when the match manager has substitutions pending; the line-ups are
    // re-read when it has a change.
    static void InsertSubstitutions(GameState& state, bool allowed);

protected:
    // Whether Finish may put a substitution in front of the restart (not
    // after a sending-off).
    virtual bool AllowsSubstitutions() { return true; }
    // The team named by the state for actor types 94 to 96 (the trophy
    // team's side), -1 for none.
    virtual int32_t GetNamedTeamSide() { return -1; }
    // Casting helpers.
    Player* CastRandom(Team* team);
    Player* CastKeeper(Team* team);
    Player* CastCaptain(Team* team, bool orRandom);
    Player* CastLastFree(Team* team);
    bool IsCastable(const Player* player, const Team* team, const Player* excluded) const;
    Team* GetFeaturedTeam();
    Team* GetLeadingTeam();

private:
    int32_t m_cutsceneType = -1;
    int32_t m_usedActors[2][kSquadSize] = {};
    int32_t m_secondTable[kSquadSize] = {};
    int32_t m_skipRequested = 0;
    int32_t m_waitForWipe = 0;
    int32_t m_mayFinish = 1;
    float m_leadIn = kLeadIn;
};

// The team role during a presentation: each player's presentation role
// follows the current state; "SKIP" skips for a featured side.
class TrCutscene : public TeamRole {
public:
    explicit TrCutscene(Team* team);
    void Enter() override;
    void Update() override;
    int32_t GetDefaultPlayerRoleId() override;
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnSkipInput(InputTrigger* trigger);

    // While play is stopped the team's marking runs in its set-piece mode:
    // it keeps up with the opponents but hands out no duties, so that the
    // presentation and walk roles keep their players. The dead-ball role
    // shares both steps; the update runs while the role is in front.
    static void StartMarking(TeamRole& role);
    static void UpdateMarking(TeamRole& role);
};

// The base of the presentation roles: the player settles, walks to the
// target his role's position operation chose and faces the ball.
class PrCutscene : public SettleWalkRole {
public:
    explicit PrCutscene(Player* player);
    void Enter() override;
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    // Sets the walk target; may set the look-at point, the pace, the start
    // delay and the follow-up.
    virtual void PositionPlayer() {}

    // The incidental action started on arrival: its class, its parameter and
    // the walk steps to wait first.
    void SetFollowUp(int32_t actionClassId, float parameter, int32_t countdown);
    void SetFollowUpCountdown(int32_t countdown) { m_countdown = countdown; }
    bool IsFollowUpPending() const { return m_followUpPending != 0; }
    float GetFollowUpParameter() const { return m_followUpParameter; }
    int32_t GetCountdown() const { return m_countdown; }

protected:
    void WalkFallback(bool firstStep) override;

private:
    int32_t m_followUpPending = 0;
    float m_followUpParameter = 0.0f;
    int32_t m_followUpClassId = 0;
    int32_t m_countdown = 3;
};

}  // namespace Ai
