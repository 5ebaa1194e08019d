/*
 * Plays full-screen wipes over a match picture: a reduced copy of the current frame is grabbed
 * into memory borrowed from texture streaming ring 0, and animated symbols are drawn over the
 * screen, some of them showing that copy. AddWipe and LoadWipes build the table of wipes, Start
 * picks one and requests a grab, Update turns requests into due flags and advances the animation,
 * and Render consumes those flags to record the drawing. Create has to run before LoadWipes,
 * because loaded elements keep the grab texture's pointer. While no wipe runs, the same borrowed
 * memory can serve a depth blur.
 */
#include "screens/ScreenWipe.h"

#include "core/FileSystem.h"

#include <strings.h>

#include <algorithm>
#include <new>

#include "core/FrameCount.h"
#include "core/Xml.h"
#include "gfx/RenderedTexture.h"
#include "gfx/ScreenBufferTextures.h"
#include "gfx/TexEnv.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/GsMemory.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "platform/Trace.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/References.h"
#include "render/ResourceFiles.h"
#include "render/ScreenPrimitives.h"
#include "render/View.h"
#include "render/ViewPort.h"
#include "sound/SoundInterface.h"

// Set by Create and null again after Destroy, although the object behind Instance lives on.
ScreenWipe* gScreenWipe = nullptr;

namespace {

using namespace platform;

// The grab is a reduced 16-bit picture of the screen, as large as streaming
// ring 0 can lend (a wipe moves it too fast for the loss to show); the depth
// blur reads the same memory as a 32-bit picture half as high.
struct GrabSize {
    uint32_t width, height;
};
// Ordered from largest to smallest, since ChooseGrabSize takes the first that fits. At two bytes a
// pixel they need 128, 64, 32 and 16 KB.
constexpr GrabSize kGrabSizes[] = {{256, 256}, {256, 128}, {128, 128}, {128, 64}};
constexpr int kGrabDepth = 80000;
constexpr int kElementDepth = 1;
const char* const kWipeFolder = "resources/global/wipes/";
const char* const kSideTexture = "resources/global/wipes/WIPE_SIDE.pim";
const char* const kSideAlias = "WIPE_SIDE.pim";

// The 4 x 4 ordered-dither matrix the 16-bit grab is written with.
constexpr int kDither[4][4] = {{-4, 2, -3, 3}, {0, -2, 1, -1}, {-3, 3, -4, 2}, {1, -1, 0, -2}};

// Shifts in whole pixels; BlurOffset scales them to the GS's sixteenths. DrawBlur starts from row
// passes - 1 and works down to row 1, so the unshifted row 0 is not used there.
constexpr int kBlurOffsets[8][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 1}, {1, 2}};

// Depth-threshold rows: entry 0 is 0, entries 1 to 15 are 1000000 / n for
// n falling evenly from the row's first to its last divisor (row 5, the
// default level: 17 down to 3).
struct ThresholdRow {
    // Divisors, not depths: the threshold grows as the divisor falls from the first to the last.
    float from, to;
};
constexpr ThresholdRow kThresholdRows[8] = {{5.0f, 2.0f},  {7.0f, 2.5f},   {5.0f, 2.5f}, {7.0f, 3.0f},
                                            {10.0f, 3.0f}, {17.0f, 3.0f}, {31.0f, 3.0f}, {40.0f, 3.0f}};

// Packs a GS FRAME value: base page, width in units of 64 pixels, pixel format, and a mask whose
// set bits are protected from writing. A width of 256 is stored as 4; a width that is no multiple
// of 64 would be rounded down.
uint64_t FrameWord(uint32_t page, uint32_t width, uint8_t psm, uint32_t mask) {
    return uint64_t(page) | (uint64_t(width / 64) << 16) | (uint64_t(psm & 0x3F) << 24) | (uint64_t(mask) << 32);
}

// Each cell becomes a 3-bit two's complement number in its own 4-bit field, 16 bits to a row. The
// first row -4, 2, -3, 3 gives 4, 2, 5, 3 and so the low 16 bits 0x3524.
uint64_t DitherMatrix() {
    uint64_t word = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) word |= uint64_t(kDither[r][c] & 7) << (r * 16 + c * 4);
    return word;
}

