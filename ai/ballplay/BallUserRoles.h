#pragma once
// The base of the ball-user roles (the possessors in PossessorRoles.h, the
// receivers in ReceiverRoles.h) and the receiving role's ring of recent
// action records.
#include <cstdint>

#include "ai/framework/PlayerRole.h"

namespace Ai {

class PlayerAction;
// The reception entry a receiving role serves.
class Receiver;
using ReceiverEntry = Receiver;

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

}  // namespace Ai
