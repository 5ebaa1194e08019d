/*
 * Checks layered grass from its settings to the pixels on the screen. Small triangle strips are
 * written as mesh blocks, copied to arena memory and prepared in place; a DMA chain is then built
 * from them, appended to a draw list and run through the chip, and one pixel is read back.
 * Settings, the suppression flag and fog are global state, so the fixture resets them around its
 * tests. Strips must be prepared before a chain is built, and the drawing tests load the shader
 * before either step. Colour settings go into the chain when it is built, while the number of
 * layers is read at each draw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/GrassSuppression.h"
#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/LayeredGrass.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "tests/common/GifPackets.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tools/xmlc/XmlCompiler.h"

namespace layered_grass_test {

using platform::ReadS16LE;
using platform::ReadU32LE;

struct P {
    int16_t x, y, z;
};

// One strip: positions, texture coordinates, colours (blue 129 on the odd
// vertices: their draw mark).
std::vector<mesh::Stream> Strip(const std::vector<P>& ps) {
    // Each stream is raw element bytes, with no codes yet; the block writer adds those.
    mesh::Stream pos{mesh::kPositions, {}}, st{mesh::kTexCoords, {}}, col{mesh::kColours, {}};
    for (size_t i = 0; i < ps.size(); ++i) {
        // Low byte first: -100 is 0xFF9C and goes in as 9C FF. The cast to unsigned keeps the sign
        // out of the shift.
        for (int16_t c : {ps[i].x, ps[i].y, ps[i].z}) pos.elements.insert(pos.elements.end(), {uint8_t(c), uint8_t(uint16_t(c) >> 8)});
        // The same filler for every vertex: the chain generates its own pitch coordinates, so
        // these bytes must not show up there.
        st.elements.insert(st.elements.end(), {0x11, 0x22, 0x33, 0x44});
        // Only the lowest bit of blue differs, 128 or 129, so the mark hardly alters the colour.
        col.elements.insert(col.elements.end(), {10, 20, uint8_t(128 + i % 2), 128});
    }
    return {pos, st, col};
}

class LayeredGrassTest : public testing::Test {
protected:
    // The flush comes after the texture is added so that it covers it, and the microcode cache is
    // cleared before the first program goes in.
    void SetUp() override {
        test::InitDrawingTest();
        ResetFogState();
        ResetGrassSettings();
        g_bSuppressLayeredGrass = false;
        AddTexture("grass.pim");
        TexManager::FlushTextureUploads();
        MakeVuMicroCodeLibraries();
        RegisterMeshPrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
    }
    void TearDown() override {
        // Runs after every test, even one that built no chain, so an untouched record must be
        // accepted. It comes before the render state is released.
        FreeGrassChain(record);
        ResetGrassSettings();
        g_bSuppressLayeredGrass = false;
        test::ReleaseRenderState();
    }
    // A flat texture of (200, 100, 50), alpha 1.0.
    void AddTexture(const char* name) {
        PimImage p;
        p.width = p.height = 16;
        p.clutCount = 0;
        p.translucency = 1;
        std::vector<uint8_t> texels(16 * 16 * 4);
        // One colour everywhere, so the sampled value does not depend on the texture coordinates
        // or the filter.
        for (size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = 200, texels[i + 1] = 100, texels[i + 2] = 50, texels[i + 3] = 0x80;
        }
        p.levels = {texels};
        test::AddPermanentTexture(memory, name, p);
    }
    const XmlNode* Parse(const std::string& text) { return test::ParseInline(memory, docs, text); }
    // The blend formula mixes each layer over what is already there by source alpha, which the
    // layer test repeats by hand. Depth writes are off and equal depth passes, so layers in the
    // same plane do not reject one another. Fog is off, so it cannot tint the result.
    void LoadShader() {
        const std::string text =
            "<SHADERS><SHADER><PLABEL>GrassLayersShader</PLABEL><FILTER_LOAD/>"
            "<GFX_RESOURCE>PitchGrassPattern_Rsm</GFX_RESOURCE><RENDER_PASS>"
            "<RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Layers</RENDERER>"
            "<TEXTURE><LOAD_FILE>grass.pim</LOAD_FILE><TCC>Rgba</TCC></TEXTURE>"
            "<PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><FGE>Off</FGE></PRIM_FLAGS>"
            "<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * As ) + Cd</FORMULA></ALPHA_BLEND>"
            "<DEPTH_TEST>GreaterEqualZWriteOff</DEPTH_TEST>"
            "<TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER></SHADERS>";
        test::LoadInlineShaders(memory, text);
        // Follows the load, since the ids are made for the shaders present at that point.
        ShaderManager::GenerateIds();
    }
    // The strips of a mesh block in the arena, addressed for the grass.
    uint8_t* Strips(const std::vector<std::vector<P>>& strips, uint32_t* bytes) {
        // The first 32 bytes of the block are its header; the grass code takes just the strips
        // behind it. The copy is quadword aligned because the chain refers to it by DMA address,
        // so it must also outlive the chain.
        mesh::MeshBlockWriter w("grass.pim");
        for (const auto& s : strips) w.AddBatch(Strip(s), uint32_t(s.size()));
        const std::vector<uint8_t>& block = w.Bytes();
        *bytes = uint32_t(block.size() - 32);
        uint8_t* at = memory.Alloc(*bytes, 16);
        std::memcpy(at, block.data() + 32, *bytes);
        // Rewrites the strips where they lie: the chain test later finds the position address 3 in
        // their first code.
        EXPECT_TRUE(PrepareGrassStrips(at, *bytes));
        return at;
    }
    // The screen cleared to black, then the grass drawn from the camera at
    // the origin looking along +z ((x, y, z) on pixel (320 + 320 x / z,
    // 224 + 224 y / z)).
    uint32_t DrawGrass(uint32_t* appended = nullptr) {
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera;
        camera.SetNearFar(1.0f, camera.FarDistance());
        Matrix44 clip;
        // With row vectors this gives (x, y, 1, z): w is the distance, and z / w is 1 / distance.
        // Depth therefore grows as things come nearer, as the GreaterEqual test needs.
        clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
        Matrix44 screen;
        screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
        // The offset is multiplied by w = z in the product, so after the divide it is just the
        // screen centre.
        screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
        camera.matrices[CameraGraphics::kClipTest] = clip;
        camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
        list.AddCameraMatrices(camera);
        list.AddClipMatrices(camera);
        AddFogParams(list);
        // Noted after the matrices and the fog, so the difference counts the bytes of the grass
        // alone.
        uint8_t* before = list.m_cursor;
        DrawGrassLayers(record, list, nullptr, camera);
        if (appended != nullptr) *appended = uint32_t(list.m_cursor - before);
        SendRenderLists(list.Close(), nullptr, true);
        // The centre of the screen, where any point with x = y = 0 lands.
        return Pixel(320, 224);
    }
    static uint32_t Pixel(uint32_t x, uint32_t y) {
        // The register holds the buffer's page in its low nine bits, 32 blocks to a page, and its
        // width in units of 64 pixels from bit 16. The mask on the result drops alpha, leaving red
        // in the low byte.
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                 uint32_t(frame >> 16 & 0x3F), x, y) & 0xFFFFFF;
    }

    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
    GrassChain record;
};

TEST_F(LayeredGrassTest, SettingsFromTheDocument) {
    // A missing document leaves the defaults, which the lines below pin down.
    LoadGrassConfig("resources/no_such_grassconfig.xml");
    // A reference to the live settings, so the values read from the second document show through
    // it.
    const GrassSettings& s = GetGrassSettings();
    EXPECT_EQ(s.numLayers, 4);
    EXPECT_FLOAT_EQ(s.offsetPerLayer[1], 0.3f);
    EXPECT_EQ(s.alpha, 20);
    EXPECT_EQ(std::vector<uint8_t>(s.colour, s.colour + 4), (std::vector<uint8_t>{198, 198, 198, 0}));
    EXPECT_FALSE(s.debugDisable);

    // Covers an unknown element, which is passed over, and TRUE in capitals, which counts as true.
    ReadGrassConfig(Parse("<GRASS><NumLayers>6</NumLayers><GrassAlpha>300</GrassAlpha>"
                          "<DebugDisableLayeredGrass>TRUE</DebugDisableLayeredGrass>"
                          "<UseBaseMeshColours>maybe</UseBaseMeshColours><MipmapK>-4.25</MipmapK>"
                          "<Colour red=\"10\" green=\"20\" blue=\"31\"/><PitchWidthScale>350</PitchWidthScale>"
                          "<Unknown>9</Unknown></GRASS>"));
    EXPECT_EQ(s.numLayers, 6);
    // The value is cut to a byte, not clamped: 300 becomes 44.
    EXPECT_EQ(s.alpha, 300 & 0xff);
    EXPECT_TRUE(s.debugDisable);
    EXPECT_FALSE(s.useBaseMeshColours);  // other text leaves the value
    EXPECT_FLOAT_EQ(s.mipmapK, -4.25f);
    // The element has no alpha attribute, so alpha becomes 128 although the default colour has 0.
    EXPECT_EQ(std::vector<uint8_t>(s.colour, s.colour + 4), (std::vector<uint8_t>{10, 20, 31, 128}));
    EXPECT_FLOAT_EQ(s.pitchWidthScale, 350.0f);
    // Absent from the document, so it keeps its default.
    EXPECT_FLOAT_EQ(s.pitchHeightScale, 60.0f);
}

TEST(LayeredGrassSphereTest, StripBlocksAndSpheres) {
    struct Case {
        int16_t x0, x1;
        float radius;
        bool marked;
    };
    // The radius is half the extent plus 0.5. The lowest bit of the float doubles as a mark for a
    // large strip: set at 10001, clear at 100.
    for (const Case& c : {Case{-10001, 10001, 10001.5f, true}, Case{-100, 100, 100.5f, false}}) {
        mesh::MeshBlockWriter w("t");
        w.AddBatch(Strip({{c.x0, 0, 0}, {c.x1, 0, 0}}), 2);
        std::vector<uint8_t> bytes = w.Bytes();
        float sphere[4];
        ComputeStripBoundingSphere(bytes.data() + 32, 3, sphere);
        uint32_t bits;
        // The bits are copied out because the mark lies in the float's representation. Near 10001
        // that bit is worth about 0.001, well inside the tolerance of 0.01.
        std::memcpy(&bits, &sphere[3], 4);
        EXPECT_EQ((bits & 1) != 0, c.marked) << c.x1;
        EXPECT_NEAR(sphere[3], c.radius, 0.01f) << c.x1;
    }
    // A zero word before a block is skipped (the block then ends on the
    // quadword after its data); the outputs name each block.
    mesh::MeshBlockWriter w("t");
    w.AddBatch(Strip({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 3);
    const std::vector<uint8_t> bytes(w.Bytes().begin() + 32, w.Bytes().end());
    const uint32_t posBytes = mesh::CodeStride(ReadU32LE(bytes.data()));
    const uint32_t stBytes = mesh::CodeStride(ReadU32LE(bytes.data() + posBytes));
    // All zeros, so skipping four bytes before the second block leaves the zero word the parser
    // has to step over.
    alignas(16) uint8_t padded[256] = {};
    std::memcpy(padded, bytes.data(), posBytes);
    // Code and data take 4 + 12 = 16 bytes, 20 with the zero word, so the colours start 32 bytes
    // on.
    std::memcpy(padded + posBytes + 4, bytes.data() + posBytes, 4 + 3 * 4);  // 20 bytes: two quadwords
    std::memcpy(padded + posBytes + 32, bytes.data() + posBytes + stBytes, bytes.size() - posBytes - stBytes);
    uint32_t n = 0;
    const uint8_t *pos = nullptr, *st = nullptr, *col = nullptr;
    // The strip has no block for the null output, which may be left out.
    const uint8_t* next = ParseStripBlocks(3, padded, &n, &pos, nullptr, &st, &col);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(pos, padded);
    EXPECT_EQ(st, padded + posBytes + 4);
    EXPECT_EQ(col, padded + posBytes + 32);
    // The return value is the end of the colour block, where a following strip would begin.
    EXPECT_EQ(next, padded + posBytes + 32 + (bytes.size() - posBytes - stBytes));
}

TEST_F(LayeredGrassTest, ChainGeneratesPitchCoordinatesAndColours) {
    LoadShader();
    uint32_t bytes = 0;
    uint8_t* strips = Strips({{{35, 0, 30}, {70, 0, 30}, {35, 0, 60}}, {{0, 0, 0}, {-35, 0, 0}, {0, 0, -30}, {1, 0, 1}}}, &bytes);
    BuildGrassLayerChain(record, strips, bytes);
    EXPECT_EQ(record.vertexTotal, 7u);
    EXPECT_EQ(record.strips, 2u);
    const uint8_t* c = record.chain;
    EXPECT_EQ(ReadU32LE(c + 8), 0x14000000u | gVu1MicroCode->EntryAddress(grass_vu::kStartEntry));
    // Sets the unpack cycle to write one quadword in every three. Coordinates start at address 1,
    // colours at 2 and positions at 3, so three separate arrays interleave into one record per
    // vertex.
    EXPECT_EQ(ReadU32LE(c + 12), 0x01000103u);
    // NOP, the tag's unpack and the tag, NOP and the sphere's unpack at 3n + 1.
    EXPECT_EQ(ReadU32LE(c + 20), 0x6c018000u);
    EXPECT_EQ(ReadU32LE(c + 24) & 0x7fff, 3u);
    // The register list, lowest four bits first: ST, RGBAQ, XYZF2, the order of the three arrays.
    EXPECT_EQ(ReadU32LE(c + 32), 0x412u);
    // The tag sits at 0 and three vertices fill 1 to 9, so the sphere goes to 3 * 3 + 1 = 10.
    EXPECT_EQ(ReadU32LE(c + 44), 0x6c018000u | 10);
    EXPECT_EQ(ReadU32LE(c + 64), 0x65038001u);
    // Half a repeat at x = 35, z = 30.
    EXPECT_EQ(ReadS16LE(c + 68), 2048);
    EXPECT_EQ(ReadS16LE(c + 70), 2048);
    EXPECT_EQ(ReadS16LE(c + 72), 4096);
    // The colours: the setting's with the mesh's blue bit, the grass alpha.
    const uint32_t colourCnt = (c[0] | c[1] << 8) * 16 + 16;
    EXPECT_EQ(ReadU32LE(c + colourCnt + 12), 0x6e03c002u);
    const uint8_t* rgba = c + colourCnt + 16;
    // Vertex 1 has blue 129 in the mesh, so the setting's 198 becomes 199 there; vertex 0 keeps
    // 198.
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{198, 198, 198, 20, 198, 198, 199, 20}));
    // The positions by reference, as the mesh holds them.
    const uint8_t* ref = c + colourCnt + 16 + (c[colourCnt] | c[colourCnt + 1] << 8) * 16;
    // One code and nine 16-bit values are 22 bytes, rounded up to 2 quadwords: 18 / 8 = 2.
    EXPECT_EQ(ReadU32LE(ref), 0x30000000u | (3 * 3 + 9) / 8);
    EXPECT_EQ(ReadU32LE(ref + 4), DmaAddress(strips));
    EXPECT_EQ(ReadU32LE(strips) & 0x3ff, 3u);

    // With the mesh's own colours they go by reference too.
    GetGrassSettings().useBaseMeshColours = true;
    // Builds again into the same record, so the pointer taken earlier must not be used: the chain
    // is read afresh. The offset still holds, as what precedes the colours is unchanged.
    BuildGrassLayerChain(record, strips, bytes);
    const uint8_t* colourRef = record.chain + colourCnt;
    // One code and three 4-byte colours fill exactly one quadword: 7 / 4 = 1.
    EXPECT_EQ(ReadU32LE(colourRef), 0x30000000u | (3 + 4) / 4);
    // Subtracting the DMA address of the strips turns the reference into an offset, where a colour
    // code must stand.
    EXPECT_EQ(mesh::CodeCommand(ReadU32LE(strips + ReadU32LE(colourRef + 4) - DmaAddress(strips))), mesh::kColours);
}

TEST_F(LayeredGrassTest, LayersBuildAlphaUpAtAPixel) {
    LoadShader();
    GrassSettings& s = GetGrassSettings();
    // No lift, so every layer covers the same pixels.
    s.offsetPerLayer[1] = 0.0f;
    s.alpha = 64;
    // 128 is 1.0 when multiplied with the texture, so its colour arrives unchanged.
    s.colour[0] = s.colour[1] = s.colour[2] = 128;
    uint32_t bytes = 0;
    // At z = 800 the square reaches 40 pixels to either side of the centre and 28 above and below,
    // so it covers the pixel that is read.
    uint8_t* strips = Strips({{{-100, -100, 800}, {100, -100, 800}, {-100, 100, 800}, {100, 100, 800}}}, &bytes);
    BuildGrassLayerChain(record, strips, bytes);
    for (int layers : {1, 4}) {
        s.numLayers = layers;
        // Each layer blends the texture's colour in by alpha 64 (one half).
        uint32_t expect[3] = {0, 0, 0};
        const uint32_t source[3] = {200, 100, 50};
        for (int k = 0; k < layers; ++k)
            for (int c = 0; c < 3; ++c) expect[c] = expect[c] + ((source[c] - expect[c]) * 64 >> 7);
        const uint32_t pixel = DrawGrass();
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(double(pixel >> (8 * c) & 0xff), double(expect[c]), 1.0) << layers;
    }
    // A layer lifted off the screen's centre leaves it to the layers below.
    s.numLayers = 2;
    s.offsetPerLayer[1] = 400.0f;
    // Red is 100 again, the result of a single layer.
    EXPECT_NEAR(double(DrawGrass() & 0xff), 100.0, 1.0);
}

TEST_F(LayeredGrassTest, DisabledOrSuppressedGrassAppendsNothing) {
    LoadShader();
    uint32_t bytes = 0;
    uint8_t* strips = Strips({{{-100, -100, 800}, {100, -100, 800}, {-100, 100, 800}}}, &bytes);
    BuildGrassLayerChain(record, strips, bytes);
    uint32_t appended = 0;
    // Drawn once with both switches off, so the zeros below come from the switches and not from an
    // empty chain.
    DrawGrass(&appended);
    EXPECT_GT(appended, 0u);
    GetGrassSettings().debugDisable = true;
    // The screen is cleared on each draw, so 0 means that no grass was added and none is left from
    // before.
    EXPECT_EQ(DrawGrass(&appended), 0u);
    EXPECT_EQ(appended, 0u);
    // Cleared again so that the suppression flag is tested alone.
    GetGrassSettings().debugDisable = false;
    g_bSuppressLayeredGrass = true;
    EXPECT_EQ(DrawGrass(&appended), 0u);
    EXPECT_EQ(appended, 0u);
}

}  // namespace layered_grass_test
