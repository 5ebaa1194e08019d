/*
 * Builds a scenery box from its XML element: corners, colour and lights go into the lit box, the
 * shader and label hash into its renderer, and one render instance ties both to a node. The same
 * corners fill the volume that the cull test checks. Values are read once, at construction.
 */
#include "scene/StaticBoxEntity.h"

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/RenderGraph.h"
#include "render/ShaderManager.h"
#include "render/XmlValues.h"
#include "scene/SceneryXml.h"

namespace {

using scenery::LabelOf;
using scenery::Text;

LitBox ReadBox(const XmlNode* element, const char* document) {
    LitBox box;
    if (!ReadXmlVector3(element->SelectSingleNode("MIN"), &box.low) ||
        !ReadXmlVector3(element->SelectSingleNode("MAX"), &box.high))
        FatalErrorf("%s: %s %s needs MIN and MAX as \"x,y,z\"", document, element->NodeName(), LabelOf(element));
    // COLOUR may be missing, and the box then keeps its default; one that is present but
    // unreadable is fatal.
    if (const XmlNode* colour = element->SelectSingleNode("COLOUR"))
        if (!ReadXmlColourBytes(colour, box.colour))
            FatalErrorf("%s: %s %s: COLOUR \"%s\" is not a colour", document, element->NodeName(), LabelOf(element),
                        colour->NodeValue());
    box.lights = scenery::ReadLightSet(element);
    return box;
}

Shader* ReadShader(const XmlNode* element, const char* document) {
    const char* name = Text(element, "SHADER");
    if (name == nullptr) return nullptr;
    Shader* shader = ShaderManager::ResolveShaderRef(name);
    if (shader == nullptr) FatalErrorf("%s: %s %s: no shader %s", document, element->NodeName(), LabelOf(element), name);
    return shader;
}

}  // namespace

// The instance keeps the addresses of the renderer and the box, so both are declared before it in
// the class and live as long as it does.
StaticBoxEntity::StaticBoxEntity(const XmlNode* element, const char* document)
    : ZelEntity(scenery::ReadFlags(element)),
      m_box(ReadBox(element, document)),
      // A box's instance id (its key in a leaf sorted by instance): its
      // label's hash, the same in every run.
      m_renderer(ReadShader(element, document), scenery::LabelHash(element)),
      m_instance(this, scenery::ReadNode(element, document), &m_renderer, &m_box) {
    const Vector3& lo = m_box.low;
    const Vector3& hi = m_box.high;
    const float corners[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    // Bit 2 of i picks x, bit 1 y and bit 0 z: i = 5 (binary 101) gives high x, low y, high z.
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
}

int StaticBoxEntity::CullTest(ViewPort&, CameraGraphics&) {
    return m_volume.CullTest() != Volume::kCulled ? kVisible : kCulled;
}
