/*
 * Keeps skid marks in a ring of slots and draws them as blended quads just above the pitch. A
 * caller takes a slot from NextSlot, gives it a start with SetStart, then calls ExtendStrip as the
 * skid goes on; every such call lays the strip afresh from the start to the newest point and makes
 * the slot current. RecordState writes the current slot to the replay record, PlaybackState puts
 * it back into the slot of the same number, and Draw works from the packed quads alone.
 */
#include "scene/stadium/SkidDecalEntity.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"

namespace {

// Depth test greater-or-equal: the nearer surface wins.
constexpr uint64_t kDepthTestGreaterEqual = 0x50000;
// Metres above the pitch.
constexpr float kLift = 0.005f;
// 5 units a centimetre are 500 a metre, so one unit is 0.002 m and 16 bits reach about 65.5 m
// either side of the origin.
constexpr float kMetresPerUnit = 1.0f / (SkidDecalEntity::kPositionScale * 100.0f);

// The record's words: the slot (low half), the start point, the quad.
constexpr int kSlotWord = 0, kStartWord = 1, kQuadWord = 5;

// The step through uint16_t stops a negative value's sign from filling the upper half: Pair(-1, 0)
// is 0x0000FFFF.
uint32_t Pair(int16_t a, int16_t b) { return uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16; }

}  // namespace

SkidDecalEntity::SkidDecalEntity(Texture* texture) : ZelEntity(0), ReplayRecordable(kRecordBytes), m_texture(texture) {}

int16_t SkidDecalEntity::Pack(float centimetres) {
    // Clamped first: a point off the packed range (or not a number) must not
    // convert out of range.
    const float v = centimetres * kPositionScale;
    // A NaN fails this test and packs as -32768. In range, 100 cm packs as 500.
    if (!(v > -32768.0f)) return -32768;
    if (!(v < 32767.0f)) return 32767;
    return int16_t(std::lround(v));
}

int16_t SkidDecalEntity::NextSlot() {
    // The result is at least 1, so a counter of 0 means that no slot has been handed out since
    // construction or ClearAll.
    m_counter = int16_t(m_counter % kSlots + 1);
    return int16_t(m_counter - 1);
}

void SkidDecalEntity::SetStart(int16_t slot, const Vector3& start) {
    if (slot < 0 || slot >= kSlots) return;
    m_starts[size_t(slot)] = start;
}

void SkidDecalEntity::ExtendStrip(int16_t slot, const Vector3& p, float width) {
    if (slot < 0 || slot >= kSlots) return;
    m_current = slot;
    const Vector3& s = m_starts[size_t(slot)];
    const float dx = p.x - s.x, dz = p.z - s.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Across the strip in the ground plane.
    float nx = 0.0f, nz = 0.0f;
    // The direction turned by a quarter: a skid along +x gives (0, 1), which puts corner 0 at z +
    // 10 and corner 1 at z - 10. When p is the start itself the normal stays 0 and the four
    // corners coincide, with no division by zero.
    if (length > 0.0f) nx = -dz / length, nz = dx / length;
    const float u = width > 0.0f ? std::min(length / width, 1.0f) : 1.0f;
    Quad& q = m_quads[size_t(slot)];
    const float xs[4] = {s.x + nx * kHalfWidth, s.x - nx * kHalfWidth, p.x + nx * kHalfWidth, p.x - nx * kHalfWidth};
    const float zs[4] = {s.z + nz * kHalfWidth, s.z - nz * kHalfWidth, p.z + nz * kHalfWidth, p.z - nz * kHalfWidth};
    for (int i = 0; i < 4; ++i) q.x[size_t(i)] = Pack(xs[i]), q.z[size_t(i)] = Pack(zs[i]);
    // The near edge is drawn at t = 1 and the far edge at farT, so a short skid shows only part of
    // the texture: 50 cm with a width of 200 gives u = 0.25 and farT = 3072, drawn as 0.75. From a
    // length of width onwards farT is 0 and the whole texture stretches.
    q.farT = uint16_t(std::lround((1.0f - u) * float(kOne)));
    q.written = 1;
}

int32_t SkidDecalEntity::CountMarks() const {
    int32_t n = 0;
    for (const Quad& q : m_quads) n += q.written != 0 ? 1 : 0;
    return n;
}

void SkidDecalEntity::EraseLast() {
    // The counter is not moved back: a second call clears the same slot, and NextSlot carries on
    // after it.
    const int16_t slot = m_counter == 0 ? int16_t(kSlots - 1) : int16_t(m_counter - 1);
    m_quads[size_t(slot)] = Quad{};
}

void SkidDecalEntity::ClearAll() {
    m_quads.fill(Quad{});
    // The backup goes too, so a later RestoreBackup cannot bring old marks back.
    m_backup.fill(Quad{});
    m_counter = 0;
    m_current = -1;
}

