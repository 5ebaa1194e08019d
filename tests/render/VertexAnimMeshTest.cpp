/*
 * Builds small vertex-animation files from text, turns them into meshes and checks them at each
 * stage: the file's bytes, the parsed records, the DMA chains, the choice of frames and the drawn
 * pixels. The first two tests need no render state. The others use a fixture that sets up a
 * texture, the VU programs, a shader and the preloaded file set, and then makes meshes that name
 * that shader and load from that set. One picture test compares a blend with a mesh whose frames
 * were averaged by hand, and the last test drives an entity's clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/FrameHeaps.h"
#include "core/Md5.h"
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
#include "render/MeshData.h"
#include "render/LayeredGrass.h"
#include "render/MeshPrograms.h"
#include "render/PreloadedFiles.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/VamFile.h"
#include "render/VertexAnimMesh.h"
#include "scene/VertAnimEntity.h"
#include "render/View.h"
#include "tests/common/GifPackets.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tools/mkvam/VamText.h"
#include "tools/xmlc/XmlCompiler.h"

namespace vertex_anim_mesh_test {

using platform::ReadS16LE;
using platform::ReadU32LE;
using platform::WriteU16LE;

// The grid's 12 columns have 13 edges, so a strip holds 2 * 13 = 26 vertices, and its 2 rows give
// 2 strips. Scale 100 is the factor from grid units to the stored 16-bit positions.
const char kBanner[] =
    "# a test banner\n"
    "frames 4\nduration 2\nscale 100\n"
    "submesh flag.pim\ngrid 2 1 12 2\ncolour 128 128 128 128\nwave 0.5 1\n";

TEST(Mkvam, RoundTripAndFixture) {
    mkvam::VamDesc desc;
    std::string error;
    ASSERT_TRUE(mkvam::ParseVamText(kBanner, "b.txt", &desc, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(mkvam::BuildVam(desc, &bytes, &error)) << error;
    mkvam::VamSummary s;
    ASSERT_TRUE(mkvam::ReadVam(bytes, &s, &error)) << error;
    EXPECT_EQ(s.frames, 4u);
    EXPECT_EQ(s.duration, 2u);
    EXPECT_EQ(s.strips, 2u);
    ASSERT_EQ(s.positions.size(), 4u);
    for (uint32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(s.textures[f], std::vector<std::string>{"flag.pim"});
        const std::vector<int16_t>& p = s.positions[f][0];
        ASSERT_EQ(p.size(), 2u * 26 * 3);
        // Strip r zigzags between grid lines r and r + 1, with two vertices for each column edge.
        // Vertex j = 5 of strip 1 is at column 5 >> 1 = 2 and row 1 + 1 = 2.
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < 26; ++j) {
                float g[3];
                mkvam::GridPoint(desc, desc.subMeshes[0], f, j >> 1, r + (j & 1), g);
                // Stored positions are rounded to nearest, not truncated, so the test has to round
                // the same way.
                for (int c = 0; c < 3; ++c) EXPECT_EQ(p[(r * 26 + j) * 3 + c], int16_t(std::round(g[c] * 100.0f)));
            }
    }
    // The file's bytes, fixed: a change to the layout shows here.
    Md5Digest md5;
    md5.Init();
    md5.Update(bytes.data(), uint32_t(bytes.size()));
    md5.Final();
    // Two digits for each of 16 bytes and a terminator. Each snprintf writes its own null, which
    // the next one overwrites.
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", md5.digest[i]);
    EXPECT_STREQ(hex, "f9b4b0664a61fc2d64fdb2cb28047510") << bytes.size();

    struct Bad {
        const char* text;
        const char* why;
    };
    // Each text breaks one rule. The expected fragment is either the place, as file and line, or
    // the words of the message, so a refusal for another reason fails the test.
    for (const Bad& b : {Bad{"frames 0\nsubmesh a\n", "b.txt:1"}, Bad{"grid 1 1 12 1\n", "before any submesh"},
                         Bad{"submesh a\ngrid 1 1 10 1\n", "b.txt:2"}, Bad{"frames 2\n", "no submesh"},
                         Bad{"submesh a\ncolour 1 2 3\n", "bad \"colour\""}, Bad{"submesh a\nspin 3\n", "unknown"}}) {
        EXPECT_FALSE(mkvam::ParseVamText(b.text, "b.txt", &desc, &error)) << b.text;
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
    }
    // The text parses, and only the build can refuse it: a width of 40 at scale 1000 reaches
    // 40000, beyond the 32767 that a 16-bit position holds.
    ASSERT_TRUE(mkvam::ParseVamText("scale 1000\nsubmesh a\ngrid 40 1 12 1\n", "b.txt", &desc, &error));
    EXPECT_FALSE(mkvam::BuildVam(desc, &bytes, &error));
}

TEST(VamFile, RecordsAndHeaders) {
    // "tic" in any case; other tags skipped by their size.
    uint8_t block[96] = {};
    // A record is a 16-byte header, with the tag at 0 and the body size at 4, followed by the
    // body. The size leaves out the header, so a 16-byte body at 0 puts the next record at 32.
    auto record = [&](uint32_t at, const char* tag, uint32_t bytes) {
        std::memcpy(block + at, tag, std::strlen(tag));
        platform::WriteU32LE(block + at + 4, bytes);
    };
    record(0, "TIC", 16);
    record(32, "abc", 16);
    // An empty body is valid and still yields a record.
    record(64, "tic", 0);
    std::vector<vam::Record> records;
    std::string error;
    ASSERT_TRUE(vam::TicRecords(block, 96, &records, &error)) << error;
    ASSERT_EQ(records.size(), 2u);
    // The body pointer leads into the caller's block, so the block must outlive the records.
    EXPECT_EQ(records[0].body, block + 16);
    EXPECT_EQ(records[1].bytes, 0u);
    // This body starts at 80 and has 16 bytes left in the block of 96, so 17 runs one byte past
    // the end.
    record(64, "tic", 17);
    EXPECT_FALSE(vam::TicRecords(block, 96, &records, &error));

    vam::Header h;
    uint32_t frameBytes = 0;
    uint8_t file[48] = {};
    // Eight bytes are too few for the 16-byte header.
    EXPECT_FALSE(vam::ReadHeader(file, 8, &h, &frameBytes, &error));
    EXPECT_FALSE(vam::ReadHeader(file, 48, &h, &frameBytes, &error));  // no frames
    platform::WriteU32LE(file, 3);
    platform::WriteU32LE(file + 4, 1);
    platform::WriteF32LE(file + 8, 1.0f);
    EXPECT_FALSE(vam::ReadHeader(file, 48, &h, &frameBytes, &error));  // 3 frames of 10 bytes
    // The 32 bytes after the header have to divide evenly among the frames: two frames get 16
    // each, while three would leave a remainder.
    platform::WriteU32LE(file, 2);
    EXPECT_TRUE(vam::ReadHeader(file, 48, &h, &frameBytes, &error));
    EXPECT_EQ(frameBytes, 16u);
}

// Owns what a mesh needs to load and draw. Tests get their meshes from Mesh() and may render them
// with Draw().
class VertexAnimMeshTest : public testing::Test {
protected:
    // The order matters: the texture is there before the shader that names it, the microcode
    // libraries before the programs and the cache that use them, and the file set before Mesh()
    // adds to it.
    void SetUp() override {
        test::InitDrawingTest();
        ResetFogState();
        AddTexture("flag.pim");
        TexManager::FlushTextureUploads();
        MakeVuMicroCodeLibraries();
        RegisterMeshPrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        LoadShader();
        CreatePreloadedFileSet();
    }
    void TearDown() override {
        // Members are destroyed only after TearDown returns, so the meshes are dropped here, while
        // the file set and render state they were built on still exist.
        meshes.clear();
        DestroyPreloadedFileSet();
        test::ReleaseRenderState();
    }
    void AddTexture(const char* name) {
        PimImage p;
        p.width = p.height = 16;
        p.clutCount = 0;
        p.translucency = 1;
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (size_t i = 0; i < texels.size(); i += 4) {
            // No colour channel is zero, so a textured pixel is told apart from the cleared
            // screen. An alpha of 0x80 is the GS's 1.0.
            texels[i] = 250, texels[i + 1] = 200, texels[i + 2] = 40, texels[i + 3] = 0x80;
        }
        p.levels = {texels};
        test::AddPermanentTexture(memory, name, p);
    }
    const XmlNode* Parse(const std::string& text) { return test::ParseInline(memory, docs, text); }
    // Defines the one shader, "Banner", that the meshes from Mesh() refer to by name. Its texture
    // is the one SetUp added, and its fog is off.
    void LoadShader() {
        const std::string text =
            "<SHADERS><SHADER><PLABEL>Banner</PLABEL><FILTER_LOAD/><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>"
            "<RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>"
            "<TEXTURE><LOAD_FILE>flag.pim</LOAD_FILE></TEXTURE>"
            "<PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><FGE>Off</FGE></PRIM_FLAGS></RENDER_PASS></SHADER></SHADERS>";
        test::LoadInlineShaders(memory, text);
        ShaderManager::GenerateIds();
    }
    // A mesh from a description, its file in the preloaded set.
    VertexAnimMesh& Mesh(const std::string& text, const char* name, std::vector<uint8_t>* edit = nullptr) {
        // Meshes are held through unique_ptr, so the returned reference stays good when later
        // calls make the vector grow. It ends with TearDown.
        mkvam::VamDesc desc;
        std::string error;
        EXPECT_TRUE(mkvam::ParseVamText(text, name, &desc, &error)) << error;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(mkvam::BuildVam(desc, &bytes, &error)) << error;
        // The edit vector works both ways. An empty one receives the built file, a filled one
        // replaces it, and null leaves the built file as it is. A caller can therefore fetch the
        // bytes, change them and pass them back in a second call.
        if (edit != nullptr) {
            if (!edit->empty()) bytes = *edit;
            else *edit = bytes;
        }
        // The vector ends with this call, so the file is copied into a block that lasts as long as
        // the fixture.
        uint8_t* data = memory.Alloc(bytes.size(), 64);
        std::memcpy(data, bytes.data(), bytes.size());
        // Registered under the bare name, although the path given to the mesh below has a
        // directory in front of it.
        AddPreloadedFile(data, name, int(bytes.size()));
        const XmlNode* element = Parse("<PRIM_MESH><TYPE>VertAnimMesh</TYPE><LOAD_FILE>" + std::string(name) +
                                       "</LOAD_FILE><SUB_MESH><SHADER_REF><SHADER_NAME>Banner</SHADER_NAME>"
                                       "</SHADER_REF></SUB_MESH></PRIM_MESH>");
        meshes.push_back(std::make_unique<VertexAnimMesh>(element, (std::string("stad/") + name).c_str(), "", "doc.xml"));
        return *meshes.back();
    }
    // The mesh drawn into a cleared screen from a camera at the origin
    // looking along +z; the number of lit pixels.
    int Draw(VertexAnimMesh& mesh, VertexAnimInstance* instance, std::vector<uint32_t>* pixels = nullptr) {
        DrawList list;
        test::OpenClearedScreenList(list);
        CameraGraphics camera;
        camera.SetNearFar(1.0f, camera.FarDistance());
        Matrix44 clip;
        // Points are row vectors, so (x, y, z, 1) becomes (x, y, 1, z). The divide by w = z then
        // gives x / z, y / z and a depth of 1 / z.
        clip.m[2][2] = 0, clip.m[2][3] = 1, clip.m[3][2] = 1, clip.m[3][3] = 0;
        Matrix44 screen;
        // With the clip matrix this puts a point at 320 * x / z from the screen centre. Depth is
        // 16777215 / z: the 24-bit maximum at the near distance of 1, and smaller further away.
        screen.m[0][0] = 320, screen.m[1][1] = 224, screen.m[2][2] = 16777215.0f;
        screen.m[3][0] = screen.m[3][1] = CameraGraphics::kScreenCentre;
        camera.matrices[CameraGraphics::kClipTest] = clip;
        camera.matrices[CameraGraphics::kWorldToScreen] = clip * screen;
        list.AddCameraMatrices(camera);
        list.AddClipMatrices(camera);
        AddFogParams(list);
        mesh.Draw(camera, list, nullptr, instance);
        // The pixels can be read only after the closed list has been sent.
        SendRenderLists(list.Close(), nullptr, true);
        // The FRAME value holds the base page in its low 9 bits and the width in units of 64
        // pixels from bit 16.
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        int lit = 0;
        if (pixels != nullptr) pixels->clear();
        // Every second pixel of every second row is sampled, so the count is about a quarter of
        // the area really lit.
        for (uint32_t y = 0; y < 448; y += 2)
            for (uint32_t x = 0; x < 640; x += 2) {
                // A page is 32 blocks, hence the factor for the base. The mask drops alpha, so a
                // black pixel counts as unlit whatever its alpha.
                const uint32_t p = platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                                     uint32_t(frame >> 16 & 0x3F), x, y) & 0xFFFFFF;
                lit += p != 0;
                if (pixels != nullptr) pixels->push_back(p);
            }
        return lit;
    }

    // Declared first and so destroyed last, after the documents and meshes made with its blocks.
    test::TestHeapBlocks memory;
    std::vector<std::unique_ptr<XmlFile>> docs;
    std::vector<std::unique_ptr<VertexAnimMesh>> meshes;
};

TEST_F(VertexAnimMeshTest, FramesPairedByParity) {
    // An even and an odd count, because the step from the last frame back to the first needs
    // special care when the count is odd.
    for (uint32_t frames : {4u, 3u}) {
        SCOPED_TRACE(frames);
        VertexAnimMesh& m = Mesh("frames " + std::to_string(frames) + "\nduration 2\nsubmesh flag.pim\ngrid 1 1 12 2\n",
                                 frames == 4 ? "four.vam" : "three.vam");
        EXPECT_EQ(m.FrameCount(), frames);
        EXPECT_EQ(m.SubMeshCount(), 1u);
        // The duration is in seconds: 4 frames over 2 seconds is 2 frames a second, divided by the
        // display's rate.
        EXPECT_FLOAT_EQ(m.FramesPerTick(), float(frames) / (2.0f * float(View::FramesPerSecond())));
        // An odd count is rounded up by the extra frame, so both 3 and 4 frames give 4 renderers.
        EXPECT_EQ(m.Renderers().size(), frames + frames % 2);
        for (uint32_t f = 0; f < frames; ++f) {
            const VertexAnimSubMesh& s = *m.Frame(f).subMeshes[0];
            ASSERT_EQ(s.Strips().size(), 2u);
            EXPECT_EQ(s.BlockCount(), 3);
            // The positions take a 4-byte code and 26 * 6 bytes, 160 bytes in all, which is
            // exactly 10 quadwords.
            EXPECT_EQ(s.StripQwords()[0], 24u);  // 26 vertices: 7 + 7 + 10
            // Texture coordinates, colours, positions: 1, 2, 3 up, 161 more for odd frames.
            const uint32_t shift = f % 2 ? 161 : 1;
            // The low ten bits of an unpack code are its load address. Neighbouring frames are in
            // VU memory together, so even frames load from 1 and odd ones from 161, where they
            // don't overwrite each other.
            EXPECT_EQ(ReadU32LE(s.Strips()[1]) & 0x3ff, 0 + shift);
            EXPECT_EQ(ReadU32LE(s.Strips()[1] + 7 * 16 + 7 * 16) & 0x3ff, 2 + shift);
            const size_t chains = m.Frame(f).chains.size();
            // A chain joins a frame to its successor. The last of three frames has none, because
            // its successor, frame 0, is even too and would load at the same addresses.
            EXPECT_EQ(chains, f + 1 < frames || frames % 2 == 0 ? 1u : 0u) << f;
        }
        // This entry closes the loop to frame 0: the last frame itself for an even count, or the
        // extra frame for an odd one, whose strips load at the odd addresses.
        const VertexAnimMesh::FrameEntry& closing = frames % 2 ? m.ExtraFrame() : m.Frame(frames - 1);
        ASSERT_EQ(closing.chains.size(), 1u);
        EXPECT_EQ(closing.chains[0]->to, m.Frame(0).subMeshes[0]);
        if (frames % 2) {
            EXPECT_EQ(ReadU32LE(closing.subMeshes[0]->Strips()[0]) & 0x3ff, 161u);
        }
        // Each chain: the tag, both strips by reference, MSCNT; twice.
        const uint8_t* c = m.Frame(0).chains[0]->chain;
        // An unpack of one quadword to address 0 of the current buffer, just below the vertex data
        // that starts at 1. The quadword is the GIF tag whose loop count of 26 is checked next.
        EXPECT_EQ(ReadU32LE(c + 12), 0x6c018000u);
        EXPECT_EQ(ReadU32LE(c + 16) & 0x7fff, 26u);
        // A DMA reference tag carries its quadword count in the low bits and the address in the
        // next word. The odd frame's strip comes first, then the even frame's.
        EXPECT_EQ(ReadU32LE(c + 32), 0x30000000u | 24);
        EXPECT_EQ(ReadU32LE(c + 36), DmaAddress(m.Frame(1).subMeshes[0]->Strips()[0]));
        EXPECT_EQ(ReadU32LE(c + 52), DmaAddress(m.Frame(0).subMeshes[0]->Strips()[0]));
        EXPECT_EQ(ReadU32LE(c + 72), 0x17000000u);
    }
}

TEST_F(VertexAnimMeshTest, TimeChoosesTheFramePairAndWeights) {
    VertexAnimMesh& four = Mesh("frames 4\nsubmesh flag.pim\ngrid 1 1 12 1\n", "four.vam");
    VertexAnimMesh& three = Mesh("frames 3\nsubmesh flag.pim\ngrid 1 1 12 1\n", "three.vam");
    VertexAnimMesh& one = Mesh("frames 1\nsubmesh flag.pim\ngrid 1 1 12 1\n", "one.vam");
    // Here u is the share of the frame at the odd addresses, not simply the fraction of the time.
    // At t = 5.25 of 4 frames, frame 1 is a quarter past, so it keeps 0.75 and frame 2 gets 0.25.
    struct Case {
        VertexAnimMesh* mesh;
        float time, rate;
        bool looping;
        uint32_t frame;
        bool extra;
        float u, storedTime;
    };
    const Case cases[] = {
        {&four, 5.25f, 1.0f, true, 1, false, 0.75f, 5.25f},   // odd frame: the weight flipped
        {&four, 2.5f, 1.0f, true, 2, false, 0.5f, 2.5f},
        {&three, 2.25f, 1.0f, true, 2, true, 0.75f, 2.25f},   // the last of an odd count: the extra frame
        {&four, 3.0f, 1.0f, false, 0, false, 0.0f, 3.0f},     // never the last frame without looping
        {&four, 1.0f, -0.75f, true, 3, false, 0.75f, 5.0f},   // t = -0.75: from the end, time moved up
        {&one, 0.5f, 1.0f, false, 0, true, 0.5f, 0.5f},       // one frame, not looping: frame 0
    };
    for (const Case& c : cases) {
        VertexAnimInstance instance;
        instance.time = c.time;
        instance.rate = c.rate;
        instance.looping = c.looping;
        const VertexAnimMesh::FrameChoice choice = c.mesh->ChooseFrame(&instance);
        SCOPED_TRACE(std::to_string(c.mesh->FrameCount()) + " frames, t " + std::to_string(c.time * c.rate));
        EXPECT_EQ(choice.frame, c.frame);
        EXPECT_EQ(choice.extra, c.extra);
        // The entry's address is compared as well, since frame and extra alone would not show
        // which chain is drawn.
        EXPECT_EQ(choice.entry, c.extra ? &c.mesh->ExtraFrame() : &c.mesh->Frame(c.frame));
        EXPECT_FLOAT_EQ(choice.u, c.u);
        // A negative time is written back to the instance raised by the frame count, here 1 + 4 =
        // 5. Other times stay as they were.
        EXPECT_FLOAT_EQ(instance.time, c.storedTime);
    }
    // No instance at all is allowed and means frame 0.
    EXPECT_EQ(four.ChooseFrame(nullptr).frame, 0u);
}

TEST_F(VertexAnimMeshTest, HalfwayBetweenFramesIsTheAveragedMesh) {
    const std::string text = "frames 2\nduration 1\nscale 100\nsubmesh flag.pim\ngrid 4 2 12 2\nwave 1.5 1\n";
    std::vector<uint8_t> bytes;
    // The vector is still empty here, so this call fills it with the file as built.
    VertexAnimMesh& waving = Mesh(text, "waving.vam", &bytes);
    // The same file with both frames' positions replaced by their mean.
    const uint32_t frameBytes = uint32_t(bytes.size() - 16) / 2;
    // Walks the records of the first frame only. Each position's partner is frameBytes further on,
    // which works because both frames have the same layout.
    for (uint32_t at = 16; at < 16 + frameBytes;) {
        const uint8_t* body = bytes.data() + at + 16;
        const uint8_t* strip = body + 32;
        // The word at 28 of the body is the byte length of the strips, which begin after 32 bytes.
        const uint8_t* end = strip + ReadU32LE(body + 28);
        while (strip < end) {
            uint32_t n = 0;
            const uint8_t* pos = nullptr;
            const uint8_t* next = ParseStripBlocks(3, strip, &n, &pos, nullptr, nullptr, nullptr);
            for (uint32_t i = 0; i < 3 * n; ++i) {
                // Skips the 4-byte code in front of the positions. Each vertex has three 16-bit
                // components, so i runs to 3 * n.
                uint8_t* a = const_cast<uint8_t*>(pos) + 4 + 2 * i;
                uint8_t* b = a + frameBytes;
                // The sum is made in int and cannot overflow. The halving drops any half unit: 101
                // and 102 give 101.
                const auto mean = int16_t((ReadS16LE(a) + ReadS16LE(b)) / 2);
                WriteU16LE(a, uint16_t(mean));
                WriteU16LE(b, uint16_t(mean));
            }
            strip = next;
        }
        at += 16 + ReadU32LE(bytes.data() + at + 4);
    }
    std::vector<uint8_t> averagedBytes = bytes;
    // The vector is filled this time, so its bytes replace those built from the text.
    VertexAnimMesh& averaged = Mesh(text, "averaged.vam", &averagedBytes);

    Matrix44 world;
    // Moves the middle of the 4 by 2 grid onto the view axis, 6 units in front of the camera.
    world.m[3][0] = -2.0f, world.m[3][1] = -1.0f, world.m[3][2] = 6.0f;
    VertexAnimInstance halfway;
    halfway.world = &world;
    halfway.time = 0.5f;
    std::vector<uint32_t> blended, reference;
    const int lit = Draw(waving, &halfway, &blended);
    // Both frames of the averaged file have the same positions, so the time chosen here does not
    // affect the picture.
    VertexAnimInstance still;
    still.world = &world;
    Draw(averaged, &still, &reference);
    // Guards against two empty pictures agreeing. A flat grid would cover about 213 by 75 pixels,
    // or roughly 4000 samples.
    EXPECT_GT(lit, 2000);
    int differing = 0;
    for (size_t i = 0; i < blended.size(); ++i) differing += blended[i] != reference[i];
    // Up to one percent may differ, since the averaged file has lost half units that the blend
    // keeps.
    EXPECT_LT(differing, lit / 100) << lit;
    // Frame 0 itself differs from the halfway picture.
    VertexAnimInstance start;
    start.world = &world;
    std::vector<uint32_t> first;
    Draw(waving, &start, &first);
    differing = 0;
    for (size_t i = 0; i < blended.size(); ++i) differing += blended[i] != first[i];
    // Without this, a blend that ignored the time could pass the comparison above. The limit is
    // twice the one for a match, so the two results cannot be confused.
    EXPECT_GT(differing, lit / 50);
}

// At namespace scope so that the hook's lambda can read it without a capture.
bool gReplaying = false;

// The prop moves on each frame it is seen, not while a replay plays; the
// replay's clock moves it by the seconds a played frame stands for.
TEST_F(VertexAnimMeshTest, TheEntityFollowsTheDisplayWhenSeenAndTheReplayClockInReplays) {
    VertexAnimMesh& mesh = Mesh("frames 4\nsubmesh flag.pim\ngrid 1 1 12 1\n", "entity.vam");
    const float step = mesh.FramesPerTick();
    ASSERT_GT(step, 0.0f);
    VertAnimEntity entity(&mesh, nullptr, Matrix44{}, nullptr, 1.0f, 1.5f, 1.0f);
    VertAnimEntity::ms_replayPlaying = [] { return gReplaying; };
    VertAnimEntity::ms_framesPerSecond = 50.0f;
    entity.VisibleUpdate();
    // One visible update adds one tick to the starting time of 1.5.
    EXPECT_FLOAT_EQ(entity.Record().time, 1.5f + step);
    gReplaying = true;
    entity.VisibleUpdate();
    EXPECT_FLOAT_EQ(entity.Record().time, 1.5f + step);
    // The last argument is the time that passed: 0.5 seconds at 50 frames a second is 25 ticks.
    entity.PlaybackState(nullptr, nullptr, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(entity.Record().time, 1.5f + step + 25.0f * step);
    entity.PlaybackState(nullptr, nullptr, 0.5f, 0.0f);  // paused
    EXPECT_FLOAT_EQ(entity.Record().time, 1.5f + step + 25.0f * step);
    entity.PlaybackState(nullptr, nullptr, 0.5f, -0.5f);  // backwards
    // Going back the same half second undoes the 25 ticks exactly, leaving only the one live
    // update.
    EXPECT_FLOAT_EQ(entity.Record().time, 1.5f + step);
    gReplaying = false;
    // The hook is static and would otherwise stay set for later tests.
    VertAnimEntity::ms_replayPlaying = nullptr;
}

}  // namespace vertex_anim_mesh_test
