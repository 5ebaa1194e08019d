/*
 * Drives the asynchronous disc-read queue against a small pack written to a temporary directory.
 * The read tests queue a request, get back an id or an error code, move the transfer on by polling
 * or by completing everything, and then check the status under that id and the bytes in the
 * buffer. The queue, the transfer step and the disc-error flag live outside the test object and
 * carry over from call to call, so the order and number of polls matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DiscFixture.h"
#include "core/Device.h"
#include "core/MemPool.h"
#include "platform/Iop.h"
#include "platform/IopPackModule.h"

namespace {

// The size starts at -1 so that a failed read, which reports 0, can be told apart from a callback
// that never ran.
struct Completion {
    int calls = 0;
    int size = -1;
    void* destination = nullptr;
};

// The argument must point to a Completion that is still alive when the read ends. The tests keep
// it on their stack, so they finish the read before returning: TearDown drains the queue only
// after those locals are gone.
void RecordCompletion(void* destination, int size, void* argument) {
    Completion* c = static_cast<Completion*>(argument);
    ++c->calls;
    c->size = size;
    c->destination = destination;
}

class DeviceTest : public testing::Test {
protected:
    // The pack has to exist before Mount starts the devices on it. The buffer is aligned to 64
    // bytes because the queue refuses an address ending in 8, and its 8192 bytes hold the longest
    // read here (5000) and the 64 reads of 64 bytes side by side (4096).
    void SetUp() override {
        m_small = PatternBytes(100, 7);
        m_disc.WritePack({{"small.bin", m_small}, {"big.bin", PatternBytes(5000, 8)}});
        m_disc.Mount();
        m_buffer = static_cast<uint8_t*>(MallocAligned(64, 8192));
    }
    // Unfinished reads still point into the buffer, so they are completed before it is freed. The
    // disc directory goes later, when the m_disc member is destroyed.
    void TearDown() override {
        CompleteAsyncReads(false);
        Free(m_buffer);
    }
    DiscFixture m_disc;
    std::vector<uint8_t> m_small;
    uint8_t* m_buffer = nullptr;
};

TEST_F(DeviceTest, QueueingErrors) {
    uint32_t sector = PackLookup("small.bin", PackQuery::Locate);
    std::string path95(95, 'a');
    std::string path94(94, 'a');
    // Each case breaks one rule and keeps the others, so the answer can only come from that rule.
    // A null path means that the read is located by its sector.
    struct Case {
        const char* what;
        int sector;
        uint32_t size;
        void* destination;
        const char* path;
        int answer;
    } cases[] = {
        {"address ending in 8", int(sector), 100, m_buffer + 8, nullptr, kAsyncReadUnaligned},
        {"95-character path", 0, 100, m_buffer, path95.c_str(), kAsyncReadPathTooLong},
        {"size 0", int(sector), 0, m_buffer, nullptr, kAsyncReadBadSize},
        {"size above 32 MB", int(sector), 0x2000001, m_buffer, nullptr, kAsyncReadBadSize},
        {"sector above the disc", 2254439, 100, m_buffer, nullptr, kAsyncReadBadSector},
        {"negative sector too far", -2254439, 100, m_buffer, nullptr, kAsyncReadBadSector},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueueAsyncRead(c.sector, c.size, c.destination, c.path, 255, nullptr, nullptr, 0), c.answer) << c.what;

    // A 94-character path is accepted (and fails later: no such file).
    int id = QueueAsyncRead(0, 100, m_buffer, path94.c_str(), 255, nullptr, nullptr, 0);
    // An id is sequence * 64 + slot, so a value of 4096 or more means that the sequence number is
    // at least 64.
    EXPECT_GE(id, 64 * 64);
    // A negative sector counts as its absolute value.
    int negative = QueueAsyncRead(-int(sector), 100, m_buffer + 4096, nullptr, 255, nullptr, nullptr, 0);
    // One call ends both requests, and their results can still be asked for by id afterwards. The
    // second read has its own destination at offset 4096, clear of the one that fails.
    CompleteAsyncReads(false);
    EXPECT_EQ(PollAsyncRead(id, nullptr), platform::kReadErrorOpen);
    EXPECT_EQ(PollAsyncRead(negative, nullptr), kAsyncReadDone);
    EXPECT_EQ(0, std::memcmp(m_buffer + 4096, m_small.data(), 100));
}

TEST_F(DeviceTest, SixtyFifthRequestFindsNoSlot) {
    platform::IopSetTransferStep(64);
    uint32_t sector = PackLookup("small.bin", PackQuery::Locate);
    std::vector<int> ids;
    // Nothing is polled while these are queued, so all 64 slots stay taken and the next request is
    // turned away.
    for (int i = 0; i < 64; ++i) {
        int id = QueueAsyncRead(int(sector), 64, m_buffer + 64 * i, nullptr, 255, nullptr, nullptr, 0);
        ASSERT_GE(id, 0);
        ids.push_back(id);
    }
    EXPECT_EQ(QueueAsyncRead(int(sector), 64, m_buffer, nullptr, 255, nullptr, nullptr, 0), kAsyncReadNoSlot);
    // The answer 1 means that requests are still under way, and 0 that none are left.
    EXPECT_EQ(PollAsyncReads(), 1);
    EXPECT_EQ(CompleteAsyncReads(false), 0);
    EXPECT_EQ(PollAsyncReads(), 0);
    for (int id : ids) EXPECT_EQ(PollAsyncRead(id, nullptr), kAsyncReadDone);
    // Finished requests no longer hold their slots, so a new one is accepted without any release
    // call.
    EXPECT_GE(QueueAsyncRead(int(sector), 64, m_buffer, nullptr, 255, nullptr, nullptr, 0), 0);
}

// The quotient of an id by 64 is its sequence number and the remainder its slot. With sequence 70
// the slot is 70 % 64 = 6 and the id 4486; the next read gets sequence 71, slot 7 and id 4551.
TEST_F(DeviceTest, IdsAreSlotPlusSequenceAndGoStaleWhenTheSlotIsReused) {
    uint32_t sector = PackLookup("small.bin", PackQuery::Locate);
    int first = QueueAsyncRead(int(sector), 100, m_buffer, nullptr, 255, nullptr, nullptr, 0);
    CompleteAsyncReads(false);
    uint32_t bytes = 0;
    EXPECT_EQ(PollAsyncRead(first, &bytes), kAsyncReadDone);
    EXPECT_EQ(bytes, 100u);
    int previous = first;
    for (int i = 0; i < 64; ++i) {
        int id = QueueAsyncRead(int(sector), 100, m_buffer, nullptr, 255, nullptr, nullptr, 0);
        EXPECT_EQ(id / 64, previous / 64 + 1) << "next sequence";
        EXPECT_EQ(id % 64, (id / 64) % 64) << "searched from the sequence's slot";
        previous = id;
        // Finishing each read before the next keeps the preferred slot free. With a read still
        // pending there, the slot would not have to match the sequence.
        CompleteAsyncReads(false);
    }
    // After 64 more reads the slot comes round again with a sequence 64 higher, so the old id no
    // longer matches what the slot holds and is answered as free.
    EXPECT_EQ(previous % 64, first % 64);
    EXPECT_EQ(PollAsyncRead(first, nullptr), kAsyncReadFree);
    EXPECT_EQ(PollAsyncRead(previous, nullptr), kAsyncReadDone);
    // 12345 is 192 * 64 + 57, a slot and sequence that do not belong together here, since sequence
    // 192 would start its search at slot 0.
    EXPECT_EQ(PollAsyncRead(12345, nullptr), kAsyncReadFree);
    EXPECT_EQ(PollAsyncRead(-1, nullptr), kAsyncReadFree);
}

TEST_F(DeviceTest, DataArrivesInStepsAndTheUnalignedTailAtCompletion) {
    platform::IopSetTransferStep(64);
    uint32_t sector = PackLookup("small.bin", PackQuery::Locate);
    // The filler makes bytes that the read has not touched visible, both between the steps and
    // behind the end of the data.
    std::memset(m_buffer, 0xEE, 128);
    Completion done;
    int id = QueueAsyncRead(int(sector), 100, m_buffer, nullptr, 255, RecordCompletion, &done, 0);
    uint32_t bytes = 0;
    // Each poll moves the transfer on by one step as well as reporting it. The first brings 64 of
    // the 100 bytes; the second brings the other 36 and finishes the request.
    EXPECT_EQ(PollAsyncRead(id, &bytes), kAsyncReadBusy);
    EXPECT_EQ(bytes, 64u);
    EXPECT_EQ(0, std::memcmp(m_buffer, m_small.data(), 64));
    EXPECT_EQ(m_buffer[64], 0xEE) << "the tail waits in the result record";
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(PollAsyncRead(id, &bytes), kAsyncReadDone);
    EXPECT_EQ(bytes, 100u);
    EXPECT_EQ(0, std::memcmp(m_buffer, m_small.data(), 100));
    EXPECT_EQ(m_buffer[100], 0xEE) << "nothing written past the file";
    // The callback runs once, at the end, and gets the destination as it was queued, not the place
    // where the last step stopped.
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.size, 100);
    EXPECT_EQ(done.destination, m_buffer);
}

// A read that cannot open its file is still accepted and still calls back, so callers waiting for
// the callback are not left hanging. The cause is found only through the id, the printed text and
// the disc-error flag.
TEST_F(DeviceTest, FailedReadCompletesWithSizeZeroAndReportsTheError) {
    Completion done;
    testing::internal::CaptureStdout();
    int id = QueueAsyncRead(0, 100, m_buffer, "cdrom0:\\NOT_THERE.BIN", 255, RecordCompletion, &done, 0);
    CompleteAsyncReads(false);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.size, 0);
    EXPECT_EQ(PollAsyncRead(id, nullptr), platform::kReadErrorOpen);
    EXPECT_NE(printed.find("PFS(_PackErrorCallback): Open/Read failure!\n"), std::string::npos);
    EXPECT_TRUE(PackDiscError());
}

TEST_F(DeviceTest, ServiceThreadAnswersTheIopsCalls) {
    // Calls 9 and 8: a value kept and given back.
    uint8_t word[4] = {0x78, 0x56, 0x34, 0x12};
    ASSERT_EQ(platform::IopCallEe(platform::kPackServerId, 9, word, 4, nullptr, 0), 0);
    uint8_t reply[4] = {};
    ASSERT_EQ(platform::IopCallEe(platform::kPackServerId, 8, nullptr, 0, reply, 4), 0);
    EXPECT_EQ(0, std::memcmp(reply, word, 4));
    // Disc errors raise and clear the flag; each prints its text.
    struct Case {
        int type;
        const char* text;
        bool flag;
    } cases[] = {
        {2, "PFS(_PackErrorCallback): Tray open!\n", true},
        {3, "PFS(_PackErrorCallback): Tray closed!\n", false},
        {1, "PFS(_PackErrorCallback): Open/Read failure!\n", true},
        {5, "PFS(_PackErrorCallback): Open/Read failure restored!\n", false},
        {4, "PFS(_PackErrorCallback): Wrong disk inserted!\n", false},
    };
    // The order matters because the flag carries over: types 2 and 1 raise it, and 3 and 5 clear
    // it again. Type 4 comes last, with the flag already down, and shows that it does not raise
    // it.
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        platform::IopRaiseDiscError(c.type);
        // The poll stays inside the capture, so that text printed while the error is being handled
        // is caught too.
        PollAsyncReads();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
        EXPECT_EQ(PackDiscError(), c.flag) << c.type;
    }
    EXPECT_TRUE(IsStreamModuleReady());
}

// The expected bytes are generated again from the size and seed used in SetUp, so both places must
// change together.
TEST_F(DeviceTest, StreamReadGoesThroughTheTable) {
    uint32_t sector = PackLookup("big.bin", PackQuery::Locate);
    int id = QueueStreamRead("big.bin", int(sector), 5000, m_buffer);
    ASSERT_GE(id, 0);
    CompleteAsyncReads(false);
    EXPECT_EQ(PollAsyncRead(id, nullptr), kAsyncReadDone);
    EXPECT_EQ(0, std::memcmp(m_buffer, PatternBytes(5000, 8).data(), 5000));
}

}  // namespace
