#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "camera/GameCamera.h"
#include "core/FileSystem.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "gfx/BitMap.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"
#include "scene/character/CutsceneEntity.h"
#include "anim/layer/AnimationLayer.h"
#include "render/SkinnedMaterials.h"
#include "render/SoftSkinned.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/SampleDisc.h"
#include "tests/core/DiscFixture.h"
#include "tools/animtool/AnimWriter.h"
#include "tools/xmlc/XmlCompiler.h"

namespace cutscene_entity_test {

constexpr uint32_t kArena = 262144;

// The managers' heads of both teams (heads 1 and 2, bald, no facial hair)
// and every presenter's unique head as plain bytes of known sizes: enough
// to fill the arena and make it wrap.
std::vector<PackSourceFile> Files() {
    const std::string models = "resources/head/managers/models/MANAGER_";
    std::vector<PackSourceFile> files = {
        {models + "01.fcv3", PatternBytes(64000, 1)},
        {models + "01_HIGH4n.ssm", PatternBytes(64000, 2)},
        {models + "02.fcv3", PatternBytes(64000, 3)},
        {models + "02_HIGH4n.ssm", PatternBytes(64000, 4)},
    };
    for (int u = 60000; u < 60005; ++u)
        files.push_back({"resources/head/unique/files/" + std::to_string(u) + "d.fcv3", PatternBytes(64000, 5)});
    return files;
}

class CutsceneEntityTest : public testing::Test {
protected:
    void SetUp() override {
        m_disc.WritePack(Files());
        m_disc.Mount();
        gMatchData.Team(0).managerLooks[0] = 0;
        gMatchData.Team(1).managerLooks[0] = 1;
        gMatchData.Team(0).mainShirtColour[0] = 200, gMatchData.Team(0).mainShirtColour[1] = 16;
        gMatchData.Team(0).mainShirtColour[2] = 46;
        CutsceneEntity::SetArenaBytesForTests(kArena);
        CutsceneEntity::Setup();
        for (int i = 0; i < CutsceneEntity::kEntities; ++i) new CutsceneEntity;
        CutsceneEntity::Restart();
    }
    void TearDown() override {
        CutsceneEntity::Destroy();
        CutsceneEntity::SetArenaBytesForTests(0);
        ReleaseAllCachedFiles();
        gMatchData.Team(0) = StaticTeamData();
        gMatchData.Team(1) = StaticTeamData();
    }
    DiscFixture m_disc;
};

TEST_F(CutsceneEntityTest, SixteenHiddenEntitiesWithoutTypesAndTheTeamsCrowdColours) {
    ASSERT_EQ(CutsceneEntity::Entities().size(), 16u);
    for (const CutsceneEntity* e : CutsceneEntity::Entities()) {
        EXPECT_EQ(e->GetType(), CutsceneEntity::kNoType);
        EXPECT_TRUE(e->IsHiddenFlagSet());
    }
    EXPECT_EQ(CutsceneEntity::GetCrowdColour(0), 5);  // the nearest red
    EXPECT_EQ(CutsceneEntity::NearestCrowdColour(250, 250, 250), 0);
    EXPECT_EQ(CutsceneEntity::NearestCrowdColour(0, 0, 0), 4);
    EXPECT_EQ(CutsceneEntity::GetSubEntityTypeFromPlayerAndTeamAndOnOrOff(1, 2, 1), 23 + 6 + 4 + 1);
}

TEST_F(CutsceneEntityTest, ATypeIsLoadedOnceItIsPreloadedForItsTeam) {
    EXPECT_FALSE(CutsceneEntity::IsLoaded(6, 255));
    CutsceneEntity::PreLoad(6, 1);
    EXPECT_TRUE(CutsceneEntity::IsLoaded(6, 255));
    EXPECT_TRUE(CutsceneEntity::IsLoaded(6, 0));  // paramedics belong to no team
    // Crowd people are dressed for a team: the other team's are not loaded.
    CutsceneEntity::PreLoad(10, 1);
    EXPECT_TRUE(CutsceneEntity::IsLoaded(10, 1));
    EXPECT_FALSE(CutsceneEntity::IsLoaded(10, 0));
    EXPECT_TRUE(CutsceneEntity::IsLoaded(16, 1));
    EXPECT_NE(CutsceneEntity::GetCrowdSlotTop(0), -1);
    // The slot's second entity shares its resources: nothing more is queued.
    const int32_t queued = CutsceneEntity::QueuedRequests();
    CutsceneEntity::PreLoad(16, 1);
    CutsceneEntity::PreLoad(10, 1);
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), queued);
    CutsceneEntity::Restart();
    EXPECT_FALSE(CutsceneEntity::IsLoaded(6, 255));
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), 0);
}

