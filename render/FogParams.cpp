/*
 * Keeps one global fog record and turns it into the words that the vector-unit mesh programs and
 * the chip read. The setters only change the record; a draw list sees the change when one of the
 * two Add functions next computes the vector and appends it.
 */
#include "render/FogParams.h"

#include <bit>

#include "core/DmaStream.h"
#include "platform/Print.h"

namespace {

FogState gFog;

uint32_t FloatWord(float f) { return std::bit_cast<uint32_t>(f); }

}  // namespace

FogState& GetFogState() { return gFog; }

void ResetFogState() { gFog = FogState{}; }

void SetFogRange(float start, float end) {
    if (start == end) {
        platform::Printf("Fog: range %g to %g is empty; keeping %g to %g\n", start, end, gFog.start, gFog.end);
        return;
    }
    gFog.start = start;
    gFog.end = end;
}

void SetFogAmounts(float nearAmount, float farAmount) {
    gFog.nearAmount = nearAmount;
    gFog.farAmount = farAmount;
}

void SetFogColour(uint8_t r, uint8_t g, uint8_t b) {
    gFog.colour[0] = r;
    gFog.colour[1] = g;
    gFog.colour[2] = b;
    gFog.colour[3] = 0x80;
}

// With fog on, a range of 100 to 300 with amounts 0 and 1 gives x = 255 / 200 = 1.275, y = 0, z =
// 255 and w = 300.
FogVector ComputeFogVector() {
    const float nearAmount = gFog.enabled ? gFog.nearAmount : 0.0f;
    const float farAmount = gFog.enabled ? gFog.farAmount : 0.0f;
    return FogVector{(1.0f - nearAmount) * 255.0f / (gFog.end - gFog.start), (1.0f - farAmount) * 255.0f,
                     (1.0f - nearAmount) * 255.0f, gFog.end};
}

void AddFogParams(DmaStream& list) {
    const FogVector v = ComputeFogVector();
    // The unpack code and x ride in the upper half of the DMA tag, which leaves DIRECT as the last
    // word of the next quadword, so its data starts on a quadword boundary.
    list.AppendQuad(kDmaTagCnt | 3, 0, kVifUnpackV4_32 | (1u << 16) | 13, FloatWord(v.x));
    list.AppendQuad(FloatWord(v.y), FloatWord(v.z), FloatWord(v.w), 0x50000000u | 2);
    // GIF tag: NLOOP 1, EOP, packed, one A+D register.
    list.AppendQuad(0x8001u, 0x10000000u, 0xE, 0);
    const uint32_t fogcol = gFog.colour[0] | uint32_t(gFog.colour[1]) << 8 | uint32_t(gFog.colour[2]) << 16;
    list.AppendQuad(fogcol, 0, uint32_t(kGsRegFogcol), 0);
}

void AddFogVectors(DmaStream& list) {
    FogVector v = ComputeFogVector();
    if (!gFog.enabled) v = FogVector{255.0f, 255.0f, 255.0f, 16777216.0f};
    list.AppendQuad(kDmaTagCnt | 2, 0, kVifUnpackV4_32 | (1u << 16) | 145, FloatWord(v.x));
    list.AppendQuad(FloatWord(v.y), FloatWord(v.z), FloatWord(v.w), kVifUnpackV4_32 | (1u << 16) | 146);
    const uint32_t f255 = FloatWord(255.0f);
    list.AppendQuad(f255, f255, f255, f255);
}
