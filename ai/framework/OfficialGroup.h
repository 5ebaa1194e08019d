#pragma once
// The referee and the linesmen as one group. Stand-in until the officials
// land: it counts what the game asks of it.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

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

    // The officials' signals: a code, the referee's sub-code (-1 none), where
    // and towards which end (-1 no direction). The bodies that give them
    // come with the officials; the group keeps the last of each.
    struct Signal {
        int32_t code = -1;
        int32_t subCode = -1;
        Vector3 position;
        int32_t end = -1;
        int32_t linesman = -1;
    };
    void RefereeSignal(int32_t code, int32_t subCode, const Vector3& position, int32_t end);
    // The linesman is chosen by the position: for a throw-in the one on the
    // touch line's side (z > 0 the first), else the one on the half (x > 0
    // the first).
    void LinesmanSignal(int32_t code, const Vector3& position, int32_t end);
    const Signal& GetLastRefereeSignal() const { return m_referee; }
    const Signal& GetLastLinesmanSignal() const { return m_linesman; }
    int32_t GetSignalCount() const { return m_signals; }

private:
    Game* m_pGame;
    int32_t m_starts = 0;
    int32_t m_preUpdates = 0;
    int32_t m_updates = 0;
    int32_t m_postUpdates = 0;
    int32_t m_endsOfMatch = 0;
    int32_t m_stateId = 0;
    Signal m_referee;
    Signal m_linesman;
    int32_t m_signals = 0;
};

// The match data's last switch says whether the match has officials.
bool MatchHasOfficials();

}  // namespace Ai
