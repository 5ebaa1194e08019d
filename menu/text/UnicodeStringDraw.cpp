// Measuring and drawing strings with the fonts of the font manager.
#include <algorithm>
#include <vector>

#include "core/DmaStream.h"
#include "gfx/Texture.h"
#include "menu/text/Fonts.h"
#include "menu/text/UnicodeString.h"
#include "render/DrawList.h"

namespace {

// A double-byte glyph the packet drawing left for the flush.
struct DeferredGlyph {
    // Both come from GetDoubleByteGlyph. Only the indices are kept, so the flush looks the slot up
    // again and skips the glyph if that slot is empty by then.
    int slot;
    int glyph;
    // The glyph's own pen in 1/16 pixel, with the walk's offset already added, so entries do not
    // depend on one another.
    int penX, penY;
    uint32_t colour;
    // Final scales, with the slot scale and screen width already multiplied in. They belong to the
    // slot the string was drawn in, not to the glyph's own slot.
    float factorX, factorY;
    bool rotated;
    bool clockwise;
};

// They grow as needed: one graphic list may hold any number of them, and
// each flush empties them.
std::vector<DeferredGlyph> gDeferred;
// Kept apart from the upright glyphs, so the flush draws every upright glyph before the first
// turned one.
std::vector<DeferredGlyph> gDeferredRotated;

constexpr uint64_t kTest1 = 0x30000;   // depth test on, always passing
constexpr uint64_t kAlpha1 = 0x44;     // source over destination by the source alpha
constexpr uint64_t kPrimSprite = 0x156;  // sprites, textured, blended, texel coordinates
// The same flags as for sprites; only the primitive type in the low three bits differs, 3 instead
// of 6.
constexpr uint64_t kPrimTriangles = 0x153;

// The scale of slot 4 in the versions whose fonts have no title font.
float SlotScale(unsigned slot) {
    const int version = FontManager::ms_gameVersion;
    return slot == 4 && (version == 10 || version == 11) ? 1.4f : 1.0f;
}

// The loop count is not masked: it must stay below 0x8000, or it would run into the end bit at
// position 15. A register count of 16 is encoded as 0.
uint64_t GifTag(uint32_t loops, bool end, uint32_t format, uint32_t registers) {
    return loops | (uint64_t(end) << 15) | (uint64_t(format) << 58) | (uint64_t(registers & 15) << 60);
}

// The register block every text packet starts with: an A+D tag and four
// registers.
uint64_t* WriteRegisterBlock(uint64_t* out, uint64_t prim, uint32_t colour) {
    *out++ = GifTag(4, false, 0, 1);
    *out++ = 0xE;
    // Each pair is the value first, then the address of the register it goes to. With the tag this
    // makes ten words, the 5 units counted in the packet sizes below.
    const uint64_t values[4][2] = {{kTest1, 0x47}, {kAlpha1, 0x42}, {prim, 0x00}, {colour, 0x01}};
    for (const auto& v : values) {
        *out++ = v[0];
        *out++ = v[1];
    }
    return out;
}

uint64_t Uv(int u, int v) { return (uint64_t(u) & 0x3FFF) | ((uint64_t(v) & 0x3FFF) << 16); }
// Coordinates are cut to 16 bits, so a negative one wraps around. Depth stays 0, which does no
// harm because the depth test passes at every pixel.
uint64_t Xyz(int x, int y) { return (uint64_t(x) & 0xFFFF) | ((uint64_t(y) & 0xFFFF) << 16); }

// The corners of a glyph around the pen, in 1/16 pixel.
struct Corners {
    int x0, y0, x1, y1;
};
Corners GlyphCorners(const FontGlyph& g, int penX, int penY, float fx, float fy) {
    // Vertical metrics count half as much as horizontal ones, hence the 2. With fy and PAL_SCALER
    // both 1, a top of -80 puts the upper edge 160 units, or 10 pixels, above the pen.
    const float vertical = 2.0f * fy * FontManager::PAL_SCALER;
    return {penX + static_cast<int>(g.left * fx), penY + static_cast<int>(g.top * vertical),
            penX + static_cast<int>(g.right * fx), penY + static_cast<int>(g.bottom * vertical)};
}

// One glyph as a sprite: UV, XYZ2, UV, XYZ2.
uint64_t* WriteSprite(uint64_t* out, const FontGlyph& g, const Corners& c) {
    *out++ = Uv(g.texLeft, g.texTop);
    *out++ = Xyz(c.x0, c.y0);
    *out++ = Uv(g.texRight, g.texBottom);
    *out++ = Xyz(c.x1, c.y1);
    return out;
}

// One glyph turned a quarter turn as two triangles: the glyph's x runs
// along the screen's y. Six UV, XYZ2 pairs.
uint64_t* WriteTurned(uint64_t* out, const FontGlyph& g, int penX, int penY, float fx, float fy, bool clockwise) {
    const float vertical = 2.0f * fy * FontManager::PAL_SCALER;
    const int along0 = static_cast<int>(g.left * fx), along1 = static_cast<int>(g.right * fx);
    const int across0 = static_cast<int>(g.top * vertical), across1 = static_cast<int>(g.bottom * vertical);
    // Screen y grows downwards. Clockwise, the text advances to larger y and the glyph's top, a
    // negative offset, lands to the right of the pen; otherwise both directions flip.
    const int sign = clockwise ? 1 : -1;
    // Texel corner (u, v) goes to screen (pen.x - sign * across, pen.y + sign * along).
    auto at = [&](int u, int v, int along, int across) {
        *out++ = Uv(u, v);
        *out++ = Xyz(penX - sign * across, penY + sign * along);
    };
    // Two triangles sharing the diagonal from top right to bottom left. A sprite cannot do this,
    // since its u always follows screen x and its v screen y.
    at(g.texLeft, g.texTop, along0, across0);
    at(g.texRight, g.texTop, along1, across0);
    at(g.texLeft, g.texBottom, along0, across1);
    at(g.texRight, g.texTop, along1, across0);
    at(g.texRight, g.texBottom, along1, across1);
    at(g.texLeft, g.texBottom, along0, across1);
    return out;
}

// The pen walk shared by measuring and drawing: calls `glyph` for each
// single-byte non-space character with the pen before it, `wide` for each
// double-byte one; answers the pen's end (1/16 pixel from the start).
template <class Glyph, class Wide>
int WalkPen(const UnicodeString& s, const FontSlot& font, float factor, Glyph glyph, Wide wide) {
    // Dereferenced without a check, so callers must rule out an empty font slot before starting
    // the walk.
    const FontGlyphTable& table = *font.Glyphs();
    // The first character is kerned as if a space stood before it.
    uint16_t previous = 32;
    int pen = 0;
    for (uint16_t i = 0; i < s.GetLength(); ++i) {
        const uint16_t c = s.At(i);
        if (c < 256) {
            // Kerning moves the pen before the glyph is reported. Every step is truncated to whole
            // units on its own, so the end can differ slightly from scaling the unscaled sum.
            pen += static_cast<int>(table.Kerning(previous, c) * factor);
            if (c == 32) {
                pen += static_cast<int>(font.SpaceAdvance() * factor);
            } else {
                glyph(table.glyphs[c], pen);
                // The extra 16 is one pixel between glyphs, scaled with the advance: at factor 0.5
                // an advance of 144 moves the pen by 80.
                pen += static_cast<int>((table.glyphs[c].advance + 16) * factor);
            }
            previous = c;
        } else {
            // A double-byte character leaves `previous` alone, so the next single-byte one is
            // kerned against the last single-byte one before it.
            int slot = 0, index = 0;
            FontManager::m_fm.GetDoubleByteGlyph(static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8), &slot,
                                                 &index);
            const FontSlot& wideFont = FontManager::m_fm.Slot(static_cast<unsigned>(slot));
            if (wideFont.IsEmpty()) continue;
            const FontGlyph& g = wideFont.Glyphs()->glyphs[index];
            wide(slot, index, g, pen);
            // Double-byte glyphs advance by their right edge, with no kerning and no extra pixel.
            pen += static_cast<int>(g.right * factor);
        }
    }
    return pen;
}

}  // namespace

