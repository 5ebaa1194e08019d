/*
 * Keeps the data and the judgements that tackling shares. The configuration gathers contact times
 * and reach from the motion groups, and its derived values hold only after Finish has run. The
 * tracker follows one tackle at a time and may let its victim ride it before contact. The score
 * tables and shot reaction bounds are filled from XML; FillTackleSituation then measures two
 * players and the ball, and ScoreTackle rates that snapshot against the table of one tackle type
 * without looking at the game again.
 */
#include "ai/teamplay/TackleSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/Tackles.h"
#include "anim/motion/MotionGroupSource.h"
#include "anim/motion/PlanQueries.h"
#include "anim/motion/Quantisers.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr int32_t kContactFrameParam = 15;
constexpr int32_t kReachParam = 28;

// Indexed by tackle type, in the same order as the element names in ReadTackleScore.
TackleScore gScores[kTackleTypeCount];
ShotReactionBounds gBounds[2];
int32_t gComputerTackles[2] = {0, 0};

bool ActivityIs(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// An attribute wins over a child element of the same name; the fallback serves a missing key and a
// null element alike.
float ReadKey(XmlNode* element, const char* key, float fallback) {
    if (!element) return fallback;
    if (XmlNode* attribute = element->GetAttribute(key)) return attribute->AttributeFloatValue();
    if (XmlNode* child = element->SelectSingleNode(key)) return child->NodeFloatValue();
    return fallback;
}

}  // namespace

// ---- The configuration ----------------------------------------------------------------

TackleConfig* TackleConfig::m_pInstance = nullptr;
void* TackleConfig::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void TackleConfig::operator delete(void* p) { FreeOnAiHeap(p); }

TackleConfig::TackleConfig() {
    for (int32_t v = 0; v < kEntries; ++v) m_entries[v].motionKind = GetVariantActionKind(v);
}

// A negative contact time means none is known: the animation is counted but adds no time. Times
// less than half a frame apart count as one, so at 30 frames a second 0.50 and 0.51 merge while
// 0.50 and 0.52 stay apart. Four distinct times fit, and later ones are dropped.
void TackleConfig::AddAnimation(int32_t variant, float contactTime, bool hasReach, float minReach, float maxReach,
                                float frameTime) {
    TackleContactEntry& entry = m_entries[variant];
    ++entry.animationCount;
    if (contactTime >= 0.0f) {
        bool listed = false;
        for (int32_t i = 0; i < entry.timeCount; ++i)
            if (std::fabs(entry.times[i] - contactTime) < frameTime * 0.5f) listed = true;
        if (!listed && entry.timeCount < 4) entry.times[entry.timeCount++] = contactTime;
    }
    if (hasReach) {
        // The reach is narrowed to what all the animations share: windows of 0.3 to 1.5 m and 0.5
        // to 1.2 m leave 0.5 to 1.2 m.
        entry.minReach = std::max(entry.minReach, minReach);
        entry.maxReach = std::min(entry.maxReach, maxReach);
    }
}

// Sorting comes first because the earliest and latest times are read from the two ends of the
// list. An entry without times keeps the values it had.
void TackleConfig::Finish() {
    for (TackleContactEntry& entry : m_entries) {
        std::sort(entry.times, entry.times + entry.timeCount);
        if (entry.timeCount > 0) entry.earliest = entry.times[0], entry.latest = entry.times[entry.timeCount - 1];
    }
    const float reach = m_entries[kVariantBlockStanding].maxReach;
    // A limit of 9e19 or more means that no animation gave a reach, which counts as zero.
    // Otherwise 0.25 m is taken off: 1.25 m leaves 1.0 m.
    const float r = reach < 9e19f ? reach - 0.25f : 0.0f;
    // The sign is tested before squaring, since a reach of 0.05 m would leave -0.2 m and square to
    // a positive 0.04.
    m_standingBlockReachSq = r > 0.0f ? r * r : 0.0f;
}

