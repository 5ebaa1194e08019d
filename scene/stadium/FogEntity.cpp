/*
 * Lays the fog picture over the screen as vertical strips, all at the one depth that matches the
 * fog's distance, and lets the depth test pick the pixels beyond it. FogEntity owns the overlay
 * and one render instance that points to it, and files that instance when asked to submit. Draw
 * changes the depth, alpha-test and blend registers for its strips and must put them back before
 * it returns, because later drawing uses the same list.
 */
#include "scene/stadium/FogEntity.h"

#include <algorithm>
#include <new>

#include "camera/camera/CameraGraphics.h"
#include "core/FileSystem.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "render/ViewPort.h"

namespace {

// TEX1's magnification bit and three minification bits.
constexpr uint64_t kTex1Filters = 0x1E0;
// Covers ZTE and both ZTST bits of TEST, so the old depth test can be cleared whole before another
// is put in.
constexpr uint64_t kTestDepthBits = 0x70000;
// ZBUF's ZMSK bit: while set, the GS leaves the depth buffer unchanged.
constexpr uint64_t kZbufMask = 1ull << 32;

// The depth a point `distance` metres straight ahead of the camera is drawn
// at; false when the camera gives none.
bool DepthAhead(const CameraGraphics& camera, float distance, uint32_t* depth) {
    const Matrix44& toWorld = camera.CameraToWorld();
    const Vector3& eye = camera.GetPosition();
    const Vector3 axis(toWorld.m[2][0], toWorld.m[2][1], toWorld.m[2][2]);
    const Matrix44& toScreen = camera.matrices[CameraGraphics::kWorldToScreen];
    // Both directions along the camera's axis are tried, and the one that projects with a positive
    // w is taken as ahead.
    for (const float sign : {1.0f, -1.0f}) {
        const Vector3 p(eye.x + axis.x * distance * sign, eye.y + axis.y * distance * sign,
                        eye.z + axis.z * distance * sign, 1.0f);
        const Vector3 s = toScreen.Transform(p);
        // The negation turns away NaN as well. The clamp that follows keeps the quotient within
        // the depth range before it is cast to unsigned, where a negative value would be
        // undefined.
        if (!(s.w > 0.0f)) continue;
        *depth = uint32_t(std::clamp(s.z / s.w, 0.0f, camera.DepthRange()));
        return true;
    }
    return false;
}

void AppendRegister(DrawList& list, uint64_t value, uint32_t reg) {
    // The GIF's A+D layout: the 64-bit value in the two low words, then the register's address.
    list.AppendQuad(uint32_t(value), uint32_t(value >> 32), reg, 0);
}

}  // namespace

// ---- FogOverlay ----

FogOverlay::FogOverlay(float distance) : m_distance(distance) {
    // A picture already registered is used as it is and m_textureId stays -1, which tells the
    // destructor not to remove it.
    m_texture = TexManager::GetNamedTexture(kTextureName);
    if (m_texture == nullptr && FileSystem::FileExists(kTextureFile)) {
        m_textureId = TexManager::LoadTexture(kTextureFile, Texture::kPath3, Texture::kPath3, nullptr, 0);
        if (m_textureId >= 0) {
            // Aliased to the same name the lookup above asks for.
            TexManager::SetTextureAlias(TexManager::GetTexture(m_textureId)->Name(), kTextureName);
            m_texture = TexManager::GetTexture(m_textureId);
        }
    }
    // Sampled nearest-neighbour.
    if (m_texture != nullptr) {
        m_texture->SetTex1(m_texture->Tex1() & ~kTex1Filters);
        m_texture->TakeLk();
    }
}

FogOverlay::~FogOverlay() {
    if (m_textureId >= 0) TexManager::RemoveTex(m_textureId);
}