// A+D register writes inside an open DIRECT transfer.
struct Registers {
    DrawList& list;
    uint8_t* at;
    // Reserves one 16-byte tag plus 16 bytes a register, so six registers take 112 bytes. Exactly
    // `count` calls of Put have to follow: fewer leave reserved space unwritten, more run past it.
    Registers(DrawList& l, uint32_t count) : list(l), at(l.Reserve((count + 1) * 16)) {
        gsword::PutAdTag(at, count);
        at += 16;
    }
    void Put(uint8_t reg, uint64_t value) {
        gsword::PutAd(at, reg, value);
        at += 16;
    }
};

constexpr uint64_t kAlphaCopy = 2 | (2 << 2);    // (0 - 0) x As + Cs
constexpr uint64_t kAlphaBlend = 0 | (1 << 2) | (0 << 4) | (1 << 6);  // (Cs - Cd) x As + Cd
// The depth test stays enabled but lets each pixel through.
constexpr uint64_t kTestAlways = 0x30000;
// Passes where the incoming depth is at least the stored one, so a sprite at a given depth touches
// only pixels stored at that depth or lower.
constexpr uint64_t kTestGreaterEqual = (uint64_t(1) << 16) | (uint64_t(2) << 17);
constexpr uint64_t kBilinear = (uint64_t(1) << texreg::kMmag) | (uint64_t(1) << texreg::kMmin);

// GS positions are in sixteenths of a pixel and the picture is centred on 0x8000, so half a width
// is width * 8. For 256 x 256 both coordinates are 0x8000 - 0x800 = 0x7800.
GsPoint ScreenCorner(uint32_t width, uint32_t height) {
    return GsPoint(static_cast<GsValue>(0x8000 - width * 8), static_cast<GsValue>(0x8000 - height * 8));
}

// The view draws its hook before the main area, where the scene is queued:
// the wipe goes onto the main area's lists after the scene and the display
// instead, so that it grabs this frame's picture and covers it.
void ViewWipeDraw(DmaList*, DmaList*) {
    DmaList list;
    // Render leaves the list alone when nothing is due, and then nothing is queued below.
    ScreenWipe::Instance().Render(&list);
    ViewPort* main = View::MainAreaViewPort();
    if (!list.Empty() && main != nullptr) main->QueueLists(list, DmaList());
}

}  // namespace

ScreenWipe::ScreenWipe() { SetWideScreen(false); }

ScreenWipe::~ScreenWipe() = default;

ScreenWipe& ScreenWipe::Instance() {
    // Built at the first call and kept until the program ends; Create and Destroy only change what
    // it holds.
    static ScreenWipe wipe;
    return wipe;
}

void ScreenWipe::Create() {
    ScreenWipe& wipe = Instance();
    // Drops what an earlier Create left, so that Create can be repeated. Definitions and loaded
    // entries are not touched.
    wipe.ReleaseDrawing();
    // Comes before the target is made, which takes its dimensions from the choice.
    wipe.ChooseGrabSize();
    gScreenWipe = &wipe;
    // The height is passed before the width. The target is made even if the ring can lend nothing;
    // PlaceGrab then refuses to give it an address.
    wipe.m_grabTarget =
        std::make_unique<RenderedTexture>("screenGrab", wipe.m_grabHeight, wipe.m_grabWidth, platform::kPsmCt16, 0, false);
    const int id = TexManager::AddTex(*wipe.m_grabTarget, "screenGrabT", Texture::kPermanent, Texture::kPermanent,
                                      nullptr);
    wipe.m_grabTexture = TexManager::GetTexture(id);
    // Without the texture, Render drops its due work and draws nothing.
    if (wipe.m_grabTexture != nullptr) {
        // Sampled as RGB: the grabbed alpha says nothing about the picture.
        wipe.m_grabTexture->SetTex0(texreg::Put(wipe.m_grabTexture->Tex0(), 0, texreg::kTcc, 1));
        wipe.m_grabTexture->SetTex1(kBilinear);
    }
    wipe.m_grabTarget->SetDrawCallback(&ScreenWipe::GrabContent, &wipe);
    // A match built without the disc's pictures (the harness) draws its
    // slides without their edges.
    wipe.m_sideTexture = FileSystem::FileExists(kSideTexture)
                             ? TexManager::LoadTexture(kSideTexture, Texture::kPath3, Texture::kPath3, nullptr, 0)
                             : -1;
    // The symbols name the picture by its file's name, not its path.
    if (Texture* side = TexManager::GetTexture(wipe.m_sideTexture))
        TexManager::SetTextureAlias(side->Name(), kSideAlias);
    // Hooked in last, when the target and textures the hook's drawing needs are in place.
    View::SetScreenWipeDraw(&ViewWipeDraw);
}

