/*
 * Draws the lit flash points as camera-facing sprites and keeps the single renderer that does so.
 * CreateFlashRenderer replaces any earlier renderer and attaches the new one to the flash entity;
 * DestroyFlashRenderer detaches it before deleting it. Draw looks the entity up through its static
 * pointer on each call and keeps no reference of its own to it.
 */
#include "scene/stadium/FlashRenderer.h"

#include <algorithm>
#include <new>

#include "camera/camera/CameraGraphics.h"
#include "gfx/OverlaySprite.h"
#include "gfx/Texture.h"
#include "platform/GsRegs.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ScreenPrimitives.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "scene/stadium/FlashEntity.h"

namespace {

// Returns a reference to the pointer, so create and destroy assign through it.
FlashRenderer*& Made() {
    static FlashRenderer* renderer = nullptr;
    return renderer;
}

const ShaderPass* FirstPass(Shader* shader) {
    if (shader == nullptr) return nullptr;
    // The pass index is rewound before the stage is asked for; a null shader, a missing stage or
    // an empty pass list all give null.
    shader->currentPass = 0;
    const ShaderStage* stage = shader->CurrentStage();
    return stage != nullptr && !stage->passes.empty() ? stage->passes[0].get() : nullptr;
}

}  // namespace

FlashRenderer::FlashRenderer(Shader* shader) : m_shader(shader) {}

FlashRenderer* FlashRenderer::Instance() { return Made(); }

int16_t FlashRenderer::GetShaderId() const { return m_shader != nullptr ? m_shader->sortId : 0; }
// Bits 1 and 2 of translucency are tested separately, so a shader can draw in both passes; without
// a shader only the first applies.
bool FlashRenderer::IsFirstPass() const { return m_shader == nullptr || (m_shader->translucency & 1) != 0; }
bool FlashRenderer::IsSecondPass() const { return m_shader != nullptr && (m_shader->translucency & 2) != 0; }

void FlashRenderer::Draw(CameraGraphics& camera, DrawList& list, TextureList*, void*) {
    const FlashEntity* flash = FlashEntity::m_pInstance;
    if (flash == nullptr || flash->GetActive() == 0) return;
    const ShaderPass* pass = FirstPass(m_shader);
    Texture* texture = pass != nullptr ? pass->texture : nullptr;
    if (texture == nullptr) return;
    // The shader and texture state goes in just before the first sprite that yields a quad, so a
    // frame with none leaves the list untouched.
    bool stateSet = false;
    for (int32_t i = 0; i < flash->GetPointCount(); ++i) {
        const Vector3& p = flash->GetPoint(i);
        if (!(p.w < FlashEntity::kDark)) continue;
        const float brightness = std::clamp(1.0f - p.w, 0.0f, 1.0f);
        // State 0.5 gives level 64 and the colour 0x80404040: the same level in the three low
        // bytes, 0x80 in the top one. Positions below turn from metres into centimetres.
        const uint32_t level = uint32_t(128.0f * brightness);
        const OverlaySprite sprite(level | level << 8 | level << 16 | 0x80000000u, 0, OverlaySprite::kCameraFacing,
                                   p.x * 100.0f, p.y * 100.0f, p.z * 100.0f, kSpriteSize * 0.5f, kSpriteSize * 0.5f,
                                   kSmallestHalf, kSmallestHalf, kLargestHalf, kLargestHalf);
        OverlayQuad quad;
        if (!OverlaySpriteQuad(sprite, camera, &quad)) continue;
        if (!stateSet) {
            AddShaderTestState(*pass, list);
            texture->Draw(list);
            stateSet = true;
        }
        GsPoint c[4];
        for (int k = 0; k < 4; ++k) c[k] = GsPoint(GsValue(quad.x[k]), GsValue(quad.y[k]));
        list.OpenDirect();
        // The quad is built in place in the list's own memory, so the reserve has to lie between
        // OpenDirect and CloseDirect.
        new (list.Reserve(sizeof(TexturedQuad)))
            TexturedQuad(platform::kGsPrimAbe, sprite.colour, c[0], c[1], c[2], c[3], int(quad.depth));
        list.CloseDirect();
        ++m_drawn;
    }
    // Fog state and the restoring pass follow only if this call set the state up.
    if (stateSet) {
        AddShaderFogState(*pass, list);
        const ShaderStage* stage = m_shader->CurrentStage();
        if (stage != nullptr && stage->restorePass) AddShaderRegisterBlock(*stage->restorePass, list);
    }
}

FlashRenderer* CreateFlashRenderer() {
    DestroyFlashRenderer();
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    Made() = new FlashRenderer(ShaderManager::ResolveShaderRef(FlashRenderer::kShaderName));
    // Only an entity that exists by now is attached. If the node wasn't found, SetRenderer files
    // nothing, though the renderer is still made and returned.
    if (FlashEntity* flash = FlashEntity::m_pInstance) flash->SetRenderer(Made(), node);
    return Made();
}

void DestroyFlashRenderer() {
    if (Made() == nullptr) return;
    // The entity's render instance was built with this renderer's pointer, so it must go before
    // the delete.
    if (FlashEntity* flash = FlashEntity::m_pInstance) flash->SetRenderer(nullptr, nullptr);
    delete Made();
    Made() = nullptr;
}
