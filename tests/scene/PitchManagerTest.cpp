#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/RigidMesh.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "scene/MeshRendererSetUp.h"
#include "scene/MeshRenderers.h"
#include "scene/stadium/PitchManager.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"

namespace pitch_manager_test {

// The 16th and 32nd matches since start-up take patterns 3 and 4; rain and
// snow turn the circular pattern into the diagonal one; the counter wraps.
TEST(PitchManager, StripePatternsByMatchCountAndWeather) {
    const struct {
        uint8_t counter;
        int32_t weather, pattern;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {2, 2, 1}, {2, 3, 1}, {2, 1, 2},
                 {15, 0, 3}, {15, 2, 3}, {31, 0, 4}, {30, 0, 0}, {29, 2, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PitchManager::StripePattern(c.counter, c.weather), c.pattern) << int(c.counter) << " " << c.weather;

    PitchManager::SetCounter(0);
    int32_t patterns[32];
    for (int32_t& p : patterns) p = PitchManager::LoadResources(0, 4, 1).pattern;
    EXPECT_EQ(patterns[15], 3);
    EXPECT_EQ(patterns[31], 4);
    EXPECT_EQ(PitchManager::GetCounter(), 0);
    PitchManager::SetCounter(2);
    const PitchManager::Choice rain = PitchManager::LoadResources(2, 4, 3);
    EXPECT_EQ(rain.pattern, 1);
    EXPECT_STREQ(rain.stripes[0], "PITCH_STRIPES_DIAG_NXNZ");
    EXPECT_EQ(rain.stripes[2], nullptr);
    EXPECT_EQ(rain.mud, 1);
    EXPECT_EQ(rain.wear, "PITCH_WEAR_MUD_3");
    EXPECT_STREQ(rain.markings, "PITCH_MARKINGS");
}

// A stadium of kind 2 gets grass only.
TEST(PitchManager, AGrassOnlyStadiumHasNoStripesOrMarkings) {
    PitchManager::SetCounter(2);
    const PitchManager::Choice c = PitchManager::LoadResources(0, PitchManager::kGrassOnlyKind, 2);
    for (const char* label : c.stripes) EXPECT_EQ(label, nullptr);
    EXPECT_EQ(c.markings, nullptr);
    EXPECT_EQ(c.wear, "PITCH_WEAR_DRY_2");
    EXPECT_EQ(c.mud, 0);
}

// In rain the wear fades from 70 before its start minute to 128 after its
// end minute; in dry weather it stays at the counter's level.
TEST(PitchManager, WearFadesOverTheMatchClock) {
    const PitchManager::WearFade rain = PitchManager::MakeWearFade(0, 2, 55, 99);
    EXPECT_EQ(rain.startMinute, 25.0f);
    EXPECT_EQ(rain.endMinute, 79.0f);
    const struct {
        int32_t minutes, seconds, intensity;
    } cases[] = {{0, 0, 70}, {25, 0, 70}, {52, 0, 99}, {79, 0, 128}, {90, 0, 128}, {51, 30, 98}};
    for (const auto& c : cases)
        EXPECT_EQ(rain.Intensity(c.minutes, c.seconds), c.intensity) << c.minutes << ":" << c.seconds;
    const int32_t steady[4] = {60, 80, 110, 110};
    for (uint8_t counter = 0; counter < 4; ++counter) {
        const PitchManager::WearFade dry = PitchManager::MakeWearFade(counter, 0, 0, 0);
        EXPECT_EQ(dry.Intensity(0, 0), steady[counter]);
        EXPECT_EQ(dry.Intensity(90, 0), steady[counter]);
    }
}

// The grass texture's K follows the current camera's focal length from
// -9.0 at 4 (and below) to -10.25 at 20 (and above); L stays 0.
TEST(PitchManager, GrassLevelOfDetailFollowsTheFocalLength) {
    const struct {
        float drive, k;
    } cases[] = {{4.0f, -9.0f}, {20.0f, -10.25f}, {12.0f, -9.625f}, {2.0f, -9.0f}, {35.0f, -10.25f},
                 {std::numeric_limits<float>::quiet_NaN(), -9.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(PitchManager::GrassLodK(c.drive), c.k) << c.drive;
    PitchManager::SetLodSource([] { return 20.0f; });
    PitchManager::UpdateGrassLod();
    EXPECT_EQ(PitchManager::GrassLodK16(), -164);
    EXPECT_EQ(PitchManager::GrassLodL(), 0);
    PitchManager::SetLodSource([] { return 3.5f; });
    PitchManager::UpdateGrassLod();
    EXPECT_EQ(PitchManager::GrassLodK16(), -144);
    PitchManager::SetLodSource(nullptr);
}

// The pitch's renderers over one triangle (pixels (280, 196), (360, 196),
// (280, 252) from the camera at the origin looking along +z), drawn by our
// chip on black.
class PitchRenderersTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        ResetFogState();
        PimImage p;
        p.width = p.height = 16;
        p.clutCount = 0;
        p.translucency = 1;
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (size_t i = 0; i < texels.size(); i += 4)
            texels[i] = 200, texels[i + 1] = 100, texels[i + 2] = 50, texels[i + 3] = 0x80;
        p.levels = {texels};
        test::AddPermanentTexture(memory, "tile.pim", p);
        TexManager::FlushTextureUploads();
        MakeVuMicroCodeLibraries();
        RegisterMeshPrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        RegisterSceneMeshRenderers();
        // The pitch's shaders as the game's are, without fog.
        std::string text = "<SHADERS>";
        for (const char* kind : {"PitchGrassPattern_Rsm", "PitchMarkings_Rsm", "PitchWear_Rsm", "Ground_Rsm"})
            text += std::string("<SHADER><PLABEL>") + kind + "</PLABEL><FILTER_LOAD/><GFX_RESOURCE>" + kind +
                    "</GFX_RESOURCE><RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>"
                    "<TEXTURE><LOAD_FILE>tile.pim</LOAD_FILE><TCC>Rgb</TCC></TEXTURE>"
                    "<PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><FGE>Off</FGE></PRIM_FLAGS>"
                    "<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * As ) + Cd</FORMULA></ALPHA_BLEND>"
                    "<TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER>";
        // The ground's state on a day without rain: no blending.
        text += "<SHADER><PLABEL>GroundForceOpaque</PLABEL><FILTER_LOAD/><RENDER_PASS>"
                "<RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>"
                "<TEXTURE><LOAD_FILE>tile.pim</LOAD_FILE><TCC>Rgb</TCC></TEXTURE>"
                "<PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><FGE>Off</FGE></PRIM_FLAGS>"
                "<ALPHA_BLEND><FORMULA>Cv = (( Cs - 0 ) * Fix ) + 0</FORMULA><FIX>1.0</FIX></ALPHA_BLEND>"
                "<TRANSLUCENCY><TYPE>Opaque</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER>";
        test::LoadInlineShaders(memory, text + "</SHADERS>");
        ShaderManager::GenerateIds();
    }
    void TearDown() override {
        for (int k = 0; k < RigidMesh::kKinds; ++k) RigidMesh::SetSceneRenderer(uint16_t(k), nullptr);
        test::ReleaseRenderState();
    }
    static constexpr int16_t kAhead[3][3] = {{-100, -100, 800}, {-100, 100, 800}, {100, -100, 800}};
    // One triangle whose vertices have the colour, as a mesh block in the
    // arena.
    char* Triangle(const uint8_t colour[4], const int16_t (&corners)[3][3] = kAhead) {
        mesh::Stream pos{mesh::kPositions, {}}, col{mesh::kColours, {}}, st{mesh::kTexCoords, {}};
        for (const auto& c : corners) {
            for (int16_t v : c) pos.elements.insert(pos.elements.end(), {uint8_t(v), uint8_t(uint16_t(v) >> 8)});
            col.elements.insert(col.elements.end(), colour, colour + 4);
            st.elements.insert(st.elements.end(), {0, 2, 0, 2});
        }
        mesh::MeshBlockWriter w("tile.pim");
        w.AddBatch({pos, col, st}, 3);
        const std::vector<uint8_t>& bytes = w.Bytes();
        char* at = reinterpret_cast<char*>(memory.Alloc(bytes.size(), 16));
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }
    std::unique_ptr<Renderer> Make(uint16_t kind, const char* shader, char* block) {
        const XmlNode* subMesh = test::ParseInline(
            memory, docs, std::string("<SUB_MESH><SHADER_REF><SHADER_NAME>") + shader + "</SHADER_NAME></SHADER_REF></SUB_MESH>");
        return std::unique_ptr<Renderer>(RigidMesh::MakeRenderer(kind, subMesh, "", block, nullptr, shader));
    }
    // The block's vertex colours, each as a little-endian word.
    static std::vector<uint32_t> Colours(char* block) {
        std::vector<uint32_t> out;
        uint8_t* packets = mesh::Packets(block);
        for (uint32_t at = 0; at < mesh::PacketBytes(block);) {
            const uint32_t code = platform::ReadU32LE(packets + at);
            if (mesh::CodeCommand(code) == mesh::kColours)
                for (uint32_t i = 0; i < mesh::CodeNum(code); ++i) out.push_back(platform::ReadU32LE(packets + at + 4 + 4 * i));
            at += mesh::CodeStride(code);
        }
        return out;
    }
    // Draws on a cleared screen; the red of a pixel inside the triangle.
    int DrawnRed(Renderer& r, void* data) {
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera = test::AheadCamera();
        list.AddCameraMatrices(camera);
        list.AddClipMatrices(camera);
        AddFogParams(list);
        r.Draw(camera, list, nullptr, data);
        SendRenderLists(list.Close(), nullptr, true);
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        return int(platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                     uint32_t(frame >> 16 & 0x3F), 290, 205) & 0xFF);
    }

    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
};

// A stripe's grey becomes its alpha; a marking's colour becomes plain grey
// keeping bits 8 and 16.
TEST_F(PitchRenderersTest, StripesTakeTheirGreyAsAlphaAndMarkingsTurnGrey) {
    const uint8_t stripe[4] = {30, 60, 91, 7};
    char* block = Triangle(stripe);
    auto pattern = Make(10, "PitchGrassPattern_Rsm", block);
    ASSERT_NE(dynamic_cast<PitchGrassPatternRsm*>(pattern.get()), nullptr);
    for (uint32_t c : Colours(block)) EXPECT_EQ(c, 0x3C5B3C1Eu);  // alpha (30 + 60 + 91) / 3 = 60
    const uint8_t marking[4] = {0x12, 0x35, 0x57, 0x10};  // bit 8 set, bit 16 set
    char* lines = Triangle(marking);
    auto markings = Make(11, "PitchMarkings_Rsm", lines);
    ASSERT_NE(dynamic_cast<PitchMarkingsRsm*>(markings.get()), nullptr);
    for (uint32_t c : Colours(lines)) EXPECT_EQ(c, 0x80818180u);
    EXPECT_GT(DrawnRed(*markings, nullptr), 190);  // the texture's red at full alpha
}

// The worn turf's alpha is its kept alpha times the intensity / 128: none
// at 0, half at 64, all at 128 (and beyond, clamped); drawn over black.
TEST_F(PitchRenderersTest, TheWearFadesWithItsIntensity) {
    const uint8_t worn[4] = {128, 128, 128, 100};
    char* block = Triangle(worn);
    auto wear = Make(12, "PitchWear_Rsm", block);
    ASSERT_NE(dynamic_cast<PitchWearRsm*>(wear.get()), nullptr);
    PitchWearInstanceData data;
    const struct {
        int32_t intensity;
        uint32_t alpha;
    } cases[] = {{0, 0}, {64, 50}, {128, 100}, {300, 100}, {-5, 0}};
    int red[5] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        data.intensity = cases[i].intensity;
        red[i] = DrawnRed(*wear, &data);
        for (uint32_t c : Colours(block)) EXPECT_EQ(c >> 24, cases[i].alpha) << cases[i].intensity;
    }
    EXPECT_EQ(red[0], 0);
    EXPECT_GT(red[2], 140);
    EXPECT_NEAR(red[1], red[2] / 2, 2);
    EXPECT_EQ(red[3], red[2]);
    EXPECT_EQ(red[4], 0);
}

