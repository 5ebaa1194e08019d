#pragma once
// The selection cursor of a menu. A cursor symbol as authored (`MenuCursor`,
// a group whose only member is its tail) is shown by `MenuCursorInstance`,
// one placed copy that follows a menu item, and `MenuCursorControl`, the
// graphic a menu owns, moves that copy from item to item: it appears on the
// first item, moves to the next, fades out when there is none. The controls
// own their cursor copies, which are linked into the control's members only
// while shown. `MenuMarkerCursorControl` adds a second, looping marker that
// stays on one item while the cursor moves.
#include <cstdint>

#include "menu/graphics/MenuAnim.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"

class Menu;
class MenuItem;

// A cursor's tail: a group with two further groups beside its members.
class MenuCursorTail : public MenuGraphicList {
public:
    MenuCursorTail();
    void AddToFirst(MenuGraphic* graphic) { m_first.Add(graphic); }
    void AddToSecond(MenuGraphic* graphic) { m_second.Add(graphic); }

    MenuGraphicList m_first, m_second;
};

class MenuCursor : public MenuGraphicList {
public:
    MenuCursor();
    // POSITION and COLOUR, the tail from the child TAIL; the tail becomes
    // the only member.
    void Read(XmlNode* node) override;
    // A cursor drawn as a vector symbol: the movie (size bytes at data, a
    // chunk's entry that outlives the cursor) read into the tail, its
    // sprites playing as the cursor appears and moves.
    void ReadMovie(const void* data, uint32_t size, const char* name);
    // Resets the tail too; the tail stays the member.
    void Reset() override;
    MenuCursorTail& Tail() { return m_tail; }

    uint32_t m_word0 = 0, m_word1 = 0;

private:
    MenuCursorTail m_tail;
};

class MenuCursorInstance : public MenuGraphicList {
public:
    MenuCursorInstance();
    ~MenuCursorInstance() override;

    // Shows the tail of the cursor registered under the label in
    // Menu::mMenuReferences (nothing for a label without one).
    void Set(const char* label);
    // Nothing while hidden (0x400, the menu's HideCursor).
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void SetFont(unsigned) {}

    // The motions; each places the cursor on its item's point at depth 0.5
    // first where it says.
    void Appear();
    void Move();
    void FadeOut(unsigned length);
    void FadeOutLater(unsigned delay, unsigned length);
    void FadeIn(unsigned delay, unsigned length);
    // The item's point with depth 0.5 (nothing without an item).
    void PlaceOnItem();

    Menu* m_menu = nullptr;
    MenuItem* m_item = nullptr;
    float m_cursorScale = 1.0f;
    MenuGraphicInstance m_symbolInstance;

private:
    void Fade(unsigned delay, unsigned length, uint8_t from, uint8_t to);
};

class MenuCursorControl : public MenuGraphicList {
public:
    // How an update with both items moves the cursor: only types 0 and 1
    // move it.
    enum UpdateType : int { kUpdateMove = 0, kUpdateWrap = 1, kUpdateStay = 2 };

    MenuCursorControl();
    ~MenuCursorControl() override;

    using MenuGraphic::SetParent;
    virtual void SetParent(Menu* menu);
    // The cursor's symbol by label, shown at its last frame.
    void Set(const char* label);
    // From one item to another: nothing when both are null; appears on `to`
    // from none, fades out over 16 frames to none, else moves over 8.
    void Update(MenuItem* from, MenuItem* to);
    void Update(MenuItem* from, MenuItem* to, UpdateType type);
    // Fades the cursor in on `to` over 8 frames (nothing when both are
    // null); the number is not used.
    void UpdateCP(MenuItem* from, MenuItem* to, unsigned int unused);
    // Unlinks the cursor.
    void Reset() override;
    // An alpha anim of the manager's from the cursor's alpha multiplier to
    // the given alpha.
    void AlphaDown(MenuAnimManager& manager, unsigned int delay, unsigned int length, unsigned int alpha);
    virtual void SetFont(unsigned int font) { m_cursor.SetFont(font); }

    Menu* m_menu = nullptr;
    MenuCursorInstance m_cursor;
    MenuItem* m_lastItem = nullptr;
};

class MenuMarkerCursorControl : public MenuCursorControl {
public:
    MenuMarkerCursorControl();

    void SetParent(Menu* menu) override;
    void Set(const char* cursor, const char* marker);
    // The cursor on the item (replaying its anim unless it is the first
    // item since the items were forgotten) and the marker where it is shown;
    // a null item forgets both items.
    void Update(MenuItem* item);
    // Marks the item: the marker fades in there over 8 frames and loops.
    void SetMarker(MenuItem* item);
    // The marker fades out over 8 frames.
    void HideMarker();
    void SetFont(unsigned int font) override {
        m_cursor.SetFont(font);
        m_marker.SetFont(font);
    }

    MenuCursorInstance m_marker;
    MenuItem* m_markerItem = nullptr;
    bool m_markerShown = false;
};
