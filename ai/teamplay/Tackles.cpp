/*
 * Runs a player's tackle from the choice of its motion variant to its outcome, with the tuning
 * tables and bearing arcs it is tested against. After Enter has registered the tackle,
 * TestApproach checks the ball against the tackler's arc and goes on to IsReadyToCommit, which
 * requests the contact motion. While that motion runs, the frame update, ball touches and body
 * collisions all feed m_challenge, and the plan's contact window decides whether a collision can
 * count as a hit. Exit resolves the challenge and gives back what Enter took: the computer tackle
 * count and the place in the tracker.
 */
#include "ai/teamplay/Tackles.h"

#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallUserContext.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/MatchPoints.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleSupport.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/Xml.h"
#include "platform/Print.h"
#include "scene/stadium/DynamicPitchSkidManager.h"

namespace Ai {

namespace {

// Degrees to radians. The angles in kVariants and in GetArc are written in degrees and converted
// where they are used.
constexpr float kDeg = 0.0174532925f;
// Longer than any tackle motion takes from its start to the end of its
// contact window.
constexpr float kStrandedContactSeconds = 1.0f;

// The order is that of the tackle type index, which gTuning and the per-type counters in
// CountAttempt also use; a type moved here must move there too.
constexpr const char* kSectionNames[kTackleTypeCount] = {"PaDeliberateFoul", "PaBlockTackle", "PaHookTackle",
                                                         "PaSlideTackle",    "PaKeeperGrab",  "PaKeeperKnockAway"};

// Per variant: action kind, default half-angle (degrees), a computer
// tackler's approach factor and the free tackle's factor.
struct VariantRow {
    // The number sent to the motion system as the plan's selection. GetTackleCategoryForKind
    // switches on the same numbers, so a new kind needs a case there or it falls into
    // kCategoryNone.
    int32_t kind;
    float halfAngle;
    // Applied in ComputeApproachSpeedFactor to computer tacklers only: 0.5 halves the speed factor
    // a human would get from the same run.
    float approach;
    // Multiplies the plan's speed in RequestFreeTackle, and only for aimed tackles.
    float free;
};
// Indexed directly by variant, so the rows must stay in the order of the variant constants.
constexpr VariantRow kVariants[kTackleVariantCount] = {
    {31, 90.0f, 1.0f, 1.5f},  {32, 90.0f, 1.0f, 1.0f},   {24, 90.0f, 0.75f, 1.75f},
    {25, 150.0f, 1.0f, 1.75f}, {28, 75.0f, 0.75f, 1.75f}, {27, 90.0f, 0.5f, 1.75f},
    {26, 90.0f, 0.6f, 1.75f},  {33, 120.0f, 1.0f, 1.0f},  {34, 120.0f, 1.0f, 1.0f},
};

// One entry per tackle type, shared by all tackles of that type. Values that the XML does not give
// keep their defaults.
TackleTuning gTuning[kTackleTypeCount];

// A missing element or attribute leaves the value untouched, so a partial section overrides just
// the keys it holds.
void ReadFloat(XmlNode* element, const char* key, float& value, float scale = 1.0f) {
    if (XmlNode* attribute = element ? element->GetAttribute(key) : nullptr)
        value = attribute->AttributeFloatValue() * scale;
}

// Accepts a null player and a player without an activity; both answer false. IsA also matches
// derived classes, which is why OnCharacterCollision can ask for CLASS_PATACKLE in general.
bool ActivityIs(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

bool InOpenPlay() { return referee::InNormalPlay(); }

Ball* TheBall() { return reception::GetBall(); }

// The ball's predicted position that many seconds ahead on its path.
Vector3 BallAhead(float seconds) {
    Ball* ball = TheBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallPhysics& physics = ball->GetPhysics();
    const int32_t current = physics.CurrentSample();
    // The offset is added to the current sample's own time, because the path is looked up by its
    // time scale and not by the AI clock.
    int32_t sample = physics.GetSampleAtTime(physics.GetTimeOfSample(current) + seconds);
    // A time past the end of the path gives its last valid point. The clamp to the current sample
    // comes second, so the answer never lies behind the ball even if the last valid sample does.
    if (sample > physics.LastValidSample()) sample = physics.LastValidSample();
    if (sample < current) sample = current;
    return reception::SamplePoint(sample);
}

// Whole frames of the game's frame time, at least one.
float WholeFrames(float seconds, float frame) {
    // Without a usable frame time the seconds pass through unrounded, which also avoids a division
    // by zero.
    if (frame <= 0.0f) return seconds;
    // Rounds up, but the 1e-4 keeps a value that is already whole from gaining a frame through
    // float error. At 1/60 s, 0.2 s stays at 12 frames while 0.21 s (12.6 frames) becomes 13.
    return std::ceil(seconds / frame - 1e-4f) * frame;
}

const TackleContactEntry* ContactEntry(int32_t variant) {
    return TackleConfig::m_pInstance ? &TackleConfig::m_pInstance->GetEntry(variant) : nullptr;
}

float LatestContact(int32_t variant) {
    const TackleContactEntry* entry = ContactEntry(variant);
    return entry && entry->timeCount > 0 ? entry->latest : 0.5f;
}

// The counterpart of LatestContact, with 0.2 s in place of the 9e20 an empty entry starts with.
float EarliestContact(int32_t variant) {
    const TackleContactEntry* entry = ContactEntry(variant);
    return entry && entry->timeCount > 0 ? entry->earliest : 0.2f;
}

// Answers -1 for a computer player or a null one.
int32_t ControllerNumber(const Player* player) {
    const Controller* controller = player ? player->GetController() : nullptr;
    return controller ? controller->GetPad() : -1;
}

Vector3 GroundFacing(const Player* player) {
    return reception::GroundUnit(player->GetOrientation());
}

Vector3 Velocity(const Player* player) { return player->GetDirection() * player->GetSpeed(); }

// Whether the tackler's team counts its tackles in the match points.
uint16_t* SideCounters(const Player* player) {
    MatchPoints* points = MatchPoints::m_pInstance;
    return points && player ? points->GetTackleCounters(player->GetTeamIndex()) : nullptr;
}

}  // namespace

// ---- Tables -------------------------------------------------------------------

int32_t GetBlockStance(float forwardSpeed) {
    // The limits themselves belong to the moving stances: exactly -0.1 is backing and exactly 0.1
    // is forward, so standing is the open range between them.
    if (forwardSpeed <= -0.1f) return kStanceBacking;
    if (forwardSpeed < 0.1f) return kStanceStanding;
    return kStanceForward;
}

// This and the three lookups below accept any index. Outside the table they answer with neutral
// values: kind -1, half-angle 0 and factors of 1, which leave a speed unchanged.
int32_t GetVariantActionKind(int32_t variant) {
    return variant >= 0 && variant < kTackleVariantCount ? kVariants[variant].kind : -1;
}
float GetVariantHalfAngle(int32_t variant) {
    return variant >= 0 && variant < kTackleVariantCount ? kVariants[variant].halfAngle * kDeg : 0.0f;
}
float GetVariantApproachFactor(int32_t variant) {
    return variant >= 0 && variant < kTackleVariantCount ? kVariants[variant].approach : 1.0f;
}
float GetVariantFreeFactor(int32_t variant) {
    return variant >= 0 && variant < kTackleVariantCount ? kVariants[variant].free : 1.0f;
}

int32_t GetTackleCategoryForKind(int32_t actionKind) {
    switch (actionKind) {
        case 27: return kCategoryHook;
        case 26: return kCategorySlide;
        case 24:
        case 25:
        case 28: return kCategoryBlock;
        case 31:
        case 32: return kCategoryFoul;
        case 33:
        case 34: return kCategoryKeeper;
        default: return kCategoryNone;
    }
}

const char* GetTackleSectionName(int32_t type) {
    return type >= 0 && type < kTackleTypeCount ? kSectionNames[type] : nullptr;
}

// The index is not checked here, so the caller must pass a type from 0 to kTackleTypeCount - 1.
// The reference is to the shared entry: writing through it changes the tuning for every tackle of
// that type.
TackleTuning& GetTackleTuning(int32_t type) { return gTuning[type]; }

// Each of the three child nodes is optional, and one that is absent leaves its part of the tuning
// as it was. The cone angles are given in degrees and stored in radians; the distances are stored
// unscaled.
void ReadTackleSection(XmlNode* section, TackleTuning& tuning, const char* file) {
    if (!section) return;
    if (XmlNode* time = section->SelectSingleNode("MaxTimeAfterReceiver")) tuning.maxTimeAfterReceiver.Read(time, file);
    if (XmlNode* cones = section->SelectSingleNode("TackleCones")) {
        ReadFloat(cones, "SlowMirroredAngle", tuning.cones.slowMirroredAngle, kDegreesToRadians);
        ReadFloat(cones, "FastMirroredAngle", tuning.cones.fastMirroredAngle, kDegreesToRadians);
    }
    if (XmlNode* distances = section->SelectSingleNode("TackleDistances")) {
        ReadFloat(distances, "SlowMin", tuning.distances.slowMin);
        ReadFloat(distances, "SlowMax", tuning.distances.slowMax);
        ReadFloat(distances, "FastMin", tuning.distances.fastMin);
        ReadFloat(distances, "FastMax", tuning.distances.fastMax);
    }
}

// ---- Arcs -----------------------------------------------------------------------

float NormaliseBearing(float bearing) {
    // fmod keeps the sign of its argument, so a negative bearing needs one more turn: -90 degrees
    // becomes 270. Adding a turn to a tiny negative value can round to exactly a full turn, which
    // the last line folds to 0 so that the result stays below kTwoPi.
    bearing = std::fmod(bearing, kTwoPi);
    if (bearing < 0.0f) bearing += kTwoPi;
    return bearing >= kTwoPi ? 0.0f : bearing;
}

// Measured in the ground plane from +x towards +z, so +z lies at 90 degrees. The height is
// ignored, and a zero vector gives bearing 0 instead of failing.
float BearingOf(const Vector3& direction) { return NormaliseBearing(std::atan2(direction.z, direction.x)); }

// An arc whose start is greater than its end runs through bearing 0. From 350 to 10 degrees, 355
// passes the first test and 5 the second, while 180 fails both. Both ends belong to the arc, and
// an invalid arc contains nothing.
bool IsBearingInArc(float bearing, const TackleArc& arc) {
    if (!arc.valid) return false;
    bearing = NormaliseBearing(bearing);
    if (arc.start <= arc.end) return bearing >= arc.start && bearing <= arc.end;
    return bearing >= arc.start || bearing <= arc.end;
}

// Centre 10 and half-angle 90 degrees give an arc from 280 to 100, which wraps through 0.
TackleArc MakeArc(float centre, float halfAngle) {
    TackleArc arc;
    arc.computed = arc.valid = true;
    // With a half-angle of half a turn both ends would normalise to the same bearing and the full
    // circle would shrink to a point, so it is stored as 0 to kTwoPi instead.
    if (halfAngle >= kTwoPi * 0.5f) {
        arc.start = 0.0f, arc.end = kTwoPi;
        return arc;
    }
    arc.start = NormaliseBearing(centre - halfAngle);
    arc.end = NormaliseBearing(centre + halfAngle);
    return arc;
}

// An invalid input gives an arc that is computed but not valid. Callers must test valid before
// they use the ends.
TackleArc IntersectArcs(const TackleArc& a, const TackleArc& b) {
    TackleArc out;
    out.computed = true;
    if (!a.valid || !b.valid) return out;
    // Unwrap both into [start, start + width] and try b at three turns.
    auto width = [](const TackleArc& arc) { return arc.start <= arc.end ? arc.end - arc.start : arc.end + kTwoPi - arc.start; };
    const float a0 = a.start, a1 = a.start + width(a);
    float best = -1.0f, s = 0.0f, e = 0.0f;
    // The two arcs may have been unwrapped a turn apart, so b is tried one turn back, in place and
    // one turn on. With a from 350 to 20 (unwrapped 350 to 380) and b from 10 to 40, the shift of
    // +360 gives 370 to 400; the overlap 370 to 380 comes back as 10 to 20.
    for (float shift : {-kTwoPi, 0.0f, kTwoPi}) {
        const float b0 = b.start + shift, b1 = b.start + width(b) + shift;
        const float lo = std::fmax(a0, b0), hi = std::fmin(a1, b1);
        // Two wide arcs can overlap in two separate places, and just the wider overlap is kept.
        // Because best starts at -1, arcs that meet in a single bearing still count as
        // overlapping.
        if (hi >= lo && hi - lo > best) best = hi - lo, s = lo, e = hi;
    }
    if (best < 0.0f) return out;
    out.valid = true;
    out.start = NormaliseBearing(s);
    // Normalising the end of a full-turn overlap would make it equal the start, so the end is set
    // a turn further on; the next line then restates such an arc as 0 to kTwoPi.
    out.end = best >= kTwoPi ? out.start + kTwoPi : NormaliseBearing(e);
    if (out.end > kTwoPi) out.start = 0.0f, out.end = kTwoPi;
    return out;
}

float ComputeApproachSpeedFactor(bool aimedOutfield, bool human, int32_t variant, const Vector3& velocity,
                                 const Vector3& facing) {
    // Keeper tackles and tackles that are not aimed keep the full factor of 1, whatever the
    // tackler's movement.
    if (!aimedOutfield) return 1.0f;
    const Vector3 v = reception::Ground(velocity);
    const float speed = v.Length();
    // A tackler at rest has no direction to measure: he approaches at 0.
    if (speed <= 0.0f) return 0.0f;
    // Only the part of the run along the facing counts: running sideways gives 0, and running
    // backwards is cut to 0.
    const float cosine = v.Dot(reception::GroundUnit(facing)) / speed;
    if (cosine < 0.0f) return 0.0f;
    // Speed counts up to 8. A human running straight ahead at 4 gets 0.5; a computer tackler whose
    // variant has approach 0.75 gets 0.375.
    float factor = std::fmin(speed, 8.0f) / 8.0f * cosine;
    if (!human) factor *= GetVariantApproachFactor(variant);
    return factor;
}

// ---- The tackle base ----------------------------------------------------------------

PaTackle::PaTackle(Player* player, int32_t classId, Player* target) : PaOneTime(player), m_challenge(this) {
    UseClass(classId);
    // Without a target the player stands in for it, so m_pTarget equal to the tackler means that
    // nobody in particular is aimed at. Enter, GetPlanTarget and the foul's checks rely on this.
    m_pTarget = target ? target : player;
    m_challenge.Reset();
}

bool PaTackle::IsHumanTackler() const {
    const Player* player = GetPlayer();
    return player && player->GetController();
}

// The extra time after the receiver is given just to teams without a human controller. When the
// game forces acceptance, it is 0 for everybody.
float PaTackle::GetEffectiveMaxTimeAfterReceiver() const {
    const Player* player = GetPlayer();
    if (Game::m_pInstance && Game::m_pInstance->IsForcedAccept()) return 0.0f;
    if (!player || (player->GetTeam() && player->GetTeam()->HasHumanController())) return 0.0f;
    return GetMaxTimeAfterReceiver();
}

float PaTackle::GetApproachSpeedFactor() {
    // A negative stored value means not worked out yet. The factor is then kept, so it reflects
    // the tackler's run at the first call and not his later slowing down in the motion.
    if (m_approachSpeedFactor < 0.0f) {
        const Player* player = GetPlayer();
        m_approachSpeedFactor =
            player ? ComputeApproachSpeedFactor(IsAimed() && !IsKeeperTackle(), IsHumanTackler(), m_variant,
                                                Velocity(player), player->GetOrientation())
                   : 0.0f;
    }
    return m_approachSpeedFactor;
}

float PaTackle::GetSpeedFraction() {
    if (!m_speedFractionComputed) {
        const Player* player = GetPlayer();
        const float top = player ? player->GetTopSpeed() : 0.0f;
        const float speed = player ? player->GetSpeed() : 0.0f;
        // A player without a usable top speed counts as running at full speed, which also avoids
        // dividing by zero; speeds above the top are held at 1.
        m_speedFraction = top <= 0.0f || speed >= top ? 1.0f : speed / top;
        m_speedFractionComputed = true;
    }
    return m_speedFraction;
}

float PaTackle::GetConeAngle() {
    if (!m_coneComputed) {
        const TackleCones* cones = GetTackleCones();
        // Blends between the two cone angles by the speed fraction: with 60 degrees slow and 30
        // fast, a tackler at half his top speed gets 45.
        m_cone = cones ? cones->slowMirroredAngle +
                             (cones->fastMirroredAngle - cones->slowMirroredAngle) * GetSpeedFraction()
                       : 0.0f;
        m_coneComputed = true;
    }
    return m_cone;
}

int32_t PaTackle::GetBlockStance() {
    if (!m_stanceComputed) {
        const Player* player = GetPlayer();
        // The velocity is projected on the facing, so a player moving purely sideways gives about
        // 0 and counts as standing. The stance is worked out once per tackle and then kept.
        const float forward = player ? Velocity(player).Dot(GroundFacing(player)) : 0.0f;
        m_stance = Ai::GetBlockStance(forward);
        m_stanceComputed = true;
    }
    return m_stance;
}

Vector3 PaTackle::PredictBallAtLatestContact() const {
    return BallAhead(WholeFrames(LatestContact(m_variant), reception::FrameTime()));
}

const TackleArc& PaTackle::GetArc() {
    // Worked out once and kept: later turns of the tackler or a new ball path do not change the
    // arc of a tackle that has begun.
    if (m_arc.computed) return m_arc;
    const Player* player = GetPlayer();
    if (!player) {
        m_arc.computed = true;
        return m_arc;
    }
    const float facing = BearingOf(player->GetOrientation());
    const TackleArc def = MakeArc(facing, GetVariantHalfAngle(m_variant));
    // Only a human's aimed tackle is narrowed towards the ball. Computer tacklers, the backing
    // block and both fouls use the variant's whole half-angle around the facing.
    const bool aimed = IsAimed() && IsHumanTackler() && m_variant != kVariantBlockBacking &&
                       m_variant != kVariantFoul && m_variant != kVariantFoulClose;
    if (!aimed) {
        m_arc = def;
        return m_arc;
    }
    if (!m_aimPointComputed) {
        m_aimPoint = PredictBallAtLatestContact();
        m_aimPointComputed = true;
    }
    float tackling = GetBaseAbility(player, kTackling, 0.5f);
    tackling = std::fmin(std::fmax(tackling, 0.5f), 1.0f);
    // The tackling ability, held between 0.5 and 1, widens the arc around the ball from 35 to 60
    // degrees to either side; 0.75 gives 47.5.
    const float half = (35.0f + 25.0f * (tackling - 0.5f) * 2.0f) * kDeg;
    const TackleArc toBall = MakeArc(BearingOf(m_aimPoint - player->GetPosition()), half);
    // The ball's arc and the cone around the facing may not overlap at all. The arc is then
    // invalid, and TestApproach turns the tackle down.
    m_arc = IntersectArcs(toBall, MakeArc(facing, GetConeAngle()));
    return m_arc;
}

void PaTackle::Enter() {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    // Computer tacklers alone are counted. m_counted remembers that this tackle raised its side's
    // count, so Exit lowers it just for a tackle that did so.
    if (!IsShotReaction() && player && !player->GetController() && team) {
        ++GetComputerTackleCount(player->GetTeamIndex());
        m_counted = 1;
    }
    if (!IsShotReaction() && player) {
        const Vector3 at = player->GetPosition();
        platform::Printf("AI: tackle %s by %d (team %d) at (%.1f, %.1f)\n", GetClassRecord().GetName(),
                         int(player->GetPlayerId()), int(player->GetTeamIndex()), double(at.x), double(at.z));
    }
    if (!IsShotReaction()) {
        // Tells the intended victim when the tackle can reach him at the latest. A tackle that is
        // already interrupted announces nothing.
        if (!IsInterrupted() && m_pTarget && m_pTarget != player) {
            if (BallUserContext* context = m_pTarget->GetBallUserContext())
                context->SetIncomingTackleTime(GetAiTime() + LatestContact(m_variant));
        }
        if (TackleTracker::m_pInstance) TackleTracker::m_pInstance->Register(this);
    }
    m_bLocked = 0;
    if (player && player->GetController() && player->GetCurrentRoleId() == CLASS_PRDEFAULTDEF) m_defenceInputsOff = 1;
    if (player && player->GetController()) m_challenge.SetTacklerPad(ControllerNumber(player));
    PaOneTime::Enter();
}

void PaTackle::TakeOffTracker() {
    if (TackleTracker::m_pInstance) TackleTracker::m_pInstance->Leave(this);
}

void PaTackle::Exit() {
    if (m_counted) {
        // The count is not taken below zero, so a count reset while the tackle ran does no harm
        // here.
        int32_t& count = GetComputerTackleCount(GetPlayer()->GetTeamIndex());
        if (count > 0) --count;
        m_counted = 0;
    }
    // Resolved before KeepLastChallenge below, so the challenge that is kept has already been
    // settled.
    m_challenge.Resolve();
    // The wait for the tackle's winner ends with the tackle: a loose ball
    // nobody took would otherwise never be received again.
    if (TackleConfig::m_pInstance) TackleConfig::m_pInstance->ReleaseBallHold();
    TakeOffTracker();
    m_defenceInputsOff = 0;
    KeepLastChallenge(m_challenge);
    // A slide's mark ends with the tackle.
    if (DynamicPitchSkidManager* skids = DynamicPitchSkidManager::m_instance)
        if (const Player* player = GetPlayer()) skids->EndSkid(player->GetPlayerId());
    PaOneTime::Exit();
}

void PaTackle::UpdateTackle() {
    // The three flags last from one update to the next, so OnBallTouched handles its first, own
    // and other touch at most once each in between.
    m_firstTouchHandled = m_ownTouchHandled = m_otherTouchHandled = 0;
    m_challenge.Step();
    if (HasContactFailed()) {
        m_challenge.Resolve();
        Lock();
    }
    if (m_challenge.GetOutcome() == kOutcomeNone) {
        const Player* player = GetPlayer();
        MotionUnit::CServerSidePlan* plan = player ? player->GetMotionHandle() : nullptr;
        // Window values 0 and 1 mean that the contact is still to come or going on; 2 means that
        // it is over.
        const bool running = plan && IsPlanRunning(*plan) && plan->GetContactWindow(0) >= 0 &&
                             plan->GetContactWindow(0) < 2;
        // The motion's contact phase has passed without touching man or ball, so the challenge is
        // settled now instead of at the tackle's end.
        if (!running && IsPostContactFrame() && !m_challenge.IsContactMade() && !m_challenge.IsBallTouched())
            m_challenge.Resolve();
        // Body contact made before the contact motion began, with no contact
        // window ahead in the motion that runs: the tackle can no longer reach
        // the ball, and the loose ball waits for its winner until it ends.
        const bool windowAhead = plan && IsPlanRunning(*plan) && plan->GetContactWindow(0) >= 0 &&
                                 plan->GetContactWindow(0) < 2;
        // Waits kStrandedContactSeconds after the body contact: a contact at 12.0 s is given up
        // once the clock passes 13.0 s, if the ball is still untouched.
        if (!windowAhead && m_challenge.IsContactMade() && !m_challenge.IsBallTouched() &&
            GetAiTime() - m_challenge.GetContactTime() > kStrandedContactSeconds) {
            m_challenge.Resolve();
            Lock();
        }
    }
}

// Human and computer tackles take the same step, ahead of the base class's update, so a lock set
// in the step is in place when the base runs.
int32_t PaTackle::UpdateUserControlled() {
    UpdateTackle();
    return PaOneTime::UpdateUserControlled();
}

void PaTackle::Update() {
    UpdateTackle();
    PaOneTime::Update();
}

void PaTackle::OnBallTouched(Character* toucher) {
    const Player* byPlayer = toucher && toucher->IsA(CLASS_PLAYER) ? static_cast<Player*>(toucher) : nullptr;
    // A ball the keeper has secured does not count as a touch; returning here also leaves the
    // flags unset for a later touch in the same update.
    if (byPlayer && IsBallSecuredByKeeper(byPlayer)) return;
    Player* player = GetPlayer();
    if (!m_firstTouchHandled) {
        m_firstTouchHandled = 1;
        MotionUnit::CServerSidePlan* plan = player ? player->GetMotionHandle() : nullptr;
        const bool contactRunning = plan && IsPlanRunning(*plan) && plan->GetContactWindow(0) == 1;
        // Any first touch of the ball, the tackler's own included, ends a computer's tackle unless
        // the contact window is open at that moment. A human's tackle goes on.
        if (!contactRunning && player && !player->GetController()) {
            Lock();
            m_challenge.Resolve();
        }
    }
    if (toucher == player) {
        if (!m_ownTouchHandled) {
            m_ownTouchHandled = 1;
            m_challenge.OnOwnTouch();
        }
    } else if (!m_otherTouchHandled) {
        m_otherTouchHandled = 1;
        // Somebody else has reached the ball first: the tackle is interrupted and no longer
        // followed by the tracker. The check keeps a tackle that is already interrupted, such as a
        // deliberate foul, from going through this again.
        if (!IsInterrupted()) {
            Interrupt(1);
            TakeOffTracker();
        }
    }
}

int32_t PaTackle::OnCharacterCollision(Character* other) {
    Player* player = GetPlayer();
    if (!other || !other->IsA(CLASS_PLAYER) || !player) return PaOneTime::OnCharacterCollision(other);
    Player* victim = static_cast<Player*>(other);
    auto inReaction = [](const Player* p) {
        return ActivityIs(p, CLASS_PATACKLED) && !ActivityIs(p, CLASS_PARIDETACKLED);
    };
    // Comes before the tests below so that a victim already hit is not tackled a second time while
    // the bodies keep touching. A victim riding the tackle does not count as being in the
    // reaction.
    if (m_challenge.HasTouched(victim)) return inReaction(victim) ? 0 : 1;
    if (victim->GetTeam() == player->GetTeam()) return 1;
    // Collisions count as tackle contact once the motion was requested (m_contactPhase), or after
    // the strike. Before that, the last lines treat them as ordinary running into a player.
    if (m_contactPhase || IsStruck() || IsPostContactFrame()) {
        if (!IsAimed()) return 2;
        MotionUnit::CServerSidePlan* plan = player->GetMotionHandle();
        // Without a plan the contact window is taken as open, so the hit can still be judged.
        const int32_t state = plan ? plan->GetContactWindow(0) : 1;
        if (state == 0) {
            // The window has not opened yet, so this victim is dropped as nearest contact and
            // nothing is recorded; a later collision can still become the hit.
            if (player->GetNearestContact() == victim) player->SetNearestContact(nullptr);
            return 1;
        }
        if (state == 2) return IsInterrupted() ? 2 : 1;
        if (inReaction(victim)) return 0;
        if (ActivityIs(victim, CLASS_PATACKLE)) return 1;
        if (m_challenge.AcceptHit(victim)) {
            // The man actually hit replaces the intended target, so GetPlanTarget names him from
            // here on.
            m_pTarget = victim;
            m_challenge.RecordContact(victim);
            // A victim who is riding the tackle keeps doing so: the contact is recorded, but no
            // reaction is started over his ride.
            if (!ActivityIs(victim, CLASS_PARIDETACKLED))
                ApplyTackle(m_challenge.ChooseReaction(), this, player, victim);
            // The tracker may be following another tackle, which must not be marked done by this
            // hit.
            if (TackleTracker::m_pInstance && TackleTracker::m_pInstance->GetTackle() == this)
                TackleTracker::m_pInstance->MarkDone();
            if (victim->GetController()) m_challenge.SetVictimPad(ControllerNumber(victim));
        }
        return 1;
    }
    // Bumping into the intended target on the way in is left alone, as is a player busy with an
    // action of his own; others go through the normal running collision.
    if (victim != m_pTarget && !ActivityIs(victim, CLASS_PLAYERACTION)) Player::CheckRunIntoPlayer(player, victim);
    return 0;
}

int32_t PaTackle::OnMotionEnded() {
    Lock();
    m_challenge.Resolve();
    return 1;
}

void PaTackle::Interrupt(int32_t value) {
    // Past the contact it is too late to interrupt, so callers may ask at any time without
    // disturbing the motion's end.
    if (IsPostContactFrame()) return;
    if (Player* player = GetPlayer()) player->SetTimer(-1.0f);
    PaOneTime::Interrupt(value);
}

ActionRequest* PaTackle::CreateRequest() { return new ActionRequest(GetPlayer(), 3); }

void PaTackle::Strike() {
    // The contact point and time are set before the challenge is told of the lock, so both are
    // current when OnLock runs.
    if (Ball* ball = TheBall()) SetContactPoint(reception::BallPosition()), (void)ball;
    SetContactTime(GetAiTime());
    m_challenge.OnLock();
}

// In normal play a tackle may be planned for the ball where it is, without a contact time;
// FillPlan and TestContactCandidate ask for this. The deliberate foul overrides the rule.
bool PaTackle::IsForcedAccept() const { return InOpenPlay(); }

int32_t PaTackle::RollFoul() { return Random::FloatGenerator().GetFloat(100.0f) < kChanceFoulPercent ? 1 : 0; }

// Slot 1 counts all attempts and the slots from 2 on count by type, so a tackle of type 3 raises
// slots 1 and 5.
void PaTackle::CountAttempt() {
    uint16_t* counters = SideCounters(GetPlayer());
    if (!counters) return;
    ++counters[1];
    const int32_t type = GetTypeIndex();
    if (type >= 0 && type < kTackleTypeCount) ++counters[2 + type];
}

bool PaTackle::TestApproach() {
    // The close foul is never started by this approach test.
    if (m_variant == kVariantFoulClose) return false;
    const TackleArc& arc = GetArc();
    if (!arc.valid) return false;
    const Player* player = GetPlayer();
    if (!player) return false;
    if (IsForcedAccept()) {
        const Vector3 ball = reception::BallPosition();
        const Vector3 to = reception::Ground(ball - player->GetPosition());
        // The ball must be nearer than 5 on the ground; the squared length is compared to spare a
        // square root.
        if (to.LengthSquared() >= 25.0f) return false;
        if (!IsBearingInArc(BearingOf(to), arc)) return false;
    }
    // Must be set before the next step, because MakeTrajectory reads it when it closes the window
    // outside open play.
    m_maxTimeAfterReceiver = GetEffectiveMaxTimeAfterReceiver();
    GetApproachSpeedFactor();
    // More than a question: the versions shown below set the contact phase and request the motion,
    // so a true answer means that the tackle is under way.
    return IsReadyToCommit() != 0;
}

bool PaTackle::RequestFreeTackle() {
    Player* player = GetPlayer();
    if (!player) return false;
    // A direction given by the user is taken as it stands; the limit to the variant's arc applies
    // just to the aim worked out from the ball.
    Vector3 aim = m_userAim;
    if (!m_userAimed) {
        const Vector3 to = reception::Ground(PredictBallAtLatestContact() - player->GetPosition());
        aim = reception::GroundUnit(to);
        const float facing = BearingOf(player->GetOrientation());
        const TackleArc def = MakeArc(facing, GetVariantHalfAngle(m_variant));
        // A ball directly at the tackler's position gives a zero aim with no bearing, so the limit
        // is skipped for it.
        if (aim.LengthSquared() > 0.0f && !IsBearingInArc(BearingOf(aim), def)) {
            const float diff = WrapAngleSub(BearingOf(aim), facing);
            // Turns the aim back to the nearer edge of the arc. Facing 0 with a half-angle of 90
            // degrees and the ball at 120, the tackler aims at 90.
            const float edge = facing + (diff >= 0.0f ? 1.0f : -1.0f) * GetVariantHalfAngle(m_variant);
            aim = Vector3(std::cos(edge), 0.0f, std::sin(edge), 0.0f);
        }
    }
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    if (!plan) return false;
    // Keeps the plan alive through the submission. The Release at the end balances it whether or
    // not the plan is accepted; an accepted plan is held on through KeepPlanRef.
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanFreeTackle);
    SetPlanValue(*plan, kPlanValueSelection, GetActionKind());
    SetPlanValue(*plan, kPlanValueSkill, player->RollSkillLevel(kTackling));
    SetPlanTargetCharacter(*plan, m_pTarget);
    SetPlanFacingPoint(*plan, player->GetPosition() + aim);
    // An approach factor of 0.5 with a free factor of 1.75 gives a plan speed of 0.875.
    SetPlanSpeed(*plan, GetApproachSpeedFactor() * (IsAimed() ? GetVariantFreeFactor(m_variant) : 1.0f));
    if (!player->GetController()) {
        SetPlanValue(*plan, kPlanValueMotionId, 7);
        SetPlanValue(*plan, kPlanValueGait, 2);
        SetPlanValue(*plan, kPlanValueComputerTackle, 1);
    }
    const bool accepted = SubmitPlan(*plan);
    if (accepted) {
        KeepPlanRef(plan);
        m_contactPhase = 1;
    }
    plan->Release();
    return accepted;
}

Character* PaTackle::GetPlanTarget() const {
    Player* player = GetPlayer();
    // Falls back in order from the real target to the ball's holder, its second holder, the
    // expected receiver and at last the tackler himself, so the plan names a character whenever
    // the tackle has a player.
    Character* target = m_pTarget != player ? m_pTarget : nullptr;
    if (!target && TheBall()) target = TheBall()->GetHolder() ? TheBall()->GetHolder() : TheBall()->GetSecondHolder();
    if (!target && ReceiverCore::m_pInstance) target = ReceiverCore::m_pInstance->GetWinner();
    return target ? target : player;
}

void PaTackle::FillTacklePlan(MotionUnit::CServerSidePlan& plan, const Vector3& ballPosition,
                              const Vector3& secondPosition, float contactTime) {
    // The player must exist, since he is used without a test; RequestDirectTackle and FillPlan
    // check him beforehand.
    Player* player = GetPlayer();
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanTackle);
    SetPlanValue(plan, kPlanValueSelection, GetActionKind());
    SetPlanTargetCharacter(plan, GetPlanTarget());
    SetPlanValue(plan, kPlanValueSkill, player->RollSkillLevel(kTackling));
    SetPlanValue(plan, kPlanValueMotionId, 7);
    SetPlanValue(plan, kPlanValueGait, 2);
    SetPlanValue(plan, kPlanValueApproach, 2);
    if (!player->GetController()) SetPlanValue(plan, kPlanValueComputerTackle, 1);
    if (CountsForStatistics()) SetPlanSpeed(plan, player->GetHurtTackleFactor());
    // A negative time means that the contact is not tied to a moment, and the plan is then marked
    // so instead of being given a time.
    if (contactTime >= 0.0f)
        SetPlanContactTime(plan, contactTime);
    else
        SetPlanValue(plan, kPlanValueNoContactTime, 1);
    SetPlanBallPoint(plan, ballPosition);
    SetPlanPoint(plan, secondPosition);
}

