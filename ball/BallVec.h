#pragma once
// Four-float vectors and quaternions of the ball code. The engine's shared
// Vector3 and its helpers are not in the tree yet; this stays inside ball/
// until they are, then folds into them.
#include <cmath>

struct BallVec {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    constexpr BallVec() = default;
    constexpr BallVec(float x_, float y_, float z_, float w_ = 0.0f) : x(x_), y(y_), z(z_), w(w_) {}
};

// Arithmetic works on x, y and z; the result's w is 0 unless said otherwise.
inline BallVec operator+(const BallVec& a, const BallVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline BallVec operator-(const BallVec& a, const BallVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline BallVec operator-(const BallVec& a) { return {-a.x, -a.y, -a.z}; }
inline BallVec operator*(const BallVec& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline BallVec operator*(float s, const BallVec& a) { return {a.x * s, a.y * s, a.z * s}; }
inline BallVec operator/(const BallVec& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline BallVec& operator+=(BallVec& a, const BallVec& b) { return a = BallVec(a.x + b.x, a.y + b.y, a.z + b.z, a.w); }
inline BallVec& operator-=(BallVec& a, const BallVec& b) { return a = BallVec(a.x - b.x, a.y - b.y, a.z - b.z, a.w); }

inline float Dot(const BallVec& a, const BallVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline BallVec Cross(const BallVec& a, const BallVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSq(const BallVec& a) { return Dot(a, a); }
inline float Length(const BallVec& a) { return std::sqrt(Dot(a, a)); }
// The zero vector stays zero.
inline BallVec Normalised(const BallVec& a) {
    float l = Length(a);
    return l > 0.0f ? a / l : BallVec();
}
inline BallVec WithW(BallVec a, float w) {
    a.w = w;
    return a;
}
inline bool SameXyz(const BallVec& a, const BallVec& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Unit quaternion, scalar part first.
struct BallQuat {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

inline BallQuat operator*(const BallQuat& a, const BallQuat& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
inline float QuatLength(const BallQuat& q) { return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z); }
inline BallQuat QuatNormalised(const BallQuat& q) {
    float l = QuatLength(q);
    return l > 0.0f ? BallQuat{q.w / l, q.x / l, q.y / l, q.z / l} : BallQuat{};
}
// Rotation by angle (radians) about a unit axis.
inline BallQuat QuatFromAxisAngle(const BallVec& axis, float angle) {
    float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}
