/*
 * Runs the image-processing unit's work as jobs that pass through two rings. A decode request
 * builds its jobs and submits them; with nothing else pending, a job runs inside the submit, has
 * its output checked and moves to the done ring, where Synchronise later finishes it. The DMA end
 * handlers share one state record with the jobs: one carries on the output chunk by chunk, the
 * other asks a feeder for more input. Initialise has to come first, and Synchronise must come
 * often enough that the done ring does not fill. Block uploads and a one-colour fill go to the GS
 * directly, outside the rings.
 */
#include "render/IPUManager.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/Ipu.h"
#include "render/FrameBuffer.h"
#include "render/IPUJobs.h"
#include "render/IPURGBBlockImage.h"
#include "render/View.h"

using namespace platform;

IPUManager* IPUManager::m_pInstance = nullptr;

namespace {

struct ManagerState {
    IPUJobRing pending;
    IPUJobRing done;
    int ipuActive = 0;
    int toActive = 0;
    int fromActive = 0;
    // The from-unit transfer: next destination, bytes still to come, busy.
    uint32_t outputAddress = 0;
    // Lowered when a chunk ends, not when it starts, so anything left after a run means the unit
    // produced less than the job registered.
    uint32_t remaining = 0;
    int busy = 0;
    IPUFeeder feeder = nullptr;
    void* feederArgument = nullptr;
    // Set once input has gone to the unit; cleared before each run and read after it to decide
    // whether to look for end markers.
    int fed = 0;
    uint8_t* packetBase = nullptr;
    uint8_t* packet = nullptr;
    uint32_t jobWords[3] = {};
    // -1 means not installed yet, which lets InstallHandlers be called repeatedly.
    int ipuHandler = -1;
    int fromHandler = -1;
    int toHandler = -1;
    // Keeps StartNext from entering itself when a job submits another.
    bool running = false;
};

// Built on the first call, so the order in which static objects are set up does not matter.
ManagerState& State() {
    static ManagerState state;
    return state;
}

// The clear command drops input still held by the unit, so the next decode begins with its own
// first bytes.
void ResetUnit() {
    IpuWriteCtrl(kIpuCtrlReset);
    IpuWriteCmd(kIpuCmdBclr);
    IpuWriteCtrl(0);
}

void ClearJobWords() {
    ManagerState& s = State();
    for (uint32_t& w : s.jobWords) w = 0;
}

// Counts off the chunk that just ended and starts the next. An output of 2,500,000 bytes goes as
// 1,000,064, 1,000,064 and 499,872 bytes: RegisterOutput starts the first, this handler the other
// two, and its third call finds nothing left and clears the busy flag.
int FromIpuEnd(int) {
    ManagerState& s = State();
    if (!s.fromActive) return 0;
    s.remaining -= s.remaining < kIpuChunkBytes ? s.remaining : kIpuChunkBytes;
    if (s.remaining) {
        const uint32_t chunk = s.remaining < kIpuChunkBytes ? s.remaining : kIpuChunkBytes;
        s.busy = 1;
        const uint32_t address = s.outputAddress;
        // Moved on before the start, so the state is already right if the transfer's end is
        // reported straight away.
        s.outputAddress += chunk;
        IpuDmaStart(kIpuFromChannel, address & kDmaAddressMask, (chunk + 15) >> 4);
    } else {
        s.busy = 0;
    }
    return 0;
}

// Runs when an input block has been sent. Without a feeder, or when the feeder gives null data, no
// transfer starts and the unit has to manage with what it holds.
int ToIpuEnd(int) {
    ManagerState& s = State();
    if (!s.toActive || s.feeder == nullptr) return 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    s.feeder(&data, &size, s.feederArgument);
    if (data) {
        s.fed = 1;
        IpuWriteCtrl(0);
        // A larger block is not sent: the decode then runs out of input and
        // stops, naming its source.
        if (size <= kIpuChunkBytes) IpuDmaStart(kIpuToChannel, DmaAddress(data), (size + 15) >> 4);
    }
    return 0;
}

void StartNext();

int IpuInterrupt(int) {
    ManagerState& s = State();
    if (!s.ipuActive) return 0;
    s.done.Push(s.pending.Pop(), "done");
    if (s.pending.Empty()) s.ipuActive = 0;
    else StartNext();
    return 0;
}

void InstallHandlers() {
    ManagerState& s = State();
    if (s.fromHandler == -1) s.fromHandler = AddDmacHandler(kIpuFromChannel, FromIpuEnd);
    if (s.toHandler == -1) s.toHandler = AddDmacHandler(kIpuToChannel, ToIpuEnd);
    if (s.ipuHandler == -1) s.ipuHandler = AddInterruptHandler(kIntcIpu, IpuInterrupt);
}

// The unit has done the head job's work by the time its run returns; what
// it could not do stops the program here, naming what the input came from.
void CheckJob(const IPUJob& job) {
    ManagerState& s = State();
    const char* source = job.m_source ? job.m_source : "an image";
    char message[320];
    // The unit's own error is tested first, because a failed decode can also leave output missing
    // and would otherwise be reported as a wrong size.
    if (IpuReadCtrl() & kIpuCtrlError) {
        std::snprintf(message, sizeof message, "IPU: cannot decode %s: %s", source, IpuErrorText());
        FatalErrorScreen(message);
    }
    if (s.remaining) {
        std::snprintf(message, sizeof message, "IPU: cannot decode %s: its picture is smaller than its size",
                      source);
        FatalErrorScreen(message);
    }
    if (IpuOutputPending()) {
        std::snprintf(message, sizeof message, "IPU: cannot decode %s: its picture is larger than its size", source);
        FatalErrorScreen(message);
    }
}

// Runs the pending jobs in order. A job submitted while another runs only
// queues; this loop runs it next.
void StartNext() {
    ManagerState& s = State();
    if (s.running) return;
    s.running = true;
    while (!s.pending.Empty()) {
        IPUJob* job = s.pending.Head();
        ClearJobWords();
        s.fed = 0;
        // The previous job's feeder must not supply this one; a job that streams sets its own
        // during its run.
        s.feeder = nullptr;
        s.feederArgument = nullptr;
        s.ipuActive = 0;
        DisableInterrupt(kIntcIpu);
        s.toActive = 0;
        DisableDmac(kIpuToChannel);
        job->Run();
        CheckJob(*job);
        if (s.fed) {
            // The stream's markers after a picture: a picture end is passed
            // over; the stream's end resets the unit.
            IpuWriteCmd(kIpuCmdFdec);
            // The first command only looks at the next 32 bits; the 32 added here steps over the
            // picture end, so that the look that follows sees what comes after it.
            if (IpuReadCmd() == ipu::kPictureEndCode) IpuWriteCmd(kIpuCmdFdec | 32);
            IpuWriteCmd(kIpuCmdFdec);
            if (IpuReadCmd() == ipu::kStreamEndCode) ResetUnit();
        }
        // The job leaves the pending ring only now, so during its run it still counts as pending.
        // It is not destroyed here: a later pack job may still read its output, and its finish is
        // yet to come.
        s.done.Push(s.pending.Pop(), "done");
    }
    s.running = false;
}

void ClearTransferState() {
    ManagerState& s = State();
    ClearJobWords();
    s.outputAddress = 0;
    s.remaining = 0;
    s.busy = 0;
    s.fed = 0;
    s.feeder = nullptr;
    s.feederArgument = nullptr;
    s.packet = s.packetBase;
}

// Only a feeder can supply a second block, so input without one has to go in a single transfer.
void CheckFitsOneTransfer(uint32_t size, const char* source) {
    if (size <= kIpuChunkBytes) return;
    char message[256];
    std::snprintf(message, sizeof message,
                  "IPU: %s is %u bytes, more than one transfer (%u) can send without a feeder",
                  source ? source : "an image", unsigned(size), unsigned(kIpuChunkBytes));
    FatalErrorScreen(message);
}

IPUDecodeJob* NewDecodeJob(const uint8_t* input, uint32_t size, int columns, int rows, bool rgb16,
                           const char* source) {
    auto* job = new IPUDecodeJob;
    job->m_input = input;
    job->m_inputSize = size;
    job->m_source = source;
    job->m_out.m_columns = columns;
    job->m_out.m_rows = rows;
    // A macroblock is 16 x 16 pixels: 256 x 2 = 512 bytes at 16 bits, 256 x 4 = 1024 at 32 bits.
    // One line of it is 32 or 64 bytes.
    job->m_out.m_bytesPerMacroblock = rgb16 ? 512 : 1024;
    job->m_out.m_bytesPerLine = rgb16 ? 32 : 64;
    job->m_out.m_pixelFormat = rgb16 ? kPsmCt16 : kPsmCt32;
    job->m_out.m_rgb16 = rgb16;
    return job;
}

// Keeps a plain pointer to the decode job, which must therefore have run and still exist when the
// pack runs. Half a byte a pixel gives 128 bytes a macroblock and 8 a line.
IPUPackJob* NewPackJob(const IPUDecodeJob* from, int columns, int rows, const char* source) {
    auto* job = new IPUPackJob;
    job->m_inputJob = from;
    job->m_source = source;
    job->m_out.m_columns = columns;
    job->m_out.m_rows = rows;
    job->m_out.m_bytesPerMacroblock = 128;
    job->m_out.m_bytesPerLine = 8;
    job->m_out.m_pixelFormat = kPsmT4;
    job->m_out.m_rgb16 = 0;
    return job;
}

}  // namespace

