#pragma once
// The console's DMA controller, VIF and GIF as the game reaches them: sends on
// the VIF0, VIF1 and GIF channels, the VIF FIFO, the VIF1 registers the
// interrupt handler reads, and the resets. Every send goes to the one chain
// walker (platform/ChainWalker.h) and its current sink. Transfers are done
// before a send returns, so the channels, the GIF paths and vector unit 1 are
// never busy when asked, and no wait on them needs a vertical blank.
//
// The walker raises interrupt kIntcVif1 (platform/Interrupts.h) after a VIF1
// code with the interrupt bit has run; the handler reads the registers below
// and cancels the stall.
#include <cstdint>

#include "platform/DmaSink.h"

namespace platform {

class ChainWalker;

// VIF1 status bits the interrupt handler tests.
constexpr uint32_t kVifStatInterrupt = 1u << 11;
constexpr uint32_t kVifStatError = (1u << 12) | (1u << 13);

ChainWalker& DmaWalker();
// The sink every transfer feeds; null restores the walker's null sink.
// Once unread transfers are dropped (below), only null may be set: a drawing
// sink would find vector unit 1's programs and its interface's state as the
// dropped chains left them, so setting one stops the program.
void SetDmaSink(DmaSink* sink);
DmaSink& CurrentDmaSink();
// A run that will never draw (headless: no frame shots, no window) has no
// reader for what the VIF1 and GIF channels carry, and from here on drops
// their transfers unwalked: each is counted, none is checked. The VIF0
// channel is still walked, since unit 0's programs compute what the
// processor reads back. Does nothing while a sink other than the walker's
// null sink is set. There is no way back.
void DropUnreadDma();
bool DmaDropsUnread();

void DmaSendChain(DmaChannel channel, uint32_t tagAddr);
void DmaSendNormal(DmaChannel channel, uint32_t addr, uint32_t qwc);
void DmaFifoWrite(DmaChannel channel, const uint8_t* data, uint32_t bytes);
// A VIF1 receive of qwc quadwords into dest (FIFO and bus reversed): the
// current sink's local-to-host pixels; returns the bytes it gave.
uint32_t DmaReceiveVif1(uint8_t* dest, uint32_t qwc);

// Status, as the waits read it.
bool DmaChannelBusy(DmaChannel channel);
bool Vif1Transferring();
bool Vu1Running();
bool GifPathActive();

// The VIF1 registers of its interrupt.
uint32_t Vif1Status();
uint32_t Vif1Code();
uint32_t Vif1Mark();
void Vif1CancelStall();

// Resets: the controller (channels and their interrupts), one VIF (its state
// and FIFO), one vector unit, the GIF (its paths' packet state).
void ResetDmaControllerHw();
void ResetVifHw(int unit);
void ResetVuHw(int unit);
void ResetGifHw();
// Masks the DMA-tag-mismatch and VIF-code errors of a VIF.
void MaskVifErrors(int unit);

// Counts since the last controller reset, for tests and the dump tool.
uint64_t DmaTransfersStarted();

}  // namespace platform
