/*
 * Checks how skinned materials are ordered for drawing and what the skinned batches put on the
 * screen. The sort tests work on bare tables and pointers. The drawing tests write a mesh file in
 * memory, register it by name, bind a model to a shader and a joint store, add the model to a
 * batch, and send the resulting list to the host graphics chip, whose pixels are then read back.
 * Meshes must be registered before AddMesh names them, and materials are set before Initialise.
 * The fixture owns the joints and the memory that images and shader documents live in, so
 * registrations in the shared managers are undone before it goes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "anim/layer/SkeletonHierarchy.h"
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
#include "render/LightSet.h"
#include "render/MeshPrograms.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedBatches.h"
#include "render/SkinnedMeshFiles.h"
#include "render/View.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/GifPackets.h"
#include "tests/common/GsCompare.h"
#include "tests/common/RenderFixtures.h"
#include "tests/common/SampleDisc.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/common/ViewSetUp.h"
#include "tools/xmlc/XmlCompiler.h"

namespace skinned_batches_test {

using platform::ReadU32LE;
using namespace ModelManager;

// ---------------------------------------------------------------- the sort

TEST(SkinnedSortTest, PrioritiesThenBucketsInFirstSeenOrderThenInsertion) {
    // The values are never read; their addresses only identify each record in the result.
    const int m[8] = {};
    // The top two bits of a key are the draw priority, the rest picks the bucket: 0x80000100 has
    // priority 2, 0x40000300 priority 1 and 0x200 priority 0. The highest priority is put in first
    // and must still come out last.
    std::vector<std::pair<uint32_t, const void*>> in = {
        {0x80000100u, &m[0]}, {0x200u, &m[1]}, {0x40000300u, &m[2]}, {0x100u, &m[3]}, {0x200u, &m[4]},
        {0x100u, &m[5]},      {0u, &m[6]},     {0x40000300u, &m[7]},
    };
    std::vector<skin_sort::Record> table(skin_sort::kRecords);
    const void* out[16];
    ASSERT_EQ(skin_sort::Sort(table.data(), in, out, 16, "test"), 8u);
    // Priority 0: bucket 0x200 (first seen), bucket 0x100, then the key-0
    // material from the overflow; priority 1's bucket; priority 2's.
    const std::vector<const void*> want = {&m[1], &m[4], &m[3], &m[5], &m[6], &m[2], &m[7], &m[0]};
    EXPECT_EQ(std::vector<const void*>(out, out + 8), want);
    // The list is closed with a null, so the output array needs one slot more than there are
    // materials.
    EXPECT_EQ(out[8], nullptr);
}

// A bucket holds 25 records. Of 30 with the same key, 25 go to the first bucket and 5 to the
// overflow record of their priority, here 1, and the insertion order survives the spill.
TEST(SkinnedSortTest, AFullBucketSpillsAndAFullOverflowStops) {
    int m[60];
    std::vector<std::pair<uint32_t, const void*>> in;
    for (int i = 0; i < 30; ++i) in.emplace_back(0x40000010u, &m[i]);
    std::vector<skin_sort::Record> table(skin_sort::kRecords);
    const void* out[64];
    ASSERT_EQ(skin_sort::Sort(table.data(), in, out, 64, "test"), 30u);
    EXPECT_EQ(table[0].count, 25u);
    EXPECT_EQ(table[skin_sort::kKeyed + 1].count, 5u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(out[i], &m[i]);
    // With 60 records of one key, 25 fill the bucket and 25 the overflow, so the 51st has nowhere
    // to go. EXPECT_DEATH runs the call in a child process, and the test goes on afterwards.
    for (int i = 30; i < 60; ++i) in.emplace_back(0x40000010u, &m[i]);
    std::vector<skin_sort::Record> fresh(skin_sort::kRecords);
    EXPECT_DEATH(skin_sort::Sort(fresh.data(), in, out, 64, "Hard-skinned batch"),
                 "Hard-skinned batch: more than 25 materials of draw priority 1 overflow their buckets");
    std::vector<skin_sort::Record> small(skin_sort::kRecords);
    // Ten records fit one bucket, so only the output size can stop the sort: 4 slots less the
    // closing null leave room for 3.
    in.resize(10);
    EXPECT_DEATH(skin_sort::Sort(small.data(), in, out, 4, "Soft-skinned batch"),
                 "Soft-skinned batch: more than 3 materials in a frame");
}

// ---------------------------------------------------------------- drawing

std::vector<skinfile::HardVertex> Quad(uint8_t joint) {
    // A, B, C, D: a strip over x, y in [-100, 100].
    const int16_t xy[4][2] = {{-100, -100}, {100, -100}, {-100, 100}, {100, 100}};
    // The remaining fields stay zero, so the quad lies at z 0 of its joint. The normal of -4096 is
    // -1.0 along z, towards the camera, and the constant st of 2048 is the middle of the texture.
    std::vector<skinfile::HardVertex> out(4);
    for (int i = 0; i < 4; ++i) {
        out[i].p[0] = xy[i][0], out[i].p[1] = xy[i][1];
        out[i].normal[2] = -4096;
        out[i].palette = joint;
        out[i].st[0] = out[i].st[1] = 2048;
    }
    return out;
}

// A 16 x 16 picture of one colour without a palette, so that neither filtering nor the texture
// coordinates can change the expected pixel. Alpha 0x80 is the chip's 1.0.
PimImage Image(uint8_t r, uint8_t g, uint8_t b) {
    PimImage p;
    p.width = p.height = 16;
    p.clutCount = 0;
    p.translucency = 1;
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (size_t i = 0; i < texels.size(); i += 4) {
        texels[i] = r, texels[i + 1] = g, texels[i + 2] = b, texels[i + 3] = 0x80;
    }
    p.levels = {texels};
    return p;
}

// Packs red into the lowest byte, the order in which Pixel returns a 32-bit pixel with its alpha
// masked off.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Shared ground for the drawing tests: a texture, the registered programs, a double-buffered joint
// store and a way to draw one pass and read it back. Members that the joint store points to live
// as long as the fixture, so a binding made within a test can use them throughout.
class SkinnedBatchesTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitDrawingTest();
        ResetFogState();
        // The skinned batches' primitives are fogged: fog off, so that the
        // pixels are the colours drawn.
        GetFogState().enabled = 0;
        AddTexture("tile.pim", Image(200, 100, 50));
        TexManager::FlushTextureUploads();
        RegisterMeshPrograms();
        RegisterSkinPrograms();
        gVu1MicroCode->ResetCache();
        gVu1MicroCode->LoadFirstProgram();
        // Two buffers of four joints each. With bufferIndex at 0 the batches read the other,
        // finished buffer, so entries 4 to 7 are the ones that show.
        joints = reinterpret_cast<Matrix44*>(memory.Alloc(2 * 4 * sizeof(Matrix44), 64));
        for (int i = 0; i < 8; ++i) joints[i] = Matrix44();
        // Joint 1 of the finished buffer (1) stands 800 ahead of the camera.
        joints[5].m[3][2] = 800.0f;
        jointBase = joints;
        // The store is given addresses, not values, so it must not outlive the members it points
        // to.
        store = SkinJointStore{&jointBase, &bufferIndex, &perBuffer};
        // Identity inverses make bind space the same as joint space, so the soft tests can give
        // vertices directly in joint units.
        inverse = reinterpret_cast<Matrix44*>(memory.Alloc(4 * sizeof(Matrix44), 64));
        for (int i = 0; i < 4; ++i) inverse[i] = Matrix44();
    }
    // Runs before the fixture's memory is destroyed, so the hard meshes whose images lie there are
    // unregistered in time. Soft meshes are not covered: a test that registers one removes it
    // itself.
    void TearDown() override {
        for (FileSystem::LoadType t : {FileSystem::LOAD_TYPE_0, FileSystem::LOAD_TYPE_1}) HardSkinnedManager::RemoveResources(t);
        test::ReleaseRenderState();
    }
    void AddTexture(const char* name, const PimImage& p) { test::AddPermanentTexture(memory, name, p); }
    // A textured shader without fog, of a translucency type (default: the
    // texture's, opaque).
    Shader* MakeShader(const std::string& name, const char* translucency = nullptr) {
        std::string text = "<SHADERS><SHADER><PLABEL>" + name + "</PLABEL><FILTER_LOAD/><RENDER_PASS>";
        // A null type leaves the element out altogether, and the texture's own translucency then
        // decides the pass.
        if (translucency != nullptr) text += std::string("<TRANSLUCENCY><TYPE>") + translucency + "</TYPE></TRANSLUCENCY>";
        text += "<TEXTURE><LOAD_FILE>tile.pim</LOAD_FILE></TEXTURE><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM>"
                "<FGE>Off</FGE></PRIM_FLAGS></RENDER_PASS></SHADER></SHADERS>";
        std::vector<uint8_t> compiled;
        std::string error;
        EXPECT_TRUE(xmlc::CompileText(text, "shaders.xml", ".", compiled, error)) << error;
        // The compiled bytes move into the fixture's memory because the document is attached to
        // the buffer, and the local vector is gone when this method returns.
        uint8_t* buffer = memory.Alloc(compiled.size(), 16);
        std::memcpy(buffer, compiled.data(), compiled.size());
        auto doc = std::make_unique<XmlFile>();
        doc->Attach(buffer, static_cast<uint32_t>(compiled.size()), "shaders.xml");
        ShaderManager::LoadShaders(std::move(doc), "shaders.xml", "resources\\", nullptr);
        // Ids are generated after each load and before the name is resolved, so the shader handed
        // back already has its id.
        ShaderManager::GenerateIds();
        return ShaderManager::ResolveShaderRef(name.c_str());
    }
    // Copies a mesh image to 64-byte aligned memory that outlives the vector it came from.
    uint8_t* InArena(const std::vector<uint8_t>& bytes) {
        uint8_t* at = memory.Alloc(bytes.size(), 64);
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }
    // Prepares the batches and draws one pass into a cleared screen.
    void DrawFrame(HardSkinnedBatch* hard, SoftSkinnedBatch* soft, bool depthMasked = false) {
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        // Clears bit 32 of the ZBUF value, the depth write mask, so that the clearing sprite and
        // the models can write depth.
        const uint64_t zbuf = View::m_instance.Zbuf() & ~(uint64_t(1) << 32);
        DrawList list;
        list.OpenOnPacketHeap();
        // The list's own record of test and depth state is set to match the registers written
        // directly below; otherwise it would describe a state the chip is not in.
        list.m_test = 0x30000;
        list.m_zbuf = zbuf;
        list.m_depthMasked = depthMasked ? 1 : 0;
        list.OpenDirect();
        // Register writes that set up drawing and then clear the screen with a black sprite at
        // depth 0. Coordinates are in sixteenths of a pixel about a centre of 2048: the left edge
        // is 2048 - 320 = 1728 and the top 2048 - 224 = 1824, so the sprite to 2368, 2272 covers
        // 640 x 448 pixels. The test value lets every pixel pass, whatever depth was there before.
        const std::pair<uint64_t, uint64_t> writes[] = {
            {0x1A, 1}, {0x46, 1}, {0x4C, frame}, {0x4E, zbuf}, {0x47, 0x30000}, {0x42, kDefaultAlpha1}, {0x4A, 0},
            {0x18, uint64_t((2048 - 320) * 16) | uint64_t((2048 - 224) * 16) << 32},
            {0x40, test::GsScissorValue(0, 639, 0, 447)},
            {0x00, 6}, {0x01, 0}, {0x05, test::GsXyzValue(1728 * 16, 1824 * 16, 0)},
            {0x05, test::GsXyzValue(2368 * 16, 2272 * 16, 0)}};
        // The GIF tag's loop count is the number of writes, each an address-and-data quadword. It
        // lacks the end-of-packet bit, so the empty tag after the loop, with bit 15 set, must
        // close the packet.
        list.AppendQuad(uint32_t(std::size(writes)), 0x10000000u, 0xE, 0);
        for (const auto& [reg, value] : writes) list.AppendQuad(uint32_t(value), uint32_t(value >> 32), uint32_t(reg), 0);
        list.AppendQuad(0x8000, 0, 0, 0);
        list.CloseDirect();
        CameraGraphics camera = test::AheadCamera();
        list.AddCameraMatrices(camera);
        list.AddClipMatrices(camera);
        AddFogParams(list);
        // Both batches are prepared before either draws, and after the camera, clip and fog data
        // have been added to the list.
        if (hard != nullptr) hard->PrepareFrame(camera, list);
        if (soft != nullptr) soft->PrepareFrame(camera, list);
        // Taken after the preparation, so drawBytes counts only what Draw adds. The shadow test
        // relies on this to weigh one light against another.
        const uint32_t before = list.BytesUsed();
        if (hard != nullptr) hard->Draw(camera, list, nullptr, nullptr);
        if (soft != nullptr) soft->Draw(camera, list, nullptr, nullptr);
        drawBytes = list.BytesUsed() - before;
        SendRenderLists(list.Close(), nullptr, true);
    }
    // Takes the buffer from the FRAME value: its low 9 bits count pages of 32 blocks, hence the
    // factor 32, and bits 16 to 21 hold the width. Alpha is masked off, so a cleared pixel reads
    // 0.
    static uint32_t Pixel(uint32_t x, uint32_t y) {
        const uint64_t frame = View::m_instance.Frame(View::m_instance.CurrentBuffer());
        return platform::Gs().Memory().ReadPixel(platform::kPsmCt32, uint32_t(frame & 0x1FF) * 32,
                                                 uint32_t(frame >> 16 & 0x3F), x, y) & 0xFFFFFF;
    }
    // Counts everything that is not black, which works because DrawFrame clears the screen and the
    // test colours are never black.
    static int DrawnPixels() {
        int n = 0;
        for (uint32_t y = 0; y < 448; ++y)
            for (uint32_t x = 0; x < 640; ++x) n += Pixel(x, y) != 0;
        return n;
    }

    test::TestHeapBlocks memory;
    Matrix44* joints = nullptr;
    Matrix44* jointBase = nullptr;
    Matrix44* inverse = nullptr;
    // The writer's buffer and the joints in each; SetUp hands their addresses to the store.
    int32_t bufferIndex = 0, perBuffer = 4;
    SkinJointStore store;
    uint32_t drawBytes = 0;
};

TEST_F(SkinnedBatchesTest, AHardModelDrawsItsJointsPlaceAndSkipsPassesItsShaderLacks) {
    Shader* shader = MakeShader("Skin");
    const std::vector<uint8_t> file = skinfile::WriteHsm2({{"SKIN", {Quad(0)}}}, 0, 0);
    HardSkinnedManager::ConstructMesh(InArena(file), "Body", int(file.size()), false);
    // No world matrix and no light set: the joint matrices place the model directly and it gets
    // full ambient light. The 3 is the palette size, one less than the joints in a buffer, as
    // palette entry 0 is joint 1.
    HardSkinBinding binding(nullptr, nullptr, nullptr, 3, &store);
    HardSkinnedModel model(&binding);
    model.AddMesh("Body");
    model.SetMaterial(kSkin, shader, shader->FirstPass()->texture, kFirst);
    model.Initialise();
    HardSkinnedBatch batch;
    // A batch is cleared before models are added for a frame, and again before it is refilled
    // below.
    batch.Clear();
    batch.AddModel(&model);
    DrawFrame(&batch, nullptr);
    // The quad spans pixels 280-360 and 196-252; lit by the full ambient it
    // shows the texel (the chip's modulation of the interpolated 128 reads
    // one below).
    EXPECT_EQ(Pixel(320, 224), Rgb(199, 99, 49));
    // A corner at 100 units, 800 ahead, lands 100 x 320 / 800 = 40 pixels from the centre across
    // and 100 x 224 / 800 = 28 down. These probes sit just inside the edges, the next ones just
    // outside.
    EXPECT_EQ(Pixel(281, 197), Rgb(199, 99, 49));
    EXPECT_EQ(Pixel(359, 251), Rgb(199, 99, 49));
    EXPECT_EQ(Pixel(278, 224), 0u);
    EXPECT_EQ(Pixel(362, 224), 0u);
    EXPECT_EQ(Pixel(320, 254), 0u);
    const int area = DrawnPixels();
    // The tolerance allows about one row and one column of pixels, as edge rounding may add or
    // drop them.
    EXPECT_NEAR(area, 80 * 56, 80 + 56);

    // An invisible model draws nothing; a shader of the second pass only
    // draws nothing in the first.
    model.visible = 0;
    // The batch is refilled because visibility is looked at when a model is added, not when it is
    // drawn.
    batch.Clear();
    batch.AddModel(&model);
    DrawFrame(&batch, nullptr);
    EXPECT_EQ(DrawnPixels(), 0);
    model.visible = 1;
    // A semi-transparent shader belongs to the second pass, while DrawFrame by default draws the
    // first.
    model.SetMaterial(kSkin, MakeShader("Late", "SemiTrans"), shader->FirstPass()->texture, kFirst);
    batch.Clear();
    batch.AddModel(&model);
    DrawFrame(&batch, nullptr);
    EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(SkinnedBatchesTest, ShadowsNeedACastingLightAboveTheGroundAndAnInvisibleModelStillCasts) {
    Shader* shader = MakeShader("Shadow");
    const std::vector<uint8_t> file = skinfile::WriteHsm2({{"SHADOW", {Quad(0)}}}, 1, 0);
    HardSkinnedManager::ConstructMesh(InArena(file), "Flat", int(file.size()), false);
    struct Case {
        const char* direction;
        bool casts;
    };
    // A casting light 30 degrees off the vertical, and one along the ground.
    static int ballShadows = 0;
    // The hook is a plain function pointer, so the lambda can't capture; it reaches the counter
    // because that is static.
    HardSkinnedBatch::ms_ballShadow = [](CameraGraphics&, DrawList&) { ++ballShadows; };
    uint32_t bytes[2] = {};
    int n = 0;
    // A shadow shifts by x / y for each unit of height: 0.5 for the first light, but a million for
    // the second, which is as good as level with the ground.
    for (const Case& c : {Case{"0.5, -1, 0", true}, Case{"1, -0.000001, 0", false}}) {
        test::Document doc("<LIGHT_SET><PLABEL>S</PLABEL><LIGHT><TYPE>Directional</TYPE><DIRECTION>" +
                               std::string(c.direction) +
                               "</DIRECTION><DIFFUSE_COLOUR>1, 1, 1</DIFFUSE_COLOUR><CAST_SHADOW>On</CAST_SHADOW>"
                               "<SHADOW_COLOUR>32, 32, 32, 64</SHADOW_COLOUR></LIGHT></LIGHT_SET>",
                           "lights.xml");
        LightSet lights(doc.Root(), "lights.xml");
        HardSkinBinding binding(nullptr, nullptr, &lights, 3, &store);
        HardSkinnedModel model(&binding);
        model.AddMesh("Flat");
        model.SetMaterial(kShadow, shader, nullptr, kFirst);
        model.Initialise();
        ASSERT_NE(model.shadow->part, nullptr);
        // Hidden on purpose: the model must be counted as a caster while staying out of the models
        // to draw.
        model.visible = 0;
        HardSkinnedBatch batch;
        // Set before AddModel, which is where the casters are gathered.
        batch.shadows = 1;
        batch.Clear();
        batch.AddModel(&model);
        EXPECT_EQ(batch.casterCount, 1u);
        EXPECT_EQ(batch.modelCount, 0);
        DrawFrame(&batch, nullptr);
        bytes[n++] = drawBytes;
        // Masked depth marks the second pass. Nothing at all may be added there, not even the
        // shadow set-up that the first pass has without a casting light.
        DrawFrame(&batch, nullptr, true);  // no shadows in the second pass
        EXPECT_EQ(drawBytes, 0u) << c.direction;
    }
    // The casting light adds the palette, the colour header, the matrices
    // with their calls and the part's call; the other only the set-up.
    EXPECT_EQ(bytes[0] - bytes[1], 16u + 48 + 176 + 16);
    EXPECT_EQ(ballShadows, 2);  // once per first pass, casters or not
    // The hook is static and would otherwise stay in place for later tests.
    HardSkinnedBatch::ms_ballShadow = nullptr;
}

TEST_F(SkinnedBatchesTest, SoftModelsDrawTheSamePictureInBothPaletteModes) {
    Shader* shader = MakeShader("Face");
    std::vector<skinfile::SoftVertex> vs(4);
    const int16_t xy[4][2] = {{-100, -100}, {100, -100}, {-100, 100}, {100, 100}};
    for (int i = 0; i < 4; ++i) {
        vs[i].p[0] = xy[i][0], vs[i].p[1] = xy[i][1];
        vs[i].normal[2] = -4096;
        vs[i].st[0] = vs[i].st[1] = 2048;
        // Each vertex hangs half on palette entry 0 and half on entry 1, as 2048 + 2048 makes the
        // full 4096.
        vs[i].palette[0] = 0, vs[i].palette[1] = 1;
        vs[i].weights[0] = 2048, vs[i].weights[1] = 2048;
    }
    // Joint 2 stands 40 further right: the blend halves it.
    joints[6] = joints[5];
    // Entry 6 is joint 2 of the finished buffer. Half of 40 is 20 units, or 20 x 320 / 800 = 8
    // pixels, so the quad moves from 280-360 to 288-368.
    joints[6].m[3][0] = 40.0f;
    const std::vector<uint8_t> file = skinfile::WriteSsm({{"FACE", vs}}, 2);
    // Files the mesh under the other load type, so it can be removed as a group at the end. The
    // setting is shared, so the test puts it back.
    SoftSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_1);
    SoftSkinnedManager::ConstructMesh(InArena(file), "Face", int(file.size()), false);
    std::vector<uint32_t> pictures[2];
    for (uint16_t mode : {uint16_t(1), uint16_t(0)}) {
        SoftSkinBinding binding(nullptr, nullptr, nullptr, 3, &store, inverse, 0);
        binding.paletteMode = mode;
        SoftSkinnedModel model(&binding);
        model.AddMesh("Face");
        model.SetMaterial(kFace, shader, shader->FirstPass()->texture, kFirst);
        model.Initialise();
        SoftSkinnedBatch batch;
        batch.Clear();
        batch.AddModel(&model);
        DrawFrame(nullptr, &batch);
        // This window holds the whole shifted quad with a margin, so a stray pixel near it would
        // also make the pictures differ.
        for (uint32_t y = 190; y < 260; ++y)
            for (uint32_t x = 270; x < 380; ++x) pictures[mode].push_back(Pixel(x, y));
        EXPECT_EQ(Pixel(320 + 20 * 320 / 800 + 1, 224), Rgb(199, 99, 49)) << mode;
        EXPECT_EQ(Pixel(281 + 8, 224), Rgb(199, 99, 49)) << mode;
        // Column 285 was covered by the unshifted quad. If it is empty, the second joint's weight
        // was applied.
        EXPECT_EQ(Pixel(279 + 8 - 2, 224), 0u) << mode;
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    SoftSkinnedManager::RemoveResources(FileSystem::LOAD_TYPE_1);
    SoftSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_0);
}

// The disc's player in his bind pose three metres ahead, lit by one light,
// upright (the test camera's y runs down the picture): the programs' packets
// drawn by the host chip and by the reference chip give the same picture but
// for edge pixels.
TEST_F(SkinnedBatchesTest, TheDiscsPlayerMatchesTheReferenceChip) {
    test::SampleDisc::Mount();
    SkeletonHierarchy hierarchy;
    ASSERT_TRUE(ReadSkeletonHierarchy(&hierarchy, "animation/PLAYER01_SKEL.hir", nullptr));
    const int n = hierarchy.jointCount;
    auto* pose = reinterpret_cast<Matrix44*>(memory.Alloc(2 * n * sizeof(Matrix44), 64));
    // Joint matrices are relative to the parent, so each is multiplied by the parent's finished
    // pose. This needs parents to come before their children in the hierarchy.
    for (int j = 0; j < n; ++j) {
        const int parent = hierarchy.Parent(j);
        pose[j] = parent == SkeletonHierarchy::kNoParent || j == 0 ? hierarchy.matrices[j]
                                                                     : hierarchy.matrices[j] * pose[parent];
        // Both buffers get the same pose, so it does not matter which one counts as finished.
        pose[n + j] = pose[j];
    }
    Matrix44* poseBase = pose;
    int32_t poseIndex = 0, posePerBuffer = n;
    const SkinJointStore playerJoints{&poseBase, &poseIndex, &posePerBuffer};
    Matrix44 world;
    // Turns 1/10000 m into metres. Negating both x and y is a half turn rather than a mirror
    // image, so the winding is kept.
    world.m[0][0] = world.m[1][1] = -0.0001f;
    world.m[2][2] = 0.0001f;
    // Centres him on the view: feet at height 0 go to 0.9 and a point 1.8 m up goes to -0.9. At 3
    // m ahead that is 1.8 x 224 / 3, about 134 pixels.
    world.m[3][1] = 0.9f;
    world.m[3][2] = 3.0f;
    for (const char* path : {"characters/PLAYER_BODY.hsm2", "characters/PLAYER_HEAD.ssm"}) {
        int size = 0;
        void* data = LoadFile_func(nullptr, path, &size);
        ASSERT_NE(data, nullptr) << path;
        if (std::strstr(path, ".ssm") != nullptr)
            SoftSkinnedManager::ConstructMesh(data, SkinnedMeshBaseName(path).c_str(), size, true);
        else
            HardSkinnedManager::ConstructMesh(data, SkinnedMeshBaseName(path).c_str(), size, true);
    }
    test::Document doc("<LIGHT_SET><PLABEL>S</PLABEL><LIGHT><TYPE>Directional</TYPE><DIRECTION>0.3, 0.5, 1"
                       "</DIRECTION><DIFFUSE_COLOUR>0.8, 0.8, 0.8</DIFFUSE_COLOUR></LIGHT></LIGHT_SET>",
                       "lights.xml");
    LightSet lights(doc.Root(), "lights.xml");
    Shader* shader = MakeShader("Kit");
    Texture* texture = shader->FirstPass()->texture;
    auto reference = std::make_unique<test::ReferenceGs>();
    {
        // Joint 0 is left out of the palette: the count is n - 1, and the head's inverse bind
        // matrices start at the second to match.
        HardSkinBinding bodyBinding(&world, nullptr, &lights, n - 1, &playerJoints);
        SoftSkinBinding headBinding(&world, nullptr, &lights, n - 1, &playerJoints,
                                    hierarchy.inverseBindMatrices + 1, 0);
        HardSkinnedModel body(&bodyBinding);
        SoftSkinnedModel head(&headBinding);
        body.AddMesh("PLAYER_BODY");
        head.AddMesh("PLAYER_HEAD");
        // Both models are offered every material type, and with one shader and texture throughout,
        // the picture depends on shape and lighting alone.
        for (MaterialType type : {kShirtShorts, kSleeveSocks, kBoot, kSkin, kFace, kHair}) {
            body.SetMaterial(type, shader, texture, kFirst);
            head.SetMaterial(type, shader, texture, kFirst);
        }
        body.Initialise();
        head.Initialise();
        HardSkinnedBatch hard;
        SoftSkinnedBatch soft;
        hard.Clear();
        soft.Clear();
        hard.AddModel(&body);
        soft.AddModel(&head);
        // The texture went to the host chip earlier, so the reference must copy its state before
        // the same packets are sent to both.
        reference->SyncFrom(platform::Gs());
        platform::TeeDmaSink both(platform::GsSink(), *reference);
        platform::SetDmaSink(&both);
        DrawFrame(&hard, &soft);
        // The sink is put back before the tee goes out of scope; the shared pointer would
        // otherwise dangle.
        platform::SetDmaSink(&platform::GsSink());
    }
    // The bindings and models that use this mesh and the hierarchy ended with the block above, so
    // both can go now.
    SoftSkinnedManager::RemoveMesh("PLAYER_HEAD");
    hierarchy.Release();
    const platform::RgbaImage chip = test::ReadChipFrame(platform::Gs(), 0, 0, 0, 640, 448);
    const platform::RgbaImage ref = reference->ReadFrame(0, 0, 0, 640, 448);
    const test::ImageDifference d = test::CompareRgba(chip, ref, 8);
    std::printf("player, chip against reference: %s\n", test::DescribeDifference(d).c_str());
    // He stands about 135 pixels tall about the middle of the picture.
    const int area = DrawnPixels();
    // Guards against two empty pictures agreeing: he must cover a fair area, reach the row 44
    // pixels above the centre and stay clear of the one 104 above.
    EXPECT_GT(area, 2500);
    EXPECT_NE(Pixel(320, 180), 0u);
    EXPECT_EQ(Pixel(320, 120), 0u);
    ASSERT_TRUE(d.sameSize);
    EXPECT_LT(d.meanChannel, 0.5) << test::DescribeDifference(d);
    // The limit is 2 percent of the pixels he covers, not of the picture, since the black
    // background would hide a bad match. An area of 5000 allows fewer than 100 pixels to differ by
    // more than 8.
    EXPECT_LT(d.overTolerance, uint64_t(area) / 50) << test::DescribeDifference(d);
}

}  // namespace skinned_batches_test