// The width comes from the same walk as the drawing, in 1/16 pixel, and so includes double-byte
// glyphs; the top is taken from single-byte glyphs only.
void UnicodeString::GetDimensions(unsigned slot, float scaleX, float scaleY, int* width, int* top) const {
    const FontSlot& font = FontManager::m_fm.Slot(slot);
    if (m_length == 0 || m_buffer == nullptr || font.IsEmpty()) {
        *width = 0;
        *top = 0;
        return;
    }
    const float scale = SlotScale(slot);
    // Horizontal scales are relative to a screen 640 wide: at a width of 512 the factor shrinks to
    // 0.8.
    const float factor = scaleX * scale * (FontManager::ScreenWidth() / 640.0f);
    // `top` is read as well as written: the search starts from the caller's value, so it must be
    // set before the call.
    int lowest = *top;
    *width = WalkPen(
        *this, font, factor,
        [&lowest](const FontGlyph& g, int) {
            if (g.top < lowest) lowest = g.top;
        },
        [](int, int, const FontGlyph&, int) {});
    *top = static_cast<int>(lowest * FontManager::PAL_SCALER * scaleY * scale);
}

// `out` needs room for 6 + 2 units per single-byte non-space character. "AB C" has three such
// glyphs and takes 12 units, 192 bytes. The slot's own texture is not put into the packet.
uint32_t UnicodeString::DrawToPacket(uint64_t* out, unsigned slot, int penX, int penY, uint32_t colour, float scaleX,
                                     float scaleY, int* endX) const {
    const FontSlot& font = FontManager::m_fm.Slot(slot);
    // Set before the early return, so the caller gets a valid pen even when nothing is written.
    if (endX != nullptr) *endX = penX;
    if (m_length == 0 || m_buffer == nullptr || font.IsEmpty()) return 0;
    const float scale = SlotScale(slot);
    const float fx = scaleX * scale * (FontManager::ScreenWidth() / 640.0f);
    const float fy = scaleY * scale;
    uint64_t* at = WriteRegisterBlock(out, kPrimSprite, colour);
    // The tag's place is held here and filled in after the walk, when the glyph count is known.
    uint64_t* tag = at;
    at += 2;
    uint32_t glyphs = 0;
    const int end = WalkPen(
        *this, font, fx,
        [&](const FontGlyph& g, int pen) {
            at = WriteSprite(at, g, GlyphCorners(g, penX + pen, penY, fx, fy));
            ++glyphs;
        },
        [&](int wideSlot, int index, const FontGlyph&, int pen) {
            // Double-byte glyphs live in other slots with their own textures, so they cannot go
            // into this packet.
            gDeferred.push_back({wideSlot, index, penX + pen, penY, colour, fx, fy, false, false});
        });
    // The register list: UV, XYZ2, UV, XYZ2 per glyph.
    tag[0] = GifTag(glyphs, true, 1, 4);
    // Read from the lowest digit up: 3 is UV, 5 is XYZ2.
    tag[1] = 0x5353;
    if (endX != nullptr) *endX = penX + end;
    // Five units of register block, one tag, and four words a glyph. A string of spaces or
    // double-byte characters alone still gives 6, with a loop count of 0.
    return 6 + glyphs * 2;
}

