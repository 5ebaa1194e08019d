/*
 * Draws one crowd picture's share of a section as textured upright quads. Draw walks the section's
 * rows, keeps those assigned to its picture, cuts each into runs with Runs, and projects the four
 * corners of each run with Project. Quads that survive the near, range and window tests go into
 * the frame's list. Shader state is written before the first such quad and put back after the
 * last, so a renderer with nothing in view adds nothing. The rows are read from the section on
 * every draw, so the section must outlive its renderers.
 */
#include "scene/crowd/CrowdRsm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "camera/camera/CameraGraphics.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "render/DrawList.h"
#include "render/InstanceIds.h"
#include "render/ScreenPrimitives.h"
#include "render/Shader.h"
#include "render/ShaderState.h"
#include "scene/crowd/CrowdPicture.h"
#include "scene/crowd/CrowdSectionEntity.h"

namespace {

int64_t gTotalDrawn = 0;

// Nearer than this (metres along the view) a corner is not drawn; the
// chip's coordinates run 0-4095 pixels.
constexpr float kNearMetres = 0.5f;
constexpr float kLowest = 0.0f, kHighest = 4095.0f;
// The window a quad must reach into (pixels about the chip's centre).
constexpr float kWindowLeft = 1536.0f, kWindowRight = 2560.0f, kWindowTop = 1792.0f, kWindowBottom = 2304.0f;

// Rewinds the shader to pass 0 before asking for its stage, since the stage is looked up from the
// shader's current state. Null means there is nothing to draw with.
const ShaderPass* FirstPass(Shader* shader) {
    if (shader == nullptr) return nullptr;
    shader->currentPass = 0;
    const ShaderStage* stage = shader->CurrentStage();
    return stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
}

struct Corner {
    int x, y, z;
    float q;
};

// Projects one corner to sixteenths of a pixel plus 1/w for perspective. A false result drops the
// whole quad, as nothing is clipped here; out is then not filled in.
bool Project(const CameraGraphics& camera, const Vector3& p, Corner* out, float* px, float* py) {
    const Vector3 s = camera.matrices[CameraGraphics::kWorldToScreen].Transform(Vector3(p.x, p.y, p.z, 1.0f));
    // Written as a negated test so that a NaN is refused too, and done before the divisions by w.
    if (!(s.w > kNearMetres)) return false;
    *px = s.x / s.w;
    *py = s.y / s.w;
    // The upper limit also keeps the fixed-point value within 16 bits: 4095 x 16 is 65520.
    if (!(*px >= kLowest && *px <= kHighest && *py >= kLowest && *py <= kHighest)) return false;
    out->x = int(*px * 16.0f);
    out->y = int(*py * 16.0f);
    out->z = int(std::max(0.0f, s.z / s.w));
    out->q = 1.0f / s.w;
    return true;
}

}  // namespace

int CrowdRsm::Runs(int32_t people, int32_t startColumn, Run* out, int max) {
    int n = 0;
    // The double remainder brings a negative start into 0-7 as well: -1 becomes 7.
    const int32_t column = ((startColumn % crowd_picture::kColumns) + crowd_picture::kColumns) % crowd_picture::kColumns;
    // 70 people from column 5 give runs of 32, 32 and 6. Each starts at column 5 again, because 32
    // is a whole number of pictures.
    for (int32_t first = 0; first < people && n < max; first += kRunPeople)
        out[n++] = Run{first, std::min(people - first, kRunPeople), (column + first) % crowd_picture::kColumns};
    return n;
}

int64_t CrowdRsm::TotalDrawn() { return gTotalDrawn; }

CrowdRsm::CrowdRsm(const CrowdSectionEntity* section, int32_t picture, int32_t side, Shader* shader)
    : m_section(section), m_picture(picture), m_side(side), m_shader(shader),
      m_instanceId(NextRendererInstanceId()) {}

int16_t CrowdRsm::GetShaderId() const { return m_shader != nullptr ? m_shader->sortId : 0; }

