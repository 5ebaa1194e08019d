#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "anim/curves/AnimCurvePlayer.h"
#include "anim/curves/AnimCurveScript.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"
#include "core/FileSystem.h"
#include "render/Shader.h"
#include "render/SkinnedBatches.h"
#include "scene/CharacterModels.h"
#include "scene/CharacterWardrobe.h"
#include "scene/OfficialEntity.h"
#include "scene/PlayerEntity.h"
#include "scene/PlayerModel.h"
#include "scene/GenericHeadTables.h"
#include "tests/anim/SkeletonFixture.h"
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

// A modular body: each level draws the player's own chosen meshes (level
// 0 soft, the rest hard) with its shadow; level 2 wears its plain head in
// its meshes, level 3 the kit's low texture with level 2's shadow.
TEST_F(CharacterModelsTest, AModularBodyDrawsEachLevelsOwnMeshes) {
    PlayerEntity player(0, 7);
    std::set<std::string> read;
    for (int32_t level = 0; level < PlayerModel::kLevels; ++level) {
        ASSERT_FALSE(player.GetMeshes(level).empty()) << level;
        for (const std::string& path : player.GetMeshes(level)) {
            ASSERT_TRUE(FileSystem::FileExists(path.c_str())) << path;
            if (read.insert(path).second) Read(path.c_str(), path.back() == 'm');
        }
        look.levelMeshes[level] = player.GetMeshes(level);
    }
    for (MaterialType type : {kName, kNumber, kShortsNumber})
        look.materials.push_back(CharacterMaterial{type, &shader, nullptr});
    Shader low;
    look.veryLowMaterials.push_back(CharacterMaterial{kShirtShorts, &low, nullptr});
    auto* models = new CharacterModels(*skeleton, look, 0, nullptr);
    ASSERT_TRUE(models->IsModular());
    // Level 0's body is soft (his palms in the gloves' material); its hard
    // model carries the shadow alone.
    ASSERT_NE(models->SoftBodyAt(0), nullptr);
    EXPECT_EQ(Types(*models->SoftBodyAt(0)), (std::vector<int32_t>{kShirtShorts, kSleeveSocks, kSkin, kBoot, kGlove,
                                                                     kName, kNumber, kShortsNumber}));
    EXPECT_TRUE(models->BodyAt(0).materials.empty());
    EXPECT_EQ(models->SoftBodyAt(1), nullptr);
    EXPECT_EQ(Types(models->BodyAt(1)), (std::vector<int32_t>{kShirtShorts, kSleeveSocks, kSkin, kBoot, kName, kNumber,
                                                               kShortsNumber}));
    EXPECT_EQ(Types(models->BodyAt(2)), (std::vector<int32_t>{kFace, kShirtShorts, kSleeveSocks, kSkin, kBoot, kNumber}));
    ASSERT_EQ(Types(models->BodyAt(3)), (std::vector<int32_t>{kShirtShorts}));
    EXPECT_EQ(models->BodyAt(3).materials[0]->shader, &low);
    for (int32_t level = 0; level < 4; ++level) {
        ASSERT_NE(models->BodyAt(level).shadow, nullptr) << level;
        EXPECT_NE(models->BodyAt(level).shadow->part, nullptr) << level;
    }
    EXPECT_EQ(&models->BodyAt(-1), &models->BodyAt(1));
    struct Filing {
        int32_t level;
        bool onScreen;
        uint16_t hard, casters, soft;  // the soft count: the body and the box head
    };
    for (const Filing& f : {Filing{0, true, 0, 1, 2}, Filing{1, true, 1, 1, 1}, Filing{-1, true, 1, 1, 1},
                            Filing{2, true, 1, 1, 0}, Filing{3, true, 1, 1, 0}, Filing{2, false, 0, 1, 0},
                            Filing{0, false, 0, 1, 0}}) {
        HardSkinnedBatch hard;
        SoftSkinnedBatch soft;
        hard.Clear();
        soft.Clear();
        models->AddToBatches(hard, soft, f.onScreen, f.level);
        EXPECT_EQ(hard.modelCount, f.hard) << f.level << " " << f.onScreen;
        EXPECT_EQ(hard.casterCount, f.casters) << f.level << " " << f.onScreen;
        EXPECT_EQ(soft.modelCount, f.soft) << f.level << " " << f.onScreen;
    }
    AiAnimEntity entity(nullptr);
    entity.Dress(models);
    entity.Dress(nullptr);
    for (const std::string& path : read) {
        if (path.back() == 'm') SoftSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path.c_str()).c_str());
        else HardSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path.c_str()).c_str());
    }
}