TEST_F(CutsceneEntityTest, EverySlotTakenLeavesNoSlotForASeventhCrowdPerson) {
    for (int type = 10; type <= 15; ++type) CutsceneEntity::PreLoad(type, type % 2);
    for (int slot = 0; slot < 6; ++slot) EXPECT_GE(CutsceneEntity::GetCrowdSlotTop(slot), 0);
    const int32_t queued = CutsceneEntity::QueuedRequests();
    for (int type = 16; type <= 21; ++type) CutsceneEntity::PreLoad(type, 0);
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), queued);
}

// The generic heads' races: a paramedic's by the ground's country, a
// physio's the make-up's heaviest group (the first on ties), a crowd
// person's his slot's supporter's; white without a make-up.
TEST_F(CutsceneEntityTest, GenericHeadsTakeTheirRacesFromTheGroundAndTheCrowd) {
    const struct {
        int32_t country, race;
    } countries[] = {{6, kRaceJ},    {7, kRaceW},   {38, kRaceM},   {55, kRaceM},   {56, kRaceW},
                     {70, kRaceSA},  {80, kRaceA},  {102, kRaceB},  {86, kRaceO},   {143, kRaceME},
                     {146, kRaceW},  {0, kRaceW}};
    for (const auto& c : countries) EXPECT_EQ(CutsceneEntity::RaceOfCountry(c.country), c.race) << c.country;
    EXPECT_EQ(CutsceneEntity::PhysioRace(0), kRaceW);
    EXPECT_EQ(CutsceneEntity::CrowdRace(1, 3), kRaceW);
    // Home: three white, five black supporters; away four each of the
    // Mediterranean and oriental groups, the supporters unknown.
    float weights[2][CutsceneEntity::kRaces] = {};
    weights[0][kRaceW] = 37.5f, weights[0][kRaceB] = 62.5f;
    weights[1][kRaceM] = 50.0f, weights[1][kRaceO] = 50.0f;
    const int32_t home[8] = {kRaceW, kRaceW, kRaceW, kRaceB, kRaceB, kRaceB, kRaceB, kRaceB};
    CutsceneEntity::SetCrowdMakeUp(0, weights[0], home);
    CutsceneEntity::SetCrowdMakeUp(1, weights[1], nullptr);
    EXPECT_EQ(CutsceneEntity::PhysioRace(0), kRaceB);
    EXPECT_EQ(CutsceneEntity::PhysioRace(1), kRaceM);
    const int32_t homeSlots[6] = {kRaceW, kRaceW, kRaceW, kRaceB, kRaceB, kRaceB};
    for (int32_t slot = 0; slot < 6; ++slot) EXPECT_EQ(CutsceneEntity::CrowdRace(0, slot), homeSlots[slot]) << slot;
    EXPECT_EQ(CutsceneEntity::CrowdRace(1, 5), kRaceM);  // no supporters: the heaviest group
}