// Also forgets definitions and entries, so wipes have to be added and loaded again after the next
// Create.
void ScreenWipe::Destroy() {
    ScreenWipe& wipe = Instance();
    wipe.ReleaseDrawing();
    wipe.Reset();
    gScreenWipe = nullptr;
}

void ScreenWipe::ReleaseDrawing() {
    // The view must stop calling the hook before the things it draws with go away.
    View::SetScreenWipeDraw(nullptr);
    // Needs the target and the texture still in place, as it marks both as not resident.
    ReturnGrab();
    // The match's texture teardown may have gone first: remove only what is
    // still ours.
    const int grabId = TexManager::GetTexId("screenGrabT");
    if (grabId >= 0 && TexManager::GetTexture(grabId) == m_grabTexture) TexManager::RemoveTex(grabId);
    if (m_sideTexture >= 0 && TexManager::GetTexId(kSideAlias) == m_sideTexture) TexManager::RemoveTex(m_sideTexture);
    m_grabTexture = nullptr;
    m_sideTexture = -1;
    // Freed last, after the texture that was registered from it.
    m_grabTarget.reset();
}

// Returns the table of wipes, the playback and the blur settings to their starting values. The
// grab target, the textures and the camera stay; ReleaseDrawing deals with the first two.
void ScreenWipe::Reset() {
    m_definitions.clear();
    m_entries.clear();
    m_current = nullptr;
    m_currentId = m_requested = m_starts = 0;
    m_played = m_grabs = m_drawnFrames = 0;
    m_paused = m_running = m_grabRequested = m_finished = false;
    m_unloadedFramesLeft = 0;
    m_grabFromOther = 0;
    m_grabDue = m_drawDue = false;
    m_drawTimes.clear();
    m_blurOn = false;
    m_blurPasses = 1;
    m_blurLevel = 5;
    m_blurCopies = m_elementsDrawn = 0;
    m_grabbedLastRender = false;
    m_state = m_pending = 0;
    m_armed = false;
    m_armedWipe = 0;
    m_entryCount = 0;
    for (Slot& slot : m_slots) slot = Slot{};
    m_setUp = false;
}

// Rewrites the whole matrix, so it can be called in either direction; only element 0, the aspect
// ratio, differs between the two modes.
void ScreenWipe::SetWideScreen(bool wide) {
    std::fill(std::begin(m_camera), std::end(m_camera), 0.0f);
    m_camera[0] = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
    m_camera[5] = 1.0f;
    m_camera[10] = 1.0f;
    m_camera[14] = -146.0f;
    m_camera[15] = 1.0f;
}

// Only records the wipe; its file is read by LoadWipes. If an id is added twice, Start finds the
// one added first.
void ScreenWipe::AddWipe(int32_t id, const char* file, int32_t cue) {
    m_definitions.push_back(WipeDefinition{id, file != nullptr ? file : "", cue});
}

