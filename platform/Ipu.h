#pragma once
// The image-processing unit as the game reaches it: IPU_CTRL and IPU_CMD, the
// commands BCLR, IDEC, FDEC, SETIQ, SETVQ, PACK and SETTH, and the unit's two
// DMA channels, 3 (from the unit into memory) and 4 (from memory into the
// unit), with their end handlers.
//
// Work happens at defined points, on the thread that asks: a command runs to
// its end when IPU_CMD is written, so the busy bit is clear again when the
// write returns. Input is taken from channel 4 as the command needs it: when
// the buffered bits run out, the channel's pending block is taken whole, the
// channel ends and its end handlers run (a movie's feeder starts the next
// block there). Output goes into the unit's output queue and leaves through
// channel 3 whenever a transfer is running: a transfer that has received all
// its quadwords ends and runs its end handlers, which may start the next
// chunk. A command that cannot finish (input ends inside a picture, a bad
// code) sets the error bit, keeps its reason for IpuErrorText and drops its
// partial output. The IPU interrupt (kIntcIpu) is raised when IDEC or PACK
// ends.
#include <cstdint>

#include "platform/Interrupts.h"
#include "platform/IpuCodec.h"

namespace platform {

constexpr uint32_t kIpuCtrlBusy = 1u << 31;
constexpr uint32_t kIpuCtrlReset = 1u << 30;
constexpr uint32_t kIpuCtrlError = 1u << 14;

constexpr uint32_t kIpuCmdBclr = 0x00000000;
constexpr uint32_t kIpuCmdIdec = 0x10000000;
constexpr uint32_t kIpuCmdFdec = 0x40000000;
constexpr uint32_t kIpuCmdSetiq = 0x50000000;
constexpr uint32_t kIpuCmdSetvq = 0x60000000;
constexpr uint32_t kIpuCmdPack = 0x80000000;
constexpr uint32_t kIpuCmdSetth = 0x90000000;

constexpr int kIpuFromChannel = 3;
constexpr int kIpuToChannel = 4;

void IpuWriteCtrl(uint32_t value);
uint32_t IpuReadCtrl();
void IpuWriteCmd(uint32_t value);
// The last FDEC's 32 bits.
uint32_t IpuReadCmd();
// Why the error bit was set ("" when it is clear).
const char* IpuErrorText();
// Output bytes waiting for a channel 3 transfer.
uint32_t IpuOutputPending();
// Bytes of the input that commands have read since the last reset or BCLR.
uint64_t IpuInputBytesRead();

// Starts a transfer on channel 3 or 4: qwc quadwords at a DMA address
// (platform/DmaAddress.h). An address outside memory stops the program.
void IpuDmaStart(int channel, uint32_t addr, uint32_t qwc);
// The channel's CHCR STR bit.
bool IpuDmaBusy(int channel);
// Stops both channels, dropping what they had left.
void IpuDmaStop();

// The DMA controller's end handlers for the unit's channels; ids from 1.
int AddDmacHandler(int channel, InterruptHandler handler);
int RemoveDmacHandler(int channel, int id);
void EnableDmac(int channel);
void DisableDmac(int channel);

// Back to the power-on state: queues, channels, thresholds, colour table,
// default matrix; handlers are forgotten too (tests).
void ResetIpuHw();

}  // namespace platform
