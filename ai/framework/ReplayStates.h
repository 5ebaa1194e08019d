#pragma once
// The automatic replay that a goal, a booking or a dead ball worth seeing
// again puts in front of its restart, and the player swap that nothing in the
// match flow makes. Entering the replay freezes the players where they stand,
// tells the replay director what to show and from which side and asks the
// match program for its replay mode, in which the AI stands still; the first
// AI frame after the replay activates the restart and applies the line-up
// changes.
#include <cstdint>

#include "ai/framework/GameState.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/TeamRole.h"

namespace Ai {

class GsAutoReplay : public GameState {
public:
    // The match program's mode that plays the replay tape.
    static constexpr int32_t kReplayMode = 4;
    // Replay kinds the director is given.
    enum : int32_t { kGoalReplay = 0, kOtherReplay = 1, kDeadBallReplay = 2 };

    explicit GsAutoReplay(Game* owner);

    void Enter() override;
    void Update() override;
    void Exit() override;
    TeamRole* CreateTeamRole(Team* team) override;
    Player* GetKeyPlayer() override { return nullptr; }

    // An injured player who leaves the pitch when the replay is over.
    void SetFeaturedPlayer(Player* player) { m_pFeaturedPlayer = player; }
    Player* GetFeaturedPlayer() const { return m_pFeaturedPlayer; }
    // The side whose view the replay takes, -1 for none.
    int32_t GetFeaturedSide() const { return m_featuredSide; }
    // The kind given to the director, -1 when no replay was asked for.
    int32_t GetReplayKind() const { return m_kind; }
    // Whether the pad's side may watch the replay as its own.
    int32_t IsSideFeatured(int32_t padIndex) const;

private:
    // The kind and featured side from the state that was left.
    void ChooseReplay(int32_t previousStateId);

    int32_t m_kind = -1;
    int32_t m_featuredSide = -1;
    Player* m_pFeaturedPlayer = nullptr;
};

// The player swap: every player stands where he is.
class GsPlayerSwap : public GameState {
public:
    explicit GsPlayerSwap(Game* owner);
    TeamRole* CreateTeamRole(Team* team) override;
    Player* GetKeyPlayer() override { return nullptr; }
};

// A team role whose players stand still: no pad takes a player, no input is
// bound, and it replaces the older roles at once.
class TrStandStill : public TeamRole {
public:
    TrStandStill(Team* team, int32_t classId, int32_t playerRoleId);
    int32_t GetDefaultPlayerRoleId() override { return m_playerRoleId; }
    Player* SelectPlayerToControl(Controller* controller, int32_t preference, float directionX,
                                  float directionZ) override;
    int32_t ReplacesImmediately() override { return 1; }
    void RegisterInputHandlers(InputSet& set) override { (void)set; }

private:
    int32_t m_playerRoleId;
};

class TrAutoReplay : public TrStandStill {
public:
    explicit TrAutoReplay(Team* team);
};

class TrPlayerSwap : public TrStandStill {
public:
    explicit TrPlayerSwap(Team* team);
};

// A player stopped where he stands in motion 0, keeping his facing; he keeps
// the role only while his team's role is of the class given.
class PrStandStill : public PlayerRole {
public:
    PrStandStill(Player* player, int32_t classId, int32_t teamRoleId);
    void Enter() override;
    int32_t UpdateUserControlled() override { return 0; }
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    void RegisterInputHandlers(InputSet& set) override { (void)set; }

private:
    int32_t m_teamRoleId;
};

class PrAutoReplay : public PrStandStill {
public:
    explicit PrAutoReplay(Player* player);
};

class PrPlayerSwap : public PrStandStill {
public:
    explicit PrPlayerSwap(Player* player);
};

}  // namespace Ai
