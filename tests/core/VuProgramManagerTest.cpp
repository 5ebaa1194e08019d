#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DmaStream.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/Dma.h"
#include "platform/DmaAddress.h"
#include "platform/Vu.h"
#include "tests/common/TestHeapBlocks.h"

namespace {

using platform::DmaChannel;
using platform::kVuInstructionBytes;

// A host image of n instructions written at p; returns p.
uint8_t* ImageAt(uint8_t* p, uint32_t n) {
    platform::WriteVuHostImage(p, platform::NewVuImageId(), n);
    return p;
}

// A host image of n instructions starting skew bytes past a 64-byte boundary.
uint8_t* Image(test::TestHeapBlocks& memory, uint32_t n, size_t skew) {
    return ImageAt(memory.Alloc(n * kVuInstructionBytes, 64, skew), n);
}

// The chain as lines: "REF qwc +offset MPG n at address", "CNT qwc MPG n at address", "END".
std::vector<std::string> Describe(const VuMicroProgram& p) {
    std::vector<std::string> lines;
    for (uint32_t at = 0; at < p.m_chainBytes;) {
        const uint8_t* t = p.m_chain + at;
        const uint32_t w0 = platform::ReadU32LE(t), mpg = platform::ReadU32LE(t + 12);
        const uint32_t qwc = w0 & 0xFFFF, id = (w0 >> 28) & 7;
        char line[96];
        const unsigned num = ((mpg >> 16) & 0xFF) ? (mpg >> 16) & 0xFF : 256;
        if (id == 7) std::snprintf(line, sizeof line, "END");
        else if (id == 3)
            std::snprintf(line, sizeof line, "REF %u +%u MPG %u at %u", qwc,
                          platform::ReadU32LE(t + 4) - platform::DmaAddressOf(p.m_first), num, mpg & 0xFFFF);
        else std::snprintf(line, sizeof line, "CNT %u MPG %u at %u", qwc, num, mpg & 0xFFFF);
        lines.push_back(line);
        at += 16 + (id == 1 ? qwc * 16 : 0);
    }
    return lines;
}

bool Resident(const platform::VuUnit& vu, const uint8_t* image, uint32_t n, uint32_t address) {
    return std::memcmp(vu.micro + address * kVuInstructionBytes, image, n * kVuInstructionBytes) == 0;
}

class VuProgramManagerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::ClearVuUnits();
        platform::ResetVifHw(0);
        platform::ResetVifHw(1);
    }
    void TearDown() override {
        platform::SetDmaSink(nullptr);
    }
    test::TestHeapBlocks memory;
};

TEST_F(VuProgramManagerTest, UploadChainsByLengthAndAlignment) {
    struct Case {
        uint32_t instructions;
        size_t skew;
        uint32_t address;
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        {300, 0, 0, {"REF 128 +0 MPG 256 at 0", "REF 22 +2048 MPG 44 at 256", "END"}},
        {5, 8, 100, {"CNT 1 MPG 1 at 100", "REF 2 +8 MPG 4 at 101", "END"}},
        {3, 0, 7, {"REF 1 +0 MPG 2 at 7", "CNT 1 MPG 1 at 9", "END"}},
        {2, 8, 40, {"CNT 1 MPG 1 at 40", "CNT 1 MPG 1 at 41", "END"}},
        {512, 8, 1000, {"CNT 1 MPG 1 at 1000", "REF 128 +8 MPG 256 at 1001", "REF 127 +2056 MPG 254 at 1257",
                        "CNT 1 MPG 1 at 1511", "END"}},
    };
    for (const Case& c : cases) {
        const uint8_t* image = Image(memory, c.instructions, c.skew);
        VuMicroProgram p(image, image + c.instructions * kVuInstructionBytes, VuMicroProgram::kOnDemand);
        EXPECT_EQ(p.m_blocks, (c.instructions + 31) / 32);
        EXPECT_EQ(p.m_tagCount, c.chain.size());
        p.Upload(c.address, DmaChannel::Vif1);
        EXPECT_EQ(Describe(p), c.chain) << c.instructions;
        EXPECT_TRUE(Resident(platform::Vu1(), image, c.instructions, c.address)) << c.instructions;
    }
}

int gRoutineRuns = 0;
void CountingRoutine(platform::VuContext&) { ++gRoutineRuns; }

