#pragma once
// The option rows that pick one value of a small set with left and right,
// between two arrows, the row's value text showing the current choice.
// `SelectionBase` is the chooser (arrows, highlight bar, layout), and
// `SelectionItem` binds it to a `MenuVariable` and names the values (by
// text id, by string, or as numbers with a unit). The time, date and
// currency choosers show their value their own way; `PopupMenuSelectionItem`
// chooses between popups shown in place; `TextBoxSelectionItem` is the
// single item of the question and message boxes, its title laid out in a
// text box.
#include <cstdint>

#include "menu/MenuItem.h"
#include "menu/MenuVariable.h"
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuShapes.h"
#include "screens/TextBox.h"

class PopupMenu;

class SelectionBase : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::SelectionBase;
    // Menu sound of a step taken.
    static constexpr int kSfxStep = 2;
    // Between the value column and the left arrow: 20 pixels of the screen's
    // width, set at start-up.
    static float DefaultOffset;

    SelectionBase(TextID title, MenuItemControl* control, Predicate predicate);
    SelectionBase(const UnicodeString& title, MenuItemControl* control, Predicate predicate);

    // Right steps to the next value, left to the previous one (sound 2 and
    // the arrow's anim, or sound 3 when refused); select calls SelectPressed.
    // Unavailable or not editable: every key is refused.
    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    // Lays the arrows, the bar and the value's centre out.
    void Update() override;
    void UpdateHighlight() override;
    void SetAvailableColour(bool available) override;
    virtual void DisplayCurrentItem(MenuGraphicList&) {}
    virtual bool Previous() = 0;
    virtual bool Next() = 0;
    virtual void SelectPressed() {}

    // Arrows first: the item's standard highlight is off while it is
    // highlighted.
    void SetArrowsFirst(bool on);
    void SetArrowsShown(bool shown) { m_arrowsShown = shown ? 1 : 0; }
    bool IsHighlightedNow() const { return m_highlighted != 0; }
    MenuGraphicInstance& LeftArrow() { return m_leftArrow; }
    MenuGraphicInstance& RightArrow() { return m_rightArrow; }
    MenuRect& HighlightBar() { return m_highlightBar; }
    const NDCPoint& ValueCentre() const { return m_valueCentre; }
    // The keys of the frame's last Execute.
    uint32_t LastKeys() const { return m_lastKeys; }

    int32_t m_arrowsAtOffset = 0;
    int32_t m_ownSelection = 0;
    int32_t m_showAvailableOnly = 0;
    int32_t m_needsUpdate = 1;
    int32_t m_arrowsFirst = 0;
    int32_t m_highlighted = 0;
    int32_t m_highlightAllowed = 0;
    MenuGraphicList m_list;
    MenuGraphicInstance m_leftArrow;
    MenuGraphicInstance m_rightArrow;
    MenuRect m_highlightBar{0.0f, 0.0f};
    NDCPoint m_valueCentre{0.0f, 0.0f, 0.5f, 1.0f};
    int32_t m_arrowsShown = 1;

protected:
    static float ArrowWidth(MenuGraphicInstance& arrow);
    static float ArrowHeight(MenuGraphicInstance& arrow);
    // The selection width of the item's menu.
    float MenuSelectionWidth() const;
    float MenuValueColumn() const;
    uint32_t m_lastKeys = 0;

private:
    void Construct();
};

class SelectionItem : public SelectionBase {
public:
    static constexpr const MenuInfo& m_Info = menu_records::SelectionItem;
    using Callback = void (*)(SelectionItem*);
    // Shown for 0 when zero means none.
    static constexpr TextID kNone = 363;

    SelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                  const TextID* names, Callback callback = nullptr, int32_t callbackOnChange = 0);
    SelectionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                  const UnicodeString* names, Callback callback = nullptr, int32_t callbackOnChange = 0);
    SelectionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                  const TextID* names, Callback callback = nullptr, int32_t callbackOnChange = 0);
    SelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                  const UnicodeString* names, Callback callback = nullptr, int32_t callbackOnChange = 0);

    void Select() override { SetStateFlag(kSelected, true); }
    void DeSelect() override { SetStateFlag(kSelected, false); }
    // Also calls the change callback on select when it is not called on
    // every change.
    void Execute(Controller** controllers) override;
    float RightWidth() override;
    float FullWidth() override;
    // Rebuilds the value text.
    void Update() override { UpdateValueString(); }
    bool HasValueString() override { return true; }
    void DisplayCurrentItem(MenuGraphicList& list) override;
    // Step the variable; true whenever it has a range, so that a plain
    // variable at its bound still answers with sound 2 and the arrow.
    bool Previous() override;
    bool Next() override;
    virtual void UpdateValueString();
    // The value text centred between the arrows.
    virtual void AdjustArrows();

    // The item's own setting, else the menu's "skip unavailable" flag.
    bool IsDisplayAvailableOnly() const;
    void UpdateValue();
    MenuVariable* GetVariable() const { return m_variable; }
    void SetUnit(const UnicodeString& unit) { m_unit = unit; }
    void SetZeroMeansNone(bool on) { m_zeroMeansNone = on ? 1 : 0; }

    MenuVariable* m_variable;
    const TextID* m_nameIds = nullptr;
    const UnicodeString* m_nameStrings = nullptr;
    UnicodeString m_numberText;
    UnicodeString m_unit;
    Callback m_callback;
    int32_t m_callbackOnChange;
    int32_t m_zeroMeansNone = 0;

protected:
    // The value's text: its name, 363 for a zero meaning none, or the number
    // with the unit.
    UnicodeString ValueText(int64_t value) const;
    // The arrows' visibility and the layout, before the text.
    void PrepareValueString();
    // The value text's colour by the value's availability.
    void ColourValueString(int64_t value);
};

// Half hours: 0 is 00:00, 47 is 23:30.
class TimeSelectionItem : public SelectionItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TimeSelectionItem;
    TimeSelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                      float selectionWidth);
    void UpdateValueString() override;
    float m_selectionWidth;
};

// A day offset from today (the console's clock): weekday, day and month.
class DateSelectionItem : public SelectionItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::DateSelectionItem;
    static constexpr TextID kFirstWeekday = 1605;  // Monday; to 1611
    static constexpr TextID kFirstMonth = 1538;    // January; to 1549
    DateSelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                      float selectionWidth, int8_t minimumOffset, int8_t maximumOffset);
    // The offset wraps to the other end past either bound and is stored back.
    void UpdateValueString() override;
    float m_selectionWidth;
    int8_t m_minimumOffset;
    int8_t m_maximumOffset;
};

// A sum of money in the game's currency.
class CurrencySelectionItem : public SelectionItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::CurrencySelectionItem;
    CurrencySelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                          float selectionWidth);
    void UpdateValueString() override;
    float m_selectionWidth;
};

// Chooses between up to ten popups, the current one shown in place.
class PopupMenuSelectionItem : public SelectionItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PopupMenuSelectionItem;
    static constexpr int kSlots = 10;

    PopupMenuSelectionItem(const UnicodeString& title, MenuItemControl* control, Predicate predicate);
    PopupMenuSelectionItem(TextID title, MenuItemControl* control, Predicate predicate);

    float RightWidth() override;
    void Update() override;
    void DisplayCurrentItem(MenuGraphicList& list) override;
    bool Previous() override;
    bool Next() override;
    // Opens the current popup.
    void SelectPressed() override;
    virtual void SwitchTo(PopupMenu* next);

    // False when all ten slots are taken.
    bool AddMenu(PopupMenu* popup);
    void SetControllerID(unsigned char id);
    PopupMenu* Current() const { return m_current; }
    int Count() const { return m_count; }

    PopupMenu* m_current = nullptr;
    PopupMenu* m_slots[kSlots] = {};
    int32_t m_count = 0;
    int32_t m_index = 0;
    int32_t m_showPending = 1;

private:
    void Construct();
    int SlotOf(const PopupMenu* popup) const;
};

// The single item of the dialogs: the question (or message) laid out in a
// text box, the current choice's name between the arrows at the dialog's
// field position.
class TextBoxSelectionItem : public SelectionItem {
public:
    TextBoxSelectionItem(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
                         const TextID* names);

    void Display(MenuGraphicList& list) override;
    void SetAvailableColour(bool available) override;
    // The arrows either side of the value where the dialog placed it.
    void UpdateValueString() override;
    void AdjustArrows() override;
    // The text box takes the item's title as its only text, labelled with
    // the dialog's look.
    void FillTextBox(const char* label);

    int32_t m_useTextBox = 0;
    // Set when the dialog's look placed the value (FIELDPOS).
    int32_t m_fieldPlaced = 0;
    TextBox m_textBox;
};
