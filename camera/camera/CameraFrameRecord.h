#pragma once
// What one camera computation reads (the frame record, filled by the camera
// target) and writes (the output record). Positions are in centimetres,
// angles in degrees.
#include <cstdint>

#include "core/Vector3.h"

struct CameraFrameRecord {
    enum Flag : uint64_t {
        kAnchor = 1u << 0,
        kDirection = 1u << 1,
        kCorners = 1u << 2,
        kExplicitRotation = 1u << 3,
        kVelocity = 1u << 4,
    };
    // The fourth component of a corner: a box's maximum or minimum, or a
    // single point.
    static constexpr float kBoxMax = 1.0f, kBoxMin = 2.0f, kPoint = 3.0f;
    static constexpr int kMaxCorners = 32;

    Vector3 lookPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 anchor;
    Vector3 direction;
    int32_t cornerCount = 0;
    Vector3 corners[kMaxCorners];
    Vector3 explicitRotation;
    Vector3 velocity;
    uint64_t flags = 0;

    bool Has(Flag flag) const { return (flags & flag) != 0; }
    // A box's two corners; false (nothing added) when the list is full.
    bool AddBox(const Vector3& low, const Vector3& high);
    bool AddPoint(const Vector3& point);
};

struct CameraOutput {
    enum Flag : uint32_t {
        kPosition = 1u << 0,
        kRotation = 1u << 1,
        kFocal = 1u << 2,
        kFixedPosition = 1u << 3,
        kMirrorX = 1u << 4,
        kMirrorZ = 1u << 5,
    };
    Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 rotation;  // pitch, yaw, roll
    float focalLength = 0.0f;
    uint32_t flags = 0;

    bool Has(Flag flag) const { return (flags & flag) != 0; }
};