bool PaTackle::RequestDirectTackle(const Vector3& ballPosition, const Vector3& secondPosition, float contactTime) {
    Player* player = GetPlayer();
    if (!player) return false;
    // Tests the variant's whole half-angle and not GetArc, so a human's narrower aim does not
    // limit a direct tackle.
    const TackleArc def = MakeArc(BearingOf(player->GetOrientation()), GetVariantHalfAngle(m_variant));
    if (!IsBearingInArc(BearingOf(ballPosition - player->GetPosition()), def)) return false;
    if (!TestCandidatePosition(ballPosition)) return false;
    MotionUnit::CServerSidePlan* plan = CreatePlan(player);
    if (!plan) return false;
    plan->AddReference();
    FillTacklePlan(*plan, ballPosition, secondPosition, contactTime);
    const bool accepted = SubmitPlan(*plan);
    if (accepted) {
        KeepPlanRef(plan);
        // The ball point, the contact phase and the interruption are set only once the plan is
        // accepted; a refused request leaves the tackle as it was.
        m_vBall = ballPosition;
        m_contactPhase = 1;
        Interrupt(1);
    }
    plan->Release();
    return accepted;
}

bool PaTackle::TestCandidateTime(float time, float frameTime) {
    // The tolerance lets a candidate on the window's edge through in spite of float error. It is
    // smaller than the 3e-5 by which MakeTrajectory already widens the window.
    if (time < m_fWindowStart - 1e-5f || time > m_fWindowEnd + 1e-5f) return false;
    const int32_t variant = m_variant;
    // A human's foul may strike just at moments its animations really have contact, to within half
    // a frame. Without listed times any moment in the window will do.
    if (IsHumanTackler() && variant == kVariantFoul) {
        const TackleContactEntry* entry = ContactEntry(variant);
        if (!entry || entry->timeCount == 0) return true;
        for (int32_t i = 0; i < entry->timeCount; ++i)
            if (std::fabs(time - entry->times[i]) < frameTime * 0.5f) return true;
        return false;
    }
    // Thins out a computer's far candidates. With a latest contact of 0.5 s at 1/60 s a frame,
    // this starts after about 1.33 s; from there, candidates one frame apart pass at every third
    // frame. m_lastCandidateTime carries over between calls, so the times are expected in rising
    // order.
    if (!IsHumanTackler() && time > LatestContact(variant) + 50.0f * frameTime) {
        if (m_lastCandidateTime > kUnset && time - m_lastCandidateTime < 2.5f * frameTime) return false;
        m_lastCandidateTime = time;
    }
    return true;
}

