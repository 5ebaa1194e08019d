#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "render/FrameBuffer.h"
#include "render/HardSkinned.h"
#include "render/LightSet.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "render/ShaderManager.h"
#include "render/ShadowMap2D.h"
#include "render/SoftSkinned.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"

namespace shadow_map_2d_test {

// A map over (-20, 0)-(20, 20) m whose half at x < 0 gets light 64.
void HalfInShadow(ShadowMap2D& map) {
    map.SetupGeneration(-20.0f, 0.0f, 20.0f, 20.0f);
    std::vector<uint8_t> bytes(size_t(ShadowMap2D::kWidth) * ShadowMap2D::kHeight, 255);
    for (int v = 0; v < ShadowMap2D::kHeight; ++v)
        for (int u = 0; u < ShadowMap2D::kWidth / 2; ++u) bytes[size_t(v) * ShadowMap2D::kWidth + size_t(u)] = 64;
    map.SetMap(bytes);
}

float Float(const uint8_t* p) {
    const uint32_t bits = platform::ReadU32LE(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The match's graph and shaders from the sample disc: the map is filed on
// the graph's "InitShadowMapNode" and drawn by the host chip with the two
// shadow-map shaders' states, as it is outside the graph; closing the
// manager lets the graph, its node and camera go.
TEST(ShadowMapManager, DrawsTheMapThroughItsGraphAndClosesIt) {
    test::SampleDisc::Mount();
    ShaderManager::LoadShaders("globalshaders.xml", "resources\\", "InGame");
    ShaderManager::GenerateIds();
    test::InitDrawingTest();
    FrameBuffer screen(0, 640, 512, platform::kPsmCt32, false, false);
    for (bool manager : {true, false}) {
        if (manager) ShadowMapManager::Init("shadowmaprendergraph.xml", "resources\\", nullptr);
        ASSERT_EQ(ShadowMapManager::IsSetUp(), manager);
        EXPECT_EQ(ShadowMapManager::Node() != nullptr, manager);
        platform::Gs().Reset();
        ShadowMap2D map(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
        map.SetupGeneration(-10.0f, -5.0f, 10.0f, 5.0f);
        map.AddTriangle({-10.0f, 0.0f, -10.0f}, {-5.0f, -5.0f, 5.0f}, 64);
        map.AddTriangle({0.0f, 0.0f, -10.0f}, {-5.0f, 5.0f, 5.0f}, 64);
        map.Generate(&screen);
        EXPECT_EQ(map.DrawnThroughGraph(), manager);
        EXPECT_NE(map.GetShaderId(), 0);
        EXPECT_EQ(map.Darkest(), 64);
        EXPECT_NEAR(map.SampleLight(-5.0f, 0.0f, true), 64.0f / 255.0f, 1e-6f) << manager;
        EXPECT_NEAR(map.SampleLight(5.0f, 0.0f, true), 1.0f, 1e-6f) << manager;
        // The camera stands over the map's centre.
        if (manager) {
            EXPECT_FLOAT_EQ(ShadowMapManager::Camera()->GetPosition().y, 100.0f);
        }
        ShadowMapManager::Close();
        EXPECT_EQ(ShadowMapManager::Graph(), nullptr);
        EXPECT_EQ(References::ResolvePossiblyNullReference("InitShadowMapNode", References::REF_RENDER_NODE), nullptr);
    }
    platform::SetDmaSink(nullptr);
    THeap::Free();
    FreePHeap();
    ShaderManager::ReleaseDocuments();
    ShaderManager::ReleaseShaders();
}

// A skinned character's lighting block takes the map's light where he
// stands: darkened in the stand's shadow, full outside it, full for a chain
// built once to be kept, and full again once the map is gone.
TEST(ShadowMapLighting, SkinnedCharactersAreDarkenedInTheStandsShadow) {
    MakeVuMicroCodeLibraries();
    test::TestHeapBlocks memory;
    test::Document doc("<SETS><LIGHT_SET><PLABEL>S</PLABEL><AMBIENT_COLOUR>0.2, 0.2, 0.2</AMBIENT_COLOUR>"
                       "<LIGHT><TYPE>Directional</TYPE><DIRECTION>0, -1, 0</DIRECTION>"
                       "<DIFFUSE_COLOUR>1.0, 0.5, 0.25</DIFFUSE_COLOUR></LIGHT></LIGHT_SET></SETS>",
                       "lights.xml");
    LightSet lights(doc.Root()->FirstChild(), "lights.xml");
    auto* joints = reinterpret_cast<Matrix44*>(memory.Alloc(2 * 4 * sizeof(Matrix44), 64));
    for (int i = 0; i < 8; ++i) joints[i] = Matrix44();
    Matrix44* base = joints;
    int32_t index = 0, perBuffer = 4;
    SkinJointStore store{&base, &index, &perBuffer};
    CameraGraphics camera;
    uint8_t* buffer = memory.Alloc(4096, 64);
    // The colour block's first light's red after the transform (13
    // quadwords) and the block's tag and directions (5).
    const auto red = [&](auto& binding, float x) {
        binding.position[0] = x, binding.position[2] = 10.0f;
        DmaStream stream(buffer, buffer + 4096);
        binding.BuildFrame(camera, stream);
        return Float(buffer + 16 + 18 * 16);
    };
    const auto expected = [&](float level) {
        Matrix44 directions, colours;
        GetLightingMatrices(lights, Vector3(0, 0, 10, 1), &directions, &colours, level);
        return colours.m[0][0];
    };
    auto map = std::make_unique<ShadowMap2D>(ShadowMap2D::kWidth, ShadowMap2D::kHeight, ShadowMap2D::kModeLight);
    HalfInShadow(*map);
    const float shade = 64.0f / 255.0f;
    ASSERT_LT(expected(shade), expected(1.0f));
    HardSkinBinding hard(nullptr, nullptr, &lights, 3, &store);
    SoftSkinBinding soft(nullptr, nullptr, &lights, 3, &store, joints, 0);
    EXPECT_FLOAT_EQ(red(hard, -5.0f), expected(shade));
    EXPECT_FLOAT_EQ(red(hard, 5.0f), expected(1.0f));
    EXPECT_FLOAT_EQ(red(soft, -5.0f), expected(shade));
    EXPECT_FLOAT_EQ(red(soft, 5.0f), expected(1.0f));
    hard.mode = 2;
    EXPECT_FLOAT_EQ(red(hard, -5.0f), expected(1.0f));
    map.reset();
    EXPECT_FLOAT_EQ(red(soft, -5.0f), expected(1.0f));
}

}  // namespace shadow_map_2d_test
