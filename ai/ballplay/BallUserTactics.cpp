/*
 * Keeps each ball user's picture of the match up to date and, for computer sides, turns it into
 * one stored ball-use decision. Update advances a clock shared by all listed objects and lets one
 * of them evaluate per tick, the others only idling. An evaluation refreshes the memory, then the
 * sight records, classifies the ball and, for a computer side, runs the decision tree, whose
 * result ChooseAction copies out later. The turn list, clock and area option table are static, so
 * StaticInit must run before ReadSection has anywhere to store options.
 */
#include "ai/ballplay/BallUserTactics.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ChosenActionRecord.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Shifts negative angles by a full turn, so headings run from 0 to two pi, measured from +x
// towards +z. For z = -1 and x = 0, minus half pi becomes one and a half pi.
float Heading(float z, float x) {
    float a = MathUtil::Atan2f(z, x);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

}  // namespace

// ---- Vision -----------------------------------------------------------------

const SkillVariance BallUserVision::ms_range(kPassingVision, 40.0f, 50.0f);
// A full angle in degrees; UpdateSkillValues stores half of it in radians, so 180 degrees is kept
// as half pi.
const SkillVariance BallUserVision::ms_fieldOfView(kPassingVision, 180.0f, 340.0f);
const SkillVariance BallUserVision::ms_nearRadius(kPassingVision, 4.0f, 10.0f);

// An owner without a player or abilities gets the lowest-skill figures, so the three values are
// set on either path.
void BallUserVision::UpdateSkillValues() {
    const Player* player = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    const AbilityBlock* abilities = player ? player->GetAbilities() : nullptr;
    if (!abilities) {
        m_range = ms_range.GetVarForMinSkill();
        m_halfFieldOfView = ms_fieldOfView.GetVarForMinSkill() * kDegreesToRadians * 0.5f;
        m_nearRadius = ms_nearRadius.GetVarForMinSkill();
        return;
    }
    m_range = ms_range.Get(*abilities);
    m_halfFieldOfView = ms_fieldOfView.Get(*abilities) * kDegreesToRadians * 0.5f;
    m_nearRadius = ms_nearRadius.Get(*abilities);
}

// The distance includes the height difference, while the angle uses the ground axes only.
int32_t BallUserVision::CanSee(float& distance, float& angle, const Vector3& viewer, const Vector3& other) const {
    const Vector3 d = other - viewer;
    distance = d.Length();
    angle = Heading(d.z, d.x);
    return 1;
}

void BallUserVision::RefreshSightRecords() {
    Player* user = m_pOwner ? m_pOwner->GetPlayer() : nullptr;
    const Game* game = Game::m_pInstance;
    if (!user || !game) return;
    const Vector3 facing = user->GetOrientation();
    // The scalar facing is updated here by the sight step; the facing vector is set separately in
    // EvaluateShared.
    m_pOwner->SetFacing(Heading(facing.z, facing.x));
    const Vector3 viewer = user->GetPosition();
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        // The clamp keeps the index within the number of players per side that the memory is built
        // for, even if a team lists more.
        const int32_t count = team->GetPlayerCount() < BallUserTactics::kPlayersPerSide
                                  ? team->GetPlayerCount()
                                  : BallUserTactics::kPlayersPerSide;
        for (int32_t i = 0; i < count; ++i) {
            Player* other = team->GetPlayer(i);
            // The user gets no sight record of himself, and empty team slots are skipped without
            // shifting the indices of the others.
            if (!other || other == user) continue;
            float distance = 0.0f, angle = 0.0f;
            const Vector3 position = other->GetPosition();
            if (!CanSee(distance, angle, viewer, position)) continue;
            const Vector3 velocity = other->GetDirection() * other->GetSpeed();
            m_pOwner->GetMemory().Observe(i, side, position, velocity, distance, angle);
        }
    }
}

// ---- Tactics ----------------------------------------------------------------

