#pragma once
// A digest of one match: an MD5 over its state changes, match phases,
// referee incidents, replays' starts and ends, camera-state changes and
// cut-scene requests (their types) as they come, and once a second of match
// frames the ball's and every player's position, the current camera's place
// and turn and the sound driver's voice starts so far (count and digest).
// Two runs of the same match (disc, arguments, clock, pads) give the same
// digest.
#include <cstdint>
#include <string>

#include "core/Md5.h"

struct GameStateChangedEvent;
struct MatchPhaseEvent;
struct RefereeIncidentEvent;
struct ReplayEvent;
struct CameraChangedEvent;

namespace Ai {
class Game;
}

class MatchDigest {
public:
    // Starts listening to the match's events.
    MatchDigest();
    ~MatchDigest();
    MatchDigest(const MatchDigest&) = delete;
    MatchDigest& operator=(const MatchDigest&) = delete;

    // One match frame has run; every `framesPerSample`-th adds the positions.
    void OnMatchFrame(const Ai::Game& game, int32_t framesPerSample);
    // The digest so far as 32 lower-case hex digits (the running state is
    // left untouched).
    std::string Hex() const;
    int32_t GetEntryCount() const { return m_entries; }

private:
    void OnStateChanged(const GameStateChangedEvent& e);
    void OnMatchPhase(const MatchPhaseEvent& e);
    void OnRefereeIncident(const RefereeIncidentEvent& e);
    void OnReplay(const ReplayEvent& e);
    void OnCameraChanged(const CameraChangedEvent& e);
    void AddWords(uint32_t tag, const int32_t* words, int count);

    Md5Digest m_md5;
    int32_t m_frames = 0;
    int32_t m_entries = 0;
    int32_t m_cutsceneRequests = 0;
};