// A cut-scene person's modular body: his clothes (one soft form) over the
// body's neck, hands and bare legs, soft at level 0 and hard at level 1;
// the far levels, which name nothing, draw level 1's, the clothes still on.
TEST_F(CharacterModelsTest, ACutscenePersonsClothesGoOverTheModularBody) {
    const std::vector<std::string> clothes = {"resources/entity/cutscene/SUIT_JACKET_high.ssm",
                                              "resources/entity/cutscene/SHORTS_high.ssm"};
    std::set<std::string> read;
    for (int32_t level = 0; level < 2; ++level) {
        std::vector<std::string> meshes = clothes;
        for (const std::string& path : PlayerModel::CutsceneBody(true, level)) meshes.push_back(path);
        const std::string shadow = "resources/entity/player/SHADOW_HIGH.hsm2";
        meshes.push_back(level == 0 ? shadow : PlayerModel::MidFormOf(shadow));
        for (const std::string& path : meshes) {
            ASSERT_TRUE(FileSystem::FileExists(path.c_str())) << path;
            if (read.insert(path).second) Read(path.c_str(), path.back() == 'm');
        }
        look.levelMeshes[level] = meshes;
    }
    for (MaterialType type : {kSmartShirt, kTrousers}) look.materials.push_back(CharacterMaterial{type, &shader, nullptr});
    auto* models = new CharacterModels(*skeleton, look, 0, nullptr);
    ASSERT_TRUE(models->IsModular());
    ASSERT_NE(models->SoftBodyAt(0), nullptr);
    // The clothes carry no skin of their own: the body's is his neck, hands
    // (the detailed ones in the gloves' material) and legs.
    EXPECT_EQ(Types(*models->SoftBodyAt(0)), (std::vector<int32_t>{kSkin, kGlove, kTrousers, kSmartShirt}));
    ASSERT_NE(models->SoftBodyAt(1), nullptr);
    EXPECT_EQ(Types(*models->SoftBodyAt(1)), (std::vector<int32_t>{kTrousers, kSmartShirt}));
    EXPECT_EQ(Types(models->BodyAt(1)), (std::vector<int32_t>{kSkin}));
    EXPECT_EQ(&models->BodyAt(2), &models->BodyAt(1));
    EXPECT_EQ(&models->BodyAt(3), &models->BodyAt(1));
    for (int32_t level : {1, 2, 3}) {
        HardSkinnedBatch hard;
        SoftSkinnedBatch soft;
        hard.Clear();
        soft.Clear();
        models->AddToBatches(hard, soft, true, level);
        EXPECT_EQ(hard.modelCount, 1) << level;
        EXPECT_EQ(hard.casterCount, 1) << level;
        EXPECT_EQ(soft.modelCount, 2) << level;  // the clothes and the box head
    }
    AiAnimEntity entity(nullptr);
    entity.Dress(models);
    entity.Dress(nullptr);
    for (const std::string& path : read) {
        if (path.back() == 'm') SoftSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path.c_str()).c_str());
        else HardSkinnedManager::RemoveMesh(SkinnedMeshBaseName(path.c_str()).c_str());
    }
}

