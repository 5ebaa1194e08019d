#include <gtest/gtest.h>

#include <cstring>

#include "camera/camera/CameraGraphics.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "scene/stadium/CutsceneObjectEntity.h"

namespace cutscene_object_entity_test {

// The match makes every kind but the trophy and podium without a trophy; a
// hidden prop is culled and files nothing; a shown one stands where the
// cut-scene puts it.
TEST(CutsceneObjectEntity, PropsAreMadeByKindAndShowOnlyWhenACutsceneShowsThem) {
    EXPECT_EQ(CreateCutsceneObjects(nullptr), CutsceneObjectEntity::kTypes - 2);
    EXPECT_EQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kTrophy], nullptr);
    EXPECT_EQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kPodium], nullptr);
    CutsceneObjectEntity* board = CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kSubBoard];
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->Label(), "SUB_BOARD");
    EXPECT_STREQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kLastBottle]->Label(), "BOTTLE");
    EXPECT_STREQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kCornerFlag]->Label(), "POST_high");

    CameraGraphics camera;
    ViewPort viewport{&View::m_instance};
    EXPECT_FALSE(board->IsShown());
    EXPECT_EQ(board->CullTest(viewport, camera), ZelEntity::kCulled);
    board->SubmitRenderInstances();
    EXPECT_EQ(board->Submissions(), 0u);

    // 60 x 40 cm about its place (metres in the box).
    board->SetShown(true);
    board->SetPlace(Vector3(300.0f, 200.0f, -100.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f, 0.0f));
    board->Update();
    EXPECT_NEAR(board->Box().low.x, 2.7f, 1e-5f);
    EXPECT_NEAR(board->Box().high.y, 2.2f, 1e-5f);
    EXPECT_NEAR(board->Box().low.z, -1.02f, 1e-5f);
    EXPECT_EQ(board->Angles().y, 1.0f);
    // The corner post stands on its place.
    CutsceneObjectEntity* post = CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kCornerFlag];
    post->SetPlace(Vector3(100.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, 0.0f, 0.0f, 0.0f));
    post->Update();
    EXPECT_NEAR(post->Box().low.y, 0.0f, 1e-6f);
    EXPECT_NEAR(post->Box().high.y, 1.5f, 1e-5f);

    DestroyCutsceneObjects();
    EXPECT_EQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kSubBoard], nullptr);
    // With a trophy its podium comes too.
    EXPECT_EQ(CreateCutsceneObjects("TROPHY_CUP"), CutsceneObjectEntity::kTypes);
    EXPECT_STREQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kTrophy]->Label(), "TROPHY_CUP");
    EXPECT_STREQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kPodium]->Label(), "PODIUM");
    DestroyCutsceneObjects();
}

}  // namespace cutscene_object_entity_test
