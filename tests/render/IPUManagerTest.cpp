// The image-processing unit's manager and its jobs: the two rings, runs in
// order, output in chunks, the finishes (ready flag, upload, raster copy),
// Reset, and the stops for what cannot be decoded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/Ipu.h"
#include "render/IPUJobs.h"
#include "render/IPUManager.h"
#include "render/IPURGBBlockImage.h"

namespace i_p_u_manager_test {

using namespace platform;
// The chip's format, not the texture code's name of the same value, when
// both are in view.
using platform::kPsmCt32;

// RGBA pixels whose values stay inside a byte, so no cast wraps: red lies in 20 to 210, green in
// 20 to 200, blue in 50 to 210. phase moves the red and green waves only. Alpha is 0x80
// throughout.
std::vector<uint8_t> Picture(int w, int h, int phase) {
    std::vector<uint8_t> p(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * w + x) * 4];
            q[0] = uint8_t(40 + 150.0 * x / w + 20 * std::sin((y + phase) * 0.3));
            q[1] = uint8_t(110 + 90 * std::sin((x + 2 * y + phase) * 0.05));
            q[2] = uint8_t(50 + 160.0 * y / h);
            q[3] = 0x80;
        }
    return p;
}

// An encoded stream in arena memory.
struct Stream {
    // The allocation is rounded up to whole quadwords with a zeroed tail, while size keeps the
    // real length: 50 bytes occupy 64, and size stays 50.
    Stream(const std::vector<uint8_t>& bytes) : size(uint32_t(bytes.size())) {
        data = static_cast<uint8_t*>(MallocAligned(128, (size + 15) & ~15u));
        std::memset(data, 0, (size + 15) & ~15u);
        std::memcpy(data, bytes.data(), size);
    }
    ~Stream() { Free(data); }
    uint8_t* data;
    uint32_t size;
};

// The result is built directly in the caller's object, so the destructor that frees the data runs
// once.
Stream Encoded(int w, int h, int phase = 0) {
    const std::vector<uint8_t> p = Picture(w, h, phase);
    return Stream(ipu::EncodeIntraStream({p.data()}, w, h, {}));
}

// Aligned output memory, zeroed first so that bytes a decode never reaches read as 0 rather than
// as leftovers.
struct Buffer {
    explicit Buffer(size_t n) : size(n), p(static_cast<uint8_t*>(MallocAligned(128, n))) { std::memset(p, 0, n); }
    ~Buffer() { Free(p); }
    size_t size;
    uint8_t* p;
};

// A job that records what happens to it.
struct Log {
    std::vector<std::string> events;
};
// Each call the manager makes, and the destruction itself, becomes a line in the shared log, so
// one list shows the order across several jobs. A job given submitInRun submits that other job
// from inside its own Run.
class RecordingJob : public IPUJob {
public:
    RecordingJob(Log* log, std::string name, IPUJob* submitInRun = nullptr)
        : m_log(log), m_name(std::move(name)), m_submitInRun(submitInRun) {}
    ~RecordingJob() override { m_log->events.push_back(m_name + " destroyed"); }
    void Run() override {
        m_log->events.push_back(m_name + " runs");
        if (m_submitInRun) {
            IPUManager::Submit(m_submitInRun, 0);
            // The count is taken after the nested Submit returns, so it shows whether that call
            // ran the other job or left it queued.
            m_log->events.push_back(m_name + " submitted; pending " +
                                    std::to_string(IPUManager::Pending().Count()));
        }
    }
    void Finish() override { m_log->events.push_back(m_name + " finished"); }

private:
    Log* m_log;
    std::string m_name;
    IPUJob* m_submitInRun;
};

class IPUManagerTest : public testing::Test {
protected:
    // The manager is static and outlives a test, so Reset at both ends keeps one test's jobs out
    // of the next.
    void SetUp() override {
        IPUManager::Initialise();
        IPUManager::Reset();
    }
    void TearDown() override { IPUManager::Reset(); }
};

