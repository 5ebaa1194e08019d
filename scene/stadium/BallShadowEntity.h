#pragma once
// The ball's shadows: one soft spot on the ground for each shadow-casting
// light of the default light set (the first four of them), where the ball
// falls along the light onto the pitch, in the light's shadow colour, its
// alpha fading with the distance from the ball (none 6 m away); a light
// whose direction is level casts none. Drawn by the hard-skinned batch in
// render pass 0 with the characters' shadows (its hook), through the
// characters' shadow shader: the ground under it is darkened, the depth
// buffer kept. With the match's overlay textures loaded a spot is the
// shadow's sprite flat on the ground, otherwise a dark disc.
#include <cstdint>

#include "core/Vector3.h"

class CameraGraphics;
class DrawList;
class LightSet;
class Shader;

class BallShadowEntity {
public:
    static inline BallShadowEntity* m_pobInstance = nullptr;
    static constexpr int kRecords = 4;
    // Metres.
    static constexpr float kSize = 0.18f;
    static constexpr float kFadeDistance = 6.0f;
    static constexpr float kLift = 0.01f;    // above the pitch
    static constexpr float kLevel = 1e-5f;   // a light's |y| at most this is level
    static constexpr int kRim = 8;           // points round the disc
    static constexpr uint8_t kOverlaySlot = 14;

    // One spot: where on the ground (metres), its size, its colour (r in
    // the low byte, the faded alpha in the high one).
    struct Record {
        Vector3 position;
        float size = kSize;
        uint32_t colour = 0;
    };

    // The shadow of the ball entity (BallEntity::m_instance, when one
    // exists) in the shader (null: the list's state); it becomes the
    // instance and the batch's hook.
    explicit BallShadowEntity(Shader* shader);
    ~BallShadowEntity();
    BallShadowEntity(const BallShadowEntity&) = delete;
    BallShadowEntity& operator=(const BallShadowEntity&) = delete;

    // The spots of the ball at `ball` (metres) under the set's lights
    // (null: the labelled "DefaultLightSet"; none loaded: no spots).
    void UpdatePosition(const Vector3& ball, const LightSet* lights = nullptr);
    // The spots of the ball entity where it is now.
    void UpdatePosition();

    // Appends the spots (worked out from the ball entity first); nothing
    // when the ball is gone, no light casts a spot, or every spot reaches
    // behind the camera. Returns whether any was drawn.
    bool Draw(CameraGraphics& camera, DrawList& list);
    int32_t GetDrawCount() const { return m_draws; }
    int32_t GetCount() const { return m_count; }
    const Record& GetRecord(int i) const { return m_records[i]; }
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

private:
    bool DrawRecord(const Record& record, CameraGraphics& camera, DrawList& list);

    Shader* m_shader;
    Record m_records[kRecords];
    int32_t m_count = 0;
    int32_t m_hidden = 0;
    int32_t m_draws = 0;
};
