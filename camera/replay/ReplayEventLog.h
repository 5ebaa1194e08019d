#pragma once
// The automatic replay's memory of what happened: while the match is played
// it hears the match's kicks, tackles, strikes, shots, game-state changes and
// bookings and stamps each with the tape frame it happened at. A replay plays
// behind those frames, so the replay director can ask what comes in the next
// seconds of the playback and cut before it happens. Entries older than
// 1200 frames behind the live end are pruned every recorded frame.
#include <cstdint>
#include <deque>

#include "core/Vector3.h"

struct BallKickedEvent;
struct TackleEvent;
struct PlayerStrikeEvent;
struct ShotEvent;
struct GameStateChangedEvent;
struct RefereeIncidentEvent;

class ReplayEventLog {
public:
    // Entry kinds.
    enum Kind : int32_t {
        kGameState = 1,
        kPass = 2,
        kShotKick = 3,
        kTackle = 4,
        kStrike = 5,
        kSetPieceKick = 6,
        kShot = 9,
        kIncident = 27,
    };
    // How far ahead the director looks for a coming game state, target or
    // shot, and how far behind the live end entries are kept.
    static constexpr uint32_t kLookAhead = 420;
    static constexpr uint32_t kKept = 1200;

    struct Entry {
        int32_t kind = 0;
        // The player's side; for a game-state change the new state's id.
        int32_t side = 0;
        // For a game-state change the state before it.
        int32_t player = 0;
        // Shot: 1 when it was an own goal; booking: 1.
        uint8_t flag = 0;
        // Pass: where it went; shot-like kick: where from; shot: the ball;
        // centimetres.
        int32_t point[3] = {};
        // Booking: the other side and the incident's second player.
        int32_t otherSide = 0;
        int32_t secondPlayer = 0;
        uint32_t frame = 0;
        // The entry's player, centimetres (kinds 2 to 6 and 9).
        Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    };

    static ReplayEventLog* Get() { return ms_pInstance; }

    // The log becomes the instance; ConnectEvents listens.
    ReplayEventLog();
    ~ReplayEventLog();
    ReplayEventLog(const ReplayEventLog&) = delete;
    ReplayEventLog& operator=(const ReplayEventLog&) = delete;
    void ConnectEvents();
    void DisconnectEvents();

    void OnBallKicked(const BallKickedEvent& event);
    void OnTackle(const TackleEvent& event);
    void OnPlayerStrike(const PlayerStrikeEvent& event);
    void OnShot(const ShotEvent& event);
    void OnGameStateChanged(const GameStateChangedEvent& event);
    void OnRefereeIncident(const RefereeIncidentEvent& event);

    // Stamps the entry with the current frame (and its player's position
    // where the kind has one) and appends it.
    void Add(Entry entry);
    // The first entry of that kind in 1..window frames ahead of now, or null.
    const Entry* NextEvent(int32_t kind, uint32_t window) const;
    // Whether an entry of that kind was logged at exactly now.
    bool EventNow(int32_t kind) const;
    // Whether the next game-state change ahead goes to that state.
    bool NextGameStateIs(int32_t stateId) const;
    // Drops the entries older than kKept frames before now.
    void Prune();

    int32_t GetCount() const { return int32_t(m_entries.size()); }
    const Entry& GetEntry(int32_t i) const { return m_entries[size_t(i)]; }
    // Entries ever added (the match digest counts them).
    int32_t GetAdded() const { return m_added; }

private:
    static inline ReplayEventLog* ms_pInstance = nullptr;
    std::deque<Entry> m_entries;
    int32_t m_added = 0;
    bool m_connected = false;
};
