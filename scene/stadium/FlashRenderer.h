#pragma once
// What draws the crowd's camera flashes: every lit point of the flash
// entity as a small sprite facing the camera, its brightness the point's
// (1 - state), added to the frame through "CameraFlashShader" (its texture,
// no depth test). Filed by the flash entity in "EntityNode". One exists at
// a time, made and deleted with the match's event props.
#include <cstdint>

#include "render/Renderer.h"

class Shader;

class FlashRenderer : public Renderer {
public:
    static constexpr const char* kShaderName = "CameraFlashShader";
    // Centimetres across a flash, and the pixels a far or near one keeps.
    static constexpr float kSpriteSize = 60.0f;
    static constexpr float kSmallestHalf = 1.5f, kLargestHalf = 6.0f;

    explicit FlashRenderer(Shader* shader);
    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override;
    bool IsSecondPass() const override;
    // Sprites drawn since it was made.
    int64_t GetDrawn() const { return m_drawn; }
    // The one CreateFlashRenderer made, or null.
    static FlashRenderer* Instance();

private:
    Shader* m_shader;
    int64_t m_drawn = 0;
};

// Makes the renderer ("CameraFlashShader", "EntityNode") and hands it to
// the flash entity when one exists; DestroyFlashRenderer takes it back.
FlashRenderer* CreateFlashRenderer();
void DestroyFlashRenderer();
