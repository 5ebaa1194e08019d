/*
 * Works out mowing bands on a 20 by 16 grid of cells and draws them as blended rectangles. InBand
 * answers for one mesh label and one cell; BandsAt adds up its answers, while Draw uses the same
 * answers to join neighbouring cells into runs, projects the runs' corners and appends them to the
 * draw list as one strip. Both go through InBand, so a cell is lightened as often as BandsAt
 * counts, unless one of its runs is dropped in projection.
 */
#include "scene/stadium/PitchStripes.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "scene/stadium/PitchManager.h"

namespace {

constexpr uint64_t kDepthTestGreaterEqual = 0x50000;
// The lift keeps the stripes out of the grass plane; the skid marks use 0.005 and so lie above
// them.
constexpr float kLift = 0.002f;  // metres above the grass

// One band function of a stripe mesh's label at the cell.
bool InBand(const char* label, int32_t column, int32_t row) {
    // The label table holds null where a pattern has fewer meshes, and a string_view must not be
    // built from null.
    if (label == nullptr) return false;
    const std::string_view name(label);
    if (name == "PITCH_STRIPES_VERT") return column % 2 == 0;
    if (name == "PITCH_STRIPES_HORIZ") return row % 2 == 0;
    if (name == "PITCH_STRIPES_DIAG_NXNZ") return ((column + row) / 2) % 2 == 0;
    // The difference can be as low as -15, and integer division rounds towards zero: without the
    // 64, differences -1, 0 and 1 would all halve to 0 and make a band three cells wide. 64 is a
    // multiple of 4, so the bands do not shift.
    if (name == "PITCH_STRIPES_DIAG_PXNZ") return ((column - row + 64) / 2) % 2 == 0;
    if (name == "PITCH_STRIPES_CIRCULAR") {
        const float dx = float(column) + 0.5f - PitchStripes::kColumns / 2.0f;
        // 1.25 is kColumns / kRows, which brings both axes to the same span. Cell (10, 8) gives
        // 0.5 and 0.625, a distance of 0.80, hence ring 0, which is lightened.
        const float dz = (float(row) + 0.5f - PitchStripes::kRows / 2.0f) * 1.25f;
        return int32_t(std::sqrt(dx * dx + dz * dz) / 2.0f) % 2 == 0;
    }
    return false;
}

}  // namespace

int32_t PitchStripes::BandsAt(int32_t column, int32_t row) const {
    if (m_pattern < 0 || m_pattern >= PitchManager::kPatterns) return 0;
    int32_t n = 0;
    for (const char* label : PitchManager::kStripeLabels[m_pattern]) n += InBand(label, column, row) ? 1 : 0;
    return n;
}

int32_t PitchStripes::Draw(const CameraGraphics& camera, DrawList& list) const {
    if (m_pattern < 0 || m_pattern >= PitchManager::kPatterns) return 0;
    struct Corner {
        uint32_t xy, depth;
    };
    struct Rect {
        Corner c[4];
    };
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    const float cellX = 2.0f * m_halfLength / kColumns, cellZ = 2.0f * m_halfWidth / kRows;
    auto project = [&](float x, float z, Corner* out) {
        const Vector3 s = toScreen.Transform(Vector3(x, kLift, z, 1.0f));
        if (!(s.w >= camera.NearDistance())) return false;
        const float sx = s.x / s.w, sy = s.y / s.w;
        // The negated test also rejects a NaN. Below 4095 a coordinate in sixteenths stays under
        // 65520 and fits its 16-bit half of xy.
        if (!(sx >= 0.0f && sx < 4095.0f && sy >= 0.0f && sy < 4095.0f)) return false;
        out->xy = uint32_t(sx * 16.0f) | uint32_t(sy * 16.0f) << 16;
        out->depth = uint32_t(std::clamp(s.z / s.w, 0.0f, camera.DepthRange()));
        return true;
    };
    // Cells c0..c1 (exclusive) of rows r0..r1, as one rectangle.
    std::vector<Rect> rects;
    auto add = [&](int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
        const float x0 = -m_halfLength + cellX * float(c0), x1 = -m_halfLength + cellX * float(c1);
        const float z0 = -m_halfWidth + cellZ * float(r0), z1 = -m_halfWidth + cellZ * float(r1);
        Rect r;
        // Nothing is clipped: one corner that fails to project drops the whole run.
        if (project(x0, z0, &r.c[0]) && project(x1, z0, &r.c[1]) && project(x0, z1, &r.c[2]) &&
            project(x1, z1, &r.c[3]))
            rects.push_back(r);
    };
    // Each mesh's bands as runs of cells: along the rows, or down the
    // columns for bands across the length; a run is at most kRun cells so
    // that its corners stay in the chip's drawing range.
    constexpr int32_t kRun = 8;
    for (const char* label : PitchManager::kStripeLabels[m_pattern]) {
        if (label == nullptr) continue;
        const bool down = std::string_view(label) == "PITCH_STRIPES_VERT";
        const int32_t lines = down ? kColumns : kRows, length = down ? kRows : kColumns;
        for (int32_t line = 0; line < lines; ++line)
            for (int32_t at = 0; at < length;) {
                const auto in = [&](int32_t i) { return down ? InBand(label, line, i) : InBand(label, i, line); };
                if (!in(at)) {
                    ++at;
                    continue;
                }
                // A band along a full row of 20 cells is cut into runs of 8, 8 and 4.
                int32_t end = at + 1;
                while (end < length && end - at < kRun && in(end)) ++end;
                if (down)
                    add(line, line + 1, at, end);
                else
                    add(at, end, line, line + 1);
                at = end;
            }
    }
    if (rects.empty()) return 0;
    // One strip primitive: each rectangle's first two corners only enter
    // the vertex queue, its last two draw its two triangles.
    list.OpenDirect();
    // Three register writes and four vertices a rectangle, so two rectangles give 11. The count
    // must match the AppendQuad calls below.
    const uint32_t loops = 3 + 4 * uint32_t(rects.size());
    list.AppendQuad(loops | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(uint32_t(kDepthTestGreaterEqual), 0, platform::kGsRegTest_1, 0);
    list.AppendQuad(platform::kGsTriangleStrip | platform::kGsPrimAbe, 0, platform::kGsRegPrim, 0);
    list.AppendQuad(0x00E6FFF0u | kAlphaPerBand << 24, 0x3F800000u, platform::kGsRegRgbaq, 0);
    for (const Rect& r : rects)
        for (int k = 0; k < 4; ++k)
            list.AppendQuad(r.c[k].xy, r.c[k].depth, k < 2 ? platform::kGsRegXyz3 : platform::kGsRegXyz2, 0);
    list.CloseDirect();
    return int32_t(rects.size());
}
