#pragma once
// A team's attacking support: the player rotation that scores every player
// so the best and least recently used candidates are asked first, and the
// support planner that, while the team has the ball, decides how many
// team-mates support the ball holder and in which kind of place (Close, Wing,
// Running) and hands the support roles out by testing fixed support
// positions around the holder. Both run on the match time.
//
// The support roles (classes 59 to 61, and the transitionary support 62 that
// asks for a fill of its own) are made by class id through the registry;
// before a made role is assigned the planner hands it its slot entry through
// the binder the support roles register (SupportPlanner::SetRoleBinder),
// which answers the role's CanStart. The roles' Enter and Exit call
// AddMember and RemoveMember with the slot and entry they were given.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "core/Vector3.h"

namespace Ai {

class Player;
class PlayerRole;
class SupportPlanner;
class Team;

// ---- Player rotation ----------------------------------------------------------

class AbilityRotation {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    static constexpr float kUnset = -9e20f;

    explicit AbilityRotation(Team* team) : m_pTeam(team) {}
    // Scores the next player (wrapping over the team's players).
    void Evaluate();
    // Index 0; every player's score 0 and selected time now.
    void Reset();
    // The team's players in descending order of score; answers how many.
    int32_t GetOrder(Player* out[], int32_t capacity) const;
    int32_t GetNextIndex() const { return m_next; }
    Team* GetTeam() const { return m_pTeam; }

    // The four components and their sum, as Evaluate weighs them.
    static float AbilityScore(const Player& player);
    static float RecencyScore(float sinceSelected);
    static float DistanceScore(float distanceToTarget);
    static float Total(float ability, float role, float recency, float distance);

private:
    void EvaluatePlayer(Player& player, float now);

    Team* m_pTeam;
    int32_t m_next = 0;
};

// ---- Support positions ----------------------------------------------------------

// A support position's applicability test for (candidate, ball holder,
// holder's team attacking towards negative x).
class SupportTest {
public:
    virtual ~SupportTest() = default;
    virtual bool Test(const Player& candidate, const Player& holder, bool mirrored) const = 0;
};

// Where a support role goes: Close entries a distance and an angle (radians
// from the attacking direction) from the holder; Wing and Running entries a
// lateral fraction of the line's width and its spread; the one-two entry a
// distance towards the opponents' goal.
struct SupportSpot {
    float distance = 0.0f;
    float angle = 0.0f;
    float fraction = 0.0f;
    float spread = 0.0f;
};

struct SupportPosition {
    int8_t neighbours[3] = {-1, -1, -1};
    int32_t neighbourCount = 0;
    // The support role given for the entry (a registry class id).
    int32_t roleClassId = 0;
    const SupportTest* test = nullptr;
    SupportSpot spot;
};

struct SupportEntry {
    Player* occupant = nullptr;
    // Match time last vacated (-9e20 at reset) and last taken.
    float vacatedTime = -9e20f;
    float takenTime = -9e20f;
    // Occupied entries that block this one (its occupied neighbours).
    int32_t blocked = 0;
    const SupportPosition* position = nullptr;
};

class SupportSlot {
public:
    enum : int32_t { kClose = 0, kWing = 1, kRunning = 2, kKinds = 3 };

    SupportPlanner* GetPlanner() const { return m_pPlanner; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetEntryCount() const { return m_count; }
    int32_t GetOccupiedCount() const { return m_occupied; }
    SupportEntry& GetEntry(int32_t index) { return m_pEntries[index]; }
    const SupportEntry& GetEntry(int32_t index) const { return m_pEntries[index]; }
    const SupportPosition& GetPosition(int32_t index) const { return *m_pEntries[index].position; }
    // Free entries (no occupant, vacated more than 2 s before now), at most
    // nine, shuffled by n - 1 random pair swaps; answers how many.
    int32_t CollectFreeEntries(int32_t out[], float now) const;

private:
    friend class SupportPlanner;
    SupportPlanner* m_pPlanner = nullptr;
    int32_t m_kind = kClose;
    SupportEntry* m_pEntries = nullptr;
    int32_t m_count = 0;
    int32_t m_occupied = 0;
};

// ---- Support planner --------------------------------------------------------------

class SupportPlanner {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    static constexpr float kUnset = -9e20f;
    // An entry vacated less than this long ago is not offered.
    static constexpr float kReuseDelay = 2.0f;
    static constexpr int32_t kMaxSequence = 6;
    // The Running slot's entry of the one-two run.
    static constexpr int32_t kOneTwoEntry = 8;

