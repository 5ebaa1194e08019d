// Option choosers: stepping a bound value with left and right, values not
// available, a single value, the time, date and money texts, popups shown in
// place; the scroll bar, the slider and the star meter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Controller.h"
#include "data/Currency.h"
#include "menu/LevelMeter.h"
#include "menu/Menu.h"
#include "menu/PopupMenu.h"
#include "menu/ScrollBar.h"
#include "menu/SelectionItem.h"
#include "menu/Slider.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/TextTable.h"
#include "platform/RealTimeClock.h"
#include "tests/menu/MenuPads.h"

namespace selection_item_test {

using Pads = test::MenuPads;

// The menu sounds queued since the last call.
std::vector<int> Sounds() {
    // The types are copied out before KillAll empties the list, so each call reports only what was
    // queued since the previous one. Animations that are not sounds are skipped here but removed
    // as well.
    std::vector<int> types;
    for (MenuAnim* anim : Menu::mStaticAnimManager.Anims())
        if (auto* sfx = dynamic_cast<MenuSFX*>(anim)) types.push_back(sfx->Type());
    Menu::mStaticAnimManager.KillAll();
    return types;
}

// Every text "t<id>", so that a text shows which id it came from.
void LoadNumberedTexts() {
    // The texts are written in the table's file format and read back from it, so the tests use the
    // normal loading path. Text 37 then reads "t37", which lets a test check the id without
    // knowing real wording.
    std::vector<std::u16string> texts;
    for (int i = 0; i < kTextCount; ++i) {
        const std::string s = "t" + std::to_string(i);
        texts.emplace_back(s.begin(), s.end());
    }
    const std::vector<uint8_t> bytes = TextTable::WriteFile(texts);
    TextTable::LoadBytes(bytes.data(), bytes.size(), "numbered.dat");
}

// Over the range 0 to 4 this leaves 0, 1 and 4 available.
bool RefuseTwoAndThree(int64_t v) { return v != 2 && v != 3; }

// The tests mostly call Execute on an item directly instead of running Menu::Process, so a queued
// sound stays in the static animation list until Sounds collects it. The text table is static too
// and is filled and cleared around every test.
class SelectionItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Menu::mStaticAnimManager.KillAll();
        LoadNumberedTexts();
        menu.SetSelected(nullptr);
    }
    void TearDown() override {
        menu.RemoveAllItems();
        Menu::mStaticAnimManager.KillAll();
        TextTable::Clear();
    }
    void Press(SelectionItem& item, uint32_t key) {
        // An empty frame precedes the key, so that pressing the same key twice in a row gives two
        // separate presses.
        pads.Frame(0);
        item.Execute(pads.Frame(key));
    }
    Pads pads;
    MenuItemControl control;
    Menu menu{TextID{1}, &control, TrueFunc, nullptr};
};

TEST_F(SelectionItemTest, APlainVariableAtItsMaximumStillAnswersWithTheStepSound) {
    uint8_t value = 4;
    MenuVariable variable(MenuVariable::kU8, &value, 0, 4);
    SelectionItem item(TextID{2}, &control, TrueFunc, &variable, static_cast<const TextID*>(nullptr));
    menu.AddItem(&item);
    Press(item, MenuItemControl::MenuKeyRight);
    EXPECT_EQ(value, 4);
    // The value is already at its maximum of 4 and does not move, yet the answer is the step
    // sound. The refused sound is kept for an item that is unavailable or has a single value.
    EXPECT_EQ(Sounds(), std::vector<int>{SelectionBase::kSfxStep});
    Press(item, MenuItemControl::MenuKeyLeft);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(Sounds(), std::vector<int>{SelectionBase::kSfxStep});
    item.UpdateValueString();
    EXPECT_EQ(item.m_valueString.m_text.ToAscii(), "3");
    // Unavailable: every key refused.
    item.m_predicate = FalseFunc;
    Press(item, MenuItemControl::MenuKeyRight);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(Sounds(), std::vector<int>{MenuItem::kSfxRefused});
}

