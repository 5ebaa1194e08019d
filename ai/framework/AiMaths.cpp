/*
 * Works out the angles, ball flights, circle and line crossings and random numbers the AI needs.
 * Headings run from the x axis towards z, and crossings are solved in the ground plane. The flight
 * queries reduce their input to two launch speeds and share one quadratic, while the line queries
 * share two helpers that return parameters along a direction. A query that fails leaves its output
 * arguments unwritten. The two random generators are the only state kept between calls.
 */
#include "ai/framework/AiMaths.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/ZelLibm.h"

namespace Ai {

// Corrects by one turn at most, so two angles within 0 to two pi give a sum within that range
// again.
float WrapAngleAdd(float a, float b) {
    const float s = a + b;
    if (s < 0.0f) return s + kTwoPi;
    if (s > kTwoPi) return s - kTwoPi;
    return s;
}

float WrapAngleDiff(float a, float b) {
    const float d = a - b;
    if (d > kPi) return d - kTwoPi;
    if (d < -kPi) return d + kTwoPi;
    return d;
}

float WrapAngleSub(float a, float b) {
    const float d = a - b;
    if (d > kTwoPi) return d - kTwoPi;
    if (d < 0.0f) return d + kTwoPi;
    return d;
}

float GetHeading(const Vector3& direction) {
    const float a = MathUtil::Atan2f(direction.z, direction.x);
    return a < 0.0f ? a + kTwoPi : a;
}

uint32_t Random::Next() {
    uint32_t s = m_first + m_second;
    // The lost carry is added back in: 0xFFFFFFFF + 2 wraps to 1 and becomes 2.
    if (s < m_first) ++s;  // the addition overflowed
    m_second = m_first;
    m_first = s;
    // The state keeps all 32 bits; only the returned value drops the top one, so it fits a signed
    // integer without turning negative.
    return s & 0x7FFFFFFFu;
}

// Gives 0 to n - 1, and 0 without drawing a number when n is below 1. Multiples of 3 take an extra
// remainder first: for n = 3 a value of 30006 leaves 5 modulo 30001, hence 2, where the plain
// remainder would be 0.
int32_t Random::GetInt(int32_t n) {
    if (n < 1) return 0;
    const uint32_t value = Next();
    const uint32_t un = uint32_t(n);
    if (un % 3 != 0) return int32_t(value % un);
    // Held in 64 bits: n x 10000 + 1 outgrows 32 bits for large n.
    return int32_t((uint64_t(value) % (uint64_t(un) * 10000u + 1u)) % un);
}

namespace {
// Two separate streams, so drawing integers does not shift the sequence of the floats. Constant
// initialisation makes them usable before any dynamic initialiser runs.
constinit Random gIntRandom;
constinit Random gFloatRandom;
}  // namespace

Random& Random::IntGenerator() { return gIntRandom; }
Random& Random::FloatGenerator() { return gFloatRandom; }

void Random::ReseedFirstWords(uint32_t frameCount) {
    gIntRandom.SetFirst(frameCount);
    gFloatRandom.SetFirst(frameCount);
}

// Solves the flight parabola through both points for the speed, with the angle measured up from
// the ground. For d = 10, h = 0 and 45 degrees the denominator is 10, so the squared speed is 10
// times kGravity.
bool GetLaunchSpeedForAngle(const Vector3& from, const Vector3& to, float angle, float* speed) {
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float d2 = dx * dx + dz * dz;
    const float d = std::sqrt(d2);
    const float h = to.y - from.y;
    const float c = ZelLibm::Cosf(angle), s = ZelLibm::Sinf(angle);
    const float denominator = 2.0f * c * (d * s - h * c);
    // A zero denominator (straight up, or aimed exactly at the target) has no
    // finite speed either.
    if (!(denominator > 0.0f)) return false;
    const float v2 = kGravity * d2 / denominator;
    if (v2 < 0.0f) return false;
    *speed = std::sqrt(v2);
    return true;
}

// Height is relative to the launch point. With vertical speed 9.81 and height 0 the times are 0
// and 2 s, so a horizontal speed of 5 gives distances 0 and 10.
bool GetDistancesAtHeight(float horizontalSpeed, float verticalSpeed, float height, float distances[2]) {
    if (verticalSpeed < 0.0f) return false;
    // 4.905 t^2 - vy t + height = 0
    const float discriminant = verticalSpeed * verticalSpeed - 4.0f * kHalfGravity * height;
    if (discriminant < 0.0f) return false;
    const float root = std::sqrt(discriminant);
    const float t0 = (verticalSpeed - root) / (2.0f * kHalfGravity);
    const float t1 = (verticalSpeed + root) / (2.0f * kHalfGravity);
    const float d0 = horizontalSpeed * t0, d1 = horizontalSpeed * t1;
    // A negative horizontal speed reverses the order of the two distances, so they are sorted,
    // smaller first.
    distances[0] = d0 < d1 ? d0 : d1;
    distances[1] = d0 < d1 ? d1 : d0;
    return true;
}

bool GetDistancesAtHeightForFlightTime(const Vector3& from, const Vector3& to, float flightTime, float height,
                                       float distances[2]) {
    if (!(flightTime > 0.0f)) return false;
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const float h = to.y - from.y;
    // The vertical launch speed follows from h = vy t - 4.905 t^2; a level flight of 2 s needs
    // 9.81.
    return GetDistancesAtHeight(d / flightTime, h / flightTime + kHalfGravity * flightTime, height - from.y,
                                distances);
}

bool GetDistancesAtHeightForLaunch(const Vector3& from, float speed, float angle, float height,
                                   float distances[2]) {
    return GetDistancesAtHeight(speed * ZelLibm::Cosf(angle), speed * ZelLibm::Sinf(angle), height - from.y,
                                distances);
}

Vector3 GetPointOnCircle(const Circle& circle, float angle) {
    return circle.centre + Vector3(ZelLibm::Cosf(angle), 0.0f, ZelLibm::Sinf(angle)) * circle.radius;
}

// Returns 0 or 2, never 1: touching circles give the same point twice. Circles too far apart, or
// one inside the other, give 0.
int32_t IntersectCircles(const Circle& a, const Circle& b, CircleCrossing* result) {
    const Vector3 between = b.centre - a.centre;
    const float d2 = between.LengthSquared();
    const float ra = a.radius, rb = b.radius;
    if ((ra + rb) * (ra + rb) < d2 || d2 < (ra - rb) * (ra - rb)) return 0;
    // Concentric circles have no crossing points to give.
    if (!(d2 > 0.0f)) return 0;
    const float d = std::sqrt(d2);
    // The distance from a's centre to the chord through both crossings. Two radii of 5 with
    // centres 6 apart give k = 3 and h = 4.
    const float k = (ra * ra - rb * rb + d2) / (2.0f * d);
    const float h2 = ra * ra - k * k;
    // Rounding can push h2 just below zero for touching circles, and its root would then be NaN.
    const float h = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
    const Vector3 u = between * (1.0f / d);
    const Vector3 m = a.centre + u * k;
    const Vector3 n(-u.z, 0.0f, u.x);
    result->points[0] = m + n * h;
    result->points[1] = m - n * h;
    result->circles[0] = a;
    result->circles[1] = b;
    return 2;
}

// The projection holds only for a direction of unit length, and it is not limited to the line's
// ends.
Vector3 Line::ClosestPoint(const Vector3& point) const {
    return m_origin + m_direction * (point.Dot(m_direction) - m_origin.Dot(m_direction));
}

namespace {

// The line parameters (along its direction, in the ground plane) where an
// infinite line through origin along direction crosses the circle; false
// when it misses or the direction has no ground-plane length.
bool CircleCrossings(const Vector3& origin, const Vector3& direction, const Circle& circle, float t[2]) {
    const float ox = origin.x - circle.centre.x, oz = origin.z - circle.centre.z;
    const float dx = direction.x, dz = direction.z;
    const float a = dx * dx + dz * dz;
    if (!(a > 0.0f)) return false;
    const float b = 2.0f * (ox * dx + oz * dz);
    const float c = ox * ox + oz * oz - circle.radius * circle.radius;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f) return false;
    const float root = std::sqrt(discriminant);
    // Since a is positive, t[0] is never the larger, so callers get the crossings in order along
    // the direction.
    t[0] = (-b - root) / (2.0f * a);
    t[1] = (-b + root) / (2.0f * a);
    return true;
}

}  // namespace

