/*
 * Plays a movie file full screen and returns when it has ended or been skipped. MainLoop reads the
 * file into a ring and demultiplexes it into a video input ring and a sound ring; DecodeStep turns
 * the video into pictures in five slots, and the blank handler shows them field by field. The
 * steps run in turn on one thread, with Yield decoding and then waiting for a blank when nothing
 * moved. The handlers reach the player through gActive, so it must be set while they are in use.
 * Finish drains the queue, and Close gives back the memory and the hardware.
 */
#include "gfx/MoviePlayer.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/ScratchPad.h"
#include "core/VSyncInts.h"
#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "platform/Gs.h"
#include "platform/GsRegs.h"
#include "platform/Ipu.h"
#include "platform/ProgramStream.h"
#include "platform/SoundBlockTransfer.h"
#include "platform/VBlank.h"
#include "render/FrameBuffer.h"
#include "render/IPUManager.h"
#include "render/View.h"

// A name without a device goes to host0, and devices other than cdrom0 keep their path as given.
// On cdrom0 the path takes the disc's form: cdrom0:/movies/intro.pss becomes
// cdrom0:\MOVIES\INTRO.PSS;1, and a version already present is kept.
MovieFileName MoviePlayerFileName(const std::string& name) {
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return {"host0:" + name, false};
    const std::string device = name.substr(0, colon);
    std::string path = name.substr(colon + 1);
    if (device != "cdrom0") return {device + ":" + path, false};
    for (char& c : path) {
        if (c == '/') c = '\\';
        else if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    if (path.find(';') == std::string::npos) path += ";1";
    return {device + ":" + path, true};
}

namespace {

using namespace platform;

constexpr int kSlots = 5;
// Five reads of 64 KiB; it must stay a whole multiple of kReadBytes for reads to fit without
// wrapping.
constexpr uint32_t kReadRingBytes = 327680;
constexpr uint32_t kReadBytes = 65536;
// Past the read ring's end: the bytes that wrap to its start are copied
// here, so a packet that wraps is demultiplexed in one piece.
constexpr uint32_t kReadRingSpare = 65600;
constexpr uint32_t kInputBlocks = 256;
constexpr uint32_t kInputBlockBytes = 2048;
// 524288 bytes, a multiple of both the 2048-byte block and the 16-byte quadword, so neither is
// split by the ring's end.
constexpr uint32_t kInputRingBytes = kInputBlocks * kInputBlockBytes;
constexpr int kStampEntries = 512;
constexpr uint32_t kAudioRingBytes = 49152;
constexpr uint32_t kIopAudioBytes = 24576;
constexpr uint32_t kAudioUnit = 1024;
constexpr uint32_t kScratchBytes = 16384;
constexpr int kOpenAttempts = 11;
constexpr int kMaxWidth = 720;
constexpr int kMaxHeight = 512;
// Blanks without any progress before a stream that cannot go on is called
// damaged (five seconds at 50 Hz).
constexpr int kStallBlanks = 250;

// Where the fields and the picture live in video memory: two field buffers
// 768 x 256 (720 used), then the picture as a texture.
constexpr uint32_t kFieldWidth = 768;
constexpr uint32_t kFieldLines = 256;
constexpr uint32_t kFieldBytes = kFieldWidth * kFieldLines * 4;
// Each field buffer takes 786432 bytes, so the texture starts at 1572864.
constexpr uint32_t kTextureAddress = 2 * kFieldBytes;

// kInputSeen replaces only kRunning, so packets that arrive after a stop request do not cancel it.
enum DecoderState { kRunning = 0, kStopRequested = 1, kInputSeen = 2, kEnded = 3 };
// The decoder takes a slot from kFree to kReady; the blank handler takes it through
// kFirstFieldShown back to kFree.
enum SlotState : uint32_t { kFree = 0, kFirstFieldShown = 1, kReady = 2 };

// The time stamps of one video packet, with the range of stream bytes it filled: from start up to,
// but not including, start + length.
struct Stamp {
    int64_t pts = pss::kNoTimeStamp;
    int64_t dts = pss::kNoTimeStamp;
    uint64_t start = 0;
    uint32_t length = 0;
};

// Shared by the player and its handlers and kept after the player is deleted, so LastMoviePlayback
// can return it.
MoviePlaybackReport gReport;
int (*gVolumeSource)() = nullptr;

// The handlers are plain functions and find their player here; while it is null they do nothing.
class MoviePlayer* gActive = nullptr;

[[noreturn]] void MovieFatal(const std::string& name, const char* what) {
    char message[384];
    std::snprintf(message, sizeof message, "movie %s: %s", name.c_str(), what);
    FatalErrorScreen(message);
}

class MoviePlayer {
public:
    explicit MoviePlayer(const char* name) : m_name(name) {}
    int Run(MovieSkipCallback skip);
    void SetSavedScratch(uint32_t address) { m_savedScratch = address; }

    static void BlankStart(int);
    static int InputEnd(int);

private:
    bool Initialise();
    bool Open();
    void Close();
    int MainLoop(MovieSkipCallback skip);
    void Finish();

    uint32_t ReadFile(uint8_t* into, uint32_t bytes);
    bool ReadStep();
    bool DemultiplexStep();
    bool TakePacket(const pss::Packet& p);
    bool TakeVideo(const pss::Packet& p);
    bool TakeAudio(const pss::Packet& p);
    void PumpAudio();
    void StartAudio();
    void StopAudio();
    void StartDisplay();
    bool StartConditionsMet() const;
    // The decode thread's work up to its next wait; true when it did any.
    bool DecodeStep();
    bool ReadSequenceHeader();
    void DecodePicture();
    void BuildDisplayPackets();
    // Runs the decode thread, then waits for a blank when nothing moved.
    void Yield(bool progress);

    // Takes a running offset in the video stream, not a ring position; the same holds for the
    // written, fed and consumed counts.
    uint8_t InputByte(uint64_t at) const { return m_inputRing[at % kInputRingBytes]; }
    // Until the stream is flushed only whole 2048-byte blocks may go to the unit: 5000 bytes
    // written allow 4096.
    uint64_t FedLimit() const {
        return m_flushed ? m_inputWritten : m_inputWritten / kInputBlockBytes * kInputBlockBytes;
    }
    // The block the unit is reading counts as used in full. With 10000 bytes written and 3000
    // consumed, the consumed count rounds down to 2048 and 524288 - 7952 = 516336 bytes are free.
    uint32_t InputFree() const {
        return kInputRingBytes - uint32_t(m_inputWritten - m_inputConsumed / kInputBlockBytes * kInputBlockBytes);
    }
    void KickInput();
    void PushInput(const uint8_t* bytes, uint32_t size);

    uint8_t* FieldPacket(int slot, int field) const {
        return m_packets + (size_t(slot) * 2 + size_t(field)) * m_fieldPacketBytes;
    }
    void ShowField(int buffer);
    void SendSlotPacket(int slot, int field);
    void TransferEnd();

    std::string m_name;
    // Work memory.
    uint8_t* m_pictures = nullptr;
    uint8_t* m_packets = nullptr;
    uint8_t* m_readRing = nullptr;
    uint8_t* m_inputRing = nullptr;
    uint8_t* m_audioRing = nullptr;
    Stamp* m_stamps = nullptr;
    uint32_t m_savedScratch = 0;

    // The file.
    int m_fd = -1;
    bool m_disc = false;
    uint32_t m_fileSize = 0;
    // Bytes not yet read from the file; m_toDemultiplex also counts those waiting in the read
    // ring, so it reaches the end later.
    uint32_t m_fileLeft = 0;
    uint32_t m_toDemultiplex = 0;
    uint32_t m_readWrite = 0;
    // Bytes waiting in the read ring. Their start is not stored but worked out as the write offset
    // less this count.
    uint32_t m_readCount = 0;
    // Set when a packet found no room, which tells a full ring apart from a packet cut short by
    // the end of the file.
    bool m_refused = false;

    // The unit's input: bytes of the video stream written, handed to the
    // unit's channel, and read by the unit's commands.
    uint64_t m_inputWritten = 0;
    uint64_t m_inputFed = 0;
    uint64_t m_inputConsumed = 0;
    bool m_flushed = false;
    int m_inputHandler = -1;
    int m_stampCount = 0;
    int m_stampIndex = 0;

    // The decoder.
    int m_state = kRunning;
    bool m_haveSequence = false;
    // No more pictures will be decoded, though the queue may still hold some to show.
    bool m_decodeDone = false;
    int m_width = 0;
    int m_height = 0;
    int m_pictureCount = 0;
    bool m_packetsBuilt = false;

    // The picture queue.
    uint32_t m_slotPixelBytes = 0;
    uint32_t m_fieldPacketBytes = 0;
    uint32_t m_slotState[kSlots] = {};
    int m_slotPicture[kSlots] = {};
    int m_readIndex = 0;
    int m_writeIndex = 0;
    // Counts a picture until its second field has been handled, so one that is half shown still
    // counts.
    int m_readyCount = 0;
    // The slot whose second field has just gone up, or -1; TransferEnd acts once for each one set.
    int m_doneSlot = -1;
    bool m_showing = false;
    // Stays set once the display has begun, while m_showing is cleared again at the end to quiet
    // the blank handler.
    bool m_started = false;

    // The sound.
    bool m_audioEnabled = false;
    int m_volume = 0;
    uint8_t m_audioHeader[pss::kAudioHeaderBytes] = {};
    uint32_t m_audioHeaderBytes = 0;
    bool m_audioSeen = false;
    uint32_t m_audioWrite = 0;
    uint32_t m_audioCount = 0;
    uint8_t* m_iopAudio = nullptr;
    uint32_t m_iopWrite = 0;
    // Counts the first fill only; once the sound plays, room is measured from the play position
    // instead.
    uint32_t m_iopFilled = 0;
    bool m_audioPlaying = false;

    int m_idleBlanks = 0;
    uint64_t m_firstBlank = 0;
};

// ------------------------------------------------------------------ display

uint64_t FrameWord(uint32_t address) {
    // The register counts the base address in steps of 8192 bytes, so the second field buffer at
    // 786432 is 96. The width is in units of 64 pixels.
    return uint64_t(address / 8192) | uint64_t(kFieldWidth / 64) << 16 | uint64_t(kPsmCt32) << 24;
}

// Texture sizes are given as powers of two, rounded up: 640 gives 10 and 448 gives 9.
int Log2Ceil(int v) {
    int n = 0;
    while ((1 << n) < v) ++n;
    return n;
}

void MoviePlayer::ShowField(int buffer) {
    const uint32_t address = uint32_t(buffer) * kFieldBytes;
    // The middle 640 of the 720 pixels drawn, each field line shown twice.
    const uint64_t dispfb = uint64_t(address / 8192) | uint64_t(kFieldWidth / 64) << 9 |
                            uint64_t(kPsmCt32) << 15 | uint64_t((kMaxWidth - 640) / 2) << 32;
    // The width is magnified 4 times and the height twice, so 640 x 256 pixels fill 2560 clocks by
    // 512 lines.
    const uint64_t display = uint64_t(kGsDisplayOriginX) | uint64_t(kGsDisplayOriginY) << 12 | uint64_t(3) << 23 |
                             uint64_t(1) << 27 | uint64_t(640 * 4 - 1) << 32 | uint64_t(2 * kFieldLines - 1) << 44;
    GsWritePrivileged(GsPriv::Dispfb1, dispfb);
    GsWritePrivileged(GsPriv::Display1, display);
    GsWritePrivileged(GsPriv::Pmode, 0xFFA1);
}

// A field's packet: the picture uploaded block by block into the texture
// area, then drawn as a sprite into the field's buffer, sampling every other
// line from the field's first.
void MoviePlayer::BuildDisplayPackets() {
    const int columns = m_width / 16, rows = m_height / 16;
    const int tbw = (m_width + 63) / 64;
    // The picture is centred in a field buffer with half the lines, hence the division by 4. A 640
    // x 448 picture gets left 40 and top 16: its 224 field lines leave 16 above and 16 below.
    const int left = (kMaxWidth - m_width) / 2, top = (kMaxHeight - m_height) / 4;
    for (int slot = 0; slot < kSlots; ++slot)
        for (int field = 0; field < 2; ++field) {
            // The slot's first word is its state; field packets follow.
            uint8_t* q = FieldPacket(slot, field);
            const uint8_t* pixels = m_pictures + size_t(slot) * m_slotPixelBytes;
            WriteU64LE(q, uint64_t(kDmaTagCnt | 3));
            WriteU64LE(q + 8, 0);
            gsword::PutAdTag(q + 16, 2);
            gsword::PutAd(q + 32, kGsRegBitbltbuf,
                          uint64_t(kTextureAddress / 256) << 32 | uint64_t(tbw) << 48 | uint64_t(kPsmCt32) << 56);
            // The transfer size is set once for the whole packet, as each block is 16 x 16 pixels.
            gsword::PutAd(q + 48, kGsRegTrxreg, uint64_t(16) | uint64_t(16) << 32);
            q += 64;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    // Four quadwords follow this tag: a register tag, the block's position, the
                    // transfer start and the image tag that announces 64 quadwords of pixels.
                    WriteU64LE(q, uint64_t(kDmaTagCnt | 4));
                    WriteU64LE(q + 8, 0);
                    gsword::PutAdTag(q + 16, 2);
                    gsword::PutAd(q + 32, kGsRegTrxpos, uint64_t(16 * c) << 32 | uint64_t(16 * r) << 48);
                    gsword::PutAd(q + 48, kGsRegTrxdir, 0);
                    WriteU64LE(q + 64, uint64_t(64) | uint64_t(1) << 15 | uint64_t(2) << 58);
                    WriteU64LE(q + 72, 0);
                    const uint8_t* block = pixels + (size_t(r) * columns + c) * 1024;
                    // The tag refers to the slot's pixels and does not copy them. That is why the
                    // packets can be built once and sent again for each new picture decoded into
                    // the same slot.
                    WriteU64LE(q + 80, uint64_t(kDmaTagRef | 64) | uint64_t(DmaAddress(block)) << 32);
                    WriteU64LE(q + 88, 0);
                    q += 96;
                }
            const uint32_t fieldAddress = uint32_t(field) * kFieldBytes;
            const uint64_t regs[][2] = {
                {kGsRegTexflush, 0},
                {kGsRegFrame_1, FrameWord(fieldAddress)},
                {kGsRegZbuf_1, gsword::kZbufZmsk},
                {kGsRegXyoffset_1, 0},
                {kGsRegScissor_1, uint64_t(kMaxWidth - 1) << 16 | uint64_t(kFieldLines - 1) << 48},
                {kGsRegTest_1, gsword::Test(1)},
                {kGsRegPrmodecont, 1},
                {kGsRegTex0_1, uint64_t(kTextureAddress / 256) | uint64_t(tbw) << 14 | uint64_t(kPsmCt32) << 20 |
                                   uint64_t(Log2Ceil(m_width)) << 26 | uint64_t(Log2Ceil(m_height)) << 30 |
                                   uint64_t(1) << 35},
                {kGsRegTex1_1, 0},
                {kGsRegClamp_1, 1 | 1 << 2},
                {kGsRegPrim, kGsSprite | kGsPrimTme | kGsPrimFst},
                {kGsRegUv, uint64_t(field * 16) << 16},
                {kGsRegXyz2, uint64_t(left * 16) | uint64_t(top * 16) << 16},
                {kGsRegUv, uint64_t(m_width * 16) | uint64_t((m_height + field) * 16) << 16},
                {kGsRegXyz2, uint64_t((left + m_width) * 16) | uint64_t((top + m_height / 2) * 16) << 16},
            };
            // There are 15 registers here, which with the two tags make the 17 quadwords that
            // ReadSequenceHeader reserves. Adding one means enlarging m_fieldPacketBytes as well.
            const uint32_t n = sizeof regs / sizeof regs[0];
            WriteU64LE(q, uint64_t(kDmaTagEnd | (n + 1)));
            WriteU64LE(q + 8, 0);
            gsword::PutAdTag(q + 16, n);
            for (uint32_t i = 0; i < n; ++i) gsword::PutAd(q + 32 + 16 * i, uint8_t(regs[i][0]), regs[i][1]);
        }
    m_packetsBuilt = true;
}

void MoviePlayer::SendSlotPacket(int slot, int field) {
    SendGifChain(DmaAddress(FieldPacket(slot, field)));
}

// Runs at the start of each blank. It puts one field buffer on screen and sends the packet that
// draws into the other, so the buffer on screen is not the one being drawn. A slot needs a field 0
// blank and then a field 1 blank before it is freed.
void MoviePlayer::BlankStart(int) {
    MoviePlayer* p = gActive;
    if (p == nullptr || !p->m_showing) return;
    const int field = VBlankField();
    const int slot = p->m_readIndex;
    uint32_t* state = &p->m_slotState[slot];
    if (field == 0 && *state == kReady) {
        p->ShowField(0);
        p->SendSlotPacket(slot, 1);
        *state = kFirstFieldShown;
    } else if (field == 1 && *state == kFirstFieldShown) {
        p->ShowField(1);
        *state = kFree;
        p->m_doneSlot = slot;
        gReport.shown.push_back(p->m_slotPicture[slot]);
        p->SendSlotPacket(slot, 0);
        // The transfer has ended within the send: its handler runs here.
        p->TransferEnd();
    } else {
        // Either no picture is ready or the field is the wrong one for the slot's state; the
        // buffer already on screen stays up.
        ++gReport.missed;
    }
}

// Moves the reader to the next slot and lowers the ready count, which is what lets DecodeStep see
// an empty queue at the end.
void MoviePlayer::TransferEnd() {
    if (m_doneSlot < 0) return;
    m_doneSlot = -1;
    m_readIndex = (m_readIndex + 1) % kSlots;
    --m_readyCount;
}

void MoviePlayer::StartDisplay() {
    gReport.readyAtDisplayStart = m_readyCount;
    // The first picture's first field goes up on field 0.
    do {
        DropWorkedBlanks();
    } while (WaitVBlank() != 1);
    // Set only after the wait, so the blanks passed over in the loop do not reach the queue or
    // count as missed.
    m_showing = true;
    m_started = true;
}

// --------------------------------------------------------------- the input

int MoviePlayer::InputEnd(int) {
    if (gActive) gActive->KickInput();
    return 0;
}

// Hands the blocks written since the last transfer to the unit's channel,
// up to the ring's end; the channel's end starts the next transfer.
void MoviePlayer::KickInput() {
    // Nothing is lost by returning here: the running transfer's end calls this again through
    // InputEnd.
    if (IpuDmaBusy(kIpuToChannel)) return;
    const uint64_t limit = FedLimit();
    if (m_inputFed >= limit) return;
    const uint32_t at = uint32_t(m_inputFed % kInputRingBytes);
    uint32_t bytes = uint32_t(limit - m_inputFed);
    // Cut at the ring's end, because a transfer takes one unbroken piece of memory; the rest goes
    // with the next one.
    if (bytes > kInputRingBytes - at) bytes = kInputRingBytes - at;
    // Moved on before the transfer starts, because its end handler comes back into this method and
    // must find the new position.
    m_inputFed += bytes;
    // Rounds up to whole quadwords. Only the last piece after the flush can be uneven, and Finish
    // has put zeros behind it.
    IpuDmaStart(kIpuToChannel, DmaAddress(m_inputRing + at), (bytes + 15) / 16);
}

// The caller must have checked InputFree; there is no test here. When the bytes do not wrap, the
// second copy has length zero.
void MoviePlayer::PushInput(const uint8_t* bytes, uint32_t size) {
    uint32_t at = uint32_t(m_inputWritten % kInputRingBytes);
    const uint32_t first = size < kInputRingBytes - at ? size : kInputRingBytes - at;
    std::memcpy(m_inputRing + at, bytes, first);
    std::memcpy(m_inputRing, bytes + first, size - first);
    m_inputWritten += size;
}

bool MoviePlayer::TakeVideo(const pss::Packet& p) {
    // A packet is taken whole or refused with nothing changed, so the same packet can be offered
    // again later.
    if (p.size > InputFree()) return false;
    // With the stamp queue full the packet is still taken, and only its time stamps are dropped.
    if (m_stampCount < kStampEntries) {
        Stamp& s = m_stamps[(m_stampIndex + m_stampCount) % kStampEntries];
        s.pts = p.pts;
        s.dts = p.dts;
        s.start = m_inputWritten;
        s.length = uint32_t(p.size);
        ++m_stampCount;
    }
    PushInput(p.payload, uint32_t(p.size));
    if (m_state == kRunning) m_state = kInputSeen;
    KickInput();
    return true;
}

bool MoviePlayer::TakeAudio(const pss::Packet& p) {
    const uint8_t* bytes = p.payload;
    uint32_t size = uint32_t(p.size);
    // The header may be spread over several packets, so this is what is still missing of it; once
    // it is complete this is 0 and all bytes are sound data.
    const uint32_t header = m_audioHeaderBytes < pss::kAudioHeaderBytes ? pss::kAudioHeaderBytes - m_audioHeaderBytes : 0;
    const uint32_t headerPart = size < header ? size : header;
    // Tested before any copying, so a refused packet leaves the partly gathered header as it was.
    if (size - headerPart > kAudioRingBytes - m_audioCount) return false;
    std::memcpy(m_audioHeader + m_audioHeaderBytes, bytes, headerPart);
    m_audioHeaderBytes += headerPart;
    bytes += headerPart;
    size -= headerPart;
    if (headerPart && m_audioHeaderBytes == pss::kAudioHeaderBytes) {
        pss::AudioHeader h;
        const std::string why = pss::ReadAudioHeader(m_audioHeader, &h);
        if (!why.empty()) MovieFatal(m_name, why.c_str());
        m_audioSeen = true;
    }
    // Runs at most twice, the second time for the part that wraps to the ring's start.
    while (size > 0) {
        const uint32_t n = size < kAudioRingBytes - m_audioWrite ? size : kAudioRingBytes - m_audioWrite;
        std::memcpy(m_audioRing + m_audioWrite, bytes, n);
        m_audioWrite = (m_audioWrite + n) % kAudioRingBytes;
        m_audioCount += n;
        bytes += n;
        size -= n;
    }
    return true;
}

bool MoviePlayer::TakePacket(const pss::Packet& p) {
    // Any stream other than the video one is handled as sound; with sound off its packets count as
    // taken, so they cannot hold up the video.
    const bool taken = p.streamId == pss::kVideoStream ? TakeVideo(p) : (!m_audioEnabled || TakeAudio(p));
    if (!taken) m_refused = true;
    return taken;
}

// ---------------------------------------------------------------- the file

bool MoviePlayer::Open() {
    const MovieFileName f = MoviePlayerFileName(m_name);
    m_disc = f.disc;
    m_fd = qobOpen(f.path.c_str(), QOB_RDONLY);
    if (m_fd < 0) return false;
    // The size is found by seeking to the end, and the position is put back before the first read.
    const int size = qobLseek(m_fd, 0, QOB_SEEK_END);
    qobLseek(m_fd, 0, QOB_SEEK_SET);
    if (size < 0) {
        qobClose(m_fd);
        m_fd = -1;
        return false;
    }
    m_fileSize = m_fileLeft = m_toDemultiplex = uint32_t(size);
    return true;
}

// Disc reads are in whole sectors; the last one is read whole (the file's
// part of it counts), so the end of a file that is not a whole number of
// sectors is not lost.
uint32_t MoviePlayer::ReadFile(uint8_t* into, uint32_t bytes) {
    if (!m_disc) {
        const int got = qobRead(m_fd, into, int(bytes));
        return got > 0 ? uint32_t(got) : 0;
    }
    const uint32_t sectors = (bytes + 2047) / 2048;
    uint32_t got = 0;
    for (uint32_t s = 0; s < sectors; ++s) {
        // Each sector goes through a local buffer so that a whole one can be read without writing
        // past the bytes asked for. For 5000 bytes, three sectors give 2048, 2048 and 904.
        uint8_t sector[2048];
        const int n = qobRead(m_fd, sector, 2048);
        if (n <= 0) break;
        const uint32_t take = bytes - got < uint32_t(n) ? bytes - got : uint32_t(n);
        std::memcpy(into + got, sector, take);
        got += take;
        if (n < 2048) break;
    }
    return got;
}

bool MoviePlayer::ReadStep() {
    // Waits until a full 64 KiB is free, even when the last read will be shorter.
    if (m_fileLeft == 0 || kReadRingBytes - m_readCount < kReadBytes) return false;
    const uint32_t want = m_fileLeft < kReadBytes ? m_fileLeft : kReadBytes;
    // Reads start at multiples of 64 KiB, so one never wraps.
    const uint32_t got = ReadFile(m_readRing + m_readWrite, want);
    if (got != want) MovieFatal(m_name, "the file cannot be read to its end");
    m_readWrite = (m_readWrite + kReadBytes) % kReadRingBytes;
    m_readCount += got;
    m_fileLeft -= got;
    // A short last read leaves a gap before the write offset: none follows.
    if (got < kReadBytes) m_readWrite = (m_readWrite + kReadRingBytes - (kReadBytes - got)) % kReadRingBytes;
    return true;
}

bool MoviePlayer::DemultiplexStep() {
    if (m_readCount == 0) return false;
    // The oldest byte lies m_readCount behind the write offset; adding the ring size first keeps
    // the unsigned sum from going below zero.
    const uint32_t start = (m_readWrite + kReadRingBytes - m_readCount) % kReadRingBytes;
    uint32_t span = m_readCount < kReadRingBytes - start ? m_readCount : kReadRingBytes - start;
    if (span < m_readCount) {
        const uint32_t wrapped = m_readCount - span < kReadRingSpare ? m_readCount - span : kReadRingSpare;
        std::memcpy(m_readRing + kReadRingBytes, m_readRing, wrapped);
        span += wrapped;
    }
    size_t consumed = 0;
    bool ended = false;
    m_refused = false;
    const std::string error = pss::DemultiplexSome(
        m_readRing + start, span, [this](const pss::Packet& p) { return TakePacket(p); }, &consumed, &ended);
    if (!error.empty()) MovieFatal(m_name, error.c_str());
    // Nothing taken from all the file's remaining bytes, and not for want
    // of room: the last packet is cut short.
    if (consumed == 0 && !m_refused && m_fileLeft == 0 && span == m_readCount) {
        char what[96];
        std::snprintf(what, sizeof what, "the file ends inside a packet (at byte %u)",
                      unsigned(m_fileSize - m_readCount));
        MovieFatal(m_name, what);
    }
    // Only the bytes the demultiplexer used are dropped; a refused or incomplete packet stays in
    // the ring for the next call.
    m_readCount -= uint32_t(consumed);
    m_toDemultiplex -= uint32_t(consumed);
    // The stream's own end mark counts even if bytes follow it, and sends MainLoop to Finish.
    if (ended) m_toDemultiplex = 0;
    return consumed > 0;
}

// --------------------------------------------------------------- the sound

void MoviePlayer::PumpAudio() {
    if (!m_audioEnabled || !m_audioSeen) return;
    // Set on each call, which also puts m_volume back after StartAudio has changed the level.
    SoundSetVoiceVolumes(m_volume);
    uint32_t room;
    if (!m_audioPlaying) {
        room = kIopAudioBytes - m_iopFilled;
    } else {
        // The play position is rounded down to a whole unit so that the unit being played is not
        // overwritten. Position 5000 becomes 4096, and with the write offset at 1024 there is room
        // for 3072 bytes.
        const uint32_t position = SoundBlockTransferPosition() / kAudioUnit * kAudioUnit;
        room = (position + kIopAudioBytes - m_iopWrite) % kIopAudioBytes;
    }
    // The same limit of five bytes decides in MainLoop and StartConditionsMet that the stream is
    // used up.
    const bool dry = m_toDemultiplex < 5;
    uint32_t units = room / kAudioUnit;
    // While more sound may come, only whole units are sent, so no silence gets into the middle.
    if (!dry && units > m_audioCount / kAudioUnit) units = m_audioCount / kAudioUnit;
    // Once the stream is all taken, what the ring lacks is sent as silence,
    // so the looping transfer never plays its old contents again.
    if (dry && !m_audioPlaying && units > (m_audioCount + kAudioUnit - 1) / kAudioUnit)
        units = (m_audioCount + kAudioUnit - 1) / kAudioUnit;
    for (uint32_t u = 0; u < units; ++u) {
        // Zeroed first, so a short or missing unit ends in silence. With 2500 bytes left before
        // the start, three units go out, the last with 452 bytes of sound and 572 zeros.
        uint8_t unit[kAudioUnit] = {};
        const uint32_t take = m_audioCount < kAudioUnit ? m_audioCount : kAudioUnit;
        const uint32_t readAt = (m_audioWrite + kAudioRingBytes - m_audioCount) % kAudioRingBytes;
        const uint32_t first = take < kAudioRingBytes - readAt ? take : kAudioRingBytes - readAt;
        std::memcpy(unit, m_audioRing + readAt, first);
        std::memcpy(unit + first, m_audioRing, take - first);
        m_audioCount -= take;
        SifSendToIop(m_iopAudio + m_iopWrite, unit, kAudioUnit);
        m_iopWrite = (m_iopWrite + kAudioUnit) % kIopAudioBytes;
        if (!m_audioPlaying) m_iopFilled += kAudioUnit;
        gReport.audioBytesSent += take;
    }
}

// Does nothing for a movie without sound, so callers can start the display and the sound together
// without asking.
void MoviePlayer::StartAudio() {
    if (!m_audioEnabled || !m_audioSeen || m_audioPlaying) return;
    gReport.readyAtAudioStart = m_readyCount;
    SoundSetVoiceVolumes(0x7FFF);
    SoundBlockTransferStart(m_iopAudio, kIopAudioBytes);
    m_audioPlaying = true;
}

// Called by Finish and again by Close; the flag makes the second call do nothing.
void MoviePlayer::StopAudio() {
    if (!m_audioPlaying) return;
    SoundSetVoiceVolumes(0);
    SoundBlockTransferStop();
    m_audioPlaying = false;
}

// Five pictures ready and the sound's start amount buffered; a stream that
// ends sooner starts with what it has.
bool MoviePlayer::StartConditionsMet() const {
    const bool allTaken = m_toDemultiplex < 5;
    // The full queue is asked for unless decoding is over, when one picture is enough; a stream
    // with fewer than five pictures would otherwise never start.
    const bool pictures = m_readyCount == kSlots || (m_decodeDone && m_readyCount > 0);
    const bool sound = !m_audioEnabled || !m_audioSeen || m_iopFilled == kIopAudioBytes || allTaken;
    return pictures && sound;
}

// ----------------------------------------------------------- the decoder

bool MoviePlayer::ReadSequenceHeader() {
    if (FedLimit() < pss::kSequenceHeaderBytes) return false;
    uint8_t h[pss::kSequenceHeaderBytes];
    // Offset 0 is the very start of the stream, which is still in the ring because nothing has
    // been consumed yet.
    for (size_t i = 0; i < sizeof h; ++i) h[i] = InputByte(i);
    if ((uint32_t(h[0]) << 24 | uint32_t(h[1]) << 16 | uint32_t(h[2]) << 8 | h[3]) != pss::kSequenceHeaderCode)
        MovieFatal(m_name, "its video stream does not start with a sequence header");
    // Width and height are 12 bits each and share the middle byte: 0x28, 0x01, 0xC0 give 640 and
    // 448.
    m_width = h[4] << 4 | h[5] >> 4;
    m_height = (h[5] & 15) << 8 | h[6];
    // The unit delivers 16 x 16 blocks and the packets upload them as such, so both sides must
    // divide by 16.
    if (m_width < 16 || m_height < 16 || m_width % 16 || m_height % 16 || m_width > kMaxWidth ||
        m_height > kMaxHeight) {
        char what[128];
        std::snprintf(what, sizeof what, "its pictures are %d x %d (whole macroblocks up to 720 x 512 play)",
                      m_width, m_height);
        MovieFatal(m_name, what);
    }
    gReport.width = m_width;
    gReport.height = m_height;
    // The slots are as large as the stream's pictures: five of the largest
    // (720 x 512) would not fit the smallest arena beside the start-up's
    // data. A field's packet: the upload set-up, six quadwords a block, the
    // drawing.
    m_slotPixelBytes = uint32_t(m_width) * uint32_t(m_height) * 4;
    // For 640 x 448 this is 64 + 1120 x 96 + 272 = 107856 bytes. It must match what
    // BuildDisplayPackets writes, which does no bounds check.
    m_fieldPacketBytes = 64 + uint32_t(m_width / 16) * uint32_t(m_height / 16) * 96 + 16 * 17;
    m_pictures = static_cast<uint8_t*>(MallocAligned(64, size_t(kSlots) * m_slotPixelBytes));
    m_packets = static_cast<uint8_t*>(MallocAligned(64, size_t(kSlots) * 2 * m_fieldPacketBytes));
    // Each command moves the unit on by 32 bits, so it stands 8 bytes into the stream, where
    // DecodePicture expects the first picture's flag byte.
    IpuWriteCmd(kIpuCmdFdec | 32);
    IpuWriteCmd(kIpuCmdFdec | 32);
    // Taken from the unit's own count, so the player's offsets stay in step with what the unit has
    // really read.
    m_inputConsumed = IpuInputBytesRead();
    m_haveSequence = true;
    return true;
}

void MoviePlayer::DecodePicture() {
    const int slot = m_writeIndex;
    uint8_t* out = m_pictures + size_t(slot) * m_slotPixelBytes;
    const uint32_t bytes = uint32_t(m_width) * uint32_t(m_height) * 4;
    const uint64_t start = m_inputConsumed;
    // The output channel is opened before the decode command so that the blocks have somewhere to
    // go. A 640 x 448 picture is 71680 quadwords.
    IpuDmaStart(kIpuFromChannel, DmaAddress(out), bytes / 16);
    // A move of 0 bits looks at the next 32 without passing them; the top byte is the flag byte,
    // which the following command then passes.
    IpuWriteCmd(kIpuCmdFdec);
    const uint32_t b = IpuReadCmd() >> 24;
    IpuWriteCmd(kIpuCmdFdec | 8);
    // Bit 2 of the flag byte is not a control setting here: it is masked out and goes into bit 24
    // of the decode command instead. A byte of 0x84 gives 0x800000 in the control register and
    // sets that command bit.
    IpuWriteCtrl((b & 0xFB) << 16);
    IpuWriteCmd(kIpuCmdIdec | 0x00010000u | ((b >> 2) & 1) << 24);
    char what[256];
    if (IpuReadCtrl() & kIpuCtrlError) {
        std::snprintf(what, sizeof what, "picture %d cannot be decoded: %s", m_pictureCount, IpuErrorText());
        MovieFatal(m_name, what);
    }
    // A channel still waiting means the picture had too few blocks for its size; output left over
    // means it had too many.
    if (IpuDmaBusy(kIpuFromChannel) || IpuOutputPending()) {
        std::snprintf(what, sizeof what, "picture %d is not %d x %d", m_pictureCount, m_width, m_height);
        MovieFatal(m_name, what);
    }
    IpuWriteCmd(kIpuCmdFdec);
    // The end code is passed only when it is really next, so the unit stands at the following
    // picture or at the end code of the stream.
    if (IpuReadCmd() == ipu::kPictureEndCode) IpuWriteCmd(kIpuCmdFdec | 32);
    m_inputConsumed = IpuInputBytesRead();

    // The stamps of the packet the picture starts in; entries the decoder
    // has passed are retired.
    int64_t pts = pss::kNoTimeStamp;
    while (m_stampCount > 0) {
        Stamp& s = m_stamps[m_stampIndex];
        if (s.start <= start && start < s.start + s.length) {
            pts = s.pts;
            // Cleared once used, so a second picture starting in the same packet gets no time
            // stamp.
            s.pts = s.dts = pss::kNoTimeStamp;
        }
        // A packet that runs past the consumed bytes is kept, since the next picture may start in
        // it. With a packet of bytes 0 to 3999 and 3000 consumed, the entry stays.
        if (s.start + s.length > m_inputConsumed) break;
        m_stampIndex = (m_stampIndex + 1) % kStampEntries;
        --m_stampCount;
    }
    if (!m_packetsBuilt) BuildDisplayPackets();
    m_slotPicture[slot] = m_pictureCount;
    gReport.decoded.push_back(m_pictureCount);
    gReport.pts.push_back(pts);
    ++m_pictureCount;
    // Set after the pixels, the packets and the picture number are in place, because the blank
    // handler uses the slot as soon as it reads kReady.
    m_slotState[slot] = kReady;
    ++m_readyCount;
    m_writeIndex = (m_writeIndex + 1) % kSlots;
}

bool MoviePlayer::DecodeStep() {
    if (m_decodeDone) {
        // The thread's last wait: the queue empties, then the end.
        if (m_state != kEnded && m_readyCount == 0) {
            m_state = kEnded;
            return true;
        }
        return false;
    }
    if (m_state == kStopRequested) {
        // A stop ends the decoding only; pictures already queued are still shown before the state
        // becomes kEnded.
        IpuDmaStop();
        IpuWriteCtrl(kIpuCtrlReset);
        m_decodeDone = true;
        return true;
    }
    if (!m_haveSequence) return ReadSequenceHeader();
    const uint64_t available = m_inputWritten - m_inputConsumed;
    // Looks for the stream's end code before waiting for a slot, so the end is noticed even with
    // the queue full.
    if (available >= 4 && InputByte(m_inputConsumed) == 0 && InputByte(m_inputConsumed + 1) == 0 &&
        InputByte(m_inputConsumed + 2) == 1 && InputByte(m_inputConsumed + 3) == 0xB1) {
        m_decodeDone = true;
        return true;
    }
    if (m_flushed && available == 0) {
        m_decodeDone = true;
        return true;
    }
    // The slot is still waiting to be shown; the blank handler frees it, and decoding goes on from
    // there.
    if (m_slotState[m_writeIndex] != kFree) return false;
    // A picture is decoded once the unit can be given all of it: its end
    // code lies in what the channel may send.
    const uint64_t limit = FedLimit();
    // Searches for the code 00 00 01 B0 or B1 with all four bytes inside the limit. If the unit
    // were started on part of a picture, it would run out of input during the command.
    for (uint64_t at = m_inputConsumed + 1; at + 4 <= limit; ++at) {
        if (InputByte(at) != 0 || InputByte(at + 1) != 0 || InputByte(at + 2) != 1) continue;
        const uint8_t code = InputByte(at + 3);
        if (code != 0xB0 && code != 0xB1) continue;
        DecodePicture();
        return true;
    }
    // After the flush no more bytes can come, so an end code not found now will not be found
    // later.
    if (m_flushed) MovieFatal(m_name, "its video stream ends inside a picture");
    // With the ring full no packet can be taken, and no space is freed until this picture is
    // decoded, so waiting would not help.
    if (InputFree() == 0) MovieFatal(m_name, "a picture is larger than the unit's input ring (512 KiB)");
    return false;
}

void MoviePlayer::Yield(bool progress) {
    while (DecodeStep()) progress = true;
    if (progress) {
        m_idleBlanks = 0;
        return;
    }
    // The blank handler adds to this list during the wait, so a change in its length shows that a
    // picture was finished.
    const size_t shownBefore = gReport.shown.size();
    // Before the first picture shows, nothing waits on the blanks that came
    // while the movie was opened and decoded (a run in virtual time has
    // none): they are not the game's. Once pictures show, their fields are.
    if (!m_started) DropWorkedBlanks();
    WaitVBlank();
    if (gReport.shown.size() != shownBefore) {
        m_idleBlanks = 0;
    } else if (++m_idleBlanks > kStallBlanks) {
        MovieFatal(m_name, "playback has stopped moving (a packet or picture the rings cannot hold)");
    }
}

// -------------------------------------------------------------- the player

bool MoviePlayer::Initialise() {
    m_readRing = static_cast<uint8_t*>(MallocAligned(64, kReadRingBytes + kReadRingSpare));
    m_inputRing = static_cast<uint8_t*>(MallocAligned(64, kInputRingBytes));
    m_audioRing = static_cast<uint8_t*>(MallocAligned(64, kAudioRingBytes));
    m_stamps = static_cast<Stamp*>(MallocAligned(64, sizeof(Stamp) * kStampEntries));
    // The memory comes raw from the pool, so each entry is given its default values here.
    for (int i = 0; i < kStampEntries; ++i) m_stamps[i] = Stamp();
    std::memset(m_inputRing, 0, kInputRingBytes);

    // The unit is the player's until the end: the manager's work is
    // finished and its state cleared first.
    if (IPUManager::m_pInstance) {
        IPUManager::Synchronise();
        IPUManager::Reset();
    }
    // The channels are stopped before the unit is reset, and its input is cleared last, so nothing
    // of earlier work reaches the first picture.
    IpuDmaStop();
    IpuWriteCtrl(kIpuCtrlReset);
    IpuWriteCmd(kIpuCmdBclr);
    IpuWriteCtrl(0);
    m_inputHandler = AddDmacHandler(kIpuToChannel, InputEnd);
    EnableDmac(kIpuToChannel);

    // Read once per movie; later changes at the source take effect with the next one.
    m_volume = gVolumeSource ? gVolumeSource() : 0x3FFF;
    m_audioEnabled = true;
    m_iopAudio = IopAllocate(kIopAudioBytes);
    SoundSetVoiceVolumes(m_volume);

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        ++gReport.openAttempts;
        if (Open()) {
            gReport.opened = 1;
            // From here the handlers can find the player; m_showing is still false, so blanks are
            // ignored until StartDisplay.
            gActive = this;
            VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, BlankStart);
            return true;
        }
    }
    // A file that will not open is cleaned up here, so Run returns without calling Close again.
    Close();
    return false;
}

