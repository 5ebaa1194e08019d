/*
 * Draws a menu variable as a bar with arrows and a number, and turns slider keys into changes of
 * that variable. One step word serves both kinds of variable: an integer step as it is, a float
 * step as its bit pattern. On input, ReadKeys fetches the key mask and ApplyKeys hands it to
 * Change; the stat version then checks a skill budget kept in another module and takes back an
 * overdraft. On drawing, Display rebuilds the number, places the parts from left to right and adds
 * them to the graphic list, and FullWidth relies on the position Display left behind.
 */
#include "menu/Slider.h"

#include <cstdio>
#include <cstring>

#include "core/DllManager.h"
#include "menu/EditPlayerStats.h"
#include "menu/Menu.h"

namespace {

// Turns pixels into a fraction of the display width, so 20 on a 640-wide display gives 0.03125. A
// width of zero or less falls back to 640, which keeps the division defined.
float Pixels(float n) { return n / float(MenuGraphic::ms_displayWidth > 0 ? MenuGraphic::ms_displayWidth : 640); }

// Reverses FloatStep by copying the low 32 bits. A numeric cast would instead turn the pattern of
// 1.0f, 0x3F800000, into 1065353216.0.
float StepAsFloat(uint64_t step) {
    const uint32_t bits = uint32_t(step);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

namespace edit_player_stats {

const MenuInfo* Record() {
    return static_cast<const MenuInfo*>(DllManager::Function(DllManager::kOgMenus, "_ZN21KzEditPlayerStatsMenu6m_InfoE"));
}

// The module's function returns nothing and leaves its result in a static, so both symbols must
// resolve before the call. On false, *remaining is untouched.
bool CalcSkillRemaining(int32_t* remaining) {
    auto calc = DllManager::FunctionAs<void (*)()>(DllManager::kOgMenus, "_ZN21KzEditPlayerStatsMenu18CalcSkillRemainingEv");
    auto* left =
        static_cast<const int32_t*>(DllManager::Function(DllManager::kOgMenus, "_ZN21KzEditPlayerStatsMenu16m_RemainingSkillE"));
    if (calc == nullptr || left == nullptr) return false;
    calc();
    *remaining = *left;
    return true;
}

}  // namespace edit_player_stats

Slider::Slider(TextID title, MenuItemControl* control, Predicate predicate, MenuVariable* variable, uint64_t step)
    : MenuBase(&m_Info), MenuItem(title, control, predicate), m_variable(variable), m_step(step) {
    Construct();
}

Slider::Slider(const UnicodeString& title, MenuItemControl* control, Predicate predicate, MenuVariable* variable,
               uint64_t step)
    : MenuBase(&m_Info), MenuItem(title, control, predicate), m_variable(variable), m_step(step) {
    Construct();
}

void Slider::Construct() {
    m_bar.SetLabel("slider");
    m_leftArrow.SetLabel("left_arrow");
    m_rightArrow.SetLabel("right_arrow");
    m_bar.Setup();
    m_leftArrow.Setup();
    m_rightArrow.Setup();
}

uint64_t Slider::FloatStep(float step) {
    uint32_t bits;
    std::memcpy(&bits, &step, sizeof bits);
    return bits;
}

void Slider::SetSize(eSize size) {
    switch (size) {
        case kDiddy: m_bar.SetLabel("diddy_slider"); break;
        case kStandard: m_bar.SetLabel("slider"); break;
        case kDaddy: m_bar.SetLabel("daddy_slider"); break;
    }
    m_bar.Setup();
}

// A value of 15 between 10 and 30 gives 5 / 20 = 0.25. The integer branch casts before dividing,
// since a whole-number division would drop the fraction. Values outside the bounds are not
// clamped.
float Slider::Fraction() const {
    if (m_variable == nullptr) return 0.0f;
    if (m_variable->IsFloat()) {
        const float span = m_variable->GetMaxFloat() - m_variable->GetMinFloat();
        return span != 0.0f ? (m_variable->GetFloat() - m_variable->GetMinFloat()) / span : 0.0f;
    }
    const int64_t span = m_variable->GetMax() - m_variable->GetMin();
    return span != 0 ? float(m_variable->Get() - m_variable->GetMin()) / float(span) : 0.0f;
}

uint32_t Slider::ReadKeys(Controller** controllers) {
    if (m_control == nullptr || controllers == nullptr) return 0;
    // Without a parent, pad 0 is read. The mask keeps the index within 0 to 7, so the array needs
    // eight entries.
    const int pad = m_parent != nullptr ? m_parent->m_controllerId : 0;
    return m_control->ProcessKeys(controllers[pad & 7]);
}

bool Slider::Change(bool up) {
    if (m_variable == nullptr) return false;
    if (m_variable->IsFloat())
        return up ? m_variable->IncreaseFloat(StepAsFloat(m_step)) : m_variable->DecreaseFloat(StepAsFloat(m_step));
    return up ? m_variable->Increase(int64_t(m_step)) : m_variable->Decrease(int64_t(m_step));
}

bool Slider::ApplyKeys(uint32_t keys, bool* increased, bool* decreased) {
    bool last = false;
    *increased = (keys & MenuItemControl::MenuKeySliderIncrement) != 0;
    *decreased = (keys & MenuItemControl::MenuKeySliderDecrement) != 0;
    // With both keys down the value goes up and then down, and the result is that of the decrease
    // alone. The two flags report keys pressed, not whether the value moved.
    if (*increased) last = Change(true);
    if (*decreased) last = Change(false);
    return last;
}

void Slider::Execute(Controller** controllers) {
    if (!IsAvailable() || !IsEditable()) return;
    const uint32_t keys = ReadKeys(controllers);
    if ((keys & MenuItemControl::MenuKeyLeft) != 0) m_leftArrow.Trigger(m_parent, 0);
    if ((keys & MenuItemControl::MenuKeyRight) != 0) m_rightArrow.Trigger(m_parent, 0);
    bool up = false, down = false;
    if (ApplyKeys(keys, &up, &down)) TriggerSFX(kSfxChanged);
}

void StatSlider::Execute(Controller** controllers) {
    if (!IsAvailable() || !IsEditable()) return;
    const uint32_t keys = ReadKeys(controllers);
    bool up = false, down = false;
    if (ApplyKeys(keys, &up, &down)) TriggerSFX(kSfxChanged);
    if (!up && !down) return;
    int32_t remaining = 0;
    // The budget is worked out with the change already applied. If the module's symbols do not
    // resolve, the change stands unchecked.
    if (edit_player_stats::CalcSkillRemaining(&remaining) && remaining < 0) {
        // Over the budget: the change is taken back.
        if (down) Change(true);
        // The undo runs in the reverse of ApplyKeys' order, so the decrease is taken back before
        // the increase.
        if (up) Change(false);
        // Brings the module's own remainder back in line with the restored value; the local copy
        // is not read again.
        edit_player_stats::CalcSkillRemaining(&remaining);
        TriggerSFX(kSfxRefused);
        return;
    }
    // The arrows react only once the change is kept, whereas the plain slider triggers them before
    // trying it.
    if ((keys & MenuItemControl::MenuKeyLeft) != 0) m_leftArrow.Trigger(m_parent, 0);
    if ((keys & MenuItemControl::MenuKeyRight) != 0) m_rightArrow.Trigger(m_parent, 0);
}

void Slider::DefaultDisplay(MenuString* text, long value, long, long) {
    char number[32];
    std::snprintf(number, sizeof number, "%ld", value);
    text->m_text.Append(number);
}

void Slider::DefaultDisplay(MenuString* text, float value, float, float) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", double(value));
    text->m_text.Append(number);
}

void Slider::Display(MenuGraphicList& list) {
    MenuItem::Display(list);
    // DefaultDisplay appends, so without this reset each frame's number would be added to the last
    // one's.
    m_valueString.m_text = UnicodeString();
    if (m_parent != nullptr) m_valueString.m_font = m_parent->m_itemFormat.m_font;
    SetAvailableColour(IsAvailable());
    const float fraction = Fraction();
    if (m_variable != nullptr) {
        if (m_variable->IsFloat()) {
            DefaultDisplay(&m_valueString, m_variable->GetFloat(), m_variable->GetMinFloat(), m_variable->GetMaxFloat());
        } else {
            DefaultDisplay(&m_valueString, long(m_variable->Get()), long(m_variable->GetMin()),
                           long(m_variable->GetMax()));
        }
    }
    float x = m_x, y = m_y;
    if (m_inline != 0) {
        x = m_x + Pixels(20.0f) + (m_parent != nullptr ? m_parent->m_valueColumnWidth : 0.0f);
    } else {
        y = m_y + (m_parent != nullptr ? m_parent->m_lineSpacing : 0.0f);
    }
    if (m_showBar != 0) {
        // A symbol hangs down from its place and a text line stands on it:
        // the bar and its arrows end where the value's line does.
        const MenuGraphic* bar = m_bar.GetGraphic();
        const float barY = y - (bar != nullptr ? bar->Height() * m_bar.m_scale : 0.0f) + MenuGraphic::pixelY;
        m_leftArrow.SetXY(x, barY);
        x += m_leftArrow.Width();
        m_bar.SetXY(x, barY);
        x += m_bar.Width();
        m_rightArrow.SetXY(x, barY);
        // A fraction of 0.25 on a 40-frame bar picks frame 10.
        m_bar.SetFromFrame(unsigned(fraction * float(m_bar.AnimLen())));
        list.Add(&m_bar);
        if (m_showArrows != 0) {
            list.Add(&m_leftArrow);
            list.Add(&m_rightArrow);
        }
        x += Pixels(10.0f);
    }
    if (m_showValue != 0) {
        m_valueString.SetXY(x, y);
        m_valueString.m_alignment = MenuString::kLeft;
        m_valueString.Setup();
        const MenuInfo* editor = edit_player_stats::Record();
        // The ratio is taken to the maximum and ignores the minimum: 85 of 100 is tinted, 84 is
        // not. The zero test guards the division.
        if (Menu::m_IsOutGame && editor != nullptr && IsKindOf(m_parent, *editor) && m_variable != nullptr &&
            m_variable->GetMax() != 0 && double(m_variable->Get()) / double(m_variable->GetMax()) >= 0.85) {
            m_valueString.m_colour = RGBA32{155, 207, 243, m_valueString.m_colour.a};
        }
        list.Add(&m_valueString);
    }
}

float Slider::FullWidth() {
    // Measures from the item's left edge to the end of the number, using the position last set in
    // Display.
    float width = m_valueString.m_position.x + m_valueString.Width() - m_x;
    if (m_inline != 0) return width + Pixels(20.0f) + m_titleString.Width();
    return width > m_titleString.Width() ? width : m_titleString.Width();
}

void Slider::LowLight(bool low) {
    CXFORM c;
    // Multipliers of 0 turn the parts black and 255 leaves their colours whole; the alpha is
    // carried over from the title.
    c.rMul = c.gMul = c.bMul = low ? 0 : 255;
    c.aMul = m_titleString.GetColourCXF().aMul;
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_titleString), static_cast<MenuGraphic*>(&m_valueString),
                           static_cast<MenuGraphic*>(&m_leftArrow), static_cast<MenuGraphic*>(&m_rightArrow),
                           static_cast<MenuGraphic*>(&m_bar)})
        g->SetColourCXF(&c);
}

void Slider::SetAvailableColour(bool available) {
    MenuItem::SetAvailableColour(available);
    // Read after the base call, so that the title, arrows and bar take the transform the number
    // has at that point.
    CXFORM c = m_valueString.GetColourCXF();
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_titleString), static_cast<MenuGraphic*>(&m_leftArrow),
                           static_cast<MenuGraphic*>(&m_rightArrow), static_cast<MenuGraphic*>(&m_bar)})
        g->SetColourCXF(&c);
    UpdateHighlight();
}
