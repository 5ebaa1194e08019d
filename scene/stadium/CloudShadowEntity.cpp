/*
 * Draws a stadium's cloud layer through one render instance for each renderer of its mesh. The
 * constructor resolves mesh and node; if either is missing, m_instances stays empty and the submit
 * and update loops do nothing.
 */
#include "scene/stadium/CloudShadowEntity.h"

#include "core/FileSystem.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/Print.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/Resource.h"
#include "render/RigidMesh.h"
#include "scene/SceneryXml.h"

int CloudShadowEntity::ms_drawing = 0;

bool CloudShadowEntity::Init() {
    if (TexManager::GetNamedTexture(kTextureName) != nullptr) return true;
    if (!FileSystem::FileExists(kTextureFile)) return false;
    // Registered under its path; the meshes name it by its own name.
    const int id = TexManager::LoadTexture(kTextureFile, Texture::kPath3, Texture::kPath3, nullptr, 0);
    if (id < 0) return false;
    // The alias lets the lookup by short name succeed, both in the check below and in later calls,
    // which then return early.
    TexManager::SetTextureAlias(TexManager::GetTexture(id)->Name(), kTextureName);
    return TexManager::GetNamedTexture(kTextureName) != nullptr;
}

CloudShadowEntity::CloudShadowEntity(const XmlNode* element, const char* document) : ZelEntity(0) {
    const char* label = scenery::Text(element, "RESOURCES");
    // A resource of another type becomes null here and is reported like a missing one.
    auto* mesh = label != nullptr ? dynamic_cast<RigidMesh*>(GetRigidMesh(label)) : nullptr;
    auto* node = static_cast<RenderGraphNode*>(
        References::ResolvePossiblyNullReference("EntityNode", References::kRenderGraphNode));
    if (mesh == nullptr || node == nullptr) {
        platform::Printf("%s: CLOUD_SHADOW: RESOURCES %s is no rigid mesh of the stadium's resources: no cloud shadows\n",
                         document, label != nullptr ? label : "(missing)");
        return;
    }
    const Vector3& scale = mesh->Rescale();
    m_world.m[0][0] = scale.x;
    m_world.m[1][1] = scale.y;
    m_world.m[2][2] = scale.z;
    m_data.owner = this;
    m_data.world = &m_world;
    m_data.lights = scenery::ReadLightSet(element);
    // The instances are given the address of m_data, which itself points at m_world, so this
    // entity must stay at one address while they exist.
    for (Renderer* r : mesh->Renderers()) m_instances.push_back(std::make_unique<RenderInstance>(this, node, r, &m_data));
    // Counted only with instances; the destructor makes the same test, so the count stays
    // balanced.
    if (!m_instances.empty()) ++ms_drawing;
}

CloudShadowEntity::~CloudShadowEntity() {
    if (!m_instances.empty()) --ms_drawing;
}

void CloudShadowEntity::SubmitRenderInstances() {
    for (const auto& instance : m_instances) instance->AddToRenderGraph();
}

void CloudShadowEntity::UpdateCachedValues() {
    for (const auto& instance : m_instances) instance->UpdateCachedValues();
}
