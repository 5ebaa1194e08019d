/*
 * Checks the picture decoder unit by feeding streams through its DMA channels and comparing the
 * pixels written to memory, then checks the program stream writer and demultiplexer. Fixture tests
 * share one piece of global unit state, reset around each test; input and output transfers are
 * started before the command that consumes them. Expected values come from hand-written bytes,
 * floating-point formulas or an encoder's source picture, so a mistake shared by the two ends of a
 * round trip can still show. The stream tests need no unit: they work on byte vectors and record
 * what the packet callback receives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MemPool.h"
#include "platform/DmaAddress.h"
#include "platform/Ipu.h"

namespace {

using namespace platform;
using namespace platform::ipu;

// Arena memory the unit's DMA can reach.
struct ArenaBuffer {
    // Zeroed at once, so bytes beyond the copied stream, and output the unit never wrote, read as
    // 0. The block is freed at scope end, so results must be copied out before then.
    explicit ArenaBuffer(size_t bytes) : size(bytes), p(static_cast<uint8_t*>(MallocAligned(128, bytes))) {
        std::memset(p, 0, bytes);
    }
    ~ArenaBuffer() { Free(p); }
    uint32_t Dma() const { return DmaAddressOf(p); }
    size_t size;
    uint8_t* p;
};

// The unit's registers, pending input and error state outlive a test object, so the reset on both
// sides keeps a failed test from affecting the next. A test that decodes more than once calls
// ResetIpuHw itself between streams.
class IpuTest : public ::testing::Test {
protected:
    void SetUp() override { ResetIpuHw(); }
    void TearDown() override { ResetIpuHw(); }

    // Feeds a stream through channel 4 and decodes one picture as the
    // engine's decode job does: the control byte by FDEC, then IDEC.
    std::vector<uint8_t> DecodeOne(const std::vector<uint8_t>& stream, bool rgb16, size_t outBytes) {
        // DMA moves whole 16-byte quadwords, so the size is rounded up: a 7-byte stream takes 16
        // bytes, the last 9 of them zero. A stream already at a multiple of 16 gets no padding.
        ArenaBuffer in((stream.size() + 15) & ~size_t(15));
        std::memcpy(in.p, stream.data(), stream.size());
        ArenaBuffer out(outBytes);
        // Lengths are passed in quadwords: 1024 output bytes, one 32-bit macroblock, are 64. Both
        // transfers are set up first because the decode commands draw on the one and fill the
        // other.
        IpuDmaStart(kIpuToChannel, in.Dma(), uint32_t(in.size / 16));
        IpuDmaStart(kIpuFromChannel, out.Dma(), uint32_t(outBytes / 16));
        DecodeNext(rgb16);
        return std::vector<uint8_t>(out.p, out.p + outBytes);
    }
    // Starts from whatever input is already queued, so a caller that sets up its own transfers can
    // use it directly. The output channel must be running too, and the next byte of the stream
    // must be a control byte.
    static void DecodeNext(bool rgb16) {
        IpuWriteCmd(kIpuCmdFdec);
        // FDEC with no bit count shows the coming 32 bits without passing them; the control byte
        // is the top 8. The second FDEC then skips those 8 bits, so that IDEC begins at the first
        // macroblock.
        const uint8_t b = uint8_t(IpuReadCmd() >> 24);
        IpuWriteCmd(kIpuCmdFdec | 8);
        // Bit 2 of the control byte does not go to the control register but into bit 24 of the
        // IDEC command. A byte of 0x04 thus writes 0 here and sets bit 24 below.
        IpuWriteCtrl(uint32_t(b & 0xFB) << 16);
        IpuWriteCmd(kIpuCmdIdec | 0x10000 | uint32_t((b >> 2) & 1) << 24 | uint32_t(rgb16) << 27);
    }
};

// BT.601 studio range in floating point, written independently of the
// unit's integer form.
void ExpectedRgb(double y, double cb, double cr, double rgb[3]) {
    rgb[0] = 1.164 * (y - 16) + 1.596 * (cr - 128);
    rgb[1] = 1.164 * (y - 16) - 0.392 * (cb - 128) - 0.813 * (cr - 128);
    rgb[2] = 1.164 * (y - 16) + 2.017 * (cb - 128);
    for (int c = 0; c < 3; ++c) rgb[c] = std::fmin(255, std::fmax(0, rgb[c]));
}

// One macroblock written bit by bit from the standard's tables: luminance DC
// differences +16, 0, -16, 0 (block 0 also has one escaped AC coefficient of
// level 64 at scan position 1), chrominance DC 128 and 136.
std::vector<uint8_t> HandMadeMacroblock() {
    BitWriter w;
    w.Put(0x00, 8);        // control byte: 8-bit DC, zigzag, table zero
    w.Put(1, 1);           // address increment 1
    w.Put(1, 1);           // intra
    w.Put(0xE, 4);         // Y0 dc size 5
    w.Put(0x10, 5);        // +16
    w.Put(0x01, 6);        // escape
    w.Put(0, 6);           // run 0
    w.Put(64, 12);         // level 64
    w.Put(0x2, 2);         // end of block
    w.Put(0x4, 3);         // Y1 dc size 0
    w.Put(0x2, 2);
    w.Put(0xE, 4);         // Y2 dc size 5
    // A negative difference is stored as itself plus 2^size - 1: -16 + 31 = 15 in five bits. A
    // leading 0 bit marks it as negative, whereas +16 above is stored as it is.
    w.Put(0x0F, 5);        // -16
    w.Put(0x2, 2);
    w.Put(0x4, 3);         // Y3 dc size 0
    w.Put(0x2, 2);
    w.Put(0x0, 2);         // Cb dc size 0
    w.Put(0x2, 2);
    // Luminance and chrominance have separate size tables: the same bits 1110 mean size 5 for Y
    // and size 4 here, so four bits of difference follow.
    w.Put(0xE, 4);         // Cr dc size 4
    w.Put(0x8, 4);         // +8
    w.Put(0x2, 2);
    w.PutStartCode(kPictureEndCode);
    return w.Take();
}

TEST_F(IpuTest, HandMadeMacroblockDecodesToComputedPixels) {
    const std::vector<uint8_t> rgba = DecodeOne(HandMadeMacroblock(), false, 1024);
    ASSERT_EQ(IpuReadCtrl() & kIpuCtrlError, 0u) << IpuErrorText();
    for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px) {
            // Block 0: 144 plus the horizontal cosine of F[0][1] = 64 x 16 x 2 x 2 / 32.
            double y = py < 8 ? 144 : 128;
            // The inverse transform scales a coefficient with vertical frequency 0 by sqrt(0.5) /
            // 4, so the amplitude is 128 x 0.177 = 22.6. Pixel 0 rises to about 166.2 and pixel 7
            // falls to about 121.8, the same on all eight lines.
            if (py < 8 && px < 8) y += 128.0 * std::sqrt(0.5) / 4 * std::cos((2 * px + 1) * M_PI / 16);
            double rgb[3];
            ExpectedRgb(y, 128, 136, rgb);
            const uint8_t* p = &rgba[(py * 16 + px) * 4];
            // The tolerance leaves room for the rounding of the integer transform and colour
            // conversion against the floating-point values.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], rgb[c], 1.6) << "pixel " << px << "," << py << " c" << c;
            EXPECT_EQ(p[3], 0x80);
        }
}

// A smooth invented picture: gradients and slow waves in each channel.
std::vector<uint8_t> SmoothPicture(int w, int h, int phase) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 4];
            q[0] = uint8_t(40 + 160.0 * x / w + 20 * std::sin((y + phase) * 0.2));
            q[1] = uint8_t(120 + 80 * std::sin((x + y + phase) * 0.08));
            q[2] = uint8_t(60 + 150.0 * y / h);
            q[3] = 0x80;
        }
    return p;
}

// The decoder's macroblocks back into a raster picture.
std::vector<uint8_t> Raster(const std::vector<uint8_t>& mbs, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h * 4);
    const int cols = w / 16;
    for (int m = 0; m < cols * (h / 16); ++m)
        for (int line = 0; line < 16; ++line)
            std::memcpy(&out[((size_t(m / cols) * 16 + line) * w + (m % cols) * 16) * 4], &mbs[m * 1024 + line * 64],
                        64);
    return out;
}

TEST_F(IpuTest, EncoderRoundTripsWithinThePsnrBound) {
    struct Case {
        const char* name;
        EncoderSettings settings;
    };
    EncoderSettings tableOne;
    tableOne.intraVlcTableOne = true;
    EncoderSettings alternate;
    alternate.alternateScan = true;
    alternate.dcPrecision = 2;
    const Case cases[] = {{"defaults", {}}, {"table one", tableOne}, {"alternate scan", alternate}};
    const int w = 64, h = 48;
    const std::vector<uint8_t> picture = SmoothPicture(w, h, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves its stream end code unread in the unit, and that would otherwise
        // come ahead of this stream.
        ResetIpuHw();
        const std::vector<uint8_t> stream = EncodeIntraStream({picture.data()}, w, h, c.settings);
        // 64 x 48 pixels are 4 x 3 macroblocks, so one IDEC has to fill 12,288 bytes.
        const std::vector<uint8_t> decoded = DecodeOne(stream, false, size_t(w / 16) * (h / 16) * 1024);
        ASSERT_EQ(IpuReadCtrl() & kIpuCtrlError, 0u) << IpuErrorText();
        EXPECT_GE(RgbPsnr(Raster(decoded, w, h).data(), picture.data(), w, h), 35.0);
        // The picture ends at its end code, and the stream's end follows.
        IpuWriteCmd(kIpuCmdFdec);
        EXPECT_EQ(IpuReadCmd(), kPictureEndCode);
        // Skips the 32 bits of the picture end code and shows the 32 that follow.
        IpuWriteCmd(kIpuCmdFdec | 32);
        EXPECT_EQ(IpuReadCmd(), kStreamEndCode);
    }
}

TEST_F(IpuTest, SixteenBitOutputIsTheThirtyTwoBitPictureReduced) {
    const std::vector<uint8_t> picture = SmoothPicture(16, 16, 0);
    const std::vector<uint8_t> stream = EncodeIntraStream({picture.data()}, 16, 16, {});
    const std::vector<uint8_t> rgba = DecodeOne(stream, false, 1024);
    // Drops the end codes left over from the first decode, so both decodes start at the same
    // control byte.
    ResetIpuHw();
    const std::vector<uint8_t> rgb16 = DecodeOne(stream, true, 512);
    for (int i = 0; i < 256; ++i) {
        // The pixel is stored low byte first, with red in the lowest five bits. Channels are cut,
        // not rounded: 200 becomes 25, and so does 207. The top bit stands for the alpha of 0x80.
        const uint16_t v = uint16_t(rgb16[i * 2] | rgb16[i * 2 + 1] << 8);
        EXPECT_EQ(v & 31, rgba[i * 4] >> 3);
        EXPECT_EQ((v >> 5) & 31, rgba[i * 4 + 1] >> 3);
        EXPECT_EQ((v >> 10) & 31, rgba[i * 4 + 2] >> 3);
        EXPECT_EQ(v >> 15, 1);
    }
}

TEST_F(IpuTest, BadStreamsSetTheErrorBitWithTheirReason) {
    // Cut on a quadword, so no DMA padding follows the cut.
    const std::vector<uint8_t> picture = SmoothPicture(32, 16, 1);
    const std::vector<uint8_t> good = EncodeIntraStream({picture.data()}, 32, 16, {});
    // Makes sure the 48-byte cut below falls within the picture and not in the two end codes that
    // close the stream.
    ASSERT_GT(good.size(), 64u);
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        const char* reason;
    };
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 48);
    // The first byte of each stream is taken as the control byte. In "zeros" the macroblock then
    // begins with zero bits, which are no address increment; in "bad type" 0x80 gives a 1 bit, a
    // valid increment of 1, followed by zeros that match no type.
    const Case cases[] = {
        {"truncated", truncated, "stream ends inside a picture"},
        {"zeros", {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xB0}, "macroblock skipped or bad address increment"},
        {"bad type", {0x00, 0x80, 0x00, 0x00, 0x01, 0xB0}, "bad macroblock type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetIpuHw();
        DecodeOne(c.stream, false, 1024);
        EXPECT_NE(IpuReadCtrl() & kIpuCtrlError, 0u);
        EXPECT_NE(std::strstr(IpuErrorText(), c.reason), nullptr) << IpuErrorText();
        // A reset clears it.
        IpuWriteCtrl(kIpuCtrlReset);
        EXPECT_EQ(IpuReadCtrl() & kIpuCtrlError, 0u);
        EXPECT_STREQ(IpuErrorText(), "");
    }
}

int gChunkEnds = 0;
ArenaBuffer* gSecondChunk = nullptr;
// Runs at the end of each output transfer. Only the first end starts another, of 48 quadwords or
// 768 bytes; without the count the second end would start one again. gSecondChunk must be set
// before the first transfer can end.
int SecondChunk(int) {
    if (++gChunkEnds == 1) IpuDmaStart(kIpuFromChannel, gSecondChunk->Dma(), 48);
    return 0;
}

TEST_F(IpuTest, OutputMovesThroughConsecutiveChannelThreeTransfers) {
    const std::vector<uint8_t> picture = SmoothPicture(32, 16, 1);
    const std::vector<uint8_t> stream = EncodeIntraStream({picture.data()}, 32, 16, {});
    // Decoded into a single buffer first, as the reference for the split run.
    const std::vector<uint8_t> whole = DecodeOne(stream, false, 2048);
    ResetIpuHw();
    // 1280 bytes, then the handler starts the other 768.
    ArenaBuffer first(1280), second(768);
    gSecondChunk = &second;
    gChunkEnds = 0;
    AddDmacHandler(kIpuFromChannel, SecondChunk);
    EnableDmac(kIpuFromChannel);
    ArenaBuffer in((stream.size() + 15) & ~size_t(15));
    std::memcpy(in.p, stream.data(), stream.size());
    IpuDmaStart(kIpuToChannel, in.Dma(), uint32_t(in.size / 16));
    // 80 quadwords hold the first macroblock and 256 bytes of the second, so the break falls
    // inside a macroblock and the unit has to keep the rest until the handler supplies a new
    // destination.
    IpuDmaStart(kIpuFromChannel, first.Dma(), 80);
    DecodeNext(false);
    EXPECT_EQ(gChunkEnds, 2);
    EXPECT_FALSE(IpuDmaBusy(kIpuFromChannel));
    EXPECT_EQ(std::memcmp(first.p, whole.data(), 1280), 0);
    EXPECT_EQ(std::memcmp(second.p, whole.data() + 1280, 768), 0);
}

TEST_F(IpuTest, PackMakesSixteenBitAndIndexedMacroblocks) {
    // The colour table: 16 greys; a macroblock whose pixel i is grey i / 16.
    ArenaBuffer table(32), input(1024), out(512);
    for (int i = 0; i < 16; ++i) {
        // Entry i has i * 2 in each five-bit channel, which is the 8-bit grey i * 16 shifted right
        // by 3. Each input pixel thus matches one entry exactly.
        const uint16_t c = uint16_t(i * 2 | i * 2 << 5 | i * 2 << 10 | 0x8000);
        table.p[i * 2] = uint8_t(c);
        table.p[i * 2 + 1] = uint8_t(c >> 8);
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = uint8_t((i / 16) * 16);
        input.p[i * 4] = input.p[i * 4 + 1] = input.p[i * 4 + 2] = g;
        input.p[i * 4 + 3] = 0x80;
    }
    IpuDmaStart(kIpuToChannel, table.Dma(), 2);
    // Loads the table's 32 bytes, and has to come before the indexed PACK, which looks up its
    // colours there.
    IpuWriteCmd(kIpuCmdSetvq);
    IpuDmaStart(kIpuToChannel, input.Dma(), 64);
    IpuDmaStart(kIpuFromChannel, out.Dma(), 8);
    IpuWriteCmd(kIpuCmdPack | 1);
    for (int i = 0; i < 128; ++i) EXPECT_EQ(out.p[i], uint8_t((i / 8) | (i / 8) << 4)) << i;

    // The first PACK used up the input, so the macroblock is sent again. Bit 27 now selects 16-bit
    // pixels, which need 512 bytes.
    IpuDmaStart(kIpuToChannel, input.Dma(), 64);
    IpuDmaStart(kIpuFromChannel, out.Dma(), 32);
    IpuWriteCmd(kIpuCmdPack | 1u << 27 | 1);
    for (int i = 0; i < 256; ++i) {
        const int g5 = ((i / 16) * 16) >> 3;
        EXPECT_EQ(out.p[i * 2] | out.p[i * 2 + 1] << 8, g5 | g5 << 5 | g5 << 10 | 0x8000) << i;
    }
}

// The fixed seed makes every run use the same 200 blocks, so a reported trial can be repeated.
// Coefficients range from -256 to 255 and are taken from the upper half of the seed, as the low
// bits of such a generator repeat quickly.
TEST(IpuCodec, IntegerIdctStaysWithinOneOfTheReference) {
    uint32_t seed = 12345;
    for (int trial = 0; trial < 200; ++trial) {
        int32_t in[64], a[64], b[64];
        for (int32_t& v : in) {
            seed = seed * 1103515245 + 12345;
            v = int32_t((seed >> 16) % 512) - 256;
        }
        InverseDct(in, a);
        ReferenceInverseDct(in, b);
        for (int i = 0; i < 64; ++i) ASSERT_LE(std::abs(a[i] - b[i]), 1) << trial << " " << i;
    }
}

}  // namespace

#include "platform/ProgramStream.h"

namespace {

using namespace platform::pss;

// The callback adds one entry per packet to both stamp lists, so these also check the number and
// order of packets. 0x1FFFFFFFF is the largest value a 33-bit time stamp can hold.
TEST(ProgramStream, RoundTripsVideoAndAudioWithTheirTimeStamps) {
    std::vector<uint8_t> video(4500), audio(300);
    for (size_t i = 0; i < video.size(); ++i) video[i] = uint8_t(i * 7);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = uint8_t(i * 3 + 1);
    Writer w;
    w.Add(kVideoStream, video.data(), video.size(), 0x1FFFFFFFF, 3003);
    w.Add(kPrivateStream1, audio.data(), audio.size(), 90000);
    const std::vector<uint8_t> stream = w.Finish();
    std::vector<uint8_t> gotVideo, gotAudio;
    std::vector<int64_t> pts, dts;
    EXPECT_EQ(Demultiplex(stream.data(), stream.size(),
                          [&](const Packet& p) {
                              auto& into = p.streamId == kVideoStream ? gotVideo : gotAudio;
                              into.insert(into.end(), p.payload, p.payload + p.size);
                              pts.push_back(p.pts);
                              dts.push_back(p.dts);
                          }),
              "");
    EXPECT_EQ(gotVideo, video);
    EXPECT_EQ(gotAudio, audio);
    // The video's 4,500 bytes went in three packets, the stamps on the first.
    const std::vector<int64_t> wantPts = {0x1FFFFFFFF, kNoTimeStamp, kNoTimeStamp, 90000};
    const std::vector<int64_t> wantDts = {3003, kNoTimeStamp, kNoTimeStamp, kNoTimeStamp};
    EXPECT_EQ(pts, wantPts);
    EXPECT_EQ(dts, wantDts);
}

// The stamp's parts are bits 32-30, 29-15 and 14-0, each followed by a 1 bit. For 90000 they are
// 0, 2 and 0x5F90, giving 0x21, then 2 x 2 + 1 = 0x0005, then 0x5F90 x 2 + 1 = 0xBF21. The packet
// length 0x0A counts 3 header bytes, 5 stamp bytes and 2 of payload.
TEST(ProgramStream, ByteFixtureAndDamage) {
    // Written from the format: a pack header, one video packet of two
    // payload bytes with PTS 90000 (0x15F90), the end code.
    const std::vector<uint8_t> fixture = {
        0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8,
        0x00, 0x00, 0x01, 0xE0, 0x00, 0x0A, 0x81, 0x80, 0x05,
        0x21, 0x00, 0x05, 0xBF, 0x21,  // '0010', PTS in three parts with markers
        0xAB, 0xCD, 0x00, 0x00, 0x01, 0xB9};
    int packets = 0;
    EXPECT_EQ(Demultiplex(fixture.data(), fixture.size(),
                          [&](const Packet& p) {
                              ++packets;
                              EXPECT_EQ(p.pts, 90000);
                              ASSERT_EQ(p.size, 2u);
                              EXPECT_EQ(p.payload[0], 0xAB);
                          }),
              "");
    EXPECT_EQ(packets, 1);
    std::vector<uint8_t> writer;
    {
        Writer w;
        const uint8_t bytes[] = {0xAB, 0xCD};
        w.Add(kVideoStream, bytes, 2, 90000);
        writer = w.Finish();
    }
    EXPECT_EQ(writer, fixture);
    // The pack header fills bytes 0 to 13 and the packet bytes 14 to 29. A cut at 29 loses the
    // last payload byte, one at 30 only the end code, and one at 10 part of the pack header.
    // Errors name the start of the damaged item.
    const struct {
        size_t cut;
        const char* error;
    } cuts[] = {{29, "a packet runs past the end of the stream at byte 14"},
                {fixture.size() - 4, "the stream ends without its end code"},
                {10, "a pack header is cut or not MPEG-2 at byte 0"}};
    for (const auto& c : cuts)
        EXPECT_EQ(Demultiplex(fixture.data(), c.cut, [](const Packet&) {}), c.error) << c.cut;
}

TEST(ProgramStream, TheStreamingFormStopsBeforeACutOrRefusedPacket) {
    std::vector<uint8_t> a(3000, 0x11), b(100, 0x22);
    Writer w;
    w.Add(kVideoStream, a.data(), a.size(), 0);  // packets of 2,000 and 1,000
    w.Add(kPrivateStream1, b.data(), b.size(), 0);
    const std::vector<uint8_t> stream = w.Finish();
    // Pack header, start code with length, flags, time stamp and payload: 2028 bytes. The second
    // packet carries no stamp, so it lacks those 5 bytes and ends at 3037.
    const size_t firstPacketEnd = 14 + 6 + 3 + 5 + 2000;
    const size_t secondPacketEnd = firstPacketEnd + 6 + 3 + 1000;
    const struct {
        size_t bytes;
        int refuseFrom;  // the packet (0-based) first refused; -1 none
        size_t consumed;
        bool ended;
        int taken;
    } cases[] = {
        {stream.size(), -1, stream.size(), true, 3},
        {firstPacketEnd + 500, -1, firstPacketEnd, false, 1},  // the second packet is cut
        {stream.size(), 1, firstPacketEnd, false, 1},            // no room for the second
        {stream.size(), 2, secondPacketEnd + 14, false, 2},      // the pack header is taken
        {3, -1, 0, false, 0},
    };
    for (const auto& c : cases) {
        int offered = 0, taken = 0;
        // Preset to values that differ from most expected results, so a call that leaves them
        // unwritten shows up. A cut or a refusal is no error here: the text stays empty and
        // consumed tells where to resume.
        size_t consumed = 99;
        bool ended = true;
        EXPECT_EQ(DemultiplexSome(stream.data(), c.bytes,
                                  [&](const Packet&) {
                                      if (c.refuseFrom >= 0 && offered++ >= c.refuseFrom) return false;
                                      ++taken;
                                      return true;
                                  },
                                  &consumed, &ended),
                  "")
            << c.bytes;
        EXPECT_EQ(consumed, c.consumed) << c.bytes << " " << c.refuseFrom;
        EXPECT_EQ(ended, c.ended) << c.bytes;
        EXPECT_EQ(taken, c.taken) << c.bytes << " " << c.refuseFrom;
    }
    std::vector<uint8_t> bad = stream;
    // Spoils the last byte of the second packet's 00 00 01 prefix. Unlike a cut this is an error,
    // yet consumed still covers the packet before it.
    bad[firstPacketEnd + 2] = 0x07;
    size_t consumed = 0;
    bool ended = false;
    EXPECT_EQ(DemultiplexSome(bad.data(), bad.size(), [](const Packet&) { return true; }, &consumed, &ended),
              "no start code at byte 2028");
    EXPECT_EQ(consumed, firstPacketEnd);
}

TEST(ProgramStream, SequenceAndAudioHeaderFixtures) {
    // 720 x 512 at 25 a second: 0x2D0, 0x200.
    std::vector<uint8_t> seq;
    // Width and height take 12 bits each, so 0x2D0 and 0x200 share the middle byte: 2D 02 00. The
    // rate follows as the plain number 25.
    PutSequenceHeader(seq, 720, 512, 25);
    EXPECT_EQ(seq, std::vector<uint8_t>({0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x00, 25}));
    ASSERT_EQ(seq.size(), kSequenceHeaderBytes);

    const uint8_t fixture[kAudioHeaderBytes] = {'A', 'P', 'C', 'M', 40, 0, 0, 0, 0x80, 0xBB, 0, 0, 2, 0, 16, 0,
                                                0x00, 0x77, 0x01, 0};  // 96,000 bytes of PCM; zeros after
    AudioHeader h;
    // Only the data size is set; the 48,000 Hz, two channels and 16 bits in the expected bytes
    // come from the defaults of AudioHeader. Numbers are stored low byte first: 96,000 is 0x17700,
    // written 00 77 01 00.
    h.dataBytes = 96000;
    uint8_t written[kAudioHeaderBytes];
    PutAudioHeader(written, h);
    EXPECT_EQ(std::vector<uint8_t>(written, written + kAudioHeaderBytes),
              std::vector<uint8_t>(fixture, fixture + kAudioHeaderBytes));
    AudioHeader read;
    EXPECT_EQ(ReadAudioHeader(fixture, &read), "");
    EXPECT_EQ(read.dataBytes, 96000u);
    // Each entry changes one byte of a fresh copy: the tag, the header size, the channel count,
    // then the sample bits.
    const struct {
        size_t at;
        uint8_t value;
        const char* error;
    } damage[] = {
        {0, 'S', "the audio stream does not start with its 40-byte header"},
        {4, 48, "the audio stream does not start with its 40-byte header"},
        {12, 1, "the audio is 48000 Hz, 1 channels, 16 bits (48,000 Hz stereo 16-bit plays)"},
        {14, 8, "the audio is 48000 Hz, 2 channels, 8 bits (48,000 Hz stereo 16-bit plays)"},
    };
    for (const auto& d : damage) {
        uint8_t bytes[kAudioHeaderBytes];
        std::memcpy(bytes, fixture, sizeof bytes);
        bytes[d.at] = d.value;
        EXPECT_EQ(ReadAudioHeader(bytes, &read), d.error) << d.at;
    }
}

}  // namespace
