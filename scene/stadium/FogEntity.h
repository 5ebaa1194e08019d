#pragma once
// The fog layer of a stadium ("FOG" in its scene): one render instance of
// the fog overlay in "FogNode", filed every frame. The overlay draws the
// "Fog" picture over the whole screen in strips, sampled nearest-neighbour,
// behind the fog's distance only (depth test "greater", no depth writes),
// blended as (frame - fog) x frame alpha + fog: where the frame's alpha is
// clear the fog's picture replaces what lies beyond the distance, where it
// is full the frame stays. The match's frame masks its alpha byte (nothing
// writes it), so in a match the far stands and the sky go into the fog.
// It draws in the second pass, after the translucent layers (the pitch's
// mowing stripes, wear and markings): drawn before them, they blended their
// own fogged colour over it and showed through as a grey chequer. It takes
// no part in the passes' alpha split: its fragments are never alpha-tested.
#include <cstdint>
#include <memory>

#include "render/Renderer.h"
#include "scene/entity/ZelEntity.h"

class RenderGraphNode;
class Texture;
class XmlNode;

class FogOverlay : public Renderer {
public:
    static constexpr const char* kTextureName = "Fog";
    static constexpr const char* kTextureFile = "/Resources/General_Textures/Fog.pim";
    // Pixels across a strip.
    static constexpr int32_t kStripWidth = 64;
    // The GS register values the overlay draws with.
    static constexpr uint64_t kAlpha = 0x11;  // (Cd - Cs) x Ad + Cs
    static constexpr uint64_t kDepthGreater = 0x70000;  // ZTE, ZTST greater
    static constexpr uint64_t kAlphaTestOn = 1;         // TEST's ATE

    // Registers "Fog" from the disc when it is not registered yet (missing:
    // the overlay draws nothing), its filters cleared to nearest.
    explicit FogOverlay(float distance);
    ~FogOverlay() override;
    FogOverlay(const FogOverlay&) = delete;
    FogOverlay& operator=(const FogOverlay&) = delete;

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return false; }
    bool IsSecondPass() const override { return true; }

    Texture* GetTexture() const { return m_texture; }
    float GetDistance() const { return m_distance; }
    // Strips drawn since it was made.
    int64_t GetStrips() const { return m_strips; }

private:
    Texture* m_texture = nullptr;
    int m_textureId = -1;  // registered by this overlay (-1: not)
    float m_distance;
    int64_t m_strips = 0;
};

class FogEntity : public ZelEntity {
public:
    static inline FogEntity* m_pInstance = nullptr;
    // Metres from the camera where the fog begins when the element gives no
    // "DISTANCE".
    static constexpr float kDefaultDistance = 60.0f;

    // A "FOG" element of a scene ("DISTANCE" optional).
    explicit FogEntity(const XmlNode* element);
    // The match's weather's fog: beyond `distance` metres.
    explicit FogEntity(float distance);
    ~FogEntity() override;

    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    FogOverlay& Overlay() { return *m_overlay; }
    bool IsFiled() const { return m_instance != nullptr; }

private:
    std::unique_ptr<FogOverlay> m_overlay;
    std::unique_ptr<RenderInstance> m_instance;
};
