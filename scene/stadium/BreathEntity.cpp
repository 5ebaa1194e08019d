/*
 * Drives 22 breath emitters from a single frame counter. Each VisibleUpdate fetches the players
 * anew, then either ends all emission during a replay or starts the puff that is due, and finally
 * moves the emitters to the players' mouths.
 */
#include "scene/stadium/BreathEntity.h"

#include "platform/Print.h"
#include "render/ParticleSystem.h"
#include "scene/ParticleEntity.h"
#include "scene/SceneGraph.h"
#include "scene/character/AiAnimEntity.h"

namespace {

constexpr uint32_t kPriority = 24;

}  // namespace

BreathEntity::BreathEntity(const ParticleSysTemplate* recipe) : ZelEntity(kUpdateEveryFrame | kListFirst) {
    m_active.fill(-1);
    if (recipe == nullptr) recipe = FindParticleSysTemplate(kTemplate);
    if (recipe == nullptr) {
        platform::Printf("Scene: no particle template %s: no breath\n", kTemplate);
        return;
    }
    // Decides who deletes the particle entities: the scene graph once they are added to it,
    // otherwise the destructor here.
    SceneGraph* graph = SceneGraph::m_pInstance;
    m_ownsBreath = graph == nullptr;
    for (ParticleEntity*& breath : m_breath) {
        breath = new ParticleEntity(*recipe);
        if (graph != nullptr) graph->AddEntity(breath, kPriority);
    }
}

BreathEntity::~BreathEntity() {
    if (m_ownsBreath)
        for (ParticleEntity* breath : m_breath) delete breath;
}

void BreathEntity::VisibleUpdate() {
    for (int32_t k = 0; k < kPlayers; ++k) {
        m_players[size_t(k)] = ms_players != nullptr ? ms_players(k / 11, k % 11) : nullptr;
        m_active[size_t(k)] = m_players[size_t(k)] != nullptr ? 1 : -1;
    }
    // The constructor makes all the entities or none, so testing the first is enough.
    if (m_breath[0] == nullptr) return;
    if (ms_replaying != nullptr && ms_replaying()) {
        for (ParticleEntity* breath : m_breath)
            if (breath->GetEmission() != 0) breath->EndEmission(false);
    } else {
        // Frame 39 is player 13, which is team 1, index 2. The last turn is frame 63; the rest of
        // the cycle starts nothing. An absent player's turn simply passes, and the counter stands
        // still during a replay.
        if (m_frame % 3 == 0 && m_frame / 3 < kPlayers && m_active[size_t(m_frame / 3)] == 1) {
            m_breath[size_t(m_frame / 3)]->InitEmission(kPuffSeconds, nullptr);
            ++m_puffs;
        }
        m_frame = (m_frame + 1) % kCycleFrames;
    }
    m_emitting = 0;
    for (int32_t k = 0; k < kPlayers; ++k) {
        const AiAnimEntity* player = m_players[size_t(k)];
        if (player == nullptr) continue;
        Vector3 head;
        if (!player->GetJointPosition(kHeadJoint, head)) continue;
        const AiAnimEntity::Subject* subject = player->GetSubject();
        Vector3 facing = subject != nullptr ? subject->GetOrientation() : Vector3(0.0f, 0.0f, 1.0f);
        facing.y = 0.0f;
        facing.w = 0.0f;
        // A facing with almost no level part cannot be normalised, so +z stands in.
        facing = facing.Length() > 1e-6f ? facing.Normalised() : Vector3(0.0f, 0.0f, 1.0f);
        const float speed = subject != nullptr ? subject->GetSpeed() : 0.0f;
        ParticleEntity* breath = m_breath[size_t(k)];
        breath->SetEmitterPosition(
            Vector3(head.x + facing.x * kAhead, head.y - kBelow, head.z + facing.z * kAhead, 1.0f));
        breath->SetEmitterVelocity(Vector3(facing.x * speed, 0.0f, facing.z * speed, 0.0f));
        breath->SetEmitterDirection(facing);
        m_emitting += breath->GetEmission() != 0 ? 1 : 0;
    }
}
