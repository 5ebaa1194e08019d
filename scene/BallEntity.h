#pragma once
// The ball's scene entity as the match frame drives it: the update-done
// flag, a count of its updates, where the ball is (metres, which its shadow
// reads) and how it is turned. Each update turns it by its spin over one
// frame; drawn, it is a textured sphere of the ball's radius, its panels
// turning with it, depth-tested against the scene drawn before it.
#include <cstdint>

#include "ball/BallVec.h"
#include "core/Vector3.h"

class CameraGraphics;
class DrawList;
class Texture;

class BallEntity {
public:
    static inline BallEntity* m_instance = nullptr;
    static constexpr float kRadius = 0.108f;  // metres
    // The sphere: rings of latitude and slices of longitude.
    static constexpr int kStacks = 6, kSlices = 10;

    BallEntity() { m_instance = this; }
    virtual ~BallEntity() {
        if (m_instance == this) m_instance = nullptr;
    }
    BallEntity(const BallEntity&) = delete;
    BallEntity& operator=(const BallEntity&) = delete;

    // Turns the ball by its spin over one frame and counts the update.
    virtual void Update();
    void SetUpdateDone(bool done) { m_updateDone = done; }
    bool IsUpdateDone() const { return m_updateDone; }
    int32_t GetUpdateCount() const { return m_updates; }
    void SetPosition(const Vector3& position) { m_position = position; }
    const Vector3& GetPosition() const { return m_position; }
    // The ball's spin (radians a second about the vector's direction) and
    // the frame's length. A ball on the ground without spin of its own
    // rolls: its spin is the one that keeps its foot still.
    void SetMotion(const Vector3& velocity, const Vector3& angularVelocity, bool onGround, float secondsPerFrame);
    const Vector3& GetSpin() const { return m_spin; }
    const BallQuat& GetOrientation() const { return m_orientation; }
    void SetOrientation(const BallQuat& orientation) { m_orientation = orientation; }
    // The panels' texture (null: the sphere drawn white).
    void SetTexture(Texture* texture) { m_texture = texture; }

    // Appends the sphere's faces that look at the camera; nothing when a
    // point of it reaches behind the near plane or off the drawing area.
    // Returns whether it drew.
    bool Draw(const CameraGraphics& camera, DrawList& list) const;
    int32_t GetDrawCount() const { return m_draws; }

private:
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_spin{0.0f, 0.0f, 0.0f, 0.0f};
    BallQuat m_orientation;
    float m_secondsPerFrame = 1.0f / 60.0f;
    Texture* m_texture = nullptr;
    bool m_updateDone = false;
    int32_t m_updates = 0;
    mutable int32_t m_draws = 0;
};