// Turns the recorded definitions into playable entries and uses them up. The old entries are
// replaced, so a second call without new definitions leaves none. A file without a root still
// yields an entry, but one with no elements, which Update ends at once.
void ScreenWipe::LoadWipes() {
    // Points into m_entries, which is about to be cleared.
    m_current = nullptr;
    m_entries.clear();
    m_entries.reserve(m_definitions.size());
    for (const WipeDefinition& definition : m_definitions) {
        WipeEntry entry;
        entry.id = definition.id;
        entry.cue = definition.cue;
        XmlFile document(definition.file.c_str());
        const XmlNode* root = document.RootNode();
        if (root != nullptr) {
            // Loaded before the elements are walked, because their labels are resolved to symbols
            // the resource file may bring in.
            if (const XmlNode* resfile = root->GetAttribute("resfile"))
                LoadResourceFile(resfile->AttributeValue(), kWipeFolder, nullptr, false, nullptr);
            for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
                const XmlNode* type = e->GetAttribute("type");
                const XmlNode* label = e->GetAttribute("label");
                const auto* symbol = label == nullptr ? nullptr
                                                      : static_cast<const ResourceSymbol*>(
                                                            References::ResolvePossiblyNullReference(
                                                                label->AttributeValue(), References::REF_MESH));
                // An element whose art no loaded description defines has
                // nothing to play: it is left out rather than reached for.
                if (symbol == nullptr) {
                    platform::Printf("%s: wipe element \"%s\" has no symbol and is skipped\n",
                                     definition.file.c_str(), label != nullptr ? label->AttributeValue() : "");
                    continue;
                }
                WipeElement element;
                element.symbol = symbol;
                element.screen = type != nullptr && strcasecmp(type->AttributeValue(), "screen") == 0;
                // The element shows the grabbed picture in place of its own texture. The pointer
                // is copied here, so a later change of m_grabTexture does not reach it.
                if (element.screen) element.state.textureOverride = m_grabTexture;
                entry.elements.push_back(element);
            }
        }
        m_entries.push_back(std::move(entry));
    }
    m_definitions.clear();
    m_finished = true;
}

// Requests and starts are recorded even for an id that is not found. Clearing m_current first
// means such an id also ends a wipe already running, at the next Update.
void ScreenWipe::Start(int32_t id) {
    m_requested = id;
    ++m_starts;
    m_current = nullptr;
    if (m_entries.empty()) {
        // With nothing loaded, a countdown that Update lowers by one a call stands in for the
        // wipe: no sound, no grab.
        m_unloadedFramesLeft = kFrames;
        return;
    }
    for (WipeEntry& entry : m_entries) {
        if (entry.id != id) continue;
        m_current = &entry;
        break;
    }
    if (m_current == nullptr) return;
    platform::Tracef(platform::kTraceCamera, "camera: wipe %d starts at display frame %u\n", id, gFrameNum);
    Sound::Interface::PlayMenuSound(m_current->cue);
    m_currentId = id;
    Restart();
}

// Rewinds the current wipe to its first frame and asks for a fresh grab. Without a current wipe
// the request still goes through, and the next Update ends it without counting it as played.
void ScreenWipe::Restart() {
    m_grabRequested = true;
    if (m_current == nullptr) return;
    for (WipeElement& element : m_current->elements) element.state.time = 0.0f;
}

// Meant to run ahead of Render for each frame: it decides what is due, and Render draws it.
void ScreenWipe::Update() {
    if (m_unloadedFramesLeft > 0) --m_unloadedFramesLeft;
    m_drawDue = false;
    m_drawTimes.clear();
    // The request becomes due here and stays due until Render has handled it, even if the wipe
    // ends in this same call.
    if (m_grabRequested) {
        m_grabDue = true;
        m_grabRequested = false;
        m_running = true;
        m_finished = false;
    }
    if (!m_running) return;
    // A Start with an unknown id during a wipe leaves nothing to play: the
    // wipe ends here instead.
    bool over = m_current == nullptr || m_current->elements.empty();
    if (!over) {
        // The first element to reach its end finishes the whole wipe, so the shortest one sets the
        // length.
        for (const WipeElement& element : m_current->elements) {
            // With 30 frames and a step of 1, times 0 to 28 are drawn and the wipe ends on seeing
            // 29; with exactEnd, 29 is drawn as well.
            const int32_t last = element.symbol->FrameCount() - (element.state.exactEnd ? 0 : 1);
            // At or past: a frame step above 1 can jump over the last frame.
            if (static_cast<int32_t>(element.state.time) >= last) over = true;
        }
    }
    if (over) {
        if (m_current != nullptr) ++m_played;
        m_running = false;
        m_finished = true;
        return;
    }
    // A pause hides the wipe without holding it: the times below advance either way.
    if (!m_paused) {
        m_drawDue = true;
        // The time is kept from before the step below, so Render draws the frame that was just
        // tested. The pointers lead into the current entry, so entries must not be reloaded before
        // Render has used them.
        for (const WipeElement& element : m_current->elements) m_drawTimes.emplace_back(&element, element.state.time);
    }
    for (WipeElement& element : m_current->elements) element.state.time += element.symbol->FrameStep();
}