bool PaTackle::TestCandidatePosition(const Vector3& ballPosition) const {
    const Player* player = GetPlayer();
    if (!player) return false;
    const int32_t role = player->GetActivityId();
    // The limit holds only for a player acting as keeper: his keeper tackles need the ball inside
    // his own penalty area and his other tackles need it outside. Anybody else may tackle
    // anywhere.
    if (role != CLASS_PRKEEPER && role != CLASS_PRKEEPERRCV) return true;
    const bool inside = referee::InOwnPenaltyArea(player->GetTeam(), ballPosition);
    return IsKeeperTackle() ? inside : !inside;
}

int32_t PaTackle::TestContactCandidate(Character* candidate, float& out) {
    // Only the ball is a candidate of a tackle: another character never is.
    if (!candidate || candidate->IsA(CLASS_PLAYER)) return 0;
    if (!IsForcedAccept()) return 0;
    if (!TestCandidatePosition(m_vBall)) return 0;
    // -1 asks for a contact without a set time, which FillPlan recognises by its sign.
    out = -1.0f;
    return 1;
}

// ---- Aimed tackles ----------------------------------------------------------------

int32_t PaAimedTackle::HasContactFailed() {
    if (!IsPostContactFrame()) return 0;
    const Player* player = GetPlayer();
    MotionUnit::CServerSidePlan* plan = player ? player->GetMotionHandle() : nullptr;
    if (!plan) return 0;
    // The contact has failed when its window is over. An interrupted tackle is judged by window 1
    // instead of window 0.
    return plan->GetContactWindow(IsInterrupted() ? 1 : 0) == 2 ? 1 : 0;
}

