/*
 * Appends a shader pass's register state to a draw list as DMA tags with VIF codes and GIF tags. A
 * pass's prebuilt packet is sent by reference, while values known only at draw time go into an
 * inline cnt block whose length is patched on close. The pass packet does not end its GIF packet,
 * so what follows it must supply the closing tag. The fog functions put back the frame mask and
 * test values that the test functions changed, so the two belong on either side of the same
 * geometry.
 */
#include "render/ShaderState.h"

#include "core/DmaStream.h"
#include "platform/ByteOrder.h"
#include "render/DrawList.h"
#include "render/FogParams.h"
#include "render/Shader.h"
#include "render/View.h"

namespace {

constexpr uint32_t kVifFlushCode = 0x11000000u;
constexpr uint32_t kVifDirectCode = 0x50000000u;
constexpr uint32_t kVifStcycl11 = 0x01000101u;
// NREG = 1 in the GIF tag's top four bits; the format bits below it stay 0, which means PACKED.
constexpr uint64_t kGifPacked1Reg = uint64_t(1) << 60;
constexpr uint64_t kAd = 0xE;
// TEST's fields: alpha test in bits 0-13, destination alpha in 14-15, depth test in 16-18.
constexpr uint64_t kTestMaskAlpha = 0x3FFF, kTestMaskDest = 0xC000, kTestMaskDepth = 0x70000;
constexpr uint64_t kZmsk = uint64_t(1) << 32;

// Low words go first. For an A+D write, a is the value and b the register address.
void AppendU64Pair(DmaStream& s, uint64_t a, uint64_t b) {
    s.AppendQuad(uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32));
}

// Leaves EOP clear, so several tags can follow one another inside one GIF packet.
void AdTag(DmaStream& s, uint32_t writes) { AppendU64Pair(s, writes | kGifPacked1Reg, kAd); }

// EOP with a loop count of 0 ends the GIF packet without writing a register.
void CloseGif(DmaStream& s) { AppendU64Pair(s, 0x8000, 0); }

uint64_t CurrentFrame1() { return View::m_instance.Frame(View::m_instance.CurrentBuffer()); }

uint32_t FogColourWord() {
    const FogState& f = GetFogState();
    return f.colour[0] | uint32_t(f.colour[1]) << 8 | uint32_t(f.colour[2]) << 16;
}

// A cnt block whose head is patched when it closes: QWC and the count in its
// second VIF word (DIRECT's low 16 bits, UNPACK's byte 2).
struct Block {
    DmaStream& s;
    uint8_t* head;
    bool unpack;
    // Until Close, the stream's open tag and pending word point into this head.
    Block(DrawList& list, uint32_t vif0, uint32_t vif1, bool unpackBlock) : s(list), unpack(unpackBlock) {
        head = s.m_cursor;
        s.AppendQuad(kDmaTagCnt, 0, vif0, vif1);
        s.m_openTag = head;
        s.m_pendingDirect = head + 12;
    }
    // The length leaves out the tag itself: with three quadwords after the head, 64 / 16 - 1 = 3.
    // DIRECT's count starts at 0, so adding is enough; UNPACK's count is one byte and is replaced
    // in place.
    uint32_t Close() {
        const uint32_t qwc = static_cast<uint32_t>((s.m_cursor - head) / 16 - 1);
        platform::WriteU32LE(head, kDmaTagCnt | qwc);
        const uint32_t code = platform::ReadU32LE(head + 12);
        platform::WriteU32LE(head + 12, unpack ? (code & 0xFF00FFFFu) | (qwc & 0xFF) << 16 : code + qwc);
        s.m_openTag = nullptr;
        s.m_pendingDirect = nullptr;
        return qwc;
    }
};

void AppendRef(DmaStream& s, const uint8_t* at, uint32_t qwc, uint32_t vif0, uint32_t vif1) {
    s.AppendQuad(kDmaTagRef | qwc, DmaAddress(at), vif0, vif1);
}

bool NoState(const ShaderPass& p) { return !p.frameMaskSet && !p.needsTestState; }

}  // namespace

// For a shader in both translucency classes the pass's own test is ignored. 0x5060B keeps texels
// with alpha >= 0x60, and 0x50605, used while depth is masked, those below it; both test depth as
// greater or equal.
ShaderTestValues ComposeShaderTest(const ShaderPass& pass, const DrawList& list) {
    const uint8_t both = kShaderOpaque | kShaderSemiTrans;
    if (pass.owner != nullptr && (pass.owner->translucency & both) == both)
        return {list.m_depthMasked ? 0x50605ull : 0x5060Bull, list.m_zbuf};
    // Otherwise the list's values are the base, and the pass overrides just the fields it sets.
    uint64_t test = list.m_test, zbuf = list.m_zbuf;
    if (pass.alphaTestSet) test = (test & ~kTestMaskAlpha) | (pass.test & kTestMaskAlpha);
    if (pass.destAlphaTestSet) test = (test & ~kTestMaskDest) | (pass.test & kTestMaskDest);
    if (pass.depthTestSet) {
        test = (test & ~kTestMaskDepth) | (pass.test & kTestMaskDepth);
        // Only the depth write mask comes from the pass; buffer address and format stay the
        // list's.
        zbuf = (zbuf & ~kZmsk) | (pass.zbuf & kZmsk);
    }
    return {test, zbuf};
}

