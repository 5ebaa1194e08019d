/*
 * Runs the unit's commands synchronously against one shared Unit, pulling input and pushing output
 * through its two DMA channels. Input is pulled: when BitSource runs short during a command,
 * RefillInput hands it channel 4's pending block. Output is pushed: Emit queues pixels and
 * DrainOutput copies them into whatever channel 3 transfer is running. End handlers run in the
 * middle of this with HardwareLock held, and may start the next transfer from there, which is why
 * the lock is recursive. A channel 3 transfer may start before or after its command, since
 * unclaimed output waits in the queue, but input must be pending or be started by an end handler.
 */
#include "platform/Ipu.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DmaAddress.h"
#include "platform/Fatal.h"

namespace platform {
namespace {

constexpr int kHandlersPerChannel = 4;

// Memory and bytesLeft describe the part still to move. Channel 3 advances them piece by piece,
// while channel 4's block is taken in one go.
struct Channel {
    uint8_t* memory = nullptr;
    uint32_t bytesLeft = 0;
    bool running = false;
    bool enabled = false;
    InterruptHandler handlers[kHandlersPerChannel] = {};
    int ids[kHandlersPerChannel] = {};
    // Ids keep counting up after a removal, so an old id cannot remove a handler that later took
    // the same slot.
    int nextId = 1;
};

// Bytes of output before outputRead have been delivered and the rest are waiting. The two channels
// sit at index channel - 3.
struct Unit {
    uint32_t ctrl = 0;
    uint32_t fdecResult = 0;
    std::string error;
    ipu::BitSource input;
    ipu::IntraDecoder decoder;
    ipu::AlphaThresholds thresholds;
    uint16_t colourTable[16] = {};
    std::vector<uint8_t> output;
    size_t outputRead = 0;
    bool draining = false;
    Channel channels[2];  // 3 and 4
};

Unit& TheUnit();

Channel& ChannelOf(int channel) {
    if (channel != kIpuFromChannel && channel != kIpuToChannel)
        FatalStopf("IPU: DMA channel %d is not one of the unit's (3, 4)", channel);
    return TheUnit().channels[channel - kIpuFromChannel];
}

// A disabled channel still ends its transfers, but nobody is told, then or later. Slots are read
// one at a time, so a handler may remove itself while running.
void RunEndHandlers(int channel) {
    Channel& ch = ChannelOf(channel);
    if (!ch.enabled) return;
    for (InterruptHandler h : ch.handlers)
        if (h) h(channel);
}

// The input's refill: channel 4's pending block, whole.
bool RefillInput(void*) {
    Channel& ch = ChannelOf(kIpuToChannel);
    if (!ch.running) return false;
    Unit& u = TheUnit();
    // Append copies the block before the handlers run, so they may reuse its memory.
    u.input.Append(ch.memory, ch.bytesLeft);
    // Cleared before the handlers: one of them may start the next block, and clearing afterwards
    // would lose it.
    ch.running = false;
    ch.bytesLeft = 0;
    RunEndHandlers(kIpuToChannel);
    return true;
}

Unit& TheUnit() {
    static Unit* unit = [] {
        auto* u = new Unit;
        // Attached once, as BitSource::Clear leaves the refill in place.
        u->input.SetRefill(RefillInput, nullptr);
        return u;
    }();
    return *unit;
}

// Moves queued output into channel 3's transfer; a transfer that is full
// ends, and its handlers may start the next one, which this loop then fills.
void DrainOutput() {
    Unit& u = TheUnit();
    // A handler that starts a transfer re-enters here through IpuDmaStart. The nested call returns
    // at once and the outer loop sees the new transfer, so a chain of small chunks does not deepen
    // the stack. A 1024-byte macroblock into 256-byte transfers takes four turns of the loop.
    if (u.draining) return;
    u.draining = true;
    Channel& ch = ChannelOf(kIpuFromChannel);
    while (ch.running && u.outputRead < u.output.size()) {
        const size_t n = std::min<size_t>(ch.bytesLeft, u.output.size() - u.outputRead);
        std::memcpy(ch.memory, u.output.data() + u.outputRead, n);
        ch.memory += n;
        ch.bytesLeft -= uint32_t(n);
        u.outputRead += n;
        if (ch.bytesLeft == 0) {
            ch.running = false;
            RunEndHandlers(kIpuFromChannel);
        }
    }
    if (u.outputRead == u.output.size()) {
        // Swapping with an empty vector returns the memory, which clear() would keep.
        std::vector<uint8_t>().swap(u.output);
        u.outputRead = 0;
    }
    u.draining = false;
}

// Does not wait for channel 3: with no transfer running the bytes stay queued, and the queue has
// no limit.
void Emit(const uint8_t* bytes, size_t count) {
    Unit& u = TheUnit();
    u.output.insert(u.output.end(), bytes, bytes + count);
    DrainOutput();
}

// Drops the queued output, but bytes already copied into a transfer's memory stay there.
void Fail(const char* what) {
    Unit& u = TheUnit();
    char text[160];
    std::snprintf(text, sizeof text, "%s (input byte %llu)", what,
                  static_cast<unsigned long long>(u.input.BitsRead() / 8));
    u.error = text;
    u.ctrl |= kIpuCtrlError;
    std::vector<uint8_t>().swap(u.output);
    u.outputRead = 0;
}

struct IdecOutput {
    bool rgb16;
};

// A macroblock's 256 pixels make 512 bytes (32 quadwords) at 16 bits or 1024 bytes (64 quadwords)
// at 32.
void EmitMacroblock(const ipu::YCbCrMacroblock& mb, void* context) {
    const auto* out = static_cast<const IdecOutput*>(context);
    uint8_t pixels[1024];
    if (out->rgb16) {
        ipu::MacroblockToRgb16(mb, TheUnit().thresholds, pixels);
        Emit(pixels, 512);
    } else {
        ipu::MacroblockToRgba32(mb, TheUnit().thresholds, pixels);
        Emit(pixels, 1024);
    }
}

// The coding fields come from bits 16 to 23 of the control register, laid out as in
// ControlByteFields, except that the DCT type flag is command bit 24. Command 0x18080000 skips no
// bits, starts with quantiser code 8 and asks for 16-bit pixels.
void RunIdec(uint32_t cmd) {
    Unit& u = TheUnit();
    u.input.Skip(cmd & 0x3F);
    ipu::CodingFields f;
    f.dcPrecision = int((u.ctrl >> 16) & 3);
    f.alternateScan = (u.ctrl >> 20) & 1;
    f.intraVlcTableOne = (u.ctrl >> 21) & 1;
    f.nonLinearQuantiser = (u.ctrl >> 22) & 1;
    f.mpeg1 = (u.ctrl >> 23) & 1;
    IdecOutput out{((cmd >> 27) & 1) != 0};
    if (const char* err = u.decoder.DecodePicture(u.input, f, (cmd >> 24) & 1, int((cmd >> 16) & 31),
                                                  EmitMacroblock, &out))
        Fail(err);
}

// Nearest colour of the table, in 5-bit components.
int NearestColour(const uint16_t table[16], uint16_t c) {
    // Compares squared distances and ignores bit 15. The strict comparison gives a tie to the
    // lower index.
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        int d = 0;
        for (int s = 0; s < 15; s += 5) {
            const int a = (c >> s) & 31, b = (table[i] >> s) & 31;
            d += (a - b) * (a - b);
        }
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

void RunPack(uint32_t cmd) {
    Unit& u = TheUnit();
    const uint32_t macroblocks = cmd & 0x7FF;
    const bool rgb16 = (cmd >> 27) & 1;
    for (uint32_t m = 0; m < macroblocks; ++m) {
        // Checked for the whole macroblock up front, so a short one sets the error instead of
        // being packed in part.
        if (!u.input.Ensure(1024 * 8)) return Fail("PACK input ends inside a macroblock");
        uint8_t rgba[1024], out[512];
        for (uint8_t& b : rgba) b = uint8_t(u.input.Get(8));
        if (rgb16) {
            for (int i = 0; i < 256; ++i) {
                const uint16_t v = ipu::Rgba32ToRgb16(rgba + i * 4, u.thresholds);
                out[i * 2] = uint8_t(v);
                out[i * 2 + 1] = uint8_t(v >> 8);
            }
            Emit(out, 512);
        } else {
            // Two pixels a byte, the first in the low nibble.
            for (int i = 0; i < 256; i += 2) {
                const int a = NearestColour(u.colourTable, ipu::Rgba32ToRgb16(rgba + i * 4, u.thresholds));
                const int b = NearestColour(u.colourTable, ipu::Rgba32ToRgb16(rgba + i * 4 + 4, u.thresholds));
                // Indices 3 and 10 give the byte 0xA3.
                out[i / 2] = uint8_t(a | b << 4);
            }
            Emit(out, 128);
        }
    }
}

}  // namespace

void IpuWriteCtrl(uint32_t value) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Unit& u = TheUnit();
    // A reset leaves the channels, thresholds, colour table, matrix and last FDEC result alone;
    // ResetIpuHw clears those too.
    if (value & kIpuCtrlReset) {
        u.input.Clear();
        std::vector<uint8_t>().swap(u.output);
        u.outputRead = 0;
        u.error.clear();
        u.ctrl = 0;
        return;
    }
    // The error bit stays until a reset; the coding fields are the caller's.
    u.ctrl = (value & 0x00FF0000u) | (u.ctrl & kIpuCtrlError);
}

uint32_t IpuReadCtrl() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    return TheUnit().ctrl;
}

