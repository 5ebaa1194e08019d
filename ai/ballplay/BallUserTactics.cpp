#include "ai/ballplay/BallUserTactics.h"

#include <new>

#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "core/MathUtil.h"

namespace Ai {

namespace {

float Heading(float z, float x) {
    float a = MathUtil::Atan2f(z, x);
    if (a < 0.0f) a += kTwoPi;
    return a;
}

}  // namespace

// ---- Vision -----------------------------------------------------------------

const SkillVariance BallUserVision::ms_range(kPassingVision, 40.0f, 50.0f);
const SkillVariance BallUserVision::ms_fieldOfView(kPassingVision, 180.0f, 340.0f);
const SkillVariance BallUserVision::ms_nearRadius(kPassingVision, 4.0f, 10.0f);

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
    m_pOwner->SetFacing(Heading(facing.z, facing.x));
    const Vector3 viewer = user->GetPosition();
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        const int32_t count = team->GetPlayerCount() < BallUserTactics::kPlayersPerSide
                                  ? team->GetPlayerCount()
                                  : BallUserTactics::kPlayersPerSide;
        for (int32_t i = 0; i < count; ++i) {
            Player* other = team->GetPlayer(i);
            if (!other || other == user) continue;
            float distance = 0.0f, angle = 0.0f;
            const Vector3 position = other->GetPosition();
            if (!CanSee(distance, angle, viewer, position)) continue;
            const Vector3 velocity = other->GetDirection() * other->GetSpeed();
            m_pOwner->UpdateSightRecord(side, i, position, velocity, distance, angle);
        }
    }
}

// ---- Tactics ----------------------------------------------------------------

BallUserTactics::SightRecord* BallUserTactics::ms_pRecords = nullptr;

void BallUserTactics::StaticInit() {
    StaticShutdown();
    const int32_t count = 2 * kPlayersPerSide;
    void* block = AllocateOnAiHeap(sizeof(SightRecord) * size_t(count));
    ms_pRecords = static_cast<SightRecord*>(block);
    for (int32_t i = 0; i < count; ++i) new (&ms_pRecords[i]) SightRecord();
}

void BallUserTactics::StaticShutdown() {
    FreeOnAiHeap(ms_pRecords);
    ms_pRecords = nullptr;
}

BallUserTactics::BallUserTactics(Player* player) : m_pPlayer(player), m_vision(this) {}

void BallUserTactics::Refresh() { m_vision.UpdateSkillValues(); }

void BallUserTactics::UpdateSightRecord(int32_t side, int32_t index, const Vector3& position,
                                        const Vector3& velocity, float distance, float angle) {
    if (index < 0 || index >= kPlayersPerSide) return;
    SightRecord& record = m_sight[side ? 1 : 0][index];
    // The opponents' first sightings are the ones the tactics react to.
    const int32_t ownSide = m_pPlayer ? m_pPlayer->GetTeamIndex() : 0;
    if (!record.seen && side != ownSide) ++m_firstSightings;
    record.seen = 1;
    record.x = position.x;
    record.z = position.z;
    record.velocityX = velocity.x;
    record.velocityZ = velocity.z;
    record.distance = distance;
    record.angle = angle;
    record.time = GetAiTime();
}

// ---- Option objects ---------------------------------------------------------

int32_t PassAssessment::IsPlayerFree() const {
    if (!m_pAssessed || m_pAssessed->IsHurt()) return 0;
    const PlayerBehaviour* activity = m_pAssessed->GetActivity();
    return activity && activity->IsA(CLASS_PATACKLED) ? 0 : 1;
}

int32_t UserPassAssessment::IsPlayerFree() const { return PassAssessment::IsPlayerFree() && HasCandidates() ? 1 : 0; }

void UserPassAssessment::AddCandidate(Candidate& candidate) {
    candidate.prev = m_head.prev;
    candidate.next = &m_head;
    m_head.prev->next = &candidate;
    m_head.prev = &candidate;
}

}  // namespace Ai
