#pragma once
// The language screen of start-up: the flags of the disc's languages in two
// columns and a cursor moved with the pad; the select key applies the
// language under the cursor. Start-up runs it only when the edition asks for
// a language selection.
#include <cstdint>

#include "render/DisplayEnv.h"

class BitMap;
class FrameBuffer;
class Texture;
class ViewPort;

class LanguageSelectScreen {
public:
    static constexpr int kMaxItems = 9;
    static constexpr float kFirstX = 1910.0f;
    static constexpr float kColumnStep = 180.0f;
    static constexpr float kRowStep = 190.0f;
    static constexpr float kTopManyRows = 1900.0f;
    static constexpr float kTopOneRow = 1995.0f;

    struct Item {
        int32_t languageId = 0;
        char fileName[96] = {};
        BitMap* bitmap = nullptr;
        Texture* texture = nullptr;
        float x = 0.0f;
        float y = 0.0f;
    };

    LanguageSelectScreen();
    ~LanguageSelectScreen();
    LanguageSelectScreen(const LanguageSelectScreen&) = delete;
    LanguageSelectScreen& operator=(const LanguageSelectScreen&) = delete;

    // Takes the items from the language list, lays them out, loads their
    // flags and the cursor (when `loadPictures`) and puts the cursor on the
    // first.
    void Start(bool loadPictures = true);
    // One pass: pads, cursor, select, draw.
    void Update();
    // The cursor moves of one pass's pressed buttons, in the order Down, Up,
    // Left, Right; then the select key. Answers true when selected.
    bool HandlePressed(uint16_t pressed);

    // Places items 0..count-1 in two columns.
    void Layout();
    // Appends an item without a picture (tests, and Start).
    void AddItem(int32_t languageId, const char* label);

    bool IsActive() const { return m_active != 0; }
    int Count() const { return m_count; }
    int Cursor() const { return m_cursor; }
    void SetCursor(int index) { m_cursor = static_cast<int16_t>(index); }
    const Item& At(int index) const { return m_items[index]; }
    float CursorX() const { return m_cursorX; }
    float CursorY() const { return m_cursorY; }
    const Texture* CursorTexture() const { return m_cursorTexture; }
    // Passes drawn.
    int Drawn() const { return m_drawn; }
    // Draws the screen once (Update does it every pass).
    void Draw();

private:
    static constexpr uint32_t kListBytes = 0x8000;

    void MoveCursorSprite();

    Item m_items[kMaxItems];
    int m_count = 0;
    int16_t m_cursor = 0;
    int32_t m_active = 0;
    BitMap* m_cursorBitmap = nullptr;
    Texture* m_cursorTexture = nullptr;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    FrameBuffer* m_target = nullptr;
    ViewPort* m_viewport = nullptr;
    UpDisplayEnv m_display;
    uint8_t* m_listBuffer = nullptr;
    int m_drawn = 0;
};

// The whole screen, start to end; applies the chosen language and version.
void RunLanguageSelectScreen();
