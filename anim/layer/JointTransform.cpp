#include "anim/layer/JointTransform.h"

#include <cmath>
#include <cstring>

#include "anim/layer/PoseMath.h"
#include "core/MathUtil.h"

void JointTransform::Reset(JointTransform& r) { r = JointTransform{}; }

void JointTransform::ToMatrix(const JointTransform& r, Matrix44& m) {
    // Row by row in vector registers, each row stored once whole: the
    // callers read the rows back whole, and a row pieced together from
    // single floats would have to wait for each of them to land.
    typedef float Row4 __attribute__((vector_size(16)));
    Row4 rows[4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f}};
    if (r.HasRotation()) {
        Vector3 q[3];
        MathUtil::QuaternionToRows(q, r.rotation);
        for (int i = 0; i < 3; ++i) rows[i] = Row4{q[i].x, q[i].y, q[i].z, q[i].w};
    }
    if (r.HasTranslation()) rows[3] = Row4{r.translation.x, r.translation.y, r.translation.z, 1.0f};
    if (r.HasScale()) {
        rows[0] = rows[0] * r.scale.x;
        rows[1] = rows[1] * r.scale.y;
        rows[2] = rows[2] * r.scale.z;
    }
    std::memcpy(m.m, rows, sizeof rows);
}

void JointTransform::Blend(JointTransform& a, const JointTransform& b, float t) {
    if (b.HasRotation()) {
        a.rotation = a.HasRotation() ? PoseMath::Slerp(a.rotation, b.rotation, t, 0.99999899f) : b.rotation;
    }
    auto lerp = [t](const Vector3& x, const Vector3& y) {
        return Vector3(x.x + (y.x - x.x) * t, x.y + (y.y - x.y) * t, x.z + (y.z - x.z) * t, x.w + (y.w - x.w) * t);
    };
    if (b.HasTranslation()) a.translation = a.HasTranslation() ? lerp(a.translation, b.translation) : b.translation;
    if (b.HasScale()) a.scale = a.HasScale() ? lerp(a.scale, b.scale) : b.scale;
}

void JointTransform::Decompose(const Matrix44& m, JointTransform& out) {
    Vector3 rows[3];
    float len[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = Vector3(m.m[i][0], m.m[i][1], m.m[i][2], 0.0f);
        len[i] = rows[i].Length();
        if (len[i] > 0.0f) rows[i] = rows[i] * (1.0f / len[i]);
    }
    out.scale = Vector3(len[0], len[1], len[2], 1.0f);
    out.rotation = MathUtil::MatrixToQuaternion(rows);
    out.translation = Vector3(m.m[3][0], m.m[3][1], m.m[3][2], 1.0f);
    out.flags |= kAll;
}

void JointTransform::Compose(JointTransform& a, const JointTransform& b) {
    Matrix44 ma;
    ToMatrix(a, ma);
    ComposeMatrix(a, ma, b);
}

void JointTransform::ComposeMatrix(JointTransform& a, const Matrix44& aMatrix, const JointTransform& b) {
    Matrix44 mb;
    ToMatrix(b, mb);
    Decompose(aMatrix * mb, a);
}

bool JointTransform::SameBits(const JointTransform& a, const JointTransform& b) {
    return std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0 &&
           std::memcmp(&a.translation, &b.translation, sizeof a.translation) == 0 &&
           std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0 && a.flags == b.flags;
}

void JointTransform::ComposeBefore(JointTransform& a, const JointTransform& b) {
    Matrix44 ma, mb;
    ToMatrix(a, ma);
    ToMatrix(b, mb);
    Decompose(mb * ma, a);
}

void JointTransform::Inverse(const JointTransform& a, JointTransform& out) {
    Matrix44 m;
    ToMatrix(a, m);
    InverseOfMatrix(a, m, out);
}

void JointTransform::InverseOfMatrix(const JointTransform& a, const Matrix44& m, JointTransform& out) {
    Reset(out);
    Vector3 rows[3];
    float len[3];
    for (int c = 0; c < 3; ++c) {
        Vector3 col(m.m[0][c], m.m[1][c], m.m[2][c], 0.0f);
        len[c] = col.Length();
        rows[c] = len[c] > 0.0f ? col * (1.0f / len[c]) : col;
    }
    out.rotation = MathUtil::MatrixToQuaternion(rows);
    out.scale = Vector3(len[0], len[1], len[2], 1.0f);
    // -(t x transposed 3x3): component j is -(t . column j of the transpose),
    // that is -(t . row j).
    const Vector3 t(m.m[3][0], m.m[3][1], m.m[3][2], 0.0f);
    Vector3 r;
    float* rc[3] = {&r.x, &r.y, &r.z};
    for (int j = 0; j < 3; ++j) *rc[j] = -(t.x * m.m[j][0] + t.y * m.m[j][1] + t.z * m.m[j][2]);
    out.translation = Vector3(r.x, r.y, r.z, 1.0f);
    out.flags = a.flags;
}

float JointTransform::GetYaw(const JointTransform& r) {
    const Vector3& q = r.rotation;
    const float y = 2.0f * (q.x * q.z - q.w * q.y);
    const float x = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    if (std::fabs(y) < 0.00001f && std::fabs(x) < 0.00001f) return 0.0f;
    return MathUtil::Atan2f(y, x);
}