BallUserTactics* BallUserTactics::ms_instances[kMaxInstances] = {};
// The first ms_count entries of the list are packed without gaps and the rest are null; each
// insertion and removal must keep it so, because an object's position decides its turn.
int16_t BallUserTactics::ms_count = 0;
BallUserTactics::TurnClock BallUserTactics::ms_clock;
// One flat block with kMaxAreaOptions slots per area; ms_areaCounts tells how many slots of each
// area are filled.
BallUserTactics::AreaOption* BallUserTactics::ms_pAreaOptions = nullptr;
int32_t BallUserTactics::ms_areaCounts[kAreaCount] = {};

namespace {

// The order must match the Area enum, because AreaIndex returns the position in this array as the
// area's number.
const char* const kAreaNames[BallUserTactics::kAreaCount] = {"WD", "CD", "WM", "CM", "WA", "CA", "GK", "GO"};
// The order must match OptionType, because ReadSection stores the position found here as the type.
const char* const kOptionTypeNames[] = {"Pass", "Shoot", "KeepBall", "BeatPlayer", "DribbleTowardsGoal"};

const char* Attribute(XmlNode* node, const char* name) {
    XmlNode* attribute = node ? node->GetAttribute(name) : nullptr;
    return attribute ? attribute->AttributeValue() : nullptr;
}

// Height is ignored, so a player under a high ball counts as close to it.
float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

}  // namespace

// A missing player or team falls through to the computer's tactics. The caller receives a new
// object.
BallUserTactics* BallUserTactics::Create(Player* player) {
    const Team* team = player ? player->GetTeam() : nullptr;
    if (team && team->HasHumanControllers()) return new UserBallUserTactics(player);
    return new CpuBallUserTactics(player);
}

// Only the picture and the turn place move across; a computer's decision and the touch history
// start afresh. The old object is not deleted here, and the const_cast is needed because handing
// over its place clears its listed flag.
BallUserTactics* BallUserTactics::Remake(Player* player, const BallUserTactics& old) {
    BallUserTactics* made = Create(player);
    made->Assign(old);
    made->TakeReferencesFrom(old);
    made->TakeListPlaceFrom(const_cast<BallUserTactics&>(old));
    return made;
}

void BallUserTactics::TakeListPlaceFrom(BallUserTactics& old) {
    if (!old.m_bListed) return;
    // Made while the old one still stood in the list, the new one may have
    // found it full: it takes the old one's place instead of a new one.
    if (m_bListed) {
        // The new object's own entry goes first, or it would stand in the list twice. With A, old,
        // B, new the list shrinks to A, old, B and then becomes A, new, B, so the other objects
        // keep their turn order.
        for (int32_t i = 0; i < ms_count; ++i) {
            if (ms_instances[i] != this) continue;
            for (int32_t k = i; k + 1 < ms_count; ++k) ms_instances[k] = ms_instances[k + 1];
            ms_instances[--ms_count] = nullptr;
            break;
        }
    }
    for (int32_t i = 0; i < ms_count; ++i)
        if (ms_instances[i] == &old) ms_instances[i] = this;
    m_bListed = true;
    // With the flag cleared, the old object's destructor leaves the list alone and cannot remove
    // its successor.
    old.m_bListed = false;
}

// Shutting down first releases a table left from an earlier start, so repeated calls do not leak
// it.
void BallUserTactics::StaticInit() {
    StaticShutdown();
    void* block = AllocateOnAiHeap(sizeof(AreaOption) * size_t(kAreaCount * kMaxAreaOptions));
    ms_pAreaOptions = static_cast<AreaOption*>(block);
    // The heap hands out raw memory, so each option is constructed in place to get its defaults.
    for (int32_t i = 0; i < kAreaCount * kMaxAreaOptions; ++i) new (&ms_pAreaOptions[i]) AreaOption();
}

void BallUserTactics::StaticShutdown() {
    FreeOnAiHeap(ms_pAreaOptions);
    ms_pAreaOptions = nullptr;
    for (int32_t& count : ms_areaCounts) count = 0;
    // The objects themselves are not deleted. Clearing their flags stops them from taking turns
    // and lets their later destruction skip the emptied list.
    for (BallUserTactics*& instance : ms_instances) {
        if (instance) instance->m_bListed = false;
        instance = nullptr;
    }
    ms_count = 0;
    ms_clock = TurnClock();
}