uint32_t UnicodeString::DrawRotatedToPacket(uint64_t* out, unsigned slot, int penX, int penY, uint32_t colour,
                                            float scaleX, float scaleY, bool clockwise, int* endY) const {
    const FontSlot& font = FontManager::m_fm.Slot(slot);
    if (endY != nullptr) *endY = penY;
    if (m_length == 0 || m_buffer == nullptr || font.IsEmpty()) return 0;
    const float scale = SlotScale(slot);
    const float fx = scaleX * scale * (FontManager::ScreenWidth() / 640.0f);
    const float fy = scaleY * scale;
    const int sign = clockwise ? 1 : -1;
    uint64_t* at = WriteRegisterBlock(out, kPrimTriangles, colour);
    uint64_t* tag = at;
    at += 2;
    uint32_t glyphs = 0;
    const int end = WalkPen(
        *this, font, fx,
        [&](const FontGlyph& g, int pen) {
            // The pen walks along the screen's y while x stays fixed, up or down by `sign`.
            at = WriteTurned(at, g, penX, penY + sign * pen, fx, fy, clockwise);
            ++glyphs;
        },
        [&](int wideSlot, int index, const FontGlyph&, int pen) {
            gDeferredRotated.push_back({wideSlot, index, penX, penY + sign * pen, colour, fx, fy, true, clockwise});
        });
    // Twelve registers a glyph: six UV, XYZ2 pairs.
    tag[0] = GifTag(glyphs, true, 1, 12);
    tag[1] = 0x535353535353ull;
    if (endY != nullptr) *endY = penY + sign * end;
    // Twelve words a glyph make 6 units, three times the upright size, so the caller's buffer must
    // allow for it.
    return 6 + glyphs * 6;
}

