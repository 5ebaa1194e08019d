#pragma once
// The match-level AI: one game while a match runs, owning the two teams, the
// officials, the current game state and the AI ball. The free operations
// build it, start and end the match and run it once a frame, in the order the
// match component calls them: StartUp, StartMatch, then Update and PostUpdate
// each frame (Pause and Resume around menus and replays), EndMatch, ShutDown.
#include <cstdint>

#include "ai/framework/AiBall.h"
#include "ai/framework/ClassRegistry.h"

namespace Ai {

class GameState;
class OfficialGroup;
class Player;
class Team;
class TeamRole;

// Some sub-updates run on alternate frames (see Update).
constexpr bool kHalfRate = true;

class Game {
public:
    static Game* m_pInstance;

    // The game lives on the AI heap as one block.
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const ClassRecord& GetClassRecord() const { return *m_pClassRecord; }

    // The current state's class id, 0 (NULL_ID) with none.
    int32_t GetStateId() const;
    // The current state's class record, the NULL_ID record with none.
    const ClassRecord& GetStateInfo() const;
    GameState* GetCurrentState() const { return m_pCurrentState; }
    int32_t GetPreviousStateId() const { return m_previousStateId; }
    // A flag byte of the current state (0 held, 2 ball live); 0 with none.
    bool IsStateFlagSet(int32_t index) const;

    // Makes next the current state: the old one is stamped, exited and
    // released (freed at the end of the AI update, so a state may activate
    // its successor from inside its own Update), the change is announced,
    // the new state is stamped and entered, and the teams, officials and
    // decisions are told.
    void ChangeState(GameState* next);
    // The team role the current state gives the team; null without a state.
    TeamRole* CreateTeamRole(Team* team);

    // Which team is handled first this frame: the team in possession, else
    // the team that was last in possession, else home.
    void GetTeamOrder(int32_t& first, int32_t& second) const;
    // Told by the AI ball when its holder changes; only kind 1 counts.
    void OnPossessionGained(int32_t kind, Character* character);
    // Sets both teams' possession states; only in normal play.
    void UpdateTeamPossession(Player* player);
    // The per-period reset of the clock, decisions, receiver core and the
    // opponent distances.
    void ResetPlay();
    // Asks the match administration for the next period; on 8 (the match is
    // over) stores and returns the outcome code.
    int32_t DecideMatchOutcome();
    int32_t GetMatchOutcome() const { return m_matchOutcome; }
    // 0 home, 1 away, 2 no winner, -1 undecided.
    int32_t GetWinningSide() const;
    // Whether a period whose time is up may end now.
    bool CanEndPeriodNow() const;
    // Creates and enters the state the match-start options name.
    void CreateStartState();

    Team* GetTeam(int32_t side) const { return m_pTeams[side]; }
    OfficialGroup* GetOfficials() const { return m_pOfficials; }
    Ball& GetBall() { return m_ball; }
    const Ball& GetBall() const { return m_ball; }
    int32_t GetStartingSide() const { return m_startingSide; }
    int32_t GetLastControllingSide() const { return m_lastControllingSide; }
    float GetControlTime() const { return m_controlTime; }

    // Set when the ball went dead (a goal, time up or the ball out of play)
    // until normal play begins again.
    bool IsRestartPending() const { return m_restartPending != 0; }
    void SetRestartPending(bool pending) { m_restartPending = pending ? 1 : 0; }
    // Set when normal play takes over from a restart. The first normal-play
    // update with the ball clear of both goal areas clears the release flag,
    // and the first touch that is no contested control clears the
    // release-all flag; each drops the players' motion plans still waiting
    // to start (the first spares the player on the ball).
    bool IsRestartReleased() const { return m_restartReleased != 0; }
    void SetRestartReleased(bool released) { m_restartReleased = released ? 1 : 0; }
    bool IsReleaseAllPending() const { return m_releaseAll != 0; }
    void SetReleaseAllPending(bool pending) { m_releaseAll = pending ? 1 : 0; }
    // The match setting that makes every contact time of a one-shot action
    // acceptable; off unless a match sets it.
    bool IsForcedAccept() const { return m_forcedAccept != 0; }
    void SetForcedAccept(bool on) { m_forcedAccept = on ? 1 : 0; }
    // The player who last touched the ball, and the one before (kept by the
    // AI ball).
    Player* GetLastToucher() const;
    // While set the ball users make no new on-ball request; every set-piece
    // entry clears it.
    bool IsRequestBlocked() const { return m_requestBlock != 0; }
    void SetRequestBlocked(bool blocked) { m_requestBlock = blocked ? 1 : 0; }
    // The last set piece: the taking team's index and the AI time its state
    // began (written by every set piece's entry; -1 and 0 before the first).
    void RecordSetPiece(int32_t teamIndex, float time) {
        m_lastSetPieceTeam = teamIndex;
        m_lastSetPieceTime = time;
    }
    int32_t GetLastSetPieceTeam() const { return m_lastSetPieceTeam; }
    float GetLastSetPieceTime() const { return m_lastSetPieceTime; }
    // Set once a goal kick's taker has passed his wait and moved the phases
    // on; cleared when the next goal kick begins.
    bool IsGoalKickTaken() const { return m_goalKickTaken != 0; }
    void SetGoalKickTaken(bool taken) { m_goalKickTaken = taken ? 1 : 0; }

    // Frees the states that have left.
    void FreeReleasedStates();

    // Profiling: the frame runs without the teams' own pre-update and update.
    void SetTeamUpdatesSkipped(bool skipped) { m_teamUpdatesSkipped = skipped; }

private:
    friend void StartUp();
    friend void StartMatch(Game&);
    friend void Update(Game&);
    friend void PostUpdate(Game&);
    friend void Pause(Game&);
    friend void Resume(Game&);
    friend void EndMatch(Game&, int32_t);
    friend void ShutDown();

    const ClassRecord* m_pClassRecord;
    Team* m_pTeams[2] = {nullptr, nullptr};
    OfficialGroup* m_pOfficials = nullptr;
    GameState* m_pCurrentState = nullptr;
    int32_t m_previousStateId = CLASS_NULL_ID;
    Ball m_ball;
    int32_t m_startingSide = -1;
    int32_t m_lastControllingSide = -1;
    float m_controlTime = 0.0f;
    int32_t m_matchOutcome = -1;
    uint8_t m_restartPending = 0;
    uint8_t m_forcedAccept = 0;
    int32_t m_lastSetPieceTeam = -1;
    float m_lastSetPieceTime = 0.0f;
    uint8_t m_requestBlock = 0;
    uint8_t m_goalKickTaken = 0;
    uint8_t m_restartReleased = 0;
    uint8_t m_releaseAll = 0;
    GameState* m_pReleased = nullptr;
    bool m_teamUpdatesSkipped = false;
};

// Builds the AI for a new match; the AI heap must exist.
void StartUp();
// Sets the match up and enters the first state.
void StartMatch(Game& game);
// The per-frame AI step, first in the match frame.
void Update(Game& game);
// The per-frame step after motion and the scene: the ball and the clock.
void PostUpdate(Game& game);
void Pause(Game& game);
void Resume(Game& game);
// restart: 1 when the same match is set up again, 0 when it ends for good.
void EndMatch(Game& game, int32_t restart);
// Destroys the game and every AI singleton; before the AI heap goes.
void ShutDown();
// Whether StartUp has run without a ShutDown since.
bool IsStarted();

bool IsMatchEnded();
bool IsTearDownRestart();
bool IsSetUpRestart();
bool IsPaused();

}  // namespace Ai
