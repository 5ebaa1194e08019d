/*
 * Draws a box on the CPU side, from world corners to finished GS vertices. Draw first appends the
 * lighting block, then culls, transforms, clips and shades the faces into a local array of
 * polygons, and finally sends that same array once for each shader pass. LightFace gives the
 * colour of a single face without drawing; it shares LightLevel and Shade with Draw, so the two
 * must be kept in step.
 */
#include "render/LitBoxRenderer.h"

#include <algorithm>

#include "camera/camera/CameraGraphics.h"
#include "render/DrawList.h"
#include "render/LightSet.h"
#include "render/Shader.h"
#include "render/ShaderState.h"

namespace {

constexpr uint32_t kGsPrim = 0x00, kGsRgbaq = 0x01, kGsXyz2 = 0x05;
constexpr uint64_t kPrimTriangle = 3, kPrimAbe = 1 << 6;
// Screen coordinates stay this far from the centre: well inside the chip's
// 0 to 4095 range.
constexpr float kGuardPixels = 2000.0f;

struct ClipVertex {
    float v[4];
};

// A face clipped by five planes keeps at most 4 + 5 corners.
struct Polygon {
    ClipVertex points[9];
    int count = 0;
    uint8_t colour[4] = {};
};

// Keeps the part of the polygon where dot(plane, v) >= 0.
void ClipAgainst(Polygon& polygon, const float plane[4]) {
    // The result is built apart because each edge still needs the old corners, including corner 0
    // for the closing edge. A convex polygon gains at most one corner per plane, which is what
    // bounds both arrays at nine.
    ClipVertex out[9];
    int m = 0;
    const int n = polygon.count;
    for (int i = 0; i < n; ++i) {
        const ClipVertex& a = polygon.points[i];
        const ClipVertex& b = polygon.points[(i + 1) % n];
        const float da = a.v[0] * plane[0] + a.v[1] * plane[1] + a.v[2] * plane[2] + a.v[3] * plane[3];
        const float db = b.v[0] * plane[0] + b.v[1] * plane[1] + b.v[2] * plane[2] + b.v[3] * plane[3];
        if (da >= 0.0f) out[m++] = a;
        if ((da >= 0.0f) != (db >= 0.0f)) {
            // The two distances lie on different sides of zero here, so the divisor cannot be
            // zero. With da = 3 and db = -1, t is 0.75 and the new corner lies three quarters of
            // the way from a to b.
            const float t = da / (da - db);
            for (int k = 0; k < 4; ++k) out[m].v[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
            ++m;
        }
    }
    for (int i = 0; i < m; ++i) polygon.points[i] = out[i];
    polygon.count = m;
}

// The light reaching a face: ambient plus each light's colour times the
// clamped cosine to the normal, in 128ths.
void LightLevel(const Matrix44& directions, const Matrix44& colours, const Vector3& ambient, const Vector3& normal,
                float out[3]) {
    float sum[3] = {ambient.x, ambient.y, ambient.z};
    for (int i = 0; i < 4; ++i) {
        // All four slots are added, with no count of lights to stop at. A light facing away is
        // clamped to zero so that it cannot darken the face. An ambient of 32 and one light of
        // colour 0.5 met head-on give 32 + 64 = 96.
        const float cosine = std::max(
            0.0f, normal.x * directions.m[0][i] + normal.y * directions.m[1][i] + normal.z * directions.m[2][i]);
        for (int k = 0; k < 3; ++k) sum[k] += cosine * colours.m[i][k] * 128.0f;
    }
    for (int k = 0; k < 3; ++k) out[k] = sum[k];
}

// Light of 128 leaves the material as it is. A channel of 200 under light 192 comes to 300 and is
// held at 255, since the cast to a byte needs a value in range. Alpha is copied unlit.
void Shade(const LitBox& box, const float light[3], uint8_t out[4]) {
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>(std::clamp(float(box.colour[k]) * light[k] / 128.0f, 0.0f, 255.0f));
    out[3] = box.colour[3];
}

// Treats p as a row vector with w = 1, so row 3 of the matrix is the translation. The divide by w
// is left until after clipping.
ClipVertex Transform(const Vector3& p, const Matrix44& m) {
    ClipVertex c;
    for (int k = 0; k < 4; ++k) c.v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
    return c;
}

}  // namespace

int16_t LitBoxRenderer::GetShaderId() const { return m_shader != nullptr ? m_shader->sortId : 0; }

// The shader's translucency replaces the constructor's when there is a shader. A value of 3 puts
// the box in both passes.
bool LitBoxRenderer::IsFirstPass() const { return ((m_shader != nullptr ? m_shader->translucency : m_translucency) & 1) != 0; }

bool LitBoxRenderer::IsSecondPass() const { return ((m_shader != nullptr ? m_shader->translucency : m_translucency) & 2) != 0; }

void LitBoxRenderer::LightFace(const LitBox& box, const Vector3& normal, uint8_t out[4]) {
    // 128 is full light, so a box without lights keeps its material colour.
    float light[3] = {128.0f, 128.0f, 128.0f};
    if (box.lights != nullptr) {
        Matrix44 directions, colours;
        GetLightingMatrices(*box.lights, (box.low + box.high) * 0.5f, &directions, &colours, 1.0f);
        LightLevel(directions, colours, GetAmbientColour(*box.lights, 1.0f), normal, light);
    }
    Shade(box, light, out);
}

// The data pointer must refer to a LitBox; the cast does not check it. The texture list is not
// used, as the faces are untextured.
void LitBoxRenderer::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void* data) {
    const LitBox& box = *static_cast<const LitBox*>(data);
    // Column i of the direction matrix is light i's scaled direction; row i
    // of the colour matrix its colour (1.0 full); the ambient in 128ths.
    Matrix44 directions, colours;
    Vector3 ambient;
    if (box.lights != nullptr) {
        // The lights are evaluated once, at the centre of the box, and shared by its faces; only
        // the normal differs between them.
        GetLightingMatrices(*box.lights, (box.low + box.high) * 0.5f, &directions, &colours, 1.0f);
        ambient = GetAmbientColour(*box.lights, 1.0f);
        AddLightingBlock(*box.lights, list, directions, colours, 1.0f);
    }

    // The faces that look at the camera, clipped and made into triangles.
    const Vector3& lo = box.low;
    const Vector3& hi = box.high;
    // Corners 0 to 3 go round the low z side and 4 to 7 repeat them at high z. The face table
    // below depends on this numbering.
    const Vector3 corner[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                               {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    struct Face {
        int v[4];
        Vector3 normal;
    };
    static const Face kFaces[6] = {
        {{0, 3, 2, 1}, {0, 0, -1}}, {{4, 5, 6, 7}, {0, 0, 1}}, {{0, 4, 7, 3}, {-1, 0, 0}},
        {{1, 2, 6, 5}, {1, 0, 0}},  {{0, 1, 5, 4}, {0, -1, 0}}, {{3, 7, 6, 2}, {0, 1, 0}},
    };
    // The limit is expressed as a multiple of w: for a context 640 wide it is 2000 / 320 = 6.25,
    // and x / w = 6.25 lands 2000 pixels from the centre.
    const float gx = kGuardPixels / (float(camera.ContextWidth()) * 0.5f);
    const float gy = kGuardPixels / (float(camera.ContextHeight()) * 0.5f);
    // Clip space keeps z = near for every point and w = depth: w - z >= 0 is
    // the near plane; |x|, |y| <= g w the guard band.
    const float planes[5][4] = {{0, 0, -1, 1}, {-1, 0, 0, gx}, {1, 0, 0, gx}, {0, -1, 0, gy}, {0, 1, 0, gy}};
    const Matrix44& clip = camera.matrices[CameraGraphics::kClipTest];

    // At most three faces of a box look at a point outside it.
    Polygon polygons[6];
    int polygonCount = 0;
    for (const Face& face : kFaces) {
        // v[0] and v[2] are opposite corners in every row of the table, so their mean is the
        // middle of the face.
        const Vector3 centre = (corner[face.v[0]] + corner[face.v[2]]) * 0.5f;
        // A face seen exactly edge-on gives zero and is dropped too.
        if (face.normal.Dot(camera.GetPosition() - centre) <= 0.0f) continue;
        // The slot is claimed only by the increment at the end of the loop, so a face that is
        // clipped away leaves it to be overwritten by the next.
        Polygon& polygon = polygons[polygonCount];
        polygon.count = 4;
        for (int i = 0; i < 4; ++i) polygon.points[i] = Transform(corner[face.v[i]], clip);
        // The near plane, then the guard band.
        for (int p = 0; p < 5 && polygon.count >= 3; ++p) ClipAgainst(polygon, planes[p]);
        if (polygon.count < 3) continue;
        float light[3] = {128.0f, 128.0f, 128.0f};
        if (box.lights != nullptr) LightLevel(directions, colours, ambient, face.normal, light);
        Shade(box, light, polygon.colour);
        ++polygonCount;
    }
    // The lighting block is already in the list by now; only the shader state and the triangles
    // are left out.
    if (polygonCount == 0) return;

    const ShaderStage* stage = m_shader != nullptr ? m_shader->CurrentStage() : nullptr;
    // Without a stage, or with one that has no passes, the box is still sent once, with a null
    // pass.
    const size_t passes = stage != nullptr && !stage->passes.empty() ? stage->passes.size() : 1;
    const float halfW = float(camera.ContextWidth()) * 0.5f, halfH = float(camera.ContextHeight()) * 0.5f;
    for (size_t k = 0; k < passes; ++k) {
        const ShaderPass* pass = stage != nullptr && !stage->passes.empty() ? stage->passes[k].get() : nullptr;
        if (pass != nullptr) AddShaderTestState(*pass, list);
        const uint64_t blend = pass != nullptr ? (pass->primFlags & kPrimAbe) : (m_translucency & 2) ? kPrimAbe : 0;
        const uint64_t prim = kPrimTriangle | blend;
        uint32_t writes = 0;
        // This count must match the quadwords appended below, since the tag announces it: PRIM and
        // RGBAQ, then three vertices for each triangle. A whole face takes 2 + 3 * 2 = 8, one with
        // nine corners 2 + 3 * 7 = 23.
        for (int i = 0; i < polygonCount; ++i) writes += 2 + 3 * uint32_t(polygons[i].count - 2);
        list.OpenDirect();
        list.AppendQuad(writes | 0x8000u, 0x10000000u, 0xE, 0);
        for (int i = 0; i < polygonCount; ++i) {
            const Polygon& p = polygons[i];
            list.AppendQuad(uint32_t(prim), 0, kGsPrim, 0);
            list.AppendQuad(p.colour[0] | p.colour[1] << 8 | p.colour[2] << 16 | uint32_t(p.colour[3]) << 24,
                            0x3F800000u, kGsRgbaq, 0);
            // The near plane has already kept w at or above z, so for a positive near distance the
            // divide is never by zero.
            auto put = [&](const ClipVertex& c) {
                const float w = c.v[3];
                const float x = CameraGraphics::kScreenCentre + camera.OffsetX() + c.v[0] / w * halfW;
                const float y = CameraGraphics::kScreenCentre + camera.OffsetY() + c.v[1] / w * halfH;
                // As z is the near distance for every point, depth falls with distance: DepthRange
                // at the near plane, a quarter of it four times as far away. The clamps catch
                // rounding at the ends.
                const float z = std::min(camera.DepthRange() * c.v[2] / w, camera.DepthRange());
                // 12.4 fixed point, rounded, with y in the upper half: 2048.5 becomes 32776. The
                // guard band is what keeps x from running into y's bits.
                const uint32_t xy = uint32_t(x * 16.0f + 0.5f) | uint32_t(y * 16.0f + 0.5f) << 16;
                list.AppendQuad(xy, uint32_t(std::max(z, 0.0f)), kGsXyz2, 0);
            };
            // Clipping leaves the polygon convex, so a fan from corner 0 covers it: five corners
            // give 0-1-2, 0-2-3 and 0-3-4.
            for (int t = 1; t + 1 < p.count; ++t) {
                put(p.points[0]);
                put(p.points[t]);
                put(p.points[t + 1]);
                // Counted in each pass, so a face sent in two passes counts twice.
                m_triangles += 1;
            }
        }
        list.CloseDirect();
        if (pass != nullptr) AddShaderFogState(*pass, list);
    }
    if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
}
