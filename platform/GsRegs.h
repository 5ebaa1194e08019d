/*
 * Names register addresses, primitive types and PRIM attribute flags as plain constants, and gives
 * one helper that cuts a bit field out of a 64-bit register value. Nothing here holds state.
 */
#pragma once
// The graphics chip's general registers (their A+D addresses) and the bit
// fields the host chip reads out of them.
#include <cstdint>

namespace platform {

// A register with a _1 and a _2 form has the second at the next address, so adding a context index
// of 0 or 1 to the _1 value reaches the right one. The low address bit does not tell the context:
// kGsRegTest_1 is odd (0x47), kGsRegFrame_1 even (0x4C).
enum GsReg : uint8_t {
    kGsRegPrim = 0x00, kGsRegRgbaq = 0x01, kGsRegSt = 0x02, kGsRegUv = 0x03,
    kGsRegXyzf2 = 0x04, kGsRegXyz2 = 0x05, kGsRegTex0_1 = 0x06, kGsRegTex0_2 = 0x07,
    kGsRegClamp_1 = 0x08, kGsRegClamp_2 = 0x09, kGsRegFog = 0x0A, kGsRegXyzf3 = 0x0C, kGsRegXyz3 = 0x0D,
    kGsRegTex1_1 = 0x14, kGsRegTex1_2 = 0x15, kGsRegTex2_1 = 0x16, kGsRegTex2_2 = 0x17,
    kGsRegXyoffset_1 = 0x18, kGsRegXyoffset_2 = 0x19, kGsRegPrmodecont = 0x1A, kGsRegPrmode = 0x1B,
    kGsRegTexclut = 0x1C, kGsRegScanmsk = 0x22,
    kGsRegMiptbp1_1 = 0x34, kGsRegMiptbp1_2 = 0x35, kGsRegMiptbp2_1 = 0x36, kGsRegMiptbp2_2 = 0x37,
    kGsRegTexa = 0x3B, kGsRegFogcol = 0x3D, kGsRegTexflush = 0x3F,
    kGsRegScissor_1 = 0x40, kGsRegScissor_2 = 0x41, kGsRegAlpha_1 = 0x42, kGsRegAlpha_2 = 0x43,
    kGsRegDimx = 0x44, kGsRegDthe = 0x45, kGsRegColclamp = 0x46, kGsRegTest_1 = 0x47, kGsRegTest_2 = 0x48,
    kGsRegPabe = 0x49, kGsRegFba_1 = 0x4A, kGsRegFba_2 = 0x4B, kGsRegFrame_1 = 0x4C, kGsRegFrame_2 = 0x4D,
    kGsRegZbuf_1 = 0x4E, kGsRegZbuf_2 = 0x4F,
    kGsRegBitbltbuf = 0x50, kGsRegTrxpos = 0x51, kGsRegTrxreg = 0x52, kGsRegTrxdir = 0x53,
    kGsRegHwreg = 0x54, kGsRegSignal = 0x60, kGsRegFinish = 0x61, kGsRegLabel = 0x62,
};

// Primitive types (PRIM bits 0-2).
enum GsPrimType : uint8_t {
    kGsPoint = 0, kGsLine = 1, kGsLineStrip = 2, kGsTriangle = 3, kGsTriangleStrip = 4, kGsTriangleFan = 5,
    kGsSprite = 6,
};

// PRIM attribute bits.
constexpr uint32_t kGsPrimIip = 1u << 3;
constexpr uint32_t kGsPrimTme = 1u << 4;
constexpr uint32_t kGsPrimFge = 1u << 5;
constexpr uint32_t kGsPrimAbe = 1u << 6;
constexpr uint32_t kGsPrimAa1 = 1u << 7;
constexpr uint32_t kGsPrimFst = 1u << 8;
constexpr uint32_t kGsPrimCtxt = 1u << 9;
constexpr uint32_t kGsPrimFix = 1u << 10;

// Shifts the field down to bit 0, then masks it: GsBits(0x8000, 15, 1) gives 1. Keep low below 64
// and count at most 32, as the result holds 32 bits.
inline uint32_t GsBits(uint64_t value, int low, int count) {
    return static_cast<uint32_t>((value >> low) & ((uint64_t(1) << count) - 1));
}

}  // namespace platform
