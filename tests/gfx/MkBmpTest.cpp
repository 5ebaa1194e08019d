#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/BitMap.h"
#include "gfx/RleBitmap.h"
#include "tools/mkbmp/MkBmp.h"

namespace mk_bmp_test {

TEST(MkBmp, RowsCodeAsRunsAndLiterals) {
    const uint8_t row[10] = {5, 5, 5, 5, 1, 2, 3, 9, 9, 9};
    std::vector<uint8_t> eight, four;
    EncodeRleRow(row, 10, false, eight);
    EXPECT_EQ(eight, (std::vector<uint8_t>{4, 5, 0, 3, 1, 2, 3, 0, 3, 9}));
    EncodeRleRow(row, 10, true, four);
    EXPECT_EQ(four, (std::vector<uint8_t>{4, 0x55, 0, 3, 0x12, 0x30, 3, 0x99}));
}

TEST(MkBmp, PicturesRoundTripThroughTheEngineReaders) {
    // 5 x 3: runs, literals and an odd width.
    IndexedPicture p;
    p.width = 5;
    p.height = 3;
    p.indices = {1, 1, 1, 2, 3, 4, 4, 4, 4, 4, 0, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) p.palette.insert(p.palette.end(), {uint8_t(10 * i), uint8_t(20 * i), uint8_t(30 * i)});
    for (int bits : {4, 8})
        for (int compression : {0, bits == 4 ? 2 : 1}) {
            std::vector<uint8_t> file = WriteBmp(p, bits, compression);
            RleBitmap source(file.data(), uint32_t(file.size()), false, "rt.bmp");
            ASSERT_TRUE(source.HasData());
            RleBitmap* decoded = compression ? DecodeRleBitmap(source, "rt.bmp") : nullptr;
            const RleBitmap& plain = decoded ? *decoded : source;
            BitMap b;
            ASSERT_TRUE(b.InitFromRleBitmap(plain, true)) << bits << " " << compression;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const uint8_t v = bits == 8 ? b.m_texels[y * 5 + x]
                                                : uint8_t(b.m_texels[y * 2 + x / 2] >> ((x & 1) ? 0 : 4) & 0x0F);
                    if (bits == 4 && x == 4) continue;  // a 4-bit row keeps width x 4 / 8 bytes
                    EXPECT_EQ(v, p.indices[y * 5 + x]) << bits << " " << compression << " " << x << "," << y;
                }
            delete decoded;
        }
    EXPECT_EQ(WriteAct(p), p.palette);
}

// Index pictures keep each pixel's red value as its index (a value not
// below the count is refused, naming the pixel), with a grey ramp of the
// count; a palette strip's swatches are its entries in order (none, or more
// than 256, refused).
TEST(MkBmp, IndexedPicturesAndPaletteStrips) {
    const std::vector<uint8_t> rgba = {0, 9, 9, 255, 3, 0, 0, 255, 15, 1, 2, 255, 7, 7, 7, 0};
    IndexedPicture p;
    std::string error;
    ASSERT_TRUE(IndexRgba(rgba, 2, 2, 16, &p, &error)) << error;
    EXPECT_EQ(p.indices, (std::vector<uint8_t>{0, 3, 15, 7}));
    ASSERT_EQ(p.palette.size(), 48u);
    EXPECT_EQ(p.palette[45], 255);
    EXPECT_FALSE(IndexRgba(rgba, 2, 2, 15, &p, &error));
    EXPECT_NE(error.find("(0, 1)"), std::string::npos) << error;

    IndexedPicture strip;
    ASSERT_TRUE(StripRgba(rgba, 4, 1, &strip, &error)) << error;
    EXPECT_EQ(strip.palette, (std::vector<uint8_t>{0, 9, 9, 3, 0, 0, 15, 1, 2, 7, 7, 7}));
    EXPECT_FALSE(StripRgba(std::vector<uint8_t>(4 * 257, 1), 257, 1, &strip, &error));
    EXPECT_FALSE(StripRgba({}, 0, 0, &strip, &error));
}

// A conversion list: pairs and triples relative to its folder, absolute
// paths kept, comments and blank lines skipped; a line of one word or four
// is refused naming the list and line.
TEST(MkBmp, ConversionLists) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mkbmp_list_test";
    std::filesystem::create_directories(dir);
    const std::string list = (dir / "good.list").string();
    std::ofstream(list) << "# pictures\na.png out/a.bmp\n\n/abs/b.png b.bmp strip.png  # with a palette\n";
    std::vector<Conversion> conversions;
    std::string error;
    ASSERT_TRUE(ReadConversionList(list, &conversions, &error)) << error;
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].in, (dir / "a.png").string());
    EXPECT_EQ(conversions[0].out, (dir / "out/a.bmp").string());
    EXPECT_EQ(conversions[0].palette, "");
    EXPECT_EQ(conversions[1].in, "/abs/b.png");
    EXPECT_EQ(conversions[1].palette, (dir / "strip.png").string());
    for (const char* bad : {"a.png\n", "a b c d\n"}) {
        const std::string path = (dir / "bad.list").string();
        std::ofstream(path) << "ok.png ok.bmp\n" << bad;
        conversions.clear();
        EXPECT_FALSE(ReadConversionList(path, &conversions, &error)) << bad;
        EXPECT_NE(error.find("bad.list:2"), std::string::npos) << error;
    }
    EXPECT_FALSE(ReadConversionList((dir / "missing.list").string(), &conversions, &error));
    std::filesystem::remove_all(dir);
}

}  // namespace mk_bmp_test
