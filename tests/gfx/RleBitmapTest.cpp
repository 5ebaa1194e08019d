/*
 * Checks the way from a BMP image in memory to an editable chip bitmap. Bmp builds the image
 * bytes, RleBitmap reads their headers, DecodeRleBitmap expands run-length codes into a new
 * picture, and BitMap::InitFromRleBitmap converts rows and palette. The collections keep pictures
 * and palettes by name and hold decoded pictures beside their sources. The editing tests start
 * from bitmaps filled by hand and compare texels and colour table entries, including the cases
 * that must be refused and return 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "gfx/RleBitmap.h"
#include "platform/ByteOrder.h"

namespace rle_bitmap_test {

// A BMP image: headers, `colours` palette entries (b, g, r, 0 with r = i),
// then the pixel bytes.
std::vector<uint8_t> Bmp(int width, int height, int bits, int compression, uint32_t colours,
                         const std::vector<uint8_t>& pixels, uint32_t infoSize = 40) {
    // The palette follows the 14-byte file header and the 40-byte info header, so 16 colours put
    // the pixels at 54 + 64 = 118. This holds whatever infoSize claims, which lets a test state a
    // header size that does not match the layout.
    const uint32_t offset = 54 + colours * 4;
    // Sized once: GCC 12's optimiser misreads an insert at the end as out of
    // bounds.
    std::vector<uint8_t> b(offset + pixels.size(), 0);
    b[0] = 'B', b[1] = 'M';
    platform::WriteU32LE(b.data() + 2, offset + uint32_t(pixels.size()));
    platform::WriteU32LE(b.data() + 10, offset);
    platform::WriteU32LE(b.data() + 14, infoSize);
    platform::WriteU32LE(b.data() + 18, uint32_t(width));
    platform::WriteU32LE(b.data() + 22, uint32_t(height));
    platform::WriteU16LE(b.data() + 26, 1);
    platform::WriteU16LE(b.data() + 28, uint16_t(bits));
    platform::WriteU32LE(b.data() + 30, uint32_t(compression));
    platform::WriteU32LE(b.data() + 46, colours);
    // Blue falls while red rises, so an entry with its channels exchanged cannot pass for the
    // right one. Past entry 200 blue wraps around: entry 255 gets 201.
    for (uint32_t i = 0; i < colours; ++i) {
        b[54 + 4 * i] = uint8_t(200 - i);  // blue
        b[54 + 4 * i + 1] = 100;           // green
        b[54 + 4 * i + 2] = uint8_t(i);    // red
    }
    std::copy(pixels.begin(), pixels.end(), b.begin() + offset);
    return b;
}

// Pixel rows of a decoded picture, as stored.
std::vector<uint8_t> Rows(const RleBitmap& bmp) {
    // RowBytes includes the padding to four bytes, so expected rows must list the padding zeros as
    // well.
    return std::vector<uint8_t>(bmp.m_pixels, bmp.m_pixels + bmp.RowBytes() * uint32_t(bmp.Height()));
}

struct DecodeCase {
    const char* what;
    int width, height, compression;
    std::vector<uint8_t> codes;
    std::vector<uint8_t> rows;  // empty: no picture
};

TEST(RleBitmap, RunLengthCodesDecodeIntoPaddedRows) {
    // Codes come in pairs of count and value. After a zero, 0 ends the row, 1 ends the picture, 2
    // moves by the next two bytes, and a larger number announces that many literal pixels. In the
    // delta case one 4 is written at (0, 0), the move by (1, 1) leads from (1, 0) to (2, 1), and
    // two 6s finish the second row.
    const DecodeCase cases[] = {
        {"run, then a row ended early is zero-filled", 6, 2, 1, {3, 7, 0, 0, 6, 9, 0, 1},
         {7, 7, 7, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 0, 0}},
        {"literal run padded to an even count", 4, 1, 1, {0, 3, 1, 2, 3, 0, 1, 5, 0, 1}, {1, 2, 3, 5}},
        {"delta skips pixels as zeros", 4, 2, 1, {1, 4, 0, 2, 1, 1, 2, 6, 0, 1}, {4, 0, 0, 0, 0, 0, 6, 6}},
        {"a full row wraps to the next", 2, 2, 1, {3, 8, 0, 1}, {8, 8, 0, 0, 8, 0, 0, 0}},
        {"RLE4: odd width, nibbles alternate", 5, 1, 2, {5, 0x12, 0, 1}, {0x12, 0x12, 0x10, 0}},
        {"RLE4: literal nibbles", 3, 1, 2, {0, 3, 0xAB, 0xC0, 0, 1}, {0xAB, 0xC0, 0, 0}},
        {"codes past the image", 2, 1, 1, {3, 1, 0, 1}, {}},
        {"delta past the image", 2, 1, 1, {0, 2, 5, 5, 0, 1}, {}},
        {"codes past the file", 4, 1, 1, {0, 4, 1, 2}, {}},
        {"no end code", 4, 1, 1, {2, 1}, {}},
    };
    for (const DecodeCase& c : cases) {
        // Compression 2 is the 4-bit run-length form; the other cases here use 8 bits per pixel.
        std::vector<uint8_t> image = Bmp(c.width, c.height, c.compression == 2 ? 4 : 8, c.compression, 16, c.codes);
        RleBitmap source(image.data(), uint32_t(image.size()), false, "test.bmp");
        // The headers are sound even in the broken cases. Damage in the codes shows up only during
        // decoding, which then returns null.
        ASSERT_TRUE(source.HasData()) << c.what;
        RleBitmap* decoded = DecodeRleBitmap(source, "test.bmp");
        if (c.rows.empty()) {
            EXPECT_EQ(decoded, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(decoded, nullptr) << c.what;
        EXPECT_EQ(decoded->m_info.compression, 0u) << c.what;
        EXPECT_EQ(decoded->m_info.imageSize, c.rows.size()) << c.what;
        EXPECT_EQ(decoded->m_palette[4 * 3 + 2], 3) << c.what;  // the palette came along
        EXPECT_EQ(Rows(*decoded), c.rows) << c.what;
        // The decoded picture is a separate heap object that belongs to the caller.
        delete decoded;
    }
}

TEST(RleBitmap, HeadersThatDoNotFitGiveNoData) {
    // Eight bytes are exactly 4 x 2 pixels at 8 bits, so the image that claims three rows needs 12
    // and runs past its end.
    const std::vector<uint8_t> pixels(8, 1);
    const std::vector<uint8_t> images[] = {
        Bmp(4, 2, 8, 0, 4, pixels, 108),  // another info header size: the palette is not at 54
        Bmp(4, 3, 8, 0, 4, pixels),       // rows past the file
        Bmp(4, 2, 12, 0, 4, pixels),      // a depth nothing reads
        std::vector<uint8_t>(30, 0),      // shorter than its headers
    };
    for (const auto& image : images) {
        // The picture takes a pointer to writable bytes, and the array of images is const.
        std::vector<uint8_t> copy = image;
        RleBitmap bmp(copy.data(), uint32_t(copy.size()), false, "bad.bmp");
        EXPECT_FALSE(bmp.HasData());
        BitMap bitmap;
        EXPECT_FALSE(bitmap.InitFromRleBitmap(bmp, true));
    }
}

TEST(RleBitmap, PalettesCountTriplets) {
    // The count rounds down: 50 bytes give 16 colours and the two left over are ignored.
    for (uint32_t size : {768u, 48u, 50u}) {
        std::vector<uint8_t> data(size, 3);
        ActPalette palette(data.data(), size, false);
        EXPECT_EQ(palette.m_count, size / 3);
    }
}

TEST(RleBitmap, CollectionsKeepTheFirstOfANameAndRegisterDecodedPictures) {
    std::vector<uint8_t> rle = Bmp(4, 1, 8, 1, 2, {4, 1, 0, 1});
    std::vector<uint8_t> plain = Bmp(4, 1, 8, 0, 2, {1, 1, 1, 1});
    BitMapCollection pictures;
    RleBitmap* first = pictures.AddFromMemory(rle.data(), uint32_t(rle.size()), "face.bmp", "ChunkFileBitmaps");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pictures.AddFromMemory(plain.data(), uint32_t(plain.size()), "face.bmp", "ChunkFileBitmaps"), nullptr);
    EXPECT_EQ(pictures.FindBitmap("face.bmp"), first);

    // Decoding registers the result under the source's name with "*" appended. The second request
    // therefore finds the same object instead of decoding again.
    RleBitmap* decoded = pictures.GetBitmap(first);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(pictures.FindBitmap("face.bmp*"), decoded);
    EXPECT_EQ(pictures.GetBitmap(first), decoded);
    EXPECT_EQ(pictures.GetBitmap(decoded), nullptr);  // not run-length coded
    // The label gets the same "*", so decoded pictures can be dropped as a group while their
    // sources stay registered.
    EXPECT_TRUE(pictures.RemoveLabel("ChunkFileBitmaps*"));
    EXPECT_EQ(pictures.FindBitmap("face.bmp*"), nullptr);
    EXPECT_EQ(pictures.FindBitmap("face.bmp"), first);

    ActPaletteCollection palettes;
    std::vector<uint8_t> colours(48, 9);
    ActPalette* p = palettes.AddFromMemory(colours.data(), 48, "skin.act", "ChunkFilePalettes");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_count, 16u);
    // A name is taken across labels: another label does not make room for a second "skin.act".
    EXPECT_EQ(palettes.AddFromMemory(colours.data(), 48, "skin.act", "GenericHeadPalettes"), nullptr);
}

// ---- Bitmaps from BMP pictures and their editing ----

uint32_t Entry(const BitMap& b, uint32_t i) {
    // Reading little-endian makes the expected words come out as alpha, blue, green, red on any
    // host.
    return platform::ReadU32LE(reinterpret_cast<const uint8_t*>(b.m_clut) + 4 * i);
}

TEST(BitMapFromBmp, EightBitPicturesFlipRowsAndConvertTheirPalette) {
    // 2 x 2 bottom-up: stored rows (1, 2) then (3, 4), rows padded to 4.
    std::vector<uint8_t> image = Bmp(2, 2, 8, 0, 20, {1, 2, 0, 0, 3, 4, 0, 0});
    RleBitmap bmp(image.data(), uint32_t(image.size()), false, "p.bmp");
    BitMap b;
    ASSERT_TRUE(b.InitFromRleBitmap(bmp, true));
    EXPECT_EQ(b.m_pixelFormat, kPsmT8);
    EXPECT_EQ(b.m_colourCount, 20u);
    EXPECT_EQ(std::vector<uint8_t>(b.m_texels, b.m_texels + 4), (std::vector<uint8_t>{3, 4, 1, 2}));
    // Entry 3 (b 197, g 100, r 3): r, g, b with alpha 0x80; entry 9 sits at
    // its storage place 17.
    EXPECT_EQ(Entry(b, 3), 0x80C56403u);
    EXPECT_EQ(Entry(b, Csm1Index(9)), 0x80BF6409u);
    // The picture has colours 0 to 19. Entry 20, stored at place 12, stays zero, alpha included.
    EXPECT_EQ(Entry(b, Csm1Index(20)), 0u);
    // Writing into its own memory needs the same shape.
    std::vector<uint8_t> other = Bmp(4, 1, 8, 0, 1, {5, 6, 7, 8});
    RleBitmap wide(other.data(), uint32_t(other.size()), false, "w.bmp");
    // Both pictures hold four pixels, but 4 x 1 is not 2 x 2: equal size in bytes is not enough.
    EXPECT_FALSE(b.InitFromRleBitmap(wide, false));
}

TEST(BitMapFromBmp, FourBitPicturesCopyAtMostSixteenColours) {
    // Colours used says 256: only the CLUT's 16 entries are written.
    std::vector<uint8_t> image = Bmp(4, -1, 4, 0, 256, {0x12, 0x34, 0, 0});
    platform::WriteU32LE(image.data() + 22, uint32_t(-1));  // top-down
    RleBitmap bmp(image.data(), uint32_t(image.size()), false, "p4.bmp");
    BitMap b;
    ASSERT_TRUE(b.InitFromRleBitmap(bmp, true));
    EXPECT_EQ(b.m_pixelFormat, kPsmT4);
    // 16 entries of four bytes each.
    EXPECT_EQ(b.m_clutSize, 64u);
    EXPECT_EQ(b.m_texels[0], 0x12);
    EXPECT_EQ(b.m_texels[1], 0x34);
    // The word b, g, r, 0 rotated right by 8.
    EXPECT_EQ(Entry(b, 15), 0xB9000F64u);
}

// An 8-bit w x h bitmap with its own memory, a linear CLUT where entry i
// is (i, i, i) except the listed black entries, and texels from `texels`.
void Indexed8(BitMap& b, uint16_t w, uint16_t h, uint32_t colours, std::vector<uint8_t> texels,
              std::vector<int> black = {}) {
    // Size and formats must be set before AllocateTextureData, which takes no arguments and has
    // only these fields to go by.
    b.m_width = w;
    b.m_height = h;
    b.m_pixelFormat = kPsmT8;
    b.m_clutFormat = kPsmCt32;
    b.AllocateTextureData();
    b.m_colourCount = colours;
    // Entry 0 would be black by the formula, so it gets (1, 1, 1) instead. Only the entries listed
    // in `black` are then black, which matters to Overlay. All 256 entries are filled, whatever
    // the colour count says.
    for (uint32_t i = 0; i < 256; ++i) platform::WriteU32LE(reinterpret_cast<uint8_t*>(b.m_clut) + 4 * i, i ? i * 0x010101u | 0x80000000u : 0x80010101u);
    for (int i : black) platform::WriteU32LE(reinterpret_cast<uint8_t*>(b.m_clut) + 4 * i, 0x80000000u);
    // The caller must not pass more than w * h texels, as the copy takes its length from the
    // vector.
    std::memcpy(b.m_texels, texels.data(), texels.size());
}

TEST(BitMapEdit, MirrorHalfTakesEightBitAndEvenFourBitOnly) {
    BitMap b;
    Indexed8(b, 4, 1, 8, {1, 2, 3, 4});
    // Side 0 copies the left half reversed onto the right: 1 2 3 4 becomes 1 2 2 1.
    EXPECT_EQ(b.MirrorHalf(0), 1);
    EXPECT_EQ(std::vector<uint8_t>(b.m_texels, b.m_texels + 4), (std::vector<uint8_t>{1, 2, 2, 1}));
    EXPECT_EQ(b.MirrorHalf(2), 0);
    // Side 1 goes the other way. The texels are now 9 2 2 1, and the last one lands on the first.
    b.m_texels[0] = 9;
    EXPECT_EQ(b.MirrorHalf(1), 1);
    EXPECT_EQ(b.m_texels[0], 1);

    BitMap four;
    four.m_width = 4, four.m_height = 1, four.m_pixelFormat = kPsmT4;
    four.AllocateTextureData();
    four.m_texels[0] = 0x12, four.m_texels[1] = 0x00;
    EXPECT_EQ(four.MirrorHalf(0), 1);
    EXPECT_EQ(four.m_texels[1], 0x21);  // nibbles exchanged
    BitMap odd;
    odd.m_width = 3, odd.m_height = 1, odd.m_pixelFormat = kPsmT4;
    odd.AllocateTextureData();
    EXPECT_EQ(odd.MirrorHalf(0), 0);
    BitMap direct;
    direct.m_width = 2, direct.m_height = 1, direct.m_pixelFormat = kPsmCt32;
    direct.AllocateTextureData();
    EXPECT_EQ(direct.MirrorHalf(0), 0);
}

TEST(BitMapEdit, PalettesAreWrittenFromEntryZeroAndBlackCanBeSkipped) {
    BitMap b;
    Indexed8(b, 2, 1, 4, {0, 1});
    b.CorrectIdtex8Csm1Cluts();  // storage order, as a loaded bitmap keeps it
    std::vector<uint8_t> colours = {10, 20, 30, 0, 0, 0, 7, 8, 9};
    ActPalette palette(colours.data(), 9, false);
    ASSERT_EQ(b.ApplyPaletteSkipBlack(palette), 1);
    // Entries 0 to 7 have the same place in linear and storage order, so these can be read without
    // Csm1Index. The colour 10, 20, 30 gets alpha 0x80.
    EXPECT_EQ(Entry(b, 0), 0x801E140Au);
    EXPECT_EQ(Entry(b, 1), 0x80010101u);  // black kept the old colour
    EXPECT_EQ(Entry(b, 2), 0x80090807u);

    std::vector<uint8_t> black(9, 0);
    ActPalette allBlack(black.data(), 9, false);
    // The snapshot covers the whole table, so a write past the palette's three colours would show
    // too.
    std::vector<uint32_t> before(b.m_clut, b.m_clut + 256);
    ASSERT_EQ(b.ApplyPaletteSkipBlack(allBlack), 1);
    EXPECT_EQ(std::vector<uint32_t>(b.m_clut, b.m_clut + 256), before);
    ASSERT_EQ(b.ApplyPalette(allBlack), 1);
    EXPECT_EQ(Entry(b, 1), 0x80000000u);

    // One colour more than the 256 a table can hold: the palette is refused as a whole, not cut
    // short.
    std::vector<uint8_t> many(257 * 3, 1);
    ActPalette tooLong(many.data(), uint32_t(many.size()), false);
    EXPECT_EQ(b.ApplyPalette(tooLong), 0);
    BitMap direct;
    direct.m_width = 2, direct.m_height = 1, direct.m_pixelFormat = kPsmCt32;
    direct.AllocateTextureData();
    EXPECT_EQ(direct.ApplyPalette(palette), 0);
}

TEST(BitMapEdit, MergedClutsOverlaysAndTheirRefusals) {
    BitMap a, s;
    Indexed8(a, 2, 1, 200, {1, 2});
    Indexed8(s, 2, 1, 100, {3, 4});
    EXPECT_EQ(a.MergeCluts(s), 0);  // 300 colours do not fit
    // With 100 colours on each side the merged table needs 200 entries and fits.
    a.m_colourCount = 100;
    ASSERT_EQ(a.MergeCluts(s), 1);
    EXPECT_EQ(a.m_colourCount, 200u);
    // The source's colours take entries 0 to 99, so the bitmap's own texels move up with their
    // colours: 1 becomes 101.
    EXPECT_EQ(a.m_texels[0], 101);
    EXPECT_EQ(Entry(a, 101), 0x80010101u);  // a's entry 1 moved up by 100
    EXPECT_EQ(Entry(a, 5), 0x80050505u);    // the source's first

    BitMap wide;
    Indexed8(wide, 4, 1, 100, {0, 0, 0, 0});
    // Overlay wants equal dimensions, and this source is 4 x 1 against 2 x 1.
    EXPECT_EQ(a.Overlay(wide, false), 0);
    BitMap counted;
    Indexed8(counted, 2, 1, 50, {0, 0});
    // The size matches here, but 50 colours against 200 is refused as well.
    EXPECT_EQ(a.Overlay(counted, false), 0);

    // No black entry: the source replaces the texels whole; with entry 7
    // black, source texels that use it leave the pixel alone.
    BitMap dst, src;
    Indexed8(dst, 4, 1, 16, {1, 1, 1, 1});
    Indexed8(src, 4, 1, 16, {7, 2, 7, 3});
    ASSERT_EQ(dst.Overlay(src, false), 1);
    EXPECT_EQ(std::vector<uint8_t>(dst.m_texels, dst.m_texels + 4), (std::vector<uint8_t>{7, 2, 7, 3}));
    BitMap keyed;
    // The black entry is in the destination's table; src has none. Overlay thus decides by the
    // destination's colours which source texels to skip.
    Indexed8(keyed, 4, 1, 16, {1, 1, 1, 1}, {7});
    ASSERT_EQ(keyed.Overlay(src, false), 1);
    EXPECT_EQ(std::vector<uint8_t>(keyed.m_texels, keyed.m_texels + 4), (std::vector<uint8_t>{1, 2, 1, 3}));

    // Direct colour: black source pixels (alpha aside) are skipped.
    BitMap d32, s32;
    for (BitMap* b : {&d32, &s32}) {
        b->m_width = 2, b->m_height = 1, b->m_pixelFormat = kPsmCt32;
        b->AllocateTextureData();
    }
    // The first source pixel has alpha 99, so a test for an all-zero word would wrongly copy it.
    const uint8_t under[8] = {1, 1, 1, 1, 2, 2, 2, 2}, over[8] = {0, 0, 0, 99, 5, 6, 7, 8};
    std::memcpy(d32.m_texels, under, 8);
    std::memcpy(s32.m_texels, over, 8);
    ASSERT_EQ(d32.Overlay(s32, false), 1);
    EXPECT_EQ(std::vector<uint8_t>(d32.m_texels, d32.m_texels + 8), (std::vector<uint8_t>{1, 1, 1, 1, 5, 6, 7, 8}));
}

TEST(BitMapEdit, DeepCopiesOwnTheirTexelsAndHeaderCopiesOwnNothing) {
    BitMap b;
    Indexed8(b, 2, 1, 4, {5, 6});
    {
        // Both copies are destroyed at the end of this block while b is used after it, so neither
        // may free memory that belongs to b.
        BitMap copy;
        copy.DeepCopy(b);
        EXPECT_EQ(copy.m_texelCopy, 1);
        EXPECT_NE(copy.m_texels, b.m_texels);
        // The colour table is still shared, so a palette edit on the copy would reach b too.
        EXPECT_EQ(copy.m_clut, b.m_clut);
        copy.m_texels[0] = 9;
        EXPECT_EQ(b.m_texels[0], 5);
        BitMap view;
        view.CopyHeader(b);
        EXPECT_EQ(view.m_texels, b.m_texels);
        EXPECT_EQ(view.m_texelsOwned, 0u);
        EXPECT_EQ(view.m_clutOwned, 0u);
    }
    const uint8_t fresh[2] = {1, 2};
    b.TexelInfoOverwrite(fresh);
    EXPECT_EQ(b.m_texels[1], 2);  // b still owns its memory
}

}  // namespace rle_bitmap_test
