#pragma once
// The scene graph: every entity of a match scene, deciding each frame which
// of them the camera looks at. Static scenery sits in a tree of nodes, each
// bounded by a volume, so that one test rejects a whole group; entities
// added at run time sit in a dynamic list culled one by one. Culling an
// entity runs its cull hook, which files its render instances in the render
// graph; the graph also updates the entities that ask for it every frame.
//
// The document ("Entity.xml" of the stadium): one "ENTITY_LIST" (the
// entities, scene/entity/EntityStream.h) and one "BRANCH_NODE" standing for
// the graph, whose "*NODE" children are "BRANCH_NODE" and "LEAF_NODE"
// elements, each with its "VOLUME" (render/Volume.h); a leaf names its
// entities in "ENTITY" children. Entities the document creates belong to the
// graph, which deletes each once when it goes, whatever leaves name it and
// whether or not it is also in the dynamic list.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/entity/ZelEntityList.h"

class CameraGraphics;
class ViewPort;
class Volume;
class XmlFile;
class XmlNode;
class ZelEntity;

class SceneGraphNode {
public:
    // A node below the root must have a volume.
    explicit SceneGraphNode(Volume* volume) : m_volume(volume) {}
    virtual ~SceneGraphNode();
    SceneGraphNode(const SceneGraphNode&) = delete;
    SceneGraphNode& operator=(const SceneGraphNode&) = delete;

    // The camera's clip planes are in vector unit 0 (Volume).
    virtual void Cull(ViewPort& viewport, CameraGraphics& camera) = 0;
    virtual void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) = 0;
    virtual void UpdateCachedValues() = 0;

    const Volume* GetVolume() const { return m_volume; }
    // Volume tests made since the graph was built (for the benchmark and
    // the match's end).
    static inline uint64_t ms_volumeTests = 0;

protected:
    bool IsVisible() const;
    Volume* m_volume;
};

class SceneGraphBranch : public SceneGraphNode {
public:
    // A "BRANCH_NODE": its "VOLUME", then its "*NODE" children.
    SceneGraphBranch(const XmlNode* element, const char* document);
    explicit SceneGraphBranch(Volume* volume) : SceneGraphNode(volume) {}
    ~SceneGraphBranch() override;

    void Cull(ViewPort& viewport, CameraGraphics& camera) override;
    void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) override;
    void UpdateCachedValues() override;

    const std::vector<SceneGraphNode*>& Children() const { return m_children; }

protected:
    // Reads the element's "LEAF_NODE" and "BRANCH_NODE" children in order.
    void ReadChildren(const XmlNode* element, const char* document);
    std::vector<SceneGraphNode*> m_children;
};

class SceneGraphLeaf : public SceneGraphNode {
public:
    // A "LEAF_NODE": its "VOLUME" and the entities its "ENTITY" children
    // name (REF_ENTITY); a label naming nothing, and a dynamic entity, are
    // left out.
    SceneGraphLeaf(const XmlNode* element, const char* document);

    void Cull(ViewPort& viewport, CameraGraphics& camera) override;
    void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) override;
    void UpdateCachedValues() override;

    const SceneGraphEntityList& Entities() const { return m_entities; }

private:
    SceneGraphEntityList m_entities;
};

class SceneGraph : public SceneGraphBranch {
public:
    static inline SceneGraph* m_pInstance = nullptr;

    // Reads directory + fileName. A document without "ENTITY_LIST" or
    // "BRANCH_NODE", or a node below the root without "VOLUME", stops the
    // program naming it.
    SceneGraph(const char* fileName, const char* directory);
    // The same over a parsed document's root; name for messages.
    SceneGraph(const XmlNode* root, const char* name);
    ~SceneGraph() override;

    // The entities that asked for it: the leaf update list, then the added.
    void Update();
    void Cull(ViewPort& viewport, CameraGraphics& camera);
    void CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera);
    // Every node's entities, then the dynamic list's.
    void UpdateCachedValues() override;
    // Another document's "ENTITY_LIST" (directory + fileName; nothing when
    // there is no such file): its entities are made as the scene's own are
    // and go with the graph, their labels with them; with no leaves to stand
    // in, every one joins the dynamic list (and the update list when it asks
    // for it). The document lives as long as the graph.
    void AddDocument(const char* fileName, const char* directory);

    // Run-time entities: culled one by one, owned by the graph until removed;
    // one with ZelEntity::kUpdateEveryFrame is also updated.
    void AddEntity(ZelEntity* entity, uint32_t priority);
    void RemoveEntity(ZelEntity* entity);
    // Through SceneGraphEntityList::AddEntity only.
    void AddLeafEntity(ZelEntity* entity, uint32_t priority);

    const ZelEntityList& LeafUpdateList() const { return m_leafUpdates; }
    const ZelEntityList& AddedUpdateList() const { return m_addedUpdates; }
    const DynamicEntityList& DynamicList() const { return m_dynamic; }
    struct Created {
        ZelEntity* entity;
        std::string label;  // empty: none
    };
    const std::vector<Created>& DocumentEntities() const { return m_created; }
    const std::string& Name() const { return m_name; }
    // "E entities, B branches, L leaves (N filed)", for logs.
    std::string Describe() const;

private:
    using SceneGraphBranch::Cull;
    using SceneGraphBranch::CullNoVisibleUpdate;
    void Read(const XmlNode* root);
    template <bool kVisible>
    void Walk(ViewPort& viewport, CameraGraphics& camera);

    std::string m_name;
    std::vector<std::unique_ptr<XmlFile>> m_documents;
    ZelEntityList m_leafUpdates;
    ZelEntityList m_addedUpdates;
    DynamicEntityList m_dynamic;
    std::vector<Created> m_created;
};
