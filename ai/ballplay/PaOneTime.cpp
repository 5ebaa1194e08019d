#include "ai/ballplay/PaOneTime.h"

#include <cmath>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Arc.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/MathUtil.h"

namespace Ai {

namespace {

constexpr float kBallRadius = 0.108f;
// The heel strike's arc of target angles off the facing: 165 to 195 degrees.
constexpr float kHeelArcStart = 2.87980f;
constexpr float kHeelArcEnd = 3.40338f;
constexpr float kShotHeelFinishing = 0.86f;
constexpr float kShotHeelReach = 4.0f;
constexpr float kLoftedDistance = 30.0f;

float Heading(const Vector3& v) {
    float a = MathUtil::Atan2f(v.z, v.x);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

float Ability(const Player* player, int32_t id) {
    const AbilityBlock* block = player ? player->GetAbilities() : nullptr;
    return block ? GetBaseAbility(*block, id) : 0.0f;
}

}  // namespace

// ---- The strike kind --------------------------------------------------------

int32_t StrikeKindFor(float relativeAngle, bool footFlag, float finishing, float otherFoot, float groundDistance,
                      int32_t mode) {
    const Arc heel(kHeelArcStart, kHeelArcEnd);
    if (heel.Contains(relativeAngle)) {
        const bool heelStrike = mode == 0 || (finishing > kShotHeelFinishing && groundDistance < kShotHeelReach);
        if (heelStrike) return footFlag ? 9 : 8;
    }
    // The split between the two sides lies at 165 degrees, not at 180.
    const float side = (relativeAngle - kHeelArcStart) / kHeelArcStart;
    float bias = 1.0f - otherFoot;
    if (mode == 1) bias *= 0.08f;
    const float v = footFlag ? side + bias : side - bias;
    if (v < 0.0f) return 10;
    if (v > 0.0f) return 11;
    return footFlag ? 11 : 10;
}

int32_t ChooseStrikeKind(Player* player, const Vector3& target, int32_t mode) {
    const Vector3 position = player->GetPosition();
    const Vector3 d = target - position;
    const float relative = WrapAngleAdd(Heading(d), -Heading(player->GetOrientation()));
    const float ground = std::sqrt(d.x * d.x + d.z * d.z);
    return StrikeKindFor(relative, player->GetFootFlag(), Ability(player, kFinishing),
                         Ability(player, kAbilityWithOtherFoot), ground, mode);
}

// ---- The timed action -------------------------------------------------------

PaOneTime::PaOneTime(Player* player) : PlayerAction(player) { UseClass(CLASS_PAONETIME); }

void PaOneTime::SetContactKind(int32_t kind) {
    m_contactKind = kind;
    if (kind == 2 || kind < 0 || kind >= 7) m_unusualContact = 1;
}

void PaOneTime::Interrupt(int32_t value) {
    m_interrupted = uint8_t(value);
    m_pTargetCharacter = nullptr;
}

Vector3 PaOneTime::GetDirection() const { return m_direction; }

int32_t PaOneTime::IsPostContactFrame() const { return m_postContact ? 1 : 0; }

void PaOneTime::UseClass(int32_t classId) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

// ---- Passes -----------------------------------------------------------------

bool IsHeaderContact(int32_t contactKind) {
    return contactKind == 0 || contactKind == 1 || contactKind == 3 || contactKind == 5 || contactKind == 6;
}

PaPass::PaPass(Player* player, int32_t classId) : PaOneTime(player) { UseClass(classId); }

Player* PaPass::GetReceiver() const { return m_pReceiver; }

float PaPass::RecordLaunch(int32_t kind, float skill, float distance) {
    m_launchKind = kind;
    m_launchSkill = skill;
    m_launchDistance = distance;
    // A flight time that grows with the distance; the better the skill the
    // flatter and quicker the ball.
    return distance * (0.06f - 0.02f * skill);
}

float PaPass::SetUpHeaderLaunch(float skill, float distance) { return RecordLaunch(1, skill, distance); }

PaGroundPass::PaGroundPass(Player* player, int32_t classId) : PaPass(player) { UseClass(classId); }

PaAirPass::PaAirPass(Player* player, int32_t classId) : PaPass(player) {
    UseClass(classId);
    // An air pass is no knock-down.
    m_knockDown = 0;
}

int32_t PaAirPass::GetLoftKind() const {
    if ((m_target - m_origin).Length() >= kLoftedDistance || m_knockDown) return 2;
    return 0;
}

float PaAirPass::SetUpLaunch(float distance) {
    if (const Game* game = Game::m_pInstance) {
        const BallVec ball = game->GetBall().GetPhysics().GetPosition();
        m_origin = Vector3(ball.x, ball.y, ball.z, 1.0f);
    }
    m_target.y = m_origin.y;
    const bool header = IsHeaderContact(m_contactKind);
    if (m_origin.y <= kBallRadius || header) m_target.y = kBallRadius;
    const DistanceRange range = m_ranges[0];
    if (distance < range.min) distance = range.min;
    if (distance > range.max) distance = range.max;
    Player* player = GetPlayer();
    if (header) {
        const float skill = (Ability(player, kHeadingJump) + Ability(player, kHeadingAccuracy)) * 0.5f;
        return SetUpHeaderLaunch(skill, distance);
    }
    float bonus = 0.0f;
    const uint8_t position = player ? player->GetPositionCode() : uint8_t(0);
    if (position == 3 || position == 4) bonus = 0.5f;
    else if (position == 5) bonus = 0.25f;
    const float skill = bonus + 0.25f * Ability(player, kPassingAccuracy) + 0.25f * Ability(player, kPassingVision);
    return SetUpKickLaunch(skill, distance);
}

float PaAirPass::SetUpKickLaunch(float skill, float distance) { return RecordLaunch(2, skill, distance); }

void PaAirPass::SetRanges() {
    // Headers reach less far than kicks.
    if (IsHeaderContact(m_contactKind)) {
        m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 25.0f};
    } else {
        m_ranges[0] = m_ranges[1] = DistanceRange{10.0f, 55.0f};
    }
}

// ---- The defensive clearance ------------------------------------------------

PaDefensiveClearance::PaDefensiveClearance(Player* player) : PaAirPass(player, CLASS_PADEFENSIVECLEARANCE) {}

void PaDefensiveClearance::SetRanges() {
    if (m_contactKind == 0) {
        m_ranges[0] = m_ranges[1] = DistanceRange{5.0f, 17.0f};
        m_eventKind = 14;
    } else {
        m_ranges[0] = m_ranges[1] = DistanceRange{40.0f, 60.0f};
    }
}

Vector3 ChooseClearancePoint(const ClearanceSetting& setting, Random& random) {
    const Vector3& origin = setting.origin;
    const float base = setting.defendsPositiveEnd ? kPi : 0.0f;
    // 0 up to 10 m inside the touchline, 1 from 2 m beyond it.
    const float lo = setting.halfWidth - 10.0f, hi = setting.halfWidth + 2.0f;
    float z = std::fabs(origin.z);
    if (z < lo) z = lo;
    if (z > hi) z = hi;
    const float t = (z - lo) / (hi - lo);
    const float r = random.GetFloat((1.0f - t) * 0.2f);
    float angle = origin.x * origin.z > 0.0f ? WrapAngleAdd(base, -r) : WrapAngleAdd(base, r);
    Arc reach(setting.facing, setting.facing);
    reach.Widen(2.0943952f);
    angle = reach.Clamp(angle);
    const Vector3 u(std::cos(angle), 0.0f, std::sin(angle), 0.0f);
    float length = (setting.range.min + setting.range.max) * 0.5f;
    // The clearance stops short of the line 20 m into the opponents' half. A
    // player already beyond it (or facing away from it) is not held to it:
    // that limit would send the ball backwards.
    const float line = setting.defendsPositiveEnd ? -20.0f : 20.0f;
    if (u.x != 0.0f) {
        const float limit = (line - origin.x) / u.x;
        if (limit > 0.0f && limit < length) length = limit;
    }
    const float k = 0.95f + random.GetFloat(0.09999996f);
    Vector3 out = origin + u * (length * k);
    out.y = 0.0f;
    out.w = origin.w;
    return out;
}

void PaDefensiveClearance::ChooseTarget(Vector3& out) {
    Player* player = GetPlayer();
    ClearanceSetting setting;
    setting.origin = m_origin;
    setting.facing = player ? Heading(player->GetOrientation()) : 0.0f;
    setting.defendsPositiveEnd = player && player->GetTeam() && player->GetTeam()->GetPitchEnd() == 1;
    setting.halfWidth = Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 34.0f;
    setting.range = m_ranges[0];
    out = ChooseClearancePoint(setting, Random::FloatGenerator());
}

// ---- Special moves, the shot, control ---------------------------------------

PaSpecialPass::PaSpecialPass(Player* player, int32_t classId) : PaOneTime(player) { UseClass(classId); }

PaShot::PaShot(Player* player, int32_t classId) : PaOneTime(player) { UseClass(classId); }

void PaShot::SetTarget(const Vector3& target, float power) {
    m_target = target;
    m_power = power;
    Player* player = GetPlayer();
    if (player) {
        m_origin = player->GetPosition();
        m_strikeKind = ChooseStrikeKind(player, target, 1);
    }
    m_launch.SetEndpoints(BallVec(m_origin.x, m_origin.y, m_origin.z, 1.0f),
                          BallVec(target.x, target.y, target.z, 1.0f));
}

PaControl::PaControl(Player* player) : PaOneTime(player) { UseClass(CLASS_PACONTROL); }

// ---- Factories --------------------------------------------------------------

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gGroundPassRecord(CLASS_PAGROUNDPASS, &Make<PaGroundPass>);
ClassRecord gThroughPassRecord(CLASS_PATHROUGHGROUNDPASS, &Make<PaThroughGroundPass>);
ClassRecord gKnockDownRecord(CLASS_PAKNOCKDOWN, &Make<PaKnockDown>);
// The keeper's passes made by id carry the keeper's own records, as the ones
// his distribution builds do.
ClassRecord gKeeperGroundPassRecord(CLASS_PAKEEPERGROUNDPASS, &Make<PaKeeperGroundPass>);
ClassRecord gAirPassRecord(CLASS_PAAIRPASS, &Make<PaAirPass>);
ClassRecord gClearanceRecord(CLASS_PADEFENSIVECLEARANCE, &Make<PaDefensiveClearance>);
ClassRecord gKeeperAirPassRecord(CLASS_PAKEEPERAIRPASS, &Make<PaKeeperAirPass>);
ClassRecord gCrossRecord(CLASS_PACROSS, &Make<PaCross>);
ClassRecord gKnockAheadRecord(CLASS_PAKNOCKAHEAD, &Make<PaKnockAhead>);
ClassRecord gSpinFeintRecord(CLASS_PASPINFEINT, &Make<PaSpinFeint>);
ClassRecord gStepOverRecord(CLASS_PASTEPOVER, &Make<PaStepOver>);
ClassRecord gShimmyRecord(CLASS_PASHIMMY, &Make<PaShimmy>);
ClassRecord gShotRecord(CLASS_PASHOT, &Make<PaShot>);

}  // namespace

}  // namespace Ai
