#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/FrameHeaps.h"
#include "gfx/BitMap.h"
#include "gfx/ChunkLoaders.h"
#include "gfx/PimWriter.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexEnv.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/View.h"
#include "tests/gfx/TexChipFixture.h"
#include "tests/common/TestHeapBlocks.h"
#include "tests/core/DiscFixture.h"

namespace tex_manager_test {

using namespace texreg;

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

PimImage Direct32(uint16_t w, uint16_t h, uint8_t seed) {
    PimImage p;
    p.width = w;
    p.height = h;
    p.clutCount = 0;
    p.levels = {Bytes(size_t(w) * h * 4, seed)};
    return p;
}

PimImage Indexed8(uint16_t w, uint16_t h, uint8_t clutFormatCode = 0) {
    PimImage p;
    p.formatCode = 3;
    p.clutFormatCode = clutFormatCode;
    p.width = w;
    p.height = h;
    p.clut = Bytes(clutFormatCode == 1 ? 512 : 1024, 3);
    p.levels = {Bytes(size_t(w) * h, 50)};
    return p;
}

// A bitmap without texels, for the register packet alone.
BitMap* Shape(uint16_t w, uint16_t h, uint8_t psm, uint8_t levels, uint8_t clutFormat, uint32_t* clut) {
    BitMap* b = new BitMap();
    b->m_width = w;
    b->m_height = h;
    b->m_pixelFormat = psm;
    b->m_mipLevels = levels;
    b->m_clutFormat = clutFormat;
    b->m_clut = clut;
    b->m_clutOwned = 0;
    b->m_texelsOwned = 0;
    b->m_ta0 = 0x11;
    b->m_ta1 = 0x22;
    b->m_alphaFlags = 2;
    return b;
}

class TexManagerTest : public TexChipTest {
protected:
    // A bitmap over an image in heap memory that the fixture keeps.
    BitMap* Load(const PimImage& p, const char* name) {
        const std::vector<uint8_t> bytes = WritePim(p);
        uint8_t* image = memory.Alloc(bytes.size(), 64);
        std::memcpy(image, bytes.data(), bytes.size());
        BitMap* b = new BitMap(false);
        b->InitPim(image, static_cast<uint32_t>(bytes.size()), name);
        return b;
    }
    int Add(const PimImage& p, const char* name, Texture::StreamingClassification c = Texture::kPath3) {
        return TexManager::AddTex(Load(p, name), name, c, c, nullptr, true);
    }
    // Draws the textures in one list and sends it to the chip.
    void DrawAll(const std::vector<Texture*>& textures) {
        DrawList list;
        list.OpenOnPacketHeap();
        for (Texture* t : textures) t->Draw(list);
        SendRenderLists(list.Close(), nullptr, true);
    }
    // Every texel of a 32-bit texture's top level, read back from the chip.
    static bool TexelsInChip(const Texture& t) {
        const BitMap& b = *t.Bitmap();
        for (uint32_t y = 0; y < b.m_height; ++y)
            for (uint32_t x = 0; x < b.m_width; ++x)
                if (platform::Gs().Memory().ReadPixel(kPsmCt32, t.TexelBlockAddress(), t.LevelBufferWidth(0), x, y) !=
                    platform::ReadU32LE(b.m_texels + (y * b.m_width + x) * 4))
                    return false;
        return true;
    }

