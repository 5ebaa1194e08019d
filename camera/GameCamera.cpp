#include "camera/GameCamera.h"

#include <algorithm>
#include <cmath>

namespace {
GameCamera gBroadcastView;
GameCamera* gCurrent = &gBroadcastView;
}  // namespace

GameCamera* GameCamera::GetCurrent() { return gCurrent; }

void GameCamera::SetCurrent(GameCamera* camera) { gCurrent = camera; }

GameCamera::GameCamera()
    : m_fieldOfView(2.0f * std::atan(0.5f * kViewPlaneHeight / kFocalLength)),
      m_aspect(kViewPlaneWidth / kViewPlaneHeight) {
    BuildPlanes();
}

GameCamera::GameCamera(const Vector3& viewDirection) : GameCamera() { SetViewDirection(viewDirection); }

void GameCamera::LookAt(const Vector3& position, const Vector3& lookPoint) {
    if (!((lookPoint - position).LengthSquared() > 0.0f)) return;
    m_position = Vector3(position.x, position.y, position.z, 1.0f);
    m_lookPoint = Vector3(lookPoint.x, lookPoint.y, lookPoint.z, 1.0f);
    BuildPlanes();
}

void GameCamera::SetFieldOfView(float fieldOfView, float aspect) {
    // Half the view must stay short of a right angle for the side planes.
    if (!(fieldOfView > 0.0f && fieldOfView < 3.1f && aspect > 0.0f && std::isfinite(aspect))) return;
    m_fieldOfView = fieldOfView;
    m_aspect = aspect;
    BuildPlanes();
}

void GameCamera::Reset() {
    LookAt(kBroadcastPosition, Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    Snap();
}

void GameCamera::Follow(const Vector3& ball, float seconds) {
    Vector3 target = ball;
    if (m_snapped) target = m_lookPoint + (ball - m_lookPoint) * std::clamp(kFollowRate * seconds, 0.0f, 1.0f);
    m_snapped = true;
    LookAt(m_position, target);
}

void GameCamera::BuildPlanes() {
    const Vector3 forward = (m_lookPoint - m_position).Normalised();
    // Straight up or down there is no horizon to keep level: the pitch's x
    // is the picture's side.
    Vector3 right = Vector3(0.0f, 1.0f, 0.0f).Cross(forward);
    right = right.LengthSquared() > 1e-12f ? right.Normalised() : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 up = forward.Cross(right);
    const float tanY = std::tan(0.5f * m_fieldOfView), tanX = tanY * m_aspect;
    // Each plane keeps what lies on its inner side positive; the side planes
    // pass through the camera's position.
    const Vector3 normals[5] = {forward, forward * tanX + right, forward * tanX - right, forward * tanY + up,
                                forward * tanY - up};
    for (int i = 0; i < 5; ++i) {
        m_planes[i].normal = Vector3(normals[i].x, normals[i].y, normals[i].z, 0.0f);
        m_planes[i].offset = -m_planes[i].normal.Dot(m_position);
    }
    m_planes[0].offset -= kNear;
}

bool GameCamera::IsBoxInView(const Vector3& low, const Vector3& high) const {
    for (const Plane& plane : m_planes) {
        // The corner farthest along the plane's normal: when even it lies
        // outside, all eight do.
        const Vector3 corner(plane.normal.x >= 0.0f ? high.x : low.x, plane.normal.y >= 0.0f ? high.y : low.y,
                             plane.normal.z >= 0.0f ? high.z : low.z, 1.0f);
        if (plane.Distance(corner) < 0.0f) return false;
    }
    return true;
}
