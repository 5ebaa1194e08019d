/*
 * Grades how well a number fits a range, from 0 to 1, with corners that can be loaded from XML and
 * flank slopes cached so that a query needs no division.
 */
#include "ai/framework/FuzzyTrapezoid.h"

#include "ai/framework/AiMaths.h"
#include "core/Xml.h"

namespace Ai {

void FuzzyTrapezoid::UpdateSlopes() {
    // Equal corners would divide by zero, so that flank takes the constant slope instead. Corners
    // 10 and 20 give 0.1, and x = 15 then scores 5 * 0.1 = 0.5.
    m_riseSlope = m_narrowMin > m_broadMin ? 1.0f / (m_narrowMin - m_broadMin) : kVerticalSlope;
    m_fallSlope = m_narrowMax < m_broadMax ? 1.0f / (m_broadMax - m_narrowMax) : kVerticalSlope;
}

void FuzzyTrapezoid::Read(XmlNode* parent, const char* name, bool inDegrees) {
    XmlNode* element = parent ? parent->SelectSingleNode(name) : nullptr;
    if (!element) return;
    struct Field {
        const char* name;
        float* value;
    };
    const Field fields[] = {
        {"BroadMin", &m_broadMin},
        {"NarrowMin", &m_narrowMin},
        {"NarrowMax", &m_narrowMax},
        {"BroadMax", &m_broadMax},
    };
    for (const Field& field : fields)
        if (XmlNode* child = element->SelectSingleNode(field.name)) *field.value = child->NodeFloatValue();
    if (inDegrees)
        for (const Field& field : fields) *field.value *= kDegreesToRadians;
    UpdateSlopes();
}

float FuzzyTrapezoid::GetMembership(float x) const {
    // Testing the plateau first lets a corner shared with a vertical flank score 1.
    if (m_narrowMin <= x && x <= m_narrowMax) return 1.0f;
    if (m_broadMin <= x && x <= m_broadMax)
        return x < m_narrowMin ? (x - m_broadMin) * m_riseSlope : (m_broadMax - x) * m_fallSlope;
    return 0.0f;
}

}  // namespace Ai
