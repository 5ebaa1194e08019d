#pragma once
// Typing names: `TextEntry` edits one field, a 16-bit character array that
// belongs to the caller, in place; `TextEntryPopupMenu` is the on-screen
// keyboard (five pages of character keys from the profile's keyboard
// layout, space, delete and done, one or two fields with a blinking text
// cursor, a page indicator, an optional validation callback), which a USB
// keyboard types into as well; `TextEntryMenu` is the screen that hosts the
// keyboard, opens it at once and closes (or moves on) when it ends.
#include <cstdint>

#include "menu/PopupMenu.h"

// One editable field.
class TextEntry {
public:
    TextEntry();

    // The caller's zero-terminated array; cursor and length at its end.
    void SetString(uint16_t* target);
    // The array's capacity in characters, terminator included.
    void SetMaxLength(int length) { m_maxLength = length; }
    // Inserts low + high * 256 at the cursor; false when the field is full.
    bool AddChar(uint8_t low, uint8_t high);
    // Removes the character before the cursor; false at position 0.
    bool DelChar();
    bool CursorLeft();
    bool CursorRight();
    void SetTextCursorColour(RGBA32 colour);
    // The display text again from the target.
    void Refresh();

    uint16_t* m_target = nullptr;
    int m_maxLength = 0;
    int m_cursor = 0;
    int m_length = 0;
    MenuString m_text;
    // "|" in the cursor colour at horizontal scale 1.1.
    MenuString m_cursorGraphic;
    RGBA32 m_cursorColour;
};

