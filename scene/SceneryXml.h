#pragma once
// What the stadium's scenery entities read alike from their "Entity.xml"
// elements: the label, the render-graph node, the light set and the flags.
#include <cstdint>

class LightSet;
class RenderGraphNode;
class XmlNode;

namespace scenery {

// The child's text, or null.
const char* Text(const XmlNode* element, const char* name);
// "LABEL", or "(no LABEL)" for messages.
const char* LabelOf(const XmlNode* element);
// "NODE" as a render-graph node; one that names nothing (or none) stops the
// program naming the document.
RenderGraphNode* ReadNode(const XmlNode* element, const char* document);
// "LIGHT_SET" (default "DefaultLightSet"); null when no such set is loaded.
const LightSet* ReadLightSet(const XmlNode* element);
// "FLAGS", the entity's flag bits (default 0).
uint8_t ReadFlags(const XmlNode* element);
// The label's FNV-1a hash, the same in every run.
uint32_t LabelHash(const XmlNode* element);

}  // namespace scenery
