/*
 * Carries a pass from its set-up to the kick. A set-up method notes where the ball lies, settles
 * on a receiver or a bare direction, places the target and starts a contact motion. While that
 * motion runs, regular updates re-aim the target and call the receiver to it; at the strike frame
 * the aim is corrected once more, a flight time and spin are worked out and the ball is kicked.
 * The start point, target, flight time and the flags for struck, launched and interrupted are
 * shared by all these steps, so the start has to be taken before a target is placed and the target
 * before a motion is chosen. A pass that is broken off before its strike gives its receiver back,
 * and one that waits too long ends itself and lets the ball go.
 */
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/ReceptionSupport.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PassAssessmentLink.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/PossessorRoles.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/PlayerSwitcher.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/EventManager.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Also the height given to targets on the ground, so that the ball's centre and not its underside
// is aimed there.
constexpr float kBallRadius = 0.108f;
// One degree in radians: a tolerance of 25 degrees becomes about 0.436.
constexpr float kDegrees = 0.017453292f;
constexpr float kReceiverTolerance = 0.66f;
// Seconds between two re-aims while the pass waits for its strike; contact kind 2 uses the shorter
// interval below.
constexpr float kRetargetEvery = 0.3f;
constexpr float kRetargetEveryKindTwo = 0.1f;
constexpr float kGroundPassDistance = 14.5f;
// Metres the target is drawn back towards the ball when the pass is to be met in front of the
// receiver.
constexpr float kShortOfReceiver = 1.5f;
// Seconds ahead that the lane check looks: a player the ball would reach later than this is left
// out.
constexpr float kLaneHorizon = 0.5f;
// The most a pass turns off its line to get round a player in its way: a
// pass turned 40 degrees round a player half a metre off missed its receiver
// and, played back, ran on into its own goal.
constexpr float kMaxLaneTurn = 0.35f;
// The runner's lead: the flight and the run settle within a few rounds
// (the ball is several times faster than he is); a contact further off
// than this is not waited for.
constexpr int32_t kLeadRounds = 4;
constexpr float kLeadLongestWait = 1.0f;

using reception::Ground;
using reception::GroundUnit;

float Ability(const Player* player, int32_t id, float fallback = 0.0f) { return GetBaseAbility(player, id, fallback); }

// The angle on the ground from the x axis towards z, kept in 0 to 2 pi because atan2 gives
// negative values for negative z: (0, 0, -1) gives 4.712, not -1.571.
float Heading(const Vector3& v) {
    float a = std::atan2(v.z, v.x);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

// Turns about the vertical, a positive angle taking x towards z, so (1, 0, 0) turned a quarter
// becomes (0, 0, 1). Height and w pass through unchanged.
Vector3 Turn(const Vector3& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Vector3(v.x * c - v.z * s, v.y, v.x * s + v.z * c, v.w);
}

bool IsSetPieceState() {
    const Game* game = Game::m_pInstance;
    const ClassRecord* state = game ? GetClassRecord(game->GetStateId()) : nullptr;
    return state && state->IsA(CLASS_GSSETPIECE);
}

// The x of the goal line the player's team attacks.
float AttackedGoalX(const Player* player) {
    // Half of a 105 metre pitch stands in while there is no pitch. A team at end 1 attacks
    // negative x; a player without a team is treated as attacking positive x.
    const float half = Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 52.5f;
    const Team* team = player ? player->GetTeam() : nullptr;
    return team && team->GetPitchEnd() == 1 ? -half : half;
}

// The distance along the unit ground direction from the start to the
// pitch's lines shrunk by the margin, and whether it leaves through a
// touchline. Negative when the start lies outside.
float DistanceToEdge(const Vector3& start, const Vector3& u, float margin, bool& touchline) {
    const float halfL = (Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 52.5f) - margin;
    const float halfW = (Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 34.0f) - margin;
    // Tested first, since from outside the lines the divisions below could give negative or
    // misleading distances; callers read the -1 as no answer.
    if (std::fabs(start.x) > halfL || std::fabs(start.z) > halfW) return -1.0f;
    // An axis along which the direction hardly moves keeps this huge distance, so the other axis
    // decides. From the centre of a 105 by 68 pitch with margin 1, direction (0.6, 0, 0.8) gives
    // 85.8 along x and 41.25 along z: the touchline comes first, at 41.25.
    float tx = 9e20f, tz = 9e20f;
    if (u.x > 1e-6f) tx = (halfL - start.x) / u.x;
    if (u.x < -1e-6f) tx = (-halfL - start.x) / u.x;
    if (u.z > 1e-6f) tz = (halfW - start.z) / u.z;
    if (u.z < -1e-6f) tz = (-halfW - start.z) / u.z;
    touchline = tz < tx;
    return tz < tx ? tz : tx;
}

}  // namespace

bool IsHeaderContact(int32_t contactKind) {
    return contactKind == 0 || contactKind == 1 || contactKind == 3 || contactKind == 5 || contactKind == 6;
}

// ---- Construction ------------------------------------------------------------------

PaPass::PaPass(Player* player, int32_t classId) : PaOneTime(player) {
    // The most specific class is set here because nearly every choice in the methods below is made
    // by asking IsA.
    UseClass(classId);
    m_mayKnockOn = 1;
    m_ranges[0] = m_ranges[1] = DistanceRange{kUnset, kUnset};
    // The two attributes are averaged and scaled by a hundredth in one step: 80 and 60 give 0.7.
    if (const uint8_t* raw = player ? player->GetRawAttributes() : nullptr)
        m_fSkill = (float(raw[kKickPower]) + float(raw[kPassingAccuracy])) * 0.005f;
    // The passer's formation point on the ground; left at the origin (unset)
    // until his formation position has worked one out.
    if (const FormationPosition* position = player ? player->GetFormationPos() : nullptr) {
        const Vector3& home = position->GetTarget();
        // Compared with half the unset mark, so that a coordinate still holding the mark is told
        // from a real one without an exact float comparison.
        if (home.x > kUnset * 0.5f && home.z > kUnset * 0.5f) m_vHome = Vector3(home.x, 0.0f, home.z, 1.0f);
    }
}

// The action owns its assessment. Exit destroys it too and clears the pointer, so it is not
// destroyed a second time here.
PaPass::~PaPass() { DestroyPassAssessment(m_pAssessment); }

Player* PaPass::GetReceiver() const { return m_pReceiver; }

// Sets the receiver and his ball control together, so that the skill belongs to the player named;
// without a receiver the skill takes the kNever mark.
void PaPass::SetReceiver(Player* receiver) {
    m_pReceiver = receiver;
    m_fReceiverSkill = receiver ? Ability(receiver, kBallControl, 0.5f) : kNever;
}

