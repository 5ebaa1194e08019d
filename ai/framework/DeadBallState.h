#pragma once
// The dead ball before a restart: play stands while the officials signal and
// the players walk to the restart's layout; then a wipe, an automatic replay
// when the ball's last moment was worth it, pending substitutions, and the
// restart (its next state, a set piece) is activated.
#include <cstdint>

#include "ai/framework/GameState.h"
#include "ai/framework/SettleWalkRole.h"
#include "ai/framework/TeamRole.h"

namespace Ai {

class Character;

class GsDeadBall : public GameState {
public:
    // Nothing moves on before this.
    static constexpr float kSettleTime = 2.0f;
    // The longest a referee's signal may hold the restart.
    static constexpr float kOfficialActionLimit = 8.0f;
    // Shots from nearer the goal line than this are replayed.
    static constexpr float kReplayShotDistance = 40.0f;

    explicit GsDeadBall(Game* owner);

    void Enter() override;
    void Exit() override;
    void Update() override;
    TeamRole* CreateTeamRole(Team* team) override;
    void OnBallTouched(const BallTouch& touch) override;
    Player* GetKeyPlayer() override;

    bool IsReplayWanted() const { return m_replayWanted != 0; }
    // The state wraps the set piece that starts the match.
    bool IsFirstRestart() const { return m_firstRestart != 0; }
    void SetFirstRestart(bool first) { m_firstRestart = first ? 1 : 0; }
    bool IsWipeStarted() const { return m_wipeStarted != 0; }
    // The set piece is laid out again with another taker.
    void SetTakerChange(Player* newTaker, Player* oldTaker);
    bool IsTakerChange() const { return m_takerChange != 0; }
    Player* GetNewTaker() const { return m_pNewTaker; }
    Player* GetOldTaker() const { return m_pOldTaker; }

    // The replay test at Enter: a corner or goal kick after a near shot or a
    // save, with replays on.
    bool WantsReplay() const;

private:
    Character* DrawOfficial(int32_t range);
    Player* PlayerOfLatestDecision();

    int32_t m_word = 0;
    int32_t m_replayWanted = 0;
    int32_t m_firstRestart = 0;
    int32_t m_wipeStarted = 0;
    int32_t m_takerChange = 0;
    int32_t m_word2 = 0;
    Player* m_pNewTaker = nullptr;
    Player* m_pOldTaker = nullptr;
};

class TrDeadBall : public TeamRole {
public:
    explicit TrDeadBall(Team* team);
    void Enter() override;
    void Update() override;
    int32_t GetDefaultPlayerRoleId() override { return CLASS_PRDEADBALL; }
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;
    // No input of its own.
    void RegisterInputHandlers(InputSet& set) override { (void)set; }
};

// Each player's walk to the restart's layout.
class PrDeadBall : public SettleWalkRole {
public:
    explicit PrDeadBall(Player* player);
    void Enter() override;
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    int32_t OnMotionEnded() override;

private:
    // The walk target by the restart's kind.
    void ChooseTarget(GsDeadBall& deadBall, GameState* restart);
    void WalkFallback(bool firstStep) override;
};

}  // namespace Ai
