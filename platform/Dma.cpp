/*
 * Puts one chain walker behind the console's DMA, VIF and GIF calls, with sends, FIFO writes and
 * resets made under the recursive hardware lock. A send runs to its end inside the call, so the
 * busy queries can answer false without looking at any state. The shared device also keeps the
 * transfer count and whether VIF1 and GIF transfers are dropped; that switch can be turned on only
 * while the null sink is in place, and it stays on.
 */
#include "platform/Dma.h"

#include <mutex>

#include "platform/ChainWalker.h"
#include "platform/Fatal.h"
#include "platform/Interrupts.h"
#include "platform/Vu.h"

namespace platform {
namespace {

struct Device {
    ChainWalker walker{Vu0(), Vu1()};
    uint64_t transfers = 0;
    bool ownNullSink = true;
    bool dropping = false;
    Device() {
        walker.SetVif1InterruptHook([] { RaiseInterrupt(kIntcVif1); });
    }
};

Device& Dev() {
    static Device d;
    return d;
}

}  // namespace

ChainWalker& DmaWalker() { return Dev().walker; }

void SetDmaSink(DmaSink* sink) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    if (sink != nullptr && Dev().dropping)
        FatalStopf("DMA: a drawing sink set after the VIF1 and GIF transfers were dropped unread");
    Dev().walker.SetSink(sink);
    Dev().ownNullSink = sink == nullptr;
}

void DropUnreadDma() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    if (Dev().ownNullSink) Dev().dropping = true;
}

bool DmaDropsUnread() { return Dev().dropping; }

// A transfer no one reads: counted, not walked.
static bool Dropped(DmaChannel channel) { return Dev().dropping && channel != DmaChannel::Vif0; }

DmaSink& CurrentDmaSink() { return Dev().walker.Sink(); }

void DmaSendChain(DmaChannel channel, uint32_t tagAddr) {
    // A running transfer can start another, as from the VIF1 interrupt; the lock is recursive so
    // that a nested send on the same thread does not deadlock.
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    ++Dev().transfers;
    if (!Dropped(channel)) Dev().walker.Chain(channel, tagAddr);
}

void DmaSendNormal(DmaChannel channel, uint32_t addr, uint32_t qwc) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    ++Dev().transfers;
    if (!Dropped(channel)) Dev().walker.Normal(channel, addr, qwc);
}

void DmaFifoWrite(DmaChannel channel, const uint8_t* data, uint32_t bytes) {
    // Unlike the sends, a FIFO write is not added to the transfer count.
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    if (!Dropped(channel)) Dev().walker.Fifo(channel, data, bytes);
}

uint32_t DmaReceiveVif1(uint8_t* dest, uint32_t qwc) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    return CurrentDmaSink().LocalToHost(dest, qwc * 16);
}

bool DmaChannelBusy(DmaChannel) { return false; }
bool Vif1Transferring() { return false; }
bool Vu1Running() { return false; }
bool GifPathActive() { return false; }

uint32_t Vif1Status() { return Dev().walker.Vif(1).stat; }
uint32_t Vif1Code() { return Dev().walker.Vif(1).code; }
uint32_t Vif1Mark() { return Dev().walker.Vif(1).mark; }
// Clears bits 11 to 13 and leaves the rest of the status as it was.
void Vif1CancelStall() { Dev().walker.Vif(1).stat &= ~(kVifStatInterrupt | kVifStatError); }

void ResetDmaControllerHw() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    // Only the count is cleared: the sink and the dropping state outlive a controller reset.
    Dev().transfers = 0;
}

void ResetVifHw(int unit) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Dev().walker.ResetVif(unit);
}

void ResetVuHw(int unit) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    ResetVuUnit(unit);
}

void ResetGifHw() {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Dev().walker.ResetGif();
}

void MaskVifErrors(int unit) {
    std::lock_guard<std::recursive_mutex> g(HardwareLock());
    Dev().walker.Vif(unit).errorsMasked = true;
}

uint64_t DmaTransfersStarted() { return Dev().transfers; }

}  // namespace platform
