/*
 * Does the menu shapes' vertex work as host routines and builds the VIF1 packets that call them.
 * The packet functions only append to the stream; the routines run when the unit executes the
 * calls in it, and they share results through its data memory: the two set-up routines write
 * kOrigin and kRows, which both drawing routines read through Transform. A shape therefore needs
 * its placement first, then a reserved and filled buffer, then the closing call, all after
 * registration.
 */
#include "render/MenuVectorPrograms.h"

#include <algorithm>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/GsRegs.h"
#include "platform/Vu.h"

using namespace platform;

namespace {

constexpr uint32_t kVifNop = 0;
constexpr uint32_t kVifStcycl11 = 0x01000101u;
constexpr uint32_t kVifMscal = 0x14000000u;
constexpr uint32_t kUnpackToTops = 0x8000u;
// The count is not masked here and sits right below the command byte, so it must stay under 256: a
// count of 256 would turn 0x6C into 0x6D.
constexpr uint32_t UnpackV4(uint32_t count, uint32_t address) { return 0x6C000000u | (count << 16) | address; }
constexpr uint32_t UnpackV2(uint32_t count, uint32_t address) { return 0x64000000u | (count << 16) | address; }

constexpr uint64_t kGifEop = uint64_t(1) << 15;
constexpr uint64_t kGifPre = uint64_t(1) << 46;

uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float F(const VuUnit& u, uint32_t q, int c) { return ReadF32LE(u.DataQuad(q) + 4 * c); }

void PutTag(uint8_t* at, uint32_t nloop, bool eop, bool pre, uint32_t prim, uint32_t nreg, uint64_t regs) {
    WriteU64LE(at, uint64_t(nloop & 0x7FFF) | (eop ? kGifEop : 0) | (pre ? kGifPre : 0) |
                       (uint64_t(prim & 0x7FF) << 47) | (uint64_t(nreg & 0xF) << 60));
    WriteU64LE(at + 8, regs);
}

// The screen transform the set-up programs leave.
struct Transform {
    float ox, oy, depth, a00, a01, a10, a11;
    explicit Transform(const VuUnit& u)
        : ox(F(u, menu_vu::kOrigin, 0)), oy(F(u, menu_vu::kOrigin, 1)), depth(F(u, menu_vu::kOrigin, 2)),
          a00(F(u, menu_vu::kRows, 0)), a01(F(u, menu_vu::kRows, 1)), a10(F(u, menu_vu::kRows + 1, 0)),
          a11(F(u, menu_vu::kRows + 1, 1)) {}
    // A vertex quadword (x, y, depth, w) into a packed XYZ2 quadword.
    void Put(uint8_t* out, float x, float y, float z) const {
        const int32_t sx = static_cast<int32_t>(ox + x * a00 + y * a10);
        const int32_t sy = static_cast<int32_t>(oy + x * a01 + y * a11);
        // Clamping before the conversion keeps a negative depth from reaching the unsigned cast;
        // 0.5 with a depth scale of 1000 gives 500.
        const uint32_t sz = static_cast<uint32_t>(std::clamp(z, 0.0f, 1.0f) * depth);
        WriteU32LE(out, uint32_t(sx) & 0xFFFF);
        WriteU32LE(out + 4, uint32_t(sy) & 0xFFFF);
        WriteU32LE(out + 8, sz);
        // This word holds the ADC bit; zero lets every vertex issue its drawing kick.
        WriteU32LE(out + 12, 0);
    }
};

// The anchor through the screen offset and scale.
void AnchorSetup(VuContext& ctx) {
    const VuUnit& u = ctx.unit;
    uint8_t* out = ctx.unit.DataQuad(menu_vu::kOrigin);
    WriteF32LE(out, F(u, menu_vu::kScreenOffset, 0) + F(u, menu_vu::kAnchor, 0) * F(u, menu_vu::kScreenScale, 0));
    WriteF32LE(out + 4, F(u, menu_vu::kScreenOffset, 1) + F(u, menu_vu::kAnchor, 1) * F(u, menu_vu::kScreenScale, 1));
    WriteF32LE(out + 8, F(u, menu_vu::kScreenScale, 2));
    WriteF32LE(out + 12, 0.0f);
}

// The matrix's columns scaled to the screen.
void MatrixSetup(VuContext& ctx) {
    const VuUnit& u = ctx.unit;
    const float sx = F(u, menu_vu::kScreenScale, 0), sy = F(u, menu_vu::kScreenScale, 1);
    // Each column takes its own axis's scale, because Put sums down the columns: m01 feeds screen
    // y, so it takes sy although it belongs to the first row.
    for (uint32_t row = 0; row < 2; ++row) {
        const uint32_t in = menu_vu::kMatrix + row;
        uint8_t* out = ctx.unit.DataQuad(menu_vu::kRows + row);
        WriteF32LE(out, F(u, in, 0) * sx);
        WriteF32LE(out + 4, F(u, in, 1) * sy);
        WriteF32LE(out + 8, 0.0f);
        WriteF32LE(out + 12, 0.0f);
    }
}

uint32_t VertexCount(const VuUnit& u) { return static_cast<uint32_t>(ReadU64LE(u.DataQuad(u.top)) & 0x7FFF); }

// Transforms the vertices behind the tag in place and sends them with it.
void FlatDraw(VuContext& ctx) {
    const VuUnit& u = ctx.unit;
    const uint32_t n = VertexCount(u);
    if (n == 0 || n > menu_vu::kMaxFlatVertices) return;
    const Transform t(u);
    for (uint32_t i = 1; i <= n; ++i) {
        uint8_t* q = ctx.unit.DataQuad(u.top + i);
        t.Put(q, ReadF32LE(q), ReadF32LE(q + 4), ReadF32LE(q + 8));
    }
    ctx.Kick(u.top);
}

// The first vertex (a fan's centre) goes alone in the colour the chip
// holds; the rest follow with their own colours, one primitive throughout.
void ColouredDraw(VuContext& ctx) {
    const VuUnit& u = ctx.unit;
    const uint32_t n = VertexCount(u);
    if (n < 2 || n > menu_vu::kMaxColouredVertices) return;
    const uint64_t tag = ReadU64LE(u.DataQuad(u.top));
    const uint32_t prim = static_cast<uint32_t>(tag >> 47) & 0x7FF;
    // The output overlaps the input, so everything is copied out first: the first colour is
    // written to top + 3, where the third vertex lay.
    float vertex[menu_vu::kMaxColouredVertices][3];
    uint8_t colour[menu_vu::kMaxColouredVertices][16];
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* q = u.DataQuad(u.top + 1 + i);
        for (int c = 0; c < 3; ++c) vertex[i][c] = ReadF32LE(q + 4 * c);
        // Colours start at top + 1 + n and skip the first vertex: with n = 4 they fill top + 5 to
        // top + 7, and i = 1 reads top + 5.
        if (i > 0) std::memcpy(colour[i], u.DataQuad(u.top + n + i), 16);
    }
    const Transform t(u);
    // No EOP here, so the second tag continues the packet. Only this tag carries PRIM; setting it
    // again would restart the primitive and lose the centre.
    PutTag(ctx.unit.DataQuad(u.top), 1, false, true, prim, 1, kGsRegXyz2);
    t.Put(ctx.unit.DataQuad(u.top + 1), vertex[0][0], vertex[0][1], vertex[0][2]);
    PutTag(ctx.unit.DataQuad(u.top + 2), n - 1, true, false, 0, 2, kGsRegRgbaq | (kGsRegXyz2 << 4));
    for (uint32_t i = 1; i < n; ++i) {
        std::memcpy(ctx.unit.DataQuad(u.top + 1 + 2 * i), colour[i], 16);
        t.Put(ctx.unit.DataQuad(u.top + 2 + 2 * i), vertex[i][0], vertex[i][1], vertex[i][2]);
    }
    ctx.Kick(u.top);
}

}  // namespace

