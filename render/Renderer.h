#pragma once
// What the render graph draws: the interface every drawable class provides,
// and one filed occurrence of a drawable (`RenderInstance`), made by its
// owner and kept for the owner's lifetime. The graph reads only the
// instance's cached sort keys and pass flags, so that sorting and the pass
// filter make no virtual calls; owners refresh them on demand.
#include <cstdint>
#include <vector>

#include "render/DrawList.h"

class CameraGraphics;
class RenderGraphNode;
class ZelEntity;

// The texture list handed through the graph's draw calls.
using TextureList = TextureUploadStream;

class Renderer {
public:
    virtual ~Renderer() = default;
    // Appends the drawable's packets to the list; data is the instance's.
    virtual void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* data) = 0;
    virtual int16_t GetShaderId() const = 0;
    virtual uint32_t GetInstanceId() const = 0;
    // Drawn in the depth-write pass, and in the depth-masked pass.
    virtual bool IsFirstPass() const = 0;
    virtual bool IsSecondPass() const = 0;
};

class RenderInstance {
public:
    // Refreshes the cached values at once.
    RenderInstance(ZelEntity* owner, RenderGraphNode* node, Renderer* renderer, void* data);
    virtual ~RenderInstance() = default;
    RenderInstance(const RenderInstance&) = delete;
    RenderInstance& operator=(const RenderInstance&) = delete;

    // The renderer's Draw with the instance's own data.
    virtual void Draw(CameraGraphics& camera, DrawList& list, TextureList* textures, void* ignored);
    // Asked of the renderer live, not the cache.
    virtual int16_t GetShaderId() const { return m_renderer->GetShaderId(); }
    virtual uint32_t GetInstanceId() const { return m_renderer->GetInstanceId(); }
    virtual bool IsFirstPass() const { return m_renderer->IsFirstPass(); }
    virtual bool IsSecondPass() const { return m_renderer->IsSecondPass(); }
    // Files the instance in its node for this frame.
    virtual void AddToRenderGraph();
    virtual void* GetData() const { return m_data; }

    // Instance id, shader id, first-pass and second-pass flag, in that order.
    void UpdateCachedValues();

    ZelEntity* Owner() const { return m_owner; }
    Renderer* GetRenderer() const { return m_renderer; }
    RenderGraphNode* Node() const { return m_node; }
    uint32_t CachedInstanceId() const { return m_instanceId; }
    int16_t CachedShaderId() const { return m_shaderId; }
    uint8_t CachedFirstPass() const { return m_firstPass; }
    uint8_t CachedSecondPass() const { return m_secondPass; }

private:
    ZelEntity* m_owner;
    Renderer* m_renderer;
    RenderGraphNode* m_node;
    void* m_data;
    uint32_t m_instanceId = 0;
    int16_t m_shaderId = 0;
    uint8_t m_firstPass = 0;
    uint8_t m_secondPass = 0;
};

// RenderInstance::UpdateCachedValues on each, in order.
void UpdateRenderInstanceList(const std::vector<RenderInstance*>& instances);