    test::TestHeapBlocks memory;
};

// --- Register packets and layouts -------------------------------------------

TEST(TexEnvTest, RegistersFollowTheFormat) {
    uint32_t clut[256] = {};
    struct Case {
        const char* what;
        uint8_t psm, levels, clutFormat;
        bool withClut, mip, texa;
    } cases[] = {
        {"32-bit, no levels", kPsmCt32, 0, 0, false, false, false},
        {"16-bit", kPsmCt16, 0, 0, false, false, true},
        {"24-bit", kPsmCt24, 0, 0, false, false, true},
        {"8-bit, 32-bit CLUT", kPsmT8, 0, kPsmCt32, true, false, false},
        {"8-bit, 16-bit CLUT", kPsmT8, 0, kPsmCt16, true, false, true},
        {"32-bit, two levels", kPsmCt32, 2, 0, false, true, false},
    };
    for (const Case& c : cases) {
        BitMap* b = Shape(64, 32, c.psm, c.levels, c.clutFormat, c.withClut ? clut : nullptr);
        const TexEnv env(*b, nullptr);
        EXPECT_EQ(env.HasMipRegisters(), c.mip) << c.what;
        EXPECT_EQ(env.HasTexa(), c.texa) << c.what;
        EXPECT_EQ(env.Registers(), 2u + (c.mip ? 2 : 0) + (c.texa ? 1 : 0)) << c.what;
        // The DMA tag and the DIRECT code carry the registers and the GIF tag.
        EXPECT_EQ(platform::ReadU32LE(env.Packet()), kDmaTagCnt | (env.Registers() + 1)) << c.what;
        EXPECT_EQ(platform::ReadU32LE(env.Packet() + 12), 0x50000000u | (env.Registers() + 1)) << c.what;
        const uint64_t t0 = env.Tex0(), t1 = env.Tex1();
        EXPECT_EQ(Field(t0, kPsm, 6), c.psm) << c.what;
        EXPECT_EQ(Field(t0, kTw, 4), 6u) << c.what;
        EXPECT_EQ(Field(t0, kTh, 4), 5u) << c.what;
        EXPECT_EQ(Field(t0, kTcc, 1), 1u) << c.what;
        EXPECT_EQ(Field(t0, kTfx, 2), 0u) << c.what;
        EXPECT_EQ(Field(t0, kCld, 3), 1u) << c.what;
        EXPECT_EQ(Field(t0, kTbp0, 14), 0u) << c.what;  // not resident: no address
        EXPECT_EQ(Field(t1, kMxl, 3), c.levels) << c.what;
        EXPECT_EQ(Field(t1, kMmag, 1), 1u) << c.what;
        EXPECT_EQ(Field(t1, kMmin, 3), 4u) << c.what;
        EXPECT_EQ(Field(t1, kK, 12), 0xF50u) << c.what;  // -11.0
        if (c.texa) {
            EXPECT_EQ(env.Texa(), 0x11u | 0x8000u | (uint64_t(0x22) << 32)) << c.what;
        }
        delete b;
    }
}

TEST(TexEnvTest, MipBasesFollowTheAddressAndTheMarkerNeverReachesARegister) {
    BitMap* b = Shape(64, 64, kPsmCt32, 3, 0, nullptr);
    TexEnv env(*b, nullptr);
    env.SetVramAddress(0x40000);
    const TexLayout& l = env.Layout();
    EXPECT_EQ(Field(env.Tex0(), kTbp0, 14), 0x400u);
    EXPECT_EQ(Field(env.Miptbp1(), 0, 14), (0x40000 + l.level[1].Offset()) / 256);
    EXPECT_EQ(Field(env.Miptbp1(), 20, 14), (0x40000 + l.level[2].Offset()) / 256);
    EXPECT_EQ(Field(env.Miptbp1(), 40, 14), (0x40000 + l.level[3].Offset()) / 256);
    EXPECT_EQ(env.Miptbp2(), 0u);
    env.SetVramAddress(kNotResident);
    EXPECT_FALSE(env.Resident());
    EXPECT_EQ(Field(env.Tex0(), kTbp0, 14), 0u);
    for (int shift : {0, 20, 40}) EXPECT_EQ(Field(env.Miptbp1(), shift, 14), 0u) << shift;
    delete b;
}

TEST(TexLayoutTest, LevelsAndClutUseFreeBlocksOrNewPages) {
    // 32-bit blocks in a page, row by row: 0 1 4 5 16 17 20 21 / 2 3 6 7 ...
    // / 8 9 12 13 24 25 28 29.
    struct Level {
        uint32_t level, offset;
    };
    struct Case {
        const char* what;
        uint32_t w, h;
        uint8_t psm;
        uint32_t levels;
        bool clut;
        uint8_t clutFormat, depth;
        uint32_t pages;
        std::vector<Level> offsets;
        uint32_t clutOffset, depthOffset;
    } cases[] = {
        {"a wide level in the free rows", 64, 16, kPsmCt32, 1, false, 0, 0xFF, 1, {{1, 8 * 256}}, 0, 0},
        {"square levels in the free columns of a new group", 64, 64, kPsmCt32, 3, false, 0, 0xFF, 3,
         {{1, 2 * 8192}, {2, 2 * 8192 + 16 * 256}, {3, 2 * 8192 + 20 * 256}}, 0, 0},
        {"an 8-bit CLUT in the free rows", 32, 16, kPsmT8, 0, true, kPsmCt32, 0xFF, 1, {}, 8 * 256, 0},
        {"an 8-bit CLUT in a new page", 128, 64, kPsmT8, 0, true, kPsmCt32, 0xFF, 2, {}, 8192, 0},
        {"a 16-bit CLUT of an 8-bit image takes a page", 32, 16, kPsmT8, 0, true, kPsmCt16, 0xFF, 2, {}, 8192, 0},
        {"a 4-bit CLUT of 16 bits in the free rows", 32, 16, kPsmT4, 0, true, kPsmCt16, 0xFF, 1, {},
         uint32_t(GetGsBlockOffset(kPsmCt16, 0, 1)), 0},
        {"depth after colour", 64, 64, kPsmCt32, 0, false, 0, 48, 4, {}, 0, 2 * 8192},
    };
    for (const Case& c : cases) {
        const TexLayout l = TexLayout::Build(c.w, c.h, c.psm, c.levels, c.clut, c.clutFormat, c.depth);
        EXPECT_EQ(l.pages, c.pages) << c.what;
        for (const Level& lv : c.offsets) EXPECT_EQ(l.level[lv.level].Offset(), lv.offset) << c.what << " " << lv.level;
        EXPECT_EQ(l.clutOffset, c.clutOffset) << c.what;
        EXPECT_EQ(l.depthOffset, c.depthOffset) << c.what;
    }
}

// --- The registry -------------------------------------------------------------

TEST_F(TexManagerTest, NamesIgnoreCaseAndAliasesAreMatchedExactlyWhenSet) {
    const int id = Add(Direct32(8, 8, 1), "Pitch_Lines.pim");
    EXPECT_EQ(TexManager::GetTexId("PITCH_LINES.PIM"), id);
    EXPECT_EQ(TexManager::SetTextureAlias("pitch_lines.pim", "lines.pim"), id);
    EXPECT_EQ(TexManager::GetTexId("Lines.PIM"), id);
    EXPECT_EQ(TexManager::AliasesInUse(), 1);
    EXPECT_EQ(TexManager::SetTextureAlias("Pitch_Lines.pim", "Lines.pim"), id);
    EXPECT_EQ(TexManager::AliasesInUse(), 2);  // a second spelling, a second entry
    EXPECT_EQ(TexManager::SetTextureAlias("nothing.pim", "x.pim"), -1);
    EXPECT_EQ(TexManager::GetTexId("nothing.pim"), -1);
    EXPECT_EQ(TexManager::GetNamedTexture("nothing.pim"), nullptr);
    TexManager::RemoveTextureAlias("lines.pim");
    EXPECT_EQ(TexManager::GetTexId("lines.pim"), id);  // "Lines.pim" still answers, ignoring case
    TexManager::RemoveTextureAlias("Lines.pim");
    EXPECT_EQ(TexManager::GetTexId("lines.pim"), -1);
    // Two textures of one name: the lower id answers, the other once it goes.
    const int again = Add(Direct32(8, 8, 2), "PITCH_lines.pim");
    EXPECT_EQ(TexManager::GetTexId("pitch_lines.pim"), id);
    TexManager::RemoveTex(id);
    EXPECT_EQ(TexManager::GetTexId("pitch_lines.pim"), again);
    EXPECT_EQ(Add(Direct32(8, 8, 3), "Pitch_Lines.pim"), id);  // the freed id, again the lower
    EXPECT_EQ(TexManager::GetTexId("pitch_lines.pim"), id);
}

TEST_F(TexManagerTest, TheFortyNinthAliasIsRefused) {
    Add(Direct32(8, 8, 1), "a.pim");
    char name[16];
    for (int i = 0; i < TexManager::kMaxAliases; ++i) {
        std::snprintf(name, sizeof name, "alias%d", i);
        ASSERT_EQ(TexManager::SetTextureAlias("a.pim", name), 0) << i;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(TexManager::SetTextureAlias("a.pim", "one_too_many"), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("one_too_many"), std::string::npos);
    EXPECT_EQ(TexManager::GetTexId("one_too_many"), -1);
    EXPECT_EQ(TexManager::SetTextureAlias("a.pim", "alias7"), 0);  // an existing entry is still re-pointed
}

// An alias holds any name a texture can have: the longest ones the match
// makes ("_CROWD_BOTTOM_%2.2d.pim" and longer) fit; longer ones are refused.
TEST_F(TexManagerTest, AliasesHoldAnyTextureName) {
    const std::string longest(sizeof(TexSource::name) - 1, 'n');
    const int id = Add(Direct32(8, 8, 1), longest.c_str());
    struct Case {
        std::string alias;
        int result;
    };
    const Case cases[] = {
        {"_CROWD_BOTTOM_07.pim", id},
        {"_manager_bottom1_variant_a.pim", id},
        {std::string(sizeof(TexSource::name) - 1, 'a'), id},
        {std::string(sizeof(TexSource::name), 'b'), -1},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(TexManager::SetTextureAlias(longest.c_str(), c.alias.c_str()), c.result) << c.alias;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(TexManager::GetTexId(c.alias.c_str()), c.result) << c.alias;
        EXPECT_EQ(out.find(c.alias) != std::string::npos, c.result < 0) << out;
    }
}

// Textures loaded from the disc are named by their paths: a path with its
// folders is found again by itself; a name too long for the record says so.
TEST_F(TexManagerTest, APathIsFoundByItselfAndANameTooLongIsReported) {
    const std::string tooLong = "/Resources/" + std::string(sizeof(TexSource::name), 'x') + ".pim";
    struct Case {
        std::string name;
        bool found, reported;
    } const cases[] = {
        {"resources/global/wipes/WIPE_SIDE.pim", true, false},
        {"/Resources/General_Textures/radar_pitch.pim", true, false},
        {std::string(sizeof(TexSource::name) - 1, 'p'), true, false},
        {tooLong, false, true},
    };
    uint8_t seed = 1;
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const int id = Add(Direct32(8, 8, seed++), c.name.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(TexManager::GetTexId(c.name.c_str()) == id, c.found) << c.name;
        EXPECT_EQ(out.find(c.name) != std::string::npos, c.reported) << out;
    }
}

TEST_F(TexManagerTest, RemovedIdsComeBackAndTakeTheirAliasesWithThem) {
    for (int i = 0; i < 8; ++i) Add(Direct32(8, 8, 1), ("t" + std::to_string(i) + ".pim").c_str());
    TexManager::SetTextureAlias("t5.pim", "five");
    TexManager::SetTextureAlias("t6.pim", "six");
    EXPECT_EQ(TexManager::RemoveTex(5), 1);
    EXPECT_EQ(TexManager::RemoveTex(5), 0);
    EXPECT_EQ(TexManager::GetTexId("five"), -1);
    EXPECT_EQ(TexManager::GetTexId("six"), 6);
    EXPECT_EQ(Add(Direct32(8, 8, 1), "new.pim"), 5);
    EXPECT_EQ(TexManager::GetTexId("five"), -1);
    EXPECT_EQ(Add(Direct32(8, 8, 1), "newer.pim"), 8);
}

TEST_F(TexManagerTest, GroupsAreRemovedTogether) {
    TexManager::m_CurrentTexGroupId = 7;
    Add(Direct32(8, 8, 1), "menu1.pim");
    Add(Direct32(8, 8, 1), "menu2.pim");
    TexManager::m_CurrentTexGroupId = 8;
    Add(Direct32(8, 8, 1), "match.pim");
    TexManager::RemoveTexGroup(7);
    EXPECT_EQ(TexManager::GetTexId("menu1.pim"), -1);
    EXPECT_EQ(TexManager::GetTexId("menu2.pim"), -1);
    EXPECT_EQ(TexManager::GetTexId("match.pim"), 2);
    EXPECT_EQ(TexManager::SlotsInUse(), 1);
}

TEST_F(TexManagerTest, VariantsMatchFilteringAndShareTheirSourceToTheLast) {
    const int id = Add(Direct32(16, 16, 1), "floor.pim");
    Texture* primary = TexManager::GetTexture(id);
    ShaderTexEnvAttribs a = DefaultTexEnvAttribs();
    a.tex1 = Put(a.tex1, 5, kMxl, 3);  // MXL is not a filter bit
    EXPECT_EQ(TexManager::FindTexVariant(id, a), primary);
    ShaderTexEnvAttribs nearest = DefaultTexEnvAttribs();
    nearest.tex1 = Put(nearest.tex1, 0, kMmag, 1);
    EXPECT_EQ(TexManager::FindTexVariant(id, nearest), nullptr);
    Texture* v = TexManager::AddTexVariant(id, nearest);
    EXPECT_EQ(TexManager::FindTexVariant(id, nearest), v);
    EXPECT_EQ(&v->Source(), &primary->Source());

    // Three textures over one owned bitmap: it lives until the last goes.
    BitMap* b = Load(Direct32(8, 8, 9), "shared.pim");
    Texture* first = new Texture("shared.pim", b, nullptr, Texture::kPath3, Texture::kPath3);
    Texture* second = new Texture(*first, &nearest);
    Texture* third = new Texture(*first, nullptr);
    EXPECT_EQ(first->Source().refCount, 3);
    delete first;
    delete second;
    EXPECT_EQ(third->Source().refCount, 1);
    EXPECT_EQ(third->Bitmap()->m_width, 8);  // still there (the sanitizer would see a freed one)
    delete third;
}

TEST_F(TexManagerTest, AKnownPimChunkIsNotLoadedTwice) {
    const std::vector<uint8_t> bytes = WritePim(Direct32(8, 8, 4));
    uint8_t* chunk = memory.Alloc(bytes.size(), 64);
    std::memcpy(chunk, bytes.data(), bytes.size());
    const int id = LoadPimChunk(chunk, "Ball.pim", static_cast<int>(bytes.size()));
    ASSERT_GE(id, 0);
    const Texture* t = TexManager::GetTexture(id);
    EXPECT_EQ(t->m_texelClass, Texture::kPath3);
    EXPECT_FALSE(t->Resident());
    EXPECT_EQ(LoadPimChunk(chunk, "BALL.PIM", static_cast<int>(bytes.size())), ~id);
    EXPECT_EQ(TexManager::SlotsInUse(), 1);
}

TEST_F(TexManagerTest, BadPimChunksStopNamingTheEntry) {
    const std::vector<uint8_t> bytes = WritePim(Direct32(8, 8, 4));
    uint8_t* chunk = memory.Alloc(bytes.size(), 64);
    std::memcpy(chunk, bytes.data(), bytes.size());
    EXPECT_EXIT(LoadPimChunk(chunk, "short.pim", 40), testing::ExitedWithCode(1),
                "Image short.pim is truncated: 40 bytes where its header needs 272");
    chunk[6] = 0;
    EXPECT_EXIT(LoadPimChunk(chunk, "flat.pim", static_cast<int>(bytes.size())), testing::ExitedWithCode(1),
                "Image flat.pim is corrupt: 0 x 8");
}

// --- Placement and streaming --------------------------------------------------

TEST_F(TexManagerTest, PermanentTexturesWaitForTheFlushAndLandInTheChip) {
    // Rings of mode 0 take all the memory: permanent placement needs its own.
    TexManager::Init(0x100000, 0, 0);
    const int id = Add(Direct32(64, 32, 5), "board.pim", Texture::kPermanent);
    Texture* t = TexManager::GetTexture(id);
    EXPECT_EQ(t->TexelBlockAddress(), 0x100000u / 256);
    EXPECT_EQ(TexManager::TexelAllocator().next, 0x100000u + 8192);
    ASSERT_EQ(TexManager::PendingUploads().size(), 1u);
    TexManager::FlushTextureUploads();
    EXPECT_TRUE(TexManager::PendingUploads().empty());
    EXPECT_TRUE(TexelsInChip(*t));
    EXPECT_EQ(t->m_uploadNeeded, 0);
}

TEST_F(TexManagerTest, PermanentClutsArePlacedAtTheTopAndTheMarkerIsNeverWritten) {
    TexManager::Init(0x100000, 0, 0);
    // The marker cut to a 14-bit block address names live memory: a
    // sentinel there must survive every flush.
    const uint32_t markerBlock = kNotResidentBlock & 0x3FFF;
    platform::Gs().Memory().WritePixel(kPsmCt32, markerBlock, 1, 0, 0, 0x5A5A5A5A);
    const uint32_t tablesAt = platform::kGsMemoryBytes - TexManager::kClutRegionBytes;
    const int perRegion = TexManager::kClutRegionBytes / 1024;  // 256 colours of 32 bits
    std::vector<Texture*> crests;
    for (int i = 0; i <= perRegion; ++i)
        crests.push_back(TexManager::GetTexture(Add(Indexed8(32, 16), ("crest" + std::to_string(i) + ".pim").c_str(),
                                                    Texture::kPermanent)));
    for (int i = 0; i < perRegion; ++i) {
        const Texture* t = crests[i];
        ASSERT_TRUE(t->Resident()) << i;
        EXPECT_EQ(t->ClutBlockAddress() * 256, tablesAt + 1024u * i) << i;
        EXPECT_EQ(Field(t->Tex0(), kCbp, 14), t->ClutBlockAddress()) << i;
        EXPECT_EQ(t->Bitmap()->m_vramClutAddress, t->ClutBlockAddress() * 256) << i;
    }
    // The region is full: the last one's table has no place, and the
    // upload skips it with one message.
    Texture* late = crests.back();
    EXPECT_EQ(late->ClutBlockAddress(), kNotResidentBlock);
    EXPECT_EQ(Field(late->Tex0(), kCbp, 14), 0u);
    testing::internal::CaptureStdout();
    TexManager::FlushTextureUploads();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Texture crest16.pim: its colour table is not in video memory"), std::string::npos) << out;
    EXPECT_EQ(out.find("crest15.pim"), std::string::npos) << out;
    EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmCt32, markerBlock, 1, 0, 0), 0x5A5A5A5Au);
    // Texels and table in the chip, for the first and the last that fit.
    for (const Texture* t : {crests[0], crests[perRegion - 1]}) {
        EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmT8, t->TexelBlockAddress(), 1, 3, 2),
                  t->Bitmap()->m_texels[2 * 32 + 3]);
        EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmCt32, t->ClutBlockAddress(), 1, 15, 15), t->Bitmap()->m_clut[255]);
    }
}

