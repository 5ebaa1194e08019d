#pragma once
// The behaviour code's shared toolbox: angle wrapping, the AI's random
// numbers, ballistics under gravity, and lines, rays and circles on the
// ground plane (x and z; y is height). Angles are radians as
// MathUtil::Atan2f (z, x) gives them.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

// Unset AI times, scores and angles hold one of these; compare against them,
// never against zero.
constexpr float kUnsetLow = -9e20f;
constexpr float kUnsetHigh = 9e20f;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDegreesToRadians = 0.017453292f;

// a + b with one correction into 0..2pi.
float WrapAngleAdd(float a, float b);
// a - b with one correction into -pi..pi.
float WrapAngleDiff(float a, float b);
// a - b with one correction into 0..2pi.
float WrapAngleSub(float a, float b);
// The ground-plane heading of a direction, in 0..2pi.
float GetHeading(const Vector3& direction);
// The arc cosine of a cosine clamped to [-1, 1] first, so rounding never
// gives NaN.
float ArcCos(float cosine);

// An additive generator of two 32-bit words. The AI keeps two: one for
// integers and one for floats, each seeded with 1 before main and given the
// game clock's frame count as its first word at every AI start-up.
class Random {
public:
    static constexpr uint32_t kSecondSeed = 0xB78D0945u;

    constexpr Random() = default;
    void Seed(uint32_t value) {
        m_first = value;
        m_second = kSecondSeed;
    }
    // 31 bits; the sum of the two words carries its overflow back in.
    uint32_t Next();
    // In [0, 1): the largest draws would round to 1 as floats, so they stop
    // just below it.
    float GetFloat01() {
        const float f = float(Next()) * (1.0f / 2147483648.0f);
        return f < 1.0f ? f : 0.99999994f;
    }
    float GetFloat(float scale) { return GetFloat01() * scale; }
    // In [0, n); multiples of 3 are drawn through a wider modulus so that the
    // low bits' pattern does not show. 0 without a draw for n below 1.
    int32_t GetInt(int32_t n);

    uint32_t GetFirst() const { return m_first; }
    uint32_t GetSecond() const { return m_second; }
    void SetFirst(uint32_t value) { m_first = value; }

    static Random& IntGenerator();
    static Random& FloatGenerator();
    // The AI start-up: both generators' first words take the frame count;
    // their second words carry on.
    static void ReseedFirstWords(uint32_t frameCount);

private:
    uint32_t m_first = 1;
    uint32_t m_second = kSecondSeed;
};

// Ballistics, with gravity 9.81 m/s^2.
constexpr float kGravity = 9.81f;
constexpr float kHalfGravity = 4.905f;

// The launch speed that carries a ball from one point to another at the
// elevation angle; false when no speed at that angle reaches it.
bool GetLaunchSpeedForAngle(const Vector3& from, const Vector3& to, float angle, float* speed);
// The horizontal distances (smaller first) at which a ball launched with the
// speeds is at the height above its launch point; false for a falling launch
// or a height it never reaches.
bool GetDistancesAtHeight(float horizontalSpeed, float verticalSpeed, float height, float distances[2]);
// As above for the launch that reaches `to` after flightTime seconds; height
// is absolute.
bool GetDistancesAtHeightForFlightTime(const Vector3& from, const Vector3& to, float flightTime, float height,
                                       float distances[2]);
bool GetDistancesAtHeightForLaunch(const Vector3& from, float speed, float angle, float height,
                                   float distances[2]);

struct Circle {
    Vector3 centre;
    float radius = 0.0f;
};

Vector3 GetPointOnCircle(const Circle& circle, float angle);

// Where two circles cross: both points and the two circles.
struct CircleCrossing {
    Vector3 points[2];
    Circle circles[2];
};
// 2 with the result filled when the circles cross (or touch); 0 otherwise,
// the result untouched. Centre distances are taken in three dimensions.
int32_t IntersectCircles(const Circle& a, const Circle& b, CircleCrossing* result);

// A ground-plane line, ray or segment: an origin, a unit direction and a
// length (kUnbounded for a line or ray without an end).
class Line {
public:
    static constexpr float kUnbounded = -1.0f;

    Line(const Vector3& origin, const Vector3& direction, float length = kUnbounded)
        : m_origin(origin), m_direction(direction.Normalised()), m_length(length) {}

    const Vector3& GetOrigin() const { return m_origin; }
    const Vector3& GetDirection() const { return m_direction; }
    float GetLength() const { return m_length; }
    bool IsBounded() const { return m_length >= 0.0f; }
    Vector3 GetEnd() const { return m_origin + m_direction * m_length; }

    Vector3 ClosestPoint(const Vector3& point) const;
    // Closest point minus the point.
    Vector3 OffsetTo(const Vector3& point) const { return ClosestPoint(point) - point; }
    float DistanceTo(const Vector3& point) const { return OffsetTo(point).Length(); }

    // Both crossings of the unbounded line with the circle: 2, or 0 when it
    // misses.
    int32_t IntersectCircle(const Circle& circle, Vector3 points[2]) const;
    // Only the crossings ahead of the origin (and, when bounded, within the
    // length), nearer first; answers how many.
    int32_t IntersectCircleWithin(const Circle& circle, Vector3 points[2]) const;
    // The crossing of the two unbounded lines, taken along the other; false
    // for parallel lines, the point untouched.
    bool IntersectLine(const Line& other, Vector3* point) const;
    // The crossing when it lies ahead of both origins and within each
    // bounded length.
    bool IntersectRay(const Line& other, Vector3* point) const;
    // Cuts this segment to its part within the wedge of headings from the
    // apex running counter-clockwise from start to end (0..2pi). Answers 1
    // when the segment changed (a length of 0 when none of it is inside).
    int32_t ClipToWedge(const Vector3& apex, float startAngle, float endAngle);

private:
    // Parameters along this line and the other where they cross; false when
    // parallel.
    bool CrossingParameters(const Line& other, float* t, float* s) const;
    int32_t BecomePieceBetween(const Vector3& q, const Vector3& p);

    Vector3 m_origin;
    Vector3 m_direction;
    float m_length;
};

}  // namespace Ai
