/*
 * Shows a loading bar that advances by itself, measuring progress by how much of the free memory
 * has been used. Start uploads the vector-unit program and a template of the fill strip, then
 * hooks BlankCallback to the vertical blank. Each blank sends a two-quadword packet with the
 * current free memory and starts the program, which moves the strip's right edge and kicks it. The
 * three packets share one block made by Init, and Remove unhooks the callback.
 */
#include "render/MainLoadingBar.h"

#include <bit>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "core/VSyncInts.h"
#include "core/VuProgramManager.h"
#include "platform/ByteOrder.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/Vu.h"
#include "render/FrameBuffer.h"
#include "render/View.h"

using namespace platform;

int32_t MainLoadingBar::ms_active = 0;
uint8_t* MainLoadingBar::ms_start = nullptr;
uint8_t* MainLoadingBar::ms_blank = nullptr;
uint8_t* MainLoadingBar::ms_target = nullptr;

namespace {

// The start packet uses 23 of these: the opening tag, its 21 quadwords and the end tag.
constexpr uint32_t kStartQuads = 24;
constexpr uint32_t kBlankQuads = 2;
constexpr uint32_t kTargetQuads = 4;
constexpr uint32_t kVifNop = 0;
constexpr uint32_t kVifStcycl11 = 0x01000101u;
constexpr uint32_t kVifDirect = 0x50000000u;
constexpr uint32_t kVifMscal = 0x14000000u;
// UNPACK V4-32 and V2-32: count << 16 | VU address.
constexpr uint32_t UnpackV4(uint32_t count, uint32_t address) { return 0x6C000000u | (count << 16) | address; }
constexpr uint32_t UnpackV2(uint32_t count, uint32_t address) { return 0x64000000u | (count << 16) | address; }

constexpr uint32_t kBackgroundColour = 0x40000000u;  // R, G, B 0, A 0x40
constexpr uint32_t kFillColour = 0x00F0F0F0u;
constexpr uint64_t kAdc = uint64_t(1) << 47;  // bit 111 of the quadword, in its high half

// The strip's GIF tag: four vertices of RGBAQ and XYZ2, a triangle strip
// without blending.
void PutStripTag(uint8_t* at) {
    WriteU64LE(at, 4 | 0x8000 | (uint64_t(1) << 46) | (uint64_t(kGsTriangleStrip) << 47) | (uint64_t(2) << 60));
    WriteU64LE(at + 8, uint64_t(kGsRegRgbaq) | (uint64_t(kGsRegXyz2) << 4));
}

// Two quadwords: the colour spread to one byte per 32-bit word, then x and y in the low half of
// the second, with z left at 0.
void PutVertex(uint8_t* at, uint32_t rgba, uint32_t x, uint32_t y, bool noKick) {
    WriteU32LE(at, rgba & 0xFF);
    WriteU32LE(at + 4, (rgba >> 8) & 0xFF);
    WriteU32LE(at + 8, (rgba >> 16) & 0xFF);
    WriteU32LE(at + 12, rgba >> 24);
    WriteU64LE(at + 16, uint64_t(x) | (uint64_t(y) << 32));
    WriteU64LE(at + 24, noKick ? kAdc : 0);
}

// Four vertices (left, top, right, bottom in 12.4) from quadword 1 of a strip.
void PutStrip(uint8_t* tag, uint32_t rgba, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    PutStripTag(tag);
    // The first two vertices only load the strip; the third and fourth each complete a triangle,
    // and together these cover the rectangle.
    PutVertex(tag + 16, rgba, left, top, true);
    PutVertex(tag + 48, rgba, right, top, true);
    PutVertex(tag + 80, rgba, left, bottom, false);
    PutVertex(tag + 112, rgba, right, bottom, false);
}

int32_t FreeBytes() { return static_cast<int32_t>(CMemPoolGlobal::GetFreeMem()); }

// Program 50: moves the fill's right edge to the free memory's share and
// kicks the strip.
void FillProgram(VuContext& ctx) {
    // The layout is the one Start writes: x, y, width, then the reciprocal of the free memory at
    // the start. y is not needed, as only the right edge moves.
    const uint8_t* params = ctx.unit.DataQuad(MainLoadingBar::kParameters);
    const int32_t negatedFree = ReadS32LE(ctx.unit.DataQuad(MainLoadingBar::kBlankData));
    const int32_t right = MainLoadingBar::FillRight(ReadF32LE(params), ReadF32LE(params + 8), ReadF32LE(params + 12),
                                                    negatedFree);
    // After the strip's tag each vertex takes two quadwords, colour then position. The right-hand
    // vertices are the second and fourth, so their positions are quadwords 4 and 8; only the x
    // word is replaced.
    for (uint32_t q : {MainLoadingBar::kFillStrip + 4, MainLoadingBar::kFillStrip + 8})
        WriteS32LE(ctx.unit.DataQuad(q), right);
    ctx.Kick(MainLoadingBar::kFillStrip);
}

}  // namespace

