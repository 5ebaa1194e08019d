/*
 * Drives file load requests from creation to their end against a small pack that is written and
 * mounted for the test, checking state, loaded bytes and streaming calls on the way. A request is
 * polled until the streams stop, its wait runs out or the caller forces it, and then until the
 * read ends. The bytes land in the caller's buffer or in one of two scratch regions taken
 * alternately. Test hooks count pauses and resumes in one global, so the tests can check that
 * streaming is resumed once per request, whether it finishes, fails, is cancelled or is deleted
 * early.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera/cutscene/FileLoadRequest.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "tests/core/DiscFixture.h"
#include "tools/xmlc/XmlCompiler.h"

namespace file_load_request_test {

struct Streaming {
    bool playing = true;
    int pauses = 0;
    int resumes = 0;
};
Streaming gStreaming;
bool IsPaused() { return !gStreaming.playing; }
// Only counts the call and leaves playing set, so a request goes on waiting until a test clears
// the flag itself.
void Pause() { ++gStreaming.pauses; }
void Resume() { ++gStreaming.resumes; }
const FileLoadRequest::StreamingHooks kHooks = {IsPaused, Pause, Resume};

std::vector<uint8_t> Compiled(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return void and cannot be used
    // in a function with a result.
    EXPECT_TRUE(xmlc::CompileText(text, "doc.xml", ".", bytes, error)) << error;
    return bytes;
}

// Polls until the request is over; the read is served by the file service.
void Finish(FileLoadRequest& request) {
    // The bound keeps a request that never completes from hanging the run. Leaving the loop
    // therefore does not prove success, and callers check the state themselves.
    for (int i = 0; i < 100000 && !request.Poll(false); ++i) {
    }
}

class FileLoadRequestTest : public testing::Test {
protected:
    void SetUp() override {
        // The global outlives each test, so counts left by an earlier one would break the exact
        // comparisons.
        gStreaming = Streaming{};
        FileLoadRequest::SetStreamingHooks(&kHooks);
        // The sizes are chosen around the 64-byte rounding of scratch reads and the 92160-byte
        // region: big.pcl is one byte too long for an empty region, while b.pcl fits but leaves
        // too little room for c.pcl.
        m_files = {{"part/a.pcl", PatternBytes(3000, 1)},
                   {"part/b.pcl", PatternBytes(70000, 2)},
                   {"part/c.pcl", PatternBytes(40000, 3)},
                   {"part/big.pcl", PatternBytes(92161, 4)},
                   {"ai/setpieces.cml", Compiled("<SetPieces><Kick id=\"3\"/></SetPieces>")}};
        m_disc.WritePack(m_files);
        m_disc.Mount();
        FileLoadRequest::CreateScratch();
        m_buffer = MallocAligned(64, 8192);
    }
    void TearDown() override {
        FileLoadRequest::DestroyScratch();
        FileLoadRequest::SetStreamingHooks(nullptr);
        Free(m_buffer);
    }
    DiscFixture m_disc;
    std::vector<PackSourceFile> m_files;
    void* m_buffer = nullptr;
};

TEST_F(FileLoadRequestTest, WaitsHundredTwentyPollsForTheStreamsThenReadsAnyway) {
    FileLoadRequest* request = FileLoadRequest::Create("part/a.pcl", m_buffer);
    EXPECT_EQ(gStreaming.pauses, 1);
    for (int i = 0; i < FileLoadRequest::kStreamPolls; ++i) {
        EXPECT_FALSE(request->Poll(false));
        ASSERT_EQ(request->GetState(), FileLoadRequest::kWaitingForStreams) << "poll " << i;
    }
    // The wait has used up its kStreamPolls polls with the streams still playing, so this next one
    // starts the read regardless.
    EXPECT_FALSE(request->Poll(false));
    EXPECT_EQ(request->GetState(), FileLoadRequest::kReading);
    Finish(*request);
    EXPECT_EQ(request->GetState(), FileLoadRequest::kDone);
    EXPECT_EQ(request->GetSize(), 3000);
    EXPECT_EQ(0, std::memcmp(m_buffer, m_files[0].data.data(), 3000));
    EXPECT_EQ(gStreaming.resumes, 1);
    delete request;
    // Completion already resumed streaming, so the destructor must not do it a second time.
    EXPECT_EQ(gStreaming.resumes, 1);
}

TEST_F(FileLoadRequestTest, ReadsOnceTheStreamsStopOrAtOnceWhenForced) {
    FileLoadRequest* waiting = FileLoadRequest::Create("part/a.pcl", m_buffer);
    EXPECT_FALSE(waiting->Poll(false));
    EXPECT_EQ(waiting->GetPollsLeft(), FileLoadRequest::kStreamPolls - 1);
    gStreaming.playing = false;
    waiting->Poll(false);
    EXPECT_EQ(waiting->GetState(), FileLoadRequest::kReading);
    Finish(*waiting);
    delete waiting;

    // Only the flag is restored. The counters run on, which is why the final count is two, one for
    // each request.
    gStreaming.playing = true;
    FileLoadRequest* forced = FileLoadRequest::Create("part/a.pcl", m_buffer);
    forced->Poll(true);
    EXPECT_EQ(forced->GetState(), FileLoadRequest::kReading);
    Finish(*forced);
    EXPECT_EQ(forced->GetState(), FileLoadRequest::kDone);
    delete forced;
    EXPECT_EQ(gStreaming.resumes, 2);
}

TEST_F(FileLoadRequestTest, ScratchReadsTakeTheRegionsInTurn) {
    FileLoadRequest* a = FileLoadRequest::Create("part/a.pcl", nullptr);
    a->Poll(true);
    FileLoadRequest* b = FileLoadRequest::Create("part/b.pcl", nullptr);
    b->Poll(true);
    Finish(*a);
    Finish(*b);
    EXPECT_EQ(a->GetScratchRegion(), 0);
    EXPECT_EQ(b->GetScratchRegion(), 1);
    EXPECT_EQ(a->GetBuffer(), FileLoadRequest::ScratchStart());
    EXPECT_EQ(b->GetBuffer(), FileLoadRequest::ScratchStart() + FileLoadRequest::kScratchRegionBytes);
    // Scratch sizes are rounded up to 64 bytes: 3000 becomes 47 * 64 = 3008. The same file read
    // into a caller's buffer reports 3000.
    EXPECT_EQ(a->GetSize(), 3008);
    EXPECT_EQ(FileLoadRequest::ScratchFill(0), 3008u);
    EXPECT_EQ(0, std::memcmp(b->GetBuffer(), m_files[1].data.data(), 70000));
    // Both regions hold a clip: a third read waits for one to be freed.
    EXPECT_FALSE(FileLoadRequest::IsScratchRegionFree());
    FileLoadRequest::FreeScratchRegion(0);
    EXPECT_TRUE(FileLoadRequest::IsScratchRegionFree());
    // The turn has come back to region 0, which was just freed, so this clip starts at the
    // beginning of the scratch again.
    FileLoadRequest* c = FileLoadRequest::Create("part/c.pcl", nullptr);
    c->Poll(true);
    Finish(*c);
    EXPECT_EQ(c->GetBuffer(), FileLoadRequest::ScratchStart());
    EXPECT_EQ(0, std::memcmp(c->GetBuffer(), m_files[2].data.data(), 40000));
    delete a;
    delete b;
    delete c;
}

TEST_F(FileLoadRequestTest, AFileThatDoesNotFitItsScratchRegionStopsNamingIt) {
    // Alone too big for a region, and too big for the room a region has left.
    EXPECT_EXIT(FileLoadRequest::Create("part/big.pcl", nullptr)->Poll(true), testing::ExitedWithCode(1),
                "part/big.pcl \\(92224 bytes\\) does not fit scratch region 0 \\(92160 bytes left\\)");
    // The exit check above ran in a child process, so the parent's turn has not moved and this
    // read still takes region 0.
    FileLoadRequest* b = FileLoadRequest::Create("part/b.pcl", nullptr);
    b->Poll(true);
    Finish(*b);
    FileLoadRequest* a = FileLoadRequest::Create("part/a.pcl", nullptr);
    a->Poll(true);
    Finish(*a);
    // After region 1 went to a.pcl the turn is back at region 0, where b.pcl takes 70000 rounded
    // up to 70016 bytes. That leaves 92160 - 70016 = 22144, too few for 40000.
    EXPECT_EXIT(FileLoadRequest::Create("part/c.pcl", nullptr)->Poll(true), testing::ExitedWithCode(1),
                "part/c.pcl \\(40000 bytes\\) does not fit scratch region 0 \\(22144 bytes left\\)");
    delete a;
    delete b;
}

TEST_F(FileLoadRequestTest, DeletingAWaitingOrReadingRequestResumesStreamingOnce) {
    delete FileLoadRequest::Create("part/a.pcl", m_buffer);
    EXPECT_EQ(gStreaming.resumes, 1);

    // In flight: the delete waits for the read, so it cannot land in a
    // buffer given back afterwards.
    FileLoadRequest* reading = FileLoadRequest::Create("part/b.pcl", nullptr);
    reading->Poll(true);
    ASSERT_EQ(reading->GetState(), FileLoadRequest::kReading);
    // Kept because the request is gone by the time the bytes are compared; the scratch memory
    // itself lasts until TearDown.
    void* into = reading->GetBuffer();
    delete reading;
    EXPECT_EQ(gStreaming.resumes, 2);
    EXPECT_EQ(0, std::memcmp(into, m_files[1].data.data(), 70000));

    FileLoadRequest* cancelled = FileLoadRequest::Create("part/a.pcl", m_buffer);
    cancelled->Cancel();
    EXPECT_EQ(cancelled->GetState(), FileLoadRequest::kIdle);
    delete cancelled;
    // Cancel followed by delete adds a single resume between them.
    EXPECT_EQ(gStreaming.resumes, 3);
}

TEST_F(FileLoadRequestTest, TheDocumentIsParsedOnce) {
    FileLoadRequest* request = FileLoadRequest::Create("ai/setpieces.cml", m_buffer);
    // Before the read has finished there is nothing to parse, so the result is null.
    EXPECT_EQ(request->GetDocument(), nullptr);
    request->Poll(true);
    Finish(*request);
    XmlFile* document = request->GetDocument();
    ASSERT_NE(document, nullptr);
    // The same pointer on a second call shows that the parsed document is kept, not built again.
    EXPECT_EQ(request->GetDocument(), document);
    ASSERT_NE(document->RootNode(), nullptr);
    EXPECT_STREQ(document->RootNode()->NodeName(), "SetPieces");
    delete request;
}

// A pack whose files are read by path, with nothing beside it: every read
// fails.
TEST(FileLoadRequestFailure, AFailedReadEndsTheRequestAndResumesStreaming) {
    // No fixture here, so the hooks, counters, disc and buffer are set up by hand. The scratch is
    // not needed, as the request gets its own buffer.
    gStreaming = Streaming{};
    FileLoadRequest::SetStreamingHooks(&kHooks);
    DiscFixture disc;
    PackWriterOptions options;
    options.kind = 'X';
    disc.WritePack({{"gone.pcl", PatternBytes(300, 9)}}, options);
    disc.Mount();
    void* buffer = MallocAligned(64, 512);
    // Keeps whatever the failing read prints out of the test log; the captured text is dropped.
    testing::internal::CaptureStdout();
    FileLoadRequest* request = FileLoadRequest::Create("gone.pcl", buffer);
    request->Poll(true);
    Finish(*request);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(request->GetState(), FileLoadRequest::kFailed);
    // Poll returns false for a failed request, so its result alone cannot tell failure from a read
    // still under way; GetState can.
    EXPECT_TRUE(request->Poll(false) == false);
    EXPECT_EQ(gStreaming.resumes, 1);
    EXPECT_EQ(request->GetDocument(), nullptr);
    delete request;
    EXPECT_EQ(gStreaming.resumes, 1);
    Free(buffer);
    FileLoadRequest::SetStreamingHooks(nullptr);
}

}  // namespace file_load_request_test