// Also runs after a failed Initialise, when there is no open file and no picture memory. The
// handlers and channels are shut off before any buffer is freed, because they read from those
// buffers.
void MoviePlayer::Close() {
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, BlankStart);
    gActive = nullptr;
    IpuDmaStop();
    if (m_inputHandler > 0) RemoveDmacHandler(kIpuToChannel, m_inputHandler);
    m_inputHandler = -1;
    DisableDmac(kIpuToChannel);
    IpuWriteCtrl(kIpuCtrlReset);
    IpuWriteCmd(kIpuCmdBclr);
    IpuWriteCtrl(0);
    StopAudio();
    IopFree(m_iopAudio);
    m_iopAudio = nullptr;
    SoundSetVoiceVolumes(0x3FFF);
    if (m_fd >= 0) qobClose(m_fd);
    m_fd = -1;
    Free(m_stamps);
    Free(m_audioRing);
    Free(m_inputRing);
    Free(m_readRing);
    // These two exist only once a sequence header has been read.
    if (m_packets) Free(m_packets);
    if (m_pictures) Free(m_pictures);
    m_pictures = m_packets = m_readRing = m_inputRing = m_audioRing = nullptr;
    m_stamps = nullptr;
    // Undoes the move made by PlayFullScreenMovie; both ways out of Run after Initialise has begun
    // pass through here.
    ScratchPad::m_uiCurrentAddress = m_savedScratch;
}

