#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "render/MeshData.h"
#include "tools/mkprim/MeshText.h"
#include "tools/mkprim/TextureText.h"

namespace mkprim_test {

std::vector<uint8_t> Compile(const std::string& text) {
    mkprim::MeshDesc desc;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(mkprim::ParseMeshText(text, "m.txt", &desc, &error)) << error;
    EXPECT_TRUE(mkprim::WritePrim(desc, &bytes, &error)) << error;
    return bytes;
}

void Le32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Le16(std::vector<uint8_t>& b, int v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(unsigned(v) >> 8));
}

// One quad, written out byte by byte from the formats' tables.
TEST(MkprimTest, OneQuadMatchesTheFormatByteForByte) {
    const std::vector<uint8_t> bytes = Compile(
        "submesh a t.pim\n"
        "colour 10 20 30 40\n"
        "plane 0 0 0  1 0 0  0 1 0  1 1   # corner, U, V, one quad\n"
        "rgb 0.5\n");
    std::vector<uint8_t> want;
    // "tic" header: tag, payload bytes, eight unread bytes.
    want.insert(want.end(), {'t', 'i', 'c', 0});
    Le32(want, 128);
    want.resize(16, 0);
    // Mesh data header: the texture name in 24 bytes, texture id, unused,
    // packet bytes.
    want.insert(want.end(), {'t', '.', 'p', 'i', 'm'});
    want.resize(16 + 28, 0);
    Le32(want, 96);
    // The strip: the quad's far-V corner first, turning anticlockwise from
    // the front (+z here): (0,1) (0,0) (1,1) (1,0), in centimetres.
    Le32(want, 0x69048000u);  // V3-16, 4 vertices, address 0, FLG
    for (int v : {0, 100, 0, 0, 0, 0, 100, 100, 0, 100, 0, 0}) Le16(want, v);
    want.resize(16 + 32 + 32, 0);
    Le32(want, 0x6E048001u);  // V4-8 at address 1
    for (int i = 0; i < 4; ++i) want.insert(want.end(), {10, 20, 30, 40});
    want.resize(16 + 32 + 64, 0);
    Le32(want, 0x65048002u);  // V2-16 at address 2, 1024 = 1.0
    for (int v : {0, 1024, 0, 0, 1024, 1024, 1024, 0}) Le16(want, v);
    want.resize(16 + 32 + 96, 0);
    // The second colour set: half the colours, the alpha kept.
    want.insert(want.end(), {'r', 'g', 'b', 0});
    Le32(want, 16);
    want.resize(16 + 128 + 16, 0);
    for (int i = 0; i < 4; ++i) want.insert(want.end(), {5, 10, 15, 40});
    EXPECT_EQ(bytes, want);
}

TEST(MkprimTest, RoundTripSplitsLongStripsToFitTheBuffer) {
    const std::string text =
        "scale 10\n"
        "submesh pitch grass.pim\n"
        "plane -50 0 -30  100 0 0  0 0 60  40 3  0 0 10 6\n"
        "submesh stand - \n"
        "box 0 0 0 2 3 4\n"
        "submesh roof roof.pim lit\n"
        "extrude 0 0 10 2  0 5 0  2 6 0  4 6 0\n"
        "ring 0 0 0 9 0.2 24\n";
    mkprim::MeshDesc desc;
    std::string error;
    ASSERT_TRUE(mkprim::ParseMeshText(text, "m.txt", &desc, &error)) << error;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(mkprim::WritePrim(desc, &bytes, &error)) << error;
    mkprim::PrimSummary s;
    ASSERT_TRUE(mkprim::ReadPrim(bytes, &s, &error)) << error;
    ASSERT_EQ(s.tics.size(), 3u);
    // 3 rows of 82 vertices: batches of 62 and of 22 (two vertices again).
    EXPECT_EQ(s.tics[0].texture, "grass.pim");
    EXPECT_EQ(s.tics[0].batches, 6u);
    EXPECT_EQ(s.tics[0].vertices, 3u * 84);
    EXPECT_EQ(s.tics[0].streams, (std::vector<uint8_t>{mesh::kPositions, mesh::kColours, mesh::kTexCoords}));
    EXPECT_EQ(s.tics[1].texture, "");
    EXPECT_EQ(s.tics[1].batches, 6u);
    EXPECT_EQ(s.tics[1].streams, (std::vector<uint8_t>{mesh::kPositions, mesh::kColours}));
    // Two profile pieces of 2 x 1 quads and a ring of 50 vertices.
    EXPECT_EQ(s.tics[2].batches, 3u);
    EXPECT_EQ(s.tics[2].vertices, 6u + 6u + 50u);
    EXPECT_EQ(s.tics[2].streams, (std::vector<uint8_t>{mesh::kPositions, mesh::kNormals, mesh::kTexCoords}));
    EXPECT_TRUE(s.rgbBytes.empty());
}