TEST_F(SelectionItemTest, UnavailableValuesAreSkippedOnlyWhenOnlyAvailableOnesShow) {
    for (bool availableOnly : {true, false}) {
        int32_t value = 1;
        CyclicMenuVariable variable(MenuVariable::kS32, &value, 0, 4, RefuseTwoAndThree);
        SelectionItem item(TextID{2}, &control, TrueFunc, &variable, static_cast<const TextID*>(nullptr));
        item.m_ownSelection = 1;
        item.m_showAvailableOnly = availableOnly ? 1 : 0;
        menu.AddItem(&item);
        Press(item, MenuItemControl::MenuKeyRight);
        // From 1, right passes over 2 and 3 to reach 4 when only available values show. Otherwise
        // it takes one plain step to 2.
        EXPECT_EQ(value, availableOnly ? 4 : 2);
        item.UpdateValueString();
        EXPECT_EQ(item.m_valueString.m_text.ToAscii(), availableOnly ? "4" : "2");
        if (!availableOnly) {
            // Reachable, shown dark.
            EXPECT_EQ(item.m_valueString.m_colour.r, 0);
            EXPECT_EQ(item.m_valueString.m_colour.a, 128);
        }
        // The item belongs to this round of the loop while the menu lasts for the whole test, so
        // it is taken out before it is destroyed.
        menu.RemoveAllItems();
    }
}

TEST_F(SelectionItemTest, ASingleValueRefusesBothWaysAndHidesItsArrowsOnlyWhenArrowsComeFirstUntitled) {
    uint8_t value = 7;
    MenuVariable variable(MenuVariable::kU8, &value, 7, 7);
    // Names are counted from the variable's minimum, not from zero: value 7 in the range 7 to 7
    // takes entry 0, which is text 37.
    static constexpr TextID kNames[1] = {37};
    SelectionItem item(TextID{2}, &control, TrueFunc, &variable, kNames);
    menu.AddItem(&item);
    EXPECT_FALSE(item.Next());
    EXPECT_FALSE(item.Previous());
    Press(item, MenuItemControl::MenuKeyLeft);
    EXPECT_EQ(Sounds(), std::vector<int>{MenuItem::kSfxRefused});
    item.UpdateValueString();
    EXPECT_EQ(item.m_valueString.m_text.ToAscii(), "t37");
    EXPECT_FALSE(item.LeftArrow().HasFlag(MenuGraphic::kHidden));
    // The arrows are hidden only when three things hold together: a single value, arrows first and
    // an empty title. The checks add the last two one at a time, and the arrow disappears only
    // with the last.
    item.SetArrowsFirst(true);
    item.UpdateValueString();
    EXPECT_FALSE(item.LeftArrow().HasFlag(MenuGraphic::kHidden));  // it has a title
    item.ResetTitle(UnicodeString());
    item.UpdateValueString();
    EXPECT_TRUE(item.LeftArrow().HasFlag(MenuGraphic::kHidden));
}

TEST_F(SelectionItemTest, NumbersUnitsAndZeroMeaningNone) {
    int16_t value = 0;
    MenuVariable variable(MenuVariable::kS16, &value, 0, 90);
    SelectionItem item(TextID{2}, &control, TrueFunc, &variable, static_cast<const TextID*>(nullptr));
    menu.AddItem(&item);
    item.SetZeroMeansNone(true);
    item.UpdateValueString();
    // Zero is replaced by text 363 and the digit is not shown. Any unit set later follows the
    // number after a space, as in "45 t5".
    EXPECT_EQ(item.m_valueString.m_text.ToAscii(), "t363");
    value = 45;
    item.SetUnit(UnicodeString(GetText(5)));
    item.UpdateValueString();
    EXPECT_EQ(item.m_valueString.m_text.ToAscii(), "45 t5");
}

