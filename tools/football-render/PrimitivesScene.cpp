/*
 * Appends a test picture of the 2D primitives to a caller's draw list: a textured backdrop, rows
 * of sprites, quads and shapes over it, and lines on top. Textures are uploaded first, then the GS
 * registers are set, then packets are written directly into the list between opening and closing a
 * direct transfer. Register writes open a transfer of their own, so the drawing transfer has to be
 * closed whenever state changes. Later shapes land over earlier ones, so their order is part of
 * the picture.
 */
#include "tools/football-render/PrimitivesScene.h"

#include <initializer_list>
#include <new>
#include <utility>

#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/LinePrimitive.h"
#include "render/ScreenPrimitives.h"

namespace render_tool {
namespace {

using namespace platform;

// Register writes by A+D in a DIRECT transfer of their own.
void Registers(DrawList& list, std::initializer_list<std::pair<uint8_t, uint64_t>> regs) {
    list.OpenDirect();
    uint8_t* p = list.Reserve(16);
    // The GIF tag: a loop count in the low bits, the end-of-packet flag in bit 15 and one register
    // per loop in bits 60 and up. Thirteen writes give 0x800D there and take 14 * 16 = 224 bytes
    // with the tag.
    WriteU64LE(p, regs.size() | 0x8000 | (uint64_t(1) << 60));
    WriteU64LE(p + 8, 0xE);
    for (const auto& r : regs) {
        p = list.Reserve(16);
        // In A+D form the value fills the low eight bytes and the register number the high eight,
        // the reverse of the pair's order.
        WriteU64LE(p, r.second);
        WriteU64LE(p + 8, r.first);
    }
    list.CloseDirect();
}

// Constructs the packet in place in the list, so sizeof(Packet) has to be exactly its size on the
// wire. A direct transfer must be open, and no destructor is ever run.
template <typename Packet, typename... Args>
void Put(DrawList& list, Args&&... args) {
    new (list.Reserve(sizeof(Packet))) Packet(std::forward<Args>(args)...);
}

// Primitive coordinates of a pixel of the frame (its top-left is (0, 0)).
GsPoint At(int x, int y) {
    // Positions are in sixteenths of a pixel around a centre of 0x8000. In a 640-pixel-wide frame,
    // x = 0 gives 0x8000 - 320 * 16 = 0x6C00. The int casts keep the difference signed left of the
    // centre.
    return GsPoint(static_cast<GsValue>(0x8000 + (x - int(kFrameWidth / 2)) * 16),
                   static_cast<GsValue>(0x8000 + (y - int(kFrameHeight / 2)) * 16));
}
// For packets that measure from the frame's centre: sixteenths again, but without the 0x8000 bias.
GsPoint Offset(int x, int y) { return GsPoint(static_cast<GsValue>(x * 16), static_cast<GsValue>(y * 16)); }

// Pages become 256-byte blocks, 32 to a page. Bit 34 takes alpha from the texture. A clutPage of 0
// means no palette and leaves the load bit clear, so a real palette can't sit on page 0.
uint64_t Tex0(uint32_t page, uint32_t tbw, uint8_t psm, uint32_t lw, uint32_t lh, uint32_t tfx, uint32_t clutPage,
              uint8_t cpsm) {
    return uint64_t(page * 32) | (uint64_t(tbw) << 14) | (uint64_t(psm) << 20) | (uint64_t(lw) << 26) |
           (uint64_t(lh) << 30) | (uint64_t(1) << 34) | (uint64_t(tfx) << 35) | (uint64_t(clutPage * 32) << 37) |
           (uint64_t(cpsm) << 51) | (uint64_t(clutPage ? 1 : 0) << 61);
}

// The smallest n with 2^n >= v: 256 gives 8, 200 also gives 8, and 0 or 1 gives 0. The shift is
// defined only for v up to 2^31.
uint32_t Log2Ceil(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v) ++n;
    return n;
}

}  // namespace

