/*
 * Reads a tuning value's two ends from an XML element and blends between them by a player's
 * ability.
 */
#include "ai/framework/SkillVariance.h"

#include "ai/framework/AbilityStats.h"
#include "ai/framework/TuningFiles.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"

namespace Ai {

namespace {
float RequiredFloat(XmlNode* element, const char* name, const char* file) {
    XmlNode* attribute = element->GetAttribute(name);
    if (!attribute)
        FatalErrorf("%s: AI skill variance <%s> has no attribute \"%s\"", TuningFileName(file), element->NodeName(),
                    name);
    return attribute->AttributeFloatValue();
}
}  // namespace

void SkillVariance::Read(XmlNode* element, const char* file) {
    m_varForMinSkill = RequiredFloat(element, "VarForMinSkill", file);
    m_varForMaxSkill = RequiredFloat(element, "VarForMaxSkill", file);
    XmlNode* skill = element->GetAttribute("SkillId");
    m_skillId = GetAbilityIdByName(skill ? skill->AttributeValue() : nullptr);
    // An absent "MinSkill" or "MaxSkill" leaves the member as it was, which on a new object is 0
    // and 1.
    if (XmlNode* minSkill = element->GetAttribute("MinSkill")) m_minSkill = minSkill->AttributeFloatValue();
    if (XmlNode* maxSkill = element->GetAttribute("MaxSkill")) m_maxSkill = maxSkill->AttributeFloatValue();
}

float SkillVariance::Get(const AbilityBlock& player) const {
    // GetAbility gives 0 for no ability, so skill id -1 reads as the weakest.
    return m_varForMinSkill + GetAbility(player, m_skillId) * (m_varForMaxSkill - m_varForMinSkill);
}

}  // namespace Ai
