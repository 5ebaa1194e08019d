#pragma once
// The challenge every tackle embeds: it follows the tackle's contact with
// the ball and with the opponent and decides the outcome exactly once (ball
// won, a missed attempt, a plain miss, or a foul that becomes a referee
// decision and may injure the victim). Bodies meet as capsules along the
// skeleton's limbs.
#include <cstdint>

#include "ball/BallLaunch.h"
#include "core/Vector3.h"

namespace Ai {

class Character;
class Player;
class PaTackle;

// The outcome codes of a resolved challenge.
enum TackleOutcome : int32_t {
    kOutcomeNone = 0,
    kOutcomeMiss = 1,
    kOutcomeMissedAttempt = 2,
    kOutcomeFoul = 3,
    kOutcomeWon = 4,
    kOutcomeInMotion = 5,
    kOutcomeNotCounted = 6,
};

// How the ball met the tackle.
enum TackleLockKind : int32_t {
    kLockNone = 0,
    kLockOn = 1,
    kLockOwnTouch = 2,
    kLockKeeperCatch = 3,
    kLockSegmentHit = 4,
};

// One capsule of the body: two joints and a radius.
struct BodySegment {
    int32_t from;
    int32_t to;
    float radius;
};
constexpr int32_t kBodySegmentCount = 14;
const BodySegment& GetBodySegment(int32_t index);
bool IsUpperBodySegment(int32_t index);
// Whether two capsules (segment ends and radii) touch.
bool CapsulesTouch(const Vector3& a0, const Vector3& a1, float ra, const Vector3& b0, const Vector3& b1, float rb);
// Whether a sphere lies inside the capsule.
bool PointInCapsule(const Vector3& point, float pointRadius, const Vector3& c0, const Vector3& c1, float radius);

// The pure rules of the challenge, for its callers and its tests.
namespace tackle_rules {
// The victim ran into the tackler: speeds at most 0.1 m/s count as standing;
// both moving, when the tackler's time to the contact exceeds the victim's
// by more than 0.25 s.
bool RanInto(float tacklerSpeed, float victimSpeed, float tacklerTime, float victimTime);
// A body contact is fair only when the ball was touched and the contact came
// no more than the limit before the touch: -0.5 s with the victim's reaction
// accepted, else -0.2 s for a hook and -0.1 s for the others, each lowered
// by 0.2 s for an upper-body hit.
bool IsContactFair(bool ballTouched, float contactTime, float touchTime, bool reactionAccepted, bool hook,
                   bool upperBody);
// The knock distance: the record's range (7 to 10 m when not usable) by the
// distance from the own goal line, plus the ball's carry.
float KnockDistance(float low, float high, float distanceFromGoal, float pitchLength, float ballSpeed,
                    float cosineWithTravel);
// The bearing of a ground direction, radians from +z towards +x (the
// motion unit's headings, positive to the left).
float GroundBearing(const Vector3& v);
// The knock's bearing from a tackle motion's knock record (its least, own
// and greatest bearing, radians in [0, 2 pi) from the reference direction;
// the range may pass through 0): the ball's own bearing of travel from the
// same reference when the ball travels, lies inside the range and within 27
// degrees of the record's own bearing; else the record's own bearing.
float KnockBearing(const float record[3], float travelBearing, bool travelling);
// A tackler's knock along `direction` from `from` that would run
// into his own goal mouth (its line crossing his goal line, at goalLineX,
// within `reach` metres and within a metre of the posts, halfMouth either
// side of the middle) is turned beyond the nearer post: nobody pokes the ball
// at his own net. Any other knock keeps its direction.
Vector3 AwayFromOwnGoal(const Vector3& from, const Vector3& direction, float reach, float goalLineX,
                        float halfMouth);
// The injury chance in percent for a tackle of the type index (-1 not aimed).
float InjuryChance(float fatigue, float injuryResistance, int32_t typeIndex);
// The injury statistic's kind for a tackle of the type index.
int32_t InjuryKind(int32_t typeIndex);
}  // namespace tackle_rules

class TackleChallenge {
public:
    explicit TackleChallenge(PaTackle* owner);
    ~TackleChallenge();
    TackleChallenge(const TackleChallenge&) = delete;
    TackleChallenge& operator=(const TackleChallenge&) = delete;
    // The values of another (the last-challenge copy): no launch, no owner.
    void CopyValues(const TackleChallenge& other);

    void Reset();
    // The per-frame step: the near-the-ball flag and, while locked, the
    // ball's sweep against the tackler's ball segments.
    void Step();
    // The tackle locked on at its strike.
    void OnLock();
    // The tackler's own ball-use touch (once).
    void OnOwnTouch();
    // Whether the bodies touch; records the approach, the ran-into and the
    // upper-body flags and the hit segment.
    int32_t AcceptHit(Player* other);
    void RecordContact(Player* victim);
    // The class id of the victim's reaction.
    int32_t ChooseReaction();
    // Decides the outcome once; later calls answer the first.
    int32_t Resolve();

