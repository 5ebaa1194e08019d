#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/GameCamera.h"
#include "scene/AiAnimEntity.h"
#include "scene/character/AnimEntity.h"
#include "scene/entity/LodManager.h"
#include "tests/common/CompiledDocument.h"

namespace lod_manager_test {

// An animated entity standing at a place (cm), its models ready; submitted
// by default from a camera 2.5 m up over the origin (above the low-camera
// height, so every body is drawn).
class Standing : public AnimEntity {
public:
    Standing(const std::vector<int32_t>& ids, float x, float z = 0.0f) : AnimEntity(ids), m_position{x, 0.0f, z, 1.0f} {
        InitialiseModels();
    }
    void Submit(const Vector3& camera = {0.0f, 250.0f, 0.0f, 1.0f}) { SubmitRenderInstances(camera, 1.0f); }

protected:
    Vector3 GetScenePositionCm() const override { return m_position; }

private:
    Vector3 m_position;
};

class LodManagerTest : public testing::Test {
protected:
    void SetUp() override {
        LodManager::InitLodManager();
        const short limits[4] = {6, 6, 16, 40};
        for (int type = 0; type < 4; ++type) LodManager::AddLodTypeLimit(type, limits[type]);
    }
    void TearDown() override { LodManager::ShutdownLodManager(); }

