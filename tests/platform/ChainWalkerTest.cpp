/*
 * Builds DMA chains and VIF code streams by hand, sends them through the platform's DMA calls and
 * compares what comes out: the text a trace sink records, words in VU1 data memory, or the exit
 * code and message of a child process. The sink, the VU units, the VIF and GIF state and the
 * registered routines are process-wide, so the fixture resets them before a test and detaches its
 * sink afterwards. Chains lie in blocks from the test heap and go to DmaSendChain, while Fifo
 * sends bare words to VIF1. Tests that set a local sink put the fixture's back before theirs is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Arena.h"
#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "platform/Vu.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

using platform::DmaChannel;

// Writes one quadword at p, w0 at the lowest address. DMA tags, GIF tags and packet data are all
// laid out with it, so p needs 16 writable bytes.
void Quad(uint8_t* p, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    platform::WriteU32LE(p, w0);
    platform::WriteU32LE(p + 4, w1);
    platform::WriteU32LE(p + 8, w2);
    platform::WriteU32LE(p + 12, w3);
}

// GIF tag words: nloop, eop, format, nreg and the register list.
void GifTag(uint8_t* p, uint32_t nloop, bool eop, uint32_t format, uint32_t nreg, uint32_t regs) {
    // nloop has the 15 bits below eop's 0x8000; a larger count would run into eop. An nreg of 16
    // shifts out of the word and becomes 0. The last word is fixed at 0, so at most eight register
    // nibbles can be given.
    Quad(p, nloop | (eop ? 0x8000u : 0), (format << 26) | (nreg << 28), regs, 0);
}

std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // A longer text is cut at 511 characters and still terminated, so the expected traces are put
    // together from short pieces.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

class ChainWalkerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ClearVuUnits();
        platform::ClearVuRoutines();
        platform::ResetVifHw(0);
        platform::ResetVifHw(1);
        platform::ResetGifHw();
        platform::SetDmaSink(&trace);
    }
    // The trace member is destroyed after this, so the global sink must not keep pointing at it.
    void TearDown() override { platform::SetDmaSink(nullptr); }
    // Sends the words to VIF1 as one transfer with no DMA tag before them. The VIF keeps its state
    // between calls, which lets a test split an unpack's data over several transfers.
    void Fifo(const std::vector<uint32_t>& words) {
        std::vector<uint8_t> bytes(words.size() * 4);
        for (size_t i = 0; i < words.size(); ++i) platform::WriteU32LE(&bytes[i * 4], words[i]);
        platform::DmaFifoWrite(DmaChannel::Vif1, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    platform::TraceDmaSink trace;
    test::TestHeapBlocks memory;
};

// The walk visits the tags at quadwords 0, 3, 10, 20, 21, 11 and 12. CNT's data lies behind its
// tag, so the next tag is at 0 + 1 + 2 = 3. REF's data lies elsewhere, so the tag after the one at
// 20 is 21, where RET goes back to the 11 that CALL saved.
TEST_F(ChainWalkerTest, FollowsEveryTagKindIncludingCallAndReturn) {
    uint8_t* m = memory.Alloc(0x400);
    const uint32_t b = platform::DmaAddressOf(m);
    auto at = [&](uint32_t qw) { return b + qw * 16; };
    // The top hex digit of a tag's first word is its kind and the low digits its quadword count:
    // 0x10000002 is CNT with two quadwords. The second word is the address.
    Quad(m + 0x00, 0x10000002, 0, 0, 0);  // CNT: a PACKED A+D packet follows
    GifTag(m + 0x10, 1, true, 0, 1, 0xE);
    Quad(m + 0x20, 0x123, 0, 0x4C, 0);
    Quad(m + 0x30, 0x20000000, at(10), 0, 0);  // NEXT
    Quad(m + 0xA0, 0x50000000, at(20), 0, 0);  // CALL, returning to 11
    Quad(m + 0x140, 0x30000003, at(30), 0, 0);  // REF: a REGLIST of three, padded
    // The list is read from its lowest nibble, so 0x210 is traced as 012. Three 64-bit values take
    // 24 bytes, padded to 32, which with the tag itself makes REF's count of 3.
    GifTag(m + 0x1E0, 1, false, 1, 3, 0x210);
    Quad(m + 0x1F0, 0xA, 0, 0xB, 0);
    // The 0xFFFF words are the padding and must not turn up in the trace as a fourth register.
    Quad(m + 0x200, 0xC, 0, 0xFFFF, 0xFFFF);
    Quad(m + 0x150, 0x60000000, 0, 0, 0);  // RET
    Quad(m + 0xB0, 0x40000002, at(40), 0, 0);  // REFS: an IMAGE quadword
    // An IMAGE loop is one quadword whatever nreg says. nreg 0 stands for 16, which is why the
    // trace lists sixteen register nibbles.
    GifTag(m + 0x280, 1, true, 2, 0, 0);
    Quad(m + 0xC0, 0x00000001, at(50), 0, 0);  // REFE: an empty packet, then the end
    GifTag(m + 0x320, 0, true, 0, 1, 0xE);

    platform::DmaSendChain(DmaChannel::Gif, b);
    std::string want = Format("GIF chain 0x%08X\n", b);
    want += Format("  tag 0x%08X CNT qwc 2 addr 0x00000000\n", at(0));
    want += "  gif3 PACKED nloop 1 eop 1 regs E\n    A+D 0x4C 0x0000000000000123\n";
    want += Format("  tag 0x%08X NEXT qwc 0 addr 0x%08X\n", at(3), at(10));
    want += Format("  tag 0x%08X CALL qwc 0 addr 0x%08X\n", at(10), at(20));
    want += Format("  tag 0x%08X REF qwc 3 addr 0x%08X\n", at(20), at(30));
    want += "  gif3 REGLIST nloop 1 eop 0 regs 012\n"
            "    reg 0x0 0x000000000000000A\n    reg 0x1 0x000000000000000B\n    reg 0x2 0x000000000000000C\n";
    want += Format("  tag 0x%08X RET qwc 0 addr 0x00000000\n", at(21));
    want += Format("  tag 0x%08X REFS qwc 2 addr 0x%08X\n", at(11), at(40));
    want += "  gif3 IMAGE nloop 1 eop 1 regs 0000000000000000\n  gif3 image 16 bytes\n";
    want += Format("  tag 0x%08X REFE qwc 1 addr 0x%08X\n", at(12), at(50));
    want += "  gif3 PACKED nloop 0 eop 1 regs E\nGIF end\n";
    EXPECT_EQ(trace.Text(), want);
}

TEST_F(ChainWalkerTest, TagHalvesGoToTheVifAndDirectFeedsPathTwo) {
    uint8_t* m = memory.Alloc(0x100);
    const uint32_t b = platform::DmaAddressOf(m);
    const uint32_t direct = platform::VifCode(platform::kVifDirect, 0, 2);
    // The tag's upper two words are handed to the VIF as codes. DIRECT has to be the last word of
    // the quadword, because its two quadwords of data must start on a quadword boundary, here at m
    // + 0x10.
    Quad(m, 0x10000002, 0, platform::VifCode(platform::kVifMark, 0, 0x77), direct);
    GifTag(m + 0x10, 1, true, 0, 1, 0xE);
    Quad(m + 0x20, 0x5, 0, 0x3F, 0);
    Quad(m + 0x30, 0x70000000, 0, 0, 0);
    platform::DmaSendChain(DmaChannel::Vif1, b);
    std::string want = Format("VIF1 chain 0x%08X\n  tag 0x%08X CNT qwc 2 addr 0x00000000\n", b, b);
    want += "  vif MARK 0x0077\n  vif DIRECT qwc 2\n  gif2 PACKED nloop 1 eop 1 regs E\n    A+D 0x3F 0x0000000000000005\n";
    want += Format("  tag 0x%08X END qwc 0 addr 0x00000000\n", b + 0x30);
    // The two zero words in the upper half of the END tag reach the VIF too, and read as NOPs.
    want += "  vif NOP\n  vif NOP\nVIF1 end\n";
    EXPECT_EQ(trace.Text(), want);
    EXPECT_EQ(platform::Vif1Mark(), 0x77u);
}

TEST_F(ChainWalkerTest, UnpackWritesDataMemoryByFormatCycleMaskAndMode) {
    using platform::VifCode;
    auto unpack = [](uint8_t cmd, uint8_t num, uint16_t addr) { return VifCode(cmd, num, addr); };
    // CL and WL of 4 write vectors back to back. The skipping case's 0x0102 writes one vector in
    // every two addresses, so its second lands at 0x42. The filling case's 0x0201 writes two
    // vectors for each one read, so 0x51 gets no input and takes the row, 10 to 40.
    const uint32_t cycle44 = VifCode(platform::kVifStcycl, 0, 0x0404);
    const uint32_t row[5] = {VifCode(platform::kVifStrow, 0, 0), 10, 20, 30, 40};
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        uint32_t qw;
        uint32_t want[4];
        uint32_t compare;  // components checked, bit per component
    };
    // In the V3-16 case the second vector is the halfwords 4, 5 and 0xFFFA, the last sign-extended
    // to 0xFFFFFFFA. In S-8 the 0x4000 in the address asks for unsigned data, and the single 0xF0
    // goes to all four components. V4-5 splits 0xFC22 into 2, 1, 31 and a top bit of 1; the
    // five-bit fields are shifted left by 3 to 16, 8 and 248, and the bit by 7 to 128.
    const Case cases[] = {
        {"V4-32", {cycle44, unpack(0x6C, 1, 0x10), 1, 2, 3, 4}, 0x10, {1, 2, 3, 4}, 0xF},
        {"V3-16 signed", {cycle44, unpack(0x69, 2, 0x20), 0xFFFE0001, 0x00040003, 0xFFFA0005}, 0x21, {4, 5, 0xFFFFFFFA, 0}, 0x7},
        {"S-8 unsigned", {cycle44, unpack(0x62, 1, 0x4030), 0x000000F0}, 0x30, {0xF0, 0xF0, 0xF0, 0xF0}, 0xF},
        {"V4-5", {cycle44, unpack(0x6F, 1, 0x31), 0x0000FC22}, 0x31, {16, 8, 248, 128}, 0xF},
        {"masked offset mode",
         {cycle44, row[0], row[1], row[2], row[3], row[4], VifCode(platform::kVifStcol, 0, 0), 7, 8, 9, 10,
          VifCode(platform::kVifStmask, 0, 0), 0xE4, VifCode(platform::kVifStmod, 0, 1), unpack(0x7C, 1, 0x32), 1, 2, 3, 4,
          VifCode(platform::kVifStmod, 0, 0)},
         0x32, {11, 20, 7, 0xDEAD}, 0xF},
        {"skipping write", {VifCode(platform::kVifStcycl, 0, 0x0102), unpack(0x6C, 2, 0x40), 1, 1, 1, 1, 5, 6, 7, 8}, 0x42, {5, 6, 7, 8}, 0xF},
        {"filling write",
         {row[0], row[1], row[2], row[3], row[4], VifCode(platform::kVifStcycl, 0, 0x0201), unpack(0x6C, 2, 0x50), 9, 9, 9, 9},
         0x51, {10, 20, 30, 40}, 0xF},
    };
    for (const Case& c : cases) {
        platform::ClearVuUnits();
        // Gives the masked case a value to protect. Its mask 0xE4 holds two bits per component,
        // lowest first: 0 takes the data plus the row (1 + 10 = 11), 1 the row (20), 2 the column
        // (7), and 3 leaves the old 0xDEAD. The case ends with STMOD 0 so that the addition does
        // not carry into the cases after it.
        platform::WriteU32LE(platform::Vu1().DataQuad(0x32) + 12, 0xDEAD);
        Fifo(c.words);
        const uint8_t* q = platform::Vu1().DataQuad(c.qw);
        for (int i = 0; i < 4; ++i) {
            // The V3-16 case leaves out the fourth component, for which its data has no value of
            // its own.
            if (c.compare & (1u << i)) {
                EXPECT_EQ(platform::ReadU32LE(q + 4 * i), c.want[i]) << c.name << " component " << i;
            }
        }
    }
    // Command 0x6A takes three bytes a vector, so three vectors are 9 bytes, rounded up to whole
    // words: 12.
    EXPECT_EQ(platform::VifDataBytes(unpack(0x6A, 3, 0), 4, 4), 12u);  // V2-8 of 3: 6 bytes, padded
    // A num of 0 means 256. With CL 1 and WL 2 every second vector is filled, so only half of them
    // take data.
    EXPECT_EQ(platform::VifDataBytes(unpack(0x6C, 0, 0), 1, 2), 128u * 16);  // 256 written, 128 read
}

// Elements that lie whole in a piece are read where they lie, those split
// between pieces through the partial element: both must write the same
// vectors, whatever the format, write cycle or addition mode.
TEST_F(ChainWalkerTest, UnpackWritesTheSameWhetherElementsArriveWholeOrSplit) {
    using platform::VifCode;
    struct Case {
        const char* name;
        uint8_t cmd;
        uint16_t cycle;  // STCYCL's immediate: WL << 8 | CL
        uint16_t mode;
        uint16_t at = 0x80;  // the first vector's address (unit 1 has 0x400)
    };
    // The two cases past the end start at 0x3FC and 0x3FA, so seven vectors run over unit 1's
    // 0x400. The comparison reads up to 0x3FC + 20 = 0x410, so DataQuad has to accept such
    // addresses too.
    const Case cases[] = {
        {"V4-32", 0x6C, 0x0404, 0},  {"V3-32 offset", 0x68, 0x0404, 1}, {"V2-32 difference", 0x64, 0x0404, 2},
        {"V4-16", 0x6D, 0x0404, 0}, {"V3-16", 0x69, 0x0102, 0}, {"V4-8", 0x6E, 0x0404, 1},
        {"S-16", 0x61, 0x0404, 2}, {"V3-8", 0x6A, 0x0103, 0}, {"S-32 mode 3", 0x60, 0x0404, 3},
        {"V4-32 skipping", 0x6C, 0x0203, 0}, {"V4-32 offset", 0x6C, 0x0404, 1}, {"V3-32", 0x68, 0x0404, 0},
        {"V2-32 skipping", 0x64, 0x0102, 0},
        {"V4-32 past the end", 0x6C, 0x0404, 0, 0x3FC}, {"V4-32 skipping past the end", 0x6C, 0x0203, 0, 0x3FA},
    };
    for (const Case& c : cases) {
        for (const bool unsignedData : {false, true}) {
            const uint32_t num = 7;
            // The row's last two values lie just below the signed and unsigned 32-bit limits, so
            // additions to them can overflow in both ways of sending.
            std::vector<uint32_t> words = {VifCode(platform::kVifStrow, 0, 0), 100, 200, 0x7FFFFFF0, 0xFFFFFFF0,
                                           VifCode(platform::kVifStcycl, 0, c.cycle), VifCode(platform::kVifStmod, 0, c.mode),
                                           VifCode(c.cmd, num, uint16_t(c.at | (unsignedData ? 0x4000 : 0)))};
            // The unpack code must still be the last word here, so this comes before any data is
            // added. For V3-8 with cycle 0x0103, seven vectors are 21 bytes, padded to 24: six
            // words.
            const uint32_t dataWords = platform::VifDataBytes(words.back(), uint8_t(c.cycle & 0xFF), uint8_t(c.cycle >> 8)) / 4;
            // Each index gives a different word, so data taken from the wrong place shows up in
            // the comparison.
            for (uint32_t i = 0; i < dataWords; ++i) words.push_back(0x9E3779B9u * (i + 1) ^ 0x80FF017Fu);
            words.push_back(VifCode(platform::kVifStmod, 0, 0));
            std::vector<uint8_t> whole[2];
            for (int split = 0; split < 2; ++split) {
                platform::ClearVuUnits();
                platform::ResetVifHw(1);
                if (split == 0) {
                    Fifo(words);
                } else {
                    // One word per transfer cuts any element wider than a word: a V4-32 vector
                    // arrives in four pieces.
                    for (uint32_t w : words) Fifo({w});
                }
                // Three times num covers the widest spacing in the table: with CL 3 and WL 1 the
                // seventh vector is at offset 18, below 21. The gaps are compared as well, so a
                // stray write also fails.
                whole[split].assign(16 * 3 * num, 0);
                for (uint32_t q = 0; q < 3 * num; ++q)
                    std::memcpy(whole[split].data() + 16 * q, platform::Vu1().DataQuad(c.at + q), 16);
            }
            EXPECT_EQ(whole[0], whole[1]) << c.name << (unsignedData ? " unsigned" : "");
        }
    }
    // One written by hand: V2-32 in the difference mode adds to the row.
    platform::ClearVuUnits();
    platform::ResetVifHw(1);
    Fifo({VifCode(platform::kVifStrow, 0, 0), 1, 2, 3, 4, VifCode(platform::kVifStmod, 0, 2),
          VifCode(platform::kVifStcycl, 0, 0x0404), VifCode(0x64, 2, 0x10), 10, 20, 30, 40,
          VifCode(platform::kVifStmod, 0, 0)});
    // Each sum becomes the new row. x goes 1 + 10 = 11, then 11 + 30 = 41; y goes 2 + 20 = 22,
    // then 22 + 40 = 62. V2-32 has no data for z and w, which come out as the row's 3 and 4.
    const uint8_t* q = platform::Vu1().DataQuad(0x11);
    EXPECT_EQ(platform::ReadU32LE(q), 41u);
    EXPECT_EQ(platform::ReadU32LE(q + 4), 62u);
    EXPECT_EQ(platform::ReadU32LE(q + 8), 3u);
    EXPECT_EQ(platform::ReadU32LE(q + 12), 4u);
}

// The image id shared by the two upload tests; each takes a new one before it uploads and
// registers.
uint16_t gKickImage = 0;
void KickingRoutine(platform::VuContext& ctx) {
    // Builds a one-register packet in data memory and kicks it.
    uint8_t* q = ctx.unit.DataQuad(0);
    GifTag(q, 1, true, 0, 1, 0xE);
    Quad(ctx.unit.DataQuad(1), 0x99, 0, 0x4C, 0);
    // The kick names the quadword of the GIF tag, and both quadwords must be written by then, as
    // the packet is read from data memory.
    ctx.Kick(0);
}

TEST_F(ChainWalkerTest, UploadedCodeRunsItsRoutineWhichKicksPathOne) {
    gKickImage = platform::NewVuImageId();
    // The leading NOP puts the program image at byte 8, on a doubleword boundary. MPG's 4 is a
    // count of 8-byte instructions, so eight words of image follow.
    std::vector<uint32_t> words = {0, platform::VifCode(platform::kVifMpg, 4, 0x10)};
    uint8_t image[4 * 8];
    platform::WriteVuHostImage(image, gKickImage, 4);
    for (int i = 0; i < 8; ++i) words.push_back(platform::ReadU32LE(image + 4 * i));
    words.push_back(platform::VifCode(platform::kVifMscal, 0, 0x12));
    // The index is the start address less the upload address: 0x12 - 0x10 = 2. The routine must be
    // registered before Fifo, since MSCAL runs it during the transfer.
    platform::RegisterVuRoutine(gKickImage, 2, KickingRoutine);
    Fifo(words);
    // The eleven words are 44 bytes, and the trace reports whole quadwords only: 2.
    std::string want = "VIF1 fifo qwc 2\n  vif NOP\n  vif MPG 4 at 0x010\n  vif MSCAL 0x012\n";
    want += Format("  vu1 call 0x012 image %u index 2\n", gKickImage);
    want += "  gif1 PACKED nloop 1 eop 1 regs E\n    A+D 0x4C 0x0000000000000099\nVIF1 end\n";
    EXPECT_EQ(trace.Text(), want);
}

// A sink that draws nothing: unit 1's call is checked and reported, its
// routine (and so its kick) skipped.
TEST_F(ChainWalkerTest, ASinkThatRunsNoMicroProgramsSkipsUnitOnesRoutine) {
    // Still records everything as text; only the answer to whether micro programs run differs from
    // the fixture's sink.
    struct QuietTrace : platform::TraceDmaSink {
        bool RunsMicroPrograms() const override { return false; }
    } quiet;
    platform::SetDmaSink(&quiet);
    gKickImage = platform::NewVuImageId();
    std::vector<uint32_t> words = {0, platform::VifCode(platform::kVifMpg, 4, 0x10)};
    uint8_t image[4 * 8];
    platform::WriteVuHostImage(image, gKickImage, 4);
    for (int i = 0; i < 8; ++i) words.push_back(platform::ReadU32LE(image + 4 * i));
    words.push_back(platform::VifCode(platform::kVifMscal, 0, 0x12));
    platform::RegisterVuRoutine(gKickImage, 2, KickingRoutine);
    Fifo(words);
    std::string want = "VIF1 fifo qwc 2\n  vif NOP\n  vif MPG 4 at 0x010\n  vif MSCAL 0x012\n";
    // The routine is registered, yet the call is reported without one and no gif1 lines follow,
    // because the sink runs no programs.
    want += Format("  vu1 call 0x012 image %u index 2 (no routine)\nVIF1 end\n", gKickImage);
    EXPECT_EQ(quiet.Text(), want);
    // Nor is unit 1's memory written, which only the programs read; a sink
    // that runs them gets the unpack's data there.
    platform::ClearVuUnits();
    const std::vector<uint32_t> unpack = {platform::VifCode(platform::kVifStcycl, 0, 0x0404),
                                          platform::VifCode(0x6C, 1, 0x10), 1, 2, 3, 4};
    Fifo(unpack);
    EXPECT_EQ(platform::ReadU32LE(platform::Vu1().DataQuad(0x10)), 0u);
    // Besides enabling the stores for the second unpack, this replaces the local sink before it
    // goes out of scope.
    platform::SetDmaSink(&trace);
    Fifo(unpack);
    EXPECT_EQ(platform::ReadU32LE(platform::Vu1().DataQuad(0x10) + 12), 4u);
    platform::NullDmaSink null;
    EXPECT_FALSE(null.RunsMicroPrograms());
    platform::TeeDmaSink tee(null, trace);
    // One sink that runs programs is enough for the tee, even though the other does not.
    EXPECT_TRUE(tee.RunsMicroPrograms());
}

// What a sink that draws nothing is spared must not move the codes: an
// unpack into unit 1 split across two transfers (then one whole, then one of
// a filling cycle) leaves the codes after it read as codes, a NOP with its
// interrupt bit still interrupts, and every code is reported as a storing
// sink sees it.
TEST_F(ChainWalkerTest, UnitOnesSkippedUnpacksKeepTheCodesAfterThem) {
    struct QuietTrace : platform::TraceDmaSink {
        bool RunsMicroPrograms() const override { return false; }
    };
    const uint32_t unpack = platform::VifCode(0x6C, 2, 0x10);  // V4-32, two vectors
    // Holds three of the eight data words, so the transfer ends inside the first vector.
    const std::vector<uint32_t> first = {platform::VifCode(platform::kVifStcycl, 0, 0x0404), unpack, 1, 2, 3};
    const uint32_t mark55 = platform::VifCode(platform::kVifMark, 0, 0x55);
    const uint32_t mark66 = platform::VifCode(platform::kVifMark, 0, 0x66);
    const uint32_t filling = platform::VifCode(platform::kVifStcycl, 0, 0x0201);  // write 2, read 1
    const uint32_t v3 = platform::VifCode(0x68, 2, 0x20);                         // V3-32: one input
    const uint32_t again = platform::VifCode(0x6C, 2, 0x30);
    // The words 4 to 8 finish the first unpack, 9 to 16 are the whole one, and 17 to 19 are the
    // single vector the filling cycle reads for its two writes. A wrong count at any of them would
    // take a data word for a code or swallow a MARK.
    const std::vector<uint32_t> second = {4,  5,  6,  7,  8,       mark55, again,  9,  10, 11, 12,
                                          13, 14, 15, 16, filling, v3,     17,     18, 19, mark66,
                                          platform::kVifInterruptBit};
    std::string texts[2];
    uint32_t marks[2] = {}, interrupted[2] = {};
    for (int storing = 0; storing < 2; ++storing) {
        QuietTrace quiet;
        platform::TraceDmaSink loud;
        platform::TraceDmaSink& sink = storing ? loud : quiet;
        platform::ClearVuUnits();
        platform::ResetVifHw(1);
        platform::SetDmaSink(&sink);
        Fifo(first);
        Fifo(second);
        texts[storing] = sink.Text();
        marks[storing] = platform::Vif1Mark();
        interrupted[storing] = platform::Vif1Status() & platform::kVifStatInterrupt;
        platform::Vif1CancelStall();
        // This is the last word of the first unpack's second vector, the value 8, which only the
        // storing pass writes.
        const uint32_t kept = platform::ReadU32LE(platform::Vu1().DataQuad(0x11) + 12);
        EXPECT_EQ(kept, storing ? 8u : 0u);
        // Both sinks end with this pass of the loop, so the global pointer is moved off them
        // first.
        platform::SetDmaSink(&trace);
    }
    EXPECT_EQ(texts[0], texts[1]);
    // Two equal texts could both be wrong; finding the last MARK shows that the codes were
    // followed to the end.
    EXPECT_NE(texts[0].find("vif MARK 0x0066"), std::string::npos) << texts[0];
    EXPECT_EQ(marks[0], 0x66u);
    EXPECT_EQ(marks[1], 0x66u);
    EXPECT_NE(interrupted[0], 0u);
    EXPECT_NE(interrupted[1], 0u);
}

using ChainWalkerDeathTest = ChainWalkerTest;

TEST_F(ChainWalkerDeathTest, MalformedTransfersStopWithAMessage) {
    // A death test re-runs in a fresh process, where the heap may place the
    // chain elsewhere: tag addresses are matched by form. No trace: a looping
    // chain would grow it for four million tags.
    platform::SetDmaSink(nullptr);
    uint8_t* m = memory.Alloc(0x100);
    const uint32_t b = platform::DmaAddressOf(m);
    // As an address, the arena's size is the first one past its end.
    const uint32_t size = static_cast<uint32_t>(platform::ArenaSize());
    struct Case {
        DmaChannel channel;
        uint32_t tag[4];
        std::string message;
    };
    // The scratchpad case starts at its last quadword, so the second one runs over. The NEXT and
    // CALL tags point at themselves: one loops until the tag limit, the other fails on its third
    // nested call. DIRECT in the tag's third word leaves a word before the boundary, and VIF0 does
    // not know that code at all.
    const Case cases[] = {
        {DmaChannel::Gif, {0x30000001, size, 0, 0},
         Format("DMA GIF: data address 0x%08X \\(16 bytes, tag at 0x[0-9A-F]{8}\\) lies outside the arena", size)},
        {DmaChannel::Gif, {0x30000001, 0, 0, 0}, "data address 0x00000000 .* is null"},
        {DmaChannel::Gif, {0x30000001, b + 8, 0, 0}, "is not quadword-aligned"},
        {DmaChannel::Gif, {0x30000002, 0x80003FF0, 0, 0}, "lies outside the scratchpad"},
        {DmaChannel::Gif, {0x20000000, b, 0, 0}, "has more than 4194304 tags \\(a loop\\?\\)"},
        {DmaChannel::Gif, {0x50000000, b, 0, 0}, "CALL tag at 0x[0-9A-F]{8} nests deeper than two calls"},
        {DmaChannel::Vif1, {0x70000000, 0, platform::VifCode(platform::kVifDirect, 0, 1), 0},
         "VIF1: DIRECT code 0x50000001 does not end on a quadword boundary"},
        {DmaChannel::Vif0, {0x70000000, 0, 0, platform::VifCode(platform::kVifDirect, 0, 1)}, "VIF0: unknown VIF code 0x50000001"},
        {DmaChannel::Vif1, {0x70000000, 0, 0, platform::VifCode(platform::kVifMscal, 0, 0x100)},
         "VU1: micro program started at 0x100, where no program was uploaded"},
    };
    for (const Case& c : cases) {
        Quad(m, c.tag[0], c.tag[1], c.tag[2], c.tag[3]);
        // The chain is sent in a child process, so a stop with exit code 1 leaves the parent free
        // to try the next case. The message is a regular expression, hence the escaped brackets.
        EXPECT_EXIT(platform::DmaSendChain(c.channel, b), testing::ExitedWithCode(1), c.message) << c.message;
    }
}

// A run that never draws drops what only a drawing sink would read: the VIF1
// and GIF channels' transfers are counted but not walked (a malformed one
// goes by), while VIF0's are still walked (unit 0's programs feed the
// processor). Each case runs in a child: dropping cannot be undone.
TEST_F(ChainWalkerDeathTest, DroppedTransfersAreCountedNotWalkedSaveVifZeros) {
    // With a drawing sink set, nothing is dropped.
    platform::DropUnreadDma();
    EXPECT_FALSE(platform::DmaDropsUnread());
    platform::SetDmaSink(nullptr);
    uint8_t* m = memory.Alloc(0x100);
    const uint32_t b = platform::DmaAddressOf(m);
    const uint32_t outside = static_cast<uint32_t>(platform::ArenaSize());
    // Runs only inside EXPECT_EXIT, as it always ends the process: 2 if dropping did not take
    // effect, 3 if the count is wrong, 0 if all is well. The chain and the normal transfer count
    // as two; the FIFO write adds nothing. On VIF0 the chain is walked and stops with 1 before any
    // of these is reached.
    auto dropAndSend = [&](DmaChannel channel, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
        platform::DropUnreadDma();
        if (!platform::DmaDropsUnread()) std::_Exit(2);
        Quad(m, w0, w1, w2, w3);
        const uint64_t before = platform::DmaTransfersStarted();
        platform::DmaSendChain(channel, b);
        platform::DmaSendNormal(channel, outside, 1);
        const uint32_t badCode = platform::VifCode(0x08, 0, 0);
        platform::DmaFifoWrite(channel, reinterpret_cast<const uint8_t*>(&badCode), 4);
        std::_Exit(platform::DmaTransfersStarted() == before + 2 ? 0 : 3);
    };
    EXPECT_EXIT(dropAndSend(DmaChannel::Gif, 0x30000001, outside, 0, 0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(dropAndSend(DmaChannel::Vif1, 0x70000000, 0, 0, platform::VifCode(platform::kVifMscal, 0, 0x100)),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(dropAndSend(DmaChannel::Vif0, 0x70000000, 0, 0, platform::VifCode(platform::kVifDirect, 0, 1)),
                testing::ExitedWithCode(1), "VIF0: unknown VIF code 0x50000001");
    EXPECT_EXIT(
        {
            platform::DropUnreadDma();
            platform::SetDmaSink(nullptr);  // the null sink again is no change
            platform::SetDmaSink(&trace);
        },
        testing::ExitedWithCode(1), "DMA: a drawing sink set after the VIF1 and GIF transfers were dropped unread");
}

}  // namespace