// The stream is all taken (or the decoder has ended): the end code goes in
// after it, and what is queued is decoded and shown before the end.
void MoviePlayer::Finish() {
    const uint8_t endCode[4] = {0x00, 0x00, 0x01, 0xB1};
    if (InputFree() >= 4) PushInput(endCode, 4);
    // Whole quadwords for the unit: zeros after the end.
    const uint32_t tail = uint32_t((16 - m_inputWritten % 16) % 16);
    std::memset(m_inputRing + m_inputWritten % kInputRingBytes, 0, tail);
    // Set before the kick, as it lifts the whole-block limit and lets the last partial block go to
    // the unit.
    m_flushed = true;
    KickInput();
    // Keeps the sound fed while the queue empties. A short movie may reach this point before its
    // display has started, so the start is tested here too.
    while (m_state != kEnded) {
        if (!m_started && StartConditionsMet()) {
            StartDisplay();
            StartAudio();
        }
        PumpAudio();
        Yield(false);
    }
    // Cleared before the buffers go, so later blanks neither draw nor count as missed.
    m_showing = false;
    StopAudio();
}

int MoviePlayer::MainLoop(MovieSkipCallback skip) {
    for (;;) {
        // Fewer than five bytes left counts as used up; kEnded gets here after a skip or the
        // stream's own end code.
        if (m_toDemultiplex < 5 || m_state == kEnded) {
            Finish();
            return 1;
        }
        // Seven decoded pictures need more than the five slots, so some have been shown and the
        // display is running before the callback is first asked.
        if (m_pictureCount > 6 && m_state != kStopRequested && skip) {
            MovieReadRing ring{m_readRing, m_readWrite, m_readCount, kReadRingBytes};
            if (skip(&ring)) {
                // The loop goes on after this: the next DecodeStep stops the unit, the queued
                // pictures play out, and then Finish is called.
                m_state = kStopRequested;
                gReport.skipped = 1;
            }
        }
        bool progress = ReadStep();
        // The demultiplexer runs whether or not a read was made, so a full read ring can empty
        // itself.
        progress |= DemultiplexStep();
        PumpAudio();
        if (!m_started && StartConditionsMet()) {
            StartDisplay();
            StartAudio();
        }
        Yield(progress);
    }
}