// A picture's name is its whole path (the managers' were cut at 40
// characters, and nothing found them); a path too long for its room reads
// nothing rather than a cut one.
TEST_F(CutsceneEntityTest, RequestsKeepWholeNamesAndRefuseTooLongOnes) {
    const std::string picture = "resources/head/managers/textures/MANAGER_25_MOUSTACHE.bmp";
    CutsceneLoadRequest kept(picture.c_str(), picture.c_str(), CutsceneLoadRequest::kBitmap, true, true, false);
    EXPECT_EQ(std::string(kept.GetName()), picture);
    const std::string tooLong = "resources/head/" + std::string(CutsceneLoadRequest::kPathBytes, 'x') + ".ssm";
    const int32_t missing = CutsceneEntity::MissingFiles();
    CutsceneLoadRequest refused(tooLong.c_str(), "", CutsceneLoadRequest::kSoftMesh, true, true, false);
    EXPECT_STREQ(refused.GetPath(), "");
    EXPECT_EQ(refused.GetBuffer(), nullptr);
    EXPECT_TRUE(refused.Process());
    EXPECT_EQ(CutsceneEntity::MissingFiles(), missing);
    EXPECT_EQ(CutsceneEntity::ArenaUsed(), 0u);
}

TEST_F(CutsceneEntityTest, AWrappingArenaEvictsTheTypesItOverlaps) {
    CutsceneEntity::PreLoad(0, 0);
    CutsceneEntity::PreLoad(1, 0);
    EXPECT_EQ(CutsceneEntity::ArenaUsed(), 4u * 64000u);
    EXPECT_FALSE(CutsceneEntity::ArenaWrapped());
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), 5 + 5);
    // The manager of team 0 is being played.
    CutsceneEntity* manager = CutsceneEntity::Entities()[3];
    manager->SetupAsType(0);
    ASSERT_EQ(manager->GetType(), 0);
    // The presenter's curves do not fit the room left: the arena wraps and
    // the first manager's space is reused.
    CutsceneEntity::PreLoad(22, 0);
    EXPECT_TRUE(CutsceneEntity::ArenaWrapped());
    EXPECT_FALSE(CutsceneEntity::IsLoaded(0, 255));
    EXPECT_TRUE(CutsceneEntity::IsLoaded(1, 255));
    EXPECT_TRUE(CutsceneEntity::IsLoaded(22, 255));
    EXPECT_EQ(manager->GetType(), CutsceneEntity::kNoType);
    EXPECT_TRUE(manager->IsHiddenFlagSet());
    EXPECT_FALSE(CutsceneEntity::IsPreloaded(0));
    // The evicted manager's requests are dropped: they would read into the
    // space the presenter's curves now take.
    EXPECT_EQ(CutsceneEntity::QueuedRequests(), 5 + 4);
}

TEST_F(CutsceneEntityTest, TheQueueReadsOneRequestAtATimeInBothForms) {
    MathUtil::SeedIntFastRand(7);
    CutsceneEntity::PreLoad(22, 0);
    const int32_t head = CutsceneEntity::GetPresenterHead();
    ASSERT_GE(head, 60000);
    ASSERT_LT(head, 60005);
    const std::string curves = "resources/head/unique/files/" + std::to_string(head) + "d.fcv3";
    ASSERT_EQ(CutsceneEntity::QueuedRequests(), 4);
    // In play the curves are read in the background over a few frames.
    const int32_t missingBefore = CutsceneEntity::MissingFiles();
    int frames = 0;
    while (CutsceneEntity::ProcessLoadRequests() == 0 && frames < 10000) ++frames;
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(IsFileCached(curves.c_str()));
    EXPECT_EQ(CutsceneEntity::FinishedRequests(), 4);
    EXPECT_EQ(CutsceneEntity::CountDeliveredResources(), 1);
    EXPECT_EQ(CutsceneEntity::MissingFiles() - missingBefore, 3);  // each once
    // While a phase loads, each request reads at once.
    CutsceneEntity::Restart();
    EXPECT_FALSE(IsFileCached(curves.c_str()));
    CutsceneEntity::SetSynchronousLoading(true);
    MathUtil::SeedIntFastRand(7);
    CutsceneEntity::PreLoad(22, 0);
    EXPECT_EQ(CutsceneEntity::ProcessLoadRequests(), 0);
    EXPECT_TRUE(IsFileCached(curves.c_str()));
    CutsceneEntity::SetSynchronousLoading(false);
    // Without a head on the disc no entity can play the presenter.
    while (CutsceneEntity::ProcessLoadRequests() == 0) {
    }
    EXPECT_EQ(CutsceneEntity::GetEntity(22, false), nullptr);
    for (const CutsceneEntity* e : CutsceneEntity::Entities()) EXPECT_EQ(e->GetType(), CutsceneEntity::kNoType);
}

