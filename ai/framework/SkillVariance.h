#pragma once
// A tuning value that depends on one of the player's abilities: the value for
// the weakest player blended towards the value for the strongest by the
// ability (0 to 1).
#include <cstdint>

class XmlNode;

namespace Ai {

class AbilityBlock;

class SkillVariance {
public:
    constexpr SkillVariance() = default;
    constexpr SkillVariance(int32_t skillId, float varForMinSkill, float varForMaxSkill, float minSkill = 0.0f,
                            float maxSkill = 1.0f)
        : m_varForMinSkill(varForMinSkill), m_varForMaxSkill(varForMaxSkill), m_skillId(skillId),
          m_minSkill(minSkill), m_maxSkill(maxSkill) {}

    // Attributes "VarForMinSkill" and "VarForMaxSkill" (required), "SkillId"
    // (an ability name), "MinSkill" and "MaxSkill" (optional). A missing
    // required attribute stops the program, naming `file` (the document).
    void Read(XmlNode* element, const char* file = nullptr);
    // The value for the player's ability; with no ability (skill id -1), the
    // value for the weakest player. The min and max skill take no part.
    float Get(const AbilityBlock& player) const;

    float GetVarForMinSkill() const { return m_varForMinSkill; }
    float GetVarForMaxSkill() const { return m_varForMaxSkill; }
    int32_t GetSkillId() const { return m_skillId; }
    float GetMinSkill() const { return m_minSkill; }
    float GetMaxSkill() const { return m_maxSkill; }

private:
    float m_varForMinSkill = 0.0f;
    float m_varForMaxSkill = 0.0f;
    int32_t m_skillId = -1;
    float m_minSkill = 0.0f;
    float m_maxSkill = 1.0f;
};

}  // namespace Ai
