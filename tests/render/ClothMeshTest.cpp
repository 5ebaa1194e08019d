#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/ClothMesh.h"
#include "render/DrawList.h"
#include "render/ShaderManager.h"
#include "render/ShadowMap2D.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"

namespace cloth_mesh_test {

// A still cloth: no gravity, no springs, unless a test sets them.
std::unique_ptr<ClothMesh> Still(uint16_t rows, uint16_t columns, float rowSpacing = 1.0f, float columnSpacing = 1.0f) {
    auto cloth = std::make_unique<ClothStreamer>("flag.pim", "", rows, columns, nullptr, nullptr, rowSpacing,
                                                 columnSpacing);
    cloth->gravityStep = Vector3();
    cloth->kappa = 0.0f;
    return cloth;
}

class ClothMeshTest : public testing::Test {
protected:
    test::TestHeapBlocks memory;
};

// A free node that would sink below the ground is put at height 1; one
// above it stays.
TEST_F(ClothMeshTest, ANodeBelowTheGroundIsLiftedToOne) {
    struct Case {
        float from, expected;
    } cases[] = {{0.2f, 1.0f}, {0.8f, 0.3f}, {0.5f, 0.0f}};
    for (const Case& c : cases) {
        auto cloth = Still(2, 2);
        cloth->gravityStep = Vector3(0.0f, -0.5f, 0.0f);
        cloth->SetNode(0, Vector3(0.0f, c.from, 0.0f));
        cloth->Step();
        EXPECT_NEAR(cloth->World(0).y, c.expected, 1e-6f) << c.from;
    }
}

// A pinned node pulls its free neighbour KAPPA of the way towards the rest
// length; a pin without a holder keeps its stored place, one with a holder
// follows it.
TEST_F(ClothMeshTest, SpringsPullFreeNodesTowardsTheirRestLength) {
    for (auto [kappa, expected] : {std::pair{1.0f, 1.0f}, std::pair{0.5f, 2.0f}}) {
        auto cloth = Still(2, 2, 4.0f, 1.0f);
        cloth->kappa = kappa;
        // Node 1 three to the right of pinned node 0; nodes 2 and 3 pinned a
        // row's spacing behind, node 3 where node 1 will end.
        cloth->SetNode(0, Vector3(0, 5, 0));
        cloth->SetNode(1, Vector3(3, 5, 0));
        cloth->SetNode(2, Vector3(0, 5, 4));
        cloth->SetNode(3, Vector3(expected, 5, 4));
        for (uint16_t k : {0, 2, 3}) cloth->PinNode(k / 2, k % 2);
        cloth->Step();
        EXPECT_NEAR(cloth->World(1).x, expected, 1e-5f) << kappa;
        EXPECT_FLOAT_EQ(cloth->World(0).x, 0.0f);
        EXPECT_FLOAT_EQ(cloth->World(0).y, 5.0f);
    }
    auto cloth = Still(2, 2);
    cloth->PinNode(0, 0);
    Matrix44 holder;
    holder.m[3][1] = 7.0f;
    cloth->SetHolder(&holder);
    cloth->Step();
    EXPECT_FLOAT_EQ(cloth->World(0).y, cloth->Node(0).y + 7.0f);
    EXPECT_TRUE(cloth->IsPinned(0));
}

// The wind accelerates free nodes (12 m/s² a unit of wind); pinned nodes
// stay with their holder.
TEST_F(ClothMeshTest, TheWindPushesFreeNodesOnly) {
    auto cloth = Still(2, 2);
    cloth->PinNode(0, 0);
    cloth->SetWind(Vector3(0.5f, 0.0f, -1.0f));
    const float spf = 1.0f / float(View::FramesPerSecond());
    const float step = ClothMesh::kWindAcceleration * spf * spf;
    const Vector3 pinned = cloth->Node(0), free = cloth->Node(3);
    cloth->Step();
    EXPECT_FLOAT_EQ(cloth->World(0).x, pinned.x);
    EXPECT_FLOAT_EQ(cloth->World(0).z, pinned.z);
    EXPECT_NEAR(cloth->World(3).x, free.x + 0.5f * step, 1e-6f);
    EXPECT_NEAR(cloth->World(3).z, free.z - step, 1e-6f);
    // Having moved once, the node keeps its speed and gains another step.
    cloth->Step();
    EXPECT_NEAR(cloth->World(3).z, free.z - 3.0f * step, 1e-6f);
}

// Moving the cloth leaves pinned nodes alone and gives moved ones no speed.
TEST_F(ClothMeshTest, TransformingMovesOnlyFreeNodesWithoutSpeed) {
    auto cloth = Still(3, 3);
    cloth->PinNode(0, 0);
    const Vector3 pinned = cloth->Node(0), free = cloth->Node(4);
    Matrix44 move;
    move.m[3][0] = 10.0f, move.m[3][1] = 20.0f;
    cloth->TransformNodes(move);
    EXPECT_FLOAT_EQ(cloth->Node(0).x, pinned.x);
    EXPECT_FLOAT_EQ(cloth->Node(4).x, free.x + 10.0f);
    cloth->Step();
    EXPECT_FLOAT_EQ(cloth->World(4).x, free.x + 10.0f);
    EXPECT_FLOAT_EQ(cloth->World(4).y, free.y + 20.0f);
}

TEST_F(ClothMeshTest, StripsGoInBatchesOfSixtyOverlappingByTwo) {
    struct Case {
        uint32_t vertices, batches;
    } cases[] = {{4, 1}, {60, 1}, {61, 2}, {118, 2}, {119, 3}};
    for (const Case& c : cases) EXPECT_EQ(ClothMesh::BatchesFor(c.vertices), c.batches) << c.vertices;
    // Three rows of twenty: two strips of forty vertices.
    auto cloth = Still(3, 20);
    EXPECT_EQ(cloth->StripVertexCount(), 80u);
    EXPECT_EQ(cloth->BatchCount(), 2u);
}

// KAPPA, LAMBDA and NODE_MASS are needed, DAMPING keeps its value when
// left out; the mass scales the gravity step; a second load does nothing.
TEST_F(ClothMeshTest, PhysicsDocumentsSetTheStepOnce) {
    auto cloth = std::make_unique<ClothMesh>("flag.pim", "", 2, 2, nullptr, nullptr, 1.0f, 1.0f);
    const float before = cloth->gravityStep.y;
    test::Document doc("<PHYSICS><KAPPA>0.8</KAPPA><LAMBDA>0.3</LAMBDA><NODE_MASS>2</NODE_MASS></PHYSICS>");
    cloth->LoadPhysics(doc.Root(), "FlagPhysics.xml");
    EXPECT_FLOAT_EQ(cloth->kappa, 0.8f);
    EXPECT_FLOAT_EQ(cloth->damping, 1.0f);
    EXPECT_FLOAT_EQ(cloth->gravityStep.y, 2.0f * before);
    EXPECT_FLOAT_EQ(ClothLambda(), 0.3f);
    test::Document other("<PHYSICS><KAPPA>0.1</KAPPA><LAMBDA>0</LAMBDA><NODE_MASS>5</NODE_MASS>"
                         "<DAMPING>0.9</DAMPING></PHYSICS>");
    cloth->LoadPhysics(other.Root(), "FlagPhysics.xml");
    EXPECT_FLOAT_EQ(cloth->kappa, 0.8f);
    auto fresh = std::make_unique<ClothMesh>("flag.pim", "", 2, 2, nullptr, nullptr, 1.0f, 1.0f);
    test::Document missing("<PHYSICS><KAPPA>0.1</KAPPA><LAMBDA>0</LAMBDA></PHYSICS>");
    EXPECT_DEATH(fresh->LoadPhysics(missing.Root(), "FlagPhysics.xml"), "FlagPhysics.xml: NODE_MASS is missing");
}

// The count of cloths is a byte: the 256th stops naming its texture.
TEST_F(ClothMeshTest, TheTwoHundredAndFiftySixthClothStops) {
    std::vector<std::unique_ptr<ClothMesh>> cloths;
    for (uint32_t i = 0; i < ClothMesh::kMaxCloths; ++i) cloths.push_back(Still(2, 2));
    EXPECT_EQ(ClothCount(), 255);
    EXPECT_DEATH(Still(2, 2, 1.0f, 1.0f), "Cloth flag.pim: more than 255 cloths");
    cloths.clear();
    EXPECT_EQ(ClothCount(), 0);
}

// Only the cloths the clock allows step.
TEST_F(ClothMeshTest, TheClockAndTheFlagsDecideWhichClothsStep) {
    auto a = Still(2, 2), b = Still(2, 2);
    b->paused = true;
    EXPECT_EQ(UpdateAllCloths(), 1);
    SetClothClock([] { return false; });
    EXPECT_EQ(UpdateAllCloths(), 0);
    SetClothClock(nullptr);
}

// A clock that lets cloth held still take one asked step steps every cloth
// once, and the request is gone after that update.
TEST_F(ClothMeshTest, ASingleStepMovesHeldClothOnce) {
    auto a = Still(2, 2), b = Still(2, 2);
    SetClothClock([] { return IsClothSingleStepRequested(); });
    EXPECT_EQ(UpdateAllCloths(), 0);
    RequestClothSingleStep();
    EXPECT_EQ(UpdateAllCloths(), 2);
    EXPECT_FALSE(IsClothSingleStepRequested());
    EXPECT_EQ(UpdateAllCloths(), 0);
    SetClothClock(nullptr);
}

// Drawn through the cloth program into the chip, untextured, seen from the
// origin along +z: a 2 x 2 sheet ten ahead, 32 pixels a unit.
class ClothDrawTest : public ClothMeshTest {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        MakeVuMicroCodeLibraries();
        RegisterClothProgram();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        std::vector<std::unique_ptr<XmlFile>> docs;
        test::ParseInline(memory, docs,
                          "<SHADERS><SHADER><PLABEL>PreLit_Tex_NoSphereCulling</PLABEL><FILTER_LOAD/><RENDER_PASS>"
                          "<RENDERER>None</RENDERER><PRIM_FLAGS><PRIM>Triangle</PRIM><TME>Off</TME></PRIM_FLAGS>"
                          "</RENDER_PASS></SHADER></SHADERS>");
        ShaderManager::LoadShaders(std::move(docs.back()), "test.xml", "", nullptr);
        ShaderManager::GenerateIds();
    }
    void TearDown() override {
        ShaderManager::ReleaseDocuments();
        ShaderManager::ReleaseShaders();
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    int RowLit(uint32_t y) const {
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        int lit = 0;
        for (uint32_t x = 0; x < 640; ++x)
            lit += (platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                      uint32_t(frame >> 16 & 0x3F), x, y) & 0xFFFFFF) != 0;
        return lit;
    }
    void Draw(ClothMesh& cloth) {
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera;
        Matrix44 clip;
        clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
        Matrix44 screen;
        screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
        screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
        camera.matrices[CameraGraphics::kClipTest] = clip;
        camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
        list.AddCameraMatrices(camera);
        cloth.Draw(camera, list, nullptr, nullptr);
        SendRenderLists(list.Close(), nullptr, true);
    }
};

