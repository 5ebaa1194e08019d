/*
 * Checks skinned mesh code from file bytes to drawing data. The skinfile writers produce mesh
 * files in memory, the hard and soft managers turn those into parts holding DMA chains, and models
 * and bindings then refer to the chains by address. Expected values are mostly raw DMA tags, VIF
 * codes and GIF tag words, so a change to a chain's layout must be carried into the offsets used
 * here. The managers' meshes and current load type are static and outlive a test, which is why the
 * fixture clears them after each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/camera/CameraGraphics.h"
#include "core/DmaStream.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/Vu.h"
#include "render/HardSkinned.h"
#include "render/Shader.h"
#include "render/SkinPrograms.h"
#include "render/SkinnedMaterials.h"
#include "render/SkinnedMeshFiles.h"
#include "render/SoftSkinned.h"
#include "tests/common/TestHeapBlocks.h"

namespace skinned_models_test {

using platform::ReadU32LE;
using namespace ModelManager;

// A strip batch of n vertices on palette joint `joint`.
std::vector<skinfile::HardVertex> Strip(int n, uint8_t joint) {
    std::vector<skinfile::HardVertex> out(n);
    for (int i = 0; i < n; ++i) {
        out[i].p[0] = int16_t(i * 10);
        out[i].p[1] = int16_t(i % 2 * 10);
        // An even z leaves bit 0 clear, so a vertex is drawn unless a test sets noDraw, which
        // turns -4096 into -4095 in the file.
        out[i].normal[2] = -4096;
        out[i].palette = joint;
    }
    return out;
}

// Fixture for tests that fill the static managers. Its arena blocks are a member, so they are
// freed after TearDown has run and still exist while the meshes built on them are being removed.
class SkinnedModelsTest : public testing::Test {
protected:
    void TearDown() override {
        for (FileSystem::LoadType t : {FileSystem::LOAD_TYPE_0, FileSystem::LOAD_TYPE_1, FileSystem::LOAD_TYPE_2}) {
            HardSkinnedManager::RemoveResources(t);
            SoftSkinnedManager::RemoveResources(t);
        }
        // Soft meshes that survive the removal above, for instance because something still refers
        // to them, are forced out: refs drops to zero and the mesh is moved to the load type being
        // removed. The loop ends only if each pass really takes the front mesh off the list.
        while (!SoftSkinnedManager::Meshes().empty()) {
            SoftSkinnedMesh* m = SoftSkinnedManager::Meshes().front();
            m->refs = 0;
            SoftSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_1);
            m->loadType = FileSystem::LOAD_TYPE_1;
            SoftSkinnedManager::RemoveResources(FileSystem::LOAD_TYPE_1);
        }
        // The current load type is static too. Without this reset, a test that chose another one,
        // or the loop above, would decide the load type of meshes built by the next test.
        HardSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_0);
        SoftSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_0);
    }
    // Copies file bytes to a 64-byte aligned block that lives as long as the fixture. Callers may
    // let their vector go out of scope while the mesh is still in use.
    uint8_t* InArena(const std::vector<uint8_t>& bytes) {
        uint8_t* at = memory.Alloc(bytes.size(), 64);
        std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }
    HardSkinnedMesh* Hard(const char* name, const std::vector<skinfile::HardPart>& parts, uint32_t flags = 0) {
        // The value 0x12345 is wider than 16 bits on purpose: the loaded mesh is expected to keep
        // just 0x2345.
        const std::vector<uint8_t> file = skinfile::WriteHsm2(parts, flags, 0x12345);
        return HardSkinnedManager::ConstructMesh(InArena(file), name, int(file.size()), false);
    }
    // Materials are compared by shader address, and a test sets translucency before binding
    // because the material's pass mask is expected to match it.
    Shader opaque, both;
    test::TestHeapBlocks memory;
};

// The extension takes part in the match: TEETH.PIM is teeth while plain TEETH has no type. Near
// misses count as well, since SHOES gives a boot but BOOTS gives nothing.
TEST(SkinnedMaterialTest, TextureNamesChooseTheirTypes) {
    const std::pair<const char*, MaterialType> cases[] = {
        {"FACE", kFace},           {"shirt_shorts", kShirtShorts}, {"TEETH.PIM", kTeeth}, {"TEETH", kNoType},
        {"EYE_left.pim", kEye},    {"player_head_eye.pim", kEye},  {"TORSO", kShirtShorts}, {"A_HAIR.PIM", kFace},
        {"B_ALPHA.pim", kHair},    {"cap", kHat},                  {"W_M_SKIN", kSkin},   {"SHOES", kBoot},
        {"T_SHIRT.pim", kSmartShirt}, {"JEANS", kTrousers},        {"LOGO_00.pim", kBadge}, {"SHADOW", kShadow},
        {"BOOTS", kNoType},        {"", kNoType},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(MaterialTypeFromTextureName(name), type) << name;
}

// A dot inside a directory must not cut the name, so a.b/HEAD gives HEAD, and just the last
// extension goes, so x/y.z.ssm gives y.z.
TEST(SkinnedMaterialTest, BaseNamesCutTheDirectoryAndTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"chars/PLAYER_BODY.hsm2", "PLAYER_BODY"}, {"PLAYER_BODY.hsm2", "PLAYER_BODY"}, {"a/b/HEAD", "HEAD"},
        {"HEAD", "HEAD"}, {"a.b/HEAD", "HEAD"}, {"x/y.z.ssm", "y.z"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(SkinnedMeshBaseName(path), name) << path;
}

// ---------------------------------------------------------------- files

TEST(SkinnedFileTest, Hsm2IsWrittenAsItsTableSays) {
    skinfile::HardPart part{"SKIN", {Strip(3, 2)}};
    part.batches[0][2].noDraw = true;
    const std::vector<uint8_t> f = skinfile::WriteHsm2({part}, 0, 7);
    // Header, one descriptor, then three records of 3 vertices: V2-16 (4 +
    // 12 bytes), V4-16 (4 + 24, padded to 32), V3-16 (4 + 18, padded to 32).
    ASSERT_EQ(f.size(), 16u + 32 + 16 + 32 + 32);
    // The header takes 16 bytes and the descriptor 32, so packet data starts at 48. The descriptor
    // opens with the packet's size, 16 + 32 + 32 = 80, then its offset counted from the start of
    // the packet data, here 0, then the name.
    EXPECT_EQ(ReadU32LE(&f[4]), 1u);
    EXPECT_EQ(ReadU32LE(&f[12]), 7u);
    EXPECT_EQ(ReadU32LE(&f[16]), 80u);
    EXPECT_EQ(ReadU32LE(&f[20]), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f[24]), "SKIN");
    // A VIF UNPACK code: 0x65 is V2-16, 03 the vertex count, and 0x8000 asks for an address
    // relative to the current double buffer. The three records use destinations 0, 1 and 2.
    EXPECT_EQ(ReadU32LE(&f[48]), 0x65038000u);
    EXPECT_EQ(ReadU32LE(&f[64]), 0x6D038001u);
    // The third normal: z with its no-draw bit, w the palette address 8.
    EXPECT_EQ(platform::ReadS16LE(&f[68 + 16 + 4]), -4095);
    // Palette joint 2 is stored as 8 because a joint's matrix takes four quadwords.
    EXPECT_EQ(platform::ReadS16LE(&f[68 + 16 + 6]), 8);
    EXPECT_EQ(ReadU32LE(&f[96]), 0x69038002u);
}

TEST(SkinnedFileTest, SsmIsWrittenAsItsTableSays) {
    skinfile::SoftVertex a, b;
    a.p[0] = 1, a.p[1] = 2, a.p[2] = 3, a.normal[0] = 4, a.normal[1] = 5, a.normal[2] = 6;
    b.p[0] = 7, b.p[1] = 8, b.p[2] = 9, b.normal[0] = 10, b.normal[1] = 11, b.normal[2] = 12;
    b.palette[1] = 3;
    b.weights[0] = 1000, b.weights[1] = 3096;
    a.st[0] = 100;
    const skinfile::SoftPart part{"FACE", {a, b, a, b}};
    const std::vector<uint8_t> f0 = skinfile::WriteSsm({part}, 0), f2 = skinfile::WriteSsm({part}, 2);
    // Four vertices make two pairs. A pair takes 80 bytes in format 0 and 48 in format 2; after
    // the pairs come 16 bytes of texture coordinates, four per vertex, and a 24-byte name.
    ASSERT_EQ(f0.size(), 64u + 16 + 2 * 80 + 16 + 24);
    ASSERT_EQ(f2.size(), 64u + 16 + 2 * 48 + 16 + 24);
    EXPECT_EQ(ReadU32LE(&f0[0]), 4u);
    EXPECT_EQ(ReadU32LE(&f0[12]), 1u);
    EXPECT_EQ(ReadU32LE(&f0[16]), 0u);
    EXPECT_EQ(ReadU32LE(&f2[16]), 1u);
    EXPECT_EQ(platform::ReadU16LE(&f0[64 + 6]), 4u);
    const uint8_t* q = &f0[80];  // format 0: A's normal, A's x, ..., A's y z at Q3, B's position at Q4
    EXPECT_EQ(std::vector<uint32_t>({ReadU32LE(q), ReadU32LE(q + 12), ReadU32LE(q + 16), ReadU32LE(q + 48),
                                     ReadU32LE(q + 52), ReadU32LE(q + 64)}),
              (std::vector<uint32_t>{4, 1, 10, 2, 3, 7}));
    const uint8_t* p = &f2[80];  // format 2: B's joints at 32, weights at 24
    // Joint 3 is stored as 12, its matrix's quadword offset, in the second of B's four joint
    // slots.
    EXPECT_EQ(p[32 + 1], 12);
    EXPECT_EQ(platform::ReadU16LE(p + 24), 1000u);
    EXPECT_EQ(platform::ReadS16LE(p + 32 + 4), 7);
    EXPECT_EQ(platform::ReadS16LE(&f0[64 + 16 + 160]), 100);
    EXPECT_STREQ(reinterpret_cast<const char*>(&f0[f0.size() - 24]), "FACE");
}

// ---------------------------------------------------------------- the hard manager and model

TEST_F(SkinnedModelsTest, LoadingBuildsEachPartsChain) {
    // 55 vertices is the largest batch that loads; BadFilesStopNamingTheMesh shows 56 being
    // refused. The second, short batch shows how one batch's chain joins the next.
    skinfile::HardPart part{"SKIN", {Strip(55, 0), Strip(4, 1)}};
    HardSkinnedMesh* mesh = Hard("Body", {part});
    ASSERT_EQ(mesh->parts.size(), 1u);
    const HardSkinnedMeshPart& p = *mesh->parts[0];
    EXPECT_EQ(p.name, "Body|SKIN");
    // The part keeps its UNPACK command bytes as a zero-terminated string, one for each of the
    // three records.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.commands)), "\x65\x6D\x69");
    EXPECT_EQ(p.unpackCount, 3);
    EXPECT_EQ(p.batches, 2u);
    EXPECT_EQ(mesh->value, 0x2345u);
    // Every record lands one quadword higher.
    EXPECT_EQ(ReadU32LE(p.packets) & 0xFFFF, 0x8001u);
    const uint8_t* c = p.chain;
    // The chain opens with a cnt tag carrying one quadword. STCYCL 0x0103 writes one quadword in
    // every three, so the records at destinations 1, 2 and 3 interleave per vertex, and the last
    // code unpacks the GIF tag into slot 0, which moving the records up by one left free.
    EXPECT_EQ(std::vector<uint32_t>({ReadU32LE(c), ReadU32LE(c + 8), ReadU32LE(c + 12)}),
              (std::vector<uint32_t>{0x10000001u, 0x01000103u, 0x6C018000u}));
    EXPECT_EQ(ReadU32LE(c + 16) & 0x7FFF, 55u);
    // 0x7C is a triangle strip with Gouraud shading, texture, fog and blending on.
    EXPECT_EQ(ReadU32LE(c + 20) >> 15 & 0x7FF, 0x7Cu);  // PRIM in the tag's upper word
    // Register list read from the low nibble up: ST, RGBAQ, XYZF2, three registers per vertex.
    EXPECT_EQ(ReadU32LE(c + 24), 0x412u);
    // 55 vertices: (55 x 4 + 19) / 16 + (55 x 8 + 19) / 16 + (55 x 6 + 19) / 16 quadwords.
    EXPECT_EQ(ReadU32LE(c + 32), 0x30000000u | (14 + 28 + 21));
    EXPECT_EQ(ReadU32LE(c + 36), DmaAddress(p.packets));
    EXPECT_EQ(ReadU32LE(c + 56), 0x17000000u);  // the second batch starts the first
    // With no third batch to start the second, an empty cnt tag does it with MSCNT, followed by
    // FLUSHE to wait for the microprogram to end.
    EXPECT_EQ(ReadU32LE(c + 96), 0x10000000u);
    EXPECT_EQ(ReadU32LE(c + 104), 0x17000000u);
    EXPECT_EQ(ReadU32LE(c + 108), 0x10000000u);
    // The chain ends in a ret tag, so a material's call list can call it and resume. The tag's
    // quadword count pads the chain to a multiple of 64 bytes.
    EXPECT_EQ(ReadU32LE(c + 112) & 0x70000000u, 0x60000000u);
    EXPECT_EQ((112 + 16 + 16 * (ReadU32LE(c + 112) & 0xFFFF)) % 64, 0u);
}

TEST_F(SkinnedModelsTest, BadFilesStopNamingTheMesh) {
    skinfile::HardPart big{"SKIN", {Strip(56, 0)}};
    std::vector<uint8_t> tooMany = skinfile::WriteHsm2({big}, 0, 0);
    // Death tests run the statement in a child process, so a refused mesh leaves nothing behind in
    // this process's managers.
    EXPECT_DEATH(HardSkinnedManager::ConstructMesh(InArena(tooMany), "Big", int(tooMany.size()), false),
                 "Hard-skinned mesh Big: part 0 \\(SKIN\\): a batch holds more vertices than a vector-unit buffer");
    std::vector<uint8_t> cut = skinfile::WriteHsm2({{"SKIN", {Strip(4, 0)}}}, 0, 0);
    // Four vertices give records of 32, 48 and 32 bytes, 112 in all, after 48 bytes of header and
    // descriptor. The whole file is 160 bytes, so taking off 16 leaves 144 and cuts into the last
    // record.
    EXPECT_DEATH(HardSkinnedManager::ConstructMesh(InArena(cut), "Cut", int(cut.size()) - 16, false),
                 "Hard-skinned mesh Cut: part 0's packet \\(112 bytes at 0\\) runs past the file's 144 bytes");
    std::vector<uint8_t> three = skinfile::WriteSsm({{"FACE", std::vector<skinfile::SoftVertex>(6)}}, 0);
    EXPECT_DEATH(SoftSkinnedManager::ConstructMesh(InArena(three), "Head", int(three.size()), false),
                 "Soft-skinned mesh Head: part 0 \\(FACE\\) has 6 vertices, not a multiple of four");
    // Same file, but 70 bytes barely passes the header. The size complaint comes out although the
    // vertex count is wrong too, so the size has to be checked first.
    EXPECT_DEATH(SoftSkinnedManager::ConstructMesh(InArena(three), "Short", 70, false),
                 "Soft-skinned mesh Short: 6 vertices in 1 parts do not fit its 70 bytes");
}

TEST_F(SkinnedModelsTest, TwoModelsShareOneMeshAndAChunkMeshTakesTheCurrentLoadType) {
    HardSkinBinding binding(nullptr, nullptr, nullptr, 0, nullptr);
    HardSkinnedModel a(&binding), b(&binding);
    // AddMesh works before any file is loaded: it registers an entry under the base name. The path
    // and the bare name must therefore reach the same entry, and the model stays uninitialised.
    a.AddMesh("chars/BODY.hsm2");
    b.AddMesh("BODY");
    ASSERT_EQ(HardSkinnedManager::Meshes().size(), 1u);
    EXPECT_EQ(a.meshes[0].mesh, b.meshes[0].mesh);
    EXPECT_EQ(a.initialised, 0u);
    HardSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_2);
    HardSkinnedMesh* arrived = Hard("Head", {{"FACE", {Strip(4, 0)}}});
    EXPECT_EQ(arrived->loadType, FileSystem::LOAD_TYPE_2);
    EXPECT_EQ(arrived->ownsData, 0);
    // Lookup ignores case.
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("head"), arrived);
    // A phase change removes its meshes only.
    HardSkinnedManager::RemoveResources(FileSystem::LOAD_TYPE_2);
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("Head"), nullptr);
    EXPECT_NE(HardSkinnedManager::ReferenceMesh("Body"), nullptr);
}

TEST_F(SkinnedModelsTest, MaterialsBindTheirPartsAndFollowTheMeshes) {
    opaque.translucency = 1;
    both.translucency = 3;
    Hard("Body", {{"SHIRT_SHORTS", {Strip(4, 0)}}, {"SKIN", {Strip(4, 1)}}, {"BOOT", {Strip(4, 2)}}});
    Hard("Shadow", {{"SHADOW", {Strip(4, 0)}}}, 1);
    Hard("Head", {{"SKIN", {Strip(4, 3)}}});
    HardSkinBinding binding(nullptr, nullptr, nullptr, 0, nullptr);
    HardSkinnedModel model(&binding);
    model.AddMesh("Body");
    model.AddMesh("Shadow");
    model.AddMesh("Head");
    // Materials set before Initialise are only requests, with a later one for the same type
    // replacing the earlier. Initialise then matches them to parts by type and drops those without
    // a part, leaving skin and shirt here. The shadow is kept apart in model.shadow and not
    // counted in materials.
    model.SetMaterial(kSkin, &opaque, nullptr, kFirst);
    model.SetMaterial(kSkin, &both, nullptr, kSecond);  // replaces: one material
    model.SetMaterial(kShirtShorts, &opaque, nullptr, kFirst);
    model.SetMaterial(kGlove, &opaque, nullptr, kFirst);  // no part: dropped
    model.SetMaterial(kShadow, &opaque, nullptr, kFirst);
    model.SetMaterial(kShadow, &both, nullptr, kFirst);   // replaces the record
    EXPECT_EQ(model.Initialise(), 1);
    ASSERT_EQ(model.materials.size(), 2u);
    HardSkinnedMaterial* skin = model.MaterialOfType(kSkin);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->priority, kSecond);
    EXPECT_EQ(skin->passMask, 3);
    EXPECT_EQ(skin->callCount, 2);  // the newest mesh's, the head's, first
    // The call list holds one 16-byte DMA call tag per part, with the chain's address in the tag's
    // second word, hence offsets 4 and 20.
    EXPECT_EQ(ReadU32LE(skin->callList), 0x50000000u);
    EXPECT_EQ(ReadU32LE(skin->callList + 4), DmaAddress(HardSkinnedManager::ReferenceMesh("Head")->parts[0]->chain));
    EXPECT_EQ(ReadU32LE(skin->callList + 20), DmaAddress(HardSkinnedManager::ReferenceMesh("Body")->parts[1]->chain));
    EXPECT_EQ(model.MaterialOfType(kGlove), nullptr);  // BOOT has no material: not drawn
    ASSERT_NE(model.shadow, nullptr);
    EXPECT_EQ(model.shadow->shader, &both);
    EXPECT_EQ(model.shadow->part, HardSkinnedManager::ReferenceMesh("Shadow")->parts[0]);

    // A bound mesh stays in the manager; removing it from the model stops
    // its parts at once, and the emptied material goes.
    HardSkinnedManager::RemoveMesh("Body");
    ASSERT_NE(HardSkinnedManager::ReferenceMesh("Body"), nullptr);
    EXPECT_EQ(model.RemoveMesh("x/Body.hsm2"), HardSkinnedManager::ReferenceMesh("Body"));
    // Only the head's skin part is left. The skin pointer is still usable because its material was
    // not emptied, unlike the shirt's.
    EXPECT_EQ(skin->callCount, 1);
    EXPECT_EQ(model.MaterialOfType(kShirtShorts), nullptr);
    EXPECT_EQ(model.RemoveMesh("Nothing"), nullptr);
    // The same call left the mesh in place while the model was bound to it; now that the model has
    // let go, it takes effect.
    HardSkinnedManager::RemoveMesh("Body");
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("Body"), nullptr);
    EXPECT_EQ(model.Initialise(), 1);  // initialised: nothing to do
}

// ---------------------------------------------------------------- the bindings

TEST_F(SkinnedModelsTest, TheHardBindingsChainCarriesThePaletteOfTheFinishedFrame) {
    MakeVuMicroCodeLibraries();
    // Two buffers of four joints each, laid end to end. The store keeps pointers to base, index
    // and perBuffer, so changing index later is seen by the binding without being set again.
    auto* joints = reinterpret_cast<Matrix44*>(memory.Alloc(2 * 4 * sizeof(Matrix44), 64));
    for (int i = 0; i < 8; ++i) joints[i] = Matrix44();
    Matrix44* base = joints;
    int32_t index = 0, perBuffer = 4;
    SkinJointStore store{&base, &index, &perBuffer};
    HardSkinBinding binding(nullptr, nullptr, nullptr, 3, &store);
    CameraGraphics camera;
    uint8_t* buffer = memory.Alloc(4096, 64);
    for (uint32_t mode : {0u, 2u}) {
        DmaStream stream(buffer, buffer + 4096);
        binding.mode = mode;
        binding.BuildFrame(camera, stream);
        const uint8_t* chain = buffer + 16;
        // The chain is built inside the stream, so a next tag comes first and jumps over its
        // kChainBytes; it runs only when something else refers to it.
        EXPECT_EQ(ReadU32LE(buffer), 0x20000000u);
        EXPECT_EQ(ReadU32LE(buffer + 4), DmaAddress(buffer + 16 + HardSkinBinding::kChainBytes));
        EXPECT_EQ(ReadU32LE(chain), 0x1000000Cu);
        EXPECT_EQ(ReadU32LE(chain + 12), 0x6C0C0001u);
        const uint8_t* ref = chain + 23 * 16;
        // Three joints of four quadwords make the 12 of this ref tag. With index 0 being written,
        // the finished frame is buffer 1, and the palette starts at its joint 1, not joint 0.
        EXPECT_EQ(ReadU32LE(ref), 0x3000000Cu);
        EXPECT_EQ(ReadU32LE(ref + 4), DmaAddress(joints + 4 + 1));  // buffer 1, joint 1
        EXPECT_EQ(ReadU32LE(ref + 12), 0x6C0C0024u);
        EXPECT_EQ(ReadU32LE(ref + 16 + 12), 0x04000003u);
    }
    // Built once: mode 1 from now on, only the palette's address follows.
    EXPECT_EQ(binding.mode, 1u);
    ASSERT_NE(binding.storedChain, nullptr);
    EXPECT_EQ(binding.chainAddress, DmaAddress(binding.storedChain));
    // Flipping the index makes buffer 0 the finished one. The stored chain is patched in place, so
    // the stream stays empty.
    index = 1;
    DmaStream stream(buffer, buffer + 4096);
    binding.BuildFrame(camera, stream);
    EXPECT_EQ(stream.BytesUsed(), 0u);
    EXPECT_EQ(ReadU32LE(binding.storedChain + 23 * 16 + 4), DmaAddress(joints + 1));
    // A binding that shares builds nothing.
    HardSkinBinding shared(nullptr, nullptr, nullptr, 3, &store);
    shared.shared = 1;
    // A nonzero marker, to show that BuildFrame clears the address instead of leaving it
    // untouched.
    shared.chainAddress = 5;
    shared.BuildFrame(camera, stream);
    EXPECT_EQ(shared.chainAddress, 0u);
    SoftSkinBinding first(nullptr, nullptr, nullptr, 3, &store, joints, 0), second(nullptr, nullptr, nullptr, 3,
                                                                                     &store, joints, 0);
    // A sharing soft binding also builds no chain, but DrawChain hands out the other binding's
    // address, so the first must be built before that address is asked for.
    second.sharing = &first;
    first.BuildFrame(camera, stream);
    second.BuildFrame(camera, stream);
    EXPECT_NE(first.chainAddress, 0u);
    EXPECT_EQ(second.chainAddress, 0u);
    EXPECT_EQ(second.DrawChain(), first.chainAddress);
}

// ---------------------------------------------------------------- soft skinning

TEST_F(SkinnedModelsTest, SoftPartsSkinInBatchesAndDrawInEighties) {
    // Skinning batches are cut at 136 vertices for format 0 and 224 for format 2, so 500 gives 224
    // + 224 + 52. Format 1 yields no batches.
    EXPECT_EQ(SoftSkinBatches(200, 0), (std::vector<uint32_t>{136, 64}));
    EXPECT_EQ(SoftSkinBatches(500, 2), (std::vector<uint32_t>{224, 224, 52}));
    EXPECT_TRUE(SoftSkinBatches(8, 1).empty());
    std::vector<skinfile::SoftVertex> vs(200);
    for (int i = 0; i < 200; ++i) vs[i].p[0] = int16_t(i);
    const std::vector<uint8_t> file = skinfile::WriteSsm({{"FACE", vs}}, 0);
    SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(InArena(file), "Head", int(file.size()), false);
    const SoftSkinnedMeshPart& p = mesh->parts[0];
    EXPECT_EQ(p.type, kFace);
    // Drawing has its own batch size of 80, independent of the skinning batches: 200 vertices are
    // skinned as 136 + 64 but drawn as 80 + 80 + 40. Each draw batch takes five quadwords of
    // chain.
    ASSERT_EQ(p.batches, 3);
    EXPECT_EQ(p.chainQuads, 15);
    for (int b = 0; b < 3; ++b) {
        const uint32_t n = b < 2 ? 80 : 40;
        const uint8_t* q = p.chain + 80 * b;
        EXPECT_EQ(ReadU32LE(q), 0x30000000u | (3 * n / 4)) << b;
        // The address is an offset into the skinned output, at 12 bytes per vertex, so batch 1
        // starts at 960. It is not yet a final address.
        EXPECT_EQ(ReadU32LE(q + 4), 12u * 80 * b) << b;
        // Normal and position are separate V3-16 elements, so the count is twice the vertices: 160
        // for a full batch, which still fits the code's 8-bit count.
        EXPECT_EQ(ReadU32LE(q + 12), 0x69008002u | (2 * n) << 16) << b;
        EXPECT_EQ(ReadU32LE(q + 16), 0x30000000u | (n / 4)) << b;
        EXPECT_EQ(ReadU32LE(q + 48) & 0x7FFF, n) << b;
        EXPECT_EQ((ReadU32LE(q + 52) >> 14) & 1, b == 0 ? 1u : 0u) << b;  // PRE on the first only
        EXPECT_EQ(ReadU32LE(q + 64), 0x17000000u) << b;
    }
}

TEST_F(SkinnedModelsTest, FormatTwoBlendsFourJointsAsAPlainReference) {
    MakeVuMicroCodeLibraries();
    RegisterSkinPrograms();
    // Setup order matters: programs are registered, program 0 selected, the cache reset and the
    // kernel entry loaded before the palette is uploaded and anything is skinned.
    if (gVu0ProgramChoice != 0) SelectVuMicroProgram(0);
    gVu0MicroCode->ResetCache();
    gVu0MicroCode->LoadEntry(kSoftSkinKernelEntry);
    Matrix44 palette[4];
    for (int k = 0; k < 4; ++k) {
        palette[k].m[3][0] = float(100 * (k + 1));
        palette[k].m[3][1] = float(-7 * k);
    }
    // Joint 0 turns x into y, so a normal along x must come out along y. That makes it visible
    // which joint rotated the normal.
    palette[0].m[0][0] = 0.0f, palette[0].m[0][1] = 1.0f, palette[0].m[1][0] = -1.0f, palette[0].m[1][1] = 0.0f;
    UploadSoftPalette(palette, 4);
    std::vector<skinfile::SoftVertex> vs(4);
    // Each row sums to 4096, which stands for 1.0. The rows cover a single first joint, an even
    // blend, an uneven one, and a vertex that ignores joint 0 for its position.
    const uint16_t weights[4][4] = {{4096, 0, 0, 0}, {1024, 1024, 1024, 1024}, {1000, 1000, 1000, 1096},
                                    {0, 4096, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        vs[i].p[0] = int16_t(11 + i), vs[i].p[1] = int16_t(-23), vs[i].p[2] = 5;
        vs[i].normal[0] = 4096, vs[i].normal[2] = int16_t(i & 1);
        for (int j = 0; j < 4; ++j) vs[i].palette[j] = uint8_t(j), vs[i].weights[j] = weights[i][j];
    }
    const std::vector<uint8_t> f2 = skinfile::WriteSsm({{"FACE", vs}}, 2), f0 = skinfile::WriteSsm({{"FACE", vs}}, 0);
    const SoftSkinnedMeshPart p2 = SoftSkinnedManager::ConstructMesh(InArena(f2), "Two", int(f2.size()), false)->parts[0];
    const SoftSkinnedMeshPart p0 = SoftSkinnedManager::ConstructMesh(InArena(f0), "Zero", int(f0.size()), false)->parts[0];
    uint8_t out[64];
    // Four vertices at 12 bytes fill 48 bytes, but 64 are reported, so the output buffer needs
    // room beyond the vertices themselves.
    EXPECT_EQ(SkinSoftPart(p2, out), 64u);
    for (int i = 0; i < 4; ++i) {
        float ref[3] = {0, 0, 0};
        for (int j = 0; j < 4; ++j) {
            const Matrix44& m = palette[j];
            const float x = vs[i].p[0], y = vs[i].p[1], z = vs[i].p[2], w = weights[i][j] / 4096.0f;
            // Row vectors: the point multiplies the matrix from the left and row 3 is the
            // translation. The cast below truncates toward zero, so a blend of 264.75 is stored as
            // 264 and -24.75 as -24.
            for (int c = 0; c < 3; ++c) ref[c] += w * (x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c]);
        }
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(platform::ReadS16LE(out + 12 * i + 6 + 2 * c), int16_t(int32_t(ref[c]))) << i << c;
        // The normal by the first joint alone, its flag bit kept.
        EXPECT_EQ(platform::ReadS16LE(out + 12 * i + 2), 4096) << i;
        EXPECT_EQ(platform::ReadS16LE(out + 12 * i + 4) & 1, i & 1) << i;
    }
    // Format 0 is only narrowed.
    SkinSoftPart(p0, out);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(platform::ReadS16LE(out + 12 * i), 4096);
        EXPECT_EQ(platform::ReadS16LE(out + 12 * i + 6), 11 + i);
        EXPECT_EQ(platform::ReadS16LE(out + 12 * i + 8), -23);
    }
}

}  // namespace skinned_models_test
