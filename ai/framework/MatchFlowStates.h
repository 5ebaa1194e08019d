#pragma once
// The states a referee's judgement moves the match into: normal play, the
// end of a period and of the match, the goal-scored and booking
// presentations and the dead ball before a restart. Each is made by its
// class id. Until their presentations land each does the least: a
// presentation or dead ball waits a fixed time and then moves on to its
// next state; the end of a period without one sets up the next period's
// kick-off.
#include <cstdint>

#include "ai/framework/GameState.h"
#include "ai/framework/TeamRole.h"

namespace Ai {

// The team role of a state whose players keep the roles they have: the
// presentations' and normal play's own roles come later.
class StandingTeamRole : public TeamRole {
public:
    using TeamRole::TeamRole;
    int32_t GetDefaultPlayerRoleId() override { return 0; }
};

// Normal play's team role: a controller is given the player the team's
// switcher scores best.
class NormalPlayTeamRole : public StandingTeamRole {
public:
    using StandingTeamRole::StandingTeamRole;
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override {
        return SelectThroughSwitcher(controller, preference, directionX, directionZ);
    }
};

class GsNormalPlay : public GameState {
public:
    explicit GsNormalPlay(Game* owner);
    // Play is live again: the restart is no longer pending.
    void Enter() override;
    TeamRole* CreateTeamRole(Team* team) override;
    Player* GetKeyPlayer() override { return nullptr; }
};

// A presentation that moves on after a fixed time.
class GsTimedPresentation : public GameState {
public:
    static constexpr float kDuration = 2.0f;
    using GameState::GameState;
    void Update() override;
    TeamRole* CreateTeamRole(Team* team) override;
    Player* GetKeyPlayer() override { return nullptr; }

protected:
    // What happens when the time is over and no next state is attached.
    virtual void OnFinishedWithoutNext() {}
};

class GsDeadBall : public GsTimedPresentation {
public:
    explicit GsDeadBall(Game* owner);
};

class GsGoalScored : public GsTimedPresentation {
public:
    explicit GsGoalScored(Game* owner);
    void SetScorer(Player* scorer, bool ownGoal) {
        m_pScorer = scorer;
        m_ownGoal = ownGoal ? 1 : 0;
    }
    Player* GetScorer() const { return m_pScorer; }
    bool IsOwnGoal() const { return m_ownGoal != 0; }

private:
    Player* m_pScorer = nullptr;
    int32_t m_ownGoal = 0;
};

class GsBooking : public GsTimedPresentation {
public:
    explicit GsBooking(Game* owner);
    void SetBooking(Player* booked, Player* victim, int32_t decisionKind, bool fromDive) {
        m_pBooked = booked;
        m_pVictim = victim;
        m_decisionKind = decisionKind;
        m_fromDive = fromDive ? 1 : 0;
    }
    Player* GetBookedPlayer() const { return m_pBooked; }
    Player* GetVictim() const { return m_pVictim; }
    int32_t GetDecisionKind() const { return m_decisionKind; }
    bool IsFromDive() const { return m_fromDive != 0; }

private:
    Player* m_pBooked = nullptr;
    Player* m_pVictim = nullptr;
    int32_t m_decisionKind = 0;
    int32_t m_fromDive = 0;
};

class GsEndOfPeriod : public GsTimedPresentation {
public:
    explicit GsEndOfPeriod(Game* owner);

protected:
    // The next period starts with a kick-off by the side that did not start
    // the match's last one.
    void OnFinishedWithoutNext() override;
};

class GsEndOfMatch : public GameState {
public:
    explicit GsEndOfMatch(Game* owner);
    TeamRole* CreateTeamRole(Team* team) override;
    Player* GetKeyPlayer() override { return nullptr; }
    // The maker's argument of the time-up decision.
    void SetMaker(void* maker) { m_pMaker = maker; }
    void* GetMaker() const { return m_pMaker; }
    // The side that loses by abandonment; -1 when the match was not
    // abandoned.
    void SetAbandonedSide(int32_t side) { m_abandonedSide = side; }
    int32_t GetAbandonedSide() const { return m_abandonedSide; }

private:
    void* m_pMaker = nullptr;
    int32_t m_abandonedSide = -1;
};

}  // namespace Ai
