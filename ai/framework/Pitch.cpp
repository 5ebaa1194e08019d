/*
 * Holds the pitch's measurements and answers geometric questions about points on it. Pitch::Create
 * builds the single shared instance, whose Setup fills the size of the field and then sets up the
 * regions at each end. Most regions store x values signed by side, so their tests reject the other
 * half first and then compare absolute values, which lets one formula serve both ends. The zone,
 * clamping and time queries work from these stored values, so they need Setup to have run.
 */
#include "ai/framework/Pitch.h"

#include <cmath>

namespace Ai {

namespace {

// Half of kPitchLength, 103.8037 / 2. The two must change together, or the goals and boxes no
// longer meet the edge that Pitch::Contains uses.
constexpr float kGoalLineX = 51.90185f;
constexpr float kPitchWidth = 72.2712f;
constexpr float kPitchLength = 103.8037f;
constexpr float kCentreCircleRadius = 9.144f;
// Thirds are cut at this fraction of the length, not at a third exactly.
constexpr float kThird = 0.3333f;
// An axis slower than this counts as standing still, which keeps TimeToEdge from dividing by zero.
constexpr float kMinimumSpeed = 1e-6f;

// a <= b with the inclusive flag, else a < b.
bool Below(float a, float b, bool inclusive) { return inclusive ? a <= b : a < b; }

}  // namespace

void PitchGoal::Setup(int32_t side, float scale) {
    SetSideAndScale(side, scale);
    m_goalLineX = Signed(kGoalLineX * scale);
    m_mouthWidth = 7.32f * scale;
    m_netDepth = 2.222f * scale;
    m_height = 2.34f * scale;
    m_normal = Vector3(side == 0 ? 1.0f : -1.0f, 0.0f, 0.0f);
    // Makes normal . p + offset zero on the goal line. For side 0 at scale 1 the offset is
    // 51.90185, so a point at x = -50 gives -50 + 51.90185 = 1.90185 m in front.
    m_planeOffset = -m_normal.x * m_goalLineX;
}

// The region is the space behind the goal line inside the net: at scale 1 with no margin, x from
// 51.90185 to 54.12385, |z| up to 3.66 and y up to 2.34. Height has no lower bound.
bool PitchGoal::Contains(const Vector3& p, float m, bool inclusive) const {
    if (OnOtherHalf(p)) return false;
    const float lineX = std::fabs(m_goalLineX), x = std::fabs(p.x);
    return Below(std::fabs(p.z), 0.5f * m_mouthWidth - m, inclusive) && Below(lineX + m, x, inclusive) &&
           Below(x, lineX + m_netDepth - m, inclusive) && Below(p.y, m_height - m, inclusive);
}

// The front line and half width carry the side's sign while width and depth stay positive, so
// users of the getters need fabs on the first two.
void PitchBox::SetBox(float frontLineX, float halfWidth, float depth) {
    m_frontLineX = Signed(frontLineX);
    m_halfWidth = Signed(halfWidth);
    m_width = 2.0f * halfWidth;
    m_depth = depth;
}

bool PitchBox::Contains(const Vector3& p, float m, bool inclusive) const {
    if (OnOtherHalf(p)) return false;
    const float frontX = std::fabs(m_frontLineX), x = std::fabs(p.x);
    return Below(std::fabs(p.z), std::fabs(m_halfWidth) - m, inclusive) && Below(frontX + m, x, inclusive) &&
           Below(x, frontX + m_depth - m, inclusive);
}

void PitchGoalArea::Setup(int32_t side, float scale) {
    SetSideAndScale(side, scale);
    // At scale 1 the front line is at 46.40185, and the depth of 5.5 brings the box back to the
    // goal line.
    SetBox((kGoalLineX - 5.5f * scale) * scale, 9.3301f * scale, 5.5f * scale);
}

void PitchPenaltyArea::Setup(int32_t side, float scale) {
    SetSideAndScale(side, scale);
    SetBox((kGoalLineX - 16.6094f * scale) * scale, 19.8828f * scale, 16.6094f * scale);
    m_penaltySpotX = Signed(40.9375f * scale);
}

void PitchGoalMouth::Setup(int32_t side, float scale) {
    SetSideAndScale(side, scale);
    m_zoneLineX = Signed(27.52811f * scale);
    m_halfGoalWidth = Signed(3.66f * scale);
}

void PitchPenaltyArc::Setup(int32_t side, float scale) {
    SetSideAndScale(side, scale);
    m_frontLineX = Signed(35.29245f * scale);
    m_arcDepth = Signed(17.298035f * scale);
    m_halfWidth = Signed(19.8828f * scale);
    m_arcHalfWidth = Signed(6.49505f * scale);
}

Pitch* Pitch::m_pInstance = nullptr;

// An earlier instance is deleted first, so pointers and references taken from it do not survive a
// second call.
void Pitch::Create(float scale) {
    delete m_pInstance;
    m_pInstance = new Pitch;
    m_pInstance->Setup(0, scale);
}

void Pitch::Destroy() {
    delete m_pInstance;
    m_pInstance = nullptr;
}

void Pitch::Setup(int32_t side, float scale) {
    SetSideAndScale(side, scale);
    m_width = kPitchWidth * scale;
    m_length = kPitchLength * scale;
    m_inverseWidth = 1.0f / m_width;
    m_inverseLength = 1.0f / m_length;
    m_centreCircleRadius = kCentreCircleRadius * scale;
    // Goals and goal areas keep their real size at any scale.
    for (int32_t end = 0; end < 2; ++end) {
        m_goals[end].Setup(end, 1.0f);
        m_goalAreas[end].Setup(end, 1.0f);
        m_penaltyAreas[end].Setup(end, scale);
    }
    // Both are set up for side 1, so their signed values come out positive.
    m_goalMouth.Setup(1, scale);
    m_penaltyArc.Setup(1, scale);
}

bool Pitch::Contains(const Vector3& p, float m, bool inclusive) const {
    return Below(std::fabs(p.x), 0.5f * m_length - m, inclusive) &&
           Below(std::fabs(p.z), 0.5f * m_width - m, inclusive);
}

// Measures from the negative-x end, then mirrors for side 1. At scale 1 a third is about 34.6 m,
// so x = -20 gives u = 31.9: third 0 for side 0 and 2 for side 1. Points beyond either end still
// get 0 or 2.
int32_t Pitch::GetThird(const Vector3& position, int32_t side) const {
    const float u = position.x + 0.5f * m_length;
    const float t = kThird * m_length;
    const int32_t fromLowEnd = u <= t ? 0 : u <= 2.0f * t ? 1 : 2;
    return side == 0 ? fromLowEnd : 2 - fromLowEnd;
}

bool Pitch::IsInCrossingZone(const Vector3& position, int32_t side) const {
    const float x = side == 0 ? position.x : -position.x;
    const float zoneLine = std::fabs(m_goalMouth.GetZoneLineX());
    const float post = std::fabs(m_goalMouth.GetHalfGoalWidth());
    const float z = std::fabs(position.z);
    // Leaving when z is not beyond the post also keeps the divisor below positive.
    if (x < zoneLine || z <= post) return false;
    const PitchPenaltyArea& area = m_penaltyAreas[side == 0 ? 1 : 0];
    const float goalLine = std::fabs(m_goals[side == 0 ? 1 : 0].GetGoalLineX());
    const float toGoalLine = goalLine - x;
    // Compares the slope from the near post to the point with the slope to the box corner, 16.6094
    // / 16.2228 or about 1.02 at scale 1. At x = 40, z = 20 gives 11.9 / 16.34 = 0.73 and is in; z
    // = 12 gives 11.9 / 8.34 = 1.43 and is not.
    return toGoalLine / (z - post) < area.GetDepth() / (std::fabs(area.GetHalfWidth()) - post);
}

void Pitch::ClampInside(Vector3& point, float margin) const {
    const float halfLength = 0.5f * m_length - margin, halfWidth = 0.5f * m_width - margin;
    point.x = point.x > halfLength ? halfLength : point.x < -halfLength ? -halfLength : point.x;
    point.z = point.z > halfWidth ? halfWidth : point.z < -halfWidth ? -halfWidth : point.z;
}

// Unlike ClampInside, a coordinate between its inset and its trigger stays put. With inset 3.5 and
// trigger 0 at scale 1, z = 37 moves to 32.6356 but z = 34 is kept.
void Pitch::PullInside(Vector3& point, float endInset, float sideInset, float endTrigger, float sideTrigger) const {
    const float halfWidth = 0.5f * m_width, halfLength = 0.5f * m_length;
    if (point.z > halfWidth - sideTrigger)
        point.z = halfWidth - sideInset;
    else if (point.z < -(halfWidth - sideTrigger))
        point.z = -(halfWidth - sideInset);
    if (point.x > halfLength - endTrigger)
        point.x = halfLength - endInset;
    else if (point.x < -(halfLength - endTrigger))
        point.x = -(halfLength - endInset);
}

namespace {
// The time until a coordinate moving at speed v reaches +-edge, trying the
// edge it heads for.
float TimeToEdge(float position, float v, float edge) {
    // Needs a position strictly between the edges and a non-zero v; a negative time then means it
    // is moving towards the low edge. Position 10, v = -5, edge 36 gives -5.2 first, then (-36 -
    // 10) / -5 = 9.2.
    const float t = (edge - position) / v;
    return t > 0.0f ? t : (-edge - position) / v;
}
}  // namespace

float Pitch::GetTimeToBoundary(const Vector3& p, const Vector3& v, float margin, bool* touchline) const {
    if (!Contains(p, margin, false)) return kNever;
    *touchline = true;
    // Stays kNever, with the flag already true, when neither axis moves fast enough.
    float best = kNever;
    if (std::fabs(v.z) > kMinimumSpeed) {
        const float t = TimeToEdge(p.z, v.z, 0.5f * m_width - margin);
        if (t > 0.0f && t < best) best = t;
    }
    if (std::fabs(v.x) > kMinimumSpeed) {
        const float t = TimeToEdge(p.x, v.x, 0.5f * m_length - margin);
        // A tie counts as the touchline.
        if (t > 0.0f && t < best) {
            best = t;
            *touchline = false;
        }
    }
    return best;
}

float Pitch::GetTimeToBoundary(const Vector3& p, const Vector3& v, float margin) const {
    bool touchline;
    return GetTimeToBoundary(p, v, margin, &touchline);
}

float Pitch::GetTimeToLeave(const Vector3& p, const Vector3& v, float margin) const {
    // Dropping the margin applies to both axes. With margin 2 at scale 1, a point at z = 35 moving
    // out at 2 m/s is timed to 36.1356, about 0.57 s. A point off the pitch still gets kNever.
    if (!Contains(p, margin, false)) margin = 0.0f;
    return GetTimeToBoundary(p, v, margin);
}

}  // namespace Ai
