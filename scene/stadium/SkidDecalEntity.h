#pragma once
// The skid marks on the pitch: 25 slots of textured strips, the oldest
// overwritten by the 26th. A strip's corners are kept packed as the chip's
// decal vertices: centimetres times 5 in 16 bits (clamped), on the ground.
// The strip being drawn is recorded for replays; the whole set is copied
// aside before a replay and put back after it.
#include <array>
#include <cstdint>

#include "camera/replay/ReplayRecordable.h"
#include "core/Vector3.h"
#include "scene/entity/ZelEntity.h"

class DrawList;
class Texture;

class SkidDecalEntity : public ZelEntity, public ReplayRecordable {
public:
    static constexpr int kSlots = 25;
    static constexpr uint32_t kRecordBytes = 48;
    static constexpr float kPositionScale = 5.0f;  // packed units a centimetre
    static constexpr float kHalfWidth = 10.0f;     // centimetres
    static constexpr int32_t kOne = 4096;          // texture coordinate 1.0

    // One strip: corners near left, near right, far left, far right.
    struct Quad {
        std::array<int16_t, 4> x{}, z{};
        uint16_t farT = 0;
        uint16_t written = 0;
    };

    // Drawn with the texture (null: untextured).
    explicit SkidDecalEntity(Texture* texture);

    static int16_t Pack(float centimetres);
    // The next slot: the counter runs 1 to 25 and wraps to 1; the slot is
    // the counter less one.
    int16_t NextSlot();
    int32_t GetCounter() const { return m_counter; }

    void SetStart(int16_t slot, const Vector3& start);
    const Vector3& GetStart(int16_t slot) const { return m_starts[size_t(slot)]; }
    // Lays the slot's strip from its start to p (centimetres), the texture
    // stretched over `width`, and makes it the recorded strip.
    void ExtendStrip(int16_t slot, const Vector3& p, float width);
    // No strip is being drawn.
    void EndStrip() { m_current = -1; }
    const Quad& GetQuad(int16_t slot) const { return m_quads[size_t(slot)]; }
    int32_t CountMarks() const;

    // The most recent mark is cleared (a replay loop draws it again).
    void EraseLast();
    void ClearAll();
    void SaveBackup() { m_backup = m_quads; }
    void RestoreBackup() { m_quads = m_backup; }

    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void UpdateCachedValues() override {}
    // Appends every mark that lies wholly in front of the camera.
    int32_t Draw(const CameraGraphics& camera, DrawList& list) const;

    void RecordState(uint32_t* record) override;
    void PlaybackState(const uint32_t* previous, const uint32_t* next, float weight, float seconds) override;

private:
    Texture* m_texture;
    std::array<Quad, kSlots> m_quads{};
    std::array<Quad, kSlots> m_backup{};
    std::array<Vector3, kSlots> m_starts{};
    int16_t m_counter = 0;
    int16_t m_current = -1;
};