TEST_F(SelectionItemTest, TimeDateAndMoneyTexts) {
    uint8_t halfHours = 0;
    MenuVariable time(MenuVariable::kU8, &halfHours, 0, 47);
    TimeSelectionItem clock(TextID{2}, &control, TrueFunc, &time, 0.2f);
    menu.AddItem(&clock);
    // The value counts half hours from midnight: 19 is nine full hours and one half, so "09:30",
    // and the maximum of 47 is "23:30". Hours below ten keep their leading zero.
    for (auto [v, text] : {std::pair<int, const char*>{0, "00:00"}, {19, "09:30"}, {20, "10:00"}, {47, "23:30"}}) {
        halfHours = uint8_t(v);
        clock.UpdateValueString();
        EXPECT_EQ(clock.m_valueString.m_text.ToAscii(), text);
    }
    // The width given to the clock has been passed on to the menu that holds it.
    EXPECT_FLOAT_EQ(menu.m_selectionWidth, 0.2f);

    // Wednesday 16 December 2026; offsets -3 to 3 over a variable reaching 4.
    const uint8_t today[8] = {0, 0, 0, 0x12, 0, 0x16, 0x12, 0x26};
    // Fixing the clock keeps the expected dates the same on whatever day the tests run.
    platform::SetFixedRealTimeClock(today);
    int8_t offset = 3;
    MenuVariable days(MenuVariable::kS8, &offset, -5, 5);
    DateSelectionItem date(TextID{2}, &control, TrueFunc, &days, 0.3f, -3, 3);
    menu.AddItem(&date);
    date.UpdateValueString();
    EXPECT_EQ(date.m_valueString.m_text.ToAscii(), "t1610 19 t1549");  // Saturday 19 December
    Press(date, MenuItemControl::MenuKeyRight);
    date.UpdateValueString();
    // The chooser wraps at its own limits of -3 and 3, although the variable allows -5 to 5. Right
    // from 3 therefore gives -3, and the date goes from 16 + 3 = 19 to 16 - 3 = 13 December.
    EXPECT_EQ(offset, -3);
    EXPECT_EQ(date.m_valueString.m_text.ToAscii(), "t1611 13 t1549");  // Sunday 13 December

    uint32_t money = 1500000;
    MenuVariable sum(MenuVariable::kU32, &money, 0, 5000000);
    CurrencySelectionItem cash(TextID{2}, &control, TrueFunc, &sum, 0.25f);
    menu.AddItem(&cash);
    cash.UpdateValueString();
    UnicodeString expected;
    // The expected text comes from the currency code itself, so the test does not depend on a
    // particular currency or number format. Both sides go through the same conversion to ASCII.
    expected.BuildFromAsciiString(CurrencyLogic::GetDisplayValue(money, false).c_str());
    EXPECT_EQ(cash.m_valueString.m_text.ToAscii(), expected.ToAscii());
}

TEST_F(SelectionItemTest, PopupChooserSwitchesBetweenItsPopupsAndIgnoresKeysWithOne) {
    // The chooser shows its popups in place as always-displayed ones, so the menu that holds them
    // is made the root first.
    Menu::SetRootMenu(&menu);
    PopupMenuSelectionItem chooser(TextID{2}, &control, TrueFunc);
    menu.AddItem(&chooser);
    PopupMenu first(TextID{10}, &control, TrueFunc), second(TextID{11}, &control, TrueFunc);
    ASSERT_TRUE(chooser.AddMenu(&first));
    // One popup: left and right are refused.
    EXPECT_FALSE(chooser.Next());
    EXPECT_FALSE(chooser.Previous());
    ASSERT_TRUE(chooser.AddMenu(&second));
    MenuGraphicList list;
    // What the chooser puts in the list belongs to objects on the stack, so the list must not
    // delete it.
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    chooser.DisplayCurrentItem(list);
    EXPECT_TRUE(first.IsAlwaysDisplayed());
    EXPECT_EQ(chooser.m_valueString.m_text.ToAscii(), "t10");
    EXPECT_TRUE(chooser.Next());
    EXPECT_EQ(chooser.Current(), &second);
    EXPECT_FALSE(first.IsAlwaysDisplayed());
    EXPECT_TRUE(second.IsAlwaysDisplayed());
    EXPECT_EQ(chooser.m_valueString.m_text.ToAscii(), "t11");
    // Next on the last popup goes round to the first.
    EXPECT_TRUE(chooser.Next());
    EXPECT_EQ(chooser.Current(), &first);
    // The popups and the chooser are local, but the display stream and the root menu are static.
    // The display is ended without delay and the stream and root are cleared while the objects
    // still exist.
    first.SetAlwaysDisplayOff(0);
    list.Reset();
    Menu::ClearStream(0);
    Menu::SetRootMenu(nullptr);
}

