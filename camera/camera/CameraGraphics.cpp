/*
 * Turns a camera's position, angles, lens and screen settings into the matrices used for drawing
 * and clipping. The setters here just store values, and some turn down input that would spoil a
 * later division, so Update must run before a change shows in the matrices. Update works in a
 * fixed order: view, scales, projection, then the clip and screen matrices built from those.
 * SetFromGameCamera does the whole round, from reading a game camera to the final Update.
 */
#include "camera/camera/CameraGraphics.h"

#include <algorithm>
#include <cmath>

#include "camera/GameCamera.h"
#include "core/RigidInverse.h"

namespace {

constexpr float kDegrees = 0.0174533f;

// The 16-bit formats give 2^16 - 1, and a format not listed falls back to 2^24 - 1.
float DepthRangeOf(uint8_t format) {
    switch (format) {
        case CameraGraphics::kDepth32: return 268435456.0f;
        case CameraGraphics::kDepth16:
        case CameraGraphics::kDepth16S: return 65535.0f;
        default: return 16777215.0f;
    }
}

// Update relies on a default Matrix44 being the identity when it sets single elements of the
// mirror, flip and screen matrices. The projections need zeros elsewhere, hence this helper.
Matrix44 Zero() {
    Matrix44 m;
    for (auto& row : m.m)
        for (float& v : row) v = 0.0f;
    return m;
}

}  // namespace

CameraGraphics::CameraGraphics() { Update(); }

CameraGraphics::CameraGraphics(const GameCamera* owner, uint32_t contextWidth, uint32_t contextHeight,
                               uint8_t depthFormat)
    : m_owner(owner), m_contextWidth(contextWidth), m_contextHeight(contextHeight), m_depthFormat(depthFormat) {
    Update();
}

void CameraGraphics::SetRotation(float pitch, float yaw, float roll) {
    m_pitch = pitch;
    m_yaw = yaw;
    m_roll = roll;
}

void CameraGraphics::SetFocalLength(float focalLength) {
    // The zoom factor divides by it.
    if (focalLength > 0.0f && std::isfinite(focalLength)) m_focalLength = focalLength;
}

void CameraGraphics::SetNearFar(float nearDistance, float farDistance) {
    // Written as a negated test so that a NaN, which fails every comparison, is refused too. Near
    // above zero and far beyond it keep the projection's divisors, f - n and f * n, from being
    // zero.
    if (!(nearDistance > 0.0f && farDistance > nearDistance && std::isfinite(farDistance))) return;
    m_near = nearDistance;
    m_far = farDistance;
}

void CameraGraphics::SetViewPlane(float width, float height) {
    if (!(width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height))) return;
    m_viewPlaneWidth = width;
    m_viewPlaneHeight = height;
}

void CameraGraphics::DisableScreenAspectRatio(float viewWidth, float viewHeight) {
    // The pixel ratios divide by the view size.
    if (!(viewWidth > 0.0f && viewHeight > 0.0f)) return;
    m_aspectCorrect = false;
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
}

void CameraGraphics::SetScreenOffset(float x, float y) {
    m_offsetX = x;
    m_offsetY = y;
}

