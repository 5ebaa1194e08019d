/*
 * Keeps, for one ball user, a belief about each player from the last report, and answers where
 * that player would be now or a little later. Observe writes a report with its AI time; the
 * queries carry it forward at the reported velocity for its age plus the time asked. Some
 * opponents are also tested against the line from the ball-use point to the goal, and are placed
 * where their path crosses it. Refresh or SetBallUse must run first for that test, since
 * SetBallUse lays the line and sets the default lookahead. Reading can change a record, because
 * the first read without lookahead uses up its fresh mark.
 */
#include "ai/ballplay/PlayerPositionMemory.h"

#include <cmath>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/SkillVariance.h"
#include "ai/framework/Team.h"

namespace Ai {

namespace {

// Returned in place of a position when there is no report or no such player. It is positive, while
// an unreported record holds -9e20 in its own fields.
const Vector3 kMissing(9e20f, 9e20f, 9e20f, 1.0f);

// The owner's memory skill: 1.0 for the weakest, 2.0 for the best.
const SkillVariance kMemorySkill(kMemory, 1.0f, 2.0f);

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

PlayerPositionMemory::PlayerPositionMemory(BallUserTactics* owner) : m_pOwner(owner) {}

PlayerPositionMemory::~PlayerPositionMemory() { FreeOnAiHeap(m_pBuffer); }

Player* PlayerPositionMemory::GetOwnerPlayer() const { return m_pOwner ? m_pOwner->GetPlayer() : nullptr; }

int32_t PlayerPositionMemory::GetOwnerSide() const {
    const Player* owner = GetOwnerPlayer();
    return owner ? owner->GetTeamIndex() : 0;
}

// Null covers a missing game or team and an index outside the team's actual count, which is tested
// apart from the 11 record slots.
Player* PlayerPositionMemory::GetPlayerAt(int32_t index, int32_t side) const {
    const Game* game = Game::m_pInstance;
    const Team* team = game ? game->GetTeam(side ? 1 : 0) : nullptr;
    if (!team || index < 0 || index >= team->GetPlayerCount()) return nullptr;
    return team->GetPlayer(index);
}

void PlayerPositionMemory::Observe(int32_t index, int32_t side, const Vector3& position, const Vector3& velocity,
                                   float distance, float angle) {
    if (index < 0 || index >= kPlayersPerSide) return;
    Record& record = GetRecord(side, index);
    record.seen = 1;
    record.fresh = 1;
    record.x = position.x;
    record.z = position.z;
    record.velocityX = velocity.x;
    record.velocityZ = velocity.z;
    record.distance = distance;
    record.angle = angle;
    // Read before valid is set, so the owner is told once per run of sightings. After Forget
    // clears valid, the next report of a team-mate counts as first again.
    const bool first = record.valid == 0;
    record.valid = 1;
    record.time = GetAiTime();
    if (first && side == GetOwnerSide() && m_pOwner) m_pOwner->OnTeamMateFirstSeen(index);
}

// Leaves the report's time and position alone, so the record goes on ageing and does not become
// fresh.
void PlayerPositionMemory::SetViewFigures(int32_t index, int32_t side, float distance, float angle) {
    if (index < 0 || index >= kPlayersPerSide) return;
    Record& record = GetRecord(side, index);
    record.distance = distance;
    record.angle = angle;
}

float PlayerPositionMemory::GetAge(const Record& record) const { return GetAiTime() - record.time; }

Vector3 PlayerPositionMemory::Extrapolate(Record& record, float t) {
    // The time decides here, not valid: a record cleared by Forget keeps its last report and can
    // still be extrapolated.
    if (record.time == -9e20f) return kMissing;
    if (t == 0.0f && record.fresh) {
        record.fresh = 0;
        return Vector3(record.x, 0.0f, record.z, 1.0f);
    }
    // The age is added to the time asked. A report 0.2 s old with velocity x 4, asked 0.5 s ahead,
    // moves 0.7 s, or 2.8 m along x.
    const float ahead = t + GetAge(record);
    return Vector3(record.x + record.velocityX * ahead, 0.0f, record.z + record.velocityZ * ahead, 1.0f);
}

bool PlayerPositionMemory::IsExamined(int32_t index, int32_t side, const Record& record) const {
    if (side == GetOwnerSide() || !m_bHasUsePoint) return false;
    // Index 0 is tested at any distance while that team has a keeper; other opponents must have
    // been reported within 15 m of where the owner stands now.
    if (index == 0) {
        const Game* game = Game::m_pInstance;
        const Team* team = game ? game->GetTeam(side ? 1 : 0) : nullptr;
        if (team && team->GetKeeper()) return true;
    }
    const Player* owner = GetOwnerPlayer();
    if (!owner) return false;
    return GroundDistance(Vector3(record.x, 0.0f, record.z, 1.0f), owner->GetPosition()) <= kNearRange;
}

bool PlayerPositionMemory::MeetsGoalLine(const Vector3& from, const Vector3& direction, float length,
                                         float& along) const {
    // The movement's line against the goal segment, on the ground: from +
    // direction * s = start + goalDirection * u, 0 <= u <= goal length.
    const float dx = direction.x, dz = direction.z;
    const float gx = m_vGoalLineDirection.x, gz = m_vGoalLineDirection.z;
    // With both directions of unit length this is the sine of the angle between them, so near zero
    // means parallel lines and no usable crossing. Example: line from (30, 0) along +x for 20 m,
    // player at (40, 5) moving along -z: the denominator is 1, s is 5 and u is 10, so he meets it
    // after 5 m.
    const float denominator = dx * gz - dz * gx;
    if (std::fabs(denominator) < 1e-6f) return false;
    const float wx = m_vGoalLineStart.x - from.x, wz = m_vGoalLineStart.z - from.z;
    const float s = (wx * gz - wz * gx) / denominator;
    const float u = (wx * dz - wz * dx) / denominator;
    if (u < 0.0f || u > m_fGoalLineLength) return false;
    // Only the far end is limited. A negative s, a crossing behind the start, still returns true,
    // and both callers handle it separately.
    if (s > length) return false;
    along = s;
    return true;
}

Vector3 PlayerPositionMemory::GetPerceivedPosition(int32_t index, int32_t side, float t) {
    if (index < 0 || index >= kPlayersPerSide) return kMissing;
    Record& record = GetRecord(side, index);
    const Vector3 p = Extrapolate(record, t);
    if (record.time == -9e20f) return kMissing;
    if (!IsExamined(index, side, record)) return p;
    // The path is tested from the reported point, so it spans the report's age as well as t.
    const Vector3 reported(record.x, 0.0f, record.z, 1.0f);
    Vector3 path = p - reported;
    path.y = 0.0f;
    const float length = path.Length();
    if (length <= 0.0f) return p;
    const Vector3 direction = path * (1.0f / length);
    float along = 0.0f;
    if (!MeetsGoalLine(reported, direction, length, along)) return p;
    if (along < 0.0f) return reported;
    return reported + direction * along;
}

void PlayerPositionMemory::GetPerceivedState(Vector3& position, Vector3& velocity, int32_t index, int32_t side,
                                             float t) {
    // Both outputs are set first, so a bad index or an unreported player leaves a zero velocity
    // and the missing position.
    velocity = Vector3();
    position = kMissing;
    if (index < 0 || index >= kPlayersPerSide) return;
    Record& record = GetRecord(side, index);
    if (record.time == -9e20f) return;
    velocity = Vector3(record.velocityX, 0.0f, record.velocityZ, 0.0f);
    const Vector3 now = Extrapolate(record, 0.0f);
    position = now;
    if (t > 0.0f) position = now + velocity * t;
    if (t <= 0.0f || !IsExamined(index, side, record)) return;
    // Unlike GetPerceivedPosition, the test starts from the present point and covers only the
    // movement during t.
    const float speed = velocity.Length();
    const float length = speed * t;
    if (length <= 0.0f) return;
    const Vector3 direction = velocity * (1.0f / speed);
    float along = 0.0f;
    if (!MeetsGoalLine(now, direction, length, along)) return;
    float remaining = t;
    if (along < 0.0f) {
        position = now;
    } else {
        position = now + direction * along;
        remaining = t - along / speed;
    }
    if (remaining <= 0.0f) return;
    const Player* player = GetPlayerAt(index, side);
    const float lower = player ? player->GetSkillVarianceLower() : -14.5f;
    const float a = std::fabs(lower * remaining);
    if (speed < a)
        velocity = Vector3();
    else
        velocity = velocity - direction * (a * remaining);
}

// The caller fills in index and side beforehand. An unset lookahead is hugely negative, so it is
// raised to 0 before the extra time is added.
void PlayerPositionMemory::ObserveRequest(Observation& observation, float extraTime) {
    const float lookahead = m_fLookahead > 0.0f ? m_fLookahead : 0.0f;
    GetPerceivedState(observation.position, observation.velocity, observation.index, observation.side,
                      lookahead + extraTime);
    // Called for the distance and angle it is handed, its result being ignored. Without an owner
    // those two keep the caller's values.
    if (m_pOwner)
        m_pOwner->GetVision().CanSee(observation.distance, observation.angle, m_vBallUsePoint,
                                     observation.position);
}

Vector3 PlayerPositionMemory::GetNearestOpponent(const Vector3& point) {
    const int32_t side = 1 - GetOwnerSide();
    Vector3 best = kMissing;
    float bestDistance = 9e20f;
    for (int32_t i = 0; i < kPlayersPerSide; ++i) {
        const Record& record = GetRecord(side, i);
        // The range filter uses the distance stored with the record, while the ranking below uses
        // the perceived position after the lookahead.
        if (!record.valid || record.distance > kNearRange) continue;
        const Vector3 p = GetPerceivedPositionNow(i, side);
        const float d = (p - point).Length();
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

Vector3 PlayerPositionMemory::GetActualPosition(int32_t index, int32_t side) const {
    const Player* player = GetPlayerAt(index, side);
    return player ? player->GetPosition() : kMissing;
}

void PlayerPositionMemory::Refresh() {
    const Player* owner = GetOwnerPlayer();
    const AbilityBlock* abilities = owner ? owner->GetAbilities() : nullptr;
    m_fSkillFactor = abilities ? kMemorySkill.Get(*abilities) : kMemorySkill.GetVarForMinSkill();
    Update();
}

void PlayerPositionMemory::SetBallUse(const Vector3& point, float lookahead) {
    const Vector3 previous = m_vBallUsePoint;
    const bool hadPoint = m_bHasUsePoint;
    m_vBallUsePoint = Vector3(point.x, 0.0f, point.z, 1.0f);
    m_fLookahead = lookahead > 0.0f ? lookahead : 0.0f;
    m_bHasUsePoint = true;
    const Player* owner = GetOwnerPlayer();
    const Team* team = owner ? owner->GetTeam() : nullptr;
    const Pitch* pitch = Pitch::m_pInstance;
    const float goalX = team && pitch ? pitch->GetGoal(1 - team->GetPitchEnd()).GetGoalLineX() : 51.90185f;
    // The goal centre lies at z = 0, hence the negated z. From (30, 8) with the fallback goal line
    // this gives about (21.9, -8), a distance of 23.3 m.
    m_vToGoal = Vector3(goalX - m_vBallUsePoint.x, 0.0f, -m_vBallUsePoint.z, 0.0f);
    m_fGoalDistance = m_vToGoal.Length();
    m_vGoalLineStart = m_vBallUsePoint;
    m_vGoalLineDirection = m_vToGoal.Normalised();
    m_fGoalLineLength = m_fGoalDistance;
    const Vector3 moved = m_vBallUsePoint - previous;
    // The owner is asked to reconsider at the first point, and later only when the point moved
    // more than 1 m; the comparison is of squares. Smaller shifts still update the geometry above.
    if (m_pOwner && (!hadPoint || moved.x * moved.x + moved.z * moved.z > 1.0f)) m_pOwner->SetReconsider();
}

void PlayerPositionMemory::Update() {
    Vector3 point;
    float lookahead = 0.0f;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    Vector3 intercept;
    // The point comes from the predicted intercept of a pass in flight, else from the ball during
    // a set piece, else from the owner's own position. Only the intercept brings a lookahead.
    if (core && core->HasPassInFlight() && core->GetPredictedInterceptPos(intercept)) {
        point = intercept;
        const float time = core->GetPredictedInterceptTime();
        // The intercept time is on the AI clock, so the present time is subtracted; 9e20 or more
        // counts as no time. A moment already past comes out negative and SetBallUse raises it to
        // 0.
        lookahead = time >= 9e20f ? 0.0f : time - GetAiTime();
    } else {
        const Game* game = Game::m_pInstance;
        const GameState* state = game ? game->GetCurrentState() : nullptr;
        const Player* owner = GetOwnerPlayer();
        if (game && state && state->IsA(CLASS_GSSETPIECE)) {
            const BallVec ball = game->GetBall().GetPhysics().GetPosition();
            point = Vector3(ball.x, 0.0f, ball.z, 1.0f);
        } else if (owner) {
            point = owner->GetPosition();
        }
    }
    SetBallUse(point, lookahead);
}

// The owner is not copied, so the receiving memory keeps its own, and it is not asked to
// reconsider although the ball-use point may change.
void PlayerPositionMemory::Assign(const PlayerPositionMemory& other) {
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t i = 0; i < kPlayersPerSide; ++i) m_aRecords[side][i] = other.m_aRecords[side][i];
    m_fLookahead = other.m_fLookahead;
    m_vBallUsePoint = other.m_vBallUsePoint;
    m_vToGoal = other.m_vToGoal;
    m_fGoalDistance = other.m_fGoalDistance;
    m_fSkillFactor = other.m_fSkillFactor;
    m_fUnused = other.m_fUnused;
    m_vGoalLineStart = other.m_vGoalLineStart;
    m_vGoalLineDirection = other.m_vGoalLineDirection;
    m_fGoalLineLength = other.m_fGoalLineLength;
    m_bHasUsePoint = other.m_bHasUsePoint;
    // The buffer stays with the memory that made it.
    FreeOnAiHeap(m_pBuffer);
    // Cleared so that the destructor does not free the same block a second time.
    m_pBuffer = nullptr;
}

}  // namespace Ai
