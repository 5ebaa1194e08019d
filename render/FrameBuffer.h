#pragma once
// Render targets in the graphics chip's local memory: one or two colour
// buffers and an optional depth buffer, with the register packet that makes
// each buffer the drawing target. The screen is one (the view); rendered
// textures, shadow maps, menus and the overlay make their own. Nothing here
// allocates local memory: the owner passes the address.
//
// Register packet of buffer b, eight quadwords: a PACKED A+D GIF tag (NLOOP
// 7 with two contexts, else 5), PRMODECONT 1, COLCLAMP 1, DTHE 0, FRAME_1,
// ZBUF_1, then FRAME_2 and ZBUF_2 with the same values. Buffer 1 follows
// buffer 0; both share the one depth buffer behind them.
#include <cstdint>

class DmaStream;
class DrawList;

// GS register words written as A+D quadwords.
namespace gsword {
// A PACKED GIF tag with EOP, NLOOP nloop and NREG 1 of A+D, in 16 bytes.
void PutAdTag(uint8_t* at, uint32_t nloop);
// One A+D quadword.
void PutAd(uint8_t* at, uint8_t reg, uint64_t value);
uint32_t AdTagLoops(const uint8_t* tag);
uint64_t AdValue(const uint8_t* quad);
// ZTE 1 and a depth-test code.
constexpr uint64_t Test(uint32_t ztst) { return (uint64_t(1) << 16) | (uint64_t(ztst & 3) << 17); }
constexpr uint64_t kTestZtstMask = uint64_t(3) << 17;
constexpr uint64_t kZbufZmsk = uint64_t(1) << 32;
}  // namespace gsword

// Twice the bytes of one pixel of a GS format (so that 4-bit formats count
// too): 8 for the 32- and 24-bit ones and their "H" indexed forms, 4 for the
// 16-bit ones, 2 for PSMT8, 1 for PSMT4, 0 for any other code.
uint32_t GsTwiceBytesPerPixel(uint8_t psm);

// The block number, shifted left by 8, of the block at (column, row) of a
// page in the format's block arrangement; 0 for an unknown format.
uint32_t GetGsBlockOffset(uint8_t psm, uint32_t column, uint32_t row);

class FrameBuffer {
public:
    // gsWordAddress is in 32-bit words of local memory (a page is 2048).
    FrameBuffer(uint32_t gsWordAddress, uint16_t width, uint16_t height, uint8_t psm, bool doubleBuffered,
                bool twoContexts);
    // depthTest: the ZTST code used for drawing (1 always, 2 greater or
    // equal, 3 greater); 0 means no depth buffer.
    FrameBuffer(uint32_t gsWordAddress, uint16_t width, uint16_t height, uint8_t psm, uint8_t depthFormat,
                uint8_t depthTest, bool doubleBuffered, bool twoContexts);

    void Init(uint32_t gsWordAddress, uint16_t width, uint16_t height, uint8_t psm, uint8_t depthFormat,
              uint8_t depthTest, bool doubleBuffered, bool twoContexts);

    // Pages one colour buffer takes: 64 x 32-pixel pages for formats whose
    // code has bit 1 clear, 64 x 64 for the others.
    uint32_t GetSizeInPages() const;
    // Both colour buffers and the depth buffer.
    uint32_t GetSizeInBytes() const;

    // The buffer drawn this frame: the view's buffer index when double
    // buffered, else 0.
    int CurrentBuffer() const;
    uint64_t Frame(int buffer) const;
    uint64_t Zbuf() const;
    bool HasDepth() const { return m_depthTest != 0; }

    // The packet of the current buffer, its ZMSK taken from the list's depth
    // write mask; returns the quadwords written (NLOOP + 1).
    uint32_t AddRegisterPacket(DrawList& list) const;
    // The same packet as built.
    uint32_t AddRegisterPacketUnchanged(DmaStream& stream) const;
    // The second context alone: PRMODECONT, COLCLAMP, DTHE, FRAME_2, ZBUF_2
    // (6 quadwords).
    uint32_t AddSecondContextPacket(DmaStream& stream) const;
    // Draws the depth buffer, read as a 16-bit texture, into the current
    // colour buffer read as a 16-bit buffer.
    void AddDepthCopy(DrawList& list) const;

    // FBMSK of FRAME_1 and FRAME_2 in both packets.
    void SetFrameMask(uint32_t mask);

    uint32_t m_page = 0;
    uint32_t m_depthPage = 0;
    uint16_t m_width = 0, m_height = 0;
    uint8_t m_pixelFormat = 0;
    uint8_t m_depthFormat = 0;
    uint8_t m_depthTest = 0;
    int32_t m_doubleBuffered = 0;
    int32_t m_twoContexts = 0;
    alignas(16) uint8_t m_packets[2][8 * 16] = {};

private:
    void BuildPacket(int buffer);
};