// Nothing is cleared first, so a second call would add to the counts and times of the first.
// Without groups Finish still runs, on entries that hold no animation.
void TackleConfig::Build(const MotionUnit::IMotionGroups* groups, float frameTime) {
    if (groups) {
        for (int32_t v = 0; v < kEntries; ++v) {
            const int32_t group = MotionUnit::GetGroupForAction(m_entries[v].motionKind);
            const int32_t count = groups->GetEntryCount(group);
            for (int32_t i = 0; i < count; ++i) {
                const MotionUnit::CSelectTemplate* entry = groups->GetEntry(group, i);
                float time = -1.0f, lo = 0.0f, hi = 0.0f, value = 0.0f;
                // The time is set back to -1 on failure, as AddAnimation reads any value from zero
                // up as a real contact time.
                if (!MotionUnit::EntryParam(entry, kContactFrameParam, time, lo, hi)) time = -1.0f;
                const bool reach = MotionUnit::EntryParam(entry, kReachParam, value, lo, hi);
                AddAnimation(v, time, reach, lo, hi, frameTime);
            }
        }
    }
    Finish();
    if (!groups) return;
    int32_t timed = 0;
    for (const TackleContactEntry& entry : m_entries) timed += entry.timeCount > 0 ? 1 : 0;
    const TackleContactEntry& block = m_entries[kVariantBlockStanding];
    platform::Printf("AI: tackle motions: %d of %d kinds timed, standing block %.2f-%.2f s, reach below %.2f m\n",
                     timed, kEntries, block.timeCount ? block.earliest : 0.0f, block.timeCount ? block.latest : 0.0f,
                     std::sqrt(m_standingBlockReachSq));
}

// Any change of holder, also to nobody, restarts the clock and forgets the catch. That reset comes
// before the catch test, so a new holder who catches the ball in the same call is recorded at
// once; later calls for him keep the first catch time.
void TackleConfig::TrackHolder(Character* holder, bool keeperCatch, float now) {
    if (holder != m_pHolder) {
        m_pHolder = holder;
        m_holderSince = now;
        m_keeperCatch = 0;
    }
    if (holder && keeperCatch && !m_keeperCatch) {
        m_keeperCatch = 1;
        m_keeperCatchTime = now;
    }
}

// ---- The tracker and the ride check ---------------------------------------------------

TackleTracker* TackleTracker::m_pInstance = nullptr;
void* TackleTracker::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void TackleTracker::operator delete(void* p) { FreeOnAiHeap(p); }

// While a tackle is tracked, another takes its place only if it has already made contact. A new
// registration also brings a new chance roll in CheckRide.
void TackleTracker::Register(PaTackle* tackle) {
    if (!tackle) return;
    if (m_pTackle && !tackle->GetChallenge().IsContactMade()) return;
    m_pTackle = tackle;
    m_firstCheck = 1;
    m_done = 0;
    if (TackleConfig::m_pInstance) TackleConfig::m_pInstance->m_lastTackle = 0;
}

// A tackle that has been replaced does not disturb its successor when it leaves. The tracked one
// must leave before it is destroyed, because Update goes on using the pointer.
void TackleTracker::Leave(PaTackle* tackle) {
    if (!tackle || tackle != m_pTackle) return;
    m_pTackle = nullptr;
    m_done = m_firstCheck = 0;
    if (TackleConfig::m_pInstance) TackleConfig::m_pInstance->m_lastTackle = 0;
}

void TackleTracker::Update() {
    ++m_checks;
    if (!m_pTackle || m_done) return;
    if (CheckRide()) m_done = 1;
}