// The description names the players' skeleton, which the disc has: each
// entity owns a skeleton that a cut-scene actor places and turns (scene
// centimetres), and it is drawn only once posed and shown.
TEST(CutsceneEntityPose, AnEntityOnTheDescriptionsSkeletonStandsWhereTheActorPutsIt) {
    test::SetUpSkeletonLayer();
    animtool::HirFile hir;
    hir.joints.push_back({"pelvis", -1, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 9000, 0, 1}}});
    std::vector<uint8_t> hierarchy, description;
    std::string error;
    ASSERT_TRUE(animtool::WriteHierarchy(hir, &hierarchy, &error)) << error;
    ASSERT_TRUE(xmlc::CompileText("<CUTSCENE><ANIM_ENTITY><SKELETON>PLAYER01_SKEL.hir</SKELETON><LOD ID='0'/>"
                                  "</ANIM_ENTITY></CUTSCENE>",
                                  "cutscene.xml", ".", description, error))
        << error;
    DiscFixture disc;
    disc.WritePack({{"animation/PLAYER01_SKEL.hir", hierarchy}, {"resources/entity/cutscene.cml", description}});
    disc.Mount();
    CutsceneEntity::Setup();
    auto* entity = new CutsceneEntity;
    ASSERT_NE(entity->GetSkeleton(), nullptr);
    EXPECT_FALSE(entity->HasPose());
    // Facing +x (a quarter turn), 3 m along and 1 m across.
    entity->PlayCutscenePose(Vector3(300.0f, 0.0f, -100.0f, 1.0f), 1.5707963f, nullptr);
    EXPECT_TRUE(entity->HasPose());
    const Matrix44& world = entity->GetSkeleton()->worldMatrix;
    EXPECT_NEAR(world.m[3][0] * entity->GetInverseScale(), 300.0f, 1e-3f);
    EXPECT_NEAR(world.m[3][2] * entity->GetInverseScale(), -100.0f, 1e-3f);
    EXPECT_NEAR(world.m[2][0], 1.0f, 1e-6f) << "its forward turned to +x";
    EXPECT_NEAR(entity->GetRootMatrix().m[3][0], 300.0f, 1e-3f);
    // Hidden (as made) it is never on screen, whatever the camera sees.
    GameCamera camera;
    entity->CullTest(camera);
    EXPECT_FALSE(entity->IsOnScreen());
    CutsceneEntity::Destroy();
    ReleaseAllCachedFiles();
    ShutdownAnimationLayer();
}