// Returned with w at 1, which marks a point; SetUpToPoint reads a vector with w at 0 as a
// direction. Without a ball the pitch's origin comes back.
Vector3 PaPass::BallPoint() {
    const Ball* ball = reception::GetBall();
    if (!ball) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = ball->GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

float PaPass::FramesPerSecond() const {
    const float frame = GameServices::Program().GetSecondsPerFrame();
    // A frame time of zero would divide by zero, so 60 frames a second is assumed then.
    return frame > 0.0f ? 1.0f / frame : 60.0f;
}

// Passes of these classes keep the target they were set up with during updates, have no time limit
// on their strike, and do not release the receiver on exit. They also bypass PaOneTime::Enter, so
// Enter does part of its own work for them.
bool PaPass::IsSetPieceVariant() const {
    return IsA(CLASS_PASETPIECEGROUNDPASS) || IsA(CLASS_PATHROWIN) || IsA(CLASS_PASETPIECEAIRPASS) ||
           IsA(CLASS_PAGOALKICK) || IsA(CLASS_PASETPIECECROSS) || IsA(CLASS_PAKEEPERGROUNDPASS);
}

void PaPass::RecordLaunch(int32_t kind, float skill, float distance) {
    m_launchKind = kind;
    m_launchSkill = skill;
    m_launchDistance = distance;
}

float PaPass::SetUpHeaderLaunch(float skill, float distance) {
    RecordLaunch(1, skill, distance);
    // The low row for a knock-down played to somebody or met with the body
    // (the motion plays the plain style); the high row otherwise.
    const bool low = IsA(CLASS_PAKNOCKDOWN) &&
                     (m_pReceiver || m_nContactKind == 1 || m_nContactKind == 3 || m_nContactKind == 6);
    return FlightTimeFromTable(distance, low);
}

// Returns the flight time in seconds for a ball kicked over this distance. RunnerLeadPoint calls
// it with trial distances before the real strike, so it must bear being called several times for
// one pass.
float PaPass::SetUpLaunch(float distance) {
    return GroundPassTime(Ability(GetPlayer(), kKickPower, 0.5f), false, distance, 0.0f, FramesPerSecond());
}

float PaPass::GetGroundPassDistance() const {
    // A plain ground pass has a fixed length; the through pass and the knock-down are excluded
    // first and take the middle of their range, 20 metres for a range of 10 to 30.
    if (IsA(CLASS_PAGROUNDPASS) && !IsA(CLASS_PATHROUGHGROUNDPASS) && !IsA(CLASS_PAKNOCKDOWN))
        return kGroundPassDistance;
    const DistanceRange range = GetSpeedRange();
    return (range.min + range.max) * 0.5f;
}

void PaPass::SetAngleTolerance() {
    const Player* passer = GetPlayer();
    const float vision = Ability(passer, kPassingVision);
    const PlayerRole* role = passer ? passer->GetCurrentRole() : nullptr;
    // A set-piece taker's cone runs from 2 to 5 degrees with his vision; for others both ends of
    // the span are 20, so vision changes nothing. A taker with vision 0.5 gets 3.5 degrees, or 8.5
    // when he has a controller.
    float degrees = role && role->IsA(CLASS_PRSETPIECETAKER) ? vision * (5.0f - 2.0f) + 2.0f
                                                              : vision * (20.0f - 20.0f) + 20.0f;
    if (passer && passer->GetController()) degrees += 5.0f;
    m_fAngleTolerance = degrees * kDegrees;
}

// ---- Set-ups ---------------------------------------------------------------------

void PaPass::TakeStart() {
    // Every set-up calls this before it searches for a receiver or measures a direction, because
    // both start from m_origin and the search also needs the angle tolerance set here.
    m_origin = BallPoint();
    m_vBallPosA = m_origin;
    m_vStartPoint = m_origin;
    m_fLastRetargetTime = GetAiTime();
    SetAngleTolerance();
    // The contact time is a moment on the AI clock and is turned into a wait from now; a contact
    // already past counts as no wait.
    m_fTimeToContact = m_bContactMotionPending ? m_fContactTime - GetAiTime() : 0.0f;
    if (m_fTimeToContact < 0.0f) m_fTimeToContact = 0.0f;
}

// Picks the team-mate nearest in angle to the direction, inside the tolerance cone and a stretched
// distance range. Null means nobody fits, and SetUpTowards then aims along the bare direction.
Player* PaPass::FindReceiverInCone(const Vector3& direction) const {
    const Player* passer = GetPlayer();
    const Team* team = passer ? passer->GetTeam() : nullptr;
    if (!team) return nullptr;
    // A human's pass: the human receiver choice of his ball-use context.
    auto* context = static_cast<BallUserTactics*>(passer->GetBallUserContext());
    // The check that the context is not a CPU one is what justifies the cast to the user class
    // below.
    if (context && !context->IsCpu()) {
        Vector3 target;
        const int32_t index = static_cast<UserBallUserTactics*>(context)->ChooseHumanPassReceiver(
            const_cast<PaPass*>(this), direction, m_fPower, target);
        // The choice comes back as an index into the team, so an index outside it is read as no
        // receiver.
        return index >= 0 && index < team->GetPlayerCount() ? team->GetPlayer(index) : nullptr;
    }
    const Vector3 u = GroundUnit(direction);
    if (u.LengthSquared() == 0.0f) return nullptr;
    // Held at half a turn, since beyond pi the cosine rises again and a wider tolerance would
    // narrow the cone.
    const float cosine = std::cos(m_fAngleTolerance < kPi ? m_fAngleTolerance : kPi);
    const DistanceRange range = m_ranges[1].max > 0.0f ? m_ranges[1] : GetSpeedRange();
    Player* best = nullptr;
    // Starting from the cone's edge makes one comparison serve for both fitting and being best.
    // With 20 degrees the edge is 0.940; a mate 10 metres ahead and 3 to the side scores 0.958 and
    // is taken. On a tie the later player wins.
    float bestCosine = cosine;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        Player* mate = team->GetPlayer(i);
        if (!mate || mate == passer) continue;
        const Vector3 to = Ground(mate->GetPosition() - m_origin);
        const float d = to.Length();
        // Mates within a metre are skipped, which also keeps the division below away from zero.
        // The range is widened at both ends: 10 to 30 admits mates from 5 to 36 metres.
        if (d < 1.0f || (range.max > 0.0f && (d < range.min * 0.5f || d > range.max * 1.2f))) continue;
        const float c = to.Dot(u) / d;
        if (c >= bestCosine) bestCosine = c, best = mate;
    }
    return best;
}

// Replaces the assessment held and, if it succeeds, the target. On failure m_target is left as it
// was, so the callers put the receiver's own position or a point along the direction in its place.
// The start and m_fPower have to be set beforehand.
bool PaPass::CreateAssessment() {
    if (!m_pReceiver) return false;
    DestroyPassAssessment(m_pAssessment);
    m_pAssessment = nullptr;
    Vector3 target;
    if (!AssessPassTarget(*this, m_pReceiver, m_fPower, m_pAssessment, target)) return false;
    target.y = kBallRadius;
    target.w = 1.0f;
    m_target = target;
    return true;
}

