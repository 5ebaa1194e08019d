/*
 * Builds a scene from its XML document and walks it for culling and updating. The entities are
 * created first, then the tree of branches and leaves that refers to them by label; a cull loads
 * the camera's clip planes once, culls the dynamic list and then descends the tree, dropping a
 * subtree as soon as its volume fails. The graph publishes itself in m_pInstance before reading,
 * since the entity stream reaches it through that pointer. Leaves only refer to document entities;
 * m_created records them with their labels, and the destructor deletes them from there.
 */
#include "scene/SceneGraph.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/Xml.h"
#include "render/References.h"
#include "scene/entity/EntityStream.h"
#include "render/Volume.h"
#include "scene/entity/ZelEntity.h"

namespace {

// The length test keeps the comparison from starting before the string when a name is shorter than
// four characters.
bool EndsInNode(const char* name) {
    const size_t n = std::strlen(name);
    return n >= 4 && std::strcmp(name + n - 4, "NODE") == 0;
}

// Does not return null: a missing volume stops the program. It runs in the constructors'
// initialisers, so a node's volume is checked before its children are read.
Volume* RequiredVolume(const XmlNode* element, const char* document) {
    Volume* volume = Volume::ExtractFromXml(element->SelectSingleNode("VOLUME"), document);
    // The cull walk tests every node's volume.
    if (volume == nullptr) FatalErrorf("%s: a %s has no VOLUME with a BOX", document, element->NodeName());
    return volume;
}

// The document's entities, each kept with its label for the graph's end.
class SceneStream : public EntityStream {
public:
    // `unplaced`: the document has no leaves, so each of its entities is
    // culled on its own.
    SceneStream(const XmlStream& stream, std::vector<SceneGraph::Created>* created, bool unplaced = false)
        : EntityStream(stream), m_created(created), m_unplaced(unplaced) {}
    // Called for each entity made from the list, while CurrentElement is still that entity's
    // element. It is recorded with an empty text when it has no label, because the graph deletes
    // entities from this record.
    void OnEntityCreated(ZelEntity* entity, int typeId) override {
        const XmlNode* label = CurrentElement()->SelectSingleNode("LABEL");
        const char* text = label != nullptr ? label->NodeValue() : nullptr;
        m_created->push_back({entity, text != nullptr ? text : ""});
        // Only entities without kDynamic are added here, with their type number as the priority.
        // In the scene's own document m_unplaced is false and such entities are left to the
        // leaves.
        if (m_unplaced && !entity->HasFlag(ZelEntity::kDynamic) && SceneGraph::m_pInstance != nullptr)
            SceneGraph::m_pInstance->AddEntity(entity, uint32_t(typeId));
        EntityStream::OnEntityCreated(entity, typeId);
    }

private:
    std::vector<SceneGraph::Created>* m_created;
    bool m_unplaced;
};

}  // namespace

// ---- SceneGraphNode ----

SceneGraphNode::~SceneGraphNode() { delete m_volume; }

// The clip planes must already be set up by SceneGraph::Walk. Any result but kCulled counts as
// visible, so a volume partly in view is descended into and its children are tested in turn. The
// volume must not be null, which is why the root, having none, is not tested.
bool SceneGraphNode::IsVisible() const {
    ++ms_volumeTests;
    return m_volume->CullTest() != Volume::kCulled;
}

// ---- SceneGraphBranch ----

SceneGraphBranch::SceneGraphBranch(const XmlNode* element, const char* document)
    : SceneGraphNode(RequiredVolume(element, document)) {
    ReadChildren(element, document);
}

// A branch owns its children, so deleting one takes its whole subtree along; the entities named by
// its leaves are not deleted by the branch.
SceneGraphBranch::~SceneGraphBranch() {
    for (SceneGraphNode* child : m_children) delete child;
}

// Recurses through the constructors: a BRANCH_NODE child reads its own children before the next
// sibling is looked at, so the order of the document is the order of the walk. Other elements,
// including a \"*NODE\" of another name, are passed over.
void SceneGraphBranch::ReadChildren(const XmlNode* element, const char* document) {
    for (const XmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (!EndsInNode(name)) continue;
        if (std::strcmp(name, "LEAF_NODE") == 0)
            m_children.push_back(new SceneGraphLeaf(child, document));
        else if (std::strcmp(name, "BRANCH_NODE") == 0)
            m_children.push_back(new SceneGraphBranch(child, document));
    }
}

void SceneGraphBranch::Cull(ViewPort& viewport, CameraGraphics& camera) {
    if (!IsVisible()) return;
    for (SceneGraphNode* child : m_children) child->Cull(viewport, camera);
}

