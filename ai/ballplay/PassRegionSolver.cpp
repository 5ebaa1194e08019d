#include "ai/ballplay/PassRegionSolver.h"

#include <cmath>

#include "ai/framework/AiMaths.h"

namespace Ai {

namespace {

constexpr float kTie = 1e-5f;

Vector3 Ground(const Vector3& v) { return Vector3(v.x, 0.0f, v.z, v.w); }
float GroundLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
float GroundDistance(const Vector3& a, const Vector3& b) { return GroundLength(a - b); }
Vector3 Direction(float angle) { return Vector3(std::cos(angle), 0.0f, std::sin(angle), 0.0f); }
// The ground unit vector, or false for a vanishing one.
bool Unit(const Vector3& v, Vector3& out) {
    const float l = GroundLength(v);
    if (!(l > 1e-6f)) return false;
    out = Vector3(v.x / l, 0.0f, v.z / l, 0.0f);
    return true;
}

}  // namespace

void PassRegionSolver::Init(const Disc* target, const Vector3& origin, float a0, float a1, float r0, float r1,
                            const Vector3& hint) {
    m_pTarget = target;
    const Vector3 o = Ground(origin);
    m_Inner = Disc{o, r0};
    m_Outer = Disc{o, r1};
    m_Candidate = Disc{o, -9e20f};
    m_Best = Disc{o, -9e20f};
    m_Arc[0] = a0;
    m_Arc[1] = a1;
    m_bFullCircle = a0 == 0.0f && a1 >= kTwoPi;
    m_Ray0 = Ray{o, Direction(a0), -1.0f};
    m_Ray1 = Ray{o, Direction(a1), -1.0f};
    m_vHint = Ground(hint);
}

float PassRegionSolver::Side0(const Vector3& point) const {
    const Vector3 d = point - m_Inner.centre;
    const Vector3& r = m_Ray0.direction;
    return d.z * r.x - d.x * r.z;
}

float PassRegionSolver::Side1(const Vector3& point) const {
    const Vector3 d = point - m_Inner.centre;
    const Vector3& r = m_Ray1.direction;
    return d.z * r.x - d.x * r.z;
}

bool PassRegionSolver::TI(const Vector3& c, float rho) const {
    return GroundDistance(c, m_Inner.centre) >= m_Inner.radius + rho;
}
bool PassRegionSolver::TO(const Vector3& c, float rho) const {
    return GroundDistance(c, m_Outer.centre) + rho <= m_Outer.radius;
}
bool PassRegionSolver::TP(const Vector3& c, float rho) const {
    return GroundDistance(c, m_pTarget->centre) + rho <= m_pTarget->radius;
}

float PassRegionSolver::HalfAngle() const {
    float width = WrapAngleSub(m_Arc[1], m_Arc[0]);
    if (IsFullCircle()) width = kTwoPi;
    return width * 0.5f;
}

void PassRegionSolver::Offer(const Vector3& centre, float radius) {
    m_Candidate = Disc{centre, radius};
    if (!(radius > 0.0f)) return;
    const float difference = radius - m_Best.radius;
    if (std::fabs(difference) <= kTie) {
        const Vector3 p = m_pTarget ? m_pTarget->centre : centre;
        if (GroundDistance(centre, p) < GroundDistance(m_Best.centre, p)) m_Best = m_Candidate;
        return;
    }
    if (difference > 0.0f) m_Best = m_Candidate;
}

// ---- Classifications ----------------------------------------------------------

int32_t PassRegionSolver::ClassifyRay0() {
    if (IsFullCircle()) return kInside;
    const float R = m_pTarget->radius;
    const float rho = (R + Side0(m_pTarget->centre)) * 0.5f;
    if (rho <= 0.0f) return kOutside;
    if (R < rho) return kInside;
    const Vector3 c = m_pTarget->centre + Normal0() * (R - rho);
    if (!(T1(c, rho) && TI(c, rho) && TO(c, rho))) return kRejected;
    Offer(c, rho);
    return kOffered;
}

int32_t PassRegionSolver::ClassifyRay1() {
    if (IsFullCircle()) return kInside;
    const float R = m_pTarget->radius;
    const float rho = (R - Side1(m_pTarget->centre)) * 0.5f;
    if (rho <= 0.0f) return kOutside;
    if (R < rho) return kInside;
    const Vector3 c = m_pTarget->centre + Normal1() * (R - rho);
    if (!(T0(c, rho) && TI(c, rho) && TO(c, rho))) return kRejected;
    Offer(c, rho);
    return kOffered;
}

int32_t PassRegionSolver::ClassifyInner() {
    const Vector3& P = m_pTarget->centre;
    const float R = m_pTarget->radius, r0 = m_Inner.radius;
    const float D = GroundDistance(P, m_Inner.centre);
    if (D + R <= r0) return kOutside;
    if (R + r0 <= D) return kInside;
    const float rho = (D + R - r0) * 0.5f;
    Vector3 u(1.0f, 0.0f, 0.0f, 0.0f);
    Unit(P - m_Inner.centre, u);
    const Vector3 c = P + u * (R - rho);
    if (!(T0(c, rho) && T1(c, rho) && TO(c, rho))) return kRejected;
    Offer(c, rho);
    return kOffered;
}

int32_t PassRegionSolver::ClassifyOuter() {
    const Vector3& P = m_pTarget->centre;
    const float R = m_pTarget->radius, r1 = m_Outer.radius;
    const float D = GroundDistance(m_Outer.centre, P);
    if (R + r1 <= D) return kOutside;
    if (D + R < r1) return kInside;
    Vector3 c;
    float rho;
    if (D + r1 < R) {
        // The outer circle lies inside the target disc: the circle itself,
        // shrunk a little so that it passes its own test.
        c = m_Outer.centre;
        rho = 0.99f * r1;
    } else {
        rho = (R + r1 - D) * 0.5f;
        Vector3 u(1.0f, 0.0f, 0.0f, 0.0f);
        Unit(m_Outer.centre - P, u);
        c = P + u * (R - rho);
    }
    if (!(T0(c, rho) && T1(c, rho) && TI(c, rho))) return kRejected;
    Offer(c, rho);
    return kOffered;
}

// ---- Constructions ------------------------------------------------------------

bool PassRegionSolver::Annulus() {
    const float r0 = m_Inner.radius, r1 = m_Outer.radius;
    Vector3 u(1.0f, 0.0f, 0.0f, 0.0f);
    Unit(m_pTarget->centre - m_Inner.centre, u);
    const Vector3 c = m_Inner.centre + u * ((r0 + r1) * 0.5f);
    const float rho = (r1 - r0) * 0.5f;
    if (!(T0(c, rho) && T1(c, rho))) return false;
    Offer(c, rho);
    return rho > 0.0f;
}

bool PassRegionSolver::AnnulusAndRay(int32_t ray) {
    const float r0 = m_Inner.radius, r1 = m_Outer.radius;
    const float rho = (r1 - r0) * 0.5f, m = (r0 + r1) * 0.5f;
    const float along2 = m * m - rho * rho;
    if (along2 < 0.0f) return false;
    const Vector3& d = ray == 0 ? m_Ray0.direction : m_Ray1.direction;
    const Vector3 n = ray == 0 ? Normal0() : Normal1();
    const Vector3 c = m_Inner.centre + d * std::sqrt(along2) + n * rho;
    const bool other = ray == 0 ? T1(c, rho) : T0(c, rho);
    if (!(other && TP(c, rho))) return false;
    Offer(c, rho);
    return rho > 0.0f;
}

bool PassRegionSolver::Wedge() {
    const float h = HalfAngle();
    const float s = std::sin(h);
    Vector3 bisector;
    // Opposite rays have no bisector.
    if (!Unit(m_Ray0.direction + m_Ray1.direction, bisector)) return false;
    const float rho = m_Outer.radius * s / (1.0f + s);
    const Vector3 c = m_Inner.centre + bisector * (m_Outer.radius - rho);
    if (!(TI(c, rho) && TP(c, rho))) return false;
    Offer(c, rho);
    return rho > 0.0f;
}

bool PassRegionSolver::BisectorFor(const Vector3& point) {
    const float distance = GroundDistance(point, m_Inner.centre);
    const float h = HalfAngle();
    const float mid = WrapAngleAdd(m_Arc[0], h);
    const Vector3 c = m_Inner.centre + Direction(mid) * distance;
    const float rho = distance * std::sin(h);
    if (!(rho > 0.0f) || !(TI(c, rho) && TO(c, rho) && TP(c, rho))) return false;
    Offer(c, rho);
    return true;
}

bool PassRegionSolver::Bisector() { return BisectorFor(m_vHint) || BisectorFor(m_pTarget->centre); }

bool PassRegionSolver::WedgeAndTarget() {
    const float h = HalfAngle();
    const float s = std::sin(h);
    Vector3 bisector;
    if (!Unit(m_Ray0.direction + m_Ray1.direction, bisector)) return false;
    const Vector3 across(-bisector.z, 0.0f, bisector.x, 0.0f);
    const Vector3 toP = m_pTarget->centre - m_Inner.centre;
    const float p = toP.x * bisector.x + toP.z * bisector.z;
    const float q = toP.x * across.x + toP.z * across.z;
    const float R = m_pTarget->radius;
    const float a = 1.0f - s * s, b = 2.0f * (R * s - p), c = p * p + q * q - R * R;
    // A half-angle of 90 degrees leaves no quadratic.
    if (std::fabs(a) < 1e-6f) return false;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) return false;
    const float t = (-b + std::sqrt(discriminant)) / (2.0f * a);
    const Vector3 centre = m_Inner.centre + bisector * t;
    const float rho = R - GroundDistance(centre, m_pTarget->centre);
    if (rho < 0.0f) return false;
    if (!(TI(centre, rho) && TO(centre, rho))) return false;
    Offer(centre, rho);
    return rho > 0.0f;
}