TEST_F(TexManagerTest, AStreamedTextureDrawnTwiceUploadsOnceAndSamplesItsSource) {
    Texture* t = TexManager::GetTexture(Add(Direct32(64, 32, 6), "ball.pim"));
    EXPECT_FALSE(t->Resident());
    const uint32_t before = TexManager::StreamedUploads();
    DrawAll({t, t});
    EXPECT_EQ(TexManager::StreamedUploads() - before, 1u);
    EXPECT_TRUE(t->Resident());
    EXPECT_EQ(t->TexelBlockAddress() * 256, TexManager::GetRing(0).start);
    EXPECT_TRUE(TexelsInChip(*t));

    // An indexed one: its CLUT goes with it.
    Texture* flag = TexManager::GetTexture(Add(Indexed8(32, 16), "flag.pim"));
    DrawAll({flag});
    ASSERT_TRUE(flag->Resident());
    EXPECT_EQ(flag->ClutBlockAddress(), flag->TexelBlockAddress() + 8);
    EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmT8, flag->TexelBlockAddress(), 1, 31, 15),
              flag->Bitmap()->m_texels[15 * 32 + 31]);
    EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmCt32, flag->ClutBlockAddress(), 1, 15, 15),
              flag->Bitmap()->m_clut[255]);
}

