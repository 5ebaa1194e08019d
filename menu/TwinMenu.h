#pragma once
// Two menus side by side, one per side of the match, each driven at the same
// time by its own pad: the left (home) half runs in stream 1, the right
// (away) half in stream 2, while the twin menu itself sits in stream 0. Each
// half confirms on its own; when both have, the twin menu moves on to its
// next menu. A side without a pad counts as confirmed.
#include <cstdint>

#include "menu/Menu.h"

class TwinMenu : public Menu {
public:
    static constexpr const MenuInfo& m_Info = menu_records::TwinMenu;
    enum Side : unsigned { kLeft = 0, kRight = 1 };

    TwinMenu(TextID title, MenuItemControl* control, Predicate predicate, const char* document);
    TwinMenu(const UnicodeString& title, MenuItemControl* control, Predicate predicate, const char* document);

    void ProcessMenu(Controller** controllers) override;
    // A twin menu has no items of its own.
    void AddItem(MenuItem*) override {}
    // Gives each half the first pad of its side (home left, away right).
    void Reset() override;
    void Setup() override;
    void ReadDefaultValues(XmlNode* node) override;
    void SetControllerID(uint8_t id) override;
    void Format() override;
    void PostClose(Menu* menu, bool useDelay, bool withSound) override;
    void TriggerOpenTransition(bool forward) override;
    void Open() override;
    void Close() override;
    void ReOpen() override;
    void CreateLegend() override;

    // The halves (not owned): the left in stream 1, the right in stream 2
    // with the second player's cursor.
    void SetTwins(Menu* left, Menu* right);
    Menu* GetTwin(unsigned side) const { return side < 2 ? m_twins[side] : nullptr; }
    void SetOkConfirmed(unsigned char side, bool confirmed);
    bool IsOkConfirmed(unsigned side) const { return side < 2 && m_okConfirmed[side] != 0; }

    Menu* m_twins[2] = {nullptr, nullptr};
    int32_t m_okConfirmed[2] = {0, 0};
    NDCPoint m_leftChild{0.0f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_rightChild{0.0f, 0.0f, 0.5f, 1.0f};

private:
    // The first pad 0 to 7 on the side (0 home, 2 away), or -1.
    static int FirstPadOfSide(int side);
    void MarkConfirmedUnlessEditable();
};

// The "ready" line of each half of a twin menu: choosing it confirms its
// side, and the half takes no more changes until the twin menu reopens it.
// The function it is given is kept but never called.
class TwinConfirmItem : public FunctionItem {
public:
    // Shown once the side has confirmed, followed by "...".
    static constexpr TextID kWaiting = 806;

    TwinConfirmItem(const UnicodeString& label, MenuItemControl* control, Predicate predicate, Callback callback,
                    unsigned side, TwinMenu* twin);

    // Select confirms the side, makes its half not editable and holds its
    // input for the transition; left and right are refused.
    void Execute(Controller** controllers) override;
    // The label while the half is editable, else text 806 and "...".
    void Display(MenuGraphicList& list) override;

    TwinMenu* m_twin;
    MenuString m_label;
};