// Places a target along m_direction for a pass without an assessed receiver. If the pitch ends too
// soon on that line, the direction is turned slightly and the distance shortened.
void PaPass::ChooseTarget(Vector3& out) {
    const bool air = IsA(CLASS_PAAIRPASS);
    const DistanceRange speed = GetSpeedRange();
    float d = air ? (speed.min + speed.max) * 0.5f : GetGroundPassDistance();
    const float b = air ? speed.min : m_ranges[1].min;
    Vector3 u = GroundUnit(m_direction);
    if (u.LengthSquared() == 0.0f) u = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    const Player* passer = GetPlayer();
    const PlayerRole* role = passer ? passer->GetCurrentRole() : nullptr;
    // Set-piece takers and crosses keep the full distance and the given direction, with no regard
    // to the pitch's edge.
    if ((role && role->IsA(CLASS_PRSETPIECETAKER)) || IsA(CLASS_PACROSS)) {
        out = m_origin + u * d;
        if (!IsA(CLASS_PATHROWIN)) out.y = kBallRadius;
        out.w = 1.0f;
        return;
    }
    // The pitch must reach k times as far as the target. A ground pass of 14.5 metres with k at
    // 1.6 needs 23.2 metres of room before it is left alone.
    const float k = air ? 2.1f + Random::FloatGenerator().GetFloat(0.3f) : 1.6f + Random::FloatGenerator().GetFloat(0.1f);
    bool touchline = false;
    float margin = 1.0f;
    float edge = DistanceToEdge(m_origin, u, margin, touchline);
    // A ball lying within the outer metre counts as outside the shrunk pitch, so the true lines
    // are tried. If it is beyond those as well, the distance stays negative and the pass is not
    // adjusted.
    if (edge < 0.0f) edge = DistanceToEdge(m_origin, u, margin = 0.0f, touchline);
    if (edge >= 0.0f && edge < d * k) {
        // The sign of the product tells which way round leads away from the line. Heading mostly
        // along the pitch at a touchline, (0.9, 0, 0.44) has a positive product and turns by -6
        // degrees, which lowers its z; at a goal line the signs are reversed.
        const float product = u.x * u.z;
        if (touchline && std::fabs(u.x) > 0.7f)
            u = Turn(u, product > 0.0f ? -0.1047198f : 0.1047198f);
        else if (!touchline && std::fabs(u.x) < 0.7f)
            u = Turn(u, product > 0.0f ? 0.1047198f : -0.1047198f);
        // Measured again, as the turned direction meets the edge elsewhere.
        edge = DistanceToEdge(m_origin, u, margin, touchline);
        // The lower bound comes first and the pass's own length caps it. With d at 14.5 and k at
        // 1.6, an edge at 16 metres gives a target at 10; if b is 12, the edge is raised to 19.2
        // and the target lies at 12.
        if (edge < b * k) edge = b * k;
        if (edge > d * k) edge = d * k;
        d = edge / k;
        // Stored so that the direction agrees with the target and a later call starts from the
        // turned line.
        m_direction = u;
    }
    out = m_origin + u * d;
    out.y = kBallRadius;
    out.w = 1.0f;
}

// Sets up a pass from a direction. A receiver fixed earlier is kept, otherwise one is sought in
// the cone. Returns 0, with no motion started, when the pass should open a one-two that cannot
// start now.
int32_t PaPass::SetUpTowards(const Vector3& direction, float power) {
    Vector3 u = GroundUnit(direction);
    Player* passer = GetPlayer();
    // A clearance ignores the direction asked for and goes straight towards the attacked goal
    // line.
    if (IsA(CLASS_PADEFENSIVECLEARANCE))
        u = Vector3(AttackedGoalX(passer) > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f);
    // A zero direction falls back on the passer's facing and then on the x axis, so the code below
    // has a unit vector to work with.
    if (u.LengthSquared() == 0.0f && passer) u = GroundUnit(passer->GetOrientation());
    if (u.LengthSquared() == 0.0f) u = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    m_direction = u;
    m_fPower = power;
    m_fRunLead = -1.0f;
    if (!m_bReceiverFixed) m_pReceiver = nullptr;
    TakeStart();
    Player* found = m_bReceiverFixed ? m_pReceiver : FindReceiverInCone(u);
    SetReceiver(found);
    // The assessment may move the target off the direction asked for, so the direction is taken
    // again from the target.
    if (found && CreateAssessment()) {
        m_targetFlags = kTargetAssessed | (IsAirPass() ? 0 : kTargetNamed);
        m_direction = GroundUnit(m_target - m_origin);
    } else {
        // The receiver is dropped before the target is chosen: a pass whose assessment failed goes
        // along the direction to nobody, and the flag keeps the two cases apart.
        SetReceiver(nullptr);
        ChooseTarget(m_target);
        m_targetFlags = found ? kTargetFailedAssessment : kTargetAlongDirection;
    }
    // A requested retarget skips the one-two check.
    if (!m_bRetargetRequested && !CheckOneTwo()) return 0;
    StartContactMotion();
    if (m_followUpFlag) Retarget();
    return 1;
}

int32_t PaPass::SetUpToPoint(const Vector3& point, float power) {
    Player* passer = GetPlayer();
    // A point at the unset mark means none was given, so the passer's facing is used.
    if (point.x <= kUnset * 0.5f) return SetUpTowards(passer ? passer->GetOrientation() : m_direction, power);
    // A w of 0 marks a direction, not a place.
    if (point.w == 0.0f) return SetUpTowards(point, power);
    m_fPower = power;
    m_fRunLead = -1.0f;
    SetReceiver(nullptr);
    TakeStart();
    m_target = point;
    // A throw-in keeps the height asked for; other passes aim at a ball lying on the ground.
    m_target.y = IsA(CLASS_PATHROWIN) ? point.y : kBallRadius;
    m_target.w = 1.0f;
    m_direction = GroundUnit(m_target - m_origin);
    if (m_direction.LengthSquared() == 0.0f && passer) m_direction = GroundUnit(passer->GetOrientation());
    m_targetFlags = kTargetAlongDirection;
    StartContactMotion();
    return 1;
}

// Sets up a pass to a named player. He must not be null, since his position is read once the
// one-two check has passed. On a return of 0 the start and receiver have already been replaced,
// but no motion has begun.
int32_t PaPass::SetUpToReceiver(Player* receiver, float power) {
    m_targetFlags = kTargetNamed;
    m_fRunLead = -1.0f;
    TakeStart();
    SetReceiver(receiver);
    if (!CheckOneTwo()) return 0;
    m_direction = GroundUnit(receiver->GetPosition() - m_origin);
    m_fPower = power;
    if (LeadsOneTwoRunner()) {
        m_target = RunnerLeadPoint();
        // If the lead point falls on the ball itself it gives no direction, and the one towards
        // the receiver stands.
        if (Ground(m_target - m_origin).LengthSquared() > 0.0f) m_direction = GroundUnit(m_target - m_origin);
    } else if (!CreateAssessment()) {
        // No target from the assessment: the receiver's own position.
        m_target = receiver->GetPosition();
        m_target.y = kBallRadius;
        m_target.w = 1.0f;
    }
    StartContactMotion();
    return 1;
}

// Sets up a pass a given distance ahead of a receiver along his run. Returns 0 with nothing
// changed for a missing receiver, the passer himself or a run without direction.
int32_t PaPass::SetUpToReceiverAlong(Player* receiver, const Vector3& run, float lead, float power) {
    const Vector3 u = GroundUnit(run);
    if (!receiver || receiver == GetPlayer() || u.LengthSquared() == 0.0f) return 0;
    m_targetFlags = kTargetNamed;
    m_bReceiverFixed = 1;
    TakeStart();
    SetReceiver(receiver);
    if (!CheckOneTwo()) return 0;
    m_fPower = power;
    m_vRun = u;
    // A lead of zero or more marks this kind of pass, while the other set-ups write -1; a negative
    // lead is therefore raised to 0.
    m_fRunLead = lead > 0.0f ? lead : 0.0f;
    PlaceAlongRun();
    StartContactMotion();
    return 1;
}