TEST_F(TexManagerTest, CrossingTheMiddleDropsTheOtherHalf) {
    // 64 x 64 32-bit textures take 16 KB: sixteen fill a half of ring 0.
    std::vector<Texture*> all;
    for (int i = 0; i < 17; ++i)
        all.push_back(TexManager::GetTexture(Add(Direct32(64, 64, uint8_t(i)), ("s" + std::to_string(i) + ".pim").c_str())));
    const TexManager::Ring& ring = TexManager::GetRing(0);
    DrawList list;
    list.OpenOnPacketHeap();
    for (int i = 0; i < 16; ++i) all[i]->Draw(list);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(all[i]->Resident()) << i;
    EXPECT_EQ(ring.half[0].size(), 16u);
    all[16]->Draw(list);
    EXPECT_EQ(all[16]->TexelBlockAddress() * 256, ring.middle);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(all[i]->Resident()) << i;
    EXPECT_TRUE(ring.half[0].empty());
    // Drawn again, the first is uploaded again, behind the 17th.
    all[0]->Draw(list);
    EXPECT_EQ(all[0]->TexelBlockAddress() * 256, ring.middle + 16384);
    SendRenderLists(list.Close(), nullptr, true);
    EXPECT_TRUE(TexelsInChip(*all[0]));
    EXPECT_TRUE(TexelsInChip(*all[16]));
    EXPECT_TRUE(ring.restart);  // the next list starts in the other half
}

