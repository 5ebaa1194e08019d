/*
 * Runs the debug screens straight on the graphics chip through a table of four functions that
 * installation registers. Setup records size and format; each frame then writes the display
 * registers and an environment packet, sends small drawing packets, and ends by waiting for the
 * chip and the vertical blank. The functions share one static state, and installation must come
 * first because it supplies the packet blocks they write into.
 */
#include "render/ViewDebugDisplay.h"

#include <bit>
#include <cstring>

#include "core/DebugDraw.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/Gs.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/VBlank.h"
#include "render/DisplaySettings.h"
#include "render/FrameBuffer.h"

using namespace platform;

namespace {

constexpr uint32_t kSendQuads = 16;
constexpr uint32_t kEnvQuads = 16;
constexpr uint64_t kPmodeCircuit2 = 0x62;

// Everything lives in blocks taken once at installation: a signal handler
// may draw, and it must not allocate.
struct State {
    uint8_t* send = nullptr;  // kSendQuads quadwords in the arena
    uint8_t* env = nullptr;   // kEnvQuads quadwords in the arena
    uint16_t width = 512, height = 512, psm = 0;
    bool clear = false;
    uint32_t frames = 0;
};
State gState;

// Size of one buffer in GS pages, 64 pixels wide and 32 lines high, or 64 lines for formats with
// bit 1 set; partial pages round up. 512 x 448 in format 0 gives 8 * 14 = 112, so the buffers
// start at pages 0 and 112 and depth at 224.
uint32_t BufferPages() {
    const uint32_t pageHeight = (gState.psm & 2) ? 64 : 32;
    return ((gState.width + 63u) / 64) * ((gState.height + pageHeight - 1) / pageHeight);
}

// Only records the settings. A zero size becomes 512, which also keeps PutEnvironments from
// dividing by zero.
void SetUpDoubleBuffer(uint16_t width, uint16_t height, uint16_t pixelFormat, bool clearToBlack) {
    ResetDmaController();
    gState.width = width != 0 ? width : 512;
    gState.height = height != 0 ? height : 512;
    gState.psm = pixelFormat;
    gState.clear = clearToBlack;
    WaitForGraphicsIdle();
}

void PutEnvironments(int phase) {
    const uint32_t pages = BufferPages();
    // The phase's low bit swaps the buffers, so the one drawn now is shown at the next phase.
    const uint32_t shown = uint32_t(phase & 1) * pages, drawn = uint32_t((phase & 1) ^ 1) * pages;
    const DisplaySettings& s = GetDisplaySettings();
    const uint64_t fbw = gState.width / 64;
    const uint64_t dispfb = (shown & 0x1ff) | (fbw << 9) | (uint64_t(gState.psm & 0x1f) << 15);
    // Magnification rounds up and is stored less one: width 512 gives 5 - 1 = 4 and a stored
    // display width of 512 * 5 - 1 = 2559.
    const uint64_t magh = (2560u + gState.width - 1) / gState.width - 1;
    const uint64_t size = ((magh & 0xf) << 23) | ((uint64_t(gState.width) * (magh + 1) - 1) << 32) |
                          (uint64_t(gState.height - 1) << 44);
    const uint64_t x = uint64_t(s.defaultDisplayX), y = uint64_t(s.defaultDisplayY);
    GsWritePrivileged(GsPriv::Dispfb1, dispfb);
    GsWritePrivileged(GsPriv::Display1, ((x - 20) & 0xfff) | (((y - 21) & 0x7ff) << 12) | size);
    GsWritePrivileged(GsPriv::Pmode, kPmodeCircuit2);
    GsWritePrivileged(GsPriv::Smode2, 1);
    GsWritePrivileged(GsPriv::Dispfb2, dispfb);
    GsWritePrivileged(GsPriv::Display2, (x & 0xfff) | ((y & 0x7ff) << 12) | size);
    GsWritePrivileged(GsPriv::Bgcolor, 0);

    const uint32_t left = 2048 - gState.width / 2u, top = 2048 - gState.height / 2u;
    uint8_t* p = gState.env;
    // Eight registers, or fourteen with the clear; with its tag the longer packet fills 15 of the
    // block's 16 quadwords.
    const uint32_t loops = gState.clear ? 14 : 8;
    gsword::PutAdTag(p, loops);
    gsword::PutAd(p + 16, kGsRegPrmodecont, 1);
    gsword::PutAd(p + 32, kGsRegColclamp, 1);
    gsword::PutAd(p + 48, kGsRegDthe, 0);
    gsword::PutAd(p + 64, kGsRegFrame_1, drawn | (fbw << 16) | (uint64_t(gState.psm & 0x3f) << 24));
    gsword::PutAd(p + 80, kGsRegZbuf_1, (2 * pages) | (uint64_t(kPsmZ24 & 0xf) << 24));
    gsword::PutAd(p + 96, kGsRegXyoffset_1, (uint64_t(left) << 4) | (uint64_t(top) << 36));
    gsword::PutAd(p + 112, kGsRegScissor_1, (uint64_t(gState.width - 1) << 16) | (uint64_t(gState.height - 1) << 48));
    gsword::PutAd(p + 128, kGsRegTest_1, gsword::Test(2));
    if (gState.clear) {
        // Depth always passes here, so the black sprite covers the buffer whatever the depth
        // values are.
        gsword::PutAd(p + 144, kGsRegTest_1, 0x30000);
        gsword::PutAd(p + 160, kGsRegPrim, kGsSprite);
        gsword::PutAd(p + 176, kGsRegRgbaq, 0x80000000ull | (uint64_t(std::bit_cast<uint32_t>(1.0f)) << 32));
        gsword::PutAd(p + 192, kGsRegXyz2, (uint64_t(left) << 4) | (uint64_t(top) << 20));
        gsword::PutAd(p + 208, kGsRegXyz2,
                      (uint64_t(left + gState.width) << 4) | (uint64_t(top + gState.height) << 20));
        gsword::PutAd(p + 224, kGsRegTest_1, gsword::Test(2));
    }
    SendGifChain(DmaAddress(gState.env), loops + 1);
}

void SendGif(const uint8_t* packet, uint32_t quadwords) {
    // Empty packets and those larger than the block are dropped silently.
    if (quadwords == 0 || quadwords > kSendQuads) return;
    std::memcpy(gState.send, packet, quadwords * 16);
    SendGifChain(DmaAddress(gState.send), quadwords);
}

bool EndFrame() {
    WaitForGraphicsIdle();
    WaitVBlank();
    // True for the first 603 calls after installation, false on the 604th.
    return ++gState.frames < kViewDebugDisplayFrames;
}

const DebugDisplay kDisplay = {SetUpDoubleBuffer, PutEnvironments, SendGif, EndFrame};

}  // namespace

void InstallViewDebugDisplay() {
    if (gState.send == nullptr) {
        gState.send = static_cast<uint8_t*>(MallocAligned(64, kSendQuads * 16));
        gState.env = static_cast<uint8_t*>(MallocAligned(64, kEnvQuads * 16));
    }
    gState.frames = 0;
    SetDebugDisplay(&kDisplay);
}
