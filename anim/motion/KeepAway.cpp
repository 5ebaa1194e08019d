#include "anim/motion/KeepAway.h"

#include <cmath>

namespace MotionUnit {

namespace {

float Length(float a, float b) { return std::sqrt(a * a + b * b); }

// Foot point of p on the edge: the distance along it.
float AlongEdge(const SKeepOutEdge& e, const Ground& p) {
    // Edge points are (x, z); a ground point is (z, x).
    const float footAlong = (p.b - e.startX) * e.dirX + (p.a - e.startZ) * e.dirZ;
    // Measured along the edge's x component, or along z for an edge that
    // runs along z.
    const float fx = e.startX + e.dirX * footAlong;
    const float fz = e.startZ + e.dirZ * footAlong;
    if (std::fabs(e.dirX) > 1e-5f) return (fx - e.startX) / e.dirX;
    return e.dirZ != 0.0f ? (fz - e.startZ) / e.dirZ : 0.0f;
}

}  // namespace

Ground KeepOutOfCircle(const Ground& p0, const Ground& p, const Ground& o, float r, bool pushOut) {
    Ground out = p;
    const float sa = p.a - p0.a, sb = p.b - p0.b;
    const float qa = o.a - p0.a, qb = o.b - p0.b;
    const float q = Length(qa, qb);
    if (q > 0.0f) {
        const float ua = qa / q, ub = qb / q;
        const float radial = ua * sa + ub * sb;
        if (radial > 0.0f) {
            const float ta = sa - radial * ua, tb = sb - radial * ub;
            const float t = Length(ta, tb);
            if (t < r) {
                float allowed = q - std::sqrt(r * r - t * t);
                if (allowed < 0.0f) allowed = 0.0f;
                if (allowed > radial) allowed = radial;
                out.a = p0.a + ta + ua * allowed;
                out.b = p0.b + tb + ub * allowed;
            }
        }
    }
    if (pushOut) {
        const float da = out.a - o.a, db = out.b - o.b;
        const float d = Length(da, db);
        if (d < r && d > 0.0f) {
            const float to = (r - d < kPushOutPerFrame) ? r : d + kPushOutPerFrame;
            out.a = o.a + da / d * to;
            out.b = o.b + db / d * to;
        }
    }
    return out;
}

void MakeKeepOutEdges(const float corners[4][4], SKeepOutEdge edges[4]) {
    for (int j = 0; j < 4; ++j) {
        const float* c = corners[j];
        const float* n = corners[(j + 1) & 3];
        SKeepOutEdge& e = edges[j];
        e.startX = c[0];
        e.startZ = c[2];
        const float dx = n[0] - c[0], dz = n[2] - c[2];
        e.length = Length(dx, dz);
        e.dirX = e.length > 0.0f ? dx / e.length : 0.0f;
        e.dirZ = e.length > 0.0f ? dz / e.length : 0.0f;
    }
}

bool IsInsideKeepOutRect(const float corners[4][4], const Ground& p) {
    const float x0 = std::fmin(corners[0][0], corners[2][0]), x1 = std::fmax(corners[0][0], corners[2][0]);
    const float z0 = std::fmin(corners[0][2], corners[2][2]), z1 = std::fmax(corners[0][2], corners[2][2]);
    return p.b > x0 && p.b < x1 && p.a > z0 && p.a < z1;
}

int32_t FindNearEdge(const SKeepOutEdge edges[4], const Ground& p0, float limitSq) {
    int32_t best = -1;
    float bestSq = limitSq;
    for (int32_t j = 0; j < 4; ++j) {
        const SKeepOutEdge& e = edges[j];
        const float t = AlongEdge(e, p0);
        if (!(t > 0.0f && t < e.length)) continue;
        const float fx = e.startX + e.dirX * t, fz = e.startZ + e.dirZ * t;
        const float dx = fx - p0.b, dz = fz - p0.a;
        const float dSq = dx * dx + dz * dz;
        if (dSq < bestSq) {
            bestSq = dSq;
            best = j;
        }
    }
    return best;
}

Ground SlideAlongEdge(const SKeepOutEdge& e, const Ground& p0, const Ground& p) {
    const float t = AlongEdge(e, p0);
    const float fx = e.startX + e.dirX * t, fz = e.startZ + e.dirZ * t;
    // Towards the foot point, in ground order.
    float na = fz - p0.a, nb = fx - p0.b;
    const float n = Length(na, nb);
    if (n <= 0.0f) return p;
    na /= n, nb /= n;
    const float sa = p.a - p0.a, sb = p.b - p0.b;
    const float r = na * sa + nb * sb;
    if (r <= 0.0f) return p;
    const float left = Length(sa, sb) - r;
    // Along the edge, the way the step was going.
    const float along = e.dirZ * sa + e.dirX * sb;
    const float sign = along < 0.0f ? -1.0f : 1.0f;
    return Ground{p0.a + sign * e.dirZ * left, p0.b + sign * e.dirX * left};
}

}  // namespace MotionUnit