// Measured from where the receiver stands now, so each call carries the target along with him: at
// x 10, z 5 with a run along x and a lead of 4, the target is x 14, z 5. A receiver must be set.
void PaPass::PlaceAlongRun() {
    const Vector3 at = m_pReceiver->GetPosition();
    m_target = Vector3(at.x + m_fRunLead * m_vRun.x, kBallRadius, at.z + m_fRunLead * m_vRun.z, 1.0f);
    const Vector3 way = Ground(m_target - m_origin);
    m_direction = way.LengthSquared() > 0.0f ? GroundUnit(way) : m_vRun;
}

// Sets up a full-power pass to one player, who is then fixed for the rest of it. Ground passes go
// on to SetUpToReceiver; air passes are aimed here, as some get a sideways error before the motion
// starts.
int32_t PaPass::PassTo(Player* receiver) {
    Player* passer = GetPlayer();
    if (!receiver || receiver == passer)
        return SetUpTowards(passer ? passer->GetOrientation() : m_direction, 1.0f);
    m_bReceiverFixed = 1;
    m_fRunLead = -1.0f;
    if (!IsAirPass()) return SetUpToReceiver(receiver, 1.0f);
    SetReceiver(receiver);
    if (!CheckOneTwo()) return 0;
    m_fPower = 1.0f;
    m_targetFlags = kTargetNamed;
    TakeStart();
    m_direction = GroundUnit(receiver->GetPosition() - m_origin);
    if (!CreateAssessment()) {
        m_target = receiver->GetPosition();
        m_target.y = kBallRadius;
        m_target.w = 1.0f;
    }
    if (m_nContactKind == 2 || m_aimFlags[1]) {
        // The kick's sideways error: wider for a longer ball and a less
        // accurate passer.
        Random& random = Random::FloatGenerator();
        // The ground direction turned by a quarter, so the error moves the target across the line
        // of the pass.
        const Vector3 side(-m_direction.z, 0.0f, m_direction.x, 0.0f);
        const float distance = Ground(m_target - m_origin).Length();
        const float accuracy = Ability(passer, kPassingAccuracy, 0.5f);
        const float variance = 1.0f + (2.0f - 1.0f) * (1.0f - accuracy);
        // Two independent draws between -1 and 1. For 40 metres and an accuracy of 0.5 the first
        // adds up to 2 metres either way and the second up to 0.075, so the distance outweighs the
        // skill on long balls.
        const float error = (random.GetFloat(2.0f) - 1.0f) * 0.05f * distance +
                            (random.GetFloat(2.0f) - 1.0f) * 0.05f * variance;
        m_target = m_target + side * error;
    }
    StartContactMotion();
    return 1;
}

// ---- The contact motion ----------------------------------------------------------

void PaPass::StartContactMotion() {
    Player* passer = GetPlayer();
    if (!passer) return;
    // The strike kind is chosen from the target, which is why the set-ups place the target before
    // they call this.
    m_strikeKind = IsA(CLASS_PADEFENSIVECLEARANCE) ? 12 : ChooseStrikeKind(passer, m_target, 0);
    if (!m_bStartedWithoutBall) {
        // The ball at the feet: the pass motion, struck when its frame comes
        // (or, without one, once its time has passed).
        m_bFixedContact = 1;
        m_vContactPoint = BallPoint();
        // Gives the pass a contact time even if the plan below is not accepted.
        m_fContactTime = GetAiTime() + 0.3f;
        m_bContactMotionPending = 1;
        StartPassMotion();
        return;
    }
    // A pass followed by another action plans its contact around that action instead of asking for
    // an ordinary contact motion.
    if (m_followUpFlag) {
        PlanContact();
        return;
    }
    RequestContactMotion();
}

// Builds and offers the plan for striking a ball already at the feet. The reference added here is
// handed to AdoptIfValid, which gives it up whether or not the plan is taken.
int32_t PaPass::StartPassMotion() {
    Player* passer = GetPlayer();
    if (!passer) return 0;
    MotionUnit::CServerSidePlan* plan = CreatePlan(passer);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanRequestedPass);
    SetPlanValue(*plan, kPlanValueSelection, m_nContactKind);
    SetPlanValue(*plan, kPlanValueDetail, m_strikeKind);
    SetPlanValue(*plan, kPlanValueStrikeDetail, GetLoftKind());
    SetPlanValue(*plan, kPlanValueMotionId, m_nMotionId);
    const Vector3 ball = BallPoint();
    // The plan's point is the spot on the ground under the ball, hence the height of 0.
    SetPlanPoint(*plan, Vector3(ball.x, 0.0f, ball.z, 1.0f));
    plan->SetVectorParam(MotionUnit::kParamBallSecond, m_target);
    // The plan wants seconds from now, while m_fContactTime is a moment on the AI clock.
    SetPlanContactTime(*plan, m_fContactTime - GetAiTime());
    return AdoptIfValid(plan);
}

// Uses up the caller's reference. A caller must not touch the plan afterwards unless it holds a
// reference of its own.
int32_t PaPass::AdoptIfValid(MotionUnit::CServerSidePlan* plan) {
    int32_t kept = 0;
    if (ValidatePlan(*plan)) {
        AdoptStrikePlan(plan);
        kept = 1;
    }
    plan->Release();
    return kept;
}

// Plans the contact for a pass with a follow-up action, and returns 0 without one. Unlike
// StartPassMotion it prepares and keeps the plan itself and marks the contact as pending.
int32_t PaPass::PlanContact() {
    Player* passer = GetPlayer();
    PlayerAction* followUp = GetFollowUpAction();
    if (!passer || !followUp) return 0;
    MotionUnit::CServerSidePlan* plan = CreatePlan(passer);
    plan->AddReference();
    SetPlanValue(*plan, kPlanValueType, kBallPlayPlanRequestedPass);
    SetPlanValue(*plan, kPlanValueSelection, m_nContactKind);
    SetPlanTargetCharacter(*plan, passer);
    SetPlanValue(*plan, kPlanValueStrikeDetail, GetLoftKind());
    SetPlanValue(*plan, kPlanValueOutOfReach, 1);
    SetPlanValue(*plan, kPlanValueSubclass52, 1);
    SetPlanValue(*plan, kPlanValueFlag, 0);
    SetPlanValue(*plan, kPlanValueMotionId, 5);
    SetPlanSpeed(*plan, 1.0f);
    SetPlanPoint(*plan, BallPoint());
    int32_t kept = 0;
    if (ValidatePlan(*plan)) {
        PreparePlan(*plan);
        // The plan is kept before the local reference is released below; the other way round it
        // could be gone by the time it is stored.
        KeepPlanRef(plan);
        m_bContactMotionPending = 1;
        m_bApproachFirst = 0;
        kept = 1;
    }
    plan->Release();
    return kept;
}