int32_t PaAimedTackle::IsReadyToCommit() {
    const bool open = InOpenPlay();
    // A lock time once found is kept. It comes from the predicted interception if there is one, or
    // else lies 0.5 s ahead when the ball is held in open play; otherwise the tackle cannot commit
    // yet.
    if (m_lockTime < 0.0f) {
        const ReceiverCore* core = ReceiverCore::m_pInstance;
        const Ball* ball = TheBall();
        if (core && core->GetWinner() && core->GetPredictedInterceptTime() < 9e19f)
            m_lockTime = core->GetPredictedInterceptTime();
        else if (open && ball && (ball->GetHolder() || ball->GetSecondHolder()))
            // A dribbler keeps the ball at his feet as its second holder:
            // he holds it as much as a player with the ball in his hands.
            m_lockTime = GetAiTime() + 0.5f;
        else
            m_lockTime = -1.0f;
    }
    if (m_lockTime < 0.0f) return 0;
    // Open play takes the ball where it is now, for the untimed attempt in FillPlan. Otherwise the
    // lock time must still be at least 0.01 s away.
    if (open)
        m_vBall = reception::BallPosition();
    else if (m_lockTime - GetAiTime() < 0.01f)
        return 0;
    // Set before the request so that collisions are already judged as tackle contact when the
    // motion starts.
    m_contactPhase = 1;
    return RequestContactMotion() ? 1 : 0;
}