// The unit range spans 512 pixels centred on 2048: 0 gives 1792 * 16 = 28672 and 1 gives 2304 * 16
// = 36864. Fractions of a pixel are dropped here, while FillRight keeps sixteenths.
uint32_t MainLoadingBar::UnitToPrimitive(float v) { return uint32_t(int32_t(v * 512.0f) + 1792) * 16u; }

int32_t MainLoadingBar::FillRight(float x, float width, float reciprocalFreeAtStart, int32_t negatedFreeNow) {
    // The share of the starting memory now in use. If a quarter of it is still free, p is 1 - 0.25
    // = 0.75; with x = 0.25 and width = 0.5 the edge is 1792 + 128 + 192 = 2112, returned as
    // 33792.
    const float p = 1.0f + reciprocalFreeAtStart * float(negatedFreeNow);
    const float right = x * 512.0f + 1792.0f + (width * p) * 512.0f;
    return static_cast<int32_t>(right * 16.0f);
}

void MainLoadingBar::Init() {
    // Both Start and SetDrawToFrameBuffer call this, so only the first call may allocate.
    if (ms_start != nullptr) return;
    auto* block = static_cast<uint8_t*>(MallocAligned(64, (kStartQuads + kBlankQuads + kTargetQuads) * 16));
    // Words not written below stay zero, which the VIF reads as NOP.
    std::memset(block, 0, (kStartQuads + kBlankQuads + kTargetQuads) * 16);
    ms_start = block;
    ms_blank = block + kStartQuads * 16;
    ms_target = ms_blank + kBlankQuads * 16;

    // Start: the parameters to unit 1, the background at once, the fill
    // template into unit 1's memory; an end tag after the 21 quadwords.
    WriteU32LE(ms_start + 8, kVifStcycl11);
    WriteU32LE(ms_start + 12, UnpackV4(1, kParameters));
    // The code sits in the last word of its quadword so that the nine quadwords of data begin on
    // the next boundary, as DIRECT needs.
    WriteU32LE(ms_start + 2 * 16 + 12, kVifDirect | 9);
    WriteU32LE(ms_start + 12 * 16 + 12, UnpackV4(9, kFillStrip));
    WriteU32LE(ms_start + 22 * 16, kDmaTagEnd);

    WriteU32LE(ms_blank, kDmaTagEnd | 1);
    WriteU32LE(ms_blank + 8, kVifStcycl11);
    // This unpack takes two words, the ones at bytes 16 and 20; the word after them is the program
    // start that Start fills in.
    WriteU32LE(ms_blank + 12, UnpackV2(1, kBlankData));
    WriteU32LE(ms_blank + 28, kVifNop);

    WriteU32LE(ms_target, kDmaTagEnd | 3);
    WriteU32LE(ms_target + 12, kVifDirect | 3);
    gsword::PutAdTag(ms_target + 16, 2);
    // Only reserves the place; SetDrawToFrameBuffer writes the real value before each send.
    gsword::PutAd(ms_target + 32, kGsRegFrame_1, 0);
    gsword::PutAd(ms_target + 48, kGsRegTest_1, 0x30000);
}