// The match is exact and case-sensitive; a null or unknown name gives -1, which callers must test
// before using it as an index.
int32_t BallUserTactics::AreaIndex(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < kAreaCount; ++i)
        if (std::strcmp(name, kAreaNames[i]) == 0) return i;
    return -1;
}

int32_t BallUserTactics::GetAreaOptionCount(int32_t area) {
    return area >= 0 && area < kAreaCount ? ms_areaCounts[area] : 0;
}

const BallUserTactics::AreaOption* BallUserTactics::GetAreaOption(int32_t area, int32_t index) {
    // A bad area needs no test of its own, since its count is 0 and every index then fails. A
    // valid pair such as area 2, index 3 reads slot 2 * 16 + 3 = 35.
    if (!ms_pAreaOptions || index < 0 || index >= GetAreaOptionCount(area)) return nullptr;
    return &ms_pAreaOptions[area * kMaxAreaOptions + index];
}

void BallUserTactics::ReadSection(XmlNode* section, const char* name) {
    (void)name;
    // Counts are cleared before the early returns, so a missing section leaves empty lists and a
    // second read replaces the first instead of adding to it.
    for (int32_t& count : ms_areaCounts) count = 0;
    if (!section || !ms_pAreaOptions) return;
    XmlNode* areas = section->SelectSingleNode("basicAreas");
    if (!areas) return;
    for (XmlNode* areaNode = areas->FirstChild(); areaNode; areaNode = areaNode->NextSibling()) {
        const int32_t area = AreaIndex(Attribute(areaNode, "area"));
        if (area < 0) {
            platform::Printf("BallUserTactics: unknown area \"%s\" skipped\n",
                             Attribute(areaNode, "area") ? Attribute(areaNode, "area") : "");
            continue;
        }
        // The type lives outside the option loop: an option with a missing or unknown type takes
        // the type of the one before it in the same area, and the first defaults to a pass.
        int32_t type = kPass;
        for (XmlNode* optionNode = areaNode->FirstChild(); optionNode; optionNode = optionNode->NextSibling()) {
            if (const char* typeName = Attribute(optionNode, "type"))
                for (int32_t t = 0; t < 5; ++t)
                    if (std::strcmp(typeName, kOptionTypeNames[t]) == 0) type = t;
            AreaOption option;
            option.type = type;
            // Only a pass names a destination area, which stays -1 if missing or unknown. A shot
            // leads to GO, and the other types stay in the area they are listed under.
            option.area = type == kPass ? AreaIndex(Attribute(optionNode, "area")) : type == kShoot ? kGO : area;
            const char* rating = Attribute(optionNode, "rating");
            option.rating = rating ? float(std::atof(rating)) : 0.0f;
            // The seventeenth option of an area ends that area's reading only; the following areas
            // are still read.
            if (ms_areaCounts[area] >= kMaxAreaOptions) {
                platform::Printf("BallUserTactics: area \"%s\" holds more than %d options; the rest are dropped\n",
                                 kAreaNames[area], kMaxAreaOptions);
                break;
            }
            ms_pAreaOptions[area * kMaxAreaOptions + ms_areaCounts[area]++] = option;
        }
    }
}

BallUserTactics::BallUserTactics(Player* player)
    : m_pPlayer(player),
      m_pTeam(player ? player->GetTeam() : nullptr),
      m_nPlayerIndex(int16_t(player ? player->GetIndex() : 0)),
      m_nSide(int16_t(player ? player->GetTeamIndex() : 0)),
      m_Memory(this),
      m_vision(this) {
    if (ms_count >= kMaxInstances) {
        // The turn list holds twelve: a further object keeps its picture on
        // request but never takes a turn (its decision stays the default).
        platform::Printf("BallUserTactics: more than %d ball users; player %d takes no turns\n", kMaxInstances,
                         int(m_nPlayerIndex));
        return;
    }
    // The first object listed starts the clock with a tick every two frames. The first tick time
    // is left at zero and filled in by AdvanceClock.
    if (ms_count == 0) {
        ms_clock = TurnClock();
        ms_clock.exists = true;
        ms_clock.period = 2.0f * GameServices::Program().GetSecondsPerFrame();
    }
    ms_instances[ms_count++] = this;
    m_bListed = true;
}

