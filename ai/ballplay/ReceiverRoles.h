#pragma once
// The roles of the player who is to receive the ball: the receiver and the
// goalkeeper's receiver.
#include "ai/ballplay/BallUserRoles.h"

namespace Ai {

class PaOneTime;

class PrReceiver : public PrBallUser {
public:
    explicit PrReceiver(Player* player, int32_t classId = CLASS_PRRECEIVER) : PrBallUser(player, classId) {}

    ReceiverEntry* GetReceptionEntry() const override { return m_pEntry; }
    void OnReceptionLost() override { m_pEntry = nullptr; }
    void SetReceptionEntry(ReceiverEntry* entry) { m_pEntry = entry; }
    // Remembers what the player started.
    void OnActionStarted() override;
    // 0 when one of the recent records (the newest excepted, at most three)
    // is of kind 1.
    int32_t HasNoRecentKindOne() const;
    TimedRecordRing& GetRecords() { return m_records; }

private:
    ReceiverEntry* m_pEntry = nullptr;
    TimedRecordRing m_records;
};

class PrKeeperRcv : public PrReceiver {
public:
    explicit PrKeeperRcv(Player* player) : PrReceiver(player, CLASS_PRKEEPERRCV) {}

    // Goalkeeping's answers until the keeper's receiving role lands: he may
    // not take the ball in his hands, goes for a loose ball as a field
    // player and offers no contact action of his own.
    virtual bool MayHandleBall() const { return false; }
    virtual bool ShouldClaimLooseBall() { return true; }
    virtual PaOneTime* Decide() { return nullptr; }
};

}  // namespace Ai
