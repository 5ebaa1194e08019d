#pragma once
// The match performance points. While a match runs the points listen to the
// match's events: they keep each player's match statistics (through the
// match administration) and each side's possession time, and in a match of
// type 4 they keep score counters for side 1, the side the player controls
// there, which turn into the points shown at the end of such a match.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

struct BallKickedEvent;
struct MatchPhaseEvent;
struct PlayerStrikeEvent;
struct RefereeIncidentEvent;
struct ShotEvent;
struct SpecialMoveEvent;
struct SubstitutionEvent;
struct TackleEvent;

namespace Ai {

class Character;
class Player;

class MatchScoreCounters {
public:
    static constexpr int32_t kScalars = 12;
    static constexpr int32_t kRows = 18;
    static constexpr int32_t kZones = 5;
    static constexpr int32_t kCount = kScalars + kRows * kZones;
    static const int32_t kWeights[kRows][kZones];

    void Clear();
    uint16_t& Scalar(int32_t index) { return m_counters[index]; }
    uint16_t& Row(int32_t row, int32_t zone) { return m_counters[kScalars + kZones * row + zone]; }
    void Count(int32_t row, int32_t zone) { ++Row(row, zone); }
    // The zone of a ball position, seen from side 1 (team 1's pitch end
    // decides the direction).
    static int32_t GetZone(const Vector3& ball, int32_t team1PitchEnd);
    // The points; every term is reported to the sound interface's score
    // accumulator.
    int32_t ComputeScore() const;

private:
    uint16_t m_counters[kCount] = {};
};

class MatchPoints {
public:
    static constexpr int32_t kTackleCounters = 9;
    // The per-side tackle counters: fouls, attempts in all, attempts by
    // tackle type (six), missed attempts.
    enum : int32_t { kTackleFouls = 0, kTackleAttempts = 1, kTackleMisses = 8 };

    static MatchPoints* m_pInstance;
    static void Create();
    static void Destroy();

    MatchPoints();
    ~MatchPoints();
    MatchPoints(const MatchPoints&) = delete;
    MatchPoints& operator=(const MatchPoints&) = delete;

    void Reset();
    // Once per frame: possession in normal play.
    void Update();
    int32_t GetPoints() const;

    void OnTackle(const TackleEvent& e);
    void OnBallKicked(const BallKickedEvent& e);
    // The cut-scene event's handler; the cut-scenes come with the cameras.
    void OnCutscene();
    // A player leaving the pitch is no longer followed.
    void ForgetPlayer(const Player* player);
    void OnRefereeIncident(const RefereeIncidentEvent& e);
    void OnPlayerStrike(const PlayerStrikeEvent& e);
    void OnShot(const ShotEvent& e);
    void OnSpecialMove(const SpecialMoveEvent& e);
    void OnSubstitution(const SubstitutionEvent& e);
    void OnMatchPhase(const MatchPhaseEvent& e);

    // The tackling code's injury record: the victim's injury statistic by
    // the tackle's class.
    static void RecordInjury(Player* player, int32_t tackleClassId);
    // The booking state has shown the injury.
    static void MarkInjuryShown(Player* player);

    uint16_t* GetTackleCounters(int32_t side) { return m_tackleCounters[side ? 1 : 0]; }
    // The tackles the side's players on the pitch won, from the players'
    // match statistics these points keep.
    int32_t GetTacklesWon(int32_t side) const;
    MatchScoreCounters* GetScoreCounters() const { return m_pScoreCounters; }
    Character* GetRecordedBallPlayer() const { return m_pRecordedPlayer; }
    int32_t GetUpdateCount() const { return m_updates; }

private:
    void Record(Character* player);
    void SpecialMoveRow(int32_t kind, int32_t zone);
    int32_t CurrentZone() const;

    MatchScoreCounters* m_pScoreCounters = nullptr;
    int32_t m_lastSpecialMove = -1;
    uint16_t m_tackleCounters[2][kTackleCounters] = {};
    Character* m_pRecordedPlayer = nullptr;
    Vector3 m_recordedPosition;
    int32_t m_updates = 0;
};

}  // namespace Ai