// A full ring has no tail to subtract, hence the separate case. Adding kSize covers a wrapped
// ring: head 98 and tail 3 give (3 - 98 + 100) % 100 = 5.
int IPUJobRing::Count() const {
    if (m_head == -1) return 0;
    if (m_tail == -1) return kSize;
    return (m_tail - m_head + kSize) % kSize;
}

void IPUJobRing::Push(IPUJob* job, const char* ringName) {
    if (m_tail == -1) {
        char message[128];
        std::snprintf(message, sizeof message, "IPU: the %s queue is full (%d jobs)", ringName, kSize);
        FatalErrorScreen(message);
    }
    m_ring[m_tail] = job;
    // The first job of an empty ring becomes its head. This has to precede the tail's step, which
    // would lose the slot just written.
    if (m_head == -1) m_head = m_tail;
    if (++m_tail == kSize) m_tail = 0;
    // The tail has caught up with the head, so no slot is free.
    if (m_tail == m_head) m_tail = -1;
}

IPUJob* IPUJobRing::Pop() {
    if (m_head == -1) return nullptr;
    IPUJob* job = m_ring[m_head];
    // In a full ring the slot about to be freed becomes the tail; it must be noted before the head
    // moves on. With head 5 and tail -1 the result is tail 5, head 6.
    if (m_tail == -1) m_tail = m_head;
    if (++m_head == kSize) m_head = 0;
    // The last job is out. The tail keeps its place, and the next push starts there.
    if (m_head == m_tail) m_head = -1;
    return job;
}

