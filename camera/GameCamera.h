#pragma once
// The game camera as the rest of the match reads it: where it stands, where
// it looks and what it sees. Stand-in until the camera subsystem lands: one
// broadcast camera high on the main stand (behind the -z touch line) at the
// halfway line, which pans to follow the ball with a little lag, with the
// default graphics settings' field of view (focal length 3.5 on a 4:3 view
// plane) and no zoom. Its view direction turns the AI's camera-relative
// sticks; its view tells the scene who is on screen.
#include "core/Vector3.h"

class GameCamera {
public:
    // The current game camera, or null when none exists.
    static GameCamera* GetCurrent();
    // Replaces the current camera (null: none); tests use it.
    static void SetCurrent(GameCamera* camera);

    // Where the broadcast camera stands, in metres in the pitch's axes (y up).
    static constexpr Vector3 kBroadcastPosition{0.0f, 18.0f, -58.0f, 1.0f};
    // The default graphics settings: focal length and view plane (cm).
    static constexpr float kFocalLength = 3.5f;
    static constexpr float kViewPlaneWidth = 1.257f * 2.54f;
    static constexpr float kViewPlaneHeight = 0.945f * 2.54f;
    // The near distance (1 scene centimetre); there is no far plane.
    static constexpr float kNear = 0.01f;
    // How fast the look point closes on the ball (per second); the lag keeps
    // the picture from jerking with every touch.
    static constexpr float kFollowRate = 4.0f;

    // The broadcast camera looking at the centre spot.
    GameCamera();
    // The broadcast camera's position looking along a direction.
    explicit GameCamera(const Vector3& viewDirection);

    const Vector3& GetPosition() const { return m_position; }
    const Vector3& GetLookPoint() const { return m_lookPoint; }
    // Places the camera and aims it; a look point on the position is refused
    // (the camera stays as it was).
    void LookAt(const Vector3& position, const Vector3& lookPoint);

    // The viewing direction in the pitch's axes (y up); not normalised.
    Vector3 GetViewDirection() const { return m_lookPoint - m_position; }
    void SetViewDirection(const Vector3& direction) { LookAt(m_position, m_position + direction); }

    // The vertical field of view (radians) and the width-to-height ratio.
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetAspect() const { return m_aspect; }
    // Non-positive or non-finite values are refused (the view stays).
    void SetFieldOfView(float fieldOfView, float aspect);

    // One frame of following the ball: the look point moves towards it by
    // the frame's share of the follow rate; the first frame after a snap
    // (or construction) aims straight at it.
    void Follow(const Vector3& ball, float seconds);
    // The next Follow aims straight at the ball (a restart, a new shot).
    void Snap() { m_snapped = false; }
    // A new match: the broadcast position looking at the centre spot, the
    // next Follow snapping (the field of view stays).
    void Reset();

    // Whether any part of the world box [low, high] may be in view: false only
    // when all its eight corners lie outside one of the five clip planes (the
    // near plane and the four sides). Points on a plane are in view.
    bool IsBoxInView(const Vector3& low, const Vector3& high) const;
    bool IsPointInView(const Vector3& point) const { return IsBoxInView(point, point); }

private:
    struct Plane {
        Vector3 normal;
        float offset;
        float Distance(const Vector3& p) const { return normal.Dot(p) + offset; }
    };
    // The five clip planes from the position, look point and field of view.
    void BuildPlanes();

    Vector3 m_position = kBroadcastPosition;
    Vector3 m_lookPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fieldOfView;
    float m_aspect;
    bool m_snapped = false;
    Plane m_planes[5];
};