    // Hands the made role its slot entry (and this planner through the
    // slot); answers the role's CanStart. Registered by the support roles.
    using RoleBinder = bool (*)(PlayerRole* role, SupportSlot* slot, int32_t entry);
    static void SetRoleBinder(RoleBinder binder);

    explicit SupportPlanner(Team* team);
    ~SupportPlanner();
    SupportPlanner(const SupportPlanner&) = delete;
    SupportPlanner& operator=(const SupportPlanner&) = delete;

    // Team set-up: the three slots from the position tables, the situation
    // unset, the next decision at once.
    void Init();
    // Support on (the game) or off (a comparison run, a test of the
    // formation places): off, the planner gives no roles.
    static bool ms_enabled;

    // A state change: both bands unset, the free entries' times forgotten;
    // the members keep their entries until their roles end.
    void Reset();
    // The match's end: the entry arrays go.
    void Release();
    // Every frame in the normal-play, dead-ball and cut-scene team roles.
    void Update();
    // Fills one position: the update passes none, the transitionary support
    // its own player. True when a role was given.
    bool FillSlots(Player* only = nullptr);
    // Tries the slot's free entries for one player; true when a role was
    // given.
    bool TryPlayer(SupportSlot& slot, Player* player);
    bool IsEligible(const SupportSlot& slot, const Player& player) const;
    // The one-two run (the Running slot's last entry) for the runner of the
    // team's tracked pair once his pass is away and he is back in open
    // play: given at most once a pair, whatever the fill sequence asks,
    // when the entry is free. True when given.
    bool GiveOneTwoRun();
    // Whether the player may take the one-two run (his current activity
    // aside): no keeper, no player of the back line.
    bool CanGiveOneTwoRun(const Player& player) const;
    // Called by the support roles' entry and exit.
    void AddMember(SupportSlot* slot, int32_t entry, Player* player);
    void RemoveMember(SupportSlot* slot, int32_t entry, Player* player);

    // The ball holder the support is planned around: the ball's second
    // holder, else its holder, else the reception's winner.
    Player* FindReference() const;
    Player* GetReference() const { return m_pReference; }
    Team* GetTeam() const { return m_pTeam; }
    SupportSlot& GetSlot(int32_t kind) { return m_slots[kind]; }
    const SupportSlot& GetSlot(int32_t kind) const { return m_slots[kind]; }
    int32_t GetLengthBand() const { return m_lengthBand; }
    int32_t GetLateralBand() const { return m_lateralBand; }
    float GetNextDecisionTime() const { return m_fNextDecisionTime; }
    // The bands from the ball's position, with their hysteresis.
    void UpdateSituation(const Vector3& ball);
    // Supporters wanted now (the fill sequence's length) and given.
    int32_t GetWantedCount() const;
    int32_t GetCurrentCount() const;

    // The fill sequence (slot kinds) and its length for strategy 0-5,
    // length band 0-3 and lateral band 0-1.
    static const int8_t* GetFillSequence(int32_t strategy, int32_t lengthBand, int32_t lateralBand, int32_t& length);
    // The decision interval's bounds for a strategy level.
    static void GetDecisionDelay(int32_t strategy, float& lo, float& hi);

private:
    bool IsAttackingFor(const Player* reference) const;
    void FreeDepartedEntries();
    // The longest occupant of the first kind holding more than its share of
    // the fill sequence has his role re-chosen.
    void DropOneOverQuota(const int8_t* sequence, int32_t length, float now);
    bool TryEntries(SupportSlot& slot, Player* player, const int32_t free[], int32_t count);

    // ---- Situation ----
    int32_t m_lengthBand = -1;
    int32_t m_lateralBand = -1;
    // ---- Slots ----
    SupportSlot m_slots[SupportSlot::kKinds];
    Team* m_pTeam;
    Player* m_pReference = nullptr;
    float m_fNextDecisionTime = kUnset;
    // The start time (AI time) of the tracked pair whose run was given.
    float m_fOneTwoRunStart = kUnset;
};

}  // namespace Ai