void PaPass::MakeTrajectory() {
    // For these contact kinds a player without a controller gets no contact earlier than 0.2
    // seconds: a window starting at 0.05 moves to 0.2, while a controlled player keeps 0.05.
    if (m_nContactKind == 0 || m_nContactKind == 1 || m_nContactKind == 3) {
        const Player* owner = GetPlayer();
        const bool featured = owner && Game::m_pInstance && owner->GetController();
        if (!featured && m_fWindowStart < 0.2f) m_fWindowStart = 0.2f;
    }
    const float from = m_fWindowStart > 0.0f ? m_fWindowStart : 0.2f;
    // An end still at the kNever mark is unset, and the search then stops at 5 seconds.
    const float to = m_fWindowEnd < kNever ? m_fWindowEnd : 5.0f;
    SetTrajectory(GetTrajectoryWindow(from, to));
    m_bTrajectoryHeld = m_pTrajectory ? 1 : 0;
}

// ---- The receiver ----------------------------------------------------------------

bool PaPass::MayTellReceiver() const {
    // He is told once for each pass; a pass with a follow-up action and a receiver fixed with the
    // value 2 are left out.
    if (!m_pReceiver || m_bReceiverTold || m_followUpFlag || m_bReceiverFixed == 2) return false;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    // A controlled player who is already receiving is left to it, so his reception is not
    // restarted under him.
    if (m_pReceiver->GetController() && core && core->IsReceiver(m_pReceiver)) return false;
    return !IsSetPieceState();
}

void PaPass::TellReceiver() {
    if (!MayTellReceiver()) return;
    if (m_pReceiver->IsKeeper()) return;
    // A reception he is already in has to end before he is given a new receiver role.
    if (ReceiverCore::m_pInstance && ReceiverCore::m_pInstance->IsReceiver(m_pReceiver))
        GameServices::BallPlay().ReleaseReceiver(m_pReceiver, 0);
    m_bReceiverTold = 1;
    auto* role = new PrReceiver(m_pReceiver);
    m_pReceiver->SetRole(role);
}

void PaPass::MoveReceiverToTarget() {
    if (!m_pReceiver) return;
    // Set even when he is not moved below: a one-two runner and a controlled player make their own
    // way.
    m_bReceiverMoving = 1;
    if (m_bOneTwoPass || m_pReceiver->GetController()) return;
    m_pReceiver->SetTargetPosition(m_target, kReceiverTolerance);
    const bool through = IsA(CLASS_PATHROUGHGROUNDPASS);
    // A through pass is run on to at full pace, other passes at 0.65.
    m_pReceiver->RequestMovement(through ? 1.0f : 0.65f, PrReceiver::kMotionId, 0, 0);
}

// Works out how long the receiver needs to reach the target, with -1 when there is none. Strike
// calls it before SetUpLaunch so that a flight time can be matched to it.
void PaPass::SetReceiverTarget() {
    if (!m_pReceiver) {
        m_fReceiverTime = -1.0f;
        return;
    }
    float time = -1.0f;
    if (MotionUnit::CServerSidePlan* plan = m_pReceiver->GetMotionHandle())
        if (!GetPlanValue(*plan, kPlanValueContactTime, time)) time = -1.0f;
    // Without a contact time in his plan, a straight run at top speed is assumed: 12 metres at 8
    // metres a second take 1.5 seconds.
    if (time < 0.0f) {
        const float speed = m_pReceiver->GetMaxSpeed();
        time = speed > 0.0f ? Ground(m_target - m_pReceiver->GetPosition()).Length() / speed : 0.0f;
    }
    // A margin for the receiver to be there first, so the 1.5 seconds become 1.7; through passes
    // and passes with either aim flag go without it.
    if (!IsA(CLASS_PATHROUGHGROUNDPASS) && !m_aimFlags[0] && !m_aimFlags[1]) time += 0.2f;
    m_fReceiverTime = time;
}

// True when this through pass is the return ball of a tracked one-two: its passer is the player
// due to return the ball and its receiver the runner. Such a pass is aimed ahead of the run
// without an assessment.
bool PaPass::LeadsOneTwoRunner() const {
    if (!m_pReceiver || !IsA(CLASS_PATHROUGHGROUNDPASS)) return false;
    const Player* passer = GetPlayer();
    Team* team = passer ? passer->GetTeam() : nullptr;
    if (!team) return false;
    const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    return oneTwo.IsActive() && oneTwo.GetReturnPasser() == passer && oneTwo.GetRunner() == m_pReceiver;
}

// Finds where runner and ball arrive together. The flight depends on the distance and the distance
// on the flight, so they are worked out in turn, starting from a flight of 0.
Vector3 PaPass::RunnerLeadPoint() {
    const Vector3 at = Ground(m_pReceiver->GetPosition());
    const Vector3 velocity = Ground(m_pReceiver->GetDirection()) * m_pReceiver->GetSpeed();
    const float now = GetAiTime();
    // Until the contact the runner goes on running, so this wait is added to the flight in every
    // round.
    float wait = m_fContactTime > now ? m_fContactTime - now : 0.0f;
    if (wait > kLeadLongestWait) wait = kLeadLongestWait;
    // The flight is the class's own for each trial target, without the
    // receiver's time (the lead is what that time is measured to).
    const Vector3 keptTarget = m_target;
    const float keptTime = m_fReceiverTime;
    m_fReceiverTime = 0.0f;
    float flight = 0.0f;
    Vector3 lead = at;
    for (int32_t round = 0; round < kLeadRounds; ++round) {
        // A runner 10 metres off, going straight away at 6 metres a second from a ball averaging
        // 15, with no wait, gives leads of 10, 14, 15.6 and 16.24 metres; the exact meeting lies
        // at 16.67.
        lead = at + velocity * (wait + flight);
        lead.y = kBallRadius;
        lead.w = 1.0f;
        m_target = lead;
        flight = SetUpLaunch(Ground(lead - m_origin).Length());
    }
    // The target and receiver time were borrowed for the trials and are put back; the caller
    // decides what to do with the point returned.
    m_target = keptTarget;
    m_fReceiverTime = keptTime;
    return lead;
}

void PaPass::ReleaseReceiver() {
    // Only before the strike is his role taken back: once the ball is on its way he still has to
    // receive it.
    if (m_bReceiverTold && !m_bStruck && m_pReceiver) {
        const ReceiverCore* core = ReceiverCore::m_pInstance;
        if (!(core && core->IsReceiver(m_pReceiver))) {
            const PlayerRole* role = m_pReceiver->GetCurrentRole();
            const PlayerRole* pending = m_pReceiver->GetPendingRole();
            // His role is refreshed only if he still has, or is about to get, the receiver role,
            // so that another task given to him meanwhile is not disturbed.
            if ((role && role->IsA(CLASS_PRRECEIVER)) || (pending && pending->IsA(CLASS_PRRECEIVER)))
                m_pReceiver->RefreshRole();
        }
    }
    m_bReceiverTold = 0;
    // Lets AimAtStrike take its direction from the plan if the pass is still struck without him.
    m_bReceiverReleased = 1;
    m_pReceiver = nullptr;
    // Negative flags mean unset and are cleared first, since -1 has every bit set and adding one
    // would leave it negative.
    m_targetFlags = (m_targetFlags < 0 ? 0 : m_targetFlags) | kTargetAssessed;
}