void IpuWriteCmd(uint32_t cmd) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Unit& u = TheUnit();
    switch (cmd & 0xF0000000u) {
    case kIpuCmdBclr:
        // Drops buffered bits only; a block pending on channel 4 stays and feeds the next command.
        u.input.Clear();
        break;
    case kIpuCmdIdec:
        RunIdec(cmd);
        // Raised after a failed decode as well; the error bit tells the two apart.
        RaiseInterrupt(kIntcIpu);
        break;
    case kIpuCmdFdec:
        u.input.Skip(cmd & 0x3F);
        // Peeked, not consumed: the next command starts at these same bits unless it skips them.
        u.fdecResult = u.input.Peek(32);
        break;
    case kIpuCmdSetiq: {
        u.input.Skip(cmd & 0x3F);
        uint8_t matrix[64];
        if (!u.input.Ensure(512)) {
            Fail("SETIQ input ends inside the matrix");
            break;
        }
        // Read even when bit 27 is set and the matrix is dropped, so the input still moves past
        // it.
        for (uint8_t& m : matrix) m = uint8_t(u.input.Get(8));
        // Only the intra matrix matters to an intra decoder.
        if (((cmd >> 27) & 1) == 0) u.decoder.LoadIntraMatrix(matrix);
        break;
    }
    case kIpuCmdSetvq:
        if (!u.input.Ensure(256)) {
            Fail("SETVQ input ends inside the colour table");
            break;
        }
        for (uint16_t& c : u.colourTable) {
            // Held in a variable because the two reads must happen in order, low byte first;
            // inside one expression their order would not be fixed.
            const uint32_t lo = u.input.Get(8);
            c = uint16_t(lo | u.input.Get(8) << 8);
        }
        break;
    case kIpuCmdPack:
        RunPack(cmd);
        RaiseInterrupt(kIntcIpu);
        break;
    case kIpuCmdSetth:
        // Nine bits allow 256, which lies above every colour component.
        u.thresholds.th0 = cmd & 0x1FF;
        u.thresholds.th1 = (cmd >> 16) & 0x1FF;
        break;
    default:
        FatalStopf("IPU: command 0x%08X is not one the host unit runs", cmd);
    }
}

