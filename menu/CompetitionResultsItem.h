#pragma once
// A medal tally: three medal icons ("gold_medal_icon", "silver_medal_icon",
// "bronze_medal_icon"), each followed by its count. The owner writes the
// counts and then calls UpdateNumbers; until then the old numbers show.
#include <cstdint>

#include "menu/MenuItem.h"

class MenuGraphicInstance;

class CompetitionResultsItem : public MenuItem {
public:
    static constexpr const MenuInfo& m_Info = menu_records::CompetitionResultsItem;
    // Every tally has this title, whatever the caller names.
    static constexpr TextID kTitle = 1303;
    // The six graphics' x steps after the item's own x.
    static constexpr float kStep = 0.04f;

    CompetitionResultsItem(TextID title, MenuItemControl* control, Predicate predicate);
    ~CompetitionResultsItem() override;

    void Execute(Controller** controllers) override { (void)controllers; }
    // The six graphics at the item's place, then the item's own strings.
    void Display(MenuGraphicList& list) override;
    // The item's look, shared by the three counts.
    void Format(MenuString& look) override;
    void UpdateNumbers();

    uint16_t m_gold = 0;
    uint16_t m_silver = 0;
    uint16_t m_bronze = 0;
    MenuGraphicInstance* m_goldIcon = nullptr;
    MenuGraphicInstance* m_silverIcon = nullptr;
    MenuGraphicInstance* m_bronzeIcon = nullptr;
    MenuString* m_goldText = nullptr;
    MenuString* m_silverText = nullptr;
    MenuString* m_bronzeText = nullptr;
};
