/*
 * Turns the broadcast camera's position, direction and field of view into the matrices a viewport
 * draws and clips with. Points are row vectors, so products read left to right: world to camera,
 * then projection, then screen. Set the offsets and depthScale first, since the screen matrix
 * takes them in.
 */
#include "camera/CameraGraphics.h"

#include <cmath>

#include "camera/GameCamera.h"

void CameraGraphics::SetFromGameCamera(const GameCamera& camera, uint32_t width, uint32_t height) {
    viewportWidth = width;
    viewportHeight = height;
    const Vector3 pos = camera.GetPosition();
    Vector3 f = camera.GetViewDirection();
    f = f * (1.0f / std::sqrt(f.Dot(f)));
    const Vector3 up{0.0f, 1.0f, 0.0f, 0.0f};
    Vector3 r = f.Cross(up);
    const float rl = std::sqrt(r.Dot(r));
    // Looking straight up or down leaves no cross product to normalise, so the x axis serves as
    // right.
    r = rl > 0.0f ? r * (1.0f / rl) : Vector3{1.0f, 0.0f, 0.0f, 0.0f};
    const Vector3 down = f.Cross(r);  // -(r x f)
    viewDirection = f;
    nearDistance = GameCamera::kNear;
    position = pos;
    focalLength = GameCamera::kFocalLength;

    Matrix44& view = matrices[kWorldToCamera];
    const Vector3 axes[3] = {r, down, f};
    for (int j = 0; j < 3; ++j) {
        view.m[0][j] = axes[j].x;
        view.m[1][j] = axes[j].y;
        view.m[2][j] = axes[j].z;
        // Moves the camera's own position to the origin.
        view.m[3][j] = -pos.Dot(axes[j]);
    }
    view.m[0][3] = view.m[1][3] = view.m[2][3] = 0.0f;
    view.m[3][3] = 1.0f;

    const float t = std::tan(camera.GetFieldOfView() * 0.5f);
    Matrix44 projection;
    for (auto& row : projection.m)
        for (float& v : row) v = 0.0f;
    // The field of view is vertical; the aspect widens it for x.
    projection.m[0][0] = 1.0f / (t * camera.GetAspect());
    projection.m[1][1] = 1.0f / t;
    projection.m[2][3] = 1.0f;          // w = depth
    projection.m[3][2] = nearDistance;  // z = near
    matrices[kClipTest] = view * projection;
    Matrix44 screen;
    screen.m[0][0] = float(width) * 0.5f;
    screen.m[1][1] = float(height) * 0.5f;
    screen.m[2][2] = depthScale;
    screen.m[3][0] = kScreenCentre + offsetX;
    screen.m[3][1] = kScreenCentre + offsetY;
    matrices[kWorldToScreen] = matrices[kClipTest] * screen;
}

void CameraGraphics::BuildClipMatrix(const CameraGraphics& camera, float out[5][4], uint32_t width, uint32_t height) {
    out[0][0] = float(width) * 0.5f;
    out[0][1] = float(height) * 0.5f;
    out[0][2] = camera.nearDistance;
    out[0][3] = 1.0f;
    // Clip x of 1 is the viewport's edge; the rectangle's edge is at
    // width / viewport width of that.
    const float sx = width ? float(camera.viewportWidth) / float(width) : 1.0f;
    // For a 448-line viewport and a 4095 guard band this is about 0.109, so the viewport's edge
    // lands well inside. A zero size leaves the scale at 1.
    const float sy = height ? float(camera.viewportHeight) / float(height) : 1.0f;
    const Matrix44& m = camera.matrices[kClipTest];
    for (int i = 0; i < 4; ++i) {
        out[1 + i][0] = m.m[i][0] * sx;
        out[1 + i][1] = m.m[i][1] * sy;
        out[1 + i][2] = m.m[i][2];
        out[1 + i][3] = m.m[i][3];
    }
}
