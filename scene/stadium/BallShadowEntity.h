#pragma once
// The ball's shadow: a dark disc on the ground under the ball, drawn by the
// hard-skinned batch in render pass 0 with the characters' shadows (its
// hook), through the characters' shadow shader: the ground under it is
// darkened, the depth buffer kept. With the match's overlay textures loaded
// it is the shadow's sprite flat on the ground, otherwise a dark disc. The
// shadow falls straight down and grows a little as the ball rises; a ball
// higher than kHighest casts none.
#include <cstdint>

class CameraGraphics;
class DrawList;
class Shader;

class BallShadowEntity {
public:
    static inline BallShadowEntity* m_pobInstance = nullptr;
    // Metres.
    static constexpr float kRadius = 0.14f;
    static constexpr float kGrowth = 0.02f;  // per metre of height
    static constexpr float kHighest = 12.0f;
    static constexpr float kLift = 0.01f;    // above the pitch
    static constexpr int kRim = 8;           // points round the disc
    static constexpr uint8_t kOverlaySlot = 14;

    // The shadow of the ball entity (BallEntity::m_instance, when one
    // exists) in the shader (null: the list's state); it becomes the
    // instance and the batch's hook.
    explicit BallShadowEntity(Shader* shader);
    ~BallShadowEntity();
    BallShadowEntity(const BallShadowEntity&) = delete;
    BallShadowEntity& operator=(const BallShadowEntity&) = delete;

    // Appends the shadow; nothing when the ball is gone, too high, or the
    // disc reaches behind the camera. Returns whether it drew.
    bool Draw(CameraGraphics& camera, DrawList& list) const;
    int32_t GetDrawCount() const { return m_draws; }

private:
    Shader* m_shader;
    mutable int32_t m_draws = 0;
};