void PaPass::ForceLock() {
    m_bLocked = 1;
    m_bRetargetRequested = 0;
    m_bOneTwoPass = 0;
}

bool PaPass::GetAimPoint(Vector3& out) const {
    if (!m_bHasAimPoint) return false;
    out = m_vAimPoint;
    return true;
}

void PaPass::SetAimPoint(const Vector3& point) {
    m_vAimPoint = point;
    m_bHasAimPoint = 1;
}

// Notes a request that UpdatePass carries out, without waiting for the usual interval. Before the
// action has started, when its start time is still -1, it is accepted only for a ground pass with
// a receiver.
void PaPass::RequestRetarget(int32_t index, int32_t mode) {
    const bool started = std::fabs(GetStartTime() + 1.0f) > 1e-5f;
    if (!started && !(IsA(CLASS_PAGROUNDPASS) && m_pReceiver)) return;
    m_nReceiverIndex = index;
    m_nRetargetMode = mode;
    m_bRetargetRequested = 1;
}

void PaPass::Retarget() {
    // Stamped before the branches, so that the interval starts again whichever of them returns.
    m_fLastRetargetTime = GetAiTime();
    m_bRetargetRequested = 0;
    if (LeadsOneTwoRunner()) {
        m_target = RunnerLeadPoint();
        return;
    }
    if (m_targetFlags == kTargetAlongDirection || (m_targetFlags & kTargetAlongDirection) != 0) {
        ChooseTarget(m_target);
        return;
    }
    if (m_pReceiver && IsAlongRun()) {
        PlaceAlongRun();
        return;
    }
    if (m_pReceiver && m_pAssessment) {
        Vector3 target;
        // The assessment held is brought up to date from the aim point, if one was set, or from
        // the last target. If that fails, a new assessment is made below, and failing that the
        // receiver's own position is used.
        if (ReassessPassTarget(*m_pAssessment, m_origin, m_bHasAimPoint ? m_vAimPoint : m_target, target)) {
            m_target = target;
            m_target.y = kBallRadius;
            m_target.w = 1.0f;
            return;
        }
    }
    if (m_pReceiver && !CreateAssessment()) {
        m_target = m_pReceiver->GetPosition();
        m_target.y = kBallRadius;
        m_target.w = 1.0f;
    }
}

void PaPass::UpdatePass() {
    if (m_bInterrupted || m_bTimedMode) return;
    // Does its work on every second frame only.
    if (Clock::m_pInstance && (Clock::m_pInstance->GetFrameCount() & 1) != 0) return;
    const float now = GetAiTime();
    const float every = m_nContactKind == 2 ? kRetargetEveryKindTwo : kRetargetEvery;
    // A negative flag value means no target has been set up yet. As Update and UpdateAfterRole
    // both come here, the time since the last retarget also keeps one from following straight on
    // another.
    if (m_targetFlags >= 0 && !m_bStruck && (m_bRetargetRequested || now - m_fLastRetargetTime >= every) &&
        !IsSetPieceVariant())
        Retarget();
    if (!m_pReceiver) return;
    TellReceiver();
    const PlayerRole* role = m_pReceiver->GetCurrentRole();
    // He is sent to the target once he has taken up the receiver role; a fixed receiver is not
    // moved from here.
    if (role && role->IsA(CLASS_PRRECEIVER) && !m_bReceiverFixed) MoveReceiverToTarget();
}

// ---- Entry, steps, exit -----------------------------------------------------------

void PaPass::Enter() {
    if (IsSetPieceVariant())
        PlayerAction::Enter();
    else
        PaOneTime::Enter();
    const Player* passer = GetPlayer();
    m_bStartedWithBall = passer && passer->HasBall() ? 1 : 0;
    if (IsSetPieceVariant()) {
        if (Ball* ball = reception::GetBall()) ball->AddBallUser(this);
        // These passes did not go through PaOneTime::Enter, so their plan is submitted here unless
        // that has been done.
        if (!m_bPlanSubmitted && m_pPlan) m_bPlanSubmitted = SubmitPlan(*m_pPlan) ? 1 : 0;
    }
    // A pass set up as a one-two ends any pair still tracked and starts its
    // own with the receiver.
    Team* team = passer ? passer->GetTeam() : nullptr;
    // The old pair is stopped before UpdatePass and the new one started after it, because the
    // update may still change the target or leave the pass without a receiver.
    if (m_bOneTwoStarted && team) team->GetOneTwoTracker().Stop(0);
    UpdatePass();
    if (m_bOneTwoStarted && team && m_pReceiver) {
        team->GetOneTwoTracker().Start(m_nOneTwoKind, GetPlayer(), m_pReceiver);
        m_bOneTwoPass = 1;
    }
}

// Says whether the set-up may go on. A negative kind asks for no one-two and passes at once;
// otherwise the tracker must be able to start the pair. The result is only noted here, and Enter
// starts the pair.
bool PaPass::CheckOneTwo() {
    m_bOneTwoStarted = 0;
    if (m_nOneTwoKind < 0 || !m_pReceiver) return true;
    Player* passer = GetPlayer();
    Team* team = passer ? passer->GetTeam() : nullptr;
    if (!team || !team->GetOneTwoTracker().CanStart(passer, m_pReceiver)) return false;
    m_bOneTwoStarted = 1;
    return true;
}

void PaPass::Exit() {
    // After a strike the receiver is kept, as he still has to meet the ball.
    if (!m_bStruck && !IsSetPieceVariant()) ReleaseReceiver();
    DestroyPassAssessment(m_pAssessment);
    m_pAssessment = nullptr;
    PaOneTime::Exit();
}

void PaPass::CheckMissedStrike() { StrikeIfFrameMissed(BallPoint()); }

void PaPass::LetGoOfUnstruckBall(Player* passer) {
    Ball* ball = reception::GetBall();
    if (!passer || !ball) return;
    // He may have lost the ball in the meantime, and then there is nothing to let go of.
    if (ball->GetHolder() != passer && ball->GetSecondHolder() != passer) return;
    PlayerRole* role = passer->GetCurrentRole();
    // A keeper in possession keeps the ball. The check also justifies the cast to PrPossessor
    // below.
    if (!role || !role->IsA(CLASS_PRPOSSESSOR) || role->IsA(CLASS_PRKEEPERPOSSESSOR)) return;
    platform::Printf("AI: pass by %d never struck: the ball is let go\n", int(passer->GetPlayerId()));
    static_cast<PrPossessor*>(role)->ReleaseBall();
    // Follows the release, so that his next role is chosen when he no longer has the ball.
    passer->RefreshRole();
}

