#pragma once
// The image-processing unit's manager: decode requests become jobs in a
// pending ring of 100; the head job runs while its input goes to the unit by
// DMA channel 4 (a movie's feeder supplies the blocks that follow) and its
// output leaves by channel 3 in chunks of at most 1,000,064 bytes; finished
// jobs wait in a done ring until the frame loop's Synchronise finishes them
// on the main thread. The unit's work is done by the host unit
// (platform/Ipu.h) when a command is written, so a run has ended when its
// run operation returns.
#include <cstdint>

class IPURGBBlockImage;

// A job of the unit (render/IPUJobs.h has the four kinds).
class IPUJob {
public:
    virtual ~IPUJob() = default;
    // On the main thread, once the job has ended.
    virtual void Finish() {}
    // Issues the job's commands and transfers.
    virtual void Run() = 0;

    // Where the job's output was sent (DMA form); 0 until a run registers one.
    uint32_t m_result = 0;
    uint32_t m_reserved = 0;
    // 0: the manager destroys the job once finished (or on Reset).
    int32_t m_keep = 0;
    // What the input came from, for the message when it cannot be decoded.
    const char* m_source = nullptr;
};

// A ring of 100 jobs. Head -1 is empty, tail -1 is full; both start at -1
// and 0.
class IPUJobRing {
public:
    static constexpr int kSize = 100;

    bool Empty() const { return m_head == -1; }
    bool Full() const { return m_tail == -1; }
    int Count() const;
    IPUJob* Head() const { return m_head == -1 ? nullptr : m_ring[m_head]; }
    // A push on a full ring would write outside it: it stops the program,
    // naming the ring.
    void Push(IPUJob* job, const char* ringName);
    IPUJob* Pop();

    int m_head = -1;
    int m_tail = 0;
    IPUJob* m_ring[kSize] = {};
};

// The next block of a streamed input: data (DMA-reachable memory) and its
// size in bytes; null data ends the stream.
using IPUFeeder = void (*)(const uint8_t** data, uint32_t* size, void* argument);

// A decode destination: the output pixel format and the image it goes to;
// direct: the macroblocks land in block order, else in raster order once the
// job is finished.
struct IPUDestination {
    int format = 0;
    uint8_t* output = nullptr;
    bool direct = false;
};

// Largest transfer of either channel, in bytes (62,504 quadwords).
constexpr uint32_t kIpuChunkBytes = 1000064;
// No place in video memory.
constexpr uint32_t kIpuNoGsAddress = 0xfbadff00u;

class IPUManager {
public:
    // The single instance: an object without fields, for the state is the
    // unit's.
    static IPUManager* m_pInstance;

    // Start-up: the handlers installed (disabled), the unit reset, the
    // packet buffer for block uploads made.
    static void Initialise();
    // Queues a job; a job that is the only pending one starts at once.
    static void Submit(IPUJob* job, int keep);
    // Once a frame: waits for all work and finishes the done jobs.
    static void Synchronise();
    // Abandons all work: unkept jobs are destroyed unfinished, kept ones are
    // left to their owners.
    static void Reset();

    // Decode requests. Formats: 0 (32-bit), 2 (16-bit) and 20 (4-bit
    // indexed); any other submits nothing. Without a feeder the input must
    // fit one transfer (kIpuChunkBytes): a larger one stops the program,
    // naming the source.
    static void DecodeImage(const uint8_t* input, uint32_t size, int width, int height, int format,
                            uint8_t* output, bool direct, const char* source = nullptr);
    static void DecodeImage(const uint8_t* input, uint32_t size, int width, int height,
                            const IPUDestination& destination, const char* source = nullptr);
    // Into an image record, with the movie's feeder (null: none); the input
    // may be null to go on with the stream the unit holds.
    static void DecodeImage(const uint8_t* input, uint32_t size, IPURGBBlockImage& image, IPUFeeder feeder,
                            void* argument, const char* source = nullptr);

    // One GS image transfer per 16 x 16 block of `columns` x `rows` blocks,
    // source blocks `sourceStride` bytes apart, sent on the GIF channel.
    static void UploadMacroblocks(const uint8_t* source, uint32_t gsByteAddress, int columns, int rows,
                                  int pixelFormat, uint32_t sourceStride);
    // Fills 1024 x 1024 pixels of local memory from address 0 with one
    // colour (the loading bar's removal paints the screen black with it).
    static void GsMemoryFill(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    // The state, for the jobs and tests.
    static IPUJobRing& Pending();
    static IPUJobRing& Done();
    // The jobs' side of the manager's transfer state.
    static void SetFed();
    static void SetFeeder(IPUFeeder feeder, void* argument);
    // Starts channel 3 for `bytes` of output to `address` (DMA form).
    static void RegisterOutput(uint32_t address, uint32_t bytes);
    static void WaitForOutput();
    static uint32_t OutputBytesRemaining();
};

// Quadwords of one 16 x 16 block by GS pixel format; 0 for an unknown one.
uint32_t MacroblockQuadwords(int pixelFormat);