TEST_F(ClothDrawTest, TheSheetIsDrawnWhereItsNodesAre) {
    auto cloth = Still(3, 2);
    cloth->SetBaseColour(200, 100, 50);
    // Rows at heights 2, 1 and 0 (none below the ground); columns at x = -1
    // and 1; ten ahead: 64 pixels wide (32 a unit), 45 high (22.4 a unit) on
    // one side of the middle.
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 2; ++c) cloth->SetNode(r * 2 + c, Vector3(c == 0 ? -1.0f : 1.0f, 2.0f - float(r), 10.0f));
    cloth->Step();
    Draw(*cloth);
    for (uint32_t dy : {8u, 20u, 40u}) EXPECT_NEAR(RowLit(224 + dy) + RowLit(224 - dy), 64, 2) << dy;
    EXPECT_EQ(RowLit(224 + 50) + RowLit(224 - 50), 0);
    cloth->enabled = false;
    Draw(*cloth);
    EXPECT_EQ(RowLit(224 + 20) + RowLit(224 - 20), 0);
}

// A shadow-lit cloth takes half the sum of the stadium's light at its
// bounds' two corners when drawn (here one in the stand's shadow of light
// 64, one in full light); a streamer stays in full light.
TEST_F(ClothDrawTest, AShadowLitClothTakesTheStadiumsLightAtItsCorners) {
    ShadowMap2D map(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
    map.SetupGeneration(-20.0f, 0.0f, 20.0f, 20.0f);
    std::vector<uint8_t> bytes(size_t(ShadowMap2D::kWidth) * ShadowMap2D::kHeight, 255);
    for (int v = 0; v < ShadowMap2D::kHeight; ++v)
        for (int u = 0; u < ShadowMap2D::kWidth / 2; ++u) bytes[size_t(v) * ShadowMap2D::kWidth + size_t(u)] = 64;
    map.SetMap(bytes);
    for (bool shadowLit : {true, false}) {
        auto cloth = Still(2, 2);
        cloth->shadowLit = shadowLit;
        for (uint32_t n = 0; n < 4; ++n) cloth->SetNode(n, Vector3(n % 2 == 0 ? -5.0f : 5.0f, 2.0f - float(n / 2), 10.0f));
        cloth->Step();
        Draw(*cloth);
        EXPECT_NEAR(cloth->lightFactor, shadowLit ? 0.5f * (64.0f / 255.0f + 1.0f) : 1.0f, 1e-5f) << shadowLit;
    }
}

}  // namespace cloth_mesh_test