    // ---- What it keeps ----
    PaTackle* GetOwner() const { return m_pOwner; }
    bool IsResolved() const { return m_resolved != 0; }
    bool IsBallTouched() const { return m_ballTouched != 0; }
    bool IsWon() const { return m_won != 0; }
    int32_t GetLockKind() const { return m_lockKind; }
    float GetTouchTime() const { return m_touchTime; }
    bool IsContactMade() const { return m_contactMade != 0; }
    bool HasTouched(const Player* player) const;
    bool IsRanInto() const { return m_ranInto != 0; }
    bool IsUpperBody() const { return m_upperBody != 0; }
    int32_t GetVictimSegment() const { return m_victimSegment; }
    float GetContactTime() const { return m_contactTime; }
    bool IsDecided() const { return m_decided != 0; }
    bool IsFromBehind() const { return m_fromBehind != 0; }
    bool IsNearBall() const { return m_nearBall != 0; }
    int32_t GetOutcome() const { return m_outcome; }
    bool IsFoul() const { return m_foul != 0; }
    float GetContactDistance() const { return m_contactDistance; }
    const Vector3& GetApproachDirection() const { return m_approach; }
    int32_t GetTacklerPad() const { return m_tacklerPad; }
    int32_t GetVictimPad() const { return m_victimPad; }
    void SetTacklerPad(int32_t pad) { m_tacklerPad = pad; }
    void SetVictimPad(int32_t pad) { m_victimPad = pad; }
    Player* GetVictim() const { return m_pVictim; }
    const BallLaunch* GetKnock() const { return m_pKnock; }
    // Computed once: a block met square on (or decided, touched, run into).
    int32_t GetAlignment();

    // ---- Set by the tackle and by tests ----
    void MarkTouched(int32_t lockKind, bool won, float time);
    void SetNearBall(bool on) { m_nearBall = on ? 1 : 0; }
    void SetRanInto(bool on) { m_ranInto = on ? 1 : 0; }
    void SetUpperBody(bool on) { m_upperBody = on ? 1 : 0; }
    void SetVictimSegment(int32_t segment) { m_victimSegment = segment; }
    void SetDecided(bool on) { m_decided = on ? 1 : 0; }

private:
    void KnockBall();
    void TakeVictimOffBall();
    void Miss();
    void Foul();
    void Win();
    void RollInjury();
    void Emit(int32_t kind);

    PaTackle* m_pOwner;
    BallLaunch* m_pKnock = nullptr;
    int32_t m_tacklerPad = -1;
    int32_t m_victimPad = -1;
    int32_t m_resolved = 0;
    int32_t m_ballTouched = 0;
    int32_t m_won = 0;
    int32_t m_lockKind = kLockNone;
    float m_touchTime = -9e20f;
    int32_t m_contactMade = 0;
    uint8_t m_touchedPlayers[11] = {};
    int32_t m_ranInto = 0;
    int32_t m_upperBody = 0;
    int32_t m_victimSegment = -1;
    float m_contactTime = -9e20f;
    Vector3 m_victimPosition{-9e20f, -9e20f, -9e20f, 1.0f};
    float m_victimKeeperTime = -1.0f;
    float m_contactDistance = 0.0f;
    int32_t m_decided = 0;
    int32_t m_fromBehind = 0;
    int32_t m_nearBall = 0;
    int32_t m_outcome = kOutcomeNone;
    int32_t m_foul = 0;
    int32_t m_alignment = 0;
    int32_t m_alignmentComputed = 0;
    Vector3 m_approach{0.0f, 0.0f, 0.0f, 0.0f};
    Player* m_pVictim = nullptr;
};

// The last finished challenge's values (kept at every tackle's exit).
const TackleChallenge& GetLastChallenge();
void KeepLastChallenge(const TackleChallenge& challenge);

// Gives the victim the reaction of the class: made from the registry, set up
// from the tackle (destroyed when that fails), the victim taken off the ball
// and the reaction started. A block that touched no ball and was
// interrupted may make its tackler stumble too.
void ApplyTackle(int32_t reactionClassId, PaTackle* tackle, Player* tackler, Player* victim);
// A keeper who has had the ball in his hands for more than a frame.
bool IsBallSecuredByKeeper(const Player* player);
// Every ball touch the ball reports: counted, the holder tracked and every
// running tackle told.
void OnBallTouch(Player* player);
// Tied up by a tackled reaction, or blocking a shot.
bool IsTackledOrBlockingShot(const Player* player);

}  // namespace Ai
