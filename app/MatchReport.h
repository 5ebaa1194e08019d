#pragma once
// The statistics printed when a match ends: the score; per side the goals
// (own goals among them), shots (on target, blocked, from outside the area),
// passes completed of attempted, crosses, fouls, cards, corners, offsides,
// possession, saves and penalties; the restarts taken by kind; then the
// match's digest and the AI heap's use. The figures are read from what the
// match keeps (the match administration, the players' match records, its
// corner and possession counters), the restarts are counted from the state
// changes (a set piece of a kind followed by normal play is one restart of
// that kind taken), and the shots, saves, crosses and penalties come from
// the AI ball's tallies noted as the match ends: they settle every shot
// struck once, as the professional game counts shots (a blocked shot is a
// shot; on target is a goal or a save), where the players' records hold only
// the shots reported on or off target.
//
// The lines start "Match stats" and are read back by football-matches, so
// their wording is fixed.
#include <cstdint>
#include <string>

struct GameStateChangedEvent;
class MatchAdmin;

namespace Ai {
class MemMngr;
class PassTally;
class ShotTally;
}

class MatchReport {
public:
    enum Restart : int32_t { kKickOff, kThrowIn, kGoalKick, kCorner, kFreeKick, kPenalty, kRestartKinds };

    struct Side {
        int32_t goals = 0, ownGoals = 0, shots = 0, shotsOnTarget = 0, shotsBlocked = 0, shotsFromOutside = 0,
                passesCompleted = 0, passesTried = 0, crosses = 0, fouls = 0, yellowCards = 0, redCards = 0,
                corners = 0, offsides = 0, saves = 0, penalties = 0, penaltiesScored = 0, penaltiesSaved = 0;
        double possession = 0.0;  // per cent of both sides' possession frames
    };
    // A side's figures from the AI ball's tallies.
    struct Play {
        int32_t shots = 0, goals = 0, shotsOnTarget = 0, shotsBlocked = 0, shotsFromOutside = 0, crosses = 0, saves = 0,
                penalties = 0, penaltiesScored = 0, penaltiesSaved = 0;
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

    // A side's figures as the administration holds them (side 0 home); the
    // crosses are those whose end it saw, the penalties those scored.
    static Side ReadSide(const MatchAdmin& admin, int32_t side);
    // A side's figures as the ball's tallies count them (the saves are the
    // side's keeper's: the other side's shots saved).
    static Play ReadPlay(const Ai::ShotTally& shots, const Ai::PassTally& passes, int32_t side);
    // The side's figures with the tallies' in place of the records'. A goal
    // no shot of the tally scored (a pass or a cross that went in) other
    // than an own goal was still an attempt on target: it counts as a shot.
    static void ApplyPlay(const Play& play, Side& side);
    // The tallies' figures now, for the lines at the end.
    void NotePlay(const Ai::ShotTally& shots, const Ai::PassTally& passes);
    // The heap's figures now, with the blocks live at the end of the match.
    void NoteHeap(const Ai::MemMngr& heap);

    // All the lines, given the match's digest.
    void Print(const MatchAdmin& admin, const std::string& digest) const;

private:
    void OnStateChanged(const GameStateChangedEvent& e);

    int32_t m_restarts[kRestartKinds] = {};
    Heap m_heap;
    bool m_heapNoted = false;
    Play m_play[2];
    bool m_playNoted = false;
};