TEST_F(VuProgramManagerTest, CacheEvictsRoundRobinAndCallsFindWhatIsResident) {
    // Micro memory: a resident program of one block, then a cache of 10 slots.
    // The library's code ranges assume the programs lie in address order,
    // which separate heap blocks only give on a fresh heap: carve them from one.
    uint8_t* codeBlock = memory.Alloc((32 + 256 + 96 + 64) * kVuInstructionBytes);
    const uint8_t* resident = ImageAt(codeBlock, 32);
    const uint8_t* a = ImageAt(codeBlock + 32 * kVuInstructionBytes, 256);
    const uint8_t* b = ImageAt(codeBlock + (32 + 256) * kVuInstructionBytes, 96);
    const uint8_t* c = ImageAt(codeBlock + (32 + 256 + 96) * kVuInstructionBytes, 64);
    VuMicroCode code(32 + 320, DmaChannel::Vif1, resident, resident + 256, a, c + 64 * 8);
    code.AddProgram(resident, resident + 256);
    code.AddProgram(a, a + 256 * 8);
    code.AddProgram(b, b + 96 * 8);
    code.AddProgram(c, c + 64 * 8);
    code.SetEntry(0, a, false);
    code.SetEntry(1, b + 5 * 8, false);
    code.SetEntry(2, c, false);
    code.SetEntry(3, resident + 4 * 8, true);
    code.ResetCache();
    EXPECT_EQ(code.m_cache.m_slotCount, 10u);
    EXPECT_TRUE(code.IsEntryResident(3));
    EXPECT_EQ(code.EntryAddress(3), 4u);

    code.LoadEntry(0);  // slots 0-7
    EXPECT_EQ(code.m_cache.m_nextSlot, 8u);
    code.LoadEntry(1);  // 8 + 3 passes 10: slots 0-2, evicting a
    EXPECT_EQ(code.m_cache.m_nextSlot, 3u);
    EXPECT_FALSE(code.IsEntryResident(0));
    EXPECT_TRUE(code.IsEntryResident(1));
    EXPECT_EQ(code.EntryAddress(1), 32u + 5);
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(code.m_cache.m_slots[s].program, 2);
    EXPECT_EQ(code.m_cache.m_slots[3].program, 1);  // the evicted program's other slots keep its index

    // A queued upload travels in a packet in front of the drawing.
    uint8_t* packet = memory.Alloc(256);
    DmaStream s(packet, packet + 256);
    code.QueueEntry(2, s);
    EXPECT_EQ(code.EntryAddress(2), 32u + 3 * 32);
    SendDmaChain(s.CloseAsDmaChain());
    EXPECT_TRUE(Resident(platform::Vu1(), c, 64, 128));

    // A call runs the routine of the code now at its address (through a sink
    // that runs unit 1's programs: the null sink only checks the call).
    platform::TraceDmaSink trace;
    platform::SetDmaSink(&trace);
    code.RegisterRoutine(1, CountingRoutine);
    gRoutineRuns = 0;
    auto call = [](uint32_t address) {
        uint8_t fifo[4];
        platform::WriteU32LE(fifo, platform::VifCode(platform::kVifMscal, 0, static_cast<uint16_t>(address)));
        platform::DmaFifoWrite(DmaChannel::Vif1, fifo, 4);
    };
    call(code.EntryAddress(1));
    EXPECT_EQ(gRoutineRuns, 1);
    code.LoadEntry(0);  // 3 + 8 passes 10 again: a takes slots 0-7, b and c go
    EXPECT_FALSE(code.IsEntryResident(1));
    EXPECT_FALSE(code.IsEntryResident(2));
    call(32 + 5);
    EXPECT_EQ(gRoutineRuns, 1);
}

