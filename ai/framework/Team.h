#pragma once
// One side of the match. Stand-in until the teams land: its index, its
// possession state, the role the current game state gives it, and the hooks
// the game calls each frame (they do nothing yet).
#include <cstddef>
#include <cstdint>

namespace Ai {

class Game;
class GameState;
class Player;
class TeamRole;

class Team {
public:
    // Possession states.
    enum : int32_t { kInPossession = 0, kDefending = 1, kContested = 2 };

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    Team(Game* game, int32_t index);
    ~Team();
    Team(const Team&) = delete;
    Team& operator=(const Team&) = delete;

    void Init(int32_t playerCount);
    void PreUpdate() {}
    void Update() {}
    void PostUpdate() {}
    // Gives back what the team holds on the AI heap at the end of a match.
    void Release();
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    // Installs the new state's team role.
    void OnStateChanged();
    void OnBallTouched(Player* player) { (void)player; }

    int32_t GetIndex() const { return m_index; }
    int32_t GetPlayerCount() const { return m_playerCount; }
    bool IsPaused() const { return m_paused; }
    TeamRole* GetRole() const { return m_pRole; }

    int32_t GetPossessionState() const { return m_possessionState; }
    int32_t GetPreviousPossessionState() const { return m_previousPossessionState; }
    // A change keeps the old value as the previous state and re-roles the
    // players.
    void SetPossessionState(int32_t state);
    // How often the players were re-roled.
    int32_t GetReroleCount() const { return m_reroles; }

private:
    Game* m_pGame;
    int32_t m_index;
    int32_t m_playerCount = 0;
    bool m_paused = false;
    TeamRole* m_pRole = nullptr;
    int32_t m_possessionState = kContested;
    int32_t m_previousPossessionState = kContested;
    int32_t m_reroles = 0;
};

}  // namespace Ai
