#pragma once
// The statistics printed when a match ends: the score; per side the goals,
// shots (on target), passes completed of attempted, fouls, cards, corners,
// offsides, possession and saves; the restarts taken by kind; then the
// match's digest and the AI heap's use. Every figure is read from what the
// match keeps (the match administration, the players' match records, its
// corner and possession counters) except the restarts, which are counted
// from the state changes: a set piece of a kind followed by normal play is
// one restart of that kind taken.
//
// The lines start "Match stats" and are read back by football-matches, so
// their wording is fixed.
#include <cstdint>
#include <string>

struct GameStateChangedEvent;
class MatchAdmin;

namespace Ai {
class MemMngr;
}

class MatchReport {
public:
    enum Restart : int32_t { kKickOff, kThrowIn, kGoalKick, kCorner, kFreeKick, kPenalty, kRestartKinds };

    struct Side {
        int32_t goals = 0, shots = 0, shotsOnTarget = 0, passesCompleted = 0, passesTried = 0, fouls = 0,
                yellowCards = 0, redCards = 0, corners = 0, offsides = 0, saves = 0;
        double possession = 0.0;  // per cent of both sides' possession frames
    };
    struct Heap {
        uint32_t highWaterBytes = 0, sizeBytes = 0;
        int32_t highWaterBlocks = 0, maxBlocks = 0, liveBlocks = 0;
    };

    // Starts counting restarts.
    MatchReport();
    ~MatchReport();
    MatchReport(const MatchReport&) = delete;
    MatchReport& operator=(const MatchReport&) = delete;

    // The match restarts: the counts start again.
    void Reset();
    int32_t GetRestarts(int32_t kind) const;
    static const char* RestartName(int32_t kind);

    // A side's figures as the administration holds them (side 0 home).
    static Side ReadSide(const MatchAdmin& admin, int32_t side);
    // The heap's figures now, with the blocks live at the end of the match.
    void NoteHeap(const Ai::MemMngr& heap);

    // All the lines, given the match's digest.
    void Print(const MatchAdmin& admin, const std::string& digest) const;

private:
    void OnStateChanged(const GameStateChangedEvent& e);

    int32_t m_restarts[kRestartKinds] = {};
    Heap m_heap;
    bool m_heapNoted = false;
};
