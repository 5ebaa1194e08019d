#include <gtest/gtest.h>

#include <cstdint>

#include "core/Controller.h"
#include "menu/Menu.h"
#include "menu/MenuInfo.h"
#include "menu/MenuItem.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuGraphicList.h"

namespace menu_item_test {

// A pad in a slot: plugged in with a digital pad, holding `held` from the
// first frame.
struct Pad {
    Controller controller;
    explicit Pad(bool plugged = true) {
        controller.Reset();
        if (plugged) controller.SetMode(kControllerModeDigital);
    }
    // One frame holding the buttons.
    void Frame(uint16_t held) {
        controller.BeginFrame();
        controller.SetHeld(held);
        controller.EndFrame();
    }
};

class Counted : public FunctionItem {
public:
    explicit Counted(MenuItem::Predicate predicate)
        : MenuBase(&m_Info), FunctionItem(TextID{0}, &control, predicate, &Counted::Call, int64_t{1} << 40) {}
    static void Call(FunctionItem* item) { static_cast<Counted*>(item)->calls += item->m_argument >> 40; }
    MenuControl control;
    int calls = 0;
};

// The kind test follows parents, not ids alone: a record never tells
// itself apart from its own id by IsDerivedFrom, and two classes sharing an
// id differ only by their parents.
TEST(MenuClassRecords, KindsFollowTheParentChain) {
    namespace r = menu_records;
    EXPECT_TRUE(r::PopupMenu.Is(51));
    EXPECT_FALSE(r::PopupMenu.IsDerivedFrom(51));
    EXPECT_TRUE(r::PopupMenu.IsDerivedFrom(50));
    EXPECT_TRUE(r::TablePopupMenu.IsDerivedFrom(50));  // grandparent
    EXPECT_TRUE(r::SortableTablePopupMenu.IsDerivedFrom(1));
    EXPECT_FALSE(r::PopupMenu.IsDerivedFrom(54));
    EXPECT_TRUE(r::StartingLineupPopupMenu.IsDerivedFrom(97));
    EXPECT_TRUE(r::TeamManagementMenu.Is(167) && r::TeamManagementTwinMenu.Is(167));
    EXPECT_TRUE(r::TeamManagementTwinMenu.IsDerivedFrom(125));
    EXPECT_FALSE(r::TeamManagementMenu.IsDerivedFrom(125));
    EXPECT_EQ(r::MenuItem.GetParent(), nullptr);
    for (MenuInfo::Id id : {0u, 1u, 50u, 167u}) EXPECT_FALSE(r::MenuItem.IsDerivedFrom(id)) << id;
    // Every record's chain ends at the root item.
    for (const MenuInfo* record : {&r::DumbItem, &r::CurrencySelectionItem, &r::StatSlider, &r::PlayerSelectPopupMenu,
                                   &r::PadMenu, &r::InGameMenu, &r::MultiLineEditableTextPopupMenuWithCursor}) {
        EXPECT_TRUE(record->IsDerivedFrom(1)) << record->GetClassId();
    }
}

TEST(MenuClassRecords, ObjectsCarryTheirMostDerivedRecord) {
    Counted item(TrueFunc);
    Menu menu;
    EXPECT_EQ(item.GetMenuInfo(), &FunctionItem::m_Info);
    EXPECT_EQ(menu.GetMenuInfo(), &Menu::m_Info);
    EXPECT_TRUE(IsKindOf(&item, MenuItem::m_Info));
    EXPECT_TRUE(IsKindOf(&menu, MenuItem::m_Info));
    EXPECT_FALSE(IsKindOf(&item, Menu::m_Info));
    EXPECT_FALSE(IsKindOf(&menu, menu_records::PopupMenu));
    EXPECT_FALSE(IsKindOf(nullptr, MenuItem::m_Info));
}

// Up and down repeat every third frame after eight, the rest every eighth.
TEST(MenuKeyControls, HeldButtonsRepeatAtTheirFrames) {
    struct Case {
        uint16_t button;
        std::vector<int> frames;
    };
    for (const Case& c : {Case{kPadUp, {1, 9, 12, 15, 18}}, Case{kPadDown, {1, 9, 12}},
                          Case{kPadCross, {1, 16, 24, 32}}, Case{kPadL2, {1, 16, 24}}}) {
        Pad pad;
        MenuControl control;
        std::vector<int> passed;
        for (int f = 1; f <= 32 && passed.size() < c.frames.size(); ++f) {
            pad.Frame(c.button);
            if (control.ProcessKeys(&pad.controller) & c.button) passed.push_back(f);
        }
        EXPECT_EQ(passed, c.frames) << c.button;
    }
    // L3 is not filtered; the base control passes presses only.
    Pad pad;
    MenuControl control;
    MenuItemControl base;
    int l3 = 0, presses = 0;
    for (int f = 0; f < 10; ++f) {
        pad.Frame(kPadL3 | kPadCross);
        l3 += (control.ProcessKeys(&pad.controller) & kPadL3) != 0;
        presses += (base.ProcessKeys(&pad.controller) & kPadCross) != 0;
    }
    EXPECT_EQ(l3, 10);
    EXPECT_EQ(presses, 1);
}

// The quick scroll: left and right from the sixth frame every second one,
// up, down and the rest on the first and then every eighth from the
// sixteenth; no pad gives nothing.
TEST(MenuKeyControls, FastScrollRepeatsLeftAndRightQuicker) {
    struct Case {
        uint16_t button;
        std::vector<int> frames;
    };
    for (const Case& c : {Case{kPadLeft, {1, 6, 8, 10, 12}}, Case{kPadRight, {1, 6, 8}},
                          Case{kPadUp, {1, 16, 24, 32}}, Case{kPadCross, {1, 16, 24}}}) {
        Pad pad;
        std::vector<int> passed;
        for (int f = 1; f <= 32 && passed.size() < c.frames.size(); ++f) {
            pad.Frame(c.button);
            if (FastScrollMenuControl::ms_instance.ProcessKeys(&pad.controller) & c.button) passed.push_back(f);
        }
        EXPECT_EQ(passed, c.frames) << c.button;
    }
    EXPECT_EQ(FastScrollMenuControl::ms_instance.ProcessKeys(nullptr), 0);
}

TEST(MenuKeyControls, SlidersRepeatTheOneHeldDirection) {
    struct Case {
        uint64_t delay, interval;
        uint16_t held;
        std::vector<int> frames;  // frames (1 on) whose keys hold the direction
    };
    const uint16_t right = kPadRight, left = kPadLeft;
    for (const Case& c : {Case{30, 0, right, {1, 30, 31, 32, 33}}, Case{10, 3, left, {1, 10, 13, 16, 19}},
                          Case{10, 3, uint16_t(left | right), {1}}}) {
        Pad pad;
        SliderKeyControl control(c.delay, c.interval);
        std::vector<int> passed;
        for (int f = 1; f <= 40 && passed.size() < c.frames.size() + 1; ++f) {
            pad.Frame(c.held);
            if (control.ProcessKeys(&pad.controller) & c.held) passed.push_back(f);
        }
        if (passed.size() > c.frames.size()) passed.resize(c.frames.size());
        EXPECT_EQ(passed, c.frames) << c.delay << " " << c.interval << " " << c.held;
    }
    // Both held starts the count again: a single direction after them waits
    // the full delay.
    Pad pad;
    SliderKeyControl control(10, 3);
    for (int f = 0; f < 12; ++f) {
        pad.Frame(right);
        control.ProcessKeys(&pad.controller);
    }
    pad.Frame(left | right);
    control.ProcessKeys(&pad.controller);
    EXPECT_EQ(control.m_framesHeld, 0u);
    int first = 0;
    for (int f = 1; f <= 12 && first == 0; ++f) {
        pad.Frame(right);
        if (control.ProcessKeys(&pad.controller) & right) first = f;
    }
    EXPECT_EQ(first, 10);
}

TEST(MenuKeyControls, AnUnpluggedPadGivesNoKeys) {
    Pad pad(false);
    MenuItemControl base;
    MenuControl menu;
    SliderKeyControl slider(0, 0);
    pad.Frame(kPadCross | kPadRight);
    for (MenuItemControl* control : {&base, static_cast<MenuItemControl*>(&menu), static_cast<MenuItemControl*>(&slider)})
        EXPECT_EQ(control->ProcessKeys(&pad.controller), 0);
    EXPECT_EQ(menu.ProcessKeys(nullptr), 0);
    // A function item on that pad calls nothing.
    Counted item(TrueFunc);
    Controller* pads[kControllerCount] = {&pad.controller};
    item.Execute(pads);
    EXPECT_EQ(item.calls, 0);
}

TEST(MenuItems, FunctionItemsCallOnSelectOnlyWhenAvailable) {
    Pad pad;
    Controller* pads[kControllerCount] = {&pad.controller};
    Counted available(TrueFunc), unavailable(FalseFunc), noPredicate(nullptr);
    pad.Frame(kPadCross);
    for (Counted* item : {&available, &unavailable, &noPredicate}) item->Execute(pads);
    EXPECT_EQ(available.calls, 1);  // the 64-bit argument reaches the callback
    EXPECT_EQ(unavailable.calls + noPredicate.calls, 0);
    // Left is refused with a sound queued on the shared anims.
    const int queued = Menu::mStaticAnimManager.Count();
    pad.Frame(0);
    pad.Frame(kPadLeft);
    available.Execute(pads);
    EXPECT_EQ(Menu::mStaticAnimManager.Count(), queued + 1);
    EXPECT_EQ(available.calls, 1);
    Menu::mStaticAnimManager.KillAll();
}

TEST(MenuItems, StateBitsAndTitles) {
    Counted item(TrueFunc);
    EXPECT_EQ(item.m_stateFlags, MenuItem::kEditable | MenuItem::kDisplayWhenNotAvailable);
    EXPECT_EQ(item.m_lookFlags, uint64_t{MenuItem::kAllowHighlight});
    EXPECT_EQ(item.m_userValue, -1);
    EXPECT_EQ(item.NumLines(), 1);
    item.SetHighlighted(true);
    item.Select();
    item.SetEditable(false);
    item.SetClearEnabled();
    EXPECT_EQ(item.m_stateFlags, MenuItem::kSelected | MenuItem::kClearEnabled | MenuItem::kHighlighted |
                                     MenuItem::kDisplayWhenNotAvailable);
    item.DeSelect();
    item.SetDisplayWhenNotAvailable(false);
    EXPECT_FALSE(item.IsDisplayWhenNotAvailable());
    EXPECT_EQ(item.m_stateFlags, MenuItem::kClearEnabled | MenuItem::kHighlighted);

    UnicodeString name;
    name.BuildFromAsciiString("Kick-off");
    FunctionItem named(name, nullptr, TrueFunc, nullptr);
    named.ResetTitle(name);
    EXPECT_EQ(named.m_titleString.m_textId, 1303);
    EXPECT_TRUE(named.GetTitleText() == name);
    EXPECT_EQ(named.m_titleId, 0);
}

// The text colour: highlight only for the selected item of a menu on top
// of its stream; a null predicate low-lights the item; the editability look
// replaces the transform.
TEST(MenuItems, AvailableColourFollowsSelectionAndEditability) {
    RGBA32 saved[6];
    for (int i = 0; i < 6; ++i) saved[i] = MenuGraphic::m_StandardColours[i];
    MenuGraphic::m_StandardColours[2] = {200, 0, 0, 128};
    MenuGraphic::m_StandardColours[3] = {0, 200, 0, 128};
    MenuGraphic::m_StandardColours[4] = {0, 0, 100, 128};
    MenuGraphic::m_StandardColours[5] = {50, 50, 50, 128};
    auto adds = [](MenuItem& item) {
        CXFORM c = item.m_titleString.GetColourCXF();
        return RGBA32{c.rAdd, c.gAdd, c.bAdd, 0};
    };
    Menu menu;
    Counted a(TrueFunc), b(TrueFunc), dark(nullptr);
    for (MenuItem* item : {static_cast<MenuItem*>(&a), static_cast<MenuItem*>(&b), static_cast<MenuItem*>(&dark)})
        item->SetParent(&menu);
    menu.m_selected = &a;
    MenuGraphicList list;  // the items keep their strings
    list.RemoveFlag(MenuGraphic::kOwnsMembers);
    a.Display(list);
    EXPECT_EQ(adds(a), (RGBA32{0, 200, 0, 0}));  // not the current menu
    Menu::CurrentMenu[0] = &menu;
    a.Display(list);
    b.Display(list);
    dark.Display(list);
    EXPECT_EQ(adds(a), (RGBA32{200, 0, 0, 0}));
    EXPECT_EQ(adds(b), (RGBA32{0, 200, 0, 0}));
    EXPECT_EQ(adds(dark), (RGBA32{0, 200, 100, 0}));  // low-lit and combined
    EXPECT_EQ(list.Count(), 4);
    a.SetIsAllowHighlighted(false);
    a.SetAvailableColour(true);
    EXPECT_EQ(adds(a), (RGBA32{0, 200, 0, 0}));
    b.SetAlwaysHighlighted();
    b.SetAvailableColour(true);
    EXPECT_EQ(adds(b), (RGBA32{200, 0, 0, 0}));
    // Shown not editable: the colour replaces the low light.
    dark.SetStateFlag(MenuItem::kShowEditability, true);
    dark.SetEditable(false);
    menu.SetEditable(false);
    dark.SetAvailableColour(false);
    EXPECT_EQ(adds(dark), (RGBA32{0, 200, 0, 0}));
    Counted loose(TrueFunc);
    loose.SetAvailableColour(true);
    EXPECT_EQ(adds(loose), (RGBA32{200, 0, 0, 0}));  // no menu: highlighted
    Menu::CurrentMenu[0] = nullptr;
    for (int i = 0; i < 6; ++i) MenuGraphic::m_StandardColours[i] = saved[i];
}

}  // namespace menu_item_test