// Closing the gap shifts later objects down one index, keeping the list packed. When the last one
// leaves, the clock is reset so that the next first object starts a fresh one.
BallUserTactics::~BallUserTactics() {
    if (m_pOwned) m_pOwned->Release();
    if (!m_bListed) return;
    for (int32_t i = 0; i < ms_count; ++i) {
        if (ms_instances[i] != this) continue;
        for (int32_t k = i; k + 1 < ms_count; ++k) ms_instances[k] = ms_instances[k + 1];
        ms_instances[--ms_count] = nullptr;
        break;
    }
    if (ms_count == 0) ms_clock = TurnClock();
}

int32_t BallUserTactics::GetListIndex() const {
    for (int32_t i = 0; i < ms_count; ++i)
        if (ms_instances[i] == this) return i;
    return -1;
}

// A team attacks the goal at the end opposite its own, hence 1 minus its pitch end. Without a
// pitch or team the result is a fixed point on the positive x side.
Vector3 BallUserTactics::GetAttackedGoalCentre() const {
    const Pitch* pitch = Pitch::m_pInstance;
    const float x = pitch && m_pTeam ? pitch->GetGoal(1 - m_pTeam->GetPitchEnd()).GetGoalLineX() : 51.90185f;
    return Vector3(x, 0.0f, 0.0f, 1.0f);
}

void BallUserTactics::Assign(const BallUserTactics& other) {
    m_pPlayer = other.m_pPlayer;
    m_pTeam = other.m_pTeam;
    m_nPlayerIndex = other.m_nPlayerIndex;
    m_nSide = other.m_nSide;
    m_Memory.Assign(other.m_Memory);
    // Set after the copy, so that the memory belongs to this object and not to the one it was
    // copied from.
    m_Memory.SetOwner(this);
    m_vision.CopyFigures(other.m_vision);
    m_vFacing = other.m_vFacing;
    m_facing = other.m_facing;
    m_byte = other.m_byte;
    m_fIncomingTackleTime = other.m_fIncomingTackleTime;
}

void BallUserTactics::Refresh() {
    m_Memory.Refresh();
    m_vision.UpdateSkillValues();
}

// Another character's touch ends the run of consecutive touches but keeps the recorded goal
// distances; a null toucher changes nothing.
void BallUserTactics::OnBallTouched(Character* toucher) {
    if (!toucher) return;
    if (toucher != m_pPlayer) {
        m_nConsecutiveTouches = 0;
        return;
    }
    ++m_nConsecutiveTouches;
    // Shifts from the oldest entry down so that nothing is overwritten before it is moved. With 20
    // and 18 stored, a touch at 15 gives 15, 20, 18.
    for (int32_t i = 3; i > 0; --i) m_afGoalDistance[i] = m_afGoalDistance[i - 1];
    m_afGoalDistance[0] = m_pPlayer->GetDistanceToGoal();
    m_nUpdatesSinceTouch = 0;
}

// A loose ball does not block a turn, but a ball held by someone else, or a side's receiver who is
// someone else, does.
bool BallUserTactics::IsActive() const {
    if (!m_bActive || !m_bListed) return false;
    const Ball* ball = TheBall();
    const Character* holder = ball ? ball->GetHolder() : nullptr;
    if (holder && holder != m_pPlayer) return false;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    if (!core) return false;
    const Character* receiver = core->GetReceiver(m_nSide);
    return !receiver || receiver == m_pPlayer;
}

void BallUserTactics::AdvanceClock(float now) {
    // Times are sums of frame times: a hair's tolerance keeps a due tick due.
    constexpr float kTolerance = 1e-4f;
    if (!ms_clock.exists) return;
    // Before the first tick the clock is set to the current time, so the first call ticks at once
    // instead of catching up from zero.
    if (ms_clock.ticks == 0 && !ms_clock.evaluatedThisTick && ms_clock.nextTick == 0.0f) ms_clock.nextTick = now;
    if (now + kTolerance < ms_clock.nextTick) return;
    // However late the call, this adds one tick. With a period of 0.04, a tick due at 1.00 and a
    // call at 1.09, the count rises by one and the next tick is due at 1.12.
    ++ms_clock.ticks;
    ms_clock.evaluatedThisTick = false;
    // A zero or negative period would keep the catch-up loop below from ever ending, so every call
    // ticks instead.
    if (ms_clock.period <= 0.0f) {
        ms_clock.nextTick = now;
        return;
    }
    while (ms_clock.nextTick <= now + kTolerance) ms_clock.nextTick += ms_clock.period;
}

