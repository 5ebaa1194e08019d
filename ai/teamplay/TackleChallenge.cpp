/*
 * Works out what a tackle does to the ball and to the player it hits, and settles it as a win, a
 * foul or a miss. Step, OnLock and OnOwnTouch record a touch of the ball, and the first two also
 * knock it away. On the body side AcceptHit finds the touching limbs, RecordContact must then
 * store the victim before ChooseReaction picks his reaction, and ApplyTackle starts that reaction.
 * The flags and times left in the challenge are what Resolve reads to settle the outcome once. The
 * geometry tests and the rule formulas are free functions without state.
 */
#include "ai/teamplay/TackleChallenge.h"

#include <cmath>
#include <cstring>

#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleEvent.h"
#include "ai/teamplay/TackleSupport.h"
#include "ai/teamplay/Tackles.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/ServerSidePlan.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"

namespace Ai {

namespace {

// The motion information that answers a tackle motion's knock record.
constexpr int32_t kKnockRecordQuery = 4;
// Slower than this (m/s) the ball has no direction of travel to keep.
constexpr float kTravelling = 0.1f;
// A tackle's knock (7 to 10 m to its point at up to 15 m/s) rolls on well
// beyond it: this far along it, its line counts as reaching the goal.
constexpr float kOwnGoalReach = 30.0f;

// Each row is a start joint, an end joint and a radius. The row order matters: the lists below,
// IsUpperBodySegment and ChooseReaction all refer to rows by index, so a new row belongs at the
// end.
constexpr BodySegment kSegments[kBodySegmentCount] = {
    {1, 4, 0.28f},   {4, 6, 0.10f},   {8, 14, 0.13f},  {19, 23, 0.15f}, {8, 10, 0.07f},
    {10, 12, 0.07f}, {19, 20, 0.15f}, {20, 21, 0.10f}, {21, 22, 0.08f}, {14, 16, 0.07f},
    {16, 18, 0.07f}, {23, 24, 0.15f}, {24, 25, 0.10f}, {25, 26, 0.08f},
};

// The tackler's segments against bodies and against the ball, and the
// victim's.
constexpr int32_t kBodyDefault[] = {6, 7, 8, 11, 12, 13, 9, 4, 3, 0};
// The same ten segments as the default list, but with segment 4 first. AcceptHit stops at the
// first touching pair, so when segment 4 and a leg both touch, a block counts as an upper-body
// contact.
constexpr int32_t kBodyBlock[] = {4, 6, 7, 8, 9, 11, 12, 13, 3, 0};
constexpr int32_t kBodyKeeper[] = {4, 5, 7, 9, 10, 12, 3, 0};
// Leg segments stand before 3 and 0, so when several touch one tackler segment the leg is what
// ends up in m_victimSegment, where ChooseReaction looks for a hit near the foot.
constexpr int32_t kVictim[] = {6, 7, 8, 11, 12, 13, 3, 0};
constexpr int32_t kBallBlock[] = {8, 13, 7, 12};
constexpr int32_t kBallKeeper[] = {4, 5, 7, 9, 10, 12, 3, 0};
constexpr int32_t kBallOther[] = {8, 13, 7, 12, 6, 11, 3, 0};

// A view of one of the static index arrays above; it owns nothing.
struct SegmentList {
    const int32_t* items;
    int32_t count;
};
// Takes the count from the array's type, so a list can grow or shrink without a separate length to
// keep in step.
template <size_t N>
constexpr SegmentList List(const int32_t (&a)[N]) {
    return {a, int32_t(N)};
}

bool ActivityIs(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

bool IsKeeperInPossession(const Player* player) {
    return ActivityIs(player, CLASS_PRKEEPERPOSSESSOR) || ActivityIs(player, CLASS_PAKEEPERAIRPASS) ||
           ActivityIs(player, CLASS_PAKEEPERGROUNDPASS);
}

float Now() { return GetAiTime(); }

Vector3 Ground(const Vector3& v) { return reception::Ground(v); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Closest distance between two segments (squared).
float SegmentDistanceSq(const Vector3& p1, const Vector3& q1, const Vector3& p2, const Vector3& q2) {
    // With each segment written as start plus direction times a factor from 0 to 1, s and t are
    // the factors of the closest points. The tests on a and e catch segments of almost no length,
    // which would otherwise divide by zero.
    const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-9f && e <= 1e-9f) return r.Dot(r);
    if (a <= 1e-9f) {
        t = Clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.Dot(r);
        if (e <= 1e-9f) {
            s = Clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.Dot(d2), denom = a * e - b * b;
            // A zero denominator means parallel segments, where many pairs are equally close; s =
            // 0 is as good a start as another, and t follows from it.
            s = denom != 0.0f ? Clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // The best t for this s may fall off the second segment; it is then pinned to that end
            // and s is worked out again for it. Example: (0,0,0)-(2,0,0) against (1,1,0)-(1,3,0)
            // gives s = 0.5 and t = -0.5, so t becomes 0, s stays 0.5 and the squared distance is
            // 1.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = Clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = Clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vector3 c1 = p1 + d1 * s, c2 = p2 + d2 * t;
    const Vector3 d = c1 - c2;
    return d.Dot(d);
}

Vector3 Joint(const Player* player, int32_t joint, const Vector3& shift) {
    Vector3 p = player->GetJointPosition(joint) + shift;
    // The addition also sums the w parts, so w is set back to 1 to keep the result a point.
    p.w = 1.0f;
    return p;
}

// The variant is read only for an aimed tackle by an outfield player; a tackle not yet aimed, or
// none at all, gets the default list.
SegmentList TacklerBodySegments(const PaTackle* tackle) {
    if (!tackle || !tackle->IsAimed()) return List(kBodyDefault);
    if (tackle->IsKeeperTackle()) return List(kBodyKeeper);
    switch (tackle->GetVariant()) {
        case kVariantFoulClose:
        case kVariantBlockStanding:
        case kVariantBlockBacking:
        case kVariantBlockLunging: return List(kBodyBlock);
        default: return List(kBodyDefault);
    }
}

// Unlike the body list this does not wait for the tackle to be aimed. A block plays the ball with
// the two lower segments of each leg and nothing else.
SegmentList TacklerBallSegments(const PaTackle* tackle) {
    if (tackle && tackle->IsKeeperTackle()) return List(kBallKeeper);
    if (tackle && tackle->GetTypeIndex() == kTackleBlock) return List(kBallBlock);
    return List(kBallOther);
}

// Has no owner and never gains one, since CopyValues keeps the target's own owner pointer.
TackleChallenge gLastChallenge(nullptr);

}  // namespace

// The index is not checked: it must lie from 0 to kBodySegmentCount - 1.
const BodySegment& GetBodySegment(int32_t index) { return kSegments[index]; }

// Segments 1 and 2 give false here, but no tackler list contains them, so AcceptHit never asks
// about them.
bool IsUpperBodySegment(int32_t index) {
    return index == 0 || index == 3 || index == 4 || index == 5 || index == 9 || index == 10;
}

bool CapsulesTouch(const Vector3& a0, const Vector3& a1, float ra, const Vector3& b0, const Vector3& b1, float rb) {
    const float r = ra + rb;
    // Compares squares to save a root; capsules that just meet count as touching.
    return SegmentDistanceSq(a0, a1, b0, b1) <= r * r;
}

bool PointInCapsule(const Vector3& point, float pointRadius, const Vector3& c0, const Vector3& c1, float radius) {
    const Vector3 axis = c1 - c0;
    const float length2 = axis.Dot(axis);
    // A segment of no length gets t = 0 and is tested as a sphere around c0, which avoids dividing
    // by zero.
    const float t = length2 > 0.0f ? (point - c0).Dot(axis) / length2 : 0.0f;
    // The point must lie alongside the axis, between its ends. The ends are therefore flat here,
    // and the point's radius widens the shape sideways but does not lengthen it, whereas
    // CapsulesTouch has round ends.
    if (t < 0.0f || t > 1.0f) return false;
    const Vector3 d = point - (c0 + axis * t);
    const float r = radius + pointRadius;
    return d.Dot(d) <= r * r;
}

// ---- The rules ---------------------------------------------------------------------

namespace tackle_rules {

// True when the victim ran into the tackler. The times are how long each needs to reach the
// contact at his present speed. A standing tackler is run into by any moving victim, and a
// standing victim runs into nobody. With both moving, the tackler must be over 0.25 s further off:
// 0.4 s against 0.1 s is true, 0.3 s against 0.1 s is not.
bool RanInto(float tacklerSpeed, float victimSpeed, float tacklerTime, float victimTime) {
    const bool tacklerStanding = tacklerSpeed <= 0.1f, victimStanding = victimSpeed <= 0.1f;
    if (tacklerStanding) return !victimStanding;
    if (victimStanding) return false;
    return tacklerTime - victimTime > 0.25f;
}

bool IsContactFair(bool ballTouched, float contactTime, float touchTime, bool reactionAccepted, bool hook,
                   bool upperBody) {
    // Must come first: an untouched ball has a touch time of -9e20, which would make any contact
    // look long after the touch and so fair.
    if (!ballTouched) return false;
    // The limit is negative, so contact may come slightly before the touch. Contact at 10.00 s and
    // touch at 10.15 s differ by -0.15: a foul at the normal -0.1, fair for a hook at -0.2. An
    // accepted reaction overrides the hook's limit, and an upper-body contact moves any of them by
    // another -0.2.
    float limit = reactionAccepted ? -0.5f : hook ? -0.2f : -0.1f;
    if (upperBody) limit -= 0.2f;
    return contactTime - touchTime > limit;
}

float KnockDistance(float low, float high, float distanceFromGoal, float pitchLength, float ballSpeed,
                    float cosineWithTravel) {
    // A range with a missing end, or with both ends equal, is replaced as a whole: 8 and 8 also
    // become 7 and 10.
    if (low <= 0.0f || high <= 0.0f || low == high) low = 7.0f, high = 10.0f;
    // Near the own goal the ball is sent furthest, and beyond this mark the shortest way. On a 105
    // m pitch the mark is 78.75 m, so a 7 to 10 m range gives 8.5 m at 39.375 m from goal.
    const float far = 0.75f * pitchLength;
    float distance;
    if (distanceFromGoal < 15.0f)
        distance = high;
    else if (distanceFromGoal > far)
        distance = low;
    else
        distance = far > 0.0f ? high - (high - low) * distanceFromGoal / far : high;
    // The ball's speed adds between 0.15 and 0.35 s of its travel. At 10 m/s that is 3.5 m when
    // the knock follows the ball's path and 1.5 m when it goes straight against it.
    return distance + ballSpeed * (0.15f + 0.2f * (0.5f + 0.5f * cosineWithTravel));
}

// Bearing 0 points along +z and grows towards +x. KnockBall turns a bearing back with sine for x
// and cosine for z, so the two must change together.
float GroundBearing(const Vector3& v) { return std::atan2(v.x, v.z); }

// Picks between the motion's own bearing, record[2], and the line the ball is already on.
// Record[0] to record[1] is the allowed range. All angles are radians and must share one reference
// direction, which the caller subtracts first.
float KnockBearing(const float record[3], float travelBearing, bool travelling) {
    constexpr float kTwoPi = 6.28318531f;
    constexpr float kTravelCone = 27.0f * 3.14159265f / 180.0f;
    auto wrap = [&](float a) {  // into [0, 2 pi)
        // fmod keeps the sign of its input, so a negative angle still needs a full turn added.
        a = std::fmod(a, kTwoPi);
        return a < 0.0f ? a + kTwoPi : a;
    };
    const float own = record[2];
    if (!travelling) return own;
    // Inside the range, the range may pass through 0.
    const float t = wrap(travelBearing);
    // Measuring both angles from the start of the range makes a range across 0 work. In degrees,
    // for 350 to 20 a bearing of 10 gives 20 <= 30 and is inside, while 30 gives 40 <= 30 and is
    // not.
    const bool inRange = wrap(t - record[0]) <= wrap(record[1] - record[0]);
    float off = wrap(t - own);
    // Takes the shorter way round, so a difference of 350 degrees counts as 10.
    if (off > 0.5f * kTwoPi) off = kTwoPi - off;
    return inRange && off <= kTravelCone ? t : own;
}

// Turns a knock that would run into the own goal towards a point wide of the nearer post, and
// returns other directions unchanged. The direction must be a unit vector, or the distance along
// it is not in metres. The goal's centre is taken to lie at z = 0.
Vector3 AwayFromOwnGoal(const Vector3& from, const Vector3& direction, float reach, float goalLineX,
                        float halfMouth) {
    // Beyond the post by this much, the knock runs out wide of the goal.
    constexpr float kBeyondPost = 3.0f;
    // A line this near a post is going in as good as not.
    constexpr float kPostMargin = 1.0f;
    const float towards = goalLineX - from.x;
    // Leaves a knock away from the goal line or parallel to it alone, which also keeps the
    // division below from meeting a zero.
    if (direction.x * towards <= 0.0f) return direction;
    const float along = towards / direction.x;  // the metres along the knock to the line
    if (along > reach) return direction;
    // Example: from 10 m in front of the line at z = 2, knocked straight at it, the crossing is z
    // = 2. With a half mouth of 3.66 that is within 4.66, so the ball is aimed at z = 6.66
    // instead.
    const float crossing = from.z + direction.z * along;
    if (std::fabs(crossing) > halfMouth + kPostMargin) return direction;
    // A crossing at the exact centre has no nearer post, so the side the tackler stands on
    // decides; if he is central too, the positive side is used.
    const float side = crossing != 0.0f ? crossing : from.z;
    const Vector3 post(goalLineX, 0.0f, (side < 0.0f ? -1.0f : 1.0f) * (halfMouth + kBeyondPost), 1.0f);
    const Vector3 wide = reception::GroundUnit(post - from);
    return wide.LengthSquared() > 0.0f ? wide : direction;
}

// The result is a percentage, rolled against 100 in RollInjury. Fatigue 40 and resistance 60 give
// 2 + 2 = 4; a slide doubles that to 8 and a deliberate foul makes it 24.
float InjuryChance(float fatigue, float injuryResistance, int32_t typeIndex) {
    float chance = fatigue * 0.05f + (100.0f - injuryResistance) * 0.05f;
    switch (typeIndex) {
        case kTackleHook:
        case kTackleSlide:
        case kTackleKeeperGrab:
        case kTackleKeeperKnockAway: chance *= 2.0f; break;
        case kTackleDeliberateFoul: chance *= 6.0f; break;
        default: break;
    }
    return chance;
}

int32_t InjuryKind(int32_t typeIndex) {
    switch (typeIndex) {
        case kTackleBlock: return 1;
        case kTackleSlide: return 3;
        case kTackleDeliberateFoul: return 4;
        default: return 2;
    }
}

}  // namespace tackle_rules

// ---- The challenge -------------------------------------------------------------------

TackleChallenge::TackleChallenge(PaTackle* owner) : m_pOwner(owner) {}

// The launch is the one object owned here; the owner tackle and the victim are plain pointers.
TackleChallenge::~TackleChallenge() { delete m_pKnock; }

// Copies the state but keeps this object's own owner and launch. Taking over the other launch
// pointer would leave two challenges deleting the same object. A new member has to be added both
// here and in Reset.
void TackleChallenge::CopyValues(const TackleChallenge& other) {
    PaTackle* owner = m_pOwner;
    BallLaunch* knock = m_pKnock;
    m_tacklerPad = other.m_tacklerPad, m_victimPad = other.m_victimPad;
    m_resolved = other.m_resolved, m_ballTouched = other.m_ballTouched, m_won = other.m_won;
    m_lockKind = other.m_lockKind, m_touchTime = other.m_touchTime, m_contactMade = other.m_contactMade;
    std::memcpy(m_touchedPlayers, other.m_touchedPlayers, sizeof m_touchedPlayers);
    m_ranInto = other.m_ranInto, m_upperBody = other.m_upperBody, m_victimSegment = other.m_victimSegment;
    m_contactTime = other.m_contactTime, m_victimPosition = other.m_victimPosition;
    m_victimKeeperTime = other.m_victimKeeperTime, m_contactDistance = other.m_contactDistance;
    m_decided = other.m_decided, m_fromBehind = other.m_fromBehind, m_nearBall = other.m_nearBall;
    m_outcome = other.m_outcome, m_foul = other.m_foul, m_alignment = other.m_alignment;
    m_alignmentComputed = other.m_alignmentComputed, m_approach = other.m_approach;
    m_pVictim = other.m_pVictim;
    m_pOwner = owner, m_pKnock = knock;
}

void TackleChallenge::Reset() {
    delete m_pKnock;
    m_pKnock = nullptr;
    m_tacklerPad = m_victimPad = -1;
    m_resolved = m_ballTouched = m_won = 0;
    m_lockKind = kLockNone;
    // A time far in the past stands for "has not happened"; the flags beside it tell whether the
    // time may be used.
    m_touchTime = -9e20f;
    m_contactMade = 0;
    std::memset(m_touchedPlayers, 0, sizeof m_touchedPlayers);
    m_ranInto = m_upperBody = 0;
    m_victimSegment = -1;
    m_contactTime = -9e20f;
    m_victimPosition = Vector3(-9e20f, -9e20f, -9e20f, 1.0f);
    m_victimKeeperTime = -1.0f;
    m_contactDistance = 0.0f;
    m_decided = m_fromBehind = m_nearBall = 0;
    m_outcome = kOutcomeNone;
    m_foul = m_alignment = m_alignmentComputed = 0;
    m_approach = Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    m_pVictim = nullptr;
}

bool TackleChallenge::HasTouched(const Player* player) const {
    if (!player) return false;
    const int32_t index = player->GetIndex();
    // The flag array knows only an index, so the pointer comparison ties the answer to the latest
    // victim. A player hit earlier gives false once another has been recorded.
    return index >= 0 && index < 11 && m_touchedPlayers[index] != 0 && player == m_pVictim;
}

void TackleChallenge::MarkTouched(int32_t lockKind, bool won, float time) {
    m_lockKind = lockKind;
    m_ballTouched = 1;
    // Raises m_won but never lowers it, so a later touch that wins nothing cannot take back an
    // earlier win.
    if (won) m_won = 1;
    m_touchTime = time;
}

void TackleChallenge::Step() {
    Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    Ball* ball = reception::GetBall();
    if (!tackler || !ball) return;
    const Vector3 ballPosition = reception::BallPosition();
    const Vector3 to = Ground(ballPosition - tackler->GetPosition());
    // Stays set once the tackler has been within 4 m of the ball (16 is the square), even before
    // he strikes. Miss uses it to tell a real attempt from a tackle that came nowhere near.
    if (!m_nearBall && to.LengthSquared() < 16.0f) m_nearBall = 1;
    if (!m_pOwner->IsStruck() || m_ballTouched || !referee::InNormalPlay() || to.LengthSquared() >= 16.0f) return;
    // The ball moved back by two frames of the tackler's own movement.
    Vector3 velocity = tackler->GetDirection() * tackler->GetSpeed();
    if (const MotionHistory* history = tackler->GetMotionHistory()) velocity = history->GetAverageVelocity();
    // Moving the ball back has the same effect as moving the tackler's joints forward two frames.
    // At 6 m/s and 1/30 s a frame the shift is 0.4 m.
    const Vector3 point = ballPosition - velocity * (2.0f * reception::FrameTime());
    const SegmentList list = TacklerBallSegments(m_pOwner);
    for (int32_t i = 0; i < list.count; ++i) {
        const BodySegment& s = kSegments[list.items[i]];
        if (PointInCapsule(point, ball->GetRadius(), tackler->GetJointPosition(s.from),
                           tackler->GetJointPosition(s.to), s.radius)) {
            // Marked before the knock, so whatever the kick sets off already finds the ball
            // touched.
            MarkTouched(kLockSegmentHit, true, Now());
            KnockBall();
            return;
        }
    }
}

// A lock counts as a won ball without a capsule test. If a keeper of the other side is the holder
// after the knock, m_decided makes Resolve call a foul, because it looks at that flag before the
// touch.
void TackleChallenge::OnLock() {
    MarkTouched(kLockOn, true, Now());
    KnockBall();
    Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    const Ball* ball = reception::GetBall();
    const Character* holder = ball ? ball->GetHolder() : nullptr;
    if (tackler && holder && holder->IsA(CLASS_PLAYER) && static_cast<const Player*>(holder)->IsKeeper() &&
        holder->GetTeamIndex() != tackler->GetTeamIndex())
        m_decided = 1;
}

void TackleChallenge::OnOwnTouch() {
    // Keeps the time of the first such touch. A touch recorded earlier by Step or OnLock is still
    // replaced, in both kind and time.
    if (m_lockKind == kLockOwnTouch || m_lockKind == kLockKeeperCatch) return;
    const bool keeper = m_pOwner && m_pOwner->IsKeeperTackle();
    m_lockKind = keeper ? kLockKeeperCatch : kLockOwnTouch;
    // A keeper wins the ball this way only with a grab; his other tackles count as touching it
    // without winning it.
    if (!keeper || m_pOwner->GetClassRecord().GetId() == CLASS_PAKEEPERGRAB) m_won = 1;
    m_ballTouched = 1;
    m_touchTime = Now();
}

// Starts from a 5 m knock along the tackler's facing, lets the motion's record replace bearing and
// distance, then steers clear of the own goal. Only after that is the ball launched, so the goal
// check covers knocks with and without a record.
void TackleChallenge::KnockBall() {
    Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    Ball* ball = reception::GetBall();
    if (!tackler || !ball) return;
    const BallPhysics& physics = ball->GetPhysics();
    const BallVec v = physics.GetVelocityAtSample(physics.CurrentSample());
    const Vector3 travel(v.x, 0.0f, v.z, 0.0f);
    const float ballSpeed = travel.Length();
    const Vector3 from = tackler->GetPosition();
    Vector3 direction = reception::GroundUnit(tackler->GetOrientation());
    // A facing with no ground part would leave the knock without a direction.
    if (direction.LengthSquared() <= 0.0f) direction = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    float distance = 5.0f;
    // The tackle's motion may say where its foot sends the ball: bearings
    // from the tackler's facing, or for a keeper from the line to his goal.
    MotionUnit::SMotionInfo record;
    MotionUnit::CServerSidePlan* plan = tackler->GetMotionHandle();
    if (plan && plan->QueryMotionInfo(kKnockRecordQuery, record, MotionUnit::SMotionInfoArg()) > 0) {
        const Team* team = tackler->GetTeam();
        const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
        const Vector3 goalCentre(goal ? goal->GetGoalLineX() : from.x, 0.0f, 0.0f, 1.0f);
        Vector3 reference = direction;
        if (tackler->IsKeeper()) {
            const Vector3 toGoal = reception::GroundUnit(goalCentre - reception::BallPosition());
            if (toGoal.LengthSquared() > 0.0f) reference = toGoal;
        }
        const float referenceBearing = tackle_rules::GroundBearing(reference);
        // The record's bearings are relative to the reference, so the ball's must be too. In
        // degrees, with a reference of 90 and a ball travelling at 100, the relative bearing is
        // 10; if KnockBearing accepts it, adding 90 back keeps the ball on its line.
        const float travelBearing = tackle_rules::GroundBearing(travel) - referenceBearing;
        const float bearing =
            referenceBearing + tackle_rules::KnockBearing(record.values, travelBearing, ballSpeed > kTravelling);
        direction = Vector3(std::sin(bearing), 0.0f, std::cos(bearing), 0.0f);
        // A still ball has no direction to compare with, and dividing by its speed would fail.
        const float cosine = ballSpeed > 0.0f ? travel.Dot(direction) / ballSpeed : 0.0f;
        const Pitch* pitch = Pitch::m_pInstance;
        distance = tackle_rules::KnockDistance(record.values[4], record.values[5], Ground(from - goalCentre).Length(),
                                               pitch ? pitch->GetLength() : 105.0f, ballSpeed, cosine);
    }
    // The knock runs on well past its point: its whole run counts. A keeper
    // whose tackle has no record knocks along his facing too.
    const Team* team = tackler->GetTeam();
    if (const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr)
        direction = tackle_rules::AwayFromOwnGoal(from, direction, kOwnGoalReach, goal->GetGoalLineX(),
                                                  0.5f * goal->GetMouthWidth());
    const Vector3 target = from + direction * distance;
    // One launch is held at a time; it lives until the next knock, Reset or the destructor.
    delete m_pKnock;
    m_pKnock = new BallLaunch;
    m_pKnock->SetupGroundPass(physics, BallVec(target.x, 0.0f, target.z, 1.0f), 1.0f, BallVec(), 0);
    // The victim's own play on the ball is ended before the kick, so the knock does not compete
    // with an action still under way.
    TakeVictimOffBall();
    tackler->EmitStrikeEvent(m_pOwner, 0);
    ball->Kick(m_pOwner, *m_pKnock);
    tackler->ResetTimer(0.3f);
}

void TackleChallenge::TakeVictimOffBall() {
    // Works on the tackle's target, not on m_pVictim, because the ball can be knocked before any
    // body contact is recorded.
    Player* victim = m_pOwner ? m_pOwner->GetTarget() : nullptr;
    Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    if (!victim || victim == tackler) return;
    PlayerAction* action = victim->GetCurrentAction();
    if (action && (action->IsA(CLASS_PASHOT) || action->IsA(CLASS_PAPASS) || action->IsA(CLASS_PACONTROL)))
        static_cast<PaOneTime*>(action)->Interrupt(1);
    if (ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->HasEntry(victim)) {
        GameServices::BallPlay().ReleaseReceiver(victim, 0);
    } else if (action && action->IsA(CLASS_PAONETIME)) {
        static_cast<PaOneTime*>(action)->Interrupt(1);
        victim->RefreshRole();
    }
    victim->ResetTimer(0.15f);
}

// Tests each tackler segment against the victim's, both shifted two frames ahead along their own
// movement, and stops at the first pair that touches. It notes how they met but does not register
// the contact; RecordContact does that.
int32_t TackleChallenge::AcceptHit(Player* other) {
    Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    if (!tackler || !other) return 0;
    const float ahead = 2.0f * reception::FrameTime();
    const Vector3 tShift = tackler->GetDirection() * (tackler->GetSpeed() * ahead);
    const Vector3 vShift = other->GetDirection() * (other->GetSpeed() * ahead);
    const SegmentList mine = TacklerBodySegments(m_pOwner);
    const SegmentList theirs = List(kVictim);
    for (int32_t i = 0; i < mine.count; ++i) {
        const BodySegment& a = kSegments[mine.items[i]];
        const Vector3 a0 = Joint(tackler, a.from, tShift), a1 = Joint(tackler, a.to, tShift);
        for (int32_t j = 0; j < theirs.count; ++j) {
            const BodySegment& b = kSegments[theirs.items[j]];
            if (!CapsulesTouch(a0, a1, a.radius, Joint(other, b.from, vShift), Joint(other, b.to, vShift), b.radius))
                continue;
            // Points from tackler to victim; GetAlignment later compares it with the victim's
            // facing.
            m_approach = reception::GroundUnit(other->GetPosition() - tackler->GetPosition());
            // Who ran into whom is judged only while the ball is untouched and the tackler is on
            // his feet; otherwise m_ranInto keeps its value.
            if (!m_ballTouched && !tackler->IsLyingDown()) {
                const float ts = tackler->GetSpeed(), vs = other->GetSpeed();
                const Vector3 contact = (a0 + a1) * 0.5f;
                // Seconds to the middle of the touching segment. A tackler 1.6 m off at 4 m/s
                // needs 0.4 s and a victim 0.5 m off at 5 m/s needs 0.1 s, so the victim ran into
                // him. A standing player's 0 is not used, as RanInto decides by speed first.
                const float tt = ts > 0.1f ? Ground(contact - tackler->GetPosition()).Length() / ts : 0.0f;
                const float vt = vs > 0.1f ? Ground(contact - other->GetPosition()).Length() / vs : 0.0f;
                m_ranInto = tackle_rules::RanInto(ts, vs, tt, vt) ? 1 : 0;
            }
            if (IsUpperBodySegment(mine.items[i])) m_upperBody = 1;
            m_victimSegment = theirs.items[j];
            return 1;
        }
    }
    return 0;
}

void TackleChallenge::RecordContact(Player* victim) {
    Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    if (!victim || !tackler) return;
    m_pVictim = victim;
    m_victimPosition = victim->GetPosition();
    m_victimKeeperTime = ActivityIs(victim, CLASS_PRKEEPERPOSSESSOR) ? reception::GetBall()->GetTimeSinceHolderChange()
                                                                      : 0.0f;
    m_contactMade = 1;
    m_contactTime = Now();
    const int32_t index = victim->GetIndex();
    if (index >= 0 && index < 11) m_touchedPlayers[index] = 1;
    const bool keeperBusy = victim->IsKeeper() && (IsKeeperInPossession(victim) ||
                                                   ActivityIs(victim, CLASS_PAKEEPERCROSSCATCH));
    // A deliberate foul, or contact with a keeper who has the ball or is catching a cross, is
    // settled as a foul here, even if the ball was touched first.
    if (m_pOwner->GetTypeIndex() == kTackleDeliberateFoul || keeperBusy) {
        m_decided = 1;
    } else if (!m_ballTouched && !m_pOwner->IsKeeperTackle()) {
        // An outfield tackler who reaches the player before the ball has fouled; touching the ball
        // afterwards does not change it.
        m_decided = 1;
        const Vector3 tacklerDir = reception::GroundUnit(tackler->GetDirection());
        const Vector3 victimFacing = reception::GroundUnit(victim->GetOrientation());
        const Vector3 bearing = reception::GroundUnit(tackler->GetPosition() - victim->GetPosition());
        // The cosine of 15 degrees: the tackler moves within 15 degrees of the way the victim
        // faces and stands within 15 degrees of straight behind him.
        if (tacklerDir.Dot(victimFacing) > 0.965926f && bearing.Dot(victimFacing) < -0.965926f) m_fromBehind = 1;
    }
    const Vector3 ball = reception::BallPosition();
    if (m_pOwner->IsKeeperTackle()) {
        // For a keeper the distance is taken from the nearer of joints 12 and 18, the far ends of
        // segments 5 and 10.
        const float a = (tackler->GetJointPosition(12) - ball).Length();
        const float b = (tackler->GetJointPosition(18) - ball).Length();
        m_contactDistance = a < b ? a : b;
    } else {
        MotionUnit::CServerSidePlan* plan = tackler->GetMotionHandle();
        // The contacting foot; the left without an answer.
        const int32_t joint = plan ? MotionUnit::StrikeFootJoint(plan->GetStrikeFoot()) : -1;
        m_contactDistance = (tackler->GetJointPosition(joint >= 0 ? joint : 22) - ball).Length();
    }
}

// A hit on a trailing foot makes the victim stumble, and this is tested before the foul roll. A
// stumble therefore leaves m_foul unset, and RollInjury then does nothing.
int32_t TackleChallenge::ChooseReaction() {
    const int32_t type = m_pOwner ? m_pOwner->GetTypeIndex() : -1;
    Player* victim = m_pVictim;
    if (victim && (type == kTackleBlock || type == kTackleHook || type == kTackleSlide)) {
        int32_t hitFoot = -1, otherFoot = -1;
        // Segments 7 and 8 lead down to joint 22, and 12 and 13 to joint 26; a hit elsewhere
        // leaves no foot and skips the stumble.
        if (m_victimSegment == 7 || m_victimSegment == 8) hitFoot = 22, otherFoot = 26;
        if (m_victimSegment == 12 || m_victimSegment == 13) hitFoot = 26, otherFoot = 22;
        if (hitFoot >= 0) {
            const Vector3 position = victim->GetPosition();
            const Vector3 facing = reception::GroundUnit(victim->GetOrientation());
            const Vector3 hit = victim->GetJointPosition(hitFoot), other = victim->GetJointPosition(otherFoot);
            const bool behind = Ground(hit - position).Dot(facing) < 0.0f;
            // True when the other foot lies on the body's side of the hit foot. Along the facing,
            // with the body at 0, the hit foot at -0.4 and the other at 0.3, the product is 0.7 *
            // 0.4, so the hit foot trails and he stumbles.
            const bool trailing = Ground(other - hit).Dot(Ground(position - hit)) > 0.0f;
            if (behind && trailing) return CLASS_PASTUMBLETACKLED;
        }
    }
    if (m_pOwner && m_pOwner->RollFoul()) {
        m_foul = 1;
        return CLASS_PAFOULED;
    }
    return CLASS_PAREACTTACKLED;
}

// Worked out on the first call and then kept, so it must not be asked before the contact is
// recorded. Tackles other than blocks give 0.
int32_t TackleChallenge::GetAlignment() {
    if (!m_alignmentComputed) {
        m_alignmentComputed = 1;
        m_alignment = 0;
        if (m_pOwner && m_pOwner->GetTypeIndex() == kTackleBlock) {
            if (m_decided || m_ballTouched || m_ranInto) {
                m_alignment = 1;
            } else if (m_pVictim) {
                const Vector3 facing = reception::GroundUnit(m_pVictim->GetOrientation());
                // The cosine of 45 degrees: 1 when the victim faces away from the tackler to
                // within 45 degrees, so the block meets his back.
                m_alignment = facing.Dot(m_approach) >= 0.707107f ? 1 : 0;
            }
        }
    }
    return m_alignment;
}

int32_t TackleChallenge::Resolve() {
    // Makes repeated calls harmless: events, counters and referee decisions are produced once.
    if (m_resolved) return m_outcome;
    if (!m_pOwner) return kOutcomeNone;
    m_resolved = 1;
    if (!m_pOwner->CountsForStatistics()) return m_outcome = kOutcomeNotCounted;
    Player* tackler = m_pOwner->GetPlayer();
    MotionUnit::CServerSidePlan* plan = tackler ? tackler->GetMotionHandle() : nullptr;
    if (plan && m_pOwner->GetPlan() == plan && plan->GetContactWindow(0) == 1 && !m_contactMade && !m_ballTouched) {
        // The motion can still reach the ball or a player, so the result is provisional and a
        // later call must be able to settle it.
        m_resolved = 0;
        return m_outcome = kOutcomeInMotion;
    }
    // The order sets the priority: a foul already decided beats any touch, and a keeper who
    // touched the ball wins without the timing test. A keeper who made contact but no touch fouls,
    // unless the victim ran into him, which leaves a miss.
    if (m_decided) {
        Foul();
    } else if (m_pOwner->IsKeeperTackle() && m_ballTouched) {
        Win();
    } else if (m_contactMade && !m_ranInto) {
        const bool fair = tackle_rules::IsContactFair(m_ballTouched != 0, m_contactTime, m_touchTime,
                                                      m_pOwner->IsVictimReactionAccepted(),
                                                      m_pOwner->GetTypeIndex() == kTackleHook, m_upperBody != 0);
        if (fair)
            Win();
        else
            Foul();
    } else if (m_ballTouched) {
        Win();
    } else {
        Miss();
    }
    return m_outcome;
}

// The kinds sent from here are 0 for a foul, 1 for a foul by an interrupted tackle, 2 for a win, 3
// for a missed attempt and 4 for a keeper who won without holding the ball. A tackle without a
// category sends nothing, and -1 stands for no victim.
void TackleChallenge::Emit(int32_t kind) {
    const Player* tackler = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    const int32_t category = m_pOwner ? m_pOwner->GetCategory() : kCategoryNone;
    if (!tackler || category == kCategoryNone) return;
    EventManager::ms_instance.Emit(TackleEvent{tackler->GetPlayerId(), tackler->GetTeamIndex(), category, kind,
                                               m_tacklerPad, int16_t(m_victimPad),
                                               int16_t(m_pVictim ? m_pVictim->GetPlayerId() : -1)});
}

void TackleChallenge::Miss() {
    m_outcome = kOutcomeMiss;
    // A tackle that never came within 4 m of the ball is neither counted nor reported.
    if (!m_nearBall) return;
    m_outcome = kOutcomeMissedAttempt;
    const Player* tackler = m_pOwner->GetPlayer();
    if (MatchPoints::m_pInstance && tackler) ++MatchPoints::m_pInstance->GetTackleCounters(tackler->GetTeamIndex())[8];
    Emit(3);
}

void TackleChallenge::Foul() {
    m_outcome = kOutcomeFoul;
    Player* tackler = m_pOwner->GetPlayer();
    if (MatchPoints::m_pInstance && tackler) ++MatchPoints::m_pInstance->GetTackleCounters(tackler->GetTeamIndex())[0];
    Emit(m_pOwner->IsInterrupted() ? 1 : 0);
    // A foul can be settled without a recorded contact, as after OnLock; the tackle's target and
    // his present position then stand in.
    Player* victim = m_pVictim ? m_pVictim : m_pOwner->GetTarget();
    if (victim && victim != tackler) {
        const int32_t type = m_pOwner->IsAimed() ? m_pOwner->GetTypeIndex() : -1;
        const Vector3 point = m_contactMade ? m_victimPosition : victim->GetPosition();
        // The referee rates the foul by the contact distance and judges a
        // foul on a keeper in possession by his time on the ball.
        RefereeDecision::Make(
            new TackleDecision(victim, tackler, point, type, m_contactDistance, m_victimKeeperTime, false));
    }
    // Goes on only if ChooseReaction also rolled a foul; a foul outcome alone does not injure.
    RollInjury();
}

void TackleChallenge::Win() {
    m_outcome = kOutcomeWon;
    const Character* winner = ReceiverCore::m_pInstance ? ReceiverCore::m_pInstance->GetWinner() : nullptr;
    Player* victim = m_pVictim ? m_pVictim : m_pOwner->GetTarget();
    // When the reception was won by the victim himself, the outcome stays won but no event credits
    // the tackler.
    if (winner && winner == victim) return;
    const Player* tackler = m_pOwner->GetPlayer();
    const Ball* ball = reception::GetBall();
    const bool keeperNotHolding = m_pOwner->IsKeeperTackle() && ball && ball->GetHolder() != tackler;
    // Filled in before Emit so that the event names the target even without body contact.
    if (!m_pVictim && victim && victim != tackler) m_pVictim = victim;
    Emit(keeperNotHolding ? 4 : 2);
}

// The chance is rolled only after the conditions that rule an injury out: the victim is an
// uninjured outfield player, his team can still substitute him and the cutscene entities are
// loaded.
void TackleChallenge::RollInjury() {
    if (!m_foul) return;
    Player* victim = m_pVictim;
    if (!victim || victim->IsHurt() || victim->IsKeeper()) return;
    if (!GameServices::Management().CanMakeSubstitution(victim->GetTeamIndex())) return;
    if (!CutsceneManager::Instance().AreCutsceneEntitiesLoaded()) return;
    const int32_t type = m_pOwner->IsAimed() ? m_pOwner->GetTypeIndex() : -1;
    // Brings the ability to the 0 to 100 scale that InjuryChance subtracts from 100.
    const float resistance = GetBaseAbility(victim, kInjuryResistance, 0.5f) * 100.0f;
    const float chance = tackle_rules::InjuryChance(victim->GetTiredness(), resistance, type);
    if (!(Random::FloatGenerator().GetFloat(100.0f) < chance)) return;
    if (Team* team = victim->GetTeam()) team->MarkPlayerHurt(victim);
    if (!victim->IsHurt()) return;  // the match plays without injuries
    MatchPoints::RecordInjury(victim, m_pOwner->GetClassRecord().GetId());
}

const TackleChallenge& GetLastChallenge() { return gLastChallenge; }
void KeepLastChallenge(const TackleChallenge& challenge) { gLastChallenge.CopyValues(challenge); }

// ---- Applying a tackle ----------------------------------------------------------------

void ApplyTackle(int32_t reactionClassId, PaTackle* tackle, Player* tackler, Player* victim) {
    if (!victim) return;
    Object* made = CreateById(reactionClassId, victim);
    if (!made) return;
    auto* reaction = static_cast<PaTackled*>(made);
    // Held from before SetUp until after StartAction, and given back on the failure path too.
    reaction->AddReference();
    // Nothing about the victim or the ball has changed yet, so a reaction that cannot be set up
    // leaves his present action running.
    if (!reaction->SetUp(tackler, tackle, false)) {
        reaction->ReleaseReference();
        return;
    }
    // An accepted reaction widens the limit in IsContactFair to 0.5 s, so this has to be set
    // before the challenge is resolved.
    if (tackle) tackle->SetVictimReactionAccepted(reaction->GetReactionPlan() != nullptr);
    Ball* ball = reception::GetBall();
    if (ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->HasEntry(victim)) {
        // Once the victim's reception is released, the ball comes loose at once after an
        // interrupted tackle; otherwise it is held for whoever won it.
        GameServices::BallPlay().ReleaseReceiver(victim, 0);
        if (tackle && tackle->IsInterrupted() && ball)
            ball->SetLoose(0.0f);
        else if (TackleConfig::m_pInstance)
            TackleConfig::m_pInstance->HoldBallForWinner(Now());
    }
    if (ball && ball->GetHolder() == victim)
        ball->Drop(true);
    else if (ball && ball->GetSecondHolder() == victim)
        ball->SetLoose(0.0f);
    // The old action is ended and the role refreshed first, so that neither step acts on the new
    // reaction.
    victim->FinishAction();
    victim->RefreshRole();
    victim->StartAction(reaction);
    reaction->ReleaseReference();
    // A block that touched no ball and was interrupted may trip its tackler.
    if (tackle && tackler && tackle->GetTypeIndex() == kTackleBlock && reactionClassId == CLASS_PASTUMBLETACKLED &&
        !tackle->GetChallenge().IsBallTouched() && tackle->IsInterrupted() &&
        Random::FloatGenerator().GetFloat(1.0f) < 0.3f) {
        Object* own = CreateById(CLASS_PASTUMBLETACKLED, tackler);
        if (!own) return;
        auto* stumble = static_cast<PaTackled*>(own);
        stumble->AddReference();
        // The parts are swapped: the victim stands as the one who caused the tackler's stumble.
        if (stumble->SetUp(victim, tackle, true)) tackler->StartAction(stumble);
        stumble->ReleaseReference();
    }
}

bool IsBallSecuredByKeeper(const Player* player) {
    if (!player) return false;
    const bool holding = IsKeeperInPossession(player) || ActivityIs(player, CLASS_PAKEEPERCROSSCATCH) ||
                         ActivityIs(player, CLASS_PAKEEPERSAVE);
    const Ball* ball = reception::GetBall();
    // The holder must have been unchanged for more than one frame, so the touch that makes the
    // catch is not yet secured and OnBallTouch still handles it.
    return holding && ball && ball->GetTimeSinceHolderChange() > reception::FrameTime();
}

// A null player is a touch by nobody in particular and is still passed on. Touches by a keeper who
// already has the ball secured are ignored, so his handling does not disturb running tackles.
void OnBallTouch(Player* player) {
    if (player && IsBallSecuredByKeeper(player)) return;
    const Ball* ball = reception::GetBall();
    if (TackleConfig* config = TackleConfig::m_pInstance) {
        // Whoever touched the ball has taken it from the tackle: a reception
        // may start again.
        config->ReleaseBallHold();
        config->CountTouch();
        Character* holder = ball ? ball->GetHolder() : nullptr;
        const bool keeperCatch = holder && holder->IsA(CLASS_PLAYER) && static_cast<Player*>(holder)->IsKeeper();
        config->TrackHolder(holder, keeperCatch, Now());
    }
    const Game* game = Game::m_pInstance;
    if (!game) return;
    // Both teams are searched, so each tackle under way hears of the touch, including one by the
    // player who made it.
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* p = team->GetPlayer(i);
            PlayerAction* action = p ? p->GetCurrentAction() : nullptr;
            if (action && action->IsA(CLASS_PATACKLE)) action->OnBallTouched(player);
        }
    }
}

bool IsTackledOrBlockingShot(const Player* player) {
    const PlayerAction* action = player ? player->GetCurrentAction() : nullptr;
    if (!action) return false;
    // A tackled player counts only while his reaction ties him up, and the shot-block test is then
    // not reached.
    if (action->IsA(CLASS_PATACKLED)) return static_cast<const PaTackled*>(action)->IsTiedUp() != 0;
    return action->IsA(CLASS_PASHOTBLOCK);
}

}  // namespace Ai
