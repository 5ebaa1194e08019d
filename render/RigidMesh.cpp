/*
 * Turns a block of mesh data and its element into one renderer per usable "tic" block, and merges
 * their bounds on request. The constructor walks the data and the SUB_MESH elements side by side:
 * the shader name gives a kind, the kind gives the buffer limit the block is checked against, and
 * MakeRenderer then picks the class. Kinds not built here come from factories, which therefore
 * have to be registered before such a mesh is constructed. Renderers are given pointers into the
 * data and the colour blocks, so the destructor deletes them before either goes.
 */
#include "render/RigidMesh.h"

#include <algorithm>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "gfx/GraphicUtils.h"
#include "render/MeshData.h"
#include "render/Rsm.h"
#include "render/ShaderManager.h"

namespace {

// Filled once at start-up by the scene (its renderer classes), read after.
MeshRendererFactory gSceneRenderers[RigidMesh::kKinds] = {};

// Null when any link of the chain is absent; the constructor treats that as fatal unless an
// override names the shader.
const char* SubMeshShaderName(const XmlNode* subMesh) {
    const XmlNode* ref = subMesh != nullptr ? subMesh->SelectSingleNode("SHADER_REF") : nullptr;
    const XmlNode* name = ref != nullptr ? ref->SelectSingleNode("SHADER_NAME") : nullptr;
    return name != nullptr ? name->NodeValue() : nullptr;
}

}  // namespace

// A kind out of range is ignored, and a second call for the same kind replaces the first. A
// factory set for a kind that MakeRenderer's switch handles is not consulted.
void RigidMesh::SetSceneRenderer(uint16_t kind, MeshRendererFactory factory) {
    if (kind < kKinds) gSceneRenderers[kind] = factory;
}

const char* RigidMesh::OverrideShaderName(const char* artistLabel) {
    if (artistLabel != nullptr && std::strcmp(artistLabel, "STADIUM_GROUND_REF") == 0) return "GroundReflection";
    return nullptr;
}

// The caller owns the result. Null, for a kind with neither a case nor a factory, makes the
// constructor leave that block undrawn.
Renderer* RigidMesh::MakeRenderer(uint16_t kind, const XmlNode* e, const char* d, char* m, UpdateLightingInitData* r,
                                  const char* shaderName) {
    switch (kind) {
    case kPreLit: return new PreLitRsm(e, d, m);
    case kPreLitTex: return new Rsm(e, d, m, true, r);
    case kPreLitTexSuperSample4: return new PreLitTexSuperSample4Rsm(e, d, m);
    case kPreLitSpecTex: return new PreLitSpecTexRsm(e, d, m);
    case kLitTex: return new LitTexRsm(e, d, m);
    case kPreLitTex2Pass: return new PreLitTex2PassRsm(e, d, m);
    case kLitTex2Pass: return new LitTex2PassRsm(e, d, m);
    case kGroundDetail: return new Rsm(e, d, m, false, r);
    default: break;
    }
    if (kind < kKinds && gSceneRenderers[kind] != nullptr) return gSceneRenderers[kind](e, d, m, r, shaderName);
    return nullptr;
}

// Takes over the data without reading it or making renderers; the destructor passes it to Free.
RigidMesh::RigidMesh(const XmlNode* element, char* data) : Resource(element, ""), m_element(element), m_data(data) {}