size_t UnicodeString::DeferredGlyphCount() { return gDeferred.size() + gDeferredRotated.size(); }

void UnicodeString::FlushDeferredGlyphs(DrawList& list) {
    if (gDeferred.empty() && gDeferredRotated.empty()) return;
    // Starts as null so that the first glyph drawn brings its texture in. It carries over from the
    // upright list to the turned one.
    const Texture* drawn = nullptr;
    for (const std::vector<DeferredGlyph>* deferred : {&gDeferred, &gDeferredRotated}) {
        for (const DeferredGlyph& d : *deferred) {
            const FontSlot& font = FontManager::m_fm.Slot(static_cast<unsigned>(d.slot));
            if (font.IsEmpty()) continue;
            // A glyph's texture is made resident when it differs from the last one's.
            if (font.GetTexture() != drawn) {
                font.GetTexture()->Draw(list);
                drawn = font.GetTexture();
            }
            // The largest packet, a turned glyph, uses 24 of these words: 10 of registers, 2 of
            // tag and 12 of vertices. An upright one uses 16.
            uint64_t packet[6 * 2 + 2 + 12];
            uint64_t* at = WriteRegisterBlock(packet, d.rotated ? kPrimTriangles : kPrimSprite, d.colour);
            const FontGlyph& g = font.Glyphs()->glyphs[d.glyph];
            at[0] = GifTag(1, true, 1, d.rotated ? 12 : 4);
            at[1] = d.rotated ? 0x535353535353ull : 0x5353;
            at += 2;
            at = d.rotated ? WriteTurned(at, g, d.penX, d.penY, d.factorX, d.factorY, d.clockwise)
                           : WriteSprite(at, g, GlyphCorners(g, d.penX, d.penY, d.factorX, d.factorY));
            list.OpenDirect();
            list.Write(packet, static_cast<uint32_t>((at - packet) * sizeof(uint64_t)));
            list.CloseDirect();
        }
    }
    // Without this the next flush would draw the same glyphs again.
    gDeferred.clear();
    gDeferredRotated.clear();
}