void PaAimedTackle::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    SetPlanValue(plan, kPlanValueType, kBallPlayPlanTackle);
}

int32_t PaAimedTackle::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                                MotionUnit::CServerSidePlan*& out) {
    // Stays null for every answer except kFits, so the caller gets no plan from a failed attempt.
    out = nullptr;
    if (!GetPlayer()) return kGiveUp;
    const bool timed = attempt.time >= 0.0f;
    Vector3 ball = attempt.point;
    if (timed) {
        // The start of the window is tested apart from the rest, because a candidate that is too
        // early has a different answer from one that TestCandidateTime refuses.
        if (attempt.time < m_fWindowStart - 1e-5f) return kTooEarly;
        if (!TestCandidateTime(attempt.time, reception::FrameTime())) return kTooLate;
    } else {
        if (!IsForcedAccept()) return kGiveUp;
        ball = m_vBall;
    }
    if (!TestCandidatePosition(ball)) return kTooLate;
    FillTacklePlan(plan, ball, ball, timed ? attempt.time : -1.0f);
    if (!ValidatePlan(plan)) return kTooLate;
    out = &plan;
    return kFits;
}

void PaAimedTackle::MakeTrajectory() {
    const float frame = reception::FrameTime();
    // The 3e-5 on both ends keeps a candidate lying exactly on a frame inside the window.
    float from = WholeFrames(EarliestContact(m_variant), frame) - 3e-5f;
    float to = 5.0f;
    if (!InOpenPlay() && m_lockTime >= 0.0f) {
        // Time left until the latest allowed contact. With the lock at 10.0 s, 0.3 s allowed after
        // it and the clock at 9.5 s, this is 0.8 s; a human whose latest contact is 0.5 s is held
        // to 0.5.
        const float d = m_lockTime + m_maxTimeAfterReceiver - GetAiTime();
        if (d < 0.0f) {
            // The moment has passed: an end before the start makes the window empty, and the old
            // trajectory is dropped so that no candidate can come from it.
            SetWindow(0.0f, -1.0f);
            SetTrajectory(nullptr);
            m_bTrajectoryHeld = 0;
            return;
        }
        to = IsHumanTackler() ? std::fmin(d, LatestContact(m_variant)) : d;
        to = WholeFrames(to, frame) + 3e-5f;
    }
    if (from < 0.0f) from = 0.0f;
    SetWindow(from, to);
    SetTrajectory(GetTrajectoryWindow(from, to));
    m_bTrajectoryHeld = m_pTrajectory ? 1 : 0;
}