void FogOverlay::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    const ViewPort* viewport = View::MainAreaViewPort();
    uint32_t depth = 0;
    // Tested before anything is appended, so a call that can't draw leaves the list as it was.
    if (m_texture == nullptr || viewport == nullptr || !DepthAhead(camera, m_distance, &depth)) return;
    m_texture->Draw(list);
    const uint32_t width = viewport->m_width, height = viewport->m_height;
    // The picture is centred on 2048 in GS coordinates: a 640 by 448 viewport starts at 1728,
    // 1824.
    const int32_t left = 2048 - int32_t(width / 2), top = 2048 - int32_t(height / 2);
    list.OpenDirect();
    // A GIF tag for three packed A+D writes, the last of its packet; the 3 must equal the number
    // of AppendRegister calls that follow.
    list.AppendQuad(3 | 0x8000u, 0x10000000u, 0xE, 0);
    // The list's other TEST bits are kept; only the depth test is replaced and the alpha test
    // switched off.
    AppendRegister(list, (list.m_test & ~(kTestDepthBits | kAlphaTestOn)) | kDepthGreater, platform::kGsRegTest_1);
    AppendRegister(list, list.m_zbuf | kZbufMask, platform::kGsRegZbuf_1);
    AppendRegister(list, kAlpha, platform::kGsRegAlpha_1);
    list.CloseDirect();
    for (uint32_t x = 0; x < width; x += kStripWidth) {
        // The last strip is cut at the screen's edge: a width of 100 gives 0 to 64 and 64 to 100.
        const uint32_t x1 = std::min<uint32_t>(x + kStripWidth, width);
        // GS positions carry four fraction bits, hence the 16: 1728 becomes 27648.
        const GsValue gx0 = GsValue((left + int32_t(x)) * 16), gx1 = GsValue((left + int32_t(x1)) * 16);
        const GsValue gy0 = GsValue(top * 16), gy1 = GsValue((top + int32_t(height)) * 16);
        list.OpenDirect();
        // Texture coordinates come from the same x as the edges, so strips join without a step; at
        // width 640 the second runs from 0.1 to 0.2.
        new (list.Reserve(sizeof(TexturedQuad)))
            TexturedQuad(platform::kGsPrimAbe, 0x80808080u, GsPoint(gx0, gy0), GsPoint(gx1, gy0), GsPoint(gx0, gy1),
                         GsPoint(gx1, gy1), int(depth), float(x) / float(width), float(x1) / float(width), 0.0f, 1.0f);
        list.CloseDirect();
        ++m_strips;
    }
    // The list's own depth state and the usual blend again.
    list.OpenDirect();
    // m_test and m_zbuf were only read above, so they still hold the values to go back to.
    list.AppendQuad(3 | 0x8000u, 0x10000000u, 0xE, 0);
    AppendRegister(list, list.m_test, platform::kGsRegTest_1);
    AppendRegister(list, list.m_zbuf, platform::kGsRegZbuf_1);
    AppendRegister(list, 0x44, platform::kGsRegAlpha_1);
    list.CloseDirect();
}

// ---- FogEntity ----

namespace {

float DistanceOf(const XmlNode* element) {
    if (const XmlNode* n = element != nullptr ? element->SelectSingleNode("DISTANCE") : nullptr) {
        const float d = n->NodeFloatValue();
        // An absent element, an absent node and a distance of zero or less all end at the default.
        if (d > 0.0f) return d;
    }
    return FogEntity::kDefaultDistance;
}

}  // namespace

FogEntity::FogEntity(const XmlNode* element) : FogEntity(DistanceOf(element)) {}

FogEntity::FogEntity(float distance) : ZelEntity(0) {
    // Callers can come here directly with their own distance, so it is checked again; NaN also
    // becomes the default.
    if (!(distance > 0.0f)) distance = kDefaultDistance;
    // The overlay has to exist before the instance that takes its raw pointer. Members are
    // destroyed in reverse order, so the instance also goes first.
    m_overlay = std::make_unique<FogOverlay>(distance);
    if (auto* node = static_cast<RenderGraphNode*>(
            References::ResolvePossiblyNullReference("FogNode", References::kRenderGraphNode)))
        m_instance = std::make_unique<RenderInstance>(this, node, m_overlay.get(), nullptr);
    // The first entity made keeps the pointer; one made while it lives doesn't replace it.
    if (m_pInstance == nullptr) m_pInstance = this;
}

FogEntity::~FogEntity() {
    if (m_pInstance == this) m_pInstance = nullptr;
}

void FogEntity::SubmitRenderInstances() {
    if (m_instance) m_instance->AddToRenderGraph();
}

void FogEntity::UpdateCachedValues() {
    if (m_instance) m_instance->UpdateCachedValues();
}
