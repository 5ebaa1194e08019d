#pragma once
// The largest disc inside both a receiver's target disc and the ball's open
// region: an annular sector around the ball-use point between two free
// directions and two distances. The disc's centre is the pass target, its
// radius the pass's safety margin.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class PassRegionSolver {
public:
    struct Disc {
        Vector3 centre;
        float radius = 0.0f;
    };
    // Classification of the target disc against one constraint.
    enum : int32_t { kRejected = 0, kInside = 1, kOffered = 2, kOutside = 3 };

    PassRegionSolver() = default;

    // arc: a0 to a1 counter-clockwise (0 and 2pi: the full circle); radii:
    // the inner and outer distance.
    void Init(const Disc* target, const Vector3& origin, float a0, float a1, float r0, float r1,
              const Vector3& hint);
    // 1 when a disc of positive radius was found (GetBest), else 0.
    int32_t Solve();
    const Disc& GetBest() const { return m_Best; }

    // The single classifications (they may offer a candidate).
    int32_t ClassifyRay0();
    int32_t ClassifyRay1();
    int32_t ClassifyInner();
    int32_t ClassifyOuter();
    // A candidate replaces the best when larger; within 1e-5 the one nearer
    // the target's centre wins.
    void Offer(const Vector3& centre, float radius);

private:
    struct Ray {
        Vector3 origin;
        Vector3 direction;
        float length = -1.0f;
    };

    bool IsFullCircle() const { return m_bFullCircle; }
    float Side0(const Vector3& point) const;
    float Side1(const Vector3& point) const;
    bool T0(const Vector3& c, float rho) const { return IsFullCircle() || Side0(c) >= rho; }
    bool T1(const Vector3& c, float rho) const { return IsFullCircle() || Side1(c) <= -rho; }
    bool TI(const Vector3& c, float rho) const;
    bool TO(const Vector3& c, float rho) const;
    bool TP(const Vector3& c, float rho) const;
    Vector3 Normal0() const { return Vector3(-m_Ray0.direction.z, 0.0f, m_Ray0.direction.x, 0.0f); }
    Vector3 Normal1() const { return Vector3(m_Ray1.direction.z, 0.0f, -m_Ray1.direction.x, 0.0f); }
    float HalfAngle() const;

    // The constructions; each answers whether it offered a disc.
    bool Annulus();
    bool AnnulusAndRay(int32_t ray);
    bool Wedge();
    bool Bisector();
    bool BisectorFor(const Vector3& point);
    bool WedgeAndTarget();
    bool Corner(int32_t ray, bool inner);

    const Disc* m_pTarget = nullptr;
    Disc m_Inner;
    Disc m_Outer;
    Disc m_Candidate;
    Disc m_Best;
    Ray m_Ray0;
    Ray m_Ray1;
    float m_Arc[2] = {0.0f, 0.0f};
    Vector3 m_vHint;
    bool m_bFullCircle = false;
};

}  // namespace Ai