float PaOutfieldTackle::GetMaxTimeAfterReceiver() const {
    const Player* player = GetPlayer();
    const AbilityBlock* abilities = player ? player->GetAbilities() : nullptr;
    const SkillVariance& time = GetTackleTuning(GetTypeIndex()).maxTimeAfterReceiver;
    // Without abilities the player is treated as one of the lowest skill.
    return abilities ? time.Get(*abilities) : time.GetVarForMinSkill();
}

// ---- The block and the deliberate foul -------------------------------------------------

PaBlockTackle::PaBlockTackle(Player* player, Player* target) : OutfieldTackle(player, target) {
    // The variant is fixed at construction from the tackler's movement. Only a forward run needs
    // the ball's position to choose between standing and lunging.
    switch (GetBlockStance()) {
        case kStanceBacking: SetVariant(kVariantBlockBacking); break;
        case kStanceStanding: SetVariant(kVariantBlockStanding); break;
        default: {
            const float frame = reception::FrameTime();
            const Vector3 ball = BallAhead(WholeFrames(LatestContact(kVariantBlockStanding), frame));
            const float reachSq =
                TackleConfig::m_pInstance ? TackleConfig::m_pInstance->GetStandingBlockReachSq() : 0.0f;
            const Vector3 to = reception::Ground(ball - (player ? player->GetPosition() : ball));
            // Stands if the ball will be within reach at the standing block's latest contact, and
            // lunges otherwise. Without a configuration the reach is 0, so the result is the
            // lunge.
            SetVariant(to.LengthSquared() < reachSq ? kVariantBlockStanding : kVariantBlockLunging);
            break;
        }
    }
}