// -1 serves as the mark at both ends: a head of -1 means empty, a tail of -1 means full. That lets
// all 100 slots be used and still tells a full ring from an empty one.
TEST_F(IPUManagerTest, RingsFillToTailMinusOneAndEmptyToHeadMinusOne) {
    IPUJobRing ring;
    EXPECT_EQ(ring.m_head, -1);
    EXPECT_EQ(ring.m_tail, 0);
    std::vector<RecordingJob> jobs;
    Log log;
    // Without the reserve, growth would relocate the jobs, and each destroyed original would add a
    // line to the log.
    jobs.reserve(100);
    for (int i = 0; i < 100; ++i) jobs.emplace_back(&log, "j");
    for (int i = 0; i < 100; ++i) ring.Push(&jobs[size_t(i)], "test");
    EXPECT_EQ(ring.m_tail, -1);
    EXPECT_EQ(ring.Count(), 100);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ring.Pop(), &jobs[size_t(i)]);
    EXPECT_EQ(ring.m_head, -1);
    EXPECT_EQ(ring.Count(), 0);
    // A 101st push would write outside the ring.
    for (int i = 0; i < 100; ++i) ring.Push(&jobs[size_t(i)], "pending");
    // The exit is checked in a child process, so the full ring of this process is untouched. The
    // message carries the name handed to Push, here "pending".
    EXPECT_EXIT(ring.Push(&jobs[0], "pending"), testing::ExitedWithCode(1), "IPU: the pending queue is full \\(100 jobs\\)");
}

TEST_F(IPUManagerTest, AJobStartsAtOnceAndOneSubmittedWhileItRunsOnlyQueues) {
    Log log;
    // Both jobs come from new because they are submitted with 0: the manager destroys them itself.
    auto* second = new RecordingJob(&log, "second");
    auto* first = new RecordingJob(&log, "first", second);
    IPUManager::Submit(first, 0);
    // "pending 2" is the running job plus the one just submitted: a job stays in the pending ring
    // until its run is over. "second runs" comes after that line, so the nested Submit did not
    // start it.
    const std::vector<std::string> ran = {"first runs", "first submitted; pending 2", "second runs"};
    EXPECT_EQ(log.events, ran);
    // Submit came back only after both jobs had run, yet neither is finished: they wait in the
    // done ring for Synchronise.
    EXPECT_TRUE(IPUManager::Pending().Empty());
    EXPECT_EQ(IPUManager::Done().Count(), 2);
    IPUManager::Synchronise();
    // Synchronise finishes and destroys one job before it touches the next, in the order they ran.
    const std::vector<std::string> all = {"first runs",      "first submitted; pending 2", "second runs",
                                          "first finished",  "first destroyed",            "second finished",
                                          "second destroyed"};
    EXPECT_EQ(log.events, all);
}

TEST_F(IPUManagerTest, ResetDestroysUnkeptJobsUnfinishedAndLeavesKeptOnes) {
    Log log;
    // Submitted with 1, this job remains the caller's, so it can live on the stack. Submitted with
    // 0 it would be deleted by the manager.
    RecordingJob kept(&log, "kept");
    IPUManager::Submit(&kept, 1);
    IPUManager::Submit(new RecordingJob(&log, "unkept"), 0);
    IPUManager::Reset();
    // Reset drops the unkept job without "finished". The list is compared before the kept job
    // leaves scope and logs its own destruction.
    const std::vector<std::string> events = {"kept runs", "unkept runs", "unkept destroyed"};
    EXPECT_EQ(log.events, events);
    EXPECT_TRUE(IPUManager::Done().Empty());
}

// The unit's own output for a stream, macroblock order.
std::vector<uint8_t> UnitMacroblocks(const Stream& s, int w, int h, int format) {
    // A macroblock is 16 x 16 = 256 pixels: 512 bytes in the 16-bit format 2, 1024 at 32 bits. A
    // 32 x 16 image in format 2 takes 2 x 512 = 1024 bytes.
    Buffer out(size_t(w / 16) * (h / 16) * (format == 2 ? 512 : 1024));
    // With true the macroblocks stay in the order of the unit; the raster test passes false to
    // have them rearranged into rows.
    IPUManager::DecodeImage(s.data, s.size, w, h, format, out.p, true, "stream");
    IPUManager::Synchronise();
    return std::vector<uint8_t>(out.p, out.p + out.size);
}