// Results are in 1/16 pixel. Unlike GetDimensions, the screen width plays no part.
void UnicodeString::GetBitMapDimensions(unsigned slot, int letterSpacing, int* width, int* ascent, int* descent,
                                        bool palScale, float scaleX, float scaleY) const {
    *width = *ascent = *descent = 0;
    const FontSlot& font = FontManager::m_fm.Slot(slot);
    if (m_buffer == nullptr || font.IsEmpty()) return;
    const float scale = SlotScale(slot);
    const float sx = scaleX * scale, sy = scaleY * scale * (palScale ? FontManager::PAL_SCALER : 1.0f);
    const FontGlyphTable& table = *font.Glyphs();
    uint16_t previous = 32;
    for (uint16_t i = 0; i < m_length; ++i) {
        const uint16_t c = m_buffer[i];
        if (c >= 256) {
            int wideSlot = 0, index = 0;
            FontManager::m_fm.GetDoubleByteGlyph(uint8_t(c & 0xFF), uint8_t(c >> 8), &wideSlot, &index);
            const FontSlot& wideFont = FontManager::m_fm.Slot(unsigned(wideSlot));
            // Double-byte glyphs add width only: no letter spacing follows them and they do not
            // affect ascent or descent.
            if (!wideFont.IsEmpty()) *width += static_cast<int>(wideFont.Glyphs()->glyphs[index].right * sx);
            continue;
        }
        *width += static_cast<int>(table.Kerning(previous, c) * sx);
        if (c == 32) {
            *width += static_cast<int>(font.SpaceAdvance() * sx);
        } else {
            // Metrics are relative to the baseline, negative above it: with sy 1 a top of -80
            // gives an ascent of 160. Neither result drops below 0.
            const FontGlyph& g = table.glyphs[c];
            *ascent = std::max(*ascent, static_cast<int>(-(g.top * 2) * sy));
            *descent = std::max(*descent, static_cast<int>(g.bottom * 2 * sy));
            *width += static_cast<int>(g.advance * sx);
        }
        // Spacing goes between characters, not after the last: three single-byte letters with
        // spacing 16 at scale 1 gain 32.
        if (i + 1 < m_length) *width += static_cast<int>(letterSpacing * sx);
        previous = c;
    }
}

void UnicodeString::DrawToBitMap(uint8_t* pixels, int width, int height, unsigned slot, int x, int baseline,
                                 int letterSpacing) const {
    const FontSlot& font = FontManager::m_fm.Slot(slot);
    if (m_buffer == nullptr || font.IsEmpty()) return;
    // The pen runs in 1/16 pixel, while `x` and `baseline` are whole pixels.
    int pen = x * 16;
    uint16_t previous = 32;
    // The target holds 4-bit pixels, two a byte, even columns low.
    auto add = [&](int px, int py, uint8_t texel) {
        if (px < 0 || py < 0 || px >= width || py >= height || texel == 0) return;
        // Rows are rounded up to whole bytes: a width of 5 takes 3 bytes a row.
        uint8_t& byte = pixels[size_t(py) * size_t((width + 1) / 2) + size_t(px / 2)];
        const int shift = (px & 1) ? 4 : 0;
        // Overlapping glyphs add up and stop at 15, so 9 plus 10 gives 15 and does not spill into
        // the neighbouring pixel.
        const int sum = std::min(15, ((byte >> shift) & 15) + texel);
        byte = static_cast<uint8_t>((byte & ~(15 << shift)) | (sum << shift));
    };
    auto draw = [&](const FontSlot& from, const FontGlyph& g) {
        const int h = (g.texBottom - g.texTop) / 16, w = (g.texRight - g.texLeft) / 16;
        // The row just below the glyph. With baseline 20 and a bottom of 24 it is 23, so the last
        // row drawn is 22.
        const int bottom = (baseline * 16 + g.bottom * 2) / 16;
        const int left = (pen + g.left) / 16;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                add(left + col, bottom - h + row, from.Texel(g.texLeft / 16 + col, g.texTop / 16 + row));
    };
    const FontGlyphTable& table = *font.Glyphs();
    for (uint16_t i = 0; i < m_length; ++i) {
        const uint16_t c = m_buffer[i];
        if (c < 256) {
            pen += table.Kerning(previous, c);
            previous = c;
            if (c == 32) {
                pen += table.glyphs['I'].advance;
                continue;
            }
            draw(font, table.glyphs[c]);
            pen += table.glyphs[c].advance;
        } else {
            int wideSlot = 0, index = 0;
            FontManager::m_fm.GetDoubleByteGlyph(uint8_t(c & 0xFF), uint8_t(c >> 8), &wideSlot, &index);
            const FontSlot& wideFont = FontManager::m_fm.Slot(unsigned(wideSlot));
            // An empty slot draws nothing and moves the pen by nothing, letter spacing included.
            if (wideFont.IsEmpty()) continue;
            draw(wideFont, wideFont.Glyphs()->glyphs[index]);
            pen += wideFont.Glyphs()->glyphs[index].advance;
        }
        if (i + 1 < m_length) pen += letterSpacing;
    }
}