// Returns 0 when the file could not be opened and 1 after playback, skipped or not; damaged
// streams do not return.
int MoviePlayer::Run(MovieSkipCallback skip) {
    m_firstBlank = VBlankCount();
    if (!Initialise()) return 0;
    const int result = MainLoop(skip);
    Close();
    gReport.blanks = VBlankCount() - m_firstBlank;
    return result;
}

// Movie mode: the display off, reset for fields, five blanks, then on over
// a black background until the first picture shows.
// The blanks that came while the movie was set up or closed show nothing
// (the display is off): dropped from the game's count, as a run in virtual
// time has none there.
void SwitchDisplay(bool entering) {
    GsWritePrivileged(GsPriv::Pmode, 0xA0);
    DropWorkedBlanks();
    WaitVBlank();
    const View& v = View::m_instance;
    // Entering asks for mode 0 for the movie's fields; leaving goes back to the view's own
    // setting.
    ResetDisplay(0, 1, v.m_videoMode, entering ? 0 : v.m_fieldFrameMode);
    for (int i = 0; i < 5; ++i) {
        DropWorkedBlanks();
        WaitVBlank();
    }
    GsWritePrivileged(GsPriv::Bgcolor, 0);
    GsWritePrivileged(GsPriv::Pmode, 0xA1);
}