// The same descent as Cull, but it ends in the entity lists' CullNoVisibleUpdate.
void SceneGraphBranch::CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) {
    if (!IsVisible()) return;
    for (SceneGraphNode* child : m_children) child->CullNoVisibleUpdate(viewport, camera);
}

// No volume test here: values are refreshed for nodes out of view too.
void SceneGraphBranch::UpdateCachedValues() {
    for (SceneGraphNode* child : m_children) child->UpdateCachedValues();
}

// ---- SceneGraphLeaf ----

SceneGraphLeaf::SceneGraphLeaf(const XmlNode* element, const char* document)
    : SceneGraphNode(RequiredVolume(element, document)) {
    for (const XmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (std::strcmp(child->NodeName(), "ENTITY") != 0) continue;
        // Labels are resolved at once, so the entities have to exist before the tree is read.
        auto* entity = static_cast<ZelEntity*>(
            References::ResolvePossiblyNullReference(child->NodeValue(), References::REF_ENTITY));
        if (entity == nullptr || entity->HasFlag(ZelEntity::kDynamic)) continue;
        m_entities.AddEntity(entity, 0);
    }
}

void SceneGraphLeaf::Cull(ViewPort& viewport, CameraGraphics& camera) {
    if (IsVisible()) m_entities.Cull(viewport, camera);
}

void SceneGraphLeaf::CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) {
    if (IsVisible()) m_entities.CullNoVisibleUpdate(viewport, camera);
}

void SceneGraphLeaf::UpdateCachedValues() { m_entities.UpdateCachedValues(); }

// ---- SceneGraph ----

SceneGraph::SceneGraph(const char* fileName, const char* directory) : SceneGraphBranch(static_cast<Volume*>(nullptr)) {
    // Set before Read, as entities and leaves made there may look for the graph.
    m_pInstance = this;
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", directory, fileName);
    m_name = path;
    XmlFile document(path);
    Read(document.RootNode());
}

SceneGraph::SceneGraph(const XmlNode* root, const char* name)
    : SceneGraphBranch(static_cast<Volume*>(nullptr)), m_name(name) {
    m_pInstance = this;
    Read(root);
}

// Entities come before nodes because a leaf resolves its ENTITY labels while it is constructed; in
// the other order the labels of this document would not yet name anything.
void SceneGraph::Read(const XmlNode* root) {
    const XmlNode* entities = root != nullptr ? root->SelectSingleNode("ENTITY_LIST") : nullptr;
    const XmlNode* top = root != nullptr ? root->SelectSingleNode("BRANCH_NODE") : nullptr;
    if (entities == nullptr) FatalErrorf("%s: the scene has no ENTITY_LIST", m_name.c_str());
    if (top == nullptr) FatalErrorf("%s: the scene has no BRANCH_NODE", m_name.c_str());
    SceneStream(XmlStream(entities, m_name.c_str()), &m_created).ProcessStream();
    // The top branch stands for the graph: its volume is not read.
    ReadChildren(top, m_name.c_str());
}

void SceneGraph::AddDocument(const char* fileName, const char* directory) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", directory, fileName);
    // An extra document is optional, but one that exists must have an ENTITY_LIST.
    if (!FileSystem::FileExists(path)) return;
    auto document = std::make_unique<XmlFile>(path);
    const XmlNode* root = document->RootNode();
    const XmlNode* entities = root != nullptr ? root->SelectSingleNode("ENTITY_LIST") : nullptr;
    if (entities == nullptr) FatalErrorf("%s: the document has no ENTITY_LIST", path);
    // Stored before the entities are made. Moving the unique_ptr does not move the XmlFile, so the
    // node pointers taken above stay valid, and as a member it is destroyed only after the
    // destructor's body has deleted the entities.
    m_documents.push_back(std::move(document));
    SceneStream(XmlStream(entities, path), &m_created, true).ProcessStream();
}

SceneGraph::~SceneGraph() {
    // The document's dynamic entities are also in the dynamic list: they go
    // with the document's below, so that none is deleted twice.
    for (const Created& c : m_created) m_dynamic.RemoveEntity(c.entity);
    // What is left in the list by now was added at run time and belongs to the graph.
    m_dynamic.DeleteAllEntities();
    // If a newer graph has taken over the pointer, it is left alone.
    if (m_pInstance == this) m_pInstance = nullptr;
    m_leafUpdates.Clear();
    m_addedUpdates.Clear();
    for (SceneGraphNode* child : m_children) delete child;
    // Cleared because the base destructor runs next and deletes whatever m_children still holds.
    m_children.clear();
    // One entity may stand in several leaves: the document's entities are
    // deleted here, each once, with their labels.
    for (const Created& c : m_created) {
        // The label goes before its entity, so that the name does not resolve to freed memory.
        if (!c.label.empty()) References::DeleteLabelToAddress(c.label.c_str(), References::REF_ENTITY, c.entity);
        delete c.entity;
    }
    m_created.clear();
}

