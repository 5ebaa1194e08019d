#pragma once
// Geometric primitives with which the ball finds its contacts, and the swept
// tests between them that give the first moment of contact. The goal-net
// model and some AI code call them directly.
#include <cstdint>
#include <vector>

#include "ball/BallState.h"
#include "ball/BallVec.h"

// A moving point. Tests write t in units of the direction: seconds when the
// direction is a velocity, a fraction of the movement when a displacement.
struct BallRay {
    BallVec start;
    BallVec direction;
    float t = 0.0f;
};

class SweptSphere {
public:
    SweptSphere() = default;
    SweptSphere(const BallVec& s, const BallVec& m, float r) : start(s), movement(m), radius(r) {}
    virtual ~SweptSphere() = default;

    BallVec start;
    BallVec movement;
    float t = 0.0f;  // fraction of the movement at first contact
    float radius = 0.0f;
};

class Capsule {
public:
    Capsule() = default;
    Capsule(const BallVec& s, const BallVec& a, float r) : start(s), axis(a), radius(r) {}
    virtual ~Capsule() = default;

    BallVec start;
    BallVec axis;
    float segmentParam = 0.0f;  // where along the axis the contact is
    float radius = 0.0f;
};

// A flat convex point set. Its unit normal is computed on first request from
// the first three distinct points and kept.
class CollisionFace {
public:
    CollisionFace() = default;
    explicit CollisionFace(std::vector<BallVec> points) : m_points(std::move(points)) {}

    void AddPoint(const BallVec& p) {
        m_points.push_back(p);
        m_normalComputed = false;
    }
    const std::vector<BallVec>& Points() const { return m_points; }
    // Zero when the face has fewer than three distinct points.
    const BallVec& Normal() const;

private:
    std::vector<BallVec> m_points;
    mutable BallVec m_normal;
    mutable bool m_normalComputed = false;
};

// Ray against a plane; t is written whatever its sign. A ray parallel to the
// plane hits only when it starts on it (t = 0).
bool IntersectRayPlane(BallRay& ray, const BallSurface& plane);

// Ray against triangle (a, b, c). On a miss beside the triangle, t is the
// ray's parameter at its closest approach to the edge it lies outside.
bool IntersectRayTriangle(BallRay& ray, const BallVec& a, const BallVec& b, const BallVec& c);

// The earliest fraction of the sphere's movement in [0, 1] at which it
// touches the capsule; writes the sphere's t and the capsule's segment
// parameter.
bool IntersectSweptSphereCapsule(SweptSphere& sphere, Capsule& capsule);

// Two capsules overlapping; normal points from the second towards the first.
bool IntersectCapsules(const Capsule& a, const Capsule& b, BallVec* normal);

// Movement (the ray's direction is the whole movement) against a face: the
// fan of triangles from the first point; t is the fraction at the hit.
bool IntersectSegmentFace(BallRay& ray, const CollisionFace& face);

// The smaller non-negative root.
bool IntersectRaySphere(BallRay& ray, const BallVec& centre, float radius);

// Distance from the point to the capsule's segment, parameter clamped to
// [0, 1]; param receives the clamped parameter when given.
float PointCapsuleDistance(const BallVec& point, const Capsule& capsule, float* param = nullptr);
bool PointInCapsule(const BallVec& point, const Capsule& capsule, float margin);

// Closest point of the capsule's infinite axis line to the point; param is
// the unclamped parameter along the axis.
BallVec ClosestPointOnCapsuleAxis(const Capsule& capsule, const BallVec& point, float* param);

// Entry and exit of a ray through a capsule (the goal-net model): the first
// two candidate parameters collected, cylinder first, then the end spheres.
bool IntersectRayCapsule(const BallRay& ray, const Capsule& capsule, float* first, float* second);

// Whole-centimetre footprint in the ground plane: x at index 2i, z at 2i+1.
bool PointInFootprint(const int16_t* xz, uint32_t count, const BallVec& point);
