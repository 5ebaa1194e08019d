#pragma once
// The angle helpers every camera computation shares (degrees), and the index
// of a mirror variant: a component that may mirror its points in x and/or z
// offers 1, 2 or 4 variants, numbered flip-x x (2 when z may flip, else 1) +
// flip-z.
#include "core/Vector3.h"

namespace CameraAngles {

constexpr float kDegreesPerRadian = 57.29578f;

// Into (-180, 180].
float WrapAngle(float x);
// b - a the short way round, both first brought into [0, 360).
float AngleDifference(float a, float b);
// |AngleDifference|, in [0, 180].
float AbsAngleDifference(float a, float b);
// From a towards b by t the short way round, wrapped back below 180.
float LerpAngle(float a, float b, float t);
// The yaw that looks from q towards p (180 along +z, 90 along -x).
float HeadingBetween(const Vector3& p, const Vector3& q);
// The pitch that looks from q towards p (negative looking down).
float ElevationBetween(const Vector3& p, const Vector3& q);

// Mirror variants.
int MirrorVariantCount(bool flipX, bool flipZ);
int MirrorVariantIndex(bool mirrorX, bool mirrorZ, bool flipZ);
void MirrorVariantSplit(int index, bool flipZ, bool* mirrorX, bool* mirrorZ);

}  // namespace CameraAngles
