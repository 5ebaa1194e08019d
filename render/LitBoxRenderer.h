#pragma once
// A renderer of lit, untextured boxes: for scenery that has no mesh yet, and
// for testing the render graph on the host chip. Each draw takes a
// `LitBox` as its instance data: it appends the box's lighting block
// (render/LightSet.h), its shader's state, the faces that look at the
// camera (each flat, lit from its normal as the mesh programs would light
// it), clipped to the near plane and the chip's guard band, and the
// shader's fog state and restore pass.
#include <cstdint>

#include "core/Vector3.h"
#include "render/Renderer.h"

class LightSet;
class Shader;

struct LitBox {
    Vector3 low, high;                      // world corners
    uint8_t colour[4] = {128, 128, 128, 128};  // the material: 128 is 1.0
    const LightSet* lights = nullptr;       // null: drawn with its colour as it is
};

class LitBoxRenderer : public Renderer {
public:
    // Without a shader the box is drawn with the list's own state as shader
    // id 0, in the passes the translucency bits give (bit 0 the depth-write
    // pass, bit 1 the depth-masked one, blended).
    LitBoxRenderer(Shader* shader, uint32_t instanceId, uint8_t translucency = 1)
        : m_shader(shader), m_instanceId(instanceId), m_translucency(translucency) {}

    void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) override;
    int16_t GetShaderId() const override;
    uint32_t GetInstanceId() const override { return m_instanceId; }
    bool IsFirstPass() const override;
    bool IsSecondPass() const override;

    // Triangles sent by this renderer's draws.
    uint64_t Triangles() const { return m_triangles; }

    // The lit colour of a face: ambient plus each light's colour times the
    // clamped cosine to the normal (the lighting block's arithmetic), times
    // the material, clamped to 255.
    static void LightFace(const LitBox& box, const Vector3& normal, uint8_t out[4]);

private:
    Shader* m_shader;
    uint32_t m_instanceId;
    uint8_t m_translucency;
    uint64_t m_triangles = 0;
};