TEST_F(IPUManagerTest, ADirectDecodeDeliversItsMacroblocksInOrder) {
    const Stream s = Encoded(64, 64);
    const std::vector<uint8_t> mbs = UnitMacroblocks(s, 64, 64, 0);
    ASSERT_EQ(mbs.size(), 16u * 1024);
    // Each macroblock is its part of the picture: compare block by block.
    const std::vector<uint8_t> p = Picture(64, 64, 0);
    for (int m = 0; m < 16; ++m) {
        double err = 0;
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) {
                // Macroblock 5, pixel 18 is column 1, row 1 of the macroblocks and (2, 1) inside,
                // so picture pixel (18, 17).
                const int x = (m % 4) * 16 + i % 16, y = (m / 4) * 16 + i / 16;
                err += std::abs(int(mbs[size_t(m) * 1024 + size_t(i) * 4 + size_t(c)]) - int(p[(size_t(y) * 64 + x) * 4 + size_t(c)]));
            }
        // The mean over 256 pixels x 3 components, alpha left out. The codec is lossy, so the
        // bound is an average error and not equality.
        EXPECT_LT(err / 768, 4.0) << "macroblock " << m;
    }
}

// A raster row is 32 pixels x 2 = 64 bytes and a macroblock row is 32 bytes. Macroblock one
// therefore starts at byte 32, and its second row at 64 + 32 = 96.
TEST_F(IPUManagerTest, TheRasterCopyOfASixteenBitImagePutsMacroblockOneAtBytes32And96) {
    const Stream s = Encoded(32, 16);
    const std::vector<uint8_t> mbs = UnitMacroblocks(s, 32, 16, 2);
    Buffer raster(32 * 16 * 2);
    IPUManager::DecodeImage(s.data, s.size, 32, 16, 2, raster.p, false, "stream");
    IPUManager::Synchronise();
    EXPECT_EQ(std::memcmp(raster.p + 32, &mbs[512], 32), 0);
    EXPECT_EQ(std::memcmp(raster.p + 96, &mbs[512 + 32], 32), 0);
    EXPECT_EQ(std::memcmp(raster.p, &mbs[0], 32), 0);
    // Bytes 992 to 1023 are the end of the raster, so the copy has to reach its last row.
    EXPECT_EQ(std::memcmp(raster.p + 15 * 64 + 32, &mbs[512 + 15 * 32], 32), 0);
}

// The flag stays 0 after DecodeImage and turns 1 only in Synchronise, so a reader of the pixels
// must wait for it. The pixels remain in macroblock order.
TEST_F(IPUManagerTest, ARecordDecodeSetsItsReadyFlagAndUploadsNothing) {
    const Stream s = Encoded(32, 32);
    const std::vector<uint8_t> mbs = UnitMacroblocks(s, 32, 32, 0);
    IPURGBBlockImage image(32, 32, 0);
    IPUManager::DecodeImage(s.data, s.size, image, nullptr, nullptr, "stream");
    EXPECT_EQ(image.m_ready, 0);
    // Taken after the decode, so that transfers of the decode itself stay out of the comparison
    // and only those begun by Synchronise would show.
    const uint64_t sends = DmaTransfersStarted();
    IPUManager::Synchronise();
    EXPECT_EQ(image.m_ready, 1);
    EXPECT_EQ(DmaTransfersStarted(), sends);
    EXPECT_EQ(std::memcmp(image.m_pixels, mbs.data(), mbs.size()), 0);
}

// At namespace scope because the handler is a plain function that receives nothing but an int.
int gChannel3Ends = 0;
int CountChannel3(int) { return ++gChannel3Ends, 0; }