void BallUserTactics::Update() {
    // The counter starts at INT32_MIN, so in practice it reaches 1 only after a touch has zeroed
    // it; stopping at INT32_MAX avoids signed overflow.
    if (m_nUpdatesSinceTouch != INT32_MAX) ++m_nUpdatesSinceTouch;
    // True in the first update after the player's own touch. This runs before the activity test,
    // so the flags are set even for an object that may not take a turn.
    if (m_nUpdatesSinceTouch == 1) {
        m_bReconsider = 1;
        m_bSpecialMoveAsked = 0;
    }
    if (!IsActive()) return;
    AdvanceClock(GetAiTime());
    const int32_t index = GetListIndex();
    // Turns rotate by tick: with three objects, tick 7 belongs to index 1. The flag stops that
    // object from evaluating again in later frames of the same tick. If it is inactive the turn
    // lapses, and with twelve objects a turn comes round about every 24 frames.
    if (ms_count > 0 && ms_clock.ticks % ms_count == index && !ms_clock.evaluatedThisTick) {
        ms_clock.evaluatedThisTick = true;
        Evaluate();
    } else {
        IdleUpdate();
    }
}

void BallUserTactics::EvaluateShared() {
    Refresh();
    SightStep();
    if (m_pPlayer) {
        m_vFacing = m_pPlayer->GetOrientation();
        // Flattened before normalising, so the facing is a unit vector along the ground whatever
        // the player's tilt.
        m_vFacing.y = 0.0f;
        m_vFacing = m_vFacing.Normalised();
    }
    m_bContestedHighBall = 0;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    // With no pass in flight, or one requested along the ground, the ball counts as a ground ball
    // and the contest test is skipped.
    if (!core || !core->HasPassInFlight() || ReceiverRequest::CalculateIsGroundRequest()) {
        m_bGroundBall = 1;
        return;
    }
    m_bGroundBall = 0;
    const Ball* ball = TheBall();
    Character* opposing = core->GetReceiver(1 - m_nSide);
    const PlayerBehaviour* role = m_pPlayer ? m_pPlayer->GetCurrentRole() : nullptr;
    if (core->GetReceiver(m_nSide) != m_pPlayer || !role || !role->IsA(CLASS_PRRECEIVER) || !ball || !opposing)
        return;
    // A ball at or below 2 m is not contested in the air, even though the pass itself was a high
    // one.
    if (ball->GetPhysics().GetPosition().y <= 2.0f) return;
    const Player* rival = static_cast<const Player*>(opposing);
    // Uses where the owner believes the rival is, not his true position, so the result depends on
    // how current the memory is.
    const Vector3 perceived = m_Memory.GetPerceivedPositionNow(rival->GetIndex(), rival->GetTeamIndex());
    if (GroundDistance(perceived, m_Memory.GetBallUsePoint()) < 5.0f) m_bContestedHighBall = 1;
}

// ---- The computer's decisions -------------------------------------------------

CpuBallUserTactics::CpuBallUserTactics(Player* player) : CpuBallUserTacticsBase(player) {
    // Until the first evaluation the decision points the way the player faces.
    if (player) m_Decision.m_target = player->GetOrientation();
}

// The decision is copied out even when the answer is 0, so a pass-only caller must check the
// result before using it. Classes derived from the pass class count as passes.
int32_t CpuBallUserTactics::ChooseAction(BallUseRequest& out, bool passOnly) {
    out = m_Decision;
    if (!passOnly) return 1;
    const ClassRecord* record = GetClassRecord(m_Decision.m_classId);
    return record && record->IsA(CLASS_PAPASS) ? 1 : 0;
}

