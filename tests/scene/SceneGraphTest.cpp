#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FrameCount.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/SceneGraph.h"
#include "scene/StaticBoxEntity.h"
#include "render/Volume.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/ViewSetUp.h"

namespace scene_graph_test {

// The broadcast camera looks from behind the -z touch line at the centre
// spot: boxes about the origin are in view, boxes at z = -100 behind it.
struct Range {
    float low[3], high[3];
};
const Range kFront{{-1, 0, -1}, {1, 2, 1}};
const Range kBehind{{-1, 0, -101}, {1, 2, -99}};

std::string Vec(const float v[3]) {
    return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
}
std::string Box(const char* label, const Range& r, int flags = 0, const char* type = "STADIUM_SECTION") {
    return std::string("<") + type + "><LABEL>" + label + "</LABEL><NODE>Scenery</NODE><MIN>" + Vec(r.low) +
           "</MIN><MAX>" + Vec(r.high) + "</MAX><FLAGS>" + std::to_string(flags) + "</FLAGS></" + type + ">";
}
std::string Volume(const Range& r) {
    std::string s = "<VOLUME><BOX>";
    for (int i = 0; i < 8; ++i) {
        const float p[3] = {(i & 4) ? r.high[0] : r.low[0], (i & 2) ? r.high[1] : r.low[1],
                            (i & 1) ? r.high[2] : r.low[2]};
        s += "<PT>" + Vec(p) + ",1</PT>";
    }
    return s + "</BOX></VOLUME>";
}
std::string Leaf(const Range& r, std::initializer_list<const char*> entities) {
    std::string s = "<LEAF_NODE>" + Volume(r);
    for (const char* e : entities) s += std::string("<ENTITY>") + e + "</ENTITY>";
    return s + "</LEAF_NODE>";
}

// An entity added at run time, in view or behind the camera, counting what
// the graph asks of it.
class Prop : public ZelEntity {
public:
    Prop(uint8_t flags, bool behind) : ZelEntity(flags), m_box(Volume::Create(-1, 1, 0, 2, -1, 1)) {
        if (behind)
            for (int i = 0; i < ::Box::kCorners; ++i) m_box->Corner(i).z -= 100.0f;
    }
    int CullTest(ViewPort&, CameraGraphics&) override { return m_box->CullTest() != Volume::kCulled ? 2 : 0; }
    void VisibleUpdate() override { ++visibleUpdates; }
    void SubmitRenderInstances() override { ++submissions; }
    void UpdateCachedValues() override {}
    void Update() override { ++updates; }
    int visibleUpdates = 0, submissions = 0, updates = 0;

private:
    std::unique_ptr<::Box> m_box;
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
    StaticBoxEntity* Entity(const char* label) {
        return static_cast<StaticBoxEntity*>(
            static_cast<ZelEntity*>(References::ResolveReference(label, References::REF_ENTITY)));
    }

