/*
 * Projects the ball along the lights onto the plane y = 0 and draws a blended spot where each line
 * lands. The hard-skinned batch calls DrawHook, which passes to the current instance's Draw; that
 * rebuilds the records from BallEntity::m_instance and hands them one by one to DrawRecord. The
 * spots thus follow the ball's pose at the time of drawing, and no separate update call is needed
 * beforehand. Positions are in metres until DrawRecord converts them for the overlay sprite.
 */
#include "scene/stadium/BallShadowEntity.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/CameraGraphics.h"
#include "gfx/OverlaySprite.h"
#include "render/DrawList.h"
#include "render/LightSet.h"
#include "render/References.h"
#include "render/Shader.h"
#include "render/ShaderState.h"
#include "render/SkinnedBatches.h"
#include "scene/stadium/BallEntity.h"

namespace {

constexpr const char* kLightSetLabel = "DefaultLightSet";

void DrawHook(CameraGraphics& camera, DrawList& list) {
    if (BallShadowEntity::m_pobInstance != nullptr) BallShadowEntity::m_pobInstance->Draw(camera, list);
}

// GS registers of the A+D quads.
constexpr uint32_t kRegPrim = 0x00, kRegRgbaq = 0x01, kRegXyz2 = 0x05;
constexpr uint32_t kPrimTriangleFan = 5, kPrimBlend = 1u << 6;

}  // namespace

// The shader is only borrowed: it must outlive this object, which never deletes it.
BallShadowEntity::BallShadowEntity(Shader* shader) : m_shader(shader) {
    m_pobInstance = this;
    HardSkinnedBatch::ms_ballShadow = DrawHook;
}

// An instance that has been replaced leaves the newer one's pointer and hook alone.
BallShadowEntity::~BallShadowEntity() {
    if (m_pobInstance != this) return;
    m_pobInstance = nullptr;
    HardSkinnedBatch::ms_ballShadow = nullptr;
}

// Lights that give no visible spot take up no record. Example: a ball 2 m up and a direction of
// (0.5, -1, 0) put the spot 1 m along x; the squared distance is 1 + 4 = 5, the fade 1 - 5/36 =
// 0.861, and a shadow alpha of 128 becomes 110.
void BallShadowEntity::UpdatePosition(const Vector3& ball, const LightSet* lights) {
    if (lights == nullptr)
        lights = static_cast<const LightSet*>(
            References::ResolvePossiblyNullReference(kLightSetLabel, References::kLightSet));
    int32_t count = 0;
    if (lights != nullptr)
        for (const Light* light : lights->Lights()) {
            // The first four shadow lights: the spots have no room for more.
            if (count == kRecords) break;
            if (light->CastsShadow() == 0) continue;
            const Vector3 d = light->GetDirection(ball);
            // Guards the divisions by d.y below. Only ratios of the direction are used, so
            // reversing its sign would give the same spot.
            if (!(std::fabs(d.y) > kLevel)) continue;
            const Vector3 ground(ball.x - d.x / d.y * ball.y, 0.0f, ball.z - d.z / d.y * ball.y, 1.0f);
            const uint32_t colour = light->GetShadowColour(ground);
            const float dx = ground.x - ball.x, dy = ground.y - ball.y, dz = ground.z - ball.z;
            const float f = std::clamp(1.0f - (dx * dx + dy * dy + dz * dz) / (kFadeDistance * kFadeDistance), 0.0f, 1.0f);
            const uint32_t alpha = uint32_t(float(colour >> 24) * f);
            if (alpha == 0) continue;
            m_records[count].position = ground;
            m_records[count].size = kSize;
            m_records[count].colour = (colour & 0x00FFFFFFu) | alpha << 24;
            ++count;
        }
    // Set even when no light set was found, so spots from an earlier call do not linger.
    m_count = count;
}

void BallShadowEntity::UpdatePosition() {
    if (BallEntity::m_instance == nullptr) {
        m_count = 0;
        return;
    }
    UpdatePosition(BallEntity::m_instance->GetPositionMetres());
}

bool BallShadowEntity::Draw(CameraGraphics& camera, DrawList& list) {
    if (m_hidden != 0 || BallEntity::m_instance == nullptr) return false;
    UpdatePosition();
    bool drawn = false;
    // DrawRecord stands before the || so that it runs for every spot; the other way round, the
    // first success would skip the rest.
    for (int32_t i = 0; i < m_count; ++i) drawn = DrawRecord(m_records[i], camera, list) || drawn;
    m_draws += drawn ? 1 : 0;
    return drawn;
}

