#pragma once
// The spray of mud or dust a sliding player throws up: one particle entity
// made from "SKIDMUD_TEMPLATE", lent to the skid-mark manager, which starts a
// one-second burst at the foot, moves its emitter while the slide lasts and
// stops it at the end. The running burst (index, emitter position and
// direction) is recorded for replays, and the live state is put back when a
// replay ends.
#include <cstdint>
#include <memory>

#include "camera/replay/ReplayRecordable.h"
#include "core/Vector3.h"
#include "scene/entity/ZelEntity.h"

class ParticleEntity;
struct ParticleSysTemplate;

class SkidMudEntity : public ZelEntity, public ReplayRecordable {
public:
    static constexpr const char* kTemplate = "SKIDMUD_TEMPLATE";
    static constexpr uint32_t kRecordBytes = 48;
    static constexpr float kBurstSeconds = 1.0f;
    // Metres a second squared: the mud is pulled down hard.
    static constexpr float kGravity = -10.0f;

    struct MudRecord {
        Vector3 position;
        Vector3 direction;
        int8_t index = -1;
    };

    // The burst's particle entity from the template (null: no mud at all,
    // every start answers -1); it joins the scene graph when there is one.
    explicit SkidMudEntity(const ParticleSysTemplate* recipe);
    ~SkidMudEntity() override;

    // Starts the burst at the position with the emitter's velocity; -1 while
    // one still runs (nothing changes then). Returns the burst's index.
    int8_t StartMud(const Vector3& position, const Vector3& velocity);
    // Index -1: every emitting burst stops (cleared at once with restart);
    // otherwise that burst starts again when it had ended and takes the
    // position and direction.
    void ApplyMudState(int8_t index, const Vector3& position, const Vector3& direction, bool restart);
    void SaveMudState() {}
    void RestoreMudState();

    MudRecord& Record() { return m_record; }
    int8_t GetRunningCount() const { return m_running; }
    ParticleEntity* GetParticleEntity() const { return m_particles.get(); }

    // A burst whose emission stopped no longer runs.
    void VisibleUpdate() override;
    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void UpdateCachedValues() override {}

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

private:
    int8_t m_running = 0;
    std::unique_ptr<ParticleEntity> m_particles;
    bool m_inGraph = false;
    MudRecord m_record;
};