class TextEntryPopupMenu : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TextEntryPopupMenu;
    static constexpr const char* kDocument = "TextEntryPopupMenu";
    enum CurrentStatus : int32_t { kEditing = 0, kDone = 2, kCancelled = 3 };
    enum KeyType : int32_t { kKeyDone = 1, kKeySpace = 2, kKeyDelete = 3 };
    static constexpr int kPages = 5;
    static constexpr int kKeysPerPage = 96;
    static constexpr int kKeysPerRow = 10;
    // The special keys' column.
    static constexpr int kSpecialColumn = 10;
    static constexpr int kMaxTextWidth = 8192;
    static constexpr TextID kSpaceText = 356, kDeleteText = 2149, kDoneText = 2150;
    using Validation = TextID (*)(TextEntryPopupMenu* popup, int field, uint16_t* text);

    TextEntryPopupMenu(TextID title, MenuItemControl* control, Predicate predicate, int32_t* status);
    TextEntryPopupMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, int32_t* status);
    ~TextEntryPopupMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void Format() override {}
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;
    void ReOpen() override;
    void CursorUp() override;
    void CursorDown() override;
    void StandardDisplay(ViewPort* viewPort) override;
    virtual void ProcessUsbKeyboard();
    virtual void SetupCharRange();
    virtual bool V_isPrintableCharacter(UnicodeString& character);
    virtual void CursorLeft();
    virtual void CursorRight();

    void SetString(uint16_t* target, int field);
    void SetStringLen(int length, int field);
    void SetAllowedPages(bool lowerCase, bool accents, bool symbols);
    void CycleAlphabet();
    // On the current field, with sound 4 (added), 5 (deleted) or 3.
    bool AddChar(uint8_t low, uint8_t high);
    bool DelChar();
    void DisplayEditedString(MenuGraphicList& list);
    void AddCursorAnim(MenuAnimManager& manager, int field);

    // The menu module's settings.
    void SetClearOnCancel(bool on) { m_clearOnCancel = on; }
    void SetWidthLimit(bool on, int width) { m_widthLimit = on, m_maxWidth = width; }
    void SetShowFields(bool on) { m_showFields = on; }
    void SetChangedFlag(uint8_t* flag) { m_changed = flag; }
    void SetEditedFlag(bool* flag) { m_edited = flag; }
    void SetValidation(Validation callback) { m_validation = callback; }

    static void SetTargetKeyboard(TextEntryPopupMenu* popup) { ms_target = popup; }
    static TextEntryPopupMenu* TargetKeyboard() { return ms_target; }
    static void UsbKeyboardCallback(int keyCode, int character);

    // The five pages of a layout index: QWERTY, AZERTY or QWERTZ for pages
    // 0 and 1, the shared pages 2 to 4.
    static void LayoutPages(int layout, UnicodeString pages[kPages]);

    // ---- state ----
    int m_keysPerRow = kKeysPerRow;
    DumbItem* m_keys[kPages][kKeysPerPage] = {};
    UnicodeString m_pageStrings[kPages];
    int m_pageCounts[kPages] = {};
    int m_row = 0, m_column = 0;
    DumbItem* m_spaceKey = nullptr;
    DumbItem* m_deleteKey = nullptr;
    DumbItem* m_doneKey = nullptr;
    TextEntry m_fields[2];
    int m_currentField = 0;
    bool m_singleField = true;
    MenuString m_fieldFormats[2];
    UnicodeString m_saved[2];
    bool m_allowLowerCase = false, m_allowAccents = false, m_allowSymbols = false;
    int m_page = 0;
    UnicodeString m_allowedChars;
    float m_spacingX = 0.04f, m_spacingY = 0.06f;
    NDCPoint m_finish{0.0f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_indicatorPos{0.0f, 0.0f, 0.5f, 1.0f};
    float m_indicatorStart = 0.0f, m_indicatorOffset = 0.04f;
    MenuString m_selectedIndicatorFormat, m_indicatorFormat;
    MenuString m_indicators[kPages];
    int m_indicatorPages[kPages] = {};
    int m_indicatorCount = 0;
    MenuGraphicInstance* m_tab = nullptr;
    int m_tabFrame = 0;
    bool m_widthLimit = true;
    int m_maxWidth = kMaxTextWidth;
    int32_t* m_status = nullptr;
    bool* m_edited = nullptr;
    uint8_t* m_changed = nullptr;
    bool m_clearOnCancel = false;
    bool m_showFields = true;
    Validation m_validation = nullptr;

private:
    void Init(int32_t* status);
    void SetupKeyboard();
    void DeleteKeys();
    MenuItem* FocusedKey();
    void Focus(bool withSound);
    void Cancel();
    void Validate();
    bool AddTyped(uint16_t character);
    bool IsPageAllowed(int page) const;
    void SetStatus(int32_t status) {
        if (m_status != nullptr) *m_status = status;
    }
    void MarkEdited() {
        if (m_edited != nullptr) *m_edited = true;
    }
    int SpaceRow() const { return m_pageCounts[m_page] / kKeysPerRow; }

    static TextEntryPopupMenu* ms_target;
    static bool ms_callbackRegistered;
};

class TextEntryMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TextEntryMenu;
    static constexpr const char* kDocument = "TextEntryMenu";

    TextEntryMenu(TextID title, MenuItemControl* control, Predicate predicate, bool* edited,
                  TextEntryPopupMenu::Validation validation);
    ~TextEntryMenu() override;

    void SetString(uint16_t* target, int field);
    void SetStringLen(int length, int field);
    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
    void ProcessMenu(Controller** controllers) override;
    void Exit() override;
    void ReOpen() override;
    void SetInTransition(const char* name) override;
    void SetOutTransition(const char* name) override;
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;
    void CreateLegend() override;

    TextEntryPopupMenu* Popup() const { return m_popup; }
    static int32_t Status() { return ms_status; }
    // The status a done or cancel closed the screen with; 0 before.
    int32_t Result() const { return m_result; }
    // The status word once the screen has acted on it.
    static constexpr int32_t kHeard = -1;

    TextEntryPopupMenu* m_popup = nullptr;
    bool m_singleField = true;
    NDCPoint m_keyboardPosition{0.0f, 0.0f, 0.5f, 1.0f};
    int32_t m_result = TextEntryPopupMenu::kEditing;

private:
    // The one status word every text-entry screen hands its keyboard.
    static int32_t ms_status;
};

// The keyboards' key control: the arrows repeat every fifth frame after
// eight, the other buttons every eighth.
class TextEntryKeyControl : public MenuControl {
public:
    uint16_t ProcessKeys(Controller* controller) override;
};
