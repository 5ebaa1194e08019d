#include "core/DebugDraw.h"

#include <atomic>

#include "core/CrashScreen.h"
#include "core/DebugFont.h"
#include "platform/Fatal.h"
#include "platform/ByteOrder.h"

namespace {

std::atomic<const DebugDisplay*> gDisplay{nullptr};

// GIF tag fields: NLOOP in bits 0-14, EOP bit 15, FLG (data format) bits
// 58-59, NREG bits 60-63; the register descriptors follow in the upper
// doubleword, four bits each, the first in the lowest nibble.
constexpr uint64_t kGifEop = uint64_t(1) << 15;
constexpr uint64_t kGifRegList = uint64_t(1) << 58;
constexpr uint64_t GifTagLow(uint32_t nloop, uint32_t nreg) {
    return nloop | kGifEop | kGifRegList | (uint64_t(nreg) << 60);
}
constexpr uint64_t kRegPrim = 0x0;
constexpr uint64_t kRegRgbaq = 0x1;
constexpr uint64_t kRegXyz2 = 0x5;

constexpr uint64_t kPrimLine = 1;
constexpr uint64_t kPrimTriangleStrip = 4;
constexpr uint32_t kOneFloatBits = 0x3F800000;  // Q = 1.0

// Register-list data is one doubleword per register after the tag.
constexpr int kPrimOffset = 16;
constexpr int kColourOffset = 24;
constexpr int kFirstVertexOffset = 32;

alignas(16) uint8_t gLinePacket[kDebugLineQuadwords * 16];
alignas(16) uint8_t gBoxPacket[kDebugBoxQuadwords * 16];

uint64_t Rgbaq(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint64_t(r) | (uint64_t(g) << 8) | (uint64_t(b) << 16) | (uint64_t(a) << 24) |
           (uint64_t(kOneFloatBits) << 32);
}

// X and Y in 12.4 fixed point, Z in the upper word.
uint64_t Xyz(int x, int y, uint32_t z) {
    return uint64_t(uint16_t(x * 16)) | (uint64_t(uint16_t(y * 16)) << 16) | (uint64_t(z) << 32);
}

void Send(const uint8_t* packet, uint32_t quadwords) {
    if (const DebugDisplay* display = gDisplay.load()) display->sendGif(packet, quadwords);
}

// The tag and the fixed registers are written with every send rather than by
// a static constructor: a fatal stop may come during static initialisation.
void WriteLineHeader() {
    platform::WriteU64LE(gLinePacket, GifTagLow(1, 4));
    platform::WriteU64LE(gLinePacket + 8, kRegPrim | (kRegRgbaq << 4) | (kRegXyz2 << 8) | (kRegXyz2 << 12));
    platform::WriteU64LE(gLinePacket + kPrimOffset, kPrimLine);
}

void WriteBoxHeader() {
    platform::WriteU64LE(gBoxPacket, GifTagLow(1, 6));
    platform::WriteU64LE(gBoxPacket + 8, kRegPrim | (kRegRgbaq << 4) | (kRegXyz2 << 8) | (kRegXyz2 << 12) |
                                             (kRegXyz2 << 16) | (kRegXyz2 << 20));
    platform::WriteU64LE(gBoxPacket + kPrimOffset, kPrimTriangleStrip);
    platform::WriteU64LE(gBoxPacket + kColourOffset, Rgbaq(0, 0, 0, 128));
}

void SetLineColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    platform::WriteU64LE(gLinePacket + kColourOffset, Rgbaq(r, g, b, a));
}

void SendLine(int x0, int y0, int x1, int y1) {
    WriteLineHeader();
    platform::WriteU64LE(gLinePacket + kFirstVertexOffset, Xyz(x0, y0, kDebugLineZ));
    platform::WriteU64LE(gLinePacket + kFirstVertexOffset + 8, Xyz(x1, y1, kDebugLineZ));
    Send(gLinePacket, kDebugLineQuadwords);
}

}  // namespace

void SetDebugDisplay(const DebugDisplay* display) {
    gDisplay.store(display);
    // Every fatal stop, the platform's own included, shows its message there.
    platform::SetFatalDisplayHook(display != nullptr ? RunFatalErrorScreen : nullptr);
}
const DebugDisplay* GetDebugDisplay() { return gDisplay.load(); }


void DrawDebugText(int x, int y, const char* text) {
    for (const char* c = text; *c != '\0'; ++c, x += 16) {
        if (const DebugGlyph* glyph = FindDebugGlyph(*c)) DrawDebugGlyph(x, y, *glyph, 64, 255, 0);
    }
}

void DrawDebugGlyph(int x, int y, const DebugGlyph& glyph, uint8_t red, uint8_t green, uint8_t blue) {
    FillDebugBox(x, y, x + 16, y + 16);
    SetLineColour(red, green, blue, 128);
    for (int i = 0; i < glyph.strokeCount; ++i) DrawGlyphStroke(x, y, glyph.strokes + 2 * i);
}

void DrawGlyphStroke(int x, int y, const uint8_t* stroke) {
    SendLine(x + StrokeColumn(stroke[0]), y + StrokeRow(stroke[0]), x + StrokeColumn(stroke[1]),
             y + StrokeRow(stroke[1]));
}

void DrawDebugLine(int x0, int y0, int x1, int y1, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    SetLineColour(red, green, blue, alpha);
    SendLine(x0, y0, x1, y1);
}

void FillDebugBox(int x0, int y0, int x1, int y1) {
    WriteBoxHeader();
    platform::WriteU64LE(gBoxPacket + kFirstVertexOffset, Xyz(x0, y0, kDebugBoxZ));
    platform::WriteU64LE(gBoxPacket + kFirstVertexOffset + 8, Xyz(x0, y1, kDebugBoxZ));
    platform::WriteU64LE(gBoxPacket + kFirstVertexOffset + 16, Xyz(x1, y0, kDebugBoxZ));
    platform::WriteU64LE(gBoxPacket + kFirstVertexOffset + 24, Xyz(x1, y1, kDebugBoxZ));
    Send(gBoxPacket, kDebugBoxQuadwords);
}
