#pragma once
// A fuzzy set: full membership between NarrowMin and NarrowMax, falling
// linearly to none at BroadMin and BroadMax.
class XmlNode;

namespace Ai {

class FuzzyTrapezoid {
public:
    // A flank of no width has this slope.
    static constexpr float kVerticalSlope = 9e20f;

    FuzzyTrapezoid() = default;
    FuzzyTrapezoid(float broadMin, float narrowMin, float narrowMax, float broadMax)
        : m_broadMin(broadMin), m_narrowMin(narrowMin), m_narrowMax(narrowMax), m_broadMax(broadMax) {
        UpdateSlopes();
    }

    // Reads the child element of that name ("BroadMin", "NarrowMin",
    // "NarrowMax", "BroadMax", each optional), converting degrees to radians
    // when asked. Without the child the set stays as it was.
    void Read(XmlNode* parent, const char* name, bool inDegrees);
    float GetMembership(float x) const;

    float GetBroadMin() const { return m_broadMin; }
    float GetNarrowMin() const { return m_narrowMin; }
    float GetNarrowMax() const { return m_narrowMax; }
    float GetBroadMax() const { return m_broadMax; }
    float GetRiseSlope() const { return m_riseSlope; }
    float GetFallSlope() const { return m_fallSlope; }

private:
    void UpdateSlopes();

    float m_broadMin = 0.0f;
    float m_narrowMin = 0.0f;
    float m_narrowMax = 0.0f;
    float m_broadMax = 0.0f;
    float m_riseSlope = kVerticalSlope;
    float m_fallSlope = kVerticalSlope;
};

}  // namespace Ai