// The corner disc: tangent to the ray's line on the sector side, to the
// circle (outside the inner one, inside the outer one) and inside the target
// disc. In the ray's frame (u along the ray, n its normal into the sector) the
// centre is C = O + u D + rho N. Tangent to the circle of radius rc:
//   u^2 + rho^2 = (rc + sigma rho)^2,  sigma = +1 inner, -1 outer,
// so rho = sigma (u^2 - rc^2) / (2 rc) = k (u^2 - rc^2), k = sigma / (2 rc).
// Inside the target disc (P - O = pu D + pn N, radius R):
//   (u - pu)^2 + (rho - pn)^2 = (R - rho)^2
//   <=> (u - pu)^2 + pn^2 - R^2 + 2 rho (R - pn) = 0.
// Putting rho in gives A u^2 + B u + C = 0 with
//   A = 1 + 2 k (R - pn),  B = -2 pu,  C = pu^2 + pn^2 - R^2 - 2 k (R - pn) rc^2.
// The larger root with u >= 0 (ahead along the ray) and 0 < rho <= R is
// taken, else the smaller one.
bool PassRegionSolver::Corner(int32_t ray, bool inner) {
    const float rc = inner ? m_Inner.radius : m_Outer.radius;
    if (!(rc > 0.0f)) return false;
    const float sigma = inner ? 1.0f : -1.0f;
    const Vector3& d = ray == 0 ? m_Ray0.direction : m_Ray1.direction;
    const Vector3 n = ray == 0 ? Normal0() : Normal1();
    const Vector3 toP = m_pTarget->centre - m_Inner.centre;
    const float pu = toP.x * d.x + toP.z * d.z, pn = toP.x * n.x + toP.z * n.z;
    const float R = m_pTarget->radius;
    const float k = sigma / (2.0f * rc);
    const float A = 1.0f + 2.0f * k * (R - pn), B = -2.0f * pu;
    const float C = pu * pu + pn * pn - R * R - 2.0f * k * (R - pn) * rc * rc;
    float roots[2];
    int32_t count = 0;
    if (std::fabs(A) < 1e-6f) {
        if (std::fabs(B) < 1e-6f) return false;
        roots[count++] = -C / B;
    } else {
        const float discriminant = B * B - 4.0f * A * C;
        if (discriminant < 0.0f) return false;
        const float root = std::sqrt(discriminant);
        const float first = (-B + root) / (2.0f * A), second = (-B - root) / (2.0f * A);
        roots[count++] = first > second ? first : second;
        roots[count++] = first > second ? second : first;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float u = roots[i];
        const float rho = k * (u * u - rc * rc);
        if (u < 0.0f || !(rho > 0.0f) || rho > R) continue;
        const Vector3 c = m_Inner.centre + d * u + n * rho;
        const bool otherRay = ray == 0 ? T1(c, rho) : T0(c, rho);
        const bool circle = inner ? TO(c, rho) : TI(c, rho);
        if (!(otherRay && circle)) return false;
        Offer(c, rho);
        return true;
    }
    return false;
}

