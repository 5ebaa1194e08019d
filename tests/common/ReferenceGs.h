#pragma once
// A plain reference graphics chip for tests and benchmarks: the register
// file, 4 MiB of local memory with its page, block and column arrangements,
// host-to-local, local-to-host and local-to-local transfers, and a
// rasteriser for every primitive, written from the chip's public description
// and nothing else. Tests draw their expected pictures with it and compare
// the host chip's frames against them, so it favours being obviously right
// over being fast: each pixel is tested with edge functions, each attribute
// is interpolated from integer barycentric weights, each formula is the
// documented one. It is deterministic: the same packets give the same bytes.
//
// What it leaves out: dithering (DTHE) is not applied, AA1 draws as a plain
// primitive, SCANMSK, the automatic mip base addresses (MTBA) and CLUT
// storage mode 2 (CSM2) are not modelled, and a local-to-local transfer
// copies as if its rectangles did not overlap.
//
// Conventions where the description leaves a choice: a pixel's sample point is
// its top-left corner (integer window coordinates); triangles take the pixels
// whose sample point lies inside, or on a top or left edge; a sprite covers
// x0 <= x < x1, y0 <= y < y1; a point lights the pixel nearest its
// coordinates; a line steps its major axis over the half-open span from its
// first vertex towards its second and rounds the minor axis. Attributes are
// floored after interpolation; texture coordinates are kept in 1/16 texel
// units as the chip keeps them, so bilinear weights have four bits.
#include <cstdint>
#include <vector>

#include "platform/DmaRecording.h"
#include "platform/DmaSink.h"
#include "platform/Gs.h"

namespace test {

// Address of pixel (x, y) of a buffer in 4-bit units (a byte address x 2, plus
// 1 for a high nibble), from the reference's own tables. For formats of 8 bits
// or more it is the address of the pixel's lowest byte. bw is the width in
// units of 64 pixels; a block number past the end of memory wraps.
uint32_t ReferenceNibbleAddress(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y);

class ReferenceGs : public platform::DmaSink {
public:
    static constexpr uint32_t kMemoryBytes = 4u << 20;

    ReferenceGs();

    // Every GIF path is taken (PACKED with A+D, REGLIST, IMAGE).
    void GifTag(int path, const platform::GifTagInfo& tag) override;
    void GifData(int path, const platform::GifTagInfo& tag, uint32_t offset, const uint8_t* data,
                 uint32_t bytes) override;

    // A general register write, as A+D makes it (address 0x00 … 0x7F).
    // Vertex registers kick drawing; TEX0/TEX2 load the CLUT; TRXDIR starts a
    // transfer.
    void WriteRegister(uint8_t address, uint64_t value);
    uint64_t Register(uint8_t address) const { return m_regs[address & 0x7F]; }

    // IMAGE data for the running host-to-local transfer; bytes past its
    // rectangle (or with none running) are dropped and counted.
    void ImageData(const uint8_t* data, uint32_t bytes);
    uint64_t DroppedImageBytes() const { return m_dropped; }
    // The bytes a local-to-host transfer (TRXDIR 1) hands back: the source
    // rectangle of BITBLTBUF/TRXPOS/TRXREG packed as IMAGE data packs it.
    // Empty when no such transfer was started.
    const std::vector<uint8_t>& HostTransferBytes() const { return m_toHost; }

    // A stored pixel value (32, 24, 16, 8 or 4 bits; Z formats as their
    // depth) and its write, keeping the bits the format does not own.
    uint32_t ReadPixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) const;
    void WritePixel(uint8_t psm, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t value);

    // A frame-buffer rectangle as RGBA8, rows top down. fbp is in pages
    // (FRAME.FBP), fbw in units of 64 pixels, psm a colour format (a Z
    // format reads as the colour format of its width). Alpha is the stored
    // value as the chip means it: 32-bit its byte, 24-bit 0x80, 16-bit 0x80
    // or 0 from the top bit.
    platform::RgbaImage ReadRgba(uint32_t fbp, uint32_t fbw, uint8_t psm, uint32_t x, uint32_t y, uint32_t width,
                                 uint32_t height) const;
    // The same, from the buffer FRAME_1 (context 0) or FRAME_2 (1) names.
    platform::RgbaImage ReadFrame(int context, uint32_t x, uint32_t y, uint32_t width, uint32_t height) const;