void PaPass::Update() {
    UpdatePass();
    CheckMissedStrike();
    // A pass that never comes to its strike (its contact never timed, the
    // ball back at his feet after a block) would hold its passer for ever,
    // and with him the ball: nobody else may play it while he is its winner.
    const float elapsed = GetElapsedTime(GetAiTime());
    bool givenUp = false;
    if (!m_bStruck && !m_bInterrupted && !IsSetPieceVariant() && elapsed > kUnstruckLimit) {
        m_bInterrupted = 1;
        // Both flags are needed to reach the ending below; a pass interrupted but not locked goes
        // on to PaOneTime::Update.
        m_bLocked = 1;
        givenUp = true;
    }
    if (m_bInterrupted && m_bLocked && !m_bStruck) {
        // Fetched before Finish, so that nothing has to be asked of the action once it has ended.
        Player* passer = GetPlayer();
        Finish();
        // The ball he could not strike (lying under his body, say) is let
        // go: kept, his next choice met the same ball, failed the same way
        // and held it for the rest of the half.
        if (givenUp) LetGoOfUnstruckBall(passer);
        return;
    }
    PaOneTime::Update();
}

int32_t PaPass::UpdateUserControlled() {
    Update();
    return 1;
}

void PaPass::UpdateAfterRole() {
    UpdatePass();
    PaOneTime::UpdateAfterRole();
}

void PaPass::Reposition(int32_t mode) {
    (void)mode;
    ReleaseReceiver();
}

void PaPass::Interrupt(int32_t value) {
    // An interrupt with value 0 leaves the receiver with the pass.
    if (value) ReleaseReceiver();
    PaOneTime::Interrupt(value);
}

void PaPass::OnInterruptedStrike() {
    ReleaseReceiver();
    PaOneTime::OnInterruptedStrike();
}

// Reached when the motion comes to its strike frame. An interrupted pass is not played and gives
// its receiver back; otherwise the ball is struck once, however often this is called.
int32_t PaPass::OnBallStrikeFrame(float first, float second) {
    (void)first, (void)second;
    if (m_bInterrupted) {
        OnInterruptedStrike();
        return 1;
    }
    if (m_nContactKind == 3) {
        Vector3 point;
        float time = 0.0f;
        // For this contact kind the ball is set on the motion's strike point first, because Strike
        // takes the start of the pass from the ball's position.
        if (GetStrikeData(Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.0f, point, time))
            if (Ball* ball = reception::GetBall()) ball->GetPhysics().SetPosition(BallVec(point.x, point.y, point.z, 1.0f));
    }
    // The strike frame meets the ball: the pass is played here, and the
    // release frame that follows finds it struck.
    if (!m_bStruck) {
        Strike();
        m_bStruck = 1;
        m_postContact = 1;
    }
    return 1;
}

int32_t PaPass::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    const Game* game = Game::m_pInstance;
    // Once play is dead or a cutscene runs the pass will not be played as meant, so its receiver
    // is freed before the question is passed on.
    if (game && (game->GetStateId() == CLASS_GSDEADBALL || game->GetStateId() == CLASS_GSCUTSCENE)) ReleaseReceiver();
    return PaOneTime::CanLeaveTeamRole(classId, handOverTime);
}

// ---- The strike ------------------------------------------------------------------------

void PaPass::AimAtStrike() {
    if (m_bInterrupted || m_bTimedMode) return;
    const Player* passer = GetPlayer();
    if (m_pReceiver) {
        Retarget();
        TellReceiver();
    }
    Vector3 facing;
    // A pass whose receiver was released is aimed along the way the plan faces, at the usual
    // distance held within the second range.
    if (!m_pReceiver && m_bReceiverReleased && m_pPlan && GetPlanDirection(*m_pPlan, facing)) {
        Vector3 u = GroundUnit(facing - (passer ? passer->GetPosition() : m_origin));
        if (u.LengthSquared() > 0.0f) {
            const DistanceRange speed = GetSpeedRange();
            float d = IsA(CLASS_PAAIRPASS) ? (speed.min + speed.max) * 0.5f : GetGroundPassDistance();
            if (m_ranges[1].max > 0.0f) d = d < m_ranges[1].min ? m_ranges[1].min : (d > m_ranges[1].max ? m_ranges[1].max : d);
            m_target = BallPoint() + u * d;
            m_target.y = kBallRadius;
            m_target.w = 1.0f;
        }
    }
    if (m_pReceiver && AimsShortOfReceiver()) {
        // The target is drawn back along the line to the ball, so a pass of 20 metres is aimed at
        // 18.5.
        const Vector3 back = GroundUnit(m_origin - m_target);
        m_target = m_target + back * kShortOfReceiver;
    }
    if (!IsA(CLASS_PACROSS) && !IsA(CLASS_PADEFENSIVECLEARANCE) && m_ranges[1].max > 0.0f) {
        const Vector3 along = Ground(m_target - m_origin);
        const float d = along.Length();
        if (d > 0.0f) {
            const Vector3 u = along * (1.0f / d);
            float clamped = d;
            if (d > m_ranges[1].max) clamped = m_ranges[1].max;
            if (d < m_ranges[1].min) {
                bool touchline = false;
                // A pass that is too short is lengthened to the minimum, but not over the pitch's
                // edge: with a minimum of 10 and the edge 8 metres away, one of 6 becomes 8.
                const float edge = DistanceToEdge(m_origin, u, 0.0f, touchline);
                clamped = edge > 0.0f && edge < m_ranges[1].min ? edge : m_ranges[1].min;
            }
            // The direction above lies on the ground, so the target's own height is put back after
            // the clamp.
            const float height = m_target.y;
            m_target = m_origin + u * clamped;
            m_target.y = height;
            m_target.w = 1.0f;
        }
    }
}

// Returns the natural spin for the flight from start to target, not the velocity itself. It needs
// m_fFlightTime to be set.
Vector3 PaPass::LaunchTowards() {
    const Vector3 velocity = LaunchVelocity(m_origin, m_target, m_fFlightTime, IsA(CLASS_PAAIRPASS),
                                            GameServices::Program().GetSecondsPerFrame());
    return NaturalSpin(velocity);
}

void PaPass::LimitSpin(const Vector3& natural) {
    float factor = 0.0f;
    // The first match decides, so the cross is asked for before the wider pass classes.
    if (m_nContactKind == 0 || m_nContactKind == 5)
        factor = 0.1f;
    else if (IsA(CLASS_PACROSS))
        factor = 1.2f;
    else if (IsA(CLASS_PAAIRPASS))
        factor = 1.0f;
    else if (IsA(CLASS_PAGROUNDPASS))
        factor = 1.2f;
    const float ability = Ability(GetPlayer(), kPassingAccuracy, 0.5f);
    // A draw between -0.3 and 0.3.
    const float r = Random::FloatGenerator().GetFloat(0.6f) - 0.3f;
    m_vSpin = LimitSpinDeviation(m_vSpin, natural, factor, ability, r);
}

void PaPass::Launch() {
    ComputeLaunch();
    // Where the launch has already been made, the spin from ComputeLaunch stands as it is.
    if (m_bLaunched) return;
    LimitSpin(LaunchTowards());
}

