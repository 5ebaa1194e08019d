#pragma once
// The states that carry a match through its periods: normal play with its
// attacking and defending team roles, and the presentations of the start of
// the match, the start and end of a period, a goal and the end of the match,
// with the player roles that walk the players about during them. The
// presentations are cut-scene states: each names its cut-scene, chooses its
// actors and decides what follows. The end of the match hands the match over
// to the in-game menus or back to the front end. The booking, substitution,
// replay and dead-ball states are in their own headers, included here for
// the referee's judgements that make them.
#include <cstdint>

#include "ai/framework/BookingStates.h"
#include "ai/framework/CutsceneStates.h"
#include "ai/framework/DeadBallState.h"
#include "ai/framework/GameState.h"
#include "ai/framework/ReplayStates.h"
#include "ai/framework/TeamRole.h"

namespace Ai {

class InputSet;
class InputTrigger;

// ---- Normal play ----------------------------------------------------------

class GsNormalPlay : public GameState {
public:
    explicit GsNormalPlay(Game* owner);
    // Play is live again: the restart is no longer pending, and it has been
    // released.
    void Enter() override;
    // Once the released ball is clear of both goal areas, every player but
    // the one on the ball drops his motion plans still waiting to start.
    void Update() override;
    // A contested control restarts the reception and nothing more; any
    // other touch after a release drops every player's waiting plans.
    void OnBallTouched(const BallTouch& touch) override;
    TeamRole* CreateTeamRole(Team* team) override;
    // The ball's controller, else its last holder.
    Player* GetKeyPlayer() override;
    // The players of both teams other than the one spared drop their motion
    // plans that have not started; answers how many went.
    static int32_t DropPendingMotion(Game& game, const Character* spared);
};

// The team role of open play: the formation follows it and, while it is the
// team's current role, the team's tactics update under it.
class TrNormalPlay : public TeamRole {
public:
    explicit TrNormalPlay(Team* team) : TeamRole(team) {}
    // The formation is set up on entry and updated every frame.
    void Enter() override;
    void Update() override;
    // The keeper keeps his own role; the others take the side's default.
    int32_t SelectPlayerRole(Player* player) override;
    // The team's player switcher chooses; the base rule when it finds
    // nobody.
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override {
        return SelectThroughSwitcher(controller, preference, directionX, directionZ);
    }

protected:
    bool IsCurrentRole() const;
    // Two words of the side's play, cleared when the role is made.
    int32_t m_words[2] = {0, 0};
};

class TrNormalPlayAtt : public TrNormalPlay {
public:
    explicit TrNormalPlayAtt(Team* team);
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRDEFAULTATT; }
};

// Defending: a human side may call a team-mate in to help (the defensive
// assister) and send its keeper rushing out.
class TrNormalPlayDef : public TrNormalPlay {
public:
    // Input stages that switch the assister on and off.
    static constexpr int32_t kStageOn = 8;
    static constexpr int32_t kStageOff = 16;

    explicit TrNormalPlayDef(Team* team);
    // The team's marking starts, runs and stops with the role.
    void Enter() override;
    void Exit() override;
    void Update() override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRDEFAULTDEF; }
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnDefensiveAssistInput(InputTrigger* trigger);
    int32_t OnKeeperPanicInput(InputTrigger* trigger);

    // The player whose pad called the assister in, null while none is on.
    Player* GetAssistedPlayer() const { return m_pAssisted; }
    bool IsAssisterRunning() const { return m_words[0] != 0; }

private:
    Player* m_pAssisted = nullptr;
};

// ---- Start of match, start and end of period ---------------------------------

class GsStartOfMatch : public GsCutscene {
public:
    explicit GsStartOfMatch(Game* owner);
    // The kick-off of the side that starts the match follows.
    void Enter() override;
    void Exit() override;
    // The program plays the loaded cut-scene itself when the match begins.
    int32_t IsFinished() override { return 0; }
    int32_t GetCutsceneType() override;
    void OnFinished() override {}
};

class GsStartOfPeriod : public GsCutscene {
public:
    // Before the shoot-out there is no kick-off and nobody changes ends.
    static constexpr int32_t kShootoutPeriod = 9;
    static constexpr float kSkipAfter = 1.0f;
    static constexpr float kComputerSidesWait = 7.5f;
    // A person who never skips still sees the period start, as a broadcast
    // would, after this long.
    static constexpr float kHumanSidesWait = 15.0f;

    explicit GsStartOfPeriod(Game* owner);
    void Enter() override;
    void Update() override;
    void Exit() override;
    void Skip() override { SetSkipRequested(true); }
    int32_t GetCutsceneType() override { return -1; }
    void OnFinished() override {}
};

class GsEndOfPeriod : public GsCutscene {
public:
    explicit GsEndOfPeriod(Game* owner);
    int32_t GetCutsceneType() override;
    // 51: the best unhurt player of the side taking the next shoot-out kick;
    // 52: the other side's keeper.
    Player* SelectActor(int32_t actorType) override;
    // Without a follower the next period starts.
    void OnFinished() override;
};