void CrowdRsm::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    const ShaderPass* pass = FirstPass(m_shader);
    if (pass == nullptr) return;
    char name[32];
    // File names count pictures from 1 while the index counts from 0: home picture 0 is
    // "crowdh1.pim".
    std::snprintf(name, sizeof name, "crowd%s%d.pim", m_side == 1 ? "a" : "h", int(m_picture + 1));
    Texture* texture = TexManager::GetPotentiallyNullNamedTexture(name);
    if (texture == nullptr) return;
    bool stateSet = false;
    // Enough for 2048 people in a row; any beyond that are not drawn.
    constexpr int kMaxRuns = 64;
    Run runs[kMaxRuns];
    for (const CrowdSectionEntity::Row& row : m_section->GetRows()) {
        if (row.picture != m_picture || row.people <= 0) continue;
        const Vector3 d(row.end.x - row.start.x, row.end.y - row.start.y, row.end.z - row.start.z, 0.0f);
        const float step = 1.0f / float(row.people);
        uint32_t rgb[3];
        // Half the average of the two ends, one flat colour for the whole row: 200 and 100 give
        // 75, and full white gives 127.
        for (int c = 0; c < 3; ++c) rgb[c] = (uint32_t(row.colour[0][c]) + row.colour[1][c]) / 4;
        const uint32_t colour = rgb[0] | rgb[1] << 8 | rgb[2] << 16 | 0x80000000u;
        const int n = Runs(row.people, row.startColumn, runs, kMaxRuns);
        for (int r = 0; r < n; ++r) {
            // A run's end and the next run's start come from the same product, so neighbouring
            // strips meet without a gap.
            const float t0 = float(runs[r].first) * step, t1 = float(runs[r].first + runs[r].people) * step;
            const Vector3 a(row.start.x + d.x * t0, row.start.y + d.y * t0, row.start.z + d.z * t0, 1.0f);
            const Vector3 b(row.start.x + d.x * t1, row.start.y + d.y * t1, row.start.z + d.z * t1, 1.0f);
            // Strip order: top left, top right, bottom left, bottom right.
            const Vector3 corners[4] = {Vector3(a.x, a.y + kStripHeight, a.z, 1.0f),
                                        Vector3(b.x, b.y + kStripHeight, b.z, 1.0f), a, b};
            Corner q[4];
            float px[4], py[4];
            bool ok = true;
            for (int k = 0; k < 4 && ok; ++k) ok = Project(camera, corners[k], &q[k], &px[k], &py[k]);
            if (!ok) continue;
            const auto all = [&](auto test) {
                for (int k = 0; k < 4; ++k)
                    if (!test(k)) return false;
                return true;
            };
            // Dropped only when all four corners lie beyond the same edge, so a quad that spans
            // the window with every corner outside it is still drawn.
            if (all([&](int k) { return px[k] < kWindowLeft; }) || all([&](int k) { return px[k] > kWindowRight; }) ||
                all([&](int k) { return py[k] < kWindowTop; }) || all([&](int k) { return py[k] > kWindowBottom; }))
                continue;
            if (!stateSet) {
                // The picture first: drawing its content (the crowd's own
                // batch) leaves the chip's test state its own.
                texture->Draw(list);
                AddShaderTestState(*pass, list);
                stateSet = true;
            }
            const int x[4] = {q[0].x, q[1].x, q[2].x, q[3].x}, y[4] = {q[0].y, q[1].y, q[2].y, q[3].y};
            const int z[4] = {q[0].z, q[1].z, q[2].z, q[3].z};
            const float w[4] = {q[0].q, q[1].q, q[2].q, q[3].q};
            // A run of 32 from column 5 goes from 0.625 to 4.625, four times across the picture.
            const float s0 = float(runs[r].column) / float(crowd_picture::kColumns);
            // Past the picture's right edge the texture repeats.
            const float s1 = float(runs[r].column + runs[r].people) / float(crowd_picture::kColumns);
            list.OpenDirect();
            new (list.Reserve(sizeof(PerspectiveQuad))) PerspectiveQuad(0, x, y, z, w, colour, s0, s1, 0.0f, 1.0f);
            list.CloseDirect();
            ++m_drawn;
            ++gTotalDrawn;
        }
    }
    // Matches the set-up above: without a drawn quad there is no state to put back.
    if (stateSet) {
        AddShaderFogState(*pass, list);
        const ShaderStage* stage = m_shader->CurrentStage();
        if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
    }
}

std::string CrowdRsm::LeafName(int32_t picture, int32_t side) {
    return "CrowdRenderNode" + std::to_string(picture) + (side == 1 ? "Away" : "Home");
}