IPUJobRing& IPUManager::Pending() { return State().pending; }
IPUJobRing& IPUManager::Done() { return State().done; }

// Interrupts and channels are turned off before the handlers go in, so none can fire before the
// unit is reset.
void IPUManager::Initialise() {
    ManagerState& s = State();
    s.ipuActive = s.toActive = s.fromActive = 0;
    DisableInterrupt(kIntcIpu);
    DisableDmac(kIpuFromChannel);
    DisableDmac(kIpuToChannel);
    static IPUManager instance;
    m_pInstance = &instance;
    InstallHandlers();
    ResetUnit();
}

void IPUManager::Submit(IPUJob* job, int keep) {
    ManagerState& s = State();
    job->m_keep = keep;
    s.pending.Push(job, "pending");
    // A count of one means nothing else was waiting or running. From inside a running job the
    // count is at least two, and the loop in StartNext takes the new job up.
    if (s.pending.Count() == 1) StartNext();
}

void IPUManager::SetFed() { State().fed = 1; }

void IPUManager::SetFeeder(IPUFeeder feeder, void* argument) {
    ManagerState& s = State();
    s.feeder = feeder;
    s.feederArgument = argument;
    if (feeder == nullptr) return;
    // The handler ignores channel ends while this is 0, so it stays 0 until the handler and
    // channel are ready.
    s.toActive = 0;
    InstallHandlers();
    EnableDmac(kIpuToChannel);
    s.toActive = 1;
}

