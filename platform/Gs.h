#pragma once
// The host graphics chip: the privileged display registers, the general
// registers that GIF packets write, 4 MiB of local memory (platform/GsMemory.h)
// and the display circuits that turn it into the picture on the television.
//
// It is fed as a DMA sink (GsDmaSink): PACKED (every register form) and
// REGLIST register writes, and IMAGE data into local memory through the
// transfer registers BITBLTBUF, TRXPOS, TRXREG and TRXDIR. Vertex writes draw
// through the rasteriser (platform/GsRaster.h); local-to-host transfers are
// read back with ReadImage.
//
// The displayed frame is read out on demand (ReadDisplay) as an RGBA image of
// the television raster: 640 columns of four video clocks each from the
// display origin x 636, and one row per display line from the origin y 50
// (448 rows for the 60 Hz video mode, else 512).
#include <cstdint>
#include <vector>

#include "platform/DmaSink.h"
#include "platform/HostAllocator.h"
#include "platform/GsMemory.h"
#include "platform/GsRaster.h"
#include "platform/GsRegs.h"
#include "platform/GsTexture.h"

namespace platform {

enum class GsPriv : uint8_t { Pmode, Smode2, Dispfb1, Display1, Dispfb2, Display2, Bgcolor, Csr, Count };


// CSR bits kept here.
constexpr uint64_t kGsCsrSignal = 1u << 0;
constexpr uint64_t kGsCsrFinish = 1u << 1;
constexpr uint64_t kGsCsrReset = 1u << 9;
constexpr uint64_t kGsCsrField = 1u << 13;

constexpr uint32_t kGsDisplayOriginX = 636;
constexpr uint32_t kGsDisplayOriginY = 50;
constexpr uint32_t kGsRasterWidth = 640;
constexpr uint32_t kGsClocksPerColumn = 4;

struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    HostBytes pixels;  // width x height x 4, rows top down; the host's memory, not the game's
};

class GsChip {
public:
    GsChip();

    void WritePrivileged(GsPriv reg, uint64_t value);
    // CSR reads its FIELD bit from the vertical-blank source.
    uint64_t ReadPrivileged(GsPriv reg) const;

    // A general register write (from A+D, REGLIST or HWREG).
    void WriteRegister(uint8_t address, uint64_t value);
    // A PACKED-format quadword for register descriptor desc (0x0-0xD, 0xF;
    // A+D is WriteRegister).
    void WritePacked(uint8_t desc, uint64_t lo, uint64_t hi);
    uint64_t Register(uint8_t address) const { return m_regs[address & 0x7F]; }

    // IMAGE data (or HWREG words) for the running host-to-local transfer.
    // Bytes beyond the transfer's rectangle, or with no transfer running, are
    // dropped and counted.
    void ImageData(const uint8_t* data, uint32_t bytes);
    bool TransferActive() const { return m_xfer.active; }
    // Pixels of the running local-to-host transfer (TRXDIR 1), packed as the
    // transfer's format packs them; returns the bytes given, fewer when the
    // rectangle ends.
    uint32_t ReadImage(uint8_t* out, uint32_t bytes);
    uint64_t DroppedImageBytes() const { return m_dropped; }

    // Registers back to their reset values; local memory is kept.
    void Reset();

    // Local memory as the primitives given so far leave it.
    GsMemory& Memory() {
        m_raster.Finish();
        return m_memory;
    }
    const GsMemory& Memory() const {
        m_raster.Finish();
        return m_memory;
    }
    uint64_t PixelsWritten() const { return m_raster.PixelsWritten(); }

    // Primitives drawn by `threads` threads besides the caller's, each owning
    // bands of rows (the pictures the same, bit for bit); 0 draws on the
    // caller's thread.
    void SetDrawThreads(int threads) { m_raster.SetDrawThreads(threads); }
    int DrawThreads() const { return m_raster.DrawThreads(); }
    // Eight pixels at a time where the processor can (the default), or four.
    void SetWideSpans(bool wide) { m_raster.SetWideSpans(wide); }
    // Waits until every primitive given has been drawn.
    void FinishDrawing() const { m_raster.Finish(); }

    // The picture the display circuits show now: both read circuits, merged by
    // PMODE (fixed alpha ALP or circuit 1's pixel alpha, 255 = circuit 1
    // only) over circuit 2 (SLBG 0) or the background colour (SLBG 1).
    void ReadDisplay(RgbaImage& out) const;
    // The raster height the read-out uses.
    uint32_t RasterHeight() const;

private:
    struct Transfer {
        bool active = false;
        uint8_t psm = 0;
        uint32_t bp = 0, bw = 0;
        uint32_t x0 = 0, y0 = 0, w = 0, h = 0;
        uint32_t x = 0, y = 0;  // next pixel, relative to (x0, y0)
        uint32_t bits = 0;
        GsBuffer buffer;  // the destination's addressing, for a write
        uint8_t pending[4] = {};
        uint32_t pendingBytes = 0;
        // The blocks the rectangle lies in (whole rows of pages), when it
        // wraps round neither the buffer nor memory.
        uint32_t firstBlock = 0, lastBlock = 0;
        bool inside = false;
    };
    // The drawing threads finish what may touch the running transfer's
    // rectangle, or a colour table TEX0 loads.
    void BeforeTransfer() const;
    void BeforeClutLoad(uint64_t tex0) const;
    void StartTransfer(uint32_t dir);
    void LocalToLocal();
    void PutPixel(uint32_t value);
    uint32_t GetPixel();
    void Vertex(uint64_t xyz, bool withFog, bool kick);
    // WritePacked's body, inlined into the sink's loop over a packet's words.
    void WritePackedWord(uint8_t desc, uint64_t lo, uint64_t hi);
    friend class GsDmaSink;

    uint64_t m_priv[static_cast<int>(GsPriv::Count)] = {};
    uint64_t m_regs[0x80] = {};
    Transfer m_xfer;
    uint64_t m_dropped = 0;
    GsMemory m_memory;
    bool m_reading = false;  // the running transfer goes local to host
    float m_packedQ = 1.0f;  // Q of the last PACKED ST, for PACKED RGBAQ
    GsClutBuffer m_clut;
    GsTextureCache m_textures;
    GsRasterizer m_raster{m_regs, m_memory, m_clut, m_textures};
};

// The one chip of the host.
GsChip& Gs();

// The drawing threads a run that shows its pictures gives the chip: one
// fewer than the processors this process may run on, at most four (the
// environment's FOOTBALL_DRAW_THREADS, 0 to 16, instead when set).
int GsDefaultDrawThreads();

// Privileged register writes by the display code.
inline void GsWritePrivileged(GsPriv reg, uint64_t value) { Gs().WritePrivileged(reg, value); }

// The DMA sink that feeds a chip with the GIF packets of every path. Other
// sink steps (tags, VIF codes, micro calls) are not its business.
class GsDmaSink : public DmaSink {
public:
    explicit GsDmaSink(GsChip& chip) : m_chip(chip) {}
    void GifTag(int path, const GifTagInfo& tag) override;
    void GifData(int path, const GifTagInfo& tag, uint32_t offset, const uint8_t* data, uint32_t bytes) override;
    uint32_t LocalToHost(uint8_t* out, uint32_t bytes) override { return m_chip.ReadImage(out, bytes); }

private:
    GsChip& m_chip;
};

// The sink of the host chip, for SetDmaSink (platform/Dma.h).
GsDmaSink& GsSink();

}  // namespace platform