PaDeliberateFoul::PaDeliberateFoul(Player* player, Player* target) : OutfieldTackle(player, target) {
    SetVariant(kVariantFoul);
    if (player && target && target != player) {
        const Vector3 to = reception::Ground(target->GetPosition() - player->GetPosition());
        const float distance = to.Length();
        if (distance < 1.0f && distance > 0.0f) {
            const float cosine = to.Dot(GroundFacing(player)) / distance;
            // The close foul needs a target less than 1 away and between about 25 degrees (cosine
            // 0.906) and 135 degrees (cosine -0.707) off the facing. A man straight ahead or
            // behind gets the normal foul.
            if (cosine < 0.906308f && cosine > -0.707107f) SetVariant(kVariantFoulClose);
        }
    }
    // A foul begins as interrupted: Enter then gives the victim no warning time, and another
    // player's touch of the ball does not take the tackle off the tracker.
    Interrupt(1);
}

// Depends on the target and not on open play: a man standing or moving at 1.2 or slower can be
// fouled without a timed contact.
bool PaDeliberateFoul::IsForcedAccept() const {
    const Player* target = GetTarget();
    return target && target != GetPlayer() && target->GetSpeed() <= 1.2f;
}

// Unlike the aimed tackles, the foul needs no lock time and no ball within reach; it requests its
// motion at once.
int32_t PaDeliberateFoul::IsReadyToCommit() {
    m_contactPhase = 1;
    return RequestContactMotion() ? 1 : 0;
}

