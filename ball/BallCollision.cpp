/*
 * Answers where and when a moving ball, taken as a point, ray or swept sphere, meets planes,
 * triangles, faces, spheres and capsules. Most curved tests come down to two helpers: the closest
 * points of two segments, and a quadratic whose roots are times along the movement. The swept
 * sphere test shrinks the ball to a point and widens the capsule by the ball's radius. Results go
 * into the ray, sphere or capsule passed in, and a miss can leave them unchanged, so the return
 * value has to be checked first. The one state kept between calls is a face's normal.
 */
#include "ball/BallCollision.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Closest points of segments p1 + s*d1 and p2 + t*d2, both parameters in
// [0, 1]. Segments closer to parallel than 1e-12 take s = 0.
void ClosestSegmentParams(const BallVec& p1, const BallVec& d1, const BallVec& p2, const BallVec& d2, float* s,
                          float* t) {
    const double kParallel = 1e-12;
    BallVec r = p1 - p2;
    double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
    double ss = 0.0, tt = 0.0;
    if (a <= kParallel && e <= kParallel) {
        ss = tt = 0.0;
    } else if (a <= kParallel) {
        // The first segment is a point here, so the answer is its projection on the second, held
        // to that segment's ends.
        tt = std::clamp(f / e, 0.0, 1.0);
    } else {
        double c = Dot(d1, r);
        if (e <= kParallel) {
            ss = std::clamp(-c / a, 0.0, 1.0);
        } else {
            double b = Dot(d1, d2);
            double denom = a * e - b * b;
            // The best s is found first and t follows from it. If t falls off its segment it is
            // held at the end and s is worked out again for that end. With p1 at the origin, d1 =
            // (1,0,0), p2 = (2,1,0) and d2 = (0,1,0), s is 2, held to 1; t comes out as -1, held
            // to 0, and s stays 1.
            ss = denom > kParallel ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            tt = (b * ss + f) / e;
            if (tt < 0.0) {
                tt = 0.0;
                ss = std::clamp(-c / a, 0.0, 1.0);
            } else if (tt > 1.0) {
                tt = 1.0;
                ss = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    *s = static_cast<float>(ss);
    *t = static_cast<float>(tt);
}

// Roots of a*t^2 + b*t + c = 0 in increasing order; false without a real root.
bool SolveQuadratic(double a, double b, double c, double* t0, double* t1) {
    // Callers pass a squared length as a, so 0 means there is no movement; that counts as no root
    // even if b is not 0.
    if (a == 0.0) return false;
    double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return false;
    double sq = std::sqrt(disc);
    // For a = 1, b = -4, c = 3 the discriminant is 4 and the roots are 1 and 3.
    double r0 = (-b - sq) / (2.0 * a), r1 = (-b + sq) / (2.0 * a);
    if (r0 > r1) std::swap(r0, r1);
    *t0 = r0;
    *t1 = r1;
    return true;
}

}  // namespace

const BallVec& CollisionFace::Normal() const {
    if (m_normalComputed) return m_normal;
    // Set before the work, so a face with too few distinct points keeps its zero normal without
    // searching again until AddPoint clears the flag.
    m_normalComputed = true;
    m_normal = BallVec();
    const BallVec* distinct[3];
    int found = 0;
    for (const BallVec& p : m_points) {
        bool seen = false;
        for (int i = 0; i < found; ++i) seen = seen || SameXyz(*distinct[i], p);
        if (!seen) distinct[found++] = &p;
        if (found == 3) break;
    }
    if (found == 3) {
        const BallVec &a = *distinct[0], &b = *distinct[1], &c = *distinct[2];
        // The order of the points picks the side: (0,0,0), (1,0,0), (0,0,1) gives (0,1,0).
        m_normal = Normalised(Cross(c - a, b - a));
    }
    return m_normal;
}

bool IntersectRayPlane(BallRay& ray, const BallSurface& plane) {
    float d = Dot(ray.direction, plane.normal);
    float s = Dot(ray.start, plane.normal);
    if (d == 0.0f) {
        ray.t = 0.0f;
        return s == plane.distance;
    }
    // From height 3 with direction -2, the plane at height 1 is met at t = (1 - 3) / -2 = 1.
    ray.t = (plane.distance - s) / d;
    return true;
}

// First finds where the ray's line meets the triangle's plane, then checks that point against the
// three edges. A hit may have any t, also negative, so callers test the range themselves.
bool IntersectRayTriangle(BallRay& ray, const BallVec& a, const BallVec& b, const BallVec& c) {
    BallVec n = Normalised(Cross(c - b, b - a));
    float denom = Dot(n, ray.direction);
    if (denom == 0.0f || LengthSq(n) == 0.0f) return false;
    ray.t = Dot(n, a - ray.start) / denom;
    BallVec p = ray.start + ray.direction * ray.t;
    const BallVec* corners[3] = {&a, &b, &c};
    float sides[3];
    for (int i = 0; i < 3; ++i) {
        const BallVec& e0 = *corners[i];
        const BallVec& e1 = *corners[(i + 1) % 3];
        sides[i] = Dot(Cross(e1 - e0, p - e0), n);
    }
    // Either winding is accepted, and a point exactly on an edge, where a side is 0, counts as
    // inside.
    bool allIn = (sides[0] >= 0.0f && sides[1] >= 0.0f && sides[2] >= 0.0f) ||
                 (sides[0] <= 0.0f && sides[1] <= 0.0f && sides[2] <= 0.0f);
    if (allIn) return true;
    // Outside: report how near the ray passes the edge that rules it out.
    int outside = 0;
    // For a point in the plane this sum is twice the triangle's signed area wherever the point
    // lies, so its sign gives the winding and shows which sides have the wrong sign.
    float sign = sides[0] + sides[1] + sides[2];
    for (int i = 0; i < 3; ++i)
        if ((sign >= 0.0f && sides[i] < 0.0f) || (sign < 0.0f && sides[i] > 0.0f)) outside = i;
    const BallVec& e0 = *corners[outside];
    const BallVec& e1 = *corners[(outside + 1) % 3];
    float s, t;
    ClosestSegmentParams(ray.start, ray.direction, e0, e1 - e0, &s, &t);
    // On a miss t no longer refers to the plane; it is held to [0, 1] along the direction.
    ray.t = s;
    return false;
}

// Works with the sphere's centre against a capsule of radius reach. A cheap distance test over the
// whole movement comes first, then the overlap at the start, then the side and the two ends, of
// which the earliest counts.
bool IntersectSweptSphereCapsule(SweptSphere& sphere, Capsule& capsule) {
    const float reach = sphere.radius + capsule.radius;
    const double reachSq = static_cast<double>(reach) * reach;
    const BallVec& p = sphere.start;
    const BallVec& m = sphere.movement;
    const BallVec& a = capsule.start;
    const BallVec& d = capsule.axis;

    // Do the two segments come near enough at all?
    float s, u;
    ClosestSegmentParams(p, m, a, d, &s, &u);
    BallVec gap = (p + m * s) - (a + d * u);
    if (LengthSq(gap) > reachSq) return false;

    float startParam;
    if (PointCapsuleDistance(p, capsule, &startParam) <= reach) {
        sphere.t = 0.0f;
        capsule.segmentParam = startParam;
        return true;
    }

    // 2 lies beyond every valid fraction and so means that nothing has been hit yet.
    double best = 2.0;
    double dd = Dot(d, d);
    if (dd > 0.0) {
        // The side of the capsule: perpendicular distance to the axis line.
        BallVec rel = p - a;
        // With the part along the axis removed, the side becomes a circle of radius reach. From 1
        // away, moving 2 straight at the axis with a reach of 0.2, t0 is (1 - 0.2) / 2 = 0.4.
        BallVec relPerp = rel - d * static_cast<float>(Dot(rel, d) / dd);
        BallVec movePerp = m - d * static_cast<float>(Dot(m, d) / dd);
        double qa = Dot(movePerp, movePerp);
        double qb = 2.0 * Dot(relPerp, movePerp);
        double qc = Dot(relPerp, relPerp) - reachSq;
        double t0, t1;
        if (SolveQuadratic(qa, qb, qc, &t0, &t1) && t0 >= 0.0 && t0 <= 1.0) {
            BallVec at = p + m * static_cast<float>(t0);
            double param = Dot(at - a, d) / dd;
            // Beyond the axis ends the cylinder is not part of the capsule; the spheres below
            // cover that region.
            if (param >= 0.0 && param <= 1.0) best = t0;
        }
    }
    // The rounded ends.
    BallRay ray{p, m, 0.0f};
    if (IntersectRaySphere(ray, a, reach) && ray.t <= 1.0f && ray.t < best) best = ray.t;
    if (IntersectRaySphere(ray, a + d, reach) && ray.t <= 1.0f && ray.t < best) best = ray.t;
    if (best > 1.0) return false;
    sphere.t = static_cast<float>(best);
    // Writes the axis parameter for the moment of contact, from which callers derive the normal.
    PointCapsuleDistance(p + m * sphere.t, capsule, &capsule.segmentParam);
    return true;
}

bool IntersectCapsules(const Capsule& a, const Capsule& b, BallVec* normal) {
    float s, t;
    ClosestSegmentParams(a.start, a.axis, b.start, b.axis, &s, &t);
    BallVec pa = a.start + a.axis * s;
    BallVec pb = b.start + b.axis * t;
    BallVec diff = pa - pb;
    float dist = Length(diff);
    bool hit = s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f && dist < a.radius + b.radius;
    // When the axes meet there is no direction between them to normalise, so the reversed axis of
    // the first capsule is used. The normal is written on a miss too.
    if (normal) *normal = dist < 0.00001f ? -Normalised(a.axis) : diff / dist;
    return hit;
}

bool IntersectSegmentFace(BallRay& ray, const CollisionFace& face) {
    const BallVec& n = face.Normal();
    if (LengthSq(n) == 0.0f) return false;
    const std::vector<BallVec>& v = face.Points();
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        // A missed triangle also writes t, so a copy keeps those values out of the caller's ray.
        BallRay copy = ray;
        if (IntersectRayTriangle(copy, v[0], v[i], v[i + 1]) && copy.t >= 0.0f && copy.t <= 1.0f) {
            ray.t = copy.t;
            return true;
        }
    }
    return false;
}

bool IntersectRaySphere(BallRay& ray, const BallVec& centre, float radius) {
    BallVec rel = ray.start - centre;
    double a = Dot(ray.direction, ray.direction);
    double b = 2.0 * Dot(rel, ray.direction);
    double c = Dot(rel, rel) - static_cast<double>(radius) * radius;
    double t0, t1;
    if (!SolveQuadratic(a, b, c, &t0, &t1)) return false;
    if (t1 < 0.0) return false;
    // A start inside the sphere has t0 below 0 and gets the exit instead: from the centre of a
    // sphere of radius 2 with a unit direction the roots are -2 and 2, and t is 2.
    ray.t = static_cast<float>(t0 >= 0.0 ? t0 : t1);
    return true;
}

BallVec ClosestPointOnCapsuleAxis(const Capsule& capsule, const BallVec& point, float* param) {
    float dd = Dot(capsule.axis, capsule.axis);
    // A capsule without length has no axis to project on; its start point then serves, with
    // parameter 0.
    float t = dd > 0.0f ? Dot(point - capsule.start, capsule.axis) / dd : 0.0f;
    if (param) *param = t;
    return capsule.start + capsule.axis * t;
}

float PointCapsuleDistance(const BallVec& point, const Capsule& capsule, float* param) {
    float t;
    ClosestPointOnCapsuleAxis(capsule, point, &t);
    t = Clamp01(t);
    if (param) *param = t;
    return Length(point - (capsule.start + capsule.axis * t));
}

bool PointInCapsule(const BallVec& point, const Capsule& capsule, float margin) {
    return PointCapsuleDistance(point, capsule) <= capsule.radius + margin;
}

// Roots are not limited to the ray's forward part. The outputs are left as they were for roots
// that were not found.
bool IntersectRayCapsule(const BallRay& ray, const Capsule& capsule, float* first, float* second) {
    float found[2] = {0.0f, 0.0f};
    int count = 0;
    auto collect = [&](double t) {
        if (count < 2) found[count++] = static_cast<float>(t);
    };
    const BallVec& a = capsule.start;
    BallVec b = capsule.start + capsule.axis;
    const double r = capsule.radius;
    double dd = Dot(capsule.axis, capsule.axis);
    if (dd == 0.0) {
        BallVec rel = ray.start - a;
        double t0, t1;
        if (SolveQuadratic(Dot(ray.direction, ray.direction), 2.0 * Dot(rel, ray.direction), Dot(rel, rel) - r * r,
                           &t0, &t1)) {
            collect(t0);
            collect(t1);
        }
    } else {
        BallVec axisN = capsule.axis / static_cast<float>(std::sqrt(dd));
        double len = std::sqrt(dd);
        auto between = [&](double t) {
            double h = Dot(ray.start + ray.direction * static_cast<float>(t) - a, axisN);
            return h >= 0.0 && h <= len;
        };
        BallVec rel = ray.start - a;
        BallVec relPerp = rel - axisN * Dot(rel, axisN);
        BallVec dirPerp = ray.direction - axisN * Dot(ray.direction, axisN);
        double t0, t1;
        // For a ray along the axis dirPerp is zero, so the side gives no roots and the end spheres
        // have to supply them.
        if (SolveQuadratic(Dot(dirPerp, dirPerp), 2.0 * Dot(relPerp, dirPerp), Dot(relPerp, relPerp) - r * r, &t0,
                           &t1)) {
            // A ray parallel to the end planes is between them everywhere or nowhere.
            if (between(t0)) collect(t0);
            if (between(t1)) collect(t1);
        }
        auto endSphere = [&](const BallVec& centre, bool beyondA) {
            BallVec rs = ray.start - centre;
            double s0, s1;
            if (!SolveQuadratic(Dot(ray.direction, ray.direction), 2.0 * Dot(rs, ray.direction),
                                Dot(rs, rs) - r * r, &s0, &s1))
                return;
            for (double s : {s0, s1}) {
                double h = Dot(ray.start + ray.direction * static_cast<float>(s) - a, axisN);
                // Only the half of a sphere outside the cylinder belongs to the surface. With len
                // 2, a root at height -0.1 counts for the first end and one at 0.5 does not.
                if (beyondA ? h < 0.0 : h > len) collect(s);
            }
        };
        endSphere(a, true);
        endSphere(b, false);
    }
    if (count > 0 && first) *first = found[0];
    if (count > 1 && second) *second = found[1];
    return count > 0;
}

bool PointInFootprint(const int16_t* xz, uint32_t count, const BallVec& point) {
    if (count < 3) return false;
    // Whole centimetres, truncated; kept in 32 bits so a ball far off the
    // pitch never wraps into someone else's footprint.
    int64_t px = static_cast<int64_t>(std::trunc(std::clamp(point.x * 100.0f, -1e9f, 1e9f)));
    // Truncation goes towards zero: 1.239 becomes 123, and -0.005 becomes 0.
    int64_t pz = static_cast<int64_t>(std::trunc(std::clamp(point.z * 100.0f, -1e9f, 1e9f)));
    bool anyPos = false, anyNeg = false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t j = (i + 1) % count;
        int64_t ex = xz[2 * j] - xz[2 * i], ez = xz[2 * j + 1] - xz[2 * i + 1];
        // The sign tells the side of the edge, so a convex outline has the point inside when no
        // two signs differ, whatever its winding; edges count as inside. For the square (0,0),
        // (100,0), (100,100), (0,100), point (50,50) gives 5000 four times, while (150,50) gives
        // 5000 and then -5000. The products need 64 bits: 1e9 times an edge of up to 65535.
        int64_t cross = ex * (pz - xz[2 * i + 1]) - ez * (px - xz[2 * i]);
        anyPos = anyPos || cross > 0;
        anyNeg = anyNeg || cross < 0;
    }
    return !(anyPos && anyNeg);
}