// ---- Goal ---------------------------------------------------------------------

class GsGoalScored : public GsCutscene {
public:
    static constexpr int32_t kCelebrations = 5;

    explicit GsGoalScored(Game* owner);
    // Draws the celebration and puts an automatic replay in front of the
    // restart.
    void Enter() override;
    int32_t GetCutsceneType() override;
    Player* GetKeyPlayer() override { return m_pScorer; }
    int32_t GetFeaturedTeamIndex() override;
    int32_t IsFeaturedTeam(int32_t side) override;
    Player* SelectActor(int32_t actorType) override;
    void OnFinished() override {}

    void SetScorer(Player* scorer, bool ownGoal) {
        m_pScorer = scorer;
        m_ownGoal = ownGoal ? 1 : 0;
    }
    Player* GetScorer() const { return m_pScorer; }
    bool IsOwnGoal() const { return m_ownGoal != 0; }
    // 1 to 5, drawn at Enter; 0 before.
    int32_t GetCelebration() const { return m_celebration; }

private:
    Player* m_pScorer = nullptr;
    int32_t m_ownGoal = 0;
    int32_t m_celebration = 0;
};

// ---- End of match ---------------------------------------------------------------

class GsEndOfMatch : public GsCutscene {
public:
    // Phases: the cut-scene, a second's pause, waiting for the hand-over,
    // the hand-over alone, handed over.
    enum : int32_t { kCutscenePhase = 0, kPausePhase = 1, kWaitPhase = 2, kHandOverPhase = 3, kDonePhase = 4 };
    static constexpr float kPause = 1.0f;
    static constexpr float kWait = 7.5f;
    // The match mode while the in-game menus are open.
    static constexpr int32_t kMenuMode = 64;
    static constexpr int32_t kSeasonMenus = 10;
    static constexpr int32_t kChallengeMenus = 12;

    explicit GsEndOfMatch(Game* owner);
    void Enter() override;
    void Update() override;
    void Skip() override;
    int32_t GetCutsceneType() override;
    int32_t GetFeaturedTeamId() override;
    int32_t IsFeaturedTeam(int32_t side) override;
    Player* SelectActor(int32_t actorType) override;
    void OnFinished() override;

    // The maker's argument of the time-up decision.
    void SetMaker(void* maker) { m_pMaker = maker; }
    void* GetMaker() const { return m_pMaker; }
    // The player the closing cut-scene features (actor type 14).
    void SetFeaturedPlayer(Player* player) { m_pFeaturedPlayer = player; }
    // The side that loses by abandonment; -1 when the match was not
    // abandoned.
    void SetAbandonedSide(int32_t side) { m_abandonedSide = side; }
    int32_t GetAbandonedSide() const { return m_abandonedSide; }
    int32_t GetPhase() const { return m_phase; }
    // Goes straight to the hand-over without the closing event.
    void SetHandOverOnly() { m_phase = kHandOverPhase; }
    int32_t GetTrophyTeamId() const { return m_trophy ? m_trophyTeamId : -1; }
    int32_t GetHandOverCount() const { return m_handOvers; }

protected:
    int32_t GetNamedTeamSide() override;

private:
    // Whether the result wins a human team a trophy; marks the win handled
    // when asked to.
    bool TestTrophy(bool markHandled);
    void HandOver();

    void* m_pMaker = nullptr;
    int32_t m_phase = -1;
    int32_t m_abandonedSide = -1;
    float m_phaseTime = -1.0f;
    int32_t m_skip = 0;
    int32_t m_trophyTeamId = -1;
    int32_t m_trophy = 0;
    Player* m_pFeaturedPlayer = nullptr;
    int32_t m_handOvers = 0;
};

// ---- The presentations' player roles ------------------------------------------------

// Walks off at the end of a half or the match, about the centre before the
// shoot-out, and to the coming period's half before extra time.
class PrEndOfPeriod : public PrCutscene {
public:
    explicit PrEndOfPeriod(Player* player);
    void PositionPlayer() override;
};

// Puts the player at once at his place for the coming kick-off, rested a
// little; he never walks.
class PrStartOfPeriod : public PrCutscene {
public:
    static constexpr int32_t kPlaceMotion = 17;
    explicit PrStartOfPeriod(Player* player);
    void Enter() override;
    void PositionPlayer() override {}
};

// Walks to the exit; once the closing cut-scene plays or is over, whoever is
// still on the pitch is put off it.
class PrEndOfMatch : public PrCutscene {
public:
    explicit PrEndOfMatch(Player* player);
    void PositionPlayer() override;
    void Update() override;
};

// The scorer celebrates, team-mates join or applaud, the conceding side
// turns away.
class PrGoalScored : public PrCutscene {
public:
    explicit PrGoalScored(Player* player);
    void PositionPlayer() override;

    // Where a player celebrates for the celebration number.
    static Vector3 CelebrationPoint(int32_t celebration, int32_t characterId, float sign);
};

}  // namespace Ai
