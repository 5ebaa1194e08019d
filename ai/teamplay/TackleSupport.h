#pragma once
// What team play keeps for the match as a whole: the distances between the
// two sides' players (OpponentDistanceTable, TeamSituation.h), the tackle
// support's challenge table and pending challenge, the shared tackle record
// and the tackling anger. Stand-ins until team play lands, except the
// distances: they exist for the match's life and answer "nobody".
#include <cstddef>
#include <cstdint>

#include "ai/teamplay/TeamSituation.h"

namespace Ai {

class Player;

class ChallengeTable {
public:
    static ChallengeTable* m_pInstance;
    static void* operator new(size_t bytes);
    static void operator delete(void* p);
};

// A challenge waiting to be resolved: armed, resolved and a spare word.
class PendingChallenge {
public:
    static PendingChallenge* m_pInstance;
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Resolves an armed challenge once.
    void Check() {
        ++m_checks;
        if (m_words[0] != 0 && m_words[1] == 0) m_words[1] = 1;
    }
    int32_t GetCheckCount() const { return m_checks; }
    int32_t m_words[3] = {0, 0, 0};

private:
    int32_t m_checks = 0;
};

// The one-time tables of the tackle support and the record shared by the
// tackles; one of its words is cleared on every game-state entry.
void InitTackleSupportTables();
struct SharedTackleRecord {
    int32_t pending = 0;
    Player* lastToucher = nullptr;
};
SharedTackleRecord& GetSharedTackleRecord();

class TacklingAnger {
public:
    static TacklingAnger& GetInstance();
    void Reset() {
        m_pPlayer = nullptr;
        m_level = 0.0f;
    }
    // Runs while a player is recorded.
    void Update() { ++m_updates; }
    Player* GetPlayer() const { return m_pPlayer; }
    void SetPlayer(Player* player) { m_pPlayer = player; }
    int32_t GetUpdateCount() const { return m_updates; }
    // Non-zero when the pair is engaged in a tackle.
    int32_t TestPair(const Player* mover, const Player* other) const {
        (void)mover;
        (void)other;
        return 0;
    }

private:
    Player* m_pPlayer = nullptr;
    float m_level = 0.0f;
    int32_t m_updates = 0;
};

}  // namespace Ai