// True ends the checking of this tackle, whether a ride was started or ruled out; false means that
// the next update tries again. The order of the tests therefore matters: one that returns true
// ahead of a waiting condition gives the ride up for good.
bool TackleTracker::CheckRide() {
    PaTackle* tackle = m_pTackle;
    Player* tackler = tackle->GetPlayer();
    Player* victim = tackle->GetTarget();
    if (!tackler || !victim || victim == tackler) return true;
    // The chance is rolled once per tackle and about a third pass. Rolling at every check would
    // make a ride nearly certain for a tackle that lasts many frames.
    if (m_firstCheck) {
        m_firstCheck = 0;
        if (Random::FloatGenerator().GetFloat(1.0f) >= 0.33f) return true;
    }
    if (ActivityIs(victim, CLASS_PATACKLED) || tackle->GetChallenge().IsContactMade()) return true;
    const int32_t type = tackle->GetTypeIndex();
    if (type == kTackleBlock || type == kTackleDeliberateFoul) return true;
    if (const Pitch* pitch = Pitch::m_pInstance) {
        const int32_t end = referee::EndOf(tackler->GetTeam());
        const float goalLine = (end == 0 ? -0.5f : 0.5f) * pitch->GetLength();
        const Vector3 ball = reception::BallPosition();
        // No ride while the ball is within a third of the pitch length of the goal line at the end
        // EndOf gives for the tackler's team: 34.65 m on a 105 m pitch.
        if (std::fabs(ball.x - goalLine) < 0.33f * pitch->GetLength()) return true;
    }
    if (ActivityIs(victim, CLASS_PRKEEPERPOSSESSOR) || ActivityIs(victim, CLASS_PAKEEPERAIRPASS) ||
        ActivityIs(victim, CLASS_PAKEEPERGROUNDPASS) || ActivityIs(victim, CLASS_PAKEEPERCROSSCATCH))
        return true;
    MotionUnit::CServerSidePlan* plan = tackler->GetMotionHandle();
    if (!plan || plan->GetContactWindow(0) == 1) return false;
    if (victim->GetCurrentAction()) return false;
    // Both players are carried six frames ahead in a straight line, and the check waits until
    // those places are within 1.5 m of each other on the ground.
    const float six = 6.0f * reception::FrameTime();
    Vector3 tv = tackler->GetDirection() * tackler->GetSpeed();
    if (const MotionHistory* history = tackler->GetMotionHistory()) tv = history->GetLatestVelocity();
    const Vector3 t = tackler->GetPosition() + tv * six;
    const Vector3 v = victim->GetPosition() + victim->GetDirection() * (victim->GetSpeed() * six);
    const Vector3 between = reception::Ground(v - t);
    if (between.LengthSquared() > 1.5f * 1.5f) return false;
    const Vector3 moving = reception::GroundUnit(tv);
    // The cosine of 20 degrees: the tackler must be moving within that angle of the victim's
    // predicted place, or the ride is given up.
    if (moving.Dot(reception::GroundUnit(between)) <= 0.939693f) return true;
    const Vector3 toTackler = reception::GroundUnit(tackler->GetPosition() - victim->GetPosition());
    // The tackler must stand at least 120 degrees off the victim's facing, that is within 60
    // degrees of straight behind him.
    if (toTackler.Dot(reception::GroundUnit(victim->GetOrientation())) > -0.5f) return true;
    ApplyTackle(CLASS_PARIDETACKLED, tackle, tackler, victim);
    return true;
}

// ---- The score -------------------------------------------------------------------------

TackleScore& GetTackleScore(int32_t type) { return gScores[type]; }

// A tackle type without an element keeps its former values, but within an element that is present
// a missing key reads as 0.
void ReadTackleScore(XmlNode* section, const char* name) {
    (void)name;
    if (!section) return;
    static constexpr const char* kChildren[kTackleTypeCount] = {
        "DeliberateFoulTackle", "BlockTackle", "HookTackle", "SlideTackle", "GKGrabTackle", "GKKnockAwayTackle"};
    static constexpr const char* kWeightings[6] = {"m_fDistWeighting",     "m_fRelDistWeighting",
                                                   "m_fAttOrWeighting",    "m_fDefOrWeighting",
                                                   "m_fAttSpeedWeighting", "m_fDefSpeedWeighting"};
    for (int32_t type = 0; type < kTackleTypeCount; ++type) {
        XmlNode* element = section->SelectSingleNode(kChildren[type]);
        if (!element) continue;
        TackleScore& score = gScores[type];
        score.m_fMinDist = ReadKey(element, "m_fMinDist", 0.0f);
        score.m_fMaxDist = ReadKey(element, "m_fMaxDist", 0.0f);
        // Equal limits make this infinite; ScoreTackle handles that case before it uses the
        // inverse.
        score.inverseRange = 1.0f / (score.m_fMaxDist - score.m_fMinDist);
        score.m_fMinRelDist = ReadKey(element, "m_fMinRelDist", 0.0f);
        score.m_fMaxRelDist = ReadKey(element, "m_fMaxRelDist", 0.0f);
        score.inverseRelRange = 1.0f / (score.m_fMaxRelDist - score.m_fMinRelDist);
        if (XmlNode* attacker = element->SelectSingleNode("Attacker")) {
            score.attackerAngle.Read(attacker, "Angle", true);
            score.attackerSpeed.Read(attacker, "Speed", false);
        }
        if (XmlNode* defender = element->SelectSingleNode("Defender")) {
            score.defenderAngle.Read(defender, "Angle", true);
            score.defenderSpeed.Read(defender, "Speed", false);
        }
        for (int32_t i = 0; i < 6; ++i) score.weightings[i] = ReadKey(element, kWeightings[i], 0.0f);
    }
}

// Index 0 is the shot block, and any other value the shot protection.
ShotReactionBounds& GetShotReactionBounds(int32_t index) { return gBounds[index ? 1 : 0]; }