// Sends the first chunk; FromIpuEnd sends the rest. The destination must have room for all the
// bytes and stay valid until they have arrived. Zero bytes leave the state untouched.
void IPUManager::RegisterOutput(uint32_t address, uint32_t bytes) {
    ManagerState& s = State();
    if (bytes == 0) return;
    InstallHandlers();
    EnableDmac(kIpuFromChannel);
    s.fromActive = 1;
    s.remaining = bytes;
    const uint32_t chunk = bytes < kIpuChunkBytes ? bytes : kIpuChunkBytes;
    s.busy = 1;
    s.outputAddress = address + chunk;
    IpuDmaStart(kIpuFromChannel, address & kDmaAddressMask, (chunk + 15) >> 4);
}

void IPUManager::WaitForOutput() {
    // The host unit moves its output before a command returns: there is
    // never a transfer to wait for at the points the jobs ask.
}

uint32_t IPUManager::OutputBytesRemaining() { return State().remaining; }

void IPUManager::Synchronise() {
    ManagerState& s = State();
    if (!s.pending.Empty()) StartNext();
    SynchroniseGsPaths();
    // Jobs finish in the order they ran. A decode is thus destroyed before the pack that read from
    // it is finished, so a pack's finish must not touch its input job.
    while (!s.done.Empty()) {
        IPUJob* job = s.done.Head();
        job->Finish();
        if (job->m_keep == 0) delete job;
        // The pop comes after the delete, which is fine because it only moves indices and does not
        // look into the job.
        s.done.Pop();
    }
    ClearTransferState();
}

// Handlers are silenced and the transfers stopped before the jobs go, so nothing writes to a
// buffer whose job has been destroyed.
void IPUManager::Reset() {
    ManagerState& s = State();
    DisableInterrupt(kIntcIpu);
    s.ipuActive = 0;
    DisableDmac(kIpuFromChannel);
    s.fromActive = 0;
    DisableDmac(kIpuToChannel);
    s.toActive = 0;
    IpuDmaStop();
    ResetUnit();
    for (IPUJobRing* ring : {&s.pending, &s.done})
        while (!ring->Empty()) {
            IPUJob* job = ring->Pop();
            if (job->m_keep == 0) delete job;
        }
    ClearTransferState();
}

void IPUManager::DecodeImage(const uint8_t* input, uint32_t size, int width, int height, int format,
                             uint8_t* output, bool direct, const char* source) {
    IPUDestination d;
    d.format = format;
    d.output = output;
    d.direct = direct;
    DecodeImage(input, size, width, height, d, source);
}

