#pragma once
// A menu item that shows a bound value as a filled bar between two arrows,
// with the number beside it, and changes it with the slider keys (held keys
// repeat through the slider key control). `StatSlider` is the one of the
// front end's player-statistics editor: a change that overdraws the skill
// budget is undone.
#include <cstdint>

#include "menu/MenuItem.h"
#include "menu/MenuVariable.h"
#include "menu/graphics/MenuGraphicInstance.h"

class Slider : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::Slider;
    enum eSize : int32_t { kDiddy = 0, kStandard = 1, kDaddy = 2 };
    // Menu sound of a change.
    static constexpr int kSfxChanged = 2;

    Slider(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable, uint64_t step);
    Slider(const UnicodeString& title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
           uint64_t step);
    // A float variable's step, as the step word holds it.
    static uint64_t FloatStep(float step);

    void LowLight(bool low) override;
    void Execute(Controller** controllers) override;
    void Display(MenuGraphicList& list) override;
    float FullWidth() override;
    int NumLines() override { return m_inline != 0 ? 1 : 2; }
    void UpdateHighlight() override { SetIsAllowHighlighted(true); }
    bool HasValueString() override { return true; }
    void SetAvailableColour(bool available) override;
    // The number appended to the text ("%d", or "%.2f" for a float).
    virtual void DefaultDisplay(MenuString* text, long value, long minimum, long maximum);
    virtual void DefaultDisplay(MenuString* text, float value, float minimum, float maximum);

    // 0 "diddy_slider", 1 "slider", 2 "daddy_slider".
    void SetSize(eSize size);
    // The bar's fill from 0 to 1 at the value; 0 when the bounds meet.
    float Fraction() const;
    MenuGraphicInstance& Bar() { return m_bar; }
    MenuGraphicInstance& LeftArrow() { return m_leftArrow; }
    MenuGraphicInstance& RightArrow() { return m_rightArrow; }

    MenuVariable* m_variable;
    char m_text[32] = {};
    uint8_t m_showBar = 1;
    uint8_t m_showValue = 1;
    uint8_t m_showArrows = 1;
    uint8_t m_inline = 0;
    MenuGraphicInstance m_bar;
    MenuGraphicInstance m_leftArrow;
    MenuGraphicInstance m_rightArrow;
    uint64_t m_step;

protected:
    // The slider keys' change; true when the last operation tried took.
    // `increased`/`decreased` tell which were pressed.
    bool ApplyKeys(uint32_t keys, bool* increased, bool* decreased);
    bool Change(bool up);
    uint32_t ReadKeys(Controller** controllers);

private:
    void Construct();
};

class StatSlider : public Slider {
public:
    static constexpr const MenuInfo& m_Info = menu_records::StatSlider;
    using Slider::Slider;
    // As the slider's, then the editor's budget: overdrawn, the change is
    // undone with sound 3.
    void Execute(Controller** controllers) override;
};
