#pragma once
// An entry a menu shows: plain entries, value widgets, tables and the menu
// itself, so that a submenu is simply an item of its parent menu. An item
// owns its title and value strings, knows its owning menu, its availability
// predicate and the key control that turns a pad's buttons into menu keys.
#include <cstdint>

#include "menu/MenuInfo.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuString.h"
#include "menu/text/TextTable.h"
#include "menu/text/UnicodeString.h"

class Controller;
class Menu;
class MenuGraphicInstance;
class MenuGraphicList;
class ViewPort;

class MenuItem : public virtual MenuBase {
public:
    static constexpr const MenuInfo& m_Info = menu_records::MenuItem;

    using Predicate = bool (*)(MenuItem*);

    // State bits 0 to 11 are one field of single-bit states; 12 to 15 flags.
    enum StateFlags : uint16_t {
        kSelected = 0x0001,
        kClearEnabled = 0x0002,
        kEditable = 0x0004,
        kStateField = 0x0FFF,
        kNotMeasured = 0x1000,
        kShowEditability = 0x2000,
        kDisplayWhenNotAvailable = 0x4000,
        kHighlighted = 0x8000,
    };
    enum LookFlags : uint64_t { kAllowHighlight = 0x1, kAlwaysHighlighted = 0x2 };

    // Sounds the framework plays.
    enum MenuSFXType : int { kSfxCursorMoved = 1, kSfxRefused = 3, kSfxMenuOpened = 4, kSfxMenuClosed = 5, kSfxPopupOpened = 15 };

    // The standard colours the items take.
    enum StandardColour : int { kColourHighlight = 2, kColourNormal = 3, kColourLowLight = 4, kColourNotEditable = 5 };

    MenuItem(TextID title, MenuItemControl* control, Predicate predicate);
    MenuItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate);
    ~MenuItem() override = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    virtual void Select() { SetState(kSelected, true); }
    virtual void DeSelect() { SetState(kSelected, false); }
    // True tints both strings with the low-light colour; false gives them
    // the neutral transform.
    virtual void LowLight(bool on);
    virtual void SetClearEnabled() { SetState(kClearEnabled, true); }
    virtual void SetClearDisabled() { SetState(kClearEnabled, false); }
    virtual bool IsEditable() { return (m_stateFlags & kEditable) != 0; }
    virtual void SetEditable(bool editable) { SetState(kEditable, editable); }
    virtual void SetDisplayWhenNotAvailable(bool on) { SetStateFlag(kDisplayWhenNotAvailable, on); }
    virtual bool IsDisplayWhenNotAvailable() { return (m_stateFlags & kDisplayWhenNotAvailable) != 0; }
    // What the item does with the pads in a frame while its menu is current
    // and the item selected.
    virtual void Execute(Controller** controllers) = 0;
    // Colours the item by its availability and adds its title, placed at
    // the item's position, to the list.
    virtual void Display(MenuGraphicList& list);
    virtual float LeftWidth() { return m_titleString.Width(); }
    virtual float RightWidth() { return m_valueString.Width(); }
    virtual float FullWidth() { return m_titleString.Width(); }
    virtual void Update() {}
    virtual int NumLines() { return m_lines; }
    // The owning menu's viewport; null for an item without one.
    virtual ViewPort* GetViewPort();
    virtual void UpdateHighlight() {}
    // Takes the look of the given string for the title and the value.
    virtual void Format(MenuString& look);
    virtual bool HasValueString() { return false; }
    virtual void SetAvailableColour(bool available);

    void SetParent(Menu* menu) { m_parent = menu; }
    void Orphan() { m_parent = nullptr; }
    void ClearParent() { m_parent = nullptr; }
    Menu* GetParent() const { return m_parent; }
    // The title given as a string, else the text of the title id.
    const UnicodeString& GetTitleText() const;
    MenuString& GetTitleString() { return m_titleString; }
    MenuString& GetValueString() { return m_valueString; }
    void ResetTitle(const UnicodeString& title);
    // Queues the sound on the menus' shared anims.
    static void TriggerSFX(int type);
    void ResetControl();
    void SetIsAllowHighlighted(bool allow) { SetLook(kAllowHighlight, allow); }
    void SetAlwaysHighlighted() { SetLook(kAlwaysHighlighted, true); }
    // An instance of the named symbol at (0, 0), scaled and set up, tinted
    // with the colour when one is given; the caller owns it.
    static MenuGraphicInstance* CreateIcon(const char* symbol, float scale, const RGBA32* colour);

    bool IsAvailable() { return m_predicate != nullptr && m_predicate(this); }
    bool IsHighlighted() const { return (m_stateFlags & kHighlighted) != 0; }
    void SetHighlighted(bool on) { SetStateFlag(kHighlighted, on); }
    void SetStateFlag(uint16_t flag, bool on) {
        m_stateFlags = static_cast<uint16_t>(on ? (m_stateFlags | flag) : (m_stateFlags & ~flag));
    }
    void SetLook(uint64_t flag, bool on) { m_lookFlags = on ? (m_lookFlags | flag) : (m_lookFlags & ~flag); }

    // The menu that owns the item; null for a menu inside no other.
    Menu* m_parent = nullptr;
    TextID m_titleId = 0;
    MenuString m_titleString;
    MenuString m_valueString;
    UnicodeString m_titleText;
    MenuItemControl* m_control = nullptr;
    // Where the owning menu's layout put the item's strings.
    float m_x = 0.0f, m_y = 0.0f;
    Predicate m_predicate = nullptr;
    MenuItem* m_next = nullptr;
    MenuItem* m_prev = nullptr;
    int32_t m_userValue = -1;
    uint16_t m_stateFlags = kEditable | kDisplayWhenNotAvailable;
    uint16_t m_lines = 1;
    uint64_t m_lookFlags = kAllowHighlight;

private:
    void SetState(uint16_t bit, bool on) {
        const uint16_t field = static_cast<uint16_t>(on ? (m_stateFlags | bit) : (m_stateFlags & ~bit)) & kStateField;
        m_stateFlags = static_cast<uint16_t>((m_stateFlags & ~kStateField) | field);
    }
};

// The item that calls a function when it is selected; its argument is for
// the callback's own use.
class FunctionItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::FunctionItem;
    using Callback = void (*)(FunctionItem*);

    FunctionItem(TextID title, MenuItemControl* control, Predicate predicate, Callback callback, int64_t argument = 0);
    FunctionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate, Callback callback,
                 int64_t argument = 0);
    ~FunctionItem() override = default;

    // Available: select calls the callback; left or right is refused. An
    // unavailable item ignores every key.
    void Execute(Controller** controllers) override;

    Callback m_callback;
    int64_t m_argument;
};

// Availability predicates.
bool TrueFunc(MenuItem* item);
bool FalseFunc(MenuItem* item);
bool AvailableInDemo(MenuItem* item);
bool NotAvailableInDemo(MenuItem* item);
