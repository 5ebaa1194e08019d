#pragma once
// The game camera as the rest of the match reads it: where it looks. Stand-in
// until the camera subsystem lands: one fixed broadcast view from the main
// stand, looking across the pitch along +z, so that the AI's camera-relative
// sticks work headless.
#include "core/Vector3.h"

class GameCamera {
public:
    // The current game camera, or null when none exists.
    static GameCamera* GetCurrent();
    // Replaces the current camera (null: none); tests use it.
    static void SetCurrent(GameCamera* camera);

    GameCamera() = default;
    explicit GameCamera(const Vector3& viewDirection) : m_viewDirection(viewDirection) {}

    // The viewing direction in the pitch's axes (y up); not normalised.
    const Vector3& GetViewDirection() const { return m_viewDirection; }
    void SetViewDirection(const Vector3& direction) { m_viewDirection = direction; }

private:
    Vector3 m_viewDirection{0.0f, -0.35f, 1.0f, 0.0f};
};
