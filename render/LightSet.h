#pragma once
// A set of lights made from a "LIGHT_SET" element. Stand-in until the
// rendering core's lights land: it keeps the element's "PLABEL" only.
#include <string>

class XmlNode;

class LightSet {
public:
    explicit LightSet(const XmlNode* element);
    const std::string& Label() const { return m_label; }

private:
    std::string m_label;
};
