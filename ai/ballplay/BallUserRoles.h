#pragma once
// The ball-user roles: the player who has the ball (the possessor, the
// goalkeeper's possessor) and the player who is to receive it (the receiver,
// the goalkeeper's receiver), over their common base. What the roles decide
// comes with ball play; what is here is their class tree, the operations
// other code reads, and the receiver's ring of recent action records.
#include <cstdint>

#include "ai/framework/PlayerRole.h"

namespace Ai {

class PlayerAction;
class ReceiverEntry;

// The last twelve records of a receiving role, with the time of the first
// one ever pushed. Never emptied.
class TimedRecordRing {
public:
    static constexpr int32_t kCapacity = 12;

    struct Record {
        int32_t kind = 0;
        float values[4] = {};
        uint8_t flag = 0;
    };

    // The first record into an empty ring stamps the AI time.
    void Push(const Record& record);
    // The record n pushes before the newest (0 the newest), or null when the
    // ring holds no such record.
    const Record* GetRecent(int32_t n) const;

    int32_t GetNext() const { return m_next; }
    int32_t GetCount() const { return m_count; }
    float GetStartTime() const { return m_startTime; }

private:
    uint8_t m_next = 0;
    uint8_t m_count = 0;
    float m_startTime = 0.0f;
    Record m_records[kCapacity];
};

class PrBallUser : public PlayerRole {
public:
    // The role holds the player's ball-use context while it lives.
    explicit PrBallUser(Player* player, int32_t classId);
    ~PrBallUser() override;

    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
    // 1 when the old role uses the ball too, the goalkeeper's possessor
    // excepted.
    int32_t WantsToInheritFrom(PlayerRole* old) override;
    // The reception entry the role serves, null for the possessors.
    virtual ReceiverEntry* GetReceptionEntry() const { return nullptr; }
    virtual void OnReceptionLost() {}
};

class PrPossessor : public PrBallUser {
public:
    explicit PrPossessor(Player* player, int32_t classId = CLASS_PRPOSSESSOR) : PrBallUser(player, classId) {}
};

class PrKeeperPossessor : public PrPossessor {
public:
    explicit PrKeeperPossessor(Player* player) : PrPossessor(player, CLASS_PRKEEPERPOSSESSOR) {}
};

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
};

// The per-player receiver: its flags and the action it runs.
class Receiver {
public:
    uint32_t* Flags();
    PlayerAction* GetCurrAction();

    void SetCurrAction(PlayerAction* action) { m_pAction = action; }

private:
    uint32_t m_flags = 0;
    PlayerAction* m_pAction = nullptr;
};

}  // namespace Ai
