/*
 * Keeps angle arithmetic in degrees consistent across the 360 degree seam. Differences are reduced
 * to a common range before they are wrapped, and mirror variants are packed into one index and
 * unpacked again with the same stride.
 */
#include "camera/camera/CameraAngles.h"

#include <cmath>

#include "core/MathUtil.h"

namespace CameraAngles {

namespace {

// Brings x into [0, 360): -90 becomes 270, and 270 stays.
float Positive(float x) {
    float r = x - std::trunc(x / 360.0f) * 360.0f + 360.0f;
    return r - std::trunc(r / 360.0f) * 360.0f;
}

}  // namespace

float WrapAngle(float x) {
    // A value far out of range (or not a number) would loop for ever.
    if (!std::isfinite(x)) return 0.0f;
    // fmod first keeps the loops below to a few passes.
    if (std::fabs(x) > 3600.0f) x = std::fmod(x, 360.0f);
    while (x > 180.0f) x -= 360.0f;
    while (x <= -180.0f) x += 360.0f;
    return x;
}

// From 350 to 10 the raw difference is -340, which wraps to 20.
float AngleDifference(float a, float b) { return WrapAngle(Positive(b) - Positive(a)); }

float AbsAngleDifference(float a, float b) { return std::fabs(AngleDifference(a, b)); }

float LerpAngle(float a, float b, float t) {
    // Expects both angles in (-180, 180]. From 170 to -170, b becomes 190, so t = 0.75 gives 185,
    // returned as -175.
    if (std::fabs(b - a) > 180.0f) {
        if (a < b) a += 360.0f;
        else b += 360.0f;
    }
    float r = b * t + (1.0f - t) * a;
    if (r > 180.0f) r -= 360.0f;
    return r;
}

float HeadingBetween(const Vector3& p, const Vector3& q) {
    return MathUtil::Atan2f(p.x - q.x, p.z - q.z) * kDegreesPerRadian + 180.0f;
}

float ElevationBetween(const Vector3& p, const Vector3& q) {
    const float dx = p.x - q.x, dz = p.z - q.z;
    return MathUtil::Atan2f(p.y - q.y, std::sqrt(dx * dx + dz * dz)) * kDegreesPerRadian;
}

int MirrorVariantCount(bool flipX, bool flipZ) { return (flipX ? 2 : 1) * (flipZ ? 2 : 1); }

int MirrorVariantIndex(bool mirrorX, bool mirrorZ, bool flipZ) {
    // With z flips offered, mirroring x alone gives 1 x 2 + 0 = 2.
    return (mirrorX ? 1 : 0) * (flipZ ? 2 : 1) + (mirrorZ ? 1 : 0);
}

void MirrorVariantSplit(int index, bool flipZ, bool* mirrorX, bool* mirrorZ) {
    const int stride = flipZ ? 2 : 1;
    *mirrorX = index / stride != 0;
    *mirrorZ = flipZ && index % stride != 0;
}

}  // namespace CameraAngles