void ReadTackleGen(XmlNode* section, const char* name) {
    (void)name;
    if (!section) return;
    static constexpr const char* kChildren[2] = {"ShotBlock", "ShotProtect"};
    static constexpr const char* kNames[2] = {"BLOCK", "PROTECT"};
    for (int32_t i = 0; i < 2; ++i) {
        ShotReactionBounds& b = gBounds[i];
        // One byte less than the buffer is copied, so the zero that static storage starts with
        // remains as the terminator.
        std::strncpy(b.name, kNames[i], sizeof b.name - 1);
        XmlNode* element = section->SelectSingleNode(kChildren[i]);
        if (!element) continue;
        b.maxDistFromBall = ReadKey(element, "MaxDistFromBall", b.maxDistFromBall);
        b.minDistFromBall = ReadKey(element, "MinDistFromBall", b.minDistFromBall);
        // Distances are given in metres but kept squared, so the fallback takes the root of the
        // present value and a missing key leaves it unchanged but for rounding.
        const float fromTargetMin = ReadKey(element, "MinDistFromTarget", std::sqrt(b.minDistFromTargetSq));
        const float fromTargetMax = ReadKey(element, "MaxDistFromTarget", std::sqrt(b.maxDistFromTargetSq));
        b.minDistFromTargetSq = fromTargetMin * fromTargetMin;
        b.maxDistFromTargetSq = fromTargetMax * fromTargetMax;
        b.ballDirCosine = std::cos(ReadKey(element, "MaxDegsFromBallDir", 0.0f) * kDegreesToRadians);
        b.blockerOrCosine = std::cos(ReadKey(element, "MaxDegsFromBlockerOr", 0.0f) * kDegreesToRadians);
    }
}

// The first time counts from 2 to 20 s and the second from 1 to 3 s, each scaled to 0 to 1. They
// join as a + b - ab, so either can raise the urgency alone and the sum never passes 1: 11 s and 2
// s give 0.5 and 0.5, hence 0.75.
float GetTackleUrgency(float sinceHolderChange, float sincePathStart) {
    const float a = (Clamp(sinceHolderChange, 2.0f, 20.0f) - 2.0f) / 18.0f;
    const float b = (Clamp(sincePathStart, 1.0f, 3.0f) - 1.0f) / 2.0f;
    return a + b - a * b;
}

float GetTackleUrgency() {
    const Ball* ball = reception::GetBall();
    if (!ball) return 0.0f;
    return GetTackleUrgency(ball->GetTimeSinceHolderChange(), GetAiTime() - ball->GetReleaseTime());
}

namespace {

float AngleBetween(const Vector3& a, const Vector3& b) {
    const Vector3 ua = reception::GroundUnit(a), ub = reception::GroundUnit(b);
    // Rounding can push the dot product of two unit vectors just past 1, where the arc cosine has
    // no value, hence the clamp. The angle carries no side.
    return ArcCos(Clamp(ua.Dot(ub), -1.0f, 1.0f));
}

Vector3 Predict(const Player* player, float ahead) {
    Vector3 velocity = player->GetDirection() * player->GetSpeed();
    if (const MotionHistory* history = player->GetMotionHistory()) velocity = history->GetLatestVelocity();
    const float speed = velocity.Length();
    if (speed > 10.0f) velocity = velocity * (10.0f / speed);
    return player->GetPosition() + velocity * ahead;
}

// The average velocity along the facing, so a player moving backwards has a negative speed and one
// moving sideways close to none.
float ForwardSpeed(const Player* player) {
    Vector3 velocity = player->GetDirection() * player->GetSpeed();
    if (const MotionHistory* history = player->GetMotionHistory()) velocity = history->GetAverageVelocity();
    return velocity.Dot(reception::GroundUnit(player->GetOrientation()));
}

Vector3 BallAheadOnPath(float seconds) {
    const Ball* ball = reception::GetBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = physics.GetSampleAtTime(physics.GetTimeOfSample(physics.CurrentSample()) + seconds);
    // The current sample is applied last and so wins if the last valid one lies before it; the
    // ball is never looked up in its past.
    sample = std::min(sample, physics.LastValidSample());
    sample = std::max(sample, physics.CurrentSample());
    return reception::SamplePoint(sample);
}

}  // namespace

