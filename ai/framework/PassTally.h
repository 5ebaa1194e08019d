#pragma once
// The match's pass tally, kept by the AI ball: each pass struck is logged
// with its class, passer, receiver and flight time, and settled by what
// happens next (a team-mate's touch, the other side's, the ball going out);
// the end of the match prints the per-side counts by class.
#include <cstdint>

namespace Ai {

class Player;

class PassTally {
public:
    static constexpr int32_t kRows = 8;
    enum Outcome : int32_t { kTried = 0, kCompleted = 1, kIntercepted = 2, kOut = 3, kOutcomes = 4 };

    // The tally's row for a pass class: ground, through, knock-down, air,
    // clearance, cross, set piece, keeper.
    static int32_t RowFor(int32_t classId);
    static const char* RowName(int32_t row);

    void Reset();
    // A pass left the passer's foot: logged and counted as tried; any pass
    // still open is settled first as nobody's.
    void OnPassStruck(int32_t classId, const Player* passer, const Player* receiver, float flightTime);
    // The first touch by somebody else settles the open pass.
    void OnTouched(const Player* toucher);
    void OnOutOfPlay();
    // The period ends with the pass in flight: it stays tried, reaching
    // nobody (the next touch is the kick-off's).
    void OnPeriodEnd();
    bool HasOpenPass() const { return m_openRow >= 0; }
    int32_t Get(int32_t side, int32_t row, int32_t outcome) const;
    void Print() const;

private:
    void TraceCrossStrike(const Player* passer);
    void TraceCrossEnd(const char* how, const Player* toucher) const;

    int32_t m_counts[2][kRows][kOutcomes] = {};
    int32_t m_openRow = -1;
    int32_t m_openSide = -1;
    int32_t m_openPasserId = -1;
    const Player* m_pOpenPasser = nullptr;
    // The open pass is a cross traced at the steps level: where and when it
    // was struck, for the line that tells who met it first.
    bool m_tracingCross = false;
    float m_crossTime = 0.0f, m_crossX = 0.0f, m_crossZ = 0.0f;
};

}  // namespace Ai