// A player's generic head and his hands are drawn on their skeleton parts:
// the head shape and hair of his head info (soft at level 0, hard at level
// 1), the fingers on each hand; a level without its part models, or whose
// head part was not posed this frame, shows the box head on the body.
TEST_F(CharacterModelsTest, HeadsAndHandsAreDrawnOnTheirParts) {
    AiAnimEntity entity(&hierarchy);
    ASSERT_EQ(entity.GetLodCount(), 4);
    GenericHeadInfo info;
    info.race = kRaceB;
    info.headShape = 3;
    info.hairStyle = 4;  // FLATTOP
    const int32_t before = entity.GetPartMeshChanges();
    entity.InitHeadModel(&info);
    entity.InitHandModels();
    EXPECT_GT(entity.GetPartMeshChanges(), before);
    struct Case {
        int32_t level, part;
        std::vector<std::string> meshes;
    };
    const std::string g = AiAnimEntity::kGenericHeadDirectory;
    const Case cases[] = {
        {0, AnimEntity::kHeadPart, {g + "SoftSkin_Heads/G2_03_HIGH4n.ssm", g + "SoftSkin_Hair/G2_03_FLATTOP_HIGH4n.ssm"}},
        {1, AnimEntity::kHeadPart, {g + "HardSkin_Heads/G2_03_MID.hsm2", g + "HardSkin_Hair/G2_03_FLATTOP_MID.hsm2"}},
        {0, 0, {AiAnimEntity::kHighHandMesh}}, {0, 3, {AiAnimEntity::kHighHandMesh}},
        {1, 1, {AiAnimEntity::kMidHandMesh}},  {1, 4, {AiAnimEntity::kMidHandMesh}},
    };
    std::vector<PartMeshes> parts;
    for (const Case& c : cases) {
        SkeletonPart* part = entity.FindSkeletonPart(c.level, c.part);
        ASSERT_NE(part, nullptr) << c.level << " " << c.part;
        EXPECT_EQ(part->meshes, c.meshes) << c.level << " " << c.part;
        for (const std::string& mesh : c.meshes)
            if (SkinnedMeshBaseName(mesh.c_str()) != "HAND_HIGH" || c.part == 0)
                if (SkinnedMeshBaseName(mesh.c_str()) != "HAND_MID" || c.part == 1) Read(mesh.c_str(), mesh.back() == 'm');
        parts.push_back(PartMeshes{part, c.level, c.part == AnimEntity::kHeadPart, c.part != AnimEntity::kHeadPart,
                                   c.meshes});
    }
    // Everybody's head shapes and hair styles are on the disc.
    EXPECT_TRUE(FileSystem::FileExists((g + "SoftSkin_Hair/G1_29_HEADBAND_HIGH4n.ssm").c_str()));
    EXPECT_TRUE(FileSystem::FileExists((g + "HardSkin_Hair/G3_17_TOPKNOT_MID.hsm2").c_str()));
    for (MaterialType type : {kEye, kTeeth})
        look.materials.push_back(CharacterMaterial{type, &shader, nullptr});
    Shader glove;
    look.materials.push_back(CharacterMaterial{kGlove, &glove, nullptr});
    auto* models = new CharacterModels(*skeleton, look, 0, nullptr, parts, entity.GetPartMeshChanges());
    EXPECT_EQ(models->PartsKey(), entity.GetPartMeshChanges());
    ASSERT_EQ(models->Parts().size(), 6u);
    // The head wears its face, eyes, teeth and hair; a keeper's fingers his
    // gloves.
    PartModel& head = *models->Parts()[0];
    EXPECT_EQ(Types(head.Soft()), (std::vector<int32_t>{kFace, kEye, kTeeth}));
    PartModel& hand = *models->Parts()[2];
    ASSERT_EQ(Types(hand.Soft()), (std::vector<int32_t>{kSkin}));
    EXPECT_EQ(hand.Soft().materials[0]->shader, &glove);

    struct Filing {
        int32_t level;
        bool posed;
        uint16_t soft, hard;  // models filed (the hard count includes the body)
    };
    for (const Filing& f : {Filing{0, true, 3, 1}, Filing{-1, true, 3, 1}, Filing{1, true, 0, 4},
                            Filing{0, false, 1, 1}, Filing{2, true, 1, 1}}) {
        for (const PartMeshes& p : parts) p.part->posed = f.posed ? 1 : 0;
        HardSkinnedBatch hard;
        SoftSkinnedBatch soft;
        hard.Clear();
        soft.Clear();
        models->AddToBatches(hard, soft, true, f.level);
        EXPECT_EQ(soft.modelCount, f.soft) << f.level << " " << f.posed;
        EXPECT_EQ(hard.modelCount, f.hard) << f.level << " " << f.posed;
    }
    entity.Dress(models);
    // Taking a part away lets the models go first.
    entity.RemoveSkeletonPart(0, AnimEntity::kHeadPart);
    EXPECT_EQ(entity.GetModels(), nullptr);
    for (const Case& c : cases)
        for (const std::string& mesh : c.meshes) {
            if (mesh.back() == 'm') SoftSkinnedManager::RemoveMesh(SkinnedMeshBaseName(mesh.c_str()).c_str());
            else HardSkinnedManager::RemoveMesh(SkinnedMeshBaseName(mesh.c_str()).c_str());
        }
}

