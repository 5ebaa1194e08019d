#pragma once
// What team play keeps for the match as a whole: the distances between the
// two sides' players (OpponentDistanceTable, TeamSituation.h), the tackle
// configuration (the tackle motions' contact times and reaches, the ball
// holder's tracking), the tackle tracker with its ride check, the tackle
// score tables and the shared tackle record (the tackling anger is in
// TacklingAnger.h).
#include <cstddef>
#include <cstdint>

#include "ai/framework/FuzzyTrapezoid.h"
#include "ai/teamplay/TeamSituation.h"
#include "core/Vector3.h"

class XmlNode;

namespace MotionUnit {
class IMotionGroups;
}

namespace Ai {

class Character;
class Player;
class PaTackle;

// The contact times and reaches of one tackle motion kind.
struct TackleContactEntry {
    int32_t motionKind = -1;
    int32_t animationCount = 0;
    float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t timeCount = 0;
    float earliest = 9e20f;
    float latest = -9e20f;
    float minReach = -9e20f;  // the largest of the animations' least reaches
    float maxReach = 9e20f;   // the smallest of their greatest reaches
};

// The match's tackle configuration: made at match start, freed at its end.
class TackleConfig {
public:
    static constexpr int32_t kEntries = 9;
    static TackleConfig* m_pInstance;
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    TackleConfig();
    // Walks each tackle kind's motion group: every animation's contact frame
    // time (a time within half a frame of a listed one is not listed again)
    // and its reach. Without groups the entries keep their starting values.
    void Build(const MotionUnit::IMotionGroups* groups, float frameTime);
    // Adds one animation's contact time and reach to the variant's entry.
    void AddAnimation(int32_t variant, float contactTime, bool hasReach, float minReach, float maxReach,
                      float frameTime);
    // Sorts the times and sets the earliest and latest, and the standing
    // block's reach threshold.
    void Finish();
    const TackleContactEntry& GetEntry(int32_t variant) const { return m_entries[variant]; }
    // (The smallest maximum reach of the standing block minus 0.25) squared.
    float GetStandingBlockReachSq() const { return m_standingBlockReachSq; }

    // ---- The ball holder's tracking ----
    void TrackHolder(Character* holder, bool keeperCatch, float now);
    Character* GetHolder() const { return m_pHolder; }
    float GetHolderSince() const { return m_holderSince; }
    float GetKeeperCatchTime() const { return m_keeperCatchTime; }
    int32_t GetTouchCount() const { return m_touches; }
    void CountTouch() { ++m_touches; }
    int32_t m_lastTackle = 0;

    // ---- The ball knocked off a tackle's victim ----
    // It waits for the tackle's winner: no reception starts for it until a
    // touch, the tackle's end or, whatever keeps a tackle running,
    // kWinnerWaitSeconds (longer than any tackle motion).
    static constexpr float kWinnerWaitSeconds = 3.0f;
    void HoldBallForWinner(float now) {
        m_ballLoose = 1;
        m_ballLooseSince = now;
    }
    void ReleaseBallHold() { m_ballLoose = 0; }
    bool IsBallHeldForWinner(float now) const {
        return m_ballLoose != 0 && now - m_ballLooseSince < kWinnerWaitSeconds;
    }

private:
    TackleContactEntry m_entries[kEntries];
    Character* m_pHolder = nullptr;
    int32_t m_keeperCatch = 0;
    float m_holderSince = -9e20f;
    float m_keeperCatchTime = -9e20f;
    int32_t m_touches = 0;
    float m_standingBlockReachSq = 0.0f;
    int32_t m_ballLoose = 0;
    float m_ballLooseSince = -9e20f;
};

// The tackle the match follows, with the ride check: about one followed
// tackle in three may be ridden by its victim.
class TackleTracker {
public:
    static TackleTracker* m_pInstance;
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    void Register(PaTackle* tackle);
    void Leave(PaTackle* tackle);
    // Once a frame from the AI update.
    void Update();
    void MarkDone() { m_done = 1; }
    PaTackle* GetTackle() const { return m_pTackle; }
    bool IsDone() const { return m_done != 0; }
    bool IsFirstCheck() const { return m_firstCheck != 0; }
    int32_t GetCheckCount() const { return m_checks; }

private:
    // The ride check's step; answers true when the check has ended.
    bool CheckRide();

    PaTackle* m_pTackle = nullptr;
    int32_t m_done = 0;
    int32_t m_firstCheck = 0;
    int32_t m_checks = 0;
};

// ---- The tackle score ----

struct TackleScore {
    float m_fMinDist = 0.0f;
    float m_fMaxDist = 0.0f;
    float inverseRange = 0.0f;
    float m_fMinRelDist = 0.0f;
    float m_fMaxRelDist = 0.0f;
    float inverseRelRange = 0.0f;
    FuzzyTrapezoid attackerAngle{-9e20f, -9e20f, -9e20f, -9e20f};
    FuzzyTrapezoid defenderAngle{-9e20f, -9e20f, -9e20f, -9e20f};
    FuzzyTrapezoid attackerSpeed{-9e20f, -9e20f, -9e20f, -9e20f};
    FuzzyTrapezoid defenderSpeed{-9e20f, -9e20f, -9e20f, -9e20f};
    float weightings[6] = {};
};
TackleScore& GetTackleScore(int32_t type);
// "TackleScore": its six children in type order.
void ReadTackleScore(XmlNode* section, const char* name);

// The geometric bounds of the two shot reactions ("BLOCK", "PROTECT").
struct ShotReactionBounds {
    char name[16] = {};
    float maxDistFromBall = 0.0f;
    float minDistFromBall = 0.0f;
    float ballDirCosine = 0.0f;
    float minDistFromTargetSq = 0.0f;
    float maxDistFromTargetSq = 0.0f;
    float blockerOrCosine = 0.0f;
};
ShotReactionBounds& GetShotReactionBounds(int32_t index);
// "TackleGen": "ShotBlock" and "ShotProtect".
void ReadTackleGen(XmlNode* section, const char* name);

// A defender against the ball carrier, all angles in radians.
struct TackleSituation {
    bool defenderIsKeeper = false;
    bool openPlayOrHeld = false;  // open play, or somebody holds the ball
    float keeperBallDistanceSq = 0.0f;
    float defenderDistance = 0.0f;
    float relativeDistance = 0.0f;
    float attackerAngle = 0.0f;
    float defenderAngle = 0.0f;
    float attackerHeadingAngle = 0.0f;
    float attackerSpeed = 0.0f;
    float defenderSpeed = 0.0f;
    float urgency = 0.0f;
};
// Fills the situation from the match (positions predicted 0.2 and 0.4 s
// ahead, the carrier's heading by the defender's tackling).
void FillTackleSituation(Player* defender, Player* attacker, TackleSituation& out);
struct TackleScoreResult {
    float score = 0.0f;
    float urgentScore = 0.0f;
};
TackleScoreResult ScoreTackle(const TackleSituation& situation, int32_t type);
// The urgency of the holder change's and the ball path's ages (seconds).
float GetTackleUrgency(float sinceHolderChange, float sincePathStart);
float GetTackleUrgency();

// Each side's running computer tackles (the tackle decision waits while its
// side's count is positive).
int32_t& GetComputerTackleCount(int32_t side);

// The one-time tables of the tackle support and the record shared by the
// tackles; one of its words is cleared on every game-state entry.
void InitTackleSupportTables();
struct SharedTackleRecord {
    int32_t pending = 0;
    Player* lastToucher = nullptr;
};
SharedTackleRecord& GetSharedTackleRecord();

}  // namespace Ai
