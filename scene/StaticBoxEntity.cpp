#include "scene/StaticBoxEntity.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/LightSet.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ShaderManager.h"
#include "render/XmlValues.h"

namespace {

const char* Text(const XmlNode* element, const char* name) {
    const XmlNode* child = element->SelectSingleNode(name);
    return child != nullptr ? child->NodeValue() : nullptr;
}

const char* LabelOf(const XmlNode* element) {
    const char* label = Text(element, "LABEL");
    return label != nullptr ? label : "(no LABEL)";
}

LitBox ReadBox(const XmlNode* element, const char* document) {
    LitBox box;
    if (!ReadXmlVector3(element->SelectSingleNode("MIN"), &box.low) ||
        !ReadXmlVector3(element->SelectSingleNode("MAX"), &box.high))
        FatalErrorf("%s: %s %s needs MIN and MAX as \"x,y,z\"", document, element->NodeName(), LabelOf(element));
    if (const XmlNode* colour = element->SelectSingleNode("COLOUR"))
        if (!ReadXmlColourBytes(colour, box.colour))
            FatalErrorf("%s: %s %s: COLOUR \"%s\" is not a colour", document, element->NodeName(), LabelOf(element),
                        colour->NodeValue());
    const char* lights = Text(element, "LIGHT_SET");
    box.lights = static_cast<const LightSet*>(
        References::ResolvePossiblyNullReference(lights != nullptr ? lights : "DefaultLightSet", References::REF_LIGHT_SET));
    return box;
}

Shader* ReadShader(const XmlNode* element, const char* document) {
    const char* name = Text(element, "SHADER");
    if (name == nullptr) return nullptr;
    Shader* shader = ShaderManager::ResolveShaderRef(name);
    if (shader == nullptr) FatalErrorf("%s: %s %s: no shader %s", document, element->NodeName(), LabelOf(element), name);
    return shader;
}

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

uint8_t ReadFlags(const XmlNode* element) {
    const XmlNode* flags = element->SelectSingleNode("FLAGS");
    return flags != nullptr ? uint8_t(flags->NodeIntValue() & 7) : uint8_t(0);
}

// A box's instance id (its key in a leaf sorted by instance): its label's
// FNV-1a hash, the same in every run.
uint32_t InstanceId(const XmlNode* element) {
    uint32_t h = 2166136261u;
    for (const char* c = LabelOf(element); *c != 0; ++c) h = (h ^ uint8_t(*c)) * 16777619u;
    return h;
}

}  // namespace

StaticBoxEntity::StaticBoxEntity(const XmlNode* element, const char* document)
    : ZelEntity(ReadFlags(element)),
      m_box(ReadBox(element, document)),
      m_renderer(ReadShader(element, document), InstanceId(element)),
      m_instance(this, ReadNode(element, document), &m_renderer, &m_box) {
    const Vector3& lo = m_box.low;
    const Vector3& hi = m_box.high;
    const float corners[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
}

int StaticBoxEntity::CullTest(ViewPort&, CameraGraphics&) {
    return m_volume.CullTest() != Volume::kCulled ? kVisible : kCulled;
}
