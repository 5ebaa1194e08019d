#pragma once
// Popups: menus drawn in a window of their own over the menu that opened
// them, taking their stream's input while open. `PopupMenu` is the base;
// `ConfirmPopup` asks a question answered Yes or No (or acknowledged), and
// `NonconfirmBoxPopup` is a message box the user dismisses. A popup is an
// item of its parent too: choosing it opens it.
#include <cstdint>

#include <memory>

#include "menu/Menu.h"
#include "menu/MenuVariable.h"

class TextBoxSelectionItem;

class PopupMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::PopupMenu;
    static constexpr const char* kDocument = "DefaultPopupMenu";
    // Where the first item goes unless the look says: 180 pixels of the
    // screen's width and 50 lines of its height, set at start-up.
    static float DefaultIndent;
    static float DefaultYStart;

    PopupMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document = kDocument);
    PopupMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate,
              const char* document = kDocument);
    ~PopupMenu() override;

    // Select opens the popup, only while it has a predicate that passes.
    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    void DisplayMenu() override;
    // START, INFOSTRING, CONFIRMPOS, SELECTIONWIDTH and SPACING, in that
    // order (the menu's own reading is not used).
    void ReadDefaultValues(XmlNode* node) override;
    // Always its own viewport, not centred, cleared to (50, 50, 80, 0).
    void OpenViewPort() override;
    void CloseViewPort() override { DeleteViewPort(); }
    void DeleteViewPort() override;
    void PostClose(Menu* menu, bool useDelay, bool withSound) override;
    void NonConfirmedOpen() override;
    void NonConfirmedClose() override;
    void TriggerOpenTransition(bool forward) override;
    void TriggerCloseTransition(bool forward) override;
    void Close() override;
    // A popup keeps its parent's legend.
    void CreateLegend() override {}
    virtual void PostOpen(Menu* menu, bool useDelay, bool withSound);
    // With the reposition flag: the parent's window position added to the
    // popup's own, on every preparation.
    virtual void PositionPopupWindow();

    // Drawn without taking input until SetAlwaysDisplayOff.
    void SetAlwaysDisplay(bool forward);
    // After `frames` frames (0: now).
    void SetAlwaysDisplayOff(unsigned frames);
    bool IsAlwaysDisplayed() const { return m_alwaysDisplay != 0; }
    void PrepareToOpen(bool forward);
    void FinishClose();

    int32_t m_reposition = 1;
    int32_t m_alwaysDisplay = 0;
    // 0: embedded in the menu that takes it as an item.
    int32_t m_detached = 1;
    MenuGraphicList m_infoList;

private:
    void Init();
};

// The item as an embedded popup (a popup whose detached flag is 0), else
// null: the menu that holds it draws it with itself and passes its
// transitions on.
PopupMenu* EmbeddedPopup(MenuItem* item);

// A question: Yes or No in mode 0, a single acknowledgement otherwise.
class ConfirmPopup : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::ConfirmPopup;
    // The names of the choices: 0 (No) shows 335, 1 (Yes) 334.
    static constexpr TextID gYesNo[2] = {335, 334};
    static constexpr TextID kAcknowledge = 37;
    static constexpr TextID kDefaultInfo = 477;

    ConfirmPopup(TextID title, MenuItemControl* control, Predicate predicate);
    ConfirmPopup(const UnicodeString& title, MenuItemControl* control, Predicate predicate);
    ~ConfirmPopup() override;

    void Execute(Controller** controllers) override;
    void DisplayMenu() override;
    // Select (the "next menu" key) answers; there is no Back.
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void NonConfirmedOpen() override;
    void TriggerOpenTransition(bool forward) override;
    void Open() override;
    void Close() override;
    virtual void Init();

    bool YesSelected() const { return m_answered != 0 && m_choice == 1; }
    bool NoSelected() const { return m_answered != 0 && m_choice == 0; }
    void SetInfoTextId(TextID id);

    int32_t m_mode = 0;
    TextID m_infoText = kDefaultInfo;
    uint8_t m_choice = 0;
    int32_t m_answered = 0;
    int32_t m_textBox = 1;
    const char* m_textBoxLabel = "ConfirmPopup";
    TextBoxSelectionItem* m_choiceItem = nullptr;
    // The choice item's variable, made with it at set-up.
    std::unique_ptr<MenuVariable> m_choiceVariable;
    MenuString m_fieldPosition;
    int32_t m_reselectOnYes = 1;
    int32_t m_reselectOnNo = 1;
    UnicodeString m_question;
    int32_t m_showInfo = 1;
};

// A message box: select or Back closes it.
class NonconfirmBoxPopup : public PopupMenu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::NonconfirmBoxPopup;
    static constexpr const char* kMixedCaseDocument = "ConfirmPopupWithMixedCase";

    NonconfirmBoxPopup(TextID title, MenuItemControl* control, Predicate predicate, bool mixedCase);
    ~NonconfirmBoxPopup() override;

    void Execute(Controller** controllers) override;
    void DisplayMenu() override;
    void ProcessMenu(Controller** controllers) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(XmlNode* node) override;
    void NonConfirmedOpen() override;
    // With the mixed-case flag the message is in capitals, the console's
    // name excepted.
    void SetModifiedString(const UnicodeString& message);
    const UnicodeString& Message() const { return m_message; }

    int32_t m_closing = 0;
    int32_t m_textBox = 1;
    const char* m_textBoxLabel;
    uint8_t m_value = 0;
    TextBoxSelectionItem* m_messageItem = nullptr;
    std::unique_ptr<MenuVariable> m_valueVariable;
    MenuString m_fieldPosition;
    int32_t m_mixedCase;
    UnicodeString m_message;
};