void RegisterMenuVectorPrograms() {
    if (gVu1MicroCode == nullptr) FatalErrorScreen("Menu vector programs: the vector-unit-1 library does not exist yet");
    gVu1MicroCode->RegisterRoutine(kMenuVectorAnchorSetup, AnchorSetup);
    gVu1MicroCode->RegisterRoutine(kMenuVectorMatrixSetup, MatrixSetup);
    gVu1MicroCode->RegisterRoutine(kMenuVectorFlat, FlatDraw);
    gVu1MicroCode->RegisterRoutine(kMenuVectorColoured, ColouredDraw);
}

void AppendMenuVectorPlacement(DmaStream& stream, const MenuVectorPlacement& p) {
    if (gVu1MicroCode == nullptr) FatalErrorScreen("Menu vector programs: the vector-unit-1 library does not exist yet");
    // Uploads go into the stream ahead of the calls. EndMenuVectorBuffer makes no such check and
    // relies on this one.
    for (uint32_t e : {kMenuVectorAnchorSetup, kMenuVectorMatrixSetup, kMenuVectorFlat, kMenuVectorColoured})
        if (!gVu1MicroCode->IsEntryResident(e)) gVu1MicroCode->QueueEntry(e, stream);
    // The anchor, the matrix's rows, then both set-up calls.
    stream.AppendQuad(kDmaTagCnt | 3u, 0, kVifStcycl11, UnpackV4(1, menu_vu::kAnchor));
    stream.AppendQuad(Bits(p.x), Bits(p.y), Bits(0.5f), Bits(1.0f));
    stream.AppendQuad(UnpackV2(2, menu_vu::kMatrix), Bits(p.m00), Bits(p.m01), Bits(p.m10));
    stream.AppendQuad(Bits(p.m11), kVifMscal | gVu1MicroCode->EntryAddress(kMenuVectorAnchorSetup),
                      kVifMscal | gVu1MicroCode->EntryAddress(kMenuVectorMatrixSetup), kVifNop);
}

uint8_t* BeginMenuVectorBuffer(DmaStream& stream, uint32_t quads) {
    // The count covers the tag, the vertices and any colours: a coloured triangle takes 1 + 3 + 2
    // = 6 quadwords, 96 bytes. The target address is relative to the buffer the VIF fills next.
    stream.AppendQuad(kDmaTagCnt | quads, 0, kVifNop, UnpackV4(quads & 0xFF, 0) | kUnpackToTops);
    return stream.Reserve(quads * 16);
}

void EndMenuVectorBuffer(DmaStream& stream, bool coloured) {
    const uint32_t entry = coloured ? kMenuVectorColoured : kMenuVectorFlat;
    // The call travels in the DMA tag's own upper half. MSCAL also swaps the double buffers, so
    // the routine's top is the buffer just filled and the next unpack goes to the other.
    stream.AppendQuad(kDmaTagCnt, 0, kVifNop, kVifMscal | gVu1MicroCode->EntryAddress(entry));
}

// FlatDraw sends this tag as it stands; ColouredDraw takes only the count and the primitive from
// it and writes two tags of its own.
void PutMenuVectorTag(uint8_t* at, uint32_t vertices, uint32_t prim, bool coloured) {
    if (coloured) {
        PutTag(at, vertices, true, true, prim, 2, kGsRegRgbaq | (kGsRegXyz2 << 4));
    } else {
        PutTag(at, vertices, true, true, prim, 1, kGsRegXyz2);
    }
}