// Gives the shift in sixteenths of a pixel: row 3 is 16, 16, one pixel each way. Rows outside 0 to
// 7 take the nearest valid one.
void ScreenWipe::BlurOffset(int row, int* dx, int* dy) {
    row = std::clamp(row, 0, 7);
    *dx = kBlurOffsets[row][0] * 16;
    *dy = kBlurOffsets[row][1] * 16;
}

uint32_t ScreenWipe::BlurThreshold(int level, int entry) {
    const ThresholdRow& row = kThresholdRows[std::clamp(level, 0, 7)];
    entry = std::clamp(entry, 0, 15);
    if (entry == 0) return 0;
    // Fourteen equal steps lead from the first divisor to the last. For level 5, entry 1 gives 17
    // and 58823, entry 8 gives 10 and 100000, and entry 15 gives 3 and 333333.
    const float n = row.from + (row.to - row.from) * float(entry - 1) / 14.0f;
    return static_cast<uint32_t>(1000000.0f / n);
}

// The grab target's draw callback: it stretches the whole display over the target as one sprite.
// It draws only while a grab is due, so any other redraw leaves the kept picture alone.
void ScreenWipe::GrabContent(void* user, RenderedTexture&, DrawList& list, int) {
    auto* wipe = static_cast<ScreenWipe*>(user);
    const ScreenBufferTextures* screen = ScreenBufferTextures::ms_instance;
    if (!wipe->m_grabDue || screen == nullptr) return;
    const DisplaySettings& display = GetDisplaySettings();
    screen->Env(wipe->m_grabSource)->AppendPacket(list);
    list.OpenDirect();
    Registers regs(list, 6);
    regs.Put(kGsRegTest_1, kTestAlways);
    regs.Put(kGsRegAlpha_1, kAlphaCopy);
    regs.Put(kGsRegDimx, DitherMatrix());
    regs.Put(kGsRegDthe, 1);
    // Texture alpha for 16-bit texels with their alpha bit set becomes 128, which the GS treats as
    // 1.0.
    regs.Put(kGsRegTexa, uint64_t(128) << 32);
    regs.Put(kGsRegTex1_1, kBilinear);
    // Positions and texture coordinates are both in sixteenths, hence the factors of 16. A vertex
    // colour of 128 leaves the sampled colour unchanged.
    new (list.Reserve(sizeof(TileUvRgba)))
        TileUvRgba(ScreenCorner(wipe->m_grabWidth, wipe->m_grabHeight), wipe->m_grabWidth * 16, wipe->m_grabHeight * 16, kGrabDepth,
                   GsTextureUv(0, 0), static_cast<GsValue>(display.displayWidth * 16),
                   static_cast<GsValue>(display.displayHeight * 16), 128, 128, 128, 128);
    Registers off(list, 1);
    // Dithering is switched off again so that later drawing does not inherit it.
    off.Put(kGsRegDthe, 0);
    list.CloseDirect();
}

