#pragma once
// A team's marking while it defends: how dangerous each opponent is, the
// defenders' per-opponent assessments kept fresh one opponent a frame, and
// the marking duties handed out to free defenders (the player with the ball
// to a close marker, anyone else to a plain marker). It also sends a
// computer team-mate to press the ball carrier when a human defender asks.
// Each player's own side of marking is his DefensiveCover.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "core/Vector3.h"

namespace Ai {

class DefensiveCover;
class Player;
class Team;

class TeamMarking {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    static constexpr int32_t kMaxPlayers = 11;
    static constexpr float kUnset = -9e20f;
    // The band either side of the threshold: re-assess above threshold -
    // kBand, allocate above threshold + kBand.
    static constexpr float kBand = 0.05f;
    // Marking on (the game) or off (a comparison run): off, no marker is
    // handed out and no cover decides.
    static bool ms_enabled;

    struct OpponentRecord {
        float danger = -1.0f;
        // Unit vector to the goal he attacks, and his distance to it.
        Vector3 toGoal;
        float goalDistance = 0.0f;
        Player* player = nullptr;
        Vector3 markingPoint;
        float markingPointTime = kUnset;
    };

    explicit TeamMarking(Team* team);

    // Copies the opposing team's players into the records (match start and
    // line-up changes).
    void SyncPlayers();
    // The defending or a set-piece team role was entered: every own cover
    // starts and the records start afresh.
    void Start(bool setPiece);
    // The defending team role was left.
    void Stop();
    // Start of the team's frame: the possession clock.
    void BeginFrame();
    // Once a frame while started.
    void Update();

    // ---- Queries ----
    Team* GetTeam() const { return m_pTeam; }
    bool IsStarted() const { return m_started != 0; }
    bool IsSetPiece() const { return m_setPiece != 0; }
    bool WasUpdatedThisFrame() const { return m_updated != 0; }
    int32_t GetOpponentCount() const { return m_count; }
    // -1 when he is not one of the opponents.
    int32_t GetOpponentIndex(const Player* opponent) const;
    Player* GetOpponent(int32_t index) const;
    const OpponentRecord* GetRecord(int32_t index) const;
    float GetDanger(const Player* opponent) const;
    float GetGoalDistance(const Player* opponent) const;
    // Moved 3.5 m towards the goal he attacks plus 0.3 × his velocity;
    // computed once per AI time.
    Vector3 GetMarkingPoint(const Player* opponent);
    Player* GetKeyAttacker() const { return m_pKeyAttacker; }
    float GetThreshold() const { return m_threshold; }
    float GetSecondValue() const { return m_secondValue; }
    int32_t GetCounter() const { return m_counter; }
    float GetLastPossessionTime() const { return m_lastPossessionTime; }
    // How many own players mark him, and the first who does.
    int32_t CountMarkers(const Player* opponent) const;
    Player* FindMarker(const Player* opponent) const;
    // The own player with the best cover rating for him (fresh assessments
    // only), other than exclude; with freeOnly, only players without a target.
    Player* FindBestCover(const Player* opponent, const Player* exclude, bool freeOnly) const;

    // ---- Danger and records ----
    void RefreshDanger(const Player* opponent);
    void RefreshRecord(int32_t index);

    // ---- Reassignment helpers for the covers ----
    // Another cover on the opponent with a smaller need gives him up to this
    // one: true when that happened.
    bool TakeOver(DefensiveCover& cover, Player* opponent);
    // Whether this cover should leave the close marking of the player with
    // the ball to a better placed team-mate in the defending shape.
    bool TestPwbShape(DefensiveCover& cover, Player* opponent);

    // ---- Defensive assist ----
    // The defending role's "DEFENSIVEASSIST" handler: held at the repeat
    // stage, released at the stop stage.
    void RequestDefensiveAssist(bool held);
    Player* GetAssister() const { return m_pAssister; }
    Player* GetAssistedCarrier() const { return m_pAssistCarrier; }
    float GetAssistTime() const { return m_assistTime; }

    // The threshold for difficulty factor a (level / 3, 0.67 with human
    // controllers), the time t without the ball and defensive rating r.
    static float ComputeThreshold(float a, float t, float r);
    // The danger formula's parts: distance to goal, distance beyond the
    // offside line (<= 0 beyond it), mean skill, key attacker.
    static float ComputeDanger(float goalDistance, float offsideGap, bool beyondLine, float skill, bool key);

private:
    Player* ChooseKeyAttacker() const;
    Player* FindPressableCarrier() const;
    void AllocateMarker(int32_t index);
    void ResetRecords();
    float ComputeDanger(const Player* opponent) const;
    void RefreshGeometry();

    Team* m_pTeam;
    OpponentRecord m_records[kMaxPlayers];
    int32_t m_count = 0;
    Player* m_pKeyAttacker = nullptr;
    int32_t m_counter = 0;
    Player* m_pAssister = nullptr;
    Player* m_pAssistCarrier = nullptr;
    float m_assistTime = kUnset;
    uint8_t m_updated = 0;
    uint8_t m_started = 0;
    uint8_t m_setPiece = 0;
    int32_t m_roundRobin = 0;
    float m_threshold = kUnset;
    float m_secondValue = 1.0f;
    float m_lastPossessionTime = kUnset;
};

}  // namespace Ai