void CpuBallUserTactics::Evaluate() {
    EvaluateShared();
    CountEvaluation();
    const Team* team = GetTeam();
    const ChosenActionRecord* chosen = team ? team->GetChosenActionRecord() : nullptr;
    // The action chooser drives the side while it acts: nothing is decided,
    // and no decision of before is left to be played later from wherever
    // the ball has gone since (a shot chosen near the other goal, struck
    // from his own area).
    if (chosen && chosen->GetKind() > kActionIdle) {
        // A default request replaces the old decision while the chooser acts; the shared picture
        // has still been refreshed and the evaluation counted.
        m_Decision = BallUseRequest();
        return;
    }
    Decide();
}

void CpuBallUserTactics::MeasureOpponents() {
    PlayerPositionMemory& memory = GetMemory();
    const Vector3 p = memory.GetBallUsePoint();
    const Vector3 toGoal = memory.GetToGoal().Normalised();
    const int32_t side = 1 - GetSide();
    // The huge start value stays when no opponent is known, so tests such as "nearer than 2 m"
    // fail and "further than 6 m" pass.
    m_fNearestOpponent = 9e20f;
    m_fNearestOpponentAhead = 9e20f;
    for (int32_t i = 0; i < kPlayersPerSide; ++i) {
        const Vector3 q = memory.GetPerceivedPositionNow(i, side);
        // An x of 9e20 or more marks a player with no perceived position.
        if (q.x >= 9e20f) continue;
        const float d = GroundDistance(q, p);
        if (d < m_fNearestOpponent) m_fNearestOpponent = d;
        const Vector3 offset = q - p;
        // A positive dot product with the goal direction means ahead, anywhere in that half-plane.
        // Towards +x, an offset of (3, 4) is 5 m away and ahead; (-3, 4) counts only for the
        // overall nearest.
        if (offset.x * toGoal.x + offset.z * toGoal.z > 0.0f && d < m_fNearestOpponentAhead)
            m_fNearestOpponentAhead = d;
    }
}

// On failure out is left untouched, so callers can try several pass classes in turn with one
// option variable.
bool CpuBallUserTactics::FindPassOption(int32_t classId, const float range[2], float lead, BallUseRequest& out) {
    PlayerPositionMemory& memory = GetMemory();
    const Vector3 p = memory.GetBallUsePoint();
    const Vector3 goal = GetAttackedGoalCentre();
    const Team* team = GetTeam();
    if (!team) return false;
    Player* best = nullptr;
    Vector3 bestPosition;
    float bestToGoal = 9e20f;
    for (int32_t i = 0; i < team->GetPlayerCount() && i < kPlayersPerSide; ++i) {
        Player* mate = team->GetPlayer(i);
        if (!mate || mate == GetPlayer()) continue;
        const Vector3 q = memory.GetPerceivedPositionNow(i, GetSide());
        if (q.x >= 9e20f) continue;
        const float d = GroundDistance(q, p);
        if (d < range[0] || d > range[1]) continue;
        // The range is measured from the ball-use point, but the choice goes to the mate closest
        // to goal; on a tie the lower index wins.
        const float toGoal = GroundDistance(q, goal);
        if (toGoal < bestToGoal) {
            bestToGoal = toGoal;
            best = mate;
            bestPosition = q;
        }
    }
    if (!best) return false;
    Vector3 towardsGoal = goal - bestPosition;
    towardsGoal.y = 0.0f;
    // The aim leads the receiver towards goal: for a mate at x = 30 level with a goal at x = 51.9,
    // a lead of 5 gives x = 35.
    Vector3 aim = bestPosition + towardsGoal.Normalised() * lead;
    aim.w = 1.0f;
    // The pass keeps the option's target player and aim point; its target
    // and power are the request's own.
    out = BallUseRequest(classId, aim, 1.0f);
    out.m_pTargetPlayer = best;
    out.m_aimPoint = aim;
    return true;
}

void CpuBallUserTactics::ApplyPassOption(const BallUseRequest& option) {
    // The request's target and power stay as they were.
    m_Decision.m_classId = option.m_classId;
    m_Decision.m_pTargetPlayer = option.m_pTargetPlayer;
    m_Decision.m_aimPoint = option.m_aimPoint;
    // Cleared explicitly because the rest of the earlier decision survives here, and its sprint
    // flag would otherwise carry over into the pass.
    m_Decision.m_sprint = 0;
}

