#pragma once
// 4x4 matrices in the row-vector convention of the vector unit: a point is
// transformed as v x M, and A x B applies A first, then B. Rotations by a
// positive angle turn y towards z (X), z towards x (Y) and x towards y (Z).
#include "core/Vector3.h"

struct alignas(16) Matrix44 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix44 Identity() { return Matrix44{}; }
    static Matrix44 RotX(float angle);
    static Matrix44 RotY(float angle);
    static Matrix44 RotZ(float angle);
    // Rotation about x, then y, then z.
    static Matrix44 FromEuler(float x, float y, float z);

    void SetIdentity() { *this = Matrix44{}; }
    void SetRotX(float angle) { *this = RotX(angle); }
    void SetRotY(float angle) { *this = RotY(angle); }
    void SetRotZ(float angle) { *this = RotZ(angle); }
    // Append: the rotation follows this matrix (this = this x R).
    void AppendRotX(float angle) { *this = *this * RotX(angle); }
    void AppendRotY(float angle) { *this = *this * RotY(angle); }
    void AppendRotZ(float angle) { *this = *this * RotZ(angle); }
    // Prepend: the rotation comes first (this = R x this).
    void PrependRotX(float angle) { *this = RotX(angle) * *this; }
    void PrependRotY(float angle) { *this = RotY(angle) * *this; }
    void PrependRotZ(float angle) { *this = RotZ(angle) * *this; }

    // Inline: skeleton evaluation and the AI multiply matrices many times a
    // frame.
    // Each row of the product is a sum of b's rows, worked a row at a time in
    // one vector register; the sums run in the same order as element by
    // element, so the bits are the same.
    Matrix44 operator*(const Matrix44& b) const {
        typedef float Row4 __attribute__((vector_size(16)));
        Row4 b0, b1, b2, b3;
        __builtin_memcpy(&b0, b.m[0], 16);
        __builtin_memcpy(&b1, b.m[1], 16);
        __builtin_memcpy(&b2, b.m[2], 16);
        __builtin_memcpy(&b3, b.m[3], 16);
        Matrix44 r;
        for (int i = 0; i < 4; ++i) {
            const Row4 row = m[i][0] * b0 + m[i][1] * b1 + m[i][2] * b2 + m[i][3] * b3;
            __builtin_memcpy(r.m[i], &row, 16);
        }
        return r;
    }
    bool operator==(const Matrix44&) const = default;

    Vector3 Row(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }
    void SetRow(int i, const Vector3& v) {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
        m[i][3] = v.w;
    }

    // v x M over all four components.
    Vector3 Transform(const Vector3& v) const;
    // A point (w taken as 1) and a direction (w taken as 0); the result's w is
    // the input's.
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 TransformVector(const Vector3& d) const;

    // Rotation rows from a direction and an up vector: row 2 the direction,
    // row 0 up x direction, row 1 direction x row 0, all of unit length;
    // translation 0. A zero direction, or one parallel to up, has no basis:
    // the matrix becomes the identity and the answer is false.
    bool SetBasis(const Vector3& direction, const Vector3& up);

    // The angles that FromEuler takes, from the rotation part of the matrix.
    void GetEuler(float* x, float* y, float* z) const;
};

namespace MathUtil {
// dst = b x a: b is applied first.
void MultiplyMatrices(Matrix44* dst, const Matrix44& a, const Matrix44& b);
}  // namespace MathUtil