// Independent of culling: entities in these lists are updated whether or not the camera sees them.
void SceneGraph::Update() {
    m_leafUpdates.Update();
    m_addedUpdates.Update();
}

// One walk for both kinds of cull, the choice made at compile time. It starts at the root's
// children, because the root has no volume to test.
template <bool kVisible>
void SceneGraph::Walk(ViewPort& viewport, CameraGraphics& camera) {
    // The planes stay in unit 0 for every box test of the walk.
    Volume::CalcClipPlanesInWorldSpace(camera);
    Volume::SetupClipPlanesInVu0Memory();
    if (kVisible)
        m_dynamic.Cull(viewport, camera);
    else
        m_dynamic.CullNoVisibleUpdate(viewport, camera);
    for (SceneGraphNode* child : m_children) {
        if (kVisible)
            child->Cull(viewport, camera);
        else
            child->CullNoVisibleUpdate(viewport, camera);
    }
}

void SceneGraph::Cull(ViewPort& viewport, CameraGraphics& camera) { Walk<true>(viewport, camera); }

void SceneGraph::CullNoVisibleUpdate(ViewPort& viewport, CameraGraphics& camera) { Walk<false>(viewport, camera); }

void SceneGraph::UpdateCachedValues() {
    // Every leaf's entities, each once although it may stand in several
    // leaves, then the dynamic ones.
    std::vector<ZelEntity*> entities;
    // insert().second is true only the first time an entity is met, so the vector keeps each once,
    // in walk order. An entity standing in three leaves is updated once, where the inherited
    // version would reach it three times.
    std::unordered_set<const ZelEntity*> seen;
    struct Collect {
        static void Walk(const SceneGraphNode* node, std::vector<ZelEntity*>& out,
                         std::unordered_set<const ZelEntity*>& seen) {
            if (const auto* leaf = dynamic_cast<const SceneGraphLeaf*>(node)) {
                for (size_t i = 0; i < leaf->Entities().Count(); ++i)
                    if (seen.insert(leaf->Entities().At(i)).second) out.push_back(leaf->Entities().At(i));
            } else if (const auto* branch = dynamic_cast<const SceneGraphBranch*>(node)) {
                for (const SceneGraphNode* child : branch->Children()) Walk(child, out, seen);
            }
        }
    };
    for (const SceneGraphNode* child : m_children) Collect::Walk(child, entities, seen);
    for (ZelEntity* entity : entities) entity->UpdateCachedValues();
    m_dynamic.UpdateCachedValues();
}

// An entity that wants updates is in two lists at once, and RemoveEntity therefore takes it out of
// both.
void SceneGraph::AddEntity(ZelEntity* entity, uint32_t priority) {
    if (entity == nullptr) return;
    if (entity->HasFlag(ZelEntity::kUpdateEveryFrame)) m_addedUpdates.AddEntity(entity, priority);
    m_dynamic.AddEntity(entity, priority);
}

void SceneGraph::RemoveEntity(ZelEntity* entity) {
    m_addedUpdates.RemoveEntity(entity);
    m_dynamic.RemoveEntity(entity);
}

void SceneGraph::AddLeafEntity(ZelEntity* entity, uint32_t priority) { m_leafUpdates.AddEntity(entity, priority); }

// The root is not counted as a branch, and run-time entities are not counted at all. \"Filed\"
// counts places, not entities: one entity standing in two leaves adds 1 to the entities and 2 to
// the filed.
std::string SceneGraph::Describe() const {
    struct Tally {
        int branches = 0, leaves = 0;
        size_t filed = 0;
        void Walk(const SceneGraphNode* node) {
            if (const auto* leaf = dynamic_cast<const SceneGraphLeaf*>(node)) {
                ++leaves;
                filed += leaf->Entities().Count();
            } else if (const auto* branch = dynamic_cast<const SceneGraphBranch*>(node)) {
                ++branches;
                for (const SceneGraphNode* child : branch->Children()) Walk(child);
            }
        }
    } tally;
    for (const SceneGraphNode* child : m_children) tally.Walk(child);
    char text[128];
    std::snprintf(text, sizeof text, "%zu entities, %d branches, %d leaves (%zu filed)", m_created.size(),
                  tally.branches, tally.leaves, tally.filed);
    return text;
}