void CpuBallUserTactics::DecideCross() {
    Random& random = Random::FloatGenerator();
    const float x = random.GetFloat(1.0f);
    // The z part starts at 0.2, so the vector always has a length to normalise even when x comes
    // out as zero. Power lies between 0.35 and 0.55.
    const float z = 0.2f + random.GetFloat(0.6f);
    const Vector3 direction = Vector3(x, 0.0f, z, 0.0f).Normalised();
    m_Decision = BallUseRequest(CLASS_PACROSS, direction, 0.35f + random.GetFloat(0.2f));
}

void CpuBallUserTactics::DecideClearance() {
    m_Decision = BallUseRequest(CLASS_PADEFENSIVECLEARANCE, Vector3(1.0f, 0.0f, 0.0f, 0.0f), 1.0f);
}

void CpuBallUserTactics::DecideShot() {
    Random& random = Random::FloatGenerator();
    const float s = GetTeam() && GetTeam()->GetPitchEnd() != 0 ? -1.0f : 1.0f;
    // The turn spans 1.35 radians, about 77 degrees, to either side of straight upfield. The sign
    // s flips the whole vector for a team attacking the other way, and power runs from 0.2 to 0.7.
    const float turn = random.GetFloat(2.7f) - 1.35f;
    const Vector3 direction(s * std::cos(turn), 0.0f, s * std::sin(turn), 0.0f);
    m_Decision = BallUseRequest(CLASS_PASHOT, direction, 0.2f + random.GetFloat(0.5f));
}

float CpuBallUserTactics::ChooseDribbleHeading() {
    const Vector3& f = GetFacingVector();
    const float a = GetHeading(f);
    const bool attacksPositive = !GetTeam() || GetTeam()->GetPitchEnd() == 0;
    // A heading within a quarter turn of pi points towards -x, which is backwards for a side
    // attacking +x and forwards for the other. At a = 3.0 the difference is 0.14, so the first
    // side faces back.
    const bool facingBack = attacksPositive ? std::fabs(kPi - a) < kPi * 0.5f : std::fabs(kPi - a) > kPi * 0.5f;
    const Vector3 p = GetMemory().GetBallUsePoint();
    const float halfWidth = Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() * 0.5f : 36.1356f;
    // Within 5 m of a touchline, a heading towards it counts as going out; headings below pi point
    // to +z. With the default half width the strip begins at 31.1356.
    const bool headingOut = (p.z > halfWidth - 5.0f && a < kPi) || (p.z < -(halfWidth - 5.0f) && a > kPi);
    // The current heading is kept about three times in ten, and only if it leads neither back nor
    // out.
    if (!facingBack && !headingOut && Random::IntGenerator().GetInt(10) < 3) return a;
    Random& random = Random::FloatGenerator();
    const Vector3 toGoal = GetAttackedGoalCentre() - p;
    float g = MathUtil::Atan2f(toGoal.z, toGoal.x);
    // The heading is drawn between straight upfield and 0.1 radians past the goal's direction. A
    // goal angle of 0.4 gives 0 to 0.5, and -0.4 gives -0.5 to 0.
    if (attacksPositive) {
        if (g > 0.0f) return random.GetFloat(g + 0.1f);
        return g - 0.1f + random.GetFloat(0.1f - g);
    }
    // The same fan around pi for a side attacking -x; the angle is made positive first so it can
    // be compared with pi. A goal angle of 3.5 gives pi to 3.6, and 2.8 gives 2.7 to pi.
    if (g < 0.0f) g += kTwoPi;
    if (g > kPi) return kPi + random.GetFloat(g + 0.1f - kPi);
    return g - 0.1f + random.GetFloat(kPi - g + 0.1f);
}

void CpuBallUserTactics::DecideDribble() {
    const float heading = ChooseDribbleHeading();
    const Vector3 direction(std::cos(heading), 0.0f, std::sin(heading), 0.0f);
    // The last argument is true when no known opponent ahead is within 6 m, which includes having
    // none ahead at all.
    m_Decision = BallUseRequest(direction, 1.0f, m_fNearestOpponentAhead > 6.0f);
}