// Treats the line as infinite both ways, ignoring its length; IntersectCircleWithin is the one
// that respects the ends.
int32_t Line::IntersectCircle(const Circle& circle, Vector3 points[2]) const {
    float t[2];
    if (!CircleCrossings(m_origin, m_direction, circle, t)) return 0;
    points[0] = m_origin + m_direction * t[0];
    points[1] = m_origin + m_direction * t[1];
    return 2;
}

int32_t Line::IntersectCircleWithin(const Circle& circle, Vector3 points[2]) const {
    float roots[2];
    if (!CircleCrossings(m_origin, m_direction, circle, roots)) return 0;
    int32_t count = 0;
    for (float t : roots) {
        // Drops crossings behind the origin or past the end. A line starting inside the circle
        // therefore keeps just the exit point.
        if (t < 0.0f || (IsBounded() && t > m_length)) continue;
        points[count++] = m_origin + m_direction * t;
    }
    return count;
}

// t runs along this line and s along the other. From (0, 0) along x, against a line from (3, -2)
// along z, they are t = 3 and s = 2. Parallel lines give false.
bool Line::CrossingParameters(const Line& other, float* t, float* s) const {
    const Vector3& d1 = m_direction;
    const Vector3& d2 = other.m_direction;
    const float cross = d1.x * d2.z - d1.z * d2.x;
    if (cross == 0.0f) return false;
    const float wx = other.m_origin.x - m_origin.x, wz = other.m_origin.z - m_origin.z;
    *t = (wx * d2.z - wz * d2.x) / cross;
    *s = (wx * d1.z - wz * d1.x) / cross;
    return true;
}