TEST(ScrollBarTest, ThumbSizeStepAndStops) {
    ScrollBar empty(0.05f, 0, 10);
    EXPECT_FLOAT_EQ(empty.Width(), 0.023f);
    // With no entries the thumb takes its smallest height, 0.01, and moving it has no effect.
    EXPECT_FLOAT_EQ(empty.Height(), 0.01f);
    empty.SetXY(0.5f, 0.2f);
    empty.MoveDown(5);
    EXPECT_FLOAT_EQ(empty.m_position.y, 0.2f);
    // Nothing visible counts as one page.
    ScrollBar none(0.05f, 5, 0);
    // A page size of 0 gives a thumb as long as the whole track, though never shorter than 0.01.
    EXPECT_FLOAT_EQ(none.Height(), none.m_trackLength < 0.01f ? 0.01f : none.m_trackLength);

    ScrollBar bar(0.05f, 20, 10);
    // Ten of twenty entries are visible, so the thumb is half the track: 0.486 * 10 / 20 = 0.243.
    // The other 0.243 is the room it can travel, which takes twenty steps of 0.01215.
    EXPECT_NEAR(bar.m_trackLength, 0.486f, 1e-6f);
    EXPECT_NEAR(bar.Height(), 0.243f, 1e-6f);
    EXPECT_NEAR(bar.m_step, 0.01215f, 1e-6f);
    bar.SetXY(0.9f, 0.1f);
    // Twenty-five steps would come to 0.30375, so the thumb stops at the end of its travel, 0.243
    // below the start. Thirty steps up likewise stop at the y given to SetXY.
    bar.MoveDown(25);
    EXPECT_NEAR(bar.m_position.y, 0.1f + 0.243f, 1e-6f);
    bar.MoveUp(30);
    EXPECT_NEAR(bar.m_position.y, 0.1f, 1e-6f);
}

TEST_F(SelectionItemTest, ASliderStepsWithinItsBoundsAndShowsItsValue) {
    int32_t value = 5;
    MenuVariable variable(MenuVariable::kS32, &value, 0, 10);
    Slider slider(TextID{2}, &Menu::mSliderControl, TrueFunc, &variable, 1);
    menu.AddItem(&slider);
    // The fraction is the value's place between its bounds: 5 in 0 to 10 is 0.5.
    EXPECT_FLOAT_EQ(slider.Fraction(), 0.5f);
    MenuGraphicList list;
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    // Display also refreshes the value text, so the slider needs no separate UpdateValueString
    // call here.
    slider.Display(list);
    EXPECT_EQ(slider.m_valueString.m_text.ToAscii(), "5");
    list.Reset();
    value = 10;
    pads.Frame(0);
    slider.Execute(pads.Frame(MenuItemControl::MenuKeySliderIncrement));
    EXPECT_EQ(value, 10);
    // At its maximum a slider stays silent, where a chooser in the same position plays its step
    // sound.
    EXPECT_TRUE(Sounds().empty());
    pads.Frame(0);
    slider.Execute(pads.Frame(MenuItemControl::MenuKeySliderDecrement));
    EXPECT_EQ(value, 9);
    EXPECT_EQ(Sounds(), std::vector<int>{Slider::kSfxChanged});
    // Bounds that meet give an empty bar, not a division by zero.
    int32_t fixed = 3;
    MenuVariable single(MenuVariable::kS32, &fixed, 3, 3);
    Slider flat(TextID{2}, &Menu::mSliderControl, TrueFunc, &single, 1);
    EXPECT_FLOAT_EQ(flat.Fraction(), 0.0f);

    float level = 0.5f;
    MenuVariable real(&level, 0.0f, 1.0f);
    // The step for a real value is passed through FloatStep, while a whole-number slider takes a
    // plain integer. The value is shown with two decimals.
    Slider floating(TextID{2}, &Menu::mSliderControl, TrueFunc, &real, Slider::FloatStep(0.25f));
    menu.AddItem(&floating);
    floating.Display(list);
    EXPECT_EQ(floating.m_valueString.m_text.ToAscii(), "0.50");
    list.Reset();
}

TEST(StarsLevelMeterTest, StarsAreFullHalfOrEmptyByTheLevel) {
    StarsLevelMeter meter;
    auto labels = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < StarsLevelMeter::kStars; ++i) out.push_back(meter.StarLabel(i));
        return out;
    };
    // Five stars at 0.45 make 2.25: two full stars, a half star for the remaining 0.25 and two
    // empty ones. At 0 and 1 nothing remains, so no half star appears.
    meter.SetLevel(0.45f);
    EXPECT_EQ(labels(), (std::vector<std::string>{"star", "star", "star_half", "star_empty", "star_empty"}));
    meter.SetLevel(0.0f);
    EXPECT_EQ(labels(), std::vector<std::string>(5, "star_empty"));
    meter.SetLevel(1.0f);
    EXPECT_EQ(labels(), std::vector<std::string>(5, "star"));
}

}  // namespace selection_item_test
