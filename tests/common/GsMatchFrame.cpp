/*
 * Builds one textured picture as GS register writes and packed vertices, and returns it as a DMA
 * recording. BuildMatchFrame sets the drawing state and clears the buffers, then has the textures
 * uploaded and the ground, the triangle clusters and the sprites drawn, all through one packet
 * writer. The order matters twice over: later steps rely on test and depth state left by earlier
 * ones, and the steps that need random numbers share one generator, so an extra draw in one
 * changes what follows.
 */
#include "tests/common/GsMatchFrame.h"

#include <algorithm>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "tests/common/GifPackets.h"

namespace test {

namespace {

// Textures live after the two buffers (pages 0 … 279).
constexpr uint32_t kPitchTbp = 280 * 32, kPlayerTbp = 288 * 32, kPlayerCbp = 289 * 32, kSpriteTbp = 290 * 32,
                   kSpriteCbp = 291 * 32;
constexpr uint32_t kCentre = 2048;  // vertex coordinates are centred on 2048

class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        // The low bits of a generator modulo a power of two repeat after few steps, so the bottom
        // eight are dropped and 24 remain.
        return m_state >> 8;
    }
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * float(Next() & 0xFFFF) / 65536.0f; }

private:
    uint32_t m_state;
};

// Screen pixels to 12.4 fixed point: x 0 gives (2048 - 320) * 16 = 27648, the value XYOFFSET is
// given, so it lands on the left edge. Before scaling, the sum must stay from 0 to below 4096 to
// fit the 16-bit coordinate.
uint32_t X16(float x) { return uint32_t((float(kCentre) - kMatchFrameWidth / 2.0f + x) * 16.0f); }
uint32_t Y16(float y) { return uint32_t((float(kCentre) - kMatchFrameHeight / 2.0f + y) * 16.0f); }

void UploadTextures(GifPacketWriter& p, Random& rng) {
    // The pitch: mown stripes with a white line every 64 texels.
    std::vector<uint8_t> pitch(128 * 128 * 4);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const bool line = (x % 64) < 2 || (y % 64) < 2;
            const uint32_t shade = (y / 16) % 2 ? 150 : 120;
            const uint32_t noise = rng.Next() % 12;
            // Red is the lowest byte and alpha the highest. Green peaks at 150 + 11 = 161, so the
            // noise cannot carry into the next channel.
            const uint32_t c = line ? 0x80E8E8E8u : 0x80000000u | (30 + noise) << 16 | (shade + noise) << 8 | 40;
            platform::WriteU32LE(&pitch[(y * 128 + x) * 4], c);
        }
    p.Upload(kPitchTbp, 2, platform::kPsmCt32, 0, 0, 128, 128, pitch.data(), pitch.size());

    // Players' kit: an 8-bit 64 x 64 texture and its 256 colours.
    std::vector<uint8_t> kit(64 * 64);
    // Column, row and checker bits fill the index without overlap: at x 62, y 63 it is 7 * 32 + 15
    // * 2 + 1 = 255, the last colour.
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) kit[y * 64 + x] = uint8_t((x / 8) * 32 + (y / 4) * 2 + (x + y) % 2);
    p.Upload(kPlayerTbp, 2, platform::kPsmT8, 0, 0, 64, 64, kit.data(), kit.size());
    std::vector<uint8_t> clut(256 * 4);
    for (uint32_t i = 0; i < 256; ++i)
        platform::WriteU32LE(&clut[i * 4], 0x80000000u | (rng.Next() & 0xFFFFFF));
    p.Upload(kPlayerCbp, 1, platform::kPsmCt32, 0, 0, 16, 16, clut.data(), clut.size());

    // Sprites: a 4-bit 32 x 32 disc with an alpha ramp.
    std::vector<uint8_t> disc(32 * 32 / 2);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const int dx = int(x) - 16, dy = int(y) - 16;
            // The squared distance from the centre picks the ramp entry: 0 in the middle, 256 / 17
            // = 15 at the left edge, and the corners (512 / 17 = 30) are held to 15.
            const uint32_t index = uint32_t(std::min(15, (dx * dx + dy * dy) / 17));
            // Two texels share a byte, the even x in the low nibble. The OR relies on the vector
            // starting out zeroed.
            disc[(y * 32 + x) / 2] |= uint8_t(index << (4 * (x % 2)));
        }
    p.Upload(kSpriteTbp, 2, platform::kPsmT4, 0, 0, 32, 32, disc.data(), disc.size());
    std::vector<uint8_t> ramp(16 * 4);
    // Alpha falls from 128 (opaque) at entry 0 to 128 - 15 * 8 = 8 at entry 15, so the corners
    // still leave a faint tint.
    for (uint32_t i = 0; i < 16; ++i)
        platform::WriteU32LE(&ramp[i * 4], (0x80u - i * 8) << 24 | (200 - i * 6) << 16 | (220 - i * 4) << 8 | 255);
    p.Upload(kSpriteCbp, 1, platform::kPsmCt32, 0, 0, 8, 2, ramp.data(), ramp.size());
    // The chip may hold old texels in its texture buffer, so it is flushed after the uploads and
    // before the first textured primitive.
    p.SetRegisters({{kGsTexflush, 0}});
}

