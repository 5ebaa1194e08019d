// The sample disc's supporters filmed by the crowd camera through the
// crowd's own skinned batch on the host chip: each in his slot's sixteenth
// of a 128 x 64 picture, dressed in the meshes and pictures his clothes
// chose, standing on the picture's floor with nothing above his head; a
// picture showing fewer people leaves the other slots empty. And the disc
// holds everything the clothes can name.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "anim/layer/AnimationLayer.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FileSystem.h"
#include "core/FrameHeaps.h"
#include "core/MathUtil.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/TexManager.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/HardSkinned.h"
#include "render/MeshPrograms.h"
#include "render/ShaderManager.h"
#include "render/SkinPrograms.h"
#include "render/View.h"
#include "scene/crowd/CrowdAppearance.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdPersonEntity.h"
#include "scene/entity/LodManager.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"

namespace crowd_film_test {

uint32_t Pixel(uint32_t x, uint32_t y) {
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                             uint32_t(frame >> 16 & 0x3F), x, y) &
           0xFFFFFF;
}

// Drawn pixels of a picture's column (16 wide) between two rows; the
// picture's pixel (x, y) lies on the screen's (256 + x, 192 + y).
int Drawn(int column, int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = column * 16; x < column * 16 + 16; ++x) n += Pixel(uint32_t(256 + x), uint32_t(192 + y)) != 0;
    return n;
}

class CrowdFilmTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        // The match's rings: the people's pictures stream through them.
        TexManager::SetVramMode(0);
        ResetFogState();
        GetFogState().enabled = 0;
        RegisterMeshPrograms();
        RegisterSkinPrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        test::SampleDisc::Mount();
        InitAnimationLayer(0.02f);
        MathUtil::SeedIntFastRand(116);
        ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "InGame");
        // A full house: every picture shows all eight.
        crowd = std::make_unique<CrowdManager>(nullptr, 100);
        crowd->InitialiseCrowdEntities();
        // Animation frames: each side posed, so that the buffer the models
        // read holds a pose.
        for (int i = 0; i < 4; ++i) {
            IAL0_AnimatedSkeleton::BeginAnimationFrame();
            crowd->Update();
            IAL0_AnimatedSkeleton::EndAnimationFrame();
        }
        dressed = crowd->InitialiseCrowdModels();
        ShaderManager::GenerateIds();
        XmlFile cameras(CrowdManager::kCameraPath);
        ASSERT_NE(cameras.RootNode(), nullptr);
        CameraContext context;
        context.width = 128;
        context.height = 64;
        camera = GameCamera::Read(context, *cameras.RootNode()->SelectSingleNode("Camera"), "crowd camera");
    }
    void TearDown() override {
        camera.reset();
        crowd.reset();
        ShutdownAnimationLayer();
        test::ReleaseRenderState();
    }
    // The side's first `people` filmed into a cleared screen, the list
    // carrying the frame's fog (off) as the match's does.
    int Film(int side, int people) {
        DrawList list;
        test::OpenClearedScreenList(list);
        AddFogParams(list);
        const int drawn = crowd->DrawModels(side, people, CrowdManager::DrawingCamera(*camera), list);
        SendRenderLists(list.Close(), nullptr, true);
        return drawn;
    }
    int ColumnOf(int side, int i) const { return int((crowd->GetPerson(side, i)->GetRowXCm() + 280.0f) / 80.0f + 0.5f); }

    test::TestHeapBlocks memory;
    std::unique_ptr<CrowdManager> crowd;
    std::unique_ptr<GameCamera> camera;
    int dressed = 0;
};

TEST_F(CrowdFilmTest, EveryoneStandsInHisSlotAndAFewerPictureLeavesTheRestEmpty) {
    ASSERT_EQ(dressed, 16);
    ASSERT_TRUE(crowd->HasModels());
    // Every mesh the people chose is read once.
    std::set<std::string> meshes;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < CrowdManager::kPeople; ++i)
            for (const std::string& m : crowd->GetPerson(side, i)->GetAppearance().meshes) meshes.insert(m);
    EXPECT_GE(meshes.size(), 1u);

    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(Film(side, CrowdManager::kPeople), CrowdManager::kPeople);
        // Each filmed at the level of detail the crowd's own budget gave
        // him (type 2), not the match's manager's.
        EXPECT_EQ(crowd->GetLodBudget().count[CrowdManager::kPeopleLodType], CrowdManager::kPeople);
        for (int i = 0; i < CrowdManager::kPeople; ++i) {
            EXPECT_EQ(crowd->GetPerson(side, i)->GetDrawnLevel(), 0);
            EXPECT_EQ(crowd->GetPerson(side, i)->GetLodLevel(0).descriptor->type, CrowdManager::kPeopleLodType);
        }
        EXPECT_EQ(LodManager::GetUserCount(), 0);
        for (int column = 0; column < 8; ++column) {
            // Head (rows 4-10: 170-190 cm), trunk (20-30), legs (46-60), and
            // nothing above 197 cm (rows 0-1).
            EXPECT_GT(Drawn(column, 5, 10), 6) << side << " " << column;
            EXPECT_GT(Drawn(column, 20, 30), 40) << side << " " << column;
            EXPECT_GT(Drawn(column, 46, 60), 20) << side << " " << column;
            EXPECT_EQ(Drawn(column, 0, 1), 0) << side << " " << column;
        }
    }

    // Three people: their three slots, the other five empty.
    EXPECT_EQ(Film(1, 3), 3);
    EXPECT_EQ(crowd->GetLodBudget().count[CrowdManager::kPeopleLodType], 3);
    std::set<int> occupied;
    for (int i = 0; i < 3; ++i) occupied.insert(ColumnOf(1, i));
    for (int column = 0; column < 8; ++column)
        if (occupied.count(column) != 0)
            EXPECT_GT(Drawn(column, 20, 30), 40) << column;
        else
            EXPECT_EQ(Drawn(column, 0, 64), 0) << column;
}

// Whatever the clothes document can choose, for every group, side, place
// in the row and weather, the disc has its meshes and pictures (the sides'
// shirts are made by the match).
TEST(CrowdOnDiscClothes, EveryMeshAndPictureTheClothesNameIsOnTheDisc) {
    test::SampleDisc::Mount();
    XmlFile clothing(CrowdManager::kClothingPath);
    ASSERT_NE(clothing.RootNode(), nullptr);
    MathUtil::SeedIntFastRand(117);
    std::set<std::string> pictures, meshes;
    for (int round = 0; round < 40; ++round)
        for (int group = 0; group < CrowdManager::kGroups; ++group)
            for (int weather = 0; weather < 4; ++weather)
                for (int index = 0; index < CrowdManager::kPeople; ++index) {
                    CrowdAppearance a;
                    a.Choose(clothing.RootNode(), index, round & 1, group, weather);
                    for (const auto& t : a.textures) pictures.insert(t.second);
                    for (const std::string& m : a.meshes) meshes.insert(m);
                }
    EXPECT_EQ(meshes.size(), 5u);
    for (const std::string& m : meshes) EXPECT_TRUE(FileSystem::FileExists((CrowdManager::kFolder + m).c_str())) << m;
    // Faces of nine groups, tops, hats and scarves in their colours.
    EXPECT_GT(pictures.size(), 50u);
    for (const std::string& p : pictures)
        if (p.rfind("_crowdshirt", 0) != 0) {
            EXPECT_TRUE(FileSystem::FileExists(p.c_str())) << p;
        }
}

}  // namespace crowd_film_test
