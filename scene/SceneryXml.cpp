/*
 * Small readers for the child elements scenery entities have in common; all go through a lookup by
 * name, and labels also serve the error message and the hash.
 */
#include "scene/SceneryXml.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/References.h"

namespace scenery {

const char* Text(const XmlNode* element, const char* name) {
    const XmlNode* child = element->SelectSingleNode(name);
    return child != nullptr ? child->NodeValue() : nullptr;
}

const char* LabelOf(const XmlNode* element) {
    const char* label = Text(element, "LABEL");
    return label != nullptr ? label : "(no LABEL)";
}

// Does not return null, since a failed lookup stops the program.
RenderGraphNode* ReadNode(const XmlNode* element, const char* document) {
    const char* name = Text(element, "NODE");
    auto* node = name != nullptr ? static_cast<RenderGraphNode*>(
                                       References::ResolveReference(name, References::REF_RENDER_NODE))
                                 : nullptr;
    if (node == nullptr)
        FatalErrorf("%s: %s %s: NODE %s is no render-graph node", document, element->NodeName(), LabelOf(element),
                    name != nullptr ? name : "(missing)");
    return node;
}

// The default stands in only for an absent element; a named set that is not loaded gives null.
const LightSet* ReadLightSet(const XmlNode* element) {
    const char* lights = Text(element, "LIGHT_SET");
    return static_cast<const LightSet*>(References::ResolvePossiblyNullReference(
        lights != nullptr ? lights : "DefaultLightSet", References::REF_LIGHT_SET));
}

// Only the low three bits are kept: 12 reads as 4.
uint8_t ReadFlags(const XmlNode* element) {
    const XmlNode* flags = element->SelectSingleNode("FLAGS");
    return flags != nullptr ? uint8_t(flags->NodeIntValue() & 7) : uint8_t(0);
}

uint32_t LabelHash(const XmlNode* element) {
    uint32_t h = 2166136261u;
    // The cast keeps bytes above 127 from being sign-extended. Elements without a label all share
    // one hash.
    for (const char* c = LabelOf(element); *c != 0; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
    return h;
}

}  // namespace scenery
