#pragma once
// The free kick: the taking team lays out its spots from the play file of
// the ball's free-kick zone; the defending team builds a wall whose size
// depends on how dangerous the kick is, marks the attackers' spots and keeps
// 10 m from the ball. A human defending side can shift the wall
// ("MOVEWALLLEFT", "MOVEWALLRIGHT") and make it jump ("JUMP"); a computer
// side's wall jumps or stays down by its read of the kick.
#include <cstdint>

#include "ai/setpieces/GsSetPiece.h"

namespace Ai {

class FreeKickWall;
class PlayerAction;

class GsFreeKick : public GsSetPiece {
public:
    explicit GsFreeKick(Game* owner);
    const char* GetZoneFileName() const override { return "Ai/FreeKickZipZones.xml"; }

protected:
    int32_t GetTeamRoleId() const override { return CLASS_TRFREEKICK; }
};

class TrFreeKick : public TrSetPiece {
public:
    // The defending team keeps this far from the ball, the taking team 5 m.
    static constexpr float kDefendingDistance = 10.0f;
    static constexpr float kTakingDistance = 5.0f;

    explicit TrFreeKick(Team* team);
    ~TrFreeKick() override;

    // The set-piece entry, the taker, the layout and the players' stances.
    void Enter() override;
    void Exit() override;
    void Update() override;
    // The taker his role, the keeper his, the others their record's role.
    int32_t SelectPlayerRole(Player* player) override;
    int32_t GetDefaultPlayerRoleId() override;
    int32_t GetInvolvedRoleId() const override { return CLASS_PRFREEKICKINVOLVED; }
    int32_t GetTakerRoleId() const override { return CLASS_PRFREEKICKTAKER; }
    bool GetSpotPosition(Player* player, Vector3& position) override;
    void SetSpotPosition(Player* player, const Vector3& position) override;
    bool KeepOnPitch(Vector3& position, bool clamp) const override;
    // In the own penalty area the keeper; in the own half the outfield player
    // placed nearest the ball; else the designated free-kick taker when he
    // plays; one who may take part in any case.
    Player* ChooseTaker() const override;
    void OnKickStarted() override;
    void UpdateWaitingPhase() override;
    void UpdateRunningPhase() override;
    void UpdateKickedPhase() override;
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnMoveWallLeft(InputTrigger* trigger);
    int32_t OnMoveWallRight(InputTrigger* trigger);
    int32_t OnJump(InputTrigger* trigger);

    // The defending team's wall and spots, or the taking team's spots.
    void LayOut();
    FreeKickWall* GetWall() const { return m_pWall; }
    bool IsInWall(const Player* player) const;
    // The member leaves; the wall goes with its last member.
    void RemoveFromWall(Player* player);
    bool GetWallPlace(const Player* player, Vector3& position) const;
    Vector3 GetWallSlotPosition(int32_t i) const;
    // The computer wall's read of the taker's action: with chance 0.5 + 0.5
    // of its members' mean DecisionMaking it jumps exactly for a high shot.
    void OnTakerActionStarted(PlayerAction* action);
    // Whether the action is a set-piece shot aimed above 1.4 m.
    static bool IsHighShot(const PlayerAction* action);
    int32_t GetWallMoveDirection() const { return m_moveDirection; }
    // The taking team's attack line (its spot count) and the wall size for
    // the log.
    int32_t GetSpotCount() const { return m_spotCount; }

private:
    void DestroyWall();

    FreeKickWall* m_pWall = nullptr;
    int32_t m_moveDirection = -1;
    uint8_t m_reacted = 0;
};

}  // namespace Ai
