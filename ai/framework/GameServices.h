#pragma once
// What the match AI's core asks of the code around it: ball play, team play,
// set pieces, the match administration and the program that runs the match.
// Those libraries sit above the core and link to it, so the core reaches them
// through these interfaces: each library registers its implementation in a
// static initialiser, and until one has registered the default answers stand
// (nothing happens, no receiver, first half, the match is over).
#include <cstdint>

namespace Ai {

class Game;
class GameState;

// Ball play: the reception arbitration, the trajectory cache and the ball
// user's shared tactics.
class BallPlayServices {
public:
    virtual ~BallPlayServices() = default;
    virtual void StartUpTactics() {}
    virtual void ShutDownTactics() {}
    virtual void CreateTrajectoryCache() {}
    virtual void DestroyTrajectoryCache() {}
    virtual void InvalidateTrajectories() {}
    virtual void CreateReceiverCore() {}
    virtual void DestroyReceiverCore() {}
    virtual void ResetReceiverCore() {}
    // The per-frame update; the receiver core runs it only while active.
    virtual void UpdateReceiverCore() {}
};

// Team play: the tackle support, the opponent distance table and the
// tackling anger.
class TeamPlayServices {
public:
    virtual ~TeamPlayServices() = default;
    virtual void InitTackleSupportTables() {}
    virtual void CreateTackleSupport() {}
    virtual void FreeTackleSupport() {}
    // The pending challenge's per-frame check.
    virtual void CheckPendingChallenge() {}
    virtual void CreateOpponentDistances() {}
    virtual void DeleteOpponentDistances() {}
    virtual void ResetOpponentDistances() {}
    virtual void MarkOpponentDistancesStale() {}
    // Every game-state entry: the shared tackle record's pending word and the
    // tackling anger are cleared.
    virtual void OnStateEntered() {}
    // The end of the AI update: the anger runs while it has a player.
    virtual void UpdateTacklingAnger() {}
};

// Set pieces: a match that starts in a set piece is entered through a dead
// ball. Answers the state to enter; the default enters the set piece as it is.
class SetPieceServices {
public:
    virtual ~SetPieceServices() = default;
    virtual GameState* WrapStartingSetPiece(Game& game, GameState* setPiece, int32_t awardedSide);
};

// The period the AI clock times: its starting match minute, its code and the
// extra-time half lengths in minutes.
struct MatchPeriodFacts {
    int32_t startMinute = 0;
    int32_t periodCode = 1;
    int32_t extraTimeHalfMinutes = 15;
    int32_t finalLegExtraTimeHalfMinutes = 15;
};

// What the match outcome is decided from.
struct MatchResultFacts {
    bool presetDecided = false;
    int32_t presetWinnerTeamId = -1;
    int32_t homeTeamId = -1;
    int32_t lastPeriodCode = 1;  // the period just played (9: the shoot-out)
    int32_t shootoutWinner = -1;  // -1 open, 0 home, 1 away
    int32_t homeGoals = 0;
    int32_t awayGoals = 0;
};

class ManagementServices {
public:
    virtual ~ManagementServices() = default;
    virtual MatchPeriodFacts GetPeriodFacts() { return {}; }
    // The next period's code; 8 when the match is over.
    virtual int32_t AdvanceMatchPeriod() { return 8; }
    virtual MatchResultFacts GetResultFacts() { return {}; }
    // The match manager's squad-change handler (disconnect: true).
    virtual void ConnectSquadChanges(bool disconnect) { (void)disconnect; }
};

// The program running the match: its frame length and its requests.
class ProgramServices {
public:
    virtual ~ProgramServices() = default;
    virtual float GetSecondsPerFrame() { return 1.0f / 60.0f; }
    virtual void RequestMenus() {}
    virtual void RequestMode(int32_t mode) { (void)mode; }
};

struct GameServices {
    // Null entries fall back to the defaults.
    static void Register(BallPlayServices* services);
    static void Register(TeamPlayServices* services);
    static void Register(SetPieceServices* services);
    static void Register(ManagementServices* services);
    static void Register(ProgramServices* services);

    static BallPlayServices& BallPlay();
    static TeamPlayServices& TeamPlay();
    static SetPieceServices& SetPieces();
    static ManagementServices& Management();
    static ProgramServices& Program();
};

}  // namespace Ai

namespace Ai {

// The action chooser's steps in the match's life. The chooser plugs its
// functions in here; null entries are skipped.
struct ActionChooserHooks {
    // Start-up: read the knowledge map and start loading both sides' files.
    void (*loadKnowledge)(Game& game) = nullptr;
    // Match start: hand over the knowledge names, wait for the reads, start
    // the chooser and free the buffers.
    void (*startChooser)(Game& game) = nullptr;
    // Match end, unless the match restarts.
    void (*stopChooser)() = nullptr;
    // Every AI update: the chosen actions of computer sides.
    void (*applyChosenActions)(Game& game) = nullptr;
    // The AI's pause (true) and resume (false) hold the chooser's frame calls.
    void (*holdFrames)(bool hold) = nullptr;
};

extern ActionChooserHooks gActionChooserHooks;

}  // namespace Ai