// Each colour channel loses its lowest bit before the shift so that none slips into its neighbour:
// 0x406080 becomes 0x203040. The sprite uses the whole colour, the plain disc only its alpha.
bool BallShadowEntity::DrawRecord(const Record& record, CameraGraphics& camera, DrawList& list) {
    const Vector3& spot = record.position;
    const float radius = record.size;
    // The sprite's colour is the spot's at half strength (the chip's 0x80 is
    // full), its alpha the faded alpha.
    const uint32_t colour = ((record.colour & 0xFEFEFEu) >> 1) | (std::min<uint32_t>(record.colour >> 24, 0x80u) << 24);
    // Without a usable pass the spot is drawn in whatever state the list already has. A non-null
    // pass implies a non-null stage, which the restore steps below rely on.
    const ShaderStage* stage = m_shader != nullptr ? m_shader->CurrentStage() : nullptr;
    const ShaderPass* pass = stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
    // With the match's overlay textures: the shadow's sprite flat on the
    // ground (its disc fills 0.9 of the texture's width).
    if (GetOverlayTexture(kOverlaySlot) != nullptr) {
        // Overlay sprites are placed in centimetres: 0.18 / 0.9 * 100 gives a half width of 20.
        const float half = radius / 0.9f * 100.0f;
        const OverlaySprite sprite(colour, kOverlaySlot, OverlaySprite::kGround, spot.x * 100.0f, kLift * 100.0f,
                                   spot.z * 100.0f, half, half);
        OverlayQuad quad;
        // Serves only as a test, made before any shader state is appended, so a refused sprite
        // leaves the list unchanged.
        if (!OverlaySpriteQuad(sprite, camera, &quad)) return false;
        if (pass != nullptr) AddShaderTestState(*pass, list);
        const bool drawn = DrawOverlaySprite(sprite, list, camera);
        if (pass != nullptr) {
            AddShaderFogState(*pass, list);
            if (stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
        }
        return drawn;
    }
    // The centre, then the rim closed on its first point, in the chip's
    // coordinates; a point behind the camera drops the disc.
    uint32_t xy[kRim + 2];
    // Ten points: the centre, eight on the rim and the first rim point again.
    uint32_t depth[kRim + 2];
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    for (int i = 0; i < kRim + 2; ++i) {
        Vector3 p(spot.x, kLift, spot.z, 1.0f);
        if (i > 0) {
            // The modulo makes point 9 use the same angle as point 1, so the fan closes exactly.
            const float a = 6.2831853f * float((i - 1) % kRim) / float(kRim);
            p.x += radius * std::cos(a);
            p.z += radius * std::sin(a);
        }
        const Vector3 s = toScreen.Transform(p);
        if (!(s.w > 0.0f)) return false;
        const float x = s.x / s.w, y = s.y / s.w, z = s.z / s.w;
        // Below 4096 the value times 16 still fits in 16 bits, which packing x and y into one word
        // needs.
        if (!(x >= 0.0f && x < 4096.0f && y >= 0.0f && y < 4096.0f)) return false;
        xy[i] = uint32_t(x * 16.0f) | uint32_t(y * 16.0f) << 16;
        depth[i] = uint32_t(std::clamp(z, 0.0f, camera.DepthRange()));
    }
    if (pass != nullptr) AddShaderTestState(*pass, list);
    list.OpenDirect();
    // The primitive, the colour and the ten points: 12 quads, which must match what is appended
    // below.
    const uint32_t loops = 2 + kRim + 2;
    list.AppendQuad(loops | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(kPrimTriangleFan | kPrimBlend, 0, kRegPrim, 0);
    // Red, green and blue are masked to zero, so the disc is black and only its alpha varies.
    list.AppendQuad(colour & 0xFF000000u, 0x3F800000u, kRegRgbaq, 0);
    for (int i = 0; i < kRim + 2; ++i) list.AppendQuad(xy[i], depth[i], kRegXyz2, 0);
    list.CloseDirect();
    if (pass != nullptr) {
        AddShaderFogState(*pass, list);
        if (stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
    }
    return true;
}