// ---- Solve --------------------------------------------------------------------

int32_t PassRegionSolver::Solve() {
    if (!m_pTarget || !(m_pTarget->radius > 0.0f)) return 0;
    // The two direction tests describe a sector as the meeting of two
    // half-planes, which holds only up to half a circle: a wider sector is
    // solved as its two halves and the better disc kept.
    if (!IsFullCircle() && WrapAngleSub(m_Arc[1], m_Arc[0]) > kPi) {
        const float mid = WrapAngleAdd(m_Arc[0], WrapAngleSub(m_Arc[1], m_Arc[0]) * 0.5f);
        const float halves[2][2] = {{m_Arc[0], mid}, {mid, m_Arc[1]}};
        for (const auto& half : halves) {
            PassRegionSolver part;
            part.Init(m_pTarget, m_Inner.centre, half[0], half[1], m_Inner.radius, m_Outer.radius, m_vHint);
            if (part.Solve()) Offer(part.m_Best.centre, part.m_Best.radius);
        }
        return m_Best.radius > 0.0f ? 1 : 0;
    }
    const int32_t ki = ClassifyInner();
    const int32_t ko = ClassifyOuter();
    const int32_t k0 = ClassifyRay0();
    const int32_t k1 = ClassifyRay1();
    if (ki == kInside && ko == kInside && k0 == kInside && k1 == kInside) {
        Offer(m_pTarget->centre, m_pTarget->radius);
        return 1;
    }
    if (ki == kOutside || ko == kOutside || k0 == kOutside || k1 == kOutside) return 0;
    if (k0 == kRejected && k1 == kRejected && Bisector()) return 1;
    if (ko == kRejected) {
        if (ki == kRejected) {
            Annulus();
            if (k0 == kRejected) AnnulusAndRay(0);
            if (k1 == kRejected) AnnulusAndRay(1);
        }
        if (k0 == kRejected) {
            if (k1 == kRejected && !Bisector()) Wedge();
            Corner(0, false);
        }
        if (k1 == kRejected) Corner(1, false);
    }
    if (k0 == kRejected && k1 == kRejected && !Bisector()) WedgeAndTarget();
    if (ki == kRejected) {
        if (k0 == kRejected) Corner(0, true);
        if (k1 == kRejected) Corner(1, true);
    }
    return m_Best.radius > 0.0f ? 1 : 0;
}

}  // namespace Ai
