/*
 * Sets up a vertex-animated prop either from an XML element or from values passed by code. Both
 * ways fill one instance record with the world matrix, rate and start time, and build a world box
 * for culling. The cull test's answer is what keeps the animation moving while the prop is in
 * view, and the record's time is the state that drawing and replay share.
 */
#include "scene/VertAnimEntity.h"

#include <cmath>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/XmlValues.h"
#include "scene/SceneryXml.h"

namespace {

using scenery::LabelOf;
using scenery::Text;

// A missing label, an unresolved or empty group and a first mesh of another kind all fall through
// to the one fatal error.
VertexAnimMesh* ReadMesh(const XmlNode* element, const char* document) {
    const char* label = Text(element, "MESH");
    const auto* group = label != nullptr ? static_cast<const MeshGroup*>(
                                               References::ResolvePossiblyNullReference(label, References::kMeshGroup))
                                         : nullptr;
    auto* mesh = group != nullptr && group->Count() > 0 ? dynamic_cast<VertexAnimMesh*>(group->Mesh(0)) : nullptr;
    if (mesh == nullptr)
        FatalErrorf("%s: VERT_ANIM %s: MESH %s is no vertex-animated mesh", document, LabelOf(element),
                    label != nullptr ? label : "(missing)");
    return mesh;
}

// Only the low three bits are kept, so FLAGS 14 gives 6.
uint8_t ReadFlags(const XmlNode* element) {
    const XmlNode* flags = element->SelectSingleNode("FLAGS");
    return flags != nullptr ? uint8_t(flags->NodeIntValue() & 7)
                            : uint8_t(ZelEntity::kListFirst | ZelEntity::kDynamic);
}

}  // namespace

// The instance is given the record's address before the body fills the record in; the record must
// therefore be declared ahead of the instance.
VertAnimEntity::VertAnimEntity(const XmlNode* element, const char* document)
    : ZelEntity(ReadFlags(element)),
      ReplayRecordable(0),
      m_mesh(ReadMesh(element, document)),
      m_instance(this, scenery::ReadNode(element, document), m_mesh, &m_record) {
    Vector3 position(0.0f, 0.0f, 0.0f, 1.0f), lo, hi;
    if (!ReadXmlVector3(element->SelectSingleNode("POSITION"), &position) ||
        !ReadXmlVector3(element->SelectSingleNode("MIN"), &lo) || !ReadXmlVector3(element->SelectSingleNode("MAX"), &hi))
        FatalErrorf("%s: VERT_ANIM %s needs POSITION, MIN and MAX as \"x,y,z\"", document, LabelOf(element));
    const XmlNode* yaw = element->SelectSingleNode("YAW");
    const float a = yaw != nullptr ? yaw->NodeFloatValue() * 3.14159265f / 180.0f : 0.0f;
    // Rows 0 and 2 hold the turned x and z axes, row 3 the position. A yaw of 90 degrees gives row
    // 0 an x of 0 and a z of -1.
    m_world.m[0][0] = std::cos(a), m_world.m[0][2] = -std::sin(a);
    m_world.m[2][0] = std::sin(a), m_world.m[2][2] = std::cos(a);
    m_world.m[3][0] = position.x, m_world.m[3][1] = position.y, m_world.m[3][2] = position.z;
    m_record.world = &m_world;
    if (const XmlNode* rate = element->SelectSingleNode("RATE")) m_record.rate = rate->NodeFloatValue();
    // Presence alone decides: a NONLOOPING element turns looping off whatever its text says.
    m_record.looping = element->SelectSingleNode("NONLOOPING") == nullptr;
    const float corners[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(corners[(i >> 2) & 1][0], corners[(i >> 1) & 1][1], corners[i & 1][2], 1.0f);
}

VertAnimEntity::VertAnimEntity(VertexAnimMesh* mesh, RenderGraphNode* node, const Matrix44& world,
                               Texture* const* textures, float rate, float startTime, float reach)
    : ZelEntity(kListFirst | kDynamic),
      ReplayRecordable(0),
      m_mesh(mesh),
      m_world(world),
      m_instance(this, node, mesh, &m_record) {
    // The record points at the entity's own copy of the matrix, so the caller's need not outlive
    // this call.
    m_record.world = &m_world;
    m_record.rate = rate;
    m_record.time = startTime;
    m_record.overrides = textures;
    const Vector3 at(world.m[3][0], world.m[3][1], world.m[3][2]);
    // The box ignores the matrix's turn and scale, so reach must already be in world units. With
    // reach 3 at (10, 0, 5), i = 4 gives (13, -3, 2).
    for (int i = 0; i < ::Box::kCorners; ++i)
        m_volume.Corner(i) = Vector3(at.x + ((i >> 2) & 1 ? reach : -reach), at.y + ((i >> 1) & 1 ? reach : -reach),
                                     at.z + (i & 1 ? reach : -reach), 1.0f);
}

int VertAnimEntity::CullTest(ViewPort&, CameraGraphics&) {
    // The needs-update answer, unlike plain kVisible, asks for VisibleUpdate, which advances the
    // time outside a replay.
    return m_volume.CullTest() != Volume::kCulled ? kVisibleNeedsUpdate : kCulled;
}