void CpuBallUserTactics::Decide() {
    Player* owner = GetPlayer();
    PlayerPositionMemory& memory = GetMemory();
    const Vector3 p = memory.GetBallUsePoint();
    const float D = memory.GetGoalDistance();
    // Must run before the rules, which read the two nearest-opponent distances. The rules are
    // tried in order and the first that applies settles the decision.
    MeasureOpponents();
    const Team* team = GetTeam();
    const int32_t pitchEnd = team ? team->GetPitchEnd() : 0;
    const Pitch* pitch = Pitch::m_pInstance;
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    BallUseRequest option;

    // 1. The crossing zone.
    if (owner && pitch && pitch->IsInCrossingZone(owner->GetPosition(), pitchEnd)) {
        m_rule = 1;
        DecideCross();
        return;
    }
    // 2. A set piece: a pass when there is one.
    if (state && state->IsA(CLASS_GSSETPIECE)) {
        m_rule = 2;
        // The air pass is tried first, so a ground pass is considered only when no mate stands 10
        // to 60 m away.
        if (FindPassOption(CLASS_PAAIRPASS, kAirPassRange, 5.0f, option) ||
            FindPassOption(CLASS_PAGROUNDPASS, kGroundPassRange, 5.0f, option)) {
            ApplyPassOption(option);
            return;
        }
        DecideDribble();
        return;
    }
    // 3. Within shooting distance.
    if (D < 25.0f) {
        m_rule = 3;
        // Index 0 of the other side is taken as the goalkeeper; an unknown position fails the 9e20
        // test and does not count as near.
        const Vector3 keeper = memory.GetPerceivedPositionNow(0, 1 - GetSide());
        const bool keeperNear = keeper.x < 9e20f && GroundDistance(keeper, p) < 6.0f;
        // With the goal 18 m away, the nearest opponent ahead at 4 m and the keeper at 10 m he
        // dribbles on; at 10 m from goal he shoots regardless.
        if (m_fNearestOpponentAhead < 2.0f || keeperNear || D < 11.0f)
            DecideShot();
        else
            DecideDribble();
        return;
    }
    // 4. The own third.
    if (pitch && pitch->GetThird(owner ? owner->GetPosition() : p, pitchEnd) == 0) {
        m_rule = 4;
        // A keeper never dribbles out under this rule, however much room he has; he goes on to the
        // pass or clearance below.
        if (m_fNearestOpponent >= 5.0f && !(owner && owner->IsKeeper())) {
            DecideDribble();
            return;
        }
        const bool ground = IsGroundBall() != 0;
        const bool found = ground ? FindPassOption(CLASS_PAAIRPASS, kAirPassRange, 5.0f, option)
                                  : FindPassOption(CLASS_PAKNOCKDOWN, kKnockDownRange, 2.0f, option);
        // The sign makes gain positive upfield for either side. Attacking -x from x = 40 with an
        // aim at 15, the gain is 25, which beats the 20 m a ground ball needs; shorter gains end
        // in a clearance.
        const float attack = pitchEnd == 0 ? 1.0f : -1.0f;
        const float gain = found ? (option.m_aimPoint.x - p.x) * attack : 0.0f;
        if (found && gain > (ground ? 20.0f : 8.0f)) {
            ApplyPassOption(option);
            return;
        }
        DecideClearance();
        return;
    }
    // 5. Elsewhere.
    m_rule = 5;
    if (IsGroundBall()) {
        // On the ground only an opponent ahead within 1 m forces a pass, the short one being tried
        // first. In the air the branch below reacts to an opponent on any side within 4 m. With no
        // pass found, both fall through to the dribble.
        if (m_fNearestOpponentAhead < 1.0f && (FindPassOption(CLASS_PAGROUNDPASS, kGroundPassRange, 5.0f, option) ||
                                               FindPassOption(CLASS_PAAIRPASS, kAirPassRange, 5.0f, option))) {
            ApplyPassOption(option);
            return;
        }
    } else if (m_fNearestOpponent < 4.0f && FindPassOption(CLASS_PAKNOCKDOWN, kKnockDownRange, 2.0f, option)) {
        ApplyPassOption(option);
        return;
    }
    // 6. Dribble.
    m_rule = 6;
    DecideDribble();
}

}  // namespace Ai