// The point is taken on the other line, so its height comes from there; IntersectRay takes it from
// this line.
bool Line::IntersectLine(const Line& other, Vector3* point) const {
    float t, s;
    if (!CrossingParameters(other, &t, &s)) return false;
    *point = other.m_origin + other.m_direction * s;
    return true;
}

bool Line::IntersectRay(const Line& other, Vector3* point) const {
    float t, s;
    if (!CrossingParameters(other, &t, &s)) return false;
    // A crossing exactly at either origin does not count.
    if (!(t > 0.0f) || !(s > 0.0f)) return false;
    if (IsBounded() && t > m_length) return false;
    if (other.IsBounded() && s > other.m_length) return false;
    *point = m_origin + m_direction * t;
    return true;
}

namespace {
// Both edges belong to the wedge. With start 6.0 and end 0.5, headings 6.1 and 0.2 are inside and
// 3.0 is not.
bool InWedge(float angle, float start, float end) {
    if (start <= end) return start <= angle && angle <= end;
    return angle >= start || angle <= end;  // across heading 0
}
}  // namespace

// The direction stays as it was, so whichever point lies further back along it becomes the origin.
// q may refer to m_origin itself, provided p lies ahead of it; otherwise the first assignment
// would change q before the length is measured.
int32_t Line::BecomePieceBetween(const Vector3& q, const Vector3& p) {
    m_origin = (q - p).Dot(m_direction) > 0.0f ? p : q;
    m_length = (q - p).Length();
    return 1;
}

// Returns 0 when the line is left whole, 1 when it was cut, with length 0 if nothing lies inside.
int32_t Line::ClipToWedge(const Vector3& apex, float startAngle, float endAngle) {
    const Line startRay(apex, Vector3(ZelLibm::Cosf(startAngle), 0.0f, ZelLibm::Sinf(startAngle)));
    const Line endRay(apex, Vector3(ZelLibm::Cosf(endAngle), 0.0f, ZelLibm::Sinf(endAngle)));
    Vector3 p1, p2;
    const bool found1 = startRay.IntersectRay(*this, &p1);
    const bool found2 = endRay.IntersectRay(*this, &p2);
    const bool originInside = InWedge(GetHeading(m_origin - apex), startAngle, endAngle);
    if (found1 && found2) return BecomePieceBetween(p1, p2);
    if (found1 || found2) {
        const Vector3& p = found1 ? p1 : p2;
        // With one edge crossed, the part kept runs from the origin to the crossing if the origin
        // is inside, else from the crossing to the end.
        return originInside ? BecomePieceBetween(m_origin, p) : BecomePieceBetween(p, GetEnd());
    }
    if (originInside) return 0;
    m_length = 0.0f;
    return 1;
}

}  // namespace Ai

namespace Ai {

// Rounding can take a cosine slightly past 1 or -1, where acos would return NaN, hence the clamp.
float ArcCos(float cosine) { return std::acos(cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine); }

}  // namespace Ai