RigidMesh::RigidMesh(const XmlNode* element, char* data, uint32_t size, bool ownsData, const char* name,
                     const char* directory)
    : Resource(element, name), m_element(element), m_data(ownsData ? data : nullptr) {
    const XmlNode* label = element != nullptr ? element->SelectSingleNode("ARTIST_LABEL") : nullptr;
    const char* override = OverrideShaderName(label != nullptr ? label->NodeValue() : nullptr);
    XmlNodeList subMeshes;
    if (element != nullptr) element->SelectNodes("SUB_MESH", subMeshes);
    const XmlNode* s = subMeshes.NextNode();
    int twoColour = 0;
    int tic = 0;
    uint32_t offset = 0;
    mesh::Block block;
    std::string error;
    while (mesh::NextBlock(data, size, &offset, &block, &error)) {
        // Other blocks are passed over without using up a SUB_MESH, so tic counts mesh blocks
        // only.
        if (std::strcmp(block.tag, "tic") != 0) continue;
        const char* shaderName = override != nullptr ? override : SubMeshShaderName(s);
        if (shaderName == nullptr) FatalErrorf("%s: the SUB_MESH of mesh block %d names no shader", name, tic);
        auto colours = std::make_unique<UpdateLightingInitData>();
        if (ShaderManager::IsTwoRgbaShader(shaderName)) {
            uint32_t bytes = 0;
            // Two-colour meshes take the "rgb" blocks in turn, counted apart from tic: if only the
            // second and third mesh blocks use such shaders, they get rgb 0 and rgb 1.
            colours->base = reinterpret_cast<uint8_t*>(const_cast<char*>(mesh::FindDataBlock(data, "rgb", size, twoColour, &bytes)));
            colours->size = colours->base != nullptr ? bytes : 0;
            ++twoColour;
        }
        const uint16_t kind = ShaderManager::GetShaderResourceKind(shaderName);
        const uint32_t buffer = kind == kPreLitTex2Pass || kind == kLitTex2Pass ? mesh::kTwoPassBuffer : mesh::kOnePassBuffer;
        char* payload = const_cast<char*>(block.payload);
        // Checked before MakeRenderer, so no renderer is built on a malformed payload.
        if (!mesh::Validate(payload, block.bytes, buffer, &error))
            FatalErrorf("%s: mesh block %d (shader %s): %s", name, tic, shaderName, error.c_str());
        // The two-pass programs read a position, a colour or normal and a
        // texture coordinate a vertex.
        if (buffer == mesh::kTwoPassBuffer && mesh::FirstBatchStreams(payload) != 3)
            FatalErrorf("%s: mesh block %d (shader %s): %d streams; a two-pass shader needs three", name, tic,
                        shaderName, mesh::FirstBatchStreams(payload));
        if (Renderer* r = MakeRenderer(kind, s, directory, payload, colours.get(), shaderName)) m_renderers.push_back(r);
        // Moving the unique_ptr leaves the object where it is, so the pointer just given to the
        // renderer stays valid. A block is kept even when no renderer was made, so indexes here
        // need not match m_renderers.
        m_colourBlocks.push_back(std::move(colours));
        // When the elements run out the last one serves the remaining blocks: with two SUB_MESHes
        // and four mesh blocks, the last three share the second.
        if (const XmlNode* next = subMeshes.NextNode()) s = next;
        ++tic;
    }
    // NextBlock answers false both at the end and on bad data; only the error text tells them
    // apart.
    if (!error.empty()) FatalErrorf("%s: %s", name, error.c_str());
}

RigidMesh::~RigidMesh() {
    for (Renderer* r : m_renderers) delete r;
    m_renderers.clear();
    if (m_data != nullptr) Free(m_data);
}

// False means no renderer gave a box; x, y and z are then left as the caller had them.
bool RigidMesh::GetBounds(float min[4], float max[4]) const {
    bool any = false;
    for (const Renderer* r : m_renderers) {
        // Every renderer a rigid mesh makes, the scene's included, is a mesh
        // renderer.
        const auto* rsm = dynamic_cast<const Rsm*>(r);
        if (rsm == nullptr) continue;
        float lo[4], hi[4];
        rsm->GetBounds(lo, hi);
        for (int c = 0; c < 3; ++c) {
            // The first box is copied, so the caller's starting values don't count; later ones
            // widen it: x from -1 to 2 and 0 to 5 give -1 to 5.
            min[c] = any ? std::min(min[c], lo[c]) : lo[c];
            max[c] = any ? std::max(max[c], hi[c]) : hi[c];
        }
        any = true;
    }
    min[3] = max[3] = 1.0f;
    return any;
}