void SkidDecalEntity::RecordState(uint32_t* record) {
    // Words 10 and 11 are not written below, so clearing first gives them a fixed value.
    for (uint32_t i = 0; i < kRecordBytes / 4; ++i) record[i] = 0;
    if (m_current < 0) {
        // Read back as a 16-bit signed slot this is -1, which PlaybackState ignores.
        record[kSlotWord] = 0xFFFFu;
        return;
    }
    record[kSlotWord] = uint16_t(m_current);
    const Vector3& s = m_starts[size_t(m_current)];
    record[kStartWord] = std::bit_cast<uint32_t>(s.x);
    record[kStartWord + 1] = std::bit_cast<uint32_t>(s.y);
    record[kStartWord + 2] = std::bit_cast<uint32_t>(s.z);
    record[kStartWord + 3] = std::bit_cast<uint32_t>(s.w);
    const Quad& q = m_quads[size_t(m_current)];
    record[kQuadWord] = Pair(q.x[0], q.x[1]);
    record[kQuadWord + 1] = Pair(q.x[2], q.x[3]);
    record[kQuadWord + 2] = Pair(q.z[0], q.z[1]);
    record[kQuadWord + 3] = Pair(q.z[2], q.z[3]);
    record[kQuadWord + 4] = uint32_t(q.farT) | uint32_t(q.written) << 16;
}

// Takes the later record as it stands, without blending the two. The counter and the current slot
// are left alone.
void SkidDecalEntity::PlaybackState(const uint32_t*, const uint32_t* next, float, float) {
    const int16_t slot = int16_t(uint16_t(next[kSlotWord] & 0xFFFF));
    if (slot < 0 || slot >= kSlots) return;
    m_starts[size_t(slot)] = Vector3(std::bit_cast<float>(next[kStartWord]), std::bit_cast<float>(next[kStartWord + 1]),
                                     std::bit_cast<float>(next[kStartWord + 2]),
                                     std::bit_cast<float>(next[kStartWord + 3]));
    Quad& q = m_quads[size_t(slot)];
    for (int i = 0; i < 2; ++i) {
        q.x[size_t(2 * i)] = int16_t(next[kQuadWord + i] & 0xFFFF);
        q.x[size_t(2 * i + 1)] = int16_t(next[kQuadWord + i] >> 16);
        q.z[size_t(2 * i)] = int16_t(next[kQuadWord + 2 + i] & 0xFFFF);
        q.z[size_t(2 * i + 1)] = int16_t(next[kQuadWord + 2 + i] >> 16);
    }
    q.farT = uint16_t(next[kQuadWord + 4] & 0xFFFF);
    q.written = uint16_t(next[kQuadWord + 4] >> 16);
}

int32_t SkidDecalEntity::Draw(const CameraGraphics& camera, DrawList& list) const {
    struct Point {
        uint32_t xy, depth;
        float q, s, t;
    };
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    Point points[kSlots][4];
    bool shown[kSlots] = {};
    int32_t count = 0;
    // The first pass projects and counts the marks, because the packet states its size before any
    // vertex. A mark with one failing corner is left out whole.
    for (int m = 0; m < kSlots; ++m) {
        const Quad& quad = m_quads[size_t(m)];
        if (quad.written == 0) continue;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            const Vector3 s = toScreen.Transform(Vector3(float(quad.x[size_t(i)]) * kMetresPerUnit, kLift,
                                                         float(quad.z[size_t(i)]) * kMetresPerUnit, 1.0f));
            if (!(s.w >= camera.NearDistance())) {
                ok = false;
                break;
            }
            const float x = s.x / s.w, y = s.y / s.w;
            if (!(x >= 0.0f && x < 4095.0f && y >= 0.0f && y < 4095.0f)) {
                ok = false;
                break;
            }
            Point& p = points[m][i];
            p.xy = uint32_t(x * 16.0f) | uint32_t(y * 16.0f) << 16;
            p.depth = uint32_t(std::clamp(s.z / s.w, 0.0f, camera.DepthRange()));
            // s and t are sent multiplied by q and divided by it again at each pixel, which keeps
            // the texture straight on a strip running away from the camera.
            p.q = 1.0f / s.w;
            p.s = (i & 1) != 0 ? 1.0f : 0.0f;
            p.t = i < 2 ? 1.0f : float(quad.farT) / float(kOne);
        }
        shown[m] = ok;
        count += ok ? 1 : 0;
    }
    if (count == 0) return 0;
    if (m_texture != nullptr) m_texture->Draw(list);
    list.OpenDirect();
    // Two register writes, then six corners of three writes each: one mark gives 20, a full set of
    // 25 gives 452.
    const uint32_t loops = 2 + 6 * 3 * uint32_t(count);
    list.AppendQuad(loops | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(uint32_t(kDepthTestGreaterEqual), 0, platform::kGsRegTest_1, 0);
    const uint32_t textured = m_texture != nullptr ? platform::kGsPrimTme : 0;
    list.AppendQuad(platform::kGsTriangle | textured | platform::kGsPrimAbe, 0, platform::kGsRegPrim, 0);
    // Two triangles sharing the diagonal from corner 1 to corner 2.
    static constexpr int kCorners[6] = {0, 1, 2, 1, 3, 2};
    for (int m = 0; m < kSlots; ++m) {
        if (!shown[m]) continue;
        for (int k : kCorners) {
            const Point& p = points[m][k];
            // The position write completes the vertex, so the texture coordinates, colour and q
            // must come before it.
            list.AppendQuad(std::bit_cast<uint32_t>(p.s * p.q), std::bit_cast<uint32_t>(p.t * p.q), platform::kGsRegSt, 0);
            list.AppendQuad(0x80808080u, std::bit_cast<uint32_t>(p.q), platform::kGsRegRgbaq, 0);
            list.AppendQuad(p.xy, p.depth, platform::kGsRegXyz2, 0);
        }
    }
    list.CloseDirect();
    return count;
}