// A list whose textures fill the first half exactly: the next list starts
// in the second half and drops the first, so that nothing still counted as
// resident lies under a new upload (the pitch's stripes and markings were
// sampled from over other textures' texels once the grass layers' texture
// filled the half).
TEST_F(TexManagerTest, AListThatFillsAHalfExactlyStartsTheNextInTheOther) {
    std::vector<Texture*> all;
    for (int i = 0; i < 17; ++i)
        all.push_back(TexManager::GetTexture(Add(Direct32(64, 64, uint8_t(i)), ("h" + std::to_string(i) + ".pim").c_str())));
    const TexManager::Ring& ring = TexManager::GetRing(0);
    DrawAll(std::vector<Texture*>(all.begin(), all.begin() + 16));
    ASSERT_EQ(ring.half[0].size(), 16u);
    EXPECT_TRUE(ring.restart);
    DrawAll({all[16]});
    EXPECT_EQ(all[16]->TexelBlockAddress() * 256, ring.middle);
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(all[i]->Resident()) << i;
    // Drawn again, the first is uploaded again where it samples its own
    // texels, in the half the list uses.
    DrawAll({all[0], all[16]});
    EXPECT_TRUE(TexelsInChip(*all[0]));
    EXPECT_TRUE(TexelsInChip(*all[16]));
}

