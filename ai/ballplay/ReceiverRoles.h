#pragma once
// The roles of the player who is to receive the ball: the receiver (the
// goalkeeper's receiving role, in ai/setpieces, builds on it), and the
// effect role of a player whose only link to the ball is a reception entry
// to give back.
#include <cstdint>

#include "ai/ballplay/BallUserRoles.h"
#include "core/Vector3.h"

namespace Ai {

class PaOneTime;
class Receiver;

// The receiver keeps the player's movement request pointed at the right
// place, fires held pass and shot buttons when the ball arrives, takes part
// in one-two moves, gives a human team's receiver a pad and hands the player
// back to his default role when nothing is left to receive.
class PrReceiver : public PrBallUser {
public:
    static constexpr int32_t kMotionId = 6;
    static constexpr int32_t kSuccessorRole = CLASS_PRTRANSITIONARYSUPPORT;
    // Without an entry the role ends this long after entry and after the
    // last touch.
    static constexpr float kIdleRoleTime = 5.0f;
    static constexpr float kAfterTouchTime = 0.15f;
    // A one-two return is asked for only while the ball is this far away.
    static constexpr float kReturnLeadTime = 0.35f;
    // Kinds of the history records.
    enum : int32_t { kHistoryMovement = 0, kHistoryKnockAhead = 1, kHistorySpecialMove = 2 };

    explicit PrReceiver(Player* player, int32_t classId = CLASS_PRRECEIVER);
    // The reception's entries forget the role: a role made later at its
    // address is not theirs.
    ~PrReceiver() override;

    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnCharacterCollision(Character* other) override;
    int32_t OnMotionEnded() override;
    void OnPossessionChanged(bool gained) override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    int32_t CanChangeRole(int32_t roleId) override;
    void OnActionStarted() override;
    void OnActionFinished() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    ReceiverEntry* GetReceptionEntry() const override { return m_pEntry; }
    void OnReceptionLost() override { ClearReceiverEntry(); }
    // The served entry's marks for the ball user's gates.
    bool GetEntryView(BallUserEntryView& out) const override;
    int32_t GiveUpReception() override;

    // The receiver core attaches and detaches the entry.
    void SetReceiverEntry(ReceiverEntry* entry);
    void ClearReceiverEntry();
    // Kept for the reception tests: as SetReceiverEntry.
    void SetReceptionEntry(ReceiverEntry* entry) { SetReceiverEntry(entry); }
    // Forgets the intercept search's working state (CANCELREQUEST too).
    void ResetReceiveState();
    // True when none of the recent history records (the newest excepted, at
    // most three) is a knock-ahead.
    int32_t HistoryHasNoKnockAhead() const;
    // The reception check: the action goes on when the receiver is ready.
    void CheckReception();
    // Each frame, from the receiver core, for this receiver.
    void UpdateReception();
    // The per-frame reception step of both updates.
    void ProcessReception();

    TimedRecordRing& GetHistory() { return m_History; }
    int32_t MaySwitchControl() const { return m_bMaySwitchControl; }
    int32_t HasTurnedFromStick() const { return m_bTurnedFromStick; }
    int32_t IsBindStickHeld() const { return m_bBindStickHeld; }
    void SetBindStick(const Vector3& stick);
    int32_t IsMovedByStick() const { return m_bMovedByStick; }
    const Vector3& GetLastMoveTarget() const { return m_vLastMoveTarget; }
    float GetLastMoveTime() const { return m_fLastMoveTime; }
    float GetHeldFullSince() const { return m_fHeldFullSince; }

    // Whether a movement request (target, power, sprint) repeats the
    // pending one's: same sprint, targets within 0.95 and powers within
    // 0.2.
    static bool IsRepeatMove(const BallUseRequest& pending, const BallUseRequest& fresh);

private:
    // The per-frame steps; 1 when the frame ends there.
    int32_t ReturnToDefaultIfIdle();
    int32_t DropForDive();
    int32_t HandOverToHuman();
    // The held-button and movement steps of UpdateReception.
    void WatchHeldButtons();
    void KeepHeldMovement();
    void RefreshMovement();
    bool IsOneTwoPending() const;
    float GetLastTouchTime() const;

    ReceiverEntry* m_pEntry = nullptr;
    Vector3 m_vBindStick{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_bBindStickHeld = 0;
    float m_fLastMoveTime = -1.0f;
    uint8_t m_bMaySwitchControl = 0;
    uint8_t m_bOneShot = 0;
    uint8_t m_byte = 0;
    uint8_t m_bTurnedFromStick = 0;
    TimedRecordRing m_History;
    int32_t m_bMovedByStick = 0;
    Vector3 m_vLastMoveTarget{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_bLastMoveSprint = 0;
    // When a held button's bar reached its full power (-1 not yet).
    float m_fHeldFullSince = -1.0f;
    // The intercept search's working buffers: the points it tried.
    int32_t m_interceptCounts[3] = {0, 0, 0};
};

// A player whose only link to the ball is a reception entry that must be
// given back when the role ends.
class PrEffect : public PlayerRole {
public:
    explicit PrEffect(Player* player);
    ~PrEffect() override;

    int32_t CanChangeRole(int32_t roleId) override;
    int32_t CanLeaveTeamRole(int32_t classId, float handOverTime) override;
    int32_t OnMotionEnded() override;
    void OnControllerAttached() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;

    void SetEntry(ReceiverEntry* entry) { m_pEntry = entry; }
    ReceiverEntry* GetEntry() const { return m_pEntry; }

private:
    // Gives the entry back through the receiver core.
    void ReleaseEntry();

    ReceiverEntry* m_pEntry = nullptr;
};

}  // namespace Ai
