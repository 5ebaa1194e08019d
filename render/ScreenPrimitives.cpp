/*
 * Packs 2D shapes into fixed-size GS packets. Tag writes the 16-byte GIF tag and Word the 64-bit
 * register values behind it; the constructors differ in register list, PRIM bits and corner
 * arithmetic. Positions are 16-bit sums that wrap, so a negative offset is passed as its
 * two's-complement value. The two strip functions at the end cut wide rectangles into pieces and
 * construct one packet per piece in the draw list.
 */
#include "render/ScreenPrimitives.h"

#include <bit>
#include <new>

#include "platform/ByteOrder.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"

using platform::WriteU64LE;

namespace {

// 1.0f placed in the upper half of an RGBAQ word, where Q sits, ready to be ORed with a 32-bit
// colour.
constexpr uint64_t kQOne = uint64_t(0x3F800000u) << 32;

// GIF tag: REGLIST, NLOOP 1, EOP, the register list.
void Tag(uint8_t* p, uint32_t nreg, uint64_t regs) {
    // The list in regs holds one 4-bit descriptor per register, lowest first, and must agree with
    // nreg and with the order of the Word calls: 0x5D10 pairs with PRIM, colour, first corner,
    // second corner.
    WriteU64LE(p, 1 | 0x8000 | (uint64_t(1) << 58) | (uint64_t(nreg & 15) << 60));
    WriteU64LE(p + 8, regs);
}

// Data word i after the tag.
void Word(uint8_t* p, int i, uint64_t v) { WriteU64LE(p + 16 + 8 * i, v); }

uint64_t Xyz(uint32_t x, uint32_t y, uint32_t z) {
    return (x & 0xFFFF) | (uint64_t(y & 0xFFFF) << 16) | (uint64_t(z) << 32);
}

uint64_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint64_t(r) | (uint64_t(g) << 8) | (uint64_t(b) << 16) | (uint64_t(a) << 24);
}

uint64_t St(float s, float t) {
    return std::bit_cast<uint32_t>(s) | (uint64_t(std::bit_cast<uint32_t>(t)) << 32);
}

uint32_t Add16(uint32_t a, uint32_t b) { return (a + b) & 0xFFFF; }

// Truncates to 24-bit depth: 0.5 gives 8388607. Going through int64_t keeps the conversion of a
// negative z defined; it then wraps to 32 bits.
uint32_t DepthOf(float z) { return static_cast<uint32_t>(static_cast<int64_t>(z * 16777215.0f)); }

}  // namespace

// Skips the 16-byte tag, then takes byte 3 of the little-endian word: word 2 has its alpha at byte
// 35. The index must follow the packet's own layout, 2 for the tiles and TexturedQuad, 1 for
// CentredRect.
void SetPacketAlpha(uint8_t* packet, int rgbaqWord, uint8_t alpha) { packet[16 + 8 * rgbaqWord + 3] = alpha; }

// A sprite needs just two opposite corners: position with uv, then position plus size with uv plus
// (du, dv). Both get the same z.
void TileUv::Build(uint32_t prim, uint32_t colour, GsPoint position, GsValue width, GsValue height, int z,
                   GsTextureUv uv, GsValue du, GsValue dv) {
    Tag(bytes, 6, 0x53D130);
    Word(bytes, 0, prim);
    Word(bytes, 1, uv.Packed());
    Word(bytes, 2, colour | kQOne);
    Word(bytes, 3, Xyz(position.x, position.y, uint32_t(z)));
    Word(bytes, 4, Add16(uv.u, du) | (uint64_t(Add16(uv.v, dv)) << 16));
    Word(bytes, 5, Xyz(Add16(position.x, width), Add16(position.y, height), uint32_t(z)));
}

TileUv::TileUv(GsPoint position, GsValue width, GsValue height, int z, GsTextureUv uv, GsValue du, GsValue dv) {
    Build(0x116, 0x80808080u, position, width, height, z, uv, du, dv);
}

void TileUv::SetAlpha(uint8_t alpha) { SetPacketAlpha(bytes, 2, alpha); }

TileUvRgba::TileUvRgba(GsPoint position, GsValue width, GsValue height, int z, GsTextureUv uv, GsValue du,
                       GsValue dv, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // The 0x116 of the other tiles with PRIM's blending bit, 0x40, added, so that the caller's
    // alpha can take part in blending.
    Build(0x156, uint32_t(Rgba(r, g, b, a)), position, width, height, z, uv, du, dv);
}

