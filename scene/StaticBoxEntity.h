#pragma once
// Scenery drawn as a lit box until the stadium's meshes land: the entity the
// stadium's "Entity.xml" makes for a stadium section, a goal or the stadium
// ground (scene/entity/EntityStream.h), with one render instance.
//   "LABEL"      the entity's label
//   "NODE"       the render-graph node it is drawn in (reference type 6)
//   "MIN", "MAX" its world corners, metres ("x,y,z")
//   "COLOUR"     its material, "r, g, b[, a]" (128 is 1.0; default grey)
//   "SHADER"     the shader it is drawn with (optional: the list's own state)
//   "LIGHT_SET"  the light set it is lit with (default "DefaultLightSet";
//                unlit when no such set is loaded)
//   "FLAGS"      its entity flags (default 0)
// A node or shader that names nothing, and a malformed value, stop the
// program naming the document.
#include "render/LitBoxRenderer.h"
#include "render/Renderer.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

class XmlNode;

class StaticBoxEntity : public ZelEntity {
public:
    StaticBoxEntity(const XmlNode* element, const char* document);

    // Run-time boxes are tested by their corners against the uploaded clip
    // planes: 1 visible, 0 culled.
    int CullTest(ViewPort& viewport, CameraGraphics& camera) override;
    void SubmitRenderInstances() override {
        m_instance.AddToRenderGraph();
        ++m_submissions;
    }
    void UpdateCachedValues() override {
        m_instance.UpdateCachedValues();
        ++m_cacheRefreshes;
    }

    const LitBox& GetBox() const { return m_box; }
    const RenderInstance& Instance() const { return m_instance; }
    const LitBoxRenderer& GetRenderer() const { return m_renderer; }
    // How often the instance was handed to its node and its cached values
    // refreshed.
    uint32_t Submissions() const { return m_submissions; }
    uint32_t CacheRefreshes() const { return m_cacheRefreshes; }

private:
    LitBox m_box;
    ::Box m_volume;
    uint32_t m_submissions = 0;
    uint32_t m_cacheRefreshes = 0;
    LitBoxRenderer m_renderer;
    RenderInstance m_instance;
};