void IPUManager::DecodeImage(const uint8_t* input, uint32_t size, int width, int height,
                             const IPUDestination& destination, const char* source) {
    // Whole macroblocks only: a width of 650 gives 40 columns, and the last 10 pixels are not
    // counted.
    const int columns = width >> 4, rows = height >> 4;
    if (destination.format != kPsmCt32 && destination.format != kPsmCt16 && destination.format != kPsmT4) return;
    CheckFitsOneTransfer(size, source);
    if (destination.format == kPsmT4) {
        // There is no direct decode to 4 bits: the picture is decoded to 32 bits first, with no
        // destination set, and the pack reads that job's output. The decode must be submitted
        // first.
        IPUDecodeJob* decode = NewDecodeJob(input, size, columns, rows, false, source);
        IPUPackJob* pack = NewPackJob(decode, columns, rows, source);
        pack->m_out.m_outputImage = destination.output;
        pack->m_out.m_direct = destination.direct;
        Submit(decode, 0);
        Submit(pack, 0);
        return;
    }
    IPUDecodeJob* job = NewDecodeJob(input, size, columns, rows, destination.format == kPsmCt16, source);
    job->m_out.m_outputImage = destination.output;
    job->m_out.m_direct = destination.direct;
    Submit(job, 0);
}

// The image is held by pointer and must live until Synchronise has finished the job. One 4-bit
// picture takes three places in the done ring, so 33 of them fill 99 of its 100 places.
void IPUManager::DecodeImage(const uint8_t* input, uint32_t size, IPURGBBlockImage& image, IPUFeeder feeder,
                             void* argument, const char* source) {
    const int format = image.m_pixelFormat;
    if (format != kPsmCt32 && format != kPsmCt16 && format != kPsmT4) return;
    if (input && feeder == nullptr) CheckFitsOneTransfer(size, source);
    const int columns = image.m_widthBlocks, rows = image.m_heightBlocks;
    if (format == kPsmT4) {
        auto* table = new IPUSetColourTableJob;
        // Copied, so the job does not depend on the image's table after this call.
        std::memcpy(table->m_table, image.m_colourTable, sizeof table->m_table);
        IPUDecodeJob* decode = NewDecodeJob(input, size, columns, rows, false, source);
        decode->m_feeder = feeder;
        decode->m_feederArgument = argument;
        IPUPackJob* pack = NewPackJob(decode, columns, rows, source);
        pack->m_out.m_image = &image;
        Submit(table, 0);
        Submit(decode, 0);
        Submit(pack, 0);
        return;
    }
    IPUDecodeJob* job = NewDecodeJob(input, size, columns, rows, format == kPsmCt16, source);
    job->m_feeder = feeder;
    job->m_feederArgument = argument;
    job->m_out.m_image = &image;
    Submit(job, 0);
}

// 256 pixels times the bits of a pixel, over 128: 24 bits give 48 quadwords, 4 bits give 8.
uint32_t MacroblockQuadwords(int pixelFormat) {
    switch (pixelFormat) {
    case kPsmCt32: case kPsmZ32: return 64;
    case kPsmCt24: case kPsmZ24: return 48;
    case kPsmCt16: case kPsmCt16s: case kPsmZ16: case kPsmZ16s: return 32;
    case kPsmT8: case kPsmT8h: return 16;
    case kPsmT4: case kPsmT4hl: case kPsmT4hh: return 8;
    default: return 0;
    }
}