// The result is reset first, so with either player missing the caller gets the defaults and no
// values from an earlier call.
void FillTackleSituation(Player* defender, Player* attacker, TackleSituation& out) {
    out = TackleSituation();
    if (!defender || !attacker) return;
    const Ball* ball = reception::GetBall();
    const Vector3 ballNow = reception::BallPosition();
    out.defenderIsKeeper = defender->IsKeeper();
    out.openPlayOrHeld = referee::InNormalPlay() || (ball && ball->GetHolder());
    out.keeperBallDistanceSq = reception::Ground(ballNow - defender->GetPosition()).LengthSquared();
    out.defenderDistance = out.relativeDistance = 9e20f;
    for (float ahead : {0.2f, 0.4f}) {
        const Vector3 b = BallAheadOnPath(ahead);
        const float d = reception::GroundDistance(Predict(defender, ahead), b);
        const float r = reception::GroundDistance(Predict(attacker, ahead), b) - d;
        out.defenderDistance = std::min(out.defenderDistance, d);
        // The relative distance is the attacker's distance to the ball less the defender's,
        // positive when the defender is nearer. Each minimum is taken on its own: defender 1.0
        // then 0.6 m and attacker 1.5 then 0.8 m give a distance of 0.6 and a relative distance of
        // 0.2.
        out.relativeDistance = std::min(out.relativeDistance, r);
    }
    out.attackerAngle = AngleBetween(attacker->GetOrientation(), defender->GetPosition() - attacker->GetPosition());
    out.defenderAngle = AngleBetween(defender->GetOrientation(), ballNow - defender->GetPosition());
    // How far back the attacker is looked at: 0.275 s for an ability of 0.5, and longer for a
    // better tackler.
    float t = 0.15f + 0.25f * GetBaseAbility(defender, kTackling, 0.5f);
    // Capped by the time since the ball's release, so the look back does not reach beyond it, and
    // kept from going negative.
    if (ball) t = std::min(t, std::max(0.0f, GetAiTime() - ball->GetReleaseTime()));
    if (const MotionHistory* history = attacker->GetMotionHistory()) {
        const float now = GetAiTime();
        const Vector3 past = history->GetPositionAgo(t, now);
        out.attackerHeadingAngle = AngleBetween(history->GetOrientationAgo(t, now), ballNow - past);
    }
    out.attackerSpeed = ForwardSpeed(attacker);
    out.defenderSpeed = ForwardSpeed(defender);
    out.urgency = GetTackleUrgency();
}

TackleScoreResult ScoreTackle(const TackleSituation& s, int32_t type) {
    TackleScoreResult result;
    if (type < 0 || type >= kTackleTypeCount) return result;
    // A keeper more than 7 m from the ball gets the default result in normal play or while
    // somebody holds the ball.
    if (s.defenderIsKeeper && s.openPlayOrHeld && s.keeperBallDistanceSq > 49.0f) return result;
    const TackleScore& t = gScores[type];
    // Maps a value to 0 at lo and 1 at hi, clamped outside. The limits may be reversed, as the
    // inverse is then negative too: with lo 3 and hi 1, a value of 2 gives (2 - 3) * -0.5 = 0.5.
    // Equal limits act as a step and leave the inverse unused.
    auto factor = [](float value, float lo, float hi, float inverse) {
        if (lo == hi) return value < lo ? 0.0f : 1.0f;
        return (Clamp(value, std::min(lo, hi), std::max(lo, hi)) - lo) * inverse;
    };
    const float d = factor(s.defenderDistance, t.m_fMinDist, t.m_fMaxDist, t.inverseRange);
    const float r = factor(s.relativeDistance, t.m_fMinRelDist, t.m_fMaxRelDist, t.inverseRelRange);
    // The memberships are multiplied, so a single angle outside its set brings the whole score to
    // 0.
    const float angles = t.attackerAngle.GetMembership(s.attackerAngle) *
                         t.defenderAngle.GetMembership(s.defenderAngle) *
                         t.defenderAngle.GetMembership(s.attackerHeadingAngle);
    const float am = t.attackerSpeed.GetMembership(s.attackerSpeed);
    const float dm = t.defenderSpeed.GetMembership(s.defenderSpeed);
    float speed = (am + dm) * 0.5f;
    // A hook whose two speeds both miss their sets is not held back by speed, where another type
    // would score 0.
    if (am == 0.0f && dm == 0.0f && type == kTackleHook) speed = 1.0f;
    const float near = 1.0f - d;
    // Being near the ball and being nearer than the attacker can stand in for each other: near
    // 0.75 and r 0.5 give 0.75 + 0.5 - 0.375 = 0.875, before angles and speed scale it.
    result.score = angles * (near + r - near * r) * speed;
    const float u = s.urgency;
    // Urgency lifts the score towards 1 by the same rule: 0.4 with an urgency of 0.75 becomes
    // 0.85, and even a score of 0 becomes the urgency itself. The plain score is kept beside it.
    result.urgentScore = result.score + u - result.score * u;
    return result;
}

// Returned by reference so that callers can change the count in place; any side other than 0
// shares the second counter.
int32_t& GetComputerTackleCount(int32_t side) { return gComputerTackles[side ? 1 : 0]; }

}  // namespace Ai
