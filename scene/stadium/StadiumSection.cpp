/*
 * Decides which parts of the static stadium go to the render graph at each submission. A section
 * takes its class and variant from its XML element once, when it is made; Shows then weighs them
 * every time against the scene's section type, the glow switch, the camera and the weather. The
 * ground reads the weather in its constructor alone, so SetView must come before the ground is
 * made. The view, the switches and the live counts are shared by all instances.
 */
#include "scene/stadium/StadiumSection.h"

#include <string_view>

#include "core/Xml.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "scene/SceneryXml.h"

int32_t StadiumSection::m_sceneSectionType = StadiumSection::kStadium;
bool StadiumSection::ms_glowOn = true;
bool StadiumSection::ms_roofOpens = false;

namespace {

StadiumView gView;
int gSections[StadiumSection::kVariants] = {};
int gClasses[3] = {};
int gGrounds = 0;

// The element's first child that names the section's kind decides it.
struct KindRow {
    const char* child;
    int32_t sectionClass, variant;
    bool opens;
};
// The open and the overcast roof both carry `opens`, so either one alone sets ms_roofOpens.
const KindRow kKinds[] = {
    {"STADIUM_ROOF", StadiumSection::kStadium, StadiumSection::kRoof, false},
    {"STADIUM_OPEN_ROOF", StadiumSection::kStadium, StadiumSection::kOpenRoof, true},
    {"STADIUM_ROOF_OVERCAST", StadiumSection::kStadium, StadiumSection::kOvercastRoof, true},
    {"TUNNEL", StadiumSection::kTunnel, StadiumSection::kPlain, false},
    {"HIGH_DETAIL_CROWD", StadiumSection::kHighDetailCrowd, StadiumSection::kPlain, false},
    {"STADIUM_SCREEN", StadiumSection::kStadium, StadiumSection::kScreen, false},
};

// Children form the outer loop, so document order decides, not the table's: with TUNNEL before
// STADIUM_ROOF the section is a tunnel. Null leaves the defaults, stadium and plain.
const KindRow* KindOf(const XmlNode* element) {
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling())
        for (const KindRow& row : kKinds)
            if (c->NodeName() != nullptr && std::string_view(c->NodeName()) == row.child) return &row;
    return nullptr;
}

bool RainOrSnow(int32_t weather) { return weather == 2 || weather == 3; }

// With no callback set the camera counts as not overhead, and roofs are drawn.
bool Overhead() { return gView.overheadCamera != nullptr && gView.overheadCamera(); }

}  // namespace

void StadiumSection::SetView(const StadiumView& view) { gView = view; }
const StadiumView& StadiumSection::View() { return gView; }

StadiumSection::StadiumSection(const XmlNode* element, const char* document) : StaticMeshEntity(element, document) {
    if (const KindRow* kind = KindOf(element)) {
        m_class = kind->sectionClass;
        m_variant = kind->variant;
        // The destructor does not lower this again, so it outlives the section that raised it.
        if (kind->opens) ms_roofOpens = true;
    }
    m_glow = element->SelectSingleNode("glow") != nullptr;
    // The destructor counts down in the same slots, so class and variant must not change after
    // this.
    ++gSections[m_variant];
    ++gClasses[m_class];
}

StadiumSection::~StadiumSection() {
    --gSections[m_variant];
    --gClasses[m_class];
}

// For a section of the shown class, weather 2 without the overhead camera gives false for the open
// roof and true for the overcast one; weather 1 swaps them, and from overhead both are false.
bool StadiumSection::Shows(int32_t sectionClass, int32_t variant, bool glow, int32_t sceneType, bool glowOn,
                           bool overhead, int32_t weather) {
    if (glow && !glowOn) return false;
    if (sectionClass != sceneType) return false;
    switch (variant) {
        case kRoof:
        case kScreen:
            return !overhead;
        case kOpenRoof:
            return !overhead && !RainOrSnow(weather);
        case kOvercastRoof:
            return !overhead && RainOrSnow(weather);
        default:
            return true;
    }
}

void StadiumSection::SubmitRenderInstances() {
    if (!Shows(m_class, m_variant, m_glow, m_sceneSectionType, ms_glowOn, Overhead(), gView.weather)) return;
    StaticMeshEntity::SubmitRenderInstances();
}

int StadiumSection::Count(int32_t variant) { return variant >= 0 && variant < kVariants ? gSections[variant] : 0; }
int StadiumSection::CountClass(int32_t sectionClass) {
    return sectionClass >= 0 && sectionClass < 3 ? gClasses[sectionClass] : 0;
}

// ---- StadiumGroundEntity ----

StadiumGroundEntity::StadiumGroundEntity(const XmlNode* element, const char* document)
    : StaticMeshEntity(element, document) {
    // The reflection and the dry layer belong to a wet ground only.
    if (gView.weather == 2) {
        AddLayer(kReflection, kReflectionMesh, "GroundReflectionNode");
        AddLayer(kDry, kDryMesh, "GroundDryNode");
    }
    AddLayer(kDetail, kDetailMesh, "GroundDetailNode");
    ++gGrounds;
}

StadiumGroundEntity::~StadiumGroundEntity() { --gGrounds; }

// A missing mesh or node leaves the list empty, which HasList reports as absent and the submit
// loop passes over.
void StadiumGroundEntity::AddLayer(List list, const char* meshLabel, const char* nodeLabel) {
    auto* mesh = dynamic_cast<RigidMesh*>(GetRigidMesh(meshLabel));
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference(nodeLabel, References::REF_RENDER_NODE));
    if (mesh == nullptr || node == nullptr) return;
    Layer& layer = m_layerData[list];
    layer.mesh = mesh;
    const Vector3& scale = mesh->Rescale();
    layer.world.m[0][0] = scale.x;
    layer.world.m[1][1] = scale.y;
    layer.world.m[2][2] = scale.z;
    // The instances keep working through the addresses of this data and of its world matrix, so
    // both live in the entity's own m_layerData rather than in locals.
    layer.data.owner = this;
    layer.data.world = &layer.world;
    layer.data.lights = static_cast<const LightSet*>(
        References::ResolvePossiblyNullReference("DefaultLightSet", References::REF_LIGHT_SET));
    for (Renderer* r : mesh->Renderers())
        m_layers[list].push_back(std::make_unique<RenderInstance>(this, node, r, &layer.data));
}

void StadiumGroundEntity::SubmitRenderInstances() {
    // kGround is left out because the base class submits the ground mesh itself.
    for (int list : {kReflection, kDry, kDetail})
        for (const auto& instance : m_layers[list]) instance->AddToRenderGraph();
    StaticMeshEntity::SubmitRenderInstances();
}

void StadiumGroundEntity::UpdateCachedValues() {
    StaticMeshEntity::UpdateCachedValues();
    for (const auto& layer : m_layers)
        for (const auto& instance : layer) instance->UpdateCachedValues();
}

int StadiumGroundEntity::Count() { return gGrounds; }