TileUvBits::TileUvBits(GsPoint position, GsValue width, GsValue height, int z, GsTextureUv uv, GsValue du,
                       GsValue dv, uint8_t r, uint8_t g, uint8_t b, uint32_t bits) {
    Build(0x116 | bits, uint32_t(Rgba(r, g, b, 0x80)), position, width, height, z, uv, du, dv);
}

TileUvColour::TileUvColour(uint32_t bits, uint32_t colour, GsPoint position, GsValue width, GsValue height, int z,
                           GsTextureUv uv, GsValue du, GsValue dv) {
    Build(0x116 | bits, colour, position, width, height, z, uv, du, dv);
}

CentredRect::CentredRect(uint32_t bits, GsPoint offset, GsValue width, GsValue height, int z, uint8_t r, uint8_t g,
                         uint8_t b, uint8_t a) {
    Tag(bytes, 4, 0x5D10);
    Word(bytes, 0, 6 | bits);
    Word(bytes, 1, Rgba(r, g, b, a));
    // The origin is 2048 pixels in 12.4 form. An offset of 0xFFF0, minus one pixel, wraps to
    // 0x7FF0.
    const uint32_t x = Add16(gs::kOrigin.x, offset.x), y = Add16(gs::kOrigin.y, offset.y);
    Word(bytes, 2, Xyz(x, y, uint32_t(z)));
    Word(bytes, 3, Xyz(Add16(x, width), Add16(y, height), uint32_t(z)));
}

void CentredRect::SetAlpha(uint8_t alpha) { SetPacketAlpha(bytes, 1, alpha); }

ShadedRect::ShadedRect(GsPoint offset, GsValue width, GsValue height, int z, const uint8_t r[4], const uint8_t g[4],
                       const uint8_t b[4], const uint8_t a[4]) {
    Tag(bytes, 9, 0x5151D1D10ull);
    Word(bytes, 0, 0x14C);
    const uint32_t x = Add16(gs::kOrigin.x, offset.x), y = Add16(gs::kOrigin.y, offset.y);
    for (int i = 0; i < 4; ++i) {
        Word(bytes, 1 + 2 * i, Rgba(r[i], g[i], b[i], a[i]));
        Word(bytes, 2 + 2 * i, Xyz(Add16(x, (i & 1) ? width : 0), Add16(y, i >= 2 ? height : 0), uint32_t(z)));
    }
    // Nine registers end in the middle of a quadword; this word fills the packet up to its 96
    // bytes.
    Word(bytes, 9, 0);
}

TexturedQuad::TexturedQuad(uint32_t bits, uint32_t colour, GsPoint p0, GsPoint p1, GsPoint p2, GsPoint p3, int z)
    : TexturedQuad(bits, colour, p0, p1, p2, p3, z, 0.0f, 1.0f, 0.0f, 1.0f) {}

TexturedQuad::TexturedQuad(uint32_t bits, uint32_t colour, GsPoint p0, GsPoint p1, GsPoint p2, GsPoint p3, int z,
                           float s0, float s1, float t0, float t1) {
    Tag(bytes, 10, 0x5252D2D120ull);
    Word(bytes, 0, 0x14 | bits);
    Word(bytes, 1, St(s0, t0));
    // The chip divides S and T by Q, so Q has to be 1 for the coordinates to apply unchanged.
    Word(bytes, 2, colour | kQOne);
    Word(bytes, 3, Xyz(p0.x, p0.y, uint32_t(z)));
    Word(bytes, 4, St(s1, t0));
    Word(bytes, 5, Xyz(p1.x, p1.y, uint32_t(z)));
    Word(bytes, 6, St(s0, t1));
    Word(bytes, 7, Xyz(p2.x, p2.y, uint32_t(z)));
    Word(bytes, 8, St(s1, t1));
    Word(bytes, 9, Xyz(p3.x, p3.y, uint32_t(z)));
}

void TexturedQuad::SetAlpha(uint8_t alpha) { SetPacketAlpha(bytes, 2, alpha); }

PerspectiveQuad::PerspectiveQuad(uint32_t bits, const int x[4], const int y[4], const int z[4], const float q[4],
                                 uint32_t colour, float s0, float s1, float t0, float t1) {
    Tag(bytes, 14, 0xF521521D21D210ull);
    Word(bytes, 0, 0x1C | bits);
    for (int i = 0; i < 4; ++i) {
        const float s = (i & 1) ? s1 : s0, t = i >= 2 ? t1 : t0;
        // S and T are stored multiplied by Q because the chip divides the interpolated values by
        // the interpolated Q: s = 1 with q = 0.5 stores 0.5 and comes back as 1. The colour word
        // precedes the position because it carries that corner's Q.
        Word(bytes, 1 + 3 * i, colour | (uint64_t(std::bit_cast<uint32_t>(q[i])) << 32));
        Word(bytes, 2 + 3 * i, St(s * q[i], t * q[i]));
        Word(bytes, 3 + 3 * i, Xyz(uint32_t(x[i]), uint32_t(y[i]), uint32_t(z[i])));
    }
    // Goes with the list's last descriptor, 0xF, which writes nothing; it makes the register count
    // even.
    Word(bytes, 13, 0);
}

