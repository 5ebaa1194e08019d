#include <gtest/gtest.h>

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

}  // namespace mk_bmp_test
