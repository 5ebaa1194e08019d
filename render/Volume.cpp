#include "render/Volume.h"

#include <cstring>

#include "camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Vu.h"
#include "render/XmlValues.h"

namespace {

Vector3 LoadPlane(int i) {
    float v[4];
    std::memcpy(v, platform::Vu0().DataQuad(Volume::kVu0PlaneAddress + uint32_t(i)), 16);
    return {v[0], v[1], v[2], v[3]};
}

// The box corner furthest along the plane's normal: when even it is
// outside, every corner is.
bool Outside(const Vector3& plane, const Vector3& low, const Vector3& high) {
    const Vector3 far(plane.x >= 0 ? high.x : low.x, plane.y >= 0 ? high.y : low.y, plane.z >= 0 ? high.z : low.z);
    return plane.Dot(far) + plane.w < 0.0f;
}

}  // namespace

Volume* Volume::ExtractFromXml(const XmlNode* element, const char* document) {
    if (element == nullptr) return nullptr;
    Vector3 low, high;
    if (!ReadXmlVector3(element->SelectSingleNode("MIN"), &low) || !ReadXmlVector3(element->SelectSingleNode("MAX"), &high))
        FatalErrorf("%s: a VOLUME needs MIN and MAX as \"x,y,z\"", document);
    return new Volume(low, high);
}

int Volume::IsVisible(ViewPort&, CameraGraphics&, const Vector3& viewDirection, float nearOffset) const {
    for (int i = 0; i < 4; ++i)
        if (Outside(LoadPlane(i), m_low, m_high)) return 0;
    const Vector3 nearPlane(viewDirection.x, viewDirection.y, viewDirection.z, -nearOffset);
    return Outside(nearPlane, m_low, m_high) ? 0 : 1;
}

Vector3 Volume::ViewDirection(const CameraGraphics& camera) {
    const Vector3& d = camera.viewDirection;
    return {d.x, d.y, d.z, 1.0f};
}

float Volume::NearOffset(const CameraGraphics& camera) {
    return camera.viewDirection.Dot(camera.position + camera.viewDirection * camera.nearDistance);
}

ClipPlanes Volume::CalcClipPlanesInWorldSpace(const CameraGraphics& camera) {
    // Clip space keeps -w <= x, y <= w: each side is a sum of two columns of
    // the row-vector clip matrix.
    const Matrix44& m = camera.matrices[CameraGraphics::kClipTest];
    auto column = [&](int c, float sign) {
        return Vector3(m.m[0][3] + sign * m.m[0][c], m.m[1][3] + sign * m.m[1][c], m.m[2][3] + sign * m.m[2][c],
                       m.m[3][3] + sign * m.m[3][c]);
    };
    ClipPlanes p;
    p.planes[0] = column(0, 1.0f);   // x >= -w
    p.planes[1] = column(0, -1.0f);  // x <= w
    p.planes[2] = column(1, 1.0f);
    p.planes[3] = column(1, -1.0f);
    const Vector3& d = camera.viewDirection;
    p.planes[4] = Vector3(d.x, d.y, d.z, -NearOffset(camera));
    return p;
}

void Volume::SetupClipPlanesInVu0Memory(const ClipPlanes& planes) {
    for (int i = 0; i < 5; ++i) {
        const float v[4] = {planes.planes[i].x, planes.planes[i].y, planes.planes[i].z, planes.planes[i].w};
        std::memcpy(platform::Vu0().DataQuad(kVu0PlaneAddress + uint32_t(i)), v, 16);
    }
}

bool Volume::IsBoxInClipPlanes(const Vector3& low, const Vector3& high) {
    for (int i = 0; i < 5; ++i)
        if (Outside(LoadPlane(i), low, high)) return false;
    return true;
}
