#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameCount.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/SceneGraph.h"
#include "scene/entity/ZelEntity.h"
#include "scene/entity/ZelEntityList.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/ViewSetUp.h"

namespace zel_entity_list_test {

// An entity that answers a set cull result and counts the lists' calls.
class Counted : public ZelEntity {
public:
    explicit Counted(uint8_t flags = 0, int cull = 0) : ZelEntity(flags), cullResult(cull) {}
    int CullTest(ViewPort&, CameraGraphics&) override { return cullResult; }
    void VisibleUpdate() override { ++visibleUpdates; }
    void SubmitRenderInstances() override { ++submissions; }
    void UpdateCachedValues() override { ++refreshes; }
    void Update() override { ++updates; }
    int cullResult;
    int visibleUpdates = 0, submissions = 0, refreshes = 0, updates = 0;
};

std::vector<const ZelEntity*> Order(const ZelEntityList& list) {
    std::vector<const ZelEntity*> out;
    for (size_t i = 0; i < list.Count(); ++i) out.push_back(list.At(i));
    return out;
}

// Nonzero priorities in descending order, a new item before its equals;
// priority 0 at the tail in order of addition; a second add ignored; the
// list-first bit lifts an entity over any plain priority.
TEST(ZelEntityList, OrdersByPriorityAndHoldsEachEntityOnce) {
    Counted a, b, c, d, e, first(ZelEntity::kListFirst), plain;
    ZelEntityList list;
    list.AddEntity(&a, 5);
    list.AddEntity(&b, 0);
    list.AddEntity(&c, 7);
    list.AddEntity(&d, 5);
    list.AddEntity(&e, 0);
    list.AddEntity(&c, 1);
    EXPECT_EQ(Order(list), (std::vector<const ZelEntity*>{&c, &d, &a, &b, &e}));
    EXPECT_EQ(list.PriorityAt(0), 7u);

    DynamicEntityList dynamic;
    dynamic.AddEntity(&plain, 1000);
    dynamic.AddEntity(&first, 3);
    EXPECT_EQ(Order(dynamic), (std::vector<const ZelEntity*>{&first, &plain}));
    EXPECT_EQ(dynamic.PriorityAt(0), 0x80000003u);
    SceneGraphEntityList leaf;
    leaf.AddEntity(&plain, 1000);
    leaf.AddEntity(&first, 3);
    EXPECT_EQ(Order(leaf), (std::vector<const ZelEntity*>{&first, &plain}));

    list.RemoveEntity(&d);
    list.RemoveEntity(&d);
    EXPECT_EQ(Order(list), (std::vector<const ZelEntity*>{&c, &a, &b, &e}));
}

// Update reaches every entity in order and drops a null item; an entity
// that leaves the list during its update does not make the walk skip the
// next one.
TEST(ZelEntityList, UpdateDropsNullItemsAndSurvivesRemovalMidWalk) {
    struct Leaver : Counted {
        ZelEntityList* list = nullptr;
        void Update() override {
            Counted::Update();
            list->RemoveEntity(this);
        }
    };
    Counted a, b;
    Leaver leaver;
    ZelEntityList list;
    leaver.list = &list;
    list.AddEntity(&a, 0);
    list.AddEntity(nullptr, 0);
    list.AddEntity(&leaver, 0);
    list.AddEntity(&b, 0);
    list.Update();
    EXPECT_EQ(a.updates + leaver.updates + b.updates, 3);
    EXPECT_EQ(Order(list), (std::vector<const ZelEntity*>{&a, &b}));
}

// The dynamic list acts on each entity's own answer: 0 nothing, 1 the
// submission only, 2 both calls, each stamping the frame.
TEST(ZelEntityList, DynamicCullActsOnTheCullResult) {
    test::InitView();
    ViewPort viewport(&View::m_instance);
    CameraGraphics camera;
    Counted culled(0, 0), visible(0, 1), needsUpdate(0, 2);
    DynamicEntityList list;
    for (Counted* e : {&culled, &visible, &needsUpdate}) list.AddEntity(e, 0);
    ++gFrameNum;
    list.Cull(viewport, camera);
    struct Expect {
        const Counted& entity;
        int visibleUpdates, submissions;
    } expected[] = {{culled, 0, 0}, {visible, 0, 1}, {needsUpdate, 1, 1}};
    for (const Expect& e : expected) {
        EXPECT_EQ(e.entity.visibleUpdates, e.visibleUpdates) << e.entity.cullResult;
        EXPECT_EQ(e.entity.submissions, e.submissions) << e.entity.cullResult;
        EXPECT_EQ(e.entity.RenderStamp() == gFrameNum, e.submissions != 0) << e.entity.cullResult;
    }
    list.CullNoVisibleUpdate(viewport, camera);
    EXPECT_EQ(needsUpdate.visibleUpdates, 1);
    EXPECT_EQ(needsUpdate.submissions, 2);
    list.UpdateCachedValues();
    EXPECT_EQ(culled.refreshes, 1);
}

// An entity named by two visible leaves does its visible update and its
// submission once a frame, and again the next frame; the scene graph
// updates only entities with the update bit.
TEST(ZelEntityList, TwoVisibleLeavesGiveOneUpdateAndOneSubmissionAFrame) {
    test::InitView();
    test::Document doc("<SCENE><ENTITY_LIST/><BRANCH_NODE/></SCENE>", "Entity.xml");
    SceneGraph scene(doc.Root(), "Entity.xml");
    ViewPort viewport(&View::m_instance);
    CameraGraphics camera;
    Counted shared(ZelEntity::kUpdateEveryFrame), quiet;
    SceneGraphEntityList left, right;
    for (SceneGraphEntityList* leaf : {&left, &right}) {
        leaf->AddEntity(&shared, 0);
        leaf->AddEntity(&quiet, 0);
    }
    for (int frame = 1; frame <= 2; ++frame) {
        ++gFrameNum;
        left.Cull(viewport, camera);
        right.Cull(viewport, camera);
        right.CullNoVisibleUpdate(viewport, camera);
        EXPECT_EQ(shared.visibleUpdates, frame);
        EXPECT_EQ(shared.submissions, frame);
        EXPECT_EQ(shared.VisibleUpdateStamp(), gFrameNum);
    }
    EXPECT_EQ(scene.LeafUpdateList().Count(), 1u);
    scene.Update();
    EXPECT_EQ(shared.updates, 1);
    EXPECT_EQ(quiet.updates, 0);
}

}  // namespace zel_entity_list_test
