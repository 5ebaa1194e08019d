/*
 * Draws the stadium's shadow mesh through render instances and projects the same mesh onto a light
 * map. The constructor finds the mesh, sets the world matrix that scales its packed coordinates,
 * and creates the map object; SetupMap must run afterwards to give the map its bounds and
 * triangles. Drawing and map use the same Rescale factors, so both cover the same ground.
 */
#include "scene/stadium/ShadowMap.h"

#include <algorithm>
#include <cmath>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "core/Xml.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "render/FrameBuffer.h"
#include "render/MeshData.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "render/ViewPort.h"
#include "scene/MeshRenderers.h"
#include "scene/SceneryXml.h"

StadiumShadowEntity* StadiumShadowEntity::m_pInstance = nullptr;

// ---- StadiumShadowEntity ----

StadiumShadowEntity::StadiumShadowEntity(const XmlNode* element, const char* document) : ZelEntity(0) {
    // An entity built while another holds the pointer leaves it alone, and the destructor clears
    // it only when it points to the entity being destroyed.
    if (m_pInstance == nullptr) m_pInstance = this;
    const char* label = scenery::Text(element, "RESOURCES");
    if (label == nullptr) label = scenery::Text(element, "MESH");
    // The cast also gives null for a resource that is not a RigidMesh; the code after the check
    // uses m_mesh without testing it again.
    m_mesh = label != nullptr ? dynamic_cast<RigidMesh*>(GetRigidMesh(label)) : nullptr;
    if (m_mesh == nullptr)
        FatalErrorf("%s: STADIUM_SHADOW %s: %s is no rigid mesh of the stadium's resources", document,
                    scenery::LabelOf(element), label != nullptr ? label : "(no RESOURCES)");
    const Vector3& scale = m_mesh->Rescale();
    m_world.m[0][0] = scale.x;
    m_world.m[1][1] = scale.y;
    m_world.m[2][2] = scale.z;
    // The render instances are given the address of m_data, which points at m_world and at this
    // entity, so the entity must not move once built. m_instances is declared after both and is
    // destroyed before them.
    m_data.owner = this;
    m_data.world = &m_world;
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("StadiumShadowNode", References::REF_RENDER_NODE));
    // Without the node the entity submits nothing, but its map can still be made.
    if (node != nullptr)
        for (Renderer* r : m_mesh->Renderers())
            m_instances.push_back(std::make_unique<RenderInstance>(this, node, r, &m_data));
    m_map = std::make_unique<ShadowMap2D>(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
}

StadiumShadowEntity::~StadiumShadowEntity() {
    if (m_pInstance == this) m_pInstance = nullptr;
}

void StadiumShadowEntity::GroundBounds(float out[4]) const {
    float lo[4] = {0, 0, 0, 1}, hi[4] = {0, 0, 0, 1};
    m_mesh->GetBounds(lo, hi);
    const Vector3& scale = m_mesh->Rescale();
    out[0] = lo[0] * scale.x, out[1] = lo[2] * scale.z;
    out[2] = hi[0] * scale.x, out[3] = hi[2] * scale.z;
}

void StadiumShadowEntity::SubmitRenderInstances() {
    for (const auto& instance : m_instances) instance->AddToRenderGraph();
}

void StadiumShadowEntity::UpdateCachedValues() {
    for (const auto& instance : m_instances) instance->UpdateCachedValues();
}

// Walks each shadow renderer's packets: a position block is remembered until a colour block
// follows, and the pair gives one batch of triangles. Colours with no positions before them are
// passed over.
void StadiumShadowEntity::SetupMap() {
    float bounds[4];
    GroundBounds(bounds);
    m_map->SetupGeneration(bounds[0], bounds[1], bounds[2], bounds[3]);
    const Vector3& scale = m_mesh->Rescale();
    for (Renderer* r : m_mesh->Renderers()) {
        const auto* shadow = dynamic_cast<const ShadowRsm*>(r);
        if (shadow == nullptr) continue;
        const uint8_t* packets = shadow->ShadowPackets();
        const uint8_t* positions = nullptr;
        uint32_t count = 0;
        for (uint32_t at = 0; at < shadow->ShadowPacketBytes();) {
            const uint32_t code = platform::ReadU32LE(packets + at);
            const uint32_t stride = mesh::CodeStride(code);
            // A stride of 0 would leave the offset where it is and the loop would never end.
            if (stride == 0) break;
            if (mesh::CodeCommand(code) == mesh::kPositions) {
                positions = packets + at + 4;
                count = mesh::CodeNum(code);
            } else if (mesh::CodeCommand(code) == mesh::kColours && positions != nullptr) {
                // A batch is one strip: each vertex from the third closes a
                // triangle, lit by its last vertex's red.
                const uint8_t* colours = packets + at + 4;
                // The smaller count keeps the reads inside both blocks. Five vertices give three
                // triangles, at v = 2, 3 and 4.
                for (uint32_t v = 2; v < std::min<uint32_t>(count, mesh::CodeNum(code)); ++v) {
                    float x[3], z[3];
                    for (int k = 0; k < 3; ++k) {
                        // A position takes 6 bytes, x at byte 0 and z at byte 4; the height
                        // between them is not needed on a ground map.
                        const uint8_t* p = positions + 6 * (v - 2 + uint32_t(k));
                        x[k] = float(platform::ReadS16LE(p)) * scale.x;
                        z[k] = float(platform::ReadS16LE(p + 4)) * scale.z;
                    }
                    m_map->AddTriangle(x, z, colours[4 * v]);
                }
                // The positions are used up, so a further colour block cannot add the same
                // triangles twice.
                positions = nullptr;
            }
            at += stride;
        }
    }
}