TEST_F(IPUManagerTest, OutputLargerThanOneTransferIsDrainedInChunks) {
    // 512 x 512 at 32 bits: 1,048,576 bytes, one chunk of 1,000,064 and one
    // of 48,512.
    const Stream s = Encoded(512, 512);
    Buffer out(512 * 512 * 4);
    gChannel3Ends = 0;
    // Each ended transfer on the unit's output channel calls the handler, so the count equals the
    // number of chunks.
    const int id = AddDmacHandler(kIpuFromChannel, CountChannel3);
    IPUManager::DecodeImage(s.data, s.size, 512, 512, 0, out.p, true, "stream");
    // The output is fully drained when DecodeImage returns, before any Synchronise.
    EXPECT_EQ(IPUManager::OutputBytesRemaining(), 0u);
    // Removed before the count is checked, so later transfers cannot call it.
    RemoveDmacHandler(kIpuFromChannel, id);
    EXPECT_EQ(gChannel3Ends, 2);
    IPUManager::Synchronise();
    // The last macroblock arrived whole: its bottom-right pixel is the
    // picture's, within the codec's error.
    const std::vector<uint8_t> p = Picture(512, 512, 0);
    // Pixel (511, 511) is the last one in macroblock order as well as in raster order, so it needs
    // no remapping.
    const uint8_t* last = out.p + out.size - 4;
    const uint8_t* want = &p[p.size() - 4];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(last[c], want[c], 8);
}

TEST_F(IPUManagerTest, AFourBitRequestPacksTheDecodedPictureThroughTheColourTable) {
    // Four flat quadrants in the first four greys of the table.
    const uint8_t greys[4] = {16, 96, 160, 240};
    std::vector<uint8_t> p(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* q = &p[size_t(y * 16 + x) * 4];
            // Each quadrant is 8 x 8: pixel (9, 3) gets greys[0 * 2 + 1] = 96.
            q[0] = q[1] = q[2] = greys[(y / 8) * 2 + x / 8];
            q[3] = 0x80;
        }
    const Stream s(ipu::EncodeIntraStream({p.data()}, 16, 16, {}));
    // DMA reaches the colour table: the image lives in the heap.
    auto holder = std::make_unique<IPURGBBlockImage>(16, 16, 20);
    IPURGBBlockImage& image = *holder;
    for (int i = 0; i < 16; ++i) {
        // The table holds five bits a component, so 16, 96, 160 and 240 become 2, 12, 20 and 30,
        // still four distinct greys. Entry 1 is 12 | 12 << 5 | 12 << 10 | 0x8000 = 0xB18C, stored
        // low byte first. The red entries lie far from any grey, so no pixel should pick them.
        const int g = i < 4 ? greys[i] >> 3 : 0;
        const uint16_t c = uint16_t(i < 4 ? (g | g << 5 | g << 10 | 0x8000) : 31);  // the rest pure red
        image.m_colourTable[i * 2] = uint8_t(c);
        image.m_colourTable[i * 2 + 1] = uint8_t(c >> 8);
    }
    IPUManager::DecodeImage(s.data, s.size, image, nullptr, nullptr, "stream");
    IPUManager::Synchronise();
    ASSERT_EQ(image.m_ready, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t b = image.m_pixels[(y * 16 + x) / 2];
            // Two pixels share a byte, the even column in the low four bits: pixel (9, 0) is the
            // high half of byte 4 and must be index 1.
            const int index = x % 2 ? b >> 4 : b & 15;
            EXPECT_EQ(index, (y / 8) * 2 + x / 8) << x << "," << y;
        }
}

