#pragma once
// How a match starts: the first game state, the side that starts and the
// end it defends, the players on each side and, for a match started in open
// play, the ball's spot. Made at AI start-up from the main heap, loaded at
// match start, destroyed at shut-down. Until the set pieces land the options
// are fixed: the start of match, the home side kicking off and defending end
// 0, eleven a side with keepers.
#include <cstdint>

#include "ai/framework/ClassRegistry.h"
#include "core/Vector3.h"

namespace Ai {

class MatchStartOptions {
public:
    static inline MatchStartOptions* m_pInstance = nullptr;

    static void Create() {
        Destroy();
        m_pInstance = new MatchStartOptions;
    }
    static void Destroy() {
        delete m_pInstance;
        m_pInstance = nullptr;
    }

    // Reads the options for the coming match; the fixed ones are set when
    // made, and a test's changes stand.
    void Load() {}

    int32_t GetStateId() const { return m_stateId; }
    int32_t GetStartingSide() const { return m_startingSide; }
    // The team awarded a starting set piece.
    int32_t GetAwardedSide() const { return m_awardedSide; }
    int32_t GetPlayerCount(int32_t side) const { return m_playerCount[side ? 1 : 0]; }
    bool IsPlayerZeroKeeper(int32_t side) const { return m_keeper[side ? 1 : 0]; }
    // The end the starting side defends (0: negative x).
    int32_t GetStartingSideEnd() const { return m_startingSideEnd; }
    // The ball-live flag of a match started in normal play.
    uint8_t GetNormalPlayStart() const { return m_normalPlayStart; }
    Vector3 GetBallPosition() const { return m_ballPosition; }

    // For tests and later start modes.
    void SetStateId(int32_t id) { m_stateId = id; }
    void SetStartingSide(int32_t side) { m_startingSide = m_awardedSide = side; }
    void SetBallPosition(const Vector3& position) { m_ballPosition = position; }
    void SetNormalPlayStart(uint8_t live) { m_normalPlayStart = live; }
    void SetPlayerCount(int32_t side, int32_t count) { m_playerCount[side ? 1 : 0] = count; }

private:
    int32_t m_stateId = CLASS_GSSTARTOFMATCH;
    int32_t m_startingSide = 0;
    int32_t m_awardedSide = 0;
    int32_t m_playerCount[2] = {11, 11};
    bool m_keeper[2] = {true, true};
    int32_t m_startingSideEnd = 0;
    uint8_t m_normalPlayStart = 1;
    Vector3 m_ballPosition{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Ai
