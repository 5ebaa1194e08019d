#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/Xml.h"
#include "gfx/PimWriter.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/RenderGraph.h"
#include "render/Renderer.h"
#include "render/ShaderManager.h"
#include "render/View.h"
#include "scene/stadium/FlashEntity.h"
#include "scene/stadium/FlashRenderer.h"
#include "scene/stadium/FogEntity.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tools/xmlc/XmlCompiler.h"

namespace flash_and_fog_draw_test {

// A camera 3 m above the origin looking straight down: (x, z) metres on
// the ground on pixel (320 + 320 x / 3, 224 + 224 z / 3).
CameraGraphics TopDownCamera() {
    CameraGraphics camera;
    camera.SetNearFar(0.1f, camera.FarDistance());
    Matrix44 clip;
    clip.m[1][1] = 0, clip.m[2][2] = 0;
    clip.m[2][1] = 1;
    clip.m[1][3] = -1, clip.m[3][3] = 3;
    clip.m[3][2] = 1;
    Matrix44 screen;
    screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
    screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
    camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
    return camera;
}

uint32_t Pixel(uint32_t x, uint32_t y) {
    const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
    return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                             uint32_t(frame >> 16 & 0x3F), x, y) &
           0xFFFFFF;
}

class FlashAndFogDrawTest : public testing::Test {
protected:
    void SetUp() override { test::InitDrawingTest(); }
    void TearDown() override {
        ShaderManager::ReleaseShaders();
        TexManager::RemoveAllTextures();
        platform::SetDmaSink(nullptr);
        THeap::Free();
        FreePHeap();
    }
    void AddTexture(const char* name, uint8_t r, uint8_t g, uint8_t b) {
        PimImage p;
        p.width = p.height = 16;
        p.clutCount = 0;
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (size_t i = 0; i < texels.size(); i += 4) texels[i] = r, texels[i + 1] = g, texels[i + 2] = b, texels[i + 3] = 0x80;
        p.levels = {texels};
        test::AddPermanentTexture(memory, name, p);
        TexManager::FlushTextureUploads();
    }
    test::TestHeapBlocks memory;
};

// A lit flash point is drawn where it stands, a few pixels across, through
// the flash shader's texture; a dark one is not drawn.
TEST_F(FlashAndFogDrawTest, ALitFlashIsASmallSpriteWhereItsPointStands) {
    AddTexture("cameraflash.pim", 255, 255, 255);
    const std::string text =
        "<SHADERS><SHADER><PLABEL>CameraFlashShader</PLABEL><FILTER_LOAD/><GROUP>1</GROUP><RENDER_PASS>"
        "<RENDERER>None</RENDERER><TEXTURE><LOAD_FILE>cameraflash.pim</LOAD_FILE></TEXTURE>"
        "<ALPHA_BLEND><FORMULA>Cv = (( Cs - 0 ) * Fix ) + Cd</FORMULA><FIX>1.0</FIX></ALPHA_BLEND>"
        "<DEPTH_TEST>Off</DEPTH_TEST><TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER>"
        "</SHADERS>";
    test::LoadInlineShaders(memory, text);
    ShaderManager::GenerateIds();

    std::unique_ptr<FlashEntity> flash(FlashEntity::Create({Vector3(0.0f, 0.0f, 0.0f), Vector3(1.5f, 0.0f, 0.0f)}));
    ASSERT_NE(flash, nullptr);
    flash->SetEvent(FlashEntity::kEventFrames, 0.5f);  // the first point only
    for (int frame = 0; frame < 2000 && flash->GetState(0) > 0.5f; ++frame) flash->Animate(1.0f);
    ASSERT_LE(flash->GetState(0), 0.5f);
    EXPECT_EQ(flash->GetState(1), FlashEntity::kDark);
    FlashRenderer renderer(ShaderManager::ResolveShaderRef(FlashRenderer::kShaderName));
    CameraGraphics camera = TopDownCamera();
    DrawList list;
    test::OpenClearedScreenList(list);
    renderer.Draw(camera, list, nullptr, nullptr);
    SendRenderLists(list.Close(), nullptr, true);
    EXPECT_EQ(renderer.GetDrawn(), 1);
    EXPECT_NE(Pixel(320, 224), 0u);
    EXPECT_EQ(Pixel(330, 224), 0u);  // at most 6 pixels from the centre
    EXPECT_EQ(Pixel(480, 224), 0u);  // the dark point
}