    // Takes the host chip's local memory and general registers as they
    // stand (no transfer starts, no vertex kicks, no CLUT loads), so a test
    // can tee the rest of a run's packets to both (platform::TeeDmaSink) and
    // compare. The CLUT buffer is not carried over: the next TEX0 that loads
    // one fills it.
    void SyncFrom(const platform::GsChip& chip);

    uint8_t* Memory() { return m_mem.data(); }
    const uint8_t* Memory() const { return m_mem.data(); }

    // Primitives drawn (kicks that made a primitive) and pixels written.
    uint64_t Primitives() const { return m_primitives; }
    uint64_t PixelsWritten() const { return m_pixelsWritten; }

private:
    struct Vertex {
        int32_t x = 0, y = 0;  // 12.4, primitive coordinates
        uint32_t z = 0;
        int32_t r = 0, g = 0, b = 0, a = 0;
        float s = 0, t = 0, q = 1;
        int32_t u = 0, v = 0;  // 10.4 texel coordinates
        int32_t f = 0;
    };
    // An attribute set for one pixel.
    struct Fragment {
        int32_t r = 0, g = 0, b = 0, a = 0, f = 0;
        uint64_t z = 0;
        double s = 0, t = 0, q = 1;  // ST mode
        int64_t u = 0, v = 0;        // UV mode, 1/16 texels
    };
    struct Texel {
        int32_t r = 0, g = 0, b = 0, a = 0;
    };

    void PackedWord(const platform::GifTagInfo& tag, uint32_t reg, uint64_t lo, uint64_t hi);
    void VertexKick(uint64_t value, bool hasFog, bool drawing);
    void DrawQueued();
    uint64_t Attributes() const;  // PRIM bits 3…10 in force

    void DrawPoint(const Vertex& v);
    void DrawLine(const Vertex& a, const Vertex& b);
    void DrawTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    void DrawSprite(const Vertex& a, const Vertex& b);
    void Pixel(int64_t x, int64_t y, const Fragment& f);

    Texel SampleTexture(const Fragment& f) const;
    Texel Bilinear(int level, int64_t u16, int64_t v16, bool linear) const;
    Texel FetchTexel(int level, int64_t u, int64_t v) const;
    Texel Decode(uint8_t psm, uint32_t value) const;
    void LoadClut(uint64_t tex0);

    void StartTransfer(uint32_t dir);
    void LocalToLocal();
    void TransferPixel(uint32_t value);

    int Context() const;
    uint64_t Ctx(uint8_t reg1) const { return m_regs[reg1 + Context()]; }

    std::vector<uint8_t> m_mem;
    uint64_t m_regs[0x80] = {};
    float m_packedQ = 1.0f;
    Vertex m_queue[3];
    int m_queued = 0;
    Vertex m_pending;  // RGBAQ, ST, UV, FOG as they stand
    uint16_t m_clut[512] = {};
    uint32_t m_cbp0 = ~0u, m_cbp1 = ~0u;

    struct Transfer {
        bool active = false;
        uint8_t psm = 0;
        uint32_t bp = 0, bw = 0, x0 = 0, y0 = 0, w = 0, h = 0, n = 0;
        uint64_t bits = 0;
        uint32_t bitCount = 0;
    } m_xfer;
    uint64_t m_dropped = 0;
    std::vector<uint8_t> m_toHost;

    uint64_t m_primitives = 0;
    uint64_t m_pixelsWritten = 0;
};

// Feeds a recorded chain to the reference (through a walker of its own), so
// a test can give the same chain to the host chip and to the reference.
void ReplayIntoReference(const platform::DmaRecording& recording, ReferenceGs& gs);

}  // namespace test
