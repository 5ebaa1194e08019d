/*
 * Checks rigid meshes from their packed bytes to the pixels they leave on the emulated screen. The
 * fixture sets up the view, heaps, textures and VU programs. Its helpers then turn vertex lists
 * into mesh blocks, load shaders from inline XML, and draw one renderer through a display list
 * whose result is read back from graphics memory. The first tests pin the patched unpack codes,
 * the bounding spheres and the DMA chain, the next ones compare drawn pixels with values worked
 * out by hand, and the last build whole rigid meshes out of multi-block files. Textures, shaders
 * and programs must be in place before a renderer is made and drawn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/VuProgramManager.h"
#include "core/Xml.h"
#include "gfx/GraphicUtils.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"
#include "platform/Vu.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/MeshData.h"
#include "render/MeshPrograms.h"
#include "render/References.h"
#include "render/Resource.h"
#include "render/ResourceFiles.h"
#include "render/RigidMesh.h"
#include "render/Rsm.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/View.h"
#include "tests/common/GifPackets.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tests/core/DiscFixture.h"
#include "tools/xmlc/XmlCompiler.h"

namespace rsm_test {

using platform::ReadU32LE;

// One test vertex. The colour default of 128 is the neutral factor when a texel is modulated
// (texel x 128 >> 7 is the texel), so a vertex given by position alone leaves the texture's colour
// unchanged.
struct V {
    int16_t x, y, z;
    uint8_t r = 128, g = 128, b = 128, a = 128;
    int16_t s = 512, t = 512;
};

// One batch's streams: positions, colours (or normals), texture coordinates.
std::vector<mesh::Stream> Streams(const std::vector<V>& vs, bool colours, bool texCoords, bool normals = false) {
    // The order of the pushes is the order of the streams in the batch. Positions must come first
    // because Block() derives the vertex count from stream 0. Sixteen-bit values are split by hand
    // into low byte then high byte, so the data is little-endian whatever the host is.
    std::vector<mesh::Stream> out;
    mesh::Stream p{mesh::kPositions, {}};
    for (const V& v : vs)
        for (int16_t c : {v.x, v.y, v.z}) p.elements.insert(p.elements.end(), {uint8_t(c), uint8_t(uint16_t(c) >> 8)});
    out.push_back(p);
    if (colours) {
        mesh::Stream c{mesh::kColours, {}};
        for (const V& v : vs) c.elements.insert(c.elements.end(), {v.r, v.g, v.b, v.a});
        out.push_back(c);
    }
    if (normals) {
        mesh::Stream n{mesh::kNormals, {}};
        // Each normal is (0, 0, -127), pointing back along z towards a camera that sees positive z
        // ahead.
        for (size_t i = 0; i < vs.size(); ++i) n.elements.insert(n.elements.end(), {0, 0, uint8_t(-127)});
        out.push_back(n);
    }
    if (texCoords) {
        mesh::Stream t{mesh::kTexCoords, {}};
        for (const V& v : vs)
            for (int16_t c : {v.s, v.t}) t.elements.insert(t.elements.end(), {uint8_t(c), uint8_t(uint16_t(c) >> 8)});
        out.push_back(t);
    }
    return out;
}

PimImage Image(uint8_t r, uint8_t g, uint8_t b) {
    // A 16 x 16 image of one flat colour, four bytes to the texel. Since each texel is the same,
    // the sampled colour doesn't depend on texture coordinates or filtering, and the expected
    // pixels can be worked out from the vertex colours alone.
    PimImage p;
    p.width = p.height = 16;
    p.clutCount = 0;
    p.translucency = 1;
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = r;
        texels[i + 1] = g;
        texels[i + 2] = b;
        texels[i + 3] = 0x80;
    }
    p.levels = {texels};
    return p;
}

class RsmTest : public testing::Test {
protected:
    // The order matters: the view must exist before the texture manager asks for the size of its
    // frame buffers, the texture manager must be running before the two textures are added, and
    // the mesh programs are registered before the first one is loaded.
    void SetUp() override {
        test::InitView();
        // Pixel() reads the view's current buffer, so each test starts from the same one.
        View::ms_doubleBufferIndex = 0;
        CreatePHeap(0x40000);
        THeap::Create(true);
        platform::SetDmaSink(&platform::GsSink());
        platform::Gs().Reset();
        platform::Gs().Memory().Clear();
        // The textures behind the screen's buffers, no streaming rings.
        TexManager::Init(View::GetFrameBufferMemorySize(), 0, 0);
        TexManager::SetVramMode(2);
        ResetFogState();
        ClearPalettes();
        AddTexture("tile.pim", Image(200, 100, 50));
        AddTexture("crest.pim", Image(10, 20, 30));
        TexManager::FlushTextureUploads();
        RegisterMeshPrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
    }
    void TearDown() override {
        // The renderer table is static. A factory left there by one test would go on making
        // renderers in the next, so each kind is put back to null.
        for (int k = 0; k < RigidMesh::kKinds; ++k) RigidMesh::SetSceneRenderer(uint16_t(k), nullptr);
        ClearPalettes();
        test::ReleaseRenderState();
    }
    // The texture's data goes into the fixture's memory blocks, which live as long as the test
    // object does.
    void AddTexture(const char* name, const PimImage& p) { test::AddPermanentTexture(memory, name, p); }
    const XmlNode* Parse(const std::string& text) { return test::ParseInline(memory, docs, text); }
    // A shader of one or two passes; an empty texture draws untextured.
    void Shader1(const std::string& name, const char* kind, const char* renderer, const char* texture,
                 const std::string& pass2 = "") {
        // Builds the XML in pieces: the first pass from the arguments, then pass2 pasted in
        // verbatim, so the caller must supply a complete RENDER_PASS element or nothing.
        std::string pass = std::string("<RENDER_PASS><RENDERER>") + renderer + "</RENDERER>";
        // Without fog, so that the pixels are the colours drawn.
        if (*texture)
            pass += std::string("<TEXTURE><LOAD_FILE>") + texture +
                    "</LOAD_FILE></TEXTURE><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><FGE>Off</FGE></PRIM_FLAGS>";
        else pass += "<PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><TME>Off</TME><FGE>Off</FGE></PRIM_FLAGS>";
        pass += "</RENDER_PASS>";
        LoadShaderText("<SHADERS><SHADER><PLABEL>" + name + "</PLABEL><FILTER_LOAD/><GFX_RESOURCE>" + kind +
                       "</GFX_RESOURCE>" + pass + pass2 + "</SHADER></SHADERS>");
    }
    void LoadShaderText(const std::string& text) {
        test::LoadInlineShaders(memory, text);
        // Ids are generated again after each load, because a test may load several shaders one
        // after another.
        ShaderManager::GenerateIds();
    }
    const XmlNode* SubMesh(const std::string& shader) {
        return Parse("<SUB_MESH><SHADER_REF><SHADER_NAME>" + shader + "</SHADER_NAME></SHADER_REF></SUB_MESH>");
    }
    // A mesh block in the arena.
    char* Block(const std::vector<std::vector<mesh::Stream>>& batches, const char* texture = "tile.pim") {
        // The vertex count handed to the writer is the byte size of stream 0 divided by 6, three
        // 16-bit coordinates to a vertex: 18 bytes give 3 vertices. A batch whose first stream
        // isn't positions would be counted wrongly.
        mesh::MeshBlockWriter w(texture);
        for (const auto& b : batches) w.AddBatch(b, uint32_t(b[0].elements.size() / 6));
        const std::vector<uint8_t>& bytes = w.Bytes();
        // The copy is aligned to 16 bytes because DMA moves whole quadwords. It must outlive the
        // mesh made from it: the chain refers to the packets by address and the constructor
        // patches them in place.
        char* at = reinterpret_cast<char*>(memory.Alloc(bytes.size(), 16));
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }
    // Draws the renderer into a cleared screen (depth always passes).
    // `tail` gets the draw's last two quadwords.
    void DrawOne(Renderer& r, void* data = nullptr, uint32_t* tail = nullptr) {
        // The camera and clip matrices and the fog parameters go into the list ahead of the
        // renderer's own packets, since the VU program finds them in memory when it runs. Nothing
        // reaches the screen until the closed list is sent at the end.
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera = test::AheadCamera();
        list.AddCameraMatrices(camera);
        list.AddClipMatrices(camera);
        AddFogParams(list);
        r.Draw(camera, list, nullptr, data);
        // Read before Close(), while the cursor still stands right behind what Draw() appended; 32
        // bytes back is the start of the last two quadwords.
        if (tail != nullptr)
            for (int i = 0; i < 8; ++i) tail[i] = ReadU32LE(list.m_cursor - 32 + 4 * i);
        SendRenderLists(list.Close(), nullptr, true);
    }
    static uint32_t Pixel(uint32_t x, uint32_t y) {
        // The low nine bits of the frame register count pages of 32 blocks, hence the
        // multiplication to get the block address ReadPixel takes; the six bits from bit 16 are
        // the buffer width. The final mask drops alpha, so results compare directly with Rgb().
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                 uint32_t(frame >> 16 & 0x3F), x, y) & 0xFFFFFF;
    }
    static int DrawnPixels() {
        // Samples every second pixel both ways, a quarter of a 640 x 448 screen. A pixel counts as
        // drawn when its colour isn't black, which relies on the screen having been cleared to
        // black.
        int n = 0;
        for (uint32_t y = 0; y < 448; y += 2)
            for (uint32_t x = 0; x < 640; x += 2) n += Pixel(x, y) != 0;
        return n;
    }

    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
};

// Red sits in the lowest byte, the same order in which Pixel() returns a colour.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// A, B, C at pixels (280, 196), (360, 196) and (280, 252); A, C, B turns
// anticlockwise as seen, the front.
const V kA{-100, -100, 800, 64, 128, 255}, kB{100, -100, 800, 64, 128, 255}, kC{-100, 100, 800, 64, 128, 255};

// ---------------------------------------------------------------- construction

TEST_F(RsmTest, ConstructionPatchesEveryBatchAndRecordsTheStreams) {
    Shader1("T", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    // One vertex gets an alpha other than 0x80, so that the test can see construction overwrite
    // it.
    V a = kA;
    a.a = 0x20;
    char* block = Block({Streams({a, kB, kC}, true, true), Streams({kA, kB, kC, kA}, true, true)});
    // The unpack codes have to be saved first because the constructor changes them in the block
    // itself. The walk goes from code to code by the stride each one implies, through both
    // batches, the one of three vertices and the one of four.
    std::vector<uint32_t> before;
    for (uint32_t at = 0; at < mesh::PacketBytes(block); at += mesh::CodeStride(ReadU32LE(block + 32 + at)))
        before.push_back(ReadU32LE(block + 32 + at));
    Rsm rsm(SubMesh("T"), "", block, true, nullptr);
    EXPECT_EQ(rsm.StreamCount(), 3);
    // The list of formats ends with a zero, so the fourth entry is compared as well.
    EXPECT_EQ(std::vector<uint8_t>(rsm.StreamFormats(), rsm.StreamFormats() + 4),
              (std::vector<uint8_t>{mesh::kPositions, mesh::kColours, mesh::kTexCoords, 0}));
    // Each destination address moves up by one quadword, because the header is unpacked to address
    // 0 ahead of the batch. Only the colour codes gain the unsigned flag, without which 255 would
    // be extended as a negative number. The walk now strides by the patched code, which works only
    // if patching leaves the stride alone.
    uint32_t at = 0;
    for (uint32_t code : before) {
        const uint32_t now = ReadU32LE(block + 32 + at);
        EXPECT_EQ(now & 0x3FF, (code & 0x3FF) + 1);
        EXPECT_EQ((now & mesh::kUsn) != 0, mesh::CodeCommand(code) == mesh::kColours);
        at += mesh::CodeStride(now);
    }
    // Offset of the byte: 32 for the block header, 32 for the padded position packet (a 4-byte
    // code and 18 bytes of positions), 4 for the colour code, then 3 to get past red, green and
    // blue.
    EXPECT_EQ(uint8_t(block[32 + 32 + 4 + 3]), 0x80);  // the first colour's alpha, made opaque

    // The two-pass form adds the one but leaves the colours signed.
    Shader1("T2", "PreLit_Tex_2Pass_Rsm", "Vu1_TriStrip_PreLit_Tex_1stPass_Fog", "tile.pim",
            "<RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_2ndPass_ViewNormEnvMap_Fog</RENDERER>"
            "<TEXTURE><LOAD_FILE>crest.pim</LOAD_FILE></TEXTURE></RENDER_PASS>");
    char* two = Block({Streams({kA, kB, kC}, true, true)});
    PreLitTex2PassRsm twoPass(SubMesh("T2"), "", two);
    // The colour code's address was 1, behind the position at 0, and becomes 2. Masking in the
    // unsigned flag as well proves that it stayed clear.
    EXPECT_EQ(ReadU32LE(two + 32 + 32) & (mesh::kUsn | 0x3FF), 2u);
}

TEST(RsmSphereTest, SpheresMarkTheLargeAndCentreAnEmptyBatch) {
    // Only x varies, so the expected radius is half the x extent plus 2: from -9998 to 9998 that
    // is 9998 + 2 = 10000, and from -9998 to 9997 it is 9997.5 + 2 = 9999.5. The first is marked
    // and the second isn't, which pins the threshold between them.
    struct Case {
        int16_t x0, x1;
        float radius;
        bool marked;
    };
    const Case cases[] = {{-9998, 9998, 10000.0f, true}, {-9998, 9997, 9999.5f, false}, {0, 0, 2.0f, false}};
    for (const Case& c : cases) {
        mesh::MeshBlockWriter w("t");
        w.AddBatch(Streams({{c.x0, 0, 0}, {c.x1, 0, 0}}, true, false), 2);
        std::vector<uint8_t> bytes = w.Bytes();
        float sphere[4];
        mesh::BatchSphere(bytes.data() + 32, 2, sphere);
        // The mark is the lowest bit of the radius's own float pattern, so it has to be read as an
        // integer. It shifts the radius by a tiny amount at most, which is why the radius is
        // compared with a tolerance and the centre exactly.
        uint32_t bits;
        std::memcpy(&bits, &sphere[3], 4);
        EXPECT_EQ((bits & 1) != 0, c.marked) << c.x1 - c.x0;
        EXPECT_NEAR(sphere[3], c.radius, 0.01f) << c.x1 - c.x0;
        EXPECT_EQ(sphere[0], (float(c.x0) + float(c.x1)) / 2);
    }
    // No positions at all: the centre is the origin.
    mesh::MeshBlockWriter w("t");
    // Eight bytes are two vertices of four colour components, in a batch whose only stream is
    // colours. With nothing to measure, the radius is still the margin of 2.
    w.AddBatch({mesh::Stream{mesh::kColours, std::vector<uint8_t>(8, 1)}}, 2);
    float sphere[4];
    mesh::BatchSphere(w.Bytes().data() + 32, 1, sphere);
    EXPECT_EQ(std::vector<float>(sphere, sphere + 4), (std::vector<float>{0, 0, 0, 2.0f}));
}

TEST_F(RsmTest, ModeOneDoublesTheVertexCyclesAndTheSphereAddress) {
    Shader1("T", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    // The low byte of the STCYCL word is the distance in quadwords between one vertex and the
    // next. Three streams give 3, and mode 1 makes it 6, leaving a gap after each vertex. The
    // sphere goes right behind the vertices: 3 x 3 + 1 = 10 in mode 0 and 2 x 3 x 3 + 1 = 19 in
    // mode 1, the one being the header's quadword.
    struct Case {
        int mode;
        uint32_t stcycl, nloop, sphereWord;
    };
    for (const Case& c : {Case{0, 0x01000103u, 3, 0x6C018000u | (3 * 3 + 1)},
                          Case{1, 0x01000106u, 6, 0x6C018000u | (2 * 3 * 3 + 1)}}) {
        char* block = Block({Streams({kA, kB, kC}, true, true)});
        Rsm rsm("T", {}, block, nullptr, nullptr, 0, false, false, c.mode);
        const uint8_t* chain = rsm.Chain();
        // A cnt of MSCAL init and MSCAL entry 0 running on into STCYCL, the
        // header's unpack and the header; the batch by reference; its sphere;
        // MSCAL batch; the return.
        EXPECT_EQ(ReadU32LE(chain), 0x10000000u | 2);
        EXPECT_EQ(ReadU32LE(chain + 8), 0x14000000u | gVu1MicroCode->EntryAt(8).offset);
        EXPECT_EQ(ReadU32LE(chain + 12), 0x14000000u | gVu1MicroCode->EntryAt(0).offset);
        EXPECT_EQ(ReadU32LE(chain + 16), c.stcycl) << c.mode;
        EXPECT_EQ(ReadU32LE(chain + 20), 0x6C018000u);
        EXPECT_EQ(ReadU32LE(chain + 24) & 0x7FFF, c.nloop) << c.mode;
        EXPECT_EQ(ReadU32LE(chain + 32), 0x412u);
        // The batch isn't copied into the chain: the tag carries its size in quadwords and the
        // next word its address, so the block must stay where it is while the mesh can be drawn.
        EXPECT_EQ(ReadU32LE(chain + 48), 0x30000000u | mesh::BatchBytes(mesh::Packets(block), 3) / 16);
        EXPECT_EQ(ReadU32LE(chain + 52), DmaAddress(mesh::Packets(block)));
        EXPECT_EQ(ReadU32LE(chain + 76), c.sphereWord) << c.mode;
        EXPECT_EQ(ReadU32LE(chain + 96), 0x10000000u);
        EXPECT_EQ(ReadU32LE(chain + 104), 0x14000000u | gVu1MicroCode->EntryAt(9).offset);
        EXPECT_EQ(ReadU32LE(chain + 112), 0x60000000u);
    }
}

// ---------------------------------------------------------------- programs

// One triangle per renderer through its program onto the screen.
TEST_F(RsmTest, EachProgramDrawsATriangleOnHandComputedPixels) {
    // With tile.pim (200, 100, 50) and vertex colour (64, 128, 255) the result is 200 x 64 >> 7 =
    // 100, 100 x 128 >> 7 = 100 and 50 x 255 >> 7 = 99. Without a texture the vertex colour comes
    // out as it is, and at full ambient the texel does.
    struct Case {
        const char* kind;
        uint16_t kindIndex;
        const char* renderer;
        const char* texture;
        bool colours, normals;
        uint32_t inside;
    };
    // Textured passes modulate: texel x vertex colour >> 7.
    const Case cases[] = {
        {"PreLit_Rsm", 1, "Vu1_TriStrip_PreLit_Scissor_Fog", "", true, false, Rgb(64, 128, 255)},
        {"PreLit_Tex_Rsm", 2, "Vu1_TriStrip_PreLit_Tex_BackFace_Fog", "tile.pim", true, false, Rgb(100, 100, 99)},
        {"PreLit_Tex_Rsm", 2, "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim", true, false, Rgb(100, 100, 99)},
        {"PreLit_Tex_SuperSample4_Rsm", 3, "Vu1_TriStrip_PreLit_Tex_Scissor_Fog_SphereCulling", "tile.pim", true,
         false, Rgb(100, 100, 99)},
        // Lit without lights: the full ambient, 1.0.
        {"Lit_Tex_Rsm", 6, "Vu1_TriStrip_Lit_Tex_Fog", "tile.pim", false, true, Rgb(200, 100, 50)},
    };
    int n = 0;
    for (const Case& c : cases) {
 const std::string name = "S" + std::to_string(n++);
        Shader1(name, c.kind, c.renderer, c.texture);
        // A, C, B is the front-facing order, which the back-face program needs in order to draw
        // anything. The colour, normal and texture streams are chosen to match what the case's
        // program reads.
        char* block = Block({Streams({kA, kC, kB}, c.colours, *c.texture != 0, c.normals)});
        std::unique_ptr<Renderer> r(RigidMesh::MakeRenderer(c.kindIndex, SubMesh(name), "", block, nullptr, name.c_str()));
        ASSERT_NE(r, nullptr) << c.renderer;
        MeshInstanceData data;
        DrawOne(*r, &data);
        // The triangle has its right angle at (280, 196). The first point lies just inside that
        // corner, the second within the bounding box but beyond the slanted edge, and the third
        // two pixels left of the vertical edge, so a shape that is shifted or too large fails.
        EXPECT_EQ(Pixel(290, 205), c.inside) << c.renderer;
        EXPECT_EQ(Pixel(350, 245), 0u) << c.renderer;
        EXPECT_EQ(Pixel(278, 205), 0u) << c.renderer;
    }
}

TEST_F(RsmTest, BackFacesDropOnlyUnderTheBackFaceProgram) {
    for (const char* renderer : {"Vu1_TriStrip_PreLit_Tex_BackFace_Fog", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog"}) {
        // Character 24 is the first one after the common prefix "Vu1_TriStrip_PreLit_Tex_": B for
        // BackFace, S for Scissor.
        const std::string name = renderer[24] == 'B' ? "Back" : "Both";
        Shader1(name, "PreLit_Tex_Rsm", renderer, "tile.pim");
        // A, B, C turns clockwise as seen, so this is the back of the triangle that the previous
        // test draws from the front.
        Rsm rsm(SubMesh(name), "", Block({Streams({kA, kB, kC}, true, true)}), true, nullptr);
        DrawOne(rsm);
        EXPECT_EQ(Pixel(290, 205), name == "Back" ? 0u : Rgb(100, 100, 99)) << renderer;
    }
}

TEST_F(RsmTest, BatchesBehindTheCameraOrOutsideTheGuardBandDrawNothing) {
    Shader1("T", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    // Behind: the triangle mirrored through the camera. Outside: where the
    // chip's coordinates would wrap into the middle of the screen.
    const std::vector<V> behind = {{100, 100, -800}, {-100, 100, -800}, {100, -100, -800}};
    // At depth 800 one unit is 0.4 pixel, 200 units covering 80 pixels, so x = 10240 lands 4096
    // pixels right of the centre. The chip's pixel coordinates wrap at 4096, which would bring the
    // triangle back to x = 320.
    const std::vector<V> outside = {{10240, -100, 800}, {10240, 100, 800}, {10400, -100, 800}};
    for (const auto& tri : {behind, outside}) {
        Rsm rsm(SubMesh("T"), "", Block({Streams(tri, true, true)}), true, nullptr);
        DrawOne(rsm);
        // The whole screen is sampled rather than one point, since a triangle that got through
        // could land anywhere.
        EXPECT_EQ(DrawnPixels(), 0) << tri[0].x;
    }
}

TEST_F(RsmTest, ATriangleAcrossTheNearPlaneDrawsItsVisiblePart) {
    Shader1("T", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    // B lies behind the camera: drawn unclipped it would land left of A and
    // C; its visible part lies right of them, through the screen's centre.
    const V b{300, -100, -800, 64, 128, 255};
    Rsm rsm(SubMesh("T"), "", Block({Streams({kA, kC, b}, true, true)}), true, nullptr);
    DrawOne(rsm);
    // The line of sight through the centre meets the triangle at depth 400, half as far away as A,
    // so this pixel belongs to the visible part. Dividing by B's negative depth would put B at
    // (200, 252) instead, and (250, 240) would then lie inside the wrong triangle.
    EXPECT_EQ(Pixel(320, 224), Rgb(100, 100, 99));
    EXPECT_EQ(Pixel(250, 240), 0u);
}

TEST_F(RsmTest, TwoPassesBlendTheSecondOverTheFirstAndPutTheBuffersBack) {
    // The destination keeps half of itself: for red, (10 - 200) x 0.5 + 200 = 105; for green, (20
    // - 100) x 0.5 + 100 = 60; for blue, (30 - 50) x 0.5 + 50 = 40.
    const std::string blend = "<ALPHA_BLEND><FORMULA>Cv = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>0.5</FIX></ALPHA_BLEND>";
    struct Case {
        const char* kind;
        const char* first;
        const char* second;
        bool lit;
    };
    // Prelit: the VU layout of 27-32 and 629 on; lit (no lights: the full
    // ambient): 27-41 and 822 on.
    const Case cases[] = {{"PreLit_Tex_2Pass_Rsm", "Vu1_TriStrip_PreLit_Tex_1stPass_Fog",
                           "Vu1_TriStrip_PreLit_Tex_2ndPass_ViewNormEnvMap_Fog", false},
                          {"Lit_Tex_2Pass_Rsm", "Vu1_TriStrip_Lit_Tex_1stPass_Fog", "Vu1_TriStrip_Lit_Tex_2ndPass_Non_Proc",
                           true}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "P" + std::to_string(n++);
        Shader1(name, c.kind, c.first, "tile.pim",
                std::string("<RENDER_PASS><RENDERER>") + c.second +
                    "</RENDERER><TEXTURE><LOAD_FILE>crest.pim</LOAD_FILE></TEXTURE>" + blend + "</RENDER_PASS>");
        V a = kA, b = kB, cc = kC;
        // Neutral vertex colours, so that the first pass leaves exactly the tile's colour for the
        // second to blend with. The lit case gets normals in place of this stream.
        for (V* v : {&a, &b, &cc}) v->r = v->g = v->b = 128;
        char* block = Block({Streams({a, cc, b}, !c.lit, true, c.lit)});
        std::unique_ptr<Rsm> rsm;
        if (c.lit) rsm = std::make_unique<LitTex2PassRsm>(SubMesh(name), "", block);
        else rsm = std::make_unique<PreLitTex2PassRsm>(SubMesh(name), "", block);
        MeshInstanceData data;
        uint32_t tail[8];
        // What earlier programs left in VU memory: each pass's state must be
        // sent whole and nothing else.
        std::memset(platform::Vu1().data, 0x11, platform::Vu1().dataBytes);
        DrawOne(*rsm, &data, tail);
        // (200, 100, 50) from the first pass, (10, 20, 30) half over it.
        EXPECT_EQ(Pixel(290, 205), Rgb(105, 60, 40)) << c.kind;
        EXPECT_EQ(Pixel(350, 245), 0u) << c.kind;
        // The draw's last packet is a tag with one quadword behind it. Its codes set the write
        // cycle back to 1:1, the double buffer's base to 0x32 and its offset to 0xF1, and the
        // unpack mode to 0, so the two-pass layout doesn't carry over into whatever is drawn next.
        // Word 1 of the tag isn't compared.
        EXPECT_EQ(tail[0], 0x10000000u | 1);
        EXPECT_EQ(std::vector<uint32_t>(tail + 2, tail + 8),
                  (std::vector<uint32_t>{0x01000101u, 0x03000032u, 0x020000F1u, 0x05000000u, 0, 0}));
    }
}

TEST_F(RsmTest, ASpecularMeshAppendsNothing) {
    Shader1("T", "PreLit_Spec_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    PreLitSpecTexRsm rsm(SubMesh("T"), "", Block({Streams({kA, kC, kB}, true, true)}));
    DrawList list;
    list.OpenOnPacketHeap();
    // Measured after opening, so that anything the opening itself writes isn't charged to Draw().
    const uint32_t before = list.BytesUsed();
    CameraGraphics camera = test::AheadCamera();
    rsm.Draw(camera, list, nullptr, nullptr);
    EXPECT_EQ(list.BytesUsed(), before);
    list.Close();
}

}  // namespace rsm_test

namespace rsm_test {

// ---------------------------------------------------------------- rigid meshes

class RigidMeshTest : public RsmTest {
protected:
    std::vector<uint8_t> Tic(int batches, int vertices) {
        // The vertices zigzag: x grows by 10 each time, y alternates between 0 and 10, and z is
        // 100. Four vertices therefore span x from 0 to 30, which the bounds check on the resource
        // document relies on.
        std::vector<V> vs;
        for (int i = 0; i < vertices; ++i) vs.push_back({int16_t(i * 10), int16_t(i % 2 * 10), 100});
        mesh::MeshBlockWriter w("tile.pim");
        for (int b = 0; b < batches; ++b) w.AddBatch(Streams(vs, true, true), uint32_t(vertices));
        return w.Bytes();
    }
    char* InArena(const std::vector<uint8_t>& file) {
        // Gives each mesh its own copy of the file. Construction patches the blocks in place, so
        // two meshes made from one copy would have their addresses moved up twice.
        char* at = reinterpret_cast<char*>(memory.Alloc(file.size(), 16));
        std::memcpy(at, file.data(), file.size());
        return at;
    }
    const XmlNode* PrimMesh(const std::string& label, std::initializer_list<const char*> shaders) {
        std::string text = "<PRIM_MESH>";
        if (!label.empty()) text += "<ARTIST_LABEL>" + label + "</ARTIST_LABEL>";
        for (const char* s : shaders)
            text += std::string("<SUB_MESH><SHADER_REF><SHADER_NAME>") + s + "</SHADER_NAME></SHADER_REF></SUB_MESH>";
        return Parse(text + "</PRIM_MESH>");
    }
    static std::vector<std::string> Shaders(const RigidMesh& m) {
        std::vector<std::string> names;
        // The cast is unchecked, so this helper suits only meshes whose renderers are all of a
        // class derived from Rsm.
        for (Renderer* r : m.Renderers()) names.push_back(static_cast<Rsm*>(r)->GetShader()->name);
        return names;
    }
};

TEST_F(RigidMeshTest, ColourBlocksGoToTheTwoColourSubMeshesInTurn) {
    Shader1("Plain", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    // Apart from its name this shader is the same as Plain, so the name alone makes its sub-mesh a
    // taker of colour blocks.
    Shader1("Two_2RGBA", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    // The colour block holds one batch of three colours: the first sub-mesh's
    // batches of four could take none of it.
    std::vector<uint8_t> file;
    mesh::AppendPrimBlock(file, "tic", Tic(2, 4));
    // Twelve bytes are three colours of four bytes, matching the three vertices of the last
    // block's only batch. The block follows Plain's mesh in the file and still has to go to
    // Two_2RGBA.
    mesh::AppendPrimBlock(file, "rgb", std::vector<uint8_t>(12, 0x40));
    mesh::AppendPrimBlock(file, "tic", Tic(1, 3));
    RigidMesh m(PrimMesh("", {"Plain", "Two_2RGBA"}), InArena(file), uint32_t(file.size()), false, "a.prim", "");
    EXPECT_EQ(Shaders(m), (std::vector<std::string>{"Plain", "Two_2RGBA"}));
    EXPECT_EQ(RegisteredPalettes(), 1);
}

TEST_F(RigidMeshTest, BlocksPastTheSubMeshesTakeTheLastAndPaddingIsSkipped) {
    Shader1("A", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    Shader1("B", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    Shader1("Unlit", "Lit_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    std::vector<uint8_t> file;
    mesh::AppendPrimBlock(file, "tic", Tic(1, 3));
    file.resize(file.size() + 48, 0);  // zero padding before a header
    mesh::AppendPrimBlock(file, "xyz", std::vector<uint8_t>(16, 7));
    mesh::AppendPrimBlock(file, "tic", Tic(1, 4));
    mesh::AppendPrimBlock(file, "tic", Tic(2, 3));
    RigidMesh m(PrimMesh("", {"A", "B"}), InArena(file), uint32_t(file.size()), false, "b.prim", "");
    // Three mesh blocks meet two sub-meshes: A takes the first, B the second, and the third falls
    // to B again. The xyz block and the zero padding use up no sub-mesh.
    EXPECT_EQ(Shaders(m), (std::vector<std::string>{"A", "B", "B"}));

    // A kind no renderer draws makes none: the list is shorter than the
    // file's blocks.
    RigidMesh unlit(PrimMesh("", {"A", "Unlit"}), InArena(file), uint32_t(file.size()), false, "c.prim", "");
    EXPECT_EQ(Shaders(unlit), (std::vector<std::string>{"A"}));

    uint32_t bytes = 0;
    const char* base = reinterpret_cast<const char*>(file.data());
    // The result points at the block's data, not its header: 16 bytes of header and the first
    // mesh, 48 of padding, then 16 for the block's own header.
    EXPECT_EQ(mesh::FindDataBlock(base, "xyz", uint32_t(file.size()), 0, &bytes), base + 16 + Tic(1, 3).size() + 48 + 16);
    EXPECT_EQ(bytes, 16u);
    // The index counts from zero among blocks of the same tag. The file has three "tic" blocks, so
    // index 3 is the first one missing and gives null.
    EXPECT_EQ(mesh::FindDataBlock(base, "tic", uint32_t(file.size()), 3, &bytes), nullptr);
}

// The renderer table takes a plain function, which can't capture anything, so the factory reaches
// the running test's list through this pointer. It is set before a mesh is built and points to a
// local of that test; TearDown() then takes the factory out of the table.
std::vector<std::string>* gMadeFor = nullptr;
Renderer* RecordingFactory(const XmlNode* e, const char* d, char* m, UpdateLightingInitData* r, const char* shader) {
    gMadeFor->push_back(shader);
    return new Rsm(e, d, m, false, r);
}

TEST_F(RigidMeshTest, TheGroundReflectionLabelChoosesTheKindOfEverySubMesh) {
    Shader1("A", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    Shader1("GroundReflection", "GroundReflection_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    std::vector<std::string> madeFor;
    gMadeFor = &madeFor;
    RigidMesh::SetSceneRenderer(13, RecordingFactory);
    std::vector<uint8_t> file;
    mesh::AppendPrimBlock(file, "tic", Tic(1, 3));
    mesh::AppendPrimBlock(file, "tic", Tic(1, 3));
    RigidMesh m(PrimMesh("STADIUM_GROUND_REF", {"A"}), InArena(file), uint32_t(file.size()), false, "g.prim", "");
    // The label overrides only the choice of factory: both blocks ask for kind 13 under the name
    // GroundReflection, although the sub-mesh names A.
    EXPECT_EQ(madeFor, (std::vector<std::string>{"GroundReflection", "GroundReflection"}));
    // The renderers still draw with the sub-mesh's own shader.
    EXPECT_EQ(Shaders(m), (std::vector<std::string>{"A", "A"}));
}

// A resource document's PRIM_MESH makes its rigid mesh from the file the
// document preloaded: a renderer for each sub-mesh, the textured one's
// texture named by its shader reference and read from the preloads through
// the texture-parameterised shader; the rescale from SCALE and the box of
// every block; the group's first mesh found by the document's label.
TEST_F(RigidMeshTest, AResourceDocumentMakesItsMeshFromThePreloadedFile) {
    Shader1("Plain", "PreLit_Rsm", "Vu1_TriStrip_PreLit_Scissor_Fog", "");
    LoadShaderText("<SHADERS><SHADER><PLABEL>Tex</PLABEL><FILTER_LOAD/><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>"
                   "<RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER><TEXTURE><SYMBOLIC_FILE>t"
                   "</SYMBOLIC_FILE></TEXTURE></RENDER_PASS></SHADER></SHADERS>");
    std::vector<uint8_t> file;
    mesh::AppendPrimBlock(file, "tic", Tic(1, 4));
    mesh::AppendPrimBlock(file, "tic", Tic(2, 3));
    std::vector<uint8_t> document;
    std::string error;
    ASSERT_TRUE(xmlc::CompileText(
        "<RESOURCES><PRIM_MESH><LABEL>PITCH</LABEL><SET_DIR>.</SET_DIR><LOAD_FILE>pitch.prim</LOAD_FILE><SCALE>100,100,"
        "100</SCALE><SUB_MESH><SHADER_REF><SHADER_NAME>Tex</SHADER_NAME><TEX_REF><FILENAME>turf.pim</FILENAME>"
        "</TEX_REF></SHADER_REF></SUB_MESH><SUB_MESH><SHADER_REF><SHADER_NAME>Plain</SHADER_NAME></SHADER_REF>"
        "</SUB_MESH></PRIM_MESH></RESOURCES>",
        "Resource.xml", ".", document, error))
        << error;
    DiscFixture disc;
    // The pack holds the compiled document as Resource.cml while the load below asks for
    // Resource.xml, so the loader has to map one name to the other. The mesh and texture files lie
    // in the same directory, where the document's relative names are looked up.
    disc.WritePack({{"stad/Resource.cml", document}, {"stad/pitch.prim", file}, {"stad/turf.pim", WritePim(Image(9, 8, 7))}});
    disc.Mount();
    LoadResourceFile("Resource.xml", "stad/", nullptr, true, nullptr);
    auto* mesh = dynamic_cast<RigidMesh*>(GetRigidMesh("PITCH"));
    ASSERT_NE(mesh, nullptr);
    // The parameterised shader isn't used directly. The sub-mesh gets an instance of it under a
    // generated name, with turf.pim in place of the symbolic file t.
    EXPECT_EQ(Shaders(*mesh), (std::vector<std::string>{"Ti1_Tex", "Plain"}));
    const Texture* turf = TexManager::GetNamedTexture("turf.pim");
    ASSERT_NE(turf, nullptr);
    EXPECT_EQ(static_cast<Rsm*>(mesh->Renderers()[0])->GetShader()->PassAt(0)->texture->Name(), std::string("turf.pim"));
    // The rescale is the reciprocal of SCALE: 1 / 100 = 0.01.
    EXPECT_FLOAT_EQ(mesh->Rescale().x, 0.01f);
    float lo[4], hi[4];
    ASSERT_TRUE(mesh->GetBounds(lo, hi));
    // The box joins both blocks: the first reaches x = 30 and the second only 20. It stays in the
    // file's own units, without the rescale applied.
    EXPECT_EQ((std::vector<float>{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]}), (std::vector<float>{0, 0, 100, 30, 10, 100}));
    // Removes the loaded meshes and their labels while the disc fixture still exists and before
    // TearDown() releases the render state.
    GameResources::RemoveAll();
    References::ClearLabels();
}

using RigidMeshDeathTest = RigidMeshTest;

TEST_F(RigidMeshDeathTest, BadFilesAndUnknownRenderersStopNamingWhatIsWrong) {
    Shader1("A", "PreLit_Tex_Rsm", "Vu1_TriStrip_PreLit_Tex_Scissor_Fog", "tile.pim");
    Shader1("Odd", "PreLit_Tex_Rsm", "Vu1_TriStrip_Sideways", "tile.pim");
    std::vector<uint8_t> good;
    mesh::AppendPrimBlock(good, "tic", Tic(1, 3));
    // The header still claims the full size, so the block now runs 32 bytes past the end of the
    // file.
    std::vector<uint8_t> cut(good.begin(), good.end() - 32);
    std::vector<uint8_t> noUnpack = good;
    // Skips 16 bytes of block header and 32 of mesh header. The command is the top byte of a
    // little-endian word, hence the 3.
    noUnpack[16 + 32 + 3] = 0x12;  // the first code's command
    std::vector<uint8_t> tooBig;
    // Ninety vertices of three streams come to 270 quadwords in a single batch.
    mesh::AppendPrimBlock(tooBig, "tic", Tic(1, 90));
    struct Case {
        const std::vector<uint8_t>* file;
        const char* shader;
        const char* message;
    };
    const Case cases[] = {
        {&cut, "A", "cut.prim: block at byte 0 claims [0-9]+ bytes past the end"},
        {&noUnpack, "A", "cut.prim: mesh block 0 \\(shader A\\): code 0x12.* is no unpack"},
        {&tooBig, "A", "cut.prim: mesh block 0 \\(shader A\\): batch 0 of 90 vertices does not fit"},
        {&good, "Odd", "shaders.xml: shader Odd names a RENDERER no mesh program draws"},
    };
    // Each construction runs in a child process, which must exit with code 1 and print a message
    // matching the pattern; the parent's state is untouched, so the cases don't affect one
    // another. All of them pass the name cut.prim, which is why it appears in the messages of the
    // other broken files too.
    for (const Case& c : cases)
        EXPECT_EXIT(RigidMesh(PrimMesh("", {c.shader}), InArena(*c.file), uint32_t(c.file->size()), false, "cut.prim", ""),
                    testing::ExitedWithCode(1), c.message);
}

}  // namespace rsm_test