// Writes no DMA tag of its own, so a block must already be open.
uint32_t AddShaderTestRegisters(const ShaderPass& pass, DrawList& list) {
    const ShaderTestValues v = ComposeShaderTest(pass, list);
    AdTag(list, 2);
    AppendU64Pair(list, v.test, kGsRegTest1);
    AppendU64Pair(list, v.zbuf, kGsRegZbuf1);
    return 48;
}

uint32_t AddGlobalFogColour(DrawList& list) {
    AdTag(list, 1);
    AppendU64Pair(list, FogColourWord(), kGsRegFogcol);
    return 32;
}

void AddShaderTestState(const ShaderPass& pass, DrawList& list) {
    if (pass.packetQwords) AppendRef(list, pass.packet, pass.packetQwords, 0, 0);
    if (!pass.packetQwords && NoState(pass)) return;
    // Even a pass without draw-time state needs this block after its packet, to close the GIF
    // packet. The flush is left out there because the pass packet starts with its own.
    Block block(list, pass.packetQwords ? 0 : kVifFlushCode, kVifDirectCode, false);
    if (pass.frameMaskSet) {
        AdTag(list, 1);
        // FRAME's upper 32 bits are the write mask; the lower half keeps the current buffer.
        AppendU64Pair(list, (CurrentFrame1() & 0xFFFFFFFFull) | uint64_t(pass.frameMask) << 32, kGsRegFrame1);
    }
    if (pass.needsTestState) AddShaderTestRegisters(pass, list);
    CloseGif(list);
    block.Close();
}

void AddShaderFogState(const ShaderPass& pass, DrawList& list) {
    if (!pass.depthCue && NoState(pass)) return;
    Block block(list, kVifFlushCode, kVifDirectCode, false);
    if (pass.depthCue) AddGlobalFogColour(list);
    if (pass.frameMaskSet) {
        AdTag(list, 1);
        AppendU64Pair(list, CurrentFrame1(), kGsRegFrame1);
    }
    if (pass.needsTestState) {
        AdTag(list, 2);
        AppendU64Pair(list, list.m_test, kGsRegTest1);
        AppendU64Pair(list, list.m_zbuf, kGsRegZbuf1);
    }
    CloseGif(list);
    block.Close();
}

void AddShaderRegisterBlock(const ShaderPass& pass, DrawList& list) {
    if (!pass.packetQwords) return;
    AppendRef(list, pass.packet, pass.packetQwords, 0, 0);
    Block block(list, 0, kVifDirectCode, false);
    CloseGif(list);
    block.Close();
}

uint32_t AddShaderTestStateToVu(const ShaderPass& pass, DrawList& list, uint32_t vuAddress, bool last) {
    uint32_t quadwords = 0;
    if (pass.packetQwords) {
        // NLOOP plus the tag itself: four writes give n = 5. The reference starts at quadword 1,
        // skipping the packet's VIF codes, which mean nothing in vector-unit memory.
        const uint32_t n = static_cast<uint32_t>(platform::ReadU64LE(pass.packet + 16) & 0x7FFF) + 1;
        AppendRef(list, pass.packet + 16, n, kVifStcycl11, kVifUnpackV4_32 | (n & 0xFF) << 16 | vuAddress);
        vuAddress += n;
        quadwords += n;
    }
    // Without last the GIF packet stays open, so the data placed after it must carry the end.
    if ((pass.packetQwords && last) || !NoState(pass)) {
        Block block(list, kVifStcycl11, kVifUnpackV4_32 | vuAddress, true);
        if (pass.frameMaskSet) {
            AdTag(list, 1);
            AppendU64Pair(list, (CurrentFrame1() & 0xFFFFFFFFull) | uint64_t(pass.frameMask) << 32, kGsRegFrame1);
        }
        if (pass.needsTestState) AddShaderTestRegisters(pass, list);
        if (last) CloseGif(list);
        quadwords += block.Close();
    }
    return 16 * quadwords;
}

uint32_t AddShaderFogStateToVu(const ShaderPass& pass, DrawList& list, uint32_t vuAddress, bool last) {
    // Nothing to put back places nothing, not even a closing tag, whatever last says.
    if (!pass.depthCue && NoState(pass)) return 0;
    Block block(list, kVifStcycl11, kVifUnpackV4_32 | vuAddress, true);
    if (pass.depthCue) AddGlobalFogColour(list);
    if (pass.frameMaskSet) {
        AdTag(list, 1);
        AppendU64Pair(list, CurrentFrame1(), kGsRegFrame1);
    }
    if (pass.needsTestState) {
        AdTag(list, 2);
        AppendU64Pair(list, list.m_test, kGsRegTest1);
        AppendU64Pair(list, list.m_zbuf, kGsRegZbuf1);
    }
    if (last) CloseGif(list);
    return 16 * block.Close();
}
