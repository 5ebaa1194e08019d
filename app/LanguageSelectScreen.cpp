/*
 * Shows a grid of flag pictures and applies the language chosen on the first pad. Start fills the
 * items from the language list, lays them out and loads their pictures; each Update then reads the
 * pad, moves the cursor index and draws, until a select clears the active flag. That index is the
 * central state: the cursor sprite's position is copied from it, and Draw takes the halo's size
 * from the flag it points at. The VU microcode is loaded before the first draw.
 */
#include "app/LanguageSelectScreen.h"

#include <cstdio>
#include <new>

#include "app/GameSettings.h"
#include "app/Languages.h"
#include "core/Controller.h"
#include "core/FrameHeaps.h"
#include "core/InputDevice.h"
#include "core/VuProgramManager.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/Texture.h"
#include "menu/MenuItemControl.h"
#include "platform/Gs.h"
#include "platform/VBlank.h"
#include "render/DisplaySettings.h"
#include "render/DrawList.h"
#include "render/FrameBuffer.h"
#include "render/ScreenPrimitives.h"
#include "render/ViewPort.h"

namespace {
constexpr const char* kCursorPicture = "resources/LanguageFlags/cursor.pim";
constexpr const char* kFlagFolder = "resources/LanguageFlags/DemoDisk/flag_";
constexpr uint64_t kPmodeHidden = 0xE7;
// Two bits a field, from the bottom: A 0, B 1, C 0, D 1, so 0 + 4 + 0 + 64 = 0x44.
constexpr uint32_t kAlphaBlend = 0x44;  // ALPHA: A source, B screen, C source alpha, D screen
constexpr float kHalo = 16.0f;

// A picture of the screen as a texture named "texname", streamed when first
// drawn and sampled texel for texel (the sprites are drawn at its size); the
// screen owns both.
void LoadPicture(const char* path, BitMap** bitmap, Texture** texture) {
    *bitmap = new BitMap();
    (*bitmap)->InitPim(path);
    ShaderTexEnvAttribs nearest = DefaultTexEnvAttribs();
    nearest.tex1 = texreg::Put(texreg::Put(nearest.tex1, 0, texreg::kMmag, 1), 0, texreg::kMmin, 3);
    *texture = new Texture("texname", **bitmap, &nearest, Texture::kPath3, Texture::kPath3);
}

// The texture was made from the bitmap, so it goes first. The pointers come by reference so that
// the caller's own are nulled; null ones, as when Start loaded no pictures, are harmless.
void FreePicture(BitMap*& bitmap, Texture*& texture) {
    delete texture;
    delete bitmap;
    texture = nullptr;
    bitmap = nullptr;
}

// A picture's sprite over the rectangle (x, y, width, height), GS pixels
// about the screen's centre (2048, 2048), sampling the whole picture.
void DrawSprite(DrawList& list, Texture* texture, float x, float y, float width, float height) {
    if (texture == nullptr) return;
    texture->Draw(list);
    list.OpenDirect();
    // Built in place in the list. GS positions and texel coordinates count sixteenths, so x = 1910
    // is stored as 30560.
    new (list.Reserve(sizeof(TileUvRgba)))
        TileUvRgba(GsPoint(static_cast<GsValue>(x * 16.0f), static_cast<GsValue>(y * 16.0f)),
                   static_cast<GsValue>(width * 16.0f), static_cast<GsValue>(height * 16.0f), 0, GsTextureUv(0, 0),
                   static_cast<GsValue>(texture->m_width * 16), static_cast<GsValue>(texture->m_height * 16), 0x80, 0x80,
                   0x80, 0x80);
    list.CloseDirect();
}

}  // namespace

LanguageSelectScreen::LanguageSelectScreen() {
    const DisplaySettings& d = GetDisplaySettings();
    m_target = new FrameBuffer(0, static_cast<uint16_t>(d.displayWidth), static_cast<uint16_t>(d.displayHeight),
                               0 /* PSMCT32 */, false, false);
    m_viewport = new ViewPort(m_target);
    m_viewport->SetClearColour(0x80000000u);
    m_display.Set(0, 0, 0, 0, d.displayWidth, d.displayHeight);
    m_display.start = m_display.end = m_display.current = 255 << 12;
}

// Slots that never got a picture hold null pointers, and the list buffer exists only once Draw has
// run. The viewport was built on the target, so it is deleted before it.
LanguageSelectScreen::~LanguageSelectScreen() {
    for (int i = 0; i < m_count; ++i) FreePicture(m_items[i].bitmap, m_items[i].texture);
    FreePicture(m_cursorBitmap, m_cursorTexture);
    if (m_listBuffer != nullptr) Free(m_listBuffer);
    delete m_viewport;
    delete m_target;
}

void LanguageSelectScreen::AddItem(int32_t languageId, const char* label) {
    // Entries beyond the ninth are dropped without an error, which keeps the index inside m_items.
    if (m_count >= kMaxItems) return;
    Item& item = m_items[m_count++];
    item.languageId = languageId;
    std::snprintf(item.fileName, sizeof item.fileName, "%s%s.pim", kFlagFolder, label);
}

