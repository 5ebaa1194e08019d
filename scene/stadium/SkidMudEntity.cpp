/*
 * Throws up mud in one burst at a time through a particle entity that it owns and enters in the
 * scene graph. StartMud begins a burst and notes it in m_record, and VisibleUpdate frees the
 * entity for another once the emission has ended. RecordState and PlaybackState carry the noted
 * state through a replay, and RestoreMudState applies it again.
 */
#include "scene/stadium/SkidMudEntity.h"

#include <bit>

#include "scene/ParticleEntity.h"
#include "scene/SceneGraph.h"
#include "scene/stadium/RecordWords.h"

namespace {

constexpr uint32_t kPriority = 8;
// The record's words: the index (byte 0), the direction, the position.
constexpr int kIndexWord = 0, kDirectionWord = 4, kPositionWord = 8;

using scene_record::GetVector;
using scene_record::PutVector;

}  // namespace

SkidMudEntity::SkidMudEntity(const ParticleSysTemplate* recipe)
    : ZelEntity(kListFirst | kDynamic), ReplayRecordable(kRecordBytes) {
    // Without a recipe there is no particle entity, and StartMud and ApplyMudState return early.
    if (recipe == nullptr) return;
    m_particles = std::make_unique<ParticleEntity>(*recipe);
    m_particles->SetGravity(Vector3(0.0f, kGravity, 0.0f, 0.0f));
    if (SceneGraph* graph = SceneGraph::m_pInstance) {
        graph->AddEntity(m_particles.get(), kPriority);
        m_inGraph = true;
    }
}

SkidMudEntity::~SkidMudEntity() {
    // The graph was given a bare pointer, so the particles leave it here, before the member that
    // owns them is destroyed.
    if (m_inGraph)
        if (SceneGraph* graph = SceneGraph::m_pInstance) graph->RemoveEntity(m_particles.get());
}

int8_t SkidMudEntity::StartMud(const Vector3& position, const Vector3& velocity) {
    if (m_running > 0 || m_particles == nullptr) return -1;
    m_particles->SetEmitterPosition(position);
    m_particles->SetEmitterVelocity(velocity);
    m_particles->SetEmitterDirection(Vector3(0.0f, 1.0f, 0.0f, 0.0f));
    m_particles->InitEmission(kBurstSeconds, nullptr);
    m_record.position = position;
    m_record.direction = Vector3(0.0f, 1.0f, 0.0f, 1.0f);
    // The index is the count before this burst, 0 when none is running, which is the one value
    // ApplyMudState takes as a burst.
    const int8_t index = m_running;
    ++m_running;
    m_record.index = index;
    return index;
}

void SkidMudEntity::ApplyMudState(int8_t index, const Vector3& position, const Vector3& direction, bool restart) {
    if (m_particles == nullptr) return;
    if (index == -1) {
        if (m_particles->GetEmission() != 0) m_particles->EndEmission(restart);
        return;
    }
    if (index != 0) return;  // one burst only
    // A burst already emitting is not started over; it only gets the new position and direction.
    if (m_particles->GetEmission() == 0) m_particles->InitEmission(kBurstSeconds, nullptr);
    m_particles->SetEmitterPosition(position);
    m_particles->SetEmitterDirection(direction);
}

void SkidMudEntity::RestoreMudState() { ApplyMudState(m_record.index, m_record.position, m_record.direction, true); }

void SkidMudEntity::VisibleUpdate() {
    // Until the count falls back, StartMud refuses with -1.
    if (m_running >= 1 && m_particles != nullptr && m_particles->GetEmission() == 0) --m_running;
}

void SkidMudEntity::RecordState(uint32_t* record) {
    for (uint32_t i = 0; i < kRecordBytes / 4; ++i) record[i] = 0;
    // -1 is stored as 255 and comes back as -1 through int8_t; its vectors stay zero and go
    // unused.
    record[kIndexWord] = uint8_t(m_record.index);
    if (m_record.index == -1) return;
    PutVector(record, kDirectionWord, m_record.direction);
    PutVector(record, kPositionWord, m_record.position);
}

void SkidMudEntity::PlaybackState(const uint32_t*, const uint32_t* next, float, float) {
    ApplyMudState(int8_t(uint8_t(next[kIndexWord] & 0xFF)), GetVector(next, kPositionWord),
                  GetVector(next, kDirectionWord), false);
}