void AppendPrimitivesScene(DrawList& list, const BitMap& backdrop) {
    // Starts from the current settings and changes only the frame's size and position. The result
    // is stored globally and stays in force after this call.
    DisplaySettings display = GetDisplaySettings();
    display.displayWidth = kFrameWidth;
    display.displayHeight = kFrameHeight;
    display.gsDrawWidth = kFrameWidth / 2 * 16;
    display.gsDrawHeight = kFrameHeight / 2 * 16;
    display.gsDrawLeft = 0x8000 - display.gsDrawWidth;
    display.gsDrawTop = 0x8000 - display.gsDrawHeight;
    SetDisplaySettings(display);

    // The textures: the backdrop as it is on the disc, and a 64 x 64 4-bit
    // checker with a 16-colour table.
    TextureUpload back;
    back.texels = backdrop.m_texels;
    back.width = backdrop.m_width;
    back.height = backdrop.m_height;
    back.psm = backdrop.m_pixelFormat;
    // Uploads take a byte address, 8192 to a page, while Tex0 takes the page number; both must
    // name the same page.
    back.gsAddress = kBackdropPage * 8192;
    AppendTextureUpload(list, back);

    static uint8_t* checker = nullptr;
    static uint8_t* palette = nullptr;
    // Built on the first call and kept, so later calls upload the same memory again.
    if (checker == nullptr) {
        checker = static_cast<uint8_t*>(MallocAligned(16, 64 * 64 / 2));
        palette = static_cast<uint8_t*>(MallocAligned(16, 16 * 4));
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; x += 2) {
                // Squares of 8 texels alternate between a ramp along x and one down y. At y = 0, x
                // = 0 gives 15 - 0 = 15 and x = 8 gives 8 / 4 = 2.
                auto index = [&](uint32_t px) { return ((px / 8 + y / 8) & 1) ? (px / 4) & 15 : 15 - ((y / 4) & 15); };
                // Two texels share a byte, the left one in the low nibble: the byte for x = 8 and
                // 9 in the top row is 0x22.
                checker[(y * 64 + x) / 2] = static_cast<uint8_t>(index(x) | (index(x + 1) << 4));
            }
        // Red rises as green falls: entry 1 is (16, 239, 7) and entry 15 is (240, 15, 105), each
        // with alpha 0x80.
        for (uint32_t i = 0; i < 16; ++i)
            WriteU32LE(palette + 4 * i, 0x80000000u | (i * 16) | ((255 - i * 16) << 8) | ((i * 7 & 0xFF) << 16));
    }
    TextureUpload check;
    check.texels = checker;
    check.palette = palette;
    check.width = check.height = 64;
    check.psm = kPsmT4;
    check.cpsm = kPsmCt32;
    check.gsAddress = kCheckerPage * 8192;
    check.paletteGsAddress = kCheckerClutPage * 8192;
    AppendTextureUpload(list, check);

    const uint32_t fbw = kFrameWidth / 64;
    const uint64_t backTex0 = Tex0(kBackdropPage, (back.width + 63) / 64, back.psm, Log2Ceil(back.width),
                                   Log2Ceil(back.height), 0, 0, 0);
    // The buffer width is 2 although the texture is 64 wide, because a 4-bit page spans 128
    // texels. The two sixes are log2 of 64.
    const uint64_t checkTex0 = Tex0(kCheckerPage, 2, kPsmT4, 6, 6, 0, kCheckerClutPage, kPsmCt32);
    Registers(list, {
        {kGsRegFrame_1, kFramePage | (uint64_t(fbw) << 16)},
        {kGsRegZbuf_1, kDepthPage | (uint64_t(1) << 32)},
        {kGsRegXyoffset_1, uint64_t(0x8000 - kFrameWidth / 2 * 16) | (uint64_t(0x8000 - kFrameHeight / 2 * 16) << 32)},
        {kGsRegScissor_1, (uint64_t(kFrameWidth - 1) << 16) | (uint64_t(kFrameHeight - 1) << 48)},
        {kGsRegTest_1, (1u << 16) | (1u << 17)},
        {kGsRegAlpha_1, 0x44},
        {kGsRegPrmodecont, 1},
        {kGsRegColclamp, 1},
        {kGsRegTexa, 0x8000000080ull},
        {kGsRegTex1_1, 1},  // level 0, nearest
        {kGsRegClamp_1, 1 | (1u << 2)},
        {kGsRegTex0_1, backTex0},
        {kGsRegTexflush, 0},
    });

    list.OpenDirect();
    // A dark clear, then the backdrop in strips across the frame.
    Put<CentredRect>(list, 0, Offset(-int(kFrameWidth / 2), -int(kFrameHeight / 2)), GsValue(kFrameWidth * 16),
                     GsValue(kFrameHeight * 16), 0, 0x10, 0x18, 0x20, 0x80);
    DrawTexturedStrip(list, GsValue(kFrameWidth * 16), GsValue(kFrameHeight * 16), GsTextureUv(8, 8),
                      GsValue(kFrameWidth * 16 + 8), GsValue(kFrameHeight * 16), 0x80, 0x80, 0x80, 0x80, At(0, 0), 0);

    // Top row: the sprites of the texture.
    const GsValue tile = 96 * 16;
    // Texture coordinates are in sixteenths of a texel, so 256 texels are squeezed into a tile of
    // 96 pixels.
    Put<TileUv>(list, At(20, 40), tile, tile, 0, GsTextureUv(0, 0), GsValue(256 * 16), GsValue(256 * 16));
    Put<TileUvRgba>(list, At(130, 40), tile, tile, 0, GsTextureUv(0, 0), GsValue(256 * 16), GsValue(256 * 16), 0xFF,
                    0x80, 0x40, 0x40);
    Put<TileUvBits>(list, At(240, 40), tile, tile, 0, GsTextureUv(128 * 16, 128 * 16), GsValue(128 * 16),
                    GsValue(128 * 16), 0x40, 0x80, 0xFF, 0);
    Put<TileUvColour>(list, 0x40, 0x6080FF80u, At(350, 40), tile, tile, 0, GsTextureUv(300 * 16, 200 * 16),
                      GsValue(200 * 16), GsValue(200 * 16));
    // The subtractions turn frame pixels into distances from the centre: (460, 40) becomes (140,
    // -184).
    Put<CentredRect>(list, 0x40, Offset(460 - 320, 40 - 224), tile, tile, 0, 0x20, 0x40, 0xFF, 0x60);
    // Second row: the shaded rectangle, the quads and the display-unit shapes.
    const uint8_t r[4] = {0xFF, 0x00, 0x00, 0xFF}, g[4] = {0x00, 0xFF, 0x00, 0xFF}, b[4] = {0x00, 0x00, 0xFF, 0xFF},
                  a[4] = {0x80, 0x80, 0x60, 0x20};
    Put<ShadedRect>(list, Offset(20 - 320, 160 - 224), GsValue(150 * 16), GsValue(110 * 16), 0, r, g, b, a);
    list.CloseDirect();

    // Switches to the checker and from clamping to repeating, which the perspective quad needs
    // because its coordinates run to 2.
    Registers(list, {{kGsRegTex0_1, checkTex0}, {kGsRegClamp_1, 0}});
    list.OpenDirect();
    Put<TexturedQuad>(list, 0, 0x80808080u, At(200, 150), At(330, 170), At(190, 280), At(320, 300), 0);
    // At returns a pair, so the unused coordinate is passed as 0 and dropped.
    const int qx[4] = {At(370, 150).x, At(600, 150).x, At(350, 290).x, At(620, 290).x};
    const int qy[4] = {At(0, 150).y, At(0, 150).y, At(0, 290).y, At(0, 290).y};
    const int qz[4] = {0, 0, 0, 0};
    const float qq[4] = {1.0f, 1.0f, 0.4f, 0.4f};
    Put<PerspectiveQuad>(list, 0x40, qx, qy, qz, qq, 0x70808080u, 0.0f, 2.0f, 0.0f, 2.0f);
    Put<DisplayUnitSprite>(list, kFrameWidth, kFrameHeight, 0x40, 0.05f, 0.70f, 0.0f, 0.25f, 0.12f, 0x50FFFF40u);
    Put<DisplayUnitLine>(list, kFrameWidth, kFrameHeight, 0, 0.05f, 0.86f, 0.0f, 0.9f, 0.1f, 0x80FFFFFFu);
    // 0x10000 - 128 * 16 is minus 128 pixels in sixteenths, wrapped to 16 bits.
    DrawRectangleStrip(list, GsValue(0x400 * 4), GsValue(12 * 16), 0xFF, 0xFF, 0x00, 0x80, GsValue(0x10000 - 128 * 16),
                       0);
    list.CloseDirect();

    // The lines: a zig-zag polyline and a star of segments.
    const LineTarget target{uint16_t(kFrameWidth), uint16_t(kFrameHeight)};
    list.OpenDirect();
    LinePrimitive polyline;
    LinePoint zig[8];
    for (int i = 0; i < 8; ++i) zig[i] = LinePoint{0.40f + 0.07f * i, (i & 1) ? 0.78f : 0.93f, 0.0f, 1.0f};
    polyline.DrawPolyline(target, list, 8, LinePoint{0.0f, 0.0f, 0.0f, 0.0f}, zig, 0x80FFFFFFu);
    LinePairPrimitive star;
    LinePoint rays[16];
    const float dirs[8][2] = {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}, {0, -1}, {0.7f, -0.7f}};
    // Each segment takes two points, the centre and a tip: i = 1 fills rays[2] with the origin and
    // rays[3] with (0.042, 0.056). The 8 passed below therefore counts segments, not the 16
    // points.
    for (int i = 0; i < 8; ++i) {
        rays[2 * i] = LinePoint{0.0f, 0.0f, 0.0f, 1.0f};
        rays[2 * i + 1] = LinePoint{dirs[i][0] * 0.06f, dirs[i][1] * 0.08f, 0.0f, 1.0f};
    }
    star.DrawSegments(target, list, 8, LinePoint{0.88f, 0.50f, 0.0f, 0.0f}, rays, 0x60FF4040u);
    list.CloseDirect();
}

}  // namespace render_tool