// Switches the depth test from ALWAYS to GEQUAL, which Players then inherits. A larger z is
// nearer, and the cleared depth of 0 lets the whole plane pass.
void Pitch(GifPacketWriter& p) {
    p.SetRegisters({
        {kGsTex0_1, GsTex0Value(kPitchTbp, 2, platform::kPsmCt32, 7, 7, false, kTfxModulate)},
        {kGsTex1_1, GsTex1Value(true, 0, true, 1)},
        {kGsClamp_1, GsClampValue(kWrapRepeat, kWrapRepeat)},
        {kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstGequal)},
    });
    // A plane seen in perspective: depth w from 1 (bottom of the screen) to
    // 6 (the far touch line at y 96), eight rows of sixteen quads as strips.
    constexpr int kCols = 16, kRows = 8;
    for (int row = 0; row < kRows; ++row) {
        // 0x512 lists the registers from the low nibble up: ST, RGBAQ, XYZ2. Each row is a strip
        // of its own with 2 * 17 = 34 vertices, and the PRIM value in the tag starts it afresh.
        p.PackedTag(2 * (kCols + 1), 3, 0x512, GsPrimValue(kPrimTriStrip, kPrimTme | kPrimIip));
        for (int col = 0; col <= kCols; ++col)
            for (int k = 1; k >= 0; --k) {
                // Row r at k 1 and row r + 1 at k 0 give the same depth, so neighbouring strips
                // share their edge exactly and leave no gap.
                const float depth = 6.0f - 5.0f * float(row + k) / kRows;  // 6 … 1
                const float q = 1.0f / depth;
                const float worldX = -60.0f + 120.0f * float(col) / kCols;
                const float worldZ = depth * 20.0f;
                const float x = 320.0f + worldX * 9.0f * q;
                // Screen height is linear in 1 / depth: depth 6 gives 96, depth 1 gives 448, and
                // the middle edge, depth 3.5, gives 96 + 352 / 7, about 146.
                const float y = 96.0f + (448.0f - 96.0f) * (q - 1.0f / 6.0f) / (1.0f - 1.0f / 6.0f);
                // S and T go in already multiplied by q, and the chip divides by q at each pixel
                // to undo it. ST must come before RGBA, because the packed colour write takes the
                // q that ST left.
                p.PackedSt(worldX / 16.0f * q, worldZ / 16.0f * q, q);
                const uint32_t shade = 96 + uint32_t(32 * q);
                p.PackedRgba(shade, shade, shade, 0x80);
                p.PackedXyz2(X16(std::clamp(x, -600.0f, 1240.0f)), Y16(y), uint32_t(q * 0x10000));
            }
    }
}

void Players(GifPacketWriter& p, Random& rng, uint32_t triangles) {
    p.SetRegisters({
        {kGsTex0_1, GsTex0Value(kPlayerTbp, 2, platform::kPsmT8, 6, 6, true, kTfxModulate, kPlayerCbp,
                                platform::kPsmCt32, 0, 1)},
        {kGsTex1_1, GsTex1Value(true, 0, false, 0)},
        {kGsClamp_1, GsClampValue(kWrapClamp, kWrapClamp)},
    });
    constexpr uint32_t kPlayers = 25, kBatch = 1000;
    // Rounded up so that no triangle is lost: 40000 gives 1600 each, while 30 gives 2 each and the
    // last ten players get none.
    const uint32_t perPlayer = (triangles + kPlayers - 1) / kPlayers;
    uint32_t left = triangles;
    for (uint32_t player = 0; player < kPlayers && left > 0; ++player) {
        // Nearer players stand lower on the screen and look bigger.
        const float footY = rng.Range(150.0f, 440.0f);
        const float height = 24.0f + (footY - 150.0f) * 0.12f;
        const float centreX = rng.Range(30.0f, 610.0f);
        // Keeps every cluster in front of the ground, whose z ends at 0x10000, and inside 24 bits:
        // at footY 440 it is 2097152 + 14417920 = 16515072, and the jitter of up to 16383 added
        // below still stays under 16777216.
        const uint32_t depth = 0x200000 + uint32_t(footY * 0x8000);
        uint32_t mine = std::min(perPlayer, left);
        left -= mine;
        while (mine > 0) {
            // A full batch is 3000 vertices, well within the 15-bit loop count of a GIF tag. A
            // share of 1600 triangles goes out as 1000 and then 600.
            const uint32_t n = std::min(mine, kBatch);
            mine -= n;
            p.PackedTag(3 * n, 3, 0x512, GsPrimValue(kPrimTriangle, kPrimTme | kPrimIip));
            for (uint32_t t = 0; t < n; ++t) {
                const float cx = centreX + rng.Range(-height / 4, height / 4);
                const float cy = footY - rng.Range(0.0f, height);
                const float size = rng.Range(2.0f, height / 6.0f + 2.0f);
                for (int k = 0; k < 3; ++k) {
                    const float x = cx + rng.Range(-size, size), y = cy + rng.Range(-size, size);
                    p.PackedSt(rng.Range(0.0f, 1.0f), rng.Range(0.0f, 1.0f), 1.0f);
                    p.PackedRgba(64 + rng.Next() % 128, 64 + rng.Next() % 128, 64 + rng.Next() % 128, 0x80);
                    p.PackedXyz2(X16(x), Y16(y), depth + rng.Next() % 0x4000);
                }
            }
        }
    }
}

