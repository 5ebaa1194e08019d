/*
 * Lights flares at random among the crowd's locators, in up to three sets (home, away, neutral).
 * InitCrowdFlares builds a set from its locators and particle template, keeping just the locators
 * in sections excited at that moment. UpdateCrowdFlares then asks each set to light at most one
 * flare per call, while FlareSet::Update separately advances the burning ones. Positions, planes
 * and in-use bytes share one index per locator, and the entities are a smaller or equal pool that
 * moves among them.
 */
#include "scene/CrowdFlares.h"

#include <cmath>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "render/Locator.h"
#include "render/ParticleSystem.h"
#include "render/References.h"
#include "render/XmlValues.h"
#include "scene/ParticleEntity.h"
#include "scene/SceneGraph.h"

namespace {

constexpr uint32_t kFlarePriority = 26;
constexpr float kFlareFraction = 0.1f;
constexpr float kFlareSeconds = 15.0f;

std::unique_ptr<FlareSet>* Sets() {
    static std::unique_ptr<FlareSet> sets[3];
    return sets;
}

float F(uint32_t word) { return Locator::AsFloat(word); }

}  // namespace

// ---------------------------------------------------------------- flare sets

FlareSet::FlareSet(const Locator& locators, const ParticleSysTemplate& recipe, int32_t maximum) {
    // One record is enough for the plain points to be ignored.
    const bool records = locators.RecordCount() > 0;
    const uint32_t n = records ? locators.RecordCount() : locators.PointCount();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t* w = records ? locators.Record(i) : locators.Point(i);
        const Vector3 p(F(w[0]), F(w[1]), F(w[2]), 1.0f);
        Vector3 d(0.0f, 1.0f, 0.0f);
        // A plain point, or a record with no direction, keeps straight up; testing records first
        // avoids reading w[4] of a point.
        if (records && w[4] != Locator::kUnset) d = Vector3(F(w[4]), F(w[5]), F(w[6])).Normalised();
        if (!CrowdSectionEntity::IsExcitedSectionAt(p)) continue;
        m_positions.push_back(p);
        // The direction is the plane's normal and w its offset, so the plane passes through the
        // locator: p = (0, 2, 0) with d straight up gives w = -2.
        m_planes.emplace_back(d.x, d.y, d.z, -d.Dot(p));
    }
    // Sized once here and not resized afterwards, since Emit hands out the addresses of these
    // bytes.
    m_inUse.assign(m_positions.size(), 0);
    // With a maximum of 10 and 4 excited locators, 4 entities are made; with none the set stays
    // empty and Emit returns early.
    const int32_t count = std::min<int32_t>(maximum, int32_t(m_positions.size()));
    SceneGraph* graph = SceneGraph::m_pInstance;
    m_inGraph = graph != nullptr;
    for (int32_t i = 0; i < count; ++i) {
        auto* entity = new ParticleEntity(recipe);
        m_entities.push_back(entity);
        if (graph != nullptr) graph->AddEntity(entity, kFlarePriority);
    }
}

// Entities leave the graph before deletion. The in-use bytes they were given still exist at this
// point, as members are destroyed after this body.
FlareSet::~FlareSet() {
    SceneGraph* graph = SceneGraph::m_pInstance;
    for (ParticleEntity* e : m_entities) {
        if (m_inGraph && graph != nullptr) graph->RemoveEntity(e);
        delete e;
    }
}

int32_t FlareSet::BurningCount() const {
    int32_t n = 0;
    for (const ParticleEntity* e : m_entities) n += e->GetEmission() != 0 ? 1 : 0;
    return n;
}

void FlareSet::Emit(float fraction, float seconds) {
    const int32_t total = EntityCount();
    const int32_t idle = total - BurningCount();
    const int32_t want = int32_t(std::ceil(fraction * float(total)));
    // The fraction is a target for flares burning at once: 0.1 of 5 entities rounds up to 1, so
    // while one burns no other is lit.
    if (idle == 0 || want - (total - idle) < 1) return;
    // A flare that has stopped burning keeps its locator until its smoke has
    // gone, so every locator may be taken while an entity is idle: then no
    // flare is lit this frame rather than drawing for ever.
    int32_t freeLocators = 0;
    for (uint8_t b : m_inUse) freeLocators += b != 1 ? 1 : 0;
    if (freeLocators == 0) return;
    // Picks the idle entity of that rank: the emission test comes first, so burning entities do
    // not lower pick. With pick 1 the second idle one is taken.
    uint32_t pick = MathUtil::IntFastRand(uint32_t(idle));
    ParticleEntity* entity = nullptr;
    for (ParticleEntity* e : m_entities)
        if (e->GetEmission() == 0 && pick-- == 0) {
            entity = e;
            break;
        }
    uint32_t k = 0;
    // Draws again until a free locator comes up; the count above guarantees there is one, so the
    // loop can end.
    do {
        k = MathUtil::IntFastRand(uint32_t(m_inUse.size()));
    } while (m_inUse[k] == 1);
    const Vector3& plane = m_planes[k];
    entity->SetEmitterPosition(m_positions[k]);
    entity->SetCollisionPlane(plane);
    entity->SetEmitterDirection(Vector3(plane.x, plane.y, plane.z));
    entity->InitEmission(seconds, &m_inUse[k]);
    // Marked after InitEmission, so the locator counts as taken whatever that call leaves in the
    // byte.
    m_inUse[k] = 1;
    ++m_lit;
}

void FlareSet::Update(int32_t count) {
    for (ParticleEntity* e : m_entities)
        if (e->GetEmission() != 0)
            for (int32_t i = 0; i < count; ++i) e->Update();
}

// ---------------------------------------------------------------- the match's sets

void InitCrowdFlares() {
    static const char* const kLocators[3] = {"FLARE_HOME", "FLARE_AWAY", "FLARE_NEUTRAL"};
    static const char* const kTemplates[3] = {"HOMEFLARE_TEMPLATE", "AWAYFLARE_TEMPLATE", "NEUTRALFLARE_TEMPLATE"};
    static const int32_t kMaximum[3] = {10, 5, 10};
    for (int i = 0; i < 3; ++i) {
        // Dropped before the lookups, so a set whose locators or template are missing ends up
        // null, not left over from an earlier call.
        Sets()[i].reset();
        const auto* locator =
            static_cast<const Locator*>(References::ResolvePossiblyNullReference(kLocators[i], References::kLocator));
        if (locator == nullptr || (locator->RecordCount() == 0 && locator->PointCount() == 0)) continue;
        const ParticleSysTemplate* recipe = FindParticleSysTemplate(kTemplates[i]);
        if (recipe == nullptr) continue;
        Sets()[i] = std::make_unique<FlareSet>(*locator, *recipe, kMaximum[i]);
    }
}

// Not allowed means no new flares; those already burning are left alone.
void UpdateCrowdFlares(bool allowed) {
    if (!allowed) return;
    // Home, neutral, away.
    for (int i : {0, 2, 1})
        if (Sets()[i]) Sets()[i]->Emit(kFlareFraction, kFlareSeconds);
}

void DestroyCrowdFlares() {
    for (int i = 0; i < 3; ++i) Sets()[i].reset();
}

// The set stays owned here, so the pointer is good until the next InitCrowdFlares or
// DestroyCrowdFlares; null for an unbuilt set or an index outside 0 to 2.
FlareSet* GetFlareSet(int which) { return which >= 0 && which < 3 ? Sets()[which].get() : nullptr; }
