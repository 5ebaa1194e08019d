#include "app/StartUpText.h"

#include <vector>

#include "core/MemPool.h"
#include "gfx/Texture.h"
#include "menu/text/Fonts.h"
#include "menu/text/UnicodeString.h"
#include "render/DrawList.h"
#include "render/View.h"
#include "render/FrameBuffer.h"
#include "render/ViewPort.h"

namespace {

constexpr uint32_t kListBytes = 0x4000;
constexpr uint32_t kFrame1 = 0x4C;
// FRAME's write mask over the alpha byte of 32-bit pixels.
constexpr uint32_t kKeepAlpha = 0xFF000000u;
// Both coordinates of the viewport's centre, in sixteenths of a pixel.
constexpr int kCentre = 2048 * 16;

constexpr uint32_t kPage = 8192;

// Start-up has no streaming room yet (the front end sets it up), so the
// font's texture borrows the view's memory past the shown picture, which
// nothing draws into until the front end's first frame; it is let go after
// the draw so that the font streams as usual later. False when the view has
// no room for it past the picture.
bool BorrowRoomPastPicture(Texture& texture, const ShownPicture& picture) {
    const uint32_t bytes = uint32_t(picture.width) * uint32_t(picture.height) * GsTwiceBytesPerPixel(picture.format) / 2;
    const uint32_t at = (bytes + kPage - 1) / kPage * kPage;
    if (at + texture.Layout().Bytes() > View::GetFrameBufferMemorySize()) return false;
    texture.PlaceAt(at);
    return true;
}

}  // namespace

uint32_t DrawTextOverPicture(const ShownPicture& picture, const UnicodeString& text, unsigned slot, int baseline,
                             uint32_t colour) {
    const FontSlot& font = FontManager::m_fm.Slot(slot);
    if (text.IsEmpty() || picture.width <= 0 || picture.height <= 0 || font.IsEmpty()) return 0;
    int width = 0, top = 0;
    text.GetDimensions(slot, 1.0f, 1.0f, &width, &top);
    // One sprite a glyph (two quadwords) after the register block and its tag.
    std::vector<uint64_t> packet(2 * (6 + 2 * size_t(text.GetLength())));
    const int penX = kCentre - width / 2;
    const int penY = kCentre + (baseline - picture.height / 2) * 16;
    const uint32_t quads = text.DrawToPacket(packet.data(), slot, penX, penY, colour, 1.0f, 1.0f);
    if (quads == 0) return 0;

    // The picture's own buffer as the target, not cleared: the text lands on
    // the picture the display is showing.
    Texture& texture = *font.GetTexture();
    if (!BorrowRoomPastPicture(texture, picture)) return 0;
    FrameBuffer target(0, static_cast<uint16_t>(picture.width), static_cast<uint16_t>(picture.height), picture.format,
                       false, false);
    ViewPort viewport(&target);
    uint8_t* buffer = static_cast<uint8_t*>(MallocAligned(64, kListBytes));
    DrawList list;
    list.Open(buffer, nullptr, kListBytes);
    list.OpenDirect();
    target.AddRegisterPacketUnchanged(list);
    viewport.AddDrawEnvironment(list, false, true);
    // The display mixes by the picture's own alpha: the glyphs may change its
    // colours only, or their clear texels would punch dark holes in it.
    const uint64_t frame = target.Frame(0);
    list.AppendQuad(1 | 0x8000, 0x10000000u, 0xE, 0);
    list.AppendQuad(static_cast<uint32_t>(frame), static_cast<uint32_t>(frame >> 32) | kKeepAlpha, kFrame1, 0);
    list.CloseDirect();
    texture.m_uploadNeeded = 1;
    texture.Draw(list);
    list.OpenDirect();
    list.Write(packet.data(), quads * 16);
    list.CloseDirect();
    UnicodeString::FlushDeferredGlyphs(list);
    SendRenderLists(list.Close(), nullptr, true);
    Free(buffer);
    texture.PlaceAt(kNotResident);
    return (quads - 6) / 2;
}
