#include "render/LightSet.h"

#include "core/Xml.h"

LightSet::LightSet(const XmlNode* element) {
    const XmlNode* label = element->GetAttribute("PLABEL");
    if (label != nullptr && label->AttributeValue() != nullptr) m_label = label->AttributeValue();
}
