#pragma once
// The render-side camera: where it stands (position), how it is turned
// (pitch about x, yaw about y, roll about its view axis, degrees), its focal
// length and view settings, and what the drawing and culling code reads,
// worked out from them by Update: the view, the projection and its inverse,
// and the clip data.
//
// Scales: the focal scale F is focal length x (screen width in pixels /
// view-plane width), the screen being the display for an aspect-correct
// camera and the render context otherwise. The pixel ratios rx, ry are, for
// an aspect-correct camera, context width / display width (x 0.75 on a wide
// screen) and context height / display height x (4/3 / display aspect);
// otherwise context width / view width and context height / view height.
// The projection (row vectors, camera space x, y up, z along the view) has
// the rows (rx F / 2047, 0, 0, 0), (0, ry F / 2047, 0, 0),
// (0, 0, (f + n) / (f - n), 1), (0, 0, -2fn / (f - n), 0): 2047 is the
// half-size of the chip's drawing area.
//
// The clip data the renderer reads: world to clip space (kClipTest), where
// x / w and y / w run from -1 to 1 across the context (y down the picture)
// and z / w = near / depth, 1 at the near plane falling towards 0 far away;
// world to screen (kWorldToScreen), pixels about the chip's (2048, 2048)
// centre plus the offsets, z / w = depth range x near / depth, growing
// towards the camera so that a greater-or-equal test keeps the nearer
// surface; and world to camera space with x right, y down, z along the view
// (kWorldToCamera).
#include <cstdint>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class GameCamera;

// The television picture the cameras draw for: its size in pixels, its
// width-to-height ratio in pixels, and the user's wide-screen setting.
struct ScreenGeometry {
    float width = 640.0f;
    float height = 448.0f;
    float aspect = 640.0f / 448.0f;
    bool wideScreen = false;
};

class CameraGraphics {
public:
    enum Matrix { kWorldToScreen = 0, kClipTest = 1, kWorldToCamera = 2 };
    static constexpr float kScreenCentre = 2048.0f;
    static constexpr float kDrawHalfSize = 2047.0f;
    static constexpr float kDefaultFocalLength = 3.5f;
    static constexpr float kDefaultNear = 1.0f, kDefaultFar = 65535.0f;
    static constexpr float kViewPlaneWidth = 1.257f * 2.54f, kViewPlaneHeight = 0.945f * 2.54f;
    // Depth-buffer formats (the chip's numbering) and their depth ranges.
    static constexpr uint8_t kDepth32 = 48, kDepth24 = 49, kDepth16 = 50, kDepth16S = 58;

    // A bare camera: no owner, a 640 x 448 context with a 24-bit depth
    // buffer, the defaults, at the origin looking along +z.
    CameraGraphics();
    // The owner's camera on a render context of the given size and depth
    // format.
    CameraGraphics(const GameCamera* owner, uint32_t contextWidth, uint32_t contextHeight, uint8_t depthFormat);

    // Settings; Update makes them count.
    void SetDisplay(const ScreenGeometry& display) { m_display = display; }
    void SetPosition(const Vector3& position) { m_position = Vector3(position.x, position.y, position.z, 1.0f); }
    void SetRotation(float pitch, float yaw, float roll);
    void SetFocalLength(float focalLength);
    void SetNearFar(float nearDistance, float farDistance);
    // The view plane (the film), centimetres; non-positive sizes are refused.
    void SetViewPlane(float width, float height);
    // The view size that replaces the display's: the aspect-correct flag off.
    void DisableScreenAspectRatio(float viewWidth, float viewHeight);
    void EnableScreenAspectRatio() { m_aspectCorrect = true; }
    // Super-sampling offsets, pixels.
    void SetScreenOffset(float x, float y);

    // Recomputes the view, the scales, the projection and the clip data.
    void Update();
    // The stand-in game camera seen on a context of width x height pixels:
    // its position, the turn of its view direction, its near distance and
    // the focal length of its field of view, then Update.
    void SetFromGameCamera(const GameCamera& camera, uint32_t width, uint32_t height);

    // The clip transform for a screen region of width x height pixels
    // centred on the picture: out[0] = (width / 2, height / 2, near, 1), then
    // the four rows of a world-to-clip matrix in which a point lies inside
    // the region exactly when |x| <= w and |y| <= w, and beyond the near
    // plane when z <= w.
    void BuildClipMatrix(float out[5][4], uint32_t width, uint32_t height) const;

    const GameCamera* Owner() const { return m_owner; }
    uint32_t ContextWidth() const { return m_contextWidth; }
    uint32_t ContextHeight() const { return m_contextHeight; }
    uint8_t DepthFormat() const { return m_depthFormat; }
    bool IsAspectCorrect() const { return m_aspectCorrect; }
    float FocalLength() const { return m_focalLength; }
    float ZoomFactor() const { return m_zoom; }
    float NearDistance() const { return m_near; }
    float FarDistance() const { return m_far; }
    float DepthRange() const { return m_depthRange; }
    const Vector3& GetPosition() const { return m_position; }
    float Pitch() const { return m_pitch; }
    float Yaw() const { return m_yaw; }
    float Roll() const { return m_roll; }
    float ViewPlaneWidth() const { return m_viewPlaneWidth; }
    float ViewPlaneHeight() const { return m_viewPlaneHeight; }
    float FocalScale() const { return m_focalScale; }
    float PixelRatioX() const { return m_pixelRatioX; }
    float PixelRatioY() const { return m_pixelRatioY; }
    float OffsetX() const { return m_offsetX; }
    float OffsetY() const { return m_offsetY; }
    // The unit view direction in the world.
    const Vector3& ViewDirection() const { return m_viewDirection; }
    // Camera to world (the mirror of the camera's z, the turns, the
    // position) and its inverse.
    const Matrix44& CameraToWorld() const { return m_cameraToWorld; }
    const Matrix44& WorldToView() const { return m_worldToView; }
    const Matrix44& Projection() const { return m_projection; }
    const Matrix44& InverseProjection() const { return m_inverseProjection; }

    // The clip data (see above), indexed by Matrix.
    Matrix44 matrices[3];

private:
    const GameCamera* m_owner = nullptr;
    uint32_t m_contextWidth = 640, m_contextHeight = 448;
    uint8_t m_depthFormat = kDepth24;
    ScreenGeometry m_display;
    bool m_aspectCorrect = true;
    float m_focalLength = kDefaultFocalLength;
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_pitch = 0.0f, m_yaw = 0.0f, m_roll = 0.0f;
    float m_zoom = 1.0f;
    float m_near = kDefaultNear, m_far = kDefaultFar;
    float m_depthRange = 16777215.0f;
    float m_viewPlaneWidth = kViewPlaneWidth, m_viewPlaneHeight = kViewPlaneHeight;
    float m_viewWidth = 640.0f, m_viewHeight = 448.0f;
    float m_offsetX = 0.0f, m_offsetY = 0.0f;
    float m_focalScale = 0.0f, m_pixelRatioX = 1.0f, m_pixelRatioY = 1.0f;
    Vector3 m_viewDirection{0.0f, 0.0f, 1.0f, 0.0f};
    Matrix44 m_cameraToWorld, m_worldToView, m_projection, m_inverseProjection;
};

// The graphics camera's name in the drawing code.
using GraphicsCamera = CameraGraphics;
