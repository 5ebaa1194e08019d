/*
 * Tests figures and props placed around the pitch, from the choice of detail level to the pixels
 * they leave on screen. The first tests call static helpers of WalkOnManager with plain numbers
 * and a squad in the global match data. The manager test then builds groups from XML, which find
 * their places through locators that its fixture has registered by label in References. The
 * drawing tests turn mesh text into a mesh, place it, and check its bounds. One of them also sends
 * the display list and reads the frame buffer back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "data/MatchData.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/Locator.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/RigidMesh.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "render/ShaderManager.h"
#include "scene/stadium/WalkOnEntity.h"
#include "scene/stadium/CutsceneObjectEntity.h"
#include "scene/stadium/WalkOnManager.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tests/core/DiscFixture.h"
#include "tools/mkprim/MeshText.h"

namespace walk_on_manager_test {

// Distances are tried in the order none, low, high, and a 0 in the first two counts as not set.
// With 6000, 3000, 0 a figure at 4000 fails the first, reaches the second and gets kLow. With 0,
// 0, 200 one at 1000 gets kHigh, where a 0 taken as a real distance would have given kNothing.
TEST(WalkOnLevels, TheFirstSetDistanceWithinReachElseByTheHighDistance) {
    struct Case {
        float none, low, high, d, s;
        int32_t level;
    };
    // The limit itself is within reach: with high at 200, a distance of 150 draws nothing and 200
    // draws kHigh. With no distance set at all, the last row, the figure is kHigh even at 5.
    const Case cases[] = {
        {6000, 3000, 0, 4000, 0, WalkOnEntity::kLow},   {6000, 3000, 0, 7000, 0, WalkOnEntity::kNothing},
        {6000, 3000, 0, 100, 0, WalkOnEntity::kHigh},   {6000, 3000, 0, 4500, 1000, WalkOnEntity::kLow},
        {0, 0, 200, 150, 0, WalkOnEntity::kNothing},    {0, 0, 200, 200, 0, WalkOnEntity::kHigh},
        {0, 0, 200, 1000, 0, WalkOnEntity::kHigh},      {0, 0, 0, 5, 0, WalkOnEntity::kHigh},
    };
    for (const Case& c : cases) {
        const float distances[3] = {c.none, c.low, c.high};
        EXPECT_EQ(WalkOnManager::ChooseLevel(distances, c.d, c.s), c.level)
            << c.none << " " << c.low << " " << c.high << " at " << c.d << " - " << c.s;
    }
}

// The caller owns the counter, which NextSubstituteRace advances through the entries after the
// first eleven and wraps at the end of the squad. Here that gives entries 11, 12 and 11 again, so
// races 2, 5, 2.
TEST(WalkOnSubstitutes, ThreeWalkOnsOfASquadOfThirteenTakeEntriesElevenTwelveEleven) {
    // Team 0's bench reads the second team's squad.
    StaticTeamData& squad = gMatchData.Team(1);
    for (int i = 0; i < 13; ++i) squad.players[i].playerId = int16_t(100 + i);
    // The high nibble 3 must not reach the result: 0x32 has to come out as 2, not as a number
    // beyond the table.
    squad.players[11].likeness.bytes[1] = 0x32;  // race 2 in the low bits
    squad.players[12].likeness.bytes[1] = 5;
    int32_t counter = 0;
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 2);
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 5);
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 2);
    EXPECT_STREQ(WalkOnManager::SubstituteFace(5), "SUB_FACE_ORIENTAL");
    // A race beyond the table, and a squad without substitutes, give 0.
    squad.players[11].likeness.bytes[1] = 9;
    // Three calls have moved the counter on, so the next would read entry 12 and its race 5.
    // Starting again at 0 makes the call read entry 11, which now holds 9.
    counter = 0;
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(0, counter), 0);
    int32_t other = 0;
    EXPECT_EQ(WalkOnManager::NextSubstituteRace(1, other), 0);
    // The match data is global, so the squad is put back to its defaults before later tests can
    // see it.
    gMatchData.Team(1) = StaticTeamData();
    // The whole string is compared, including the spelling MANGER. Team 0 gives the ending A and
    // team 1 the B, and for substitutes the last argument becomes the number, as in SUBB_2.
    EXPECT_EQ(WalkOnManager::BenchModelName(WalkOnManager::kManager, 0, 0, 0), "MANGER_SUIT_A");
    EXPECT_EQ(WalkOnManager::BenchModelName(WalkOnManager::kManager, 1, 9, 0), "MANAGER_PUFFER_B");
    EXPECT_EQ(WalkOnManager::BenchModelName(WalkOnManager::kSubstitutes, 1, 0, 2), "SUBB_2");
}

// Supplies a mounted disc and two registered locators. m_made owns the locators, while References
// is handed only their addresses.
class WalkOnManagerTest : public testing::Test {
protected:
    void SetUp() override {
        m_disc.WritePack({{"placeholder.bin", PatternBytes(16, 1)}});
        m_disc.Mount();
        // Each PTH number is the bit pattern of a 32-bit float in hex: 447A0000 is 1000, 45610000
        // is 3600, and a leading C in place of the 4 makes it negative. T_TOUCHLINE has two points
        // and so yields two walk-ons.
        m_locators = std::make_unique<test::Document>(
            "<Locators>"
            "<LOCATOR><LABEL>T_TOUCHLINE</LABEL><NUM>2</NUM><PTH>00000000,00000000,45610000</PTH>"
            "<PTH>447A0000,00000000,45610000</PTH></LOCATOR>"
            "<LOCATOR><LABEL>T_BENCH</LABEL><NUM>1</NUM><PTH>C47A0000,00000000,C5610000</PTH></LOCATOR>"
            "</Locators>");
        XmlNodeList list;
        m_locators->Root()->SelectNodes("LOCATOR", list);
        while (const XmlNode* element = list.NextNode()) {
            m_made.push_back(std::make_unique<Locator>(element, "locators.xml"));
            References::AddLabel(m_made.back()->Label(), References::kLocator, m_made.back().get());
        }
    }
    void TearDown() override {
        // The labels must go while the locators still exist, since m_made is destroyed after
        // TearDown and the table would otherwise keep dangling addresses.
        for (const auto& l : m_made) References::DeleteLabel(l->Label(), References::kLocator);
    }
    DiscFixture m_disc;
    std::unique_ptr<test::Document> m_locators;
    std::vector<std::unique_ptr<Locator>> m_made;
};

// Lost is dropped because its locator is unknown, so the group indices are 0 for Stewards, 1 for
// Manager and 2 for Odd. Entities are numbered straight through the groups: 0 and 1 are the
// stewards, 2 the manager, 3 the odd one.
TEST_F(WalkOnManagerTest, GroupsPlaceWalkOnsAndTheBenchHidesOnce) {
    test::Document walkOns(
        "<WalkOns>"
        "<Lost><LOCATOR label=\"NOWHERE\"/></Lost>"
        "<Stewards><LOCATOR label=\"T_TOUCHLINE\"/><HIGH_MESH label=\"STEWARD\"/>"
        "<LOD_DIST none=\"6000\" low=\"3000\" high=\"0\"/></Stewards>"
        "<Manager><LOCATOR label=\"T_BENCH\"/><SPECIAL type=\"MANAGER\" team=\"1\"/></Manager>"
        "<Odd><LOCATOR label=\"T_BENCH\"/><SPECIAL type=\"mascot\" team=\"0\"/></Odd>"
        "</WalkOns>");
    testing::internal::CaptureStdout();
    WalkOnManager manager(walkOns.Root());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("no locator NOWHERE, skipped"), std::string::npos) << log;
    ASSERT_EQ(manager.GetGroupCount(), 3);
    // Two touchline points plus one bench point for each of the other two groups: 2 + 1 + 1.
    EXPECT_EQ(manager.GetEntityCount(), 4);
    EXPECT_EQ(manager.GetGroup(0).distances[0], 6000.0f);
    EXPECT_EQ(manager.GetGroup(1).kind, WalkOnManager::kManager);
    EXPECT_EQ(manager.GetGroup(1).team, 1);
    // An unknown role is a generic group.
    EXPECT_EQ(manager.GetGroup(2).kind, WalkOnManager::kGeneric);
    // Row 3 of the matrix holds the position, here the x of the second touchline point.
    EXPECT_EQ(manager.GetEntity(1)->World().m[3][0], 1000.0f);
    EXPECT_EQ(manager.GetEntity(2)->World().m[3][2], -3600.0f);

    testing::internal::CaptureStdout();
    manager.DisableBench();
    // Disabling is a state and not a count: after two calls, a single ReEnableBench shows the
    // bench again.
    manager.DisableBench();
    EXPECT_TRUE(manager.GetEntity(2)->IsHidden());
    EXPECT_FALSE(manager.GetEntity(0)->IsHidden());
    // This entity stands at the same T_BENCH locator as the manager but belongs to a generic
    // group, so the group's kind decides what is hidden, not the place.
    EXPECT_FALSE(manager.GetEntity(3)->IsHidden());
    manager.ReEnableBench();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(manager.IsBenchDisabled());
    EXPECT_FALSE(manager.GetEntity(2)->IsHidden());
}

// ---------------------------------------------------------------- drawn

uint32_t Pixel(uint32_t x, uint32_t y) {
    // The low nine bits of the frame value are the buffer's base in 2048-word pages. Times 32
    // gives 64-word blocks, so page 70 is block 2240. Bits 16 to 21 are the width in units of 64
    // pixels. The mask drops alpha, so 0 means black whatever the alpha is.
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                             uint32_t(frame >> 16 & 0x3F), x, y) &
           0xFFFFFF;
}

// Prepares the renderer with a single shader, PreLit, which every mesh from Figure names. The
// fixture's memory and docs outlive the meshes, which are locals of the test bodies.
class WalkOnDrawTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        test::InitVuPrograms();
        ResetFogState();
        test::LoadInlineShaders(memory,
                                "<SHADERS><SHADER><PLABEL>PreLit</PLABEL><FILTER_LOAD/><GFX_RESOURCE>PreLit_Rsm"
                                "</GFX_RESOURCE><RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Scissor_Fog</RENDERER>"
                                "<PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><TME>Off</TME><FGE>Off</FGE></PRIM_FLAGS>"
                                "</RENDER_PASS></SHADER></SHADERS>");
        ShaderManager::GenerateIds();
    }
    void TearDown() override {
        test::ReleaseRenderState();
    }
    // A figure as the disc stores it: metres written in centimetres, read
    // back through the resource's SCALE of 100.
    std::unique_ptr<RigidMesh> Figure(const char* text, int scale = 100) {
        mkprim::MeshDesc desc;
        std::vector<uint8_t> prim;
        std::string error;
        EXPECT_TRUE(mkprim::ParseMeshText(text, "figure", &desc, &error)) << error;
        EXPECT_TRUE(mkprim::WritePrim(desc, &prim, &error)) << error;
        // The bytes move to the fixture's heap because the mesh is given their address and the
        // prim vector ends with this function.
        char* at = reinterpret_cast<char*>(memory.Alloc(prim.size(), 16));
        std::memcpy(at, prim.data(), prim.size());
        // The scale here must equal the one in the mesh text. With 100, a height of 1.8 is stored
        // as 180 and read back as 1.8.
        const XmlNode* element = test::ParseInline(
            memory, docs,
            "<PRIM_MESH><SCALE>" + std::to_string(scale) + "," + std::to_string(scale) + "," + std::to_string(scale) +
                "</SCALE><SUB_MESH><SHADER_REF><SHADER_NAME>PreLit</SHADER_NAME></SHADER_REF></SUB_MESH></PRIM_MESH>");
        return std::make_unique<RigidMesh>(element, at, uint32_t(prim.size()), false, "figure.prim", "");
    }
    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
};

// A figure 1.8 m tall and 0.4 m wide standing 10 m ahead of the camera
// covers a column of about 13 x 40 pixels below the centre, and its box is
// its own size where it stands. Drawn in the mesh's stored units it stood a
// hundred times that, around the camera, and covered the whole picture.
TEST_F(WalkOnDrawTest, AFigureStandsAtItsOwnHeightWhereItsLocatorIs) {
    std::unique_ptr<RigidMesh> mesh =
        Figure("scale 100\nsubmesh person -\ncolour 200 40 40 128\nbox -0.2 0 -0.1 0.2 1.8 0.1\n");
    Matrix44 place;
    place.m[3][2] = 10.0f;
    RenderGraphLeaf node("WalkOnTestNode", RenderGraphLeaf::kUnsorted);
    WalkOnEntity walkOn(place, 0, mesh.get(), nullptr, &node, nullptr);
    walkOn.SetLevel(WalkOnEntity::kHigh);
    const ::Box& box = walkOn.Bounds();
    float top = -1e9f, bottom = 1e9f;
    for (int i = 0; i < ::Box::kCorners; ++i) {
        top = std::max(top, box.Corner(i).y);
        bottom = std::min(bottom, box.Corner(i).y);
        // The box is 0.1 deep either way around z = 10, which the tolerance of 0.11 just admits.
        EXPECT_NEAR(box.Corner(i).z, 10.0f, 0.11f) << i;
    }
    EXPECT_NEAR(top - bottom, 1.8f, 1e-3f);

    DrawList list;
    test::OpenClearedScreenList(list);
    CameraGraphics camera = test::AheadCamera();
    list.AddCameraMatrices(camera);
    list.AddClipMatrices(camera);
    AddFogParams(list);
    // Without this check an empty list would skip the loop, and the failure would show only as
    // missing pixels.
    ASSERT_FALSE(walkOn.Instances(WalkOnEntity::kHigh).empty());
    for (const auto& instance : walkOn.Instances(WalkOnEntity::kHigh)) instance->Draw(camera, list, nullptr, nullptr);
    SendRenderLists(list.Close(), nullptr, true);
    int drawn = 0;
    // Looks at 320 x 224 = 71680 samples, so a figure filling the picture would far exceed the
    // upper bound of 200.
    for (uint32_t y = 0; y < 448; y += 2)
        for (uint32_t x = 0; x < 640; x += 2) drawn += Pixel(x, y) != 0;
    EXPECT_NE(Pixel(320, 240), 0u);
    EXPECT_EQ(Pixel(320, 200), 0u);  // above the head
    // About 13 pixels wide around x = 320, the figure ends near 327, well short of 340.
    EXPECT_EQ(Pixel(340, 240), 0u);  // beside the figure
    EXPECT_GT(drawn, 60);
    EXPECT_LT(drawn, 200);  // every second pixel each way: 13 x 40 / 4
}

// A cut-scene prop is drawn like a walk-on, through its mesh's rescale,
// turned by the part's angles, at its place in metres: a card 7 x 10 cm
// turned a quarter round about y shows its edge along x. Hidden, it is
// culled and files nothing; a kind without a mesh keeps its box.
TEST_F(WalkOnDrawTest, ACutscenePropIsItsMeshTurnedAtItsPlace) {
    std::unique_ptr<RigidMesh> mesh =
        Figure("scale 1000\nsubmesh card -\ncolour 200 20 20 128\nbox -0.035 -0.05 -0.004 0.035 0.05 0.004\n",
               1000);
    RenderGraphLeaf node("EntityNode", RenderGraphLeaf::kUnsorted);
    // The props are given no node as an argument. The label is registered before the first is
    // built and removed after the block has destroyed them.
    References::AddLabel("EntityNode", References::REF_RENDER_NODE, &node);
    {
        CutsceneObjectEntity card("REDCARDPRIM", CutsceneObjectEntity::kRedCard, mesh.get());
        EXPECT_EQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kRedCard], &card);
        ASSERT_EQ(card.Mesh(), mesh.get());
        // The place is in centimetres and the angles in radians, so this is (3, 1.5, -0.2) m with
        // a quarter turn about y.
        card.SetPlace(Vector3(300.0f, 150.0f, -20.0f, 1.0f), Vector3(0.0f, 1.5707963f, 0.0f, 0.0f));
        card.Update();
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (int i = 0; i < ::Box::kCorners; ++i) {
            const float v[3] = {card.Volume().Corner(i).x, card.Volume().Corner(i).y, card.Volume().Corner(i).z};
            for (int c = 0; c < 3; ++c) low[c] = std::min(low[c], v[c]), high[c] = std::max(high[c], v[c]);
        }
        // The turn swaps the card's half width and half thickness: x is 3 ± 0.004, y is 1.5 ± 0.05
        // and z is -0.2 ± 0.035.
        const float expected[3][2] = {{2.996f, 3.004f}, {1.45f, 1.55f}, {-0.235f, -0.165f}};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(low[c], expected[c][0], 5e-4f) << c;
            EXPECT_NEAR(high[c], expected[c][1], 5e-4f) << c;
        }
        CameraGraphics camera;
        ViewPort viewport{&View::m_instance};
        // Nothing has called SetShown yet, so a new prop starts hidden.
        EXPECT_EQ(card.CullTest(viewport, camera), ZelEntity::kCulled);
        card.SubmitRenderInstances();
        EXPECT_EQ(card.Submissions(), 0u);
        card.SetShown(true);
        card.SubmitRenderInstances();
        EXPECT_EQ(card.Submissions(), 1u);
        CutsceneObjectEntity bag("PHYSIO_BAG", CutsceneObjectEntity::kPhysioBag, nullptr);
        bag.Update();
        EXPECT_EQ(bag.Mesh(), nullptr);
        EXPECT_NEAR(bag.Box().high.x - bag.Box().low.x, 0.4f, 1e-5f);
    }
    // The closing brace above destroyed the card, and its slot in the instance table must be empty
    // again.
    EXPECT_EQ(CutsceneObjectEntity::m_apobInstances[CutsceneObjectEntity::kRedCard], nullptr);
    References::DeleteLabel("EntityNode", References::REF_RENDER_NODE);
}

}  // namespace walk_on_manager_test
