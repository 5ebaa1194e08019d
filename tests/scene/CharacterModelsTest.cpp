#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "core/FileSystem.h"
#include "render/Shader.h"
#include "render/SkinnedBatches.h"
#include "scene/CharacterModels.h"
#include "scene/CharacterWardrobe.h"
#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "tests/common/SampleDisc.h"

namespace character_models_test {

using namespace ModelManager;

// A player's side and number choose his look: number 0 keeps goal.
TEST(CharacterWardrobeTest, LooksBySideAndNumber) {
    struct Case {
        int32_t side, index, look;
    };
    for (const Case& c : {Case{0, 0, CharacterWardrobe::kHomeKeeper}, Case{0, 7, CharacterWardrobe::kHomeOutfield},
                          Case{1, 0, CharacterWardrobe::kAwayKeeper}, Case{1, 10, CharacterWardrobe::kAwayOutfield},
                          Case{2, 3, -1}}) {
        PlayerEntity player(c.side, c.index);
        EXPECT_EQ(CharacterWardrobe::LookOf(player), c.look) << c.side << " " << c.index;
    }
    OfficialEntity referee(0);
    EXPECT_EQ(CharacterWardrobe::LookOf(referee), CharacterWardrobe::kOfficial);
    AiAnimEntity stranger(nullptr);
    EXPECT_EQ(CharacterWardrobe::LookOf(stranger), -1);
}

// A player's models on the disc's skeleton and meshes.
class CharacterModelsTest : public testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        InitAnimationLayer(0.02f);
        ASSERT_TRUE(ReadSkeletonHierarchy(&hierarchy, "animation/PLAYER01_SKEL.hir", nullptr));
        skeleton = new IAL0_AnimatedSkeleton;
        skeleton->SetHierarchy(&hierarchy);
        for (const char* path : {"characters/PLAYER_BODY.hsm2", "characters/PLAYER_SHADOW.hsm2"}) Read(path, false);
        Read("characters/PLAYER_HEAD.ssm", true);
        shader.translucency = 1;
        look.body = "characters/PLAYER_BODY.hsm2";
        look.shadow = "characters/PLAYER_SHADOW.hsm2";
        look.head = "characters/PLAYER_HEAD.ssm";
        look.shadowShader = &shader;
        // Every type a look gives; each model keeps those its parts use.
        for (MaterialType type : {kShirtShorts, kSleeveSocks, kBoot, kSkin, kFace, kHair, kGlove})
            look.materials.push_back(CharacterMaterial{type, &shader, nullptr});
    }
    void TearDown() override {
        delete skeleton;
        hierarchy.Release();
        for (const char* name : {"PLAYER_BODY", "PLAYER_SHADOW"}) HardSkinnedManager::RemoveMesh(name);
        SoftSkinnedManager::RemoveMesh("PLAYER_HEAD");
        ShutdownAnimationLayer();
    }
    static void Read(const char* path, bool soft) {
        int size = 0;
        void* data = LoadFile_func(nullptr, path, &size);
        ASSERT_NE(data, nullptr) << path;
        if (soft) SoftSkinnedManager::ConstructMesh(data, SkinnedMeshBaseName(path).c_str(), size, true);
        else HardSkinnedManager::ConstructMesh(data, SkinnedMeshBaseName(path).c_str(), size, true);
    }
    template <class Model>
    static std::vector<int32_t> Types(const Model& model) {
        std::vector<int32_t> out;
        for (const auto* m : model.materials) out.push_back(m->type);
        std::sort(out.begin(), out.end());
        return out;
    }

    SkeletonHierarchy hierarchy;
    IAL0_AnimatedSkeleton* skeleton = nullptr;
    Shader shader;
    CharacterLook look;
};

TEST_F(CharacterModelsTest, TheBodyHeadAndShadowFollowTheSkeletonInMetres) {
    auto* models = new CharacterModels(*skeleton, look, 3, nullptr);
    EXPECT_EQ(models->LookId(), 3);
    // The body keeps its kit, boots and skin and casts the shadow part; the
    // head its face texture, which carries the hair too; the hair and gloves
    // nobody wears are dropped.
    EXPECT_EQ(Types(models->Body()), (std::vector<int32_t>{kShirtShorts, kSleeveSocks, kSkin, kBoot}));
    ASSERT_NE(models->Body().shadow, nullptr);
    EXPECT_NE(models->Body().shadow->part, nullptr);
    EXPECT_EQ(Types(models->Head()), (std::vector<int32_t>{kFace}));
    // Both bindings read joints 1 to n-1 of the finished buffer.
    const HardSkinBinding& body = *models->Body().binding;
    EXPECT_EQ(body.Joints(), uint32_t(skeleton->jointCount - 1));
    EXPECT_EQ(body.Palette(), skeleton->FinishedBuffer() + 1);
    skeleton->bufferIndex ^= 1;
    EXPECT_EQ(body.Palette(), skeleton->FinishedBuffer() + 1);
    // The skeleton's world (units of 1/10000 m, turned a quarter) lands in
    // metres with its turn kept.
    Matrix44& world = skeleton->worldMatrix;
    world.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
    world.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
    world.SetRow(3, {300000.0f, 0.0f, -100000.0f, 1.0f});
    models->Place();
    const Matrix44& m = models->World();
    EXPECT_FLOAT_EQ(m.m[0][2], -0.0001f);
    EXPECT_FLOAT_EQ(m.m[3][0], 30.0f);
    EXPECT_FLOAT_EQ(m.m[3][2], -10.0f);
    EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
    EXPECT_FLOAT_EQ(body.position[0], 30.0f);
    EXPECT_FLOAT_EQ(models->Head().binding->position[2], -10.0f);

    // Off screen only the shadow is filed; on screen the body and head too.
    struct Case {
        bool onScreen;
        uint16_t bodies, casters, heads;
    };
    for (const Case& c : {Case{false, 0, 1, 0}, Case{true, 1, 1, 1}}) {
        HardSkinnedBatch hard;
        SoftSkinnedBatch soft;
        hard.Clear();
        soft.Clear();
        models->AddToBatches(hard, soft, c.onScreen);
        EXPECT_EQ(hard.modelCount, c.bodies) << c.onScreen;
        EXPECT_EQ(hard.casterCount, c.casters) << c.onScreen;
        EXPECT_EQ(soft.modelCount, c.heads) << c.onScreen;
    }
    // The models hold their meshes until they go.
    HardSkinnedManager::RemoveMesh("PLAYER_BODY");
    EXPECT_NE(HardSkinnedManager::ReferenceMesh("PLAYER_BODY"), nullptr);
    AiAnimEntity entity(nullptr);
    entity.Dress(models);
    entity.Dress(nullptr);
    HardSkinnedManager::RemoveMesh("PLAYER_BODY");
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("PLAYER_BODY"), nullptr);
}

}  // namespace character_models_test