// The referee's whistle goes into the hand of his signal (the right one
// when it plays mirrored) at levels 0 and 1 and comes away again; each
// change moves the count that dresses him again. His head is a generic one.
TEST_F(CharacterModelsTest, TheWhistleGoesIntoTheSignallingHand) {
    SkeletonHierarchy* const saved = gMotionSkeleton;
    gMotionSkeleton = &hierarchy;
    {
        OfficialEntity referee(0);
        ASSERT_NE(referee.GetSkeleton(), nullptr);
        using W = OfficialEntity;
        auto holds = [&](int32_t level, int32_t part, const char* mesh) {
            const SkeletonPart* p = referee.FindSkeletonPart(level, part);
            return p != nullptr && std::find(p->meshes.begin(), p->meshes.end(), mesh) != p->meshes.end();
        };
        int32_t changes = referee.GetPartMeshChanges();
        referee.AttachWatch(false);
        EXPECT_GT(referee.GetPartMeshChanges(), changes);
        EXPECT_TRUE(holds(0, 0, W::kWhistleMeshes[0][0]));
        EXPECT_TRUE(holds(1, 1, W::kWhistleMeshes[0][1]));
        EXPECT_TRUE(holds(0, 0, AiAnimEntity::kHighHandMesh));
        referee.AttachWatch(true);
        EXPECT_FALSE(holds(0, 0, W::kWhistleMeshes[0][0]));
        EXPECT_FALSE(holds(1, 1, W::kWhistleMeshes[0][1]));
        EXPECT_TRUE(holds(0, 3, W::kWhistleMeshes[1][0]));
        EXPECT_TRUE(holds(1, 4, W::kWhistleMeshes[1][1]));
        changes = referee.GetPartMeshChanges();
        referee.DetachWatch();
        EXPECT_GT(referee.GetPartMeshChanges(), changes);
        EXPECT_FALSE(holds(0, 3, W::kWhistleMeshes[1][0]));
        EXPECT_FALSE(holds(1, 4, W::kWhistleMeshes[1][1]));
        EXPECT_TRUE(holds(0, 3, AiAnimEntity::kHighHandMesh));
        EXPECT_EQ(referee.GetWatchAttachCount(), 2);
        // He has a generic head of his own index, in the shared face.
        GenericHeadInfo info;
        ASSERT_TRUE(referee.GetHeadInfo(&info));
        EXPECT_EQ(info.race, kRaceW);
        EXPECT_EQ(info.headShape, 3);
        EXPECT_EQ(info.hairStyle, 2);
    }
    gMotionSkeleton = saved;
}

// A cut-scene's hand script bends the fingers of its hand part: the script
// takes the high hand's expression 1 (the index finger's first joint) from
// 0 to the end of its curve over a second, and as the character is posed
// the index finger's tip turns away from where it stood while the little
// finger's stays. The mid hands, hung at level 1 only, are found too.
TEST_F(CharacterModelsTest, AHandScriptBendsTheFingersOfItsPart) {
    // The parts are posed by the skeleton program.
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    gVu0ProgramChoice = -1;
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start();
    AiAnimEntity entity(&hierarchy);
    entity.InitHandModels();
    AnimCurvePlayer* high = entity.FindPartCurves(0);
    ASSERT_NE(high, nullptr);
    EXPECT_NE(entity.FindPartCurves(1), nullptr) << "the left mid hand at level 1";
    EXPECT_NE(entity.FindPartCurves(4), nullptr) << "the right mid hand at level 1";
    EXPECT_EQ(entity.FindPartCurves(AnimEntity::kHeadPart), nullptr) << "no head part hung";
    const IAL0_AnimatedSkeleton& hand = *entity.FindSkeletonPart(0, 0)->skeleton;
    auto at = [&](int32_t joint) { return hand.FinishedBuffer()[joint].Row(3); };
    // A frame of the animation layer: the part posed, its buffer finished.
    auto pose = [&]() {
        IAL0_AnimatedSkeleton::BeginAnimationFrame();
        entity.PlayCutscenePose(Vector3(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, nullptr);
        IAL0_AnimatedSkeleton::EndAnimationFrame();
    };
    pose();
    constexpr int32_t kIndex1 = 3, kIndex2 = 4, kLittle2 = 10;
    const Vector3 index1 = at(kIndex1), index2 = at(kIndex2), little2 = at(kLittle2);
    auto bits = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        return w;
    };
    const uint32_t words[] = {0, 0, 2, 0, 1, bits(0.0f), bits(0.0f), 1, bits(1.0f), bits(1.0f)};
    AnimCurveScript script;
    script.Init(12, 1.0f / 50.0f);
    ASSERT_TRUE(script.SetScript(words, std::size(words)));
    for (int frame = 0; frame < 50; ++frame) {
        script.Play(*high);
        pose();
    }
    EXPECT_NEAR(high->GetTime(1), 1.0f, 0.03f);
    // Skeleton units: the tip 3 cm from its knuckle turned 1.2 radians.
    auto distance = [](const Vector3& a, const Vector3& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    EXPECT_NEAR(distance(at(kIndex2), index2), 300.0f * std::sqrt(2.0f - 2.0f * std::cos(1.2f)), 40.0f);
    EXPECT_LT(distance(at(kIndex1), index1), 1.0f);
    EXPECT_LT(distance(at(kLittle2), little2), 1.0f);
    gVu0SinglePrograms[0] = nullptr;
}

}  // namespace character_models_test