// Builds one 128-byte entry per block and sends them as a single chain. The chain points at the
// source pixels without copying them, so they must be DMA-reachable and unchanged until the call
// returns.
void IPUManager::UploadMacroblocks(const uint8_t* source, uint32_t gsByteAddress, int columns, int rows,
                                   int pixelFormat, uint32_t sourceStride) {
    ManagerState& s = State();
    const uint32_t quads = MacroblockQuadwords(pixelFormat);
    const uint32_t blocks = uint32_t(columns) * uint32_t(rows);
    if (blocks == 0 || quads == 0) return;
    // The host sends the chain before SendGifChain returns, so the packet
    // lives for this upload only: no buffer is held for the rare upload.
    s.packetBase = static_cast<uint8_t*>(MallocAligned(64, size_t(blocks) * 128));
    s.packet = s.packetBase;
    uint8_t* start = s.packet;
    // The GS counts buffer width in units of 64 pixels: 40 columns are 640 pixels, or 10. Narrow
    // images, such as 3 columns, would give 0 and are raised to 1.
    uint32_t width = uint32_t(columns) * 16 >> 6;
    if (width == 0) width = 1;
    uint8_t* entry = s.packet;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            entry = s.packet;
            std::memset(entry, 0, 128);
            // Six quadwords follow this tag: the register GIF tag, its four registers and the
            // IMAGE tag. The reference at 112 then brings in the pixels, which makes eight
            // quadwords, or 128 bytes.
            WriteU64LE(entry, uint64_t(kDmaTagCnt | 6));
            gsword::PutAdTag(entry + 16, 4);
            gsword::PutAd(entry + 32, kGsRegBitbltbuf,
                          uint64_t((gsByteAddress >> 8) & 0x3FFF) << 32 | uint64_t(width & 0x3F) << 48 |
                              uint64_t(pixelFormat & 0x3F) << 56);
            gsword::PutAd(entry + 48, kGsRegTrxpos, uint64_t(c * 16) << 32 | uint64_t(r * 16) << 48);
            gsword::PutAd(entry + 64, kGsRegTrxreg, uint64_t(16) | uint64_t(16) << 32);
            gsword::PutAd(entry + 80, kGsRegTrxdir, 0);
            // IMAGE GIF tag: NLOOP, EOP, FLG 2.
            WriteU64LE(entry + 96, uint64_t(quads) | uint64_t(1) << 15 | uint64_t(2) << 58);
            WriteU64LE(entry + 112, uint64_t(kDmaTagRef | quads) | uint64_t(DmaAddress(source)) << 32);
            source += sourceStride;
            s.packet += 128;
        }
    // The last reference ends the chain.
    WriteU32LE(entry + 112, quads);
    SynchroniseGsPaths();
    SendGifChain(DmaAddress(start));
    Free(s.packetBase);
    s.packetBase = s.packet = nullptr;
}

// Draws one sprite over the area. It leaves the frame, depth, scissor and test registers of
// context 1 as set here, so later drawing must set its own.
void IPUManager::GsMemoryFill(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    constexpr uint32_t kQuads = 11;
    auto* packet = static_cast<uint8_t*>(MallocAligned(64, 240));
    std::memset(packet, 0, 240);
    gsword::PutAdTag(packet, 10);
    const uint32_t depthPage = View::m_instance.m_depthPage;
    gsword::PutAd(packet + 16, kGsRegPrmodecont, 1);
    gsword::PutAd(packet + 32, kGsRegFrame_1, uint64_t(1024 / 64) << 16 | uint64_t(kPsmCt32) << 24);
    gsword::PutAd(packet + 48, kGsRegZbuf_1, depthPage | uint64_t(kPsmZ24 & 0xF) << 24 | gsword::kZbufZmsk);
    gsword::PutAd(packet + 64, kGsRegXyoffset_1, 0);
    gsword::PutAd(packet + 80, kGsRegScissor_1, uint64_t(1024) << 16 | uint64_t(1024) << 48);
    gsword::PutAd(packet + 96, kGsRegTest_1, 0x30000);
    gsword::PutAd(packet + 112, kGsRegPrim, kGsSprite);
    gsword::PutAd(packet + 128, kGsRegRgbaq,
                  uint64_t(red) | uint64_t(green) << 8 | uint64_t(blue) << 16 | uint64_t(alpha) << 24 |
                      uint64_t(std::bit_cast<uint32_t>(1.0f)) << 32);
    gsword::PutAd(packet + 144, kGsRegXyz2, 0);
    // Vertex coordinates carry four fraction bits, so 1024 pixels are written as 16384.
    gsword::PutAd(packet + 160, kGsRegXyz2, uint64_t(1024 * 16) | uint64_t(1024 * 16) << 16);
    SynchroniseGsPaths();
    SendGifChain(DmaAddress(packet), kQuads);
    // The packet may be freed only after the GIF channel has read it.
    SynchroniseGsPaths();
    Free(packet);
}