    static std::vector<int32_t> Levels(const std::vector<std::unique_ptr<Standing>>& users) {
        std::vector<int32_t> levels;
        for (const auto& u : users) levels.push_back(u->GetDrawnLevel());
        return levels;
    }
};

// Seven users whose first level is of type 0 (limit 6): the six nearest get
// it, the seventh its next level (type 1); between equal distances the
// order of registration decides, every run alike.
TEST_F(LodManagerTest, TheSixNearestTakeTheBudgetedLevel) {
    struct Case {
        std::vector<float> xs;
        std::vector<int32_t> levels;
    };
    for (const Case& c : {Case{{300, 100, 600, 200, 400, 500, 50}, {0, 0, 1, 0, 0, 0, 0}},
                          Case{{100, 100, 100, 100, 100, 100, 100}, {0, 0, 0, 0, 0, 0, 1}}}) {
        std::vector<std::unique_ptr<Standing>> users;
        for (float x : c.xs) users.push_back(std::make_unique<Standing>(std::vector<int32_t>{0, 1, 2, 3}, x));
        for (auto& u : users) u->Submit();
        EXPECT_EQ(LodManager::GetUserCount(), 7);
        LodManager::ProcessAllEntities();
        EXPECT_EQ(Levels(users), c.levels);
        EXPECT_EQ(LodManager::GetCount(0), 6);
        EXPECT_EQ(LodManager::GetCount(1), 1);
        EXPECT_EQ(LodManager::GetUserCount(), 0);
    }
}

// Distances pick the level, a user that is not visible takes its level
// without using the budget, a minimum level skips the detailed levels and
// the ranges, a user for which nothing has room gets no level.
TEST_F(LodManagerTest, RangesCountingAndMinimumLevel) {
    LodManager::AddLodTypeLimit(0, 1);
    LodManager::AddLodTypeLimit(3, 0);
    const std::vector<int32_t> ids{0, 1, 2, 3};
    Standing hidden(ids, 10), near(ids, 20), far(ids, 5000), forced(ids, 9000), full(ids, 20000);
    hidden.SetVisible(false);
    forced.SetMinimumLodLevel(1);
    for (Standing* s : {&hidden, &near, &far, &forced, &full}) s->Submit();
    LodManager::ProcessAllEntities();
    EXPECT_EQ(hidden.GetDrawnLevel(), 0);
    EXPECT_EQ(near.GetDrawnLevel(), 0);        // the hidden one left room
    EXPECT_EQ(far.GetDrawnLevel(), 2);         // 50 m: beyond the first two ranges
    EXPECT_EQ(forced.GetDrawnLevel(), 1);      // 90 m, yet level 1 by its minimum
    EXPECT_EQ(full.GetDrawnLevel(), -1);       // 200 m: only type 3, which has no room
    EXPECT_EQ(LodManager::GetCount(0), 1);
    EXPECT_EQ(LodManager::GetCount(1), 1);
    EXPECT_EQ(LodManager::GetCount(2), 1);
    EXPECT_EQ(LodManager::GetCount(3), 0);
}

// No users: nothing happens; the users' storage stays between frames, so a
// frame of the same crowd allocates nothing.
TEST_F(LodManagerTest, NoUsersAndStorageKept) {
    LodManager::ProcessAllEntities();
    for (int type = 0; type < 4; ++type) EXPECT_EQ(LodManager::GetCount(type), 0);
    Standing a({0}, 10), b({0}, 20);
    a.Submit();
    b.Submit();
    LodManager::ProcessAllEntities();
    const size_t capacity = LodManager::GetUserCapacity();
    EXPECT_GE(capacity, 2u);
    a.Submit();
    b.Submit();
    EXPECT_EQ(LodManager::GetUserCapacity(), capacity);
    LodManager::ProcessAllEntities();
    LodManager::ShutdownLodManager();
    EXPECT_EQ(LodManager::GetUserCapacity(), 0u);

    // An entity that goes between its submission and the frame's levels
    // leaves the users.
    {
        Standing gone({0}, 30);
        gone.Submit();
        a.Submit();
    }
    EXPECT_EQ(LodManager::GetUserCount(), 1);
    LodManager::ProcessAllEntities();
    EXPECT_EQ(a.GetDrawnLevel(), 0);
}

// The descriptor table by ID, anything else the last row.
TEST(AnimEntityLodTest, DescriptorsById) {
    const struct {
        int32_t id, type;
        float greatest;
    } cases[] = {{0, 0, 490000.0f}, {1, 1, 6250000.0f}, {2, 2, 56250000.0f}, {3, 3, 1.0e10f}, {7, 3, 1.0e10f}, {-1, 3, 1.0e10f}};
    for (const auto& c : cases) {
        const LodDescriptor& d = AnimEntity::DescriptorForId(c.id);
        EXPECT_EQ(d.type, c.type) << c.id;
        EXPECT_EQ(d.greatest, c.greatest) << c.id;
        EXPECT_EQ(d.least, 0.0f) << c.id;
    }
}

// A description's levels, one per LOD element by its ID; ID 7 takes the
// last row (type 3).
TEST(AnimEntityLodTest, LevelsFromTheDescription) {
    test::Document doc("<ANIM_ENTITY><SKELETON>PLAYER01_SKEL.hir</SKELETON><LOD ID=\"1\"/><LOD ID=\"7\"/></ANIM_ENTITY>");
    class Described : public AnimEntity {
    public:
        explicit Described(const XmlNode* d) : AnimEntity(d) {}

    protected:
        Vector3 GetScenePositionCm() const override { return Vector3(0.0f, 0.0f, 0.0f, 1.0f); }
    } entity(doc.Root());
    ASSERT_EQ(entity.GetLodCount(), 2);
    EXPECT_EQ(entity.GetLodLevel(0).descriptor->type, 1);
    EXPECT_EQ(entity.GetLodLevel(1).descriptor->type, 3);
    EXPECT_EQ(entity.GetLodLevel(1).owner, &entity);
    EXPECT_EQ(entity.GetMinimumLodLevel(), -1);
}

// Submission: the distance measure with the zoom; models not ready (a mesh
// added after they were) keep the entity from the manager; a camera low and
// close to the body leaves it submitted but not visible.
TEST(AnimEntityLodTest, Submission) {
    LodManager::InitLodManager();
    Standing s({0, 3}, 300, 400);
    s.SubmitRenderInstances({0.0f, 0.0f, 0.0f, 1.0f}, 2.0f);
    EXPECT_EQ(s.GetLodDistance(), 250000.0f * 4.0f);
    EXPECT_EQ(LodManager::GetUserCount(), 1);
    LodManager::ProcessAllEntities();

    s.MeshAdded();
    s.Submit();
    EXPECT_EQ(LodManager::GetUserCount(), 0);
    s.InitialiseModels();

    Standing body({0}, 0);
    body.Submit({30.0f, 150.0f, 40.0f, 1.0f});  // 150 cm up, 50 cm away
    EXPECT_FALSE(body.IsVisible());
    Standing high({0}, 0);
    high.Submit({30.0f, 250.0f, 40.0f, 1.0f});
    EXPECT_TRUE(high.IsVisible());
    EXPECT_EQ(LodManager::GetUserCount(), 2);
    LodManager::ProcessAllEntities();
    LodManager::ShutdownLodManager();
}

// A character's entity: four levels; a hidden one (cut-scene or put away)
// is neither on screen nor submitted; a seen one with its models is.
TEST(AnimEntityLodTest, CharactersCullAndSubmit) {
    LodManager::InitLodManager();
    for (int type = 0; type < 4; ++type) LodManager::AddLodTypeLimit(type, 6);
    GameCamera camera;
    AiAnimEntity e(nullptr);
    EXPECT_EQ(e.GetLodCount(), 4);
    e.SetPosition({0.0f, 0.0f, 0.0f, 1.0f});
    e.CullTest(camera);
    EXPECT_TRUE(e.IsOnScreen());
    EXPECT_EQ(LodManager::GetUserCount(), 0);  // not dressed
    e.InitialiseModels();
    e.CullTest(camera);
    EXPECT_EQ(LodManager::GetUserCount(), 1);
    LodManager::ProcessAllEntities();
    EXPECT_EQ(e.GetDrawnLevel(), 2);  // about 61 m from the broadcast camera
    e.SetHidden(true);
    e.CullTest(camera);
    EXPECT_FALSE(e.IsOnScreen());
    EXPECT_EQ(e.GetDrawnLevel(), -1);
    EXPECT_EQ(LodManager::GetUserCount(), 0);
    LodManager::ShutdownLodManager();
}

// A budget of its own (the crowd's people): sixteen users of one level of
// type 2 with minimum level 0 and a limit of 16 all take it, a seventeenth
// none; the match's manager keeps its type-2 room and its own users for the
// far players.
TEST_F(LodManagerTest, ABudgetOfItsOwnLeavesTheSharedOneAlone) {
    std::vector<std::unique_ptr<Standing>> far;
    for (int i = 0; i < 3; ++i) far.push_back(std::make_unique<Standing>(std::vector<int32_t>{2}, 5000.0f + 100.0f * i));
    for (auto& u : far) u->Submit();
    std::vector<std::unique_ptr<Standing>> people;
    std::vector<AnimEntity*> users;
    for (int i = 0; i < 17; ++i) {
        people.push_back(std::make_unique<Standing>(std::vector<int32_t>{2}, 80.0f * i));
        people.back()->SetMinimumLodLevel(0);
        people.back()->SetVisible(true);
        users.push_back(people.back().get());
    }
    LodManager::Budget budget;
    budget.limit[2] = 16;
    LodManager::GiveLevels(users, budget);
    EXPECT_EQ(budget.count[2], 16);
    int given = 0;
    for (const auto& p : people) given += p->GetDrawnLevel() == 0 ? 1 : 0;
    EXPECT_EQ(given, 16);
    EXPECT_EQ(users.size(), 17u);
    // The shared manager's users and room are untouched: its far players
    // get their level.
    EXPECT_EQ(LodManager::GetUserCount(), 3);
    LodManager::ProcessAllEntities();
    EXPECT_EQ(Levels(far), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(LodManager::GetCount(2), 3);
    // A level given by id: the descriptor of type 2.
    Standing one({0}, 0.0f);
    one.SetLevelDescriptor(0, 2);
    EXPECT_EQ(one.GetLodLevel(0).descriptor->type, 2);
    one.SetLevelDescriptor(3, 1);  // out of range: left
    EXPECT_EQ(one.GetLodLevel(0).descriptor->type, 2);
}

}  // namespace lod_manager_test