// Only asks what the ring could lend; the loan itself is taken by PlaceGrab when a grab or the
// blur needs it.
void ScreenWipe::ChooseGrabSize() {
    for (const GrabSize& size : kGrabSizes) {
        // Without a loan the smallest target stays, never placed.
        m_grabWidth = size.width;
        m_grabHeight = size.height;
        // Zero marks that no size fits, and PlaceGrab tests for it.
        m_grabBytes = 0;
        if (!TexManager::RingCanLend(0, size.width * size.height * 2)) continue;
        m_grabBytes = size.width * size.height * 2;
        platform::Printf("Screen wipe: grab %u x %u, lent by streaming ring 0 (%u KB) while a wipe or the blur needs it\n",
                         m_grabWidth, m_grabHeight, TexManager::RingBytes(0) / 1024);
        return;
    }
    platform::Printf("Screen wipe: no room in video memory for the screen grab\n");
}

// Borrows the memory and points the target and the texture at it. On false nothing may be drawn
// into or read from the grab.
bool ScreenWipe::PlaceGrab() {
    if (m_grabBytes == 0 || m_grabTexture == nullptr) return false;
    m_grabAddress = TexManager::LendRingTop(0, m_grabBytes);
    if (m_grabAddress == kNotResident) return false;
    // Texture addresses count 256-byte blocks. If the grab already sits at the lent address, it is
    // left as it is.
    if (m_grabTexture->Resident() && m_grabTexture->TexelBlockAddress() * 256 == m_grabAddress) return true;
    m_grabTarget->PlaceAt(m_grabAddress);
    m_grabTexture->SetVramAddress(m_grabAddress);
    return true;
}

void ScreenWipe::ReturnGrab() {
    // Nothing is on loan, so Render can call this on each idle frame.
    if (m_grabAddress == kNotResident) return;
    TexManager::ReturnRingTop(0);
    m_grabAddress = kNotResident;
    // The ring's textures take the memory back: nothing may sample it as
    // the grab any more.
    if (m_grabTarget != nullptr) m_grabTarget->MarkNotResident();
    if (m_grabTexture != nullptr) m_grabTexture->SetVramAddress(kNotResident);
}

void ScreenWipe::DrawGrab(DrawList& list) {
    const bool drawingBufferOne = View::m_instance.CurrentBuffer() == 1;
    // Normally the buffer being drawn is the source; a nonzero m_grabFromOther swaps it. With
    // buffer 1 current that gives 1, or 0 when swapped. GrabContent reads the result, so it is set
    // before the drawing.
    m_grabSource = drawingBufferOne != (m_grabFromOther != 0) ? 1 : 0;
    if (!PlaceGrab()) return;
    // Drawn here and only here: the target keeps the picture until the
    // next grab.
    m_grabTarget->SetRestoreViewPort(ScreenBufferTextures::ms_instance->View());
    // GrabContent needs m_grabDue still set, which is why Render clears the flag only after this
    // method returns.
    m_grabTarget->DrawContent(list, 0);
    m_grabbedLastRender = true;
    ++m_grabs;
}

// Clears depth by treating the depth buffer as the picture: the frame register points at the depth
// page and a black rectangle writes zeros there. Later drawing at kElementDepth then passes a
// greater-or-equal test against the cleared depth.
void ScreenWipe::DrawDepthClear(DrawList& list) {
    const View& view = View::m_instance;
    const DisplaySettings& display = GetDisplaySettings();
    list.OpenDirect();
    Registers regs(list, 3);
    regs.Put(kGsRegFrame_1, FrameWord(view.m_depthPage, view.m_width, view.m_pixelFormat, 0));
    regs.Put(kGsRegTest_1, kTestAlways);
    // Ordinary depth writes are off while the same memory is being filled as colour.
    regs.Put(kGsRegZbuf_1, view.Zbuf() | gsword::kZbufZmsk);
    new (list.Reserve(sizeof(CentredRect)))
        CentredRect(0, GsPoint(static_cast<GsValue>(-int(display.displayWidth) * 8),
                               static_cast<GsValue>(-int(display.displayHeight) * 8)),
                    static_cast<GsValue>(display.displayWidth * 16), static_cast<GsValue>(display.displayHeight * 16), 0,
                    0, 0, 0, 0);
    // Buffer 1 lies directly after buffer 0, one buffer's size in pages further on.
    const uint32_t page = view.m_page + (view.CurrentBuffer() == 1 ? view.GetSizeInPages() : 0);
    Registers back(list, 3);
    // Drawing goes back to the current buffer, with the mask protecting its alpha byte.
    back.Put(kGsRegFrame_1, FrameWord(page, view.m_width, view.m_pixelFormat, 0xFF000000u));
    back.Put(kGsRegZbuf_1, view.Zbuf());
    back.Put(kGsRegZbuf_2, view.Zbuf());
    list.CloseDirect();
}