// Both field buffers black.
void ClearFieldBuffers() {
    // Twelve quadwords: the transfer tag, the register tag and ten registers. More registers need
    // a larger block.
    auto* packet = static_cast<uint8_t*>(MallocAligned(64, 16 * 12));
    std::memset(packet, 0, 16 * 12);
    // The same memory is filled again for the second field, which relies on the first send having
    // been read by then.
    for (int field = 0; field < 2; ++field) {
        const uint64_t regs[][2] = {
            {kGsRegFrame_1, FrameWord(uint32_t(field) * kFieldBytes)},
            {kGsRegZbuf_1, gsword::kZbufZmsk},
            {kGsRegXyoffset_1, 0},
            {kGsRegScissor_1, uint64_t(kFieldWidth - 1) << 16 | uint64_t(kFieldLines - 1) << 48},
            {kGsRegTest_1, gsword::Test(1)},
            {kGsRegPrmodecont, 1},
            {kGsRegPrim, kGsSprite},
            {kGsRegRgbaq, 0},
            {kGsRegXyz2, 0},
            {kGsRegXyz2, uint64_t(kFieldWidth * 16) | uint64_t(kFieldLines * 16) << 16},
        };
        const uint32_t n = sizeof regs / sizeof regs[0];
        WriteU64LE(packet, uint64_t(kDmaTagEnd | (n + 1)));
        gsword::PutAdTag(packet + 16, n);
        for (uint32_t i = 0; i < n; ++i) gsword::PutAd(packet + 32 + 16 * i, uint8_t(regs[i][0]), regs[i][1]);
        SendGifChain(DmaAddress(packet));
    }
    // The packet must not be freed while the drawing hardware may still be reading it.
    SynchroniseGsPaths();
    Free(packet);
}

}  // namespace

int PlayFullScreenMovie(const char* name, MovieSkipCallback skip) {
    // Cleared before the file is tried, so a failed open leaves no results from the previous
    // movie.
    gReport = MoviePlaybackReport();
    const uint32_t savedScratch = ScratchPad::m_uiCurrentAddress;
    // Sets aside 16384 bytes of the scratch pad for the length of the movie; the old address is
    // handed to the player, whose Close restores it.
    ScratchPad::m_uiCurrentAddress += kScratchBytes;
    // Waits for the game's own drawing to end before the display is reset and its video memory is
    // overwritten.
    SynchroniseGsPaths();
    SwitchDisplay(true);
    ClearFieldBuffers();
    int result = 0;
    {
        auto* player = new MoviePlayer(name);
        player->SetSavedScratch(savedScratch);
        result = player->Run(skip);
        delete player;
    }
    SynchroniseGsPaths();
    SwitchDisplay(false);
    return result;
}

// The function is called when a movie starts, so it must still be valid then; null selects the
// built-in level.
void SetMovieVolumeSource(int (*volume)()) { gVolumeSource = volume; }

// Refers to the shared report, which the next movie overwrites; copy it to keep the values.
const MoviePlaybackReport& LastMoviePlayback() { return gReport; }