TEST_F(TexManagerTest, RingsAreCarvedByModeAndShrinkToTheMemoryThere) {
    const TexManager::Ring& r0 = TexManager::GetRing(0);
    const TexManager::Ring& r1 = TexManager::GetRing(1);
    const uint32_t tablesAt = platform::kGsMemoryBytes - TexManager::kClutRegionBytes;
    EXPECT_EQ(r0.start, 0x100000u);
    EXPECT_EQ(r0.middle, 0x100000u + 256 * 1024);
    EXPECT_EQ(r0.end, 0x100000u + 512 * 1024 + 1);
    // Ring 1 takes half of the rest; permanent textures the other half.
    const uint32_t half = (tablesAt - 0x180000u) / 2 / 8192 * 8192;
    EXPECT_EQ(r1.start, 0x180000u);
    EXPECT_EQ(r1.end, 0x180000u + half + 1);
    const uint32_t permanentAt = 0x180000u + half;
    Texture* board = TexManager::GetTexture(Add(Direct32(64, 32, 1), "board.pim", Texture::kPermanent));
    ASSERT_TRUE(board->Resident());
    EXPECT_EQ(board->TexelBlockAddress() * 256, permanentAt);
    Texture* ball = TexManager::GetTexture(Add(Direct32(64, 32, 2), "ball.pim"));
    DrawAll({ball});
    ASSERT_TRUE(ball->Resident());

    // The match's mode keeps the rings and what streams in them; permanent
    // placement starts again after the rings, and what was placed there is
    // no longer resident.
    TexManager::SetVramMode(4);
    EXPECT_EQ(r0.start, 0x100000u);
    EXPECT_EQ(r1.start, 0x180000u);
    EXPECT_TRUE(ball->Resident());
    EXPECT_FALSE(board->Resident());
    EXPECT_EQ(TexManager::TexelAllocator().mark, permanentAt);
    Texture* crest = TexManager::GetTexture(Add(Direct32(64, 32, 3), "crest.pim", Texture::kPermanent));
    EXPECT_EQ(crest->TexelBlockAddress() * 256, permanentAt);
    TexManager::SetVramMode(1);
    EXPECT_EQ(r1.start, 0x100000u);
    EXPECT_EQ(r0.start, 0x140000u);
    EXPECT_FALSE(ball->Resident());
    EXPECT_EQ(TexManager::TexelAllocator().next, 0x1C0000u);

    // A 640 x 512 screen's buffers leave 256 KB: ring 0's 512 KB would not
    // fit, so ring 0 takes half of the 240 KB below the colour tables (112
    // KB in pairs of pages), ring 1 half of the rest, permanent textures the
    // other 64 KB. What fits streams and stays; a texture larger than a
    // ring's half, or than the permanent area, is named once and drawn
    // without touching memory.
    TexManager::Init(0x3C0000, 0, 0);
    TexManager::SetVramMode(0);
    EXPECT_EQ(r0.start, 0x3C0000u);
    EXPECT_EQ(r0.end, 0x3C0000u + 112 * 1024 + 1);
    EXPECT_EQ(r1.start, 0x3DC000u);
    EXPECT_EQ(r1.end, 0x3DC000u + 64 * 1024 + 1);
    Texture* late = TexManager::GetTexture(Add(Direct32(64, 32, 2), "late.pim"));
    Texture* huge = TexManager::GetTexture(Add(Direct32(128, 128, 4), "huge.pim"));
    const uint32_t markerBlock = kNotResidentBlock & 0x3FFF;
    platform::Gs().Memory().WritePixel(kPsmCt32, markerBlock, 1, 0, 0, 0x5A5A5A5A);
    testing::internal::CaptureStdout();
    DrawAll({late, huge, huge});
    Texture* wall = TexManager::GetTexture(Add(Direct32(256, 128, 5), "wall.pim", Texture::kPermanent));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(late->Resident());
    EXPECT_FALSE(huge->Resident());
    EXPECT_FALSE(wall->Resident());
    EXPECT_EQ(out, "Texture huge.pim: no room in streaming ring 0 (65536 bytes)\n"
                   "Texture wall.pim: no room in video memory (131072 bytes, 65536 left for permanent textures)\n");
    EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmCt32, markerBlock, 1, 0, 0), 0x5A5A5A5Au);
}

// A menu player's target (256 x 256, 16-bit, with its depth: 256 KB) wants
// a ring half of that size, which the 240 KB after a 640 x 512 screen's
// three buffers cannot give. With the start of texel memory moved down over
// the screen's depth buffer (the front end lends it) the rings take their
// usual sizes and the target is placed and drawn in ring 0; moved back, the
// rings are as before. The colour tables stay where they were, and a base
// past them stops at them.
TEST_F(TexManagerTest, TheTexelBaseMovesOverALentDepthBufferAndBack) {
    const TexManager::Ring& r0 = TexManager::GetRing(0);
    const uint32_t tablesAt = platform::kGsMemoryBytes - TexManager::kClutRegionBytes;
    TexManager::Init(0x3C0000, 0, 0);
    TexManager::SetVramMode(0);
    ASSERT_EQ(TexManager::RingBytes(0), 112u * 1024);
    RenderedTexture target("menuplayer1", 256, 256, kPsmCt16, 0, true);
    Texture* t = TexManager::GetTexture(target.AddToTexManager());
    ASSERT_NE(t, nullptr);
    testing::internal::CaptureStdout();
    DrawAll({t});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture menuplayer1.pim: no room in streaming ring 0 (262144 bytes)\n");
    EXPECT_FALSE(target.Drawn());
    Texture* board = TexManager::GetTexture(Add(Direct32(64, 32, 1), "board.pim", Texture::kPermanent));
    ASSERT_TRUE(board->Resident());

    TexManager::SetTexelBase(0x280000);
    EXPECT_FALSE(board->Resident());
    TexManager::SetVramMode(0);
    EXPECT_EQ(TexManager::TexelBase(), 0x280000u);
    EXPECT_EQ(r0.start, 0x280000u);
    EXPECT_EQ(TexManager::RingBytes(0), 512u * 1024);
    EXPECT_EQ(TexManager::ClutAllocator().base, tablesAt);
    DrawAll({t});
    ASSERT_TRUE(target.Drawn());
    EXPECT_GE(target.TexelAddress(), 0x280000u);
    EXPECT_LE(target.DepthAddress() + 256u * 256 * 2, r0.end - 1);

    TexManager::SetTexelBase(0x3C0000);
    TexManager::SetVramMode(0);
    EXPECT_EQ(r0.start, 0x3C0000u);
    EXPECT_EQ(TexManager::RingBytes(0), 112u * 1024);
    EXPECT_FALSE(t->Resident());
    EXPECT_FALSE(target.Drawn());
    TexManager::SetTexelBase(platform::kGsMemoryBytes);
    EXPECT_EQ(TexManager::TexelBase(), tablesAt);
    TexManager::Init(0x100000, 0, 0);
}