// Works in two stages: the scene is shrunk into the grab's memory, then shifted copies of it are
// blended back where the stored depth allows. A 32-bit picture of half the height takes the same
// room as the 16-bit grab: 256 x 128 x 4 equals 256 x 256 x 2.
void ScreenWipe::DrawBlur(DrawList& list) {
    const ScreenBufferTextures* screen = ScreenBufferTextures::ms_instance;
    if (!PlaceGrab()) return;
    const View& view = View::m_instance;
    const DisplaySettings& display = GetDisplaySettings();
    const uint32_t at = m_grabTarget->TexelAddress();
    // 1. The scene, reduced, into the grab's memory as a 32-bit picture.
    screen->Env(view.CurrentBuffer() == 1 ? 1 : 0)->AppendPacket(list);
    list.OpenDirect();
    Registers regs(list, 8);
    // The frame base counts pages of 8192 bytes, so the lent address has to start on a page for
    // the division to be exact.
    regs.Put(kGsRegFrame_1, FrameWord(at / 8192, m_grabWidth, platform::kPsmCt32, 0));
    regs.Put(kGsRegZbuf_1, view.Zbuf() | gsword::kZbufZmsk);
    // Centres the small picture on 0x8000, to match the sprite corners below. The scissor's limits
    // are inclusive, hence the - 1: a width of 256 ends at 255.
    regs.Put(kGsRegXyoffset_1, uint64_t(0x8000 - m_grabWidth * 8) | (uint64_t(0x8000 - (m_grabHeight / 2) * 8) << 32));
    regs.Put(kGsRegScissor_1, (uint64_t(m_grabWidth - 1) << 16) | (uint64_t((m_grabHeight / 2) - 1) << 48));
    regs.Put(kGsRegTest_1, kTestAlways);
    regs.Put(kGsRegAlpha_1, kAlphaCopy);
    regs.Put(kGsRegTex1_1, 0);
    regs.Put(kGsRegTexflush, 0);
    // Two sprites, the left and right halves.
    for (uint32_t half = 0; half < 2; ++half) {
        // In sixteenths, half the width is m_grabWidth * 8. For a width of 256 the halves start at
        // 0x7800 and 0x8000, each 128 pixels wide.
        const GsPoint corner(static_cast<GsValue>(0x8000 - m_grabWidth * 8 + half * m_grabWidth * 8),
                             static_cast<GsValue>(0x8000 - (m_grabHeight / 2) * 8));
        new (list.Reserve(sizeof(TileUvRgba))) TileUvRgba(
            corner, m_grabWidth * 8, (m_grabHeight / 2) * 16, 0,
            GsTextureUv(static_cast<GsValue>(half * display.displayWidth * 8), 0),
            static_cast<GsValue>(display.displayWidth * 8), static_cast<GsValue>(display.displayHeight * 16), 128,
            128, 128, 128);
    }
    Registers flush(list, 1);
    // The picture just drawn is sampled next, so stale texels must leave the texture cache first.
    flush.Put(kGsRegTexflush, 0);
    list.CloseDirect();
    list.OpenDirect();
    // Returns the frame, offset and scissor to the screen, which the first stage had pointed at
    // the small picture.
    screen->View()->AddDrawEnvironment(list, false, false);
    list.CloseDirect();
    // 2. Softer copies over whatever lies behind each pass's threshold.
    TexEnv blurred(m_grabWidth, (m_grabHeight / 2), at, platform::kPsmCt32, kNotResident, 0xFF, 0);
    // With texture alpha ignored, the blend weight comes from each sprite's own alpha.
    blurred.SetTex0(texreg::Put(blurred.Tex0(), 0, texreg::kTcc, 1));
    blurred.SetTex1(kBilinear);
    blurred.AppendPacket(list);
    list.OpenDirect();
    Registers state(list, 3);
    state.Put(kGsRegTest_1, kTestGreaterEqual);
    // The copies test depth but must not write it, or a later pass would test against an earlier
    // copy.
    state.Put(kGsRegZbuf_1, view.Zbuf() | gsword::kZbufZmsk);
    state.Put(kGsRegAlpha_1, kAlphaBlend);
    // With four passes the alphas are 64, 42 and 32, about 1/2, 1/3 and 1/4, so where all three
    // copies land they and the scene weigh about the same. Thresholds rise with i: at level 5 they
    // are 58823, 62500 and 66666, so a pixel of stored depth 60000 misses the first copy and gets
    // the other two. With one pass no copy is drawn.
    for (int i = 1; i < m_blurPasses; ++i) {
        int dx = 0, dy = 0;
        BlurOffset(m_blurPasses - i, &dx, &dy);
        const GsPoint corner = ScreenCorner(display.displayWidth, display.displayHeight);
        new (list.Reserve(sizeof(TileUvRgba)))
            TileUvRgba(GsPoint(static_cast<GsValue>(corner.x + dx), static_cast<GsValue>(corner.y + dy)),
                       static_cast<GsValue>(display.displayWidth * 16), static_cast<GsValue>(display.displayHeight * 16),
                       static_cast<int>(BlurThreshold(m_blurLevel, i)), GsTextureUv(0, 0), m_grabWidth * 16,
                       (m_grabHeight / 2) * 16, 128, 128, 128, static_cast<uint8_t>(128 / (i + 1)));
        ++m_blurCopies;
    }
    Registers back(list, 2);
    // A view without a depth test of its own gets the always-pass setting.
    back.Put(kGsRegTest_1, view.m_depthTest != 0 ? gsword::Test(view.m_depthTest) : kTestAlways);
    back.Put(kGsRegZbuf_1, view.Zbuf());
    list.CloseDirect();
}

