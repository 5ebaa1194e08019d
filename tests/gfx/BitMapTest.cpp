/*
 * Checks that a .pim image is read in place, its texels and colour table (CLUT) staying inside the
 * caller's buffer, and that it reaches the emulated video memory intact. Most tests build a
 * PimImage, turn it into bytes with WritePim, copy those into an ArenaImage and hand that to
 * BitMap::InitPim, then compare pointers, sizes and entries with hand-worked values. Others cover
 * the upload packet, generated mip levels and CLUT placement. The upload tests continue through
 * Texture, which is placed before it is sent, and read the pixels back from the GS memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Dma.h"
#include "platform/Gs.h"

namespace {

// An image in DMA-visible, quadword-aligned heap memory.
class ArenaImage {
public:
    // The image owns this block until its destructor runs. A BitMap made from it points into the
    // block, so the tests declare the ArenaImage first and the BitMap is destroyed before it.
    explicit ArenaImage(const std::vector<uint8_t>& bytes)
        : m_size(static_cast<uint32_t>(bytes.size())),
          m_data(static_cast<uint8_t*>(MallocAligned(64, m_size + 16))) {
        std::memcpy(m_data, bytes.data(), bytes.size());
    }
    ~ArenaImage() { Free(m_data); }
    uint8_t* data() const { return m_data; }
    uint32_t size() const { return m_size; }

private:
    // Must stay declared before m_data: members are initialised in declaration order, and the
    // allocation uses m_size.
    uint32_t m_size;
    uint8_t* m_data;
};

// Each byte is 7 more than the last, modulo 256. As 7 is odd the pattern repeats only after 256
// bytes, so data read from a slightly wrong offset does not match.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// count is what the header claims and cluts is how many 1024-byte tables are really stored, so a
// test can make the two differ.
PimImage Indexed8(uint16_t w, uint16_t h, uint8_t count, uint32_t cluts) {
    PimImage p;
    p.formatCode = 3;
    p.width = w;
    p.height = h;
    p.clutCount = count;
    p.clut = Bytes(1024 * cluts, 1);
    p.levels = {Bytes(size_t(w) * h, 50)};
    return p;
}

// Half 0 is the low 64 bits of a quadword and half 1 the high 64 bits, as DMA and GIF tags are
// laid out.
uint64_t Quad64(const uint8_t* packet, uint32_t quad, int half) { return platform::ReadU64LE(packet + quad * 16 + half * 8); }

TEST(PimTest, FixtureFromTheFormatTableLoadsAsDirectColour) {
    // A 4 x 2 direct-colour image, written byte by byte.
    std::vector<uint8_t> fixture = {
        'P', 'I', 'M', '1',  // not read
        0,                   // texel format code 0: PSMCT32
        0,                   // CLUT format code
        4, 0,                // width
        2, 0,                // height
        5,                   // translucency: opaque and transparent texels
        0,                   // mip levels
        2, 0x80, 0x1c,       // AEM, TA0, TA1
        0,                   // CLUT count
    };
    const std::vector<uint8_t> texels = Bytes(32, 9);
    fixture.insert(fixture.end(), texels.begin(), texels.end());

    // AEM and TA0 are not set here, so the writer's defaults have to give the fixture's 2 and
    // 0x80.
    PimImage written;
    written.width = 4;
    written.height = 2;
    written.translucency = 5;
    written.ta1 = 0x1c;
    written.clutCount = 0;
    written.levels = {texels};
    std::vector<uint8_t> fromWriter = WritePim(written);
    std::memcpy(fromWriter.data(), "PIM1", 4);
    EXPECT_EQ(fromWriter, fixture);

    // Texel codes 0 and 5 must both load as 32-bit direct colour from otherwise equal bytes.
    for (uint8_t code : {0, 5}) {
        fixture[4] = code;
        ArenaImage image(fixture);
        BitMap b;
        b.InitPim(image.data(), image.size(), "fixture.pim");
        EXPECT_EQ(b.m_pixelFormat, kPsmCt32) << int(code);
        EXPECT_EQ(b.m_clut, nullptr);
        EXPECT_EQ(b.m_clutSize, 0u);
        // Without a CLUT the texels follow the 16-byte header directly, and 4 x 2 texels of 4
        // bytes make the 32 bytes expected below.
        EXPECT_EQ(b.m_texels, image.data() + 16);
        EXPECT_EQ(b.m_texelSize, 32u);
        EXPECT_EQ(b.m_width, 4);
        EXPECT_EQ(b.m_height, 2);
        EXPECT_EQ(b.m_translucency, 5);
        EXPECT_EQ(b.m_ta1, 0x1c);
        EXPECT_EQ(b.m_vramTexelAddress, kNotResident);
    }
}

// The sizes follow from 16 x 16 = 256 texels: 768 bytes at 24 bits, 512 at 16, 256 at 8 and 128 at
// 4. CLUT code 1 means 2-byte entries, so 256 entries take 512 bytes and 16 take 32; codes 0 and 2
// both mean 4-byte entries.
TEST(PimTest, FormatAndClutCodes) {
    struct Case {
        uint8_t code, clutCode, format, clutFormat;
        uint32_t clutSize, texelSize;
    };
    for (const Case& c : {Case{1, 0, kPsmCt24, 0, 0, 16 * 16 * 3}, Case{2, 0, kPsmCt16, 0, 0, 16 * 16 * 2},
                          Case{3, 0, kPsmT8, 0, 1024, 256}, Case{3, 1, kPsmT8, kPsmCt16, 512, 256},
                          Case{3, 2, kPsmT8, 0, 1024, 256}, Case{4, 0, kPsmT4, 0, 64, 128},
                          Case{4, 1, kPsmT4, kPsmCt16, 32, 128}}) {
        PimImage p;
        p.formatCode = c.code;
        p.clutFormatCode = c.clutCode;
        p.width = p.height = 16;
        p.clut = Bytes(c.clutSize, 3);
        p.levels = {Bytes(c.texelSize, 4)};
        ArenaImage image(WritePim(p));
        BitMap b;
        b.InitPim(image.data(), image.size(), "codes.pim");
        EXPECT_EQ(b.m_pixelFormat, c.format) << int(c.code);
        EXPECT_EQ(b.m_clutSize, c.clutSize) << int(c.code);
        EXPECT_EQ(b.m_texelSize, c.texelSize) << int(c.code);
        if (c.clutSize) {
            EXPECT_EQ(b.m_clutFormat, c.clutFormat) << int(c.code);
            EXPECT_EQ(b.m_texels, image.data() + 16 + c.clutSize);
        }
    }
}

// Eight tables are assumed only when a 128 x 128 image has a count of 8, which puts the texels at
// 16 + 8192. A count of 7, or a 64 x 64 image with a count of 8, still means one table and texels
// at 16 + 1024.
TEST(PimTest, ClutCountDecidesWhereTheTexelsStart) {
    struct Case {
        uint16_t size;
        uint8_t count;
        uint32_t cluts;
        uint8_t countAfter;
    };
    for (const Case& c : {Case{128, 8, 8, 8}, Case{128, 7, 1, 7}, Case{128, 88, 1, 0}, Case{64, 8, 1, 8}}) {
        ArenaImage image(WritePim(Indexed8(c.size, c.size, c.count, c.cluts)));
        BitMap b;
        b.InitPim(image.data(), image.size(), "cluts.pim");
        EXPECT_EQ(b.m_texels, image.data() + 16 + 1024 * c.cluts) << int(c.count);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(b.m_clut), image.data() + 16);
        // Byte 15 is the header's CLUT count. Loading rewrites it in the image itself when it is
        // 88, which becomes 0, and leaves 7 and 8 alone.
        EXPECT_EQ(image.data()[15], c.countAfter);
        // Every CLUT is in CSM1 order: the last CLUT's entry 8 came from 16.
        const std::vector<uint8_t> linear = Bytes(1024 * c.cluts, 1);
        // With eight tables this is byte 7168. Checking the last table shows that the reordering
        // did not stop at the first; each 32-byte comparison covers eight 4-byte entries.
        const uint32_t last = 1024 * (c.cluts - 1);
        EXPECT_EQ(0, std::memcmp(image.data() + 16 + last + 8 * 4, &linear[last + 16 * 4], 32));
        EXPECT_EQ(0, std::memcmp(image.data() + 16 + last + 16 * 4, &linear[last + 8 * 4], 32));
    }
}

TEST(PimTest, Csm1SwapIsItsOwnInverseAndOnlyForEightBitImages) {
    ArenaImage image(WritePim(Indexed8(16, 16, 1, 1)));
    BitMap b;
    b.InitPim(image.data(), image.size(), "swap.pim");
    const std::vector<uint8_t> before(image.data() + 16, image.data() + 16 + 1024);
    // Loading has already swapped the entries once, so one more call puts them back in file order.
    // The swap must therefore run an even number of further times, or not at all, for the colours
    // to stay right.
    b.CorrectIdtex8Csm1Cluts();
    EXPECT_NE(0, std::memcmp(before.data(), image.data() + 16, 1024));
    b.CorrectIdtex8Csm1Cluts();
    EXPECT_EQ(0, std::memcmp(before.data(), image.data() + 16, 1024));

    PimImage p4;
    p4.formatCode = 4;
    p4.width = p4.height = 16;
    p4.clut = Bytes(64, 5);
    p4.levels = {Bytes(128, 6)};
    ArenaImage image4(WritePim(p4));
    BitMap b4;
    b4.InitPim(image4.data(), image4.size(), "four.pim");
    EXPECT_EQ(0, std::memcmp(image4.data() + 16, p4.clut.data(), 64));  // loaded as stored
    b4.CorrectIdtex8Csm1Cluts();
    EXPECT_EQ(0, std::memcmp(image4.data() + 16, p4.clut.data(), 64));
}

// The argument is the GS format number, so 19 is 0x13 and 58 is 0x3A. Numbers without a format
// give a null pointer, which callers must expect.
TEST(PimTest, PixelFormatNames) {
    EXPECT_EQ(GetPixelFormatName(3), nullptr);
    EXPECT_STREQ(GetPixelFormatName(58), "QOB_GS_PSMZ16S");
    EXPECT_STREQ(GetPixelFormatName(19), "QOB_GS_PSMT8");
    EXPECT_EQ(GetPixelFormatName(255), nullptr);
}

// The whole file is 16 + 1024 + 256 = 1296 bytes, the figure in the messages. EXPECT_EXIT runs
// each load in a child process, which must exit with code 1 and print text matching the message,
// taken as a regular expression.
TEST(PimDeathTest, TruncatedOrCorruptImagesStopNamingTheFile) {
    PimImage good = Indexed8(16, 16, 1, 1);
    const std::vector<uint8_t> whole = WritePim(good);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> zeroWidth = whole;
    zeroWidth[6] = 0;
    std::vector<uint8_t> tooManyLevels = whole;
    tooManyLevels[11] = 5;  // 16 >> 5 is 0
    // A 1 x 1 24-bit image: 3 texel bytes, but its upload packet sends the
    // whole quadword, so the image must hold 16.
    std::vector<uint8_t> oneTexel(16 + 3, 0);
    // Bytes 4, 6 and 8 are the texel format code and the low bytes of width and height.
    oneTexel[4] = 1, oneTexel[6] = 1, oneTexel[8] = 1;
    const std::vector<Case> cases = {
        {std::vector<uint8_t>(whole.begin(), whole.begin() + 10), "Image bad.pim is truncated: 10 bytes, less than its header"},
        {oneTexel, "Image bad.pim is truncated: 19 bytes where its header needs 32"},
        {std::vector<uint8_t>(whole.begin(), whole.end() - 1), "Image bad.pim is truncated: 1295 bytes where its header needs 1296"},
        {zeroWidth, "Image bad.pim is corrupt: 0 x 16 with 0 mip levels"},
        {tooManyLevels, "Image bad.pim is corrupt: 16 x 16 with 5 mip levels"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                ArenaImage image(c.bytes);
                BitMap b;
                b.InitPim(image.data(), image.size(), "bad.pim");
            },
            testing::ExitedWithCode(1), c.message);
    }
    EXPECT_EXIT(
        {
            BitMap b;
            b.InitPim("no/such/picture.pim");
        },
        testing::ExitedWithCode(1), "LoadFile_func: file not found: no/such/picture.pim");
}

TEST(BitMapTest, TexelPacketCutsLevelsIntoImageChunks) {
    // 512 x 256 32-bit texels: 32768 quadwords, one more than a GIF tag holds.
    PimImage p;
    p.width = 512;
    p.height = 256;
    p.mipLevels = 1;
    p.levels = {Bytes(512 * 256 * 4, 1), Bytes(256 * 128 * 4, 2)};
    ArenaImage image(WritePim(p));
    BitMap b;
    b.InitPim(image.data(), image.size(), "big.pim");
    // Level 0 takes 11 quadwords: a DMA tag, a GIF tag with four register writes, then an IMAGE
    // tag and a reference, and three more quadwords for the second chunk. Level 1 is 256 x 128 x 4
    // / 16 = 8192 quadwords, fits one chunk and takes 8.
    ASSERT_EQ(b.m_texelPacketQuadwords, 11u + 8u);
    const uint8_t* q = b.m_texelPacket;
    EXPECT_EQ(Quad64(q, 0, 0), kDmaTagCnt | 6u);
    EXPECT_EQ(Quad64(q, 1, 0), 4u | (uint64_t(1) << 60));  // PACKED, NLOOP 4, A+D
    EXPECT_EQ(Quad64(q, 1, 1), 0xEu);
    EXPECT_EQ(Quad64(q, 2, 1), 0x50u);
    EXPECT_EQ(b.m_levelBitbltbuf[0], q + 2 * 16);
    EXPECT_EQ(Quad64(q, 4, 0), 512u | (uint64_t(256) << 32));  // TRXREG
    EXPECT_EQ(Quad64(q, 4, 1), 0x52u);
    EXPECT_EQ(Quad64(q, 6, 0), 32767u | (uint64_t(2) << 58));  // IMAGE
    // The packet holds no texels. The reference tag carries the quadword count in its low bits and
    // the address of the texels in its upper 32 bits, so the texel memory must stay valid until
    // the upload is over.
    EXPECT_EQ(Quad64(q, 7, 0), (kDmaTagRef | 32767u) | (uint64_t(DmaAddress(b.m_texels)) << 32));
    EXPECT_EQ(Quad64(q, 8, 0), kDmaTagCnt | 1u);
    EXPECT_EQ(Quad64(q, 9, 0), 1u | (uint64_t(2) << 58));
    // The second chunk sends the one quadword left over, at byte 32767 x 16 = 524272 of the level.
    EXPECT_EQ(Quad64(q, 10, 0), (kDmaTagRef | 1u) | (uint64_t(DmaAddress(b.m_texels + 32767 * 16)) << 32));
    // Level 1 follows, its data after level 0's.
    EXPECT_EQ(Quad64(q, 11 + 4, 0), 256u | (uint64_t(128) << 32));
    EXPECT_EQ(Quad64(q, 11 + 7, 0),
              (kDmaTagRef | 8192u) | (uint64_t(DmaAddress(b.m_texels + 512 * 256 * 4)) << 32));
    EXPECT_EQ(b.m_levelBitbltbuf[1], q + (11 + 2) * 16);
}

TEST(BitMapTest, GeneratedMipLevelsAverageAndPointSample) {
    BitMap b;
    b.m_width = b.m_height = 4;
    b.m_pixelFormat = kPsmCt32;
    b.m_clutFormat = kNoClut;
    b.AllocateTextureData();
    // Texel i holds 4i in all four channels, so a mean can be checked as a single number; the
    // highest value is 60, so no channel carries into the next.
    for (uint32_t i = 0; i < 16; ++i) platform::WriteU32LE(b.m_texels + 4 * i, (i * 4) * 0x01010101u);
    b.GenerateMipmaps(2);
    EXPECT_EQ(b.m_mipLevels, 2);
    // Level 1 texel 0 is the mean of texels 0, 1, 4, 5.
    EXPECT_EQ(platform::ReadU32LE(b.m_texels + b.LevelOffset(1)), 10 * 0x01010101u);
    // Level 1 holds 10, 18, 42 and 50, whose mean is 30. Level 2 is thus made from level 1.
    EXPECT_EQ(platform::ReadU32LE(b.m_texels + b.LevelOffset(2)), 30 * 0x01010101u);
    EXPECT_NE(b.m_levelBitbltbuf[2], nullptr);

    BitMap t8;
    t8.m_width = t8.m_height = 8;
    t8.m_pixelFormat = kPsmT8;
    t8.AllocateTextureData();
    for (uint32_t i = 0; i < 64; ++i) t8.m_texels[i] = static_cast<uint8_t>(i);
    t8.GenerateMipmaps(2);
    // Indices cannot be averaged, as the mean of two indices names an unrelated colour, so one
    // texel is picked. Texel (1, 1) of level 1 comes from (2, 2), index 18, and that of level 2
    // from (4, 4), index 36.
    EXPECT_EQ(t8.m_texels[t8.LevelOffset(1) + 1 * 4 + 1], 2 * 8 + 2);
    EXPECT_EQ(t8.m_texels[t8.LevelOffset(2) + 1 * 2 + 1], 4 * 8 + 4);
}

TEST(BitMapTest, ClutVramPlacementRoundsToBlocksAndMarksOverflow) {
    ArenaImage image(WritePim(Indexed8(16, 16, 1, 1)));
    BitMap b;
    b.InitPim(image.data(), image.size(), "place.pim");
    BitMap::VramAllocator a;
    // 0x3004 rounds up to the next 256-byte block, 0x3100. The CLUT's 0x400 bytes then end at
    // 0x3500, exactly the limit, which still counts as fitting.
    a.next = 0x3000 + 4;
    a.limit = 0x3500;
    b.AllocClutVram(a);
    EXPECT_EQ(b.m_vramClutAddress, 0x3100u);
    EXPECT_EQ(a.next, 0x3500u);
    // Nothing is left, so the second attempt replaces the earlier address with the not-resident
    // mark.
    b.AllocClutVram(a);
    EXPECT_EQ(b.m_vramClutAddress, kNotResident);
}

// The whole path: texture upload through the DMA walker into the graphics
// chip's memory, at the addresses its layouts give.
class UploadTest : public testing::Test {
protected:
    // The DMA sink and the GS memory are shared by the whole process. Clearing the memory keeps
    // pixels of an earlier test from passing for this one's upload.
    void SetUp() override {
        THeap::Create(true);
        platform::SetDmaSink(&platform::GsSink());
        platform::Gs().Memory().Clear();
    }
    void TearDown() override {
        platform::SetDmaSink(nullptr);
        THeap::Free();
    }
};

TEST_F(UploadTest, DirectColourPictureLandsAtVideoAddressZero) {
    PimImage p;
    p.width = 64;
    p.height = 40;
    p.levels = {Bytes(64 * 40 * 4, 11)};
    ArenaImage image(WritePim(p));
    BitMap b;
    b.InitPim(image.data(), image.size(), "picture.pim");
    Texture t("IntroScreen", b);
    // Placing marks the texture for upload and sending clears the mark.
    t.PlaceAt(0);
    EXPECT_EQ(t.m_uploadNeeded, 1);
    t.SendToVramImmediately();
    EXPECT_EQ(t.m_uploadNeeded, 0);
    const platform::GsMemory& mem = platform::Gs().Memory();
    // ReadPixel applies the GS's block layout, so equal pixels prove that the upload used the
    // right format and buffer width, not just the right bytes. Width 1 stands for 64 pixels.
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            ASSERT_EQ(mem.ReadPixel(platform::kPsmCt32, 0, 1, x, y), platform::ReadU32LE(b.m_texels + (y * 64 + x) * 4))
                << x << "," << y;
    // A transfer still open would mean that the packet sent fewer bytes than its rectangle needs.
    EXPECT_FALSE(platform::Gs().TransferActive());
}

TEST_F(UploadTest, IndexedPictureUploadsItsClutAfterItsTexels) {
    ArenaImage image(WritePim(Indexed8(32, 16, 1, 1)));
    BitMap b;
    b.InitPim(image.data(), image.size(), "flag.pim");
    Texture t("texname", b);
    t.PlaceAt(0x20000);
    t.SendToVramImmediately();
    const platform::GsMemory& mem = platform::Gs().Memory();
    // Block addresses count units of 256 bytes, so 0x20000 is block 512.
    const uint32_t bp = 0x20000 / 256;
    EXPECT_EQ(mem.ReadPixel(platform::kPsmT8, bp, 1, 5, 3), b.m_texels[3 * 32 + 5]);
    EXPECT_EQ(mem.ReadPixel(platform::kPsmT8, bp, 1, 31, 15), b.m_texels[15 * 32 + 31]);
    // The CLUT lies in the free block rows under the texels (block 8 of the page).
    EXPECT_EQ(t.ClutBlockAddress(), bp + 8);
    // The CLUT, in CSM1 order in memory, is a 16 x 16 32-bit rectangle.
    EXPECT_EQ(mem.ReadPixel(platform::kPsmCt32, bp + 8, 1, 8, 0), b.m_clut[8]);
    // Entry n lies at x = n % 16, y = n / 16, so the corner (15, 15) is entry 255.
    EXPECT_EQ(mem.ReadPixel(platform::kPsmCt32, bp + 8, 1, 15, 15), b.m_clut[255]);
}

}  // namespace