// The game's screen leaves the match no permanent memory for the screen
// wipe's grab: ring 0 lends the top of itself while the grab is needed.
// Streaming never writes the loan, the permanent textures keep their
// places, and the ring is whole again once it is given back.
TEST_F(TexManagerTest, RingZeroLendsItsTopWhileStreamingStaysBelow) {
    TexManager::Init(0x3C0000, 0, 0);
    TexManager::SetVramMode(0);
    TexManager::SetVramMode(4);
    const TexManager::Ring& ring = TexManager::GetRing(0);
    const uint32_t start = ring.start;
    ASSERT_EQ(TexManager::RingBytes(0), 112u * 1024);
    Texture* board = TexManager::GetTexture(Add(Direct32(64, 32, 1), "board.pim", Texture::kPermanent));
    Texture* ball = TexManager::GetTexture(Add(Direct32(64, 32, 2), "ball.pim"));
    DrawAll({ball});
    ASSERT_TRUE(ball->Resident());
    const uint32_t permanentNext = TexManager::TexelAllocator().next;

    // More than half the ring, or nothing, is refused and changes nothing.
    for (uint32_t bytes : {64u * 1024, 112u * 1024, 200u * 1024, 0u}) {
        EXPECT_FALSE(TexManager::RingCanLend(0, bytes)) << bytes;
        EXPECT_EQ(TexManager::LendRingTop(0, bytes), kNotResident) << bytes;
    }
    EXPECT_TRUE(ball->Resident());
    EXPECT_EQ(ring.end, start + 112 * 1024 + 1);

    // A 128 x 128 16-bit grab: the ring keeps 80 KB, halves of 40 KB.
    ASSERT_TRUE(TexManager::RingCanLend(0, 32 * 1024));
    const uint32_t loan = TexManager::LendRingTop(0, 32 * 1024);
    EXPECT_EQ(loan, start + 80 * 1024);
    EXPECT_EQ(ring.end, loan + 1);
    EXPECT_EQ(ring.middle, start + 40 * 1024);
    EXPECT_EQ(TexManager::RingBytes(0), 112u * 1024);
    EXPECT_FALSE(ball->Resident());
    EXPECT_TRUE(board->Resident());
    EXPECT_EQ(TexManager::TexelAllocator().next, permanentNext);

    // Lists that stream through both halves, twice over, leave the loan as
    // it was written; asked again, the same loan stands and keeps what
    // streams.
    const uint32_t markerBlock = loan / 256;
    platform::Gs().Memory().WritePixel(kPsmCt32, markerBlock, 1, 0, 0, 0x5A5A5A5A);
    std::vector<Texture*> streamed;
    for (int i = 0; i < 6; ++i)
        streamed.push_back(TexManager::GetTexture(Add(Direct32(64, 64, uint8_t(i)), ("l" + std::to_string(i) + ".pim").c_str())));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 6; i += 2) DrawAll({streamed[i], streamed[i + 1], ball});
    for (Texture* t : streamed)
        if (t->Resident()) {
            EXPECT_LE(t->TexelBlockAddress() * 256 + 16384, loan) << t->Name();
        }
    EXPECT_EQ(platform::Gs().Memory().ReadPixel(kPsmCt32, markerBlock, 1, 0, 0), 0x5A5A5A5Au);
    ASSERT_TRUE(ball->Resident());
    EXPECT_EQ(TexManager::LendRingTop(0, 32 * 1024), loan);
    EXPECT_TRUE(ball->Resident());

    // Given back, the ring is whole and starts again; a carve of the rings
    // ends a loan too.
    TexManager::ReturnRingTop(0);
    EXPECT_EQ(ring.end, start + 112 * 1024 + 1);
    EXPECT_EQ(ring.middle, start + 56 * 1024);
    EXPECT_FALSE(ball->Resident());
    EXPECT_NE(TexManager::LendRingTop(0, 16 * 1024), kNotResident);
    TexManager::SetVramMode(0);
    EXPECT_EQ(ring.lent, 0u);
    EXPECT_EQ(ring.end, start + 112 * 1024 + 1);
}

TEST_F(TexManagerTest, PathTwoRestartsBothRings) {
    Texture* t = TexManager::GetTexture(Add(Direct32(64, 32, 3), "net.pim", Texture::kPath2));
    DrawList list;
    list.OpenOnPacketHeap();
    t->Draw(list);
    EXPECT_TRUE(TexManager::GetRing(0).restart);
    EXPECT_TRUE(TexManager::GetRing(1).restart);
    SendRenderLists(list.Close(), nullptr, true);
    EXPECT_TRUE(TexelsInChip(*t));
}

