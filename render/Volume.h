#pragma once
// Bounding volumes of the scene graph's nodes: a world box read from a
// "VOLUME" element, tested against the camera's clip planes. The planes are
// worked out once per cull (CalcClipPlanesInWorldSpace) and kept in vector
// unit 0's data memory (SetupClipPlanesInVu0Memory) for every test of the
// walk, as the mesh programs would find them.
#include <cstdint>

#include "core/Vector3.h"

class CameraGraphics;
class ViewPort;
class XmlNode;

struct ClipPlanes {
    // Inside when normal . p + w >= 0: left, right, top, bottom, near.
    Vector3 planes[5];
};

class Volume {
public:
    // Where the planes live in unit 0's data memory (quadwords).
    static constexpr uint32_t kVu0PlaneAddress = 240;

    Volume(const Vector3& low, const Vector3& high) : m_low(low), m_high(high) {}
    virtual ~Volume() = default;

    // A "VOLUME" element: "MIN" and "MAX" corners ("x,y,z"); null when the
    // element is null. A malformed corner stops the program naming the
    // document.
    static Volume* ExtractFromXml(const XmlNode* element, const char* document);

    // Non-zero when the box may be seen: the side planes loaded in unit 0
    // and the near plane given by the view direction and its offset.
    virtual int IsVisible(ViewPort& viewport, CameraGraphics& camera, const Vector3& viewDirection,
                          float nearOffset) const;

    // The camera's side planes (from its clip-test matrix) and its near
    // plane, in world space.
    static ClipPlanes CalcClipPlanesInWorldSpace(const CameraGraphics& camera);
    static void SetupClipPlanesInVu0Memory(const ClipPlanes& planes);
    // The box against all five planes in unit 0: false only when every
    // corner lies outside one of them. Points on a plane are inside.
    static bool IsBoxInClipPlanes(const Vector3& low, const Vector3& high);
    // The view direction (w = 1) and the near plane's offset of a camera.
    static Vector3 ViewDirection(const CameraGraphics& camera);
    static float NearOffset(const CameraGraphics& camera);

    const Vector3& Low() const { return m_low; }
    const Vector3& High() const { return m_high; }

private:
    Vector3 m_low, m_high;
};
