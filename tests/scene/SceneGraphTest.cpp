#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/CameraGraphics.h"
#include "camera/GameCamera.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/SceneGraph.h"
#include "scene/StaticBoxEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/ViewSetUp.h"

namespace {

// The broadcast camera looks from behind the -z touch line at the centre
// spot: boxes about the origin are in view, boxes at z = -100 behind it.
const char* const kFront = "<MIN>-1,0,-1</MIN><MAX>1,2,1</MAX>";
const char* const kBehind = "<MIN>-1,0,-101</MIN><MAX>1,2,-99</MAX>";

std::string Box(const char* label, const char* where, int flags = 0) {
    return std::string("<STATIC_BOX><PLABEL>") + label + "</PLABEL><NODE>Scenery</NODE>" + where + "<FLAGS>" +
           std::to_string(flags) + "</FLAGS></STATIC_BOX>";
}
std::string Volume(const char* where) { return std::string("<VOLUME>") + where + "</VOLUME>"; }
std::string Leaf(const char* where, std::initializer_list<const char*> entities) {
    std::string s = "<LEAF_NODE>" + Volume(where);
    for (const char* e : entities) s += std::string("<ENTITY>") + e + "</ENTITY>";
    return s + "</LEAF_NODE>";
}

// An entity added at run time, with a box or none.
class Prop : public ZelEntity {
public:
    Prop(uint32_t flags, bool behind) : ZelEntity(flags), m_behind(behind) {}
    bool GetBounds(Vector3* low, Vector3* high) const override {
        *low = Vector3(-1, 0, m_behind ? -101.0f : -1.0f);
        *high = Vector3(1, 2, m_behind ? -99.0f : 1.0f);
        return true;
    }

private:
    bool m_behind;
};

class SceneGraphTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitView();
        renderDoc = std::make_unique<test::Document>("<G><LEAF><PLABEL>Scenery</PLABEL><SORT>Instance</SORT></LEAF></G>",
                                                     "graph.xml");
        graph = std::make_unique<RenderGraph>(renderDoc->Root(), "graph.xml");
        camera.SetFromGameCamera(GameCamera(), 640, 448);
    }
    void TearDown() override {
        scene.reset();
        graph.reset();
        References::ClearLabels();
    }
    void Build(const std::string& entities, const std::string& nodes) {
        doc = std::make_unique<test::Document>("<SCENE><ENTITY_LIST>" + entities + "</ENTITY_LIST><BRANCH_NODE>" +
                                                   nodes + "</BRANCH_NODE></SCENE>",
                                               "Entity.xml");
        scene = std::make_unique<SceneGraph>(doc->Root(), "Entity.xml");
    }
    ZelEntity* Entity(const char* label) {
        return static_cast<ZelEntity*>(References::ResolveReference(label, References::kEntity));
    }

    std::unique_ptr<test::Document> renderDoc, doc;
    std::unique_ptr<RenderGraph> graph;
    std::unique_ptr<SceneGraph> scene;
    CameraGraphics camera;
    ViewPort viewport{&View::m_instance};
};

