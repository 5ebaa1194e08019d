/*
 * Checks the fatal error and crash screens from the text they format down to the drawing packets
 * they send, and the exits and handlers around them. A recording display stands in for the screen:
 * its callbacks sort set-ups, phases and packets by frame into the fixture's Recorder and end a
 * screen's loop after a chosen number of frames. Tests then compare the packets with bytes written
 * out by hand or with counts worked out from the glyph table. Cases that end the process or
 * install fault handlers run in a child.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CrashScreen.h"
#include "core/DebugDraw.h"
#include "core/DebugFont.h"

namespace {

TEST(FatalErrorScreenDeathTest, StopsWithTheExactMessage) {
    // The anchors at both ends make the message the whole of the error output, with nothing before
    // or after it.
    EXPECT_EXIT(FatalErrorScreen("Out of memory!"), testing::ExitedWithCode(1), "^Out of memory!\n$");
    EXPECT_EXIT(FatalErrorf("bad file \"%s\" at %d", "stats/teams.dat", 12), testing::ExitedWithCode(1),
                "bad file \"stats/teams.dat\" at 12");
}

// A display that records what the screens do, frame by frame, and stops them
// after a given number of frames.
struct Frame {
    // Stays -1 in a frame that was never given a phase, so it cannot pass for buffer 0 or 1.
    int phase = -1;
    std::vector<std::vector<uint8_t>> packets;
};
struct Recorder {
    // One frame is there from the start, so that drawing calls made outside a screen's loop have a
    // place to be recorded.
    std::vector<Frame> frames{1};
    std::vector<std::pair<int, bool>> setUps;  // (frame index, clearToBlack)
    int stopAfter = 0;
};
// The display's callbacks capture nothing, so they reach the running test's recorder through this
// pointer; it must be set before anything is drawn.
Recorder* gRecorder = nullptr;

// The callbacks are, in order, set-up, start of a frame with its phase, one packet, and end of a
// frame. The last returns false to stop the screen and adds a new frame only when it goes on, so a
// run with stopAfter = 4 leaves exactly 4 frames.
const DebugDisplay kRecordingDisplay = {
    [](uint16_t width, uint16_t height, uint16_t format, bool clear) {
        EXPECT_EQ(width, 512);
        EXPECT_EQ(height, 512);
        EXPECT_EQ(format, 0);
        // The index of the frame being filled: a set-up made after 600 finished frames is recorded
        // as 600.
        gRecorder->setUps.emplace_back(int(gRecorder->frames.size()) - 1, clear);
    },
    [](int phase) { gRecorder->frames.back().phase = phase; },
    [](const uint8_t* packet, uint32_t quadwords) {
        // Lengths come in quadwords of 16 bytes. The packet is copied so that it can be compared
        // after the screen has returned.
        gRecorder->frames.back().packets.emplace_back(packet, packet + 16 * quadwords);
    },
    [] {
        if (int(gRecorder->frames.size()) >= gRecorder->stopAfter) return false;
        gRecorder->frames.emplace_back();
        return true;
    },
};

class DebugDrawTest : public testing::Test {
protected:
    void SetUp() override {
        gRecorder = &recorder;
        SetDebugDisplay(&kRecordingDisplay);
    }
    void TearDown() override {
        // The display goes first: its callbacks use gRecorder, which is null from the next line
        // on.
        SetDebugDisplay(nullptr);
        gRecorder = nullptr;
    }
    // The last frame's packets, by reference, so that Sent().clear() empties the record between
    // two drawings.
    std::vector<std::vector<uint8_t>>& Sent() { return recorder.frames.back().packets; }
    Recorder recorder;
};

using Bytes = std::vector<uint8_t>;

TEST_F(DebugDrawTest, LineAndBoxPacketsHoldTheirRegisterLists) {
    DrawDebugLine(1800, 1910, 4000, 1910, 128, 0, 0, 128);
    FillDebugBox(1800, 1800, 4000, 1920);
    ASSERT_EQ(Sent().size(), 2u);
    // In the tag, 0x8001 is a loop count of 1 with the end-of-packet bit, and the top byte 0x44
    // holds the register count 4 over the register list mode. The register numbers follow as
    // nibbles, lowest first: 0x10, 0x55 reads 0, 1, 5, 5. Positions are in sixteenths of a pixel:
    // 1800 * 16 = 0x7080 and 1910 * 16 = 0x7760, low byte first.
    const Bytes line = {
        0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44,  // one loop, end of packet, register list, 4 registers
        0x10, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // PRIM, RGBAQ, XYZ2, XYZ2
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // line
        0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x3F,  // red, alpha 128, Q 1.0
        0x80, 0x70, 0x60, 0x77, 0xFF, 0xFF, 0xFF, 0x00,  // (1800, 1910) * 16, Z 0xFFFFFF
        0x00, 0xFA, 0x60, 0x77, 0xFF, 0xFF, 0xFF, 0x00,  // (4000, 1910) * 16
    };
    // The four corners go in strip order, left pair before right pair. The box's depth is one less
    // than the line's 0xFFFFFF.
    const Bytes box = {
        0x01, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64,  // 6 registers
        0x10, 0x55, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00,  // PRIM, RGBAQ, XYZ2 x4
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // triangle strip
        0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x3F,  // black, alpha 128
        0x80, 0x70, 0x80, 0x70, 0xFE, 0xFF, 0xFF, 0x00,  // (x0, y0), Z 0xFFFFFE
        0x80, 0x70, 0x00, 0x78, 0xFE, 0xFF, 0xFF, 0x00,  // (x0, y1)
        0x00, 0xFA, 0x80, 0x70, 0xFE, 0xFF, 0xFF, 0x00,  // (x1, y0)
        0x00, 0xFA, 0x00, 0x78, 0xFE, 0xFF, 0xFF, 0x00,  // (x1, y1)
    };
    EXPECT_EQ(Sent()[0], line);
    EXPECT_EQ(Sent()[1], box);
}

// Packets one glyph draws: its cell's box, then a line per stroke.
size_t PacketsOfText(const char* text) {
    size_t count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // A character without a glyph, such as a space, sends no packet at all, not even the box
        // of its cell.
        if (const DebugGlyph* glyph = FindDebugGlyph(*c)) count += 1 + glyph->strokeCount;
    }
    return count;
}

// Position word of one vertex: the 16-byte tag and the 8-byte PRIM and RGBAQ entries come first,
// so vertex 0 is at byte 32 and each further one 8 bytes on. The depth in the next four bytes is
// not read.
uint32_t VertexWord(const Bytes& packet, int vertex) {
    const uint8_t* p = packet.data() + 32 + 8 * vertex;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The same word from pixels, x in the low half and y in the high half, both times 16: (100, 200)
// gives 0x0C800640. Coordinates must stay below 4096 to fit their 16 bits.
uint32_t Vertex(int x, int y) { return uint32_t(x * 16) | uint32_t(y * 16) << 16; }

TEST_F(DebugDrawTest, TextUsesUpperCaseGlyphsAndSkipsCharactersWithout) {
    EXPECT_EQ(FindDebugGlyph('e'), FindDebugGlyph('E'));
    EXPECT_EQ(FindDebugGlyph('z'), FindDebugGlyph('Z'));
    for (char c : std::string(" :%.-\x7f")) EXPECT_EQ(FindDebugGlyph(c), nullptr) << int(c);
    // Where char is signed this is a negative value, so the lookup has to cope with codes above
    // 127.
    ASSERT_NE(FindDebugGlyph(char(0xA5)), nullptr);

    DrawDebugText(100, 200, "epc");
    // A copy, not a reference: the record is cleared on the next line.
    const auto lower = Sent();
    Sent().clear();
    DrawDebugText(100, 200, "EPC");
    EXPECT_EQ(Sent(), lower);

    // "0 0": two zero glyphs, the second a blank cell further on.
    Sent().clear();
    DrawDebugText(100, 200, "0 0");
    const size_t perZero = PacketsOfText("0");
    // A box and four strokes for one zero. The space adds no packets but still moves on by a
    // 16-pixel cell, which puts the second zero at 100 + 2 * 16 = 132.
    ASSERT_EQ(perZero, 5u);
    ASSERT_EQ(Sent().size(), 2 * perZero);
    EXPECT_EQ(VertexWord(Sent()[0], 0), Vertex(100, 200));         // cell box from its corner
    EXPECT_EQ(VertexWord(Sent()[0], 3), Vertex(116, 216));         // to the opposite one
    EXPECT_EQ(VertexWord(Sent()[1], 0), Vertex(102, 201));         // stroke 12-e2: row 1, column 2
    EXPECT_EQ(VertexWord(Sent()[1], 1), Vertex(102, 214));         // to row 14, column 2
    // Byte 24 is the red of RGBAQ, after the 16-byte tag and the 8 bytes of PRIM; green follows
    // it.
    EXPECT_EQ(Sent()[1][24], 64);                                  // green text colour
    EXPECT_EQ(Sent()[1][25], 255);
    EXPECT_EQ(VertexWord(Sent()[perZero], 0), Vertex(132, 200));  // third cell

    // The register named "00" draws two zero glyphs side by side.
    Sent().clear();
    DrawDebugText(0, 0, CrashRegisterName(0));
    ASSERT_EQ(Sent().size(), 2 * perZero);
    EXPECT_EQ(VertexWord(Sent()[perZero], 0), Vertex(16, 0));
}

TEST(CrashScreenTest, CodeAddressesAndInstructionFields) {
    struct Case {
        uint32_t address;
        bool valid;
    };
    // Code lies from 0x100000 up to, but not including, 0x2000000 and on word boundaries:
    // 0x1FFFFFC is the last address that passes, and 0x100002 fails for its alignment.
    for (const Case& c : {Case{0x0FFFFC, false}, Case{0x100000, true}, Case{0x100002, false},
                          Case{0x1FFFFFC, true}, Case{0x2000000, false}, Case{0xFFFFFFFC, false}}) {
        EXPECT_EQ(IsValidCodeAddress(c.address), c.valid) << std::hex << c.address;
    }
    const uint32_t accesses[] = {0x20, 0x24, 0x21, 0x25, 0x23, 0x27, 0x22, 0x26, 0x37, 0x1A, 0x1B, 0x1E, 0x31,
                                 0x36, 0x28, 0x29, 0x2B, 0x2A, 0x2E, 0x3F, 0x2C, 0x2D, 0x1F, 0x39, 0x3E};
    int found = 0;
    for (uint32_t opcode = 0; opcode < 64; ++opcode) {
        const bool expected = std::find(std::begin(accesses), std::end(accesses), opcode) != std::end(accesses);
        // The opcode is the top six bits; the other 26 are all set to show that they do not affect
        // the answer.
        EXPECT_EQ(IsMemoryAccessOpcode(opcode << 26 | 0x03FFFFFF), expected) << opcode;
        found += expected;
    }
    // Each opcode is tried once, so 25 hits also prove that the list above has no duplicates.
    EXPECT_EQ(found, 25);
    // The base register is in bits 21 to 25: 0xAE040000 has 10000 there, which is 16, and
    // 0x8FBF0010 has 11101, which is 29.
    EXPECT_EQ(GetBaseRegister(0xAE040000), 16);  // sw a0, 0(s0)
    EXPECT_EQ(GetBaseRegister(0x8FBF0010), 29);  // lw ra, 16(sp)
}

// Code memory for the fault-line cases: a store through s0 at 0x100000 and an
// addition at 0x100004; anything else cannot be fetched.
int gFetches = 0;
bool FetchTestCode(uint32_t address, uint32_t* word) {
    // Failed fetches count too, so the tests can tell an address that was refused unread from one
    // that was tried in vain.
    ++gFetches;
    if (address == 0x100000) *word = 0xAE040000;  // sw a0, 0(s0)
    else if (address == 0x100004) *word = 0x00851021;  // addu v0, a0, a1
    else return false;
    return true;
}

// An address outside the code range or off a word boundary must give 0 fetches, since reading it
// could fault again inside the crash handling. 0x100008 is valid but has no code: it is tried
// once, and the line then leaves out the instruction.
TEST(CrashScreenTest, FaultLineReadsCodeOnlyAtValidAddresses) {
    struct Case {
        uint32_t epc;
        const char* text;
        int relevant;
        int fetches;
    };
    const Case cases[] = {
        {0x0FFFFC, "epc 0x000FFFFC", -1, 0},
        {0x100002, "epc 0x00100002", -1, 0},
        {0x2000000, "epc 0x02000000", -1, 0},
        {0x100000, "epc 0x00100000 ins 0xAE040000", 16, 1},
        {0x100004, "epc 0x00100004 ins 0x00851021", -1, 1},
        {0x100008, "epc 0x00100008", -1, 1},
    };
    for (const Case& c : cases) {
        gFetches = 0;
        const FaultLine line = DescribeFault(c.epc, FetchTestCode);
        EXPECT_STREQ(line.text, c.text);
        EXPECT_EQ(line.relevantRegister, c.relevant) << c.text;
        EXPECT_EQ(gFetches, c.fetches) << c.text;
    }
    const uint32_t word = 0xAE040000;
    // The 64-bit address is cut to its low 32 bits. The word is the same store that names s0
    // above, but as a host instruction it is not decoded, so no register is relevant.
    const FaultLine host = DescribeHostFault(0x00007F0012345678ull, &word);
    EXPECT_STREQ(host.text, "epc 0x12345678 ins 0xAE040000");
    EXPECT_EQ(host.relevantRegister, -1);
    EXPECT_STREQ(DescribeHostFault(0xABCDEF, nullptr).text, "epc 0x00ABCDEF");
}

CrashReport MakeReport(uint32_t epc, uint32_t code) {
    CrashReport report;
    report.fault = DescribeFault(epc, FetchTestCode);
    report.code = code;
    // Each value carries its register's number, so a value printed beside the wrong name shows up:
    // s0, register 16, holds 0xA0000010. Register 0 is zero, as it is hard-wired on MIPS.
    for (int i = 0; i < 32; ++i) report.registers[i] = i == 0 ? 0 : 0xA0000000u + uint32_t(i);
    return report;
}

TEST(CrashScreenTest, ReportTextForAStoreThroughS0) {
    char text[2048];
    // After the fault, the cause, four picked registers and the relevant one, the full list pairs
    // register i with i + 16 on each of 16 rows.
    WriteCrashReportText(MakeReport(0x100000, 3), text, sizeof text);
    EXPECT_STREQ(text,
                 "epc 0x00100000 ins 0xAE040000\n"
                 "TLBS (TLB Refill (store))\n"
                 "v0 0xA0000002  a0 0xA0000004\n"
                 "s0 0xA0000010  ra 0xA000001F\n"
                 "Relevant Reg: s0 0xA0000010\n"
                 "00 0x00000000  s0 0xA0000010\n"
                 "at 0xA0000001  s1 0xA0000011\n"
                 "v0 0xA0000002  s2 0xA0000012\n"
                 "v1 0xA0000003  s3 0xA0000013\n"
                 "a0 0xA0000004  s4 0xA0000014\n"
                 "a1 0xA0000005  s5 0xA0000015\n"
                 "a2 0xA0000006  s6 0xA0000016\n"
                 "a3 0xA0000007  s7 0xA0000017\n"
                 "t0 0xA0000008  t8 0xA0000018\n"
                 "t1 0xA0000009  t9 0xA0000019\n"
                 "t2 0xA000000A  k0 0xA000001A\n"
                 "t3 0xA000000B  k1 0xA000001B\n"
                 "t4 0xA000000C  gp 0xA000001C\n"
                 "t5 0xA000000D  sp 0xA000001D\n"
                 "t6 0xA000000E  fp 0xA000001E\n"
                 "t7 0xA000000F  ra 0xA000001F\n");
}

TEST(CrashScreenTest, ReportLinesLeaveOutWhatDoesNotApply) {
    struct Case {
        uint32_t epc;
        uint32_t code;
        bool cause;
        bool relevant;
    };
    // An arithmetic instruction and a wild address name no register; codes 14
    // and above have no name.
    for (const Case& c : {Case{0x100004, 13, true, false}, Case{0x0FFFFC, 14, false, false},
                          Case{0x100000, 31, false, true}, Case{0x100000, 0, true, true}}) {
        CrashTextLine lines[kMaxCrashReportLines];
        const int count = FormatCrashReport(MakeReport(c.epc, c.code), lines);
        // Two lines of picked registers and 16 rows of the full list are there in each case; the
        // cause and the relevant register add one each. The fault line is not among them, which is
        // why the text report has 21 lines and this at most 20.
        EXPECT_EQ(count, 18 + c.cause + c.relevant);
        EXPECT_EQ(lines[0].y == 1820, c.cause);
        if (c.cause) {
            EXPECT_STREQ(lines[0].text, CrashCauseName(c.code));
        }
        bool relevantLine = false;
        for (int i = 0; i < count; ++i) relevantLine |= std::strncmp(lines[i].text, "Relevant Reg:", 13) == 0;
        EXPECT_EQ(relevantLine, c.relevant) << c.epc << " " << c.code;
        // Lines left out do not move the others up: the rows begin at 1980 and are 20 apart, so
        // the last is at 2280 in each case.
        EXPECT_EQ(lines[count - 1].y, 1980 + 20 * 15);
        for (int i = 0; i < count; ++i) EXPECT_EQ(lines[i].x, 1800);
    }
    EXPECT_STREQ(CrashCauseName(8), "Sys (System call))");
    // The code is bits 2 to 6 of the cause word: 0x7C >> 2 = 31, with the top bit ignored.
    EXPECT_EQ(ExceptionCode(0x8000007C), 31u);
}

// The phase swaps between 0 and 1 from frame to frame, and each frame must carry the whole
// message, or it would flicker between the two buffers. The one set-up leaves the picture
// uncleared.
TEST_F(DebugDrawTest, FatalErrorScreenAlternatesBuffersWithTheMessageInEach) {
    recorder.stopAfter = 4;
    RunFatalErrorScreen("Out of memory!");
    ASSERT_EQ(recorder.frames.size(), 4u);
    ASSERT_EQ(recorder.setUps.size(), 1u);
    EXPECT_FALSE(recorder.setUps[0].second);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(recorder.frames[n].phase, n & 1);
        ASSERT_EQ(recorder.frames[n].packets.size(), PacketsOfText("Out of memory!"));
        EXPECT_EQ(VertexWord(recorder.frames[n].packets[0], 0), Vertex(1900, 2000));
        EXPECT_EQ(recorder.frames[n].packets, recorder.frames[0].packets);
    }
}

// Frames 0 to 599 show the fault and cause lines over the old picture. At 600 the display is set
// up again, cleared to black, and that frame has the fault line alone; 601 adds the full report.
// From 602 on the phase stays 0 and only the fault line is sent; stopping at 605 covers three such
// frames.
TEST_F(DebugDrawTest, CrashScreenShowsTheReportAfter600Frames) {
    const CrashReport report = MakeReport(0x100000, 3);
    recorder.stopAfter = 605;
    RunCrashScreen(report);
    ASSERT_EQ(recorder.frames.size(), 605u);
    ASSERT_EQ(recorder.setUps.size(), 2u);
    EXPECT_EQ(recorder.setUps[0], std::make_pair(0, false));
    EXPECT_EQ(recorder.setUps[1], std::make_pair(600, true));

    const size_t faultPackets = PacketsOfText(report.fault.text);
    const size_t causePackets = PacketsOfText(CrashCauseName(3));
    CrashTextLine lines[kMaxCrashReportLines];
    const int count = FormatCrashReport(report, lines);
    size_t reportPackets = 2;  // the box and the red rule
    for (int i = 0; i < count; ++i) reportPackets += PacketsOfText(lines[i].text);

    for (int n = 0; n < 605; ++n) {
        const Frame& frame = recorder.frames[n];
        EXPECT_EQ(frame.phase, n < 602 ? n & 1 : 0) << n;
        const size_t expected = faultPackets + (n < 600 ? causePackets : n == 601 ? reportPackets : 0);
        ASSERT_EQ(frame.packets.size(), expected) << n;
        EXPECT_EQ(VertexWord(frame.packets[0], 0), Vertex(1800, 1800)) << n;
    }
    const Frame& full = recorder.frames[601];
    // 64 bytes tell a box (a 16-byte tag and six 8-byte entries) from a line, which takes 48. It
    // is the first packet after those of the fault line.
    ASSERT_EQ(full.packets[faultPackets].size(), 64u);
    EXPECT_EQ(VertexWord(full.packets[faultPackets], 0), Vertex(1800, 1800));
    EXPECT_EQ(VertexWord(full.packets[faultPackets], 3), Vertex(4000, 1920));
    // the cause line follows the box: its first cell sits at (1800, 1820)
    EXPECT_EQ(VertexWord(full.packets[faultPackets + 1], 0), Vertex(1800, 1820));
}

// Without a display both screens return at once instead of looping, and drawing calls do nothing;
// the recorder, still in place, must stay empty.
TEST_F(DebugDrawTest, WithoutADisplayNothingIsDrawnAndTheScreensReturn) {
    SetDebugDisplay(nullptr);
    RunFatalErrorScreen("Out of memory!");
    RunCrashScreen(MakeReport(0x100000, 3));
    DrawDebugText(0, 0, "ABC");
    EXPECT_TRUE(recorder.setUps.empty());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DebugDrawTest, FatalStopDrawsOnTheDisplayAndStillExits) {
    // Two frames end the screen's loop, so that the process gets on to its exit; the message must
    // still be the whole error output.
    recorder.stopAfter = 2;
    EXPECT_EXIT(
        {
            SetDebugDisplay(&kRecordingDisplay);
            FatalErrorScreen("Out of AI Memory");
        },
        testing::ExitedWithCode(1), "^Out of AI Memory\n$");
}

// ---- Real host faults reach the crash report ----

__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteThroughNull() {
    *static_cast<volatile int*>(nullptr) = 1;
}
// Being volatile, it makes the quotient count as used, so the division cannot be dropped.
volatile int gQuotient;
__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero(int divisor) {
    // Read through a volatile, the divisor is unknown to the compiler, which must then emit a real
    // division. The case needs a host where dividing an integer by zero faults, as on x86.
    volatile int d = divisor;
    gQuotient = 7 / d;
}
__attribute__((noinline, no_sanitize("undefined"))) void CallWildAddress() {
    // The volatile pointer keeps the call an indirect jump to 0x10, the address that the report
    // must then show as its epc.
    void (*volatile wild)() = reinterpret_cast<void (*)()>(uintptr_t(0x10));
    wild();
}

TEST(CrashScreenDeathTest, InstallingReportsEachHandler) {
    // In a child: the handlers stay installed in the process.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            InstallExceptionHandlers(512, 512, 0);
            std::fflush(nullptr);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0),
        "^Initing Exception Handler\n"
        "Installed TLB change exception handler\n"
        "Installed TLB mismatch exceptoin \\(load or instruction fetch\\) handler\n"
        "Installed TLB mismatch exception \\(store\\) handler\n"
        "Installed address error exception \\(load or instruction fetch\\) handler\n"
        "Installed sddress error exception \\(store\\) handler\n"
        "Installed bus error exception \\(instruction fetch\\) handler\n"
        "Installed bus error exception \\(data load or store\\) handler\n"
        "Installed breakpoint exception handler\n"
        "Installed reserved instruction exception handler\n"
        "Installed coprocessor unused exception handler\n"
        "Installed calculation overflow exception handler\n"
        "Installed trap exception handler\n"
        "Inited Exception Handler\n");
}

// Raises three real faults, each in its own child: a store through null must read as TLBS, a
// division by zero as Tr and a jump to 0x10 as TLBL. Instruction words and most addresses depend
// on the host build, so the patterns check only their form of eight hex digits; the wild jump's
// epc is known and is matched in full.
TEST(CrashScreenDeathTest, HostFaultsPrintTheFaultLineAndCause) {
    const char* kHex = "0x[0-9A-F]{8}";
    const std::string withInstruction = std::string("^epc ") + kHex + " ins " + kHex + "\n";
    EXPECT_EXIT(
        {
            InstallExceptionHandlers(512, 512, 0);
            WriteThroughNull();
        },
        testing::ExitedWithCode(1), withInstruction + "TLBS \\(TLB Refill \\(store\\)\\)\nv0 " + kHex);
    EXPECT_EXIT(
        {
            InstallExceptionHandlers(512, 512, 0);
            DivideByZero(0);
        },
        testing::ExitedWithCode(1), withInstruction + "Tr \\(Trap\\)\n");
    // A jump to a wild address: no code there, so no instruction word.
    EXPECT_EXIT(
        {
            InstallExceptionHandlers(512, 512, 0);
            CallWildAddress();
        },
        testing::ExitedWithCode(1), "^epc 0x00000010\nTLBL \\(TLB Refill \\(instruction fetch or load\\)\\)\n");
}

}  // namespace