TEST(MkprimTest, BadDescriptionsNameTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"submesh a -\nbowl 1 2 3\n", "m.txt:2: unknown statement \"bowl\""},
        {"plane 0 0 0 1 0 0 0 1 0 1 1\n", "m.txt:1: geometry before the first submesh"},
        {"submesh a -\ncolour 1 2 x 4\n", "m.txt:2: \"x\" is not a number"},
        {"submesh a -\nplane 0 0 0 1 0 0 0 1 0 0 1\n", "m.txt:2: a count must be a whole number from 1 to 1000"},
        {"submesh a -\n", "m.txt: submesh a has no geometry"},
        {"submesh a averyveryverylongtexturename.pim\n", "m.txt:1: texture name"},
    };
    for (const auto& c : cases) {
        mkprim::MeshDesc desc;
        std::string error;
        EXPECT_FALSE(mkprim::ParseMeshText(c.text, "m.txt", &desc, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // Out of the 16-bit range at the scale.
    mkprim::MeshDesc desc;
    std::string error;
    ASSERT_TRUE(mkprim::ParseMeshText("submesh a -\nplane 400 0 0 1 0 0 0 1 0 1 1\n", "m.txt", &desc, &error));
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(mkprim::WritePrim(desc, &bytes, &error));
    EXPECT_NE(error.find("outside the 16-bit range"), std::string::npos) << error;
}

TEST(MkprimTest, TexturesPaintTheirStatements) {
    std::vector<uint8_t> pim;
    std::string error;
    ASSERT_TRUE(mkprim::PaintTexture("size 8 8\nfill 1 2 3 128\nstripes across 2 9 9 9 128\n", "t.txt", &pim, &error))
        << error;
    EXPECT_FALSE(mkprim::PaintTexture("size 12 8\n", "t.txt", &pim, &error));
    EXPECT_EQ(error, "t.txt:1: sizes are powers of two from 8 to 256");
}

// An indexed texture (sponsor and badge pictures) reads back as 8-bit texels
// whose colour table gives the painted colours, black key included; one of
// more than 256 colours is refused.
TEST(MkprimTest, IndexedTexturesKeepTheirColoursInATable) {
    std::vector<uint8_t> pim;
    std::string error;
    ASSERT_TRUE(mkprim::PaintTexture("size 16 8\nindexed\nfill 0 0 0 128\nrect 4 2 8 4 200 30 40 128\n", "t.txt",
                                     &pim, &error))
        << error;
    auto* image = static_cast<uint8_t*>(MallocAligned(64, uint32_t(pim.size())));
    std::memcpy(image, pim.data(), pim.size());
    auto bitmap_owner = std::make_unique<BitMap>(false);
    BitMap& bitmap = *bitmap_owner;
    bitmap.InitPim(image, uint32_t(pim.size()), "t.pim");
    ASSERT_EQ(bitmap.m_pixelFormat, kPsmT8);
    ASSERT_NE(bitmap.m_clut, nullptr);
    auto colour = [&](int x, int y) {
        const uint8_t* e = reinterpret_cast<const uint8_t*>(bitmap.m_clut) + 4 * Csm1Index(bitmap.m_texels[y * 16 + x]);
        return std::vector<int>{e[0], e[1], e[2], e[3]};
    };
    EXPECT_EQ(colour(0, 0), (std::vector<int>{0, 0, 0, 128}));
    EXPECT_EQ(colour(5, 3), (std::vector<int>{200, 30, 40, 128}));
    EXPECT_NE(bitmap.m_texels[0], bitmap.m_texels[3 * 16 + 5]);
    bitmap_owner.reset();
    Free(image);
    EXPECT_FALSE(mkprim::PaintTexture("size 32 32\nindexed\nfill 128 128 128 128\nnoise 100 1\n", "n.txt", &pim, &error));
    EXPECT_EQ(error, "n.txt: an indexed texture has more than 256 colours");
}

}  // namespace mkprim_test