// What one cull files: a visible leaf's entities once each; nothing of an
// invisible leaf; nothing below an invisible branch, whatever its children's
// own volumes say; an entity with flag bit 2 stays out of its leaf. An
// entity named in two leaves stands in both; the graph deletes it once.
TEST_F(SceneGraphTest, CullFilesTheEntitiesOfVisibleLeavesOnly) {
    Build(Box("Front", kFront) + Box("Twice", kFront) + Box("Out", kFront, 5) + Box("Ticker", kFront, 1) +
              Box("Behind", kBehind) + Box("Hidden", kFront),
          Leaf(kFront, {"Front", "Twice", "Out", "Ticker", "Nobody"}) + Leaf(kBehind, {"Behind", "Twice"}) +
              "<BRANCH_NODE>" + Volume(kBehind) + Leaf(kFront, {"Hidden"}) + "</BRANCH_NODE>" + "<NOTE_NODE/>");
    EXPECT_EQ(scene->Describe(), "6 entities, 1 branches, 3 leaves (6 filed)");
    const uint64_t tests = SceneGraphNode::ms_volumeTests;
    scene->Cull(viewport, camera);
    EXPECT_EQ(SceneGraphNode::ms_volumeTests - tests, 3u);
    EXPECT_EQ(graph->Counts().filed, 3u);
    struct Expect {
        const char* label;
        uint32_t culls;
    } expected[] = {{"Front", 1}, {"Twice", 1}, {"Out", 0}, {"Ticker", 1}, {"Behind", 0}, {"Hidden", 0}};
    for (const Expect& e : expected) {
        ASSERT_NE(Entity(e.label), nullptr) << e.label;
        EXPECT_EQ(Entity(e.label)->Culls(), e.culls) << e.label;
        EXPECT_EQ(Entity(e.label)->VisibleStamps(), e.culls) << e.label;
    }
    // Only the entity that asked is updated; the one kept out is not.
    ASSERT_EQ(scene->LeafUpdateList().Count(), 1u);
    scene->Update();
    EXPECT_EQ(Entity("Ticker")->Updates(), 1u);
    EXPECT_EQ(Entity("Out")->Updates(), 0u);
    // Without the visible update the entities file but are not stamped.
    scene->CullNoVisibleUpdate(viewport, camera);
    EXPECT_EQ(Entity("Front")->Culls(), 2u);
    EXPECT_EQ(Entity("Front")->VisibleStamps(), 1u);
    // Refreshing the cached values reaches each entity once, also one in two
    // leaves.
    scene->UpdateCachedValues();
    for (const char* label : {"Front", "Twice", "Ticker", "Behind", "Hidden"})
        EXPECT_EQ(Entity(label)->CacheRefreshes(), 1u) << label;
    graph->ClearInstances();
    scene.reset();
    EXPECT_EQ(Entity("Twice"), nullptr);
    EXPECT_EQ(SceneGraph::m_pInstance, nullptr);
}

// Run-time entities: culled one by one against the camera, updated only
// when they ask; removing one twice changes nothing the second time.
TEST_F(SceneGraphTest, AddedEntitiesAreCulledOneByOne) {
    Build("", "");
    auto* still = new Prop(0, false);
    auto* ticking = new Prop(1, false);
    auto* behind = new Prop(0, true);
    scene->AddEntity(still, 0);
    scene->AddEntity(ticking, 0);
    scene->AddEntity(behind, 0);
    scene->AddEntity(still, 0);
    EXPECT_EQ(scene->DynamicList().Count(), 3u);
    scene->Cull(viewport, camera);
    scene->Update();
    EXPECT_EQ(still->Culls(), 1u);
    EXPECT_EQ(still->Updates(), 0u);
    EXPECT_EQ(ticking->Updates(), 1u);
    EXPECT_EQ(behind->Culls(), 0u);
    for (int i = 0; i < 2; ++i) {
        scene->RemoveEntity(ticking);
        EXPECT_EQ(scene->DynamicList().Count(), 2u);
        EXPECT_EQ(scene->AddedUpdateList().Count(), 0u);
    }
    delete ticking;
}

using SceneGraphDeathTest = SceneGraphTest;

// A scene the cull walk could not run on stops the program naming it.
TEST_F(SceneGraphDeathTest, IncompleteScenesStop) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"<SCENE><BRANCH_NODE/></SCENE>", "Entity.xml: the scene has no ENTITY_LIST"},
        {"<SCENE><ENTITY_LIST/></SCENE>", "Entity.xml: the scene has no BRANCH_NODE"},
        {"<SCENE><ENTITY_LIST/><BRANCH_NODE><BRANCH_NODE><LEAF_NODE/></BRANCH_NODE></BRANCH_NODE></SCENE>",
         "Entity.xml: a BRANCH_NODE has no VOLUME"},
        {"<SCENE><ENTITY_LIST><TREE><PLABEL>T</PLABEL></TREE></ENTITY_LIST><BRANCH_NODE/></SCENE>",
         "Entity.xml: no entity type TREE"},
        {std::string("<SCENE><ENTITY_LIST><STATIC_BOX><PLABEL>B</PLABEL><NODE>X</NODE>") + kFront +
             "</STATIC_BOX></ENTITY_LIST><BRANCH_NODE/></SCENE>",
         "Entity.xml: STATIC_BOX B: NODE X is no render-graph node"},
    };
    for (const Case& c : cases) {
        test::Document d(c.text, "Entity.xml");
        EXPECT_EXIT(SceneGraph(d.Root(), "Entity.xml"), testing::ExitedWithCode(1), c.message) << c.text;
    }
}

}  // namespace
