#pragma once
// A vector of the vector unit's width: x, y, z and a fourth component that
// carries 1 for points, 0 for directions, or a fourth lane of data.
#include <cmath>

struct alignas(16) Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_, float w_ = 0.0f) : x(x_), y(y_), z(z_), w(w_) {}

    // The arithmetic works on x, y and z; w keeps the left operand's value.
    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z, w}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z, w}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s, w}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z, w}; }
    Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }

    constexpr float Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3 Cross(const Vector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 0.0f};
    }
    constexpr float LengthSquared() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSquared()); }
    // Scaled by the reciprocal square root of the squared length; a zero
    // vector stays zero rather than turning into NaNs.
    Vector3 Normalised() const {
        float l2 = LengthSquared();
        return l2 > 0.0f ? *this * (1.0f / std::sqrt(l2)) : Vector3(0.0f, 0.0f, 0.0f, w);
    }
};