void ScreenWipe::Render(DmaList* frame) {
    m_grabbedLastRender = false;
    m_elementsDrawn = 0;
    m_blurCopies = 0;
    // The blur gives way to a wipe from its request to its end, as both use the same memory.
    const bool blur = !m_running && !m_grabRequested && !m_grabDue && m_blurOn;
    // Once neither needs the memory, the ring's textures get it back.
    if (!m_running && !m_grabRequested && !m_grabDue && !blur) ReturnGrab();
    if ((!m_grabDue && !m_drawDue && !blur) || m_grabTexture == nullptr ||
        ScreenBufferTextures::ms_instance == nullptr) {
        // Work that cannot be drawn is dropped, not carried over to a later frame.
        m_grabDue = m_drawDue = false;
        return;
    }
    const DisplaySettings& display = GetDisplaySettings();
    DrawList list;
    list.OpenOnPacketHeap();
    // Recorded ahead of the elements, so that the grab holds the scene without the wipe and is
    // ready for the elements that show it.
    if (m_grabDue) DrawGrab(list);
    m_grabDue = false;
    if (m_drawDue) {
        DrawDepthClear(list);
        list.OpenDirect();
        Registers regs(list, 2);
        regs.Put(kGsRegTest_1, kTestAlways);
        regs.Put(kGsRegAlpha_1, kAlphaBlend);
        list.CloseDirect();
        for (const auto& [element, time] : m_drawTimes) {
            // Draws from a copy, because Update has already moved the stored time on to the next
            // frame.
            SymbolPlayerState state = element->state;
            state.time = time;
            element->symbol->Draw(list, state, display.displayWidth, display.displayHeight, kElementDepth);
            ++m_elementsDrawn;
        }
        ++m_drawnFrames;
        m_drawDue = false;
    }
    if (blur) DrawBlur(list);
    *frame = list.Close();
}