void PaDeliberateFoul::MakeTrajectory() {
    const float frame = reception::FrameTime();
    const float from = WholeFrames(EarliestContact(m_variant), frame) - 3e-5f;
    const float to = WholeFrames(LatestContact(m_variant), frame) + 3e-5f;
    SetWindow(from < 0.0f ? 0.0f : from, to);
    SetTrajectory(GetTrajectoryWindow(from < 0.0f ? 0.0f : from, to));
    m_bTrajectoryHeld = m_pTrajectory ? 1 : 0;
}

// ---- The keeper grab ------------------------------------------------------------------

void PaKeeperGrab::OnPossessionChanged(bool gained) {
    PaKeeperTackle::OnPossessionChanged(gained);
    // Losing the ball needs nothing beyond the base class; gaining it ends the contact part and
    // asks for the role of a keeper in possession.
    if (!gained) return;
    SetPostContact(true);
    if (Player* player = GetPlayer()) player->RequestRole(CLASS_PRKEEPERPOSSESSOR);
}

int32_t PaKeeperGrab::OnMotionEnded() {
    PaKeeperTackle::OnMotionEnded();
    Player* player = GetPlayer();
    // An interrupted grab leaves the keeper facing as he was.
    if (!IsInterrupted() && player && Pitch::m_pInstance) {
        // Along the goal line: across the pitch's length.
        player->SetOrientation(Vector3(0.0f, 0.0f, 1.0f, 0.0f));
    }
    return 1;
}

// ---- Factories and maps -------------------------------------------------------------

PaTackle* CreateTackle(int32_t type, Player* player, Player* target) {
    // Makes a new object on every call, and null for an unknown type, which the caller must check.
    switch (type) {
        case kTackleDeliberateFoul: return new PaDeliberateFoul(player, target);
        case kTackleBlock: return new PaBlockTackle(player, target);
        case kTackleHook: return new PaHookTackle(player, target);
        case kTackleSlide: return new PaSlideTackle(player, target);
        case kTackleKeeperGrab: return new PaKeeperGrab(player, target);
        case kTackleKeeperKnockAway: return new PaKeeperKnockAway(player, target);
        default: return nullptr;
    }
}

int32_t GetTackleTypeIndex(const PlayerAction* action) {
    // A null action and any class not listed answer as a block, so the result does not show
    // whether the action is a tackle at all; GetTackleCategory does, through kCategoryNone.
    if (!action) return kTackleBlock;
    switch (action->GetClassRecord().GetId()) {
        case CLASS_PAHOOKTACKLE: return kTackleHook;
        case CLASS_PASLIDETACKLE: return kTackleSlide;
        case CLASS_PADELIBERATEFOUL: return kTackleDeliberateFoul;
        case CLASS_PAKEEPERGRAB: return kTackleKeeperGrab;
        case CLASS_PAKEEPERKNOCKAWAY: return kTackleKeeperKnockAway;
        default: return kTackleBlock;
    }
}

int32_t GetTackleCategory(const PlayerAction* action) {
    if (!action || !action->IsA(CLASS_PATACKLE)) return kCategoryNone;
    return static_cast<const PaTackle*>(action)->GetCategory();
}

namespace {

template <typename T>
Object* Make(void* owner) {
    // The owner comes as an untyped pointer and is cast without a check, so it must have been
    // passed in as a Player pointer.
    return new T(static_cast<Player*>(owner));
}

// These records tie each concrete tackle's class id to its Make function, so a tackle can be
// created from its id alone. A new tackle class needs a record here besides its case in
// CreateTackle.
ClassRecord gBlockRecord(CLASS_PABLOCKTACKLE, &Make<PaBlockTackle>);
ClassRecord gHookRecord(CLASS_PAHOOKTACKLE, &Make<PaHookTackle>);
ClassRecord gSlideRecord(CLASS_PASLIDETACKLE, &Make<PaSlideTackle>);
ClassRecord gFoulRecord(CLASS_PADELIBERATEFOUL, &Make<PaDeliberateFoul>);
ClassRecord gGrabRecord(CLASS_PAKEEPERGRAB, &Make<PaKeeperGrab>);
ClassRecord gKnockAwayRecord(CLASS_PAKEEPERKNOCKAWAY, &Make<PaKeeperKnockAway>);

}  // namespace

}  // namespace Ai
