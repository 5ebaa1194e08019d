#pragma once
// Scenery drawn as a lit box until the stadium's meshes land: an entity of
// the stadium's "Entity.xml" ("STATIC_BOX") with one render instance.
//   "PLABEL"     the entity's label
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
#include "scene/ZelEntity.h"

class XmlNode;

class StaticBoxEntity : public ZelEntity {
public:
    StaticBoxEntity(const XmlNode* element, const char* document);

    bool GetBounds(Vector3* low, Vector3* high) const override;

    const LitBox& Box() const { return m_box; }
    const RenderInstance& Instance() const { return m_instance; }
    const LitBoxRenderer& GetRenderer() const { return m_renderer; }

protected:
    void FileRenderInstances() override { m_instance.AddToRenderGraph(); }
    void RefreshCachedValues() override { m_instance.UpdateCachedValues(); }

private:
    LitBox m_box;
    LitBoxRenderer m_renderer;
    RenderInstance m_instance;
};