TEST_F(IPUManagerTest, AnUploadPutsEveryBlockInPlaceInVideoMemory) {
    const Stream s = Encoded(32, 32);
    const std::vector<uint8_t> mbs = UnitMacroblocks(s, 32, 32, 0);
    // The sink goes in after the reference decode and stays until Synchronise is done, since the
    // upload belongs to the finish of the job.
    SetDmaSink(&GsSink());
    Gs().Reset();
    auto* job = new IPUDecodeJob;
    job->m_input = s.data;
    job->m_inputSize = s.size;
    // Two by two macroblocks make the 32 x 32 picture.
    job->m_out.m_columns = 2;
    job->m_out.m_rows = 2;
    // A byte address: ReadPixel below wants 256-byte blocks, so 0x40000 becomes block 1024.
    job->m_out.m_gsAddress = 0x40000;
    IPUManager::Submit(job, 0);
    IPUManager::Synchronise();
    SetDmaSink(nullptr);
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 256; i += 17) {
            const uint32_t x = uint32_t((m % 2) * 16 + i % 16), y = uint32_t((m / 2) * 16 + i / 16);
            const uint32_t want = uint32_t(mbs[size_t(m) * 1024 + size_t(i) * 4]) |
                                  uint32_t(mbs[size_t(m) * 1024 + size_t(i) * 4 + 1]) << 8 |
                                  uint32_t(mbs[size_t(m) * 1024 + size_t(i) * 4 + 2]) << 16 | 0x80u << 24;
            EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt32, 0x40000 / 256, 1, x, y), want) << m << " " << i;
        }
}

TEST_F(IPUManagerTest, WhatCannotBeDecodedStopsNamingItsSource) {
    const Stream good = Encoded(32, 16);
    // The first 48 bytes, whole quadwords, so the stream ends cleanly in memory but in the middle
    // of the picture.
    Stream cut(std::vector<uint8_t>(good.data, good.data + 48));
    Buffer out(4096);
    EXPECT_EXIT(IPUManager::DecodeImage(cut.data, cut.size, 32, 16, 0, out.p, true, "pictures/cut.ipu"),
                testing::ExitedWithCode(1), "IPU: cannot decode pictures/cut.ipu: stream ends inside a picture");
    // A picture smaller than its stated size.
    EXPECT_EXIT(IPUManager::DecodeImage(good.data, good.size, 32, 32, 0, out.p, true, "pictures/small.ipu"),
                testing::ExitedWithCode(1), "IPU: cannot decode pictures/small.ipu: its picture is smaller than its size");
    // One quadword over the limit: 1,000,064 + 16 = 1,000,080. The message names the stated size.
    EXPECT_EXIT(IPUManager::DecodeImage(good.data, kIpuChunkBytes + 16, 32, 16, 0, out.p, true, "pictures/big.ipu"),
                testing::ExitedWithCode(1), "IPU: pictures/big.ipu is 1000080 bytes, more than one transfer");
}

}  // namespace i_p_u_manager_test

namespace i_p_u_manager_test {

TEST_F(IPUManagerTest, ABlockImagePlacesItsBlocksInAWiderBufferThroughItsUpload) {
    const Stream s = Encoded(32, 32, 5);
    auto image = std::make_unique<IPURGBBlockImage>(32, 32, 0);
    IPUManager::DecodeImage(s.data, s.size, *image, nullptr, nullptr, "stream");
    IPUManager::Synchronise();
    SetDmaSink(&GsSink());
    Gs().Reset();
    // Places the image at (100, 40); the buffer address and the width of 640 pixels come with
    // BuildUpload.
    image->BuildBlockChain(100, 40);
    SendGifChain(image->BuildUpload(true, 0x2000 * 8, 640));
    SetDmaSink(nullptr);
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 256; i += 37) {
            const uint8_t* p = image->m_pixels + size_t(m) * 1024 + size_t(i) * 4;
            const uint32_t want = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            // Macroblock 3, pixel 37 lands on (100 + 16 + 5, 40 + 16 + 2) = (121, 58). The width
            // 10 given to ReadPixel is 640 / 64.
            const uint32_t x = uint32_t(100 + (m % 2) * 16 + i % 16), y = uint32_t(40 + (m / 2) * 16 + i / 16);
            EXPECT_EQ(Gs().Memory().ReadPixel(kPsmCt32, 0x2000 * 8 / 256, 10, x, y), want) << m << " " << i;
        }
}

}  // namespace i_p_u_manager_test
