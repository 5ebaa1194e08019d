#pragma once
// The shadows of passing clouds ("CLOUD_SHADOW" in a stadium's scene): the
// rigid mesh its "RESOURCES" names (a layer drawn by the cloud renderer
// with "_cloud_layer1.pim"), filed in "EntityNode" every frame. A mesh the
// stadium's resources do not have is named in the log and draws nothing.
#include <memory>
#include <vector>

#include "core/Matrix44.h"
#include "render/Renderer.h"
#include "render/Rsm.h"
#include "scene/entity/ZelEntity.h"

class XmlNode;

class CloudShadowEntity : public ZelEntity {
public:
    static constexpr const char* kTextureName = "_cloud_layer1.pim";
    static constexpr const char* kTextureFile = "/Resources/General_Textures/_cloud_layer1.pim";

    // Registers the cloud picture (when it is on the disc and not yet
    // registered); true when it is registered now.
    static bool Init();

    CloudShadowEntity(const XmlNode* element, const char* document);
    ~CloudShadowEntity() override;

    // The cloud layers alive that draw (their mesh was found), for the
    // match's log.
    static int Count() { return ms_drawing; }

    int CullTest(ViewPort&, CameraGraphics&) override { return kVisibleNeedsUpdate; }
    void SubmitRenderInstances() override;
    void UpdateCachedValues() override;

    size_t InstanceCount() const { return m_instances.size(); }

private:
    Matrix44 m_world;
    MeshInstanceData m_data;
    std::vector<std::unique_ptr<RenderInstance>> m_instances;
    static int ms_drawing;
};