TEST_F(TexManagerTest, LodBiasMovesMipTexturesAndTheOverrideOnce) {
    PimImage mip = Direct32(64, 64, 1);
    mip.mipLevels = 2;
    mip.levels.push_back(Bytes(32 * 32 * 4, 2));
    mip.levels.push_back(Bytes(16 * 16 * 4, 3));
    Texture* floor = TexManager::GetTexture(Add(mip, "floor.pim"));
    Texture* screen = TexManager::GetTexture(Add(mip, "screen.pim"));
    Add(Direct32(8, 8, 1), "flat.pim");
    TexManager::CollectMipTextures();
    ASSERT_EQ(TexManager::MipTextures().size(), 2u);
    auto k = [](const Texture* t) {
        const int32_t v = static_cast<int32_t>(Field(t->Tex1(), kK, 12));
        return v & 0x800 ? v - 0x1000 : v;
    };
    TexManager::UpdateLodBias(2.0f, 1.0f);  // -log2(2) = -1: -16 sixteenths
    EXPECT_EQ(k(floor), -176 - 16);
    TexManager::UpdateLodBias(0.5f, 1.0f);  // from the stored K, not the last one
    EXPECT_EQ(k(floor), -176 + 16);
    TexManager::UpdateLodBias(0.0f, 1.0f);  // log2(0): unchanged
    EXPECT_EQ(k(floor), -176 + 16);
    TexManager::UpdateLodBias(1.0f, -3.5f);
    EXPECT_EQ(k(floor), -176 + 16);
    TexManager::SetLodOverrideTexture(screen);
    TexManager::RaiseLodOverride();
    TexManager::UpdateLodBias(1.0f, 1.0f);
    EXPECT_EQ(k(screen), -160);
    EXPECT_EQ(k(floor), -176);
    EXPECT_FALSE(TexManager::LodOverrideRaised());
    TexManager::UpdateLodBias(1.0f, 1.0f);
    EXPECT_EQ(k(screen), -176);
}

TEST_F(TexManagerTest, PaletteAdjustmentRunsOnChangeAndLeavesEveryClutAsItWas) {
    TexManager::ResetAdjustmentForTest();
    Texture* t = TexManager::GetTexture(Add(Indexed8(32, 16), "crowd.pim"));
    const std::vector<uint32_t> before(t->Bitmap()->m_clut, t->Bitmap()->m_clut + 256);
    TexManager::UpdatePaletteAdjustment(true);
    EXPECT_EQ(TexManager::PaletteAdjustmentPasses(), 0);  // off
    TexManager::SetAdjustmentOn(true);
    TexManager::SetGlobalAdjustment({100, 140, 20});
    TexManager::UpdatePaletteAdjustment(false);
    TexManager::UpdatePaletteAdjustment(false);
    EXPECT_EQ(TexManager::PaletteAdjustmentPasses(), 1);
    TexManager::UpdatePaletteAdjustment(true);
    EXPECT_EQ(TexManager::PaletteAdjustmentPasses(), 2);
    EXPECT_EQ(std::vector<uint32_t>(t->Bitmap()->m_clut, t->Bitmap()->m_clut + 256), before);
    TexManager::ResetAdjustmentForTest();
}

// Three frames of one size and format as one strip, one below the other;
// a frame that differs stops the program naming its file.
TEST_F(TexManagerTest, FrameStripsStackTheirFramesAndRefuseOddOnes) {
    DiscFixture disc;
    std::vector<PackSourceFile> files;
    for (int i = 0; i < 3; ++i) files.push_back({"anim/f" + std::to_string(i) + ".pim", WritePim(Direct32(64, 16, uint8_t(10 * i)))});
    files.push_back({"anim/wide.pim", WritePim(Direct32(128, 16, 1))});
    PimImage indexed = Indexed8(64, 16);
    files.push_back({"anim/indexed.pim", WritePim(indexed)});
    disc.WritePack(files);
    disc.Mount();
    const int id = TexManager::LoadTexture({"anim/f0.pim", "anim/f1.pim", "anim/f2.pim"}, "anim.pim", Texture::kPath3,
                                           Texture::kPath3, nullptr);
    const Texture* t = TexManager::GetTexture(id);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name(), "anim.pim");
    EXPECT_EQ(t->Source().frameWidth, 64);
    EXPECT_EQ(t->Source().frameHeight, 16);
    EXPECT_EQ(t->Bitmap()->m_height, 48);
    EXPECT_EQ(t->m_height, 16);  // the environment samples one frame
    EXPECT_EQ(Field(t->Tex0(), kTh, 4), 4u);
    EXPECT_EQ(t->Layout().pages, 2u);  // and the strip's place holds all three
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> frame = Direct32(64, 16, uint8_t(10 * i)).levels[0];
        EXPECT_EQ(std::vector<uint8_t>(t->Bitmap()->m_texels + i * 4096, t->Bitmap()->m_texels + (i + 1) * 4096), frame)
            << i;
    }
    EXPECT_EXIT(TexManager::LoadTexture({"anim/f0.pim", "anim/wide.pim"}, "bad.pim", Texture::kPath3, Texture::kPath3,
                                        nullptr),
                testing::ExitedWithCode(1), "Frame strip bad.pim: anim/wide.pim differs in size or format from anim/f0.pim");
    EXPECT_EXIT(TexManager::LoadTexture({"anim/f0.pim", "anim/indexed.pim"}, "bad.pim", Texture::kPath3,
                                        Texture::kPath3, nullptr),
                testing::ExitedWithCode(1), "anim/indexed.pim differs in size or format");
    EXPECT_EXIT(TexManager::LoadTexture({"anim/f0.pim", "anim/none.pim"}, "bad.pim", Texture::kPath3, Texture::kPath3,
                                        nullptr),
                testing::ExitedWithCode(1), "anim/none.pim");
}

}  // namespace tex_manager_test
