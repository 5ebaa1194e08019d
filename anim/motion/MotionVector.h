#pragma once
// Ground-plane vectors of the motion unit: displacements, velocities, contact
// directions and targets, each carrying a Cartesian and a polar form, either
// of which may be unknown (its first word holds the marker 1e20). Ground
// positions of 3-D points are taken in the order (z, x): the vector's x is a
// point's z, its y the point's x. Angles run from x towards y.
//
// Also the two angle wraps every part of the motion unit uses, so that all of
// it wraps alike, ends of the interval included.
#include <bit>
#include <cstdint>

namespace MotionUnit {

// The marker 1e20 and its bit pattern: markers are compared by their bits.
constexpr float kUnsetFloat = 1e20f;
constexpr uint32_t kUnsetBits = 0x60AD78ECu;
static_assert(std::bit_cast<uint32_t>(kUnsetFloat) == kUnsetBits);

inline bool IsUnset(float value) { return std::bit_cast<uint32_t>(value) == kUnsetBits; }

// The wraps' single-precision constants.
constexpr float kMotionPi = 3.1415927f;
constexpr float kMotionTwoPi = 6.2831855f;
constexpr float kMotionEightPi = 25.132742f;
constexpr float kMotionInvTwoPi = 0.15915494f;

// The angle brought into (-pi, pi]; exact above -7 pi. -pi and pi give pi.
float WrapAngle(float angle);
// The angle brought into [0, 2 pi); exact above -8 pi.
float WrapAngle2Pi(float angle);

// a and b taken as the half-angles of two rotations about the vertical axis,
// interpolated spherically by t along the shorter way; the result's
// half-angle in [-pi, pi].
float InterpolateHalfAngle(float t, float a, float b);

// True when the angle lies on the arc from low counter-clockwise to high;
// otherwise the angle becomes the nearer end and the answer is false.
bool ClampAngleToArc(float& angle, float low, float high);

struct MotionVector {
    float x = kUnsetFloat;
    float y = kUnsetFloat;
    float length = kUnsetFloat;
    float angle = kUnsetFloat;

    MotionVector() = default;
    MotionVector(float x_, float y_, float length_, float angle_) : x(x_), y(y_), length(length_), angle(angle_) {}
    static MotionVector Cartesian(float x, float y) { return MotionVector(x, y, kUnsetFloat, kUnsetFloat); }
    static MotionVector Polar(float length, float angle) {
        return MotionVector(kUnsetFloat, kUnsetFloat, length, angle);
    }

    bool HasXY() const { return !IsUnset(x); }
    bool HasPolar() const { return !IsUnset(length); }

    // (x, y) -> (length, angle); a zero vector has angle 0.
    static void PolarFromXY(float x, float y, float& length, float& angle);

    void UpdateLength();
    void UpdateXY();
    void UpdatePolar();
    // Completes whichever form is missing; a vector unknown in both forms, or
    // known in both, is left as it is.
    void Resolve();
    void Scale(float s);
    // Points the other way; the angle grows by pi without a wrap.
    void Reverse();
    void Mirror();
    // v's Cartesian form must be known; the result is known in Cartesian
    // form only.
    void Add(const MotionVector& v);
    void Subtract(const MotionVector& v);
    // The length must be known and non-zero.
    void Normalise();
};

}  // namespace MotionUnit