// On the sample disc each type is dressed in its outfit's clothes: the
// meshes of its rows and a texture a material (the managers' composed tops
// and their trousers, the assistants' tracksuits over the players' boots
// now the disc has them, the paramedics' uniform), a manager's head on the
// body's skeleton; a paramedic's generic head, read through the queue,
// hangs on the head part with its face curves and goes with its type; a
// crowd person may wear a hat.
TEST(CutsceneEntityDressing, EachTypeWearsItsOutfitAndAGenericHeadHangsOnItsPart) {
    test::SampleDisc::Mount();
    InitAnimationLayer(0.02f);
    CutsceneEntity::Setup();
    for (int i = 0; i < CutsceneEntity::kEntities; ++i) new CutsceneEntity;
    CutsceneEntity::Restart();
    ASSERT_TRUE(FileSystem::FileExists("resources/entity/cutscene/SUIT_JACKET_high.ssm"));
    ASSERT_TRUE(FileSystem::FileExists("resources/entity/cutscene/SUIT_TROUSERS.pim"));
    using namespace ModelManager;
    const std::string c = CutsceneEntity::kClothesFolder;
    struct Case {
        int32_t type;
        std::vector<std::string> meshes;
        std::vector<std::pair<int32_t, std::string>> clothes;
    };
    const Case cases[] = {
        {0, {c + "SUIT_JACKET_high.ssm", c + "TROUSERS_high.ssm", c + "SHOES_high.ssm"},
         {{kBoot, "SMART_SHOES.pim"}, {kSmartShirt, "_manager_top0.pim"}, {kTrousers, "_manager_bottom0.pim"},
          {kWatch, "WATCH.pim"}}},
        {3, {c + "TRACKSUIT_TOP_high.ssm", c + "TRACKSUIT_BOTTOMS_high.ssm", "resources/entity/player/BOOTS_high.ssm"},
         {{kBoot, "TRAINERS.pim"}, {kSmartShirt, "TRACKSUIT_TOP1.pim"}, {kTrousers, "TRACKSUIT_BOTTOMS1.pim"},
          {kWatch, "WATCH.pim"}}},
        {7, {c + "PARAMEDIC_high.ssm", c + "TROUSERS_high.ssm", c + "SHOES_high.ssm"},
         {{kBoot, "SMART_SHOES.pim"}, {kSmartShirt, "PARAMEDIC_TOP.pim"}, {kTrousers, "PARAMEDIC_TROUSERS.pim"}}},
    };
    CutsceneEntity& person = *CutsceneEntity::Entities()[0];
    for (const Case& k : cases) {
        person.SetupAsType(k.type);
        std::vector<std::string> meshes = person.GetMeshes();
        ASSERT_FALSE(meshes.empty());
        EXPECT_EQ(meshes.back(), "resources/entity/player/SHADOW_HIGH.hsm2");
        meshes.pop_back();
        EXPECT_EQ(meshes, k.meshes) << k.type;
        for (const std::string& mesh : k.meshes) EXPECT_TRUE(FileSystem::FileExists(mesh.c_str())) << mesh;
        std::vector<std::pair<int32_t, std::string>> clothes;
        for (const auto& w : person.GetClothes()) clothes.emplace_back(w.type, w.texture);
        std::vector<std::pair<int32_t, std::string>> expected = k.clothes;
        std::sort(clothes.begin(), clothes.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(clothes, expected) << k.type;
        CutsceneEntity::Release(&person);
        EXPECT_TRUE(person.GetClothes().empty());
    }
    person.SetupAsType(0);
    EXPECT_EQ(person.GetHeadMeshes(), (std::vector<std::string>{"MANAGER_HEAD_0", "MANAGER_HAIR_0"}));
    EXPECT_EQ(person.GetHeadTexture(), "_manager0_head.pim");
    EXPECT_FALSE(person.IsHeadOnPart());
    CutsceneEntity::Release(&person);

    CutsceneEntity::SetSynchronousLoading(true);
    auto drain = [] {
        while (CutsceneEntity::ProcessLoadRequests() == 0) {
        }
    };
    // An assistant wears head number team id mod 25 (24 for id 48: beyond
    // the first eight), his glasses and his own head texture.
    PictureList pictures;
    PictureList* startUpPictures = gPictureList;
    gPictureList = &pictures;
    gMatchData.Team(0).teamId = 48;
    CutsceneEntity::PreLoad(2, 0);
    drain();
    EXPECT_EQ(CutsceneEntity::MissingFiles(), 0) << CutsceneEntity::MissingFile(0);
    person.SetupAsType(2);
    EXPECT_EQ(person.GetHeadMeshes(), (std::vector<std::string>{"ASSISTANT_HEAD_0", "ASSISTANT_HAIR_0"}));
    EXPECT_EQ(person.GetHeadHardMeshes(), std::vector<std::string>{"ASSISTANT_GLASSES_0"});
    EXPECT_EQ(person.GetHeadTexture(), "_assistant0_head.pim");
    bool glasses = false;
    for (const auto& w : person.GetClothes()) glasses |= w.type == kGlasses && w.texture == "GLASSES.pim";
    EXPECT_TRUE(glasses);
    // His pictures are found by their paths: his head texture composes.
    BitMap composed;
    EXPECT_EQ(CutsceneEntity::AssistantAppearanceOf(0).head, 23);
    EXPECT_TRUE(GenericHeadTables::GenerateManagerHeadTexture(CutsceneEntity::AssistantAppearanceOf(0), composed));
    gMatchData.Team(0).teamId = -1;
    CutsceneEntity::Release(&person);
    CutsceneEntity::Restart();  // its pictures leave the list
    gPictureList = startUpPictures;
    CutsceneEntity::PreLoad(6, 0);
    drain();
    CutsceneEntity::SetSynchronousLoading(false);
    auto* paramedic = static_cast<CutsceneEntity*>(CutsceneEntity::GetEntity(6, false));
    ASSERT_NE(paramedic, nullptr);
    ASSERT_TRUE(paramedic->IsHeadOnPart());
    EXPECT_EQ(paramedic->GetHeadMeshes(), (std::vector<std::string>{"Head_6", "Hair_6"}));
    EXPECT_EQ(paramedic->GetHeadTexture(), "_generic6.pim");
    const SkeletonPart* head = paramedic->FindSkeletonPart(0, AnimEntity::kHeadPart);
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->curves, nullptr);
    EXPECT_EQ(head->meshes, (std::vector<std::string>{"Head_6.ssm", "Hair_6.ssm"}));
    CutsceneEntity::Release(paramedic);
    EXPECT_EQ(paramedic->FindSkeletonPart(0, AnimEntity::kHeadPart), nullptr);
    // Crowd people in hats: the headwear's meshes (on the head skeleton, in
    // place of the hair) and its pictures in every crowd colour are on the
    // disc; one given headwear wears its texture. Whatever clothes the
    // crowd people draw, the disc has their pictures and meshes, and each
    // is dressed in them.
    for (const char* file : {"HAT_high.ssm", "BEANIE_high.ssm", "CAP_SHORT_HIGH.ssm"})
        EXPECT_TRUE(FileSystem::FileExists((c + file).c_str())) << file;
    for (int colour = 0; colour < 50; ++colour)
        for (const char* kind : {"HAT", "BEANIE", "CAP"}) {
            char name[32];
            std::snprintf(name, sizeof name, "%s_%02d.pim", kind, colour);
            EXPECT_TRUE(FileSystem::FileExists((c + name).c_str())) << name;
        }
    int hats = 0, tops = 0;
    CutsceneEntity::SetSynchronousLoading(true);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        MathUtil::SeedIntFastRand(seed);
        CutsceneEntity::Restart();
        for (int32_t type = CutsceneEntity::kFirstCrowd; type <= CutsceneEntity::kLastCrowd; ++type) {
            CutsceneEntity::PreLoad(type, type % 2);
            drain();
            person.SetupAsType(type);
            for (const auto& w : person.GetClothes()) {
                if (w.type == kHat) {
                    EXPECT_EQ(w.texture, "Hat_" + std::to_string(type));
                    ++hats;
                }
                if (w.type == kSmartShirt || w.type == kTrousers || w.type == kBadge || w.type == kHat) {
                    EXPECT_NE(TexManager::GetPotentiallyNullNamedTexture(w.texture.c_str()), nullptr) << w.texture;
                }
                tops += w.type == kSmartShirt ? 1 : 0;
            }
            CutsceneEntity::Release(&person);
        }
    }
    CutsceneEntity::SetSynchronousLoading(false);
    EXPECT_GT(hats, 0);
    EXPECT_GT(tops, 0);
    for (int32_t i = 0; i < CutsceneEntity::MissingFiles(); ++i)
        EXPECT_EQ(std::string(CutsceneEntity::MissingFile(i)).find(c), std::string::npos) << CutsceneEntity::MissingFile(i);
    CutsceneEntity::Destroy();
    ReleaseAllCachedFiles();
    ShutdownAnimationLayer();
}

}  // namespace cutscene_entity_test
