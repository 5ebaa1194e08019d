#pragma once
// The referee and the linesmen as one group. Stand-in until the officials
// land: it counts what the game asks of it.
#include <cstddef>
#include <cstdint>

namespace Ai {

class Game;

class OfficialGroup {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    explicit OfficialGroup(Game* game) : m_pGame(game) {}

    void Start() { ++m_starts; }
    void PreUpdate() { ++m_preUpdates; }
    void Update() { ++m_updates; }
    void PostUpdate() { ++m_postUpdates; }
    void OnStateChanged(int32_t stateId) { m_stateId = stateId; }
    // Each official's end-of-match operation.
    void EndOfMatch() { ++m_endsOfMatch; }

    Game* GetGame() const { return m_pGame; }
    int32_t GetStartCount() const { return m_starts; }
    int32_t GetPreUpdateCount() const { return m_preUpdates; }
    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetPostUpdateCount() const { return m_postUpdates; }
    int32_t GetEndOfMatchCount() const { return m_endsOfMatch; }
    int32_t GetStateId() const { return m_stateId; }

private:
    Game* m_pGame;
    int32_t m_starts = 0;
    int32_t m_preUpdates = 0;
    int32_t m_updates = 0;
    int32_t m_postUpdates = 0;
    int32_t m_endsOfMatch = 0;
    int32_t m_stateId = 0;
};

// The match data's last switch says whether the match has officials.
bool MatchHasOfficials();

}  // namespace Ai