    std::unique_ptr<test::Document> renderDoc, doc;
    std::unique_ptr<RenderGraph> graph;
    std::unique_ptr<SceneGraph> scene;
    CameraGraphics camera;
    ViewPort viewport{&View::m_instance};
};

// What one cull files: a visible leaf's entities once each; nothing of an
// invisible leaf; nothing below an invisible branch, whatever its children's
// own volumes say. A dynamic entity of the document stays out of its leaf
// and is culled on its own. An entity named in two leaves stands in both;
// the graph deletes it once, and the dynamic one once too.
TEST_F(SceneGraphTest, CullFilesTheEntitiesOfVisibleLeavesOnly) {
    Build(Box("Front", kFront) + Box("Twice", kFront) + Box("Out", kFront, 5) + Box("Ticker", kFront, 1) +
              Box("Behind", kBehind, 0, "GOAL") + Box("Hidden", kFront, 0, "STADIUM_GROUND"),
          Leaf(kFront, {"Front", "Twice", "Out", "Ticker", "Nobody"}) + Leaf(kBehind, {"Behind", "Twice"}) +
              "<BRANCH_NODE>" + Volume(kBehind) + Leaf(kFront, {"Hidden"}) + "</BRANCH_NODE>" + "<NOTE_NODE/>");
    EXPECT_EQ(scene->Describe(), "6 entities, 1 branches, 3 leaves (6 filed)");
    ASSERT_EQ(scene->DynamicList().Count(), 1u);
    EXPECT_EQ(scene->DynamicList().At(0), Entity("Out"));
    EXPECT_EQ(scene->DynamicList().PriorityAt(0), 11u);  // its type id
    const uint64_t tests = SceneGraphNode::ms_volumeTests;
    ++gFrameNum;
    scene->Cull(viewport, camera);
    EXPECT_EQ(SceneGraphNode::ms_volumeTests - tests, 3u);
    EXPECT_EQ(graph->Counts().filed, 4u);
    struct Expect {
        const char* label;
        uint32_t submissions;
        bool visibleUpdate;
    } expected[] = {{"Front", 1, true},   {"Twice", 1, true},   {"Out", 1, false},
                    {"Ticker", 1, true},  {"Behind", 0, false}, {"Hidden", 0, false}};
    for (const Expect& e : expected) {
        ASSERT_NE(Entity(e.label), nullptr) << e.label;
        EXPECT_EQ(Entity(e.label)->Submissions(), e.submissions) << e.label;
        EXPECT_EQ(Entity(e.label)->VisibleUpdateStamp() == gFrameNum, e.visibleUpdate) << e.label;
    }
    // The entities that asked are in the update lists, the leaf's and the
    // dynamic one's.
    EXPECT_EQ(scene->LeafUpdateList().Count(), 1u);
    EXPECT_EQ(scene->AddedUpdateList().Count(), 1u);
    // A second cull in the frame submits nothing again; without the visible
    // update the next frame's cull submits but does not stamp.
    scene->Cull(viewport, camera);
    EXPECT_EQ(Entity("Front")->Submissions(), 1u);
    const uint32_t stamped = gFrameNum++;
    scene->CullNoVisibleUpdate(viewport, camera);
    EXPECT_EQ(Entity("Front")->Submissions(), 2u);
    EXPECT_EQ(Entity("Front")->VisibleUpdateStamp(), stamped);
    EXPECT_EQ(Entity("Front")->RenderStamp(), gFrameNum);
    // Refreshing the cached values reaches each entity once, also one in two
    // leaves.
    scene->UpdateCachedValues();
    for (const char* label : {"Front", "Twice", "Ticker", "Behind", "Hidden", "Out"})
        EXPECT_EQ(Entity(label)->CacheRefreshes(), 1u) << label;
    graph->ClearInstances();
    scene.reset();
    EXPECT_EQ(Entity("Twice"), nullptr);
    EXPECT_EQ(References::Count(), 1);  // the render graph's node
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
    ++gFrameNum;
    scene->Cull(viewport, camera);
    scene->Update();
    EXPECT_EQ(still->submissions, 1);
    EXPECT_EQ(still->visibleUpdates, 1);
    EXPECT_EQ(still->updates, 0);
    EXPECT_EQ(ticking->updates, 1);
    EXPECT_EQ(behind->submissions, 0);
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
    std::string sevenCorners = Volume(kFront);
    sevenCorners.erase(sevenCorners.find("<PT>"), sevenCorners.find("</PT>") + 5 - sevenCorners.find("<PT>"));
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"<SCENE><BRANCH_NODE/></SCENE>", "Entity.xml: the scene has no ENTITY_LIST"},
        {"<SCENE><ENTITY_LIST/></SCENE>", "Entity.xml: the scene has no BRANCH_NODE"},
        {"<SCENE><ENTITY_LIST/><BRANCH_NODE><BRANCH_NODE><LEAF_NODE/></BRANCH_NODE></BRANCH_NODE></SCENE>",
         "Entity.xml: a BRANCH_NODE has no VOLUME with a BOX"},
        {"<SCENE><ENTITY_LIST/><BRANCH_NODE><LEAF_NODE>" + sevenCorners + "</LEAF_NODE></BRANCH_NODE></SCENE>",
         "Entity.xml: a VOLUME's BOX has 7 PT corners, not 8"},
        {"<SCENE><ENTITY_LIST><STADIUM_SECTION><LABEL>B</LABEL><NODE>X</NODE><MIN>0,0,0</MIN><MAX>1,1,1</MAX>"
         "</STADIUM_SECTION></ENTITY_LIST><BRANCH_NODE/></SCENE>",
         "Entity.xml: STADIUM_SECTION B: NODE X is no render-graph node"},
        {"<SCENE><ENTITY_LIST><GOAL><LABEL>G</LABEL><MESH>STADIUM_GOALS</MESH><NODE>X</NODE></GOAL></ENTITY_LIST>"
         "<BRANCH_NODE/></SCENE>",
         "Entity.xml: GOAL G: MESH STADIUM_GOALS is no rigid mesh of the stadium's resources"},
    };
    for (const Case& c : cases) {
        test::Document d(c.text, "Entity.xml");
        EXPECT_EXIT(SceneGraph(d.Root(), "Entity.xml"), testing::ExitedWithCode(1), c.message) << c.text;
    }
}

}  // namespace scene_graph_test
