#include "app/LanguageSelectScreen.h"

#include <cstdio>

#include "app/GameSettings.h"
#include "app/Languages.h"
#include "core/Controller.h"
#include "core/FrameHeaps.h"
#include "core/InputDevice.h"
#include "core/VuProgramManager.h"
#include "gfx/BitMap.h"
#include "gfx/Texture.h"
#include "menu/MenuItemControl.h"
#include "platform/Gs.h"
#include "platform/VBlank.h"

namespace {
constexpr const char* kCursorPicture = "resources/LanguageFlags/cursor.pim";
constexpr const char* kFlagFolder = "resources/LanguageFlags/DemoDisk/flag_";
constexpr uint64_t kPmodeHidden = 0xE7;

// A picture of the screen as a texture named "texname"; the screen owns both.
void LoadPicture(const char* path, BitMap** bitmap, Texture** texture) {
    *bitmap = new BitMap();
    (*bitmap)->InitPim(path);
    *texture = new Texture("texname", **bitmap);
}

void FreePicture(BitMap*& bitmap, Texture*& texture) {
    delete texture;
    delete bitmap;
    texture = nullptr;
    bitmap = nullptr;
}

// A sprite of the screen's draw list. The host's graphics chip draws no
// primitives yet, so nothing is sent.
void DrawSprite(const Texture* texture, float x, float y) {
    (void)texture;
    (void)x;
    (void)y;
}

}  // namespace

LanguageSelectScreen::LanguageSelectScreen() = default;

LanguageSelectScreen::~LanguageSelectScreen() {
    for (int i = 0; i < m_count; ++i) FreePicture(m_items[i].bitmap, m_items[i].texture);
    FreePicture(m_cursorBitmap, m_cursorTexture);
}

void LanguageSelectScreen::AddItem(int32_t languageId, const char* label) {
    if (m_count >= kMaxItems) return;
    Item& item = m_items[m_count++];
    item.languageId = languageId;
    std::snprintf(item.fileName, sizeof item.fileName, "%s%s.pim", kFlagFolder, label);
}

void LanguageSelectScreen::Layout() {
    float x = kFirstX;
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
    if ((pressed & kPadDown) != 0 && m_count > 2 && m_cursor < m_count - 2) m_cursor += 2;
    if ((pressed & kPadUp) != 0 && m_cursor > 1) m_cursor -= 2;
    if ((pressed & kPadLeft) != 0 && m_cursor % 2 == 1) m_cursor -= 1;
    if ((pressed & kPadRight) != 0 && m_cursor % 2 == 0 && m_cursor < m_count - 1) m_cursor += 1;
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
    if (m_cursor != before) MoveCursorSprite();
    THeap::Swap();
    Draw();
}

void LanguageSelectScreen::MoveCursorSprite() {
    if (m_count == 0) return;
    m_cursorX = m_items[m_cursor].x;
    m_cursorY = m_items[m_cursor].y;
}

void LanguageSelectScreen::Draw() {
    // The cursor, then every flag, as sprites of the screen's own draw list.
    DrawSprite(m_cursorTexture, m_cursorX, m_cursorY);
    for (int i = 0; i < m_count; ++i) DrawSprite(m_items[i].texture, m_items[i].x, m_items[i].y);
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
        ReleaseVuMicroCode();
        platform::GsWritePrivileged(platform::GsPriv::Pmode, kPmodeHidden);
        platform::WaitVBlank();
    }
}