// Turns the pass aside when a player of either team would soon be in its way. Each such player is
// placed where the ball would meet him and becomes a blocked sector of angles, and TurnToFreeLane
// finds a turn past them.
void PaPass::CheckPassLane() {
    const Player* passer = GetPlayer();
    Game* game = Game::m_pInstance;
    if (!passer || !game || m_fFlightTime <= 0.0f) return;
    const Vector3 line = Ground(m_target - m_origin);
    const float d = line.Length();
    if (d < 0.5f) return;
    const Vector3 u = line * (1.0f / d);
    const float passAngle = Heading(u);
    // The ball is taken at 1.7 times its mean speed over the whole pass: 17 metres in one second
    // count as 28.9 metres a second.
    const float v = 1.7f * d / m_fFlightTime;
    // Room for two teams of eleven; the loop below stops at the same number.
    float centres[22], halves[22];
    int32_t count = 0;
    for (int32_t side = 0; side < 2; ++side) {
        Team* team = game->GetTeam(side);
        if (!team) continue;
        for (int32_t i = 0; i < team->GetPlayerCount() && count < 22; ++i) {
            const Player* p = team->GetPlayer(i);
            if (!p || p == passer || p == m_pReceiver) continue;
            const Vector3 offset = Ground(p->GetPosition() - m_origin);
            const Vector3 velocity = Ground(p->GetDirection()) * p->GetSpeed();
            // Nobody as fast as the ball along its line ever meets it.
            const float closing = v - velocity.Dot(u);
            if (closing <= 0.0f) continue;
            // The moment the ball draws level with him: 8 metres ahead and running on at 2 metres
            // a second before a ball at 22, he is reached after 8 / 20 = 0.4 seconds, inside the
            // horizon.
            const float t = offset.Dot(u) / closing;
            if (t <= 0.0f || t > kLaneHorizon) continue;
            const Vector3 meet = offset + velocity * t;
            const float along = meet.Dot(u);
            // The cross product with the unit line gives his distance to its side. More than a
            // metre away, or beyond the target, he does not block the pass.
            const float across = std::fabs(meet.x * u.z - meet.z * u.x);
            if (across > 1.0f || along > d) continue;
            const float distance = meet.Length();
            if (distance <= 0.0f) continue;
            centres[count] = Heading(meet);
            // Half the angle covered by a body half a metre to each side: at 5 metres about 0.1
            // radians, and wider the nearer he is.
            halves[count] = FastArcTangent(0.5f / distance);
            ++count;
        }
    }
    const float turn = TurnToFreeLane(passAngle, centres, halves, count, kMaxLaneTurn);
    if (turn != 0.0f) {
        // Turned about the start point, so the pass keeps its length and the flight time already
        // worked out still fits.
        const Vector3 turned = Turn(m_target - m_origin, turn);
        m_target = m_origin + turned;
        m_target.w = 1.0f;
    }
}

void PaPass::OnStrike() {
    // Launch fills in the spin that SetupGroundPass is given, so it has to come first.
    Launch();
    Ball* ball = reception::GetBall();
    if (!ball) return;
    m_launch.SetupGroundPass(ball->GetPhysics(), BallVec(m_target.x, 0.0f, m_target.z, 1.0f), m_fFlightTime,
                             BallVec(m_vSpin.x, m_vSpin.y, m_vSpin.z, 0.0f), 0);
}

// Plays the ball. The order matters: start, aim, receiver's time, flight time, lane and launch
// each use what the step before has set. Without a passer, his ball-use context or a ball, nothing
// is kicked.
void PaPass::Strike() {
    Player* passer = GetPlayer();
    Ball* ball = reception::GetBall();
    if (!passer || !passer->GetBallUserContext() || !ball) return;
    PlayerSwitcher::ResetAll();
    // Read afresh, as the ball may have moved since the set-up.
    m_origin = BallPoint();
    if (!m_bLaunched) AimAtStrike();
    SetReceiverTarget();
    m_fFlightTime = SetUpLaunch(Ground(m_target - m_origin).Length());
    // At least one frame, because the lane check and the event divide by the flight time or give
    // up on zero.
    if (m_fFlightTime <= 0.0f) m_fFlightTime = GameServices::Program().GetSecondsPerFrame();
    // Comes after the flight time, from which the check takes the ball's speed.
    if (!m_bLaunched && !IsA(CLASS_PACROSS) && !IsA(CLASS_PATHROUGHGROUNDPASS)) CheckPassLane();
    OnStrike();
    passer->EmitStrikeEvent(this, m_strikeKind);
    // A pass is kicked, not struck: the ball leaves the passer (no second
    // holder stays on it), so the post-update starts the reception at once.
    ball->Kick(this, m_launch);
    // The defenders judge the flight the ball has just been given.
    GameServices::TeamPlay().NotifyShot(passer);
    EmitBallKicked();
    m_bLaunched = 1;
    // A second strike by the same action is not counted again.
    if (!m_bTallied) {
        m_bTallied = 1;
        ball->GetPassTally().OnPassStruck(GetClassRecord().GetId(), passer, m_pReceiver, m_fFlightTime);
    }
    // The flight time as the ball will fly it: its sample nearest the target.
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    // The launch may not match the planned time exactly, so the time is read back from the
    // predicted flight. This follows the event and the tally, which carry the planned value.
    physics.FindClosestSample(BallVec(m_target.x, m_target.y, m_target.z, 1.0f), &sample, &distance, false);
    if (sample >= 0) m_fFlightTime = physics.GetTimeOfSample(sample);
}

// Plays a pass at once, without waiting for a strike frame. Returns 0, with no ball played, if the
// set-up refuses.
int32_t PaPass::StrikeNow(const Vector3& direction, PaOneTime* source) {
    m_bLaunched = 1;
    SetContactKind(2);
    if (source) {
        m_vStartPoint = source->GetContactPoint();
        m_fSpeedScale = source->GetSpeedScale();
    }
    if (!SetUpTowards(direction, 1.0f)) return 0;
    // Cleared for the strike, because Strike leaves out the aiming and the lane check while it is
    // set.
    m_bLaunched = 0;
    Strike();
    // The pass is closed by hand here, since no strike frame will do it; otherwise the time limit
    // in Update would treat it as never struck.
    m_bLaunched = 1;
    m_bLocked = 1;
    m_bStruck = 1;
    m_postContact = 1;
    return 1;
}

void PaPass::EmitBallKicked() {
    if (m_eventKind == kNoEvent) return;
    const Player* passer = GetPlayer();
    if (!passer) return;
    BallKickedEvent event{};
    event.playerId = passer->GetPlayerId();
    event.team = passer->GetTeamIndex();
    event.kickKind = m_eventKind;
    if (auto* tactics = static_cast<BallUserTactics*>(passer->GetBallUserContext())) {
        const Vector3 nearest = tactics->GetMemory().GetNearestOpponentNow();
        const Vector3 use = tactics->GetMemory().GetBallUsePoint();
        // Cut to whole metres, so 7.9 is sent as 7; -1 means no opponent is known.
        event.nearestOpponent = nearest.x < kNever * 0.5f ? int32_t(Ground(nearest - use).Length()) : -1;
    }
    event.noReceiver = m_pReceiver ? 0 : 1;
    event.start = m_origin;
    event.target = m_target;
    event.receiverId = m_pReceiver ? m_pReceiver->GetPlayerId() : int16_t(-1);
    // The mean speed over the pass: 20 metres in 1.25 seconds give 16 metres a second.
    event.ballSpeed = m_fFlightTime > 0.0f ? (m_target - m_origin).Length() / m_fFlightTime : 0.0f;
    EventManager::ms_instance.Emit(event);
}

}  // namespace Ai