TEST_F(VuProgramManagerTest, VectorUnitZeroChoiceUploadsAtAddressZero) {
    const uint8_t* first = Image(memory, 16, 0);
    const uint8_t* single = Image(memory, 8, 8);
    VuMicroCode vu0(512, DmaChannel::Vif0, first, first + 16 * 8, nullptr, nullptr);
    vu0.AddProgram(first, first + 16 * 8);
    VuMicroProgram program(single, single + 8 * 8, VuMicroProgram::kAlwaysResident);
    gVu0MicroCode = &vu0;
    gVu0SinglePrograms[1] = &program;
    EXPECT_EQ(gVu0ProgramChoice, -1);
    SelectVuMicroProgram(2);
    EXPECT_EQ(gVu0ProgramChoice, 2);
    EXPECT_TRUE(Resident(platform::Vu0(), single, 8, 0));
    SelectVuMicroProgram(0);
    EXPECT_TRUE(Resident(platform::Vu0(), first, 16, 0));
    EXPECT_EQ(gVu0ProgramChoice, 0);
    gVu0MicroCode = nullptr;
    gVu0SinglePrograms[1] = nullptr;
}

// The start-up libraries: a resident program and one program per entry (vector
// unit 1's mesh entries inside the resident one), over host images, so a
// routine registered for an entry runs where the entry is loaded.
TEST_F(VuProgramManagerTest, StartUpLibrariesGiveEveryEntryItsOwnProgram) {
    MakeVuMicroCodeLibraries();
    VuMicroCode* vu1 = gVu1MicroCode;
    ASSERT_NE(vu1, nullptr);
    ASSERT_NE(gVu0MicroCode, nullptr);
    MakeVuMicroCodeLibraries();  // again: the same libraries
    EXPECT_EQ(gVu1MicroCode, vu1);
    EXPECT_EQ(vu1->m_programs.size(), kVu1LibraryEntries + 1);
    EXPECT_EQ(gVu0MicroCode->m_programs.size(), kVu0LibraryEntries + 1);
    EXPECT_EQ(vu1->m_programs[0]->m_kind, VuMicroProgram::kAlwaysResident);
    EXPECT_EQ(vu1->m_programs[7]->m_kind, VuMicroProgram::kOnDemand);
    InitVuMicroCode();
    EXPECT_EQ(vu1->m_cache.m_slotCount, (2048u - kVuResidentInstructions) / 32);
    EXPECT_EQ(gVu0MicroCode->m_cache.m_slotCount, (512u - kVuResidentInstructions) / 32);
    vu1->LoadFirstProgram();
    EXPECT_TRUE(Resident(platform::Vu1(), vu1->m_programs[0]->m_first, kVuResidentInstructions, 0));
    // The mesh programs' entries lie in the resident program, entry e at its
    // instruction e, where their chains call them.
    for (uint32_t e : {0u, 5u, kVu1ResidentEntries - 1}) {
        EXPECT_EQ(vu1->EntryAt(e).program, 0) << e;
        EXPECT_EQ(vu1->EntryAddress(e), e) << e;
    }
    vu1->RegisterRoutine(49, CountingRoutine);
    vu1->LoadEntry(49);
    platform::TraceDmaSink trace;
    platform::SetDmaSink(&trace);
    EXPECT_EQ(vu1->EntryAddress(49), kVuResidentInstructions);
    gRoutineRuns = 0;
    uint8_t fifo[4];
    platform::WriteU32LE(fifo, platform::VifCode(platform::kVifMscal, 0, static_cast<uint16_t>(vu1->EntryAddress(49))));
    platform::DmaFifoWrite(DmaChannel::Vif1, fifo, 4);
    EXPECT_EQ(gRoutineRuns, 1);
}

using VuProgramManagerDeathTest = VuProgramManagerTest;

TEST_F(VuProgramManagerDeathTest, AProgramLargerThanTheCacheStops) {
    const uint8_t* resident = Image(memory, 32, 0);
    const uint8_t* big = Image(memory, 352, 0);
    VuMicroCode code(32 + 320, DmaChannel::Vif1, resident, resident + 256, big, big + 352 * 8);
    code.AddProgram(resident, resident + 256);
    code.AddProgram(big, big + 352 * 8);
    code.SetEntry(0, big, false);
    code.ResetCache();
    EXPECT_EXIT(code.LoadEntry(0), testing::ExitedWithCode(1),
                "^VuMicroCode: a program of 11 blocks does not fit a cache of 10 slots\n$");
    code.ClearCache();
    EXPECT_EXIT(code.LoadEntry(0), testing::ExitedWithCode(1), "does not fit a cache of 0 slots");
    EXPECT_EXIT(code.LoadEntry(7), testing::ExitedWithCode(1), "^VuMicroCode: entry 7 is not set\n$");
}

}  // namespace