// The reflection fades with height: red 76 on the ground, none from 92
// up, the lowest bits of green and blue kept; the draw's random offset
// (0 by default) changes nothing.
TEST_F(PitchRenderersTest, TheGroundReflectionFadesWithHeight) {
    EXPECT_EQ(GroundReflectionRsm::FadedColour(0, 0), 76);
    EXPECT_EQ(GroundReflectionRsm::FadedColour(0, 999), 76);
    EXPECT_EQ(GroundReflectionRsm::FadedColour(92, 0), 0);
    EXPECT_EQ(GroundReflectionRsm::FadedColour(-500, 0), 0);
    EXPECT_EQ(GroundReflectionRsm::FadedColour(46, 0), 38);
    const uint8_t colour[4] = {10, 21, 33, 128};
    const int16_t corners[3][3] = {{-100, 0, 800}, {-100, 46, 800}, {100, 92, 800}};
    char* block = Triangle(colour, corners);
    auto reflection = Make(13, "PitchWear_Rsm", block);
    ASSERT_NE(dynamic_cast<GroundReflectionRsm*>(reflection.get()), nullptr);
    EXPECT_EQ(Colours(block), (std::vector<uint32_t>{0x804D4D4Cu, 0x80272726u, 0x80010100u}));
}

// The ground is blended (its reflection shows through) only in the rain;
// any other day it is drawn opaque in its own texture.
TEST_F(PitchRenderersTest, TheGroundIsOpaqueUnlessItRains) {
    const uint8_t faint[4] = {128, 128, 128, 32};
    char* block = Triangle(faint);
    auto ground = Make(14, "Ground_Rsm", block);
    auto* rsm = dynamic_cast<GroundRsm*>(ground.get());
    ASSERT_NE(rsm, nullptr);
    GroundRsm::SetWeather(GroundRsm::kRain);
    EXPECT_EQ(rsm->DrawnShader(), rsm->GetShader());
    const int rain = DrawnRed(*ground, nullptr);
    GroundRsm::SetWeather(0);
    EXPECT_EQ(rsm->DrawnShader(), ShaderManager::ResolveShaderRef(GroundRsm::kOpaqueShader));
    const int dry = DrawnRed(*ground, nullptr);
    EXPECT_GT(dry, 190);
    EXPECT_LT(rain, dry / 2);
    EXPECT_GT(rain, 0);
}

}  // namespace pitch_manager_test