void MainLoadingBar::SetDrawToFrameBuffer(uint8_t buffer, uint8_t displayed) {
    Init();
    View& view = View::m_instance;
    View::ms_doubleBufferIndex = buffer;
    // The base page steps by one buffer's size and the width counts in units of 64 pixels, so 640
    // is stored as 10.
    const uint64_t frame = (uint64_t(buffer) * view.GetSizeInPages() + view.m_page) |
                           (uint64_t(view.m_width / 64) << 16) | (uint64_t(view.m_pixelFormat) << 24);
    gsword::PutAd(ms_target + 32, kGsRegFrame_1, frame);
    SynchroniseGsPaths();
    SendDmaChain(DmaAddress(ms_target));
    // The subtraction picks the other of two buffers, so displayed must be 0 or 1.
    View::PutDisplayEnvForBuffer(uint8_t(1 - displayed));
}

void MainLoadingBar::Start(float x, float y, float width, float height) {
    Init();
    if (gVu1MicroCode == nullptr) FatalErrorScreen("MainLoadingBar: started before the vector-unit-1 library exists");
    // Registered before LoadEntry asks for it by the same number; EntryAddress is read only after
    // that load.
    gVu1MicroCode->RegisterRoutine(kFillProgram, FillProgram);
    ms_active = 1;
    // Transfers already under way must finish before the program cache is reset, and the load must
    // finish before the packets are built.
    WaitForDmaIdle();
    gVu1MicroCode->ResetCache();
    gVu1MicroCode->LoadEntry(kFillProgram);
    WaitForDmaIdle();

    // One reading serves both the reciprocal and the first blank packet, so the share in use
    // starts at zero. It must not be zero itself, as it is divided by.
    const int32_t freeNow = FreeBytes();
    // 21 quadwords: the parameters, two nine-quadword strips and the two quadwords that carry
    // their VIF codes.
    WriteU32LE(ms_start, kDmaTagCnt | 21);
    WriteF32LE(ms_start + 16, x);
    WriteF32LE(ms_start + 20, y);
    WriteF32LE(ms_start + 24, width);
    WriteF32LE(ms_start + 28, 1.0f / float(freeNow));
    WriteS32LE(ms_blank + 16, -freeNow);
    WriteU32LE(ms_blank + 20, 0);
    WriteU32LE(ms_blank + 24, kVifMscal | gVu1MicroCode->EntryAddress(kFillProgram));

    const float bottom = y + height;
    PutStrip(ms_start + 3 * 16, kBackgroundColour, UnitToPrimitive(x), UnitToPrimitive(y), UnitToPrimitive(x + width),
             UnitToPrimitive(bottom));
    // The fill starts with no width: the program moves its right edge.
    PutStrip(ms_start + 13 * 16, kFillColour, UnitToPrimitive(x), UnitToPrimitive(y), UnitToPrimitive(x),
             UnitToPrimitive(bottom));

    SynchroniseGsPaths();
    // The target is set before the chain goes out, because the background strip is drawn as soon
    // as it arrives.
    SetDrawToFrameBuffer(0, 0);
    SynchroniseGsPaths();
    SendDmaChain(DmaAddress(ms_start));
    // Hooked last: a blank kicks the strip in the unit's memory, so the template must have been
    // sent first.
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, BlankCallback);
}

void MainLoadingBar::BlankCallback(int) {
    // Only this word changes from blank to blank; the rest of the packet stays as Init and Start
    // left it.
    WriteS32LE(ms_blank + 16, -FreeBytes());
    SynchroniseGsPaths();
    SendDmaChain(DmaAddress(ms_blank));
}

void MainLoadingBar::Remove() {
    // Unhooked first so that no later blank starts the program again. The packet block is kept,
    // and a later Start reuses it.
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, BlankCallback);
    ms_active = 0;
    IPUManager::GsMemoryFill(0, 0, 0, 0);
}

void RemoveMainLoadingBar() { MainLoadingBar::Remove(); }