// The fog takes what lies beyond its distance (the frame's alpha is never
// written, so clear): a picture nearer than the distance stays.
TEST_F(FlashAndFogDrawTest, FogReplacesWhatLiesBeyondItsDistance) {
    AddTexture("Fog", 100, 110, 120);
    FogOverlay fog(10.0f);
    ASSERT_NE(fog.GetTexture(), nullptr);
    CameraGraphics camera = TopDownCamera();
    DrawList list;
    test::OpenClearedScreenList(list);
    // The left half red, nearer than anything the camera sees.
    list.OpenDirect();
    list.AppendQuad(4 | 0x8000u, 0x10000000u, 0xE, 0);
    list.AppendQuad(6, 0, 0x00, 0);
    list.AppendQuad(0x80000040u, 0, 0x01, 0);
    list.AppendQuad(1728 * 16 | (1824 * 16) << 16, 0x7FFFFFFFu, 0x05, 0);
    list.AppendQuad(2048 * 16 | (2272 * 16) << 16, 0x7FFFFFFFu, 0x05, 0);
    list.CloseDirect();
    fog.Draw(camera, list, nullptr, nullptr);
    SendRenderLists(list.Close(), nullptr, true);
    EXPECT_EQ(fog.GetStrips(), 10);  // 64-pixel strips over 640 pixels
    EXPECT_EQ(Pixel(100, 200), 0x000040u);
    EXPECT_EQ(Pixel(500, 200), 0x786E64u);
}

// A translucent layer drawn in the second pass, as the pitch's stripes are:
// a grey sprite blended at a quarter over the right half, beyond any
// distance (depth 0), writing no depth.
class FarLayer : public Renderer {
public:
    void Draw(CameraGraphics&, DrawList& list, TextureList*, void*) override {
        list.OpenDirect();
        list.AppendQuad(5 | 0x8000u, 0x10000000u, 0xE, 0);
        list.AppendQuad(0x44, 0, 0x42, 0);  // ALPHA_1: (Cs - Cd) x As + Cd
        list.AppendQuad(6 | 1u << 6, 0, 0x00, 0);  // a blended sprite
        list.AppendQuad(0x20303030u, 0, 0x01, 0);
        list.AppendQuad(2048 * 16 | (1824 * 16) << 16, 0, 0x05, 0);
        list.AppendQuad(2368 * 16 | (2272 * 16) << 16, 0, 0x05, 0);
        list.CloseDirect();
    }
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return false; }
    bool IsSecondPass() const override { return true; }
};

// In the two passes of a frame the fog comes after the translucent layers
// filed before it: what they draw beyond its distance goes into the fog
// too (drawn first, the fog was blended over by them: a grey chequer over
// the far pitch in snow).
TEST_F(FlashAndFogDrawTest, FogCoversTheTranslucentLayersBeyondItsDistance) {
    AddTexture("Fog", 100, 110, 120);
    FogOverlay fog(10.0f);
    ASSERT_NE(fog.GetTexture(), nullptr);
    FarLayer layer;
    CameraGraphics camera = TopDownCamera();
    DrawList list;
    test::OpenClearedScreenList(list);
    DrawRenderersTwoPass(camera, list, nullptr, {&layer, &fog}, nullptr, nullptr);
    SendRenderLists(list.Close(), nullptr, true);
    EXPECT_EQ(fog.GetStrips(), 10);
    EXPECT_EQ(Pixel(500, 200), 0x786E64u);
    EXPECT_EQ(Pixel(100, 200), 0x786E64u);
}

}  // namespace flash_and_fog_draw_test
