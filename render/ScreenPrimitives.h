#pragma once
// Screen-space primitives: 2D shapes drawn straight in GS primitive
// coordinates (12.4 fixed point, every viewport centred on (2048, 2048)).
// Each is a fixed-size GIF packet (one REGLIST tag, NLOOP 1, EOP, then the
// register words in the order of its list) constructed in place in a draw
// list inside a DIRECT transfer that the user opens (DrawList::OpenDirect):
//
//     new (list.Reserve(sizeof(TileUvRgba))) TileUvRgba(...);
//
// Every coordinate sum wraps at 16 bits, as the chip's registers do.
#include <cstdint>

class DrawList;

// A GS coordinate, 12.4 fixed point (16 = one pixel).
using GsValue = uint16_t;

// Two GsValues, x in the low half.
struct GsPoint {
    GsValue x = 0, y = 0;
    constexpr GsPoint() = default;
    constexpr GsPoint(GsValue px, GsValue py) : x(px), y(py) {}
    constexpr uint32_t Packed() const { return uint32_t(x) | (uint32_t(y) << 16); }
};

// Texel coordinates in the UV register's 10.4 fixed point, u in the low half.
struct GsTextureUv {
    GsValue u = 0, v = 0;
    constexpr GsTextureUv() = default;
    constexpr GsTextureUv(GsValue pu, GsValue pv) : u(pu), v(pv) {}
    constexpr uint32_t Packed() const { return uint32_t(u) | (uint32_t(v) << 16); }
};

namespace gs {
constexpr GsValue kZero = 0;
constexpr GsValue kOne = 16;
constexpr GsValue kTwo = 32;
constexpr GsValue kHalf = 8;
constexpr GsPoint kZeroPoint{0, 0};
constexpr GsPoint kOrigin{0x8000, 0x8000};
constexpr GsValue kStripWidth = 0x400;  // 64 pixels
}  // namespace gs

// The packets. Sizes include the GIF tag.
class alignas(16) TileUv {
public:
    TileUv(GsPoint position, GsValue width, GsValue height, int z, GsTextureUv uv, GsValue du, GsValue dv);
    // The alpha byte of the packet's colour.
    void SetAlpha(uint8_t alpha);
    uint8_t bytes[64];

protected:
    TileUv() = default;
    void Build(uint32_t prim, uint32_t colour, GsPoint position, GsValue width, GsValue height, int z,
               GsTextureUv uv, GsValue du, GsValue dv);
};

class alignas(16) TileUvRgba : public TileUv {
public:
    TileUvRgba(GsPoint position, GsValue width, GsValue height, int z, GsTextureUv uv, GsValue du, GsValue dv,
               uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};

// A textured sprite with extra PRIM bits, colour (r, g, b) and alpha 0x80.
class alignas(16) TileUvBits : public TileUv {
public:
    TileUvBits(GsPoint position, GsValue width, GsValue height, int z, GsTextureUv uv, GsValue du, GsValue dv,
               uint8_t r, uint8_t g, uint8_t b, uint32_t bits);
};

// A textured sprite with extra PRIM bits and a packed colour.
class alignas(16) TileUvColour : public TileUv {
public:
    TileUvColour(uint32_t bits, uint32_t colour, GsPoint position, GsValue width, GsValue height, int z,
                 GsTextureUv uv, GsValue du, GsValue dv);
};

// A flat rectangle placed from the origin.
class alignas(16) CentredRect {
public:
    CentredRect(uint32_t bits, GsPoint offset, GsValue width, GsValue height, int z, uint8_t r, uint8_t g, uint8_t b,
                uint8_t a);
    void SetAlpha(uint8_t alpha);
    uint8_t bytes[48];
};

// A Gouraud-shaded, blended rectangle with a colour per corner (top left,
// top right, bottom left, bottom right).
class alignas(16) ShadedRect {
public:
    ShadedRect(GsPoint offset, GsValue width, GsValue height, int z, const uint8_t r[4], const uint8_t g[4],
               const uint8_t b[4], const uint8_t a[4]);
    uint8_t bytes[96];
};

// A textured quad (triangle strip) over four corners in strip order, the
// whole texture (S, T from 0 to 1) across it.
class alignas(16) TexturedQuad {
public:
    TexturedQuad(uint32_t bits, uint32_t colour, GsPoint p0, GsPoint p1, GsPoint p2, GsPoint p3, int z);
    // Over the texture rectangle S from s0 to s1, T from t0 to t1.
    TexturedQuad(uint32_t bits, uint32_t colour, GsPoint p0, GsPoint p1, GsPoint p2, GsPoint p3, int z, float s0,
                 float s1, float t0, float t1);
    void SetAlpha(uint8_t alpha);
    uint8_t bytes[96];
};

// A perspective-correct textured quad: per corner position, depth and Q.
class alignas(16) PerspectiveQuad {
public:
    PerspectiveQuad(uint32_t bits, const int x[4], const int y[4], const int z[4], const float q[4], uint32_t colour,
                    float s0, float s1, float t0, float t1);
    uint8_t bytes[128];
};

// Lines and sprites placed in display units: (0, 0) is the top left of a
// viewport the size of the display, (1, 1) its bottom right.
class alignas(16) DisplayUnitLine {
public:
    DisplayUnitLine(uint32_t viewportWidth, uint32_t viewportHeight, uint32_t bits, float x, float y, float z,
                    float dx, float dy, uint32_t colour);
    uint8_t bytes[48];
};

class alignas(16) DisplayUnitSprite {
public:
    DisplayUnitSprite(uint32_t viewportWidth, uint32_t viewportHeight, uint32_t bits, float x, float y, float z,
                      float dx, float dy, uint32_t colour);
    uint8_t bytes[48];
};

// Display-unit position to primitive coordinates (16 bits each).
GsPoint DisplayUnitsToGs(uint32_t viewportWidth, uint32_t viewportHeight, float x, float y);

// Sets the alpha byte (bits 24-31 of RGBAQ) of a packet whose RGBAQ word
// is at the given data word index.
void SetPacketAlpha(uint8_t* packet, int rgbaqWord, uint8_t alpha);

// A wide textured rectangle as 64-pixel strips (TileUvRgba each), from texel
// u0 to u1; nothing when the range is shorter than one strip.
void DrawTexturedStrip(DrawList& list, GsValue width, GsValue height, GsTextureUv uv, GsValue u1, GsValue dv,
                       uint8_t r, uint8_t g, uint8_t b, uint8_t a, GsPoint position, int z);
// A wide flat rectangle as 64-pixel centred rectangles from (x, -GsDrawHeight)
// off the origin; nothing when narrower than one strip.
void DrawRectangleStrip(DrawList& list, GsValue width, GsValue height, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                        GsValue x, int z);
