/*
 * Builds the drawable pitch from one scene element and then only forwards frame calls. The
 * constructor does all the loading: it finds the render node, reads the mesh file, sets the scale
 * and makes one instance per renderer of the mesh. The instances share one data block that points
 * back at the entity and its transform, so the entity must stay at its address while they exist.
 */
#include "scene/PitchEntity.h"

#include <cstring>
#include <string>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/Xml.h"
#include "render/References.h"
#include "render/RenderGraph.h"

namespace {

const char* Text(const XmlNode* element, const char* name) {
    const XmlNode* child = element->SelectSingleNode(name);
    return child != nullptr ? child->NodeValue() : nullptr;
}

// The document's folder, with its separator.
std::string FolderOf(const char* document) {
    // Either slash counts as a separator: "a/b.xml" gives "a/", while a bare file name or a null
    // document gives an empty folder.
    const std::string path = document != nullptr ? document : "";
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

PitchEntity::PitchEntity(const XmlNode* element, const char* document)
    : ZelEntity(element->SelectSingleNode("FLAGS") != nullptr ? uint8_t(element->SelectSingleNode("FLAGS")->NodeIntValue() & 7)
                                                              : uint8_t(kDynamic)) {
    const char* label = Text(element, "LABEL");
    const char* file = Text(element, "MESH");
    const char* nodeName = Text(element, "NODE");
    auto* node = nodeName != nullptr ? static_cast<RenderGraphNode*>(References::ResolvePossiblyNullReference(
                                           nodeName, References::REF_RENDER_NODE))
                                     : nullptr;
    if (file == nullptr || node == nullptr)
        FatalErrorf("%s: PITCH %s needs a MESH and a NODE that names a render-graph node", document,
                    label != nullptr ? label : "(no LABEL)");
    const std::string folder = FolderOf(document);
    const std::string path = folder + file;
    int size = 0;
    char* data = static_cast<char*>(LoadFile_func(nullptr, path.c_str(), &size));
    m_mesh = std::make_unique<RigidMesh>(element, data, uint32_t(size), true, path.c_str(), folder.c_str());
    const XmlNode* scale = element->SelectSingleNode("SCALE");
    const float perMetre = scale != nullptr ? scale->NodeFloatValue() : 100.0f;
    // Written as a negated comparison so that a NaN stops here too, before the division below.
    if (!(perMetre > 0.0f)) FatalErrorf("%s: PITCH %s: SCALE must be positive", document, label ? label : "(no LABEL)");
    // Only the three axis scales are set: the default 100 puts 0.01 on each, turning file units
    // into metres.
    for (int i = 0; i < 3; ++i) m_world.m[i][i] = 1.0f / perMetre;
    m_data.owner = this;
    m_data.world = &m_world;
    for (Renderer* r : m_mesh->Renderers()) m_instances.push_back(std::make_unique<RenderInstance>(this, node, r, &m_data));
}

PitchEntity::~PitchEntity() = default;

void PitchEntity::SubmitRenderInstances() {
    for (auto& i : m_instances) i->AddToRenderGraph();
}

void PitchEntity::UpdateCachedValues() {
    for (auto& i : m_instances) i->UpdateCachedValues();
}