uint32_t IpuReadCmd() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    return TheUnit().fdecResult;
}

const char* IpuErrorText() { return TheUnit().error.c_str(); }

uint32_t IpuOutputPending() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    return uint32_t(TheUnit().output.size() - TheUnit().outputRead);
}

uint64_t IpuInputBytesRead() { return TheUnit().input.BitsRead() / 8; }

// Replaces whatever the channel had left. Channel 4's block is not read here but when a command
// needs it, so its memory must hold the data until then. Channel 3 takes queued output at once, so
// the transfer may end and its handlers run before this returns.
void IpuDmaStart(int channel, uint32_t addr, uint32_t qwc) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Channel& ch = ChannelOf(channel);
    uint8_t* memory = DmaMemory(addr, size_t(qwc) * 16);
    if (memory == nullptr)
        FatalStopf("IPU: DMA channel %d transfer of %u quadwords at 0x%08X is outside memory", channel, qwc, addr);
    ch.memory = memory;
    ch.bytesLeft = qwc * 16;
    // A transfer of zero quadwords never runs and calls no end handler.
    ch.running = qwc > 0;
    if (channel == kIpuFromChannel) DrainOutput();
}

bool IpuDmaBusy(int channel) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    return ChannelOf(channel).running;
}

// Runs no end handlers and keeps the buffered input and queued output.
void IpuDmaStop() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    for (Channel& ch : TheUnit().channels) {
        ch.running = false;
        ch.bytesLeft = 0;
    }
}

// Returns the new id, or -1 when the channel's four slots are taken. The handler stays silent
// until EnableDmac.
int AddDmacHandler(int channel, InterruptHandler handler) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Channel& ch = ChannelOf(channel);
    for (int i = 0; i < kHandlersPerChannel; ++i)
        if (ch.handlers[i] == nullptr) {
            ch.handlers[i] = handler;
            ch.ids[i] = ch.nextId++;
            return ch.ids[i];
        }
    return -1;
}

int RemoveDmacHandler(int channel, int id) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Channel& ch = ChannelOf(channel);
    // The null test matters because a removed handler leaves its old id in the slot.
    for (int i = 0; i < kHandlersPerChannel; ++i)
        if (ch.handlers[i] && ch.ids[i] == id) {
            ch.handlers[i] = nullptr;
            return 0;
        }
    return -1;
}

void EnableDmac(int channel) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    ChannelOf(channel).enabled = true;
}

void DisableDmac(int channel) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    ChannelOf(channel).enabled = false;
}

void ResetIpuHw() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Unit& u = TheUnit();
    u.input.Clear();
    u.output.clear();
    u.outputRead = 0;
    u.error.clear();
    u.ctrl = 0;
    u.fdecResult = 0;
    u.thresholds = {};
    std::memset(u.colourTable, 0, sizeof u.colourTable);
    u.decoder.UseDefaultMatrix();
    // Also restarts the handler ids at 1 and leaves both channels disabled.
    for (Channel& ch : u.channels) ch = Channel{};
}

}  // namespace platform