void CameraGraphics::Update() {
    m_zoom = kDefaultFocalLength / m_focalLength;
    m_depthRange = DepthRangeOf(m_depthFormat);

    // View: the mirror of the camera's own z (it looks along its -z), the
    // roll about that axis, the pitch, the yaw, then the position.
    Matrix44 mirror;
    mirror.m[2][2] = -1.0f;
    // Vectors are rows, with the translation in the last row, so the leftmost factor acts first.
    m_cameraToWorld = mirror * Matrix44::RotZ(m_roll * kDegrees) * Matrix44::RotX(m_pitch * kDegrees) *
                      Matrix44::RotY(m_yaw * kDegrees);
    m_cameraToWorld.m[3][0] = m_position.x;
    m_cameraToWorld.m[3][1] = m_position.y;
    m_cameraToWorld.m[3][2] = m_position.z;
    // A rigid inverse is enough because the matrix holds just a mirror, turns and a translation;
    // adding a scale here would break it.
    m_worldToView = MathUtil::RigidInverse(m_cameraToWorld);
    // The third row is the camera's own z after the mirror, so with no turn the view direction is
    // (0, 0, -1).
    m_viewDirection = Vector3(m_cameraToWorld.m[2][0], m_cameraToWorld.m[2][1], m_cameraToWorld.m[2][2], 0.0f);

    // Scales.
    const float contextWidth = float(std::max<uint32_t>(m_contextWidth, 1));
    // A zero context size counts as one pixel, which keeps the scales above zero for the inverse
    // projection.
    const float contextHeight = float(std::max<uint32_t>(m_contextHeight, 1));
    const ScreenGeometry& d = m_display;
    const float screenWidth = m_aspectCorrect ? d.width : contextWidth;
    m_focalScale = m_focalLength * (screenWidth / m_viewPlaneWidth);
    if (m_aspectCorrect) {
        m_pixelRatioX = contextWidth / d.width * (d.wideScreen ? 0.75f : 1.0f);
        // An aspect of 4:3 leaves the height ratio unchanged, while 16:9 multiplies it by 0.75.
        m_pixelRatioY = contextHeight / d.height * (1.3333334f / d.aspect);
    } else {
        m_pixelRatioX = contextWidth / m_viewWidth;
        m_pixelRatioY = contextHeight / m_viewHeight;
    }

    // Projection and its inverse.
    const float n = m_near, f = m_far, F = m_focalScale;
    // Depth goes to w, and z after the divide runs from -1 at near to 1 at far. With n = 1 and f =
    // 3 the terms are 2 and -3: depth 1 gives -1 / 1, depth 3 gives 3 / 3.
    m_projection = Zero();
    m_projection.m[0][0] = m_pixelRatioX * F / kDrawHalfSize;
    m_projection.m[1][1] = m_pixelRatioY * F / kDrawHalfSize;
    m_projection.m[2][2] = (f + n) / (f - n);
    m_projection.m[2][3] = 1.0f;
    m_projection.m[3][2] = -2.0f * f * n / (f - n);
    m_inverseProjection = Zero();
    m_inverseProjection.m[0][0] = kDrawHalfSize / (m_pixelRatioX * F);
    m_inverseProjection.m[1][1] = kDrawHalfSize / (m_pixelRatioY * F);
    m_inverseProjection.m[2][3] = (n - f) / (2.0f * f * n);
    m_inverseProjection.m[3][2] = 1.0f;
    m_inverseProjection.m[3][3] = (f + n) / (2.0f * f * n);

    // Clip data.
    float clip[5][4];
    // Row 0 of the result holds the half sizes and near distance, so the matrix starts at row 1.
    BuildClipMatrix(clip, m_contextWidth, m_contextHeight);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrices[kClipTest].m[i][j] = clip[1 + i][j];
    // Screen x and y are pixels about the centre times w; w stays clip w.
    Matrix44 screen;
    screen.m[0][0] = contextWidth * 0.5f;
    screen.m[1][1] = contextHeight * 0.5f;
    // Clip z is the constant near distance, so z / w is near / depth: the full range at the near
    // plane, falling towards 0 with distance.
    screen.m[2][2] = m_depthRange;
    screen.m[3][0] = kScreenCentre + m_offsetX;
    screen.m[3][1] = kScreenCentre + m_offsetY;
    matrices[kWorldToScreen] = matrices[kClipTest] * screen;
    Matrix44 flipY;
    flipY.m[1][1] = -1.0f;
    matrices[kWorldToCamera] = m_worldToView * flipY;
}

// Reads the view and projection matrices, so both must be up to date. The region may differ in
// size from the context.
void CameraGraphics::BuildClipMatrix(float out[5][4], uint32_t width, uint32_t height) const {
    const float halfWidth = float(std::max<uint32_t>(width, 1)) * 0.5f;
    const float halfHeight = float(std::max<uint32_t>(height, 1)) * 0.5f;
    out[0][0] = halfWidth;
    out[0][1] = halfHeight;
    out[0][2] = m_near;
    out[0][3] = 1.0f;
    // Camera space to clip: x and y by the projection's scales over the
    // region's half-size (y turned down the picture), z the near distance,
    // w the depth.
    Matrix44 toClip = Zero();
    // The draw half-size cancels out, leaving scale over half-width. With 640 over 320 the factor
    // is 2, so a point at x = 0.5 * depth lands on the region's edge, where x equals w.
    toClip.m[0][0] = m_projection.m[0][0] * kDrawHalfSize / halfWidth;
    toClip.m[1][1] = -m_projection.m[1][1] * kDrawHalfSize / halfHeight;
    toClip.m[2][3] = 1.0f;
    toClip.m[3][2] = m_near;
    const Matrix44 m = m_worldToView * toClip;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[1 + i][j] = m.m[i][j];
}

void CameraGraphics::SetFromGameCamera(const GameCamera& camera, uint32_t width, uint32_t height) {
    m_contextWidth = width;
    m_contextHeight = height;
    SetPosition(camera.GetPosition());
    const Vector3 d = camera.GetViewDirection().Normalised();
    // It looks along its -z at no turn: pitch raises the view, yaw turns it
    // from -z towards -x.
    const float pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f));
    // A view along -z gives atan2(0, 1) = 0, and one along -x gives atan2(1, 0), a quarter turn.
    const float yaw = std::atan2(-d.x, -d.z);
    SetRotation(pitch / kDegrees, yaw / kDegrees, 0.0f);
    m_near = GameCamera::kNear;
    // Half the plane height over the tangent of half the angle, which is in radians: a height of 2
    // and a right angle give 1. A zero angle gives infinity, which the setter refuses, keeping the
    // old length.
    SetFocalLength(0.5f * kViewPlaneHeight / std::tan(0.5f * camera.GetFieldOfView()));
    Update();
}