void LanguageSelectScreen::Layout() {
    float x = kFirstX;
    // One or two items make a single row, set lower. With four, the places are (1910, 1900),
    // (2090, 1900), (1910, 2090) and (2090, 2090).
    float y = m_count > 2 ? kTopManyRows : kTopOneRow;
    for (int i = 0; i < m_count; ++i) {
        m_items[i].x = x;
        m_items[i].y = y;
        if (i % 2 == 0) {
            x += kColumnStep;
        } else {
            x = kFirstX;
            y += kRowStep;
        }
    }
}

void LanguageSelectScreen::Start(bool loadPictures) {
    m_active = 1;
    const Languages& languages = Languages::Instance();
    for (int i = 0; i < languages.Count(); ++i) AddItem(languages.At(i).id, languages.At(i).label);
    Layout();
    if (loadPictures) {
        LoadPicture(kCursorPicture, &m_cursorBitmap, &m_cursorTexture);
        for (int i = 0; i < m_count; ++i) LoadPicture(m_items[i].fileName, &m_items[i].bitmap, &m_items[i].texture);
    }
    m_cursor = 0;
    MoveCursorSprite();
}

bool LanguageSelectScreen::HandlePressed(uint16_t pressed) {
    // Each test sees the cursor as the previous one left it, so Down and Right together take item
    // 0 of four to item 3. Down needs an item directly below: with three items it moves from 0 to
    // 2 but not from 1.
    if ((pressed & kPadDown) != 0 && m_count > 2 && m_cursor < m_count - 2) m_cursor += 2;
    if ((pressed & kPadUp) != 0 && m_cursor > 1) m_cursor -= 2;
    if ((pressed & kPadLeft) != 0 && m_cursor % 2 == 1) m_cursor -= 1;
    if ((pressed & kPadRight) != 0 && m_cursor % 2 == 0 && m_cursor < m_count - 1) m_cursor += 1;
    // Refusing a select on an empty list keeps Update from applying an item that was never filled
    // in.
    return (pressed & MenuItemControl::MenuKeySelect) != 0 && m_count > 0;
}

void LanguageSelectScreen::Update() {
    UpdateInputDevices();
    Controller* pad = gController[0];
    const int before = m_cursor;
    if (HandlePressed(pad->Pressed())) {
        pad->Reset();
        m_active = 0;
        ApplyCommandLineLanguage(m_items[m_cursor].languageId);
    }
    // The pass that selects still draws below, so the last picture shows the cursor where the
    // choice was made.
    if (m_cursor != before) MoveCursorSprite();
    THeap::Swap();
    Draw();
}

// Draw reads this copy, not the item, so it must be refreshed after the index or the layout
// changes.
void LanguageSelectScreen::MoveCursorSprite() {
    if (m_count == 0) return;
    m_cursorX = m_items[m_cursor].x;
    m_cursorY = m_items[m_cursor].y;
}

void LanguageSelectScreen::Draw() {
    // The screen's own draw list: the screen's buffer as the target, cleared,
    // then the cursor and every flag as sprites; sent at once and shown.
    if (m_listBuffer == nullptr) m_listBuffer = static_cast<uint8_t*>(MallocAligned(64, kListBytes));
    DrawList list;
    list.Open(m_listBuffer, nullptr, kListBytes);
    list.OpenDirect();
    // The target and drawing environment go in ahead of the sprites, since the GS draws with
    // whatever registers are set at that point.
    m_target->AddRegisterPacketUnchanged(list);
    m_viewport->AddDrawEnvironment(list, true, true);
    // Sprites blend by their texels' alpha: (source - screen) x alpha + screen.
    list.AppendQuad(1 | 0x8000, 0x10000000u, 0xE, 0);
    list.AppendQuad(kAlphaBlend, 0, 0x42 /* ALPHA_1 */, 0);
    list.CloseDirect();
    // The cursor, drawn first, is a halo 16 pixels wider than the flag it
    // marks on every side: the flag drawn over it leaves its rim showing.
    const Texture* marked = m_count > 0 ? m_items[m_cursor].texture : nullptr;
    // Without a loaded flag a 32 by 32 size stands in. A flag 100 wide at x = 1910 gets a halo
    // from 1894 to 2026, against the flag's own 1910 to 2010.
    const float w = marked ? float(marked->m_width) : 32.0f, h = marked ? float(marked->m_height) : 32.0f;
    DrawSprite(list, m_cursorTexture, m_cursorX - kHalo, m_cursorY - kHalo, w + 2 * kHalo, h + 2 * kHalo);
    for (int i = 0; i < m_count; ++i) {
        Texture* flag = m_items[i].texture;
        if (flag != nullptr) DrawSprite(list, flag, m_items[i].x, m_items[i].y, flag->m_width, flag->m_height);
    }
    SendRenderLists(list.Close(), nullptr, true);
    m_display.Put();
    ++m_drawn;
}

void RunLanguageSelectScreen() {
    InitVuMicroCode();
    {
        LanguageSelectScreen screen;
        screen.Start();
        while (screen.IsActive()) {
            screen.Update();
            platform::WaitVBlank();
        }
        // The screen is destroyed only at the closing brace, so its frame buffer and viewport
        // outlive both the PMODE write and the wait for the blank.
        ReleaseVuMicroCode();
        platform::GsWritePrivileged(platform::GsPriv::Pmode, kPmodeHidden);
        platform::WaitVBlank();
    }
}