GsPoint DisplayUnitsToGs(uint32_t viewportWidth, uint32_t viewportHeight, float x, float y) {
    const DisplaySettings& d = GetDisplaySettings();
    // Scales by the display but centres on half the viewport. With both 640 wide, x = 0 gives -320
    // pixels, or -5120, and so 0x6C00; x = 1 gives 0x9400. The signed cast keeps negative values
    // intact for the wrapping sum.
    const float fx = (x * float(d.displayWidth) - float(viewportWidth >> 1)) * 16.0f;
    const float fy = (y * float(d.displayHeight) - float(viewportHeight >> 1)) * 16.0f;
    return GsPoint(static_cast<GsValue>(Add16(gs::kOrigin.x, uint32_t(static_cast<int32_t>(fx)))),
                   static_cast<GsValue>(Add16(gs::kOrigin.y, uint32_t(static_cast<int32_t>(fy)))));
}

namespace {

void DisplayUnitPacket(uint8_t* bytes, uint32_t prim, uint32_t w, uint32_t h, float x, float y, float z, float dx,
                       float dy, uint32_t colour, bool sprite) {
    Tag(bytes, 4, 0x5D10);
    Word(bytes, 0, prim);
    Word(bytes, 1, colour);
    const GsPoint a = DisplayUnitsToGs(w, h, x, y), b = DisplayUnitsToGs(w, h, x + dx, y + dy);
    const uint32_t za = DepthOf(z);
    Word(bytes, 2, Xyz(a.x, a.y, za));
    // The sprite's far corner always sits at mid depth.
    Word(bytes, 3, Xyz(b.x, b.y, sprite ? 8388607u : za));
}

}  // namespace

DisplayUnitLine::DisplayUnitLine(uint32_t w, uint32_t h, uint32_t bits, float x, float y, float z, float dx, float dy,
                                 uint32_t colour) {
    DisplayUnitPacket(bytes, 1 | bits, w, h, x, y, z, dx, dy, colour, false);
}

DisplayUnitSprite::DisplayUnitSprite(uint32_t w, uint32_t h, uint32_t bits, float x, float y, float z, float dx,
                                     float dy, uint32_t colour) {
    DisplayUnitPacket(bytes, 6 | bits, w, h, x, y, z, dx, dy, colour, true);
}

void DrawTexturedStrip(DrawList& list, GsValue width, GsValue height, GsTextureUv uv, GsValue u1, GsValue dv,
                       uint8_t r, uint8_t g, uint8_t b, uint8_t a, GsPoint position, int z) {
    const uint32_t n = ((uint32_t(u1) - uv.u) & 0xFFFF) / gs::kStripWidth;
    // Must come before the division below, which would otherwise divide by zero.
    if (n == 0) return;
    // The strips share the screen width evenly while each covers 64 texels. A width of 0x2800 (640
    // pixels) over 512 texels makes 8 strips with a step of 0x500, 80 pixels each.
    const GsValue step = static_cast<GsValue>((uint32_t(width) * 16) / ((n * 16) & 0xFFF0));
    for (uint32_t i = 0; i < n; ++i) {
        new (list.Reserve(sizeof(TileUvRgba))) TileUvRgba(position, step, height, z, uv, gs::kStripWidth, dv, r, g, b, a);
        uv.u = static_cast<GsValue>(uv.u + gs::kStripWidth);
        position.x = static_cast<GsValue>(position.x + step);
    }
}

void DrawRectangleStrip(DrawList& list, GsValue width, GsValue height, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                        GsValue x, int z) {
    const uint32_t n = width / gs::kStripWidth;
    // The subtraction negates the draw height in 16 bits: 0xE00 becomes 0xF200, which CentredRect
    // adds to the origin to give 0x7200.
    GsPoint at(x, static_cast<GsValue>(0x10000 - GetDisplaySettings().gsDrawHeight));
    for (uint32_t i = 0; i < n; ++i) {
        new (list.Reserve(sizeof(CentredRect))) CentredRect(0, at, gs::kStripWidth, height, z, r, g, b, a);
        at.x = static_cast<GsValue>(at.x + gs::kStripWidth);
    }
}
