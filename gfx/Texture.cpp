#include "gfx/Texture.h"

#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/FrameHeaps.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"

namespace {

constexpr uint32_t kBlocksPerPage = 32;

uint32_t Pages(uint8_t format, uint32_t width, uint32_t height) {
    const uint32_t pw = platform::GsPageWidth(format), ph = platform::GsPageHeight(format);
    if (pw == 0) return 1;
    return ((width + pw - 1) / pw) * ((height + ph - 1) / ph);
}

uint64_t Bitbltbuf(uint32_t block, uint32_t width, uint8_t format) {
    return (uint64_t(block & 0x3FFF) << 32) | (uint64_t(width & 63) << 48) | (uint64_t(format & 63) << 56);
}

}  // namespace

Texture::Texture(const char* name, BitMap& bitmap) : m_source(&bitmap) {
    std::snprintf(m_name, sizeof m_name, "%s", name);
    uint32_t pages = 0;
    for (uint32_t k = 0; k <= bitmap.m_mipLevels; ++k) {
        m_levelBlocks[k] = pages * kBlocksPerPage;
        pages += Pages(bitmap.m_pixelFormat, bitmap.m_width >> k, bitmap.m_height >> k);
    }
    m_clutBlockOffset = pages * kBlocksPerPage;
    SetVramAddress(0);
}

Texture::~Texture() { m_source->m_vramTexelAddress = m_source->m_vramClutAddress = kNotResident; }

void Texture::SetVramAddress(uint32_t byteAddress) {
    m_texelBlock = byteAddress / 256;
    m_clutBlock = m_texelBlock + m_clutBlockOffset;
}

uint32_t Texture::LevelBufferWidth(uint32_t level) const {
    const uint32_t w = m_source->m_width >> level;
    return (w + 63) / 64;
}

bool Texture::AppendUpload(DmaStream& stream) {
    BitMap& b = *m_source;
    bool any = false;
    if (b.m_clutPacket != nullptr) {
        platform::WriteU64LE(b.m_clutBitbltbuf, Bitbltbuf(m_clutBlock, 1, b.m_clutFormat));
        stream.Write(b.m_clutPacket, BitMap::kClutPacketQuadwords * 16);
        any = true;
    }
    if (b.m_texelPacket != nullptr) {
        for (uint32_t k = 0; k <= b.m_mipLevels; ++k)
            platform::WriteU64LE(b.m_levelBitbltbuf[k],
                                 Bitbltbuf(m_texelBlock + m_levelBlocks[k], LevelBufferWidth(k), b.m_pixelFormat));
        stream.Write(b.m_texelPacket, b.m_texelPacketQuadwords * 16);
        any = true;
    }
    return any;
}

void Texture::SendToVramImmediately() {
    if (THeap::gTHeap == nullptr) FatalErrorf("Texture %s: no temporary heap to upload it from", m_name);
    DmaStream stream(THeap::gTHeap, THeap::gTHeap + THeap::gTHeapSize);
    if (AppendUpload(stream)) {
        // End of packet: a GIF tag with EOP and no data.
        stream.AppendQuad(kDmaTagCnt | 1, 0, 0, 0);
        stream.AppendQuad(0x8000, 0x10000000, 0xF, 0);
    }
    uint8_t* start = stream.m_start;
    stream.CloseAsDmaList();
    SendGifChain(DmaAddress(start));
    SynchroniseGsPaths();
    if (!m_uploadEveryDraw) m_uploadNeeded = 0;
}