// Turns the depth test to ALWAYS and masks depth writes, so the sprites cover what is there and
// each other in the order sent. The blend is (source - destination) * source alpha + destination.
void Sprites(GifPacketWriter& p, Random& rng, uint32_t sprites) {
    p.SetRegisters({
        {kGsTex0_1, GsTex0Value(kSpriteTbp, 2, platform::kPsmT4, 5, 5, true, kTfxModulate, kSpriteCbp,
                                platform::kPsmCt32, 0, 1)},
        {kGsTex1_1, GsTex1Value(true, 0, false, 0)},
        {kGsAlpha_1, GsAlphaValue(0, 1, 0, 1)},
        {kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstAlways)},
        {kGsZbuf_1, GsZbufValue(kMatchFrameZbp, platform::kPsmZ24, true)},
    });
    if (sprites == 0) return;
    p.PackedTag(2 * sprites, 3, 0x513, GsPrimValue(kPrimSprite, kPrimTme | kPrimFst | kPrimAbe));
    for (uint32_t i = 0; i < sprites; ++i) {
        const float size = rng.Range(8.0f, 40.0f);
        const float x = rng.Range(-10.0f, 640.0f), y = rng.Range(-10.0f, 448.0f);
        const uint32_t r = 128 + rng.Next() % 128, g = 128 + rng.Next() % 128, b = 128 + rng.Next() % 128;
        p.PackedUv(0, 0);
        p.PackedRgba(r, g, b, 0x80);
        p.PackedXyz2(X16(x), Y16(y), 0);
        // UV is in sixteenths of a texel, so 32 * 16 is the far corner of the 32-texel disc. The
        // two vertices are opposite corners of the sprite.
        p.PackedUv(32 * 16, 32 * 16);
        p.PackedRgba(r, g, b, 0x80);
        p.PackedXyz2(X16(x + size), Y16(y + size), 0);
    }
}

}  // namespace

platform::DmaRecording BuildMatchFrame(const MatchFrameOptions& options) {
    Random rng(options.seed);
    GifPacketWriter p;
    // Sets every piece of state the later steps change, including the depth mask Sprites leaves
    // on, so a replay does not inherit it from the one before. PRMODECONT 1 takes the attributes
    // from PRIM, and the test must be ALWAYS before the clearing sprite is sent.
    p.SetRegisters({
        {kGsFrame_1, GsFrameValue(kMatchFrameFbp, kMatchFrameFbw, platform::kPsmCt32)},
        {kGsZbuf_1, GsZbufValue(kMatchFrameZbp, platform::kPsmZ24, false)},
        {kGsScissor_1, GsScissorValue(0, kMatchFrameWidth - 1, 0, kMatchFrameHeight - 1)},
        {kGsXyoffset_1, GsXyoffsetValue((kCentre - kMatchFrameWidth / 2) * 16, (kCentre - kMatchFrameHeight / 2) * 16)},
        {kGsPrmodecont, 1},
        {kGsColclamp, 1},
        {kGsPabe, 0},
        {kGsFba_1, 0},
        {kGsDthe, 0},
        {kGsTexa, GsTexaValue(0, false, 0x80)},
        {kGsTest_1, GsTestValue(false, 0, 0, 0, false, false, true, kZtstAlways)},
        // The clear: sky colour, depth 0.
        {kGsPrim, GsPrimValue(kPrimSprite)},
        {kGsRgbaq, GsRgbaqValue(40, 60, 90, 0x80)},
        {kGsXyz2, GsXyzValue(X16(0), Y16(0), 0)},
        {kGsXyz2, GsXyzValue(X16(kMatchFrameWidth), Y16(kMatchFrameHeight), 0)},
    });
    UploadTextures(p, rng);
    Pitch(p);
    Players(p, rng, options.triangles);
    Sprites(p, rng, options.sprites);
    p.Tag(0, true, platform::kGifPacked, 1, 0xF);  // end of packet
    return GifChainRecording(p.Bytes());
}

}  // namespace test
