/*
 * Runs queued background reads, whole-file loads and pool loads against a small pack on a test
 * disc. The main fixture writes five files of known bytes, mounts the disc and provides three
 * aligned buffers. Requests pass Record as their completion, which logs path and size in two
 * global vectors; tests call WaitForRequests before they compare these logs or the buffers. A
 * second fixture mounts a pack that lists a file whose read fails, to check how failures are
 * reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DiscFixture.h"
#include "core/Device.h"
#include "core/MemPool.h"
#include "core/FileSystem.h"
#include "core/Keyboard.h"

namespace {

// Record appends to both vectors together, so entry i of each belongs to the same completion.
std::vector<std::string> gOrder;
std::vector<int> gSizes;

// Storing the path as a std::string keeps the log valid however long the caller's pointer lives. A
// size of 0 marks a read that failed.
void Record(void*, const char* path, int size) {
    gOrder.push_back(path);
    gSizes.push_back(size);
}

class FileSystemTest : public testing::Test {
protected:
    void SetUp() override {
        gOrder.clear();
        gSizes.clear();
        // All five sizes differ, so a logged size alone tells which file completed. The 1005 bytes
        // of the keyboard file are deliberately no multiple of ten.
        m_files = {{"a.bin", PatternBytes(3000, 1)},
                   {"b.bin", PatternBytes(200, 2)},
                   {"c.bin", PatternBytes(5000, 3)},
                   {"config/stadiums.cml", PatternBytes(77, 4)},
                   {"keyboard/American.kbdt", PatternBytes(1005, 5)}};
        m_disc.WritePack(m_files);
        m_disc.Mount();
        // 8192 bytes hold the largest file, 5000, and also the 64 pieces of 64 bytes that some
        // tests read into one buffer. The alignment of 64 matters, as a read into an unaligned
        // buffer is refused.
        for (int i = 0; i < 3; ++i) m_buffers[i] = MallocAligned(64, 8192);
    }
    void TearDown() override {
        // Waiting comes before freeing, because a request still queued, for example after a failed
        // ASSERT, could write into released memory.
        FileSystem::WaitForRequests();
        for (void* b : m_buffers) Free(b);
    }
    DiscFixture m_disc;
    std::vector<PackSourceFile> m_files;
    void* m_buffers[3] = {};
};

TEST_F(FileSystemTest, RequestsCompleteInKeyOrder) {
    uint32_t a = PackLookup("a.bin", PackQuery::Sector);
    uint32_t b = PackLookup("b.bin", PackQuery::Sector);
    uint32_t c = PackLookup("c.bin", PackQuery::Sector);
    // The sector is the key that orders the queue. These two checks make sure the pack really lays
    // the files out as a, b, c; otherwise the order expected below would prove nothing.
    ASSERT_LT(a, b);
    ASSERT_LT(b, c);
    // Queued with no read active (the first read is refused while the table
    // is taken): keys c, a, b are read a, b, c.
    std::vector<int> hogs;
    // Sixty-four small reads fill the table, so the first request cannot start before the other
    // two have joined it. They write to buffer 2 and leave buffer 1, whose bytes are compared at
    // the end, alone.
    for (int i = 0; i < 64; ++i) hogs.push_back(QueueAsyncRead(int(a), 64, static_cast<uint8_t*>(m_buffers[2]) + 64 * (i % 64), nullptr, 255, nullptr, nullptr, 0));
    ASSERT_EQ(FileSystem::ReadAsync("c.bin", m_buffers[0], Record), 1);
    ASSERT_EQ(FileSystem::ReadAsync("a.bin", m_buffers[1], Record), 1);
    ASSERT_EQ(FileSystem::ReadAsync("b.bin", m_buffers[2], Record), 1);
    EXPECT_EQ(FileSystem::RequestCount(), 3);
    // Finishing the filler reads gives the waiting requests room in the table.
    CompleteAsyncReads(false);
    FileSystem::WaitForRequests();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"a.bin", "b.bin", "c.bin"}));
    EXPECT_EQ(gSizes, (std::vector<int>{3000, 200, 5000}));
    EXPECT_EQ(0, std::memcmp(m_buffers[1], m_files[0].data.data(), 3000));
}

TEST_F(FileSystemTest, FullTableOfUnpolledReadsStillFrees) {
    // Nothing but the file layer polls: a refused head must complete the
    // reads that hold the table, or it waits for ever.
    uint32_t a = PackLookup("a.bin", PackQuery::Sector);
    for (int i = 0; i < 64; ++i)
        ASSERT_GE(QueueAsyncRead(int(a), 64, static_cast<uint8_t*>(m_buffers[2]) + 64 * i, nullptr, 255, nullptr, nullptr, 0), 0);
    ASSERT_EQ(FileSystem::ReadAsync("b.bin", m_buffers[0], Record), 1);
    // The bound of 1000 frames turns a stuck queue into a failed check on the next line instead of
    // an endless loop.
    for (int frame = 0; frame < 1000 && FileSystem::RequestCount() > 0; ++frame) FileSystem::Update();
    EXPECT_EQ(FileSystem::RequestCount(), 0);
    FileSystem::WaitForRequests();
    EXPECT_EQ(gSizes, std::vector<int>{200});
    EXPECT_EQ(0, std::memcmp(m_buffers[0], m_files[1].data.data(), 200));
}

TEST_F(FileSystemTest, HeadWhoseSlotWasReusedCompletesWithItsSize) {
    // Whole-file reads complete the head's read too, and enough of them hand
    // its slot to a later request before the head is polled.
    ASSERT_EQ(FileSystem::ReadAsync("a.bin", m_buffers[0], Record), 1);
    // Seventy loads are more than the 64 reads that fill the table. They go to buffer 1, so the
    // head's data in buffer 0 stays intact, and the head must report its own 3000 bytes and not
    // the 200 of a later read.
    for (int i = 0; i < 70; ++i) ASSERT_EQ(LoadFile_func(nullptr, "b.bin", m_buffers[1]), 200);
    FileSystem::WaitForRequests();
    EXPECT_EQ(gSizes, std::vector<int>{3000});
    EXPECT_EQ(0, std::memcmp(m_buffers[0], m_files[0].data.data(), 3000));
}

TEST_F(FileSystemTest, SmallerKeyQueuedWhileTheHeadIsReadComesRightAfterIt) {
    ASSERT_EQ(FileSystem::ReadAsync("b.bin", m_buffers[0], Record), 1);  // read starts at once
    ASSERT_EQ(FileSystem::ReadAsync("c.bin", m_buffers[1], Record), 1);
    ASSERT_EQ(FileSystem::ReadAsync("a.bin", m_buffers[2], Record), 1);
    FileSystem::WaitForRequests();
    // The read of b is not interrupted for the smaller key of a. Sorting applies to the requests
    // still waiting, where a passes c although it was queued later.
    EXPECT_EQ(gOrder, (std::vector<std::string>{"b.bin", "a.bin", "c.bin"}));
    EXPECT_EQ(FileSystem::RequestCount(), 0);
}

TEST_F(FileSystemTest, RefusedRequestsQueueNothing) {
    // A path absent from the pack and a null completion are both answered with 0, where an
    // accepted request gives 1.
    EXPECT_EQ(FileSystem::ReadAsync("none.bin", m_buffers[0], Record), 0);
    EXPECT_EQ(FileSystem::ReadAsync("a.bin", m_buffers[0], nullptr), 0);
    EXPECT_EQ(FileSystem::RequestCount(), 0);
}

TEST_F(FileSystemTest, KeyboardLayoutUsesItsOwnLoader) {
    ASSERT_EQ(FileSystem::ReadAsync("keyboard/American.kbdt", m_buffers[0], Record), 1);
    FileSystem::WaitForRequests();
    EXPECT_TRUE(gOrder.empty()) << "the caller's completion is replaced";
    // The layout loader keeps the pointer to the caller's buffer and makes no copy, so the buffer
    // must outlive the use of the table.
    EXPECT_EQ(KeyboardLayoutTable(), m_buffers[0]);
    EXPECT_EQ(KeyboardLayoutEntryCount(), 100);
}

TEST_F(FileSystemTest, LoadIntoPoolTakesRoundedRoomFromTheTypesPool) {
    FileSystem::Enable(FileSystem::LOAD_TYPE_0);
    FileSystem::Enable(FileSystem::LOAD_TYPE_4);
    EXPECT_EQ(FileSystem::PoolSize(FileSystem::LOAD_TYPE_0), 256u * 1024);
    EXPECT_EQ(FileSystem::PoolSize(FileSystem::LOAD_TYPE_4), 512u * 1024);
    // a.bin is in the pack, but LoadIntoPool takes no completion from the caller and this file
    // type has none of its own. The next line is the reverse: a known type, but no such file.
    EXPECT_EQ(FileSystem::LoadIntoPool("a.bin", FileSystem::LOAD_TYPE_0), 0) << "no built-in completion";
    EXPECT_EQ(FileSystem::LoadIntoPool("none.kbdt", FileSystem::LOAD_TYPE_0), 0);
    EXPECT_EQ(FileSystem::LoadIntoPool("keyboard/American.kbdt", FileSystem::LOAD_TYPE_0), 1);
    FileSystem::WaitForRequests();
    EXPECT_EQ(KeyboardLayoutEntryCount(), 100);
    // The comparison is done before the pool is disabled, because the layout table lies in the
    // pool's memory.
    EXPECT_EQ(0, std::memcmp(KeyboardLayoutTable(), m_files[4].data.data(), 1005));
    FileSystem::Disable(FileSystem::LOAD_TYPE_4);
    FileSystem::Disable(FileSystem::LOAD_TYPE_0);
    EXPECT_FALSE(FileSystem::IsEnabled(FileSystem::LOAD_TYPE_0));
}

TEST_F(FileSystemTest, ExistsAndSizes) {
    struct Case {
        const char* path;
        bool exists;
    } cases[] = {{"config/stadiums.xml", true}, {"CONFIG\\Stadiums.XML", true}, {"config/stadiums.cml", true},
                 {"config/other.xml", false},   {"a.bin", true},                 {"a.xml", false}};
    for (const Case& c : cases) EXPECT_EQ(FileSystem::FileExists(c.path), c.exists) << c.path;
    // 200 bytes rounded up to a multiple of 64 give 4 * 64 = 256. A negative alignment leaves the
    // size as it is, and a missing file has size 0.
    EXPECT_EQ(FileSystem::GetFileSize("b.bin", 64), 256u);
    EXPECT_EQ(FileSystem::GetFileSize("b.bin", -3), 200u);
    EXPECT_EQ(FileSystem::GetFileSize("none.bin", 64), 0u);
}

TEST_F(FileSystemTest, WholeFileForms) {
    int size = 0;
    // The type of the third argument picks the form: with an int* the function allocates the
    // buffer, returns it and stores the size, while with a void* it fills the given buffer and
    // returns the size.
    void* loaded = LoadFile_func(nullptr, "c.bin", &size);
    EXPECT_EQ(size, 5000);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(loaded) % 64, 0u);
    EXPECT_EQ(0, std::memcmp(loaded, m_files[2].data.data(), 5000));
    Free(loaded);
    EXPECT_EQ(LoadFile_func(nullptr, "b.bin", m_buffers[0]), 200);
    EXPECT_EQ(0, std::memcmp(m_buffers[0], m_files[1].data.data(), 200));
    // With a caller's buffer a missing file gives 0, whereas the allocating form ends the program.
    EXPECT_EQ(LoadFile_func(nullptr, "none.bin", m_buffers[0]), 0);

    void* buffer = nullptr;
    int id = LoadFileAligned("a.bin", &size, &buffer, true);
    EXPECT_EQ(size, 3000);
    uint32_t bytes = 0;
    // Size and buffer are set as soon as the call returns, but the contents may be compared only
    // after the read is reported done.
    while (!IsAsyncReadDone(id, &bytes)) {
    }
    EXPECT_EQ(bytes, 3000u);
    EXPECT_EQ(0, std::memcmp(buffer, m_files[0].data.data(), 3000));
    Free(buffer);
}

TEST_F(FileSystemTest, ReadThatCannotStartFinishesAsAFailure) {
    // An unaligned buffer is refused for good: the request must not wait for ever.
    testing::internal::CaptureStdout();
    // Eight bytes past a 64-byte boundary breaks the alignment. The request is still accepted with
    // 1; the refusal comes when its read is started, and then shows as a message and a size of 0.
    ASSERT_EQ(FileSystem::ReadAsync("b.bin", static_cast<uint8_t*>(m_buffers[0]) + 8, Record), 1);
    FileSystem::WaitForRequests();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("FileSystem: read of b.bin refused (-5)"), std::string::npos);
    EXPECT_EQ(gSizes, std::vector<int>{0});
}

// A pack whose files are read by path finds nothing on the disc beside it:
// every read fails.
class FailingReadsTest : public testing::Test {
protected:
    // The pack still lists gone.bin, so lookups succeed and requests are accepted; the failure
    // appears only when the data is read.
    void SetUp() override {
        PackWriterOptions options;
        options.kind = 'X';
        m_disc.WritePack({{"gone.bin", PatternBytes(300, 9)}}, options);
        m_disc.Mount();
    }
    DiscFixture m_disc;
};

TEST_F(FailingReadsTest, AsyncCompletionSeesSizeZero) {
    // This fixture does not empty the logs, so sizes left by earlier tests would spoil the
    // comparison.
    gSizes.clear();
    void* buffer = MallocAligned(64, 512);
    testing::internal::CaptureStdout();
    ASSERT_EQ(FileSystem::ReadAsync("gone.bin", buffer, Record), 1);
    FileSystem::WaitForRequests();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(gSizes, std::vector<int>{0});
    Free(buffer);
}

TEST_F(FailingReadsTest, WholeFileReadStopsNamingTheFile) {
    // The expected text is a regular expression, so the brackets around the error code are
    // escaped. Each statement runs in a child process, which leaves the buffer allocated below
    // valid here until it is freed.
    EXPECT_EXIT(LoadFile_func(nullptr, "gone.bin"), testing::ExitedWithCode(1), "LoadFile_func: read of gone.bin failed \\(-2\\)");
    void* buffer = MallocAligned(64, 512);
    EXPECT_EXIT(LoadFile_func(nullptr, "gone.bin", buffer), testing::ExitedWithCode(1), "LoadFile_func: read of gone.bin failed");
    // This name is not in the pack at all, so the message tells of a failed lookup and not of a
    // failed read.
    EXPECT_EXIT(LoadFile_func(nullptr, "missing.bin"), testing::ExitedWithCode(1), "LoadFile_func: file not found: missing.bin");
    int size = 0;
    void* out = nullptr;
    EXPECT_EXIT(LoadFileAligned("missing.bin", &size, &out, true), testing::ExitedWithCode(1), "LoadFileAligned: file not found: missing.bin");
    Free(buffer);
}

}  // namespace
